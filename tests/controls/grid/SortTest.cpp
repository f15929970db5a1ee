// Sorting: Czech order, numbers and dates, the current record kept, the row saved first,
// and an ordering that holds for any mix of texts.

#include "controls/grid/FlgSort.h"
#include "tests/controls/grid/GridFixture.h"

#include <QHeaderView>
#include <QTest>
#include <random>

namespace gridtest {
namespace {

class SortTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    bind({"Kod", "Nazev", "Pocet", "Datum", "Cena"});
    show();
  }
  QStringList column(int col) const {
    QStringList out;
    for (int r = 1; r <= grid->Rows(); ++r) out << cell(r, col);
    return out;
  }
};

TEST_F(SortTest, ByTypeAndDirection) {
  struct Case {
    const char* column;
    bool descend;
    int col;
    QStringList expected;
  } cases[] = {
      // Czech order without regard to case: "ch" after "h".
      {"Nazev", false, 2, {"Ampérmetr", "Čerpadlo", "Hadice", "chladnička"}},
      {"Nazev", true, 2, {"chladnička", "Hadice", "Čerpadlo", "Ampérmetr"}},
      {"Pocet", false, 3, {"0", "3", "5", "12"}},  // by value, not by text
      {"Datum", true, 4, {"31.01.2025", "15.03.2024", "01.12.2023", ""}},
      {"Datum", false, 4, {"", "01.12.2023", "15.03.2024", "31.01.2025"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + (c.descend ? " descending" : ""));
    const bool before = grid->FlgColumns()(QString::fromLatin1(c.column))->SortAscending();
    grid->Sort(QString::fromLatin1(c.column), c.descend);
    EXPECT_EQ(column(c.col), c.expected);
    EXPECT_EQ(grid->FlgColumns()(QString::fromLatin1(c.column))->SortAscending(), before);
    EXPECT_EQ(currentKod(), cell(grid->Row(), 1));
  }
}

TEST_F(SortTest, TheCurrentRecordStaysCurrent) {
  grid->MoveRowCol(3, 2);  // C3 "chladnička"
  events.clear();
  grid->Sort(QStringLiteral("Nazev"));
  EXPECT_EQ(cell(grid->Row(), 1), QStringLiteral("C3"));
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_EQ(currentKod(), QStringLiteral("C3"));
  EXPECT_EQ(events.first(), QStringLiteral("Sorted Nazev 0"));
  EXPECT_TRUE(events.contains(QStringLiteral("RowChange")));
}

TEST_F(SortTest, HeaderClickSortsInTheColumnsDirectionAndGoesToTheFirstRow) {
  grid->FlgColumns()(QStringLiteral("Nazev"))->setSortAscending(false);
  grid->MoveRowCol(2, 1);
  events.clear();
  for (int i = 0; i < 2; ++i) {
    emit grid->flg()->mouseDownEvent(1, 0, 0, 2);
    EXPECT_EQ(column(2), (QStringList{"chladnička", "Hadice", "Čerpadlo", "Ampérmetr"}));
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(currentKod(), QStringLiteral("C3"));
  }
  EXPECT_EQ(events.mid(0, 4), (QStringList{"LeaveCell", "EnterCell", "RowChange", "Sorted Nazev 1"}));
}

TEST_F(SortTest, AChangedRowIsSavedFirstAndARefusalKeepsTheOrder) {
  grid->MoveRowCol(2, 2);
  typeCell(QStringLiteral("Zdroj"));
  refuseSave = true;
  grid->Sort(QStringLiteral("Nazev"));
  EXPECT_EQ(column(1), (QStringList{"A1", "B2", "C3", "D4"}));  // not sorted
  EXPECT_EQ(currentKod(), QStringLiteral("B2"));
  refuseSave = false;
  grid->Sort(QStringLiteral("Nazev"));
  EXPECT_EQ(column(2), (QStringList{"Čerpadlo", "Hadice", "chladnička", "Zdroj"}));
  EXPECT_EQ(cell(grid->Row(), 1), QStringLiteral("B2"));
  EXPECT_EQ(grid->RowStatus(), usNone);
}

// A table of mixed values: dates with and without a time, before 1000 and around the
// calendar's start, equal dates, empty ones; texts in mixed case, with leading spaces,
// equal and empty. A header click orders the rows exactly as the cells' texts read.
class MixedSortTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    ASSERT_EQ(exec("CREATE TABLE T_Mix (Kod VARCHAR(10) NOT NULL COLLATE NOCASE, Nazev VARCHAR(20), "
                   "Datum DATETIME, PRIMARY KEY (Kod))"),
              SQLITE_OK);
    const char* rows[][3] = {
        {"K01", "'Čerpadlo'", "'2024-03-15'"},
        {"K02", "NULL", "NULL"},
        {"K03", "'chladnička'", "'2023-12-01 08:30:00'"},
        {"K04", "'  Hadice'", "'2024-03-15'"},
        {"K05", "'hadice'", "'0999-06-01'"},
        {"K06", "'Ampérmetr'", "'1899-12-29'"},
        {"K07", "''", "'1899-12-30 12:00:00'"},
        {"K08", "'CHLADNIČKA'", "'2100-02-28'"},
        {"K09", "'Čerpadlo'", "'1000-01-01'"},
        {"K10", "'Zdroj'", "'9999-12-31'"},
        {"K11", "'ampérmetr'", "'2024-03-15 00:00:01'"},
        {"K12", "' Hadice'", "NULL"},
        {"K13", "'Žehlička'", "'2050-07-04'"},
        {"K14", "'Čerpadlo'", "'1950-07-04'"},
        {"K15", "'Ekg'", "'2023-12-01'"},
        {"K16", "'ekg'", "'1850-05-05'"},
        {"K17", "'EKG'", "'1850-05-05 18:00:00'"},
    };
    for (const auto& r : rows)
      ASSERT_EQ(exec(QStringLiteral("INSERT INTO T_Mix VALUES ('%1', %2, %3)")
                         .arg(QString::fromLatin1(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]))),
                SQLITE_OK);
    rs = conn->OpenRecordset(QStringLiteral("SELECT * FROM T_Mix ORDER BY Kod"), db::CursorType::Static,
                             db::LockType::BatchOptimistic, db::CursorLocation::Client);
    grid->setRecordset(rs);
    for (const char* c : {"Kod", "Nazev", "Datum"}) grid->AddColumn(QString::fromLatin1(c));
  }
  QStringList column(int col) const {
    QStringList out;
    for (int r = 1; r <= grid->Rows(); ++r) out << cell(r, col);
    return out;
  }
  // The user's click on a column's title.
  void clickTitle(int col) {
    QHeaderView* h = grid->flg()->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
};

TEST_F(MixedSortTest, AHeaderClickOrdersTheRowsAsTheirTextsRead) {
  struct Case {
    const char* column;
    int col;
    const char* format;  // the date column's format; nullptr: the default
  } cases[] = {
      {"Datum", 3, nullptr}, {"Datum", 3, "d.m.yyyy"}, {"Datum", 3, "dd.mm.yy"}, {"Datum", 3, "dd.mm.yyyy hh:nn"},
      {"Nazev", 2, nullptr},
  };
  for (const Case& c : cases) {
    for (const bool descend : {false, true}) {
      for (int round = 0; round < 2; ++round) {  // the second from the order the first left
        SCOPED_TRACE(std::string(c.column) + " " + (c.format ? c.format : "default") + (descend ? " descending" : "") +
                     " round " + std::to_string(round));
        FlgEColumn* sorted = grid->FlgColumns()(QString::fromLatin1(c.column));
        if (c.format) sorted->setFormatStr(QString::fromLatin1(c.format));
        grid->Refresh();
        show();
        // What the shown texts give, in the order shown now: the reference.
        const QStringList kods = column(1), texts = column(c.col);
        std::vector<QString> shown(texts.begin(), texts.end());
        const flgsort::Method method = flgsort::methodFor(*sorted);
        QStringList expected;
        for (int i : flgsort::order(shown, method, sorted->Ftyp(), descend)) expected << kods[i];
        sorted->setSortAscending(!descend);
        clickTitle(c.col);
        EXPECT_EQ(column(1), expected);
      }
    }
  }
}

TEST_F(MixedSortTest, DatesInTheirOrderWithTheEmptyOnesFirst) {
  grid->Refresh();
  show();
  grid->FlgColumns()(QStringLiteral("Datum"))->setSortAscending(true);
  clickTitle(3);
  // Equal dates keep their order; a time of day follows the day itself.
  EXPECT_EQ(column(1), (QStringList{"K02", "K12", "K05", "K09", "K16", "K17", "K06", "K07", "K14", "K03", "K15", "K01",
                                    "K04", "K11", "K13", "K08", "K10"}));
}

TEST(SortOrder, AStrictWeakOrderingForAnyTexts) {
  // Empty texts, duplicates, equal values written differently and texts that are no
  // number or date at all, shuffled: the result is a permutation, ordered, and stable.
  std::mt19937 rnd(20240315);
  const QStringList pool{"",    " ",          "0",          "1",          "1,0",      "01",    "2,5", "-3",
                         "abc", "12.13.2020", "31.12.1999", "01.01.2000", "1.1.2000", "x.y.z", "10",  "9"};
  for (const int ftyp : {etNum, etDate}) {
    for (int round = 0; round < 50; ++round) {
      std::vector<QString> texts(200);
      for (auto& t : texts) t = pool[static_cast<int>(rnd() % pool.size())];
      for (const bool descend : {false, true}) {
        const auto order = flgsort::order(texts, flgsort::Method::Compare, ftyp, descend);
        ASSERT_EQ(order.size(), texts.size());
        std::vector<int> seen(order);
        std::sort(seen.begin(), seen.end());
        for (int i = 0; i < static_cast<int>(seen.size()); ++i) ASSERT_EQ(seen[i], i);
        // Equal texts keep their original order.
        for (size_t i = 1; i < order.size(); ++i)
          if (texts[order[i]] == texts[order[i - 1]]) {
            ASSERT_LT(order[i - 1], order[i]);
          }
        // Sorting the sorted result again changes nothing.
        std::vector<QString> sorted;
        for (int i : order) sorted.push_back(texts[i]);
        const auto again = flgsort::order(sorted, flgsort::Method::Compare, ftyp, descend);
        for (size_t i = 0; i < again.size(); ++i) ASSERT_EQ(static_cast<int>(i), again[i]);
      }
    }
  }
}

TEST(SortOrder, NumbersByValueAndEmptyAsZero) {
  const std::vector<QString> texts{"10", "", "2,5", "x", "-1", "2,50"};
  const auto order = flgsort::order(texts, flgsort::Method::Compare, etNum, false);
  QStringList out;
  for (int i : order) out << texts[i];
  EXPECT_EQ(out, (QStringList{"x", "-1", "", "2,5", "2,50", "10"}));
}

}  // namespace
}  // namespace gridtest
