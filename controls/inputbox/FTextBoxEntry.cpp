// Typed entry, editing keys, cut and paste, and the focus steps of the input box core.
#include <QDate>

#include "controls/inputbox/FTextBoxCore.h"
#include "controls/inputbox/InputBoxLog.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace tamb {

namespace {

// The overtype flag shared by every box in the application: the Insert key flips it, and
// TextFieldGotFocus copies it into InsMode for every input type except dates.
bool g_insertToggle = false;

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

bool FTextBoxCore::insertToggle() { return g_insertToggle; }
void FTextBoxCore::setInsertToggle(bool on) { g_insertToggle = on; }

// Clamps both values to the text before the host redraws. For example, with the text "abc",
// setSelection(5, 2) gives caret 3 and length 0.
void FTextBoxCore::setSelection(int selStart, int selLength) {
  const int len = m_field.text.size();
  m_field.selStart = std::clamp(selStart, 0, len);
  m_field.selLength = std::clamp(selLength, 0, len - m_field.selStart);
  host()->textFieldChanged();
}

// When InsMode is on, the one-character selection that KeepOvertypeSelection keeps stands for the
// caret itself, so a length of 1 counts as no selection.
bool FTextBoxCore::plainCaret() const {
  return (m_field.selLength == 0 && !m_p.InsMode) || (m_field.selLength == 1 && m_p.InsMode);
}

// When InsMode is on, only a selection longer than one character is a real one.
bool FTextBoxCore::hasSelection() const { return (m_field.selLength > 0 && !m_p.InsMode) || m_field.selLength > 1; }

// An index outside the text is ignored, so Delete at the end of the text or Backspace at its start
// removes nothing.
void FTextBoxCore::removeInField(int index) {
  if (index >= 0 && index < m_field.text.size()) m_field.text.remove(index, 1);
}

// ---- key-down ---------------------------------------------------------------------------------

void FTextBoxCore::KeyDown(int& keyCode, int& shift) {
  // The host sees the key first and may change or zero the key code and shift before the box's own
  // rules run.
  host()->onKeyDown(keyCode, shift);
  // Every key except Shift+Left or Shift+Right moves the anchor to the selection start. A run of
  // shifted arrows therefore keeps the anchor of its first press, which caretRules uses to decide
  // whether to grow or shrink the selection.
  if (!(shift != 0 && (keyCode == vkLeft || keyCode == vkRight))) m_nSelAnchor = m_field.selStart;
  const bool changeable = m_p.DisplayMode == dmChangeable;
  if (keyCode == vkF1) {
    keyCode = 0;
  } else if (keyCode == vkY && shift == shiftCtrl && changeable) {
    if (m_p.InputType == itBool) {
      keyCode = vkBack;
      BoolKeyDown(keyCode);
    } else {
      setFieldText(m_p.InputType == itDate ? m_cDateMask : QString());
      m_cEditText = m_field.text;
      setSelection(0, 0);
    }
    keyCode = 0;
    shift = 0;
  } else if ((keyCode == vkX && (shift & shiftCtrl)) || (keyCode == vkDelete && (shift & shiftShift))) {
    CutSelection();
    keyCode = shift = 0;
  } else if ((keyCode == vkV && (shift & shiftCtrl)) || (keyCode == vkInsert && (shift & shiftShift))) {
    PasteText();
    keyCode = shift = 0;
  } else if (keyCode == vkInsert && shift == 0) {
    // The key code is not zeroed here, so Insert also reaches the text field. The selection is set
    // directly to show one character in overtype, or none at the end of the text.
    g_insertToggle = !g_insertToggle;
    ChangeInsertMode();
    m_field.selLength = m_p.InsMode ? std::min<int>(1, m_field.text.size() - m_field.selStart) : 0;
  } else if (keyCode == vkHome && shift == 0) {
    setSelection(0, 0);
    keyCode = 0;
  } else if (keyCode == vkEnd && shift == 0) {
    setSelection(m_field.text.size(), 0);
    keyCode = 0;
  } else if (keyCode == vkPrior || keyCode == vkNext) {
    // PgUp and PgDn open the list only for a box with a list that is changeable or landable; in
    // every case the key is swallowed.
    if (m_p.SetList && (changeable || m_p.DisplayMode == dmLandable)) host()->showList();
    keyCode = 0;
  } else if ((keyCode == vkLeft || keyCode == vkRight) && (shift == 0 || shift == shiftShift)) {
    caretRules(keyCode, shift);
  } else if ((keyCode == vkUp || keyCode == vkDown) && shift == 0) {
    HandleArrowAction(keyCode, shift);
  } else {
    // The remaining keys go to the rules of the input type. Those rules handle only Return,
    // Backspace and Delete and leave any other key for the text field.
    switch (m_p.InputType) {
      case itNum:
        NumKeyDown(keyCode);
        break;
      case itDate:
        DateKeyDown(keyCode);
        break;
      case itBool:
        BoolKeyDown(keyCode);
        break;
      default:
        AlfaNumKeyDown(keyCode);
        break;
    }
  }
  // A Right passed on to the text field with the whole text selected puts the caret at the end.
  if (keyCode == vkRight && shift == 0) setSelection(m_field.text.size(), 0);
  // The edit text follows the field after every key, so the completion on leaving works on what is
  // shown.
  m_cEditText = m_field.text;
  KeepOvertypeSelection();
}

void FTextBoxCore::caretRules(int& keyCode, int shift) {
  const int s = m_field.selStart, l = m_field.selLength, len = m_field.text.size();
  if (keyCode == vkLeft && shift == 0) {
    // A plain Left at the start of the text, or in an empty field, is treated as an arrow action
    // and may move the focus back.
    if ((plainCaret() && s == 0) || len == 0) {
      int sh = shift;
      HandleArrowAction(keyCode, sh);
      return;
    }
    if (s > 0)
      setSelection(s - 1, 0);
    else
      m_field.selLength = 0;
    keyCode = 0;
  } else if (keyCode == vkLeft) {
    // Shift+Left shrinks the selection from the right while it begins at the anchor, and otherwise
    // grows it to the left. For example, with anchor 2 and selection 2..3, one press leaves only
    // position 2 selected.
    if (s == m_nSelAnchor && hasSelection())
      m_field.selLength = l - 1;
    else if (s > 0)
      setSelection(s - 1, l + 1);
    keyCode = 0;
  } else if (shift == 0) {
    // A plain Right at the end of the text is treated as an arrow action. When the whole text is
    // selected, the key passes through unchanged.
    if (s == len) {
      int sh = shift;
      HandleArrowAction(keyCode, sh);
      return;
    }
    if (l < len) {
      setSelection(s + 1, 0);
      keyCode = 0;
    }
  } else {
    // Shift+Right shrinks the selection from the left while it starts before the anchor, and
    // otherwise grows it to the right.
    if (s < m_nSelAnchor && hasSelection())
      setSelection(s + 1, l - 1);
    else if (l < len)
      setSelection(s, l + 1);
    keyCode = 0;
  }
}

void FTextBoxCore::HandleArrowAction(int& keyCode, int& shift) {
  // The key is always consumed, even when ArrowAction moves no focus.
  host()->onArrowAction(keyCode);
  const bool leftRight = m_p.ArrowAction == aaLeftRightTab || m_p.ArrowAction == aaAllTab;
  const bool upDown = m_p.ArrowAction == aaUpDownTab || m_p.ArrowAction == aaAllTab;
  if ((keyCode == vkLeft && leftRight) || (keyCode == vkUp && upDown))
    host()->sendShiftTab();
  else if ((keyCode == vkRight && leftRight) || (keyCode == vkDown && upDown))
    host()->sendTab();
  keyCode = 0;
  shift = 0;
}

void FTextBoxCore::HandleEnterKey(int& keyCode) {
  if (m_p.EnterAction == eaTab) {
    host()->sendTab();
  } else if (m_p.EnterAction == eaClearRest) {
    if (m_p.DisplayMode != dmLandable) {
      const int s = m_field.selStart;
      if (m_p.InputType == itAlfaNum || m_p.InputType == itNum)
        setFieldText(m_field.text.left(s));
      else if (m_p.InputType == itDate)
        setFieldText(m_field.text.left(s) + m_cDateMask.mid(s));
    }
    host()->sendTab();
  }
  keyCode = 0;
}

void FTextBoxCore::AlfaNumKeyDown(int& keyCode) {
  if (keyCode == vkReturn) return HandleEnterKey(keyCode);
  if (keyCode != vkBack && keyCode != vkDelete) return;
  // A landable box refuses every editing key with a beep.
  if (m_p.DisplayMode == dmLandable) {
    keyCode = 0;
    return ErrorBeep();
  }
  const int s = m_field.selStart;
  if (keyCode == vkDelete) {
    // Delete removes the selection, or the character at the caret when nothing is selected. The
    // text is then reformatted, and the caret returns to where it was.
    if (m_field.selLength > 0)
      DeleteSelection();
    else
      removeInField(s);
    setFieldText(FormatForDisplay(m_field.text, -1));
    setSelection(s, 0);
  } else if (!hasSelection() && s > 0) {
    removeInField(s - 1);
    setFieldText(FormatForDisplay(m_field.text, -1));
    setSelection(s - 1, 0);
  }
  keyCode = 0;
}

void FTextBoxCore::NumKeyDown(int& keyCode) {
  if (keyCode == vkReturn) return HandleEnterKey(keyCode);
  if (keyCode != vkBack && keyCode != vkDelete) return;
  if (m_p.DisplayMode == dmLandable) {
    keyCode = 0;
    return ErrorBeep();
  }
  // A snapshot of the field is taken so that a deletion CheckNumDigits refuses is undone
  // completely, caret included.
  const EditField before = m_field;
  const int s = m_field.selStart;
  if (keyCode == vkDelete) {
    if (m_field.selLength >= 1)
      DeleteSelection();
    else
      removeInField(s);
  } else if (!hasSelection() && s >= 1) {
    removeInField(s - 1);
    setSelection(s - 1, 0);
  }
  if (CheckNumDigits(m_field.text) != 0) m_field = before;
  keyCode = 0;
}

void FTextBoxCore::DateKeyDown(int& keyCode) {
  if (keyCode == vkReturn) return HandleEnterKey(keyCode);
  if (keyCode != vkBack && keyCode != vkDelete) return;
  if (m_p.DisplayMode == dmLandable) {
    keyCode = 0;
    return ErrorBeep();
  }
  // Removes the character at 1-based position pos from its field: the field's later
  // characters move left and a blank fills its last place.
  auto removeFromField = [&](int pos) {
    for (int f = 0; f < 3; ++f) {
      const int first = m_aDatePos[0][f][0];
      const int last = std::max(first, m_aDatePos[0][f][1]);
      if (first == 0 || pos < first || pos > last) continue;
      QString t = m_field.text;
      for (int i = pos; i < last && i < t.size(); ++i) t[i - 1] = t[i];
      if (last <= t.size()) t[last - 1] = QLatin1Char(' ');
      m_field.text = t;
      return;
    }
  };
  if (keyCode == vkDelete) {
    // Delete first blanks any selection back to the mask and steps over separators, so it removes
    // the digit at the caret. At the end of the text the key passes to the text field.
    DeleteSelection();
    SkipDateSeparator(1);
    const int s = m_field.selStart;
    if (s < m_field.text.size()) {
      removeFromField(s + 1);
      setSelection(s, 0);
      keyCode = 0;
    }
    return;
  }
  if (!hasSelection()) {
    // Backspace steps back over separators before removing, so it takes the digit in front of
    // them. Afterwards it steps back again over the next separator.
    SkipDateSeparator(-1);
    const int s = m_field.selStart;
    if (s >= 1) {
      removeFromField(s);
      setSelection(s - 1, 0);
      SkipDateSeparator(-1);
    }
  }
  keyCode = 0;
}

void FTextBoxCore::BoolKeyDown(int& keyCode) {
  if (keyCode == vkReturn) return HandleEnterKey(keyCode);
  if (keyCode != vkBack && keyCode != vkDelete) return;
  // Emptying needs EnableEmpty. State 2 marks the empty yes/no value, next to 0 for yes and 1 for
  // no.
  if (m_p.DisplayMode == dmLandable || !emptyAllowed()) {
    keyCode = 0;
    return ErrorBeep();
  }
  setFieldText(QString());
  m_nListIndex = 2;
  keyCode = 0;
}

// ---- key-press --------------------------------------------------------------------------------

void FTextBoxCore::KeyPress(int& keyAscii) {
  host()->onKeyPress(keyAscii);
  const int code = keyAscii;
  keyAscii = 0;  // the text field inserts nothing itself
  typeKeyPress(code);
  m_cEditText = m_field.text;
  KeepOvertypeSelection();
}

// Runs the same typing rules as KeyPress but raises no onKeyPress.
void FTextBoxCore::DoKeyPress(int keyAscii) {
  typeKeyPress(keyAscii);
  m_cEditText = m_field.text;
  KeepOvertypeSelection();
}

void FTextBoxCore::typeKeyPress(int code) {
  switch (m_p.InputType) {
    case itDate:
      DateKeyPress(code);
      break;
    case itNum:
      NumKeyPress(code);
      break;
    case itBool:
      BoolKeyPress(code);
      break;
    default:
      AlfaNumKeyPress(code);
      break;
  }
}

void FTextBoxCore::AlfaNumKeyPress(int code) {
  // Control codes, Enter and Backspace among them, are refused here. Those keys take effect in
  // KeyDown.
  if (code < 32 || m_p.DisplayMode == dmLandable) return ErrorBeep();
  // The selection is removed first, so typing replaces it; in overtype this replaces the single
  // selected character.
  DeleteSelection();
  // When MaxLength is reached, the character is refused and input error 14 is reported.
  if (m_p.MaxLength >= 1 && m_field.text.size() >= m_p.MaxLength) {
    ErrorBeep();
    return reportError(14, QString());
  }
  const int s = m_field.selStart;
  QString t = m_field.text;
  t.insert(s, QChar(code));
  setFieldText(FormatForDisplay(t, -1));
  setSelection(s + 1, 0);
  // AutoTab moves on once the caret reaches MaxLength. With MaxLength at 0 this never happens,
  // since the caret is at least 1 after an insert.
  if (m_field.selStart == m_p.MaxLength && m_p.AutoTab) host()->sendTab();
}

void FTextBoxCore::NumKeyPress(int code) {
  const EditField before = m_field;
  DeleteSelection();
  QChar c(code);
  // A typed space is checked as U+00A0, and both '.' and ',' become the decimal separator in
  // force.
  if (code == 32) c = QChar(0x00A0);
  if (c == QLatin1Char('.') || c == QLatin1Char(',')) c = m_byDesOddel;
  if (m_p.DisplayMode == dmLandable) return ErrorBeep();
  const int p = m_field.selStart;
  const QString& t = m_field.text;
  bool accepted = false, checkRefused = false;
  // The decimal separator is accepted only when the format is free or has decimal places. It may
  // appear only once, and nothing may be typed to the left of a sign.
  if (isDigit(c) || (c == m_byDesOddel && (m_p.FormatStr.isEmpty() || m_nDecDigits > 0))) {
    if (c == m_byDesOddel && t.contains(m_byDesOddel)) {
      accepted = false;
    } else if (t.mid(p).contains(QLatin1Char('+')) || t.mid(p).contains(QLatin1Char('-'))) {
      accepted = false;
    } else {
      QString candidate = t;
      candidate.insert(p, c);
      // CheckNumDigits beeps and reports its own error, so a refusal from it gives no second beep
      // below.
      checkRefused = CheckNumDigits(candidate) != 0;
      accepted = !checkRefused;
    }
  } else if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
    // A sign is accepted only at the start, and only when the text has none yet.
    accepted = p == 0 && !t.contains(QLatin1Char('+')) && !t.contains(QLatin1Char('-'));
  }
  if (accepted) {
    QString n = t;
    n.insert(p, c);
    setFieldText(n);
    setSelection(p + 1, 0);
  } else {
    // The field is restored as it was before DeleteSelection, so a refused key keeps the
    // selection.
    m_field = before;
    if (!checkRefused) ErrorBeep();
  }
}

int FTextBoxCore::CheckNumDigits(const QString& text) {
  // Only digits and the decimal separator are counted. For example, "-1 234,5" with ',' as the
  // separator gives 4 integer digits and 1 decimal.
  const QString f = m_strF.Filter(text, QStringLiteral("0123456789") + m_byDesOddel);
  const int q = f.indexOf(m_byDesOddel);
  int intCount = q >= 0 ? q : f.size();
  int decCount = q >= 0 ? f.size() - q - 1 : 0;
  const int cl = m_p.ControlLength;
  // ControlLength chooses the parts that are checked: clNone checks neither, clIntegerPart only
  // the integer digits, clDecimalPart only the decimals. Too many decimals wins over too many
  // integer digits, giving error 8 instead of 9.
  if (cl == clNone || cl == clDecimalPart) intCount = 0;
  if (cl == clNone || cl == clIntegerPart) decCount = 0;
  int result = 0;
  if (decCount > m_nDecDigits) {
    ErrorBeep();
    reportError(8, QString());
    result = 3;
  } else if (intCount > m_nIntDigits) {
    ErrorBeep();
    reportError(9, QString());
    result = 3;
  }
  // The text counts as full when the checked part reaches its limit exactly. The caret test looks
  // at the current field rather than the text passed in.
  const bool full = (m_nDecDigits < 1 && intCount == m_nIntDigits) || (m_nDecDigits > 0 && decCount == m_nDecDigits);
  if (m_p.AutoTab && m_field.selStart >= m_field.text.size() && full) host()->sendTab();
  return result;
}

void FTextBoxCore::DateKeyPress(int code) {
  const QChar c(code);
  const bool changeable = m_p.DisplayMode == dmChangeable;
  // A digit overwrites the character at the caret after any separator. The result must pass
  // CheckTypedDate; otherwise the kept text and selection come back.
  if (isDigit(c) && changeable) {
    const QString keptText = m_field.text;
    const int keptLength = m_field.selLength;
    DeleteSelection();
    SkipDateSeparator(1);
    const int p = m_field.selStart;
    if (p < m_field.text.size()) {
      QString n = m_field.text;
      n[p] = c;
      if (CheckTypedDate(n)) {
        setFieldText(n);
        setSelection(p + 1, 0);
        SkipDateSeparator(1);
      } else {
        m_field.text = keptText;
        setSelection(p, keptLength);
      }
    }
    // AutoTab moves on once the caret has passed the last place of the mask.
    if (m_field.selStart >= m_cDateMask.size() && m_field.selLength == 0 && m_p.AutoTab) host()->sendTab();
  } else if (c == m_byDatOddel && changeable) {
    // A digit that fills a field already steps over the separator behind it, so the separator
    // typed next (12.12.2026) is taken as the one just passed and leaves the caret where it is.
    const int s = m_field.selStart;
    if (s > 0 && m_field.text.at(s - 1) == m_byDatOddel) return;
    // A separator typed elsewhere jumps past the next separator; when none follows, the box beeps.
    const int i = m_field.text.indexOf(m_byDatOddel, s);
    if (i < 0) return ErrorBeep();
    setSelection(i + 1, 0);
  } else {
    ErrorBeep();
  }
}

bool FTextBoxCore::CheckTypedDate(const QString& text) {
  int m = readDateField(text, 0, 0), d = readDateField(text, 0, 1), y = readDateField(text, 0, 2);
  if (m == 0) m = 1;
  if (d == 0) d = 28;
  if (y < 1000) y = 2000;
  if (m >= 1 && m <= 12 && d >= 1 && y <= 9999 && d <= QDate(y, m, 1).daysInMonth()) return true;
  ErrorBeep();
  return false;
}

void FTextBoxCore::BoolKeyPress(int code) {
  // The key matches the first letter of the yes or the no text, ignoring case, and the whole text
  // is then shown.
  const QChar c = QChar(code).toUpper();
  if (m_p.DisplayMode != dmChangeable) return ErrorBeep();
  if (!m_tBoolFormat.cTrue.isEmpty() && c == m_tBoolFormat.cTrue[0].toUpper()) {
    setFieldText(m_tBoolFormat.cTrue);
    m_nListIndex = 0;
  } else if (!m_tBoolFormat.cFalse.isEmpty() && c == m_tBoolFormat.cFalse[0].toUpper()) {
    setFieldText(m_tBoolFormat.cFalse);
    m_nListIndex = 1;
  } else {
    return ErrorBeep();
  }
  setSelection(0, 0);
}

void FTextBoxCore::SkipDateSeparator(int direction) {
  int s = m_field.selStart;
  // A direction below 1 steps back over the separators just before the caret; otherwise it steps
  // forward over those at the caret. The selection collapses only when the caret moved.
  if (direction < 1) {
    while (s > 0 && m_field.text[s - 1] == m_byDatOddel) --s;
  } else {
    while (s < m_field.text.size() && m_field.text[s] == m_byDatOddel) ++s;
  }
  if (s != m_field.selStart) setSelection(s, 0);
}

void FTextBoxCore::DeleteSelection() {
  if (m_field.selLength < 1 || m_p.DisplayMode != dmChangeable) return;
  const int s = m_field.selStart, l = m_field.selLength;
  // In a date the removed span gets the mask's characters back, so every position keeps its place.
  // For example, selecting 0..4 of "12.05.2026" leaves the blank mask part followed by ".2026".
  const QString middle = m_p.InputType == itDate ? m_cDateMask.mid(s, l) : QString();
  setFieldText(m_field.text.left(s) + middle + m_field.text.mid(s + l));
  setSelection(s, 0);
}

void FTextBoxCore::KeepOvertypeSelection() {
  // The selection is set without telling the host; the widget sees it with the next
  // textFieldChanged.
  if (m_p.DisplayMode == dmChangeable && m_field.selLength == 0 && m_p.InsMode)
    m_field.selLength = m_field.selStart < m_field.text.size() ? 1 : 0;
}

// ---- cut and paste ------------------------------------------------------------------------------

void FTextBoxCore::CutSelection() {
  if (m_p.DisplayMode != dmChangeable) return ErrorBeep();
  const int p = m_field.selStart, l = m_field.selLength;
  const QString selected = m_field.text.mid(p, l);
  const QString rest = m_field.text.left(p) + m_field.text.mid(p + l);
  switch (m_p.InputType) {
    case itBool:
      // A yes/no box can only be cut as a whole, and only when it may be empty.
      if (!rest.isEmpty() || !emptyAllowed()) return ErrorBeep();
      host()->setClipboardText(selected);
      setFieldText(QString());
      m_nListIndex = 2;
      break;
    case itDate: {
      // In a date the cut span is refilled from the mask, so the fields keep their positions.
      const QString n = m_field.text.left(p) + m_cDateMask.mid(p, l) + m_field.text.mid(p + l);
      host()->setClipboardText(selected);
      setFieldText(n);
      setSelection(p, 0);
      SkipDateSeparator(1);
      break;
    }
    case itNum:
      // A number cut is refused when the remaining text breaks the digit limits.
      if (CheckNumDigits(rest) != 0) return ErrorBeep();
      host()->setClipboardText(selected);
      setFieldText(rest);
      setSelection(p, 0);
      break;
    default:
      host()->setClipboardText(selected);
      setFieldText(FormatForDisplay(rest, -1));
      setSelection(p, 0);
      break;
  }
  // For numbers the edit text keeps only the characters numMask() allows.
  m_cEditText = m_p.InputType == itNum ? m_strF.Filter(m_field.text, numMask()) : m_field.text;
  UpdateLabelText(m_field.text);
  KeepOvertypeSelection();
}

void FTextBoxCore::PasteText() {
  if (m_p.DisplayMode != dmChangeable) return ErrorBeep();
  QString clip = host()->clipboardText();
  if (m_p.InputType != itNum && m_p.InputType != itDate && m_p.InputType != itBool) {
    // A one-line text field takes the clipboard's first line; any other control character
    // is one the typing rules refuse.
    for (qsizetype i = 0; i < clip.size(); ++i) {
      // The clipboard is cut at its first line break.
      if (clip.at(i) == QLatin1Char('\r') || clip.at(i) == QLatin1Char('\n')) {
        clip.truncate(i);
        break;
      }
    }
    for (const QChar c : clip)
      if (c.unicode() < 32) return ErrorBeep();
  }
  const int p = m_field.selStart;
  QString t = m_field.text;
  // A real selection is replaced, except in a date, where the pasted characters overwrite the
  // positions instead.
  if (hasSelection() && m_p.InputType != itDate) t.remove(p, m_field.selLength);
  const QString n = t.left(p) + clip + t.mid(p);
  switch (m_p.InputType) {
    case itBool:
      // The whole resulting text must match the yes or the no text, ignoring case, or be empty
      // when emptiness is allowed.
      if (n.isEmpty() && emptyAllowed()) {
        setFieldText(QString());
        m_nListIndex = 2;
      } else if (n.compare(m_tBoolFormat.cTrue, Qt::CaseInsensitive) == 0) {
        setFieldText(m_tBoolFormat.cTrue);
        m_nListIndex = 0;
      } else if (n.compare(m_tBoolFormat.cFalse, Qt::CaseInsensitive) == 0) {
        setFieldText(m_tBoolFormat.cFalse);
        m_nListIndex = 1;
      } else {
        return ErrorBeep();
      }
      break;
    case itDate: {
      for (const QChar c : clip)
        if (c != QLatin1Char(' ') && !isDigit(c) && c != m_byDatOddel) return;  // ignored without a beep
      // The pasted characters overwrite as many places from the caret, and the result is cut to
      // the mask's length. For example, "12.05" pasted at 0 into the blank mask gives "12.05"
      // followed by the blank year.
      QString d = (m_field.text.left(p) + clip + m_field.text.mid(p + clip.size())).left(m_cDateMask.size());
      for (int f = 0; f < 3; ++f) {
        const int first = m_aDatePos[0][f][0];
        if (first == 0) continue;
        const int last = std::max(first, m_aDatePos[0][f][1]);
        for (const QChar c : d.mid(first - 1, last - first + 1))
          if (c != QLatin1Char(' ') && !isDigit(c)) return ErrorBeep();
      }
      // The separators stay where the mask has them: a digit pasted over one would be lost
      // when the date is completed.
      for (qsizetype i = 0; i < d.size(); ++i)
        if (m_cDateMask.at(i) != QLatin1Char(' ') && d.at(i) != m_cDateMask.at(i)) return ErrorBeep();
      // CheckTypedDate beeps by itself when it refuses the date.
      if (!CheckTypedDate(d)) return;
      setFieldText(d);
      setSelection(p + clip.size(), 0);
      break;
    }
    case itNum: {
      // Only signs, digits and the separators in force may be pasted.
      const QString allowed = QStringLiteral("+-0123456789") + m_byDesOddel + m_byTisOddel;
      for (const QChar c : clip)
        if (!allowed.contains(c)) return ErrorBeep();
      const QString digits = m_strF.Filter(n, numMask());
      QString system = digits;
      // The decimal separator is swapped for the system one, so that IsNumeric reads the number as
      // the runtime expects.
      system.replace(m_byDesOddel, m_bySysDesOddel);
      if (!vb::IsNumeric(vb::Variant(vb::Trim(system)))) return ErrorBeep();
      if (CheckNumDigits(digits) != 0) return ErrorBeep();
      m_cEditText = digits;
      setFieldText(digits);
      setSelection(p + clip.size(), 0);
      break;
    }
    default: {
      const QString f = FormatForDisplay(n, -1);
      // The length limit applies to the formatted text.
      if (m_p.MaxLength >= 1 && f.size() > m_p.MaxLength) return ErrorBeep();
      setFieldText(FormatForDisplay(f, -1));
      setSelection(p + clip.size(), 0);
      break;
    }
  }
  // For numbers the edit text was already set to the filtered digits.
  if (m_p.InputType != itNum) m_cEditText = m_field.text;
  KeepOvertypeSelection();
  UpdateLabelText(m_field.text);
}

// ---- focus --------------------------------------------------------------------------------------

void FTextBoxCore::FocusEnter() {
  if (m_p.DisplayMode == dmChangeable) m_inputBackColor = kColorFocus;
  // Marks one validation for this visit; ExtenderValidate clears it once the value has passed.
  m_validatePending = true;
}

void FTextBoxCore::TextFieldGotFocus() {
  if (m_p.InputType == itNum) StripLeadingZeros();
  // The field shows the bare edit text while the box has the focus, without the display format.
  setFieldText(m_cEditText);
  if (m_p.DisplayMode == dmChangeable) setSelection(0, m_p.SelectText ? m_field.text.size() : 0);
  // Date boxes always use overtype; other boxes follow the shared Insert toggle.
  m_p.InsMode = m_p.InputType == itDate ? true : g_insertToggle;
  KeepOvertypeSelection();
}

void FTextBoxCore::ExtenderGotFocus() { m_vFocusValue = varValue(); }

void FTextBoxCore::ExtenderValidate(bool& cancel) {
  if (m_validatePending && m_p.DisplayMode == dmChangeable) {
    // A refused value sets cancel, which keeps the focus in the box. The pending flag stays set,
    // so the next attempt to leave validates again.
    if (!DoValidate()) {
      cancel = true;
      if (m_p.InputType == itNum) StripLeadingZeros();
    }
  }
  if (!cancel) m_validatePending = false;
}

void FTextBoxCore::FocusLeave() {
  // The typed text is completed first, so the list and value events and Changed all see the final
  // text.
  CompleteTypedDate();
  RaiseListChanged();
  RaiseValueChanged();
  recomputeChanged();
  // The exit text lets the next completion tell whether a number was edited in between.
  m_cExitText = m_cEditText;
  if (m_p.DisplayMode == dmChangeable) m_inputBackColor = m_p.OriBC;
}

int FTextBoxCore::CompleteTypedDate() {
  int result = 0;
  switch (m_p.InputType) {
    case itDate: {
      // An empty date, or only the bare mask, stays as the mask with result 0.
      if (m_cEditText.isEmpty() || m_cEditText == m_cDateMask) {
        setFieldText(m_cDateMask);
        break;
      }
      const QDate today = vb::Clock::today();
      const int d = readDateField(m_cEditText, 0, 1);
      int m = readDateField(m_cEditText, 0, 0);
      // A missing month or year is taken from today. A two-digit year below 30 gets 2000 added,
      // and one from 30 to 99 gets 1900, so "27" becomes 2027 and "45" becomes 1945.
      if (m == 0) m = today.month();
      int y = readDateField(m_cEditText, 0, 2);
      const int yf = m_aDatePos[0][2][0], yl = std::max(yf, m_aDatePos[0][2][1]);
      if (yf == 0 || vb::Trim(m_cEditText.mid(yf - 1, yl - yf + 1)).isEmpty())
        y = today.year();
      else if (y < 30)
        y += 2000;
      else if (y < 100)
        y += 1900;
      bool exists = false;
      vb::Variant date;
      try {
        date = vb::DateSerial(y, m, d);
        // DateSerial rolls an overflowing day over into the next month, so comparing the day back
        // catches dates such as 31 April. A blank day reads 0 and fails in the same way.
        exists = vb::Day(date) == d;
      } catch (const vb::RuntimeError& e) {
        qCDebug(lcInputBox) << "typed date not completed:" << vb::describe(e);
        exists = false;
      }
      if (exists) {
        setFieldText(FormatForDisplay(vb::CStr(date), -1));
      } else {
        // Keep what was typed on screen; the edit text gets the completed fields.
        QString t = m_cDateMask;
        // Each value is right-aligned to its field width. For example, a day of 0 in two places
        // becomes " 0".
        auto put = [&](int field, int value) {
          const int first = m_aDatePos[0][field][0];
          if (first == 0) return;
          const int width = std::max(first, m_aDatePos[0][field][1]) - first + 1;
          // a completed year in a two-digit field keeps its last digits (2005 is "05")
          t.replace(first - 1, width, QString::number(value).right(width).rightJustified(width, QLatin1Char(' ')));
        };
        put(1, d);
        put(0, m);
        put(2, y);
        m_cEditText = t;
        // Result 1 tells the caller that the fields make no calendar date.
        return 1;
      }
      break;
    }
    case itNum: {
      const QString bare = vb::Trim(m_cEditText);
      const QString des(m_byDesOddel);
      // A lone sign or decimal separator counts as an empty number.
      if (bare == QLatin1String("-") || bare == QLatin1String("+") || bare == des || bare == QLatin1String("+") + des ||
          bare == QLatin1String("-") + des)
        m_cEditText.clear();
      const QString stored = TextToStoredValue(m_cEditText, -1, 0);
      // The precise value is read again only when the text was edited since the last exit and is
      // not empty; if it cannot be read, the previous value stays.
      if (m_cEditText != m_cExitText && !m_cEditText.isEmpty()) {
        try {
          m_dPrecValue = vb::CDbl(vb::Variant(stored));
        } catch (const vb::RuntimeError& e) {
          // not a number: the output check reports it
          qCDebug(lcInputBox) << "typed number not read:" << vb::describe(e);
        }
      }
      // The field shows the formatted number, and the edit text keeps only the characters of
      // numMask(), so the function returns before the shared assignment below.
      setFieldText(FormatForDisplay(stored, -1));
      m_cEditText = m_strF.Filter(m_field.text, numMask());
      return 0;
    }
    case itAlfaNum:
      setFieldText(ApplyAlfaNumTrim(m_cEditText));
      break;
    // Other types leave the field as it is; the edit text still follows it below.
    default:
      break;
  }
  m_cEditText = m_field.text;
  return result;
}

}  // namespace tamb
