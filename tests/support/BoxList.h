#pragma once
// The list of an input box as a user opens it: PageDown in the box with the focus, the list
// read or worked in while it is open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controls/inputbox/FTextBox.h"
#include "tests/support/UserKeys.h"

namespace testenv {

// PageDown opens the list of the box with the focus; `use` works in it while it is open
// (and closes it). False when no list opened.
inline bool inOpenList(const std::function<void(tamb::FTextBoxListWindow&)>& use) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* popup = qobject_cast<tamb::FTextBoxListWindow*>(QApplication::activePopupWidget());
    if (!popup) return;
    seen = true;
    use(*popup);
  });
  press(Qt::Key_PageDown);
  return seen;
}

// The names of that list as shown (its first column not hidden, without the new-item row);
// the list is closed again with Esc. With `shot` named and IZORV_SHOTS naming a folder, the screen
// with the open list is saved there as `shot`.png (run under a real display server).
inline QStringList listShown(const QString& shot = QString()) {
  QStringList shown;
  EXPECT_TRUE(inOpenList([&shown, &shot](tamb::FTextBoxListWindow& popup) {
    const QString folder = qEnvironmentVariable("IZORV_SHOTS");
    if (!shot.isEmpty() && !folder.isEmpty() && QDir().mkpath(folder)) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&popup));
      settle();
      QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(shot + QStringLiteral(".png")));
    }
    const QTableWidget* list = popup.lstList();
    int column = 0;
    while (column + 1 < list->columnCount() && list->isColumnHidden(column)) ++column;
    for (int r = 0; r < list->rowCount(); ++r)
      if (list->item(r, 0)->text() != QStringLiteral("<NOVÝ>")) shown << list->item(r, column)->text();
    QTest::keyClick(popup.windowHandle(), Qt::Key_Escape);
  })) << "no list opened";
  return shown;
}

// The row showing `name` chosen from that list: the arrow keys move to it, Enter takes it.
inline void chooseFromList(const QString& name) {
  bool found = false;
  inOpenList([&](tamb::FTextBoxListWindow& popup) {
    const QTableWidget* list = popup.lstList();
    for (int i = 0; i <= list->rowCount() && !found; ++i) {
      found = list->currentRow() >= 0 && list->item(list->currentRow(), 0)->text() == name;
      if (!found) QTest::keyClick(popup.windowHandle(), Qt::Key_Down);
    }
    QTest::keyClick(popup.windowHandle(), found ? Qt::Key_Return : Qt::Key_Escape);
  });
  EXPECT_TRUE(found) << "no row " << name.toStdString() << " in the list";
}

}  // namespace testenv
