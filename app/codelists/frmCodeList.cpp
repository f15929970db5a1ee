/*
 * Implements the code-list dialog: the constructor builds one grid with Ok and Storno buttons and
 * routes the grid's SaveCell, ForceUpdate and RowAdd signals to the CodeListEditor, which in turn
 * reads and marks the grid through the CodeListGrid overrides at the end. Run takes the editor's
 * hold before exec; the first showEvent of that run loads the rows, builds the columns and
 * restores stored widths. Every user close passes closeEvent, where m_programClose, m_storno and
 * HideMode decide between asking about pending changes, storing widths and merely hiding. Unload
 * gives back the editor's hold, and FillGridWidth hands the grid's spare width to its columns.
 */
#include "app/codelists/frmCodeList.h"

#include "app/codelists/CodeListLog.h"
#include "app/shell/ShellSql.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/grid/FlgSettings.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace izorv::codelists {

namespace {

// A null pointer gives an empty QString instead of being read.
QString u(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

const char* const kGiveUp = "Opravdu ukončit bez uložení provedených změn ?";
const char* const kLoadFailed = "Při čtení dat došlo k chybě.";

}  // namespace

// ---- widths ------------------------------------------------------------------------------

QString FlgEditWidths::EditId() const { return m_grid.EditId(); }
// Hidden columns count too, so an index here is the same position as in FlgColumns.
int FlgEditWidths::ColumnCount() const { return int(m_grid.FlgColumns().Count()); }
long FlgEditWidths::ColumnPixelWidth(int index) const { return m_grid.FlgColumns()[index]->PixelWidth(); }
void FlgEditWidths::SetColumnPixelWidth(int index, long width) {
  // The width is narrowed to int32_t when stored.
  m_grid.FlgColumns()[index]->setPixelWidth(int32_t(width));
}

void FillGridWidth(tamb::FlgEdit& grid, const QString& column) {
  // Once a call has spread the width, auto sizing is off, so later calls do nothing.
  if (!grid.AutoColumnWidth() || !grid.flg()) return;
  // Shares are counted in drawn pixels and added to a column's stored width at 15 units per pixel.
  constexpr int kTwipsPerPixel = 15;
  QList<tamb::FlgEColumn*> widened;
  int32_t weight = 0;
  for (int i = 0; i < grid.Cols(); ++i) {
    tamb::FlgEColumn* c = grid.FlgColumns()[i];
    if (!c->Visible()) continue;
    widened << c;
    weight += c->PixelWidth();
  }
  // A named column alone takes all the spare width, hidden or not; an unknown name returns with
  // auto sizing still on.
  if (!column.isEmpty()) {
    tamb::FlgEColumn* wide = grid.FlgColumns()(column);
    if (!wide) return;
    widened = {wide};
    weight = wide->PixelWidth();
  }
  // The room left is measured in drawn pixels (each column's width is rounded up to whole
  // pixels); every share is a whole number of pixels, so the columns end at the grid's edge.
  int drawn = 0;
  for (int i = 0; i < grid.flg()->cols(); ++i) drawn += grid.flg()->columnWidth(i);
  const int spare = grid.flg()->viewport()->width() - drawn;
  // No room, no visible columns or a zero total weight leave auto sizing on.
  if (spare <= 0 || widened.isEmpty() || weight <= 0) return;
  int given = 0;
  for (qsizetype i = 0; i < widened.size(); ++i) {
    tamb::FlgEColumn* c = widened[i];
    // Example: spare 100 over widths 300 and 100 (weight 400) gives 100*300/400 = 75, and the last
    // column takes 100-75 = 25, so rounding never leaves a gap; qint64 keeps spare*width from
    // overflowing.
    const int share = i + 1 == widened.size() ? spare - given : int(qint64(spare) * c->PixelWidth() / weight);
    c->setPixelWidth(c->PixelWidth() + share * kTwipsPerPixel);
    given += share;
  }
  grid.setAutoColumnWidth(false);
}

// ---- the window --------------------------------------------------------------------------

frmCodeList::frmCodeList(ListId id, QWidget* parent) : QDialog(parent), m_editor(spec(id), *this) {
  const CodeListConfig& s = spec(id);
  setObjectName(u(s.window));
  setWindowTitle(u(s.caption));
  setModal(true);

  m_layout = new QVBoxLayout(this);
  m_flg = new tamb::FlgEdit(this);
  m_flg->setObjectName(u(s.gridName));
  m_flg->setEditId(u(s.editId));
  m_flg->setWarnDel(false);
  m_flg->setSortOnHeadClick(true);
  m_flg->setAutoRefresh(false);
  m_flg->setTitleBar(false);
  m_flg->setRowMode(false);
  m_flg->setMaxRows(0);
  m_flg->setCurSkipMode(0);
  m_flg->setAutoWidth(false);
  m_flg->setDefaultDsn(QStringLiteral("VoktSQL"));
  m_layout->addWidget(m_flg, 1);

  m_buttons = new QHBoxLayout;
  m_buttons->addStretch(1);
  m_cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
  m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
  m_cmdStorno = new QPushButton(QStringLiteral("Storno"), this);
  m_cmdStorno->setObjectName(QStringLiteral("cmdStorno"));
  m_cmdStorno->setProperty("CausesValidation", false);
  m_buttons->addWidget(m_cmdOk);
  m_buttons->addWidget(m_cmdStorno);
  m_layout->addLayout(m_buttons);

  connect(m_cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
  connect(m_cmdStorno, &QPushButton::clicked, this, [this] { cmdStorno_Click(); });

  connect(m_flg, &tamb::FlgEdit::SaveCell, this,
          [this](bool* enableSave, vb::Variant* cellValue, tamb::FlgEColumn* col, tamb::FTextBox*) {
            // A value refused by the editor clears enableSave, so the grid does not save the cell.
            if (!m_editor.SaveCell(col->Name(), *cellValue)) *enableSave = false;
          });
  connect(m_flg, &tamb::FlgEdit::ForceUpdate, this, [this](bool* enable, int* typ) {
    if (!m_editor.ForceUpdate(*typ)) *enable = false;
  });
  connect(m_flg, &tamb::FlgEdit::RowAdd, this, [this] { m_editor.RowAdd(); });

  // Eight or more columns get 1270 wide, five to seven get 900, fewer get 520; the height is
  // always 420.
  resize(s.columns.size() > 7 ? 1270 : s.columns.size() > 4 ? 900 : 520, 420);
}

// A window destroyed while hidden in pick mode still gives back the editor's hold here.
frmCodeList::~frmCodeList() { Unload(); }

bool frmCodeList::Run() {
  bool readOnly = false;
  // When the editor refuses, nothing is shown; readOnly comes back from acquire and governs the
  // whole opening.
  if (!m_editor.acquire(readOnly)) return false;
  m_readOnly = readOnly;
  m_storno = false;
  m_programClose = false;
  m_hidden = false;
  // showEvent loads once per Run; later showings of the same run keep the rows as they are.
  m_loadPending = true;
  exec();
  // A window that hid itself stays loaded so the opener can read Canceled and PickedField, and the
  // opener calls Unload.
  if (!m_hidden) Unload();
  return true;
}

void frmCodeList::Unload() {
  m_editor.release();
  Loaded = false;
  m_hidden = false;
  // done is only needed while the dialog is still showing.
  if (isVisible()) done(QDialog::Rejected);
}

vb::Variant frmCodeList::PickedField(const QString& name) {
  auto rs = m_flg->Recordset();
  if (!rs || m_flg->Rows() <= 0) return vb::Variant();
  // Moves the recordset itself to the grid's current row before the field is read.
  rs->setBookmark(m_flg->RowToBookMark(m_flg->Row()));
  return rs->field(name).Value();
}

void frmCodeList::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!m_loadPending) return;
  m_loadPending = false;
  Form_Activate();
}

void frmCodeList::Form_Activate() {
  ui::Hourglass hourglass;
  try {
    m_flg->setRecordset(m_editor.open());
    ensureColumns();
    m_flg->setEnableEdit(!m_readOnly);
    m_cmdOk->setEnabled(!m_readOnly);
    FlgEditWidths widths(*m_flg);
    // Auto sizing is on only when no stored widths were loaded; FillGridWidth then fills the grid
    // once and turns it off.
    m_flg->setAutoColumnWidth(!LoadColumnWidths(m_editor.connection(), m_editor.login(), widths));
    m_flg->Refresh();
    FillGridWidth(*m_flg);
  } catch (const std::exception& e) {
    qCWarning(lcCodeLists) << objectName() << "could not load its rows:" << vb::describe(e);
    Sound::systemBeep();
    // The busy cursor ends before the message box appears.
    hourglass.release();
    ui::MsgBox(u(kLoadFailed), ui::vbOKOnly | ui::vbCritical, windowTitle());
    m_programClose = true;
    done(QDialog::Rejected);
    return;
  }
  Loaded = true;
  // Canceled stays true until Ok has saved.
  Canceled = true;
}

void frmCodeList::ensureColumns() {
  tamb::FlgEColumns& cols = m_flg->FlgColumns();
  // With columnsAlways, the grid's columns are dropped and rebuilt from the list on every load;
  // otherwise they are built only for an empty grid.
  if (m_editor.spec().columnsAlways) cols.setCount(0);
  if (cols.Count() == 0) addColumns();
}

// The window's own columns. The column settings stored under the grid identifier (which two
// windows of different lists may share) are applied afterwards, each only to a column of the
// field it was stored for, so that one list's settings never reshape the other's columns.
void frmCodeList::addColumns() {
  const QString editId = m_flg->EditId();
  // Columns are added while the grid has no identifier; stored settings then come only from the
  // filtered loop below.
  m_flg->setEditId(QString());
  for (const ColumnSpec& c : m_editor.spec().columns) {
    tamb::FlgEColumn* col = m_flg->AddColumn(vb::Variant(u(c.field)));
    col->setTitle(u(c.title));
    if (!c.emptyEnable) col->setEmptyEnable(false);
    if (c.formatStr) col->setFormatStr(u(c.formatStr));
    if (c.listSql) col->setListSQL(u(c.listSql));
  }
  m_flg->setEditId(editId);
  if (editId.isEmpty()) return;
  try {
    const QList<shell::Row> stored = shell::QueryRows(
        m_editor.connection(), QStringLiteral("SELECT Sloupec, Polozka FROM S_FlgEdit WHERE EditID = ?"),
        {vb::Variant(editId)});
    tamb::FlgEColumns& cols = m_flg->FlgColumns();
    for (const shell::Row& row : stored) {
      bool ok = false;
      // Sloupec holds a position as text, so " 2 " gives 2; non-numeric or out-of-range positions
      // are skipped.
      const int position = row.value(0).toString().trimmed().toInt(&ok);
      if (!ok || position < 0 || position >= cols.Count()) continue;
      const vb::Variant item = row.value(1);
      tamb::FlgEColumn* col = cols[position];
      // Polozka must equal the column's field, ignoring case; a Null never matches.
      if (item.isNull() || item.toString().trimmed().compare(col->Name(), Qt::CaseInsensitive) != 0) {
        qCInfo(lcCodeLists) << objectName() << "keeps its own column" << position << "(stored for another field)";
        continue;
      }
      tamb::applyStoredColumnSettings(*m_flg, *col, position);
    }
  } catch (const std::exception& e) {
    // A failed read only leaves the list's own columns unchanged.
    qCWarning(lcCodeLists) << objectName() << "could not read its stored column settings:" << vb::describe(e);
  }
}

bool frmCodeList::SaveList() {
  // The grid's row being edited is written first; if that fails, the editor does not save.
  if (!m_flg->UpdateRow()) return false;
  return m_editor.Save();
}

void frmCodeList::cmdOk_Click() {
  if (!SaveList()) return;
  Canceled = false;
  closeByProgram();
}

void frmCodeList::cmdStorno_Click() {
  // m_storno sends closeEvent down the user path, with the question, even after a program close
  // was marked.
  m_storno = true;
  close();
}

void frmCodeList::closeByProgram() {
  m_programClose = true;
  // In pick mode the dialog is only hidden: m_hidden keeps Run from calling Unload.
  if (HideMode) {
    HideMode = false;
    m_hidden = true;
    Loaded = false;
  }
  done(QDialog::Accepted);
}

// Escape goes through close and closeEvent, so it asks like Storno does.
void frmCodeList::reject() { close(); }

void frmCodeList::closeEvent(QCloseEvent* e) {
  // A close by the program after a save asks nothing and stores no widths.
  if (m_programClose && !m_storno) {
    m_programClose = false;
    e->accept();
    return;
  }
  m_storno = false;
  m_programClose = false;
  bool cancel = false;
  // The question comes only for an editable grid with unsaved changes; Cancel keeps the window
  // open.
  if (!m_flg->Saved() && !m_readOnly) {
    Sound::systemBeep();
    if (ui::MsgBox(u(kGiveUp), ui::vbOKCancel | ui::vbQuestion, questionTitle()) == ui::vbCancel) {
      cancel = true;
    } else {
      m_editor.discard();
      afterGiveUp();
    }
  }
  // Widths are stored even when the close is then cancelled.
  saveWidths();
  if (cancel) {
    e->ignore();
    return;
  }
  if (HideMode) {
    HideMode = false;
    m_hidden = true;
    // The changes were discarded above, so the hidden grid counts as saved.
    m_flg->setSaved(true);
  }
  Loaded = false;
  e->accept();
}

void frmCodeList::writeDetail(const QString& field, const QString& text) {
  auto rs = m_flg->Recordset();
  // Nothing is written when read-only, without rows, or off the ends of the recordset.
  if (m_readOnly || !rs || rs->RecordCount() == 0 || rs->isEOF() || rs->isBOF()) return;
  const vb::Variant stored = rs->field(field).Value();
  // A Null field compares as empty text, so an empty box against Null is no change.
  if ((stored.isNull() ? QString() : stored.toString()) == text) return;
  try {
    rs->field(field).setValue(vb::Variant(text));
    // The value is written to the recordset at once and the grid is marked unsaved, so closing
    // will ask.
    rs->Update();
    m_flg->setSaved(false);
  } catch (const std::exception& e) {
    qCWarning(lcCodeLists) << objectName() << "could not take a detail of the row:" << vb::describe(e);
  }
}

void frmCodeList::saveWidths() {
  try {
    FlgEditWidths widths(*m_flg);
    // A failure is only logged; the close goes on.
    SaveColumnWidths(m_editor.connection(), m_editor.login(), widths);
  } catch (const std::exception& e) {
    qCWarning(lcCodeLists) << objectName() << "could not store its column widths:" << vb::describe(e);
  }
}

// ---- the grid as the editor sees it ----------------------------------------------------------

long frmCodeList::Rows() const { return m_flg->Rows(); }
long frmCodeList::Row() const { return m_flg->Row(); }
QString frmCodeList::TextMatrix(long row, const QString& column) const {
  // The row number is narrowed to int.
  return m_flg->TextMatrix(int(row), vb::Variant(column));
}
void frmCodeList::SetError(int error) { m_flg->setError(error); }
void frmCodeList::MarkRow(bool mark) { m_flg->MarkRow(mark); }
bool frmCodeList::DeleteRow() { return m_flg->DeleteRow(); }
bool frmCodeList::Saved() const { return m_flg->Saved(); }
void frmCodeList::SetSaved(bool saved) { m_flg->setSaved(saved); }

}  // namespace izorv::codelists
