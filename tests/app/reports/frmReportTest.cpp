// The report window: its caption, the viewer filling it, paging, zoom, printing and
// saving as PDF with scripted dialogs, and the failures of both.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/reports/frmReport.h"
#include "platform/report/Report.h"
#include "platform/report/ReportViewer.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/platform/report/PdfSupport.h"
#include "tests/support/QtPrinters.h"

using namespace izorv;
using namespace report;

namespace {

// Three pages: one row a page, each with a Czech name.
std::shared_ptr<Report> threePages() {
  // Each of the three rows sets newPageAfter, so every row ends its page: three rows give three
  // pages, each numbered in the footer.
  auto d = std::make_shared<ReportDefinition>();
  d->name = QStringLiteral("Přehled");
  d->tables = {QStringLiteral("Rows")};
  d->detail.height = 600;
  d->detail.newPageAfter = true;
  d->detail.add(ReportItem::field({0, 0, 8000, 300}, "Nazev", FontSpec::arial(12)));
  d->pageFooter.height = 300;
  d->pageFooter.add(ReportItem::label({4680, 0, 800, 230}, "Strana:"))
      .add(ReportItem::special({5520, 0, 500, 230}, Source::PageNumber));
  auto r = std::make_shared<Report>(d);
  r->setDataSource(1,
                   std::make_shared<RowTable>(QStringList{"Nazev"},
                                              QList<QList<vb::Variant>>{{"Defibrilátor"}, {"Ventilátor"}, {"Lůžko"}}));
  return r;
}

// The viewer pointer belongs to the window and is valid only while the window lives. The temporary
// folder and the files written into it are removed when the fixture ends.
class frmReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<frmReport>();
    window->Report = threePages();
    // The viewer is looked up only after show, because showing is what loads the report into it.
    window->show();  // loads: the viewer shows the report
    viewer = window->CRViewer1();
  }
  // These helpers find widgets by object name, so the tests depend on the names lblStrana and the
  // cmd… buttons staying as they are.
  QString pageLabel() const { return viewer->findChild<QLabel*>("lblStrana")->text(); }
  QToolButton* button(const char* name) const { return viewer->findChild<QToolButton*>(name); }

  std::unique_ptr<frmReport> window;
  ReportViewer* viewer = nullptr;
  QTemporaryDir dir;
};

}  // namespace

TEST_F(frmReportTest, FillsTheWindowAndPages) {
  EXPECT_EQ(window->objectName(), "frmReport");
  // The title is compared exactly, including its two trailing spaces.
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Náhled sestavy  "));
  EXPECT_EQ(viewer->objectName(), "CRViewer1");
  // The window is resized twice, so the viewer must follow each resize, not just the first layout.
  window->resize(700, 500);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(viewer->geometry(), window->rect());
  window->resize(900, 760);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  EXPECT_EQ(viewer->geometry(), window->rect());

  ASSERT_EQ(viewer->pageCount(), 3);
  EXPECT_EQ(pageLabel(), QStringLiteral("Strana 1 z 3"));
  // On the first page the previous-page button is disabled.
  EXPECT_FALSE(button("cmdPredchozi")->isEnabled());
  button("cmdDalsi")->click();
  EXPECT_EQ(pageLabel(), QStringLiteral("Strana 2 z 3"));
  button("cmdPosledni")->click();
  // Pages count from zero: the last of three pages is index 2.
  EXPECT_EQ(viewer->currentPage(), 2);
  EXPECT_FALSE(button("cmdDalsi")->isEnabled());
  viewer->nextPage();
  EXPECT_EQ(viewer->currentPage(), 2) << "no page after the last";
  button("cmdPrvni")->click();
  EXPECT_EQ(viewer->currentPage(), 0);

  const auto* page = viewer->findChild<QLabel*>("picStrana");
  // The width at 100 % is the baseline. Doubling the zoom must double it, with 2 pixels allowed
  // for rounding.
  viewer->setZoom(100);
  const int natural = page->pixmap().width();
  viewer->setZoom(200);
  EXPECT_NEAR(page->pixmap().width(), 2 * natural, 2);
  EXPECT_EQ(viewer->findChild<QComboBox*>("cboZoom")->currentText(), QStringLiteral("200 %"));
}

TEST_F(frmReportTest, SavesAsPdf) {
  // The path has no suffix; the dialog's default suffix "pdf" is why the file is expected at path
  // + ".pdf".
  const QString path = dir.filePath("sestava");
  {
    ui::DialogScript dialogs;
    // Scripted answers are used in order: the first export gets the path, the second is cancelled
    // and must return false.
    dialogs.choose(path).cancel();
    ui::MsgBoxScript boxes;  // no box may come
    EXPECT_TRUE(viewer->exportPdf());
    EXPECT_EQ(dialogs.last().kind, ui::DialogKind::SaveFile);
    EXPECT_EQ(dialogs.last().defaultSuffix, "pdf");
    EXPECT_FALSE(viewer->exportPdf()) << "cancelled";
  }
  ASSERT_TRUE(QFile::exists(path + ".pdf"));
  EXPECT_EQ(reporttest::pdfPages(path + ".pdf"), 3);
  EXPECT_TRUE(reporttest::pdfText(path + ".pdf").contains(QStringLiteral("Lůžko")));

  ui::DialogScript dialogs;
  // The folder "není" does not exist in the temporary directory, so writing fails and must be
  // reported with a critical box.
  dialogs.choose(dir.filePath("není/sestava.pdf"));
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(viewer->exportPdf());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("Sestavu se nepodařilo uložit do souboru")));
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
}

TEST_F(frmReportTest, PrintsThroughThePrinterDialog) {
  const QString out = dir.filePath("tisk.pdf");
  // Printing goes to a PDF file, so the result can be checked by reading the file back.
  viewer->printer().setOutputFormat(QPrinter::PdfFormat);
  viewer->printer().setOutputFileName(out);
  {
    ui::DialogScript dialogs;
    // The first print is cancelled and must leave no file; the second picks a printer, so two
    // dialogs are recorded in all.
    dialogs.cancel().choosePrinter();
    ui::MsgBoxScript boxes;  // no box may come
    EXPECT_FALSE(viewer->printReport()) << "cancelled";
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(viewer->printReport());
    EXPECT_EQ(dialogs.dialogs().size(), 2);
    EXPECT_EQ(dialogs.last().kind, ui::DialogKind::Printer);
    EXPECT_EQ(dialogs.last().orientation, QPageLayout::Portrait);
  }
  EXPECT_EQ(reporttest::pdfPages(out), 3);
  EXPECT_TRUE(reporttest::pdfText(out).contains(QStringLiteral("Defibrilátor")));

  // A printer that cannot print: a message, and no success.
  viewer->printer().setOutputFileName(dir.filePath("není/tisk.pdf"));
  // The output folder does not exist, so printing fails after the printer is chosen, and the box
  // must carry the print title.
  ui::DialogScript dialogs;
  dialogs.choosePrinter();
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_FALSE(viewer->printReport());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("Sestavu se nepodařilo vytisknout")));
  EXPECT_EQ(boxes.last().title, QStringLiteral("Tisk sestavy"));
}

// The orientation chosen in the dialog lays out again a report that follows the printer;
// a report drawn for A4 portrait stays on it.
TEST_F(frmReportTest, PrintsOnThePaperTheReportNeeds) {
  // Each pass copies the definition, changes only followsPrinter, and prints with landscape chosen
  // in the dialog.
  for (bool follows : {true, false}) {
    auto d = std::make_shared<ReportDefinition>(window->Report->definition());
    d->followsPrinter = follows;
    auto r = std::make_shared<Report>(d);
    r->setDataSource(1, std::make_shared<RowTable>(QStringList{"Nazev"}, QList<QList<vb::Variant>>{{"Monitor"}}));
    frmReport w;
    w.Report = r;
    w.show();
    const QString out = dir.filePath(follows ? "na-sirku.pdf" : "na-vysku.pdf");
    w.CRViewer1()->printer().setOutputFormat(QPrinter::PdfFormat);
    w.CRViewer1()->printer().setOutputFileName(out);
    ui::DialogScript dialogs;
    dialogs.choosePrinter(QString(), QPageLayout::Landscape);
    EXPECT_TRUE(w.CRViewer1()->printReport());
    const QSizeF size = reporttest::pdfPageSize(out);
    EXPECT_EQ(size.width() > size.height(), follows) << size.width() << " x " << size.height();
    // 841.9 points is the long side of A4, so the paper size holds in both passes and only the
    // orientation differs.
    EXPECT_NEAR(qMax(size.width(), size.height()), 841.9, 1.0) << "A4";
  }
}

// A report that cannot be laid out is told, shows no page and offers neither print nor PDF.
TEST(frmReportFailure, LayoutErrorIsTold) {
  auto d = std::make_shared<ReportDefinition>();
  d->tables = {QStringLiteral("Rows")};
  d->detail.height = 300;
  // The formula raises runtime error 13 while the page is laid out, which makes the whole layout
  // fail.
  d->detail.add(ReportItem::formulaField({0, 0, 3000, 230}, [](const RowContext&) -> vb::Variant { vb::raise(13); }));
  auto r = std::make_shared<Report>(d);
  r->setDataSource(1, std::make_shared<RowTable>(QStringList{"Id"}, QList<QList<vb::Variant>>{{1}}));
  // The box is scripted before show because the layout, and with it the message, happens during
  // show.
  ui::MsgBoxScript boxes{ui::vbOK};
  frmReport w;
  w.Report = r;
  w.show();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("Sestavu se nepodařilo připravit:")));
  EXPECT_EQ(w.CRViewer1()->pageCount(), 0);
  EXPECT_FALSE(w.CRViewer1()->findChild<QToolButton*>("cmdTisk")->isEnabled());
  EXPECT_FALSE(w.CRViewer1()->findChild<QToolButton*>("cmdPdf")->isEnabled());
}
