#include <gtest/gtest.h>

#include <functional>

#include "Moduly/Library/CzechNumbers.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

using namespace tamb::czech;

TEST(CzechNumbers, TestUcet) {
  const std::pair<const char*, int> cases[] = {
      {"19", 0},          // 9*1 + 1*2 = 11
      {"11", 8},          // 1*1 + 1*2 = 3
      {"2000145399", 0},  // ten digits, sum 121
      {"2000145398", 8},
      {"20-00145399", 0},    // "-" skipped wherever it stands
      {"12345678901", 1},    // eleven digits
      {"19-2000145399", 1},  // the prefix continues the weights
      {"12/0100", 4},        // a bank code after "/" is refused
      {"a12345678901", 1},   // the eleventh digit is met before the letter
      {"12345678901a", 4},   // the letter is met first
      {"   ", 2},
      {"", 2},
      {"-", 0},  // no digits, sum 0
      {"  19 ", 0},
  };
  for (auto [text, code] : cases) EXPECT_EQ(TestUcet(QString::fromUtf8(text)), code) << text;
}

TEST(CzechNumbers, TestICO) {
  const std::pair<const char*, int> cases[] = {
      {"1", 0},                           // 00000001: sum 0 asks for the check digit 1
      {"25596641", 0},  {"400", 0},       // 00000400: check 10 becomes 0
      {"401", 8},       {"12345678", 8},  // computed check digit 9
      {"1234567a", 8},                    // a non-digit check character reads as 0
      {"123456789", 1}, {"12a45678", 4}, {" ", 2},
  };
  for (auto [text, code] : cases) EXPECT_EQ(TestICO(QString::fromUtf8(text)), code) << text;
}

TEST(CzechNumbers, TestRCRefusals) {
  const std::pair<const char*, int> cases[] = {
      {"", 2},
      {"    ", 2},
      {"78o101/1234", 32},  // a letter
      {"78/0101234", 32},   // "/" at position 3
      {"785215//009", 32},  // a second "/"
      {"7852150/009", 32},  // "/" at position 8
      {"78521500", 1},      // eight digits
      {"78521500091", 1},   // eleven digits
      {"781301/1234", 4},   // month 13
      {"786301/1234", 4},   // month 63
      {"780001/1234", 4},   // month 0
      {"785001/1234", 4},   // month 50
      {"780431/1234", 8},   // 31 April
      {"780400/1234", 8},   // day 0
      {"535229123", 8},     // 29 February 1953
      {"7801011234", 16},   // valid date, not divisible by 11
      {"785215/0010", 16},
  };
  for (auto [text, code] : cases) {
    QString rc = QString::fromUtf8(text);
    uint8_t sex = 7;
    QDate born(2000, 1, 1);
    EXPECT_EQ(TestRC(rc, sex, born), code) << text;
    EXPECT_EQ(rc, QString::fromUtf8(text).trimmed()) << text;  // only trimmed
    EXPECT_EQ(sex, 7) << text;
    EXPECT_EQ(born, QDate(2000, 1, 1)) << text;
  }
}

TEST(CzechNumbers, TestRCValidNumbers) {
  // The clock stands at 1 February 2026: two-digit years up to 26 are this century.
  struct Case {
    const char* text;
    const char* normal;
    int sex;
    QDate born;
  };
  const Case cases[] = {
      {"785215/0009", "785215/0009", 2, QDate(1978, 2, 15)},  // month 52: a woman born in February
      {"7852150009", "785215/0009", 2, QDate(1978, 2, 15)},
      {"  9001010007 ", "900101/0007", 1, QDate(1990, 1, 1)},
      {"525229123", "525229/123", 2, QDate(1952, 2, 29)},  // nine digits: no divisibility test
      {"525229/124", "525229/124", 2, QDate(1952, 2, 29)},
      {"250101123", "250101/123", 1, QDate(2025, 1, 1)},
      {"260201123", "260201/123", 1, QDate(2026, 2, 1)},
      {"270101123", "270101/123", 1, QDate(1927, 1, 1)},  // never after the current year
  };
  for (const Case& c : cases) {
    QString rc = QString::fromUtf8(c.text);
    uint8_t sex = 0;
    QDate born;
    EXPECT_EQ(TestRC(rc, sex, born), 0) << c.text;
    EXPECT_EQ(rc, QString::fromUtf8(c.normal));
    EXPECT_EQ(sex, c.sex) << c.text;
    EXPECT_EQ(born, c.born) << c.text;
  }
  QString rc = QStringLiteral("7852150009");
  EXPECT_EQ(TestRC(rc), 0);
  EXPECT_EQ(rc, QStringLiteral("785215/0009"));
}

TEST(CzechNumbers, TestRCCenturyFollowsTheClock) {
  testenv::ClockAt at(QDateTime(QDate(2000, 6, 1), QTime(12, 0)));
  const std::pair<const char*, QDate> cases[] = {
      {"000101123", QDate(2000, 1, 1)},
      {"010101123", QDate(1901, 1, 1)},
      {"995101123", QDate(1999, 1, 1)},
  };
  for (auto [text, date] : cases) {
    QString rc = QString::fromUtf8(text);
    uint8_t sex = 0;
    QDate born;
    EXPECT_EQ(TestRC(rc, sex, born), 0) << text;
    EXPECT_EQ(born, date) << text;
  }
}

TEST(CzechNumbers, CastkaSlovy) {
  struct Case {
    double amount;
    const char* currency;
    const char* words;
  };
  const Case cases[] = {
      {0, "USD", "nula USD"},
      {0.5, "Kč", "nula Kč ,50"},
      {0.05, "Kč", "nula Kč ,05"},
      {1, "USD", "jeden USD"},
      {1, "Kč", "jedna Kč"},
      {1, "usd", "jedna usd"},  // only the exact text USD makes the units masculine
      {2, "Kč", "dva Kč"},
      {15, "Kč", "patnáct Kč"},
      {21, "Kč", "dvacetjedna Kč"},
      {40, "Kč", "čtyřicet Kč"},
      {200, "Kč", "dvěstě Kč"},
      {305, "Kč", "třistapět Kč"},
      {1000, "Kč", "jedentisíc Kč"},
      {1001, "Kč", "jedentisícjedna Kč"},
      {2000, "Kč", "dvatisíce Kč"},
      {5000, "Kč", "pěttisíc Kč"},
      {1000000, "Kč", "jedenmilion Kč"},
      {3000000, "Kč", "třimiliony Kč"},
      {5000000, "Kč", "pětmilionů Kč"},
      {1000000000, "Kč", "jednamiliarda Kč"},
      {2000000000, "Kč", "dvěmiliardy Kč"},
      {1234.5, "Kč", "jedentisícdvěstětřicetčtyři Kč ,50"},
      {12.345, "Kč", "dvanáct Kč ,345"},
      {999999999999.99, "Kč",
       "devětsetdevadesátdevětmiliarddevětsetdevadesátdevětmilionůdevětsetdevadesátdevěttisíc"
       "devětsetdevadesátdevět Kč ,99"},
      {1e12, "Kč", " ???"},
      {123456789012345.0, "Kč", " ???"},
      {-5, "Kč", "mínus pět Kč"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CastkaSlovy(vb::Variant::Currency(c.amount), QString::fromUtf8(c.currency)), QString::fromUtf8(c.words))
        << c.amount;
  // A plain number is taken as an amount of money.
  EXPECT_EQ(CastkaSlovy(vb::Variant(2.5), QStringLiteral("Kč")), QStringLiteral("dva Kč ,50"));
}

namespace {

struct OkrCase {
  double number;
  int16_t decimals;
  uint8_t mode;
  double result;
};

const OkrCase kOkrCases[] = {
    {2.5, 0, 0, 3},
    {2.5, 0, 1, 3},
    {2.5, 0, 2, 2},
    {-2.5, 0, 0, -3},
    {-2.5, 0, 1, -3},
    {-2.5, 0, 2, -2},
    {2.4, 0, 0, 2},
    {2.4, 0, 1, 3},
    {2.0, 0, 1, 2},
    {-2.4, 0, 1, -3},
    {1.005, 2, 0, 1.01},  // 100.99999999999999 before the 15-digit round trip
    {1.1, 2, 1, 1.1},     // 110.00000000000001 stays 110
    {1.004, 2, 0, 1.0},
    {2.675, 2, 2, 2.67},
    {1234, -2, 0, 1200},
    {1250, -2, 0, 1300},
    {1299, -2, 2, 1200},
    {1201, -2, 1, 1300},
    {2.5, 0, 7, 0},
    {2.5, 0, 3, 0},
    {1234.5678, 1, 1, 1234.6},
    {1234.5678, 1, 0, 1234.6},
    {1234.5678, -1, 1, 1240},
    {1.5e20, 0, 0, 1.5e20},
    {-1.5e20, 0, 2, -1.5e20},
    {0.000123456, 5, 1, 0.00013},
};

void expectOkrCases() {
  for (const OkrCase& c : kOkrCases)
    EXPECT_EQ(Okr(c.number, c.decimals, c.mode), c.result) << c.number << " " << c.decimals << " " << int(c.mode);
  EXPECT_EQ(Okr(2.5), 3);
}

}  // namespace

TEST(CzechNumbers, Okr) { expectOkrCases(); }

// A desktop whose C library reads numbers with a decimal comma rounds the same.
TEST(CzechNumbers, OkrUnderTheCzechSystemLocale) {
  testenv::CLocale czech("cs_CZ.UTF-8");
  ASSERT_TRUE(czech.available()) << "the cs_CZ.UTF-8 locale is missing (locale-gen cs_CZ.UTF-8)";
  expectOkrCases();
}

TEST(CzechNumbers, OkrOverflow) {
  const auto errorOf = [](const std::function<void()>& f) -> long {
    try {
      f();
    } catch (const vb::RuntimeError& e) {
      return e.number();
    }
    return 0;
  };
  EXPECT_EQ(errorOf([] { Okr(1, 400); }), vb::errOverflow);
  EXPECT_EQ(errorOf([] { Okr(1e300, 100); }), vb::errOverflow);
  EXPECT_EQ(errorOf([] { Okr(1.7976931348623157e308, 0, 2); }), vb::errOverflow);
}
