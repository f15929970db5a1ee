#pragma once
// The rich texts of the order header and footer as the data file stores them: RTF markup of
// the subset the texts use (bold, italic, underline, paragraph alignment, font, size, text
// in code page 1250 through \'xx and any character through \u). The reader is a plain
// model without widgets, so that it can be fuzzed; RtfDocument.h puts the model into a
// QTextDocument and back.
//
// Markup read from the data file may be damaged or hostile: the reader keeps to a nesting
// depth and a size, never recurses, and reads every byte once.

#include <QByteArray>
#include <QList>
#include <QString>

namespace izorv::orders {

enum class RtfAlign { Left, Right, Center, Justify };

struct RtfRun {
  QString text;  // U+2028 a line break inside the paragraph, \t a tab
  bool bold = false;
  bool italic = false;
  bool underline = false;
  QString font;        // empty: the text's default
  int halfPoints = 0;  // font size in half points; 0: the default
  bool sameLook(const RtfRun& o) const {
    return bold == o.bold && italic == o.italic && underline == o.underline && font == o.font &&
           halfPoints == o.halfPoints;
  }
  bool operator==(const RtfRun&) const = default;
};

struct RtfParagraph {
  RtfAlign align = RtfAlign::Left;
  QList<RtfRun> runs;
  bool operator==(const RtfParagraph&) const = default;
  QString plainText() const;
};

struct RtfLimits {
  qsizetype maxBytes = 16 * 1024 * 1024;
  int maxDepth = 100;
};

struct RtfText {
  QList<RtfParagraph> paragraphs;
  // False when the markup broke a limit (too long, nested too deep): nothing of it is used.
  bool readable = true;
  QString plainText() const;
};

// Reads the markup. A text that is no RTF (it does not start with "{\rtf") is read as plain
// text, one paragraph per line. Unbalanced braces, unknown control words and destinations
// are tolerated as RTF readers do.
RtfText ParseRtf(const QByteArray& markup, const RtfLimits& limits = {});
// The same for markup held as text (a data file's column): each character stands for its
// byte in code page 1250.
RtfText ParseRtf(const QString& markup, const RtfLimits& limits = {});

// Writes the model as RTF: ANSI in code page 1250, \'xx for the characters of the code
// page, \uN? for any other; each paragraph closed by \par.
QByteArray WriteRtf(const RtfText& text);

// The code page 1250 character of a byte, and the byte of a character (0 when none).
QChar Cp1250ToUnicode(unsigned char byte);
unsigned char UnicodeToCp1250(QChar c);

}  // namespace izorv::orders
