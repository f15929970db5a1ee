/*
 * Shows a tool window listing a device's service types that have an open order item or a dated
 * plan, with the plan date, the interval text and the type's first open order. A row whose order
 * has a file shows a Dokument cell, and asking to edit it opens the file after a short timer.
 * ServiceInfoPopup replaces any earlier window, sets IdZarizeni, loads the grid through
 * Form_Activate and shows it. The window closes on mouse button 2 or when another window of the
 * program becomes active, and it stores the column widths on every close.
 */
#include "app/servicing/maintenance/frmInfoServis.h"

#include "app/codelists/frmCodeList.h"
#include "app/core/Globals.h"
#include "app/core/LayoutRows.h"
#include "app/core/OutsidePrograms.h"
#include "app/core/Pristupy.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "app/servicing/maintenance/MaintenanceLog.h"
#include "app/servicing/maintenance/MaintenanceUtil.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vbrt/RuntimeError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

namespace izorv::servicing {

using namespace util;

namespace {

// The first open order of the type (lowest order Id): one of its columns.
QString openOrder(const char* column) {
  // ?1 is the device Id, and t.Typ ties this subquery to the current row of the outer query.
  // Ordering by order Id and taking one row gives the lowest open order.
  return QStringLiteral(
             "(SELECT Objednavky.%1 FROM ObjZarizeni, Objednavky WHERE ObjZarizeni.Id_obj = Objednavky.Id "
             "AND ObjZarizeni.Id_z = ?1 AND ObjZarizeni.Typ = t.Typ AND ObjZarizeni.Stav <> 'V' "
             "AND Objednavky.Stav NOT IN ('S','V') ORDER BY Objednavky.Id LIMIT 1)")
      .arg(QString::fromLatin1(column));
}

}  // namespace

std::shared_ptr<db::Recordset> OpenServiceInfo(db::DbConnection& conn, long idZarizeni) {
  // The derived table t merges the types of open order items with the types of dated plans, and
  // UNION keeps each pair once. The LEFT JOIN keeps types without a plan, whose Interval is then
  // Null. Example: Interval 12 and IntervalPH 1000 give "12 měs / 1000 h", and IntervalPH 500
  // alone gives "500 h". Types with an empty or Null name are dropped.
  const QString sql =
      QStringLiteral(
          "SELECT t.Nazev AS Servis, p.DPlan AS DPlan, "
          "CASE WHEN p.Typ IS NULL THEN NULL ELSE "
          "(CASE WHEN ifnull(p.Interval, 0) <> 0 THEN p.Interval || ' měs' ELSE '' END) || "
          "(CASE WHEN ifnull(p.IntervalPH, 0) <> 0 THEN "
          "(CASE WHEN ifnull(p.Interval, 0) <> 0 THEN ' / ' ELSE '' END) || p.IntervalPH || ' h' ELSE '' END) END "
          "AS Interval, ") +
      openOrder("DVystaveni") + QStringLiteral(" AS DObjednavky, ") + openOrder("Cislo") +
      QStringLiteral(" AS Objednavka, ") + openOrder("Soubor") +
      QStringLiteral(
          " AS Soubor FROM ("
          "SELECT ObjZarizeni.Typ AS Typ, C_Servisy.Nazev AS Nazev FROM ObjZarizeni, Objednavky, C_Servisy "
          "WHERE ObjZarizeni.Id_obj = Objednavky.Id AND ObjZarizeni.Typ = C_Servisy.Kod AND ObjZarizeni.Stav <> 'V' "
          "AND Objednavky.Stav NOT IN ('V','S') AND ObjZarizeni.Id_z = ?1 "
          "UNION SELECT Plany.Typ, C_Servisy.Nazev FROM Plany, C_Servisy WHERE Plany.Typ = C_Servisy.Kod "
          "AND Plany.DPlan IS NOT NULL AND Plany.Id_z = ?1) t "
          "LEFT JOIN Plany p ON p.Id_z = ?1 AND p.Typ = t.Typ "
          "WHERE ifnull(t.Nazev, '') <> ''");
  // The single bound value fills every ?1 in the statement, including those inside the three
  // subqueries.
  return conn.OpenRecordset(sql, {vb::Variant(static_cast<int32_t>(idZarizeni))}, db::CursorType::Static,
                            db::LockType::ReadOnly, db::CursorLocation::Client);
}

frmInfoServis::frmInfoServis(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("frmInfoServis"));
  // Closing deletes the window, so each pop-up lives only until it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Plán a objednavky"));
  m_flg = new tamb::FlgEdit(this);
  m_flg->setObjectName(QStringLiteral("flg"));
  m_flg->setEditId(QStringLiteral("InfoServis"));
  m_flg->setAppearance(0);
  m_flg->setBorderEffect(0);
  m_flg->setBorderWidth(0);
  m_flg->setTitleBar(false);
  // The grid is a read-only list: it cannot add or delete rows, shows no buttons and does not sort
  // on header click.
  m_flg->setEnableAdd(false);
  m_flg->setEnableDel(false);
  m_flg->setEnableButtons(false);
  m_flg->setWarnDel(false);
  m_flg->setSortOnHeadClick(false);
  m_flg->setBackColor(0xC2B37Au);
  m_flg->setInactiveBack(0xC2B37Au);
  m_flg->setRdOnlyCellBack(0xE1E1E1u);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 4, 4, 4);
  v->addWidget(m_flg);
  // Wide enough for the document column that appears with the first order document.
  resize(ui::twipsToPixels(10200), ui::twipsToPixels(2295));

  m_tmr = new QTimer(this);
  // The single-shot delay opens the document outside the ForceEdit handler, which has already
  // refused the edit.
  m_tmr->setInterval(100);
  m_tmr->setSingleShot(true);
  connect(m_tmr, &QTimer::timeout, this, [this] { tmr_Timer(); });
  // Only rows with a non-blank Soubor get the "<Dokument>" text, and the first such row also makes
  // the hidden column visible.
  connect(m_flg, &tamb::FlgEdit::ReadVirtualData, this, [this](vb::Variant* value, tamb::FlgEColumn* col, int) {
    if (col->Name() != QLatin1String("Dokument") || !m_flg->Recordset()) return;
    if (textOf(m_flg->Recordset()->field(QStringLiteral("Soubor")).Value()).trimmed().isEmpty()) return;
    *value = vb::Variant(QStringLiteral("<Dokument>"));
    if (!col->Visible()) col->setVisible(true);
  });
  // The Dokument cell is made editable only when it shows text, so only document rows invite the
  // edit that opens the file.
  connect(m_flg, &tamb::FlgEdit::RowChange, this, [this] {
    tamb::FlgEColumn* col = m_flg->FlgColumns()(QStringLiteral("Dokument"));
    if (col && col->Visible())
      col->setEditable(!m_flg->TextMatrix(m_flg->Row(), vb::Variant(QStringLiteral("Dokument"))).isEmpty());
  });
  connect(m_flg, &tamb::FlgEdit::ForceEdit, this, [this](bool* enable, QString* name) {
    if (*name != QLatin1String("Dokument")) return;
    *enable = false;
    m_tmr->stop();
    // Restarting the timer means repeated edit requests within the interval open the file once.
    m_tmr->start();
  });
  connect(m_flg, &tamb::FlgEdit::MouseDown, this, [this](int* button, int*) {
    if (*button == 2) close();
  });
}

frmInfoServis::~frmInfoServis() = default;

void frmInfoServis::Form_Activate() {
  std::shared_ptr<db::Recordset> rs;
  try {
    rs = OpenServiceInfo(conn(), IdZarizeni);
  } catch (const std::exception& e) {
    qCWarning(lcMaint) << "the plans and orders could not be read:" << vb::describe(e);
    return;
  }
  // Removing the old columns keeps a repeated activation from adding them twice.
  if (m_flg->FlgColumns().Count() > 0) m_flg->FlgColumns().setCount(0);
  m_flg->setRecordset(rs);
  const char* cols[][2] = {{"Servis", "Typ údržby"},
                           {"DPlan", "Datum plánu"},
                           {"Interval", "Interval"},
                           {"DObjednavky", "Objednáno"},
                           {"Objednavka", "Objednávka"}};
  for (const auto& c : cols) {
    tamb::FlgEColumn* col = m_flg->AddColumn(vb::Variant(QString::fromLatin1(c[0])), false);
    col->setTitle(QString::fromUtf8(c[1]));
    col->setAlignment(tamb::caCenter);
  }
  // The document column is added hidden, and ReadVirtualData shows it once a row with a file is
  // read.
  m_flg->AddVirtualColumn(QStringLiteral("Dokument"), tamb::dtAlfanum, 10, tamb::cmEditable);
  tamb::FlgEColumn* doc = m_flg->FlgColumns()(QStringLiteral("Dokument"));
  doc->setTitle(QString());
  doc->setVisible(false);
  doc->setAlignment(tamb::caCenter);
  // Widths are loaded after all columns exist, so every column can receive its stored width.
  loadWidths(*m_flg);
  m_flg->Refresh();
}

void frmInfoServis::tmr_Timer() {
  m_tmr->stop();
  const auto& rs = m_flg->Recordset();
  // Without a current row there is no file to open.
  if (!rs || rs->isEOF() || rs->isBOF()) return;
  const QString file = textOf(rs->field(QStringLiteral("Soubor")).Value()).trimmed();
  if (file.isEmpty()) return;
  if (!QFileInfo::exists(file)) {
    // The flag keeps changeEvent from closing the window while the message box holds activation,
    // and activateWindow afterwards brings the pop-up back.
    m_inMessage = true;
    WarningTone();
    ui::MsgBox(QStringLiteral("Chybí soubor objednávky. ") + file, ui::vbCritical, QStringLiteral("Objednávka"));
    m_inMessage = false;
    activateWindow();
    return;
  }
  OpenDocument(file, false, DocumentOrigin::OrderDocument);
}

void frmInfoServis::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::ActivationChange || m_inMessage) return;
  if (isActiveWindow()) return;
  // Closes when another window of the program becomes active, not when another program does.
  QTimer::singleShot(0, this, [this] {
    // The check runs on the next event-loop pass, once activation has settled. A null active
    // window means another program took focus, which leaves the pop-up open.
    if (!m_inMessage && !isActiveWindow() && QApplication::activeWindow() != nullptr) close();
  });
}

void frmInfoServis::closeEvent(QCloseEvent* e) {
  // Widths are stored on every close, whatever caused it.
  saveWidths(*m_flg);
  QWidget::closeEvent(e);
}

ServiceInfoPopup::~ServiceInfoPopup() { delete m_form.data(); }

void ServiceInfoPopup::Show(const QString& caption, long IdZarizeni) {
  // Only one pop-up exists at a time, because the earlier one is deleted before the new one is
  // made.
  delete m_form.data();
  m_form = new frmInfoServis(&m_main);
  m_form->setWindowTitle(caption);
  // IdZarizeni must be set before Form_Activate, because the query binds it.
  m_form->IdZarizeni = IdZarizeni;
  m_form->Form_Activate();
  m_form->show();
  m_form->activateWindow();
}

}  // namespace izorv::servicing
