#pragma once
// The device list stand-in with three devices, service organisations with contacts, a
// logged-in user with every right, the order windows installed in a main window, and the
// message boxes scripted.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "app/core/Pristupy.h"
#include "app/orders/Orders.h"
#include "app/orders/frmObjednavka.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "tests/app/devices/list/ListWindowsFixture.h"
#include "tests/support/BoxList.h"
#include "tests/support/UserKeys.h"

namespace ordertest {

inline QString u(const char* s) { return QString::fromUtf8(s); }

class OrdersTest : public listtest::ListWindows {
 protected:
  void SetUp() override {
    ListWindows::SetUp();
    const char* const sql[] = {
        "UPDATE C_SOrgan SET Adr1='Nemocniční 1', Adr2=NULL, Adr3='Praha' WHERE Id=5",
        "INSERT INTO C_SOrgan(Id,Nazev) VALUES (6,'Servis Brno')",
        "INSERT INTO C_SKontakty(Id,Id_SOrgan,Jmeno,Kontakt,Poznamka) VALUES (8,5,'Svoboda','602 111 222','ráno')",
        "UPDATE Zarizeni SET TypUdrzby='R', Typ='MAC 1200', InvCis='A-1' WHERE Id=1",
        "UPDATE Zarizeni SET Typ='M2' WHERE Id=2",
    };
    for (const char* s : sql) ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK) << s;
    list.Run(nullptr, false);
    oPristupy = std::make_unique<izorv::Pristupy>();
    oPristupy->setLogin(QStringLiteral("anna"));
    orders = std::make_unique<izorv::orders::Orders>(*w);
  }
  void TearDown() override {
    if (auto* f = form()) {
      if (f->subWindow()) {
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        delete f->subWindow();
      }
    }
    orders.reset();
    oPristupy.reset();
    ListWindows::TearDown();
  }

 public:
  void trigger(const char* name) {
    QAction* a = w->MenuItem(QString::fromLatin1(name));
    ASSERT_NE(a, nullptr) << name;
    a->setEnabled(true);
    a->trigger();
    settle();
  }
  izorv::orders::frmObjednavka* form() { return orders ? orders->newOrder().form() : nullptr; }
  tamb::FTextBox* box(const char* name) { return form()->box(QString::fromLatin1(name)); }
  QPushButton* button(const char* name) { return form()->findChild<QPushButton*>(QString::fromLatin1(name)); }
  void click(const char* name) {
    QPushButton* b = button(name);
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
    settle();
  }
  static void activate(QWidget* widget) {
    if (QApplication::activeWindow() == widget->window()) return;
    QApplication::setActiveWindow(widget->window());
    settle();
  }
  // A left click into a data cell (rows from 1) of a grid, as the window system delivers it:
  // its window is activated first.
  static void clickCell(tamb::FlgEdit* g, int row, const char* column) {
    ASSERT_NE(g, nullptr);
    activate(g);
    const int col = g->FlgColumns()(QString::fromLatin1(column))->ColumnIndex();
    const QRect r = g->flg()->visualRect(g->flg()->model()->index(row - 1, col));
    ASSERT_TRUE(r.isValid()) << "cell " << row << "," << column << " is not shown";
    QTest::mouseClick(g->flg()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    settle();
  }
  static void clickWidget(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    activate(widget);
    QTest::mouseClick(widget, Qt::LeftButton);
    settle();
  }
  // A key pressed and released where the focus is.
  static void press(int key, const QString& text = QString()) { testenv::press(key, text); }
  // The device list's current row moved to the device of that Id.
  void current(long id) {
    list.rs->MoveFirst();
    list.rs->Find(QStringLiteral("Id"), vb::Variant(int32_t(id)));
  }
  // Opens the order and adds the devices, each once (the same device again: answered Yes).
  void orderWith(std::initializer_list<long> ids) {
    if (!form() || !form()->Loaded()) trigger("mnuNovaObj");
    for (long id : ids) {
      current(id);
      trigger("mnuPridatDoObj");
    }
  }
  void chooseOrderer(long id) {
    box("ftbServis")->setVarValue(vb::Variant(int32_t(id)));
    emit box("ftbServis")->ListChanged();
  }
  QStringList rows(const QString& sql) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      QStringList cols;
      for (int i = 0; i < sqlite3_column_count(st); ++i)
        cols << (sqlite3_column_type(st, i) == SQLITE_NULL
                     ? QStringLiteral("NULL")
                     : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
      out << cols.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    return out;
  }

  std::unique_ptr<izorv::orders::Orders> orders;
};

}  // namespace ordertest
