#include "controls/inputbox/FTextBox.h"

#include "controls/inputbox/FTextBoxLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Moduly/Library/SysLib.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/RuntimeError.h"

namespace tamb {

namespace {

constexpr int kOemKey = 0xBA;

// The box whose failed validation is taking the focus back: the boxes the focus passes
// through meanwhile do not validate.
QPointer<FTextBox> s_reclaiming;

// The cross drawn over a crossed-out box; it lets the mouse through.
class CrossLine : public QWidget {
 public:
  explicit CrossLine(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawLine(rect().topLeft(), rect().bottomRight());
    p.drawLine(rect().bottomLeft(), rect().topRight());
  }
};

// An OLE colour: BGR, or a system colour when the top bit is set.
QColor oleColor(uint32_t c, const QPalette& pal) {
  if (c & 0x80000000u) {
    switch (c & 0xFFu) {
      case 5:
        return pal.color(QPalette::Base);
      case 8:
        return pal.color(QPalette::Text);
      case 15:
        return pal.color(QPalette::Button);
      default:
        return pal.color(QPalette::Window);
    }
  }
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Keys the box handles itself even where the window has a shortcut for them.
bool boxKey(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_X:
    case Qt::Key_V:
    case Qt::Key_Y:
    case Qt::Key_Z:
    case Qt::Key_K:
    case Qt::Key_U:
    case Qt::Key_H:
    case Qt::Key_A:
      return e->modifiers() & Qt::ControlModifier;
    case Qt::Key_Delete:
    case Qt::Key_Insert:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Backspace:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- the editing box ------------------------------------------------------------------------

FTextBoxLineEdit::FTextBoxLineEdit(FTextBox* box) : QLineEdit(box), m_box(box) {
  setObjectName(QStringLiteral("txtInput"));
  setFrame(false);
  setDragEnabled(false);
  setAcceptDrops(false);
  setContextMenuPolicy(Qt::NoContextMenu);
}

bool FTextBoxLineEdit::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride && boxKey(static_cast<QKeyEvent*>(e))) {
    e->accept();
    return true;
  }
  return QLineEdit::event(e);
}

void FTextBoxLineEdit::keyPressEvent(QKeyEvent* e) {
  if (m_box->handleKey(e)) {
    QLineEdit::keyPressEvent(e);
    m_box->takeSelectionFromEdit();
  }
}

void FTextBoxLineEdit::keyReleaseEvent(QKeyEvent* e) {
  int code = FTextBox::virtualKey(e);
  emit m_box->KeyUp(&code, FTextBox::shiftBits(e->modifiers()));
  e->accept();
}

void FTextBoxLineEdit::inputMethodEvent(QInputMethodEvent* e) {
  // Composed characters (dead keys, input methods) go through the character rules.
  for (const QChar c : e->commitString()) {
    int ascii = c.unicode();
    m_box->FTextBoxCore::KeyPress(ascii);
  }
  m_box->syncField();
  e->accept();
}

void FTextBoxLineEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // A click that brings the focus gets the same text as Tab does: all of it selected, or the
  // caret at the start (a date's first place). Left to the text field, the press would put
  // the caret where it landed, inside a formatted number that the typed digits then extend,
  // or past the end of a date's mask where nothing can be typed. The press follows the focus
  // in the same delivery; should it land elsewhere (the box's frame), the mark lapses.
  m_focusPressPending = e->reason() == Qt::MouseFocusReason;
  if (m_focusPressPending) QTimer::singleShot(0, this, [this] { m_focusPressPending = false; });
  m_box->textFieldFocusIn();
}

void FTextBoxLineEdit::mousePressEvent(QMouseEvent* e) {
  m_inFocusPress = m_focusPressPending;
  m_focusPressPending = false;
  if (!m_inFocusPress) {
    QLineEdit::mousePressEvent(e);
    m_box->takeSelectionFromEdit();
  }
  m_box->FTextBoxCore::MouseDown();
  m_box->syncField();
  emit m_box->MouseDown(int(e->button()), FTextBox::shiftBits(e->modifiers()), float(e->position().x()),
                        float(e->position().y()));
}

void FTextBoxLineEdit::mouseMoveEvent(QMouseEvent* e) {
  // The mouse moving a little while the focusing press is held selects nothing of its own.
  if (!m_inFocusPress) {
    QLineEdit::mouseMoveEvent(e);
    m_box->takeSelectionFromEdit();
  }
  m_box->FTextBoxCore::MouseDown();
  m_box->syncField();
  emit m_box->MouseMove(int(e->buttons()), FTextBox::shiftBits(e->modifiers()), float(e->position().x()),
                        float(e->position().y()));
}

void FTextBoxLineEdit::mouseReleaseEvent(QMouseEvent* e) {
  // The middle button would insert the selection clipboard past the typing rules; the
  // box's own paste (Ctrl+V, Shift+Insert) is the only one.
  const bool focusPress = m_inFocusPress;
  m_inFocusPress = false;
  if (e->button() != Qt::MiddleButton && !focusPress) QLineEdit::mouseReleaseEvent(e);
  if (!focusPress) m_box->takeSelectionFromEdit();
  emit m_box->MouseUp(int(e->button()), FTextBox::shiftBits(e->modifiers()), float(e->position().x()),
                      float(e->position().y()));
}

void FTextBoxLineEdit::mouseDoubleClickEvent(QMouseEvent* e) {
  bool cancel = false;
  emit m_box->TxtBoxDblClick(&cancel);
  const int mode = m_box->DisplayMode();
  if (m_box->SetList() && (mode == dmChangeable || mode == dmLandable)) m_box->showList();
  e->accept();
}

void FTextBoxLineEdit::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

// ---- the box ----------------------------------------------------------------------------------

FTextBox::FTextBox(QWidget* parent) : FTextBox(parent, FTextBoxProperties{}) {}

FTextBox::FTextBox(QWidget* parent, const FTextBoxProperties& properties) : QFrame(parent), FTextBoxCore(nullptr) {
  setHost(this);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  m_txtInput = new FTextBoxLineEdit(this);
  setFocusProxy(m_txtInput);
  m_lblVis = new QLabel(this);
  m_lblVis->setObjectName(QStringLiteral("lblVis"));
  m_lblVis->setAutoFillBackground(true);
  QPalette lp = m_lblVis->palette();
  lp.setColor(QPalette::Window, oleColor(kColorGrey, lp));
  m_lblVis->setPalette(lp);
  m_lblVis->hide();
  m_cmdList = new QToolButton(this);
  m_cmdList->setObjectName(QStringLiteral("cmdList"));
  m_cmdList->setArrowType(Qt::DownArrow);
  m_cmdList->setFocusPolicy(Qt::NoFocus);
  m_cmdList->hide();
  connect(m_cmdList, &QToolButton::pressed, this, [this] {
    emit ButtonClick();
    if (DisplayMode() == dmChangeable || DisplayMode() == dmLandable)
      showList();
    else
      warningBeep();
  });
  m_shpMriz = new CrossLine(this);
  m_shpMriz->setObjectName(QStringLiteral("shpMriz"));
  m_shpMriz->hide();
  connect(qApp, &QApplication::focusChanged, this, &FTextBox::onFocusChanged);
  configure(properties);
  syncField();
}

FTextBox::~FTextBox() {
  delete m_listWindow;
  m_listWindow = nullptr;
  emit Terminate();
}

int FTextBox::shiftBits(Qt::KeyboardModifiers m) {
  return ((m & Qt::ShiftModifier) ? shiftShift : 0) | ((m & Qt::ControlModifier) ? shiftCtrl : 0) |
         ((m & Qt::AltModifier) ? shiftAlt : 0);
}

int FTextBox::virtualKey(const QKeyEvent* e) {
  const int k = e->key();
  switch (k) {
    case Qt::Key_Backspace:
      return vkBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return vkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return vkReturn;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_PageUp:
      return vkPrior;
    case Qt::Key_PageDown:
      return vkNext;
    case Qt::Key_End:
      return vkEnd;
    case Qt::Key_Home:
      return vkHome;
    case Qt::Key_Left:
      return vkLeft;
    case Qt::Key_Up:
      return vkUp;
    case Qt::Key_Right:
      return vkRight;
    case Qt::Key_Down:
      return vkDown;
    case Qt::Key_Insert:
      return vkInsert;
    case Qt::Key_Delete:
      return vkDelete;
    case Qt::Key_Shift:
      return vkShift;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
      return 18;
    default:
      break;
  }
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;  // same codes as the virtual keys
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return vkF1 + (k - Qt::Key_F1);
  // Any other key that types a character (punctuation, national letters) counts as an
  // OEM key, so that its character still reaches the box.
  if (!e->text().isEmpty() && e->text().at(0).isPrint()) return kOemKey;
  return 0;
}

bool FTextBox::handleKey(QKeyEvent* e) {
  int code = virtualKey(e);
  int shift = shiftBits(e->modifiers());
  const bool copy = (e->key() == Qt::Key_C || e->key() == Qt::Key_Insert) && (e->modifiers() & Qt::ControlModifier);
  FTextBoxCore::KeyDown(code, shift);
  if (code == 27 || code == vkTab) {
    e->ignore();  // for the window (the grid closes its editor on Esc)
    syncField();
    return false;
  }
  if (code != 0 && copy) {
    m_txtInput->copy();
  } else if (code != 0 && (code == vkHome || code == vkEnd) && shift == shiftShift) {
    return true;  // the text field extends the selection itself
  } else if (code != 0 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    for (const QChar c : e->text()) {
      if (!c.isPrint()) continue;  // control characters come as keys
      int ascii = c.unicode();
      FTextBoxCore::KeyPress(ascii);
    }
  }
  syncField();
  e->accept();
  return false;
}

// The frame places the editing box two pixels (30 twips) inside each edge, and the drop
// button in 240 twips at the right.
QSize FTextBox::sizeHint() const {
  const int margin = ui::twipsToPixels(60);
  const QSize edit = m_txtInput->sizeHint();
  return QSize(edit.width() + margin + (SetList() ? ui::twipsToPixels(240) : 0), edit.height() + margin);
}

QSize FTextBox::minimumSizeHint() const {
  const int margin = ui::twipsToPixels(60);
  const QSize edit = m_txtInput->minimumSizeHint();
  return QSize(edit.width() + margin + (SetList() ? ui::twipsToPixels(240) : 0), edit.height() + margin);
}

void FTextBox::syncField() {
  m_syncing = true;
  const EditField& f = field();
  const bool changed = m_txtInput->text() != f.text;
  if (changed) m_txtInput->setText(f.text);
  // A selection shows only while the box has the focus: a date's overtype place, or a text
  // selected on arrival, leaves no highlight behind in a box the user has left.
  if (f.selLength > 0 && m_hasFocus) {
    m_txtInput->setSelection(f.selStart, f.selLength);
  } else {
    m_txtInput->deselect();
    m_txtInput->setCursorPosition(f.selStart);
  }
  m_syncing = false;
  applyColours();
  if (changed) {
    emit Change();
    propertyChanged("Value");
  }
}

void FTextBox::takeSelectionFromEdit() {
  m_takingSelection = true;
  if (m_txtInput->hasSelectedText())
    setSelection(m_txtInput->selectionStart(), int(m_txtInput->selectedText().size()));
  else
    setSelection(m_txtInput->cursorPosition(), 0);
  m_takingSelection = false;
}

bool FTextBox::insideControl() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (w->property("FTextBoxGroupRoot").toBool()) return true;
  return false;
}

void FTextBox::textFieldFocusIn() {
  if (!m_hasFocus) {
    m_hasFocus = true;
    FocusEnter();
    if (!insideControl()) ExtenderGotFocus();
    emit GotFocus();
  }
  TextFieldGotFocus();
  syncField();
}

void FTextBox::onFocusChanged(QWidget*, QWidget* now) {
  // The box is left when the focus arrives at another widget of its window, whatever had it
  // just before: the focus may pass through a message box or another window, or come back
  // with the window's activation straight to the widget the user clicked. The focus going to
  // another window only does not leave the box yet.
  if (!m_hasFocus || m_inValidate) return;
  if (!now || now == m_txtInput || isAncestorOf(now) || now->window() != window()) return;
  const QVariant causes = now->property("CausesValidation");
  const bool reclaimedElsewhere = s_reclaiming && s_reclaiming != this;
  if (!insideControl() && !reclaimedElsewhere && (!causes.isValid() || causes.toBool())) {
    bool cancel = false;
    m_inValidate = true;
    s_reclaiming = this;
    ExtenderValidate(cancel);
    m_inValidate = false;
    if (cancel) {
      QPointer<FTextBoxLineEdit> edit = m_txtInput;
      QTimer::singleShot(0, this, [edit] {
        if (edit) edit->setFocus(Qt::OtherFocusReason);
        s_reclaiming = nullptr;
      });
      syncField();
      return;
    }
    s_reclaiming = nullptr;
  }
  m_hasFocus = false;
  if (isVisible()) FocusLeave();
  syncField();
}

namespace {

// Whether the widget has the colour set for the role in every colour group already (setting
// the same palette again would only send palette changes through the widget and its children).
bool hasColour(const QWidget* w, QPalette::ColorRole role, const QColor& c) {
  if (!w->testAttribute(Qt::WA_SetPalette)) return false;
  const QPalette& p = w->palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    if (!p.isBrushSet(group, role) || p.brush(group, role) != QBrush(c)) return false;
  return true;
}

}  // namespace

void FTextBox::applyColours() {
  const QColor base = oleColor(inputBackColor(), palette());
  const QColor text = oleColor(ForeColor(), palette());
  if (!hasColour(m_txtInput, QPalette::Base, base) || !hasColour(m_txtInput, QPalette::Text, text)) {
    QPalette p = m_txtInput->palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    m_txtInput->setPalette(p);
  }
  // The label shows a read-only box's value in the box's own text colour: the system colour
  // is taken as an enabled window has it, not greyed as the disabled box's own palette has it.
  QPalette active = palette();
  active.setCurrentColorGroup(QPalette::Active);
  const QColor label = oleColor(ForeColor(), active);
  if (!hasColour(m_lblVis, QPalette::WindowText, label)) {
    QPalette lp = m_lblVis->palette();
    lp.setColor(QPalette::WindowText, label);
    m_lblVis->setPalette(lp);
  }
}

// ---- layout and display modes ------------------------------------------------------------------

void FTextBox::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  arrangeControls();
}

void FTextBox::showEvent(QShowEvent* e) {
  QFrame::showEvent(e);
  arrangeControls();
  emit Show();
}

void FTextBox::hideEvent(QHideEvent* e) {
  QFrame::hideEvent(e);
  emit Hide();
}

void FTextBox::arrangeControls() {
  const bool list = SetList();
  if (DisplayMode() != dmInvisible) m_cmdList->setVisible(list);
  switch (SpecialEffect()) {
    case fmSpecialEffectFlat:
      setFrameStyle(QFrame::NoFrame);
      break;
    case fmSpecialEffectRaised:
      setFrameStyle(QFrame::Panel | QFrame::Raised);
      break;
    case fmSpecialEffectSunken:
      setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
    case fmSpecialEffectEtchel:
      setFrameStyle(QFrame::Box | QFrame::Sunken);
      break;
    case fmSpecialEffectBump:
      setFrameStyle(QFrame::Box | QFrame::Raised);
      break;
    default:
      break;
  }
  auto toTwips = [](const QRect& r) {
    return QRect(ui::pixelsToTwips(r.left()), ui::pixelsToTwips(r.top()), ui::pixelsToTwips(r.width()),
                 ui::pixelsToTwips(r.height()));
  };
  auto toPixels = [](const QRect& r) {
    return QRect(ui::twipsToPixels(r.left()), ui::twipsToPixels(r.top()), ui::twipsToPixels(r.width()),
                 ui::twipsToPixels(r.height()));
  };
  const FTextBoxLayout l = FTextBoxLayout::arrange(SpecialEffect(), list, Alignment(), ui::pixelsToTwips(width()),
                                                   ui::pixelsToTwips(height()), toTwips(m_txtInput->geometry()));
  if (l.editPlaced) {
    m_txtInput->setGeometry(toPixels(l.edit));
    m_shpMriz->setGeometry(m_txtInput->geometry());
  }
  if (l.buttonPlaced) m_cmdList->setGeometry(toPixels(l.button));
  if (l.labelPlaced) m_lblVis->setGeometry(toPixels(l.label));
  const Qt::Alignment a = Alignment() == vbCenter         ? Qt::AlignHCenter
                          : Alignment() == vbRightJustify ? Qt::AlignRight
                                                          : Qt::AlignLeft;
  m_txtInput->setAlignment(a | Qt::AlignVCenter);
  m_lblVis->setAlignment(a | Qt::AlignVCenter);
}

void FTextBox::displayModeChanged(bool) {
  const int mode = DisplayMode();
  const bool invisible = mode == dmInvisible;
  const bool enabled = mode == dmChangeable || mode == dmLandable || mode > dmCrossline || mode < 0;
  m_lblVis->setVisible(mode == dmVisible && VisibleByLbl());
  m_shpMriz->setVisible(mode == dmCrossline);
  m_txtInput->setVisible(!invisible);
  m_cmdList->setVisible(!invisible && SetList());
  m_txtInput->setEnabled(enabled);
  m_cmdList->setEnabled(enabled);
  setEnabled(enabled);
  if (invisible) {
    m_hiddenByMode = true;
    hide();
  } else if (m_hiddenByMode) {
    m_hiddenByMode = false;
    show();
  }
  if (m_shpMriz->isVisible()) m_shpMriz->raise();
  if (m_lblVis->isVisible()) m_lblVis->raise();
  applyColours();
  update();
}

void FTextBox::labelTextChanged(const QString& text) { m_lblVis->setText(text); }

void FTextBox::textFieldChanged() {
  if (!m_syncing && !m_takingSelection) syncField();
}

void FTextBox::configured() {
  QFont f;
  const QString desc = properties().Font;
  if (!desc.isEmpty() && f.fromString(desc)) {
    m_txtInput->setFont(f);
    m_lblVis->setFont(f);
  }
  arrangeControls();
  syncField();
}

void FTextBox::propertyChanged(const char* name) {
  const QByteArray n(name);
  if (n == "SetList" || n == "SpecialEffect" || n == "Alignment")
    arrangeControls();
  else if (n == "BackColor" || n == "ForeColor")
    applyColours();
  else if (n == "InsMode" || n == "FormatStr" || n == "InputType" || n == "FormatDatOddel")
    syncField();
}

// ---- host services -------------------------------------------------------------------------------

void FTextBox::onError(int& code, QString& errMsg) { emit Error(&code, &errMsg); }
void FTextBox::onValidateEx(bool& cancel) { emit ValidateEx(&cancel); }
void FTextBox::onValueChanged() { emit ValueChanged(); }
void FTextBox::onListChanged() { emit ListChanged(); }
void FTextBox::onKeyDown(int& keyCode, int& shift) { emit KeyDown(&keyCode, &shift); }
void FTextBox::onKeyPress(int& keyAscii) { emit KeyPress(&keyAscii); }
void FTextBox::onArrowAction(int arrow) { emit ArrowAction(arrow); }

void FTextBox::showMessage(const QString& text, const QString& title) {
  ui::MsgBox(text, ui::vbOKOnly + ui::vbExclamation, title);
}

void FTextBox::warningBeep() { implicitSysLib<deliverable::InputBox>().Alarm(400, 150); }

void FTextBox::focusInput() {
  if (m_txtInput->isVisible() && m_txtInput->isEnabled()) m_txtInput->setFocus(Qt::OtherFocusReason);
}

bool FTextBox::isShown() const { return isVisible() && window()->isVisible(); }

void FTextBox::postTab(bool backward) {
  // As a Tab keystroke would: after the current handler, the window's tab order decides.
  // A Shift held by the user turns Tab into Shift+Tab, as with a real keystroke.
  QTimer::singleShot(0, this, [backward] {
    QWidget* w = QApplication::focusWidget();
    if (!w) return;
    const bool back = backward || (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    QKeyEvent press(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(w, &press);
  });
}

void FTextBox::sendTab() { postTab(false); }
void FTextBox::sendShiftTab() { postTab(true); }
void FTextBox::showList() {
  // Errors of a reload or of a bad column arise inside the box's own handlers: they are
  // reported here and the old rows stay.
  try {
    FTextBoxCore::ShowList();
  } catch (const vb::RuntimeError& e) {
    showMessage(e.description(), Label());
  }
  syncField();
}

void FTextBox::onListNewItem(QString& item) { emit ListNewItem(&item); }
void FTextBox::onListSel() { emit ListSel(); }
bool FTextBox::listWindowVisible() const { return m_listWindow && m_listWindow->isVisible(); }
int FTextBox::boxWidthTwips() const { return ui::pixelsToTwips(width()); }

// Every row of the list is one line of the list's font with a little room above and below.
int FTextBox::listRowHeight() const { return QFontMetrics(listFont()).height() + 4; }

int FTextBox::textHeight(const QString&) { return ui::pixelsToTwips(listRowHeight()); }

QSize FTextBox::screenSizeTwips() const {
  const QScreen* s = screen();
  const QSize px = s ? s->geometry().size() : QSize(1280, 960);
  return QSize(ui::pixelsToTwips(px.width()), ui::pixelsToTwips(px.height()));
}

int FTextBox::runListWindow(int currentRow) {
  if (!m_listWindow) m_listWindow = new FTextBoxListWindow(this);
  QTableWidget* list = m_listWindow->lstList();
  const QVector<QStringList>& rows = listRows();
  const int columnCount = std::max(columns().UpperBound() + 1, 1);
  list->clear();
  list->setColumnCount(columnCount);
  list->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < columnCount; ++c) list->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
  list->setFont(listFont());
  const int rowHeight = listRowHeight();
  list->verticalHeader()->setMinimumSectionSize(1);
  list->verticalHeader()->setDefaultSectionSize(rowHeight);
  QPalette p = list->palette();
  p.setColor(QPalette::Base, oleColor(ListBackColor(), palette()));
  p.setColor(QPalette::Text, oleColor(ListForeColor(), palette()));
  list->setPalette(p);
  const QStringList widths = columnWidths().split(QLatin1Char(';'));
  int firstShown = -1;
  for (int c = 0; c < columnCount; ++c) {
    const int points = widths.value(c).trimmed().toInt();
    list->setColumnHidden(c, points == 0 && isHiddenColumn(c));
    list->setColumnWidth(c, ui::twipsToPixels(points * ui::kTwipsPerPoint));
    if (firstShown < 0 && !list->isColumnHidden(c)) firstShown = c;
  }
  const int match = MatchCol() >= 1 && MatchCol() <= columnCount ? MatchCol() - 1 : std::max(firstShown, 0);
  list->setCurrentCell(std::clamp(currentRow, 0, std::max(0, int(rows.size()) - 1)), match);
  const QSize size = fitListWindow(rowHeight);
  m_listWindow->resize(size);
  // Under the box, or above it when there is no room below; right edges aligned at the
  // screen's right edge.
  const QRect box(mapToGlobal(QPoint(0, 0)), this->size());
  const QRect screenRect = screen() ? screen()->geometry() : QRect(0, 0, 1280, 960);
  int left;
  if (box.left() + size.width() <= screenRect.right())
    left = std::max(box.left(), 0);
  else if (screenRect.right() < box.right())
    left = screenRect.right() - size.width();
  else
    left = box.right() - size.width();
  const int top = size.height() + box.bottom() > screenRect.bottom() ? box.top() - size.height() : box.bottom();
  m_listWindow->move(left, top);
  m_listWindow->ChosenIndex = -1;
  m_listWindow->setEnabled(true);
  // The keys pressed in the open list go to its focus widget: the list itself, so that the
  // arrows and typed letters move its current row.
  list->setFocus(Qt::PopupFocusReason);
  m_listWindow->exec();
  return m_listWindow->ChosenIndex;
}

// The list window's size in pixels from the layout of this showing: at least as wide as the
// box, and high enough for whole rows only. When the columns do not fit beside the scroll bar
// of a long list, the horizontal scroll bar gets its room below the last row. The last
// column takes any width left over, so that a chosen row is marked across the list.
QSize FTextBox::fitListWindow(int rowHeight) {
  QTableWidget* list = m_listWindow->lstList();
  const int frame = 2 * list->frameWidth();
  const int rows = list->rowCount();
  const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
  int columns = 0, lastShown = -1;
  for (int c = 0; c < list->columnCount(); ++c) {
    if (list->isColumnHidden(c)) continue;
    columns += list->columnWidth(c);
    lastShown = c;
  }

  // The layout holds every row (and some room for the frame) unless the screen limited it.
  const int height = ui::twipsToPixels(listHeight());
  const int shownRows = height >= rows * rowHeight ? rows : std::clamp((height - frame) / rowHeight, 1, rows);
  const int verticalBar = shownRows < rows ? bar : 0;
  const int w = std::max(ui::twipsToPixels(listWidth()), width());
  int h = shownRows * rowHeight + frame;
  const int spare = w - columns - frame - verticalBar;
  if (spare < 0)
    h += bar;
  else if (lastShown >= 0)
    list->setColumnWidth(lastShown, list->columnWidth(lastShown) + spare);
  return QSize(w, h);
}

// ---- the list window ------------------------------------------------------------------------------

FTextBoxListWindow::FTextBoxListWindow(QWidget* owner) : QDialog(owner, Qt::Popup) {
  setObjectName(QStringLiteral("frmList"));
  setModal(true);
  m_list = new QTableWidget(this);
  m_list->setObjectName(QStringLiteral("lstList"));
  m_list->horizontalHeader()->hide();
  m_list->verticalHeader()->hide();
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(false);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);  // a column wider than the list too
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_list->setMinimumSize(1, 1);  // the window is sized to its rows, however few
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    ChosenIndex = row;
    accept();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_list);
}

void FTextBoxListWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    ChosenIndex = -1;
    reject();
  } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    ChosenIndex = m_list->currentRow();
    accept();
  } else {
    QDialog::keyPressEvent(e);
  }
}

bool FTextBoxListWindow::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      keyPressEvent(k);
      return true;
    }
  }
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
    ChosenIndex = -1;
    reject();
    return true;
  }
  return QDialog::eventFilter(o, e);
}

QString FTextBox::clipboardText() { return QGuiApplication::clipboard()->text(); }
void FTextBox::setClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

QFont FTextBox::listFont() const {
  QFont f = font();
  const QString desc = properties().ListFont;
  if (!desc.isEmpty()) f.fromString(desc);
  return f;
}

int FTextBox::textWidth(const QString& text) {
  return ui::pixelsToTwips(QFontMetrics(listFont()).horizontalAdvance(text));
}

QList<FTextBoxCore*> FTextBox::groupMembers() {
  QWidget* root = window();
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (w->property("FTextBoxGroupRoot").toBool()) {
      root = w;
      break;
    }
  }
  QList<FTextBoxCore*> members;
  if (root == this) return {this};
  for (FTextBox* b : root->findChildren<FTextBox*>())
    if (b->Group() == Group()) members << b;
  return members;
}

}  // namespace tamb
