// FlgEdit: the cell-change protocol, keys and mouse on the inner grid, the row buttons,
// the look of the current cell and re-reading the current row.

#include "Moduly/Library/SysLib.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "controls/grid/FlgEditInternal.h"
#include "controls/grid/FlgSettings.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

#include <QPushButton>

namespace tamb {

// Moves the cursor only after any open editor has been validated and committed; if either step
// fails, the editor is shown again with focus and nothing moves. The target for nRow <= 0 is
// min(1, rows - 1): with only the header row (rows = 1) that is 0, with rows = 5 it is 1. Staying
// on the same row skips the save. On a real row change, a refused UpdateRow re-emits EnterCell so
// listeners see the cursor back on the old cell.
bool FlgEdit::GoToCell(int nRow, int nCol) {
  if (Editing()) {
    const bool ok = ValidateEditor() && EndCellEdit();
    if (!ok) {
      m_ftb->setDisplayMode(dmChangeable);
      m_ftb->show();
      m_ftb->txtInput()->setFocus();
      return false;
    }
  }
  const int current = m_flg->row();
  // Row 0 means the first data row; leaving another row saves it like any change of row.
  const int target = nRow <= 0 ? std::min(1, m_flg->rows() - 1) : nRow;
  if (target == current) {
    emit LeaveCell();
    // Passing 0 rather than target lets PositionToRow clamp to the first non-fixed row and mark
    // the move as forced, so the row is re-read even when the cursor stays on it.
    PositionToRow(nRow <= 0 ? 0 : target, nCol);
    emit EnterCell();
    if (nRow <= 0) emit RowChange();
    return true;
  }
  emit LeaveCell();
  if (!UpdateRow()) {
    emit EnterCell();
    return false;
  }
  PositionToRow(nRow <= 0 ? 0 : target, nCol);
  emit EnterCell();
  emit RowChange();
  return true;
}

// A negative argument keeps the current row or column. m_programMove is set after the move whether
// GoToCell succeeded or not.
void FlgEdit::MoveRowCol(int nRow, int nCol) {
  GoToCell(nRow < 0 ? m_flg->row() : nRow, nCol < 0 ? m_flg->col() : nCol);
  m_programMove = true;
}

// Searches to the right of the current column and then wraps around from column 1. Example: cur =
// 3, n = 6 checks 4 and 5, then 1 and 2, and returns cur if none qualifies. smNextWCol needs a
// visible, editable read-write column, while smNextCol needs only a visible one. smNoSkip stays
// put, and any other mode returns 0.
int FlgEdit::NextEditCol() const {
  const int cur = m_flg->col();
  const int n = m_flg->cols();
  auto ok = [&](int c) {
    FlgEColumn* col = m_cols->Item(c - 1);
    if (m_curSkipMode == smNextWCol) return col->Acces() == itRW && col->Editable() && col->Visible();
    return col->Visible();
  };
  switch (m_curSkipMode) {
    case smNextWCol:
    case smNextCol:
      for (int c = cur + 1; c < n; ++c)
        if (ok(c)) return c;
      for (int c = 1; c < cur; ++c)
        if (ok(c)) return c;
      return cur;
    case smNoSkip:
      return cur;
    default:
      return 0;
  }
}

// Where a new or re-read row puts the cursor: the first column the user can type into.
// Without one (row mode, a read-only grid) the first visible read-write column, else 1.
int FlgEdit::FirstWritableCol() const {
  int fallback = 0;
  for (int c = 1; c < m_flg->cols(); ++c) {
    FlgEColumn* col = m_cols->Item(c - 1);
    if (col->Acces() != itRW || !col->Visible()) continue;
    if (col->Editable()) return c;
    // Only the first visible read-write column is kept as the fallback; a later editable one still
    // wins.
    if (fallback == 0) fallback = c;
  }
  return fallback > 0 ? fallback : 1;
}

void FlgEdit::RestoreFocus() {
  // Row -1 tells PositionToRow to keep the current row but force a re-read, while putting the
  // cursor back on the column that was current when the row was marked.
  if (m_marked) PositionToRow(-1, m_markedCol);
  if (m_flg->isVisible() && m_hasFocus) m_flg->setFocus();
  RefreshCellLook();
}

// nSource is passed to ReadCell: 1 shows original values, 2 underlying values, anything else
// current values. Columns only grow here; a shorter text never narrows a column.
void FlgEdit::RedisplayRow(int nSource) {
  if (!dataRowCurrent()) return;
  FlgReadyGuard ready(this);
  const int row = m_flg->row();
  for (int i = 0; i < Cols(); ++i) {
    FlgEColumn* c = m_cols->Item(i);
    ReadCell(row, c->ColumnIndex(), nSource);
    // A text longer than its column widens it, also when the cell showed it already (the
    // record's own change notice may have written it before this reading).
    if (m_autoColumnWidth && c->TrimColumn()) {
      const int length = static_cast<int>(vb::Trim(m_flg->textMatrix(row, c->ColumnIndex())).size());
      if (length > c->Width()) c->setWidth(length);
    }
  }
}

// With focus, a cell counts as editable when its column is editable, edit is enabled and the row
// is not locked; picture columns stay editable under a row lock. Editable cells get focus rect 2
// in the normal colours, others get the read-only colours and no focus rect. Row or column 0, or a
// grid without data rows, shows the fixed back colour. m_cellRect is the widget position times 15
// plus the cell offset: x = 10 and cellLeft = 200 give left = 350.
void FlgEdit::RefreshCellLook() {
  if (m_hasFocus && Cols() > 0) {
    if (m_flg->isVisible() && !m_flg->hasFocus() && !Editing() && !rowButtonHasFocus()) m_flg->setFocus();
    if (m_marked) MarkRow(false, false);
    m_flg->CurrentCellBack = QColor();
    m_flg->CurrentCellFore = QColor();
    if (m_flg->row() < 1 || m_flg->col() < 1 || m_flg->rows() <= 1) {
      m_flg->FocusRect = 0;
      m_flg->BackColorSel = m_flg->BackColorFixed;
    } else {
      FlgEColumn* c = m_cols->Item(m_flg->col() - 1);
      m_flg->ForeColorSel = m_flg->ForeColor;
      m_flg->BackColorSel = m_flg->BackColor;
      const bool editable = c->Editable() && (c->Ftyp() == etPicture || !m_rowLock) && m_enableEdit;
      const bool hideText = c->Ftyp() == etPicture && !c->PictureText();
      if (editable) {
        m_flg->FocusRect = 2;
        if (hideText) m_flg->ForeColorSel = hiddenCellText();
      } else {
        m_flg->CurrentCellBack = vbColor(m_rdOnlyBack);
        m_flg->CurrentCellFore = hideText ? hiddenCellText() : vbColor(m_rdOnlyFore);
        m_flg->FocusRect = 0;
      }
    }
    UpdateButtons();
  }
  if (m_hasFocus) {
    const int left = m_flg->x() * 15 + m_flg->cellLeft();
    const int top = m_flg->y() * 15 + m_flg->cellTop();
    m_cellRect = CellRect{left, top, left + m_flg->cellWidth(), top + m_flg->cellHeight()};
  } else {
    m_flg->CurrentCellBack = QColor();
    m_flg->CurrentCellFore = QColor();
    if (m_flg->row() < 1 || m_flg->col() < 1) {
      m_flg->BackColorSel = m_flg->BackColorFixed;
      m_flg->ForeColorSel = m_flg->ForeColorFixed;
    } else if (m_marked) {
      // A row marked while m_error is 1 or more is shown in fixed error colours instead of
      // m_markBack and m_markFore, the same choice MarkRow makes.
      m_flg->BackColorSel = m_error >= 1 ? vbColor(0xFF) : vbColor(m_markBack);
      m_flg->ForeColorSel = m_error >= 1 ? vbColor(0xFFFFFF) : vbColor(m_markFore);
    } else {
      m_flg->BackColorSel = m_flg->BackColor;
      m_flg->ForeColorSel = m_flg->ForeColor;
    }
  }
  m_flg->refreshRows(m_flg->row(), m_flg->row());
}

// ---- the inner grid's own moves ------------------------------------------------------------
void FlgEdit::onFlgLeaveCell() {
  if (!m_ready) return;
  m_savedRow = m_flg->row();
  m_savedCol = m_flg->col();
  m_savedTop = m_flg->topRow();
}

// By the time this runs, the inner grid already shows the new cell. It is set back to the saved
// cell first, so GoToCell sees the old row as current and can save it, or refuse and leave the
// cursor there. Errors are reported, not thrown.
void FlgEdit::onFlgEnterCell() {
  if (!m_ready) return;
  const int col = m_flg->col(), row = m_flg->row();
  {
    FlgReadyGuard ready(this);
    RedrawGuard redraw(m_flg);
    m_flg->setRowCol(m_savedRow, m_savedCol);
    try {
      GoToCell(row, col);
    } catch (const std::exception& e) {
      reportFailure(e);
    }
  }
  // The model index is zero-based for data rows, so row r maps to r - 1; the max keeps a header
  // row at index 0.
  m_flg->scrollTo(m_flg->model()->index(std::max(m_flg->row(), 1) - 1, std::max(m_flg->col(), 0)));
}

// Scrolling while the editor is visible sounds the alarm and drops the editor without committing,
// then returns focus to the grid.
void FlgEdit::onFlgScroll() {
  if (!m_ready || m_ftb->DisplayMode() == dmInvisible) return;
  gridLib().Alarm(400, 50);
  HideEditor();
  m_flg->setFocus();
}

void FlgEdit::onKeyDown(int* keyCode, int shift) {
  // Shift state 4 swallows any key.
  if (shift == 4) {
    *keyCode = 0;
    return;
  }
  if (*keyCode == 13) {
    // While m_editStartGuard is set, Enter is left unconsumed and goes on to the grid.
    if (m_editStartGuard) return;
    *keyCode = 0;
    StartCellEdit(0);
  } else if (*keyCode == 27 && m_autoInvisible) {
    *keyCode = 0;
    passFocusOn();
  }
}

// Control characters below 32 never start an edit. A space opens the editor with no initial
// character (0), and any other character is passed on as the first one typed.
void FlgEdit::onKeyPress(int* keyAscii) {
  if (m_editStartGuard || *keyAscii < 32) return;
  StartCellEdit(*keyAscii == 32 ? 0 : *keyAscii);
}

void FlgEdit::onDblClick() {
  if (m_flg->rows() > 0 && !Editing() && !m_headerPress && !m_editStartGuard) StartCellEdit(0);
}

// A press on row 0 is remembered in m_headerPress, so a following double click does not start an
// edit. Button 1 with shift state 6 opens the settings. A right click outside editing with
// m_autoInvisible passes focus on. A left click on the header sorts when header sorting is on. A
// right click moves to the clicked cell first, and col < 1 keeps the current column.
void FlgEdit::onMouseDown(int button, int shift, int row, int col) {
  if (m_flg->rows() <= 0) return;
  m_headerPress = row == 0;
  if (button == 1 && shift == 6) {
    openSettings();
    return;
  }
  if (button == 2 && !Editing() && m_autoInvisible) {
    passFocusOn();
    return;
  }
  if (button == 1 && m_headerPress && m_sortOnHeadClick) {
    if (col >= 1 && col <= Cols()) headerSort(m_cols->Item(col - 1));
    return;
  }
  if (button == 2) GoToCell(row, col < 1 ? m_flg->col() : col);
  // Handlers of MouseDown get pointers to copies; whatever they write back is not read.
  int b = button, s = shift;
  emit MouseDown(&b, &s);
}

// ---- the row buttons -----------------------------------------------------------------------
void FlgEdit::onCmdAdd() {
  if (!m_cmdAdd->isEnabled()) return;
  if (!AddRow()) return;
  int typ = usAdd;
  QString name;
  if (!m_rowMode) {
    emit Edited(&typ, &name);
    return;
  }
  bool cancel = false;
  emit RowEdit(&cancel);
  if (cancel) {
    emit LeaveCell();
    DiscardNewRow();
    UpdateButtons();
    emit EnterCell();
    emit RowChange();
  } else {
    m_pending = true;
    UpdateRow();
    RedisplayRow(0);
    emit Edited(&typ, &name);
  }
}

void FlgEdit::onCmdDel() {
  if (!m_cmdDel->isEnabled()) return;
  // Edited is emitted only when DeleteRow reports success.
  if (DeleteRow()) {
    int typ = usDelete;
    QString name;
    emit Edited(&typ, &name);
  }
}

void FlgEdit::onCmdEdit() {
  // Row mode lets the action run even while the button is disabled.
  if (!m_cmdEdit->isEnabled() && !m_rowMode) return;
  bool cancel = false;
  emit RowEdit(&cancel);
  // A cancel undoes any edit still pending in the recordset, shows the stored values again and
  // clears the row status. Accepting keeps an existing status such as usAdd and sets usUpdate only
  // when none is set.
  if (cancel) {
    if (m_inputType == itResultset) {
      FlgReadyGuard ready(this);
      if (m_rs->EditMode() != db::adEditNone) m_rs->CancelUpdate();
    }
    RedisplayRow(0);
    setRowStatus(usNone);
  } else {
    m_pending = true;
    if (RowStatus() == usNone) setRowStatus(usUpdate);
    UpdateRow();
    RedisplayRow(0);
  }
}

}  // namespace tamb
