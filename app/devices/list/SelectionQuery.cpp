/*
 * Compiles the values typed into the record selection boxes into a WHERE fragment with bound
 * parameters. It also builds a SELECT whose FROM grows by inner joins to Servisy and Plany only
 * when a condition uses them. CompileSelection first refuses forbidden character pairs anywhere,
 * then picks a rule for each box: a date range with its partner box, an amount range, the section,
 * a service type, requirement letters, or the generic values, patterns and ranges. Any refusal
 * stops at that box and drops every condition gathered so far. statement() later joins the select,
 * the section filter and the conditions. The box table, the requirement letters and the list's
 * plain query are kept here too.
 */
#include "app/devices/list/SelectionQuery.h"

#include <QStringList>

#include "app/devices/list/ListLog.h"
#include "app/devices/list/ListedDevices.h"
#include "platform/vbrt/Runtime.h"

namespace izorv::devices {

namespace {

const QString kBadValue = QStringLiteral("Chybně zadaná hodnota pro výběr.");
const QString kBadConvention = QStringLiteral("Údaj obsahuje nepovolené konvence.");

// The devices with supplier (A), manufacturer (B) and service organisation (C) names. The outer
// joins keep devices that have none of them.
const QString kFrom = QStringLiteral(
    "(((zarizeni left outer join c_organ A on zarizeni.dodavatel = A.id) left outer join c_organ B on "
    "zarizeni.vyrobce = B.id) left outer join c_sorgan C on zarizeni.servisorg = c.id)");

// A refusal thrown out of the compilation of one box.
struct Refusal {
  // Which refusal occurred; message is the text reported for the box.
  SelectionQuery::Status status;
  QString message;
};

bool isTextKind(BoxKind k) { return k == BoxKind::Text || k == BoxKind::DigitsText; }

// The typed item as the value bound for the column: text as typed, whole numbers as numbers.
vb::Variant itemValue(BoxKind kind, const QString& item) {
  // Text kinds bind the item as typed. Other kinds need a whole number in the 32-bit range: "12"
  // binds 12, while "3000000000" and "abc" are refused.
  if (isTextKind(kind)) return vb::Variant(item);
  bool ok = false;
  const qlonglong n = item.toLongLong(&ok);
  if (!ok || n < INT32_MIN || n > INT32_MAX) throw Refusal{SelectionQuery::BadValue, kBadValue};
  return vb::Variant(int32_t(n));
}

// An amount as typed: a decimal comma (or a full stop) and digits.
vb::Variant amountValue(const QString& typed) {
  QString t = typed.trimmed();
  // A full stop is taken as the decimal comma only when no comma was typed. "1 234.5" becomes
  // "1234,5" once the spaces and no-break spaces are removed, and is then checked and converted by
  // the runtime.
  if (!t.contains(QLatin1Char(','))) t.replace(QLatin1Char('.'), QLatin1Char(','));
  t.remove(QChar(0x00A0));
  t.remove(QLatin1Char(' '));
  const vb::Variant v(t);
  if (t.isEmpty() || !vb::IsNumeric(v)) throw Refusal{SelectionQuery::BadValue, kBadValue};
  return vb::Variant(vb::CDbl(v));
}

// A typed pattern for LIKE with "\" as its escape character: "%" stays the wildcard, "_" and
// the escape character itself match only themselves.
QString likeLiteralUnderscores(const QString& item) {
  QString out;
  out.reserve(item.size() + 4);
  // Escapes only "\" and "_", so "a_b\c%" becomes "a\_b\\c%" and "%" stays the wildcard.
  for (const QChar c : item) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('_')) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

// The column reference of a comparison; text columns compare in Czech order without regard
// to case, as the register's texts are typed in any case.
QString compared(const QString& column, BoxKind kind) {
  return isTextKind(kind) ? column + QStringLiteral(" COLLATE CZ") : column;
}

// A range item ("a*b", "*b", "a*"); two or more stars are refused.
SqlCondition rangeCondition(const QString& column, BoxKind kind, const QString& item) {
  const QString col = compared(QStringLiteral("Zarizeni.") + column, kind);
  const qsizetype star = item.indexOf(QLatin1Char('*'));
  // The star count is checked before the position is used. "a**b" and "a*b*c" are refused with the
  // convention message.
  if (item.count(QLatin1Char('*')) != 1) throw Refusal{SelectionQuery::BadConvention, kBadConvention};
  // "*b" binds the upper end only, "a*" the lower end only, and "a*b" both ends, with the lower
  // end first, as the placeholders appear.
  if (star == 0) return {col + QStringLiteral("<=?"), {itemValue(kind, item.mid(1))}};
  if (star == item.size() - 1) return {col + QStringLiteral(">=?"), {itemValue(kind, item.left(star))}};
  return {QStringLiteral("(") + col + QStringLiteral(">=? AND ") + col + QStringLiteral("<=?)"),
          {itemValue(kind, item.left(star)), itemValue(kind, item.mid(star + 1))}};
}

// A box of the generic rules: "*", "_", or alternatives of values, patterns and ranges.
SqlCondition genericCondition(const SelectionBoxValue& box) {
  // The column comes from the box name without its three-letter prefix, lowercased: "ftbNazev"
  // gives "ZARIZENI.nazev".
  const QString column = QStringLiteral("ZARIZENI.") + box.name.mid(3).toLower();
  const QString v = box.value.trimmed();
  const bool text = isTextKind(box.kind);
  // "*" means the field is filled: not blank (text) or not 0 (numbers), and not Null. "_" below
  // means the opposite.
  if (v == QLatin1String("*"))
    return {QStringLiteral(" AND (") + column + (text ? QStringLiteral(" <>'' and ") : QStringLiteral(" <> 0 and ")) +
                column + QStringLiteral(" is not null )"),
            {}};
  if (v == QLatin1String("_"))
    return {QStringLiteral(" AND (") + column + (text ? QStringLiteral(" = '' or ") : QStringLiteral(" = 0 or ")) +
                column + QStringLiteral(" is null )"),
            {}};

  QStringList alternatives;  // pattern and range terms
  QList<vb::Variant> alternativeValues;
  QStringList placeholders;  // the value list
  QList<vb::Variant> listValues;
  for (const QString& part : v.split(QLatin1Char('|'))) {
    const QString item = part.trimmed();
    // An empty alternative ends the list: in "A||B" only A is used.
    if (item.isEmpty()) break;
    // Any star makes the item a range, even one holding "%", and its ends are read with the box's
    // kind.
    if (item.contains(QLatin1Char('*'))) {
      const SqlCondition r = rangeCondition(box.name.mid(3).toLower(), box.kind, item);
      alternatives << r.sql;
      alternativeValues += r.values;
    } else if (item.contains(QLatin1Char('%')) && box.kind == BoxKind::Text) {
      // "%" is the pattern's only wildcard: an underscore typed in a name is that character.
      alternatives << column + QStringLiteral(" like (?) ESCAPE '\\'");
      alternativeValues << vb::Variant(likeLiteralUnderscores(item));
    } else {
      placeholders << QStringLiteral("?");
      listValues << itemValue(box.kind, item);
    }
  }
  // Pattern and range terms are ORed, and wrapped in parentheses when there are two or more. Plain
  // values collect into one IN list.
  QString o = alternatives.join(QStringLiteral(" or "));
  if (alternatives.size() >= 2) o = QStringLiteral("(") + o + QStringLiteral(")");
  const QString l = placeholders.isEmpty() ? QString()
                                           : compared(column, box.kind) + QStringLiteral(" in (") +
                                                 placeholders.join(QLatin1Char(',')) + QStringLiteral(")");
  SqlCondition f;
  if (!o.isEmpty() && !l.isEmpty())
    f.sql = QStringLiteral(" AND (") + o + QStringLiteral(" or ") + l + QStringLiteral(")");
  else if (!o.isEmpty())
    f.sql = QStringLiteral(" AND ") + o;
  else if (!l.isEmpty())
    f.sql = QStringLiteral(" AND ") + l;
  // The values follow the order of the placeholders in the SQL: alternatives first, then the list.
  // For "A%|B*D|X" on Nazev the bindings are "A%", "B", "D", "X".
  f.values = alternativeValues + listValues;
  return f;
}

// A date range: the dates compared as eight digits (year, month, day).
SqlCondition dateRange(const QString& prefix, const QString& column, const QDate& from, const QDate& to) {
  // Both the column and the bound values are eight-digit texts, so they compare in date order. For
  // example 5 March 2021 binds "20210305".
  const QString x = QStringLiteral("format(") + prefix + column + QStringLiteral(",'yyyymmdd')");
  auto digits = [](const QDate& d) { return vb::Variant(d.toString(QStringLiteral("yyyyMMdd"))); };
  // Either end may be missing; with neither there is no condition, and the caller then adds no
  // join.
  if (from.isValid() && to.isValid())
    return {QStringLiteral(" AND ") + x + QStringLiteral(" >= ? AND ") + x + QStringLiteral(" <= ?"),
            {digits(from), digits(to)}};
  if (from.isValid()) return {QStringLiteral(" AND ") + x + QStringLiteral(" >= ?"), {digits(from)}};
  if (to.isValid()) return {QStringLiteral(" AND ") + x + QStringLiteral(" <= ?"), {digits(to)}};
  return {};
}

SqlCondition amountRange(const QString& column, const QString& from, const QString& to) {
  // An end that is only blanks counts as not typed. A typed end that is not a number throws the
  // refusal out of amountValue.
  const bool a = !from.trimmed().isEmpty();
  const bool b = !to.trimmed().isEmpty();
  if (a && b)
    return {QStringLiteral(" AND ") + column + QStringLiteral(" >= ? and ") + column + QStringLiteral(" <= ?"),
            {amountValue(from), amountValue(to)}};
  if (a) return {QStringLiteral(" AND ") + column + QStringLiteral(" >= ?"), {amountValue(from)}};
  if (b) return {QStringLiteral(" AND ") + column + QStringLiteral(" <= ?"), {amountValue(to)}};
  return {};
}

// The service type of a type box: the first letter of its name, "S" in place of "P".
vb::Variant typeLetter(const QString& name) {
  // Only the first letter counts: "Revize" binds "R". An upper-case "P" binds "S", while a
  // lower-case "p" stays as it is.
  QString c = name.trimmed().left(1);
  if (c == QLatin1String("P")) c = QStringLiteral("S");
  return vb::Variant(c);
}

}  // namespace

const QList<SelectionBoxDef>& SelectionBoxes() {
  using K = BoxKind;
  // Each "Do:" box has kind None. It is never compiled on its own; its From box reads it through
  // the partner name.
  static const QList<SelectionBoxDef> boxes = {
      {"ftbNazev", "Název", K::Text, nullptr, false},
      {"ftbKateg", "Kategorie", K::Text, nullptr, false},
      {"ftbServisOrg", "Org. umístění", K::Number, nullptr, false},
      {"ftbZprovozneniOd", "Zprovozněno", K::DateFrom, "ftbZprovozneniDo", true},
      {"ftbZprovozneniDo", "Do:", K::None, nullptr, true},
      {"ftbInvCis", "Id. číslo", K::Text, nullptr, false},
      {"ftbUmisteni", "Umístění", K::Text, nullptr, false},
      {"ftbPlanOd", "Plán údržby", K::DateFrom, "ftbPlanDo", true},
      {"ftbPlanDo", "Do:", K::None, nullptr, true},
      {"ftbVyrobce", "Výrobce", K::Number, nullptr, false},
      {"ftbServisOd", "Údržba", K::DateFrom, "ftbServisDo", true},
      {"ftbServisDo", "Do:", K::None, nullptr, true},
      {"ftbDodavatel", "Dodavatel", K::Number, nullptr, false},
      {"ftbDVyrazeniOd", "Vyřazeno", K::DateFrom, "ftbDVyrazeniDo", true},
      {"ftbDVyrazeniDo", "Do:", K::None, nullptr, true},
      {"ftbPCOd", "Poř.cena", K::AmountFrom, "ftbPCDo", false},
      {"ftbPCDo", "Do:", K::None, nullptr, false},
      {"ftbCenaServisuOd", "Cena údržby", K::AmountFrom, "ftbCenaServisuDo", false},
      {"ftbCenaServisuDo", "Do:", K::None, nullptr, false},
      {"ftbSkupina", "Skupina", K::Text, nullptr, false},
      {"ftbVC", "Výrobní číslo", K::Text, nullptr, false},
      {"ftbTyp", "Typ", K::Text, nullptr, false},
      {"ftbRokVyroby", "Rok výroby", K::DigitsText, nullptr, false},
      {"ftbTypP", "Typ:", K::Text, nullptr, false},
      {"ftbTypU", "Typ:", K::Text, nullptr, false},
      {"ftbTrida", "Třída", K::Text, nullptr, false},
      {"ftbPodminky", "Podmínky provozu", K::Text, nullptr, false},
      {"ftbDExspirOd", "Použitelnost", K::DateFrom, "ftbDexspirDo", true},
      {"ftbDexspirDo", "Do:", K::None, nullptr, true},
      {"ftbSekce", "Sekce", K::None, nullptr, false},
      {"ftbZarazeniOd", "Zařazeno        Od:", K::DateFrom, "ftbZarazeniDo", true},
      {"ftbZarazeniDo", "Do:", K::None, nullptr, true},
      {"ftbPorizeniOd", "Pořízeno         Od:", K::DateFrom, "ftbPorizeniDo", true},
      {"ftbPorizeniDo", "Do:", K::None, nullptr, true},
  };
  return boxes;
}

const QList<RequirementLetter>& SelectionRequirementLetters() {
  static const QList<RequirementLetter> letters = {
      {QLatin1Char('S'), "Vyžaduje servisní prohlídku"},  {QLatin1Char('R'), "Vyžaduje revizi"},
      {QLatin1Char('T'), "Vyžaduje technickou kontrolu"}, {QLatin1Char('K'), "Vyžaduje kalibraci"},
      {QLatin1Char('M'), "Vyžaduje měření stálosti"},     {QLatin1Char('I'), "Vyžaduje Instruktáž"},
      {QLatin1Char('P'), "Vyžaduje prohlášení o shodě"},  {QLatin1Char('N'), "Vyžaduje evidenci nežádoucích příhod"},
  };
  return letters;
}

const QString& DeviceListSelect() {
  // The FROM clause is the same join as kFrom, with no condition; callers append their own.
  static const QString select = QStringLiteral(
      "SELECT Zarizeni.*, A.Nazev as DodNazev , B.nazev as VyrNazev, C.Nazev as SerNazev FROM (((zarizeni left "
      "outer join c_organ A on zarizeni.dodavatel = A.id) left outer join c_organ B on zarizeni.vyrobce = B.id) "
      "left outer join c_sorgan C on zarizeni.servisorg = c.id) ");
  return select;
}

QString SelectionSelect(bool joinServisy, bool joinPlany) {
  // Each further join wraps the joins before it in parentheses.
  QString from = kFrom;
  if (joinServisy)
    from = QStringLiteral("(") + from + QStringLiteral(" inner join Servisy ON Servisy.Id_z = Zarizeni.Id)");
  if (joinPlany) from = QStringLiteral("(") + from + QStringLiteral(" inner join Plany ON Plany.Id_z = Zarizeni.Id)");
  // DISTINCT is used only when a join to Servisy or Plany can repeat a device once per service or
  // plan row. Those inner joins also leave out devices with no such rows.
  return QStringLiteral("SELECT ") + ((joinServisy || joinPlany) ? QStringLiteral("DISTINCT ") : QString()) +
         QStringLiteral("Zarizeni.*,A.Nazev as DodNazev ,B.nazev as VyrNazev,C.Nazev as SerNazev FROM ") + from +
         QLatin1Char(' ');
}

SqlCondition SelectionQuery::statement(int section) const {
  SqlCondition s;
  // With no section the always-true comparison still gives a WHERE, so the conditions, which all
  // begin with " AND ", can follow it.
  s.sql = select + (section != 0 ? QStringLiteral(" WHERE Zarizeni.Sekce = ") + QString::number(section)
                                 : QStringLiteral(" WHERE Zarizeni.Sekce = Zarizeni.Sekce "));
  s += where;
  return s;
}

SelectionQuery CompileSelection(const QList<SelectionBoxValue>& boxes) {
  SelectionQuery q;
  auto find = [&boxes](const char* name) -> const SelectionBoxValue* {
    for (const SelectionBoxValue& b : boxes)
      if (b.name == QLatin1String(name)) return &b;
    return nullptr;
  };

  // Forbidden pairs in any box, typed into a range end or not.
  static const char* const kPairs[] = {",,", "..", "**", "%%", "__"};
  // Runs over all boxes, "Do:" boxes and the section included, before anything is compiled. The
  // first box in list order with a forbidden pair is reported.
  for (const SelectionBoxValue& b : boxes) {
    if (b.value.trimmed().isEmpty()) continue;
    for (const char* pair : kPairs) {
      if (b.value.contains(QLatin1String(pair))) {
        q.status = SelectionQuery::ForbiddenPair;
        q.box = b.name;
        q.message = QStringLiteral("Údaj obsahuje nepovolený výraz: ") + QLatin1String(pair);
        return q;
      }
    }
  }

  bool joinServisy = false;
  bool joinPlany = false;
  for (const SelectionBoxValue& b : boxes) {
    // Partner boxes are skipped here because their From box consumes them.
    if (b.kind == BoxKind::None) continue;
    try {
      SqlCondition f;
      const QString& n = b.name;
      const SelectionBoxDef* def = nullptr;
      for (const SelectionBoxDef& d : SelectionBoxes())
        if (n == QLatin1String(d.name)) def = &d;
      if (b.kind == BoxKind::DateFrom && def && def->partner) {
        const SelectionBoxValue* to = find(def->partner);
        const QDate toDate = to ? to->date : QDate();
        QString prefix = QStringLiteral("ZARIZENI.");
        // Drops the "ftb" prefix and the two-letter "Od": "ftbPorizeniOd" (13 characters) gives
        // mid(3, 8) = "Porizeni", which the else branch below turns into "dporizeni".
        QString column = n.mid(3, n.size() - 5);  // "ftbPorizeniOd" -> "Porizeni"
        if (n == QLatin1String("ftbPlanOd")) {
          prefix = QStringLiteral("PLANY.");
          column = QStringLiteral("DPlan");
        } else if (n == QLatin1String("ftbServisOd")) {
          prefix = QStringLiteral("SERVISY.");
          column = QStringLiteral("datum");
        } else if (n == QLatin1String("ftbDVyrazeniOd")) {
          column = QStringLiteral("DVyrazeni");
        } else if (n == QLatin1String("ftbDExspirOd")) {
          column = QStringLiteral("DExspir");
        } else {
          column = QStringLiteral("d") + column.toLower();
        }
        f = dateRange(prefix, column, b.date, toDate);
        // A join is requested only when its table really carries a condition. Otherwise the query
        // would drop devices without services or plans for nothing.
        if (!f.isEmpty()) {
          if (prefix == QLatin1String("PLANY.")) joinPlany = true;
          if (prefix == QLatin1String("SERVISY.")) joinServisy = true;
        }
      } else if (b.kind == BoxKind::AmountFrom && def && def->partner) {
        const SelectionBoxValue* to = find(def->partner);
        const bool servis = n == QLatin1String("ftbCenaServisuOd");
        f = amountRange(servis ? QStringLiteral("SERVISY.cena") : QStringLiteral("ZARIZENI.pc"), b.value,
                        to ? to->value : QString());
        // The device's own price needs no join; only the service price does.
        if (servis && !f.isEmpty()) joinServisy = true;
      } else if (n == QLatin1String("ftbSekce")) {
        if (!b.value.trimmed().isEmpty())
          f = {QStringLiteral(" AND Zarizeni.Sekce = ?"), {itemValue(BoxKind::Number, b.value.trimmed())}};
      } else if (n == QLatin1String("ftbTypP") || n == QLatin1String("ftbTypU")) {
        if (!b.value.trimmed().isEmpty()) {
          const bool plan = n == QLatin1String("ftbTypP");
          f = {plan ? QStringLiteral(" AND PLANY.Typ = ?") : QStringLiteral(" AND SERVISY.Typ = ?"),
               {typeLetter(b.value)}};
          (plan ? joinPlany : joinServisy) = true;
        }
      } else if (n == QLatin1String("ftbPodminky")) {
        // Each letter must be one of the eight requirement letters, upper-cased first. Any one of
        // them present matches: "rk" gives two LIKE terms ORed, bound "%R%" and "%K%".
        const QString letters = b.value.trimmed().toUpper();
        if (!letters.isEmpty()) {
          QStringList terms;
          for (const QChar c : letters) {
            if (!QStringLiteral("RTKMPSIN").contains(c)) throw Refusal{SelectionQuery::BadValue, kBadValue};
            terms << QStringLiteral("ZARIZENI.Pozadavky like ?");
            f.values << vb::Variant(QStringLiteral("%") + c + QStringLiteral("%"));
          }
          f.sql = QStringLiteral(" AND (") + terms.join(QStringLiteral(" or ")) + QStringLiteral(")");
        }
      } else if (!b.value.trimmed().isEmpty()) {
        f = genericCondition(b);
      }
      // Empty conditions leave the collected SQL unchanged; the others append their SQL and values
      // in box order.
      q.where += f;
    } catch (const Refusal& r) {
      q.status = r.status;
      q.box = b.name;
      q.message = r.message;
      // The partial conditions are dropped, so a refused query carries none; select also stays
      // unset.
      q.where = {};
      return q;
    } catch (const vb::RuntimeError& e) {
      // A typed value the runtime cannot convert is a wrong value like any other.
      qCDebug(lcList) << "a typed value was not converted:" << vb::describe(e);
      q.status = SelectionQuery::BadValue;
      q.box = b.name;
      q.message = kBadValue;
      q.where = {};
      return q;
    }
  }
  // The FROM clause is built after all boxes, because any box may ask for a join.
  q.select = SelectionSelect(joinServisy, joinPlany);
  return q;
}

}  // namespace izorv::devices
