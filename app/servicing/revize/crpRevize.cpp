/*
 * Builds the one-page inspection report layout once and prints it for a single report row. The
 * definition is a detail band of labels, bound fields and two formula fields, and every print
 * shares it. Each print opens the report row, the device row and four lookup rows, and attaches
 * them to a fresh report object by position. The positions follow the definition's table list, so
 * kLookups must keep the order c_organ, c_sorgan, c_soddeleni, c_trida. Where a device or lookup
 * row is missing, a blank row is opened in its place, so the report still has those fields.
 */
#include "app/servicing/revize/crpRevize.h"

#include "app/core/Pristupy.h"
#include "app/core/SqlUtil.h"
#include "app/reports/ReportRun.h"
#include "app/servicing/revize/Values.h"
#include "platform/db/Recordset.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDefinition.h"

#include <optional>

namespace izorv::inspections {

namespace {

using report::Align;
using report::FontSpec;
using report::ReportItem;

// The text literals in this file are UTF-8 Czech captions, so they are read with fromUtf8; field
// and table names go through fromLatin1 instead.
QString u(const char* s) { return QString::fromUtf8(s); }

// Positions are given as in the layout tables: top, left, width, height (twips).
QRect at(int top, int left, int width, int height) { return QRect(left, top, width, height); }

// Fonts of the layout: labels, bound values, the organisation address, the title and the table
// headings. kValue and kAddress pass the extra true flag to FontSpec::arial.
const FontSpec kLabel = FontSpec::arial(10);
const FontSpec kValue = FontSpec::arial(9, true);
const FontSpec kAddress = FontSpec::arial(10, true);
const FontSpec kTitle = FontSpec::arial(14);
const FontSpec kHeading = FontSpec::arial(9);
// Format strings handed to the report engine: kDate for the date fields, and kWhole for the report
// number, the voltage and the power.
const QString kDate = QStringLiteral("dd.mm.yyyy");
const QString kWhole = QStringLiteral("0");

// Shorthand for a static caption: left-aligned in the label font unless told otherwise, with the
// position in at()'s order of top, left, width, height.
ReportItem label(int top, int left, int width, int height, const char* text, FontSpec f = kLabel,
                 Align a = Align::Left) {
  return ReportItem::label(at(top, left, width, height), u(text), f, a);
}

// Shorthand for a bound field. It always uses the value font, with the engine's default alignment
// and no format unless these are given. field is a table.column name from one of the six sources.
ReportItem value(int top, int left, int width, int height, const char* field, Align a = Align::Default,
                 const QString& format = QString()) {
  return ReportItem::field(at(top, left, width, height), QString::fromLatin1(field), kValue, a, format);
}

// Creates the definition from scratch; it is called only through crpRevize, which keeps the single
// result.
std::shared_ptr<report::ReportDefinition> build() {
  auto d = std::make_shared<report::ReportDefinition>();
  d->name = u("Revizní zpráva");
  // print attaches its row sets at positions 1 to 6 in this same order, so this list and kLookups
  // must change together.
  d->tables = {QStringLiteral("revize"),   QStringLiteral("zarizeni"),    QStringLiteral("c_organ"),
               QStringLiteral("c_sorgan"), QStringLiteral("c_soddeleni"), QStringLiteral("c_trida")};
  // Heights are in twips. With both footers hidden, only the 305-twip page header and the
  // 15040-twip detail band take room, 15345 twips in all.
  d->pageHeader.height = 305;
  d->reportHeader.height = 0;
  d->reportFooter.height = 226;
  d->pageFooter.height = 695;
  // Both footers are empty; hidden, they leave their room to a defect text that grows, so
  // that the report stays on its one page.
  d->reportFooter.hidden = true;
  d->pageFooter.hidden = true;

  // Every item goes into the detail band. Its 15040-twip height holds the whole page, from the
  // title at 285 down to the last signature label at 14136.
  report::Band& b = d->detail;
  b.height = 15040;

  // Title, address and report head.
  b.add(ReportItem::formulaField(
      at(285, 228, 10746, 362),
      [](const report::RowContext& c) { return vb::Variant(TitleText(text(c.value("revize.Stav")))); }, kTitle,
      Align::Center));
  // at(969, 228, 4503, 230) becomes QRect(228, 969, 4503, 230): x 228, y 969. The four address
  // lines step down by 285 twips (969, 1254, 1539, 1824), level with the head labels on the right.
  b.add(ReportItem::field(at(969, 228, 4503, 230), "c_sorgan.Nazev", kAddress, Align::Left));
  b.add(ReportItem::field(at(1254, 228, 4503, 230), "c_sorgan.Adr1", kAddress, Align::Left));
  b.add(ReportItem::field(at(1539, 228, 4503, 230), "c_sorgan.Adr2", kAddress, Align::Left));
  b.add(ReportItem::field(at(1824, 228, 4503, 230), "c_sorgan.Adr3", kAddress, Align::Left));
  b.add(label(969, 5529, 2337, 230, "ZPRÁVA O REVIZI č."));
  // The report number uses the whole-number format, so a report that has not been issued yet, with
  // Id 0, prints as 0.
  b.add(value(969, 7980, 3021, 221, "revize.Id", Align::Left, kWhole));
  b.add(label(1254, 5529, 2337, 230, "Zodpovědný pracovník"));
  b.add(value(1254, 7980, 3021, 230, "revize.ZodpPracovnik"));
  b.add(label(1539, 5529, 2337, 230, "Umístění"));
  b.add(value(1550, 7980, 3021, 230, "c_soddeleni.Nazev"));
  b.add(label(1824, 5529, 2337, 230, "Termín příští revize"));
  b.add(value(1835, 7980, 3021, 221, "revize.DPRevize", Align::Default, kDate));
  // The line break in the caption splits it over two lines inside its 581-twip-high box.
  b.add(label(2576, 228, 10773, 581, "Revize el.zdrav.přístroje\ndle ČSN EN 60601-1 a Doporučení ČES 33. 03. 95",
              kLabel, Align::Center));

  // People and device.
  b.add(label(3488, 228, 1767, 274, "Staniční sestra"));
  b.add(value(3488, 2109, 3306, 276, "revize.Sestra"));
  b.add(label(3830, 228, 1785, 274, "Protokol vypracoval"));
  b.add(value(3830, 2109, 3306, 285, "revize.Vypracoval"));
  b.add(label(4172, 228, 1767, 274, "Revizi provedl"));
  b.add(value(4161, 2109, 3306, 296, "revize.Revizak"));
  b.add(label(4514, 228, 1767, 274, "Název přístroje"));
  b.add(value(4514, 2109, 3306, 276, "zarizeni.Nazev"));
  b.add(label(4856, 228, 1767, 274, "Typ přístroje"));
  b.add(value(4856, 2109, 3306, 276, "zarizeni.Typ"));
  b.add(label(5198, 228, 1767, 274, "Výrobce:"));
  b.add(value(5198, 2109, 3306, 276, "c_organ.Nazev"));
  b.add(label(5540, 228, 1767, 274, "Rok výroby"));
  b.add(value(5540, 2109, 3306, 276, "zarizeni.RokVyroby"));
  b.add(label(3477, 6156, 1539, 274, "Datum"));
  b.add(value(3488, 7809, 3192, 228, "revize.DRevize", Align::Default, kDate));
  b.add(label(3819, 6156, 1539, 274, "Třída ochrany"));
  // The protection class appears twice: its code from the device row in a narrow box, and its name
  // from c_trida beside it.
  b.add(value(3819, 7809, 342, 239, "zarizeni.Trida"));
  b.add(value(3830, 8208, 2793, 228, "c_trida.Nazev"));
  b.add(label(4503, 6156, 1539, 274, "Jmen.napětí (V)"));
  b.add(value(4503, 7809, 3192, 221, "zarizeni.JmNapeti", Align::Left, kWhole));
  b.add(label(4845, 6156, 1539, 274, "Inv. číslo:"));
  b.add(value(4845, 7809, 3192, 276, "zarizeni.InvCis"));
  b.add(label(5187, 6156, 1539, 274, "Výr. číslo:"));
  b.add(value(5187, 7809, 3192, 276, "zarizeni.VC"));
  b.add(label(5529, 6156, 1539, 274, "Jmen.výkon (W)"));
  b.add(value(5529, 7809, 3192, 221, "zarizeni.JmVykon", Align::Left, kWhole));
  b.add(label(6167, 228, 10773, 274, "Návod k obsluze a dokumentace jsou uloženy u zodpovědného pracovníka oddělení."));

  // Measurement table: the box, its column lines and the line under the headings.
  b.add(ReportItem::box(QRect(QPoint(228, 6794), QPoint(11028, 9302))));
  // Column lines of the measurement table, given as x, top and length. The first two run from the
  // box top at 6794 to its bottom at 9302 (2508 twips); the third starts at 6805 (2497 twips).
  // Together they part the measurement, unit, limit and measured columns.
  b.add(ReportItem::vline(4161, 6794, 9302 - 6794));
  b.add(ReportItem::vline(5985, 6794, 9302 - 6794));
  b.add(ReportItem::vline(8505, 6805, 9302 - 6805));
  // The heading rule starts at x 228 and spans 10773 twips to 11001, just under the headings at
  // 6851.
  b.add(ReportItem::hline(228, 7136, 11001 - 228));
  b.add(label(6851, 399, 1130, 228, "Měření", kHeading));
  b.add(label(6851, 4389, 1359, 228, "Jednotky", kHeading));
  b.add(label(6851, 6213, 2109, 228, "Mezní hodnoty", kHeading));
  b.add(label(6851, 8721, 2111, 228, "Naměřené hodnoty", kHeading));
  b.add(label(7250, 399, 2565, 274, "Odpor ochranného vodiče"));
  b.add(label(7250, 4389, 1368, 274, "( ohmů )"));
  // Each measurement row pairs a class limit from c_trida with the measured value from revize,
  // both centred at the same height.
  b.add(value(7239, 6213, 2109, 230, "c_trida.OdpOchrVodice", Align::Center));
  b.add(value(7239, 8721, 2109, 230, "revize.Oov", Align::Center));
  b.add(label(7535, 399, 2565, 274, "Přechodový odpor PA"));
  b.add(label(7535, 4389, 1368, 274, "( ohmů )"));
  b.add(value(7524, 6213, 2109, 230, "c_trida.PrechOdpor", Align::Center));
  b.add(value(7524, 8721, 2109, 230, "revize.Popa", Align::Center));
  b.add(label(7820, 399, 2565, 274, "Izolační odpor"));
  b.add(label(7820, 4389, 1368, 274, "( Mohmů )"));
  b.add(value(7809, 6213, 2109, 230, "c_trida.IzolOdpor", Align::Center));
  b.add(value(7809, 8721, 2109, 230, "revize.Io", Align::Center));
  // This caption row carries no values of its own. The three rows under it read revize.Dz,
  // revize.Psc and revize.Plc against the limits UPdozeme, UPpristup and UPpriloz.
  b.add(label(8105, 399, 2565, 274, "Unikající proud:"));
  b.add(label(8390, 399, 2565, 274, "do země"));
  b.add(label(8333, 4389, 1368, 274, "( mA )"));
  b.add(value(8390, 6213, 2109, 230, "c_trida.UPdozeme", Align::Center));
  b.add(value(8390, 8721, 2109, 230, "revize.Dz", Align::Center));
  b.add(label(8675, 399, 2565, 274, "přístupná část"));
  b.add(label(8664, 4389, 1368, 274, "( mA )"));
  b.add(value(8664, 6213, 2109, 230, "c_trida.UPpristup", Align::Center));
  b.add(value(8664, 8721, 2109, 230, "revize.Psc", Align::Center));
  b.add(label(8960, 399, 2565, 274, "příložná část"));
  b.add(label(8949, 4389, 1368, 274, "( mA )"));
  b.add(value(8949, 6213, 2109, 230, "c_trida.UPpriloz", Align::Center));
  b.add(value(8949, 8721, 2109, 230, "revize.Plc", Align::Center));

  // Instrument, verdict, defect and signatures.
  b.add(label(9519, 228, 2223, 274, "Použitý měřící přístroj:"));
  b.add(value(9519, 2565, 8436, 276, "revize.Pristroj"));
  b.add(label(9918, 228, 10773, 274,
              "Revize, zkouška a kontrola byla provedena dle pož. ČSN EN 60601-1 a Doporučení ČES 33. 03. 95"));
  b.add(label(10317, 228, 3705, 274, "Kontrola funkce a bezpečnosti přístroje:"));
  b.add(value(10317, 4047, 6954, 276, "revize.Kontrola"));
  // The verdict is computed, not stored. A Provoz of 1 or -1 gives the JE text; 0, Null or Empty
  // gives the NENÍ text, following truthy.
  b.add(ReportItem::formulaField(
      at(10773, 228, 10773, 230),
      [](const report::RowContext& c) { return vb::Variant(VerdictText(truthy(c.value("revize.Provoz")))); }, kLabel,
      Align::Left));
  b.add(label(11172, 228, 1767, 274, "Závada:"));
  // The defect text is the only growing item. A long text makes its 467-twip box taller, and the
  // hidden footers leave room for that.
  b.add(value(11400, 228, 10773, 467, "revize.Zavada").grow());
  b.add(label(11913, 228, 1767, 274, "Termín odstranění:"));
  // Odstraneni is printed as it stands, with no date format; only DOdstraneni gets kDate.
  b.add(value(11970, 2052, 8949, 228, "revize.Odstraneni"));
  b.add(label(12312, 228, 1767, 274, "Závadu odstranil:"));
  b.add(value(12312, 2052, 8949, 230, "revize.Odstranil"));
  b.add(label(12654, 228, 1767, 274, "Datum, podpis"));
  b.add(value(12654, 2052, 1767, 221, "revize.DOdstraneni", Align::Default, kDate));
  // Signature rule at y 13064, starting at x 228 and 10722 twips long.
  b.add(ReportItem::hline(228, 13064, 10722));
  b.add(label(13281, 228, 1767, 274, "Podpis technika:"));
  b.add(label(14136, 228, 1767, 274, "Podpis, razítko:"));
  return d;
}

// The lookups of the device row: table, key field of the device, key column, text key.
struct Lookup {
  // table and keyColumn go straight into the SQL of openOrBlank; deviceField names the zarizeni
  // column that holds the key.
  const char* table;
  const char* deviceField;
  const char* keyColumn;
  // When true, the key becomes a quoted text literal instead of a number.
  bool textKey;
};
// The order matters: print gives these positions 3 to 6, matching c_organ, c_sorgan, c_soddeleni
// and c_trida in the definition's table list.
constexpr Lookup kLookups[] = {
    {"C_Organ", "Vyrobce", "Id", false},
    {"C_SOrgan", "ServisOrg", "Id", false},
    {"C_SOddeleni", "Umisteni", "Kod", true},
    {"C_Trida", "Trida", "Trida", true},
};

// A key of the device row: its decimal number (0 when empty) or its text as an SQL literal
// (an apostrophe doubled; '' when empty).
QString keyLiteral(db::Recordset& device, const QString& field, bool textKey) {
  // Without a device row the key is Empty. It then becomes 0 or an empty text literal, and the
  // lookup finds a row only if one has that key.
  const vb::Variant key = onRow(device) ? device.field(field).Value() : vb::Variant();
  // Example: a Umisteni of ABC gives the literal 'ABC', with any apostrophe doubled; Null gives
  // the empty literal ''.
  if (textKey) return SqlLiteral(vb::Variant(text(key)));
  if (key.isNull() || key.isEmpty()) return QStringLiteral("0");
  // Example: a Vyrobce of 12 gives 12.
  return QString::number(key.toLong());
}

// The row of a lookup table, or a blank row with its fields (no row when the table is empty).
std::shared_ptr<RecordsetRows> openOrBlank(ReportRun& run, const QString& table, const QString& keyColumn,
                                           const QString& keyLiteralText) {
  // First try, the row whose key column equals the literal. Example: SELECT * FROM C_Organ WHERE
  // Id = 12.
  auto rows = run.open(QStringLiteral("SELECT * FROM %1 WHERE %2 = %3").arg(table, keyColumn, keyLiteralText));
  if (onRow(rows->recordset())) return rows;
  // Fallback: the whole table is read only to learn its columns and its first row.
  auto whole = run.open(QStringLiteral("SELECT * FROM %1").arg(table));
  db::Recordset& all = whole->recordset();
  // EmptyRowSelect builds the blank-row query from the table's fields. When the table has a row,
  // the query is limited by that first row's key; on an empty table it gets no where clause.
  QString sql = EmptyRowSelect(table, all);
  if (onRow(all)) sql += QStringLiteral(" where %1=%2").arg(keyColumn, SqlLiteral(all.field(keyColumn).Value()));
  // Only the fallback is opened forward-only and read-only on the server; the other opens pass no
  // cursor options.
  return run.open(sql, db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server);
}

// With deviceId set, the caller's device is used as it is. Without it, the device comes from the
// report row's Id_z, and is 0 when Id_z is Null or Empty or the report row is missing.
bool print(long reportNumber, std::optional<long> deviceId) {
  return RunReport(Pristupy::SesRevize, [&](ReportRun& run) -> std::shared_ptr<report::Report> {
    // The report row is opened as it is found; no blank row takes the place of a missing report.
    auto revize = run.open(QStringLiteral("SELECT * FROM Revize WHERE id = %1").arg(reportNumber));
    long device = 0;
    if (deviceId) {
      device = *deviceId;
    } else if (onRow(revize->recordset())) {
      const vb::Variant v = revize->recordset().field(QStringLiteral("Id_z")).Value();
      device = v.isNull() || v.isEmpty() ? 0 : v.toLong();
    }
    // Example: an Id_z of 57 opens SELECT * FROM Zarizeni WHERE Id = 57, with a blank row in its
    // place when device 57 does not exist.
    auto zarizeni = openOrBlank(run, QStringLiteral("Zarizeni"), QStringLiteral("Id"), QString::number(device));
    auto r = std::make_shared<report::Report>(crpRevize());
    r->setDataSource(1, revize);
    r->setDataSource(2, zarizeni);
    // The lookups take positions 3 to 6 in kLookups order, each keyed from the device row just
    // opened.
    int position = 3;
    for (const Lookup& l : kLookups) {
      const QString key = keyLiteral(zarizeni->recordset(), QString::fromLatin1(l.deviceField), l.textKey);
      r->setDataSource(position++,
                       openOrBlank(run, QString::fromLatin1(l.table), QString::fromLatin1(l.keyColumn), key));
    }
    // The report goes back to RunReport, and print returns RunReport's result.
    return r;
  });
}

}  // namespace

// Only an exact S, as the overview's cancel command stores it, gives the STORNO title. Any other
// Stav, empty included, gives the plain title.
QString TitleText(const QString& stav) {
  return stav == QLatin1String("S") ? u("Revizní zpráva - STORNO") : u("Revizní zpráva");
}

// The two verdict texts differ only in JE and NENÍ.
QString VerdictText(bool provoz) {
  return provoz ? u("DLE PROVEDENÉ REVIZE JE PŘÍSTROJ SCHOPEN BEZPEČNÉHO PROVOZU")
                : u("DLE PROVEDENÉ REVIZE NENÍ PŘÍSTROJ SCHOPEN BEZPEČNÉHO PROVOZU");
}

// The definition is built on the first call, and the same shared object is returned after that.
// The language makes initialising the static safe across threads.
std::shared_ptr<const report::ReportDefinition> crpRevize() {
  static const std::shared_ptr<const report::ReportDefinition> definition = build();
  return definition;
}

// Entry for callers that already know the device.
bool PrintReport(long reportNumber, long deviceId) { return print(reportNumber, deviceId); }

// Entry that reads the device from the report's own Id_z.
bool PrintReportOfRow(long reportNumber) { return print(reportNumber, std::nullopt); }

}  // namespace izorv::inspections
