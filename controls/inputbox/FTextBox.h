#pragma once
// FTextBox: the input box widget. It is the widget-free core (FTextBoxCore: every property,
// value view, check and editing rule) over a frame that holds the editing box `txtInput`, the
// read-only label `lblVis`, the drop button `cmdList` and the cross `shpMriz`. The widget
// forwards keys, characters, mouse and focus to the core and shows the core's text field.
//
// Events with by-reference arguments are signals with pointer arguments; connect them
// directly (Qt::DirectConnection, the default within one thread) so that a handler's change
// is seen by the box.
//
// Leaving the box: the validation runs when the focus moves to another widget of the same
// window; a widget whose dynamic property "CausesValidation" is false (a cancel button) lets
// the focus go without it. A box inside another control (the grid's cell editor, under a
// group root as below) neither validates on leaving nor takes its ValueChanged reference on
// arrival: its host drives it. The boxes of a group are the FTextBox widgets with the same Group
// under the group root: the nearest ancestor whose dynamic property "FTextBoxGroupRoot" is
// true (the grid), else the window.

#include <QDialog>
#include <QFrame>
#include <QLineEdit>

#include "controls/inputbox/FTextBoxCore.h"

// Not built: the 26 hidden Alt+letter buttons. They carry access keys only outside the
// Windows NT family; this platform counts as that family, where they do nothing.

class QLabel;
class QTableWidget;
class QToolButton;

namespace tamb {

class FTextBox;

// The editing box: every character and editing key goes to the box.
class FTextBoxLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit FTextBoxLineEdit(FTextBox* box);

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  FTextBox* m_box;
  // The press of the mouse that brought the focus is on its way (it follows the focus at once),
  // and then until its release: it leaves the selection the focus made.
  bool m_focusPressPending = false;
  bool m_inFocusPress = false;
};

// The list window `frmList`: one multi-column list `lstList`, shown modally under the box.
// Double click or Enter choose the current row; Esc or the right mouse button close it
// without a choice.
class FTextBoxListWindow : public QDialog {
  Q_OBJECT
 public:
  explicit FTextBoxListWindow(QWidget* owner);
  QTableWidget* lstList() const { return m_list; }
  int ChosenIndex = -1;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QTableWidget* m_list;
};

class FTextBox : public QFrame, public FTextBoxCore, public FTextBoxHost {
  Q_OBJECT
 public:
  explicit FTextBox(QWidget* parent = nullptr);
  // A box configured at once (as configure(properties) right after the plain constructor,
  // without configuring the defaults first).
  FTextBox(QWidget* parent, const FTextBoxProperties& properties);
  ~FTextBox() override;

  // The core's members of the same names as the events below; connect to an event with
  // qOverload, e.g. qOverload<int*, QString*>(&FTextBox::Error).
  using FTextBoxCore::ArrowAction;
  using FTextBoxCore::Error;
  using FTextBoxCore::KeyDown;
  using FTextBoxCore::KeyPress;
  using FTextBoxCore::MouseDown;

  QLineEdit* txtInput() const { return m_txtInput; }
  QLabel* lblVis() const { return m_lblVis; }
  QToolButton* cmdList() const { return m_cmdList; }
  // The list window, once a list was loaded (none before).
  FTextBoxListWindow* listWindow() const { return m_listWindow; }

  // Shows the core's text field in the editing box (after any change made from code).
  void syncField();

  // Windows virtual-key code and shift bits of a Qt key event (0 when it has none).
  static int virtualKey(const QKeyEvent* e);
  static int shiftBits(Qt::KeyboardModifiers m);

  // In a layout: room for one line of text in the editing box (and the drop button).
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void Error(int* code, QString* errMsg);
  void ValidateEx(bool* cancel);
  void ValueChanged();
  void ListChanged();
  void KeyDown(int* keyCode, int* shift);
  void KeyPress(int* keyAscii);
  void KeyUp(int* keyCode, int shift);
  void ArrowAction(int arrow);
  void Change();
  void ButtonClick();
  void TxtBoxDblClick(bool* cancel);
  void MouseDown(int button, int shift, float x, float y);
  void MouseMove(int button, int shift, float x, float y);
  void MouseUp(int button, int shift, float x, float y);
  void ListNewItem(QString* item);
  void ListSel();
  void GotFocus();  // the focus arrived in the box from elsewhere
  void Show();
  void Hide();
  void Terminate();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

  // FTextBoxHost
  void onError(int& code, QString& errMsg) override;
  void onValidateEx(bool& cancel) override;
  void onValueChanged() override;
  void onListChanged() override;
  void onKeyDown(int& keyCode, int& shift) override;
  void onKeyPress(int& keyAscii) override;
  void onArrowAction(int arrow) override;
  void showMessage(const QString& text, const QString& title) override;
  void warningBeep() override;
  void focusInput() override;
  bool isShown() const override;
  void sendTab() override;
  void sendShiftTab() override;
  void showList() override;
  QString clipboardText() override;
  void setClipboardText(const QString& text) override;
  int textWidth(const QString& text) override;
  QList<FTextBoxCore*> groupMembers() override;
  void propertyChanged(const char* name) override;
  void displayModeChanged(bool wasChangeable) override;
  void labelTextChanged(const QString& text) override;
  void configured() override;
  void textFieldChanged() override;
  void onListNewItem(QString& item) override;
  void onListSel() override;
  int runListWindow(int currentRow) override;
  bool listWindowVisible() const override;
  int textHeight(const QString& text) override;
  int boxWidthTwips() const override;
  QSize screenSizeTwips() const override;

 private:
  friend class FTextBoxLineEdit;
  bool handleKey(QKeyEvent* e);  // true: the text field handles the key itself
  void textFieldFocusIn();
  void onFocusChanged(QWidget* old, QWidget* now);
  void takeSelectionFromEdit();
  void applyColours();
  void arrangeControls();
  void postTab(bool backward);
  bool insideControl() const;
  QFont listFont() const;
  int listRowHeight() const;
  QSize fitListWindow(int rowHeight);

  FTextBoxLineEdit* m_txtInput;
  QLabel* m_lblVis;
  QToolButton* m_cmdList;
  QWidget* m_shpMriz;
  FTextBoxListWindow* m_listWindow = nullptr;
  bool m_hasFocus = false;
  bool m_inValidate = false;
  bool m_syncing = false;
  bool m_hiddenByMode = false;
  bool m_takingSelection = false;
};

}  // namespace tamb
