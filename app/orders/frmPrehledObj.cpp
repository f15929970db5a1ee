/*
 * Shows the order overview: every order, or only those not in state V or S, is read into an
 * editable grid, and the user can mark orders done, cancel, reopen or delete them and edit their
 * notes. All edits stay in a client-side batch recordset until Zapis, which writes the batch and
 * recomputes the flags of the affected devices in one transaction. Only after the commit are the
 * documents of deleted orders removed and the device list refreshed. Between saves, m_devices,
 * m_deviceKeys and m_documents collect the devices and files touched. The menu items' enabled
 * state comes from OrderMenu for the current row and is re-evaluated after every row change and
 * state change.
 */
#include "app/orders/frmPrehledObj.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "app/codelists/frmCodeList.h"
#include "app/core/ErrorText.h"
#include "app/core/Globals.h"
#include "app/core/LayoutRows.h"
#include "app/core/WarningTone.h"
#include "app/orders/OrderSave.h"
#include "app/orders/OrdersLog.h"
#include "app/orders/frmObjednavka.h"
#include "app/orders/frmPrehledObjDetail.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::orders {

namespace {

// Captions contain Czech letters, so literals are decoded as UTF-8 rather than Latin-1.
QString u(const char* s) { return QString::fromUtf8(s); }
// A Null or Empty variant reads as an empty string instead of being converted, so text reads of
// unset fields give "".
QString textOf(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? QString() : v.toString(); }
// Whether stored UTF-8 text is blank (1) or not (0) as its string trimmed would be; -1 when
// only the decoded string can tell (characters past ASCII and no other letter).
int blankText(std::string_view utf8) {
  // Traced: "" and " \t\r\n" give 1 (space and tab..CR count as blank); " a" returns 0 as soon as
  // 'a' is seen, even after high bytes; bytes of 0x80 and above with nothing else but blanks give
  // -1.
  bool other = false;
  for (const char ch : utf8) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80)
      other = true;
    else if (b != ' ' && (b < '\t' || b > '\r'))
      return 0;
  }
  return other ? -1 : 1;
}

// One bound grid column: recordset field name, Czech header, whether cells may be edited and
// whether they are centred.
struct ColumnDef {
  const char* name;
  const char* title;
  bool editable;
  bool centred;
};
// The leading bound columns, added in this order before the Stav virtual column and the rest in
// load.
constexpr ColumnDef kColumns[] = {
    {"Cislo", "Číslo objednávky", false, true},
    {"DVystaveni", "Vystaveno", false, false},
    {"Nazev_org", "Název dodavatele", false, false},
};

}  // namespace

frmPrehledObj::frmPrehledObj(QWidget* parent) : OrderListDialog(parent) {
  setObjectName(QStringLiteral("frmPrehledObj"));
  setWindowTitle(u("Přehled objednávek"));
  // Default hooks, stored as members: Zapis calls recompute and deleteDocuments, and mnuObj_Click
  // calls openDetail, which runs the detail dialog modally on the stack.
  recompute = [](db::DbConnection& conn, const QList<long>& devices) { RecomputeOrderFlags(conn, devices); };
  deleteDocuments = [](const QStringList& paths, const QString& folder) { return DeleteOwnedDocuments(paths, folder); };
  openDetail = [this](long id, const QString& cislo) {
    frmPrehledObjDetail detail(this);
    detail.Run(id, cislo);
  };
  m_flg->setEditId(QStringLiteral("PrehledObj"));
  m_flg->setSortOnHeadClick(true);

  auto* fra = new QFrame(this);
  fra->setObjectName(QStringLiteral("fra"));
  m_cmdOk = new QPushButton(u("&Ok"), fra);
  m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
  m_cmdStorno = new QPushButton(u("&Storno"), fra);
  m_cmdStorno->setObjectName(QStringLiteral("cmdStorno"));
  // With autoDefault off, neither button becomes the dialog's default, so Enter in the grid does
  // not press Ok or Storno.
  for (QPushButton* b : {m_cmdOk, m_cmdStorno}) b->setAutoDefault(false);
  auto* fraLayout = new QHBoxLayout(fra);
  fraLayout->setContentsMargins(0, 0, 0, 0);
  fraLayout->addStretch(1);
  fraLayout->addWidget(m_cmdOk);
  fraLayout->addWidget(m_cmdStorno);

  m_menuBar = new QMenuBar(this);
  m_mnuFunkce = m_menuBar->addMenu(u("Objednávka"));
  m_mnuFunkce->setObjectName(QStringLiteral("mnuFunkce"));
  // Each command runs inside a try, so an exception from a handler becomes a log line, a tone and
  // a message box instead of leaving the Qt slot; actions are kept by object name for NastavMenu
  // and the filter.
  auto add = [this](const char* name, const char* caption, void (frmPrehledObj::*slot)()) {
    QAction* a = m_mnuFunkce->addAction(u(caption));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, slot] {
      try {
        (this->*slot)();
      } catch (const std::exception& e) {
        qCWarning(lcOrders) << "an overview command failed:" << vb::describe(e);
        WarningTone();
        ui::MsgBox(ErrorText(e), ui::vbCritical, windowTitle());
      }
    });
    m_actions.insert(a->objectName(), a);
  };
  // Separators are stored under their names as well.
  auto separator = [this](const char* name) {
    QAction* s = m_mnuFunkce->addSeparator();
    s->setObjectName(QString::fromLatin1(name));
    m_actions.insert(s->objectName(), s);
  };
  add("mnuObj", "Otevřít detail záznamu", &frmPrehledObj::mnuObj_Click);
  add("mnuObjDokument", "Otevřít dokument objednávky", &frmPrehledObj::mnuObjDokument_Click);
  separator("mnuX1");
  add("mnuVyrizena", "Označit objednávku jako vyřízenou", &frmPrehledObj::mnuVyrizena_Click);
  add("mnuZpracovani", "Obnovit zpracování objednávky", &frmPrehledObj::mnuZpracovani_Click);
  separator("mnuX2");
  add("mnuStorno", "Stornovat objednávku", &frmPrehledObj::mnuStorno_Click);
  add("mnuZrusit", "Zrušit záznam", &frmPrehledObj::mnuZrusit_Click);
  separator("mnux3");
  add("mnuJenNevyrizene", "Zobrazovat jen nevyřízené objednávky", &frmPrehledObj::mnuJenNevyrizene_Click);
  // The filter starts ticked, so the first load shows only orders outside states V and S.
  m_actions.value(QStringLiteral("mnuJenNevyrizene"))->setCheckable(true);
  m_actions.value(QStringLiteral("mnuJenNevyrizene"))->setChecked(true);

  setParts(m_menuBar, fra);
  resize(900, 480);

  connect(m_cmdOk, &QPushButton::clicked, this, &frmPrehledObj::cmdOk_Click);
  connect(m_cmdStorno, &QPushButton::clicked, this, &frmPrehledObj::cmdStorno_Click);
  connect(m_flg, &tamb::FlgEdit::RowChange, this, [this] { NastavMenu(); });
  // Asked for every row as the grid fills: the fields are read by their positions, a stored
  // state letter and the document path where they lie.
  connect(m_flg, &tamb::FlgEdit::ReadVirtualData, this, [this](vb::Variant* value, tamb::FlgEColumn* col, int) {
    // Before load has found the fields, or if Stav is missing, m_stavField is negative and the
    // cell is left as it is.
    if (!col || !value || m_stavField < 0) return;
    const auto rs = m_flg->Recordset();
    std::string_view stored;
    if (col == m_stavColumn) {
      // Fast path: a single ASCII byte is the state letter itself, e.g. stored "V" gives
      // OrderStateText("V") without building a Variant; anything else goes through the decoded
      // field value.
      if (rs->currentText(m_stavField, stored) && stored.size() == 1 && static_cast<unsigned char>(stored[0]) < 0x80) {
        const char16_t letter = static_cast<unsigned char>(stored[0]);
        *value = vb::Variant(OrderStateText(QStringView(&letter, 1)));
      } else {
        *value = vb::Variant(OrderStateText(textOf(rs->fieldValue(m_stavField, db::Recordset::ValueSource::Current))));
      }
    } else if (col == m_documentColumn) {
      // An unreadable raw value gives -1, and then the decoded path decides; otherwise 1 passes an
      // empty string and 0 passes "x" as a placeholder.
      const int blank = rs->currentText(m_souborField, stored) ? blankText(stored) : -1;
      // Any path that is not blank gives the caption.
      *value = blank >= 0 ? vb::Variant(DocumentCellText(blank ? QString() : QStringLiteral("x")))
                          : vb::Variant(DocumentCellText(
                                textOf(rs->fieldValue(m_souborField, db::Recordset::ValueSource::Current))));
    }
  });
  connect(m_flg, &tamb::FlgEdit::ForceUpdate, this, &frmPrehledObj::flg_ForceUpdate);
  // An edited note is a change like any other: saved by Ok, asked about on closing.
  connect(m_flg, &tamb::FlgEdit::Edited, this, [this](int* type, QString*) {
    // Only update edits set the flag; other edit types are left to the grid's own saved state.
    if (type && *type == tamb::usUpdate) m_changed = true;
  });
  connect(m_flg, &tamb::FlgEdit::MouseDown, this, [this](int* button, int*) {
    // Right button only (2), and only with at least one row: the row under the pointer is marked
    // and the command menu pops up at the cursor.
    if (!button || *button != 2 || m_flg->Rows() < 1) return;
    m_flg->MarkRow();
    m_mnuFunkce->popup(QCursor::pos());
  });

  // A position that cannot be read is only logged; the dialog still opens at its default size.
  try {
    LoadFormPos(*this);
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the overview's position could not be read:" << vb::describe(e);
  }
}

frmPrehledObj::~frmPrehledObj() = default;

void frmPrehledObj::showEvent(QShowEvent* e) {
  OrderListDialog::showEvent(e);
  Form_Activate();
}

void frmPrehledObj::Form_Activate() {
  // showEvent calls this on every show; m_loaded limits loading and the clearing of the tracked
  // devices and documents to the first one.
  if (m_loaded) return;
  ui::LongWork::pump();
  load();
  m_devices.clear();
  m_deviceKeys.clear();
  m_documents.clear();
  m_loaded = true;
}

void frmPrehledObj::load() {
  // The ticked filter excludes V, which mnuVyrizena sets, and S, which mnuStorno sets.
  const bool pending = m_actions.value(QStringLiteral("mnuJenNevyrizene"))->isChecked();
  setWindowTitle(pending ? u("Přehled objednávek (nevyřízené)") : u("Přehled objednávek"));
  const QString sql = pending ? QStringLiteral("SELECT * FROM Objednavky WHERE Stav <> 'V' and Stav <> 'S' ")
                              : QStringLiteral("SELECT * FROM Objednavky");
  try {
    // A static client cursor with batch-optimistic locking keeps every edit local until
    // UpdateBatch in Zapis.
    auto rs = db::DbGateway::MainConnection()->OpenRecordset(sql, db::CursorType::Static, db::LockType::BatchOptimistic,
                                                             db::CursorLocation::Client);
    // Field positions are cached for the ReadVirtualData handler and are set before the grid gets
    // the new recordset.
    m_stavField = rs->fieldIndex(QStringLiteral("Stav"));
    m_souborField = rs->fieldIndex(QStringLiteral("Soubor"));
    m_flg->setRecordset(rs);
    // Columns are built only once; a reload after the filter switch keeps them and only swaps the
    // recordset.
    if (m_flg->FlgColumns().Count() == 0) {
      for (const ColumnDef& c : kColumns) {
        tamb::FlgEColumn* col = m_flg->AddColumn(vb::Variant(QString::fromLatin1(c.name)), c.editable);
        col->setTitle(u(c.title));
        if (c.centred) col->setAlignment(tamb::caCenter);
      }
      m_flg->AddVirtualColumn(QStringLiteral("Stav"), tamb::dtAlfanum, 15, tamb::cmReadOnly);
      m_flg->FlgColumns()(QStringLiteral("Stav"))->setTitle(QStringLiteral("Stav"));
      m_flg->FlgColumns()(QStringLiteral("Stav"))->setAlignment(tamb::caCenter);
      m_flg->AddColumn(vb::Variant(QStringLiteral("DVyrizeni")), false)->setTitle(u("Vyřízeno"));
      m_flg->AddVirtualColumn(QStringLiteral("Dokument"), tamb::dtAlfanum, 10, tamb::cmEditable);
      m_flg->FlgColumns()(QStringLiteral("Dokument"))->setTitle(QStringLiteral(" "));
      m_flg->FlgColumns()(QStringLiteral("Dokument"))->setAlignment(tamb::caCenter);
      m_flg->AddColumn(vb::Variant(QStringLiteral("Poznamka")), true)->setTitle(u("Poznámka"));
      codelists::FlgEditWidths widths(*m_flg);
      // Automatic widths are used only when stored widths could not be loaded.
      m_flg->setAutoColumnWidth(!LoadColumnWidths(widths));
    }
    // Column pointers are fetched again on each load, so the virtual-data handler compares against
    // the grid's current columns.
    m_stavColumn = m_flg->FlgColumns()(QStringLiteral("Stav"));
    m_documentColumn = m_flg->FlgColumns()(QStringLiteral("Dokument"));
    m_flg->Refresh();
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the order overview could not be read:" << vb::describe(e);
    WarningTone();
    ui::MsgBox(u("Přehled objednávek se nepodařilo načíst: ") + ErrorText(e), ui::vbCritical, windowTitle());
  }
  // Runs even after a failed read, so the menu matches whatever the grid now shows.
  NastavMenu();
}

bool frmPrehledObj::currentRow() const {
  const auto rs = m_flg->Recordset();
  // No rows, or a cursor before the first or past the last record, means no current row; field,
  // setState and the commands then do nothing.
  return m_flg->Rows() > 0 && rs && !rs->isBOF() && !rs->isEOF();
}

// Gives an empty string when there is no current row or the read fails; the failure is only
// logged.
QString frmPrehledObj::field(const QString& name) const {
  if (!currentRow()) return QString();
  try {
    return textOf(m_flg->Recordset()->field(name).Value());
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "a field of the current order could not be read:" << vb::describe(e);
    return QString();
  }
}

QString frmPrehledObj::currentDocument() const { return field(QStringLiteral("Soubor")); }

// Unsaved means either a state change, deletion or note edit flagged here, or edits the grid
// itself reports as not saved.
bool frmPrehledObj::changed() const { return m_changed || !m_flg->Saved(); }

void frmPrehledObj::NastavMenu() {
  const bool rows = currentRow();
  const OrderMenuState m = OrderMenu(rows, field(QStringLiteral("Stav")), field(QStringLiteral("Soubor")));
  m_actions.value(QStringLiteral("mnuObj"))->setEnabled(m.detail);
  m_actions.value(QStringLiteral("mnuObjDokument"))->setEnabled(m.document);
  m_actions.value(QStringLiteral("mnuVyrizena"))->setEnabled(m.done);
  m_actions.value(QStringLiteral("mnuZpracovani"))->setEnabled(m.reopen);
  m_actions.value(QStringLiteral("mnuStorno"))->setEnabled(m.cancel);
  m_actions.value(QStringLiteral("mnuZrusit"))->setEnabled(m.remove);
}

// m_deviceKeys drops duplicates while m_devices keeps first-seen order; both feed recompute at the
// next save.
void frmPrehledObj::rememberDevices(long idObj) {
  for (long id : OrderDevices(*db::DbGateway::MainConnection(), idObj)) {
    if (m_deviceKeys.contains(id)) continue;
    m_deviceKeys.insert(id);
    m_devices << id;
  }
}

// Writes Stav, and DVyrizeni as today or Null, into the current record; Update commits only to the
// local batch, and the order's devices are remembered so their flags are recomputed on save.
void frmPrehledObj::setState(const QString& stav, bool dated) {
  if (!currentRow()) return;
  auto rs = m_flg->Recordset();
  const long id = rs->field(QStringLiteral("Id")).Value().toLong();
  rs->field(QStringLiteral("Stav")).setValue(vb::Variant(stav));
  rs->field(QStringLiteral("DVyrizeni")).setValue(dated ? vb::Variant(vb::Clock::today()) : vb::Variant::Null());
  rs->Update();
  m_flg->Refresh(true);
  NastavMenu();
  m_changed = true;
  rememberDevices(id);
}

void frmPrehledObj::mnuVyrizena_Click() {
  // The enable rule is checked again when the command runs, so a stale enabled item cannot apply
  // the change.
  if (!OrderMenu(currentRow(), field(QStringLiteral("Stav")), QString()).done) return;
  setState(QStringLiteral("V"), true);
}

void frmPrehledObj::mnuStorno_Click() {
  if (!OrderMenu(currentRow(), field(QStringLiteral("Stav")), QString()).cancel) return;
  setState(QStringLiteral("S"), true);
}

void frmPrehledObj::mnuZpracovani_Click() {
  if (!OrderMenu(currentRow(), field(QStringLiteral("Stav")), QString()).reopen) return;
  const long id = m_flg->Recordset()->field(QStringLiteral("Id")).Value().toLong();
  // Reopening gives state Z when the order has a done item and an empty state otherwise, with no
  // completion date in either case.
  setState(HasDoneItem(*db::DbGateway::MainConnection(), id) ? QStringLiteral("Z") : QString(), false);
}

void frmPrehledObj::mnuZrusit_Click() {
  if (!OrderMenu(currentRow(), field(QStringLiteral("Stav")), QString()).remove) return;
  // The grid's delete is handled in flg_ForceUpdate, which asks for confirmation and records the
  // order's devices and document.
  m_changed = true;
  m_flg->DeleteRow();
  NastavMenu();
}

void frmPrehledObj::flg_ForceUpdate(bool* enable, int* type) {
  if (!type || *type != tamb::usDelete) return;
  // The row is marked as an error while the question is shown; refusal or failure unmarks it and
  // sets enable to false.
  m_flg->setError(1);
  m_flg->MarkRow();
  WarningTone();
  if (ui::MsgBox(u("Opravdu zrušit objednávku ?"), ui::vbOKCancel | ui::vbQuestion, u("Zrušit záznam")) != ui::vbOK) {
    m_flg->setError(0);
    m_flg->MarkRow(false);
    if (enable) *enable = false;
    return;
  }
  try {
    // Devices and the document path are read while the row still exists; a non-blank path is
    // queued, and the file is removed only after a successful save.
    rememberDevices(m_flg->Recordset()->field(QStringLiteral("Id")).Value().toLong());
    const QString soubor = field(QStringLiteral("Soubor"));
    if (!soubor.trimmed().isEmpty()) m_documents << soubor;
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the deleted order's devices could not be read:" << vb::describe(e);
    m_flg->setError(0);
    m_flg->MarkRow(false);
    if (enable) *enable = false;
    WarningTone();
    ui::MsgBox(ErrorText(e), ui::vbCritical, windowTitle());
  }
}

// Any open grid edit is first committed into the recordset; the batch and the flag recompute share
// one transaction, and an exception skips the commit and returns false with everything still
// tracked.
bool frmPrehledObj::Zapis() {
  ui::Hourglass hourglass;
  auto conn = db::DbGateway::MainConnection();
  try {
    if (m_flg->Editing()) m_flg->UpdateRow();
    db::TransactionGuard tx(conn);
    m_flg->Recordset()->UpdateBatch();
    recompute(*conn, m_devices);
    tx.commit();
  } catch (const std::exception& e) {
    qCWarning(lcOrders) << "the orders were not saved:" << vb::describe(e);
    WarningTone();
    ui::MsgBox(SaveFailedMessage(), ui::vbCritical | ui::vbOKOnly, windowTitle());
    return false;
  }
  m_flg->setSaved(true);
  // Documents are deleted only after the commit; files that could not be deleted are reported, but
  // the save still counts as done.
  const QStringList failed = deleteDocuments(m_documents, cDataPath);
  m_changed = false;
  m_devices.clear();
  m_deviceKeys.clear();
  m_documents.clear();
  if (!failed.isEmpty()) {
    qCWarning(lcOrders) << failed.size() << "documents of deleted orders could not be deleted";
    WarningTone();
    ui::MsgBox(u("Objednávky jsou uloženy, ale tyto dokumenty zrušených objednávek se nepodařilo smazat:\n") +
                   failed.join(QLatin1Char('\n')),
               ui::vbExclamation | ui::vbOKOnly, windowTitle());
  }
  RefreshDeviceList();
  return true;
}

void frmPrehledObj::mnuJenNevyrizene_Click() {
  QAction* filter = m_actions.value(QStringLiteral("mnuJenNevyrizene"));
  // The item ticks itself when chosen: the tick changes only once the switch goes on.
  const bool wanted = filter->isChecked();
  filter->setChecked(!wanted);
  if (changed()) {
    WarningTone();
    const int answer = ui::MsgBox(u("Zapsat provedené změny ?"), ui::vbYesNoCancel | ui::vbQuestion, windowTitle());
    if (answer == ui::vbCancel) return;
    if (answer == ui::vbYes && !Zapis()) return;
    // Declining drops the tracked devices and documents; the reload below discards the recordset's
    // unsaved edits.
    if (answer == ui::vbNo) {
      m_devices.clear();
      m_deviceKeys.clear();
      m_documents.clear();
    }
  }
  filter->setChecked(wanted);
  load();
  // The fresh recordset has nothing unsaved, so both change flags are reset.
  m_flg->setSaved(true);
  m_changed = false;
  NastavMenu();
}

void frmPrehledObj::mnuObjDokument_Click() {
  if (!currentRow()) return;
  OpenOrderDocument(field(QStringLiteral("Soubor")));
}

void frmPrehledObj::mnuObj_Click() {
  if (!currentRow()) return;
  openDetail(m_flg->Recordset()->field(QStringLiteral("Id")).Value().toLong(), field(QStringLiteral("Cislo")));
}

void frmPrehledObj::cmdOk_Click() {
  // Only a changed overview is saved, and a failed save keeps the dialog open; m_closingByOk lets
  // closeEvent accept any close event that follows without asking.
  if (changed() && !Zapis()) return;
  m_closingByOk = true;
  accept();
}

void frmPrehledObj::cmdStorno_Click() {
  m_storno = true;
  close();
}

// Escape and other rejects go through close, so the unsaved-changes question applies to them too.
void frmPrehledObj::reject() { close(); }

void frmPrehledObj::closeEvent(QCloseEvent* e) {
  if (m_closingByOk) {
    e->accept();
    return;
  }
  m_storno = false;
  bool close = true;
  if (changed()) {
    WarningTone();
    close =
        ui::MsgBox(u("Opravdu ukončit bez provedení změn ?"), ui::vbYesNo | ui::vbQuestion, windowTitle()) == ui::vbYes;
  }
  // The layout is stored even when the user chooses to stay.
  storeLayout();
  if (!close) {
    e->ignore();
    return;
  }
  e->accept();
  // QDialog::reject is called directly because this class's reject would call close again.
  QDialog::reject();
}

}  // namespace izorv::orders
