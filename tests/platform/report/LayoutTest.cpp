// The report layout with deterministic measurements: fitting text into boxes, can-grow,
// page breaks, groups with totals, the page count, subreports, empty and missing rows.

#include <gtest/gtest.h>

#include "platform/report/Report.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/platform/report/FakeMeasurer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

using namespace report;
using reporttest::FakeMeasurer;
using reporttest::findText;
using reporttest::linesOf;

namespace {

const QString kNbsp = QString(QChar(0x00A0));

// A page of width x height twips without margins.
std::shared_ptr<ReportDefinition> definition(int width = 6000, int height = 5000) {
  auto d = std::make_shared<ReportDefinition>();
  d->name = QStringLiteral("Test");
  d->tables = {QStringLiteral("Rows")};
  d->pageSize = QPageSize(QSizeF(width / 20.0, height / 20.0), QPageSize::Point, QString(), QPageSize::ExactMatch);
  d->margins = QMargins(0, 0, 0, 0);
  return d;
}

std::shared_ptr<RowTable> table(QStringList columns, QList<QList<vb::Variant>> rows) {
  return std::make_shared<RowTable>(std::move(columns), std::move(rows));
}

Document layOut(const Report& r) { return r.layout(FakeMeasurer()); }

}  // namespace

TEST(ReportText, FittingIntoABox) {
  FakeMeasurer m;
  const FontSpec f = FontSpec::arial(10);  // 100 twips a character
  struct Case {
    const char* what;
    QString result;
    QString expected;
  };
  const Case cases[] = {
      {"exact fit is kept whole", clipText("abcdef", 600, f, m), "abcdef"},
      {"one character over is cut", clipText("abcdefg", 600, f, m), "abcdef"},
      {"shortened with ..", shortenText("abcdefg", 600, f, m), "abcd.."},
      {"shortened keeping a second .. free", shortenText("abcdefg", 600, f, m, 200), "ab.."},
      {"an exact fit is not shortened", shortenText("abcdef", 600, f, m, 200), "abcdef"},
      {"blanks before the cut are dropped", shortenText("ab   cdefgh", 500, f, m), "ab.."},
      {"only .. fits", shortenText("abcdef", 250, f, m), ".."},
      {"not even .. fits", shortenText("abcdef", 150, f, m), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;

  EXPECT_EQ(wrapText("one two three", 700, f, m), QStringList({"one two", "three"}));
  EXPECT_EQ(wrapText("abcdefghij", 400, f, m), QStringList({"abcd", "efgh", "ij"})) << "a long word breaks";
  EXPECT_EQ(wrapText("a\r\nb\rc\n\nd", 400, f, m), QStringList({"a", "b", "c", "", "d"}));
  EXPECT_EQ(wrapText("", 400, f, m), QStringList({""}));
}

TEST(ReportText, ValuesAsTheReportPrintsThem) {
  struct Case {
    vb::Variant value;
    QString format;
    QString expected;
  };
  const Case cases[] = {
      {vb::Variant::Currency(12345.5), {}, "12" + kNbsp + "345,50"},
      {vb::Variant::Currency(-1234567.891), {}, "-1" + kNbsp + "234" + kNbsp + "567,89"},
      {vb::Variant::Currency(0), {}, "0,00"},
      {vb::Variant(12345.5), kMoneyFormat, "12" + kNbsp + "345,50"},
      {vb::Variant(QDate(2026, 2, 1)), {}, "01.02.2026"},
      {vb::Variant(int32_t(7)), "000", "007"},
      {vb::Variant(QStringLiteral("Kč")), {}, "Kč"},
      {vb::Variant::Null(), {}, ""},
      {vb::Variant::Null(), kMoneyFormat, ""},
      {vb::Variant(), {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(formatValue(c.value, c.format), c.expected) << c.expected.toStdString();
}

// A text far longer than its box prints the lines the box holds; a one-line field is cut
// at the box's edge; Null and a lookup without a row leave their places empty; numbers
// stand at the right of their box.
TEST(ReportLayout, TextStaysInsideItsBox) {
  auto d = definition();
  d->tables << QStringLiteral("Lookup");
  d->detail.height = 1000;
  d->detail
      .add(ReportItem::field({0, 0, 500, 460}, "Text"))  // two lines of 10 points
      .add(ReportItem::field({0, 500, 500, 230}, "Text").oneLine())
      .add(ReportItem::field({3000, 0, 1000, 230}, "Missing"))
      .add(ReportItem::field({3000, 300, 1000, 230}, "Lookup.Nazev"))
      .add(ReportItem::field({3000, 600, 1000, 230}, "Price"));
  Report r(d);
  r.setDataSource(1, table({"Text", "Missing", "Price"}, {{QStringLiteral("aaaa bbbb cccc dddd eeee"),
                                                           vb::Variant::Null(), vb::Variant::Currency(5)}}));
  r.setDataSource(QStringLiteral("lookup"), table({"Nazev"}, {}));
  const Document doc = layOut(r);
  ASSERT_EQ(doc.pageCount(), 1);
  EXPECT_EQ(linesOf(doc.pages[0]), QStringList({"aaaa", "bbbb", "aaaa ", "5,00"}));
  const PlacedItem price = findText(doc.pages[0], "5,00");
  EXPECT_EQ(price.align, Align::Right);
  EXPECT_EQ(price.rect, QRect(3000, 600, 1000, 230));
  EXPECT_EQ(findText(doc.pages[0], "bbbb").rect.top(), 230);
}

// A growing field pushes what lies below it (not what stands beside it) and the band.
TEST(ReportLayout, CanGrowPushesWhatLiesBelow) {
  auto d = definition();
  d->detail.height = 1000;
  d->detail.add(ReportItem::field({0, 100, 500, 230}, "Note").grow())
      .add(ReportItem::label({600, 100, 1000, 230}, "beside"))
      .add(ReportItem::label({0, 400, 1000, 230}, "below"))
      .add(ReportItem::hline(0, 900, 2000));
  Report r(d);
  r.setDataSource(1, table({"Note"}, {{QStringLiteral("aaaa bbbb cccc")}, {QStringLiteral("x")}}));
  const Document doc = layOut(r);
  ASSERT_EQ(doc.pageCount(), 1);
  const Page& p = doc.pages[0];
  EXPECT_EQ(linesOf(p), QStringList({"aaaa", "beside", "bbbb", "cccc", "below", "x", "beside", "below"}));
  // Three lines of 230 in a box of 230: 460 more.
  EXPECT_EQ(findText(p, "cccc").rect.top(), 560);
  EXPECT_EQ(findText(p, "beside").rect.top(), 100);
  EXPECT_EQ(findText(p, "below").rect.top(), 860);
  EXPECT_EQ(p.items[5].kind, PlacedItem::Line);
  EXPECT_EQ(p.items[5].rect.top(), 1360);
  // The second row starts below the grown band; its field does not grow.
  EXPECT_EQ(findText(p, "x").rect.top(), 1460 + 100);
}

// Bands go to the next page only when they do not fit; a band taller than a page is split
// between its lines, and every line is printed.
TEST(ReportLayout, PageBreaksOnlyWhenNeeded) {
  auto d = definition(6000, 5000);
  d->pageFooter.height = 500;  // body ends at 4500
  d->pageFooter.add(ReportItem::special({0, 0, 1000, 230}, Source::PageNumber));
  d->detail.height = 1000;
  d->detail.add(ReportItem::field({0, 0, 6000, 230}, "Text").grow());
  Report r(d);
  QStringList note;
  for (int i = 1; i <= 30; ++i) note << QStringLiteral("line%1").arg(i);
  r.setDataSource(1, table({"Text"}, {{"r1"},
                                      {"r2"},
                                      {"r3"},
                                      {"r4"},                // 4 x 1000 fit page 1
                                      {"a b"},               // the fifth starts page 2
                                      {note.join('\n')}}));  // 30 x 230 = 6900: split
  const Document doc = layOut(r);
  ASSERT_EQ(doc.pageCount(), 3);
  EXPECT_EQ(linesOf(doc.pages[0]), QStringList({"r1", "r2", "r3", "r4", "1"}));
  EXPECT_EQ(findText(doc.pages[0], "1").rect.top(), 4500);
  EXPECT_EQ(findText(doc.pages[1], "a b").rect.top(), 0);
  // The note begins right under the previous row on page 2 and ends on page 3.
  EXPECT_EQ(findText(doc.pages[1], "line1").rect.top(), 1000);
  QStringList printed;
  for (const Page& p : doc.pages)
    for (const QString& s : linesOf(p))
      if (s.startsWith("line")) printed << s;
  EXPECT_EQ(printed, note);
  for (const Page& p : doc.pages)
    for (const PlacedItem& i : p.items)
      if (i.text.startsWith("line")) {
        EXPECT_LE(i.rect.top() + i.rect.height(), 4500) << i.text.toStdString();
      }
  EXPECT_EQ(findText(doc.pages[2], "line16").rect.top(), 0);
}

// Group headers and footers with the groups' sums and counts, a hidden detail that still
// counts, the report's total, and "page n / pages" on every page.
TEST(ReportLayout, GroupsTotalsAndPageCount) {
  auto d = definition(6000, 2000);
  d->pageFooter.height = 300;
  d->pageFooter.add(ReportItem::special({0, 0, 500, 230}, Source::PageNumber, {}, Align::Right))
      .add(ReportItem::label({600, 0, 200, 230}, "/"))
      .add(ReportItem::special({800, 0, 500, 230}, Source::PageCount));
  Group g;
  g.field = QStringLiteral("Org");
  g.header.height = 300;
  g.header.add(ReportItem::field({0, 0, 1000, 230}, "Org"));
  g.footer.height = 300;
  g.footer.add(ReportItem::sum({1000, 0, 2000, 230}, "Cena", 0)).add(ReportItem::count({3000, 0, 500, 230}, 0));
  d->groups << g;
  d->detail.height = 300;
  d->detail.hidden = true;
  d->detail.add(ReportItem::field({0, 0, 1000, 230}, "Cena"));
  d->reportFooter.height = 300;
  d->reportFooter.add(ReportItem::label({0, 0, 1000, 230}, "Celkem"))
      .add(ReportItem::sum({1000, 0, 2000, 230}, "Cena", -1));
  Report r(d);
  r.setDataSource(1, table({"Org", "Cena"}, {{"A", vb::Variant::Currency(100.5)},
                                             {"A", vb::Variant::Currency(200)},
                                             {"B", vb::Variant::Currency(12345.5)},
                                             {"C", vb::Variant::Null()},
                                             {"A", vb::Variant::Currency(1)}}));
  const Document doc = layOut(r);
  // Body of 1700: five bands of 300 a page.
  ASSERT_EQ(doc.pageCount(), 2);
  QStringList all;
  for (const Page& p : doc.pages) all << linesOf(p);
  EXPECT_EQ(all, QStringList({"A",
                              "300,50",
                              "2",
                              "B",
                              "12" + kNbsp + "345,50",
                              "1",
                              "C",
                              "1",
                              "/",
                              "2",  //
                              "0,00",
                              "1",
                              "A",
                              "1,00",
                              "1",
                              "Celkem",
                              "12" + kNbsp + "647,00",
                              "2",
                              "/",
                              "2"}));
}

// No row: the report header and footer print with zero totals; the detail does not.
TEST(ReportLayout, EmptyRowSet) {
  auto d = definition();
  d->reportHeader.height = 300;
  d->reportHeader.add(ReportItem::label({0, 0, 2000, 230}, "Nadpis"));
  d->pageHeader.height = 300;
  d->pageHeader.add(ReportItem::label({0, 0, 2000, 230}, "Záhlaví"));
  d->detail.height = 300;
  d->detail.add(ReportItem::field({0, 0, 2000, 230}, "Cena"));
  d->reportFooter.height = 300;
  d->reportFooter.add(ReportItem::sum({0, 0, 2000, 230}, "Cena", -1));
  Report r(d);
  r.setDataSource(1, table({"Cena"}, {}));
  const Document doc = layOut(r);
  ASSERT_EQ(doc.pageCount(), 1);
  EXPECT_EQ(linesOf(doc.pages[0]), QStringList({"Nadpis", "Záhlaví", "0,00"}));
  EXPECT_EQ(findText(doc.pages[0], "Záhlaví").rect.top(), 300) << "the report header comes first";
  EXPECT_EQ(findText(doc.pages[0], "0,00").rect.top(), 600);
}

// A subreport lists its own rows inside its box, growing the band; one never opened prints
// nothing and takes no room beyond its box.
TEST(ReportLayout, SubreportListsItsRows) {
  auto sub = std::make_shared<ReportDefinition>();
  sub->tables = {QStringLiteral("Dokumenty")};
  sub->reportHeader.height = 230;
  sub->reportHeader.add(ReportItem::label({0, 0, 2000, 230}, "Dokumentace:"));
  sub->detail.height = 230;
  sub->detail.add(ReportItem::field({100, 0, 2000, 230}, "Nazev"));
  auto d = definition();
  d->subreports.insert(QStringLiteral("Subreport2"), sub);
  d->detail.height = 1000;
  d->detail.add(ReportItem::subreport({500, 300, 5000, 200}, "Subreport2"))
      .add(ReportItem::label({0, 600, 1000, 230}, "below"));

  Report filled(d);
  filled.setDataSource(1, table({"Id"}, {{1}}));
  filled.openSubreport(QStringLiteral("subreport2"))
      .setDataSource(1, table({"Nazev"}, {{"Návod"}, {"Revize"}, {vb::Variant::Null()}}));
  Document doc = layOut(filled);
  EXPECT_EQ(linesOf(doc.pages[0]), QStringList({"Dokumentace:", "Návod", "Revize", "below"}));
  EXPECT_EQ(findText(doc.pages[0], "Návod").rect.topLeft(), QPoint(600, 530));
  // 230 + 3 x 230 = 920 in a box of 200.
  EXPECT_EQ(findText(doc.pages[0], "below").rect.top(), 600 + 720);

  Report unopened(d);
  unopened.setDataSource(1, table({"Id"}, {{1}}));
  doc = layOut(unopened);
  EXPECT_EQ(linesOf(doc.pages[0]), QStringList({"below"}));
  EXPECT_EQ(findText(doc.pages[0], "below").rect.top(), 600);
}

TEST(ReportLayout, FillingErrors) {
  auto d = definition();
  d->parameters = {QStringLiteral("Vyber")};
  d->detail.height = 300;
  d->detail.add(ReportItem::formulaField({0, 0, 3000, 230}, [](const RowContext& c) -> vb::Variant {
    if (c.value("Id").toLong() == 2) vb::raise(13);
    return c.parameter("vyber");
  }));
  Report r(d);
  EXPECT_EQ(testenv::errorNumberOf([&] { r.setDataSource(2, table({"Id"}, {})); }), 9);
  EXPECT_EQ(testenv::errorNumberOf([&] { r.setDataSource(QStringLiteral("Jine"), table({"Id"}, {})); }), 9);
  EXPECT_EQ(testenv::errorNumberOf([&] { r.openSubreport(QStringLiteral("Subreport1")); }), 9);
  EXPECT_EQ(testenv::errorNumberOf([&] { r.setParameter(2, QStringLiteral("x")); }), 9);
  r.setParameter(1, QStringLiteral("Všechny záznamy"));
  r.setDataSource(1, table({"Id"}, {{1}}));
  EXPECT_EQ(linesOf(layOut(r).pages[0]), QStringList({"Všechny záznamy"}));
  r.setDataSource(1, table({"Id"}, {{2}}));
  EXPECT_EQ(testenv::errorNumberOf([&] { layOut(r); }), 13) << "a failing formula reaches the caller";
}

// A row of a subreport goes to the next page whole; a row taller than a page is split.
TEST(ReportLayout, SubreportRowsStayTogether) {
  auto sub = std::make_shared<ReportDefinition>();
  sub->tables = {QStringLiteral("Rows")};
  sub->detail.height = 230;
  sub->detail.add(ReportItem::field({0, 0, 300, 230}, "Text").grow());
  auto d = definition(6000, 2000);
  d->subreports.insert(QStringLiteral("Sub"), sub);
  d->detail.height = 0;
  d->detail.add(ReportItem::subreport({0, 0, 6000, 0}, "Sub"));
  Report r(d);
  r.setDataSource(1, table({"Id"}, {{1}}));
  QStringList tall;
  for (int i = 1; i <= 12; ++i) tall << QStringLiteral("t%1").arg(i);
  r.openSubreport("Sub").setDataSource(
      1, table({"Text"}, {{"a1 b1"}, {"a2 b2"}, {"a3 b3"}, {"a4 b4"}, {"a5 b5"}, {tall.join(' ')}}));
  const Document doc = layOut(r);
  ASSERT_EQ(doc.pageCount(), 3);
  // Four rows of 460 fill 1840 of 2000: the fifth goes to page 2 with both its lines.
  EXPECT_EQ(linesOf(doc.pages[0]), QStringList({"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4"}));
  EXPECT_EQ(findText(doc.pages[1], "a5").rect.top(), 0);
  EXPECT_EQ(findText(doc.pages[1], "b5").rect.top(), 230);
  // The tall row (12 x 230) follows at once and runs on to page 3.
  EXPECT_EQ(findText(doc.pages[1], "t1").rect.top(), 460);
  EXPECT_EQ(linesOf(doc.pages[2]), QStringList({"t7", "t8", "t9", "t10", "t11", "t12"}));
}
