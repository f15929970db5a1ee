// FlgEdit: in-cell editing with the input box as the editor, storing a cell, and the
// editor's keys and list.

#include "Moduly/Library/SysLib.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "controls/grid/FlgEditInternal.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

#include <QApplication>
#include <QCoreApplication>

namespace tamb {

namespace {
// Factor that placeEditor multiplies the grid's position by before adding the cell offsets, and
// then divides the sum by. Example: grid x 10 and cellLeft 600 give (150 + 600) / 15 = 50.
constexpr int kTw = 15;
}

// False outside a data row or when the current column is outside 1..Cols(). The column list is
// zero-based, hence col() - 1. A picture column stays editable while the row is locked; every
// other column needs Editable() and an unlocked row.
bool FlgEdit::cellEditable() const {
  if (!dataRowCurrent() || m_flg->col() < 1 || m_flg->col() > Cols()) return false;
  FlgEColumn* c = m_cols->Item(m_flg->col() - 1);
  return c->Editable() && (c->Ftyp() == etPicture || !m_rowLock);
}

// The width is at least 20 and the height at least the box's own minimum hint, so a narrow or
// short cell still gets a usable editor. Example: cell width 150 gives 150 / 15 = 10, which is
// raised to 20.
void FlgEdit::placeEditor() {
  const int left = m_flg->x() * kTw + m_flg->cellLeft();
  const int top = m_flg->y() * kTw + m_flg->cellTop();
  m_ftb->setGeometry(left / kTw, top / kTw, std::max(m_flg->cellWidth() / kTw, 20),
                     std::max(m_flg->cellHeight() / kTw, m_ftb->minimumSizeHint().height()));
}

// Returns true when the box was opened, or when a picture cell was handled without an error. A
// non-zero keyAscii is typed into the freshly opened box, so that key replaces the cell's text.
// Needs at least one column and one row below the header row.
bool FlgEdit::StartCellEdit(int keyAscii) {
  if (Cols() < 1 || m_flg->rows() < 2 || !m_enableEdit) return false;
  // Cleared here; AddRow and DeleteRow set it. endEditByKey and onEditorListSel do not move the
  // cursor on their own after a store during which it was set again.
  m_programMove = false;
  if (m_flg->col() < 1) return false;
  FlgEColumn* c = m_cols->Item(m_flg->col() - 1);
  // On a cell that cannot be edited, row mode runs the row edit command when the row is unlocked
  // and modifying is allowed. Otherwise, and only when no key started the edit, the cursor jumps
  // to the next editable column if that differs from the current one.
  if (!cellEditable()) {
    if (m_rowMode) {
      if (!m_rowLock && m_enableModify) onCmdEdit();
    } else if (keyAscii == 0) {
      const int next = NextEditCol();
      if (next > 0 && next != m_flg->col()) m_flg->setCol(next);
    }
    return false;
  }
  bool enable = true;
  QString name = c->Name();
  // Handlers may veto by clearing enable. name is passed by pointer as well, but only enable is
  // read afterwards.
  emit ForceEdit(&enable, &name);
  RestoreFocus();
  if (!enable) return false;

  // Picture cells are not edited in the box. The value goes to EditPictureColumn, and if the value
  // comes back unchanged, the method returns true with nothing stored.
  if (c->Ftyp() == etPicture) {
    m_error = 0;
    const int row = m_flg->row(), col = m_flg->col();
    vb::Variant value = c->TextToData(m_flg->textMatrix(row, col));
    const vb::Variant before = value;
    // Pending events other than user input run before EditPictureColumn is raised.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    emit EditPictureColumn(&value, c);
    if (value == before) return true;
    // Handlers may have moved the cursor, so it goes back to the noted cell. If it cannot get
    // there, the new value is dropped and true is still returned.
    PositionToRow(row, col);
    if (m_flg->row() != row || m_flg->col() != col) return true;
    const QString old = m_flg->textMatrix(row, col);
    m_flg->setTextMatrix(row, col, c->FormatCellText(value).toString());
    if (!WriteCell(row, col)) {
      m_flg->setTextMatrix(row, col, old);  // nothing was stored: the cell shows what is stored
      if (EnsureFocus()) m_flg->setFocus();
      return false;
    }
    markChanged();
    return true;
  }

  // While set, this flag makes onEditorKeyDown, onEditorListSel, onEditorError and
  // focusNextPrevChild ignore the box. GuardOff clears it on every return and when an exception
  // leaves the method.
  m_editStartGuard = true;
  struct GuardOff {
    bool& flag;
    ~GuardOff() { flag = false; }
  } guardOff{m_editStartGuard};
  // The list, nullable and empty flags are reset before the column's own settings, so nothing
  // carries over from the column edited before.
  m_ftb->Clear();
  m_ftb->setSetList(false);
  m_ftb->setNullable(false);
  m_ftb->setEnableEmpty(true);
  // A cell partly scrolled out of view (behind the fixed area) comes whole into view first.
  m_flg->scrollTo(m_flg->model()->index(m_flg->row() - 1, m_flg->col()));
  placeEditor();
  m_ftb->setInputType(c->Ftyp());
  m_ftb->setEnableEmpty(c->EmptyInput());
  m_ftb->setNullable(c->Nullable());
  // Text columns get their size as the maximum length. A boolean column becomes a set list whose
  // format is the yes text, the no text and a trailing b. Date columns use the column format and
  // accept Null when empty input is allowed.
  switch (c->Ftyp()) {
    case etAlfanum:
      m_ftb->setFormatStr(QString());
      m_ftb->setMaxLength(c->Size());
      break;
    case etBool:
      m_ftb->setSetList(true);
      m_ftb->setFormatStr(c->yesText() + u';' + c->noText() + QStringLiteral(";b"));
      break;
    case etDate:
      if (c->EmptyInput()) m_ftb->setNullable(true);
      m_ftb->setFormatStr(c->Format().toString());
      break;
    case etNum: {
      const QString f = c->Format().toString();
      if (vb::Trim(f).isEmpty()) {
        m_ftb->setFormatStr(QString());  // no pattern left over from another column
        m_ftb->setControlLength(clNone);
      } else if (f == QStringLiteral("Standard") && c->Size() > 2) {
        m_ftb->setFormatStr(QString(c->Size() - 3, u'#') + QStringLiteral("0.00"));
        m_ftb->setControlLength(clBoth);
      } else {
        m_ftb->setFormatStr(f);
        m_ftb->setControlLength(clBoth);
      }
      break;
    }
    default:
      break;
  }
  // Date cells hold formatted text, so it is unformatted with the column's format to give the box
  // a value. Other types take the cell text as it is.
  const QString cellTextNow = m_flg->textMatrix(m_flg->row(), m_flg->col());
  if (c->Ftyp() == etDate)
    m_ftb->setVarValue(gridLib().UnformatDate(cellTextNow, c->Format().toString()));
  else
    m_ftb->setValue(cellTextNow);
  // Reset after loading the value, so EndCellEdit counts only what the user changes.
  m_ftb->setChanged(false);
  m_ftb->setDisplayMode(dmChangeable);
  m_ftb->show();
  m_ftb->raise();
  m_ftb->syncField();
  m_ftb->txtInput()->setFocus();
  // The box finishes showing and taking focus before a starting key is replayed into it.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // A starting key replaces the content: the box is emptied, the caret is put at 0, and the key
  // goes through DoKeyPress as if it had been typed.
  if (keyAscii != 0) {
    m_ftb->setValue(QString());
    m_ftb->setSelStart(0);
    m_ftb->DoKeyPress(keyAscii);
    m_ftb->syncField();
  }
  // Boolean columns already have their yes/no set list, so only other list columns load a list
  // here.
  if (c->IsList() && c->Ftyp() != etBool) {
    try {
      // The connection first: a name the gateway does not hold leaves the box without a list.
      std::shared_ptr<db::DbConnection> conn;
      // Without SQL, conn stays empty and the fixed items of Ciselnik are added one by one
      // instead.
      if (!c->ListSQL().isEmpty()) conn = db::DbGateway::Connections().Item(c->ListDsn());
      m_ftb->setSetList(true);
      if (conn) {
        // The main connection is passed as an empty path; any other connection passes its file
        // path.
        m_ftb->setSQLConnect(conn != db::DbGateway::MainConnection() ? conn->filePath() : QString());
        m_ftb->setSQLList(c->ListSQL());
      } else {
        m_ftb->setSQLList(QString());
        const vb::Variant a = c->Ciselnik();
        for (int i = a.lowerBound(); i <= a.upperBound(); ++i) m_ftb->AddItem(a.element(i).toString());
      }
      m_ftb->setListAddNewItem(c->ListEnableNewItem());
      m_ftb->setValueCol(c->ListValueCol());
      m_ftb->setHideCol(c->ListHideCol());
      m_ftb->setListCheckValue(c->ListCheck());
      m_ftb->InitList();
    } catch (const std::exception& e) {
      // A list that cannot be loaded: say so and go on editing without it.
      qCWarning(lcGrid) << "list of column" << c->Name() << "cannot be loaded:" << vb::describe(e);
      // Cleared before the message, so the editor's handlers answer again while the message is
      // shown and after it, not only once GuardOff runs at return.
      m_editStartGuard = false;
      EditMsgBox(QStringLiteral("Chybně definovaný listing pro FTextBox - ") + c->ListDsn() + QStringLiteral(": ") +
                     c->ListSQL(),
                 16);
      // The message marked the row and closed the editor: it opens again, without its list.
      m_ftb->setSetList(false);
      placeEditor();
      m_ftb->setDisplayMode(dmChangeable);
      m_ftb->show();
      m_ftb->raise();
      m_ftb->txtInput()->setFocus();
    }
  }
  // The user's input starts with no error and with messages on. CheckRow may switch messages off
  // for a silent check.
  m_ftb->setError(0);
  m_ftb->setMessages(true);
  return true;
}

// Stores the open editor's value into the current cell and returns true once the editor is closed.
// A false result leaves the editor open; a veto, an editor error or a failed write also set
// m_error to 1. SaveCell handlers may change the value or mark the box changed, and both are taken
// back before the text is built.
bool FlgEdit::EndCellEdit() {
  if (!Editing()) return false;
  FlgEColumn* c = m_cols->Item(m_flg->col() - 1);
  vb::Variant value = m_ftb->varValue();
  bool changed = m_ftb->Changed();
  m_ftb->setError(0);
  bool permit = true;
  emit SaveCell(&permit, &value, c, m_ftb);
  m_ftb->setVarValue(value);
  if (m_ftb->Changed()) changed = true;
  if (m_ftb->Error() != 0 || !permit) {
    m_error = 1;
    return false;
  }
  const int row = m_flg->row(), col = m_flg->col();
  const QString remembered = m_flg->textMatrix(row, col);
  // Refuses an empty or zero value in a column that does not allow one. It sounds the alarm, shows
  // the message, returns focus to the box and makes EndCellEdit return false without storing.
  auto refuseEmpty = [&] {
    gridLib().Alarm(400, 150);
    GridMsgBox(QStringLiteral("Pole musí obsahovat nějakou hodnotu."), ui::vbExclamation, QStringLiteral(" "));
    m_ftb->txtInput()->setFocus();
    return false;
  };
  QString text;
  const vb::Variant vv = m_ftb->varValue();
  const bool nullable = c->Nullable();
  // Null counts as no value. So does an empty string, except in text or boolean columns, which go
  // on to their own handling.
  if (vv.isNull() || (vv.isString() && vv.stringRef().isEmpty() && c->Ftyp() != etAlfanum && c->Ftyp() != etBool)) {
    if (!c->EmptyEnable()) return refuseEmpty();
    text.clear();
  } else {
    switch (c->Ftyp()) {
      case etBool: {
        const QString v = m_ftb->Value();
        // Without DispEmpty the no text is stored as empty. With DispEmpty a blank entry is stored
        // as the no text. A nullable column keeps the form value either way.
        if (!c->DispEmpty() && v == c->noText() && !nullable)
          text.clear();
        else if (c->DispEmpty() && vb::Trim(v).isEmpty() && !nullable)
          text = c->noText();
        else
          text = m_ftb->FormValue();
        break;
      }
      case etAlfanum:
        text = m_ftb->FormValue();
        break;
      case etDate:
        text = m_ftb->Value().isEmpty() ? QString() : m_ftb->FormValue();
        break;
      case etNum: {
        // Zero is refused when empty is not allowed. Without DispEmpty it is stored as an empty
        // cell; with DispEmpty a blank form value becomes 0. Nullable columns keep the form value.
        // Example: 0 with EmptyEnable and no DispEmpty stores an empty text.
        const bool zero = vv.isNumber() && vv.toDouble() == 0;
        if (!c->EmptyEnable() && zero && !nullable) return refuseEmpty();
        if (!c->DispEmpty() && zero && !nullable)
          text.clear();
        else if (c->DispEmpty() && vb::Trim(m_ftb->FormValue()).isEmpty() && !nullable)
          text = QStringLiteral("0");
        else
          text = m_ftb->FormValue();
        break;
      }
      default:
        // Any other type keeps the cell's current text.
        text = remembered;
        break;
    }
  }
  // An unchanged value closes the editor without writing and raises neither EditChange nor Edited.
  // The empty checks above have still run.
  if (!changed) {
    HideEditor();
    return true;
  }
  // The text goes into the grid first because WriteCell reads it back from the grid. If the write
  // fails, the remembered text is put back.
  m_flg->setTextMatrix(row, col, text);
  if (!WriteCell(row, col)) {
    m_flg->setTextMatrix(row, col, remembered);
    m_error = 1;
    return false;
  }
  HideEditor();
  int typ = usUpdate;
  QString name = c->Name();
  emit Edited(&typ, &name);
  return true;
}

// Writes the grid text of the cell to the data source. A virtual column goes through
// WriteVirtualData, a bound resultset column goes into its field on the row's record, and any
// other column only marks the row changed. The ready flag is off for the whole call, and on
// success the grid's top row is put back.
bool FlgEdit::WriteCell(int row, int col) {
  FlgEColumn* c = m_cols->Item(col - 1);
  FlgReadyGuard ready(this);
  const int top = m_flg->topRow();
  // The text is read at the column's ColumnIndex, while col - 1 picks the column object.
  const QString text = m_flg->textMatrix(row, c->ColumnIndex());
  // A text that gives no value (an incomplete date, say) is refused with its reason.
  auto toData = [&](vb::Variant& v) {
    try {
      v = c->TextToData(text);
      return true;
    } catch (const vb::RuntimeError& e) {
      m_error = 1;
      EditMsgBox(e.description(), 48);
      return false;
    }
  };
  if (c->Virtual()) {
    vb::Variant v;
    if (!toData(v)) return false;
    // Pending is set before the signal, so the grid has unsent changes even if no handler stores
    // anything.
    m_pending = true;
    emit WriteVirtualData(&v, c, row);
  } else if (m_inputType == itResultset && c->DataField()) {
    vb::Variant v;
    if (!toData(v)) return false;
    try {
      moveToRowRecord(row);
      c->DataField()->setValue(v);
    } catch (const std::exception& e) {
      qCWarning(lcGrid) << "value of column" << c->Name() << "refused:" << vb::describe(e);
      m_error = 1;
      EditMsgBox(QStringLiteral("Hodnotu '") + c->Title() + QStringLiteral("' nelze uložit."), 48);
      return false;
    }
    // The row is marked only when the record's status has the modified bit; otherwise the row
    // status stays as it was.
    if (m_rs->Status() & db::adRecModified) markChanged();
  } else {
    markChanged();
  }
  // With automatic widths, a trimmed column grows to the trimmed text's length and never shrinks.
  if (m_autoColumnWidth && c->TrimColumn()) c->setWidth(std::max(static_cast<int>(vb::Trim(text).size()), c->Width()));
  if (c->Ftyp() == etPicture && c->Visible()) showCellPicture(row, c, text);
  m_flg->setTopRow(top);
  // Only stored columns raise EditChange; virtual columns report through WriteVirtualData.
  if (!c->Virtual()) {
    int typ = usUpdate;
    QString name = c->Name();
    emit EditChange(&typ, &name);
  }
  return true;
}

// ---- the editor's events -------------------------------------------------------------------
void FlgEdit::onEditorKeyDown(int* keyCode, int*) {
  // Only the codes 27, 13, 38 and 40 are handled, and each is consumed by setting *keyCode to 0.
  // Code 27 puts the cell's text back into the box and closes the editor without storing; the
  // other three store through endEditByKey.
  if (m_editStartGuard || !Editing()) return;
  const int key = *keyCode;
  if (key == 27) {
    *keyCode = 0;
    m_ftb->setValue(m_flg->textMatrix(m_flg->row(), m_flg->col()));
    HideEditor();
    m_flg->setFocus();
    RefreshCellLook();
    return;
  }
  if (key != 13 && key != 38 && key != 40) return;
  *keyCode = 0;
  endEditByKey(key);
}

// After a successful store, 13 moves to the next editable column unless a program move happened.
// 38 moves up unless the cursor is on the first data row, and any other code moves down unless it
// is on the last row. A failed store shows the box again.
void FlgEdit::endEditByKey(int key) {
  // Deferred: the box finishes its own key handling before the grid moves on.
  QTimer::singleShot(0, this, [this, key] {
    // An exception from the deferred work goes to reportFailure instead of the event loop.
    guarded(this, [&] {
      if (!Editing()) return;
      if (ValidateEditor()) {
        if (EndCellEdit()) {
          m_flg->setFocus();
          const int row = m_flg->row();
          if (key == 13) {
            if (!m_programMove) GoToCell(row, NextEditCol());
          } else if (key == 38) {
            if (row > 1) GoToCell(row - 1, m_flg->col());
          } else if (row < m_flg->rows() - 1) {
            GoToCell(row + 1, m_flg->col());
          }
        } else {
          m_ftb->setDisplayMode(dmChangeable);
          m_ftb->show();
        }
      }
      // Whatever path led here, an edit that is still open gets the focus back in its box.
      if (Editing()) m_ftb->txtInput()->setFocus();
    });
  });
}

// Tab in the cell editor stores the cell and goes on to the next column of the same row, as
// Enter does; from the row's last such column it passes the focus on to the next control as
// before (the row buttons: "Přidat" adds the next row). Shift+Tab and a Tab elsewhere in the
// grid keep the window's tab order.
bool FlgEdit::focusNextPrevChild(bool next) {
  // Only a forward move from inside the box, after setup and with a later editable column in the
  // row, is taken over; anything else follows the base class.
  if (next && Editing() && !m_editStartGuard && m_ftb->isAncestorOf(QApplication::focusWidget()) &&
      NextEditCol() > m_flg->col()) {
    endEditByKey(13);
    return true;
  }
  return QFrame::focusNextPrevChild(next);
}

// Picking from the list stores the cell after the box's own handling. It then moves to the next
// editable column unless a program move happened.
void FlgEdit::onEditorListSel() {
  if (m_editStartGuard) return;
  QTimer::singleShot(0, this, [this] {
    guarded(this, [&] {
      if (!Editing() || !ValidateEditor()) return;
      if (EndCellEdit()) {
        m_flg->setFocus();
        if (!m_programMove) m_flg->setCol(NextEditCol());
      } else {
        m_ftb->setDisplayMode(dmChangeable);
        m_ftb->show();
        m_ftb->txtInput()->setFocus();
      }
    });
  });
}

// Stores the box's error code in m_error and sounds the alarm; errors during setup are ignored.
void FlgEdit::onEditorError(int* code, QString*) {
  if (m_editStartGuard) return;
  m_error = *code;
  gridLib().Alarm(400, 150);
}

// ListNewItem handlers supply the name and may refuse it by clearing force; a blank name is
// refused as well. An accepted name replaces *item and, for a list without SQL, is added to the
// column's fixed list.
void FlgEdit::onEditorListNewItem(QString* item) {
  if (m_flg->col() < 1) return;
  FlgEColumn* c = m_cols->Item(m_flg->col() - 1);
  QString name;
  bool force = true;
  emit ListNewItem(&name, c, &force);
  if (!vb::Trim(name).isEmpty() && force) {
    *item = name;
    if (c->ListSQL().isEmpty()) c->ListAdd(name);
  }
}

}  // namespace tamb
