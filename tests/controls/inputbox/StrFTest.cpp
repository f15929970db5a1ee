/*
 * Checks StrF's string helpers. Nahrad replaces occurrences, with optional filters on the
 * neighbouring characters. Filter keeps the characters found in a mask. VratCast walks a string
 * part by part, keeping its position between calls. Pocet counts occurrences. Positions are
 * 1-based, and a position of 0 makes Filter and Pocet throw vb::RuntimeError.
 */
#include <gtest/gtest.h>

#include "controls/inputbox/StrF.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/support/QtPrinters.h"

namespace {

using tamb::StrF;

// One replacement case: the text, the searched string, its replacement, the characters allowed
// before (pref) and after (post) a match, and the expected result.
struct NahradCase {
  const char* text;
  const char* what;
  const char* with;
  const char* pref;
  const char* post;
  const char* expected;
};

class Nahrad : public ::testing::TestWithParam<NahradCase> {};

TEST_P(Nahrad, Replaces) {
  const NahradCase& c = GetParam();
  StrF s;
  EXPECT_EQ(s.Nahrad(QString::fromUtf8(c.text), QString::fromUtf8(c.what), QString::fromUtf8(c.with),
                     QString::fromUtf8(c.pref), QString::fromUtf8(c.post)),
            QString::fromUtf8(c.expected));
}

// With only pref given, "a,5" keeps its comma because 'a' is not a digit, while ",5" is replaced
// because nothing precedes the match. With post given, "5," is replaced because nothing follows
// the match. An empty searched string leaves the text unchanged.
INSTANTIATE_TEST_SUITE_P(StrF, Nahrad,
                         ::testing::Values(NahradCase{"''", "'", "''", "", "", "''''"},
                                           NahradCase{"O'Neil", "'", "''", "", "", "O''Neil"},
                                           // only the following neighbour counts once sPost is given
                                           NahradCase{"a,5", ",", "X", "0123456789", "0123456789", "aX5"},
                                           NahradCase{"5,a", ",", "X", "0123456789", "0123456789", "5,a"},
                                           NahradCase{"5,", ",", "X", "0123456789", "0123456789", "5X"},
                                           NahradCase{"a,5", ",", "X", "0123456789", "", "a,5"},
                                           NahradCase{",5", ",", "X", "0123456789", "", "X5"},
                                           // inserted text is not searched again; occurrences do not overlap
                                           NahradCase{"aa", "a", "aa", "", "", "aaaa"},
                                           NahradCase{"aaaa", "aa", "b", "", "", "bb"},
                                           NahradCase{"abc", "", "x", "", "", "abc"}));

// Filter keeps, in order, the characters found in the mask, so "1 234,5 Kč" gives "1234,5". The
// third argument is a 1-based start: 5 in "12-345" starts at '4' and gives "45". A start past the
// end gives an empty string, and 0 throws.
TEST(StrF, FilterKeepsTheMaskCharactersFromTheStart) {
  StrF s;
  EXPECT_EQ(s.Filter(QStringLiteral("1 234,5 Kč"), QStringLiteral("-0123456789,")), QStringLiteral("1234,5"));
  EXPECT_EQ(s.Filter(QString(), QStringLiteral("0123")), QString());
  EXPECT_EQ(s.Filter(QStringLiteral("123"), QStringLiteral("0123456789"), 9), QString());
  EXPECT_EQ(s.Filter(QStringLiteral("12-345"), QStringLiteral("0123456789"), 5), QStringLiteral("45"));
  // the start character counts only when found at or before nStart
  EXPECT_EQ(s.Filter(QStringLiteral("12-345"), QStringLiteral("0123456789"), 5, QStringLiteral("-")),
            QStringLiteral("345"));
  // Here the '-' lies at position 6, after start 2, so filtering begins at position 2 and gives
  // "23456". In the case above, the '-' at position 3 lies before start 5, and filtering begins
  // just after it with "345".
  EXPECT_EQ(s.Filter(QStringLiteral("12345-6"), QStringLiteral("0123456789"), 2, QStringLiteral("-")),
            QStringLiteral("23456"));
  EXPECT_THROW(s.Filter(QStringLiteral("1"), QStringLiteral("1"), 0), vb::RuntimeError);
}

// A call with text, separator and 1 starts a walk and returns the first part. Each later call with
// only the output argument returns the next part, and at the end it returns false and empties the
// part. A 0 in the fourth argument returns false.
TEST(StrF, VratCastSplitsPartByPart) {
  StrF s;
  QString part;
  ASSERT_TRUE(s.VratCast(part, QStringLiteral("ANO;NE;A"), QLatin1Char(';'), 1));
  EXPECT_EQ(part, QStringLiteral("ANO"));
  ASSERT_TRUE(s.VratCast(part));
  EXPECT_EQ(part, QStringLiteral("NE"));
  ASSERT_TRUE(s.VratCast(part));
  EXPECT_EQ(part, QStringLiteral("A"));
  EXPECT_FALSE(s.VratCast(part));
  EXPECT_EQ(part, QString());
  EXPECT_FALSE(s.VratCast(part, QStringLiteral("ignored"), QLatin1Char(';'), 0));

  ASSERT_TRUE(s.VratCast(part, QStringLiteral("a;;b;"), QLatin1Char(';'), 1));
  EXPECT_EQ(part, QStringLiteral("a"));
  ASSERT_TRUE(s.VratCast(part));
  EXPECT_EQ(part, QString());  // two adjacent separators
  ASSERT_TRUE(s.VratCast(part));
  EXPECT_EQ(part, QStringLiteral("b"));
  EXPECT_FALSE(s.VratCast(part));  // no empty part after a final separator

  StrF fresh;
  // The one-argument form on a StrF that never started a walk throws, so a starting call must come
  // first.
  EXPECT_THROW(fresh.VratCast(part), vb::RuntimeError);
}

// "aaaa" holds "aa" twice, not three times. The third and fourth arguments are a 1-based start and
// an end, with -1 meaning the end of the text; a start of 0 throws.
TEST(StrF, PocetCountsWithoutOverlap) {
  StrF s;
  EXPECT_EQ(s.Pocet(QStringLiteral("aaaa"), QStringLiteral("aa")), 2);
  EXPECT_EQ(s.Pocet(QStringLiteral("abcabc"), QStringLiteral("bc"), 3, -1), 1);
  // an occurrence beginning at nDo counts even when it ends after it
  EXPECT_EQ(s.Pocet(QStringLiteral("abcabc"), QStringLiteral("bc"), 1, 5), 2);
  // With end 4, the second "bc" begins at 5, past the end, so only one is counted.
  EXPECT_EQ(s.Pocet(QStringLiteral("abcabc"), QStringLiteral("bc"), 1, 4), 1);
  EXPECT_THROW(s.Pocet(QStringLiteral("a"), QStringLiteral("a"), 0, -1), vb::RuntimeError);
}

}  // namespace
