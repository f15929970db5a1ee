/*
 * Holds the editing and value logic of a typed input box for text, numbers, dates or yes/no,
 * optionally backed by a list of rows, and routes every visible effect through an FTextBoxHost.
 * Properties arrive through configure or the individual setters. Each format setter parses the
 * format into digit counts, date field positions and a mask, or a yes/no record, and restores the
 * previous format and value when the parse reports an error. setValue turns an outside value into
 * display text through LetValue and FormatForDisplay, while Value, varValue, SQLValue and
 * PrecValue turn the edit text back through TextToStoredValue, swapping the box's own separators
 * for the runtime's. Change tracking compares the reset text and list index with the current ones,
 * and group helpers apply checks, clears and flags to every member the host lists, with errors
 * kept in m_error and passed to the host.
 */
#include "controls/inputbox/FTextBoxCore.h"

#include <cmath>

#include "controls/inputbox/InputBoxLog.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/Format.h"
#include "platform/vbrt/Regional.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace tamb {

namespace {

// Shared fallback host used whenever a null host is given, so m_host is never null after
// construction or setHost.
FTextBoxHost& defaultHost() {
  static FTextBoxHost h;
  return h;
}

// Defaults used when a date or yes/no format string is empty; ParseDateFormat and ParseBoolFormat
// write them back into the caller's format string.
const QString kDefaultDateFormat = QStringLiteral("dd/mm/yyyy");
const QString kDefaultBoolFormat = QStringLiteral("ANO;NE;A");
const QString kDigitNeighbours = QStringLiteral("0123456789#");
const QChar kPlaceholder(0x016F);  // "ů": keeps the separator swap right

// Indexes the middle dimension of m_aDatePos, which is stored per layout, per field, and per first
// and last occurrence.
enum DateField { fMonth = 0, fDay = 1, fYear = 2 };

// The separators the runtime's formatting writes under the current regional profile: the
// thousands and decimal ones of a formatted number, the date one of a formatted date. They
// depend only on the profile, so they are formatted once per profile, not once per box.
struct SystemSeparators {
  QChar thousand, decimal, date;
};

SystemSeparators systemSeparators() {
  struct Cache {
    bool valid = false;
    vb::RegionalProfile profile;
    SystemSeparators separators;
  };
  // The cache is per thread and is refreshed whenever any compared profile field differs from the
  // copy taken last time.
  static thread_local Cache cache;
  const vb::RegionalProfile& r = vb::RegionalProfile::current();
  const bool same =
      cache.valid && cache.profile.decimalSeparator == r.decimalSeparator &&
      cache.profile.thousandSeparator == r.thousandSeparator && cache.profile.dateSeparator == r.dateSeparator &&
      cache.profile.timeSeparator == r.timeSeparator && cache.profile.shortDatePattern == r.shortDatePattern &&
      cache.profile.currencySymbol == r.currencySymbol && cache.profile.twoDigitYearPivot == r.twoDigitYearPivot &&
      cache.profile.trueText == r.trueText && cache.profile.falseText == r.falseText;
  if (!same) {
    SystemSeparators s;
    const QString n = vb::Format(vb::Variant(1001.1), QStringLiteral("#,###.#"));
    s.thousand = n.size() > 1 ? n[1] : QChar();
    s.decimal = n.size() > 5 ? n[5] : QChar();
    const QString d = vb::Format(vb::Variant(QStringLiteral("31/12/1998")), kDefaultDateFormat);
    s.date = d.size() > 2 ? d[2] : QChar();
    cache.profile = r;
    cache.separators = s;
    cache.valid = true;
  }
  return cache.separators;
}

}  // namespace

// The separators are read before any format is parsed, and the yes/no record starts with true text
// "ANO", false text "NE" and store code A, the same as the default bool format.
FTextBoxCore::FTextBoxCore(FTextBoxHost* host) : m_host(host ? host : &defaultHost()) {
  ReadSystemNumSeparators();
  ReadSystemDateSeparator();
  m_tBoolFormat = {QStringLiteral("ANO"), QStringLiteral("NE"), QLatin1Char('A')};
}

void FTextBoxCore::setHost(FTextBoxHost* host) { m_host = host ? host : &defaultHost(); }

// ---- properties --------------------------------------------------------------------------

void FTextBoxCore::configure(const FTextBoxProperties& p) {
  m_p = p;
  m_p.FormatStr = vb::Trim(p.FormatStr);
  // Each override keeps only its first character and is set before the separators are re-read,
  // since ReadSystem* picks the override when one is set and the runtime's separator otherwise.
  m_desCode = firstChar(p.FormatDesOddel);
  m_tisCode = firstChar(p.FormatTisOddel);
  m_datCode = firstChar(p.FormatDatOddel);
  m_inputBackColor = m_p.BackColor;
  m_error = 0;
  ReadSystemNumSeparators();
  ReadSystemDateSeparator();
  // The field is emptied before prepareFormat so a date box ends with exactly its new mask and
  // other types with an empty field; the reset and exit texts are copied last so Changed starts
  // false.
  m_cEditText.clear();
  setFieldText(QString());
  prepareFormat();
  applyDisplayMode(false);
  m_nListIndex = m_nResetIndex = m_nLastListIndex = -1;
  m_cResetText = m_cExitText = m_cEditText;
  m_lChanged = false;
  host()->configured();
}

// The override codes come back through codeText, so a caller gets only the single character that
// was kept, not the string it passed in.
FTextBoxProperties FTextBoxCore::properties() const {
  FTextBoxProperties p = m_p;
  p.FormatDesOddel = codeText(m_desCode);
  p.FormatTisOddel = codeText(m_tisCode);
  p.FormatDatOddel = codeText(m_datCode);
  return p;
}

// Captures the parsed digit counts, date mask, separators and layout-0 date positions so a refused
// format change can be rolled back. The yes/no record and the format text are not part of it, and
// callers restore them separately.
FTextBoxCore::FormatState FTextBoxCore::keepFormatState() const {
  FormatState s{m_nIntDigits, m_nDecDigits, m_cDateMask, m_byDesOddel, m_byTisOddel, m_byDatOddel, {}};
  for (int f = 0; f < 3; ++f)
    for (int w = 0; w < 2; ++w) s.datePos[f][w] = m_aDatePos[0][f][w];
  return s;
}

void FTextBoxCore::restoreFormatState(const FormatState& s) {
  m_nIntDigits = s.nIntDigits;
  m_nDecDigits = s.nDecDigits;
  m_cDateMask = s.cDateMask;
  m_byDesOddel = s.des;
  m_byTisOddel = s.tis;
  m_byDatOddel = s.dat;
  for (int f = 0; f < 3; ++f)
    for (int w = 0; w < 2; ++w) m_aDatePos[0][f][w] = s.datePos[f][w];
}

// Each input type parses m_p.FormatStr into its own state, and the date and yes/no parsers may
// write their default into FormatStr when it is empty. For a date, the edit text and field are
// reset to the bare mask.
void FTextBoxCore::prepareFormat() {
  switch (m_p.InputType) {
    case itDate:
      m_cDateMask = ParseDateFormat(0, m_p.FormatStr);
      m_cEditText = m_cDateMask;
      setFieldText(m_cDateMask);
      break;
    case itNum:
      ParseNumFormat();
      break;
    case itBool:
      ParseBoolFormat(m_tBoolFormat, m_p.FormatStr, false);
      break;
    default:
      break;  // every text format is accepted
  }
}

void FTextBoxCore::setInputType(int type) {
  // The value is read under the old type so it can be replayed into the new one.
  const QString v = Value();
  const int old = m_p.InputType;
  m_p.InputType = type;
  Clear();
  // Kept after Clear but before prepareFormat, so it still holds the old type's parsed state.
  const FormatState kept = keepFormatState();
  const QString keptFormat = m_p.FormatStr;
  m_error = 0;
  // The new type starts from its default format. A non-zero m_error after setValue means the old
  // value cannot be shown in the new type, and the change is undone.
  m_p.FormatStr.clear();
  prepareFormat();
  setValue(v);
  if (m_error != 0) {
    m_p.InputType = old;
    restoreFormatState(kept);
    m_p.FormatStr = keptFormat;
    setValue(v);
  } else if (type == itDate) {
    m_p.InsMode = true;
    KeepOvertypeSelection();
  }
  host()->propertyChanged("InputType");
  // A refused change leaves every property as it was.
  if (m_p.InputType != old) setNullable(type == itDate);
}

// Parses the new format and replays the value; on any reported error it restores the kept state
// and the old format text.
void FTextBoxCore::setFormatStr(const QString& format) {
  const QString v = Value();
  const QString old = m_p.FormatStr;
  m_p.FormatStr = format;
  m_error = 0;
  const FormatState kept = keepFormatState();
  prepareFormat();
  setValue(v);
  if (m_error != 0) {
    restoreFormatState(kept);
    m_p.FormatStr = old;
    // FormatState lacks the yes/no record and the edit text, so both are rebuilt from the old
    // format before the value is replayed.
    if (m_p.InputType == itBool) ParseBoolFormat(m_tBoolFormat, m_p.FormatStr, false);
    if (m_p.InputType == itDate) {
      m_cEditText = m_cDateMask;
      setFieldText(m_cDateMask);
    }
    setValue(v);
  }
  host()->propertyChanged("FormatStr");
}

// Only a number box reparses here. ParseNumFormat reports error 3 when the thousand and decimal
// separators end up equal, for example when this is set to ',' while the thousand separator is
// ','. The old code and format text then come back and the format is parsed again. Other types
// only keep the code for later.
void FTextBoxCore::setFormatDesOddel(const QString& s) {
  const QString v = Value();
  const QChar old = m_desCode;
  m_desCode = firstChar(s);
  if (m_p.InputType == itNum) {
    m_error = 0;
    const QString keptFormat = m_p.FormatStr;
    ParseNumFormat();
    if (m_error != 0) {
      m_desCode = old;
      m_p.FormatStr = keptFormat;
      ParseNumFormat();
    }
    setValue(v);
  }
  host()->propertyChanged("FormatDesOddel");
}

// Same roll-back as setFormatDesOddel, for the thousand separator code.
void FTextBoxCore::setFormatTisOddel(const QString& s) {
  const QString v = Value();
  const QChar old = m_tisCode;
  m_tisCode = firstChar(s);
  if (m_p.InputType == itNum) {
    m_error = 0;
    const QString keptFormat = m_p.FormatStr;
    ParseNumFormat();
    if (m_error != 0) {
      m_tisCode = old;
      m_p.FormatStr = keptFormat;
      ParseNumFormat();
    }
    setValue(v);
  }
  host()->propertyChanged("FormatTisOddel");
}

// For a date box the mask is rebuilt with the new separator and the value replayed into it; an
// error while parsing restores the previous code and format.
void FTextBoxCore::setFormatDatOddel(const QString& s) {
  const QString v = Value();
  const QChar old = m_datCode;
  m_datCode = firstChar(s);
  if (m_p.InputType == itDate) {
    m_error = 0;
    const QString keptFormat = m_p.FormatStr;
    m_cDateMask = ParseDateFormat(0, m_p.FormatStr);
    if (m_error != 0) {
      m_datCode = old;
      m_p.FormatStr = keptFormat;
      m_cDateMask = ParseDateFormat(0, m_p.FormatStr);
    }
    m_cEditText = m_cDateMask;
    setFieldText(m_cDateMask);
    setValue(v);
  }
  host()->propertyChanged("FormatDatOddel");
}

// The value is read before the change and set again after the host has been told, so the new
// length is in effect when the value is redisplayed.
void FTextBoxCore::setControlLength(int c) {
  const QString v = Value();
  m_p.ControlLength = c;
  host()->propertyChanged("ControlLength");
  setValue(v);
}

void FTextBoxCore::setInsMode(bool on) {
  m_p.InsMode = on;
  // In insert mode one character after the caret is selected, or none at the end of the text. For
  // example, text "1234" with selStart 4 gives selLength 0.
  m_field.selLength = on ? std::min<int>(1, m_field.text.size() - m_field.selStart) : 0;
  host()->textFieldChanged();
  host()->propertyChanged("InsMode");
}

void FTextBoxCore::ChangeInsertMode() { m_p.InsMode = m_p.InputType == itDate ? true : !m_p.InsMode; }

void FTextBoxCore::setDisplayMode(int mode) {
  const bool wasChangeable = m_p.DisplayMode == dmChangeable;
  m_p.DisplayMode = mode;
  applyDisplayMode(wasChangeable);
  host()->propertyChanged("DisplayMode");
}

// wasChangeable decides whether the changeable case keeps the current input colour. Landable and
// visible boxes turn grey and invisible ones keep their colour, and a visible box also refreshes
// its label from the field text.
void FTextBoxCore::applyDisplayMode(bool wasChangeable) {
  switch (m_p.DisplayMode) {
    case dmLandable:
    case dmVisible:
      m_inputBackColor = kColorGrey;
      break;
    case dmInvisible:
      break;
    case dmCrossline:
      m_inputBackColor = m_p.OriBC;
      break;
    case dmChangeable:
      if (!wasChangeable) m_inputBackColor = m_p.OriBC;  // a focus colour stays
      break;
    default:
      m_inputBackColor = m_p.OriBC;
      break;
  }
  if (m_p.DisplayMode == dmVisible) UpdateLabelText(m_field.text);
  host()->displayModeChanged(wasChangeable);
}

// BackColor also becomes the original colour, so later display-mode changes fall back to it.
void FTextBoxCore::setBackColor(uint32_t c) {
  m_p.BackColor = c;
  m_inputBackColor = c;
  host()->propertyChanged("BackColor");
  setOriBC(c);
}

void FTextBoxCore::setOriBC(uint32_t c) {
  m_p.OriBC = c;
  host()->propertyChanged("OriBC");
}

void FTextBoxCore::setFormCheckValues(bool on) {
  // Every group member gets the flag, or only this box when the host lists no group.
  for (FTextBoxCore* m : group()) m->setCheckValues(on);
}

// ---- separators and format parsers ---------------------------------------------------------

void FTextBoxCore::ReadSystemNumSeparators() {
  // The box's separators are the overrides where set, otherwise the runtime's.
  const SystemSeparators s = systemSeparators();
  m_bySysTisOddel = s.thousand;
  m_bySysDesOddel = s.decimal;
  m_byTisOddel = m_tisCode.isNull() ? m_bySysTisOddel : m_tisCode;
  m_byDesOddel = m_desCode.isNull() ? m_bySysDesOddel : m_desCode;
}

void FTextBoxCore::ReadSystemDateSeparator() {
  m_bySysDatOddel = systemSeparators().date;
  m_byDatOddel = m_datCode.isNull() ? m_bySysDatOddel : m_datCode;
}

// Splits the format on ';' into true text, false text and store code; for example, "ANO;NE;A"
// gives cTrue "ANO", cFalse "NE" and byStore 'A'. An empty format is replaced by the default and
// written back into the caller's string. Missing parts keep the defaults of a fresh BoolFormat,
// and only the first character of the third part counts, upper-cased.
void FTextBoxCore::ParseBoolFormat(BoolFormat& rec, QString& format, bool noReload) {
  if (format.isEmpty()) format = kDefaultBoolFormat;
  StrF split;
  QString part;
  rec = BoolFormat{};
  if (split.VratCast(part, format, QLatin1Char(';'), 1)) rec.cTrue = part;
  if (split.VratCast(part)) rec.cFalse = part;
  if (split.VratCast(part)) rec.byStore = part.isEmpty() ? QChar() : part.toUpper()[0];
  if (!noReload && m_p.SetList && &rec == &m_tBoolFormat) InitList();  // a yes/no list shows the new texts
}

// Counts the placeholders 0, 9 and # before and after the point in each ';' section and keeps the
// largest count of each, ignoring other characters such as ','. For example, "#,##0.00;-0.0" gives
// 4 integer and 2 decimal digits.
void FTextBoxCore::ParseNumFormat() {
  ReadSystemNumSeparators();
  m_nIntDigits = m_nDecDigits = 0;
  int i = 0, d = 0;
  bool integerPart = true;
  for (const QChar c : m_p.FormatStr) {
    if (c == QLatin1Char('0') || c == QLatin1Char('9') || c == QLatin1Char('#')) {
      (integerPart ? i : d) += 1;
    } else if (c == QLatin1Char('.')) {
      integerPart = false;
    } else if (c == QLatin1Char(';')) {
      m_nIntDigits = std::max(m_nIntDigits, i);
      m_nDecDigits = std::max(m_nDecDigits, d);
      i = d = 0;
      integerPart = true;
    }
  }
  // Equal thousand and decimal separators are refused with error 3, the format is cleared, and the
  // limits fall back to 10 integer and 3 decimal digits.
  if (m_byTisOddel == m_byDesOddel) {
    reportError(3, QString());
    m_p.FormatStr.clear();
    m_nIntDigits = 10;
    m_nDecDigits = 3;
  } else {
    m_nIntDigits = std::max(m_nIntDigits, i);
    m_nDecDigits = std::max(m_nDecDigits, d);
  }
}

// layout selects the position table to fill: 0 for the box itself, 1 for a date value column of
// the list. Positions are 1-based first and last occurrences of m, d or y, and a field used once
// keeps last 0, which readDateField treats as first. Field letters become spaces in the mask and
// every other character becomes the box's date separator. For example, "dd/mm/yyyy" gives day 1–2,
// month 4–5, year 7–10 and the mask "  /  /    ".
QString FTextBoxCore::ParseDateFormat(int layout, QString& format) {
  if (format.isEmpty()) format = kDefaultDateFormat;
  int(&pos)[3][2] = m_aDatePos[layout];
  for (auto& f : pos) f[0] = f[1] = 0;
  ReadSystemDateSeparator();
  QString mask;
  for (int p = 1; p <= format.size(); ++p) {
    const QChar c = format[p - 1];
    int field = -1;
    if (c == QLatin1Char('m'))
      field = fMonth;
    else if (c == QLatin1Char('d'))
      field = fDay;
    else if (c == QLatin1Char('y'))
      field = fYear;
    if (field < 0) {
      mask += m_byDatOddel;
      continue;
    }
    if (pos[field][0] == 0)
      pos[field][0] = p;
    else
      pos[field][1] = p;
    mask += QLatin1Char(' ');
  }
  // Fields must not interleave: the format is refused when one field's last position lies strictly
  // inside another field's span, for example "dmdm", where d ends at 3 inside m's span 2–4. Only
  // lower-case letters are recognised.
  bool wrong = false;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      if (a != b && pos[b][0] < pos[a][1] && pos[a][1] < pos[b][1]) wrong = true;
  // On refusal, the caller's format and the positions fall back to dd/mm/yyyy with the matching
  // mask.
  if (wrong) {
    reportError(5, QString());
    format = kDefaultDateFormat;
    pos[fMonth][0] = 4;
    pos[fMonth][1] = 5;
    pos[fDay][0] = 1;
    pos[fDay][1] = 2;
    pos[fYear][0] = 7;
    pos[fYear][1] = 10;
    mask = QStringLiteral("  ") + m_byDatOddel + QStringLiteral("  ") + m_byDatOddel + QStringLiteral("    ");
  }
  return mask;
}

// ---- display formatting ---------------------------------------------------------------------

int FTextBoxCore::columnType(int column) const { return column < 0 ? m_p.InputType : m_columns.DataType(column); }

// A yes/no list column's format string holds the index of its record in m_aListBoolFormats, as
// written by ParseListFormatString. An index that is non-numeric or out of range falls back to the
// box's own record.
const BoolFormat& FTextBoxCore::boolRecord(int column) const {
  if (column < 0) return m_tBoolFormat;
  const int idx = static_cast<int>(std::lround(vb::Val(m_columns.FormatString(column))));
  if (idx >= 0 && idx < m_aListBoolFormats.size()) return m_aListBoolFormats[idx];
  return m_tBoolFormat;
}

// column -1 means the box itself; any other value is a list column with its own type and format.
QString FTextBoxCore::FormatForDisplay(const QString& text, int column) {
  const int type = columnType(column);
  const QString format = column < 0 ? m_p.FormatStr : m_columns.FormatString(column);
  switch (type) {
    case itAlfaNum:
      if (format.isEmpty()) return text;
      // "1>" capitalises the first character and lower-cases the rest; for example, "pRAHA"
      // becomes "Praha".
      if (format == QLatin1String("1>")) return text.left(1).toUpper() + text.mid(1).toLower();
      return vb::Format(vb::Variant(text), format);
    case itNum: {
      if (text.isEmpty()) return QString();
      QString s = vb::Format(vb::Variant(text), format.isEmpty() ? QStringLiteral("General Number") : format);
      // The runtime formats with the system separators, and these three passes swap them for the
      // box's own through kPlaceholder. For example, system "1,001.1" with box thousand '.' and
      // decimal ',' goes to "1,001ů1", then "1.001ů1", then "1.001,1". Swapping directly would
      // give "1,001,1" and then "1.001.1".
      s = m_strF.Nahrad(s, QString(m_bySysDesOddel), QString(kPlaceholder), kDigitNeighbours, kDigitNeighbours);
      s = m_strF.Nahrad(s, QString(m_bySysTisOddel), QString(m_byTisOddel), kDigitNeighbours, kDigitNeighbours);
      return m_strF.Nahrad(s, QString(kPlaceholder), QString(m_byDesOddel), kDigitNeighbours, kDigitNeighbours);
    }
    case itDate: {
      // An empty date shows the bare mask.
      if (text.isEmpty()) return m_cDateMask;
      QString s = vb::Format(vb::Variant(text), format.isEmpty() ? kDefaultDateFormat : format);
      s.replace(m_bySysDatOddel, m_byDatOddel);
      // A result shorter than the mask gets one space appended.
      if (s.size() < m_cDateMask.size()) s += QLatin1Char(' ');
      return s;
    }
    case itBool:
      return ParseBoolText(text, boolRecord(column));
    default:
      return text;
  }
}

// The state is 0 for true, 1 for false, 2 for an allowed empty text and -1 for an empty text that
// is not allowed, and setValue uses it as the list index. Numbers are true unless zero. Other
// texts are true when they start with A, Y or T in any case, so "yes" and "Ano" are true and "no"
// is false. An empty text returns an empty string.
QString FTextBoxCore::ParseBoolText(const QString& text, const BoolFormat& rec, int* state) const {
  int st;
  QString out;
  if (text.isEmpty()) {
    st = m_p.EnableEmpty ? 2 : -1;
  } else if (vb::IsNumeric(vb::Variant(text))) {
    const bool no = vb::Val(text) == 0;
    out = no ? rec.cFalse : rec.cTrue;
    st = no ? 1 : 0;
  } else {
    const bool yes = QStringLiteral("AYT").contains(text[0].toUpper());
    out = yes ? rec.cTrue : rec.cFalse;
    st = yes ? 0 : 1;
  }
  if (state) *state = st;
  return out;
}

// Only an exact, case-sensitive match of the true or false text converts. An empty text gives an
// empty string, and any other text or an unknown store code gives nullopt. Store B gives
// True/False, N gives -1/0 and A gives A/N.
std::optional<QString> FTextBoxCore::BoolToStoredText(const QString& text, const BoolFormat& rec) const {
  if (text.isEmpty()) return QString();
  int which = -1;
  if (text == rec.cTrue)
    which = 0;
  else if (text == rec.cFalse)
    which = 1;
  if (which < 0) return std::nullopt;
  switch (rec.byStore.unicode()) {
    case 'B':
      return which == 0 ? QStringLiteral("True") : QStringLiteral("False");
    case 'N':
      return which == 0 ? QStringLiteral("-1") : QStringLiteral("0");
    case 'A':
      return which == 0 ? QStringLiteral("A") : QStringLiteral("N");
    default:
      return std::nullopt;
  }
}

// Trims as AlfaNumTrim says, then applies the box's own display format.
QString FTextBoxCore::ApplyAlfaNumTrim(const QString& text) {
  QString t = text;
  switch (m_p.AlfaNumTrim) {
    case atLeftRight:
      t = vb::Trim(t);
      break;
    case atLeft:
      t = vb::LTrim(t);
      break;
    case atRight:
      t = vb::RTrim(t);
      break;
    default:
      break;
  }
  return FormatForDisplay(t, -1);
}

// Collects every leading sign and drops leading zeros, keeping a single "0" unless a digit 1–9
// follows. For example, "-007" becomes "-7", "000.5" becomes "0.5" and "000" becomes "0".
void FTextBoxCore::StripLeadingZeros() {
  QString sign;
  int i = 0, zeros = 0;
  while (i < m_cEditText.size()) {
    const QChar c = m_cEditText[i];
    if (c == QLatin1Char('+') || c == QLatin1Char('-'))
      sign += c;
    else if (c == QLatin1Char('0'))
      ++zeros;
    else
      break;
    ++i;
  }
  const QString rest = m_cEditText.mid(i);
  if (i < m_cEditText.size() && m_cEditText[i] >= QLatin1Char('1') && m_cEditText[i] <= QLatin1Char('9'))
    m_cEditText = sign + rest;
  else
    m_cEditText = sign + (zeros > 0 ? QStringLiteral("0") : QString()) + rest;
}

// The caller's text is trimmed in place, and alphanumeric text is also display-formatted. Empty
// text always passes; a non-numeric number or a non-date date reports error 6 or 7 and returns
// false.
bool FTextBoxCore::IsValueOfType(QString& text) {
  if (m_p.InputType == itAlfaNum)
    text = ApplyAlfaNumTrim(text);
  else
    text = vb::Trim(text);
  if (m_p.InputType == itNum && !text.isEmpty() && !vb::IsNumeric(vb::Variant(text))) {
    reportError(6, text);
    return false;
  }
  if (m_p.InputType == itDate && !text.isEmpty() && !vb::IsDate(vb::Variant(text))) {
    reportError(7, text);
    return false;
  }
  return true;
}

// ---- list columns ---------------------------------------------------------------------------

void FTextBoxCore::ParseListFormatString() {
  // ListFormatString holds one part per column separated by '|': the first character's code is the
  // column data type and the rest is its format. A yes/no column appends its parsed record to
  // m_aListBoolFormats and stores that record's index as its format string. An empty part is
  // skipped but still counts, because continue runs the increment that advances k.
  ReadSystemDateSeparator();
  ReadSystemNumSeparators();
  m_aListBoolFormats.clear();
  StrF split;
  QString part;
  int k = 0;
  for (bool more = split.VratCast(part, m_p.ListFormatString, QLatin1Char('|'), 1); more;
       more = split.VratCast(part), ++k) {
    if (part.isEmpty()) continue;
    m_columns.setDataType(k, part[0].unicode());
    if (m_columns.DataType(k) == itBool) {
      BoolFormat rec;
      QString rest = part.mid(1);
      ParseBoolFormat(rec, rest, true);
      m_aListBoolFormats.append(rec);
      m_columns.setFormatString(k, vb::Str(vb::Variant(static_cast<int32_t>(m_aListBoolFormats.size() - 1))));
    } else {
      m_columns.setFormatString(k, part.mid(1));
    }
  }
  // The text column always takes the box's own type and format, overriding any list part.
  m_columns.setDataType(m_p.TextCol, m_p.InputType);
  m_columns.setFormatString(m_p.TextCol, m_p.FormatStr);
  if (m_columns.DataType(m_p.ValueCol) == itDate) {
    QString copy = m_columns.FormatString(m_p.ValueCol);
    // The date value column is parsed into layout 1 only for its field positions. Its mask is
    // discarded, the column format is untouched, and m_error is restored so a bad column format is
    // not left as the box's error.
    const int err = m_error;
    ParseDateFormat(1, copy);
    m_error = err;
  }
}

// HideCol lists column numbers separated by ';'; for example, "0;2" hides columns 0 and 2. Only as
// many entries as there are columns are read, blank and out-of-range entries are skipped, and
// fractions round half to even, so "1.5" hides column 2.
void FTextBoxCore::ParseHideCol() {
  const int columns = m_columns.UpperBound() + 1;
  m_hiddenCols = QVector<bool>(columns, false);
  const QStringList parts = m_p.HideCol.split(QLatin1Char(';'));
  int taken = 0;
  for (const QString& raw : parts) {
    if (taken++ >= columns) break;
    const QString part = raw.trimmed();
    if (part.isEmpty()) continue;
    const double n = vb::Val(part);
    if (n < 0 || n > columns - 1) continue;
    m_hiddenCols[static_cast<int>(vb::RoundHalfEven(n))] = true;
  }
}

// Any row or column outside the table reads as an empty string.
QString FTextBoxCore::listCell(int row, int col) const {
  if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_rows[row].size()) return QString();
  return m_rows[row][col];
}

// With no rows and m_lNoRows set, the text passes through unformatted. Otherwise, when the
// host-measured width of the formatted text is larger, it widens the column's Length, so Value,
// setValue and SQLValue can also grow column widths.
QString FTextBoxCore::FormatListCell(const QString& text, int column) {
  if (m_rows.isEmpty() && m_lNoRows) return text;
  const QString s = FormatForDisplay(vb::Trim(text), column);
  const int w = host()->textWidth(s);
  if (w > m_columns.Length(column)) m_columns.setLength(column, w);
  return s;
}

// The comparison is trimmed and case-insensitive and the first matching row wins. A leading
// new-item row is skipped, and without a list window nothing is found.
int FTextBoxCore::FindListRow(int column, const QString& text) const {
  if (!m_listWindow) return -1;
  const QString wanted = vb::Trim(text).toUpper();
  for (int r = isNewItemRow(0) ? 1 : 0; r < m_rows.size(); ++r)
    if (vb::Trim(listCell(r, column)).toUpper() == wanted) return r;
  return -1;
}

// Reads the characters between the field's 1-based positions; for example, year 7–10 of
// "31/12/1998" gives 1998. An absent field or a magnitude above 32767 reads as 0, and fractions
// round half to even.
int FTextBoxCore::readDateField(const QString& text, int layout, int field) const {
  const int first = m_aDatePos[layout][field][0];
  if (first == 0) return 0;
  const int last = std::max(first, m_aDatePos[layout][field][1]);
  const double v = vb::Val(text.mid(first - 1, last - first + 1));
  return std::abs(v) > 32767 ? 0 : static_cast<int>(vb::RoundHalfEven(v));
}

// Keeps the displayed field text together with the whole-day serial of the given text, so reading
// that same display text later yields this exact date instead of one rebuilt from the shown
// fields. A given text that parses neither as a locale date nor as a number, or that is no date
// serial, clears the cache.
void FTextBoxCore::rememberShownDate(const QString& given) {
  double serial = 0;
  if (!given.isEmpty() && (vb::ParseLocaleDate(given, serial) || vb::ParseLocaleNumber(given, serial)) &&
      vb::isDateSerial(serial)) {
    m_cShownDateText = m_field.text;
    m_dShownDate = std::trunc(serial);
  } else {
    m_cShownDateText.clear();
  }
}

// The cache applies only to the box's own text in layout 0.
bool FTextBoxCore::isShownDateText(const QString& text, int column, int layout) const {
  return column < 0 && layout == 0 && !m_cShownDateText.isEmpty() && text == m_cShownDateText;
}

// A RuntimeError from DateSerial becomes nullopt.
std::optional<vb::Variant> FTextBoxCore::dateOfText(const QString& text, int column, int layout) const {
  if (isShownDateText(text, column, layout)) return vb::Variant::Date(m_dShownDate);
  const int m = readDateField(text, layout, fMonth);
  const int d = readDateField(text, layout, fDay);
  const int y = readDateField(text, layout, fYear);
  try {
    return vb::DateSerial(y, m, d);
  } catch (const vb::RuntimeError& e) {
    qCDebug(lcInputBox) << "no calendar date in the date fields:" << vb::describe(e);
    return std::nullopt;
  }
}

QString FTextBoxCore::TextToStoredValue(const QString& text, int column, int layout) {
  const int type = columnType(column);
  if (type == itDate) {
    // An empty date format is parsed again, which writes the default into FormatStr and rebuilds
    // the mask.
    if (m_p.FormatStr.isEmpty()) {
      m_cDateMask = ParseDateFormat(0, m_p.FormatStr);
    }
    if (text == m_cDateMask || vb::Trim(text).isEmpty()) return QString();
    const std::optional<vb::Variant> date = dateOfText(text, column, layout);
    // no calendar date: the text as typed, which the output check reports
    return date ? vb::CStr(*date) : vb::Trim(text);
  }
  if (type == itNum) {
    QString t = vb::Trim(text);
    if (t.isEmpty()) return t;
    // Runs opposite to FormatForDisplay: the box decimal goes to the placeholder, the box thousand
    // to the system thousand, then the placeholder to the system decimal. For example, "1.001,1"
    // becomes "1,001.1" when the runtime uses ',' and '.'.
    t = m_strF.Nahrad(t, QString(m_byDesOddel), QString(kPlaceholder));
    t = m_strF.Nahrad(vb::Trim(t), QString(m_byTisOddel), QString(m_bySysTisOddel));
    return m_strF.Nahrad(vb::Trim(t), QString(kPlaceholder), QString(m_bySysDesOddel));
  }
  if (type == itBool) return BoolToStoredText(text, boolRecord(column)).value_or(QString());
  // For other types, the box's own text is trimmed and formatted, while a list column's text is
  // only formatted.
  return column < 0 ? ApplyAlfaNumTrim(text) : FormatForDisplay(text, column);
}

// ---- value ----------------------------------------------------------------------------------

void FTextBoxCore::setFieldText(const QString& text) {
  // The selection is clamped so it never runs past the new text.
  m_field.text = text;
  m_field.selStart = std::min<int>(m_field.selStart, text.size());
  m_field.selLength = std::min<int>(m_field.selLength, text.size() - m_field.selStart);
  host()->textFieldChanged();
}

// Trailing spaces are replaced one for one by no-break spaces, so "ab  " becomes "ab" plus two
// no-break spaces; inner spaces stay.
void FTextBoxCore::UpdateLabelText(const QString& text) {
  int n = 0;
  while (n < text.size() && text[text.size() - 1 - n] == QLatin1Char(' ')) ++n;
  m_labelText = text.left(text.size() - n) + QString(n, QChar(0x00A0));
  host()->labelTextChanged(m_labelText);
}

// Returns the stored form of sRet and shows its display form in the field. When the type check
// fails, the field is left alone and the current edit text is returned.
vb::Variant FTextBoxCore::LetValue(const QString& sRet) {
  QString t = sRet;
  if (m_p.InputType == itDate && t == m_cDateMask) t.clear();  // the bare mask is no date
  if (!IsValueOfType(t)) return vb::Variant(m_cEditText);
  if (m_p.InputType == itNum) {
    if (t.isEmpty()) {
      m_dPrecValue = 0;
    } else {
      const double x = vb::CDbl(vb::Variant(t));
      // Rounds half away from zero to m_nDecDigits; for example, -1.25 with one decimal gives
      // -1.3.
      const double f = std::pow(10.0, m_nDecDigits);
      const double r = std::floor(std::fabs(x) * f + 0.5) / f;
      m_dPrecValue = x < 0 ? -r : r;
    }
  }
  if (m_p.InputType == itAlfaNum && m_p.MaxLength > 0) t = t.left(m_p.MaxLength);
  // An empty value shows nothing, or the bare mask in a date box.
  setFieldText(t.isEmpty() ? (m_p.InputType == itDate ? m_cDateMask : QString()) : FormatForDisplay(t, -1));
  if (m_p.InputType == itDate) rememberShownDate(t);
  QString result = m_field.text;
  // Number results go through Filter with numMask, which lists the minus, the digits and the box's
  // decimal separator.
  if (m_p.InputType == itNum) result = m_strF.Filter(result, numMask());
  return vb::Variant(result);
}

QString FTextBoxCore::numMask() const { return QStringLiteral("-0123456789") + m_byDesOddel; }

void FTextBoxCore::setValue(const QString& v) {
  // m_vFocusValue takes the value from before the change, so RaiseValueChanged fires only when the
  // new value differs from it.
  m_vFocusValue = varValue();
  QString take = v;
  if (m_p.InputType == itBool) {
    // An empty yes/no value that is not allowed is refused with error 1, and nothing changes.
    if (v.isEmpty() && !emptyAllowed()) {
      reportError(1, v);
      return;
    }
    int state = -1;
    const QString shown = ParseBoolText(v, m_tBoolFormat, &state);
    m_nListIndex = state;
    m_cEditText = shown;
    setFieldText(shown);
  } else {
    if (isListBox()) {
      int row = -1;
      // A list box looks up the value in the value column, formatted as that column shows it. A
      // found row that is not the new-item row puts its text-column cell into the field.
      if (m_listWindow && !m_rows.isEmpty()) row = FindListRow(m_p.ValueCol, FormatListCell(v, m_p.ValueCol));
      m_nListIndex = row;
      if (row >= 0 && !isNewItemRow(row)) {
        m_cListValue = v;
        take = TextToStoredValue(listCell(row, m_p.TextCol), m_p.TextCol);
      } else {
        // Blank, or 0 in a number value column; for example, " " or "0".
        const bool blankOrZero = vb::Trim(v).isEmpty() || (m_columns.DataType(m_p.ValueCol) == itNum &&
                                                           vb::IsNumeric(vb::Variant(v)) && vb::Val(v) == 0);
        // With list checking, an allowed blank clears the box and raises ValueChanged, while any
        // other unknown value reports error 1 and keeps the current text. Without list checking,
        // the box is cleared and an unknown non-blank value is kept as free text.
        if (IsSet(QStringLiteral("ListCheckValue"))) {
          if (emptyAllowed() && blankOrZero) {
            Clear();
            RaiseValueChanged();
            return;
          }
          reportError(1, v);
          take = m_cEditText;
        } else {
          Clear();
          if (emptyAllowed() && blankOrZero) return;
        }
      }
    }
    m_cEditText = LetValue(take).toString();
  }
  UpdateLabelText(m_field.text);
  m_cExitText = m_cEditText;
  RaiseListChanged();
  RaiseValueChanged();
  host()->propertyChanged("Value");
}

// For a list box, Value has side effects: it sets m_nListIndex and m_cListValue and, when a row
// matches, rewrites the edit text and field from that row.
QString FTextBoxCore::Value() {
  if (!isListBox()) return TextToStoredValue(m_cEditText, -1, 0);
  const QString shown = FormatListCell(TextToStoredValue(m_cEditText, -1, 0), m_p.TextCol);
  // The row is found by matching the text column against the edit text formatted as the text
  // column shows it.
  m_nListIndex = (m_listWindow && !m_rows.isEmpty()) ? FindListRow(m_p.TextCol, shown) : -1;
  if (m_nListIndex >= 0) {
    m_cListValue = TextToStoredValue(listCell(m_nListIndex, m_p.ValueCol), m_p.ValueCol, 1);
    m_cEditText = listCell(m_nListIndex, m_p.TextCol);
    const QString again = (m_p.InputType == itDate && m_cEditText == m_cDateMask) ? QString() : m_cEditText;
    LetValue(again);
    UpdateLabelText(m_field.text);
    return m_cListValue;
  }
  // When no row matches, the value is empty under list checking and is otherwise the shown text
  // itself.
  return IsSet(QStringLiteral("ListCheckValue")) ? QString() : shown;
}

vb::Variant FTextBoxCore::varValue() {
  const QString s = Value();
  // A list box converts by its value column's type; other boxes convert by their own type.
  const int type = isListBox() ? m_columns.DataType(m_p.ValueCol) : m_p.InputType;
  // An empty value is Null when Nullable; otherwise it is an empty string for text, the integer 0
  // for numbers, and an Empty Variant for dates and yes/no.
  if (s.isEmpty()) {
    if (m_p.Nullable) return vb::Variant::Null();
    if (type == itAlfaNum) return vb::Variant(QString());
    if (type == itNum) return vb::Variant(int16_t(0));
    return vb::Variant();
  }
  try {
    switch (type) {
      case itNum:
        return vb::Variant(vb::CDbl(vb::Variant(s)));
      case itDate:
        return vb::CDate(vb::Variant(s));
      case itBool: {
        // Yes/no values follow the store code: B becomes a Boolean, N a Double, and anything else
        // stays text.
        const QChar store = (isListBox() ? boolRecord(m_p.ValueCol) : m_tBoolFormat).byStore;
        if (store == QLatin1Char('B')) return vb::Variant(vb::CBool(vb::Variant(s)));
        if (store == QLatin1Char('N')) return vb::Variant(vb::CDbl(vb::Variant(s)));
        return vb::Variant(s);
      }
      default:
        return vb::Variant(s);
    }
  } catch (const vb::RuntimeError& e) {
    qCDebug(lcInputBox) << "value kept as text:" << vb::describe(e);
    return vb::Variant(s);  // free text in a typed list column stays text
  }
}

void FTextBoxCore::setVarValue(const vb::Variant& v) {
  if (v.isEmpty() || v.isNull())
    setValue(QString());
  else
    setValue(vb::CStr(v));
}

// Builds the SQL value from the edit text or, for a list box, from the chosen row's value cell
// read with layout 1.
QString FTextBoxCore::SQLValue() {
  QString t;
  int type = m_p.InputType, layout = 0, column = -1;
  if (!isListBox()) {
    t = m_cEditText;
  } else {
    type = m_columns.DataType(m_p.ValueCol);
    layout = 1;
    column = m_p.ValueCol;
    if (m_nListIndex != -1)
      t = FormatListCell(m_cListValue, m_p.ValueCol);
    else if (!IsSet(QStringLiteral("ListCheckValue")))
      t = FormatListCell(TextToStoredValue(m_cEditText, -1, 0), m_p.TextCol);
  }
  if (type == itNum && vb::Trim(t).isEmpty()) return QString();
  if (type == itDate && (vb::Trim(t).isEmpty() || t == m_cDateMask)) return QString();
  switch (type) {
    case itBool:
      return BoolToStoredText(t, boolRecord(column)).value_or(QString());
    case itDate: {
      int m = readDateField(t, layout, fMonth);
      int d = readDateField(t, layout, fDay);
      int y = readDateField(t, layout, fYear);
      // The full year of the date the fields stand for, whatever the display format shows;
      // fields that make no calendar date are sent as they stand, a two-digit year widened.
      const std::optional<vb::Variant> date = dateOfText(t, column, layout);
      const QDate full = date ? vb::serialToDate(date->rawDouble()) : QDate();
      // The full date is used only when it is the cached shown date or when DateSerial kept the
      // typed month and day. If DateSerial returns another month or day, the fields are sent as
      // typed with only the year widened.
      if (full.isValid() && (isShownDateText(t, column, layout) || (full.month() == m && full.day() == d))) {
        m = full.month();
        d = full.day();
        y = full.year();
      } else {
        y = vb::expandYear(y);
      }
      // Dates go out month first and zero-padded; for example, the fields 31/12/98 in a dd/mm/yy
      // box become "12/31/1998" when DateSerial gives 1998.
      return QStringLiteral("%1/%2/%3").arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0')).arg(y);
    }
    case itNum: {
      // Text in system-separator form converts to Double and back with Str; text that does not
      // convert is sent as typed.
      const QString stored = TextToStoredValue(t, column, layout);
      try {
        return vb::Str(vb::Variant(vb::CDbl(vb::Variant(stored))));
      } catch (const vb::RuntimeError& e) {
        qCDebug(lcInputBox) << "SQL value of a number box sent as typed:" << vb::describe(e);
        return stored;
      }
    }
    default:
      if (!isListBox()) t = ApplyAlfaNumTrim(t);
      // Quotes are doubled for an SQL string literal, so a'b becomes a''b.
      return m_strF.Nahrad(t, QStringLiteral("'"), QStringLiteral("''"));
  }
}

// Returns the value rounded by LetValue for a plain number box, or the numeric value of the chosen
// row for a list box with a number value column; every other case gives an empty string.
QString FTextBoxCore::PrecValue() {
  if (!isListBox() && m_p.InputType == itNum && !m_cEditText.isEmpty()) return vb::CStr(vb::Variant(m_dPrecValue));
  if (isListBox() && m_nListIndex != -1 && m_columns.DataType(m_p.ValueCol) == itNum) {
    try {
      return vb::CStr(vb::Variant(vb::CDbl(vb::Variant(Value()))));
    } catch (const vb::RuntimeError& e) {
      qCDebug(lcInputBox) << "no precise value of the chosen row:" << vb::describe(e);
      return QString();
    }
  }
  return QString();
}

// Once set, the flag stays true even when the text is edited back; only setChanged(false) clears
// it and takes new reset values. Display forms are compared, so "5" and "5.0" in a box formatted
// "0.0" count as equal.
bool FTextBoxCore::recomputeChanged() {
  if (!m_lChanged) {
    m_lChanged =
        FormatForDisplay(m_cResetText, -1) != FormatForDisplay(m_cEditText, -1) || m_nResetIndex != m_nListIndex;
  }
  return m_lChanged;
}

bool FTextBoxCore::Changed() { return recomputeChanged(); }

void FTextBoxCore::setChanged(bool on) {
  m_lChanged = on;
  if (!on) {
    m_cResetText = m_cEditText;
    m_nResetIndex = m_nListIndex;
  }
}

// The host's group, or this box alone when the host lists none.
QList<FTextBoxCore*> FTextBoxCore::group() {
  QList<FTextBoxCore*> g = host()->groupMembers();
  if (g.isEmpty()) g << this;
  return g;
}

bool FTextBoxCore::FormChanged() {
  for (FTextBoxCore* m : group())
    if (m->Changed()) return true;
  return false;
}

void FTextBoxCore::setFormChanged(bool on) {
  for (FTextBoxCore* m : group()) m->setChanged(on);
}

// Resets the text, list indexes and change tracking without raising any event; a date box shows
// its bare mask.
void FTextBoxCore::Clear() {
  setFieldText(m_p.InputType == itDate ? m_cDateMask : QString());
  m_cEditText = m_field.text;
  m_cExitText = m_cResetText = m_cEditText;
  m_nResetIndex = m_nListIndex = m_nLastListIndex = -1;
  m_lChanged = false;
  UpdateLabelText(m_field.text);
}

void FTextBoxCore::ClearAll() {
  for (FTextBoxCore* m : group()) m->Clear();
}

// Empty and Null differ from everything else. Two other values differ when their string forms
// differ or when only one of them is a string, such as "5" as text against 5 as a number. The
// remembered value is then updated, so the same value does not raise twice in a row.
void FTextBoxCore::RaiseValueChanged() {
  const vb::Variant now = varValue();
  const vb::Variant& was = m_vFocusValue;
  bool changed;
  if (now.isEmpty() != was.isEmpty() || now.isNull() != was.isNull())
    changed = true;
  else if (now.isEmpty() || now.isNull())
    changed = false;
  else
    changed = !(vb::CStr(now) == vb::CStr(was) && now.isString() == was.isString());
  if (!changed) return;
  m_vFocusValue = now;
  host()->onValueChanged();
}

void FTextBoxCore::RaiseListChanged() {
  // Raised only for a list-bound box moving to a real row other than the last one raised. Going
  // back to -1 forgets the last row, so picking that row again raises again.
  if (m_p.SetList && m_nListIndex != m_nLastListIndex && m_nListIndex >= 0 && !isNewItemRow(m_nListIndex)) {
    m_nLastListIndex = m_nListIndex;
    host()->onListChanged();
  } else if (m_nListIndex == -1) {
    m_nLastListIndex = -1;
  }
}

// Names are trimmed and matched case-insensitively. ListCheckValue also needs CheckValues, and
// EnableEmpty holds whenever CheckValues is off. An unknown name shows a programmer message and
// reads as false.
bool FTextBoxCore::IsSet(const QString& name) {
  const QString n = name.trimmed();
  if (n.compare(QLatin1String("ListCheckValue"), Qt::CaseInsensitive) == 0)
    return m_p.CheckValues && m_p.ListCheckValue;
  if (n.compare(QLatin1String("EnableEmpty"), Qt::CaseInsensitive) == 0) return !m_p.CheckValues || m_p.EnableEmpty;
  host()->showMessage(
      QStringLiteral("Chyba programátora. Neznámý parametr funkce IsSet (") + name + QStringLiteral(")."), m_p.Label);
  return false;
}

// ---- checks and messages ---------------------------------------------------------------------

QString FTextBoxCore::errorMessage(int code, const QString& text) const {
  // Codes 2 and 12 quote the current edit text rather than the given text, codes 8, 9 and 14 quote
  // the digit or length limits, and unknown codes give an empty message.
  switch (code) {
    case 1:
      return QStringLiteral("Neplatně zadaná hodnota (") + text + QStringLiteral(").");
    case 2:
    case 12:
      return QStringLiteral("Neplatně zadané datum (") + m_cEditText + QStringLiteral(").");
    case 3:
      return QStringLiteral("Neplatně zadaný numerický formátovací řetězec.");
    case 4:
      return QStringLiteral("Neplatně zadaný alfanumerický formátovací řetězec.");
    case 5:
      return QStringLiteral("Neplatně zadaný datumový formátovací řetězec.");
    case 6:
    case 11:
      return QStringLiteral("Neplatně zadaná numerická hodnota (") + text + QStringLiteral(").");
    case 7:
      return QStringLiteral("Neplatně zadané datum (") + text + QStringLiteral(").");
    case 8:
      return QStringLiteral("Do tohoto pole nelze vložit za desetinnou čárku více znaků než ") +
             vb::Str(vb::Variant(static_cast<int32_t>(m_nDecDigits))) + QStringLiteral(".");
    case 9:
      return QStringLiteral("Do tohoto pole nelze vložit před desetinnou čárku více znaků než ") +
             vb::Str(vb::Variant(static_cast<int32_t>(m_nIntDigits))) + QStringLiteral(".");
    case 10:
      return QStringLiteral("Údaj není obsažen v seznamu povolených hodnot.");
    case 13:
      return QStringLiteral("Pole musí obsahovat nějakou hodnotu.");
    case 14:
      return QStringLiteral("Do tohoto pole nelze vložit více než ") +
             vb::Str(vb::Variant(static_cast<int32_t>(m_p.MaxLength))) + QStringLiteral(" znaků.");
    default:
      return QString();
  }
}

void FTextBoxCore::reportError(int code, const QString& text) {
  // m_error is set even with Messages off, and the property setters rely on it to decide on
  // roll-back.
  m_error = code;
  int c = code;
  QString msg = errorMessage(code, text);
  // The host's onError receives the code in c, and the message shown later is built again from c
  // rather than taken from msg.
  host()->onError(c, msg);
  if (!m_p.Messages) return;
  ErrorBeep();
  host()->showMessage(errorMessage(c, text), m_p.Label);
  // Only changeable or landable boxes that the host shows take the focus back.
  if ((m_p.DisplayMode == dmChangeable || m_p.DisplayMode == dmLandable) && host()->isShown()) host()->focusInput();
}

// Returns 0 when the value passes, 1 when no list row is chosen, 2 for a non-numeric number, 3 for
// a non-date date and 4 for an empty value that is not allowed. Only changeable boxes are checked.
int FTextBoxCore::VystupniKontrola(const QString& sVal) {
  if (m_p.DisplayMode != dmChangeable) return 0;
  const bool listCheck = m_p.SetList && IsSet(QStringLiteral("ListCheckValue"));
  if (listCheck) {
    const bool shownEmpty = m_field.text.isEmpty() || (m_p.InputType == itDate && m_field.text == m_cDateMask);
    // An allowed empty list box with no row chosen passes, and yes/no boxes always pass the list
    // check.
    if (emptyAllowed() && m_nListIndex == -1 && shownEmpty) return 0;
    if (m_p.InputType == itBool) return 0;
    // With ListAddNewItem, row 0 is the new-item row, not a real choice.
    if (m_nListIndex == -1 || (m_nListIndex == 0 && m_p.ListAddNewItem)) return 1;
    const int type = m_columns.DataType(m_p.ValueCol);
    if (type == itNum && !sVal.isEmpty() && !vb::IsNumeric(vb::Variant(sVal))) return 2;
    if (type == itDate && !sVal.isEmpty() && !vb::IsDate(vb::Variant(Value()))) return 3;
    return 0;
  }
  if (m_p.InputType == itNum && !sVal.isEmpty() && !vb::IsNumeric(vb::Variant(sVal))) return 2;
  if (m_p.InputType == itDate && !sVal.isEmpty() && sVal != m_cDateMask && !vb::IsDate(vb::Variant(Value()))) return 3;
  if (sVal.isEmpty() && !emptyAllowed()) return 4;
  return 0;
}

// Maps the check codes 1–4 to the error codes 10–13; 0 and any other code report nothing.
void FTextBoxCore::VystupniKontrolaMsg(int nNumber, const QString& sValue) {
  switch (nNumber) {
    case 1:
      reportError(10, QString());
      break;
    case 2:
      reportError(11, sValue);
      break;
    case 3:
      reportError(12, sValue);
      break;
    case 4:
      reportError(13, QString());
      break;
    default:
      break;
  }
}

bool FTextBoxCore::DoValidate() {
  m_error = 0;
  bool result = true;
  // A result of 1 from CompleteTypedDate is reported as error 2 and skips the output check.
  if (CompleteTypedDate() == 1) {
    reportError(2, m_cEditText);
    result = false;
  } else if (m_p.DisplayMode == dmChangeable) {
    const QString v = Value();
    const int code = VystupniKontrola(v);
    if (code != 0) {
      VystupniKontrolaMsg(code, v);
      result = false;
    }
  }
  // With Messages off the host decides through its Cancel, also after a failed check.
  if (result || !m_p.Messages) {
    bool cancel = false;
    host()->onValidateEx(cancel);
    result = !cancel;
  }
  // A failed or cancelled validation returns the focus to the input.
  if (!result) host()->focusInput();
  return result;
}

// Stops at the first changeable member that fails; members in other modes are skipped.
bool FTextBoxCore::DoValidateAll() {
  for (FTextBoxCore* m : group())
    if (m->DisplayMode() == dmChangeable && !m->DoValidate()) return false;
  return true;
}

// Checks members in group order and reports only the first failure of a changeable member,
// returning False.
vb::Variant FTextBoxCore::ControlAll() {
  for (FTextBoxCore* m : group()) {
    const QString v = m->Value();
    const int code = m->VystupniKontrola(v);
    if (code != 0 && m->DisplayMode() == dmChangeable) {
      m->VystupniKontrolaMsg(code, v);
      return vb::Variant(false);
    }
  }
  return vb::Variant(true);
}

void FTextBoxCore::Msg(const QString& sText) {
  // Nothing happens when the host is not shown.
  if (!host()->isShown()) return;
  ErrorBeep();
  host()->showMessage(sText, m_p.Label);
  host()->focusInput();
}

void FTextBoxCore::ErrorBeep() {
  // Beeps only when Crrr is set.
  if (m_p.Crrr) host()->warningBeep();
}

}  // namespace tamb
