#pragma once
// The input box without widgets: the stored properties, the format state, the value and its
// views, validation with the numbered input errors, typed entry over a text field model
// (text, caret, selection), the completion on leaving and the list columns. The widget
// FTextBox mirrors `field()` into its line edit and forwards keys, focus and mouse to it.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "controls/inputbox/FTextBoxTypes.h"
#include "controls/inputbox/StrF.h"
#include "controls/inputbox/clsLCP.h"
#include "platform/vbrt/Variant.h"

namespace db {
class Recordset;
}

namespace tamb {

class FTextBoxCore;

// What the box needs of its surroundings. Every member has a harmless default, so the core
// runs on its own in tests.
class FTextBoxHost {
 public:
  virtual ~FTextBoxHost() = default;
  // Events (arguments by reference, as the host may change them).
  virtual void onError(int& code, QString& errMsg) {}
  virtual void onValidateEx(bool& cancel) {}
  virtual void onValueChanged() {}
  virtual void onListChanged() {}
  virtual void onKeyDown(int& keyCode, int& shift) {}
  virtual void onKeyPress(int& keyAscii) {}
  virtual void onArrowAction(int arrow) {}
  // A message box with the exclamation icon and one OK button.
  virtual void showMessage(const QString& text, const QString& title) {}
  // The warning tone (400 Hz, 150 ms).
  virtual void warningBeep() {}
  // The inner text field takes the focus.
  virtual void focusInput() {}
  // The box is visible on a visible window.
  virtual bool isShown() const { return true; }
  // Moving the focus as Tab and Shift+Tab would, after the current handler returns.
  virtual void sendTab() {}
  virtual void sendShiftTab() {}
  virtual void showList() {}
  virtual QString clipboardText() { return QString(); }
  virtual void setClipboardText(const QString& text) {}
  // Width of a text in the list font, in twips.
  virtual int textWidth(const QString& text) { return 0; }
  // The boxes of the same group in the window's order, this one included; empty: this alone.
  virtual QList<FTextBoxCore*> groupMembers() { return {}; }
  virtual void propertyChanged(const char* name) {}
  // The display mode was set (the widget applies it) and the label text changed.
  virtual void displayModeChanged(bool wasChangeable) {}
  virtual void labelTextChanged(const QString& text) {}
  // The text field's text, caret or selection was set (the widget shows it).
  virtual void textFieldChanged() {}
  // The whole property set was taken over (fonts, colours and layout follow).
  virtual void configured() {}
  // The list: ListNewItem and ListSel, the modal list window (returns the chosen row, -1
  // for none; the window reads the rows and layout from the box), its visibility, and the
  // sizes the layout needs (twips).
  virtual void onListNewItem(QString& item) {}
  virtual void onListSel() {}
  virtual int runListWindow(int currentRow) { return -1; }
  virtual bool listWindowVisible() const { return false; }
  virtual int textHeight(const QString& text) { return 0; }
  virtual int boxWidthTwips() const { return 0; }
  virtual QSize screenSizeTwips() const { return QSize(19200, 14400); }
};

// The inner text field: its text, caret and selection.
struct EditField {
  QString text;
  int selStart = 0;
  int selLength = 0;
};

// Windows virtual-key codes and shift bits the typed entry works with.
enum VirtualKey : int {
  vkBack = 8,
  vkTab = 9,
  vkReturn = 13,
  vkShift = 16,
  vkPrior = 33,
  vkNext = 34,
  vkEnd = 35,
  vkHome = 36,
  vkLeft = 37,
  vkUp = 38,
  vkRight = 39,
  vkDown = 40,
  vkInsert = 45,
  vkDelete = 46,
  vkV = 86,
  vkX = 88,
  vkY = 89,
  vkF1 = 112
};
enum ShiftBits : int { shiftShift = 1, shiftCtrl = 2, shiftAlt = 4 };

class FTextBoxCore {
 public:
  explicit FTextBoxCore(FTextBoxHost* host = nullptr);
  virtual ~FTextBoxCore() = default;

  void setHost(FTextBoxHost* host);

  // ---- properties: bulk set-up and persistence ----------------------------------------

  // Stores every property raw (no setter side effects), then prepares the format of the
  // type, applies the display mode and starts a new change period: the order in which a
  // window describes its boxes never changes the result.
  void configure(const FTextBoxProperties& p);
  void configure(const QVariantMap& bag) { configure(FTextBoxProperties::load(bag)); }
  // The current property set (for saving).
  FTextBoxProperties properties() const;

  // ---- properties with behaviour -------------------------------------------------------

  int InputType() const { return m_p.InputType; }
  void setInputType(int type);
  QString FormatStr() const { return m_p.FormatStr; }
  void setFormatStr(const QString& format);
  QString FormatDesOddel() const { return codeText(m_desCode); }
  void setFormatDesOddel(const QString& s);
  QString FormatTisOddel() const { return codeText(m_tisCode); }
  void setFormatTisOddel(const QString& s);
  QString FormatDatOddel() const { return codeText(m_datCode); }
  void setFormatDatOddel(const QString& s);
  int ControlLength() const { return m_p.ControlLength; }
  void setControlLength(int c);
  bool InsMode() const { return m_p.InsMode; }
  void setInsMode(bool on);
  void ChangeInsertMode();
  int DisplayMode() const { return m_p.DisplayMode; }
  void setDisplayMode(int mode);
  uint32_t BackColor() const { return m_p.BackColor; }
  void setBackColor(uint32_t c);
  uint32_t OriBC() const { return m_p.OriBC; }
  void setOriBC(uint32_t c);

  // ---- plain stored properties ---------------------------------------------------------

// clang-format off
#define IZ_PLAIN(type, name)                               \
  type name() const { return m_p.name; }                   \
  void set##name(type v) {                                 \
    m_p.name = v;                                          \
    host()->propertyChanged(#name);                        \
  }
  IZ_PLAIN(bool, CheckValues) IZ_PLAIN(bool, Nullable) IZ_PLAIN(bool, EnableEmpty) IZ_PLAIN(bool, ListCheckValue)
  IZ_PLAIN(bool, Messages) IZ_PLAIN(bool, Crrr) IZ_PLAIN(bool, AutoTab) IZ_PLAIN(int, MaxLength)
  IZ_PLAIN(int, EnterAction) IZ_PLAIN(int, ArrowAction) IZ_PLAIN(bool, SelectText) IZ_PLAIN(int, AlfaNumTrim)
  IZ_PLAIN(QString, Label) IZ_PLAIN(int, Group) IZ_PLAIN(bool, SetList) IZ_PLAIN(bool, ListAddNewItem)
  IZ_PLAIN(QString, ListNewItemText) IZ_PLAIN(int, ValueCol) IZ_PLAIN(int, TextCol) IZ_PLAIN(int, MatchCol)
  IZ_PLAIN(QString, HideCol) IZ_PLAIN(QString, ListFormatString) IZ_PLAIN(QString, SQLList)
  IZ_PLAIN(QString, SQLConnect) IZ_PLAIN(bool, VisibleByLbl) IZ_PLAIN(int, RefreshInt)
  IZ_PLAIN(int, Alignment) IZ_PLAIN(int, SpecialEffect) IZ_PLAIN(uint32_t, ForeColor)
  IZ_PLAIN(uint32_t, ListBackColor) IZ_PLAIN(uint32_t, ListForeColor) IZ_PLAIN(QString, ListFont)
#undef IZ_PLAIN
  int Error() const { return m_error; }
  void setError(int e) { m_error = e; }
  void setFormCheckValues(bool on);
  // clang-format on

  // ---- value and views -----------------------------------------------------------------

  QString Value();
  void setValue(const QString& v);
  vb::Variant varValue();
  void setVarValue(const vb::Variant& v);
  QString FormValue() const { return m_field.text; }
  QString SQLValue();
  QString PrecValue();
  vb::Variant LetValue(const QString& sRet);
  bool Changed();
  void setChanged(bool on);
  bool FormChanged();
  void setFormChanged(bool on);
  bool ListOK() const { return !(m_p.SetList && m_nListIndex == -1); }
  void Clear();
  void ClearAll();

  // ---- checks and messages -------------------------------------------------------------

  int VystupniKontrola(const QString& sVal);
  void VystupniKontrolaMsg(int nNumber, const QString& sValue);
  bool DoValidate();
  bool DoValidateAll();
  vb::Variant ControlAll();
  void Msg(const QString& sText);
  bool IsSet(const QString& name);
  // The text of an input error (1 to 14); any other code gives the empty text.
  QString errorMessage(int code, const QString& text) const;

  // ---- typed entry (the inner text field's events) ---------------------------------------

  const EditField& field() const { return m_field; }
  // The text field's caret, selection and selected text.
  int SelStart() const { return m_field.selStart; }
  void setSelStart(int n) { setSelection(n, 0); }
  int SelLength() const { return m_field.selLength; }
  void setSelLength(int n) { setSelection(m_field.selStart, n); }
  QString SelText() const { return m_field.text.mid(m_field.selStart, m_field.selLength); }
  // The widget reports a caret or selection the user made with the mouse.
  void setSelection(int selStart, int selLength);
  void KeyDown(int& keyCode, int& shift);
  void KeyPress(int& keyAscii);
  void DoKeyPress(int keyAscii);
  void MouseDown() { KeepOvertypeSelection(); }
  // The Insert toggle: an application-wide overtype flag, since the platform shows none.
  static bool insertToggle();
  static void setInsertToggle(bool on);

  // ---- focus ---------------------------------------------------------------------------

  void FocusEnter();         // the focus enters the box
  void TextFieldGotFocus();  // the inner text field gets it
  void ExtenderGotFocus();   // the value to compare for ValueChanged
  void ExtenderValidate(bool& cancel);
  void FocusLeave();
  int CompleteTypedDate();
  bool validatePending() const { return m_validatePending; }
  // The colour the text field shows (the focus colour while an editable box has the focus).
  uint32_t inputBackColor() const { return m_inputBackColor; }

  // ---- drop-down list ------------------------------------------------------------------

  // Loads the list: the yes/no texts, else the given recordset, else SQLList (on SQLConnect
  // or the gateway's main connection), else the rows given by AddItem. Data errors reach
  // the caller.
  void InitList(const std::shared_ptr<db::Recordset>& rs = nullptr);
  void AddItem(const QString& sRet);
  void InitListAll();
  void ChangeConnectAll(const QString& sConnect);
  // Opens the list and takes the chosen row over (the drop button, a double click, PgUp/PgDn).
  void ShowList();
  int ListCount() const { return m_listWindow ? static_cast<int>(m_rows.size()) : 0; }
  bool ListVisible() const { return m_listWindow && m_host->listWindowVisible(); }
  bool ListItemSelected() const;
  int ListIndex() const { return m_nListIndex; }
  QString GetSelectedElem(int col) const;
  clsLCP& columns() { return m_columns; }
  void ParseListFormatString();
  void ParseHideCol();
  bool isHiddenColumn(int col) const { return col >= 0 && col < m_hiddenCols.size() && m_hiddenCols[col]; }
  // The rows of the list window (the new-item row first when there is one) and its layout.
  bool hasListWindow() const { return m_listWindow; }
  const QVector<QStringList>& listRows() const { return m_rows; }
  QString columnWidths() const { return m_cColumnWidths; }
  int listWidth() const { return m_nListWidth; }
  int listHeight() const { return m_nListHeight; }
  // Replaces the rows directly (tests, and hosts that fill the list themselves).
  void setListRows(const QVector<QStringList>& rows);

  // ---- format operations (also used by the list and the grid) --------------------------

  QString FormatForDisplay(const QString& text, int column = -1);
  QString TextToStoredValue(const QString& text, int column = -1, int layout = 0);
  QString FormatListCell(const QString& text, int column);
  int FindListRow(int column, const QString& text) const;
  QString ApplyAlfaNumTrim(const QString& text);
  // The displayed text and the yes/no state (0 yes, 1 no, 2 empty, -1 empty not allowed).
  QString ParseBoolText(const QString& text, const BoolFormat& rec, int* state = nullptr) const;
  std::optional<QString> BoolToStoredText(const QString& text, const BoolFormat& rec) const;
  void StripLeadingZeros();

  // Format state, for tests and the widget.
  QString cEditText() const { return m_cEditText; }
  QString cDateMask() const { return m_cDateMask; }
  int nIntDigits() const { return m_nIntDigits; }
  int nDecDigits() const { return m_nDecDigits; }
  QChar desOddel() const { return m_byDesOddel; }
  QChar tisOddel() const { return m_byTisOddel; }
  QChar datOddel() const { return m_byDatOddel; }
  const BoolFormat& boolFormat() const { return m_tBoolFormat; }
  // 1-based first and last position of month (0), day (1) and year (2) for a layout.
  int datePos(int layout, int field, int which) const { return m_aDatePos[layout][field][which]; }
  QString labelText() const { return m_labelText; }
  double precValue() const { return m_dPrecValue; }

 protected:
  FTextBoxHost* host() const { return m_host; }

 private:
  struct FormatState {
    int nIntDigits, nDecDigits;
    QString cDateMask;
    QChar des, tis, dat;
    int datePos[3][2];
  };
  FormatState keepFormatState() const;
  void restoreFormatState(const FormatState& s);
  static QString codeText(QChar c) { return c.isNull() ? QString() : QString(c); }
  static QChar firstChar(const QString& s) { return s.isEmpty() ? QChar() : s[0]; }

  // formats
  void ReadSystemNumSeparators();
  void ReadSystemDateSeparator();
  void ParseBoolFormat(BoolFormat& rec, QString& format, bool noReload);
  void ParseNumFormat();
  QString ParseDateFormat(int layout, QString& format);
  void prepareFormat();
  void applyDisplayMode(bool wasChangeable);
  bool IsValueOfType(QString& text);
  int columnType(int column) const;
  const BoolFormat& boolRecord(int column) const;
  int readDateField(const QString& text, int layout, int field) const;
  // The date a text of the date fields stands for (none when the fields make no calendar
  // date). A two-digit year goes through the year window, but the text the box shows for a
  // date it was given stands for that date with its full year.
  std::optional<vb::Variant> dateOfText(const QString& text, int column, int layout) const;
  bool isShownDateText(const QString& text, int column, int layout) const;
  void rememberShownDate(const QString& given);
  bool isListBox() const { return m_p.SetList && m_p.InputType != itBool; }
  bool isNewItemRow(int row) const { return row == 0 && m_p.ListAddNewItem && m_p.InputType != itBool; }
  QString listCell(int row, int col) const;

  // value
  void reportError(int code, const QString& text);
  void RaiseValueChanged();
  void RaiseListChanged();
  void UpdateLabelText(const QString& text);
  void setFieldText(const QString& text);
  bool recomputeChanged();
  QList<FTextBoxCore*> group();

  // typed entry
  void ErrorBeep();
  bool plainCaret() const;
  bool hasSelection() const;
  void caretRules(int& keyCode, int shift);
  void HandleArrowAction(int& keyCode, int& shift);
  void HandleEnterKey(int& keyCode);
  void AlfaNumKeyDown(int& keyCode);
  void NumKeyDown(int& keyCode);
  void DateKeyDown(int& keyCode);
  void BoolKeyDown(int& keyCode);
  void typeKeyPress(int code);
  void AlfaNumKeyPress(int code);
  void NumKeyPress(int code);
  void DateKeyPress(int code);
  void BoolKeyPress(int code);
  int CheckNumDigits(const QString& text);
  bool CheckTypedDate(const QString& text);
  void SkipDateSeparator(int direction);
  void DeleteSelection();
  void KeepOvertypeSelection();
  void CutSelection();
  void PasteText();
  void removeInField(int index);
  QString numMask() const;
  bool emptyAllowed() { return IsSet(QStringLiteral("EnableEmpty")); }

  FTextBoxHost* m_host;
  FTextBoxProperties m_p;
  StrF m_strF;
  clsLCP m_columns;

  // separators: property codes, system ones and the ones in force
  QChar m_desCode, m_tisCode, m_datCode;
  QChar m_bySysDesOddel, m_bySysTisOddel, m_bySysDatOddel;
  QChar m_byDesOddel, m_byTisOddel, m_byDatOddel;
  int m_nIntDigits = 0, m_nDecDigits = 0;
  QString m_cDateMask;
  int m_aDatePos[2][3][2] = {};
  BoolFormat m_tBoolFormat;
  QVector<BoolFormat> m_aListBoolFormats;
  QVector<bool> m_hiddenCols;

  // value state
  EditField m_field;
  QString m_labelText;
  QString m_cEditText, m_cExitText, m_cResetText, m_cListValue;
  double m_dPrecValue = 0;
  // The date last given to the box and the text shown for it (a display format with a
  // two-digit year shows less than the date holds).
  QString m_cShownDateText;
  double m_dShownDate = 0;
  int m_nListIndex = -1, m_nResetIndex = -1, m_nLastListIndex = -1;
  bool m_lChanged = false;
  vb::Variant m_vFocusValue;
  int m_error = 0;
  int m_nSelAnchor = 0;
  bool m_validatePending = false;
  uint32_t m_inputBackColor = kColorWindowBackground;

  // list
  void ComputeListLayout();
  void PrepareListWindow();
  bool AddNewListItem(const QString& sItem);
  void fillFromRecordset(db::Recordset& rs);
  bool m_listWindow = false;
  QVector<QStringList> m_rows;
  QVector<QStringList> m_pendingRows;
  int m_pendingColumns = 0;
  bool m_lNoRows = true;
  int m_nListWidth = 0, m_nListHeight = 0;
  QString m_cColumnWidths;
  bool m_lLayoutChanged = false;
  qint64 m_loadMinute = 0;  // minutes since the epoch at the last complete load
};

}  // namespace tamb
