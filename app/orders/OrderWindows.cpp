#include "app/orders/OrderWindows.h"

#include <QFileInfo>
#include <QMenuBar>

#include "app/codelists/frmCodeList.h"
#include "app/core/LayoutRows.h"
#include "app/core/OutsidePrograms.h"
#include "app/core/WarningTone.h"
#include "app/orders/OrdersLog.h"
#include "controls/grid/FlgEdit.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::orders {

void OpenOrderDocument(const QString& soubor) {
  const QString path = soubor.trimmed();
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    WarningTone();
    ui::MsgBox(QString::fromUtf8("Chybí soubor objednávky. ") + path, ui::vbCritical | ui::vbOKOnly,
               QString::fromUtf8("Objednávka"));
    return;
  }
  OpenDocument(path, false, DocumentOrigin::OrderDocument);
}

QString DocumentCellText(const QString& soubor) {
  return soubor.trimmed().isEmpty() ? QString() : QStringLiteral("<Dokument>");
}

OrderListDialog::OrderListDialog(QWidget* parent) : QDialog(parent) {
  setMinimumSize(5500 / 15, 5000 / 15);
  m_flg = new tamb::FlgEdit(this);
  m_flg->setObjectName(QStringLiteral("flg"));
  m_flg->setTitleBar(false);
  m_flg->setEnableButtons(false);
  m_flg->setEnableAdd(false);
  m_flg->setEnableDel(false);
  m_flg->setWarnDel(false);
  m_tmr.setObjectName(QStringLiteral("tmr"));
  m_tmr.setSingleShot(true);
  m_tmr.setInterval(100);
  connect(&m_tmr, &QTimer::timeout, this, [this] {
    try {
      OpenOrderDocument(currentDocument());
    } catch (const std::exception& e) {
      qCWarning(lcOrders) << "the order's document could not be opened:" << vb::describe(e);
    }
  });
  // A click into the document cell is no edit: the document opens once the grid is done.
  connect(m_flg, &tamb::FlgEdit::ForceEdit, this, [this](bool* enable, QString* column) {
    if (!column || column->compare(QLatin1String("Dokument"), Qt::CaseInsensitive) != 0) return;
    if (enable) *enable = false;
    m_tmr.stop();
    m_tmr.start();
  });
}

namespace {

// The size rule, in twips of the window's outer size: the grid as wide as the window less 200
// (centred) and as high as it less 1600; the button frame 3800 from the right edge and 1400
// from the bottom edge, measured from the top of the area below the menu bar.
constexpr int kGridLeft = 100, kGridTop = 60, kGridLessWidth = 200, kGridLessHeight = 1600;
constexpr int kFrameFromRight = 3800, kFrameFromBottom = 1400, kFrameWidth = 3600;

int px(int twips) { return ui::twipsToPixels(twips); }

// Where the rule puts the grid and the button frame in a window of this outer size (title
// bar and borders included), below a menu bar of that height; in pixels.
QRect gridPlace(QSize outer, int menuHeight) {
  const int w = ui::pixelsToTwips(outer.width()), h = ui::pixelsToTwips(outer.height());
  return QRect(px(kGridLeft), menuHeight + px(kGridTop), std::max(px(w - kGridLessWidth), 1),
               std::max(px(h - kGridLessHeight), 1));
}

QRect buttonFramePlace(QSize outer, int menuHeight, int frameHeight) {
  const int w = ui::pixelsToTwips(outer.width()), h = ui::pixelsToTwips(outer.height());
  return QRect(px(w - kFrameFromRight), menuHeight + px(h - kFrameFromBottom), px(kFrameWidth), frameHeight);
}

}  // namespace

void OrderListDialog::setParts(QMenuBar* menu, QWidget* buttonFrame) {
  m_partsMenu = menu;
  m_buttonFrame = buttonFrame;
  placeParts();
}

void OrderListDialog::placeParts() {
  if (windowState() & Qt::WindowMinimized) return;
  int menuHeight = 0;
  if (m_partsMenu) {
    menuHeight = m_partsMenu->heightForWidth(width());
    if (menuHeight < 0) menuHeight = m_partsMenu->sizeHint().height();
    m_partsMenu->setGeometry(0, 0, width(), menuHeight);
  }
  const QSize outer = frameGeometry().size();
  m_flg->setGeometry(gridPlace(outer, menuHeight));
  if (m_buttonFrame)
    m_buttonFrame->setGeometry(buttonFramePlace(outer, menuHeight, m_buttonFrame->sizeHint().height()));
}

void OrderListDialog::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  placeParts();
}

// Shown, the window has its frame: the parts are placed again by its outer size.
void OrderListDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  placeParts();
}

void OrderListDialog::storeLayout() {
  try {
    codelists::FlgEditWidths widths(*m_flg);
    if (m_flg->FlgColumns().Count() > 0) SaveColumnWidths(widths);
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) SaveFormPos(*this);
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the window's layout could not be stored:" << vb::describe(e);
  }
}

}  // namespace izorv::orders
