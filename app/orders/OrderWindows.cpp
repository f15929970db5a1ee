#include "app/orders/OrderWindows.h"

#include <QFileInfo>

#include "app/codelists/frmCodeList.h"
#include "app/core/LayoutRows.h"
#include "app/core/OutsidePrograms.h"
#include "app/core/WarningTone.h"
#include "app/orders/OrdersLog.h"
#include "controls/grid/FlgEdit.h"
#include "platform/ui/MsgBox.h"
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
