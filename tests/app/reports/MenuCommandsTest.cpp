// The commands of the menu "Sestavy" from the main window over the real device list: the
// printed list through the printer dialog (into a PDF), its width question, a cancel and a
// failing printer; the list export read back with openpyxl; the hidden report items.

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "app/core/Pristupy.h"
#include "app/devices/list/SelectionQuery.h"
#include "app/devices/list/frmPrehled.h"
#include "app/devices/list/frmVybrat.h"
#include "app/reports/Exports.h"
#include "app/reports/PrintedList.h"
#include "app/reports/Reports.h"
#include "app/reports/frmReport.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportViewer.h"
#include "platform/shell/Desktop.h"
#include "platform/ui/FileDialogs.h"
#include "platform/xlsx/Xlsx.h"
#include "tests/app/devices/list/ListWindowsFixture.h"
#include "tests/platform/report/PdfSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/XlsxReader.h"

using namespace izorv::reports;
using xlsxtest::cellOf;
using xlsxtest::readXlsx;

namespace {

// Fixture for the report menu tests. It puts the device list and the report commands on the window
// set up by ListWindows, logs in user jan, and points the list's print file and the export folder
// into the test's temporary directory, so every PDF and workbook a command writes can be read back
// from there.
class ReportMenus : public listtest::ListWindows {
 protected:
  // Order matters: the base SetUp comes first, the data change comes before the list is installed
  // so the grid already shows it, and the reports are installed only once the list exists, because
  // their lambda reads frm.
  void SetUp() override {
    ListWindows::SetUp();
    // Set here and cleared in TearDown, so no later test inherits it.
    cRegSuffix = QStringLiteral("\\/opt/izorv");
    // Device 1 gets a maintenance date, a price with a fraction and a type. The printed list looks
    // for "Cardio 3", and the export expects 2026-03-01 as a date cell and 12500.5 as a number in
    // the EKG row.
    ASSERT_EQ(exec("UPDATE Zarizeni SET DUdrzby = '2026-03-01', CenaCelkem = 12500.5, Typ = 'Cardio 3' WHERE Id = 1"),
              SQLITE_OK);
    Neighbours::setDeviceList(nullptr);
    frm = izorv::devices::InstallDeviceList(*w);
    frm->Run(nullptr, false);
    // Widths as a user may have set them: the list fits a portrait page.
    for (int j = 0; j < grid().Cols(); ++j) grid().FlgColumns()[j]->setPixelWidth(1000);
    // The lambda is called each time a report command runs, so the reports always read the grid
    // the list holds at that moment, including one replaced by a later frm->Run.
    InstallReports(*w, [this] { return frm->flgE(); });
    // The login must be "jan", because the rights test refuses access through rows keyed to that
    // user name.
    oPristupy = std::make_unique<izorv::Pristupy>();
    oPristupy->setLogin(QStringLiteral("jan"));
    // Prints of the list are written to this PDF and not sent to a printer. The tests remove it or
    // check that it is absent to tell whether anything was printed.
    pdfPath = m_dir.filePath(QStringLiteral("prehled.pdf"));
    SetListPrintFile(pdfPath);
    SetExportFolder(m_dir.path());
  }
  // The print file and the export folder are reset before the base TearDown, so no later test
  // writes into this test's removed directory.
  void TearDown() override {
    SetListPrintFile(QString());
    SetExportFolder(QString());
    oPristupy.reset();
    cRegSuffix.clear();
    ListWindows::TearDown();
  }
  // Runs a menu command by its item name. The ASSERT leaves only this helper, not the calling
  // test, when the item is missing. settle() lets whatever the command queued run before the
  // caller checks its effects.
  void click(const char* item) {
    QAction* a = w->MenuItem(QString::fromLatin1(item));
    ASSERT_TRUE(a) << item;
    a->trigger();
    settle();
  }
  // Reads frm->flgE() on each call, so it is valid only between SetUp and TearDown.
  tamb::FlgEdit& grid() { return *frm->flgE(); }

  izorv::devices::frmPrehled* frm = nullptr;
  QString pdfPath;
};

}  // namespace

TEST_F(ReportMenus, PrintedListFromTheMenuPrintsTheGridAsShown) {
  // The script answers the one printer dialog by choosing a printer. A MsgBoxScript with no
  // answers only records boxes, so the emptiness checks below prove that no box appeared.
  ui::DialogScript dialogs;
  dialogs.choosePrinter();
  ui::MsgBoxScript boxes;  // no box: the list fits the page
  click("mnuSesPrehled");
  // With all columns 1000 wide the list fits a portrait page, so the dialog opens once and on
  // portrait.
  ASSERT_EQ(dialogs.dialogs().size(), 1);
  EXPECT_EQ(dialogs.last().kind, ui::DialogKind::Printer);
  EXPECT_EQ(dialogs.last().orientation, QPageLayout::Portrait);
  ASSERT_TRUE(QFile::exists(pdfPath));
  // Copies the PDF to the folder named by IZORV_REPORT_PDFS when that variable is set. It has no
  // effect on the outcome.
  if (!qEnvironmentVariableIsEmpty("IZORV_REPORT_PDFS"))
    QFile::copy(pdfPath, QDir(qEnvironmentVariable("IZORV_REPORT_PDFS")).filePath(QStringLiteral("prehled.pdf")));
  EXPECT_EQ(reporttest::pdfPages(pdfPath), 1);
  const QString text = reporttest::pdfText(pdfPath);
  for (int j = 0; j < grid().Cols(); ++j) {
    // Columns 150 wide or narrower are not printed, as the FitPrinterText and WidthMisfits tests
    // show for such a column, so their headings are not looked for.
    if (grid().FlgColumns()[j]->PixelWidth() <= 150) continue;
    const QString heading = grid().TextMatrix(0, vb::Variant(int32_t(j))).trimmed();
    if (!heading.isEmpty()) {
      // Only the first four characters are looked for, because a heading that is too wide for its
      // column is printed shortened with "..".
      EXPECT_TRUE(text.contains(heading.left(4))) << heading.toStdString();
    }
  }
  // \s+ accepts whatever spacing the PDF text extraction puts between "Strana" and the number.
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Strana\\s+1"))));
  for (const char* s :
       {"Zorv", "Přehled zařízení", "EKG", "Cardio 3", "Monitor", "Odsávačka", "Vytištěno záznamů: 3", "01.02.2026"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
  // Rows in the grid's order, one under the other.
  EXPECT_LT(text.indexOf("EKG"), text.indexOf("Monitor"));
  // The order of the names in the extracted text shows the rows were printed in the grid's order.
  EXPECT_LT(text.indexOf("Monitor"), text.indexOf(QStringLiteral("Odsávačka")));
}

// A selection made in the selection window as the user makes it (a click into the name box,
// the typed pattern, "Vybrat"), then the printed list and the cost report: both print the
// selection as typed, with no part of the statement that runs it.
TEST_F(ReportMenus, PrintedSelectionReadsAsTypedIntoTheSelectionWindow) {
  // The two pumps differ only where the pattern has "_". "Pumpa_%" must list Pumpa_1 alone, which
  // shows the underscore stands for itself, and PumpaX1 must never appear in the print.
  ASSERT_EQ(exec("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (4,'Pumpa_1',1),(5,'PumpaX1',1)"), SQLITE_OK);
  // Device 3 costs 300, Pumpa_1 costs 40 and PumpaX1 costs 5. A total of 45,00 in place of 40,00
  // would show PumpaX1 slipped into the selection.
  ASSERT_EQ(exec("INSERT INTO Servisy(Id,Id_z,Typ,Datum,Cena) VALUES (1,3,'PR','2025-01-10',300),"
                 "(2,4,'PR','2025-01-10',40),(3,5,'PR','2025-01-10',5)"),
            SQLITE_OK);
  auto* selection = new izorv::devices::RecordSelection(*w);
  struct Case {
    const char* typed;
    const char* shown;   // the selection as both print it
    const char* listed;  // the one device of the selection
    const char* cost;    // its cost, the report's total
  };
  const Case cases[] = {
      {"Odsáv%", "NAZEV jako 'ODSÁV%'", "Odsávačka", "300,00"},
      {"Pumpa_%", "NAZEV jako 'PUMPA_%'", "Pumpa_1", "40,00"},
  };
  // The selection line of a printed text: "Výběr:", the selection and nothing more on its line.
  const auto selectionLine = [](const char* shown) {
    // MultilineOption makes $ match at each line end, so any text after the selection on its line,
    // such as part of the SQL statement, makes the match fail.
    return QRegularExpression(QStringLiteral("Výběr:\\s+") + QRegularExpression::escape(QString::fromUtf8(shown)) +
                                  QStringLiteral("[ \\t]*$"),
                              QRegularExpression::MultilineOption);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The window is shown again and cleared with cmdCls for each case, so the second pattern does
    // not add to the first.
    selection->ShowNonModal();
    settle();
    izorv::devices::frmVybrat* form = selection->window();
    ASSERT_TRUE(form);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdCls")), Qt::LeftButton);
    QLineEdit* name = form->box(QStringLiteral("ftbNazev"))->txtInput();
    QTest::mouseClick(name, Qt::LeftButton);
    // Key by key as X delivers them: a Czech letter as its capital's key and the letter as text.
    for (const QChar k : QString::fromUtf8(c.typed))
      QTest::sendKeyEvent(QTest::Click, name, Qt::Key(k.toUpper().unicode()), QString(k),
                          k.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    // No answers are scripted, so the check at the end of the loop proves that neither the
    // selection nor the reports raised a box.
    ui::MsgBoxScript boxes;
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdVybrat")), Qt::LeftButton);
    settle();
    // Exactly one device must pass the selection before the reports run: Odsávačka for the first
    // case, Pumpa_1 for the second.
    ASSERT_EQ(frm->Rows(), 1);
    ASSERT_EQ(frm->Field(QStringLiteral("Nazev")).toString(), QString::fromUtf8(c.listed));

    ui::DialogScript dialogs;
    dialogs.choosePrinter();
    // Removing the previous case's PDF makes sure the text read below comes from this print.
    QFile::remove(pdfPath);
    click("mnuSesPrehled");
    const QString printed = reporttest::pdfText(pdfPath);
    EXPECT_TRUE(printed.contains(selectionLine(c.shown))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("PumpaX1")));

    report::Document doc;
    // The zero timer fires inside the report window's modal loop. It copies the viewer's document
    // and closes the window, so click() can return. If no frmReport is active, doc stays default.
    QTimer::singleShot(0, [&] {
      if (auto* r = qobject_cast<izorv::frmReport*>(QApplication::activeModalWidget())) {
        doc = r->CRViewer1()->document();
        r->accept();
      }
    });
    w->MenuItem(QStringLiteral("mnuSesServisNaklady"))->setEnabled(true);  // an item the menu hides
    click("mnuSesServisNaklady");
    const QString costPdf = m_dir.filePath(QStringLiteral("naklady.pdf"));
    // The captured document is written to its own PDF, so the cost report's text can be searched
    // the same way as the printed list's.
    ASSERT_TRUE(report::writePdfFile(doc, costPdf));
    const QString cost = reporttest::pdfText(costPdf);
    EXPECT_TRUE(cost.contains(selectionLine(c.shown))) << cost.toStdString();
    // The total uses a decimal comma and equals the sole device's cost, for example 300,00 for
    // Odsávačka.
    EXPECT_TRUE(cost.contains(QRegularExpression(QStringLiteral("Celkem za sestavu:\\s+") + QString::fromUtf8(c.cost))))
        << cost.toStdString();
    EXPECT_TRUE(boxes.boxes().isEmpty());
  }
}

TEST_F(ReportMenus, ListWiderThanThePageAsksAndCancelPrintsNothing) {
  // Column 2 at 30000 is far wider than any page, so it crosses the edge in either orientation and
  // the question must come.
  grid().FlgColumns()[2]->setPixelWidth(30000);
  const QString title = grid().FlgColumns()[2]->Title().trimmed();
  ui::DialogScript dialogs;
  // The dialog is expected to open on landscape, but the script chooses portrait, so the width
  // question still follows.
  dialogs.choosePrinter(QString(), QPageLayout::Portrait);
  ui::MsgBoxScript boxes{ui::vbCancel};
  // Records sounds: exactly one beep goes with the question.
  SoundRecorder beeps;
  click("mnuSesPrehled");
  EXPECT_EQ(dialogs.last().orientation, QPageLayout::Landscape) << "the dialog opens on landscape";
  ASSERT_EQ(boxes.boxes().size(), 1);
  const ui::MsgBoxRecord q = boxes.last();
  EXPECT_TRUE(q.prompt.startsWith(QStringLiteral("Šířka sestavy přesahuje formát papíru. Položka '") + title + "'"))
      << q.prompt.toStdString();
  EXPECT_TRUE(q.prompt.endsWith(QStringLiteral(" je mimo tisknutelnou plochu. Pokračovat v tisku ?")));
  EXPECT_EQ(q.title, QStringLiteral("Tisk přehledu zařízení"));
  EXPECT_EQ(q.buttons, ui::vbOKCancel);
  EXPECT_EQ(q.icon, ui::vbQuestion);
  EXPECT_EQ(beeps.events().size(), 1);
  // Cancel on the question stops the print, so no PDF exists.
  EXPECT_FALSE(QFile::exists(pdfPath));

  // OK: printed, the column across the edge cut.
  dialogs.choosePrinter(QString(), QPageLayout::Portrait);
  // The same width question answered with OK: the list prints although its column 2 crosses the
  // edge.
  ui::MsgBoxScript yes{ui::vbOK};
  click("mnuSesPrehled");
  ASSERT_TRUE(QFile::exists(pdfPath));
  EXPECT_TRUE(reporttest::pdfText(pdfPath).contains(QStringLiteral("Vytištěno záznamů: 3")));
}

// The orientation preset, the width question and the print measure the list against one
// page, whatever the printer printed before: a list as wide as the portrait page opens in
// portrait, one twip wider in landscape; kept in portrait, a list that still fits but for
// its last gap prints whole, one whose last column crosses the edge is asked about; and
// nothing is printed outside the page's printable area.
TEST_F(ReportMenus, PresetQuestionAndPrintUseOnePageWidth) {
  // A high-resolution PDF printer in portrait serves only to get the printable area, in the same
  // twips as the column widths.
  QPrinter probe(QPrinter::HighResolution);
  probe.setOutputFormat(QPrinter::PdfFormat);
  probe.setPageOrientation(QPageLayout::Portrait);
  const QRectF area = ListPrintableArea(probe.pageLayout());
  grid().FlgColumns()[0]->setPixelWidth(150);  // not printed; no part of the list's width
  // Only the widths matter to ListWidth, so the titles are left empty.
  const auto listWidth = [this] {
    QList<PrintedListColumn> columns;
    for (int j = 0; j < grid().Cols(); ++j) columns << PrintedListColumn{{}, {}, grid().FlgColumns()[j]->PixelWidth()};
    return ListWidth(columns);
  };
  const qint64 base = listWidth();
  const QString lastTitle = grid().FlgColumns()[grid().Cols() - 1]->Title().trimmed();
  struct Case {
    qint64 overPage;  // the list's width less the page's
    QPageLayout::Orientation preset;
    bool asked;
  };
  // The fourth case repeats the first, after two landscape prints, to check that the preset and
  // the measure do not carry over from an earlier print.
  const Case cases[] = {{0, QPageLayout::Portrait, false},
                        {1, QPageLayout::Landscape, false},
                        {101, QPageLayout::Landscape, true},
                        {0, QPageLayout::Portrait, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overPage);
    // Column 1 was 1000 when base was measured, so 1000 + target − base sets the list to exactly
    // target, whatever width an earlier case left. Example: base 12000, area 11000, overPage 1
    // gives column 1 a width of 1.
    grid().FlgColumns()[1]->setPixelWidth(int(1000 + qint64(area.width()) + c.overPage - base));
    ASSERT_EQ(listWidth(), qint64(area.width()) + c.overPage);
    ui::DialogScript dialogs;
    dialogs.choosePrinter(QString(), QPageLayout::Portrait);
    ui::MsgBoxScript boxes;
    // OK is scripted only where the question is expected, so a case that is not asked has no
    // answer ready.
    if (c.asked) boxes.answer(ui::vbOK);
    QFile::remove(pdfPath);
    click("mnuSesPrehled");
    ASSERT_EQ(dialogs.dialogs().size(), 1);
    EXPECT_EQ(dialogs.last().orientation, c.preset);
    ASSERT_EQ(boxes.boxes().size(), c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_TRUE(boxes.last().prompt.contains(QStringLiteral("Položka '") + lastTitle + QStringLiteral("' je mimo")))
          << boxes.last().prompt.toStdString();
    }
    const QList<reporttest::PdfWord> words = reporttest::pdfWords(pdfPath);
    ASSERT_FALSE(words.isEmpty());
    bool lastWhole = false;
    for (const auto& word : words) {
      // Twips divided by 20 give PDF points. Each word must lie inside the printable area, with
      // half a point to spare for rounding.
      EXPECT_GE(word.box.left(), area.left() / 20 - 0.5) << word.text.toStdString();
      EXPECT_LE(word.box.right(), area.right() / 20 + 0.5) << word.text.toStdString();
      // The last column's title found as one word shows it was printed, cut if needed, and not
      // dropped.
      lastWhole = lastWhole || word.text == lastTitle;
    }
    EXPECT_TRUE(lastWhole) << "the last column printed, cut to what is left when it crosses the edge";
  }
}

TEST_F(ReportMenus, CancelledDialogSaysNothingAndAFailingPrinterIsTold) {
  ui::DialogScript dialogs;
  // A cancelled printer dialog must end the command with no box and no file.
  dialogs.cancel();
  ui::MsgBoxScript boxes{ui::vbOK};
  click("mnuSesPrehled");
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_FALSE(QFile::exists(pdfPath));

  // The file is pointed into a subfolder the test never creates, so writing it fails and a
  // critical box names the failure.
  SetListPrintFile(m_dir.filePath(QStringLiteral("neni/prehled.pdf")));
  dialogs.choosePrinter();
  click("mnuSesPrehled");
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("Přehled zařízení se nepodařilo vytisknout.")))
      << boxes.last().prompt.toStdString();
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
}

TEST_F(ReportMenus, ListExportHasTheGridsHeadingsWidthsAndTypedValues) {
  // A price column 1550 wide is added, so the export has a numeric column with a known width to
  // check.
  grid().AddColumn(vb::Variant(QStringLiteral("CenaCelkem")), false)->setPixelWidth(1550);
  grid().Refresh();
  // Records the files the command asks to open, in place of launching a program. The workbook is
  // read back from that path.
  shell::ScriptedDesktop desktop;
  ui::MsgBoxScript boxes;
  click("mnuSesPrehledEX");
  ASSERT_EQ(desktop.opened.size(), 1);
  const QJsonObject s = readXlsx(desktop.opened.first());
  EXPECT_EQ(s.value("title").toString(), QStringLiteral("Přehled zařízení Zorv"));
  EXPECT_EQ(s.value("zoom").toInt(), 70);
  // The headings as the grid shows them, Alarm left out and the rest moved left.
  int k = 0;
  // k counts only exported columns, so after Alarm every column's letter is one lower than its
  // grid index would give.
  int dateCol = 0, priceCol = 0, nameCol = 0;
  for (int j = 0; j < grid().Cols(); ++j) {
    const QString name = grid().FlgColumns()[j]->Name();
    if (name.compare("Alarm", Qt::CaseInsensitive) == 0) continue;
    ++k;
    const QString letter = xlsx::ExcelColumnName(k);
    EXPECT_EQ(cellOf(s, letter + "1").value("value").toString(), grid().TextMatrix(0, vb::Variant(int32_t(j))));
    EXPECT_TRUE(cellOf(s, letter + "1").value("bold").toBool());
    // The expected width is the grid width divided by 100, plus 0.71, within 0.05.
    EXPECT_NEAR(s.value("widths").toObject().value(letter).toDouble(),
                grid().FlgColumns()[j]->PixelWidth() / 100 + 0.71, 0.05)
        << letter.toStdString();
    if (name == "DUdrzby") dateCol = k;
    if (name == "CenaCelkem") priceCol = k;
    if (name == "Nazev") nameCol = k;
  }
  ASSERT_TRUE(dateCol && priceCol && nameCol);
  // Four rows: the headings and the three devices.
  EXPECT_EQ(xlsxtest::rowCount(s), 4);
  const auto at = [&](int col, int row) { return cellOf(s, xlsx::ExcelColumnName(col) + QString::number(row)); };
  EXPECT_EQ(at(nameCol, 2).value("value").toString(), "EKG");
  EXPECT_EQ(at(nameCol, 4).value("value").toString(), QStringLiteral("Odsávačka"));
  EXPECT_EQ(at(dateCol, 2).value("type").toString(), "date");
  EXPECT_EQ(at(dateCol, 2).value("value").toString(), "2026-03-01");
  EXPECT_EQ(at(dateCol, 2).value("format").toString(), "dd.mm.yyyy");
  EXPECT_EQ(at(priceCol, 2).value("type").toString(), "number");
  EXPECT_EQ(at(priceCol, 2).value("value").toDouble(), 12500.5);
  // Only device 1 got a maintenance date in SetUp, so the Monitor row's date cell stays without a
  // type.
  EXPECT_EQ(at(dateCol, 3).value("type").toString(), "none") << "Null stays blank";
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

// Without a spreadsheet program the workbook is saved all the same: the user is told where,
// as an information, for each export the menu offers.
TEST_F(ReportMenus, ExportWithoutASpreadsheetProgramTellsWhereTheWorkbookIs) {
  for (const char* item : {"mnuSesPrehledEX", "mnuSesServisNakladyEX"}) {
    SCOPED_TRACE(item);
    // Earlier workbooks are removed, so exactly one .xlsx afterwards identifies the one this
    // command saved.
    for (const QString& f : QDir(m_dir.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files))
      QFile::remove(m_dir.filePath(f));
    shell::ScriptedDesktop desktop;
    // Opening is reported as failed, which stands for a machine with no spreadsheet program. The
    // open is still attempted, and the box names the saved file.
    desktop.openResult = false;
    ui::MsgBoxScript boxes{ui::vbOK};
    click(item);
    const QStringList saved = QDir(m_dir.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    // The message shows the path with the platform's separators, while the open request receives
    // it as built.
    const QString path = QDir::toNativeSeparators(m_dir.filePath(saved.first()));
    EXPECT_EQ(desktop.opened, QStringList{m_dir.filePath(saved.first())});
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.last().prompt,
              QStringLiteral("Sešit byl uložen do souboru ") + path +
                  QStringLiteral(", ale v počítači není tabulkový program, který by jej otevřel."));
    EXPECT_EQ(boxes.last().icon, ui::vbInformation);
    EXPECT_EQ(boxes.last().buttons, ui::vbOKOnly);
    EXPECT_EQ(boxes.last().title, w->windowTitle());
  }
}

TEST_F(ReportMenus, ListExportKeepsTheSelectionsBoundValues) {
  // A condition with a bound "O%". The list's statement and its condition must both carry it for
  // the export to rerun the selection and keep only Odsávačka.
  const SqlCondition where{QStringLiteral(" AND Zarizeni.Nazev like ?"), {vb::Variant(QStringLiteral("O%"))}};
  // "Sekce = Sekce" is always true, which gives the condition's leading AND something to join.
  auto rs = db::DbGateway::MainConnection()->OpenRecordset(
      izorv::devices::DeviceListSelect() + QStringLiteral("WHERE  Sekce = Sekce ") + where.sql, where.values,
      db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
  frm->setCWhere(where);
  frm->Run(rs, false);
  shell::ScriptedDesktop desktop;
  ui::MsgBoxScript boxes;
  click("mnuSesPrehledEX");
  ASSERT_EQ(desktop.opened.size(), 1);
  const QJsonObject s = readXlsx(desktop.opened.first());
  // Two rows: the headings and Odsávačka alone.
  EXPECT_EQ(xlsxtest::rowCount(s), 2);
  bool found = false;
  for (const auto& c : s.value("rows").toArray().at(1).toArray())
    found = found || c.toObject().value("value").toString() == QStringLiteral("Odsávačka");
  EXPECT_TRUE(found);
}

TEST_F(ReportMenus, HiddenReportItemsStayHiddenAndTheirCommandsWork) {
  // These items stay hidden from the user, while the three below stay visible.
  for (const char* item : {"mnuSesKarta", "mnuSesServis", "mnuSesServisNaklady", "mnuSesServisNakladyOrg",
                           "mnuSesServisNakladyOrgEX", "mnuSesZapis"})
    EXPECT_FALSE(w->MenuItem(QString::fromLatin1(item))->isVisible()) << item;
  for (const char* item : {"mnuSesPrehled", "mnuSesPrehledEX", "mnuSesServisNakladyEX"})
    EXPECT_TRUE(w->MenuItem(QString::fromLatin1(item))->isVisible()) << item;
  // The record sheet of the list's current row (the first by name).
  for (const char* item :
       {"mnuSesKarta", "mnuSesServis", "mnuSesZapis", "mnuSesServisNaklady", "mnuSesServisNakladyOrg"}) {
    QStringList shown;
    // Collects every text item on every page of the report window, then closes it so click()
    // returns.
    QTimer::singleShot(0, [&] {
      auto* r = qobject_cast<izorv::frmReport*>(QApplication::activeModalWidget());
      if (!r) return;
      for (const auto& p : r->CRViewer1()->document().pages)
        for (const auto& i : p.items) shown << i.text;
      r->accept();
    });
    ui::MsgBoxScript boxes;
    // The item is never offered to the user; its command is there all the same.
    w->MenuItem(QString::fromLatin1(item))->setEnabled(true);
    click(item);
    EXPECT_FALSE(shown.isEmpty()) << item << ": a report window";
    // The record sheet belongs to the list's current row, EKG, and includes "Medika" among its
    // texts.
    if (QByteArray(item) == "mnuSesKarta") {
      EXPECT_TRUE(shown.contains("EKG"));
      EXPECT_TRUE(shown.contains("Medika"));
    }
  }
}

TEST_F(ReportMenus, RefusedRightsStopThePrintAndTheExportBeforeAnyDialog) {
  // Access value 0 for both keys refuses user jan both the printed list and the export.
  ASSERT_EQ(exec("INSERT INTO Pristupy(Klic,Uzivatel,Pristup) VALUES('SesPreh','jan',0),('ExportExc','jan',0)"),
            SQLITE_OK);
  ui::DialogScript dialogs;  // no dialog may open
  shell::ScriptedDesktop desktop;
  // Two OK answers, one for each refusal box.
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  click("mnuSesPrehled");
  click("mnuSesPrehledEX");
  ASSERT_EQ(boxes.boxes().size(), 2);
  for (const auto& b : boxes.boxes()) EXPECT_EQ(b.prompt, izorv::Pristupy::RefusalMessage());
  // The refusal comes before any printer dialog, before any desktop open and before any file is
  // written.
  EXPECT_TRUE(dialogs.dialogs().isEmpty());
  EXPECT_TRUE(desktop.opened.isEmpty());
  EXPECT_FALSE(QFile::exists(pdfPath));
}

TEST_F(ReportMenus, CostExportFromTheMenuCoversTheListsSection) {
  // Section 1 holds EKG with 300; Odsávačka's 50 is in section 2.
  ASSERT_EQ(
      exec("INSERT INTO Servisy(Id,Id_z,Typ,Datum,Cena) VALUES (1,1,'PR','2025-01-10',300),(2,3,'PR','2025-01-10',50)"),
      SQLITE_OK);
  // With section 1 chosen, only EKG's costs are exported: the headings and one row, EKG in C2 and
  // 300 in K2.
  nSekce = 1;  // EKG is in section 1, Odsávačka in section 2
  shell::ScriptedDesktop desktop;
  ui::MsgBoxScript boxes;
  click("mnuSesServisNakladyEX");
  ASSERT_EQ(desktop.opened.size(), 1);
  const QJsonObject s = readXlsx(desktop.opened.first());
  EXPECT_EQ(s.value("title").toString(), QStringLiteral("Náklady na údržbu zařízení"));
  EXPECT_EQ(xlsxtest::rowCount(s), 2);
  EXPECT_EQ(cellOf(s, "C2").value("value").toString(), QStringLiteral("EKG"));
  EXPECT_EQ(cellOf(s, "K2").value("value").toDouble(), 300);
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ReportMenus, ListExportOfASelectionOnMaintenanceRecordsHasEachDeviceOnce) {
  // Two maintenance records of the same type for device 1, so a statement over the maintenance
  // records matches EKG twice.
  ASSERT_EQ(exec("INSERT INTO Servisy(Id,Id_z,Typ,Datum) VALUES (1,1,'PR','2025-01-10'),(2,1,'PR','2025-06-10')"),
            SQLITE_OK);
  // The condition names SERVISY, so the list's statement must reach the maintenance records.
  const SqlCondition where{QStringLiteral(" AND SERVISY.Typ = ?"), {vb::Variant(QStringLiteral("PR"))}};
  auto rs = db::DbGateway::MainConnection()->OpenRecordset(
      izorv::devices::SelectionSelect(true, false) + QStringLiteral(" WHERE Zarizeni.Sekce = Zarizeni.Sekce ") +
          where.sql,
      where.values, db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
  frm->setCWhere(where);
  frm->Run(rs, false);
  // The list shows EKG once. The export below must keep that single row and not repeat it for each
  // matching record.
  ASSERT_EQ(frm->Rows(), 1);
  shell::ScriptedDesktop desktop;
  ui::MsgBoxScript boxes;
  click("mnuSesPrehledEX");
  ASSERT_EQ(desktop.opened.size(), 1);
  EXPECT_EQ(xlsxtest::rowCount(readXlsx(desktop.opened.first())), 2) << "the headings and EKG once";
}
