/*
 * Edits the S_Sekce table in a grid bound to a client-side batch recordset. firstShowing loads it,
 * and flg_RowAdd numbers each new row from the ids still present. flg_ForceUpdate refuses to
 * delete a section that SectionInUse reports. cmdOk_Click gathers the remaining rows, passes them
 * to SaveSections, and then brings the device list, the rights and the menus up to date. Edits
 * stay in the recordset until OK, and closing any other way asks through queryUnload.
 */
#include "app/admin/frmDefSkupin.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/admin/AdminData.h"
#include "app/admin/AdminLog.h"
#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/core/WarningTone.h"
#include "app/shell/ShellSql.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::admin {

namespace {

const QString kCaption = QStringLiteral("Definice sekcí evidence");
const QString kId = QStringLiteral("Id");
const QString kNazev = QStringLiteral("Nazev");

}  // namespace

bool frmDefSkupin::Run() {
  if (!oPristupy || !oPristupy->IsEnable(Pristupy::Admin)) return false;
  // The window lives on the lambda's stack, so it is destroyed when exec returns, before runLocked
  // releases the lock.
  return runLocked(QStringLiteral("DefSkupin"), [] {
    frmDefSkupin w(frmMdiRiruda::instance());
    w.exec();
  });
}

frmDefSkupin::frmDefSkupin(QWidget* parent) : AdminDialog(parent) {
  setObjectName(QStringLiteral("frmDefSkupin"));
  setWindowTitle(kCaption);

  m_flg = new tamb::FlgEdit(this);
  m_flg->setObjectName(QStringLiteral("flg"));
  m_flg->setEditId(QStringLiteral("DefSkupin"));
  // The grid's own delete prompt is off; deletions are checked in flg_ForceUpdate instead.
  m_flg->setWarnDel(false);
  m_flg->setSortOnHeadClick(true);
  m_flg->setCaption(QStringLiteral(" Sekce evidence"));

  m_cmdOk = addButton("cmdOk", QStringLiteral("&Ok"));
  m_cmdStorno = addButton("cmdStorno", QStringLiteral("Storno"));
  layOut(m_flg, {m_cmdOk, m_cmdStorno});
  resize(520, 380);

  connect(m_flg, &tamb::FlgEdit::RowAdd, this, &frmDefSkupin::flg_RowAdd);
  connect(m_flg, &tamb::FlgEdit::ForceUpdate, this, &frmDefSkupin::flg_ForceUpdate);
  connect(m_cmdOk, &QPushButton::clicked, this, &frmDefSkupin::cmdOk_Click);
  connect(m_cmdStorno, &QPushButton::clicked, this, &frmDefSkupin::cmdStorno_Click);
}

frmDefSkupin::~frmDefSkupin() = default;

// The sections bound to the grid; once, so that a message box closing over the window does
// not drop its pending rows.
void frmDefSkupin::firstShowing() {
  ui::LongWork::pump();
  underHourglass("sections not read:", [this] {
    // A static, batch-optimistic, client-side recordset keeps the edits local; cmdOk_Click later
    // reads them back through a clone, and ordering by Id lists sections by number.
    m_rs = db::DbGateway::MainConnection()->OpenRecordset(QStringLiteral("SELECT * FROM S_Sekce order by Id"),
                                                          db::CursorType::Static, db::LockType::BatchOptimistic,
                                                          db::CursorLocation::Client);
    m_flg->setRecordset(m_rs);
    // Columns are added only to a grid that has none yet.
    if (m_flg->Cols() == 0) {
      tamb::FlgEColumn* id = m_flg->AddColumn(vb::Variant(kId), false);
      id->setTitle(QStringLiteral("Sekce"));
      id->setAcces(tamb::itROnly);  // numbered by the window: a new row starts in its name
      m_flg->AddColumn(vb::Variant(kNazev))->setTitle(QStringLiteral("Název sekce evidence"));
    }
    // Stored widths are applied before the grid is filled; with none stored the grid sizes its
    // columns itself.
    LoadGridWidths(*m_flg);
    m_flg->Refresh();
    FillGridWidth(*m_flg, QStringLiteral("Nazev"));
  });
}

void frmDefSkupin::flg_RowAdd() {
  // Without a recordset (firstShowing failed) the new row is left unnumbered.
  if (!m_rs) return;
  try {
    // Every row's section, unsaved rows included; the new row has none yet.
    QList<int> ids;
    // A clone walks every row without moving m_rs, whose current record is the new row being
    // numbered.
    const auto all = m_rs->Clone();
    for (all->MoveFirst(); !all->isEOF(); all->MoveNext()) {
      // Rows deleted but not yet saved are left out, so their ids count as free again.
      if (all->Status() & db::adRecDeleted) continue;
      const vb::Variant id = all->field(kId).Value();
      if (!id.isNull() && !id.isEmpty()) ids << int(id.toLong());
    }
    // Into the record and the cell, so that the new row shows its section at once.
    m_flg->setValueMatrix(m_flg->Row(), vb::Variant(kId), vb::Variant(int32_t(NextFreeSectionId(ids))));
  } catch (const std::exception& e) {
    qCWarning(lcAdmin) << "new section not numbered:" << vb::describe(e);
    Sound::systemBeep();
    ui::MsgBox(ErrorDescription(e), ui::vbCritical, kCaption);
    // On failure the new row is removed rather than left without a section number.
    m_flg->DeleteRow();
  }
}

void frmDefSkupin::flg_ForceUpdate(bool* enableUpdate, int* typUpdate) {
  // Only deletions are checked, against the section at m_rs's current record.
  if (*typUpdate != tamb::usDelete || !m_rs || m_rs->isEOF() || m_rs->isBOF()) return;
  const vb::Variant id = m_rs->field(kId).Value();
  // A row that has no id yet is deleted without a check.
  if (id.isNull() || id.isEmpty()) return;
  try {
    // When the section is not in use, the deletion goes ahead with enableUpdate untouched.
    if (!SectionInUse(*db::DbGateway::MainConnection(), int(id.toLong()))) return;
  } catch (const std::exception& e) {
    qCWarning(lcAdmin) << "use of a section not read:" << vb::describe(e);
    Sound::systemBeep();
    ui::MsgBox(ErrorDescription(e), ui::vbCritical, kCaption);
    *enableUpdate = false;
    return;
  }
  WarningTone();
  const vb::Variant name = m_rs->field(kNazev).Value();
  // A null name is shown as an empty string in the message.
  ui::MsgBox(SectionInUseMessage(int(id.toLong()), name.isNull() ? QString() : name.toString()), ui::vbExclamation,
             kCaption);
  *enableUpdate = false;
}

void frmDefSkupin::cmdOk_Click() {
  // UpdateRow commits the row being edited; if it refuses, nothing is saved and the window stays
  // open.
  if (!m_rs || !m_flg->UpdateRow()) return;
  // With nothing changed the window closes at once, without asking and without storing widths.
  if (m_flg->Saved()) {
    closeByCode();
    return;
  }
  const auto conn = db::DbGateway::MainConnection();
  // inUse receives the section that SaveSections reports as still used; it stays empty when
  // everything was written.
  std::optional<SectionRow> inUse;
  const bool written = underHourglass(
      "sections not saved:",
      [&] {
        QList<SectionRow> rows;
        const auto all = m_rs->Clone();
        // A clone collects every row that is not deleted, so SaveSections gets the full set of
        // sections meant to remain.
        for (all->MoveFirst(); !all->isEOF(); all->MoveNext()) {
          if (all->Status() & db::adRecDeleted) continue;
          const vb::Variant name = all->field(kNazev).Value();
          rows << SectionRow{int(all->field(kId).Value().toLong()), name.isNull() ? QString() : name.toString()};
        }
        inUse = SaveSections(*conn, rows);
      },
      true);
  // underHourglass has already shown the failure; the window stays open with the edits kept.
  if (!written) return;
  if (inUse) {
    // A device came into a dropped section since its deletion was allowed.
    WarningTone();
    ui::MsgBox(SectionInUseMessage(inUse->id, inUse->name), ui::vbExclamation, kCaption);
    // The grid is not marked saved here, so the edits stay and closing still asks.
    return;
  }
  // Marked saved before the follow-up steps, so a failure in them leaves nothing unsaved to ask
  // about.
  m_flg->setSaved(true);
  // The list, the rights and the menus follow the sections now in force.
  try {
    frmMdiRiruda* w = frmMdiRiruda::instance();
    // nSekce is the section the device list shows; when it no longer exists, mnuSekce_Click(0)
    // switches the list, which the warning below calls all records.
    const bool current = izorv::shell::QueryHasRow(*conn, QStringLiteral("SELECT id FROM S_Sekce WHERE Id = ?"),
                                                   {vb::Variant(int32_t(nSekce))});
    if (!current && w) w->mnuSekce_Click(0);
  } catch (const std::exception& e) {
    qCWarning(lcAdmin) << "sections saved, device list not switched to all records:" << vb::describe(e);
  }
  // Each follow-up has its own try, so a failed list switch does not stop the rebuild of rights
  // and menus, and neither undoes the save.
  try {
    if (oPristupy) oPristupy->LoadSekce();
    RefreshMainMenus();
  } catch (const std::exception& e) {
    qCWarning(lcAdmin) << "sections saved, rights and menus not rebuilt:" << vb::describe(e);
  }
  closeByCode();
}

// A saved grid closes without asking; otherwise the answer of askQuit decides.
bool frmDefSkupin::queryUnload() { return m_flg->Saved() || askQuit(kMsgQuitUnsavedSections); }

}  // namespace izorv::admin
