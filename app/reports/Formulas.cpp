/*
 * Turns report field values into the texts the printed reports show, and rewrites a parameterized
 * selection as readable words. Every value goes through the local helpers text, number and
 * readableValue. These treat null and empty as no value and swallow runtime conversion errors, so
 * a formula gives an empty string instead of failing. SelectionWithValues puts the condition's
 * bound values, in order, where its placeholders are, and SelectionText builds its wording on that
 * result.
 */
#include "app/reports/Formulas.h"

#include <cmath>

#include "platform/vbrt/Format.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::reports {

namespace {

// A null, empty or unconvertible value gives an empty string, so no formula throws.
QString text(const vb::Variant& v) {
  if (v.isNull() || v.isEmpty()) return QString();
  try {
    return v.toString();
  } catch (const vb::RuntimeError&) {
    return QString();
  }
}

// A whole number from a value (its text read as a number); nullopt when there is none.
bool number(const vb::Variant& v, double& out) {
  if (v.isNull() || v.isEmpty()) return false;
  try {
    if (v.isNumber()) {
      out = v.toDouble();
      return std::isfinite(out);
    }
    bool ok = false;
    // The text is trimmed and a decimal comma read as a point: " 3,5 " gives 3.5. An infinite or
    // NaN result counts as no number.
    out = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(out);
  } catch (const vb::RuntimeError&) {
    return false;
  }
}

// A value as the selection text shows it. A pattern's escapes are dropped: "\_" stands for
// the underscore the user typed.
QString readableValue(const vb::Variant& v, bool pattern) {
  if (v.isNull() || v.isEmpty()) return QStringLiteral("NULL");
  if (v.isString()) {
    QString t = v.stringRef();
    if (pattern) {
      QString typed;
      typed.reserve(t.size());
      for (qsizetype i = 0; i < t.size(); ++i) {
        // A backslash followed by another character is dropped and that character kept as typed; a
        // lone trailing backslash is kept.
        if (t[i] == QLatin1Char('\\') && i + 1 < t.size()) ++i;
        typed += t[i];
      }
      t = typed;
    }
    return QLatin1Char('\'') + t + QLatin1Char('\'');
  }
  if (v.isDate()) return QLatin1Char('\'') + vb::Format(v, QStringLiteral("dd.mm.yyyy")) + QLatin1Char('\'');
  return text(v);
}

}  // namespace

QString IdNazev(const vb::Variant& id, const vb::Variant& nazev) {
  return text(id).trimmed() + QStringLiteral("  ") + text(nazev);
}

QString OrgNazev(const vb::Variant& org, const vb::Variant& nazev) {
  return text(org).trimmed() + QStringLiteral("  ") + text(nazev);
}

QString RokPor(const vb::Variant& dPorizeni) {
  if (dPorizeni.isNull() || dPorizeni.isEmpty()) return QString();
  try {
    const QDateTime d = dPorizeni.toDateTime();
    if (!d.isValid()) return QString();
    return QStringLiteral("%1").arg(d.date().year(), 4, 10, QLatin1Char('0'));
  } catch (const vb::RuntimeError&) {
    return QString();
  }
}

QString fKodZeme(const vb::Variant& kod) {
  double n = 0;
  if (!number(kod, n) || n == 0) return QString();
  // Rounded to the nearest whole: 7.6 gives "008". Negative codes keep their sign without padding,
  // so -5 gives "-5".
  const long long k = std::llround(n);
  return k < 0 ? QString::number(k) : QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
}

QString fPremist(const vb::Variant& kod, const vb::Variant& nazev) {
  double n = 0;
  if (!number(kod, n)) return QString();
  // Unlike fKodZeme, a code of 0 is printed here as "0" followed by the blanks and the name.
  return QString::number(std::llround(n)) + QString(7, QLatin1Char(' ')) + text(nazev);
}

QString fGarance(const vb::Variant& zaruka) {
  double n = 0;
  if (!number(zaruka, n)) return QString();
  const long long m = std::llround(n);
  // The rounding comes before the zero test, so 0.4 gives empty. Negative months fall to the "
  // měsíců" form.
  if (m == 0) return QString();
  QString unit;
  if (m == 1)
    unit = QStringLiteral("  měsíc");
  else if (m >= 2 && m <= 4)
    unit = QStringLiteral("  měsíce");
  else
    unit = QStringLiteral("  měsíců");
  return QString::number(m) + unit;
}

QString SelectionWithValues(const SqlCondition& where) {
  // The selection window writes a typed pattern as "like (?) ESCAPE '\'"; it reads as
  // "like 'pattern'".
  static const QString kEscapedPattern = QStringLiteral("(?) ESCAPE '\\'");
  const QString& sql = where.sql;
  QString out;
  // next walks where.values in placeholder order. When there are fewer values than placeholders,
  // values.value gives a default Variant, which readableValue prints as NULL.
  int next = 0;
  bool quoted = false;
  for (qsizetype i = 0; i < sql.size(); ++i) {
    const QChar c = sql[i];
    // The escaped-pattern form is tested before the apostrophe toggle and only outside quotes. Its
    // whole text is replaced by one value.
    if (!quoted && QStringView(sql).mid(i).startsWith(kEscapedPattern, Qt::CaseInsensitive)) {
      out += readableValue(where.values.value(next++), true);
      i += kEscapedPattern.size() - 1;
      continue;
    }
    // Question marks inside apostrophes are literal text and are copied unchanged.
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (c != QLatin1Char('?') || quoted) {
      out += c;
      continue;
    }
    out += readableValue(where.values.value(next++), false);
  }
  // The collation the list adds to its text comparisons is no part of what the user chose.
  out.remove(QStringLiteral(" COLLATE CZ"), Qt::CaseInsensitive);
  return out;
}

QString SelectionText(int section, const QString& sectionName, const SqlCondition& where) {
  const QString filter = SelectionWithValues(where);
  if (filter.isEmpty() && section == 0) return QStringLiteral("Všechny záznamy");
  QString t;
  if (section != 0)
    t = QStringLiteral("SEKCE = ") + sectionName + QLatin1Char(' ') +
        filter.toUpper().remove(QStringLiteral("ZARIZENI."));
  else
    t = filter.mid(4).toUpper().remove(QStringLiteral("ZARIZENI."));
  t.replace(QStringLiteral(" AND "), QStringLiteral(" a "));
  t.replace(QStringLiteral(" OR "), QStringLiteral(" nebo "));
  t.replace(QStringLiteral(" LIKE "), QStringLiteral(" jako "));
  return t;
}

}  // namespace izorv::reports
