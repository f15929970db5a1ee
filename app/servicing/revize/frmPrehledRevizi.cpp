/*
 * Lists inspection reports in a read-only grid, with a context menu to lock, unlock, edit, view,
 * cancel and print the marked report. The grid's recordset is opened on the first show or
 * activation. It covers either all reports or only those of the device given by setZarizeni, and
 * afterwards it is only requeried after a command. NastavMenu works out which commands are enabled
 * and visible from the current row, the full right and lInternet, and runs after each row change,
 * load and requery. Column widths and the window position are restored on construction or load,
 * and stored in done.
 */
#include "app/servicing/revize/frmPrehledRevizi.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/codelists/frmCodeList.h"
#include "app/core/ErrorText.h"
#include "app/core/Globals.h"
#include "app/core/LayoutRows.h"
#include "app/core/WarningTone.h"
#include "app/servicing/revize/RevizeLog.h"
#include "app/servicing/revize/Values.h"
#include "app/servicing/revize/crpRevize.h"
#include "app/servicing/revize/frmRevize.h"
#include "app/shell/Neighbours.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::inspections {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

constexpr int kRightRevize = Pristupy::Revize;
// The left outer join keeps reports whose device row is gone; their Nazev is Null. Form_Activate
// appends the filter and the order.
const QString kSelect = QStringLiteral(
    "SELECT Revize.*, Zarizeni.nazev  FROM (Revize left outer join Zarizeni on revize.id_z=zarizeni.id)");

// Minimum size of the window: 5500 x 5000 twips at 15 twips to the pixel.
constexpr int kMinWidth = 5500 / 15;
constexpr int kMinHeight = 5000 / 15;

struct ColumnDef {
  const char* name;
  const char* title;
  bool centred;
};
// Grid columns in display order. Each name must be a column of kSelect's result, with Nazev coming
// from Zarizeni. Provoz and Zamek are added separately.
constexpr ColumnDef kColumns[] = {
    {"Id", "Rev.zpráva", true},           {"Stav", "Stav", true},
    {"DRevize", "Vystaveno", false},      {"DPRevize", "Příští revize", false},
    {"Revizak", "Revizi provedl", false}, {"Nazev", "Přístroj", false},
    {"Kontrola", "Kontrola", false},
};

}  // namespace

const QString frmPrehledRevizi::kCaption = QString::fromUtf8("Přehled revizních zpráv");

frmPrehledRevizi::frmPrehledRevizi(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPrehledRevizi"));
  setWindowTitle(kCaption);
  // The editor runs through this hook so that it can be replaced; by default it calls the editor's
  // Run and returns its result.
  runEditor = [](frmRevize& editor, bool readOnly) { return editor.Run(readOnly); };

  m_flg = new tamb::FlgEdit(this);
  m_flg->setObjectName(QStringLiteral("flg"));
  m_flg->setEditId(QStringLiteral("PrehledObj"));
  m_flg->setCaption(QStringLiteral("Edit"));
  m_flg->setTitleBar(false);
  // All grid buttons, and the grid's own add, delete and modify, are off; changes go only through
  // the context menu.
  m_flg->setEnableButtons(false);
  m_flg->setEnableDel(false);
  m_flg->setEnableAdd(false);
  m_flg->setEnableModify(false);
  m_flg->setWarnDel(false);
  m_flg->setSortOnHeadClick(true);
  m_flg->setAutoColumnWidth(true);
  m_flg->setDefaultDsn(QStringLiteral("VoktSQL"));

  m_cmdOk = new QPushButton(u("&Ok"), this);
  m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
  m_cmdOk->setAutoDefault(false);
  // Closing leads through QDialog's reject to done, which stores the widths and the position.
  connect(m_cmdOk, &QPushButton::clicked, this, &QDialog::close);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_cmdOk);
  auto* main = new QVBoxLayout(this);
  main->addWidget(m_flg, 1);
  main->addLayout(buttons);
  setMinimumSize(kMinWidth, kMinHeight);
  // Default size only; LoadFormPos below may replace it.
  resize(1000, 480);

  m_mnuFunkce = new QMenu(u("Funkce"), this);
  m_mnuFunkce->setObjectName(QStringLiteral("mnuFunkce"));
  // Every action is stored under its object name in m_actions. NastavMenu looks actions up by
  // these names, so a renamed action must also be renamed there. A null slot leaves the action
  // unconnected.
  auto add = [this](const char* name, const char* caption, void (frmPrehledRevizi::*slot)()) {
    QAction* a = m_mnuFunkce->addAction(u(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (slot) connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    m_actions.insert(a->objectName(), a);
  };
  add("mnuZamkni", "Zamknout záznam", &frmPrehledRevizi::mnuZamkni_Click);
  add("mnuOdemkni", "Odemknout záznam", &frmPrehledRevizi::mnuOdemkni_Click);
  // Separators are stored too, so that m1 can be hidden along with the commands it separates.
  QAction* m1 = m_mnuFunkce->addSeparator();
  m1->setObjectName(QStringLiteral("m1"));
  m_actions.insert(QStringLiteral("m1"), m1);
  add("mnuUprav", "Upravit záznam", &frmPrehledRevizi::mnuUprav_Click);
  add("mnuProhl", "Prohlížet záznam", &frmPrehledRevizi::mnuProhl_Click);
  add("mnuZrusit", "Zrušit záznam", &frmPrehledRevizi::mnuZrusit_Click);
  QAction* m2 = m_mnuFunkce->addSeparator();
  m2->setObjectName(QStringLiteral("m2"));
  m_actions.insert(QStringLiteral("m2"), m2);
  add("mnuTisk", "Tisk revizní zprávy", &frmPrehledRevizi::mnuTisk_Click);

  connect(m_flg, &tamb::FlgEdit::RowChange, this, [this] { NastavMenu(); });
  // Provoz is a virtual column whose cell text is made here from the recordset's Provoz: Ano for
  // any true value (1 or -1), and Ne otherwise.
  connect(m_flg, &tamb::FlgEdit::ReadVirtualData, this, [this](vb::Variant* value, tamb::FlgEColumn* col, int) {
    if (col && col->Name().compare(QLatin1String("Provoz"), Qt::CaseInsensitive) == 0) {
      const bool yes = truthy(m_flg->Recordset()->field(QStringLiteral("Provoz")).Value());
      *value = vb::Variant(yes ? QStringLiteral("Ano") : QStringLiteral("Ne"));
    }
  });
  // The grid's own row edit is cancelled and replaced by the edit command, which keeps cancelled
  // reports read-only.
  connect(m_flg, &tamb::FlgEdit::RowEdit, this, [this](bool* cancel) {
    if (cancel) *cancel = true;
    mnuUprav_Click();
  });
  // Only a right click (button 2) on a grid that has rows opens the menu, and the current row is
  // marked first.
  connect(m_flg, &tamb::FlgEdit::MouseDown, this, [this](int* button, int*) {
    if (!button || *button != 2 || m_flg->Rows() < 1) return;
    m_flg->MarkRow();
    m_mnuFunkce->popup(QCursor::pos());
  });
  // The grid offers no deletion; a deletion it asks for anyway is answered as the cancel
  // command, and the grid's own removal is always refused.
  connect(m_flg, &tamb::FlgEdit::ForceUpdate, this, [this](bool* enable, int* type) {
    if (!type || *type != 3) return;
    *enable = false;
    mnuZrusit_Click();
  });

  // A failed read of the position is only logged; the window keeps its default size.
  try {
    LoadFormPos(*this);
  } catch (const std::exception& e) {
    qCWarning(lcInspections) << "the overview's position could not be read:" << vb::describe(e);
  }
}

frmPrehledRevizi::~frmPrehledRevizi() = default;

// Loading waits for the first show; m_loaded then makes later calls return at once.
void frmPrehledRevizi::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Form_Activate();
}

void frmPrehledRevizi::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // Activation also starts a load, which covers a window that becomes active without a fresh show.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void frmPrehledRevizi::Form_Activate() {
  if (m_loaded) return;
  try {
    auto conn = db::DbGateway::MainConnection();
    std::shared_ptr<db::Recordset> rs;
    // A device number below 1 lists every report. Any other number is bound as a 32-bit id_z and
    // limits the list to that device. Either way the newest number comes first. Example:
    // setZarizeni(57) lists only the reports with id_z 57.
    if (m_zarizeni < 1)
      rs = conn->OpenRecordset(kSelect + QStringLiteral(" Order by revize.Id Desc"), db::CursorType::Static,
                               db::LockType::BatchOptimistic, db::CursorLocation::Client, -1);
    else
      rs = conn->OpenRecordset(kSelect + QStringLiteral(" Where Revize.id_z=? Order by revize.Id Desc"),
                               {vb::Variant(int32_t(m_zarizeni))}, db::CursorType::Static,
                               db::LockType::BatchOptimistic, db::CursorLocation::Client, -1);
    m_flg->setRecordset(rs);
    // Columns are defined only while the grid has none yet.
    if (m_flg->FlgColumns().Count() == 0) {
      for (const ColumnDef& c : kColumns) {
        tamb::FlgEColumn* col = m_flg->AddColumn(vb::Variant(QString::fromLatin1(c.name)), false);
        col->setTitle(u(c.title));
        if (c.centred) col->setAlignment(tamb::caCenter);
      }
      // Provoz is read-only, 3 characters wide and filled by ReadVirtualData; Zamek shows the lock
      // holder as the last column.
      m_flg->AddVirtualColumn(QStringLiteral("Provoz"), tamb::dtAlfanum, 3, tamb::cmReadOnly);
      tamb::FlgEColumn* provoz = m_flg->FlgColumns()(QStringLiteral("Provoz"));
      provoz->setTitle(u("Schopen provozu "));
      provoz->setAlignment(tamb::caCenter);
      tamb::FlgEColumn* zamek = m_flg->AddColumn(vb::Variant(QStringLiteral("Zamek")), false);
      zamek->setTitle(u("Zamčeno"));
    }
    codelists::FlgEditWidths widths(*m_flg);
    // Automatic widths stay on only when no saved widths were loaded.
    m_flg->setAutoColumnWidth(!LoadColumnWidths(widths));
    m_flg->Refresh();
  } catch (const std::exception& e) {
    qCWarning(lcInspections) << "the report overview could not be read:" << vb::describe(e);
    WarningTone();
    ui::MsgBox(u("Přehled revizních zpráv se nepodařilo načíst: ") + ErrorText(e), ui::vbCritical, kCaption);
  }
  // This is set even after a failure, so a failed load is not retried and the grid stays as it
  // was; the menu is updated either way.
  m_loaded = true;
  NastavMenu();
}

// A row counts only when the grid has rows and the recordset stands on one, so an empty grid or an
// end-of-file position turns the commands off.
bool frmPrehledRevizi::currentRow() const { return m_flg->Rows() > 0 && onRow(m_flg->Recordset()); }

void frmPrehledRevizi::NastavMenu() {
  auto set = [this](const char* name, bool enabled) {
    m_actions.value(QString::fromLatin1(name))->setEnabled(enabled);
  };
  const bool rows = currentRow();
  // Without a row, every command is disabled; the separators are left alone.
  if (!rows) {
    for (const char* n : {"mnuZamkni", "mnuOdemkni", "mnuUprav", "mnuProhl", "mnuZrusit", "mnuTisk"}) set(n, false);
  } else {
    auto rs = m_flg->Recordset();
    // Example: Stav S with Id 15 enables only view and print. An empty Stav with Id 0 enables
    // edit, cancel, view and print, but not lock or unlock, which need an issued number.
    const bool cancelled = text(rs->field(QStringLiteral("Stav")).Value()) == QLatin1String("S");
    const bool issued = rs->field(QStringLiteral("Id")).Value().toLong() != 0;
    set("mnuZamkni", !cancelled && issued);
    set("mnuOdemkni", !cancelled && issued);
    set("mnuUprav", !cancelled);
    set("mnuZrusit", !cancelled);
    set("mnuProhl", true);
    set("mnuTisk", true);
  }
  // Without oPristupy or its full right, lock, unlock, edit, cancel and the first separator are
  // hidden; view and print stay visible.
  const bool full = oPristupy && oPristupy->IsFull(kRightRevize);
  for (const char* n : {"mnuZamkni", "mnuOdemkni", "m1", "mnuUprav", "mnuZrusit"})
    m_actions.value(QString::fromLatin1(n))->setVisible(full);
  // This runs last, so the lock command's visibility follows lInternet alone and overrides the
  // right just applied.
  m_actions.value(QStringLiteral("mnuZamkni"))->setVisible(lInternet);
}

bool frmPrehledRevizi::openEditor(bool readOnly) {
  frmRevize editor(this);
  // The editor works on the grid's own recordset at its current row, not on a fresh query.
  editor.rsRev = m_flg->Recordset();
  editor.lNovyZaznam = false;
  return runEditor(editor, readOnly);
}

// A failed requery is only logged; the menu is still worked out from whatever the grid holds.
void frmPrehledRevizi::requery() {
  try {
    m_flg->Requery();
  } catch (const std::exception& e) {
    qCWarning(lcInspections) << "the report overview could not be read again:" << vb::describe(e);
  }
  NastavMenu();
}

// Runs one statement with the report number bound as its only parameter, a 32-bit value. A failure
// is logged, shown to the user and returned as false.
bool frmPrehledRevizi::run(const QString& sql, long id) {
  try {
    db::DbGateway::MainConnection()->Execute(sql, {vb::Variant(int32_t(id))});
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcInspections) << "a change of report" << id << "failed:" << vb::describe(e);
    WarningTone();
    ui::MsgBox(u("Revizní zprávu se nepodařilo změnit: ") + ErrorText(e), ui::vbCritical, kCaption);
    return false;
  }
}

void frmPrehledRevizi::mnuProhl_Click() {
  if (!currentRow()) return;
  // Viewing is read-only, so no requery follows.
  openEditor(true);
}

void frmPrehledRevizi::mnuUprav_Click() {
  if (!currentRow()) return;
  // A cancelled report is only ever shown.
  const bool cancelled = text(m_flg->Recordset()->field(QStringLiteral("Stav")).Value()) == QLatin1String("S");
  // The grid is requeried after every edit, whatever the editor returns.
  openEditor(cancelled);
  requery();
}

// The current row's report number for a check-out or check-in; none (after the warning
// tone) when the row has no number.
std::optional<long> frmPrehledRevizi::rowNumber() const {
  // Only Null is refused. Id 0 passes through, though the menu disables lock and unlock for such a
  // row.
  if (!currentRow()) return std::nullopt;
  const vb::Variant id = m_flg->Recordset()->field(QStringLiteral("Id")).Value();
  if (id.isNull()) {
    WarningTone();
    return std::nullopt;
  }
  return id.toLong();
}

// The server link for a check-out or check-in; none (after the warning tone) while it is
// not installed.
static IServerLink* serverLinkFor(long id) {
  // Neighbours::serverLink is read on each call, so a link installed later is found.
  IServerLink* link = Neighbours::serverLink();
  if (!link) {
    WarningTone();
    qCWarning(lcInspections) << "no server link to check report" << id << "out or in";
  }
  return link;
}

// Locking happens only through the server; the grid is requeried only when ZamkniR reports
// success.
void frmPrehledRevizi::mnuZamkni_Click() {
  const std::optional<long> id = rowNumber();
  if (!id) return;
  // The overview shows the report as the server handed it over.
  if (IServerLink* link = serverLinkFor(*id))
    if (link->ZamkniR(*id)) requery();
}

void frmPrehledRevizi::mnuOdemkni_Click() {
  const std::optional<long> id = rowNumber();
  if (!id) return;
  // With lInternet the server releases the lock. Otherwise the local lock mark is cleared once the
  // user confirms a question that names the holder from Zamek.
  if (lInternet) {
    if (IServerLink* link = serverLinkFor(*id))
      if (link->OdemkniR(*id)) requery();
    return;
  }
  auto rs = m_flg->Recordset();
  const QString zamek = text(rs->field(QStringLiteral("Zamek")).Value());
  if (ui::MsgBox(u("Zrušit příznak zamčení záznamu uživatele ") + zamek + QStringLiteral("?\r\n") +
                     u("Data editovaná uživatelem již nebude možné zaslat na server."),
                 ui::vbYesNo + ui::vbExclamation, QStringLiteral("iZorv")) != ui::vbYes)
    return;
  // The grid is requeried even when the update failed; run has already reported the error.
  run(QStringLiteral("Update revize set zamek='' where id=?"), *id);
  requery();
}

void frmPrehledRevizi::mnuZrusit_Click() {
  if (!currentRow()) return;
  auto rs = m_flg->Recordset();
  // A cancelled report stays cancelled; a second cancel only informs the user.
  if (text(rs->field(QStringLiteral("Stav")).Value()) == QLatin1String("S")) {
    ui::MsgBox(u("Revizní zpráva je již stornována"), ui::vbInformation, kCaption);
    return;
  }
  const long id = rs->field(QStringLiteral("Id")).Value().toLong();
  // The row is marked while setError is 1, and the mode is reset right away. The mark stays during
  // the question and is removed after it.
  m_flg->setError(1);
  m_flg->MarkRow();
  m_flg->setError(0);
  WarningTone();
  // Unissued reports carry Id 0 and are deleted outright, with the statement bound to 0. Issued
  // ones are kept and only get Stav S, which later makes them read-only and gives them the STORNO
  // title in print.
  if (id == 0) {
    if (ui::MsgBox(u("Zrušit nevystavenou revizní zprávu ?"), ui::vbOKCancel + ui::vbQuestion, u("Zrušit záznam")) ==
        ui::vbOK)
      run(QStringLiteral("DELETE FROM Revize WHERE Id=?"), 0);
  } else {
    if (ui::MsgBox(u("Stornovat revizní zprávu č. ") + QString::number(id) + QStringLiteral(" ?"),
                   ui::vbOKCancel + ui::vbQuestion, u("Zrušit záznam")) == ui::vbOK)
      run(QStringLiteral("Update Revize set stav='S' Where Id=?"), id);
  }
  m_flg->MarkRow(false);
  // The grid is requeried whether or not the user confirmed.
  requery();
}

void frmPrehledRevizi::mnuTisk_Click() {
  if (!currentRow()) return;
  long number = m_flg->Recordset()->field(QStringLiteral("Id")).Value().toLong();
  // An unissued report in lInternet mode may be issued first. Cancel stops; Yes asks the server
  // for a number (0 without a link); No keeps 0. Example: VystavR returns 42, and report 42 is
  // printed.
  if (number == 0 && lInternet) {
    const int answer = frmRevize::AskIssue();
    if (answer == ui::vbCancel) return;
    if (answer == ui::vbYes) {
      IServerLink* link = Neighbours::serverLink();
      number = link ? link->VystavR() : 0;
    }
    // Requeried after Yes or No, so the grid shows any newly issued number.
    requery();
  }
  // The device is read from the printed report's own row.
  PrintReportOfRow(number);
}

void frmPrehledRevizi::done(int r) {
  try {
    codelists::FlgEditWidths widths(*m_flg);
    // Widths are stored only once columns exist, so a window whose load failed leaves the saved
    // widths untouched.
    if (m_flg->FlgColumns().Count() > 0) SaveColumnWidths(widths);
    // The position is stored only in the normal state, so a minimised or maximised geometry never
    // replaces the saved one.
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) SaveFormPos(*this);
  } catch (const std::exception& ex) {
    // A failure to store is only logged; the dialog closes regardless.
    qCWarning(lcInspections) << "the overview's layout could not be stored:" << vb::describe(ex);
  }
  QDialog::done(r);
}

}  // namespace izorv::inspections
