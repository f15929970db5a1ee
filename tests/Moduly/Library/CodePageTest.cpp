/*
 * Tests the translation between Windows-1250 and code page 852 text. TranslateBytes maps each byte
 * through a 256-entry table. TranslateString takes each character's ANSI byte, looks it up and
 * returns ANSI text, so its results are checked as bytes through toAnsi. The tables are probed
 * entry by entry and in both directions. A table passed as a Variant array must give the same
 * results as the built-in one, and must raise runtime error numbers, read with errorNumberOf, when
 * its bounds or element type don't fit.
 */
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

#include <functional>

#include "Moduly/Library/CodePage.h"
#include "platform/vbrt/RuntimeError.h"
#include "tests/support/QtPrinters.h"

using namespace tamb::codepage;

namespace {

using testenv::errorNumberOf;

// The cast keeps each value's bit pattern, so values from 0x80 up land in the array unchanged even
// though char may be signed.
QByteArray bytes(std::initializer_list<uint8_t> list) {
  QByteArray b;
  for (uint8_t x : list) b.append(static_cast<char>(x));
  return b;
}

// Gives the one-character text whose ANSI byte is b, so the string path can be fed the same single
// bytes as TranslateBytes.
QString charOfAnsi(uint8_t b) { return QString(ansiChar(b)); }

// Czech letters with their Windows-1250 and code page 852 bytes.
struct Letter {
  const char16_t* letter;
  uint8_t win1250;
  uint8_t cp852;
};
// Thirty entries, the lowercase letters first and then the uppercase ones.
constexpr Letter kLetters[] = {
    {u"á", 0xE1, 0xA0}, {u"č", 0xE8, 0x9F}, {u"ď", 0xEF, 0xD4}, {u"é", 0xE9, 0x82}, {u"ě", 0xEC, 0xD8},
    {u"í", 0xED, 0xA1}, {u"ň", 0xF2, 0xE5}, {u"ó", 0xF3, 0xA2}, {u"ř", 0xF8, 0xFD}, {u"š", 0x9A, 0xE7},
    {u"ť", 0x9D, 0x9C}, {u"ú", 0xFA, 0xA3}, {u"ů", 0xF9, 0x85}, {u"ý", 0xFD, 0xEC}, {u"ž", 0x9E, 0xA7},
    {u"Á", 0xC1, 0xB5}, {u"Č", 0xC8, 0xAC}, {u"Ď", 0xCF, 0xD2}, {u"É", 0xC9, 0x90}, {u"Ě", 0xCC, 0xB7},
    {u"Í", 0xCD, 0xD6}, {u"Ň", 0xD2, 0xD5}, {u"Ó", 0xD3, 0xE0}, {u"Ř", 0xD8, 0xFC}, {u"Š", 0x8A, 0xE6},
    {u"Ť", 0x8D, 0x9B}, {u"Ú", 0xDA, 0xE9}, {u"Ů", 0xD9, 0xDE}, {u"Ý", 0xDD, 0xED}, {u"Ž", 0x8E, 0xA6},
};

}  // namespace

// Three checks per letter: its ANSI byte is the Windows-1250 column, translating gives the cp852
// byte, and the reverse table restores the letter.
TEST(CodePage, CzechLettersTranslateToTheirCp852BytesAndBack) {
  for (const Letter& l : kLetters) {
    const QString letter = QString::fromUtf16(l.letter);
    EXPECT_EQ(toAnsi(letter), bytes({l.win1250})) << letter.toStdString();
    const QString dos = TranslateString(letter, win1250ToLat2Table());
    EXPECT_EQ(toAnsi(dos), bytes({l.cp852})) << letter.toStdString();
    EXPECT_EQ(TranslateString(dos, lat2ToWin1250Table()), letter);
  }
}

// The reverse table turns byte 0x20 into 0xA0, so a round trip is not the identity: the expected
// text has each space replaced by U+00A0.
TEST(CodePage, SentenceRoundTripTurnsSpacesIntoNoBreakSpaces) {
  const QString text = QStringLiteral("Příliš žluťoučký kůň");
  const QString dos = TranslateString(text, win1250ToLat2Table());
  EXPECT_EQ(toAnsi(dos), bytes({'P',  0xFD, 0xA1, 'l',  'i', 0xE7, ' ', 0xA7, 'l',  'u',
                                0x9C, 'o',  'u',  0x9F, 'k', 0xEC, ' ', 'k',  0x85, 0xE5}));
  QString back = text;
  back.replace(QLatin1Char(' '), QChar(0x00A0));
  EXPECT_EQ(TranslateString(dos, lat2ToWin1250Table()), back);
}

// Each pair goes through both TranslateBytes and TranslateString, so the byte path and the text
// path must agree.
TEST(CodePage, SpecialBytesFromWin1250) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {0x80, 0x7F}, {0x84, 0x7F}, {0x96, 0x7F}, {0x99, 0x7F}, {0xA9, 0x7F}, {0xB6, 0x7F},  // lacking in 852
      {0x97, 0xC4}, {0xA0, 0x20}, {0xB7, 0xFA},  // em dash, no-break space, middle dot
      {0xB1, 0xB1}, {0xFF, 0xFF},                // plus-minus and dot above pass unchanged
  };
  for (auto [from, to] : cases) {
    EXPECT_EQ(TranslateBytes(bytes({from}), win1250ToLat2Table()), bytes({to})) << int(from);
    EXPECT_EQ(TranslateString(charOfAnsi(from), win1250ToLat2Table()), charOfAnsi(to)) << int(from);
  }
}

// Byte 0x20 itself becomes 0xA0, while several other bytes come back as a plain 0x20.
TEST(CodePage, SpecialBytesFromCp852) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {0x20, 0xA0}, {0xC4, 0x97}, {0xFA, 0xB7}, {0xFF, 0x20}, {0xC9, 0x20}, {0xB0, 0x20}, {0xFE, 0x20}, {0xDB, 0x20},
  };
  for (auto [from, to] : cases)
    EXPECT_EQ(TranslateBytes(bytes({from}), lat2ToWin1250Table()), bytes({to})) << int(from);
}

// Collects, in ascending order, the forward-table indices whose entry is 0x7F and compares them
// with the listed bytes.
TEST(CodePage, ExactlyTheBytesCp852LacksBecome7F) {
  const QList<int> lacking = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8B, 0x90, 0x91,
                              0x92, 0x93, 0x94, 0x95, 0x96, 0x98, 0x99, 0x9B, 0xA6, 0xA9, 0xAE, 0xB5, 0xB6};
  QList<int> found;
  for (int b = 0; b < 256; ++b)
    if (win1250ToLat2Table()[b] == 0x7F) found.append(b);
  EXPECT_EQ(found, lacking);
}

// A zero entry fails, so each byte from 0x80 up must translate to something other than byte 0.
TEST(CodePage, EveryUpperCp852ByteIsTranslated) {
  for (int b = 0x80; b < 256; ++b) EXPECT_NE(lat2ToWin1250Table()[b], 0) << b;
}

// The space is left out because the reverse table maps it to 0xA0. The last check runs the same
// bytes through the text path.
TEST(CodePage, LowerBytesOtherThanTheSpacePassBothWays) {
  QByteArray low;
  for (int b = 0; b < 128; ++b)
    if (b != 0x20) low.append(static_cast<char>(b));
  EXPECT_EQ(TranslateBytes(low, win1250ToLat2Table()), low);
  EXPECT_EQ(TranslateBytes(low, lat2ToWin1250Table()), low);
  EXPECT_EQ(TranslateString(fromAnsi(low), lat2ToWin1250Table()), fromAnsi(low));
}

TEST(CodePage, EmptyTextAndUnrepresentableCharacters) {
  EXPECT_EQ(TranslateString(QString(), win1250ToLat2Table()), QString());
  // Omega has no Windows-1250 code: it counts as the question mark.
  EXPECT_EQ(TranslateString(QStringLiteral("aΩb"), win1250ToLat2Table()), QStringLiteral("a?b"));
  EXPECT_EQ(toAnsi(QStringLiteral("Ω")), QByteArray("?"));
}

// The other tests compare results through toAnsi, which holds only if fromAnsi and toAnsi keep all
// 256 bytes.
TEST(CodePage, EveryAnsiByteSurvivesTheTextRoundTrip) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  EXPECT_EQ(toAnsi(fromAnsi(all)), all);
}

TEST(CodePage, VariantTableGivesTheSameResult) {
  const vb::Variant table = tableAsVariant(win1250ToLat2Table());
  EXPECT_EQ(table.varType(), vb::vbArray + vb::vbByte);
  EXPECT_EQ(table.lowerBound(), 0);
  EXPECT_EQ(table.upperBound(), 255);
  const QString text = QStringLiteral("Žluťoučký kůň — 5 €");
  EXPECT_EQ(TranslateString(text, table), TranslateString(text, win1250ToLat2Table()));
}

TEST(CodePage, VariantTableErrors) {
  // A table shorter than 256 entries: a character beyond its end is out of range.
  vb::VariantArray shortItems(128, vb::Variant::Byte(0));
  const vb::Variant shortTable = vb::Variant::Array(shortItems, vb::vbByte, 0);
  // These letters have ANSI bytes below 128, so the 128-entry table covers them.
  EXPECT_EQ(TranslateString(QStringLiteral("abc"), shortTable), QStringLiteral("abc"));
  EXPECT_EQ(errorNumberOf([&] { TranslateString(QStringLiteral("č"), shortTable); }), vb::errSubscriptOutOfRange);
  // A table starting at 1: the character with code 0 has no entry.
  const vb::Variant fromOne = vb::Variant::Array(shortItems, vb::vbByte, 1);
  EXPECT_EQ(errorNumberOf([&] { TranslateString(QString(QChar(0)), fromOne); }), vb::errSubscriptOutOfRange);
  EXPECT_EQ(errorNumberOf([&] { TranslateString(QStringLiteral("a"), vb::Variant(QStringLiteral("x"))); }),
            vb::errTypeMismatch);
  // The bounds fit, but 300 does not fit in a byte.
  vb::VariantArray big(256, vb::Variant(int32_t(300)));
  EXPECT_EQ(errorNumberOf([&] { TranslateString(QStringLiteral("a"), vb::Variant::Array(big)); }), vb::errOverflow);
}
