/*
 * Sets up a fixture that gives each test a copy of the data file holding table T_Pol with four
 * rows, a connection registry holding only that file, and an FlgEdit inside a 700×400 window whose
 * signals are appended by name to events. Tests call bind to open a recordset and add columns,
 * show to put the focus on the grid, and then the key, type and click helpers, which send their
 * events synchronously. The ForceUpdate handler refuses a row save while refuseSave is set.
 * TearDown releases the window before the recordset and the connection.
 */
#pragma once
// A grid in a plain test window over a small table of a temporary data file, with every
// event of the grid recorded by name.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <memory>

#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/app/core/DataFileFixture.h"
#include "tests/support/TestEnv.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(QStringLiteral(", ")).toStdString(); }

namespace gridtest {

using namespace tamb;

class GridTest : public testdata::DataFileCopy {
 protected:
  void SetUp() override {
    DataFileCopy::SetUp();
    // Sorted by Kod, the rows come out as A1, B2, C3, D4, which are data rows 1 to 4, so row 2 is
    // always B2 unless a test inserts more rows.
    ASSERT_EQ(exec("CREATE TABLE T_Pol (Kod VARCHAR(10) NOT NULL COLLATE NOCASE, Nazev VARCHAR(20), "
                   "Cena MONEY, Datum DATETIME, Aktivni BIT, Pocet INTEGER, PRIMARY KEY (Kod))"),
              SQLITE_OK);
    for (const char* row :
         {"('A1', 'Čerpadlo', 120.5, '2024-03-15', 1, 3)", "('B2', 'Ampérmetr', 0, NULL, 0, 0)",
          "('C3', 'chladnička', 99, '2023-12-01', 1, 12)", "('D4', 'Hadice', NULL, '2025-01-31', 0, 5)"})
      ASSERT_EQ(exec(QStringLiteral("INSERT INTO T_Pol VALUES ") + QString::fromUtf8(row)), SQLITE_OK);
    // The registry is cleared first so that a connection left over from an earlier test is not
    // reused alongside the new file.
    db::DbGateway::Connections().clear();
    conn = db::DbGateway::Connections().Add(m_path);
    window = std::make_unique<QWidget>();
    window->resize(700, 400);
    grid = new FlgEdit(window.get());
    grid->setObjectName(QStringLiteral("flgE"));
    grid->setGeometry(10, 10, 660, 360);
    // Handlers are connected once for each grid, so events collects from this point on; fixtures
    // clear it after their own setup moves.
    record();
  }
  void TearDown() override {
    // Deleting the window also deletes the grid, its child, while rs and conn still exist; the
    // registry is then cleared before the file copy goes away.
    window.reset();
    rs.reset();
    conn.reset();
    db::DbGateway::Connections().clear();
    DataFileCopy::TearDown();
  }

  // Binds the table (ordered by Kod) with the given columns (none: all fields) and loads it.
  void bind(const QStringList& columns = {}) {
    rs = conn->OpenRecordset(QStringLiteral("SELECT * FROM T_Pol ORDER BY Kod"), db::CursorType::Static,
                             db::LockType::BatchOptimistic, db::CursorLocation::Client);
    grid->setRecordset(rs);
    for (const QString& c : columns) grid->AddColumn(c);
    grid->Refresh();
  }
  void show() {
    window->show();
    // The active window and the grid's focus are needed by typeKeys and pressKey, which send keys
    // to whatever widget holds the focus.
    QApplication::setActiveWindow(window.get());
    grid->flg()->setFocus();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  // One key press (and release) sent to a widget.
  static void key(QWidget* w, int k, const QString& text = QString(), Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, m, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, m, text);
    QApplication::sendEvent(w, &release);
    // Draining posted events after each key lets queued reactions, such as the editor opening,
    // finish before the next key arrives; user input from the desktop is excluded.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void typeInGrid(const QString& text) {
    // Key code 0 with a text makes each character arrive as typed text rather than as a named key.
    for (QChar c : text) key(grid->flg(), 0, QString(c));
  }
  // Opens the editor with the first character and types the rest into it.
  void typeCell(const QString& text) {
    typeInGrid(text.left(1));
    typeInEditor(text.mid(1));
  }
  void typeInEditor(const QString& text) {
    for (QChar c : text) key(grid->ftb()->txtInput(), 0, QString(c));
  }
  // A left click into a cell (data rows from 1, grid columns from 1), as the window system
  // delivers it: the focus follows the press.
  void clickCell(int row, int col) {
    QTableView* view = grid->flg();
    // Data row 1 is model row 0, while the grid column is passed unchanged as the model column.
    const QRect r = view->visualRect(view->model()->index(row - 1, col));
    ASSERT_TRUE(r.isValid()) << "cell " << row << "," << col << " is not shown";
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  // Types into whatever holds the focus, one key after another (Enter, Esc and Delete by name).
  void typeKeys(const QString& text) {
    for (QChar c : text) {
      // The focus is looked up again for each character because a key can move it; for example,
      // the first character opens the editor.
      QWidget* w = QApplication::focusWidget();
      ASSERT_NE(w, nullptr) << "no focus for '" << QString(c).toStdString() << "'";
      key(w, 0, QString(c));
    }
  }
  void pressKey(int k) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << "no focus for key " << k;
    key(w, k);
  }
  QString cell(int row, int col) const { return grid->flg()->textMatrix(row, col); }
  QString currentKod() const { return rs->field(QStringLiteral("Kod")).Value().toString(); }

  void record() {
    auto add = [this](const char* name) { return [this, name] { events << QString::fromLatin1(name); }; };
    QObject::connect(grid, &FlgEdit::EnterCell, add("EnterCell"));
    QObject::connect(grid, &FlgEdit::LeaveCell, add("LeaveCell"));
    QObject::connect(grid, &FlgEdit::RowChange, add("RowChange"));
    QObject::connect(grid, &FlgEdit::RowAdd, add("RowAdd"));
    QObject::connect(grid, &FlgEdit::SaveCell,
                     [this](bool*, vb::Variant*, FlgEColumn*, FTextBox*) { events << "SaveCell"; });
    QObject::connect(grid, &FlgEdit::EditChange,
                     [this](int* t, QString*) { events << QStringLiteral("EditChange %1").arg(*t); });
    QObject::connect(grid, &FlgEdit::Edited,
                     [this](int* t, QString*) { events << QStringLiteral("Edited %1").arg(*t); });
    QObject::connect(grid, &FlgEdit::Updated, [this](int* t) { events << QStringLiteral("Updated %1").arg(*t); });
    QObject::connect(grid, &FlgEdit::ForceUpdate, [this](bool* ok, int* t) {
      events << QStringLiteral("ForceUpdate %1").arg(*t);
      // Setting *ok to false makes the grid keep the changed row, which tests check through Row
      // and RowStatus.
      if (refuseSave) *ok = false;
    });
    QObject::connect(grid, &FlgEdit::Sorted, [this](FlgEColumn* c, bool* d) {
      events << QStringLiteral("Sorted %1 %2").arg(c->Name()).arg(*d);
    });
  }

  std::shared_ptr<db::DbConnection> conn;
  std::shared_ptr<db::Recordset> rs;
  std::unique_ptr<QWidget> window;
  // The grid is owned by window, its Qt parent, and lives exactly as long as it does.
  FlgEdit* grid = nullptr;
  QStringList events;
  bool refuseSave = false;
};

}  // namespace gridtest
