// The printed device list: its layout on pages (page breaks, headings, shortening, the
// footer, counters past 16 bits, a font taller than the row pitch) with deterministic text
// widths.

#include <gtest/gtest.h>

#include "app/reports/PrintedList.h"
#include "tests/platform/report/FakeMeasurer.h"
#include "tests/support/QtPrinters.h"

using namespace izorv::reports;
using reporttest::FakeMeasurer;
using reporttest::findText;
using reporttest::linesOf;

namespace {

// Two printable columns and a narrow one, rows named "Rn".
PrintedListInput listOf(qint64 rows, double points = 8) {
  PrintedListInput in;
  in.columns = {{"Název", "Název", 3000}, {"Úzký", "Úzký", 150}, {"Typ", "Typ", 2000}};
  in.rows = rows;
  in.cell = [](qint64 row, int col) {
    return col == 0 ? QStringLiteral("R%1").arg(row) : col == 1 ? QStringLiteral("skrytý") : QStringLiteral("T");
  };
  in.fontPoints = points;
  in.today = QDate(2026, 2, 1);
  return in;
}

QList<report::Page> pagesOf(const PrintedListInput& in, double width, double height) {
  FakeMeasurer m;
  QList<report::Page> pages;
  EXPECT_TRUE(LayOutPrintedList(in, QSizeF(width, height), QPointF(0, 0), m, [&pages](report::Page&& p) {
    pages << std::move(p);
    return true;
  }));
  return pages;
}

int rowsOn(const report::Page& p) {
  int n = 0;
  for (const QString& t : linesOf(p)) n += t.startsWith('R') ? 1 : 0;
  return n;
}

}  // namespace

TEST(PrintedListLayout, OneRowPageCarriesEverything) {
  PrintedListInput in = listOf(1);
  in.selection = QStringLiteral("Výběr:  KATEG = 'B'");
  const auto pages = pagesOf(in, 9000, 15000);
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(linesOf(pages[0]),
            (QStringList{"Zorv", "Přehled zařízení", "Výběr:  KATEG = 'B'", "Název", "Typ", "R1", "T",
                         "Vytištěno záznamů: 1", "Strana  1", "Vytištěno programem iZorv", "01.02.2026"}));
  // The title centred in 12 points; the headings and cells at their columns (the narrow one
  // left out, its gap with it); the footer at page height - 400 and - 215.
  EXPECT_EQ(findText(pages[0], "Přehled zařízení").rect.left(), (9000 - 16 * 120) / 2);
  EXPECT_EQ(findText(pages[0], "Typ").rect.left(), 3100);
  EXPECT_EQ(findText(pages[0], "T").rect.left(), 3100);
  EXPECT_EQ(findText(pages[0], "Strana  1").rect.top(), 15000 - 400);
  EXPECT_EQ(findText(pages[0], "01.02.2026").rect.top(), 15000 - 215);
  EXPECT_EQ(findText(pages[0], "01.02.2026").rect.left(), 9000 - 10 * 80);
  EXPECT_EQ(findText(pages[0], "Strana  1").rect.left(), (9000 - 9 * 80) / 2);
}

TEST(PrintedListLayout, PageBreaksWhenTheNextRowWouldPassTheFooterLimit) {
  // Page 1: name line, blank, title (12 points), blank: rows from 1112, 185 apart. A page of
  // 1112 + 10 * 185 + 700 twips still takes the eleventh row; one twip less does not.
  const double fits = 1112 + 10 * 185 + 700;
  auto p = pagesOf(listOf(25), 9000, fits);
  ASSERT_GE(p.size(), 2);
  EXPECT_EQ(rowsOn(p[0]), 11);
  EXPECT_EQ(findText(p[0], "R1").rect.top(), 1112);
  EXPECT_EQ(findText(p[0], "R11").rect.top(), 1112 + 10 * 185);
  p = pagesOf(listOf(25), 9000, fits - 1);
  EXPECT_EQ(rowsOn(p[0]), 10);
  // Later pages: the name line and the headings again, no title.
  EXPECT_TRUE(linesOf(p[1]).contains("Název"));
  EXPECT_FALSE(linesOf(p[1]).contains("Přehled zařízení"));
  EXPECT_EQ(findText(p[1], "R11").rect.top(), 652);
  EXPECT_TRUE(linesOf(p.last()).contains("Vytištěno záznamů: 25"));
  EXPECT_TRUE(linesOf(p.last()).contains(QStringLiteral("Strana  %1").arg(p.size())));
  int total = 0;
  for (const auto& page : p) total += rowsOn(page);
  EXPECT_EQ(total, 25);
}

TEST(PrintedListLayout, CountersPastSixteenBitsAndAFontTallerThanThePitch) {
  // More rows than a 16-bit counter holds.
  const auto pages = pagesOf(listOf(40000), 9000, 16000);
  int total = 0;
  for (const auto& page : pages) total += rowsOn(page);
  EXPECT_EQ(total, 40000);
  EXPECT_TRUE(linesOf(pages.last()).contains("Vytištěno záznamů: 40000"));
  // A 12-point grid font: its rows stand a line height apart, not 185.
  const auto big = pagesOf(listOf(3, 12), 9000, 16000);
  EXPECT_EQ(findText(big[0], "R2").rect.top() - findText(big[0], "R1").rect.top(), 12 * 23);
}

TEST(PrintedListLayout, ColumnsBeyondTheEdgeAreCutAndTextsShortened) {
  PrintedListInput in = listOf(1);
  in.cell = [](qint64, int col) {
    return col == 0 ? QStringLiteral("Velmi dlouhý název přístroje pro intenzivní péči") : QStringLiteral("Typ X");
  };
  // 40 columns: those past the page's edge are left out, the one across it is cut.
  for (int j = 0; j < 37; ++j)
    in.columns << PrintedListColumn{QStringLiteral("K%1").arg(j), QStringLiteral("K%1").arg(j), 1000};
  const auto pages = pagesOf(in, 9000, 15000);
  ASSERT_EQ(pages.size(), 1);
  const QStringList l = linesOf(pages[0]);
  // 3000 twips: cut where the text with ".." leaves a further ".." free, trailing blanks dropped.
  EXPECT_TRUE(l.contains("Velmi dlouhý název přístroje pro..")) << l.join('|').toStdString();
  EXPECT_TRUE(l.contains("K3")) << "the column across the edge, cut to what is left";
  EXPECT_FALSE(l.contains("K4")) << "past the edge";
  EXPECT_FALSE(l.contains("skrytý")) << "a column of 150 twips or less prints nowhere";
}
