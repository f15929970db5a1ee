// The rich texts of the order header and footer: a round trip through the markup, markup of
// other writers, and damaged or hostile markup.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextDocument>

#include "app/orders/RtfDocument.h"
#include "app/orders/RtfText.h"

namespace {

using namespace izorv::orders;

QString u(const char* s) { return QString::fromUtf8(s); }

// Builds a run with the flags in the order bold, italic, underline. An empty font and zero
// half-points are the defaults, and the round trip must bring them back unchanged for runs that
// set neither.
RtfRun run(const QString& text, bool b = false, bool i = false, bool ul = false, const QString& font = QString(),
           int halfPoints = 0) {
  RtfRun r;
  r.text = text;
  r.bold = b;
  r.italic = i;
  r.underline = ul;
  r.font = font;
  r.halfPoints = halfPoints;
  return r;
}

// A paragraph in one line, for the failure messages.
std::string describe(const RtfParagraph& p) {
  // The alignment is printed as its enum number, then one bracket per run. For example, a bold run
  // "a" in font X at 24 half-points becomes "[b X 24 'a']", because %1 to %3 hold the flag letters
  // or nothing.
  QString s = QString::number(int(p.align)) + QLatin1Char(':');
  for (const RtfRun& r : p.runs)
    s += QStringLiteral("[%1%2%3 %4 %5 '%6']")
             .arg(r.bold ? "b" : "", r.italic ? "i" : "", r.underline ? "u" : "", r.font)
             .arg(r.halfPoints)
             .arg(r.text);
  return s.toStdString();
}

}  // namespace

namespace izorv::orders {
// Declared in the orders namespace so gtest finds it by argument-dependent lookup. A failed
// EXPECT_EQ on paragraphs then prints them through describe instead of as raw bytes.
void PrintTo(const RtfParagraph& p, std::ostream* os) { *os << describe(p); }
}  // namespace izorv::orders

namespace {

// Left is the default because a paragraph written with no alignment control, like the \pard
// paragraph in ReadsTheMarkupOfOtherWriters, is expected to read back as Left.
RtfParagraph par(std::initializer_list<RtfRun> runs, RtfAlign align = RtfAlign::Left) {
  RtfParagraph p;
  p.align = align;
  p.runs = runs;
  return p;
}

// Each case is written to markup, checked for a telling fragment and for pure 7-bit bytes, then
// read back three ways: from bytes, from a QString, and through a QTextDocument. All three must
// give the same paragraphs.
TEST(RtfText, RoundTrip) {
  struct Case {
    const char* what;
    QList<RtfParagraph> paragraphs;
    const char* inMarkup;  // a piece the markup must hold
  } cases[] = {
      {"plain text", {par({run(QStringLiteral("Objednávka servisu"))})}, "Objedn\\'e1vka"},
      {"Czech text", {par({run(u("Příliš žluťoučký kůň úpěl ďábelské ódy"))})}, "P\\'f8\\'edli\\'9a"},
      {"bold, italic, underline",
       {par({run(QStringLiteral("a"), true), run(QStringLiteral("b"), false, true),
             run(QStringLiteral("c"), false, false, true), run(QStringLiteral("d"), true, true, true)})},
       "{\\b\\i\\ul d}"},
      {"alignments and an empty paragraph",
       {par({run(QStringLiteral("střed"))}, RtfAlign::Center), par({}, RtfAlign::Center),
        par({run(QStringLiteral("vpravo"))}, RtfAlign::Right),
        par({run(QStringLiteral("do bloku"))}, RtfAlign::Justify), par({run(QStringLiteral("vlevo"))})},
       "\\qc"},
      {"fonts and sizes",
       {par({run(QStringLiteral("A"), false, false, false, QStringLiteral("Liberation Sans"), 24),
             run(QStringLiteral("B"), false, false, false, QStringLiteral("DejaVu Serif"), 17)})},
       "{\\f1\\fs17 B}"},
      {"outside the code page", {par({run(u("€ Ω ☺"))})}, "\\'80 \\u937?"},
      {"markup characters, tab and line break", {par({run(u("a\\b{c}\td\u2028e"))})}, "a\\\\b\\{c\\}\\tab d\\line e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RtfText text;
    text.paragraphs = c.paragraphs;
    const QByteArray markup = WriteRtf(text);
    EXPECT_TRUE(markup.contains(c.inMarkup)) << markup.toStdString();
    for (char ch : markup) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "markup is 7-bit";
    const RtfText back = ParseRtf(markup);
    EXPECT_TRUE(back.readable);
    EXPECT_EQ(back.paragraphs, text.paragraphs) << markup.toStdString();
    // Held as text in the data file, and through the editor's document.
    EXPECT_EQ(ParseRtf(QString::fromLatin1(markup)).paragraphs, text.paragraphs);
    // SetRtf loads the markup into the editor's document and GetRtf writes it out again.
    // Formatting must survive that detour, not only the direct parse.
    QTextDocument doc;
    ASSERT_TRUE(SetRtf(doc, QString::fromLatin1(markup)));
    EXPECT_EQ(ParseRtf(GetRtf(doc)).paragraphs, text.paragraphs);
  }
}

TEST(RtfText, ReadsTheMarkupOfOtherWriters) {
  const QByteArray markup =
      "{\\rtf1\\ansi\\ansicpg1250\\deff0\\deflang1029{\\fonttbl{\\f0\\fswiss\\fcharset238{\\*\\fname Arial;}Arial "
      "CE;}{\\f1\\fnil\\fcharset0 Times New Roman;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator "
      "Msftedit 5.41;}\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs20 Objedn\\'e1vka\\b0\\par\r\n\\pard\\f1\\fs24 "
      "\\u8364?x\\ul y\\ulnone\\par\r\n}";
  const RtfText t = ParseRtf(markup);
  ASSERT_EQ(t.paragraphs.size(), 2);
  // The font name is the text after the skipped \*\fname group. \b0 ends the bold before \par, so
  // the paragraph holds a single bold run.
  EXPECT_EQ(t.paragraphs[0],
            par({run(u("Objednávka"), true, false, false, QStringLiteral("Arial CE"), 20)}, RtfAlign::Center));
  EXPECT_EQ(t.paragraphs[1],
            par({run(u("€x"), false, false, false, QStringLiteral("Times New Roman"), 24),
                 run(QStringLiteral("y"), false, false, true, QStringLiteral("Times New Roman"), 24)}));
  // Text that is no RTF: one paragraph per line.
  EXPECT_EQ(ParseRtf(u("řádek 1\nřádek 2")).plainText(), u("řádek 1\nřádek 2"));
}

// Bad input must come back as a result, never a crash. A bad \' escape keeps the characters that
// follow, as "xzz4" shows. Only the over-deep nesting is refused.
TEST(RtfText, DamagedAndHostileMarkupNeverBreaksTheReader) {
  struct Case {
    const char* what;
    QByteArray markup;
    bool readable;
    QString text;
  } cases[] = {
      {"unclosed group", "{\\rtf1 abc", true, "abc"},
      {"extra closing braces", "{\\rtf1 a}}}}b", true, "ab"},
      {"bad hex", "{\\rtf1 x\\'zz\\'4", true, "xzz4"},
      {"huge numbers", "{\\rtf1 \\u-99999999999999 \\fs99999999999 \\uc99999 big}", true, QString()},
      {"trailing backslash", "{\\rtf1 a\\", true, "a"},
      {"over-long control word", "{\\rtf1 \\" + QByteArray(5000, 'a') + " z}", true, "z"},
      {"nesting too deep", "{\\rtf1 " + QByteArray(100000, '{') + "x", false, QString()},
      {"empty", "", true, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RtfText t = ParseRtf(c.markup);
    EXPECT_EQ(t.readable, c.readable);
    // A null expected text means the text is not checked. That is why "empty" and "huge numbers"
    // compare only readable.
    if (c.readable && !c.text.isNull()) {
      EXPECT_EQ(t.plainText(), c.text);
    }
    QTextDocument doc;
    EXPECT_EQ(ToDocument(t, doc), c.readable);
  }
  // Too long a text is refused before it is read.
  RtfLimits small;
  small.maxBytes = 1000;
  // The input is 2008 bytes, which exceeds the 1000-byte limit, so it is refused by size alone.
  EXPECT_FALSE(ParseRtf(QByteArray("{\\rtf1 ") + QByteArray(2000, 'x') + "}", small).readable);

  // Random bytes and random mixes of markup: every one read, none slow.
  QRandomGenerator rng(20260201);
  // The alphabet holds braces, backslash, escape characters, control-word letters, digits, minus,
  // separators and two high bytes. One byte in four is fully random instead.
  const QByteArray alphabet = "{}\\'*abcfsuqlrpd0123456789- ;\r\n\x80\xf8";
  QElapsedTimer timer;
  timer.start();
  for (int n = 0; n < 3000; ++n) {
    QByteArray m = "{\\rtf1 ";
    const int len = int(rng.bounded(400));
    for (int k = 0; k < len; ++k)
      m += rng.bounded(4) == 0 ? char(rng.bounded(256)) : alphabet[int(rng.bounded(alphabet.size()))];
    const RtfText t = ParseRtf(m);
    // Whatever the reader produced is also handed to the writer, so both sides meet arbitrary run
    // contents.
    if (t.readable) WriteRtf(t);
  }
  // All 3000 inputs of up to 400 bytes must be read within 20 seconds in total.
  EXPECT_LT(timer.elapsed(), 20000);
}

}  // namespace
