/*
 * Lists the ordered service tasks of all orders in a read-only grid that sorts on a header click.
 * The menu opens the current order's document and switches between pending tasks and all tasks.
 * The constructor builds the menu, the Konec button and the grid handlers, then restores the
 * window position. The first show runs load through Form_Activate, and each toggle of the filter
 * runs load again. After every load and every row change, UpdateDocumentMenu enables the document
 * item only when the current row has document text to show.
 */
#include "app/orders/frmPrehledObjServisu.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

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
// Null and empty variants both give an empty string, so callers need not test either case.
QString textOf(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? QString() : v.toString(); }

// kSelect ends in 'and ', so the WHERE clause is completed by whichever of the two tails below is
// appended. Its inner joins leave out any task whose order, device or service type has no matching
// row.
const char* const kSelect =
    "SELECT Objednavky.Cislo, C_Servisy.Nazev, ObjZarizeni.Stav, Objednavky.dvystaveni, ObjZarizeni.dvyrizeni, "
    "Objednavky.Nazev_org, Zarizeni.InvCis, Zarizeni.Nazev || ' ' || Zarizeni.Typ as NazevZ, Objednavky.Soubor "
    "FROM ObjZarizeni, Objednavky, Zarizeni, C_Servisy "
    "WHERE ObjZarizeni.Id_Obj = Objednavky.Id and ObjZarizeni.Id_z = Zarizeni.Id and ObjZarizeni.Typ = "
    "C_Servisy.Kod and ";
// Pending tail: the task's own Stav is not V, and its order's Stav is neither V nor S.
const char* const kPending = "not ObjZarizeni.Stav = 'V' and Objednavky.Stav not in ('V','S')";
// Full tail: every task of an order whose Stav is not S, whatever the task's own Stav.
const char* const kAll = "not Objednavky.Stav = 'S' ";

}  // namespace

frmPrehledObjServisu::frmPrehledObjServisu(QWidget* parent) : OrderListDialog(parent) {
  setObjectName(QStringLiteral("frmPrehledObjServisu"));
  setWindowTitle(u("Přehled objednaného servisu"));
  m_flg->setEditId(QStringLiteral("PrehObjSer"));
  m_flg->setSortOnHeadClick(true);

  auto* fra = new QFrame(this);
  fra->setObjectName(QStringLiteral("fra"));
  m_cmdStorno = new QPushButton(u("&Konec"), fra);
  m_cmdStorno->setObjectName(QStringLiteral("cmdStorno"));
  m_cmdStorno->setAutoDefault(false);
  auto* fraLayout = new QHBoxLayout(fra);
  fraLayout->setContentsMargins(0, 0, 0, 0);
  fraLayout->addStretch(1);
  fraLayout->addWidget(m_cmdStorno);
  // Konec rejects the dialog, and done then stores the layout as it does for every other close.
  connect(m_cmdStorno, &QPushButton::clicked, this, &QDialog::reject);

  m_menuBar = new QMenuBar(this);
  m_mnuFunkce = m_menuBar->addMenu(u("Objednaný servis"));
  m_mnuFunkce->setObjectName(QStringLiteral("mnuFunkce"));
  QAction* doc = m_mnuFunkce->addAction(u("Otevřít dokument objednávky"));
  doc->setObjectName(QStringLiteral("mnuObjDokument"));
  connect(doc, &QAction::triggered, this, &frmPrehledObjServisu::mnuObjDokument_Click);
  QAction* x1 = m_mnuFunkce->addSeparator();
  x1->setObjectName(QStringLiteral("mnuX1"));
  QAction* filter = m_mnuFunkce->addAction(u("Zobrazovat jen nevyřízené servisní úkony"));
  filter->setObjectName(QStringLiteral("mnuJenNevyrizene"));
  filter->setCheckable(true);
  // The filter starts checked, so the first load shows only pending tasks. The triggered handler
  // reruns load, which reads the checked state itself.
  filter->setChecked(true);
  connect(filter, &QAction::triggered, this, &frmPrehledObjServisu::mnuJenNevyrizene_Click);
  // Actions are kept under their object names, and load and UpdateDocumentMenu look them up by
  // name.
  for (QAction* a : {doc, x1, filter}) m_actions.insert(a->objectName(), a);

  setParts(m_menuBar, fra);
  resize(980, 480);

  connect(m_flg, &tamb::FlgEdit::RowChange, this, [this] { UpdateDocumentMenu(); });
  // Fills the two virtual columns from the current row. Stav is trimmed and upper-cased: empty
  // shows a single space, V shows Vyřízená, anything else shows an empty string. Dokument shows
  // DocumentCellText of the Soubor path. Example: ' v ' becomes V and shows Vyřízená; 'x' shows an
  // empty cell.
  connect(m_flg, &tamb::FlgEdit::ReadVirtualData, this, [this](vb::Variant* value, tamb::FlgEColumn* col, int) {
    if (!value || !col) return;
    auto rs = m_flg->Recordset();
    if (col->Name().compare(QLatin1String("Stav"), Qt::CaseInsensitive) == 0) {
      const QString s = textOf(rs->field(QStringLiteral("Stav")).Value()).trimmed().toUpper();
      *value = vb::Variant(s.isEmpty() ? QStringLiteral(" ") : s == QLatin1String("V") ? u("Vyřízená") : QString());
    } else if (col->Name().compare(QLatin1String("Dokument"), Qt::CaseInsensitive) == 0) {
      *value = vb::Variant(DocumentCellText(textOf(rs->field(QStringLiteral("Soubor")).Value())));
    }
  });
  // A position that cannot be read is only logged, and the window keeps the size set above.
  try {
    LoadFormPos(*this);
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the tasks window's position could not be read:" << vb::describe(e);
  }
}

void frmPrehledObjServisu::showEvent(QShowEvent* e) {
  OrderListDialog::showEvent(e);
  Form_Activate();
}

void frmPrehledObjServisu::Form_Activate() {
  // The flag is set before load, so the load runs on the first show only, even when it fails.
  if (m_loaded) return;
  ui::LongWork::pump();
  m_loaded = true;
  load();
}

void frmPrehledObjServisu::load() {
  // The filter's checked state picks both the caption and the WHERE tail.
  const bool pending = m_actions.value(QStringLiteral("mnuJenNevyrizene"))->isChecked();
  setWindowTitle(pending ? u("Přehled objednaných servisních úkonů (nevyřízené)")
                         : u("Přehled objednaných servisních úkonů"));
  try {
    auto rs = db::DbGateway::MainConnection()->OpenRecordset(
        QString::fromLatin1(kSelect) + QString::fromLatin1(pending ? kPending : kAll), db::CursorType::Static,
        db::LockType::ReadOnly, db::CursorLocation::Client);
    m_flg->setRecordset(rs);
    // Columns are created only once; a later load with the other filter keeps them and only swaps
    // the recordset. Stored widths are read at that same time, so they are applied only once.
    if (m_flg->FlgColumns().Count() == 0) {
      auto add = [this](const char* name, const char* title, bool centred = false) {
        tamb::FlgEColumn* c = m_flg->AddColumn(vb::Variant(QString::fromLatin1(name)), false);
        c->setTitle(u(title));
        if (centred) c->setAlignment(tamb::caCenter);
      };
      auto addVirtual = [this](const char* name, const char* title) {
        // Stav is read-only and Dokument is editable; both are 10 wide and centred.
        m_flg->AddVirtualColumn(QString::fromLatin1(name), tamb::dtAlfanum, 10,
                                qstrcmp(name, "Stav") == 0 ? tamb::cmReadOnly : tamb::cmEditable);
        m_flg->FlgColumns()(QString::fromLatin1(name))->setTitle(u(title));
        m_flg->FlgColumns()(QString::fromLatin1(name))->setAlignment(tamb::caCenter);
      };
      add("Nazev", "Servis");
      add("DVystaveni", "Objednáno");
      addVirtual("Stav", "Stav");
      add("DVyrizeni", "Vyřízeno");
      add("Cislo", "Číslo objednávky", true);
      addVirtual("Dokument", " ");
      add("Nazev_org", "Servisní organizace");
      add("InvCis", "Id.číslo");
      add("NazevZ", "Název a typ zařízení");
      codelists::FlgEditWidths widths(*m_flg);
      m_flg->setAutoColumnWidth(!LoadColumnWidths(widths));
    }
    // Stav and DVyrizeni are hidden while the pending tail is in force, because every row it
    // returns has a task Stav other than V. They show again for the full list.
    m_flg->FlgColumns()(QStringLiteral("Stav"))->setVisible(!pending);
    m_flg->FlgColumns()(QStringLiteral("DVyrizeni"))->setVisible(!pending);
    m_flg->Refresh();
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the ordered tasks could not be read:" << vb::describe(e);
    WarningTone();
    ui::MsgBox(u("Přehled objednaného servisu se nepodařilo načíst: ") + ErrorText(e), ui::vbCritical, windowTitle());
  }
  // This also runs after a failed load, so the document item follows whatever the grid still
  // holds.
  UpdateDocumentMenu();
}

// A missing recordset, an empty grid or a cursor past either end gives an empty path, the same as
// a row without Soubor.
QString frmPrehledObjServisu::currentDocument() const {
  const auto rs = m_flg->Recordset();
  if (!rs || m_flg->Rows() < 1 || rs->isBOF() || rs->isEOF()) return QString();
  return textOf(rs->field(QStringLiteral("Soubor")).Value());
}

void frmPrehledObjServisu::UpdateDocumentMenu() {
  m_actions.value(QStringLiteral("mnuObjDokument"))
      ->setEnabled(m_flg->Rows() > 0 && !DocumentCellText(currentDocument()).isEmpty());
}

void frmPrehledObjServisu::mnuJenNevyrizene_Click() { load(); }

// With no rows nothing opens. Otherwise the current row's path, which may be empty, goes to
// OpenOrderDocument.
void frmPrehledObjServisu::mnuObjDokument_Click() {
  if (m_flg->Rows() < 1) return;
  OpenOrderDocument(currentDocument());
}

void frmPrehledObjServisu::done(int r) {
  // The layout is stored before the base done, on every way the dialog closes.
  storeLayout();
  QDialog::done(r);
}

}  // namespace izorv::orders
