#include "app/orders/RtfText.h"

#include <QHash>
#include <QStringList>

namespace izorv::orders {

namespace {

// Code page 1250, bytes 0x80 to 0xFF (U+FFFD where the page has no character).
constexpr char16_t kCp1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

struct CharState {
  bool bold = false, italic = false, underline = false;
  int font = -1;
  int halfPoints = 0;
  int ucSkip = 1;
  bool skip = false;         // inside a destination that holds no text
  bool inFontTable = false;  // the font table: its text names the fonts
  bool ignore = false;       // an optional destination inside the font table
};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// -1 for a byte that is not a hex digit.
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Destinations whose text is not part of the document.
bool skippedDestination(const QByteArray& word) {
  // Matched whole and with case: a group opened by one of these words has all its text dropped.
  static const char* const names[] = {
      "colortbl", "stylesheet", "info",     "pict",      "header",       "footer",    "headerl",   "headerr",
      "footerl",  "footerr",    "object",   "field",     "fldinst",      "themedata", "listtable", "listoverridetable",
      "rsidtbl",  "generator",  "xmlnstbl", "datastore", "latentstyles", "filetbl",   "revtbl",    "pgdsctbl",
      "mmathPr",  "background", "shp",      "nonshppict"};
  for (const char* n : names)
    if (word == n) return true;
  return false;
}

// Keeps a reference to the input, so the byte array must outlive the reader.
class Reader {
 public:
  Reader(const QByteArray& in, const RtfLimits& limits) : m_in(in), m_limits(limits) {}

  RtfText read() {
    // The model starts with one open paragraph, so flush and newParagraph can use last() without a
    // check.
    m_out.paragraphs.append(RtfParagraph());
    m_stack.reserve(16);
    const qsizetype n = m_in.size();
    qsizetype i = 0;
    while (i < n) {
      const char c = m_in[i];
      if (c == '{') {
        // The limit counts open groups. Past it the whole result is refused as unreadable, not cut
        // short.
        if (int(m_stack.size()) >= m_limits.maxDepth) return refuse(QStringLiteral("nested too deep"));
        // The state is pushed unchanged, so the new group inherits the formatting; the next
        // control word then names the group's destination.
        m_stack.append(m_state);
        m_destinationStart = true;
        ++i;
      } else if (c == '}') {
        // A font entry ends with its group; a group inside the entry (an alternative
        // name) does not end it.
        if (!m_state.ignore) closeFontName();
        // An unmatched '}' keeps the current state instead of popping an empty stack.
        if (!m_stack.isEmpty()) {
          m_state = m_stack.takeLast();
        }
        m_destinationStart = false;
        ++i;
      } else if (c == '\\') {
        i = control(i + 1);
      } else if (c == '\r' || c == '\n') {
        // Bare line breaks are layout only; a paragraph comes from \par or from a backslash before
        // the break.
        ++i;
      } else {
        // A run of plain bytes.
        const qsizetype from = i;
        while (i < n && m_in[i] != '{' && m_in[i] != '}' && m_in[i] != '\\' && m_in[i] != '\r' && m_in[i] != '\n') ++i;
        for (qsizetype k = from; k < i; ++k) byte(static_cast<unsigned char>(m_in[k]));
        m_destinationStart = false;
      }
    }
    closeFontName();
    flush();
    // The paragraph open at the end holds text only when the last \par is missing.
    if (m_out.paragraphs.size() > 1 && m_out.paragraphs.last().runs.isEmpty()) m_out.paragraphs.removeLast();
    return m_out;
  }

 private:
  // The reason is not kept: the caller sees only readable false and no paragraphs.
  RtfText refuse(const QString&) {
    RtfText t;
    t.readable = false;
    return t;
  }

  // One control word or symbol starting after the backslash at i; returns the next index.
  qsizetype control(qsizetype i) {
    const qsizetype n = m_in.size();
    if (i >= n) return i;
    const char c = m_in[i];
    if (!isLetter(c)) {
      const bool starts = m_destinationStart;
      m_destinationStart = false;
      switch (c) {
        case '\'': {
          if (i + 2 < n + 0 && hexValue(m_in[i + 1]) >= 0 && hexValue(m_in[i + 2]) >= 0) {
            const int v = hexValue(m_in[i + 1]) * 16 + hexValue(m_in[i + 2]);
            if (m_pendingSkip > 0)
              --m_pendingSkip;
            else
              byte(static_cast<unsigned char>(v));
            return i + 3;
          }
          return i + 1;
        }
        case '*':
          // An optional destination: its text is skipped unless we know it.
          if (starts) {
            // Only \* directly after '{' counts. ignore is set as well, so an alternative name
            // inside a font entry does not become part of the font name.
            m_state.skip = true;
            m_state.ignore = true;
          }
          return i + 1;
        case '~':
          text(QChar(0x00A0));
          return i + 1;
        case '_':
          text(QChar(0x2011));
          return i + 1;
        // An optional hyphen adds nothing to the text.
        case '-':
          return i + 1;
        case '\r':
        case '\n':
          newParagraph();
          return i + 1;
        default:
          // \\, \{, \} and any other symbol stand for themselves.
          byte(static_cast<unsigned char>(c));
          return i + 1;
      }
    }
    // At most 32 letters form the word; further letters are consumed and dropped, so a 40-letter
    // word is matched on its first 32.
    const qsizetype start = i;
    while (i < n && isLetter(m_in[i]) && i - start < 32) ++i;
    while (i < n && isLetter(m_in[i])) ++i;  // an over-long word is cut, not read further
    const QByteArray word = m_in.mid(start, std::min<qsizetype>(i - start, 32));
    bool hasParam = false;
    long long param = 0;
    bool negative = false;
    // A '-' is a sign only when a digit follows it; otherwise it stays for the text.
    if (i < n && m_in[i] == '-' && i + 1 < n && isDigit(m_in[i + 1])) {
      negative = true;
      ++i;
    }
    const qsizetype digitsFrom = i;
    while (i < n && isDigit(m_in[i])) {
      // Only the first 10 digits count, so param cannot overflow. The clamp below then fits it
      // into int: 99999999999 reads as 9999999999 and becomes 2147483647.
      if (i - digitsFrom < 10) param = param * 10 + (m_in[i] - '0');
      hasParam = true;
      ++i;
    }
    if (negative) param = -param;
    // One space after a control word is its delimiter, not text.
    if (i < n && m_in[i] == ' ') ++i;
    const bool starts = m_destinationStart;
    m_destinationStart = false;
    apply(word, hasParam, int(std::clamp<long long>(param, -2147483647LL, 2147483647LL)), starts);
    return i;
  }

  void apply(const QByteArray& w, bool hasParam, int p, bool destinationStart) {
    // Inside the font table, only \f with a number matters: it closes the previous entry and
    // starts a new one. Any other word that opens a group there hides that group.
    if (m_state.inFontTable) {
      if (w == "f" && hasParam && !m_state.ignore) {
        closeFontName();
        m_fontInTable = p;
        m_fontName.clear();
      } else if (destinationStart) {
        m_state.ignore = true;
      }
      return;
    }
    // skip keeps the table out of the document text, and byte() routes the table's bytes into font
    // names instead.
    if (w == "fonttbl") {
      m_state.inFontTable = true;
      m_state.skip = true;
      return;
    }
    // A group opened inside a skipped group stays skipped whatever its word; a listed destination
    // starts skipping.
    if (destinationStart && (skippedDestination(w) || m_state.skip)) {
      m_state.skip = true;
      return;
    }
    if (m_state.skip) return;
    if (w == "par") {
      newParagraph();
    } else if (w == "pard") {
      m_align = RtfAlign::Left;
    } else if (w == "ql") {
      m_align = RtfAlign::Left;
    } else if (w == "qr") {
      m_align = RtfAlign::Right;
    } else if (w == "qc") {
      m_align = RtfAlign::Center;
    } else if (w == "qj") {
      m_align = RtfAlign::Justify;
    } else if (w == "plain") {
      const int uc = m_state.ucSkip;
      m_state = CharState();
      m_state.ucSkip = uc;
      m_state.font = m_defaultFont;
    } else if (w == "b") {
      m_state.bold = !hasParam || p != 0;
    } else if (w == "i") {
      m_state.italic = !hasParam || p != 0;
    } else if (w == "ul") {
      m_state.underline = !hasParam || p != 0;
    } else if (w == "ulnone") {
      m_state.underline = false;
    } else if (w == "f" && hasParam) {
      m_state.font = p;
    } else if (w == "deff" && hasParam) {
      m_defaultFont = p;
      m_state.font = p;
    } else if (w == "fs" && hasParam) {
      m_state.halfPoints = std::clamp(p, 0, 3276);
    } else if (w == "uc" && hasParam) {
      m_state.ucSkip = std::clamp(p, 0, 10);
    } else if (w == "u" && hasParam) {
      int v = p;
      if (v < 0) v += 65536;
      if (v >= 0 && v <= 0xFFFF) text(QChar(char16_t(v)));
      m_pendingSkip = m_state.ucSkip;
    } else if (w == "line") {
      text(QChar(0x2028));
    } else if (w == "tab") {
      text(QChar(u'\t'));
    } else if (w == "emdash") {
      text(QChar(0x2014));
    } else if (w == "endash") {
      text(QChar(0x2013));
    } else if (w == "bullet") {
      text(QChar(0x2022));
    } else if (w == "lquote") {
      text(QChar(0x2018));
    } else if (w == "rquote") {
      text(QChar(0x2019));
    } else if (w == "ldblquote") {
      text(QChar(0x201C));
    } else if (w == "rdblquote") {
      text(QChar(0x201D));
    }
  }

  // A byte of text in code page 1250 (the font table gathers it as a font name).
  void byte(unsigned char b) {
    if (m_pendingSkip > 0) {
      --m_pendingSkip;
      return;
    }
    if (m_state.inFontTable) {
      if (m_state.ignore) return;
      // In the table, ';' ends an entry. Bytes before any \f are dropped, and names are cut at 128
      // characters.
      if (b == ';')
        closeFontName();
      else if (m_fontInTable >= 0 && m_fontName.size() < 128)
        m_fontName += Cp1250ToUnicode(b);
      return;
    }
    if (m_state.skip) return;
    text(Cp1250ToUnicode(b));
  }

  void text(QChar c) {
    if (m_state.skip || m_state.inFontTable) return;
    // Control characters other than tab are dropped. A new run starts whenever the look differs
    // from that of the open run.
    if (c.unicode() < 0x20 && c != QChar(u'\t')) return;
    if (!m_runOpen || m_runBold != m_state.bold || m_runItalic != m_state.italic ||
        m_runUnderline != m_state.underline || m_runFont != m_state.font || m_runSize != m_state.halfPoints)
      startRun();
    m_buffer += c;
  }

  void startRun() {
    flush();
    m_runOpen = true;
    m_runBold = m_state.bold;
    m_runItalic = m_state.italic;
    m_runUnderline = m_state.underline;
    m_runFont = m_state.font;
    m_runSize = m_state.halfPoints;
  }

  void flush() {
    if (!m_runOpen) return;
    if (!m_buffer.isEmpty()) {
      RtfRun r;
      r.text = m_buffer;
      r.bold = m_runBold;
      r.italic = m_runItalic;
      r.underline = m_runUnderline;
      // The number becomes its name from the font table; a number the table does not list gives an
      // empty name.
      r.font = m_runFont >= 0 ? m_fonts.value(m_runFont) : QString();
      r.halfPoints = m_runSize;
      RtfParagraph& par = m_out.paragraphs.last();
      // The paragraph takes the alignment current at the flush.
      par.align = m_align;
      // Joined to the previous run when sameLook holds, since different font numbers can resolve
      // to the same name.
      if (!par.runs.isEmpty() && par.runs.last().sameLook(r))
        par.runs.last().text += r.text;
      else
        par.runs.append(r);
    }
    m_buffer.clear();
    m_runOpen = false;
  }

  void newParagraph() {
    // A \par inside a skipped group does not break the paragraph.
    if (m_state.skip) return;
    flush();
    // Both the closed paragraph and the new one take the current alignment.
    m_out.paragraphs.last().align = m_align;
    m_out.paragraphs.append(RtfParagraph());
    m_out.paragraphs.last().align = m_align;
  }

  void closeFontName() {
    if (m_fontInTable < 0) return;
    // The first entry for a number wins, and a later duplicate is ignored.
    if (!m_fonts.contains(m_fontInTable)) m_fonts.insert(m_fontInTable, m_fontName.trimmed());
    m_fontInTable = -1;
    m_fontName.clear();
  }

  const QByteArray& m_in;
  RtfLimits m_limits;
  RtfText m_out;
  QList<CharState> m_stack;
  CharState m_state;
  bool m_destinationStart = false;
  int m_pendingSkip = 0;
  int m_defaultFont = -1;
  RtfAlign m_align = RtfAlign::Left;
  QHash<int, QString> m_fonts;
  int m_fontInTable = -1;
  QString m_fontName;
  QString m_buffer;
  bool m_runOpen = false;
  bool m_runBold = false, m_runItalic = false, m_runUnderline = false;
  int m_runFont = -1, m_runSize = 0;
};

void appendEscaped(QByteArray& out, const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\\' || u == u'{' || u == u'}') {
      out += '\\';
      out += char(u);
    } else if (u == 0x2028) {
      out += "\\line ";
    } else if (u == u'\t') {
      out += "\\tab ";
    } else if (u >= 0x20 && u < 0x80) {
      out += char(u);
    } else if (u < 0x20) {
      // control characters carry no text
    } else if (const unsigned char b = UnicodeToCp1250(c)) {
      static const char hex[] = "0123456789abcdef";
      out += "\\'";
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += "\\u";
      // int16_t makes values above 0x7FFF negative, so U+FFFD becomes -3.
      out += QByteArray::number(int(int16_t(u)));
      out += '?';
    }
  }
}

}  // namespace

// Bytes below 0x80 map to the same code point.
QChar Cp1250ToUnicode(unsigned char byte) {
  if (byte < 0x80) return QChar(char16_t(byte));
  return QChar(kCp1250High[byte - 0x80]);
}

unsigned char UnicodeToCp1250(QChar c) {
  // Built once from the table, leaving out its U+FFFD gaps. The return value 0 means no byte, so
  // callers treat NUL on its own.
  static const QHash<char16_t, unsigned char> reverse = [] {
    QHash<char16_t, unsigned char> h;
    for (int i = 0; i < 128; ++i)
      if (kCp1250High[i] != 0xFFFD) h.insert(kCp1250High[i], static_cast<unsigned char>(0x80 + i));
    return h;
  }();
  if (c.unicode() < 0x80) return static_cast<unsigned char>(c.unicode());
  return reverse.value(c.unicode(), 0);
}

QString RtfParagraph::plainText() const {
  QString s;
  for (const RtfRun& r : runs) s += r.text;
  return s;
}

QString RtfText::plainText() const {
  QStringList lines;
  for (const RtfParagraph& p : paragraphs) lines << p.plainText();
  return lines.join(QLatin1Char('\n'));
}

RtfText ParseRtf(const QByteArray& markup, const RtfLimits& limits) {
  // The size limit is checked before anything is parsed.
  if (markup.size() > limits.maxBytes) {
    RtfText t;
    t.readable = false;
    return t;
  }
  qsizetype start = 0;
  while (start < markup.size() && (markup[start] == ' ' || markup[start] == '\r' || markup[start] == '\n')) ++start;
  // Only spaces and line breaks are skipped before the check. Other input is read as UTF-8 with
  // one paragraph per '\n'; a '\r' before it is dropped as a control character.
  if (!markup.mid(start, 5).startsWith("{\\rtf")) {
    RtfText t;
    const QString plain = QString::fromUtf8(markup);
    for (const QString& line : plain.split(QLatin1Char('\n'))) {
      RtfParagraph p;
      QString l;
      l.reserve(line.size());
      // Control characters carry no text here either (a tab does).
      for (QChar c : line)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t')) l += c;
      if (!l.isEmpty()) {
        RtfRun r;
        r.text = l;
        p.runs.append(r);
      }
      t.paragraphs.append(p);
    }
    return t;
  }
  Reader reader(markup, limits);
  return reader.read();
}

RtfText ParseRtf(const QString& markup, const RtfLimits& limits) {
  // For a QString, the limit counts characters, not bytes.
  if (markup.size() > limits.maxBytes) {
    RtfText t;
    t.readable = false;
    return t;
  }
  // The column holds the markup as text: its characters go back to the bytes of code page
  // 1250 they were read from; any other character is given as \u.
  QByteArray bytes;
  bytes.reserve(markup.size());
  for (QChar c : markup) {
    if (const unsigned char b = UnicodeToCp1250(c); b || c.unicode() == 0) {
      bytes += char(b);
    } else {
      bytes += "\\u";
      bytes += QByteArray::number(int(int16_t(c.unicode())));
      bytes += '?';
    }
  }
  // Text that is not RTF goes to the byte parser as UTF-8 and so takes its plain-text path.
  if (!bytes.trimmed().startsWith("{\\rtf")) return ParseRtf(markup.toUtf8(), limits);
  return ParseRtf(bytes, limits);
}

// Fonts are numbered by first use across all runs. Each run is its own group, so its look ends
// with it. Alignment is written only when it differs from the previous paragraph's, starting from
// Left.
QByteArray WriteRtf(const RtfText& text) {
  QStringList fonts;
  for (const RtfParagraph& p : text.paragraphs)
    for (const RtfRun& r : p.runs)
      if (!r.font.isEmpty() && !fonts.contains(r.font)) fonts << r.font;
  QByteArray out;
  out.reserve(256 + text.paragraphs.size() * 16);
  out += "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl";
  for (int i = 0; i < fonts.size(); ++i) {
    // ';' is removed from names because the reader takes it as the end of an entry.
    out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset238 ";
    QString name = fonts[i];
    name.remove(QLatin1Char(';'));
    appendEscaped(out, name);
    out += ";}";
  }
  out += "}\r\n\\uc1\\pard\\plain ";
  RtfAlign align = RtfAlign::Left;
  for (const RtfParagraph& p : text.paragraphs) {
    if (p.align != align) {
      align = p.align;
      out += align == RtfAlign::Center    ? "\\qc "
             : align == RtfAlign::Right   ? "\\qr "
             : align == RtfAlign::Justify ? "\\qj "
                                          : "\\ql ";
    }
    for (const RtfRun& r : p.runs) {
      out += '{';
      const qsizetype before = out.size();
      if (r.bold) out += "\\b";
      if (r.italic) out += "\\i";
      if (r.underline) out += "\\ul";
      if (!r.font.isEmpty()) out += "\\f" + QByteArray::number(fonts.indexOf(r.font));
      if (r.halfPoints > 0) out += "\\fs" + QByteArray::number(r.halfPoints);
      // The space ends the last control word. A run without formatting gets no space: {text}.
      if (out.size() > before) out += ' ';
      appendEscaped(out, r.text);
      out += '}';
    }
    // Every paragraph, the last one included, ends with \par; the reader drops the empty paragraph
    // that the final \par leaves.
    out += "\\par\r\n";
  }
  out += '}';
  return out;
}

}  // namespace izorv::orders
