// The reports of one device on a copy of the data file: the record sheet, the maintenance
// overview and the handover record in its two layouts, read back from the PDF.

#include "app/reports/DeviceReports.h"
#include "platform/report/TextMeasure.h"
#include "tests/app/reports/ReportsFixture.h"
#include "tests/support/QtPrinters.h"

using namespace izorv::reports;
using reportstest::ReportsData;

namespace {

// Prints the reports for one device (record sheet, maintenance overview and handover record) for a
// device chosen with selectDevice, writes each one to a PDF, and checks the extracted text, the
// page count and where words and items are placed. printed runs a print command inside capture,
// stores the PDF path and the document in lastPdf and lastDoc, and returns the PDF's text. wordBox
// searches lastPdf and texts reads lastDoc, so both describe only the latest print. addAccessories
// inserts accessory rows before the device is printed, and the handover record switches layout
// depending on how many there are. Some tests drop lists and columns and register the data file
// again, to check the reports against an older file.
class DeviceReports : public ReportsData {
 protected:
  // The text of the report a command shows, through its PDF; the page count in pages.
  QString printed(bool (*command)(const izorv::IReportList&), const QString& name, int* pages = nullptr) {
    // A command that returns false fails the test, but the captured document is still written to
    // the PDF.
    const report::Document doc = capture([&] { EXPECT_TRUE(command(list)); });
    const QString path = pdf(doc, name);
    // Callers that do not need the page count pass nothing, and the count is then not read.
    if (pages) *pages = reporttest::pdfPages(path);
    // Stored for wordBox and texts, which look only at the latest print.
    lastPdf = path;
    lastDoc = doc;
    return reporttest::pdfText(path);
  }
  // The first word's box (points) on the page.
  QRectF wordBox(const QString& word, int page = 0) {
    // Boxes come from the PDF in points. When a word is printed twice, the box pdfWords lists
    // first is returned.
    for (const auto& w : reporttest::pdfWords(lastPdf))
      if (w.page == page && w.text == word) return w.box;
    // The empty rectangle returned after the failure makes the caller's position checks fail too.
    ADD_FAILURE() << "no word " << word.toStdString();
    return {};
  }
  void addAccessories(int n) {
    // Every row goes to device Id 1 with Por running from 1 to n, name "Kabel n" and price n ×
    // 1000, so with n = 7 the last accessory costs 7 000,00.
    for (int i = 1; i <= n; ++i)
      ASSERT_EQ(exec(QStringLiteral("INSERT INTO Prislus(Id,Por,Nazev,VC,PC) VALUES (1,%1,'Kabel %1','K%1',%2)")
                         .arg(i)
                         .arg(i * 1000)),
                SQLITE_OK);
  }
  QString lastPdf;
  report::Document lastDoc;
};

}  // namespace

TEST_F(DeviceReports, RecordSheetPrintsTheDeviceItsLookupsAndItsDocumentsByName) {
  selectDevice(1);
  ui::MsgBoxScript boxes;
  int pages = 0;
  const QString text = printed(PrintKarta, "karta", &pages);
  EXPECT_EQ(pages, 1);
  for (const char* s : {"ES01",
                        "Evidenční list zařízení.",
                        "Monitor vitálních funkcí",
                        "INV-001",
                        "MX-500",
                        "SN123",
                        "30.06.2019",
                        "02.07.2019",
                        "Medika s.r.o.",
                        "Lékařská 5",
                        "110 00 Praha 1",
                        "Dodavatel a.s.",
                        "602 00 Brno",
                        "Jana Nováková",
                        "Interní oddělení",
                        "ARO",
                        "Na stojanu",
                        "Dokumentace k zařízení:",
                        "Strana:",
                        "01.02.2026"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
  // The documents by name in Czech order.
  const qsizetype a = text.indexOf("Certifikát"), b = text.indexOf("Návod"), c = text.indexOf("Záruční list");
  // The documents must appear in the order Certifikát, Návod, Záruční list, each after the one
  // before it.
  EXPECT_TRUE(a > 0 && a < b && b < c) << text.toStdString();
  // Captions and values where the layout puts them (points from the page's corner: twips / 20
  // with the left margin of 360 twips).
  EXPECT_NEAR(wordBox("Zařízení:").left(), (360 + 228) / 20.0, 1);
  EXPECT_NEAR(wordBox("Inv.").left(), (360 + 6156) / 20.0, 1);
  // For example, INV-001 sits at (360 + 7182) / 20 = 377,1 points, to the right of its "Inv."
  // caption at 325,8.
  EXPECT_NEAR(wordBox("INV-001").left(), (360 + 7182) / 20.0, 1);
  // ES01 sits at 11040 / 20 = 552 points.
  EXPECT_NEAR(wordBox("ES01").left(), (360 + 10680) / 20.0, 1);
}

TEST_F(DeviceReports, DeviceWithoutLookupsPrintsEmptyPlaces) {
  // A dangling manufacturer and service organisation, no supplier, no section, no country;
  // texts as long as their columns hold.
  ASSERT_EQ(exec(QStringLiteral("UPDATE Zarizeni SET Poznamka = '%1', Typ = '%2', DUdaje = '%1' WHERE Id = 2")
                     .arg(QString(240, QLatin1Char('p')), QString(60, QLatin1Char('T')))),
            SQLITE_OK);
  selectDevice(2);
  ui::MsgBoxScript boxes;  // no message
  // All three commands print the same device; the handover record takes two pages and the other
  // reports one each.
  for (auto command : {PrintKarta, PrintServis, PrintZapis}) {
    int pages = 0;
    const QString text = printed(command, "prazdny", &pages);
    EXPECT_EQ(pages, command == PrintZapis ? 2 : 1) << "long texts are cut to their boxes";
    EXPECT_TRUE(text.contains(QStringLiteral("Lůžko"))) << text.toStdString();
    // None of these names may print, since each would come only from a lookup that resolves.
    for (const char* s : {"Medika", "Dodavatel a.s.", "Interní", "Servis Plus", "Německo", "Chirurgie"})
      EXPECT_FALSE(text.contains(QString::fromUtf8(s))) << s;
  }
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(DeviceReports, DataFileWithoutTheOlderColumnsAndListsStillPrints) {
  // The copy loses the lists and columns that an older data file does not have.
  for (const char* s : {"DROP TABLE C_Prac", "DROP TABLE C_Iu", "DROP TABLE C_Org",
                        "ALTER TABLE Zarizeni DROP COLUMN Iu", "ALTER TABLE Zarizeni DROP COLUMN OdpOs",
                        "ALTER TABLE Zarizeni DROP COLUMN Org", "ALTER TABLE Zarizeni DROP COLUMN SkupOrg",
                        "ALTER TABLE Zarizeni DROP COLUMN Uzivatel", "ALTER TABLE Zarizeni DROP COLUMN IntUdrzby"})
    ASSERT_EQ(exec(QString::fromUtf8(s)), SQLITE_OK) << s;
  // The data file is registered again so the reports work on the altered copy.
  db::DbGateway::Connections().clear();
  db::DbGateway::Connections().Add(m_path);
  selectDevice(1);
  ui::MsgBoxScript boxes;
  for (auto command : {PrintKarta, PrintServis, PrintZapis}) {
    const QString text = printed(command, "starsi");
    EXPECT_TRUE(text.contains(QStringLiteral("Monitor vitálních funkcí")));
    // Only the record sheet and the handover record are expected to show this name.
    if (command != PrintServis) {
      EXPECT_TRUE(text.contains(QStringLiteral("Medika s.r.o."))) << "the other lookups still print";
    }
    // Jana Nováková prints on the full record sheet; with these lists and columns gone she must
    // not print in any of the reports.
    EXPECT_FALSE(text.contains(QStringLiteral("Jana Nováková")));
  }
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(DeviceReports, MaintenanceOverviewListsTheRecordsByDateWithTheirPrices) {
  selectDevice(1);
  ui::MsgBoxScript boxes;
  int pages = 0;
  const QString text = printed(PrintServis, "servis", &pages);
  EXPECT_EQ(pages, 1);
  for (const char* s :
       {"ES02", "Přehled údržby zařízení", "Servis Plus", "Opravná 3", "Petr Malý", "777 123 456",
        "Příští údržba:", "01.05.2026", "Provedená údržba:", "Cena [Kč]", "bez závad", "Interní oddělení"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
  // P-0, P-1 and P-2 must appear in this order, which follows the records' dates.
  const qsizetype p0 = text.indexOf("P-0"), p1 = text.indexOf("P-1"), p2 = text.indexOf("P-2");
  EXPECT_TRUE(p0 > 0 && p0 < p1 && p1 < p2) << "by date";
  // Money with a decimal comma and a no-break space between thousands; a type without a
  // name prints empty.
  const QStringList words = texts(lastDoc, 0);
  EXPECT_TRUE(words.contains(QStringLiteral("1\u00A0500,50"))) << words.join('|').toStdString();
  EXPECT_TRUE(words.contains(QStringLiteral("2\u00A0000,00")));
  // Prohlídka appears three times: once as the type of the next maintenance and once for each of
  // the two records of that type.
  EXPECT_EQ(words.count(QStringLiteral("Prohlídka")), 3) << "the next maintenance and two records";
  EXPECT_FALSE(words.contains(QStringLiteral("XX")));
}

TEST_F(DeviceReports, HandoverRecordWithSevenAccessoriesListsThemOnItsSecondPage) {
  // Seven accessories keep the plain layout.
  addAccessories(7);
  ASSERT_EQ(
      exec("INSERT INTO Prejali(Id,Por,Datum,Jmeno,Funkce) VALUES (1,1,'2019-07-02','Eva Dvořáková','vrchní sestra')"),
      SQLITE_OK);
  selectDevice(1);
  ui::MsgBoxScript boxes;
  int pages = 0;
  const QString text = printed(PrintZapis, "zapis7", &pages);
  EXPECT_EQ(pages, 2);
  EXPECT_FALSE(text.contains(QStringLiteral("Příloha")));
  EXPECT_TRUE(text.contains(QStringLiteral("Kabel 7")));
  const QStringList p1 = texts(lastDoc, 0), p2 = texts(lastDoc, 1);
  // The first page shows the section and centre as code plus name, the warranty in months, and the
  // country with its code.
  for (const char* s : {"Zápis o převzetí stroje a zařízení.", "S10  Chirurgie", "21  Interní oddělení", "2019",
                        "24  měsíců", "007  Německo", "100\u00A0000,00"})
    EXPECT_TRUE(p1.contains(QString::fromUtf8(s))) << s << "\n" << p1.join('|').toStdString();
  // The second page shows the device price, all seven accessories (the seventh at 7 000,00), the
  // participant inserted above and the takeover confirmation.
  for (const char* s :
       {"CENA STROJE NEBO ZAŘÍZENÍ", "120\u00A0000,00", "Kabel 1", "Kabel 7", "7\u00A0000,00",
        "ÚČASTNÍCI PŘEJÍMACÍHO ŘÍZENÍ", "Eva Dvořáková", "vrchní sestra", "POTVRZENÍ O PŘEVZETÍ ÚTVAREM"})
    EXPECT_TRUE(p2.contains(QString::fromUtf8(s))) << s << "\n" << p2.join('|').toStdString();
}

TEST_F(DeviceReports, HandoverRecordWithEightAccessoriesPutsThemIntoAnAppendix) {
  // ZapisDefinition chooses the layout by accessory count: 0 and 7 give the plain record, and 8
  // gives the one with an appendix.
  EXPECT_EQ(ZapisDefinition(7), crpZapis());
  EXPECT_EQ(ZapisDefinition(8), crpZapisPrisl());
  EXPECT_EQ(ZapisDefinition(0), crpZapis());
  addAccessories(8);
  selectDevice(1);
  ui::MsgBoxScript boxes;
  int pages = 0;
  const QString text = printed(PrintZapis, "zapis8", &pages);
  // The record's two pages plus the appendix make three.
  EXPECT_EQ(pages, 3);
  const QStringList p2 = texts(lastDoc, 1), p3 = texts(lastDoc, 2);
  EXPECT_TRUE(p2.contains(QStringLiteral("Seznam příslušenství uveden v příloze zápisu.")));
  // The second page only refers to the appendix instead of listing the accessories.
  EXPECT_FALSE(p2.contains(QStringLiteral("Kabel 1"))) << "the second page lists none";
  EXPECT_TRUE(p3.contains(QStringLiteral("Příloha zápisu o převzetí stroje a zařízení.")));
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(p3.contains(QStringLiteral("Kabel %1").arg(i))) << i;
}

// The first page of both layouts: the six captions over the prices and years in 10 points,
// each over its own cell; the relocatability code with the legend of the codes beside it,
// on its line and inside its cell.
TEST_F(DeviceReports, HandoverRecordCaptionsAndTheRelocatabilityLegend) {
  // The checks below add these widths to rect lefts, so they assume both are in the same units.
  const report::FontMeasurer measure;
  const QString legend = QStringLiteral("1 - Přenosný       2 - Pojízdný        3 - Stabilní ");
  const QStringList six = {"POŘIZOVACÍ CENA", "OPRÁVKY", "ODP. SAZBA", "ROK VÝROBY", "ROK POŘ.", "DAT. ZAŘAZENÍ"};
  // Both layouts are covered: 0 accessories gives the plain record and 8 gives the one with an
  // appendix.
  for (const int accessories : {0, 8}) {
    SCOPED_TRACE(accessories);
    // Rows left from the previous round are deleted first, so the count is exactly 0 or 8.
    ASSERT_EQ(exec("DELETE FROM Prislus"), SQLITE_OK);
    addAccessories(accessories);
    selectDevice(1);
    ui::MsgBoxScript boxes;
    printed(PrintZapis, QStringLiteral("zapis-strana1-%1").arg(accessories));
    ASSERT_FALSE(lastDoc.pages.isEmpty());
    QHash<QString, report::PlacedItem> items;
    // Only the first item for each trimmed text is kept, so a repeat of the same text later on the
    // page does not replace it.
    for (const report::PlacedItem& it : lastDoc.pages[0].items)
      if (it.kind == report::PlacedItem::Text && !items.contains(it.text.trimmed()))
        items.insert(it.text.trimmed(), it);
    for (int i = 0; i < six.size(); ++i) {
      ASSERT_TRUE(items.contains(six[i])) << six[i].toStdString();
      const report::PlacedItem& c = items[six[i]];
      EXPECT_EQ(c.font.points, 10) << six[i].toStdString();
      EXPECT_FALSE(c.font.bold) << six[i].toStdString();
      // All six captions share the top of POŘIZOVACÍ CENA, so they stand on one line.
      EXPECT_EQ(c.rect.top(), items[six[0]].rect.top()) << six[i].toStdString();
      if (i + 1 < six.size()) {
        // A caption's right edge, its left plus its measured width, must end before the next
        // caption's cell begins.
        EXPECT_LT(c.rect.left() + measure.width(c.text, c.font), items[six[i + 1]].rect.left())
            << six[i].toStdString() << " reaches over the next cell";
      }
    }
    ASSERT_TRUE(items.contains(legend.trimmed()));
    // Device 1's relocatability code is 2, printed as its own item.
    ASSERT_TRUE(items.contains(QStringLiteral("2"))) << "the code of the device's relocatability";
    const report::PlacedItem& l = items[legend.trimmed()];
    const report::PlacedItem& code = items[QStringLiteral("2")];
    EXPECT_EQ(l.font.points, 10);
    EXPECT_FALSE(l.font.bold);
    // Within 30 units vertically counts as the same line.
    EXPECT_LE(std::abs(l.rect.top() - code.rect.top()), 30) << "on the code's line";
    EXPECT_GT(l.rect.left(), code.rect.left() + measure.width(QStringLiteral("2"), code.font));
    const report::PlacedItem& next = items[QStringLiteral("ČÍSLO ZÁPISU")];
    // The legend's right end must lie more than 20 units to the left of the ČÍSLO ZÁPISU item,
    // which starts the next cell.
    EXPECT_LT(l.rect.left() + measure.width(legend, l.font), next.rect.left() - 20) << "inside the code's cell";
  }
}
