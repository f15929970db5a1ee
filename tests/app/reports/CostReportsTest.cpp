// The maintenance cost reports and the cost spreadsheets on a small fixture: a device with
// two priced records, a cost centre missing from its list, devices of one centre that are
// not next to each other by name, groups without a name; selections bound, plans through a
// sub-select. The spreadsheets are read back with openpyxl.

#include <QDir>

#include "app/reports/CostReports.h"
#include "app/reports/Exports.h"
#include "platform/report/ReportDefinition.h"
#include "platform/shell/Desktop.h"
#include "platform/sound/Sound.h"
#include "platform/xlsx/Xlsx.h"
#include "tests/app/reports/ReportsFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/XlsxReader.h"

using namespace izorv::reports;
using reportstest::ReportsData;
using xlsxtest::cellOf;
using xlsxtest::readXlsx;

namespace {

// Adds four devices with their maintenance records and one plan to the shared fixture, prints the
// by-device and by-cost-centre maintenance cost reports, and exports both cost spreadsheets, then
// checks totals, grouping, layout and failure handling. Each print goes through costReport, which
// runs the print command inside capture, and lines flattens the laid-out document into one text
// line per row. The spreadsheet tests find the single written workbook with onlyExport and read it
// back with readXlsx. SetUp points the export folder at the test's temporary directory and
// TearDown clears it. A where clause set on list stays in force for every later print in that
// test. Money is expected with a no-break space, held in nb, between thousands.
const QString nb = QStringLiteral("\u00A0");

class CostReports : public ReportsData {
 protected:
  void SetUp() override {
    ReportsData::SetUp();
    // Device 5's centre S77 has no entry in the centre list and the device has no group; device 6
    // has no centre and a blank group; record 14 on device 2 has no price; the single plan names
    // device 3, so a plan selection keeps only that device.
    const char* const sql[] = {
        // Břitva (S20) stands by name between Anestezie and Monitor (both S10).
        "INSERT INTO Zarizeni(Id,Sekce,Nazev,Typ,InvCis,VC,Org,SkupOrg,CenaCelkem,ServisOrg) VALUES "
        "(3,1,'Anestezie','A-1','INV-003','S3','S10','G1',50000,6),"
        "(4,1,'Břitva','B-1','INV-004','S4','S20','G1',10000,NULL),"
        "(5,1,'Centrifuga','C-1','INV-005','S5','S77',NULL,7000,5),"
        "(6,2,'Dávkovač','D-1','INV-006','S6',NULL,'',NULL,NULL)",
        "INSERT INTO Servisy(Id,Id_z,Typ,Datum,Cena) VALUES (10,3,'PR','2025-01-10',300),(11,4,'OP','2025-02-10',100),"
        "(12,5,'OP','2025-03-10',70),(13,6,'OP','2025-04-10',10),(14,2,'OP','2025-04-10',NULL)",
        "INSERT INTO Plany(Id_z,Typ,DPlan) VALUES (3,'PR','2026-03-01')",
    };
    // A failing ASSERT_EQ returns from SetUp at that statement, so the later inserts and the
    // export folder are skipped and gtest does not run the test body; the streamed s names the
    // statement that failed.
    for (const char* s : sql) ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK) << s;
    // Exports land in the temporary directory, which is the folder onlyExport searches.
    SetExportFolder(m_dir.path());
  }
  void TearDown() override {
    // Resetting to an empty folder keeps this test's directory from outlasting the test.
    SetExportFolder(QString());
    ReportsData::TearDown();
  }

  // When byCentre is set this prints the by-centre report, otherwise the by-device one, using the
  // shared list's selection. With section 0 and no name the selection line reads "Všechny
  // záznamy", as the first test expects.
  report::Document costReport(bool byCentre, int section = 0, const QString& sectionName = QString()) {
    return capture([&] {
      EXPECT_TRUE(byCentre ? PrintServisNakladyOrg(list, section, sectionName)
                           : PrintServisNaklady(list, section, sectionName));
    });
  }
  // The lines of the laid-out first pages as "text|text|..." per band row (items of one top).
  static QStringList lines(const report::Document& doc) {
    QStringList out;
    for (const auto& page : doc.pages) {
      // The QMap keyed by each item's top orders rows from top to bottom. Texts that share a top
      // keep their order in page.items, so each expected line depends on that order.
      QMap<int, QStringList> byTop;
      for (const auto& it : page.items)
        if (it.kind == report::PlacedItem::Text) byTop[it.rect.top()] << it.text;
      for (const auto& l : byTop) out << l.join(QLatin1Char('|'));
    }
    return out;
  }
  QString onlyExport() {
    // Only files ending in .xlsx are counted. A workbook left over from an earlier export makes
    // the count 2, which is why the spreadsheet test removes its first workbook before the second
    // export.
    const QStringList files = QDir(m_dir.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
    EXPECT_EQ(files.size(), 1) << files.join(' ').toStdString();
    // When no file is found the path is empty, so the caller reads an empty path after the
    // expectation has already failed.
    return files.isEmpty() ? QString() : QDir(m_dir.path()).filePath(files.first());
  }
};

}  // namespace

TEST_F(CostReports, ByDeviceTotalsEachDevicesRecordsAndTheWholeSelection) {
  ui::MsgBoxScript boxes;
  const report::Document doc = costReport(false);
  const QStringList l = lines(doc);
  const QString all = l.join('\n');
  EXPECT_TRUE(l.contains(QStringLiteral("Výběr:|Všechny záznamy"))) << all.toStdString();
  // The monitor's two priced records (the one priced 0 and the one without a price left out),
  // then its total.
  const qsizetype m = l.indexOf(QStringLiteral("Monitor vitálních funkcí|MX-500|INV-001|SN123|120") + nb + "000,00");
  // The monitor's two priced records print as two identical lines, and m is the first of them; its
  // total of 3 500,50 follows on the third line.
  ASSERT_GE(m, 0) << all.toStdString();
  EXPECT_EQ(l.value(m + 1), QStringLiteral("Monitor vitálních funkcí|MX-500|INV-001|SN123|120") + nb + "000,00");
  EXPECT_EQ(l.value(m + 2), QStringLiteral("3") + nb + "500,50");
  // 3 980,50 is the monitor's 3 500,50 plus 300 (Anestezie), 100 (Břitva), 70 (Centrifuga) and 10
  // (Dávkovač).
  EXPECT_TRUE(l.contains(QStringLiteral("Celkem za sestavu:|3") + nb + "980,50")) << all.toStdString();
  // Lůžko is device 2, whose record 14 has no price, and it must not appear in the report at all.
  EXPECT_FALSE(all.contains(QStringLiteral("Lůžko")));
  // The layout test uses this ES05 item to find where the report heading sits.
  EXPECT_TRUE(all.contains(QStringLiteral("ES05")));
  EXPECT_TRUE(reporttest::pdfText(pdf(doc, "naklady")).contains(QStringLiteral("Náklady na údržbu zařízení.")));
  EXPECT_TRUE(l.contains(QStringLiteral("Strana:|1|/|1"))) << all.toStdString();
  // The section and a bound selection with an apostrophe: only what they name.
  list.where = {QStringLiteral(" AND ZARIZENI.Nazev like ?"), {vb::Variant(QStringLiteral("D'%"))}};
  // Section 2 holds only Dávkovač, and the pattern D'% matches no name. The total is therefore
  // 0,00, and the selection line shows the bound value quoted as it was given.
  const QStringList none = lines(costReport(false, 2, QStringLiteral("Sekce 2")));
  EXPECT_TRUE(none.contains(QStringLiteral("Výběr:|SEKCE = Sekce 2  a NAZEV jako 'D'%'")))
      << none.join('\n').toStdString();
  EXPECT_TRUE(none.contains(QStringLiteral("Celkem za sestavu:|0,00"))) << none.join('\n').toStdString();
  // Once the where clause is cleared only the section filter is left, so Dávkovač's single record
  // priced 10 gives 10,00.
  list.where = {};
  const QStringList section2 = lines(costReport(false, 2, QStringLiteral("Sekce 2")));
  EXPECT_TRUE(section2.contains(QStringLiteral("Celkem za sestavu:|10,00"))) << section2.join('\n').toStdString();
  // None of the three prints may raise a message box.
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

// The column captions of the report by device stand 798 twips below the top of the page
// header on every page: below the report's heading on the first page, below the top margin
// on the next ones.
TEST_F(CostReports, ByDeviceColumnCaptionsStandInThePageHeadersPlaceOnEveryPage) {
  // Ninety extra records priced 10 on device 3 push the report past one page, so the header of a
  // second page can be checked.
  for (int i = 0; i < 90; ++i)
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Servisy(Id,Id_z,Typ,Datum,Cena) VALUES (%1,3,'PR','2025-05-01',10)")
                       .arg(100 + i)),
              SQLITE_OK);
  ui::MsgBoxScript boxes;
  const report::Document doc = costReport(false);
  ASSERT_GE(doc.pages.size(), 2);
  const auto def = crpServisNaklady();
  // Returns the top of the first text item on the page that equals text, or -1 after recording a
  // failure.
  const auto topOf = [&doc](int page, const QString& text) {
    for (const auto& it : doc.pages[page].items)
      if (it.kind == report::PlacedItem::Text && it.text == text) return it.rect.top();
    ADD_FAILURE() << "no " << text.toStdString() << " on page " << page + 1;
    return -1;
  };
  // On page one the page header begins below the report header, whose top is taken to be the top
  // of the ES05 item.
  const int firstHeader = topOf(0, QStringLiteral("ES05")) + def->reportHeader.height;
  for (const char* caption : {"Název", "Typ", "Inv. číslo", "Výrobní číslo", "Cena zařízení", "Náklady na servis"}) {
    EXPECT_EQ(topOf(0, QString::fromUtf8(caption)) - firstHeader, 798) << caption;
    EXPECT_EQ(topOf(1, QString::fromUtf8(caption)) - def->margins.top(), 798) << caption;
  }
}

TEST_F(CostReports, ByCostCentreCountsEachDevicePriceOnceInContiguousGroups) {
  ui::MsgBoxScript boxes;
  const report::Document doc = costReport(true);
  const QStringList l = lines(doc);
  const QString all = l.join('\n');
  // No group and the blank group are one, named so; the centre missing from its list prints
  // without a name.
  EXPECT_EQ(all.count(QStringLiteral("Skupina nákladových středisek:|Bez rozlišení skupiny")), 1) << all.toStdString();
  // Centrifuga forms its own row: S77 with no name item between the centre and its figures, a
  // price of 7 000,00 and costs of 70,00.
  EXPECT_TRUE(l.contains(QStringLiteral("S77|7") + nb + "000,00|70,00")) << all.toStdString();
  EXPECT_EQ(all.count(QStringLiteral("Skupina nákladových středisek:|G1")), 1);
  // S10 once, though Břitva (S20) comes between its devices by name; the monitor's price
  // once, though it has two priced records.
  EXPECT_EQ(all.count(QStringLiteral("S10|Chirurgie|")), 1) << all.toStdString();
  // S10 sums the monitor's price, counted once as 120 000, and Anestezie's 50 000 to give 170
  // 000,00; its costs are 3 500,50 + 300 = 3 800,50.
  EXPECT_TRUE(l.contains(QStringLiteral("S10|Chirurgie|170") + nb + "000,00|3" + nb + "800,50")) << all.toStdString();
  EXPECT_TRUE(l.contains(QStringLiteral("S20|Interna|10") + nb + "000,00|100,00"));
  // G1 is S10 plus S20: 170 000 + 10 000 = 180 000,00 and 3 800,50 + 100 = 3 900,50.
  EXPECT_TRUE(l.contains(QStringLiteral("Celkem za skupinu středisek:|180") + nb + "000,00|3" + nb + "900,50"));
  // Adding the ungrouped Centrifuga (7 000 and 70) and Dávkovač (no price and 10) gives 187 000,00
  // and 3 980,50.
  EXPECT_TRUE(l.contains(QStringLiteral("Celkem za sestavu:|187") + nb + "000,00|3" + nb + "980,50"))
      << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("ES06")));
  // Rendered: one page, its totals where the layout ends them (10944 twips + the margin).
  const QString path = pdf(doc, "naklady-org");
  EXPECT_EQ(reporttest::pdfPages(path), 1);
  EXPECT_TRUE(reporttest::pdfText(path).contains(QStringLiteral("Náklady na údržbu zařízení po střediskách.")));
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(CostReports, SelectionNamingPlansRestrictsTheDevicesThroughASubSelect) {
  ui::MsgBoxScript boxes;
  // Only device 3 has a plan of type PR, so the sub-select keeps Anestezie alone, with 50 000,00
  // and 300,00.
  list.where = {QStringLiteral(" AND PLANY.Typ = ?"), {vb::Variant(QStringLiteral("PR"))}};
  const QStringList l = lines(costReport(true));
  EXPECT_TRUE(l.contains(QStringLiteral("Celkem za sestavu:|50") + nb + "000,00|300,00")) << l.join('\n').toStdString();
  // The record selection on maintenance records restricts the records themselves.
  list.where = {QStringLiteral(" AND SERVISY.Typ = ?"), {vb::Variant(QStringLiteral("PR"))}};
  // 1 800,50 is record 10's 300 plus 1 500,50 from the other PR records, because this selection
  // filters the records rather than the devices.
  const QStringList byType = lines(costReport(false));
  EXPECT_TRUE(byType.contains(QStringLiteral("Celkem za sestavu:|1") + nb + "800,50"))
      << byType.join('\n').toStdString();
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(CostReports, CostSpreadsheetsHaveTheirColumnsFormatsAndSums) {
  ui::MsgBoxScript boxes;
  shell::ScriptedDesktop desktop;
  // Section 0 with an empty condition exports every priced record. The last argument becomes the
  // title of any message box, as the failure test checks.
  ASSERT_TRUE(ExportCostsByDevice(0, {}, QStringLiteral("iZorv")));
  const QString byDevice = onlyExport();
  // The scripted desktop records each file it is asked to open, and the new workbook must be the
  // only one.
  ASSERT_EQ(desktop.opened, QStringList{byDevice}) << "handed to the spreadsheet program";
  EXPECT_TRUE(QFileInfo(byDevice).fileName().startsWith(QStringLiteral("Náklady na údržbu zařízení 2026-02-01")));
  const QJsonObject s = readXlsx(byDevice);
  EXPECT_EQ(s.value("title").toString(), QStringLiteral("Náklady na údržbu zařízení"));
  EXPECT_EQ(s.value("zoom").toInt(), 70);
  const char* headings[] = {"Č.org.",    "Organizace", "Název zařízení", "Id.číslo",        "Typ", "Skupina", "Kód",
                            "Výr.číslo", "Umístění",   "Cena zařízení",  "Servisní náklady"};
  const double widths[] = {5, 30, 30, 20, 20, 10, 10, 40, 10, 18, 18};
  for (int k = 0; k < 11; ++k) {
    const QString letter = xlsx::ExcelColumnName(k + 1);
    const QJsonObject h = cellOf(s, letter + "1");
    EXPECT_EQ(h.value("value").toString(), QString::fromUtf8(headings[k]));
    EXPECT_TRUE(h.value("bold").toBool()) << letter.toStdString();
    EXPECT_EQ(h.value("type").toString(), "text") << "headings stay text";
    // Each stored column width equals the requested width plus about 0.71.
    EXPECT_NEAR(s.value("widths").toObject().value(letter).toDouble(), widths[k] + 0.71, 0.05) << letter.toStdString();
  }
  // Six priced records; by the service organisation's name (none first), the money as numbers
  // in the money format.
  EXPECT_EQ(xlsxtest::rowCount(s), 7);
  QStringList names;
  for (int r = 2; r <= 7; ++r) names << cellOf(s, QStringLiteral("C%1").arg(r)).value("value").toString();
  EXPECT_EQ(names, (QStringList{"Břitva", "Dávkovač", "Anestezie", "Centrifuga", "Monitor vitálních funkcí",
                                "Monitor vitálních funkcí"}));
  // Row 6 is the monitor's first record, so its column J holds the device price.
  const QJsonObject price = cellOf(s, "J6");
  EXPECT_EQ(price.value("type").toString(), "number");
  EXPECT_EQ(price.value("value").toDouble(), 120000);
  EXPECT_EQ(price.value("format").toString(), kMoneyNumberFormat);
  EXPECT_EQ(cellOf(s, "K6").value("format").toString(), kMoneyNumberFormat);
  EXPECT_EQ(cellOf(s, "A4").value("value").toString(), QStringLiteral("B2")) << "Biomedika's code";

  // The first workbook is deleted so that onlyExport finds only the by-centre export.
  QFile::remove(byDevice);
  ASSERT_TRUE(ExportCostsByCentre(0, {}, QStringLiteral("iZorv")));
  const QJsonObject c = readXlsx(onlyExport());
  EXPECT_EQ(c.value("title").toString(), QStringLiteral("Náklady na údržbu zařízení po střediskách"));
  QStringList rows;
  // Row 1 holds the headings; each data row is read as columns A to E joined by '|', with empty
  // cells giving empty strings.
  for (int r = 2; r <= xlsxtest::rowCount(c); ++r) {
    QStringList cells;
    for (const char* col : {"A", "B", "C", "D", "E"})
      cells << cellOf(c, QStringLiteral("%1%2").arg(col).arg(r)).value("value").toVariant().toString();
    rows << cells.join('|');
  }
  // The monitor's price once in S10's sum.
  EXPECT_EQ(rows,
            (QStringList{"|S77||7000|70", "||||10", "G1|S10|Chirurgie|170000|3800.5", "G1|S20|Interna|10000|100"}))
      << rows.join('\n').toStdString();
  EXPECT_EQ(cellOf(c, "D4").value("format").toString(), kMoneyNumberFormat);
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(CostReports, ExportThatCannotBeWrittenIsToldAndLeavesNoFile) {
  SoundRecorder sound;
  shell::ScriptedDesktop desktop;
  // This subfolder does not exist, so the workbook cannot be created.
  SetExportFolder(m_dir.filePath(QStringLiteral("chybi/podslozka")));
  // The script answers OK to up to two boxes: the failure here and the notice near the end about
  // where the file was saved.
  ui::MsgBoxScript boxes{ui::vbOK, ui::vbOK};
  EXPECT_FALSE(ExportCostsByDevice(0, {}, QStringLiteral("iZorv - Interna")));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.last().prompt.startsWith(QStringLiteral("Sešit se nepodařilo vytvořit.")))
      << boxes.last().prompt.toStdString();
  // The title passed to the export becomes the box's title.
  EXPECT_EQ(boxes.last().title, QStringLiteral("iZorv - Interna"));
  EXPECT_EQ(boxes.last().icon, ui::vbCritical);
  // A failed export passes nothing to the desktop to open.
  EXPECT_TRUE(desktop.opened.isEmpty());
  // A statement that fails part-way: nothing stays under any name.
  SetExportFolder(m_dir.path());
  QString error;
  const QString path = m_dir.filePath(QStringLiteral("vadny.xlsx"));
  EXPECT_FALSE(
      WriteSheet(path, QStringLiteral("x"), CostColumnsByDevice(), {QStringLiteral("SELECT * FROM Neni"), {}}, &error));
  EXPECT_FALSE(error.isEmpty());
  // The pattern "*.xlsx*" also matches a partly written file kept under a longer name.
  EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("*.xlsx*")}, QDir::Files).isEmpty());
  // Nothing to open it: the user learns where it was saved.
  desktop.openResult = false;
  // The export still succeeds when opening fails; it only adds a second box that names the file by
  // its native path.
  EXPECT_TRUE(ExportCostsByDevice(0, {}, QStringLiteral("iZorv")));
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_TRUE(boxes.last().prompt.contains(QDir::toNativeSeparators(onlyExport())))
      << boxes.last().prompt.toStdString();
}

TEST_F(CostReports, DataFileWithoutCostCentresPutsEveryDeviceInOneUnnamedGroup) {
  // The centre list and the device's centre and group columns are dropped, and the report must
  // still print.
  for (const char* s :
       {"DROP TABLE C_Org", "ALTER TABLE Zarizeni DROP COLUMN Org", "ALTER TABLE Zarizeni DROP COLUMN SkupOrg"})
    ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK) << s;
  // The connection list is emptied and the file added again so that the reports work on the
  // altered file.
  db::DbGateway::Connections().clear();
  db::DbGateway::Connections().Add(m_path);
  ui::MsgBoxScript boxes;
  const QStringList l = lines(costReport(true));
  const QString all = l.join('\n');
  EXPECT_EQ(all.count(QStringLiteral("Bez rozlišení skupiny")), 1) << all.toStdString();
  EXPECT_TRUE(l.contains(QStringLiteral("Celkem za sestavu:|187") + nb + "000,00|3" + nb + "980,50"))
      << all.toStdString();
  shell::ScriptedDesktop desktop;
  ASSERT_TRUE(ExportCostsByCentre(0, {}, QStringLiteral("iZorv")));
  const QJsonObject c = readXlsx(onlyExport());
  // One heading row plus a single data row that carries the whole totals.
  EXPECT_EQ(xlsxtest::rowCount(c), 2);
  // These are the same totals, 187 000 and 3 980,5, as the report with centres gives.
  EXPECT_EQ(cellOf(c, "D2").value("value").toDouble(), 187000);
  EXPECT_EQ(cellOf(c, "E2").value("value").toDouble(), 3980.5);
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(CostReports, SelectionWithoutRowsExportsTheHeadingsOnly) {
  ui::MsgBoxScript boxes;
  shell::ScriptedDesktop desktop;
  // The value contains a quote and a comment marker but is compared as a whole. No device has that
  // name, so no data row follows the heading.
  const SqlCondition none{QStringLiteral(" AND Zarizeni.Nazev = ?"), {vb::Variant(QStringLiteral("x' OR 1=1 --"))}};
  ASSERT_TRUE(ExportCostsByDevice(1, none, QStringLiteral("iZorv")));
  const QJsonObject s = readXlsx(onlyExport());
  // Only the heading row remains, still complete through column K.
  EXPECT_EQ(xlsxtest::rowCount(s), 1);
  EXPECT_EQ(cellOf(s, "K1").value("value").toString(), QStringLiteral("Servisní náklady"));
  EXPECT_TRUE(boxes.boxes().isEmpty());
}
