// The SQL value conversions of SysLib: month-first Jet texts, exact error numbers, sources
// and Czech descriptions, under the Czech regional profile.
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <memory>

#include "Moduly/Library/SysLib.h"
#include "tests/Moduly/Library/LibraryTestSupport.h"
#include "tests/support/TestEnv.h"

using namespace libtest;
using tamb::SysLib;
using vb::Variant;

namespace {

// Installs the given regional profile for the lifetime of the scope. The destructor puts back the
// Czech profile rather than whichever profile was current before, so it relies on the Czech
// profile being the baseline that every other test expects.
struct ProfileScope {
  explicit ProfileScope(const vb::RegionalProfile& p) { vb::RegionalProfile::setCurrent(p); }
  ~ProfileScope() { vb::RegionalProfile::setCurrent(vb::RegionalProfile::czech()); }
};

// An object with no members of its own, used only to wrap an object reference in a Variant so that
// CSql meets a value kind with no SQL literal.
class Nothing : public vb::Object {};

}  // namespace

TEST(SysLibCSql, LiteralOfEachKind) {
  SysLib lib;
  // Each pair is a value and the exact SQL text CSql must give. Texts are wrapped in apostrophes
  // with every inner apostrophe doubled, so a text of two apostrophes becomes six. Empty and the
  // empty text both give '', while Null gives the bare word null, and booleans give 1 and 0.
  const std::pair<Variant, const char*> cases[] = {
      {Variant("O'Neil"), "'O''Neil'"},
      {Variant("''"), "''''''"},
      {Variant(""), "''"},
      {Variant(), "''"},
      {Variant::Null(), "null"},
      {Variant(true), "1"},
      {Variant(false), "0"},
      // Invariant number text without the leading blank, never a decimal comma.
      {Variant(0.5), ".5"},
      {Variant(-0.5), "-.5"},
      {Variant(1234567.25), "1234567.25"},
      {Variant(int16_t(42)), "42"},
      {Variant(int32_t(-7)), "-7"},
      {Variant(1.1f), "1.1"},
      {Variant::Currency(1234.5678), "1234.5678"},
      {Variant::CurrencyScaled(INT64_C(9223372036854775807)), "922337203685477.5807"},
      {Variant::Currency(-0.25), "-.25"},
      {Variant::Byte(255), "255"},
      {Variant::Decimal(2.5), "2.5"},
      {Variant(1e20), "1E+20"},
      {Variant(1e-5), "1E-05"},
      // Month first, the year not widened, the time dropped.
      {dateOf(2024, 3, 5), "'03/05/2024'"},
      {Variant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))), "'12/31/2024'"},
      {dateOf(999, 3, 5), "'03/05/999'"},
  };
  // The failure message shows the value through debugText, so a mismatch names the case that
  // broke.
  for (const auto& [value, sql] : cases)
    EXPECT_EQ(lib.CSql(value), QString::fromUtf8(sql)) << value.debugText().toStdString();
}

TEST(SysLibCSql, KindsWithoutLiteralRaiseTheLibraryError) {
  SysLib lib;
  // The second member is the VarType number expected inside the description. An array of mixed
  // values and an empty array of Long give different numbers, so the element type is part of what
  // is reported.
  const std::pair<Variant, int> cases[] = {
      {arrayOf({Variant(1.0), Variant("a")}), 8204},
      {Variant::Array({}, vb::vbLong), 8195},
      {Variant(std::shared_ptr<vb::Object>(std::make_shared<Nothing>())), 9},
  };
  for (const auto& [value, type] : cases) {
    // raisedBy runs the call and hands back the number, source and description of the error it
    // raised. The value is copied into the capture by name, because a structured binding cannot be
    // captured by a lambda in C++17.
    const Raised r = raisedBy([&, value = value] { lib.CSql(value); });
    // Every kind raises the same number and source; only the VarType inside the Czech description
    // differs.
    EXPECT_EQ(r.number, 10000);
    EXPECT_EQ(r.source, "Lib.CSQL");
    EXPECT_EQ(r.description, QStringLiteral("Data nelze konvertovat do SQL ( VarType=%1 )").arg(type));
  }
}

TEST(SysLibCSql, DateOutsideTheCalendarIsAnOverflow) {
  SysLib lib;
  // A serial of 1e12 days lies far past any calendar year and -1e7 far before one. CSql and
  // DateToSql must both raise overflow rather than write a text.
  EXPECT_EQ(raisedBy([&] { lib.CSql(Variant::Date(1e12)); }).number, vb::errOverflow);
  EXPECT_EQ(raisedBy([&] { lib.DateToSql(Variant::Date(-1e7)); }).number, vb::errOverflow);
}

TEST(SysLibCSql, LongTextIsQuotedInFull) {
  // Apostrophes beyond position 32767 are doubled as well (a long memo value).
  SysLib lib;
  // 40000 letters are followed by 'b'. Its two apostrophes are each doubled, so 'b' becomes five
  // characters, and the literal adds two enclosing apostrophes: 40000 + 5 + 2 = 40007.
  const QString text = QString(40000, QLatin1Char('a')) + QStringLiteral("'b'");
  const QString sql = lib.CSql(Variant(text));
  EXPECT_EQ(sql.size(), 40000 + 5 + 2);
  EXPECT_TRUE(sql.endsWith(QStringLiteral("''b'''")));
}

TEST(SysLibNumbers, SqlToNumReadsTheLeadingNumberAndRefusesAComma) {
  SysLib lib;
  // Only the leading number is read and the rest is ignored, so "12abc" gives 12 and a text with
  // no number gives 0. The blank inside " 1 000.5" is skipped, so it reads 1000.5, and the &H
  // prefix reads hexadecimal, so "&H10" is 16.
  const std::pair<const char*, double> cases[] = {
      {"12abc", 12}, {"", 0}, {"-.5", -0.5}, {" 1 000.5", 1000.5}, {"1E3", 1000}, {"abc", 0}, {"&H10", 16},
  };
  for (const auto& [text, number] : cases) EXPECT_DOUBLE_EQ(lib.SqlToNum(QString::fromUtf8(text)), number) << text;

  // A comma is refused even when blanks surround it. The description quotes the trimmed text, so "
  // 1,5 " appears as '1,5'.
  for (const char* text : {"1,5", "  1,5 ", ","}) {
    const Raised r = raisedBy([&] { lib.SqlToNum(QString::fromUtf8(text)); });
    EXPECT_EQ(r.number, 10000) << text;
    EXPECT_EQ(r.source, "SqlToNum");
    EXPECT_EQ(r.description,
              QLatin1Char('\'') + vb::Trim(QString::fromUtf8(text)) + QStringLiteral("' není sql numeric hodnota"));
  }
  // 1e400 exceeds the range of a double, so reading it must raise overflow rather than return an
  // infinite value.
  EXPECT_EQ(raisedBy([&] { lib.SqlToNum(QStringLiteral("1e400")); }).number, vb::errOverflow);
}

TEST(SysLibNumbers, NumToSqlIsTheInvariantText) {
  SysLib lib;
  // A fraction below 1 loses its leading zero, and zero itself is written as a lone 0.
  EXPECT_EQ(lib.NumToSql(0.5), ".5");
  EXPECT_EQ(lib.NumToSql(-0.5), "-.5");
  EXPECT_EQ(lib.NumToSql(0), "0");
  EXPECT_EQ(lib.NumToSql(1234567.25), "1234567.25");
}

TEST(SysLibDates, SqlToDateReadsMonthFirst) {
  SysLib lib;
  // The two-digit years put 29 in 2029 and 30 in 1930, so the century window splits between them.
  // A month of 13 or a 30 February is not refused; the excess carries forward, giving 1 January
  // 2025 and 1 March 2024.
  const std::pair<const char*, QDate> cases[] = {
      {"3/5/2024", QDate(2024, 3, 5)},
      {"03/05/2024", QDate(2024, 3, 5)},
      {"12/31/99", QDate(1999, 12, 31)},  // two-digit-year window
      {"1/1/29", QDate(2029, 1, 1)},
      {"1/1/30", QDate(1930, 1, 1)},
      {"13/01/2024", QDate(2025, 1, 1)},  // month carries into the next year
      {"02/30/2024", QDate(2024, 3, 1)},  // day carries into the next month
      {"3/5/2024 10:00", QDate(2024, 3, 5)},
      {" 3/5/2024", QDate(2024, 3, 5)},  // the blank shifts the first "/" to position 3
  };
  // Each result must be of the Date kind, not a text, and its serial must map to the expected
  // calendar day. The time in "3/5/2024 10:00" is not part of the comparison.
  for (const auto& [text, date] : cases) {
    const Variant v = lib.SqlToDate(QString::fromUtf8(text));
    EXPECT_EQ(v.varType(), vb::vbDate) << text;
    EXPECT_EQ(vb::serialToDate(v.rawDouble()), date) << text;
  }
  // An empty or all-blank text yields Null instead of raising the library error.
  EXPECT_TRUE(lib.SqlToDate(QString()).isNull());
  EXPECT_TRUE(lib.SqlToDate(QStringLiteral("   ")).isNull());
}

TEST(SysLibDates, SqlToDateRefusesOtherShapes) {
  SysLib lib;
  // ISO, two leading blanks (the text is not trimmed), one slash, an empty day, a long month.
  for (const char* text : {"2024-03-05", "  3/5/2024", "3/5", "3//2024", "123/5/2024", "3/1234/2024", "abc"}) {
    // Every refused shape raises the same number and source. The description quotes the text
    // trimmed, even though the parse itself refuses the untrimmed "  3/5/2024".
    const Raised r = raisedBy([&] { lib.SqlToDate(QString::fromUtf8(text)); });
    EXPECT_EQ(r.number, 10000) << text;
    EXPECT_EQ(r.source, "SqlToDate");
    EXPECT_EQ(r.description,
              QLatin1Char('\'') + vb::Trim(QString::fromUtf8(text)) + QStringLiteral("' není sql date hodnota"));
  }
}

TEST(SysLibDates, DateToSqlPadsTheYear) {
  SysLib lib;
  EXPECT_EQ(lib.DateToSql(dateOf(2024, 3, 5)), "03/05/2024");
  // CSql writes year 999 as 999, but DateToSql pads it to four digits.
  EXPECT_EQ(lib.DateToSql(dateOf(999, 3, 5)), "03/05/0999");
  EXPECT_EQ(lib.DateToSql(Variant(QDateTime(QDate(2026, 2, 1), QTime(10, 0)))), "02/01/2026");
  // These failures raise the runtime's own Null and type-mismatch errors, not the library error
  // 10000 that CSql uses.
  EXPECT_EQ(raisedBy([&] { lib.DateToSql(Variant::Null()); }).number, vb::errInvalidUseOfNull);
  EXPECT_EQ(raisedBy([&] { lib.DateToSql(Variant("abc")); }).number, vb::errTypeMismatch);
}

TEST(SysLibBooleans, SqlToBoolAcceptsOnlyTrueAndFalse) {
  SysLib lib;
  // Case is ignored and surrounding blanks are trimmed, but 1, the empty text and yes are refused.
  EXPECT_TRUE(lib.SqlToBool(QStringLiteral(" true ")));
  EXPECT_TRUE(lib.SqlToBool(QStringLiteral("TRUE")));
  EXPECT_FALSE(lib.SqlToBool(QStringLiteral("False")));
  for (const char* text : {"1", "", " yes "}) {
    const Raised r = raisedBy([&] { lib.SqlToBool(QString::fromUtf8(text)); });
    EXPECT_EQ(r.number, 10000) << text;
    EXPECT_EQ(r.source, "SqlToBool");
    EXPECT_EQ(r.description,
              QLatin1Char('\'') + vb::Trim(QString::fromUtf8(text)) + QStringLiteral("' není sql bool hodnota"));
  }
  // Both values come back in upper case, whatever case SqlToBool accepted.
  EXPECT_EQ(lib.BoolToSql(true), "TRUE");
  EXPECT_EQ(lib.BoolToSql(false), "FALSE");
}

TEST(SysLibVariant, SqlToVariantChoosesTheKind) {
  SysLib lib;
  // The kind is chosen from the trimmed text. When its third character is / it is read as a
  // month-first date, true or false becomes a Boolean, and a text numeric under the Czech decimal
  // comma becomes a Double. Anything else stays the trimmed text.
  const std::pair<const char*, Variant> cases[] = {
      {"03/05/2024", dateOf(2024, 3, 5)},
      {" 12/31/99 ", dateOf(1999, 12, 31)},
      {"3/5/2024", Variant("3/5/2024")},  // its third character is not "/"
      {"True", Variant(true)},
      {" false", Variant(false)},
      {"42", Variant(42.0)},
      {"1,5", Variant(1.0)},  // numeric under the decimal comma, then read up to the comma
      {"-3", Variant(-3.0)},
      {"  abc ", Variant("abc")},
      {"", Variant("")},
      {"1.5", Variant("1.5")},  // not a number under the decimal comma
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(lib.SqlToVariant(QString::fromUtf8(text)), value) << text;

  // a//bc/ has / as its third character, so it takes the date route. The error therefore names
  // SqlToDate as its source, not SqlToVariant.
  const Raised r = raisedBy([&] { lib.SqlToVariant(QStringLiteral("a//bc/")); });
  EXPECT_EQ(r.source, "SqlToDate");
  EXPECT_EQ(r.description, QStringLiteral("'a//bc/' není sql date hodnota"));
}

TEST(SysLibDates, GetSysDateFormatFollowsTheRegionalPattern) {
  SysLib lib;
  // Under the Czech profile the format is dd.mm.yyyy. The pairs below show a single d or m
  // widening to two letters, while yy and the separators stay as written.
  EXPECT_EQ(lib.GetSysDateFormat(), "dd.mm.yyyy");
  const std::pair<const char*, const char*> patterns[] = {
      {"mm/dd/yy", "mm/dd/yy"}, {"d.m.yyyy", "dd.mm.yyyy"}, {"yyyy-mm-dd", "yyyy-mm-dd"}};
  for (const auto& [pattern, expected] : patterns) {
    vb::RegionalProfile p = vb::RegionalProfile::czech();
    p.shortDatePattern = QString::fromUtf8(pattern);
    // The scope lives inside the loop, so each pattern is current only for its own check and the
    // Czech profile is back before the next one.
    ProfileScope scope(p);
    EXPECT_EQ(lib.GetSysDateFormat(), QString::fromUtf8(expected)) << pattern;
  }
}

TEST(SysLibDates, UnformatDateReadsAtTheFormatsPositions) {
  SysLib lib;
  // Each field is taken at the character positions its letters occupy in the format, and the
  // format's case does not matter, so YY reads 24 as 2024. Every failing case gives Empty rather
  // than raising.
  const std::tuple<const char*, const char*, Variant> cases[] = {
      {"05.03.2024", "dd.mm.yyyy", dateOf(2024, 3, 5)},
      {"05.03.24", "DD.MM.YY", dateOf(2024, 3, 5)},
      {"2024-03-05", "yyyy-mm-dd", dateOf(2024, 3, 5)},
      {"31.02.2024", "dd.mm.yyyy", dateOf(2024, 3, 2)},  // carries like the runtime
      {"05.03.2024", "mm.yyyy", Variant()},              // no day
      {"05.03.2024", "dd.mm", Variant()},                // no year
      {"00.03.2024", "dd.mm.yyyy", Variant()},           // the day reads as 0
      {"", "dd.mm.yyyy", Variant()},
  };
  for (const auto& [text, format, value] : cases)
    EXPECT_EQ(lib.UnformatDate(QString::fromUtf8(text), QString::fromUtf8(format)), value) << text << " " << format;
}

// The SQL number texts and the rounding are the same whatever the desktop's C-library locale.
TEST(SysLibNumbers, SameUnderTheCzechSystemLocale) {
  SysLib lib;
  // The plain results come back in the order listed, so index 0 is the negative Double and indices
  // 6 to 8 are the three Okr calls.
  const QStringList plain = testenv::expectSameUnderCzechLocale({
      {"CSql Double", [&] { return lib.CSql(Variant(-1234.0625)); }},
      {"CSql exponent", [&] { return lib.CSql(Variant(1.5e20)); }},
      {"CSql Single", [&] { return lib.CSql(Variant(0.1f)); }},
      {"NumToSql", [&] { return lib.NumToSql(0.5); }},
      {"SqlToNum", [&] { return lib.NumToSql(lib.SqlToNum(QStringLiteral("12.75e1"))); }},
      {"SqlToVariant", [&] { return lib.SqlToVariant(QStringLiteral("2.5")).debugText(); }},
      {"Okr", [&] { return lib.NumToSql(lib.Okr(2.5, 0, 1)); }},
      {"Okr tens", [&] { return lib.NumToSql(lib.Okr(1234.5678, -1, 1)); }},
      {"Okr large", [&] { return lib.NumToSql(lib.Okr(1.5e20, 0, 0)); }},
      {"CastkaSlovy", [&] { return lib.CastkaSlovy(Variant(1234.5), QStringLiteral("Kč")); }},
  });
  EXPECT_EQ(plain[0], QStringLiteral("-1234.0625"));
  // With 1 as its third argument Okr rounds 2.5 up to 3, while the birth-number test expects 2
  // from the same value with 2 as that argument.
  EXPECT_EQ(plain[6], QStringLiteral("3"));
  // A negative second argument rounds to the left of the decimal point: at -1, 1234.5678 becomes
  // 1240.
  EXPECT_EQ(plain[7], QStringLiteral("1240"));
  // 1.5e20 comes back in E notation, in the same form CSql uses for large Doubles.
  EXPECT_EQ(plain[8], QStringLiteral("1.5E+20"));
}
