#include "Moduly/Library/CodePage.h"

#include <QHash>

#include "platform/vbrt/RuntimeError.h"

namespace tamb::codepage {

namespace {

// Unicode of the bytes 0x80 to 0xFF of Windows-1250. The unassigned bytes 81, 83, 88, 90
// and 98 stand for the control characters of the same number.
constexpr char16_t kWin1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Unicode of the bytes 0x80 to 0xFF of code page 852.
constexpr char16_t kCp852High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
};

// For every upper byte of the source page: the byte of the same character in the target
// page, or -1 when the target page lacks it.
int sameCharacterIn(const char16_t* sourceHigh, const char16_t* targetHigh, int byte) {
  const char16_t u = sourceHigh[byte - 0x80];
  for (int i = 0; i < 128; ++i)
    if (targetHigh[i] == u) return 0x80 + i;
  return -1;
}

CodeTable buildWin1250ToLat2() {
  CodeTable t{};  // 0 to 127 pass unchanged
  for (int b = 0x80; b <= 0xFF; ++b) {
    const int same = sameCharacterIn(kWin1250High, kCp852High, b);
    t[b] = same < 0 ? 0x7F : static_cast<uint8_t>(same);  // missing characters become 7F
  }
  t[0x97] = 0xC4;  // em dash -> horizontal line
  t[0xA0] = 0x20;  // no-break space -> space
  t[0xB7] = 0xFA;  // middle dot -> dot above
  t[0xB1] = 0;     // plus-minus and dot above pass unchanged
  t[0xFF] = 0;
  return t;
}

CodeTable buildLat2ToWin1250() {
  CodeTable t{};
  t[0x20] = 0xA0;  // space -> no-break space
  for (int b = 0x80; b <= 0xFF; ++b) {
    const int same = sameCharacterIn(kCp852High, kWin1250High, b);
    t[b] = same < 0 ? 0x20 : static_cast<uint8_t>(same);  // shades, box lines, blocks -> space
  }
  t[0xC4] = 0x97;  // horizontal line -> em dash
  t[0xFA] = 0xB7;  // dot above -> middle dot
  t[0xFF] = 0x20;  // no-break space -> space
  return t;
}

const QHash<char16_t, uint8_t>& ansiCodes() {
  static const QHash<char16_t, uint8_t> codes = [] {
    QHash<char16_t, uint8_t> h;
    for (int i = 0; i < 128; ++i) h.insert(kWin1250High[i], static_cast<uint8_t>(0x80 + i));
    return h;
  }();
  return codes;
}

}  // namespace

const CodeTable& win1250ToLat2Table() {
  static const CodeTable t = buildWin1250ToLat2();
  return t;
}

const CodeTable& lat2ToWin1250Table() {
  static const CodeTable t = buildLat2ToWin1250();
  return t;
}

vb::Variant tableAsVariant(const CodeTable& table) {
  vb::VariantArray items;
  items.reserve(256);
  for (uint8_t b : table) items.append(vb::Variant::Byte(b));
  return vb::Variant::Array(items, vb::vbByte, 0);
}

uint8_t ansiCode(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80) return static_cast<uint8_t>(u);
  return ansiCodes().value(u, uint8_t('?'));
}

QChar ansiChar(uint8_t code) { return code < 0x80 ? QChar(code) : QChar(kWin1250High[code - 0x80]); }

QByteArray toAnsi(const QString& text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) out[i] = static_cast<char>(ansiCode(text[i]));
  return out;
}

QString fromAnsi(const QByteArray& bytes) {
  QString out(bytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) out[i] = ansiChar(static_cast<uint8_t>(bytes[i]));
  return out;
}

QByteArray TranslateBytes(const QByteArray& bytes, const CodeTable& trnTab) {
  QByteArray out(bytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    out[i] = static_cast<char>(trnTab[b] ? trnTab[b] : b);
  }
  return out;
}

QString TranslateString(const QString& sRet, const CodeTable& trnTab) {
  return fromAnsi(TranslateBytes(toAnsi(sRet), trnTab));
}

QString TranslateString(const QString& sRet, const vb::Variant& trnTab) {
  if (!trnTab.isArray()) vb::raise(vb::errTypeMismatch, QStringLiteral("TranslateString"));
  const vb::VariantArray& items = trnTab.arrayItems();
  QString out;
  out.reserve(sRet.size());
  for (QChar c : sRet) {
    const int code = ansiCode(c);
    const int index = code - trnTab.lowerBound();
    if (index < 0 || index >= items.size()) vb::raise(vb::errSubscriptOutOfRange, QStringLiteral("TranslateString"));
    const int entry = items[index].toInteger();
    if (entry < 0 || entry > 255) vb::raise(vb::errOverflow, QStringLiteral("TranslateString"));
    out += ansiChar(entry ? static_cast<uint8_t>(entry) : static_cast<uint8_t>(code));
  }
  return out;
}

}  // namespace tamb::codepage
