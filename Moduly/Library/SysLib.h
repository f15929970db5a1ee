#pragma once
// SysLib: the library's bag of general routines. Callers never create one: each deliverable
// reaches its own implicit instance through implicitSysLib<Deliverable>() (see the end of
// this file), so that the program, the input box and the grid each keep their own code
// tables and their own Parse state.
//
// Misuse is reported only by raising vb::RuntimeError 10000 with a source naming the routine
// and a Czech description; errors of the runtime (6 overflow, 9 subscript, 13 type mismatch,
// 94 invalid use of Null) pass to the caller unchanged. No member shows a message or logs.

#include <QDate>
#include <QString>
#include <cstdint>

#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/Variant.h"

namespace tamb {

// The error number of every misuse the library reports.
inline constexpr long kLibraryError = 10000;

class SysLib {
 public:
  SysLib();

  // ---- code page translation (Windows-1250 and code page 852) ----------------------------

  // Copies of this instance's two tables, as Byte arrays with indexes 0 to 255.
  vb::Variant trnWin1250ToLat2() const;
  vb::Variant trnLat2ToWin1250() const;
  // sRet translated through trnTab on the characters' ANSI codes.
  QString TranslateString(const QString& sRet, const vb::Variant& trnTab);

  // ---- SQL value conversions (month-first Jet texts) ----------------------------------

  // The SQL literal of a value: '' for Empty and "", null, numbers in invariant form without
  // the leading blank (.5, -.5), dates as 'MM/DD/Y', texts quoted with apostrophes doubled,
  // Booleans as 1 and 0. Any other kind raises 10000 "Lib.CSQL".
  QString CSql(const vb::Variant& vExpression);
  // The leading number of a SQL number text; a comma anywhere raises 10000 "SqlToNum".
  double SqlToNum(const QString& SqlString);
  QString NumToSql(double Number);
  // A month-first date text ("3/5/2024" is 5 March 2024); an empty or blank text gives Null.
  vb::Variant SqlToDate(const QString& SqlString);
  // MM/DD/YYYY without apostrophes.
  QString DateToSql(const vb::Variant& dDate);
  bool SqlToBool(const QString& SqlString);
  QString BoolToSql(bool lBool);
  // A date, a Boolean, a Double or the trimmed text itself, whichever the text reads as.
  vb::Variant SqlToVariant(const QString& SqlString);
  // The regional short date pattern in lower case ("dd.mm.yyyy").
  QString GetSysDateFormat();
  // The date read from DateStr at the positions of the fields of FormatStr; Empty when the
  // format has no year, month or day or the month or day reads as 0.
  vb::Variant UnformatDate(const QString& DateStr, const QString& FormatStr);

  // ---- text, number lists and arrays -------------------------------------------------

  // The tokenizer: load a text with Parse(text, separator), then read the fields with
  // Parse() until it returns "". An empty field in the middle comes back as " ". With an
  // empty cString and nVyskyt n > 0 it returns the n-th field of the loaded text, leaving in
  // nVyskyt the count of fields it could not read. The state belongs to this instance.
  QString Parse(const QString& cString = QString(), const QString& cOddelovac = QStringLiteral(";"));
  QString Parse(const QString& cString, const QString& cOddelovac, int16_t& nVyskyt);

  // sRet with the occurrences nOd .. nOd + nPocet - 1 of sCo replaced by sCim (all from nOd
  // on when nPocet is 0); occurrences do not overlap.
  QString Replace(const QString& sRet, const QString& sCo, const QString& sCim, int16_t nOd = 1, int16_t nPocet = 0);

  // Maximum, minimum and count of a list of small integers; the list is trimmed in place and
  // split at its first character that is neither a digit nor a blank.
  int16_t NumListMax(QString& cListOfNumbers);
  int16_t NumListMin(QString& cListOfNumbers);
  int16_t NumListCount(QString& cListOfNumbers);

  // The smallest / largest of the values by the runtime's comparison; on a tie the earlier
  // value stays. No value at all raises 9.
  vb::Variant Min(const vb::VariantArray& NumList);
  vb::Variant Max(const vb::VariantArray& NumList);
  template <class... T>
  vb::Variant Min(const T&... values) {
    return Min(vb::VariantArray{vb::Variant(values)...});
  }
  template <class... T>
  vb::Variant Max(const T&... values) {
    return Max(vb::VariantArray{vb::Variant(values)...});
  }

  // One-dimensional arrays of variants with lower bound 0.
  void ArrayIns(vb::Variant& aArray, int32_t Index, const vb::Variant& Value = vb::Variant());
  void ArrayDel(vb::Variant& aArray, int32_t Index);
  // A stable exchange sort by the runtime's comparison of values.
  void ArraySort(vb::Variant& aArray, bool Descend = false);

  // ---- the warning tone and simulated keys ---------------------------------------------

  // A tone of lFreq hertz for lTime milliseconds (the warning tone is 400 Hz, 150 ms);
  // returns when it has ended.
  void Alarm(long lFreq = 400, long lTime = 150);
  // Types the character with ANSI code bAscii as the keyboard layout types it.
  void ApiSendKey(uint8_t bAscii);
  // Sends the virtual key in the low byte of KeyCode with the modifiers in the high byte
  // of Shift (1 Shift, 2 Ctrl, 4 Alt), exactly those whatever the user holds.
  void ApiSendKeyCode(int16_t KeyCode, int16_t Shift = 0);

  // ---- Czech business numbers, amounts in words and rounding -----------------------------
  // 0 for a valid number, otherwise one reason as a power of two; they never raise.

  uint8_t TestUcet(const QString& sUcet);
  uint8_t TestICO(const QString& sICO);
  // sRC is trimmed in place and, when valid, rewritten with "/" after the sixth digit;
  // byPohl (1 man, 2 woman) and dtDatNar receive the sex and the date of birth.
  uint8_t TestRC(QString& sRC);
  uint8_t TestRC(QString& sRC, uint8_t& byPohl);
  uint8_t TestRC(QString& sRC, uint8_t& byPohl, QDate& dtDatNar);
  QString CastkaSlovy(const vb::Variant& pCastka, const QString& pMena);
  double Okr(double dNumber, int16_t nRad = 0, uint8_t byZp = 0);

 private:
  int16_t numList(QString& list, int kind);

  // The code tables, filled when the instance is created.
  vb::Variant m_trnWin1250ToLat2;
  vb::Variant m_trnLat2ToWin1250;

  // Parse state: the text, its separator and the position of the next field (1-based).
  QString m_parseText;
  QString m_parseSeparator;
  int32_t m_parsePos = 0;
};

// The implicit instance of one deliverable on the calling thread, created at its first use.
// Each deliverable names itself by its own tag type, so no two deliverables share an
// instance (nor its Parse state):
//   tamb::implicitSysLib<tamb::deliverable::Program>().Alarm();
template <class Deliverable>
SysLib& implicitSysLib() {
  thread_local SysLib instance;
  return instance;
}

namespace deliverable {
struct Program;   // the program iZorv
struct InputBox;  // the input box control library TambAdoFTxtBox
struct Grid;      // the grid control library TambAdoFlgEdit
}  // namespace deliverable

}  // namespace tamb
