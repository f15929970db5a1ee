// The preview of a record-sheet-like report as the user sees it: the page drawn, the
// toolbar whole. With IZORV_SHOTS set to a folder, the window and the page are saved there
// as pictures to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QToolButton>

#include "app/reports/frmReport.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportViewer.h"
#include "tests/support/QtPrinters.h"

using namespace izorv;
using namespace report;

namespace {

// Builds a report shaped like a device record sheet: a main definition with a page header, a
// detail band and a page footer, plus a subreport "Subreport2" that lists documents. The main
// report gets one device row and an empty manufacturer table, and the subreport gets 70 rows. The
// test below expects this content to fill exactly two pages.
std::shared_ptr<Report> sheet() {
  const FontSpec caption = FontSpec::arial(10), value = FontSpec::arial(9, true);
  auto docs = std::make_shared<ReportDefinition>();
  docs->tables = {QStringLiteral("Dokumenty")};
  // The header is 600 twips tall, so the rule at y = 560 still lies inside it, just under the
  // column headings at y = 300.
  docs->reportHeader.height = 600;
  docs->reportHeader.add(ReportItem::label({0, 0, 4000, 240}, "Dokumentace k zařízení:", caption))
      .add(ReportItem::label({240, 300, 3600, 230}, "Název dokumentu", caption))
      .add(ReportItem::label({3960, 300, 1600, 230}, "Číslo / umístění", caption))
      .add(ReportItem::label({5640, 300, 4000, 230}, "Poznámka", caption))
      .add(ReportItem::hline(0, 560, 10800));
  docs->detail.height = 240;
  // Only the note column is marked to grow, so a long note can take more than the 240-twip row
  // height while the name and location stay one line.
  docs->detail.add(ReportItem::field({240, 0, 3600, 200}, "Nazev", FontSpec::arial(8, true)))
      .add(ReportItem::field({3960, 0, 1600, 200}, "Umisteni", FontSpec::arial(8, true)))
      .add(ReportItem::field({5640, 0, 5000, 200}, "Poznamka", FontSpec::arial(8, true)).grow());

  auto d = std::make_shared<ReportDefinition>();
  d->name = QStringLiteral("Evidenční list zařízení.");
  // The two sources set below as 1 and 2 are given rows in the order these tables are listed,
  // which is how "Vyrobce.Nazev" reads from the empty second source.
  d->tables = {QStringLiteral("Zarizeni"), QStringLiteral("Vyrobce")};
  d->subreports.insert(QStringLiteral("Subreport2"), docs);
  d->pageHeader.height = 300;
  d->pageHeader.add(ReportItem::label({10680, 0, 600, 200}, "ES01", FontSpec::arial(8)));
  d->detail.height = 4800;
  // The device name field is marked as shortened, and the sample name below is longer than its
  // 4500 twips, so the preview shows the cut text.
  d->detail.add(ReportItem::label({0, 240, 11000, 340}, "Evidenční list zařízení.", FontSpec::arial(14), Align::Center))
      .add(ReportItem::label({228, 855, 1300, 230}, "Zařízení:", caption))
      .add(ReportItem::field({1539, 855, 4500, 230}, "Zarizeni.Nazev", value).shortened())
      .add(ReportItem::label({6156, 855, 1000, 230}, "Inv. číslo:", caption))
      .add(ReportItem::field({7182, 855, 3000, 230}, "Zarizeni.InvCis", value))
      .add(ReportItem::label({228, 1140, 1300, 230}, "Pořízeno:", caption))
      .add(ReportItem::field({1539, 1140, 1500, 230}, "Zarizeni.DPorizeni", value))
      .add(ReportItem::label({6156, 1140, 1000, 230}, "Cena:", caption))
      .add(ReportItem::field({7182, 1140, 1800, 230}, "Zarizeni.CenaCelkem", value))
      .add(ReportItem::label({228, 1539, 1300, 230}, "Poznámka:", caption))
      .add(ReportItem::field({1539, 1539, 9000, 460}, "Zarizeni.Poznamka", value))
      .add(ReportItem::label({228, 2109, 1300, 230}, "Výrobce:", caption))
      .add(ReportItem::field({1197, 2109, 4000, 230}, "Vyrobce.Nazev", value))
      .add(ReportItem::box({228, 2500, 10700, 700}))
      .add(ReportItem::vline(5814, 2500, 700))
      .add(ReportItem::subreport({0, 3400, 11000, 600}, "Subreport2"));
  // The page number, print date and print time come from the renderer, not from the data. The date
  // is right-aligned within 1344 twips.
  d->pageFooter.height = 500;
  d->pageFooter.add(ReportItem::label({4680, 0, 800, 230}, "Strana:", caption))
      .add(ReportItem::special({5520, 0, 400, 230}, Source::PageNumber, caption))
      .add(ReportItem::special({8800, 260, 1344, 185}, Source::PrintDate, FontSpec::arial(8), Align::Right))
      .add(ReportItem::special({10200, 260, 900, 185}, Source::PrintTime, FontSpec::arial(8)));

  auto r = std::make_shared<Report>(d);
  // A single device row with a name and a three-sentence note chosen to overflow their fields, and
  // a currency value large enough to need grouping.
  r->setDataSource(
      1, std::make_shared<RowTable>(
             QStringList{"Nazev", "InvCis", "DPorizeni", "CenaCelkem", "Poznamka"},
             QList<QList<vb::Variant>>{{"Defibrilátor s monitorem a tiskárnou, přenosný, řada Ž-2000 Plus", "INV-0042",
                                        QDate(2019, 3, 14), vb::Variant::Currency(1234567.5),
                                        "Přístroj je umístěn na oddělení ARO. Pravidelná kontrola baterie "
                                        "každý měsíc; při závadě volejte servis. Třetí řádek se již nevejde a "
                                        "musí být oříznut, aby nepřekryl další údaje."}}));
  // The manufacturer table has its column but no row, so the manufacturer field prints empty
  // instead of failing.
  r->setDataSource(2, std::make_shared<RowTable>(QStringList{"Nazev"}, QList<QList<vb::Variant>>{}));
  QList<QList<vb::Variant>> rows;
  // Locations cycle through "Skříň 0" to "Skříň 4". Only rows whose number divides by 9 (9, 18, …,
  // 63, seven rows) carry a wrapping note; every other row has Null there.
  for (int i = 1; i <= 70; ++i)
    rows.append({QStringLiteral("Návod k obsluze, díl %1").arg(i), QStringLiteral("Skříň %1").arg(i % 5),
                 i % 9 ? vb::Variant::Null()
                       : vb::Variant("Poznámka o více slovech, která se zalomí na další řádek podle šířky sloupce.")});
  // The subreport gets its own data source through the report returned by openSubreport, separate
  // from the main report's sources 1 and 2.
  r->openSubreport("Subreport2")
      .setDataSource(1, std::make_shared<RowTable>(QStringList{"Nazev", "Umisteni", "Poznamka"}, rows));
  return r;
}

}  // namespace

TEST(frmReportShot, PreviewShowsThePageWhole) {
  frmReport window;
  window.Report = sheet();
  // At this window size every toolbar button must get at least its size-hint width; the loop below
  // checks that none is cut off.
  window.resize(1000, 900);
  window.show();
  // Lets the show and layout finish before measuring. User input is excluded so the run does not
  // depend on the desktop.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ReportViewer* viewer = window.CRViewer1();
  ASSERT_EQ(viewer->pageCount(), 2);
  for (auto* b : viewer->findChildren<QToolButton*>()) {
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString() << " cut off";
  }
  // A scale of 150 / 1440 turns twips (1440 per inch) into pixels at 150 dots per inch.
  const QImage page = renderPage(viewer->document(), 0, 150.0 / 1440);
  // Pictures and the PDF are written only when this variable names a folder; the assertions below
  // run either way.
  const QString shots = qEnvironmentVariable("IZORV_SHOTS");
  if (!shots.isEmpty()) {
    QDir().mkpath(shots);
    window.grab().save(shots + "/report-preview.png");
    page.save(shots + "/report-page1.png");
    writePdfFile(viewer->document(), shots + "/report-sample.pdf");
    // The second page is grabbed only after the viewer has been moved to it and events have been
    // processed.
    viewer->nextPage();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    window.grab().save(shots + "/report-preview-page2.png");
  }
  // The page has ink on it and white paper at its margins.
  EXPECT_EQ(page.pixelColor(2, 2), QColor(Qt::white));
  // Samples every third pixel in each direction, about one ninth of the page, and counts those
  // darker than mid-grey as ink.
  int dark = 0;
  for (int y = 0; y < page.height(); y += 3)
    for (int x = 0; x < page.width(); x += 3) dark += qGray(page.pixel(x, y)) < 128;
  EXPECT_GT(dark, 200);
}
