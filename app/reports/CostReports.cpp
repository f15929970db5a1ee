/*
 * Builds the two maintenance-cost layouts, the SQL statements that feed them, and the commands
 * that run them. buildNaklady prints one detail row per priced maintenance record under a group on
 * Id_z with a hidden header, whose footer sums Cena per device. buildNakladyOrg hides the detail
 * and nests a group on SkupOrg around a group on Org, so each cost centre prints as one footer
 * line and each cost-centre group gets a subtotal. Each layout is built once into a function-local
 * static and shared. printCosts reads the list's selection once, pairs the chosen layout with its
 * statement, whose ORDER BY keeps every group's rows together, and hands the report to RunReport.
 */
#include "app/reports/CostReports.h"

#include "app/core/Pristupy.h"
#include "app/reports/DeviceReports.h"
#include "app/reports/Formulas.h"
#include "app/reports/Layout.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDefinition.h"

namespace izorv::reports {

using namespace layout;
using report::Align;
using report::Band;
using report::ReportItem;
using report::Source;

namespace {

const report::FontSpec k8 = report::FontSpec::arial(8);
const report::FontSpec k9 = report::FontSpec::arial(9);
const report::FontSpec k9b = report::FontSpec::arial(9, true);

// A money value or total, right-aligned so that it ends at `right`.
QRect endingAt(int top, int right, int width = 1800, int height = kLine) {
  // The box's left edge is right minus width, so values and their captions line up on a shared
  // right edge whatever their widths: right 9120 with the default width 1800 gives a box from 7320
  // to 9120.
  return at(top, right - width, width, height);
}

// The report header both layouts share: the form code at the top right, the centred title, and the
// Vyber parameter over two lines, which printCosts fills with the selection text through
// setParameter(1, ...).
void header(report::ReportDefinition& d, const char* code, const char* title) {
  Band& h = d.reportHeader;
  h.height = 1500;
  h.add(cap(0, 10300, 700, code, k8));
  h.add(ReportItem::label(at(528, 0, 11000, 400), u(title), kTitle, Align::Center));
  h.add(cap(984, 114, 800, "Výběr:", k9b));
  h.add(ReportItem::parameter(at(984, 855, 10100, 2 * kLine), QStringLiteral("Vyber"), k9, Align::Left));
}

// The page number runs from 5310 to 5760, the slash sits at 5790 and the page count starts at
// 5880, so they read as number/count. The caption ends at 5280, just left of the number. The print
// date ends at 10380 and the time starts at 10440.
void footer(report::ReportDefinition& d) {
  Band& f = d.pageFooter;
  f.height = 560;
  f.add(ReportItem::label(endingAt(40, 5280, 1000, 260), u("Strana:"), kCaption, Align::Right));
  f.add(ReportItem::special(endingAt(40, 5760, 450, 260), Source::PageNumber, kCaption, Align::Right));
  f.add(ReportItem::label(at(40, 5790, 90, 260), QStringLiteral("/"), kCaption, Align::Left));
  f.add(ReportItem::special(at(40, 5880, 600, 260), Source::PageCount, kCaption, Align::Left));
  f.add(ReportItem::special(endingAt(320, 10380, 1500, 220), Source::PrintDate, k8, Align::Right));
  f.add(ReportItem::special(at(320, 10440, 700, 220), Source::PrintTime, k8, Align::Left));
}

// A right-aligned money sum of field, 1800 wide, ending at right and kept on one line. The layouts
// pass as level the index in d->groups of the group whose footer holds it (0 for the first, 1 for
// the second), and -1 for the report footer's grand total.
ReportItem total(int top, int right, const char* field, int level, report::FontSpec f) {
  return ReportItem::sum(endingAt(top, right), QString::fromLatin1(field), level, f, Align::Right, report::kMoneyFormat)
      .oneLine();
}

std::shared_ptr<report::ReportDefinition> buildNaklady() {
  auto d = std::make_shared<report::ReportDefinition>();
  d->name = u("Náklady na údržbu zařízení.");
  d->tables = {QStringLiteral("ado")};
  d->parameters = {QStringLiteral("Vyber")};
  d->followsPrinter = true;
  header(*d, "ES05", "Náklady na údržbu zařízení.");
  Band& ph = d->pageHeader;
  constexpr int kCaptions = 798;  // the column captions' top in the page header
  // Leaves room below the captions for the rule at kCaptions + 300 = 1098.
  ph.height = kCaptions + 360;
  ph.add(cap(kCaptions, 114, 2800, "Název", k9b));
  ph.add(cap(kCaptions, 2964, 1950, "Typ", k9b));
  ph.add(cap(kCaptions, 4959, 1100, "Inv. číslo", k9b));
  ph.add(cap(kCaptions, 6099, 1500, "Výrobní číslo", k9b));
  ph.add(ReportItem::label(endingAt(kCaptions, 9120, 1500, 250), u("Cena zařízení"), k9b, Align::Right));
  ph.add(ReportItem::label(endingAt(kCaptions, 10944, 1750, 250), u("Náklady na servis"), k9b, Align::Right));
  ph.add(ReportItem::hline(114, kCaptions + 300, 10830));
  Band& b = d->detail;
  b.height = 220;
  b.add(val(0, 114, 2800, "Nazev", Align::Left, k8));
  b.add(val(0, 2964, 1950, "Typ", Align::Left, k8));
  b.add(val(0, 4959, 1100, "InvCis", Align::Left, k8));
  b.add(val(0, 6099, 1500, "VC", Align::Left, k8));
  // The device's price stands on each of its priced records and gets no total in this layout; only
  // Cena is summed.
  b.add(ReportItem::field(endingAt(0, 9120), QStringLiteral("CenaCelkem"), k8, Align::Right, report::kMoneyFormat)
            .oneLine());
  // Breaks on Id_z, which ServisNakladySql sorts first, so each device's records stand together
  // and its footer prints their Cena sum at level 0.
  report::Group device;
  device.field = QStringLiteral("Id_z");
  device.header.hidden = true;
  device.footer.height = 260;
  device.footer.add(total(0, 10944, "Cena", 0, k8));
  d->groups << device;
  Band& rf = d->reportFooter;
  rf.height = 400;
  rf.add(ReportItem::hline(114, 40, 10830));
  rf.add(cap(100, 114, 3000, "Celkem za sestavu:", k9));
  rf.add(total(100, 10944, "Cena", -1, k9b));
  footer(*d);
  return d;
}

std::shared_ptr<report::ReportDefinition> buildNakladyOrg() {
  auto d = std::make_shared<report::ReportDefinition>();
  d->name = u("Náklady na údržbu zařízení po střediskách.");
  d->tables = {QStringLiteral("ado")};
  d->parameters = {QStringLiteral("Vyber")};
  d->followsPrinter = true;
  header(*d, "ES06", "Náklady na údržbu zařízení po střediskách.");
  // With the detail hidden, nothing prints per record: the inner group's footer gives one line per
  // cost centre.
  d->detail.hidden = true;

  // Groups by their keys as texts: a Null and a blank key are one group; keys compare as
  // the code lists do, without regard to case.
  auto keyOf = [](const char* field) {
    const QString name = QString::fromLatin1(field);
    return [name](const report::RowContext& c) {
      const vb::Variant v = c.value(name);
      // Null, empty and all-blank keys all become an empty string, and others are trimmed and
      // upper-cased, so " abc" and "ABC" both give the key "ABC" and fall into one group.
      return vb::Variant(v.isNull() || v.isEmpty() ? QString() : v.toString().trimmed().toUpper());
    };
  };
  report::Group skupina;
  skupina.key = keyOf("SkupOrg");
  Band& oh = skupina.header;
  oh.height = 900;
  oh.add(cap(285, 114, 2600, "Skupina nákladových středisek:", k9).oneLine());
  // The heading goes through SkupinaText, so a group without SkupOrg still gets a readable title.
  oh.add(ReportItem::formulaField(
             at(285, 2700, 8200, kLine),
             [](const report::RowContext& c) { return vb::Variant(SkupinaText(c.value(QStringLiteral("SkupOrg")))); },
             k9b, Align::Left)
             .oneLine());
  oh.add(cap(570, 114, 1500, "Středisko", k9b));
  oh.add(cap(570, 1710, 4000, "Název střediska", k9b));
  oh.add(ReportItem::label(endingAt(570, 9120, 2500, 250), u("Celková cena zařízení"), k9b, Align::Right));
  oh.add(ReportItem::label(endingAt(570, 10944, 1750, 250), u("Náklady na servis"), k9b, Align::Right));
  oh.add(ReportItem::hline(114, 813, 10830));
  Band& of = skupina.footer;
  of.height = 420;
  of.add(ReportItem::hline(114, 30, 10830));
  of.add(cap(90, 114, 3500, "Celkem za skupinu středisek:", k9));
  // Sums CenaZarizeni, which ServisNakladyOrgSql fills on a device's first priced record only. A
  // device with three priced records therefore adds its price once, while Cena adds all three
  // costs.
  of.add(total(90, 9120, "CenaZarizeni", 0, k9b));
  of.add(total(90, 10944, "Cena", 0, k9b));

  // Appended after skupina, so level 1 in total() addresses its sums; its footer prints the
  // centre's code, name and totals as one line.
  report::Group stredisko;
  stredisko.key = keyOf("Org");
  stredisko.header.hidden = true;
  Band& inner = stredisko.footer;
  inner.height = 220;
  inner.add(val(0, 114, 1550, "Org", Align::Left, k8));
  inner.add(val(0, 1710, 5400, "OrgNazev", Align::Left, k8));
  inner.add(total(0, 9120, "CenaZarizeni", 1, k8));
  inner.add(total(0, 10944, "Cena", 1, k8));
  d->groups << skupina << stredisko;

  Band& rf = d->reportFooter;
  rf.height = 400;
  rf.add(ReportItem::hline(114, 40, 10830));
  rf.add(cap(100, 114, 3000, "Celkem za sestavu:", k9));
  rf.add(total(100, 9120, "CenaZarizeni", -1, k9b));
  rf.add(total(100, 10944, "Cena", -1, k9b));
  footer(*d);
  return d;
}

// Shared by both statements: records whose Cena is Null or 0 never reach a report. In the
// cost-centre statement this also drops devices that have no priced record, despite its outer
// join.
const QString kPriced = QStringLiteral("Servisy.Cena IS NOT NULL AND Servisy.Cena <> 0");

}  // namespace

// Null and Empty become an empty text. A text that is blank after trimming gets the fallback
// heading; any other text is returned as it came, untrimmed.
QString SkupinaText(const vb::Variant& skupOrg) {
  const QString t = skupOrg.isNull() || skupOrg.isEmpty() ? QString() : skupOrg.toString();
  return t.trimmed().isEmpty() ? QStringLiteral("Bez rozlišení skupiny") : t;
}

// Builds the section clause first, then adds the list's selection. It is added directly when it
// names only tables these statements already join, and through a sub-select over the devices when
// it names Plany.
SqlCondition CostRestriction(int section, const SqlCondition& listWhere) {
  SqlCondition c;
  // Section 0 adds nothing; any other section is bound as a 32-bit integer.
  if (section != 0) c += SqlCondition{QStringLiteral(" AND Zarizeni.Sekce = ?"), {vb::Variant(int32_t(section))}};
  if (listWhere.isEmpty()) return c;
  // The test is a case-insensitive search for PLANY. in the selection's text; a selection that
  // mentions no plan columns is appended unchanged with its values.
  if (!listWhere.sql.contains(QStringLiteral("PLANY."), Qt::CaseInsensitive)) {
    c += listWhere;
    return c;
  }
  // The plans are joined only inside the sub-select that picks the devices.
  QString from = QStringLiteral("(Zarizeni inner join Plany ON Plany.Id_z = Zarizeni.Id)");
  // A selection naming both the plans and Servisy needs both joins inside the sub-select, so the
  // plan join is wrapped in a second join.
  if (listWhere.sql.contains(QStringLiteral("SERVISY."), Qt::CaseInsensitive))
    from = QStringLiteral("(") + from + QStringLiteral(" inner join Servisy ON Servisy.Id_z = Zarizeni.Id)");
  // WHERE 1 = 1 gives the selection's leading AND something to follow. With section 3 and a
  // selection " AND Plany.X = ?" the result reads " AND Zarizeni.Sekce = ? AND Zarizeni.Id IN
  // (SELECT Zarizeni.Id FROM (Zarizeni inner join Plany ON ...) WHERE 1 = 1 AND Plany.X = ?)".
  c += SqlCondition{QStringLiteral(" AND Zarizeni.Id IN (SELECT Zarizeni.Id FROM ") + from +
                        QStringLiteral(" WHERE 1 = 1") + listWhere.sql + QStringLiteral(")"),
                    listWhere.values};
  return c;
}

// Starts from Servisy and joins each record's device. Servisy.Id_z leads the ORDER BY because the
// device group of crpServisNaklady breaks on it; date and id then order the records within a
// device.
SqlCondition ServisNakladySql(int section, const SqlCondition& listWhere) {
  // The columns the layout prints and groups by.
  SqlCondition s{QStringLiteral("SELECT Zarizeni.Nazev AS Nazev, Zarizeni.Typ AS Typ, Zarizeni.InvCis AS InvCis, "
                                "Zarizeni.VC AS VC, Zarizeni.CenaCelkem AS CenaCelkem, Servisy.Cena AS Cena, "
                                "Servisy.Id_z AS Id_z FROM (Servisy left outer join Zarizeni on Servisy.id_z = "
                                "Zarizeni.id ) WHERE ") +
                     kPriced,
                 {}};
  s += CostRestriction(section, listWhere);
  s.sql += QStringLiteral(" ORDER BY Servisy.Id_z, Servisy.Datum, Servisy.Id");
  return s;
}

SqlCondition ServisNakladyOrgSql(int section, const SqlCondition& listWhere) {
  // The older columns and the cost-centre list may be missing from a data file: then every
  // device stands without a cost centre.
  const bool org = HasColumn(QStringLiteral("Zarizeni"), QStringLiteral("Org"));
  const bool skupOrg = HasColumn(QStringLiteral("Zarizeni"), QStringLiteral("SkupOrg"));
  // The cost-centre names need both C_Org and the Org column its join uses; without either,
  // OrgNazev is NULL.
  const bool names = org && HasTable(QStringLiteral("C_Org"));
  QString from = QStringLiteral("(Zarizeni left outer join Servisy on Zarizeni.id = Servisy.id_z)");
  if (names) from = QStringLiteral("(") + from + QStringLiteral(" left outer join C_Org on Zarizeni.org = C_Org.org)");
  const QString null = QStringLiteral("NULL");
  // Missing columns are selected as NULL under the same aliases, so the layout finds every column
  // it names. ROW_NUMBER runs after WHERE, so it counts priced records only. For a device with
  // record 5 (Cena 0) and record 7 (Cena 100), only record 7 is returned; it is numbered 1 and
  // carries CenaCelkem in CenaZarizeni. A second priced record would get NULL there.
  SqlCondition s{QStringLiteral("SELECT Zarizeni.Id AS Id, ") + (skupOrg ? QStringLiteral("Zarizeni.SkupOrg") : null) +
                     QStringLiteral(" AS SkupOrg, ") + (org ? QStringLiteral("Zarizeni.Org") : null) +
                     QStringLiteral(" AS Org, ") + (names ? QStringLiteral("C_Org.Nazev") : null) +
                     QStringLiteral(" AS OrgNazev, Zarizeni.CenaCelkem AS CenaCelkem, Servisy.Cena AS Cena, "
                                    "CASE WHEN ROW_NUMBER() OVER (PARTITION BY Zarizeni.Id ORDER BY Servisy.Id) = 1 "
                                    "THEN Zarizeni.CenaCelkem END AS CenaZarizeni FROM ") +
                     from + QStringLiteral(" WHERE ") + kPriced,
                 {}};
  s += CostRestriction(section, listWhere);
  // Each group's rows together: by group, then cost centre.
  QStringList order;
  // The sort follows the nesting of skupina around stredisko; a missing column is left out of the
  // ORDER BY.
  if (skupOrg) order << QStringLiteral("Zarizeni.SkupOrg");
  if (org) order << QStringLiteral("Zarizeni.Org");
  // Ordering by the device Id and then Servisy.Id makes the order of rows within a cost centre
  // repeatable.
  order << QStringLiteral("Zarizeni.Id") << QStringLiteral("Servisy.Id");
  s.sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
  return s;
}

// Built on the first call only; every later call returns the same shared, immutable definition.
std::shared_ptr<const report::ReportDefinition> crpServisNaklady() {
  static const std::shared_ptr<const report::ReportDefinition> d = buildNaklady();
  return d;
}

std::shared_ptr<const report::ReportDefinition> crpServisNakladyOrg() {
  static const std::shared_ptr<const report::ReportDefinition> d = buildNakladyOrg();
  return d;
}

namespace {

bool printCosts(const IReportList& list, int section, const QString& sectionName, bool byCentre) {
  return RunReport(Pristupy::SesNakl, [&](ReportRun& run) -> std::shared_ptr<report::Report> {
    // Read once, so the statement and the selection text in the header come from the same
    // condition.
    const SqlCondition where = list.cWhere();
    auto r = std::make_shared<report::Report>(byCentre ? crpServisNakladyOrg() : crpServisNaklady());
    r->setDataSource(
        1, run.open(QString(), byCentre ? ServisNakladyOrgSql(section, where) : ServisNakladySql(section, where)));
    // Fills Vyber, the layout's only parameter, with the text describing the section and the
    // selection.
    r->setParameter(1, SelectionText(section, sectionName, where));
    return r;
  });
}

}  // namespace

bool PrintServisNaklady(const IReportList& list, int section, const QString& sectionName) {
  return printCosts(list, section, sectionName, false);
}

bool PrintServisNakladyOrg(const IReportList& list, int section, const QString& sectionName) {
  return printCosts(list, section, sectionName, true);
}

}  // namespace izorv::reports
