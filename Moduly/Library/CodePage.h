#pragma once
// Translation of Czech text between Windows-1250 and the DOS code page 852 (Latin 2).
//
// A translation table has 256 entries: the index is a byte of the source code page, the
// entry the byte of the target code page, and 0 means "the byte passes unchanged".
// The text routines work on the byte codes of the system's ANSI code page, which is
// Windows-1250 here: a character is first written as its Windows-1250 byte (63, the
// question mark, when Windows-1250 has no such character), looked up, and the resulting
// byte is read back as a Windows-1250 character. The result of a translation is meant to
// be written out or read in as bytes, not shown.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

#include "platform/vbrt/Variant.h"

namespace tamb::codepage {

using CodeTable = std::array<uint8_t, 256>;

// The two fixed tables.
const CodeTable& win1250ToLat2Table();
const CodeTable& lat2ToWin1250Table();

// A table as the library hands it out: a Variant holding a Byte array with indexes 0 to 255.
vb::Variant tableAsVariant(const CodeTable& table);

// The ANSI (Windows-1250) code of a character; 63 when Windows-1250 cannot represent it.
// The five bytes that Windows-1250 leaves unassigned stand for the control characters
// U+0081, U+0083, U+0088, U+0090 and U+0098, so that every byte survives a round trip.
uint8_t ansiCode(QChar c);
// The character of an ANSI (Windows-1250) code.
QChar ansiChar(uint8_t code);
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

// Byte level: every byte looked up in the table (entry 0 keeps the byte).
QByteArray TranslateBytes(const QByteArray& bytes, const CodeTable& trnTab);

// Text level, on the ANSI codes of the characters.
QString TranslateString(const QString& sRet, const CodeTable& trnTab);
// The same with the table as a Variant array of bytes, as the library's table properties
// give it. Raises the runtime's type mismatch (13) when trnTab is not an array, subscript
// out of range (9) when a character's code lies outside the array's bounds (a table shorter
// than 256 entries or not starting at 0), and overflow (6) for an entry outside 0 to 255.
QString TranslateString(const QString& sRet, const vb::Variant& trnTab);

}  // namespace tamb::codepage
