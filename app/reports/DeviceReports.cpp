/*
 * Builds the single-device layouts and the commands that fill them for the list's current device:
 * the record card, the maintenance overview, and the acceptance record in a plain and an appendix
 * variant. HasTable and HasColumn probe the SQLite catalog so that statements can adapt to older
 * data files. Each layout is assembled once from positioned captions, values, rules, boxes and
 * subreports, and cached in a function-local static. A print command reads the device's Id and
 * returns no report when it is not a number. Otherwise it binds numbered data sources in the order
 * of the layout's tables list, any others by name, and one row source per subreport under the name
 * the layout registered. The acceptance record first counts the accessories, because the count
 * picks the variant.
 */
#include "app/reports/DeviceReports.h"

#include "app/core/Pristupy.h"
#include "app/reports/Formulas.h"
#include "app/reports/Layout.h"
#include "app/reports/ReportsLog.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDefinition.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::reports {

using namespace layout;
using report::Align;
using report::Band;
using report::ReportItem;
using report::Source;

// Counts the tables and views of that name in sqlite_master, comparing names without case; a
// missing result row or a count of 0 means false.
bool HasTable(const QString& table) {
  auto rs = db::DbGateway::MainConnection()->OpenRecordset(
      QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE"),
      {vb::Variant(table)});
  return !rs->isEOF() && rs->field(0).Value().toLong() > 0;
}

bool HasColumn(const QString& table, const QString& column) {
  auto rs = db::DbGateway::MainConnection()->OpenRecordset(
      QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"),
      {vb::Variant(table), vb::Variant(column)});
  return !rs->isEOF() && rs->field(0).Value().toLong() > 0;
}

namespace {

// ----- Common bands ---------------------------------------------------------------------

void formCode(report::ReportDefinition& d, const char* code) {
  // The page header holds only the form code at the top right, in a band 240 high.
  d.pageHeader.height = 240;
  d.pageHeader.add(cap(0, 10680, 700, code, kSmall));
}

// "Strana:" and the page number in the middle, the print date and time on the line below.
void pageFooter(report::ReportDefinition& d) {
  Band& f = d.pageFooter;
  f.height = 560;
  f.add(cap(40, 4680, 800, "Strana:"));
  f.add(ReportItem::special(at(40, 5520, 800, 250), Source::PageNumber, kCaption, Align::Left));
  f.add(ReportItem::special(at(300, 8644, 1500, 220), Source::PrintDate, kSmall, Align::Right));
  f.add(ReportItem::special(at(300, 10200, 900, 220), Source::PrintTime, kSmall, Align::Left));
}

// ----- crpKarta ---------------------------------------------------------------------------

std::shared_ptr<report::ReportDefinition> buildKartaDetDok() {
  // The documents subreport of the record card: a caption block with a rule at 570 inside the
  // 620-high header, then one 230-high row per document. PrintKarta binds its rows, ordered by
  // name.
  auto d = std::make_shared<report::ReportDefinition>();
  d->name = QStringLiteral("crpKartaDetDok");
  d->tables = {QStringLiteral("Dokumenty")};
  Band& h = d->reportHeader;
  h.height = 620;
  h.add(cap(0, 228, 4000, "Dokumentace k zařízení:"));
  h.add(cap(300, 240, 3600, "Název dokumentu", kPlain9));
  h.add(cap(300, 3960, 1600, "Číslo / umístění", kPlain9));
  h.add(cap(300, 5640, 5300, "Poznámka", kPlain9));
  h.add(ReportItem::hline(228, 570, 10800));
  Band& b = d->detail;
  b.height = 230;
  b.add(val(0, 240, 3640, "Nazev", Align::Left, kSmallBold));
  b.add(val(0, 3960, 1640, "Umisteni", Align::Left, kSmallBold));
  b.add(val(0, 5640, 5380, "Poznamka", Align::Left, kSmallBold));
  return d;
}

std::shared_ptr<report::ReportDefinition> buildKarta() {
  auto d = std::make_shared<report::ReportDefinition>();
  d->name = u("Evidenční list zařízení.");
  d->tables = {QStringLiteral("Zarizeni"), QStringLiteral("Vyrobce"), QStringLiteral("Dodavatel"),
               QStringLiteral("Prac"), QStringLiteral("IU")};
  formCode(*d, "ES01");
  pageFooter(*d);
  Band& b = d->detail;
  // All of the device's fields fit one 4900-high detail band; the documents subreport at 4435, 300
  // high, ends at 4735, inside it.
  b.height = 4900;
  b.add(ReportItem::label(at(240, 0, 11186, 400), u("Evidenční list zařízení."), kTitle, Align::Center));
  // Left column: captions at 228, values at 1539; right block at 6156 / 7182; third column
  // at 8322 / 9804.
  b.add(cap(855, 228, 1300, "Zařízení:"));
  b.add(val(855, 1539, 4560, "Zarizeni.Nazev"));
  b.add(cap(855, 6156, 1000, "Inv. číslo:"));
  b.add(val(855, 7182, 3800, "Zarizeni.InvCis"));
  b.add(cap(1140, 228, 1300, "Typ:"));
  b.add(val(1140, 1539, 4560, "Zarizeni.Typ"));
  b.add(cap(1140, 6156, 1000, "Výr. číslo:"));
  b.add(val(1140, 7182, 3800, "Zarizeni.VC"));
  b.add(cap(1539, 228, 1300, "Kategorie:"));
  b.add(val(1539, 1539, 1100, "Zarizeni.Kateg", Align::Left));
  b.add(cap(1539, 2736, 900, "Skupina:"));
  b.add(val(1539, 3648, 2450, "Zarizeni.Skupina", Align::Left));
  b.add(cap(1539, 6156, 1000, "Pořízeno:"));
  b.add(val(1539, 7182, 1100, "Zarizeni.DPorizeni", Align::Left));
  b.add(cap(1539, 8322, 1450, "Zařazeno:"));
  b.add(val(1539, 9804, 1200, "Zarizeni.DZarazeni", Align::Left));
  b.add(cap(1824, 228, 1300, "Umístění:"));
  b.add(val(1824, 1539, 4560, "IU.Nazev"));
  b.add(cap(1824, 6156, 1000, "Inv.úsek:"));
  b.add(val(1824, 7182, 1100, "Zarizeni.Iu", Align::Left));
  b.add(cap(1824, 8322, 1450, "Použitelnost do:"));
  b.add(val(1824, 9804, 1200, "Zarizeni.Dexspir", Align::Left));
  b.add(cap(2109, 228, 1300, "Odp. osoba:"));
  b.add(val(2109, 1539, 4100, "Prac.Jmeno"));
  b.add(cap(2109, 5700, 1450, "Podm.provozu:"));
  b.add(val(2109, 7182, 1100, "Zarizeni.Pozadavky", Align::Left));
  b.add(cap(2109, 8322, 1450, "Vyřazeno:"));
  b.add(val(2109, 9804, 1200, "Zarizeni.DVyrazeni", Align::Left));
  b.add(cap(2394, 228, 1300, "Uživatel(é):"));
  b.add(val(2394, 1539, 9460, "Zarizeni.Uzivatel"));
  b.add(cap(2679, 228, 1300, "Poznámka:"));
  // The note gets two lines; the next row at 3249 is 570 lower, two row pitches of 285.
  b.add(ReportItem::field(at(2679, 1539, 9460, 2 * kLine), QStringLiteral("Zarizeni.Poznamka"), kValue, Align::Left));
  b.add(cap(3249, 228, 950, "Výrobce:"));
  b.add(val(3249, 1197, 4150, "Vyrobce.Nazev"));
  b.add(cap(3249, 5415, 1150, "Dodavatel:"));
  b.add(val(3249, 6612, 4400, "Dodavatel.Nazev"));
  b.add(cap(3534, 228, 950, "Adresa:"));
  b.add(cap(3534, 5415, 1150, "Adresa:"));
  const char* vyrobce[] = {"Vyrobce.Adr1", "Vyrobce.Adr2", "Vyrobce.Adr3"};
  const char* dodavatel[] = {"Dodavatel.Adr1", "Dodavatel.Adr2", "Dodavatel.Adr3"};
  // The three address lines of maker and supplier sit 250 apart, at 3534, 3784 and 4034, side by
  // side.
  for (int i = 0; i < 3; ++i) {
    b.add(val(3534 + i * 250, 1197, 4150, vyrobce[i]));
    b.add(val(3534 + i * 250, 6612, 4400, dodavatel[i]));
  }
  // The name Subreport2 links this item to the definition inserted next and to openSubreport in
  // PrintKarta; all three must agree.
  b.add(ReportItem::subreport(at(4435, 0, 11186, 300), QStringLiteral("Subreport2")));
  d->subreports.insert(QStringLiteral("Subreport2"), buildKartaDetDok());
  return d;
}

// ----- crpServis --------------------------------------------------------------------------

std::shared_ptr<report::ReportDefinition> buildKartaDetSer() {
  // The maintenance-records subreport of the overview: each 480-high row prints date, type,
  // protocol, location, performer and cost on its first line, and the note on a second line at
  // 230.
  auto d = std::make_shared<report::ReportDefinition>();
  d->name = QStringLiteral("crpKartaDetSer");
  d->tables = {QStringLiteral("Servisy")};
  Band& h = d->reportHeader;
  h.height = 860;
  h.add(cap(0, 240, 4000, "Provedená údržba:"));
  h.add(cap(300, 240, 1000, "Datum", kPlain9));
  h.add(cap(300, 1320, 1900, "Typ", kPlain9));
  h.add(cap(300, 3249, 1900, "Protokol", kPlain9));
  h.add(cap(300, 5187, 1750, "Umístění protokolu", kPlain9));
  h.add(cap(300, 6954, 2300, "Provedl", kPlain9));
  // Right-aligned over the money column, which money() places at the same left edge and width.
  h.add(cap(300, 9300, 1700, "Cena [Kč]", kPlain9, Align::Right));
  h.add(cap(540, 3960, 2000, "Poznámka", kPlain9));
  h.add(ReportItem::hline(228, 820, 10800));
  Band& b = d->detail;
  b.height = 480;
  b.add(val(0, 240, 1060, "Datum", Align::Left, kSmallBold));
  b.add(val(0, 1320, 1900, "Nazev", Align::Left, kSmallBold));
  b.add(val(0, 3249, 1900, "Protokol", Align::Left, kSmall));
  b.add(val(0, 5187, 1750, "Umisteni", Align::Left, kSmall));
  b.add(val(0, 6954, 2300, "Provedl", Align::Left, kSmall));
  b.add(money(0, 9300, 1700, "Cena", kSmall));
  b.add(val(230, 3990, 7010, "Poznamka", Align::Left, kSmall));
  return d;
}

std::shared_ptr<report::ReportDefinition> buildServis() {
  auto d = std::make_shared<report::ReportDefinition>();
  d->name = u("Přehled údržby zařízení");
  // Four tables, matched by position to data sources 1 to 4 in PrintServis: the device, the
  // service organisation, its contact and the inventory section.
  d->tables = {QStringLiteral("Zarizeni"), QStringLiteral("Servis"), QStringLiteral("Kontakty"), QStringLiteral("IU")};
  formCode(*d, "ES02");
  pageFooter(*d);
  Band& b = d->detail;
  // One band holds the whole overview; the records subreport at 4110, 300 high, ends at 4410,
  // inside 4500.
  b.height = 4500;
  b.add(ReportItem::label(at(120, 0, 11186, 400), u("Přehled údržby zařízení"), kTitle, Align::Center));
  // Left captions at 240 with values at 1320; right at 6720 / 7680; third at 8880 / 9840;
  // the contact block at 5400 / 6360.
  b.add(cap(720, 240, 1050, "Zařízení:"));
  b.add(val(720, 1320, 5300, "Zarizeni.Nazev"));
  b.add(cap(720, 6720, 950, "Inv. číslo:"));
  b.add(val(720, 7680, 3320, "Zarizeni.InvCis"));
  b.add(cap(960, 240, 1050, "Typ:"));
  b.add(val(960, 1320, 5300, "Zarizeni.Typ"));
  b.add(cap(960, 6720, 950, "Výr. číslo:"));
  b.add(val(960, 7680, 3320, "Zarizeni.VC"));
  b.add(cap(1440, 240, 1050, "Kategorie:"));
  b.add(val(1440, 1320, 1200, "Zarizeni.Kateg", Align::Left));
  b.add(cap(1440, 2640, 900, "Skupina:"));
  b.add(val(1440, 3540, 3000, "Zarizeni.Skupina", Align::Left));
  b.add(cap(1440, 6720, 950, "Pořízeno:"));
  b.add(val(1440, 7680, 1150, "Zarizeni.DPorizeni", Align::Left));
  b.add(cap(1440, 8880, 950, "Zařazeno:"));
  b.add(val(1440, 9840, 1160, "Zarizeni.DZarazeni", Align::Left));
  b.add(cap(1680, 240, 1050, "Umístění:"));
  b.add(val(1680, 1320, 5300, "IU.Nazev"));
  b.add(cap(1680, 6720, 950, "Inv.úsek:"));
  b.add(val(1680, 7680, 1150, "Zarizeni.Iu", Align::Left));
  b.add(cap(1680, 8880, 950, "Vyřazeno:"));
  b.add(val(1680, 9840, 1160, "Zarizeni.DVyrazeni", Align::Left));
  b.add(cap(2040, 240, 1050, "Poznámka:"));
  // A two-line note; the next caption stands 600 lower.
  b.add(ReportItem::field(at(2040, 1320, 9680, 2 * kLine), QStringLiteral("Zarizeni.Poznamka"), kValue, Align::Left));
  b.add(cap(2640, 240, 1050, "Servis:"));
  b.add(val(2640, 1320, 9680, "Servis.Nazev"));
  b.add(cap(2880, 240, 1050, "Adresa:"));
  b.add(val(2880, 1320, 3980, "Servis.Adr1"));
  b.add(val(3120, 1320, 3980, "Servis.Adr2"));
  b.add(val(3360, 1320, 3980, "Servis.Adr3"));
  b.add(cap(2880, 5400, 950, "Kontakt:"));
  b.add(val(2880, 6360, 4640, "Kontakty.Jmeno"));
  b.add(val(3120, 6360, 4640, "Kontakty.Kontakt"));
  b.add(val(3360, 6360, 4640, "Kontakty.Poznamka"));
  b.add(cap(3720, 240, 1500, "Příští údržba:"));
  b.add(val(3720, 1740, 1200, "Zarizeni.DUdrzby", Align::Left));
  b.add(cap(3720, 3000, 500, "Typ:"));
  // SNazev is the alias PrintServis gives to the maintenance type's name joined from C_Servisy.
  b.add(val(3720, 3540, 4000, "Zarizeni.SNazev"));
  b.add(ReportItem::subreport(at(4110, 0, 11186, 300), QStringLiteral("Subreport1")));
  d->subreports.insert(QStringLiteral("Subreport1"), buildKartaDetSer());
  return d;
}

// ----- crpZapis and crpZapisPrisl -------------------------------------------------------

constexpr int kLeft = 360;
// kLeft and kRight bound every ruled row of the acceptance record, which is 10185 wide.
constexpr int kRight = 10545;
const report::FontSpec kBoxCaption = report::FontSpec::arial(10);
constexpr int kBoxHeight = 300;

// A ruled row of page 1: the captions over the box at top; the box's height.
void boxRow(Band& b, int top, std::initializer_list<std::pair<int, const char*>> captions, int height = kBoxHeight) {
  for (const auto& [left, text] : captions) b.add(cap(top, left, 5000, text, kBoxCaption));
  b.add(ReportItem::box(QRect(kLeft, top + 250, kRight - kLeft, height)));
}
// A vertical line dividing the box of the row at top, from the box's top edge down over its
// height.
void split(Band& b, int top, int x, int height = kBoxHeight) { b.add(ReportItem::vline(x, top + 250, height)); }
// A value inside the box of the row at top, between left and right.
ReportItem inBox(int top, int left, int right, const char* field, Align a = Align::Left, report::FontSpec f = kValue,
                 const QString& format = QString()) {
  // The value sits 285 below the row's top, 35 inside the box, and is inset 60 on both sides: the
  // cell from 8040 to 10545 gives a value 2385 wide starting at 8100.
  return val(top + 285, left + 60, right - left - 120, field, a, f, format);
}
ReportItem formulaInBox(int top, int left, int right, report::Formula formula, Align a = Align::Left) {
  // The same geometry as inBox for a computed value, kept on one line.
  return ReportItem::formulaField(at(top + 285, left + 60, right - left - 120, kLine), std::move(formula), kValue, a)
      .oneLine();
}

// Rows start 700 apart from 1000. T adds shift to every row top, so the appendix variant prints
// the whole page content 15 lower while the band keeps its height of 9550.
void buildZapisPage1(Band& b, int shift) {
  b.height = 9550;
  auto T = [shift](int top) { return top + shift; };
  b.add(ReportItem::label(at(T(360), 0, 11186, 450), u("Zápis o převzetí stroje a zařízení."),
                          report::FontSpec::arial(16, true), Align::Center));
  // 2
  int t = T(1000);
  // Only the right-hand cell gets a value: the organisation text OrgNazev builds from the device's
  // Org and the cost-centre name.
  boxRow(b, t, {{kLeft, "NÁZEV ORGANIZACE"}, {5871, "ZAČLENĚNÉ ZAŘÍZENÍ"}});
  split(b, t, 5814);
  b.add(formulaInBox(t, 5814, kRight, [](const report::RowContext& c) {
    return vb::Variant(OrgNazev(c.value("Zarizeni.Org"), c.value("C_Org.Nazev")));
  }));
  // 3
  t = T(1700);
  boxRow(b, t, {{kLeft, "ČÍSLO A NÁZEV INV. ÚSEKU"}, {8040, "INV. ČÍSLO"}});
  split(b, t, 8040);
  // IdNazev joins the inventory section's Id and name into one text for the wide left cell.
  b.add(formulaInBox(t, kLeft, 8040, [](const report::RowContext& c) {
    return vb::Variant(IdNazev(c.value("IU.Id"), c.value("IU.Nazev")));
  }));
  b.add(inBox(t, 8040, kRight, "Zarizeni.InvCis", Align::Center));
  // 4: three separate boxes
  t = T(2400);
  // Three separate boxes with gaps between them (3960 to 4200 and 7800 to 8040), so no split lines
  // are needed.
  for (const auto& [left, text] :
       {std::pair{kLeft, "ČÍSLO DOKLADU"}, std::pair{4200, "ÚČET"}, std::pair{8040, "ZNAK JKV"}})
    b.add(cap(t, left, 3500, text, kBoxCaption));
  b.add(ReportItem::box(QRect(kLeft, t + 250, 3960 - kLeft, kBoxHeight)));
  b.add(ReportItem::box(QRect(4200, t + 250, 7800 - 4200, kBoxHeight)));
  b.add(ReportItem::box(QRect(8040, t + 250, kRight - 8040, kBoxHeight)));
  b.add(inBox(t, kLeft, 3960, "Zarizeni.UcDoklad", Align::Center));
  b.add(inBox(t, 4200, 7800, "Zarizeni.Ucet", Align::Center));
  b.add(inBox(t, 8040, kRight, "Zarizeni.JKV", Align::Center));
  // 5
  t = T(3100);
  boxRow(b, t, {{kLeft, "NÁZEV STROJE"}});
  b.add(inBox(t, kLeft, kRight, "Zarizeni.Nazev"));
  // 6: six cells, each as wide as its caption needs
  t = T(3800);
  // Seven edges for six cells; the inner five get split lines, and each caption is as wide as its
  // cell.
  const int cells[] = {kLeft, 2560, 4210, 5660, 7210, 8510, kRight};
  const char* sixCaptions[] = {"POŘIZOVACÍ CENA", "OPRÁVKY", "ODP. SAZBA", "ROK VÝROBY", "ROK POŘ.", "DAT. ZAŘAZENÍ"};
  for (int i = 0; i < 6; ++i) b.add(cap(t, cells[i], cells[i + 1] - cells[i], sixCaptions[i], kBoxCaption));
  b.add(ReportItem::box(QRect(kLeft, t + 250, kRight - kLeft, kBoxHeight)));
  for (int i = 1; i < 6; ++i) split(b, t, cells[i]);
  // The two money cells are right-aligned in the money format; the other four are centred.
  b.add(inBox(t, cells[0], cells[1], "Zarizeni.PC", Align::Right, kValue, report::kMoneyFormat));
  b.add(inBox(t, cells[1], cells[2], "Zarizeni.Opravky", Align::Right, kValue, report::kMoneyFormat));
  b.add(inBox(t, cells[2], cells[3], "Zarizeni.Odpis", Align::Center));
  b.add(inBox(t, cells[3], cells[4], "Zarizeni.RokVyroby", Align::Center));
  // The year of acquisition is derived by RokPor from the acquisition date, not read from a
  // column.
  b.add(formulaInBox(
      t, cells[4], cells[5],
      [](const report::RowContext& c) { return vb::Variant(RokPor(c.value("Zarizeni.DPorizeni"))); }, Align::Center));
  b.add(inBox(t, cells[5], cells[6], "Zarizeni.DZarazeni", Align::Center));
  // 7
  t = T(4500);
  boxRow(b, t, {{kLeft, "NÁZEV DODAVATELE"}, {7080, "VÝROBNÍ ČÍSLO"}});
  split(b, t, 7080);
  b.add(inBox(t, kLeft, 7080, "Dodavatel.Nazev", Align::Left, report::FontSpec::arial(10, true)));
  b.add(inBox(t, 7080, kRight, "Zarizeni.VC", Align::Center));
  // 8
  t = T(5200);
  boxRow(b, t, {{kLeft, "NÁZEV VÝROBCE"}, {5280, "KÓD A NÁZEV ZEMĚ PŮVODU"}});
  split(b, t, 5280);
  b.add(inBox(t, kLeft, 5280, "Vyrobce.Nazev"));
  b.add(formulaInBox(t, 5280, kRight, [](const report::RowContext& c) {
    // When the formatted code comes back empty only the name prints; otherwise code and name are
    // joined by two blanks.
    const QString code = fKodZeme(c.value("C_ZemePuv.Kod"));
    const vb::Variant name = c.value("C_ZemePuv.Nazev");
    const QString n = name.isNull() || name.isEmpty() ? QString() : name.toString();
    return vb::Variant(code.isEmpty() ? n : code + QStringLiteral("  ") + n);
  }));
  // 9
  t = T(5900);
  boxRow(b, t, {{kLeft, "PŘEMÍSTITELNOST"}, {5460, "ČÍSLO ZÁPISU"}, {7084, "TYP"}});
  split(b, t, 5432);
  split(b, t, 7080);
  // The code, and beside it the legend of the codes: the field shows the formula's code and
  // blanks, the code's name after them stays outside it.
  constexpr int kCodeWidth = 480;
  b.add(ReportItem::formulaField(
            at(t + 285, kLeft + 60, kCodeWidth, kLine),
            [](const report::RowContext& c) {
              return vb::Variant(fPremist(c.value("c_premist.Kod"), c.value("c_premist.Nazev")));
            },
            kValue, Align::Left)
            .oneLine());
  // The legend stands 15 higher than a value (t + 270 instead of t + 285), is 20 taller, and is
  // kept on one line.
  b.add(ReportItem::label(at(t + 270, kLeft + 60 + kCodeWidth + 60, 5432 - kLeft - kCodeWidth - 180, kLine + 20),
                          u("1 - Přenosný       2 - Pojízdný        3 - Stabilní "), kCaption, Align::Left)
            .oneLine());
  b.add(inBox(t, 5432, 7080, "Zarizeni.EvZapis", Align::Center));
  b.add(inBox(t, 7080, kRight, "Zarizeni.Typ", Align::Center));
  // 10: three boxes, the invoices over two lines
  t = T(6600);
  for (const auto& [left, text] :
       {std::pair{kLeft, "ČÍSLO HS"}, std::pair{3192, "DOBA GARANCE"}, std::pair{5208, "ČÍSLA FAKTUR"}})
    b.add(cap(t, left, 3000, text, kBoxCaption));
  // These boxes are 2 * kLine + 60 high so that the invoice numbers get two lines; the other two
  // cells use only the first.
  b.add(ReportItem::box(QRect(kLeft, t + 250, 3000 - kLeft, 2 * kLine + 60)));
  b.add(ReportItem::box(QRect(3192, t + 250, 5000 - 3192, 2 * kLine + 60)));
  b.add(ReportItem::box(QRect(5208, t + 250, kRight - 5208, 2 * kLine + 60)));
  b.add(inBox(t, kLeft, 3000, "Zarizeni.HS", Align::Center));
  b.add(formulaInBox(
      t, 3192, 5000, [](const report::RowContext& c) { return vb::Variant(fGarance(c.value("Zarizeni.Zaruka"))); },
      Align::Center));
  // The invoices field is inset 60 from its box (5268 from 5208), has the width inBox would give,
  // is two lines high and is justified.
  b.add(ReportItem::field(at(t + 280, 5268, kRight - 5208 - 120, 2 * kLine), QStringLiteral("Zarizeni.Faktura"), kValue,
                          Align::Justify));
  // 11
  t = T(7450);
  boxRow(b, t, {{kLeft, "NÁZEV SERVISNÍ ORGANIZACE"}});
  b.add(inBox(t, kLeft, kRight, "Servis.Nazev"));
  // 12
  t = T(8150);
  // The last row's box grows to 3 * kLine + 80 to hold the three-line field inside it.
  boxRow(b, t, {{kLeft, "DOPLŇKOVÉ ÚDAJE"}}, 3 * kLine + 80);
  b.add(ReportItem::field(at(t + 285, kLeft + 60, kRight - kLeft - 120, 3 * kLine), QStringLiteral("Zarizeni.DUdaje"),
                          kValue, Align::Left));
}

const report::FontSpec kAccCaption = report::FontSpec::arial(9);
// The caption block of the accessory tables: two caption lines plus 80 for the rule under them.
constexpr int kAccessoryHeader = 2 * kLine + 80;
constexpr int kAccessoryRow = 420;

// Used both by the accessories subreport's header and by page 2 of the appendix variant, so both
// show the same columns. The five column captions stand on one line and the note's caption on the
// next.
void accessoryCaptions(Band& b, int top) {
  b.add(cap(top, 300, 320, "Č.", kAccCaption, Align::Right));
  b.add(cap(top, 720, 3000, "PŘÍSLUŠENSTVÍ", kAccCaption));
  b.add(cap(top, 5000, 2000, "Výrobní číslo", kAccCaption));
  b.add(cap(top, 7100, 1500, "Pořiz.cena", kAccCaption, Align::Right));
  b.add(cap(top, 8900, 1500, "Oprávky", kAccCaption, Align::Right));
  b.add(cap(top + kLine, 2660, 3000, "Poznámka", kAccCaption));
}

// The appendix variant puts a title above the captions and moves them down 600. The header's
// height follows top, so the plain variant's header is just kAccessoryHeader.
std::shared_ptr<report::ReportDefinition> buildAccessories(bool appendix) {
  auto d = std::make_shared<report::ReportDefinition>();
  d->name = appendix ? QStringLiteral("crpPrislusenstviP") : QStringLiteral("crpPrislusenstvi");
  d->tables = {QStringLiteral("Prislus")};
  Band& h = d->reportHeader;
  int top = 0;
  if (appendix) {
    h.add(ReportItem::label(at(0, 0, 11186, 400), u("Příloha zápisu o převzetí stroje a zařízení."),
                            report::FontSpec::arial(14, true), Align::Center));
    top = 600;
  }
  accessoryCaptions(h, top);
  h.add(ReportItem::hline(kLeft, top + 2 * kLine + 30, kRight - kLeft));
  h.height = top + kAccessoryHeader;
  Band& b = d->detail;
  b.height = kAccessoryRow;
  // Each 420-high row prints the numbered accessory on its first line and the note from 200, under
  // the same columns as the captions.
  b.add(val(0, 300, 320, "Por", Align::Right, kSmall));
  b.add(val(0, 720, 4200, "Nazev", Align::Left, kSmallBold));
  b.add(val(0, 5000, 2000, "VC", Align::Left, kSmall));
  b.add(money(0, 7100, 1500, "PC", kSmall));
  b.add(money(0, 8900, 1500, "Opravky", kSmall));
  b.add(val(200, 2660, 7880, "Poznamka", Align::Left, kSmall));
  return d;
}

// The participants subreport. Its 1250-high header has three vertical lines and a closing rule at
// 1240 that form the table's head. Each 420-high row repeats the verticals with a rule at 410, so
// the rows extend the table downward.
std::shared_ptr<report::ReportDefinition> buildParticipants() {
  auto d = std::make_shared<report::ReportDefinition>();
  d->name = QStringLiteral("crpUcastnici");
  d->tables = {QStringLiteral("Prejali")};
  const int cols[] = {kLeft, 1900, 5400, 8100, kRight};
  Band& h = d->reportHeader;
  h.height = 1250;
  h.add(ReportItem::label(at(0, kLeft, kRight - kLeft, 260), u("ÚČASTNÍCI PŘEJÍMACÍHO ŘÍZENÍ"), kCaption, Align::Left));
  h.add(ReportItem::hline(kLeft, 280, kRight - kLeft));
  // The date caption is split over three lines because its column, from 360 to 1900, is narrow.
  h.add(cap(320, kLeft + 60, 1400, "Datum", kAccCaption, Align::Center));
  h.add(cap(550, kLeft + 60, 1400, "přejímacího ", kAccCaption, Align::Center));
  h.add(cap(780, kLeft + 60, 1400, "řízení", kAccCaption, Align::Center));
  h.add(cap(550, 1960, 3380, "Jméno a příjmení", kAccCaption, Align::Center));
  h.add(cap(550, 5460, 2580, "Funkce", kAccCaption, Align::Center));
  h.add(cap(550, 8160, 2320, "Podpis", kAccCaption, Align::Center));
  for (int i = 1; i < 4; ++i) h.add(ReportItem::vline(cols[i], 280, 1250 - 280));
  h.add(ReportItem::hline(kLeft, 1240, kRight - kLeft));
  Band& b = d->detail;
  b.height = 420;
  b.add(val(90, kLeft + 60, 1420, "Datum", Align::Center));
  b.add(val(90, 1960, 3380, "Jmeno", Align::Center));
  b.add(val(90, 5460, 2580, "Funkce", Align::Center));
  for (int i = 1; i < 4; ++i) b.add(ReportItem::vline(cols[i], 0, 420));
  b.add(ReportItem::hline(kLeft, 410, kRight - kLeft));
  return d;
}

// Page 2: the prices, the accessories (or their note), the statements, the participants
// and the confirmation of acceptance, framed.
Band buildZapisPage2(bool appendix) {
  // newPageBefore starts the band on a new page; the frame is 12760 high inside the band's 12800
  // and reaches 120 past kRight.
  Band b;
  b.newPageBefore = true;
  b.height = 12800;
  b.add(ReportItem::box(QRect(240, 0, kRight - 240 + 120, 12760)));
  const char* prices[][2] = {{"CENA STROJE NEBO ZAŘÍZENÍ", "Zarizeni.CenaCelkem"},
                             {"NÁKLADY NA MONTÁŽ", "Zarizeni.CenaMontaz"},
                             {"NÁKLADY NA REKONSTRUKCI A MODERNIZACI", "Zarizeni.CenaZv"}};
  // Three price rows 400 apart, at 300, 700 and 1100, with captions on the left and amounts at
  // 5400.
  for (int i = 0; i < 3; ++i) {
    b.add(cap(300 + i * 400, kLeft, 5000, prices[i][0]));
    b.add(money(300 + i * 400, 5400, 2500, prices[i][1]));
  }
  if (!appendix) {
    // Room for seven accessories: more go to the appendix of the other layout.
    b.add(ReportItem::subreport(at(2220, 0, 11186, kAccessoryHeader + int(kAccessoriesOnPage) * kAccessoryRow),
                                QStringLiteral("Subreport1")));
  } else {
    // In the appendix variant, page 2 shows the accessory captions between two rules and a note in
    // place of the rows; the report footer prints the rows instead.
    b.add(ReportItem::hline(kLeft, 2160, kRight - kLeft));
    accessoryCaptions(b, 2220);
    b.add(ReportItem::hline(kLeft, 2220 + 2 * kLine + 30, kRight - kLeft));
    b.add(ReportItem::label(at(2800, 720, 8000, 260), u("Seznam příslušenství uveden v příloze zápisu."),
                            report::FontSpec::arial(10, true), Align::Left));
    b.add(ReportItem::hline(kLeft, 3200, kRight - kLeft));
  }
  b.add(cap(5800, kLeft, 6000, "VYJ ÁDŘENÍ ÚČASTNÍKŮ ŘÍZENÍ:"));
  // Six lines for the participants' statements.
  b.add(ReportItem::field(at(6060, kLeft + 60, kRight - kLeft - 120, 6 * kLine), QStringLiteral("Zarizeni.Vyjadreni"),
                          kValue, Align::Left));
  // Room for four participants inside the frame; more push the confirmation down.
  b.add(ReportItem::subreport(at(8040, 0, 11186, 1250 + 4 * 420), QStringLiteral("Subreport2")));
  // The confirmation of acceptance.
  const int t = 11300;
  const int cols[] = {kLeft, 1900, 5400, 8100, kRight};
  b.add(cap(t, kLeft, 6000, "POTVRZENÍ O PŘEVZETÍ ÚTVAREM"));
  // The confirmation box is 900 high. The rule at t + 580 divides the captions' row from the
  // values at t + 700, and the verticals reuse the participants' column edges.
  b.add(ReportItem::box(QRect(kLeft, t + 280, kRight - kLeft, 900)));
  b.add(ReportItem::hline(kLeft, t + 580, kRight - kLeft));
  for (int i = 1; i < 4; ++i) b.add(ReportItem::vline(cols[i], t + 280, 900));
  const char* heads[] = {"Datum", "Jméno a příjmení", "Funkce", "Podpis"};
  for (int i = 0; i < 4; ++i)
    b.add(cap(t + 320, cols[i] + 60, cols[i + 1] - cols[i] - 120, heads[i], kAccCaption, Align::Center));
  // Each value is inset 60 inside its column, matching the captions above.
  b.add(val(t + 700, cols[0] + 60, cols[1] - cols[0] - 120, "Zarizeni.DPrevzeti", Align::Center));
  b.add(val(t + 700, cols[1] + 60, cols[2] - cols[1] - 120, "Zarizeni.Prevzal", Align::Center));
  b.add(val(t + 700, cols[2] + 60, cols[3] - cols[2] - 120, "Zarizeni.PrevFunkce", Align::Center));
  return b;
}

// The acceptance record's footer shows the page number without a caption, with the print date and
// time slightly lower.
void zapisPageFooter(report::ReportDefinition& d) {
  Band& f = d.pageFooter;
  f.height = 300;
  f.add(ReportItem::special(at(40, 5040, 800, 250), Source::PageNumber, kCaption, Align::Left));
  f.add(ReportItem::special(at(60, 8644, 1500, 220), Source::PrintDate, kSmall, Align::Right));
  f.add(ReportItem::special(at(60, 10200, 900, 220), Source::PrintTime, kSmall, Align::Left));
}

std::shared_ptr<report::ReportDefinition> buildZapis(bool appendix) {
  auto d = std::make_shared<report::ReportDefinition>();
  d->name = u("Zápis o převzetí stroje a zařízení.");
  // The first six tables are bound by position to data sources 1 to 6 in PrintZapis; PrintZapis
  // binds the last two, C_Org and c_premist, by name in both variants.
  d->tables = {QStringLiteral("Zarizeni"),
               QStringLiteral("Vyrobce"),
               QStringLiteral("Dodavatel"),
               QStringLiteral("Servis"),
               QStringLiteral("IU"),
               QStringLiteral("C_ZemePuv"),
               appendix ? QStringLiteral("c_premist") : QStringLiteral("C_Org"),
               appendix ? QStringLiteral("C_Org") : QStringLiteral("c_premist")};
  // The acceptance record has no page header at all.
  d->pageHeader.height = 0;
  zapisPageFooter(*d);
  buildZapisPage1(d->detail, appendix ? 15 : 0);
  // The participants subreport exists in both variants; the accessories go to Subreport1 on page 2
  // or to Subreport3 in the appendix.
  d->subreports.insert(QStringLiteral("Subreport2"), buildParticipants());
  if (!appendix) {
    // Page 2 prints once, as the report footer, after the device's detail.
    d->reportFooter = buildZapisPage2(false);
    d->subreports.insert(QStringLiteral("Subreport1"), buildAccessories(false));
  } else {
    // Page 2 closes the device's one group; the appendix follows as the report footer.
    report::Group whole;
    // A constant key makes all rows one group, so its footer (page 2) prints once after the
    // detail, ahead of the report footer that starts a new page with the appendix.
    whole.key = [](const report::RowContext&) { return vb::Variant(int32_t(1)); };
    whole.footer = buildZapisPage2(true);
    d->groups << whole;
    d->reportFooter.newPageBefore = true;
    d->reportFooter.height = 400;
    d->reportFooter.add(ReportItem::subreport(at(0, 0, 11186, 400), QStringLiteral("Subreport3")));
    d->subreports.insert(QStringLiteral("Subreport3"), buildAccessories(true));
  }
  return d;
}

// ----- Row sets ---------------------------------------------------------------------------

std::shared_ptr<report::RowSource> noRows() { return std::make_shared<report::RowTable>(); }

// A key of the list's current row as a number: 0 when empty or not a number.
long numberKey(const IReportList& list, const QString& field) {
  // When ListNumber fails, the lookup is bound with 0 instead and a note goes to the reports log.
  long n = 0;
  if (!ListNumber(list, field, n)) {
    qCInfo(lcReports) << "The device's key" << field << "is no number; its lookup stays empty.";
    return 0;
  }
  return n;
}

QString textKey(const IReportList& list, const QString& field) {
  const vb::Variant v = list.Field(field);
  if (v.isNull() || v.isEmpty()) return QString();
  // Converting to text may throw for a value that is not text; that key is then treated as empty.
  try {
    return v.toString();
  } catch (const std::exception& e) {
    qCInfo(lcReports) << "The device's key" << field << "is no text; its lookup stays empty:" << vb::describe(e);
    return QString();
  }
}

// The row of table whose keyColumn equals the value, bound; no rows when the table is not in
// the data file.
std::shared_ptr<report::RowSource> lookup(ReportRun& run, const QString& table, const QString& keyColumn,
                                          const vb::Variant& key) {
  // Table and key column go into the statement text through arg, and only the key is bound; the
  // callers pass fixed names only. A table missing from the data file gives an empty row set
  // rather than a failing query.
  if (!HasTable(table)) return noRows();
  return run.open(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, keyColumn), SqlCondition{{}, {key}});
}

// The inventory section: the row whose Id is the device's Iu ("is null" when it has none).
std::shared_ptr<report::RowSource> inventorySection(ReportRun& run, const IReportList& list) {
  if (!HasTable(QStringLiteral("C_Iu"))) return noRows();
  const QString iu = textKey(list, QStringLiteral("Iu"));
  // A comparison with = never matches a Null Id, so a device without a section gets its own IS
  // NULL statement.
  if (iu.isEmpty()) return run.open(QStringLiteral("SELECT * FROM C_Iu WHERE Id is null"));
  return run.open(QStringLiteral("SELECT * FROM C_Iu WHERE Id = ?"), SqlCondition{{}, {vb::Variant(iu)}});
}

// Ids are bound as 32-bit integers.
vb::Variant idValue(long id) { return vb::Variant(int32_t(id)); }

}  // namespace

// Each definition is built on the first call and shared, unchanged, by every later call.
std::shared_ptr<const report::ReportDefinition> crpKarta() {
  static const std::shared_ptr<const report::ReportDefinition> d = buildKarta();
  return d;
}
std::shared_ptr<const report::ReportDefinition> crpServis() {
  static const std::shared_ptr<const report::ReportDefinition> d = buildServis();
  return d;
}
std::shared_ptr<const report::ReportDefinition> crpZapis() {
  static const std::shared_ptr<const report::ReportDefinition> d = buildZapis(false);
  return d;
}
std::shared_ptr<const report::ReportDefinition> crpZapisPrisl() {
  static const std::shared_ptr<const report::ReportDefinition> d = buildZapis(true);
  return d;
}

std::shared_ptr<const report::ReportDefinition> ZapisDefinition(long accessories) {
  // Only a count strictly above kAccessoriesOnPage picks the appendix variant; a count equal to
  // the constant still fits on page 2.
  return accessories > kAccessoriesOnPage ? crpZapisPrisl() : crpZapis();
}

bool PrintKarta(const IReportList& list) {
  return RunReport(Pristupy::SesEvid, [&](ReportRun& run) -> std::shared_ptr<report::Report> {
    long id = 0;
    // A list Id that is not a number yields no report.
    if (!ListNumber(list, QStringLiteral("Id"), id)) return nullptr;
    auto r = std::make_shared<report::Report>(crpKarta());
    r->setDataSource(1,
                     run.open(QStringLiteral("SELECT * FROM Zarizeni WHERE id = ?"), SqlCondition{{}, {idValue(id)}}));
    // Maker and supplier both come from C_Organ through different keys, matching the tables
    // Vyrobce and Dodavatel in positions 2 and 3.
    r->setDataSource(2, lookup(run, QStringLiteral("C_Organ"), QStringLiteral("Id"),
                               idValue(numberKey(list, QStringLiteral("Vyrobce")))));
    r->setDataSource(3, lookup(run, QStringLiteral("C_Organ"), QStringLiteral("Id"),
                               idValue(numberKey(list, QStringLiteral("Dodavatel")))));
    r->setDataSource(4, lookup(run, QStringLiteral("C_Prac"), QStringLiteral("Id"),
                               idValue(numberKey(list, QStringLiteral("OdpOs")))));
    r->setDataSource(5, inventorySection(run, list));
    // The device's documents, ordered by name with the CZ collation, for the subreport registered
    // under Subreport2.
    r->openSubreport(QStringLiteral("Subreport2"))
        .setDataSource(1, run.open(QStringLiteral("SELECT * FROM Dokumenty  WHERE Id_z = ? order by nazev COLLATE CZ"),
                                   SqlCondition{{}, {idValue(id)}}));
    return r;
  });
}

bool PrintServis(const IReportList& list) {
  return RunReport(Pristupy::SesUdrz, [&](ReportRun& run) -> std::shared_ptr<report::Report> {
    long id = 0;
    if (!ListNumber(list, QStringLiteral("Id"), id)) return nullptr;
    auto r = std::make_shared<report::Report>(crpServis());
    // The maintenance type's name is joined in as SNazev; the left outer join keeps the device
    // when it has no type.
    r->setDataSource(1, run.open(QStringLiteral("SELECT Zarizeni.*, C_Servisy.Nazev as SNazev FROM (Zarizeni left "
                                                "outer join C_Servisy on C_Servisy.Kod = Zarizeni.TypUdrzby) WHERE "
                                                "Zarizeni.id = ?"),
                                 SqlCondition{{}, {idValue(id)}}));
    r->setDataSource(2, lookup(run, QStringLiteral("C_SOrgan"), QStringLiteral("Id"),
                               idValue(numberKey(list, QStringLiteral("ServisOrg")))));
    r->setDataSource(3, lookup(run, QStringLiteral("C_SKontakty"), QStringLiteral("Id"),
                               idValue(numberKey(list, QStringLiteral("ServisKon")))));
    r->setDataSource(4, inventorySection(run, list));
    // The device's maintenance records by date, each with its type's name from C_Servisy.
    r->openSubreport(QStringLiteral("Subreport1"))
        .setDataSource(1, run.open(QStringLiteral("SELECT Servisy.*, C_Servisy.Nazev FROM (Servisy left outer join "
                                                  "C_Servisy on C_Servisy.Kod = Servisy.Typ)  WHERE  Servisy.Id_z = ? "
                                                  "order by datum"),
                                   SqlCondition{{}, {idValue(id)}}));
    return r;
  });
}

bool PrintZapis(const IReportList& list) {
  return RunReport(Pristupy::SesZapis, [&](ReportRun& run) -> std::shared_ptr<report::Report> {
    long id = 0;
    if (!ListNumber(list, QStringLiteral("Id"), id)) return nullptr;
    const SqlCondition byId{{}, {idValue(id)}};
    long count = 0;
    {
      // The accessories are counted before anything else is opened, because the count picks the
      // layout; the braces drop this row source before the others are opened.
      auto counted = run.open(QStringLiteral("SELECT count(id) FROM Prislus WHERE Id = ?"), byId);
      // With no result row the count stays 0, which selects the plain variant.
      if (counted->next()) count = counted->value(0).toLong();
    }
    const bool appendix = count > kAccessoriesOnPage;
    auto r = std::make_shared<report::Report>(ZapisDefinition(count));
    r->setDataSource(1, run.open(QStringLiteral("SELECT * FROM Zarizeni WHERE id = ?"), byId));
    r->setDataSource(2, lookup(run, QStringLiteral("C_Organ"), QStringLiteral("Id"),
                               idValue(numberKey(list, QStringLiteral("Vyrobce")))));
    r->setDataSource(3, lookup(run, QStringLiteral("C_Organ"), QStringLiteral("Id"),
                               idValue(numberKey(list, QStringLiteral("Dodavatel")))));
    r->setDataSource(4, lookup(run, QStringLiteral("C_SOrgan"), QStringLiteral("Id"),
                               idValue(numberKey(list, QStringLiteral("ServisOrg")))));
    r->setDataSource(5, inventorySection(run, list));
    // The country of origin is looked up by its numeric code from Zeme.
    r->setDataSource(6, lookup(run, QStringLiteral("C_ZemePuv"), QStringLiteral("Kod"),
                               idValue(numberKey(list, QStringLiteral("Zeme")))));
    // The cost centre is keyed by text, so Org is bound as text; this source and the next are
    // bound by name, as buildZapis lists them.
    r->setDataSource(QStringLiteral("C_Org"), lookup(run, QStringLiteral("C_Org"), QStringLiteral("Org"),
                                                     vb::Variant(textKey(list, QStringLiteral("Org")))));
    r->setDataSource(QStringLiteral("c_premist"), lookup(run, QStringLiteral("C_Premist"), QStringLiteral("Kod"),
                                                         idValue(numberKey(list, QStringLiteral("Premist")))));
    const QString accessories = QStringLiteral("SELECT * FROM Prislus WHERE Id = ? order by por");
    const QString participants = QStringLiteral("SELECT * FROM Prejali WHERE Id = ? order by por");
    // Each branch opens only the subreports its variant defines: Subreport1 in the plain one,
    // Subreport3 in the appendix one, Subreport2 in both. Both branches use the same accessory and
    // participant statements.
    if (!appendix) {
      r->openSubreport(QStringLiteral("Subreport1")).setDataSource(1, run.open(accessories, byId));
      r->openSubreport(QStringLiteral("Subreport2")).setDataSource(1, run.open(participants, byId));
    } else {
      r->openSubreport(QStringLiteral("Subreport2")).setDataSource(1, run.open(participants, byId));
      r->openSubreport(QStringLiteral("Subreport3")).setDataSource(1, run.open(accessories, byId));
    }
    return r;
  });
}

}  // namespace izorv::reports
