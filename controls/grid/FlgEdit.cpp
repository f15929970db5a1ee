// FlgEdit: construction, properties, layout, colours, focus and the message routine.

#include "controls/grid/FlgEdit.h"

#include "Moduly/Library/SysLib.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEditInternal.h"
#include "controls/grid/FlgSettings.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbGateway.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

Q_LOGGING_CATEGORY(lcGrid, "izorv.grid", QtWarningMsg)

namespace tamb {

SysLib& gridLib() { return implicitSysLib<deliverable::Grid>(); }

namespace {
constexpr int kTw = 15;  // twips per pixel
int px(int twips) { return twips / kTw; }
}  // namespace

QColor vbColor(uint32_t c) {
  if (c & 0x80000000u) {
    const QPalette pal = QApplication::palette();
    switch (c & 0xFF) {
      case 0x02:  // active title bar
        return pal.color(QPalette::Active, QPalette::Highlight);
      case 0x09:  // its text
        return pal.color(QPalette::Active, QPalette::HighlightedText);
      case 0x03:  // inactive title bar
        return QColor(0xBF, 0xCD, 0xDB);
      case 0x13:  // inactive title text
        return QColor(0x43, 0x4E, 0x54);
      case 0x05:
        return pal.color(QPalette::Base);
      case 0x08:
        return pal.color(QPalette::Text);
      case 0x0F:
        return pal.color(QPalette::Button);
      default:
        return pal.color(QPalette::Window);
    }
  }
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

FlgEdit::FlgEdit(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("flgEdit"));
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  m_cols = std::make_unique<FlgEColumns>(this);

  m_imgLbl = new QWidget(this);
  m_imgLbl->setObjectName(QStringLiteral("imgLbl"));
  m_imgLbl->setAutoFillBackground(true);
  m_lbl = new QLabel(this);
  m_lbl->setObjectName(QStringLiteral("lbl"));
  m_lbl->setText(QStringLiteral(" Edit"));
  m_lbl->installEventFilter(this);
  m_cmdX = new QPushButton(QStringLiteral("_"), this);
  m_cmdX->setObjectName(QStringLiteral("cmdX"));
  m_cmdX->setFocusPolicy(Qt::NoFocus);
  m_cmdX->hide();
  m_cmdX->installEventFilter(this);

  m_flg = new FlexGrid(this);
  m_flg->setTextSource([this](int r, int c) { return cellText(r, c); });
  m_flg->setColWidth(0, 0);
  m_flg->Tag = QStringLiteral("0");
  m_cols->SetGrid(m_flg);

  m_ftb = new FTextBox(this);
  m_ftb->setObjectName(QStringLiteral("ftb"));
  m_ftb->setDisplayMode(dmInvisible);
  m_ftb->hide();

  auto makeButton = [this](const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Tab and a press give a row button the focus; only a left press lets it act (eventFilter).
    // (Without click focus a press would give the focus to the first parent that takes it.)
    b->setFocusPolicy(Qt::StrongFocus);
    b->setAutoDefault(false);
    b->installEventFilter(this);
    return b;
  };
  m_cmdAdd = makeButton(QStringLiteral("cmdAdd"), QStringLiteral("Přidat "));
  m_cmdDel = makeButton(QStringLiteral("cmdDel"), QStringLiteral("Zrušit "));
  m_cmdEdit = makeButton(QStringLiteral("cmdEdit"), QStringLiteral("Upravit"));
  // Alt+letter buttons above the visible area; p, u and z belong to the row buttons. The
  // captions carry no access key, so a letter reaches the grid only through its own keys.
  for (int i = 0; i < 26; ++i) {
    auto* b = new QPushButton(this);
    b->setObjectName(QStringLiteral("cmdShortCut_%1").arg(i));
    const QString letter(QChar(u'a' + i));
    b->setProperty("key", letter);
    b->setText(i == 15 || i == 20 || i == 25 ? QString() : letter);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(0, -40, 1, 1);
    connect(b, &QPushButton::clicked, this, [this, letter] {
      if (m_flg->isVisible() && m_hasFocus) {
        gridLib().Alarm(400, 150);
        m_flg->setFocus();
        QString key = letter;
        emit ShortCut(&key);
      }
    });
    m_cmdShortCut[i] = b;
  }

  m_tmrAutoResize.setInterval(50);
  m_tmrAutoResize.setSingleShot(true);
  connect(&m_tmrAutoResize, &QTimer::timeout, this, [this] {
    try {
      int32_t w = 2 * m_borderWidth / 1;
      for (int i = 0; i < m_flg->cols(); ++i) w += m_flg->colWidth(i);
      w += (m_visibleRows + 1 < m_flg->rows()) ? 260 : 20;
      int32_t h = 0;
      emit AutoResize(&w, &h);
      if (QWidget* p = parentWidget()) {
        if (x() * kTw + w > p->width() * kTw) {
          w = p->width() * kTw - x() * kTw;
          m_flg->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        } else {
          m_flg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
      }
      resize(std::max(w / kTw, 40), height());
    } catch (const std::exception& e) {
      qCWarning(lcGrid) << "automatic width:" << vb::describe(e);
    }
  });
  m_tmrClick.setSingleShot(true);
  m_tmrClick.setInterval(800);

  // Every handler runs guarded: an error is told, never thrown through the event loop.
  connect(m_flg, &FlexGrid::leaveCell, this, [this] { guarded(this, [&] { onFlgLeaveCell(); }); });
  connect(m_flg, &FlexGrid::enterCell, this, [this] { guarded(this, [&] { onFlgEnterCell(); }); });
  connect(m_flg, &FlexGrid::scrolled, this, [this] { guarded(this, [&] { onFlgScroll(); }); });
  connect(m_flg, &FlexGrid::keyDownEvent, this, [this](int* k, int s) { guarded(this, [&] { onKeyDown(k, s); }); });
  connect(m_flg, &FlexGrid::keyPressEvent_, this, [this](int* a) { guarded(this, [&] { onKeyPress(a); }); });
  connect(m_flg, &FlexGrid::mouseDownEvent, this,
          [this](int b, int s, int r, int c) { guarded(this, [&] { onMouseDown(b, s, r, c); }); });
  connect(m_flg, &FlexGrid::dblClick, this, [this] { guarded(this, [&] { onDblClick(); }); });
  connect(m_ftb, qOverload<int*, int*>(&FTextBox::KeyDown), this,
          [this](int* k, int* s) { guarded(this, [&] { onEditorKeyDown(k, s); }); });
  connect(m_ftb, &FTextBox::ListSel, this, [this] { guarded(this, [&] { onEditorListSel(); }); });
  connect(m_ftb, qOverload<int*, QString*>(&FTextBox::Error), this,
          [this](int* c, QString* m) { guarded(this, [&] { onEditorError(c, m); }); });
  connect(m_ftb, &FTextBox::ListNewItem, this, [this](QString* i) { guarded(this, [&] { onEditorListNewItem(i); }); });
  connect(m_ftb, &FTextBox::GotFocus, this, [this] { m_marked = false; });
  connect(qApp, &QApplication::focusChanged, this, &FlgEdit::onFocusChanged);

  // The stored-control read defaults: the frame, fonts and colours of a loaded control.
  m_markFore = 0x000000;
  m_markBack = 0xFFFFFF;
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  layoutControls();
  ApplyEnabledColors();
  UpdateButtons();
}

FlgEdit::~FlgEdit() {
  disconnect(qApp, nullptr, this, nullptr);
  m_cols.reset();
}

// ---- properties ----------------------------------------------------------------------------
// The row buttons show what they allow at every moment: while the grid lacks the focus all
// three are disabled (UpdateButtons).
void FlgEdit::setMaxRows(int n) {
  m_maxRows = n;
  UpdateButtons();
}
void FlgEdit::setEnableDel(bool on) {
  m_enableDel = on;
  UpdateButtons();
}
void FlgEdit::setEnableAdd(bool on) {
  m_enableAdd = on;
  UpdateButtons();
}
void FlgEdit::setEnableEdit(bool on) {
  m_enableEdit = on;
  UpdateButtons();
}
void FlgEdit::setEnableModify(bool on) {
  m_enableModify = m_rowMode ? on : true;
  UpdateButtons();
}

void FlgEdit::setRowMode(bool on) {
  m_rowMode = on;
  m_cmdEdit->setVisible(m_enableButtons && m_rowMode);
  UpdateButtons();
  if (!m_rowMode) setEnableModify(true);
}

void FlgEdit::setTrimCols(bool on) {
  m_trimCols = on;
  for (int i = 0; i < Cols(); ++i) {
    FlgEColumn* c = m_cols->Item(i);
    c->setTrimColumn(c->Acces() == itRW ? on : true);
  }
}

void FlgEdit::setEnabled_(bool on) {
  if (m_hasFocus || on == isEnabled()) return;
  setEnabled(on);
  ApplyEnabledColors();
}

void FlgEdit::setRowLock(bool on) {
  m_rowLock = on;
  RefreshCellLook();
}

void FlgEdit::setRdOnlyCellFore(uint32_t c) {
  m_rdOnlyFore = c;
  RefreshCellLook();
}
void FlgEdit::setRdOnlyCellBack(uint32_t c) {
  m_rdOnlyBack = c;
  RefreshCellLook();
}
void FlgEdit::setMarkFore(uint32_t c) {
  m_markFore = c;
  if (m_marked) {
    m_marked = false;
    MarkRow(true, false);
  }
}
void FlgEdit::setMarkBack(uint32_t c) {
  m_markBack = c;
  if (m_marked) {
    m_marked = false;
    MarkRow(true, false);
  }
}

void FlgEdit::setEnableButtons(bool on) {
  m_enableButtons = on;
  layoutControls();
  UpdateButtons();
}
void FlgEdit::setBorderStyle_(int s) {
  m_borderStyle = s;
  layoutControls();
}
void FlgEdit::setAppearance(int a) {
  m_borderEffect = a == 0 ? flgEFlat : flgERaised;
  layoutControls();
}
void FlgEdit::setBorderEffect(int e) {
  m_borderEffect = e;
  layoutControls();
}
void FlgEdit::setBorderWidth(int twips) {
  m_borderWidth = twips;
  layoutControls();
}
void FlgEdit::setTitleBar(bool on) {
  m_titleBar = on;
  layoutControls();
}
void FlgEdit::setAutoInvisible(bool on) {
  m_autoInvisible = on;
  layoutControls();
}
void FlgEdit::setAutoWidth(bool on) {
  m_autoWidth = on;
  if (on) RequestAutoResize();
}

QString FlgEdit::Caption() const { return m_lbl->text(); }
void FlgEdit::setCaption(const QString& text) { m_lbl->setText(text); }

void FlgEdit::setError(int e) { m_error = e; }

void FlgEdit::setFont_(const QFont& f) {
  setFont(f);
  m_flg->setFont(f);
  m_ftb->setFont(f);
  m_flg->setMinRowHeight(QFontMetrics(f).height() * kTw + 75);
}

void FlgEdit::setBackColor(uint32_t c) {
  m_backColor = c;
  if (m_hasFocus) ApplyEnabledColors();
}
void FlgEdit::setInactiveBack(uint32_t c) {
  m_inactiveBack = c;
  if (!m_hasFocus) ApplyEnabledColors();
}
void FlgEdit::setTitleBack(uint32_t c) {
  m_titleBack = c;
  if (m_hasFocus) ApplyEnabledColors();
}
void FlgEdit::setTitleFore(uint32_t c) {
  m_titleFore = c;
  if (m_hasFocus) ApplyEnabledColors();
}

bool FlgEdit::Editing() const { return m_ftb->DisplayMode() == dmChangeable; }

QString FlgEdit::DefaultDsn() {
  if (m_dsnResolved && !m_resolvedDsn.isEmpty()) return m_resolvedDsn;
  QString dsn;
  try {
    dsn = db::DbGateway::Connections().Item(m_defaultDsn)->Dsn();
  } catch (const std::exception& e) {
    qCDebug(lcGrid) << "connection" << m_defaultDsn << "not open:" << vb::describe(e);
  }
  if (dsn.isEmpty()) {
    try {
      dsn = db::DbGateway::MainConnection()->Dsn();
    } catch (const std::exception& e) {
      qCWarning(lcGrid) << "no main connection:" << vb::describe(e);
    }
  }
  if (dsn.isEmpty()) return m_defaultDsn;
  m_resolvedDsn = dsn;
  m_dsnResolved = true;
  return dsn;
}

int FlgEdit::RowStatus() const { return m_flg->Tag.toInt(); }
void FlgEdit::setRowStatus(int status) { m_flg->Tag = QString::number(status); }

int FlgEdit::DataRows() const { return m_flg->rows() - 1; }
long FlgEdit::Rows() const { return Cols() == 0 ? 0 : m_flg->rows() - 1; }
int FlgEdit::Row() const { return m_flg->row(); }
int FlgEdit::Col() const { return m_flg->col() - 1; }

int FlgEdit::VisibleRows() const {
  if (m_flg->rows() <= 1 || Cols() == 0) return 0;
  int n = 0;
  for (int r = m_flg->topRow(); r < m_flg->rows() && m_flg->rowIsVisible(r); ++r) ++n;
  return n;
}

Rect FlgEdit::CursorScrPos() const {
  vb::raise(kGridError, QStringLiteral("FlgEdit"), QStringLiteral("Použij property CursorScreenPos !"));
}

CellRect FlgEdit::CursorPos() const {
  return CellRect{x() * kTw + m_cellRect.Left, y() * kTw + m_cellRect.Top, x() * kTw + m_cellRect.Right,
                  y() * kTw + m_cellRect.Bottom};
}

CellRect FlgEdit::CursorScreenPos() const {
  const QPoint g = mapToGlobal(QPoint(0, 0));
  return CellRect{g.x() * kTw + m_cellRect.Left, g.y() * kTw + m_cellRect.Top, g.x() * kTw + m_cellRect.Right,
                  g.y() * kTw + m_cellRect.Bottom};
}

int32_t FlgEdit::MeasureTextWidth(const QString& text) const {
  return QFontMetrics(m_flg->font()).horizontalAdvance(text) * kTw;
}

QIcon FlgEdit::GetDefaultPicture() const { return style()->standardIcon(QStyle::SP_FileIcon); }

void FlgEdit::RequestAutoResize() { m_tmrAutoResize.start(); }

// ---- layout ----------------------------------------------------------------------------
void FlgEdit::layoutControls() {
  if (m_resizing) return;
  m_resizing = true;
  if (height() * kTw < 1300 || width() * kTw < 600)
    resize(std::max(width(), 600 / kTw), std::max(height(), (1300 + kTw - 1) / kTw));
  const int H = height() * kTw, W = width() * kTw, BW = m_borderWidth;
  int E = 25;
  switch (m_borderEffect) {
    case flgERaised:
      E = 20;
      setFrameShape(QFrame::Panel);
      setFrameShadow(QFrame::Raised);
      break;
    case flgEFlat:
      E = m_borderStyle == EditBorderSingle ? 10 : 5;
      setFrameShape(m_borderStyle == EditBorderSingle ? QFrame::Box : QFrame::NoFrame);
      setFrameShadow(QFrame::Plain);
      break;
    default:
      setFrameShape(QFrame::Panel);
      setFrameShadow(QFrame::Sunken);
      break;
  }
  int lblTop = 0, lblH = 0, titleTop = 0, titleH = 0;
  if (m_titleBar) {
    const int left = BW + E + 5;
    titleTop = BW + E;
    titleH = 300;
    const int tw = W - 2 * (E + BW);
    m_imgLbl->setGeometry(px(left), px(titleTop), px(tw), px(titleH));
    lblTop = titleTop + 50;
    lblH = titleH - 100;
    m_lbl->setGeometry(px(left + 80), px(lblTop), std::max(px(tw - 2 * titleH), 1), px(lblH));
    m_imgLbl->show();
    m_lbl->show();
    m_imgLbl->lower();
    if (m_autoInvisible) {
      const int bh = lblH - 20;
      const int bw = bh + bh / 6;
      m_cmdX->setGeometry(px(tw + left - bw - 60), px(lblTop + 10), px(bw), px(bh));
      m_cmdX->show();
    } else {
      m_cmdX->hide();
    }
  } else {
    m_imgLbl->hide();
    m_lbl->hide();
    m_cmdX->hide();
  }
  const int btnH = m_cmdAdd->sizeHint().height() * kTw;
  const int flgLeft = BW + E + 10;
  const int flgTop = E + (m_titleBar ? titleTop + titleH - 40 : BW);
  const int flgW = W - 2 * (E + BW) - 10;
  const int flgH = H - flgTop - (E + BW) - (m_enableButtons ? btnH + 80 : 0);
  m_flg->setGeometry(px(flgLeft), px(flgTop), std::max(px(flgW), 1), std::max(px(flgH), 1));
  m_flg->show();
  // Rows are at least as high as the cell editor, so that it covers one cell only.
  const int minRow = std::max(QFontMetrics(m_flg->font()).height() * kTw + 75, m_ftb->minimumSizeHint().height() * kTw);
  if (m_flg->minRowHeight() < minRow) m_flg->setMinRowHeight(minRow);
  m_visibleRows = std::max((flgH + 40) / std::max(m_flg->minRowHeight(), 1) - 1, 0);
  if (m_enableButtons) {
    const int top = H - btnH - BW - E - 20;
    int left = flgLeft;
    for (QPushButton* b : {m_cmdAdd, m_cmdDel, m_cmdEdit}) {
      const int bw = std::max(b->sizeHint().width(), 75) * kTw;
      b->setGeometry(px(left), px(top), px(bw), px(btnH));
      left += bw + 10;
    }
    m_cmdAdd->show();
    m_cmdDel->show();
    m_cmdEdit->setVisible(m_rowMode);
  } else {
    m_cmdAdd->hide();
    m_cmdDel->hide();
    m_cmdEdit->hide();
  }
  m_resizing = false;
}

void FlgEdit::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  layoutControls();
  if (Editing()) placeEditor();
}

void FlgEdit::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  // With AutoWidth every repaint asks for the width again (rows may have come or gone, and
  // with them the room for the scroll bar); the timer gathers the requests.
  if (isEnabled() && m_autoWidth && !m_resizing && !m_tmrAutoResize.isActive()) RequestAutoResize();
}

void FlgEdit::changeEvent(QEvent* e) {
  QFrame::changeEvent(e);
  if (e->type() == QEvent::EnabledChange) ApplyEnabledColors();
}

// ---- colours ---------------------------------------------------------------------------
namespace {
void paintBack(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
}
void paintText(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
}
}  // namespace

void FlgEdit::ApplyEnabledColors() {
  QPalette fp = m_flg->palette();
  if (isEnabled()) {
    if (m_hasFocus) {
      paintBack(this, vbColor(m_backColor));
      paintBack(m_imgLbl, vbColor(m_titleBack));
      paintText(m_lbl, vbColor(m_titleFore));
      fp.setColor(QPalette::Window, vbColor(m_backColor));
    } else {
      fp.setColor(QPalette::Window, vbColor(m_inactiveBack));
      paintBack(m_imgLbl, vbColor(0x80000003u));
      paintText(m_lbl, vbColor(0x80000013u));
      paintBack(this, vbColor(m_inactiveBack));
    }
    m_lbl->setEnabled(true);
    m_flg->TitlesEngraved = false;
    m_flg->ForeColorFixed = QColor(0, 0, 0);
    m_flg->BackColor = QColor(255, 255, 255);
    if (m_marked) {
      if (m_error != 0) {
        m_flg->BackColorSel = vbColor(0xFF);
        m_flg->ForeColorSel = vbColor(0xFFFFFF);
      } else {
        m_flg->BackColorSel = vbColor(m_markBack);
        m_flg->ForeColorSel = vbColor(m_markFore);
      }
    } else {
      m_flg->BackColorSel = m_flg->BackColor;
    }
  } else {
    paintBack(this, vbColor(0xC0C0C0));
    paintBack(m_imgLbl, vbColor(0xC0C0C0));
    m_lbl->setEnabled(false);
    fp.setColor(QPalette::Window, vbColor(0xC0C0C0));
    m_flg->TitlesEngraved = true;
    m_flg->BackColor = vbColor(0xE0E0E0);
    m_flg->ForeColorSel = m_flg->ForeColor;
    m_flg->BackColorSel = m_flg->BackColor;
  }
  // The area beyond the last row and column shows the background colour; cells paint their own.
  fp.setColor(QPalette::Base, fp.color(QPalette::Window));
  m_flg->setPalette(fp);
  m_flg->refreshAll();
}

void FlgEdit::UpdateButtons(std::optional<bool> lFocus) {
  if (lFocus && *lFocus) {
    m_cmdDel->setText(QStringLiteral("&Zrušit"));
    m_cmdAdd->setText(QStringLiteral("&Přidat"));
    m_cmdEdit->setText(QStringLiteral("&Upravit"));
  } else if (lFocus && !*lFocus) {
    m_cmdDel->setText(QStringLiteral("Zrušit"));
    m_cmdAdd->setText(QStringLiteral("Přidat"));
    m_cmdEdit->setText(QStringLiteral("Upravit"));
  }
  if ((!lFocus || *lFocus) && m_hasFocus && m_enableButtons) {
    const int rows = m_flg->rows();
    m_cmdDel->setEnabled(rows >= 2 && m_enableDel && m_enableEdit && !m_rowLock);
    m_cmdAdd->setEnabled((rows <= m_maxRows || m_maxRows < 1) && Cols() > 0 && m_enableAdd && m_enableEdit);
    m_cmdEdit->setEnabled(rows >= 2 && m_rowMode && m_enableModify && m_enableEdit && !m_rowLock);
  } else {
    m_cmdDel->setEnabled(false);
    m_cmdAdd->setEnabled(false);
    m_cmdEdit->setEnabled(false);
  }
  m_cmdEdit->update();
  m_cmdDel->update();
  m_cmdAdd->update();
}

void FlgEdit::HideEditor() {
  m_ftb->setMessages(false);
  m_ftb->setCrrr(false);
  m_ftb->setSetList(false);
  // The focus goes back to the table, not to the next control of the chain. Closing is no
  // leaving of the editor: its value is not checked (an empty required cell left by Esc is no
  // error), so the table takes the focus without the box's validation.
  if (m_ftb->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == m_ftb) {
    const QVariant causes = m_flg->property("CausesValidation");
    m_flg->setProperty("CausesValidation", false);
    m_flg->setFocus();
    m_flg->setProperty("CausesValidation", causes);
  }
  m_ftb->setDisplayMode(dmInvisible);
  m_ftb->hide();
}

// ---- focus -------------------------------------------------------------------------------
bool FlgEdit::ownsWidget(QWidget* w) const {
  for (; w; w = w->parentWidget())
    if (w == this) return true;
  return false;
}

bool FlgEdit::rowButtonHasFocus() const {
  const QWidget* w = QApplication::focusWidget();
  return w && (w == m_cmdAdd || w == m_cmdDel || w == m_cmdEdit);
}

void FlgEdit::onFocusChanged(QWidget* old, QWidget* now) {
  m_focusNow = now;
  // The focus went to the grid's own box, or comes back from it: the grid was not left.
  if (MessageOpen()) return;
  const bool wasIn = ownsWidget(old);
  const bool isIn = ownsWidget(now);
  // A list window of the editor is a window of its own: the focus stays ours meanwhile.
  if (wasIn && !isIn && now && m_ftb->listWindow() && now->window() == m_ftb->listWindow()) return;
  // The focus left the grid through no widget (another child window of the main window
  // being activated) and now arrives elsewhere: the grid was left all the same; a stale
  // focus mark would take the focus back (and its window to the front) at the next redraw.
  const bool leftThroughNone = !old && m_hasFocus && !isIn && now && !Editing();
  // Nor is the grid left for another window (the window's own question, a message box, a
  // dialog): only another control of its window leaves it, whatever held the focus between.
  if (!isIn && now && now->window() != window() && !leftThroughNone) return;
  // A widget that causes no validation (a window's cancel button) does not leave the grid
  // yet: the row is checked when the focus goes on to another control.
  const QVariant causes = now ? now->property("CausesValidation") : QVariant();
  if (!isIn && causes.isValid() && !causes.toBool()) return;
  if (!wasIn && isIn) {
    focusEnter();
  } else if ((wasIn || m_hasFocus) && !isIn && now) {
    if (!validateLeave()) {
      // The host or the row refused: the focus comes back, and a button pressed to leave the
      // grid does not act (its press has been delivered by now; its release clicks nothing).
      QPointer<QAbstractButton> pressed = qobject_cast<QAbstractButton*>(now);
      QTimer::singleShot(0, this, [this, pressed] {
        if (pressed && pressed->isDown()) pressed->setDown(false);
        if (Editing())
          m_ftb->txtInput()->setFocus();
        else
          m_flg->setFocus();
      });
      return;
    }
    focusLeave();
  }
}

void FlgEdit::focusEnter() {
  RedrawGuard redraw(m_flg);
  if (Editing()) {
    m_ftb->txtInput()->setFocus();
    return;
  }
  if (m_hasFocus) return;
  m_hasFocus = true;
  paintBack(m_imgLbl, vbColor(m_titleBack));
  paintText(m_lbl, vbColor(m_titleFore));
  ApplyEnabledColors();
  UpdateButtons(true);
  if (m_flg->isVisible() && !m_flg->hasFocus() && !ownsWidget(QApplication::focusWidget())) m_flg->setFocus();
  try {
    PositionToRow(m_flg->row(), m_flg->col());
  } catch (const std::exception& e) {
    qCWarning(lcGrid) << "positioning on focus:" << vb::describe(e);
  }
}

bool FlgEdit::validateLeave() {
  if (m_validated) return true;
  bool cancel = false;
  try {
    if (Editing() && !EndCellEdit()) cancel = true;
    if (!cancel && !UpdateRow()) cancel = true;
  } catch (const std::exception& e) {
    qCWarning(lcGrid) << "saving the row on leaving:" << vb::describe(e);
    cancel = true;
  }
  if (!cancel) {
    emit ValidateEx(&cancel);
    if (!cancel) m_error = 0;
  }
  m_validated = !cancel;
  return !cancel;
}

void FlgEdit::focusLeave() {
  if (!Editing() && m_hasFocus) {
    m_hasFocus = false;
    if (m_flg->row() >= m_flg->fixedRows() && m_flg->rows() > 1) {
      const int err = m_error;
      m_error = 0;
      m_marked = false;
      MarkRow(true, false);
      m_error = err;
    }
    ApplyEnabledColors();
    UpdateButtons(false);
    if (m_autoInvisible) hide();
  }
  m_validated = false;
}

void FlgEdit::passFocusOn() {
  QWidget* start = QApplication::focusWidget();
  if (!start || !ownsWidget(start)) start = m_flg;
  // The grid's own controls are passed over: a row button would act on getting the focus.
  int guard = 0;
  for (QWidget* w = start->nextInFocusChain(); w && w != start && ++guard < 10000; w = w->nextInFocusChain()) {
    if (ownsWidget(w) || w->window() != window() || !w->isVisible() || !w->isEnabled() ||
        !(w->focusPolicy() & Qt::TabFocus))
      continue;
    w->setFocus(Qt::TabFocusReason);
    return;
  }
  qCDebug(lcGrid) << "no control after the grid takes the focus";
}

bool FlgEdit::EnsureFocus() {
  if (!m_hasFocus && window() && window()->isVisible()) {
    m_flg->setFocus();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (ownsWidget(QApplication::focusWidget())) focusEnter();
  }
  return m_hasFocus;
}

void FlgEdit::reportFailure(const std::exception& e) {
  qCWarning(lcGrid) << "grid command failed:" << vb::describe(e);
  const auto* re = dynamic_cast<const vb::RuntimeError*>(&e);
  gridLib().Alarm(400, 150);
  GridMsgBox(re ? re->description() : QString::fromUtf8(e.what()), ui::vbCritical, QStringLiteral("Edit"));
}

namespace {
struct BoxOpen {
  explicit BoxOpen(int& n) : m_n(n) { ++m_n; }
  ~BoxOpen() { --m_n; }
  BoxOpen(const BoxOpen&) = delete;
  BoxOpen& operator=(const BoxOpen&) = delete;
  int& m_n;
};
}  // namespace

int FlgEdit::GridMsgBox(const QString& text, int flags, const QString& title) {
  BoxOpen open(m_openBoxes);
  return ui::MsgBox(text, flags, title);
}

bool FlgEdit::ValidateEditor() {
  BoxOpen open(m_openBoxes);
  return m_ftb->DoValidate();
}

int FlgEdit::EditMsgBox(const QString& text, int flags) {
  if (!EnsureFocus()) {
    qCWarning(lcGrid) << "message not shown, the grid cannot take the focus:" << text;
    return 0;
  }
  const bool wasMarked = m_marked;
  if (!wasMarked) MarkRow(true, false);
  gridLib().Alarm(400, 150);
  const int answer = GridMsgBox(text, flags, QStringLiteral("Edit"));
  MarkRow(false, false);
  m_flg->setFocus();
  RefreshCellLook();
  return answer;
}

namespace {
// The focus the user gave: a click, Tab or Shift+Tab, an access key.
bool isUserFocus(Qt::FocusReason r) {
  return r == Qt::MouseFocusReason || r == Qt::TabFocusReason || r == Qt::BacktabFocusReason ||
         r == Qt::ShortcutFocusReason;
}
}  // namespace

bool FlgEdit::focusHandedOn(Qt::FocusReason r) const {
  // A control that is disabled or hidden while it holds the focus passes it to the next one in
  // the tab order, as Tab does: the control it comes from is no longer enabled or shown. (A
  // real Tab leaves from a control that is; the Tab key alone tells nothing, since a control
  // reached by Tab may itself be disabled as the grid takes the focus and pass it on.)
  // The application reports the change after the focus-in event, so the focus recorded last
  // is still the control the focus comes from.
  if (r != Qt::TabFocusReason && r != Qt::BacktabFocusReason) return false;
  const QWidget* before = m_focusNow;
  return before && (!before->isEnabled() || !before->isVisible());
}

void FlgEdit::actOnRowButton(QPushButton* b, bool command) {
  // The command waits until what the focus change started has run: the cell editor may
  // refuse to be left (its message box, the focus taken back). Only a button that still
  // holds its window's focus then acts, and never while a box of the grid waits for its
  // answer. (A click into a window that is not active gives the focus only once the
  // window is activated.)
  QTimer::singleShot(0, this, [this, b, command] {
    QTimer::singleShot(0, this, [this, b, command] {
      if (m_leftPressOn == b) m_leftPressOn = nullptr;
      if (MessageOpen() || b->window()->focusWidget() != b) {
        qCDebug(lcGrid) << "row button" << b->objectName() << "lost the focus before it could act";
        return;
      }
      m_flg->setFocus();
      if (!command) {
        qCDebug(lcGrid) << "row button" << b->objectName() << "got the focus handed on: no command";
        return;
      }
      guarded(this, [&] {
        if (b == m_cmdAdd)
          onCmdAdd();
        else if (b == m_cmdDel)
          onCmdDel();
        else
          onCmdEdit();
      });
    });
  });
}

bool FlgEdit::eventFilter(QObject* o, QEvent* e) {
  const bool rowButton = o == m_cmdAdd || o == m_cmdDel || o == m_cmdEdit;
  if (e->type() == QEvent::FocusIn && rowButton && isUserFocus(static_cast<QFocusEvent*>(e)->reason())) {
    // The row buttons act when they receive the focus and hand it straight back: by Tab or
    // an access key here, by a left press from the press itself (below). A focus handed on
    // from a control disabled or hidden meanwhile goes back to the table without a command.
    QPushButton* b = static_cast<QPushButton*>(o);
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason != Qt::MouseFocusReason) {
      actOnRowButton(b, !focusHandedOn(reason));
    } else if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) && m_leftPressOn != b) {
      // The focus a right or middle press gave is no command: the table takes it back,
      // unless the press passes the focus on (AutoInvisible).
      QTimer::singleShot(0, this, [this, b] {
        if (QApplication::focusWidget() == b) m_flg->setFocus();
      });
    }
    return false;
  }
  if (e->type() == QEvent::MouseButtonPress && rowButton) {
    auto* b = static_cast<QPushButton*>(o);
    if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && b->isEnabled()) {
      // The press itself gave the button the focus (or will, once its window is active).
      m_leftPressOn = b;
      actOnRowButton(b, true);
    }
  }
  if (e->type() == QEvent::MouseButtonPress && (o == m_cmdX)) {
    if (Editing() && ValidateEditor()) EndCellEdit();
    if (!Editing())
      passFocusOn();
    else
      m_ftb->txtInput()->setFocus();
    return true;
  }
  if (e->type() == QEvent::MouseButtonPress && o == m_lbl) {
    m_flg->setFocus();
  }
  if (e->type() == QEvent::MouseButtonPress && (o == m_lbl || rowButton)) {
    const auto button = static_cast<QMouseEvent*>(e)->button();
    if (button == Qt::RightButton && !Editing() && m_autoInvisible) {
      passFocusOn();
      return true;
    }
  }
  return QFrame::eventFilter(o, e);
}

// A press on the frame around the table.
void FlgEdit::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton && !Editing() && m_autoInvisible) {
    passFocusOn();
    return;
  }
  QFrame::mousePressEvent(e);
}

}  // namespace tamb
