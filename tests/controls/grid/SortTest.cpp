// Sorting: Czech order, numbers and dates, the current record kept, the row saved first,
// and an ordering that holds for any mix of texts.

#include "controls/grid/FlgSort.h"
#include "tests/controls/grid/GridFixture.h"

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
