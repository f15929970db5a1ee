// The drop-down list: its sources, rows added one by one, the new-item row, choosing a row,
// the reload on showing and the group methods.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/controls/inputbox/BoxTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace tamb;
using Rows = QVector<QStringList>;

// Builds the properties every list test starts from: the given input type (text when none is
// given), the list switched on and a label. The label reappears after " | " in the message that
// refuses a new item with the wrong column count.
FTextBoxProperties listProps(int type = itAlfaNum) {
  FTextBoxProperties p;
  p.InputType = type;
  p.SetList = true;
  p.Label = QStringLiteral("Město");
  return p;
}

// With the yes/no input type the list comes from the type alone. The test sets a query that is not
// SQL and columns 3 and 2, yet configure gives three rows (the two texts and an empty one) and
// sets MatchCol to 1 and TextCol to 0.
TEST(List, YesNoBoxListsItsTexts) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p = listProps(itBool);
  p.SQLList = QStringLiteral("not sql at all");
  p.MatchCol = 3;
  p.TextCol = 2;
  box.configure(p);  // the yes/no format loads the list
  EXPECT_EQ(box.listRows(), (Rows{{"ANO"}, {"NE"}, {""}}));
  EXPECT_EQ(box.MatchCol(), 1);
  EXPECT_EQ(box.TextCol(), 0);
  // Turning empty values off and loading again drops the trailing empty row, so that row stands
  // for the allowed empty value.
  box.setEnableEmpty(false);
  box.InitList();
  EXPECT_EQ(box.listRows(), (Rows{{"ANO"}, {"NE"}}));
  // host.choices queues the row index the recording host answers when the list is shown. Row 1 is
  // the second text: FormValue shows the text while Value holds "N", so the stored value differs
  // from the shown one.
  host.choices = {1};
  box.ShowList();
  EXPECT_EQ(box.FormValue(), QStringLiteral("NE"));
  EXPECT_EQ(box.Value(), QStringLiteral("N"));
}

// AddItem splits each line at tabs, and the first row fixes the column count at two. A longer row
// is cut to two columns and a shorter one is padded with empty strings, e.g. "3" becomes {"3",
// ""}. The first InitList takes the rows added before it.
TEST(List, AddItemFixesTheColumnsByTheFirstRow) {
  FTextBoxCore box;
  box.configure(listProps());
  box.AddItem(QStringLiteral("1\tPraha"));
  box.AddItem(QStringLiteral("2\tBrno\tnavíc"));
  box.AddItem(QStringLiteral("3"));
  box.InitList();
  EXPECT_EQ(box.listRows(), (Rows{{"1", "Praha"}, {"2", "Brno"}, {"3", ""}}));
  EXPECT_EQ(box.ListCount(), 3);
  // UpperBound 1 means two columns, indices 0 and 1.
  EXPECT_EQ(box.columns().UpperBound(), 1);
  // a new load starts from nothing
  box.InitList();
  EXPECT_EQ(box.ListCount(), 0);
}

// An AddItem made while SetList is off is not kept: switching the list on afterwards and loading
// still gives zero rows.
TEST(List, AddItemNeedsSetList) {
  FTextBoxCore box;
  box.configure(FTextBoxProperties{});
  box.AddItem(QStringLiteral("x"));
  box.setSetList(true);
  box.InitList();
  EXPECT_EQ(box.ListCount(), 0);
}

// ShowList on a list never loaded records no host event. Once loaded but empty, it records one
// beep. With ListAddNewItem on, a load of no rows gives a single row holding the default new-item
// text.
TEST(List, EmptyListBeepsAndNewItemRowStands) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  box.configure(listProps());
  EXPECT_EQ(box.ListCount(), 0);
  box.ShowList();  // never loaded: nothing
  EXPECT_TRUE(host.events.isEmpty());
  box.InitList();
  box.ShowList();
  EXPECT_EQ(host.events, QStringList{QStringLiteral("beep")});
  box.setListAddNewItem(true);
  box.InitList();
  EXPECT_EQ(box.listRows(), (Rows{{QStringLiteral("<NOVÝ>")}}));
}

// Two rows plus a new-item row with its own text; text from column 1, value from column 0. SetUp
// clears the host's events, so each test sees only those of its own ShowList.
class ChosenRow : public ::testing::Test {
 protected:
  void SetUp() override {
    FTextBoxProperties p = listProps();
    p.TextCol = 1;
    p.ValueCol = 0;
    p.ListFormatString = QStringLiteral("N|A");
    p.ListAddNewItem = true;
    p.ListNewItemText = QStringLiteral("(nový)");
    box.configure(p);
    box.AddItem(QStringLiteral("1\tPraha"));
    box.AddItem(QStringLiteral("2\tBrno"));
    box.InitList();
    host.events.clear();
  }
  boxtest::RecordingHost host;
  FTextBoxCore box{&host};
};

TEST_F(ChosenRow, TakesTheValueAndTextColumns) {
  // The new-item row comes first and is padded to the list's two columns, which puts the two added
  // rows at indices 1 and 2.
  EXPECT_EQ(box.listRows().first(), (QStringList{"(nový)", ""}));
  host.choices = {2};
  box.ShowList();
  EXPECT_EQ(box.FormValue(), QStringLiteral("Brno"));
  EXPECT_EQ(box.Value(), QStringLiteral("2"));
  EXPECT_EQ(box.GetSelectedElem(1), QStringLiteral("Brno"));
  EXPECT_TRUE(box.ListItemSelected());
  // The host records "shown N" with the row current when the list opened (0 the first time), then
  // "list" for a changed choice and "sel" for a selection. The second showing opens on row 2.
  EXPECT_EQ(host.events, (QStringList{"shown 0", "list", "sel"}));
  host.events.clear();
  host.choices = {2};
  box.ShowList();  // the same row again: no ListChanged
  EXPECT_EQ(host.events, (QStringList{"shown 2", "sel"}));
}

// A choice of -1 closes the list without a row: FormValue stays empty and only the "shown" event
// is recorded.
TEST_F(ChosenRow, ClosedWithoutAChoiceChangesNothing) {
  host.choices = {-1};
  box.ShowList();
  EXPECT_EQ(box.FormValue(), QString());
  EXPECT_EQ(host.events, QStringList{"shown 0"});
}

// Choosing row 0 records "newitem", and the host supplies a tab-separated line. That line is
// appended as a fourth row and taken as the choice, so Value and FormValue come from its columns.
TEST_F(ChosenRow, NewItemAppendedAndTaken) {
  host.choices = {0};
  host.newItems = {QStringLiteral("3\tOstrava")};
  box.ShowList();
  EXPECT_EQ(box.ListCount(), 4);
  EXPECT_EQ(box.FormValue(), QStringLiteral("Ostrava"));
  EXPECT_EQ(box.Value(), QStringLiteral("3"));
  EXPECT_EQ(host.events, (QStringList{"shown 0", "newitem ", "list", "sel"}));
}

// A one-column line against two columns is refused. The count stays three, the host shows a
// message ending in the box label, and the list opens again on row 0; the queued -1 then closes
// it.
TEST_F(ChosenRow, NewItemWithWrongColumnsIsRefusedAndTheListShownAgain) {
  host.choices = {0, -1};
  host.newItems = {QStringLiteral("3")};
  box.ShowList();
  EXPECT_EQ(box.ListCount(), 3);
  EXPECT_EQ(host.events,
            (QStringList{"shown 0", "newitem ",
                         "msg Chybný počet sloupců při vkládání nových hodnot do seznamu povolených údajů. | Město",
                         "shown 0"}));
}

// When the new-item handler adds nothing, the list opens again and the next queued choice, row 1,
// is taken as usual.
TEST_F(ChosenRow, HandlerLeavingNothingShowsTheListAgain) {
  host.choices = {0, 1};
  box.ShowList();
  EXPECT_EQ(box.FormValue(), QStringLiteral("Praha"));
  EXPECT_EQ(host.events, (QStringList{"shown 0", "newitem ", "shown 0", "list", "sel"}));
}

// With no added rows, a three-column new item is accepted. Afterwards the new-item row reads as
// three columns and the new row's third column, chosen by TextCol 2, becomes FormValue.
TEST(List, OnlyTheNewItemRowTakesAnyColumnCount) {
  boxtest::RecordingHost host;
  FTextBoxCore box(&host);
  FTextBoxProperties p = listProps();
  p.ListAddNewItem = true;
  p.TextCol = 2;
  box.configure(p);
  box.InitList();
  host.choices = {0};
  host.newItems = {QStringLiteral("a\tb\tc")};
  box.ShowList();
  EXPECT_EQ(box.listRows(), (Rows{{"<NOVÝ>", "", ""}, {"a", "b", "c"}}));
  EXPECT_EQ(box.FormValue(), QStringLiteral("c"));
}

// host.members forms the group. ChangeConnectAll called on a sets the connection of a and of c,
// which has none of its own, while b keeps its own. InitListAll then loads the group: a keeps its
// one added row and c, which has no list, gets no list window.
TEST(List, GroupMethods) {
  boxtest::RecordingHost host;
  FTextBoxCore a(&host), b(&host), c(&host);
  a.configure(listProps());
  FTextBoxProperties own = listProps();
  own.SQLConnect = QStringLiteral("own.db");
  b.configure(own);
  c.configure(FTextBoxProperties{});
  host.members = {&a, &b, &c};
  a.ChangeConnectAll(QStringLiteral("data.db"));
  EXPECT_EQ(a.SQLConnect(), QStringLiteral("data.db"));
  EXPECT_EQ(b.SQLConnect(), QStringLiteral("own.db"));
  EXPECT_EQ(c.SQLConnect(), QStringLiteral("data.db"));
  a.AddItem(QStringLiteral("x"));
  a.InitListAll();  // b has no rows and no query that works here... only a is filled
  EXPECT_EQ(a.ListCount(), 1);
  EXPECT_FALSE(c.hasListWindow());
}

// ---- lists from the data file ---------------------------------------------------------------

class QueryList : public ::testing::Test {
 protected:
  // Writes a new SQLite file in a temporary directory with two rows, one holding a date text and
  // one NULL, and points the box at a query over all three columns. The format has one part per
  // column separated by "|": the third part shows "2004-12-31" as "31.12.2004" and NULL as empty.
  void SetUp() override {
    path = dir.filePath(QStringLiteral("list.db"));
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE T(Id INTEGER PRIMARY KEY, Nazev TEXT, Od TEXT);"
                 "INSERT INTO T VALUES(1,'Praha','2004-12-31');INSERT INTO T VALUES(2,'Brno',NULL);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    FTextBoxProperties p = listProps();
    p.SQLList = QStringLiteral("SELECT Id, Nazev, Od FROM T ORDER BY Id");
    p.SQLConnect = path;
    p.TextCol = 1;
    p.ListFormatString = QStringLiteral("N||Ddd.mm.yyyy");
    box.configure(p);
  }
  // Adds a third row behind the box's back, so a later count of 3 proves the list was read again.
  void insertRow() {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "INSERT INTO T VALUES(3,'Ostrava',NULL)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  QTemporaryDir dir;
  QString path;
  boxtest::RecordingHost host;
  FTextBoxCore box{&host};
};

TEST_F(QueryList, RowsOfTheQuery) {
  box.InitList();
  EXPECT_EQ(box.listRows(), (Rows{{"1", "Praha", "31.12.2004"}, {"2", "Brno", ""}}));
  // The stored value is looked up in the loaded rows and shown by its text column: "2" shows
  // "Brno".
  box.setValue(QStringLiteral("2"));
  EXPECT_EQ(box.FormValue(), QStringLiteral("Brno"));
}

// RefreshInt decides whether ShowList reloads. With 5, a showing at the first ClockAt keeps two
// rows, while one on the next day, past midnight, reads the inserted third row. With 0, the
// showing keeps the rows it has.
TEST_F(QueryList, ReloadOnShowingByRefreshInt) {
  box.InitList();
  insertRow();
  box.setRefreshInt(5);
  host.choices = {-1, -1, -1};
  {
    testenv::ClockAt later(QDateTime(QDate(2026, 2, 1), QTime(10, 5, 30)));
    box.ShowList();
    EXPECT_EQ(box.ListCount(), 2);  // five minutes: not yet
  }
  {
    // across midnight the list still ages
    testenv::ClockAt nextDay(QDateTime(QDate(2026, 2, 2), QTime(0, 1, 0)));
    box.ShowList();
    EXPECT_EQ(box.ListCount(), 3);
  }
  box.setRefreshInt(0);
  box.ShowList();
  EXPECT_EQ(box.ListCount(), 3);
}

// With RefreshInt -1 each showing reloads, whatever the clock says.
TEST_F(QueryList, EveryShowingReloadsWithMinusOne) {
  box.setRefreshInt(-1);
  box.InitList();
  insertRow();
  host.choices = {-1};
  box.ShowList();
  EXPECT_EQ(box.ListCount(), 3);
}

// Dropping the table makes the reload on showing fail. ShowList throws vb::RuntimeError, but the
// former rows, ListOK and the shown value stay as they were, so a failed load does not empty the
// list.
TEST_F(QueryList, AFailedReloadKeepsTheFormerRows) {
  box.setRefreshInt(-1);
  box.InitList();
  box.setValue(QStringLiteral("2"));
  ASSERT_TRUE(box.ListOK());
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  sqlite3_exec(db, "DROP TABLE T", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  host.choices = {-1};
  EXPECT_THROW(box.ShowList(), vb::RuntimeError);  // the widget reports it
  EXPECT_EQ(box.listRows(), (Rows{{"1", "Praha", "31.12.2004"}, {"2", "Brno", ""}}));
  EXPECT_TRUE(box.ListOK());
  EXPECT_EQ(box.FormValue(), QStringLiteral("Brno"));
}

// Given a recordset, InitList reads it instead of running SQLList, which is set here to a query
// that would fail. The recordset is read to EOF and left open (State 1), so the caller closes the
// connection.
TEST_F(QueryList, GivenRecordsetIsUsedAndLeftOpen) {
  auto conn = db::DbConnection::open(path);
  auto rs = conn->OpenRecordset(QStringLiteral("SELECT Id, Nazev FROM T WHERE Id = 2"), db::CursorType::Static);
  box.setSQLList(QStringLiteral("SELECT nothing FROM nowhere"));
  box.setListFormatString(QStringLiteral("N"));
  box.InitList(rs);
  EXPECT_EQ(box.listRows(), (Rows{{"2", "Brno"}}));
  EXPECT_TRUE(rs->isEOF());
  EXPECT_EQ(rs->State(), 1);
  conn->Close();
}

// The fixture's format has three parts, but this recordset has only two fields, so the load throws
// vb::RuntimeError.
TEST_F(QueryList, FormatBeyondTheFieldsFailsTheLoad) {
  auto conn = db::DbConnection::open(path);
  auto rs = conn->OpenRecordset(QStringLiteral("SELECT Id, Nazev FROM T"), db::CursorType::Static);
  EXPECT_THROW(box.InitList(rs), vb::RuntimeError);
  conn->Close();
}

// An SQL error during InitList reaches the caller as vb::RuntimeError.
TEST_F(QueryList, BadQueryReachesTheCaller) {
  box.setSQLList(QStringLiteral("SELECT nothing FROM nowhere"));
  EXPECT_THROW(box.InitList(), vb::RuntimeError);
}

}  // namespace
