#include "Moduly/Library/SysLib.h"

#include "Moduly/Library/CodePage.h"
#include "Moduly/Library/CzechNumbers.h"
#include "Moduly/Library/KeySim.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tamb {

using vb::Variant;

namespace {

[[noreturn]] void raiseLibrary(const QString& source, const QString& description) {
  vb::raise(kLibraryError, source, description);
}

// The description of a conversion error: the trimmed input between an apostrophe and the
// words that follow it.
QString quoted(const QString& input, const char* words) {
  return QLatin1Char('\'') + vb::Trim(input) + QString::fromUtf8(words);
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// A piece of a date text read as the runtime reads it: leading number, then to a 16-bit
// integer by half-to-even rounding (overflow above 32767).
int datePiece(const QString& text) { return vb::CInt(Variant(vb::Val(text))); }

}  // namespace

SysLib::SysLib()
    : m_trnWin1250ToLat2(codepage::tableAsVariant(codepage::win1250ToLat2Table())),
      m_trnLat2ToWin1250(codepage::tableAsVariant(codepage::lat2ToWin1250Table())) {}

// ---- code page translation --------------------------------------------------------------------

// A Variant copy shares the array until either side writes to it, so the caller's copy can
// be changed without touching the instance's table.
Variant SysLib::trnWin1250ToLat2() const { return m_trnWin1250ToLat2; }
Variant SysLib::trnLat2ToWin1250() const { return m_trnLat2ToWin1250; }

QString SysLib::TranslateString(const QString& sRet, const Variant& trnTab) {
  return codepage::TranslateString(sRet, trnTab);
}

// ---- SQL value conversions ----------------------------------------------------------------

QString SysLib::CSql(const Variant& vExpression) {
  switch (vExpression.varType()) {
    case vb::vbEmpty:
      return QStringLiteral("''");
    case vb::vbNull:
      return QStringLiteral("null");
    case vb::vbInteger:
    case vb::vbLong:
    case vb::vbSingle:
    case vb::vbDouble:
    case vb::vbCurrency:
    case vb::vbDecimal:
    case vb::vbByte:
      return vb::NumberText(vExpression);
    case vb::vbDate: {
      const QDate d = vb::serialToDate(vb::CDate(vExpression).rawDouble());
      return QLatin1Char('\'') + twoDigits(d.month()) + QLatin1Char('/') + twoDigits(d.day()) + QLatin1Char('/') +
             QString::number(d.year()) + QLatin1Char('\'');
    }
    case vb::vbString:
      return QLatin1Char('\'') + Replace(vExpression.stringRef(), QStringLiteral("'"), QStringLiteral("''"), 1, 0) +
             QLatin1Char('\'');
    case vb::vbBoolean:
      return vExpression.rawDouble() != 0 ? QStringLiteral("1") : QStringLiteral("0");
    default:
      raiseLibrary(QStringLiteral("Lib.CSQL"),
                   QStringLiteral("Data nelze konvertovat do SQL ( VarType=%1 )").arg(vExpression.varType()));
  }
}

double SysLib::SqlToNum(const QString& SqlString) {
  if (SqlString.contains(QLatin1Char(',')))
    raiseLibrary(QStringLiteral("SqlToNum"), quoted(SqlString, "' není sql numeric hodnota"));
  return vb::Val(SqlString);
}

QString SysLib::NumToSql(double Number) { return vb::NumberText(Number); }

Variant SysLib::SqlToDate(const QString& SqlString) {
  if (vb::Trim(SqlString).isEmpty()) return Variant::Null();
  // Month first: the first "/" at position 2 or 3, the next 2 or 3 positions further on.
  const int first = vb::InStr(1, SqlString, QStringLiteral("/"));
  const int second = first > 0 ? vb::InStr(first + 1, SqlString, QStringLiteral("/")) : 0;
  if ((first != 2 && first != 3) || (second != first + 2 && second != first + 3))
    raiseLibrary(QStringLiteral("SqlToDate"), quoted(SqlString, "' není sql date hodnota"));
  const int month = datePiece(vb::Left(SqlString, 2));
  const int day = datePiece(vb::Mid(SqlString, first + 1, 2));
  const int year = datePiece(vb::Mid(SqlString, second + 1, 4));
  return vb::DateSerial(year, month, day);
}

QString SysLib::DateToSql(const Variant& dDate) {
  const QDate d = vb::serialToDate(vb::CDate(dDate).rawDouble());
  return twoDigits(d.month()) + QLatin1Char('/') + twoDigits(d.day()) + QLatin1Char('/') +
         QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
}

bool SysLib::SqlToBool(const QString& SqlString) {
  const QString t = vb::UCase(vb::Trim(SqlString));
  if (t == QLatin1String("FALSE")) return false;
  if (t == QLatin1String("TRUE")) return true;
  raiseLibrary(QStringLiteral("SqlToBool"), quoted(SqlString, "' není sql bool hodnota"));
}

QString SysLib::BoolToSql(bool lBool) { return lBool ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

Variant SysLib::SqlToVariant(const QString& SqlString) {
  const QString t = vb::Trim(SqlString);
  if (vb::Mid(t, 3, 1) == QLatin1String("/") && vb::Mid(t, 6, 1) == QLatin1String("/")) return SqlToDate(t);
  const QString upper = vb::UCase(t);
  if (upper == QLatin1String("TRUE")) return Variant(true);
  if (upper == QLatin1String("FALSE")) return Variant(false);
  // The regional test: "1,5" is numeric under a decimal comma, and then reads as 1.
  if (vb::IsNumeric(Variant(t))) return Variant(vb::Val(t));
  return Variant(t);
}

QString SysLib::GetSysDateFormat() {
  QString t = vb::CStr(vb::DateSerial(1999, 12, 31));
  const auto overwrite = [&t](const QString& what, const QString& with) {
    const int at = t.indexOf(what);
    if (at >= 0) t.replace(at, what.size(), with);
  };
  overwrite(QStringLiteral("31"), QStringLiteral("dd"));
  overwrite(QStringLiteral("12"), QStringLiteral("mm"));
  if (t.contains(QLatin1String("19")))
    overwrite(QStringLiteral("1999"), QStringLiteral("yyyy"));
  else
    overwrite(QStringLiteral("99"), QStringLiteral("yy"));
  return vb::LCase(t);
}

Variant SysLib::UnformatDate(const QString& DateStr, const QString& FormatStr) {
  const QString f = vb::UCase(FormatStr);
  int year = 0;
  if (const int at = vb::InStr(1, f, QStringLiteral("YYYY")); at > 0)
    year = datePiece(vb::Mid(DateStr, at, 4));
  else if (const int at2 = vb::InStr(1, f, QStringLiteral("YY")); at2 > 0)
    year = datePiece(vb::Mid(DateStr, at2, 2));
  else
    return Variant();
  const int atMonth = vb::InStr(1, f, QStringLiteral("MM"));
  const int atDay = vb::InStr(1, f, QStringLiteral("DD"));
  if (atMonth == 0 || atDay == 0) return Variant();
  const int month = datePiece(vb::Mid(DateStr, atMonth, 2));
  const int day = datePiece(vb::Mid(DateStr, atDay, 2));
  if (month == 0 || day == 0) return Variant();
  return vb::DateSerial(year, month, day);
}

// ---- Parse and Replace ----------------------------------------------------------------------

QString SysLib::Parse(const QString& cString, const QString& cOddelovac) {
  int16_t count = 0;
  return Parse(cString, cOddelovac, count);
}

QString SysLib::Parse(const QString& cString, const QString& cOddelovac, int16_t& nVyskyt) {
  if (!cString.isEmpty()) {
    m_parseText = cString;
    m_parseSeparator = cOddelovac;
    m_parsePos = 1;
  } else if (nVyskyt > 0) {
    m_parsePos = 1;  // count from the start of the loaded text
  } else {
    nVyskyt = 1;  // the next field
    if (m_parsePos < 1) m_parsePos = 1;
  }
  QString result;
  while (nVyskyt > 0) {
    // An empty separator never matches: the rest of the text is one field.
    const int k = m_parseSeparator.isEmpty() || m_parsePos > m_parseText.size()
                      ? 0
                      : vb::InStr(m_parsePos, m_parseText, m_parseSeparator);
    if (k == 0) {
      if (nVyskyt > 1) return QString();  // fewer fields than asked for
      result = m_parseText.mid(m_parsePos - 1);
      m_parsePos = static_cast<int32_t>(m_parseText.size()) + 1;
      break;
    }
    result = k == m_parsePos ? QStringLiteral(" ") : m_parseText.mid(m_parsePos - 1, k - m_parsePos);
    m_parsePos = k + static_cast<int32_t>(m_parseSeparator.size());
    --nVyskyt;
  }
  return result;
}

QString SysLib::Replace(const QString& sRet, const QString& sCo, const QString& sCim, int16_t nOd, int16_t nPocet) {
  if (sRet.isEmpty()) return QString();
  if (sCo.isEmpty() || nOd < 1 || nPocet < 0)
    raiseLibrary(QStringLiteral("Lib.Replace"), QStringLiteral("Chybně zadané parametry funkce Lib.Replace."));
  // Positions and counts are kept wide: long texts (memo values) are replaced in full.
  const qsizetype last = nPocet == 0 ? std::numeric_limits<qsizetype>::max() : qsizetype(nOd) + nPocet - 1;
  QString out;
  out.reserve(sRet.size());
  qsizetype from = 0, number = 0;
  for (qsizetype at = sRet.indexOf(sCo, from); at >= 0; at = sRet.indexOf(sCo, from)) {
    ++number;
    out += QStringView(sRet).mid(from, at - from);
    out += number >= nOd && number <= last ? sCim : sCo;
    from = at + sCo.size();
  }
  out += QStringView(sRet).mid(from);
  return out;
}

// ---- number lists -------------------------------------------------------------------------

namespace {
enum ListKind { ListMax, ListMin, ListCount };
}

int16_t SysLib::NumListMax(QString& cListOfNumbers) { return numList(cListOfNumbers, ListMax); }
int16_t SysLib::NumListMin(QString& cListOfNumbers) { return numList(cListOfNumbers, ListMin); }
int16_t SysLib::NumListCount(QString& cListOfNumbers) { return numList(cListOfNumbers, ListCount); }

int16_t SysLib::numList(QString& list, int kind) {
  list = vb::Trim(list);
  // The separator: the first character that is neither a digit nor a blank.
  const auto sep = std::find_if(list.cbegin(), list.cend(), [](QChar c) {
    return (c.unicode() < '0' || c.unicode() > '9') && c != QLatin1Char(' ');
  });
  if (sep == list.cend()) {
    if (kind == ListCount) return list.isEmpty() ? 0 : 1;
    return vb::CInt(Variant(vb::Val(list)));
  }
  Parse(list, QString(*sep));
  int16_t result = kind == ListMin ? 32767 : 0;
  for (QString field = Parse(); !field.isEmpty(); field = Parse()) {
    if (kind == ListCount) {
      ++result;
      continue;
    }
    const int16_t value = vb::CInt(Variant(vb::Val(field)));
    if (kind == ListMax ? value > result : value < result) result = value;
  }
  return result;
}

// ---- Min, Max and arrays ------------------------------------------------------------------

namespace {

// The value that wins: each later value replaces the result when strictly below it (wanted
// -1) or strictly above it (wanted 1). A comparison with Null is Null, which never replaces.
Variant extreme(const vb::VariantArray& values, int wanted) {
  if (values.isEmpty()) vb::raise(vb::errSubscriptOutOfRange);
  Variant result = values.first();
  for (qsizetype i = 1; i < values.size(); ++i)
    if (vb::Compare(values[i], result) == wanted) result = values[i];
  return result;
}

}  // namespace

Variant SysLib::Min(const vb::VariantArray& NumList) { return extreme(NumList, -1); }
Variant SysLib::Max(const vb::VariantArray& NumList) { return extreme(NumList, 1); }

void SysLib::ArrayIns(Variant& aArray, int32_t Index, const Variant& Value) {
  const int upper = vb::UBound(aArray);
  // The array keeps lower bound 0; below it the index is out of range. Checked before
  // anything changes.
  if (vb::LBound(aArray) != 0 || Index < 0) vb::raise(vb::errSubscriptOutOfRange);
  if (Index > upper) {
    vb::ReDimPreserve(aArray, Index);
    aArray.element(Index) = Value;
    return;
  }
  vb::ReDimPreserve(aArray, upper + 1);
  for (int i = upper; i >= Index; --i) aArray.element(i + 1) = aArray.element(i);
  aArray.element(Index) = Value;
}

void SysLib::ArrayDel(Variant& aArray, int32_t Index) {
  const int upper = vb::UBound(aArray);
  (void)aArray.element(Index);  // an index outside the array raises 9 before anything changes
  if (vb::LBound(aArray) != 0) vb::raise(vb::errSubscriptOutOfRange);
  for (int i = Index; i < upper; ++i) aArray.element(i) = aArray.element(i + 1);
  // Deleting the only element leaves an empty array (bounds 0 .. -1).
  vb::ReDimPreserve(aArray, upper - 1);
}

void SysLib::ArraySort(Variant& aArray, bool Descend) {
  const int lower = vb::LBound(aArray);
  const int upper = vb::UBound(aArray);
  const int outOfOrder = Descend ? -1 : 1;
  int i = lower;
  while (i < upper) {
    Variant& a = aArray.element(i);
    Variant& b = aArray.element(i + 1);
    if (vb::Compare(a, b) == outOfOrder) {
      std::swap(a, b);
      i = i > lower ? i - 1 : i + 1;
    } else {
      ++i;
    }
  }
}

// ---- the warning tone and simulated keys -------------------------------------------------------

void SysLib::Alarm(long lFreq, long lTime) { keysim::Alarm(lFreq, lTime); }
void SysLib::ApiSendKey(uint8_t bAscii) { keysim::ApiSendKey(bAscii); }
void SysLib::ApiSendKeyCode(int16_t KeyCode, int16_t Shift) { keysim::ApiSendKeyCode(KeyCode, Shift); }

// ---- Czech business numbers --------------------------------------------------------------------

uint8_t SysLib::TestUcet(const QString& sUcet) { return czech::TestUcet(sUcet); }
uint8_t SysLib::TestICO(const QString& sICO) { return czech::TestICO(sICO); }
uint8_t SysLib::TestRC(QString& sRC) { return czech::TestRC(sRC); }
uint8_t SysLib::TestRC(QString& sRC, uint8_t& byPohl) { return czech::TestRC(sRC, byPohl); }
uint8_t SysLib::TestRC(QString& sRC, uint8_t& byPohl, QDate& dtDatNar) { return czech::TestRC(sRC, byPohl, dtDatNar); }
QString SysLib::CastkaSlovy(const Variant& pCastka, const QString& pMena) { return czech::CastkaSlovy(pCastka, pMena); }
double SysLib::Okr(double dNumber, int16_t nRad, uint8_t byZp) { return czech::Okr(dNumber, nRad, byZp); }

}  // namespace tamb
