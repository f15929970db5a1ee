// One report rendered to PDF and read back with poppler: its pages, its Czech text and
// where a few words stand.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/report/Report.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/TextMeasure.h"
#include "tests/platform/report/PdfSupport.h"
#include "tests/support/QtPrinters.h"

using namespace report;
using namespace reporttest;

namespace {

// Accented letters checked both as whole text read back and as the position of its first word.
const QString kPangram = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");

std::shared_ptr<ReportDefinition> sampleDefinition() {
  // The left margin of 360 and the top and bottom margins of 283 twips are used in the expected
  // positions below.
  auto d = std::make_shared<ReportDefinition>();  // A4, margins 360 / 283
  d->name = QStringLiteral("Zkouška");
  d->tables = {QStringLiteral("Rows")};
  // The body starts below this 400-twip header, so the first row's top is expected at (283 + 400)
  // / 20 = 34.15 points.
  d->pageHeader.height = 400;
  d->pageHeader.add(
      ReportItem::label({0, 0, 11000, 300}, "Přehled údržby zařízení", FontSpec::arial(14), Align::Center));
  d->detail.height = 400;
  d->detail.add(ReportItem::field({1440, 0, 6000, 300}, "Nazev", FontSpec::arial(12)))
      .add(ReportItem::field({6000, 0, 3000, 300}, "Cena", FontSpec::arial(9, true)));
  // Forces the report footer onto page 2, which makes two pages from only two rows.
  d->reportFooter.newPageBefore = true;
  d->reportFooter.height = 400;
  d->reportFooter.add(ReportItem::label({1440, 0, 6000, 300}, "Celkem za sestavu:", FontSpec::courier(10)));
  d->pageFooter.height = 300;
  d->pageFooter.add(ReportItem::label({4680, 0, 800, 230}, "Strana:"))
      .add(ReportItem::special({5520, 0, 500, 230}, Source::PageNumber));
  return d;
}

// Returns the first word on the given page, counted from 0, whose text matches exactly, or null
// when there is none.
const PdfWord* word(const QList<PdfWord>& words, const QString& text, int page = 0) {
  for (const PdfWord& w : words)
    if (w.text == text && w.page == page) return &w;
  return nullptr;
}

}  // namespace

TEST(ReportPdf, PagesTextAndPositions) {
  // Fails rather than skips when the tools are absent.
  ASSERT_TRUE(havePoppler()) << "poppler-utils (pdftotext, pdfinfo) is needed";
  QTemporaryDir dir;
  Report r(sampleDefinition());
  r.setDataSource(1, std::make_shared<RowTable>(QStringList{"Nazev", "Cena"},
                                                QList<QList<vb::Variant>>{{kPangram, vb::Variant::Currency(12345.5)},
                                                                          {"Ďas", vb::Variant::Null()}}));
  // Laid out with real font measurement, so only the positions given by the definition are
  // compared, with a tolerance.
  const Document doc = r.layout(FontMeasurer());
  ASSERT_EQ(doc.pageCount(), 2);
  const QString path = dir.filePath("sestava.pdf");
  QString error;
  ASSERT_TRUE(writePdfFile(doc, path, &error)) << error.toStdString();

  EXPECT_EQ(pdfPages(path), 2);
  const QString text = pdfText(path);
  EXPECT_TRUE(text.contains(kPangram)) << text.toStdString();
  EXPECT_TRUE(text.contains("Přehled údržby zařízení"));
  // The thousands separator may come back as an ordinary space or as a no-break space, so both
  // forms are accepted.
  EXPECT_TRUE(text.contains(QStringLiteral("12 345,50")) || text.contains(QString("12") + QChar(0xA0) + "345,50"))
      << text.toStdString();
  // pdftotext ends every page with a form feed, so two pages give two.
  EXPECT_EQ(text.count(QLatin1Char('\f')), 2);
  // The text after the first form feed is page 2.
  EXPECT_TRUE(text.section(QLatin1Char('\f'), 1).contains("Celkem za sestavu:")) << "the footer on its own page";

  // Twips / 20 = points; the body starts at margin 283 + page header 400.
  const QList<PdfWord> words = pdfWords(path);
  const PdfWord* first = word(words, QStringLiteral("Příliš"));
  ASSERT_TRUE(first);
  EXPECT_NEAR(first->box.left(), (360 + 1440) / 20.0, 1.0);
  EXPECT_NEAR(first->box.top(), (283 + 400) / 20.0, 2.0);
  const PdfWord* money = word(words, QStringLiteral("345,50"));
  // When the amount reads as one word with a no-break space, it is looked up whole.
  if (!money) money = word(words, QString("12") + QChar(0xA0) + "345,50");
  ASSERT_TRUE(money);
  // The Cena box spans 6000 to 9000 twips, so a right-aligned amount ends at (360 + 9000) / 20 =
  // 468 points.
  EXPECT_NEAR(money->box.right(), (360 + 6000 + 3000) / 20.0, 1.0) << "money stands at the right of its box";
  const PdfWord* second = word(words, QStringLiteral("Ďas"));
  ASSERT_TRUE(second);
  // Second row: 283 + 400 of header + 400 of the first row = 1083 twips, about 54.15 points.
  EXPECT_NEAR(second->box.top(), (283 + 800) / 20.0, 2.0);
  const PdfWord* total = word(words, QStringLiteral("Celkem"), 1);
  ASSERT_TRUE(total);
  EXPECT_NEAR(total->box.top(), (283 + 400) / 20.0, 2.0);
  // The page footer at the bottom of the page, above the margin.
  const PdfWord* pageNo = word(words, QStringLiteral("2"), 1);
  ASSERT_TRUE(pageNo);
  EXPECT_NEAR(pageNo->box.left(), (360 + 5520) / 20.0, 1.0);
  // The footer's top is the page height minus the bottom margin of 283 minus the footer's 300.
  EXPECT_NEAR(pageNo->box.top(), (doc.pageTwips.height() - 283 - 300) / 20.0, 2.0);
}

// A PDF that cannot be written says why.
TEST(ReportPdf, UnwritablePathFails) {
  QTemporaryDir dir;
  Report r(sampleDefinition());
  const Document doc = r.layout(FontMeasurer());
  QString error;
  // The subdirectory is never created inside the temporary directory, so the write must fail,
  // report an error and leave no file.
  EXPECT_FALSE(writePdfFile(doc, dir.filePath("chybí/sestava.pdf"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("chybí/sestava.pdf")));
}
