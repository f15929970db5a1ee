/*
 * Shows the items of one order in a read-only grid. Run stores the order's Id, puts the order's
 * number at the end of the caption and opens the dialog modally. The first showEvent runs the pump
 * and then load, which reads the items together with their device and service names and builds the
 * columns only on the first call. done stores the column widths before the dialog closes; a
 * std::exception from that save is only logged.
 */
#include "app/orders/frmPrehledObjDetail.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/codelists/frmCodeList.h"
#include "app/core/ErrorText.h"
#include "app/core/LayoutRows.h"
#include "app/core/WarningTone.h"
#include "app/orders/OrdersLog.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::orders {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
const char* const kCaption = "Detail záznamu o objednávce ";

}  // namespace

frmPrehledObjDetail::frmPrehledObjDetail(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPrehledObjDetail"));
  setWindowTitle(u(kCaption));
  m_flg = new tamb::FlgEdit(this);
  m_flg->setObjectName(QStringLiteral("flg"));
  m_flg->setEditId(QStringLiteral("PrehledObjDet"));
  m_flg->setTitleBar(false);
  m_flg->setEnableButtons(false);
  m_flg->setEnableAdd(false);
  m_flg->setEnableDel(false);
  m_flg->setEnableModify(false);
  m_flg->setSortOnHeadClick(false);
  m_cmdOk = new QPushButton(u("&Konec"), this);
  m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
  m_cmdOk->setAutoDefault(false);
  connect(m_cmdOk, &QPushButton::clicked, this, &QDialog::accept);
  // Only the virtual Stav column is filled here, from the Stav field of the grid recordset's
  // current row; a null or empty value counts as blank. Example: ' v ' trims to v, matches V
  // case-insensitively and shows Vyřízeno; any other value shows an empty cell.
  connect(m_flg, &tamb::FlgEdit::ReadVirtualData, this, [this](vb::Variant* value, tamb::FlgEColumn* col, int) {
    if (!value || !col || col->Name().compare(QLatin1String("Stav"), Qt::CaseInsensitive) != 0) return;
    const vb::Variant stav = m_flg->Recordset()->field(QStringLiteral("Stav")).Value();
    const QString s = stav.isNull() || stav.isEmpty() ? QString() : stav.toString().trimmed();
    *value = vb::Variant(s.compare(QLatin1String("V"), Qt::CaseInsensitive) == 0 ? u("Vyřízeno") : QString());
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_cmdOk);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_flg, 1);
  layout->addLayout(buttons);
  resize(760, 360);
}

void frmPrehledObjDetail::Run(long id, const QString& cislo) {
  m_id = id;
  setWindowTitle(u(kCaption) + cislo);
  exec();
}

void frmPrehledObjDetail::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // load sets m_loaded itself, so later shows do not query again. load also works when called
  // directly, without showing the dialog.
  if (!m_loaded) {
    ui::LongWork::pump();
    load();
  }
}

void frmPrehledObjDetail::load() {
  // The flag is set before the query, so a read that fails is not retried on the next show.
  m_loaded = true;
  try {
    // The outer joins keep an item whose device or service type has gone.
    auto rs = db::DbGateway::MainConnection()->OpenRecordset(
        QStringLiteral("SELECT ObjZarizeni.* ,Zarizeni.Nazev || ' ' || Zarizeni.Typ as NazevZ, Zarizeni.InvCis, "
                       "C_Servisy.Nazev as NazevServisu FROM ((ObjZarizeni left outer join Zarizeni on "
                       "ObjZarizeni.id_z = Zarizeni.Id) left outer join C_Servisy on ObjZarizeni.Typ = C_Servisy.Kod) "
                       " WHERE ObjZarizeni.Id_Obj = ?"),
        {vb::Variant(int32_t(m_id))}, db::CursorType::Static, db::LockType::BatchOptimistic,
        db::CursorLocation::Client);
    m_flg->setRecordset(rs);
    // Columns are added only when the grid has none, so a repeated load keeps the existing columns
    // with the new recordset. Stav is virtual, 15 wide and read-only, and the handler above fills
    // it. DVyrizeni comes from the ObjZarizeni.* part of the query.
    if (m_flg->FlgColumns().Count() == 0) {
      m_flg->AddColumn(vb::Variant(QStringLiteral("NazevServisu")), false)->setTitle(u("Objednaný úkon"));
      m_flg->AddColumn(vb::Variant(QStringLiteral("InvCis")), false)->setTitle(u("Id.číslo"));
      m_flg->AddColumn(vb::Variant(QStringLiteral("NazevZ")), false)->setTitle(u("Název a typ zařízení"));
      m_flg->AddVirtualColumn(QStringLiteral("Stav"), tamb::dtAlfanum, 15, tamb::cmReadOnly);
      m_flg->FlgColumns()(QStringLiteral("Stav"))->setTitle(QStringLiteral("Stav"));
      m_flg->FlgColumns()(QStringLiteral("Stav"))->setAlignment(tamb::caCenter);
      m_flg->AddColumn(vb::Variant(QStringLiteral("DVyrizeni")), false)->setTitle(u("Vyřízeno"));
    }
    codelists::FlgEditWidths widths(*m_flg);
    // Automatic widths are turned off when stored widths load, and stay on when LoadColumnWidths
    // reports none.
    m_flg->setAutoColumnWidth(!LoadColumnWidths(widths));
    m_flg->Refresh();
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the order's items could not be read:" << vb::describe(e);
    WarningTone();
    ui::MsgBox(u("Položky objednávky se nepodařilo načíst: ") + ErrorText(e), ui::vbCritical, windowTitle());
  }
}

void frmPrehledObjDetail::done(int r) {
  try {
    codelists::FlgEditWidths widths(*m_flg);
    // Widths are saved only when columns exist, so a dialog whose load failed before adding
    // columns writes nothing.
    if (m_flg->FlgColumns().Count() > 0) SaveColumnWidths(widths);
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the detail's column widths could not be stored:" << vb::describe(e);
  }
  QDialog::done(r);
}

}  // namespace izorv::orders
