/*
 * Adds SQL functions val, str, format and like, plus a collation "CZ", to a SQLite connection,
 * computing them with the runtime's Val, Str and Format and a LIKE matcher that ignores case. Each
 * function runs inside guarded, so any exception becomes the statement's error rather than
 * crossing SQLite's C frames. The collation falls back to comparing code units. Texts pass in and
 * out as UTF-16 through valueText and resultText. registerSqlFunctions stops at the first
 * registration that fails and returns its code.
 */
#include "platform/db/SqlFunctions.h"

#include "platform/db/DbLog.h"
#include "platform/db/DbValue.h"
#include "platform/vbrt/Format.h"
#include "platform/vbrt/Runtime.h"

#include <sqlite3.h>
#include <QCollator>
#include <QLocale>
#include <cmath>
#include <cstdint>
#include <new>

namespace db {

namespace {

QString valueText(sqlite3_value* v) {
  const auto* p = static_cast<const char16_t*>(sqlite3_value_text16(v));
  const int bytes = sqlite3_value_bytes16(v);
  // The byte count halves to UTF-16 code units. A null pointer gives an empty string.
  return p ? QString::fromUtf16(p, bytes / 2) : QString();
}

void resultText(sqlite3_context* ctx, const QString& s) {
  // The text is copied by SQLite because the QString is a temporary of the caller.
  sqlite3_result_text16(ctx, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& s) {
  const QByteArray b = s.toUtf8();
  sqlite3_result_error(ctx, b.constData(), static_cast<int>(b.size()));
}

// Integral doubles come back as integers, so that "val(x) = 0" and column affinity behave.
void resultNumber(sqlite3_context* ctx, double d) {
  // Below 9e15 a whole double converts to int64 exactly. Example: 42.0 is returned as integer 42,
  // while 42.5, infinity and NaN stay real.
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(d));
  else
    sqlite3_result_double(ctx, d);
}

// A value as a number where it is one (numeric storage, or text that reads as a number).
bool numericValue(sqlite3_value* v, double& out) {
  // The numeric type applies numeric affinity, so the text "12" counts as the integer 12 here.
  const int t = sqlite3_value_numeric_type(v);
  if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
    out = sqlite3_value_double(v);
    return true;
  }
  return false;
}

void sqlVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      sqlite3_result_null(ctx);
      return;
    case SQLITE_INTEGER:
      sqlite3_result_int64(ctx, sqlite3_value_int64(v));
      return;
    case SQLITE_FLOAT:
      sqlite3_result_double(ctx, sqlite3_value_double(v));
      return;
    default:
      // Texts and blobs are read by the runtime's Val, and a whole result comes back as an
      // integer.
      resultNumber(ctx, vb::Val(valueText(v)));
  }
}

void sqlStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (sqlite3_value_type(v) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  double d = 0;
  // Numeric text is also formatted as a number by Str.
  if (numericValue(v, d)) {
    resultText(ctx, vb::Str(vb::Variant(d)));
    return;
  }
  resultText(ctx, vb::Str(vb::Variant(valueText(v))));
}

// format(value, pattern) with the runtime's Format. Numbers stay numbers, ISO date texts
// are dates; Null stays Null, so that a converted column keeps its missing values.
void sqlFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  if (sqlite3_value_type(v) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const QString pattern = argc > 1 ? valueText(argv[1]) : QString();
  vb::Variant value;
  double number = 0;
  const int numeric = sqlite3_value_numeric_type(v);
  if (numeric == SQLITE_INTEGER) {
    const sqlite3_int64 i = sqlite3_value_int64(v);
    // Integers that fit in 32 bits become a 32-bit Variant; larger ones become a double.
    value =
        i >= INT32_MIN && i <= INT32_MAX ? vb::Variant(static_cast<int32_t>(i)) : vb::Variant(static_cast<double>(i));
  } else if (numeric == SQLITE_FLOAT) {
    value = vb::Variant(sqlite3_value_double(v));
  } else if (parseIsoDate(valueText(v), number)) {
    value = vb::Variant::Date(number);
  } else {
    value = vb::Variant(valueText(v));
  }
  resultText(ctx, vb::Format(value, pattern));
}

void sqlLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    // Any Null argument makes the result Null, as with SQL's own LIKE.
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
      sqlite3_result_null(ctx);
      return;
    }
  }
  QChar escape;
  if (argc == 3) {
    const QString e = valueText(argv[2]);
    if (e.size() != 1) {
      resultError(ctx, QStringLiteral("ESCAPE expression must be a single character"));
      return;
    }
    escape = e.at(0);
  }
  // SQLite calls like(Y, X) for "X LIKE Y", so argv[0] is the pattern and argv[1] the text.
  sqlite3_result_int(ctx, likeMatch(valueText(argv[0]), valueText(argv[1]), escape) ? 1 : 0);
}

// No exception may pass back through SQLite's C frames: whatever a function raises becomes
// the statement's error, with the runtime's description where there is one.
template <void (*Fn)(sqlite3_context*, int, sqlite3_value**)>
void guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv) noexcept {
  try {
    Fn(ctx, argc, argv);
  } catch (const vb::RuntimeError& e) {
    resultError(ctx, e.description());
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  } catch (const std::exception& e) {
    qCWarning(lcDb) << "SQL function failed:" << vb::describe(e);
    resultError(ctx, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    qCWarning(lcDb) << "SQL function failed with an unknown exception";
    resultError(ctx, QStringLiteral("Unknown error"));
  }
}

int czechCompareUnguarded(int len1, const void* s1, int len2, const void* s2) {
  // One collator per thread is built on the first comparison and reused afterwards.
  thread_local QCollator collator = [] {
    QCollator c(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  // SQLite passes lengths in bytes; dividing by two gives UTF-16 code units.
  const QStringView a(static_cast<const char16_t*>(s1), len1 / 2);
  const QStringView b(static_cast<const char16_t*>(s2), len2 / 2);
  return collator.compare(a, b);
}

// A collation cannot report an error; should the collator fail, the texts compare by their
// code units, which still gives SQLite a consistent order.
int czechCompare(void*, int len1, const void* s1, int len2, const void* s2) noexcept {
  try {
    return czechCompareUnguarded(len1, s1, len2, s2);
  } catch (const std::exception& e) {
    qCWarning(lcDb) << "Czech collation failed:" << vb::describe(e);
  } catch (...) {
    qCWarning(lcDb) << "Czech collation failed with an unknown exception";
  }
  const QStringView a(static_cast<const char16_t*>(s1), len1 / 2);
  const QStringView b(static_cast<const char16_t*>(s2), len2 / 2);
  return a.compare(b);
}

}  // namespace

bool likeMatch(const QString& patternIn, const QString& textIn, QChar escape) {
  // Pattern, text and escape are all case-folded, so the match ignores case.
  const QString p = patternIn.toCaseFolded();
  const QString t = textIn.toCaseFolded();
  const QChar esc = escape.isNull() ? QChar() : QString(escape).toCaseFolded().at(0);
  qsizetype pi = 0, ti = 0, starP = -1, starT = 0;
  while (ti < t.size()) {
    if (pi < p.size()) {
      const QChar c = p.at(pi);
      // A % records where it sits in both pattern and text, so a later mismatch can retry it by
      // swallowing one more character.
      if (c == QLatin1Char('%') && (esc.isNull() || c != esc)) {
        starP = ++pi;
        starT = ti;
        continue;
      }
      if (c == QLatin1Char('_') && (esc.isNull() || c != esc)) {
        ++pi;
        ++ti;
        continue;
      }
      QChar lit = c;
      qsizetype next = pi + 1;
      // The escape makes the next pattern character literal. An escape at the end of the pattern
      // matches itself.
      if (!esc.isNull() && c == esc && pi + 1 < p.size()) {
        lit = p.at(pi + 1);
        next = pi + 2;
      }
      if (lit == t.at(ti)) {
        pi = next;
        ++ti;
        continue;
      }
    }
    // On a mismatch, the last % takes one more text character. Example: "a%c" against "abbc"
    // retries at text positions 2 and 3, then matches c, and returns true.
    if (starP < 0) return false;
    pi = starP;
    ti = ++starT;
  }
  while (pi < p.size() && p.at(pi) == QLatin1Char('%') && (esc.isNull() || p.at(pi) != esc)) ++pi;
  return pi == p.size();
}

int registerSqlFunctions(sqlite3* db) {
  // Deterministic functions let SQLite reuse a result for the same arguments.
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  int rc = SQLITE_OK;
  auto add = [&](const char* name, int args, void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    // After the first failure no further function is registered, and rc keeps that failure's code.
    if (rc == SQLITE_OK) rc = sqlite3_create_function_v2(db, name, args, flags, nullptr, fn, nullptr, nullptr, nullptr);
  };
  add("val", 1, guarded<sqlVal>);
  add("str", 1, guarded<sqlStr>);
  add("format", 1, guarded<sqlFormat>);
  add("format", 2, guarded<sqlFormat>);
  // Registering like with two and three arguments replaces SQLite's LIKE and LIKE … ESCAPE for
  // this connection.
  add("like", 2, guarded<sqlLike>);
  add("like", 3, guarded<sqlLike>);
  // The collation is registered for UTF-16, which is the encoding czechCompare reads its arguments
  // in.
  if (rc == SQLITE_OK) rc = sqlite3_create_collation_v2(db, "CZ", SQLITE_UTF16, nullptr, czechCompare, nullptr);
  return rc;
}

}  // namespace db
