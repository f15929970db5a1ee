// FlgEdit: saving, checking, adding and deleting rows, sending changes, conflicts with
// other workstations and the data error messages.

#include "Moduly/Library/SysLib.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "controls/grid/FlgEditInternal.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Format.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

#include <QCoreApplication>

namespace tamb {

namespace {

// Either end of the recordset counts as having no current record.
bool atEnd(const db::Recordset& rs) { return rs.isBOF() || rs.isEOF(); }

// Values compared for a change by another workstation: Null against a value is a change.
bool sameValue(const vb::Variant& a, const vb::Variant& b) {
  // Null and Empty count as the same missing value, so Null against Empty is no change. Arrays
  // always count as equal. Otherwise vb::Compare decides, and a comparison that gives no result
  // counts as a change.
  if (a.isNull() || b.isNull() || a.isEmpty() || b.isEmpty())
    return (a.isNull() || a.isEmpty()) == (b.isNull() || b.isEmpty());
  if (a.isArray() || b.isArray()) return true;
  const auto c = vb::Compare(a, b);
  return c && *c == 0;
}

}  // namespace

// A row in usNone moves to update status; a row in any other status keeps it.
void FlgEdit::markChanged() {
  m_pending = true;
  if (RowStatus() == usNone) setRowStatus(usUpdate);
}

// ---- saving --------------------------------------------------------------------------------
bool FlgEdit::UpdateRow() {
  // Commits the current row and, without batch save, sends it at once. It returns true when there
  // is nothing to save: the header row, no data rows, no record being edited, or a source that is
  // not a resultset. After a ForceUpdate veto it returns false with m_error still 0.
  m_error = 0;
  if (!(m_flg->fixedRows() < m_flg->rows() && m_flg->row() >= m_flg->fixedRows())) return true;
  // An open cell edit is ended (and its value stored) by the row check before anything else.
  const bool editing = Editing();
  // This early exit applies only when no cell edit is open. Ending an edit writes the cell, so the
  // end and edit-mode test is made again after the check.
  if (m_inputType == itResultset && !editing && (atEnd(*m_rs) || m_rs->EditMode() == db::adEditNone)) return true;
  if (!CheckRow(true).toBool()) return false;
  if (m_inputType == itResultset && (atEnd(*m_rs) || m_rs->EditMode() == db::adEditNone)) return true;
  if (m_inputType != itResultset) return true;
  bool enable = true;
  int typ = RowStatus();
  // ForceUpdate gets the row status and may veto; the ready flag goes off only from here on.
  emit ForceUpdate(&enable, &typ);
  FlgReadyGuard ready(this);
  if (!enable) return false;
  try {
    m_rs->Update();
  } catch (const std::exception& e) {
    qCWarning(lcGrid) << "row commit failed:" << vb::describe(e);
    m_error = 1;
    // The status bits in this mask decide whether the failure is shown as a change by another
    // workstation or as a data error.
    if (m_rs->Status() & 0x40C00)
      ShowChangedByOtherUser();
    else
      ShowDataError(QString::fromUtf8(e.what()));
    // Edits are cancelled, and an existing record's values are reloaded from the database so the
    // row shows what is stored. A failure here is only logged.
    try {
      m_rs->CancelUpdate();
      if (!(m_rs->Status() & db::adRecNew)) m_rs->Resync(db::adAffectCurrent, db::adResyncAllValues);
    } catch (const std::exception& e2) {
      qCWarning(lcGrid) << "restoring the row after a failed commit:" << vb::describe(e2);
    }
    RedisplayRow(0);
    return false;
  }
  // When the record is no longer modified after Update, pending takes the batch-save setting: with
  // batch save the change still waits to be sent.
  if (!(m_rs->Status() & db::adRecModified)) m_pending = m_enableBatchSave;
  if (!m_enableBatchSave) {
    const int status = m_rs->Status();
    // Only a status of exactly modified or new is sent, and only for the current record.
    if (status == db::adRecModified || status == db::adRecNew) {
      try {
        m_rs->UpdateBatch(db::adAffectCurrent);
      } catch (const std::exception& e) {
        qCWarning(lcGrid) << "sending the row failed:" << vb::describe(e);
        m_error = 1;
        ShowDataError(QString::fromUtf8(e.what()));
        return false;
      }
      // A modified record that is not unmodified after sending is treated as changed by someone
      // else. The row is redisplayed, the message shown, and false returned.
      if (status == db::adRecModified && m_rs->Status() != db::adRecUnmodified) {
        PositionToRow(m_flg->row(), FirstWritableCol());
        RedisplayRow(2);
        ShowChangedByOtherUser();
        if (m_hasFocus) m_flg->setFocus();
        return false;
      }
      m_pending = false;
    }
  }
  {
    // Updated runs with the ready flag on.
    m_ready = true;
    // Ready is on only while Updated runs. The guard then restores its saved state at return.
    int updated = usUpdate;
    emit Updated(&updated);
    m_ready = false;
  }
  // The row is redrawn and its status cleared only after a complete save.
  RedisplayRow(0);
  setRowStatus(usNone);
  return true;
}

// Ends an open cell edit when the grid has focus, then checks that every visible column without
// EmptyEnable has a value. The result is a Variant holding a bool. Messages false silences the box
// and the missing-value message; if ending the edit fails, the box's messages are switched back
// on.
vb::Variant FlgEdit::CheckRow(bool Messages) {
  if (m_hasFocus && Editing()) {
    m_ftb->setMessages(Messages);
    const bool ok = ValidateEditor() && EndCellEdit();
    if (!ok) {
      m_ftb->setMessages(true);
      m_ftb->setDisplayMode(dmChangeable);
      m_ftb->show();
      m_ftb->txtInput()->setFocus();
      m_error = 1;
      return false;
    }
    m_flg->setFocus();
  }
  if (m_flg->fixedRows() < m_flg->rows() && m_flg->row() >= m_flg->fixedRows()) {
    for (int i = 0; i < Cols(); ++i) {
      FlgEColumn* c = m_cols->Item(i);
      if (!c->Visible() || c->EmptyEnable()) continue;
      const QString t = vb::Trim(m_flg->textMatrix(m_flg->row(), c->ColumnIndex()));
      bool missing = t.isEmpty();
      // Zero counts as missing in number columns. The text is parsed with the locale, or with Val
      // when that parse fails; 0 is missing, 12 is not.
      if (!missing && c->Ftyp() == etNum) {
        double n = 0;
        missing = vb::ParseLocaleNumber(t, n) ? n == 0 : vb::Val(t) == 0;
      }
      if (missing) {
        m_error = 1;
        // In column order, the first offending column gets the cursor before the message.
        PositionToRow(m_flg->row(), c->ColumnIndex());
        if (Messages) EditMsgBox(QStringLiteral("Položka  '") + c->Title() + QStringLiteral("' musí být vyplněna"), 48);
        return false;
      }
    }
  }
  return true;
}

// ---- adding --------------------------------------------------------------------------------
bool FlgEdit::AddRow() {
  // The current row has to save first. On failure, EnterCell pairs with the LeaveCell already
  // raised, and no row is added.
  emit LeaveCell();
  if (!UpdateRow()) {
    emit EnterCell();
    return false;
  }
  int typ = usAdd;
  QString name;
  emit EditChange(&typ, &name);
  // Marks the following moves as made by the program, so the deferred editor handlers do not move
  // the cursor again.
  m_programMove = true;
  double bookmark = 0;
  if (m_inputType == itResultset) {
    try {
      m_rs->AddNew();
      // The bookmark goes with the new grid row, and DiscardNewRow compares it with the
      // recordset's current bookmark. If it cannot be read, the new record is cancelled and the
      // add fails.
      bookmark = m_rs->Bookmark();
    } catch (const std::exception& e) {
      qCWarning(lcGrid) << "new record refused:" << vb::describe(e);
      try {
        m_rs->CancelUpdate();
      } catch (const std::exception& e2) {
        qCWarning(lcGrid) << "cancelling the new record:" << vb::describe(e2);
      }
      gridLib().Alarm(400, 150);
      GridMsgBox(QStringLiteral("Použitý kurzor nepodporuje bookmark nového záznamu."), 16,
                 QStringLiteral("Nový záznam"));
      return false;
    }
    m_pending = true;
  }
  {
    // The row is created, set to add status, made current and filled with defaults while ready is
    // off. The signals follow only after the guard restores ready.
    FlgReadyGuard ready(this);
    const int row = m_flg->addItem();
    m_flg->setBookmark(row, bookmark);
    setRowStatus(usAdd);
    m_flg->setRow(row);
    FillNewRowDefaults();
  }
  PositionToRow(m_flg->row(), FirstWritableCol());
  emit EnterCell();
  emit RowChange();
  emit RowAdd();
  // Without focus, the row is marked instead of updating the buttons, after clearing m_marked.
  if (m_hasFocus) {
    UpdateButtons();
  } else {
    m_marked = false;
    MarkRow(true, false);
  }
  if (m_autoWidth) RequestAutoResize();
  return true;
}

// Fills the current new row. Each non-autonumber field first gets a default by kind (0, Null,
// false or a single space), and other kinds are skipped. Then each editable column's Predef is
// formatted into the grid and, for bound columns, into the field. Refused values are logged and
// skipped.
void FlgEdit::FillNewRowDefaults() {
  FlgReadyGuard ready(this);
  const int row = m_flg->row();
  if (m_inputType == itResultset) {
    for (int i = 0; i < m_rs->fieldCount(); ++i) {
      // The table's row number is given by the database when the row is written: a 0 here
      // would give every new row the same number.
      if (m_rs->fieldInfo(i).autoNumber) continue;
      const int t = m_rs->fieldInfo(i).type;
      vb::Variant v;
      switch (adoKind(t)) {
        case AdoKind::Number:
          v = vb::Variant(0.0);
          break;
        case AdoKind::Date:
          v = vb::Variant::Null();
          break;
        case AdoKind::Boolean:
          v = vb::Variant(false);
          break;
        case AdoKind::Text:
          v = vb::Variant(QStringLiteral(" "));
          break;
        default:
          continue;
      }
      try {
        m_rs->setFieldValue(i, v);
      } catch (const std::exception& e) {
        qCWarning(lcGrid) << "default of field" << m_rs->fieldInfo(i).name << "refused:" << vb::describe(e);
      }
    }
  }
  for (int i = 0; i < Cols(); ++i) {
    FlgEColumn* c = m_cols->Item(i);
    const int ci = c->ColumnIndex();
    // An autonumber bound column is handled like a non-editable one and shows its field's value.
    const bool numbered =
        m_inputType == itResultset && c->DataField() && !c->Virtual() && c->DataField()->info().autoNumber;
    if (c->Editable() && !numbered) {
      QString text;
      // Only a boolean Predef that is true gives the yes text; anything else, Null included, gives
      // the no text.
      auto yesNo = [&] {
        const vb::Variant p = c->Predef();
        text = (p.isBoolean() && p.toBool()) ? c->yesText() : c->noText();
      };
      auto plain = [&] {
        const vb::Variant p = c->Predef();
        text = (p.isNull() || p.isEmpty()) ? QString() : vb::Format(p, c->Format().toString());
      };
      switch (c->Ftyp()) {
        case etAlfanum:
        case etDate:
          plain();
          break;
        case etNum:
          plain();
          // Number columns never start empty: when there is no Predef, the text is 0.
          if (text.isEmpty()) text = QStringLiteral("0");
          break;
        case etBool:
          yesNo();
          break;
        case etPicture:
          if (c->Dtyp() == dtBool)
            yesNo();
          else
            plain();
          break;
        default:
          break;
      }
      m_flg->setTextMatrix(row, ci, text);
      if (m_inputType == itResultset && c->DataField() && !c->Virtual()) {
        try {
          c->DataField()->setValue(c->TextToData(text));
        } catch (const std::exception& e) {
          qCWarning(lcGrid) << "default of column" << c->Name() << "refused:" << vb::describe(e);
        }
      }
    } else if (m_inputType == itResultset && c->DataField() && !c->Virtual()) {
      m_flg->setTextMatrix(row, ci, c->FormatCellText(c->DataField()->Value()).toString());
    }
    if (c->Ftyp() == etPicture && c->Visible()) showCellPicture(row, c, m_flg->textMatrix(row, ci));
  }
}

// ---- deleting ------------------------------------------------------------------------------
bool FlgEdit::DeleteRow() {
  // Returns true only when the row left the grid. For a resultset the status is set to delete,
  // ForceUpdate may veto, and an optional confirmation follows. The noted status comes back if
  // nothing is deleted.
  bool result = false;
  if (Editing()) HideEditor();
  if (m_flg->row() <= 0) return false;
  m_programMove = true;
  // More than one data row: the current row is removed. The last data row: the grid shrinks to its
  // header row instead.
  auto removeGridRow = [this] {
    if (m_flg->rows() > 2)
      m_flg->removeItem(m_flg->row());
    else
      m_flg->setRows(1);
  };
  if (m_inputType == itResultset) {
    const int noted = RowStatus();
    setRowStatus(usDelete);
    bool enable = true;
    int typ = usDelete;
    emit ForceUpdate(&enable, &typ);
    RestoreFocus();
    bool go = enable;
    if (go && m_warnDel) {
      // m_error is 1 only while the confirmation is shown.
      m_error = 1;
      const int answer = EditMsgBox(QStringLiteral("Opravdu zrušit řádek ?"), 36);
      m_error = 0;
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      go = answer == ui::vbYes;
    }
    if (!go) {
      setRowStatus(noted);
    } else {
      bool deleted = false;
      {
        FlgReadyGuard ready(this);
        try {
          moveToRowRecord(m_flg->row());
          // A modified record still in edit mode has its edits cancelled before it is deleted.
          if (m_rs->Status() & db::adRecModified && m_rs->EditMode() != db::adEditNone) m_rs->CancelUpdate();
          if (!atEnd(*m_rs)) {
            // A new record is deleted locally only. Without batch save, an existing record must
            // pass Resync, then it is deleted and sent at once; if Resync finds a difference, it
            // is reported as changed instead. With batch save, the deletion waits for BatchSave.
            if (m_rs->Status() & db::adRecNew) {
              m_rs->Delete(db::adAffectCurrent);
              deleted = true;
            } else if (!m_enableBatchSave) {
              if (Resync()) {
                m_rs->Delete(db::adAffectCurrent);
                m_rs->UpdateBatch(db::adAffectCurrent);
                deleted = true;
              } else {
                ShowChangedByOtherUser();
              }
            } else {
              m_rs->Delete(db::adAffectCurrent);
              deleted = true;
            }
          }
        } catch (const std::exception& e) {
          qCWarning(lcGrid) << "deleting the row failed:" << vb::describe(e);
          ShowDataError(QString::fromUtf8(e.what()));
          deleted = false;
        }
      }
      if (!deleted) {
        // A deletion given up leaves the row as it was, its status included.
        setRowStatus(noted);
      } else {
        // With batch save, the deletion still has to be sent.
        if (m_enableBatchSave) m_pending = true;
        emit LeaveCell();
        int t = usDelete;
        QString name;
        emit EditChange(&t, &name);
        {
          FlgReadyGuard ready(this);
          removeGridRow();
        }
        PositionToRow(m_flg->row(), FirstWritableCol());
        setRowStatus(usNone);
        int u = usDelete;
        emit Updated(&u);
        emit EnterCell();
        emit RowChange();
        result = true;
      }
    }
  } else {
    // Other sources only ask when m_warnDel is set, then remove the grid row, with no ForceUpdate
    // or Updated.
    bool go = true;
    if (m_warnDel) go = EditMsgBox(QStringLiteral("Opravdu zrušit řádek ?"), 36) == ui::vbYes;
    if (go) {
      emit LeaveCell();
      int t = usDelete;
      QString name;
      emit EditChange(&t, &name);
      {
        FlgReadyGuard ready(this);
        removeGridRow();
      }
      PositionToRow(m_flg->row(), FirstWritableCol());
      setRowStatus(usNone);
      emit EnterCell();
      emit RowChange();
      result = true;
    }
  }
  if (m_autoWidth) RequestAutoResize();
  if (m_hasFocus) {
    m_flg->setFocus();
    UpdateButtons();
  }
  return result;
}

// Removes the current grid row. For a resultset, the record is deleted only if the current record
// carries the row's bookmark, and without batch save it is sent at once. Recordset failures are
// logged, and the grid row goes anyway.
void FlgEdit::DiscardNewRow() {
  if (Editing()) HideEditor();
  if (m_flg->row() <= 0) return;
  if (m_inputType == itResultset) {
    FlgReadyGuard ready(this);
    try {
      moveToRowRecord(m_flg->row());
      if (m_rs->EditMode() != db::adEditNone) m_rs->CancelUpdate();
      if (!atEnd(*m_rs) && m_flg->bookmark(m_flg->row()) == m_rs->Bookmark()) {
        m_rs->Delete(db::adAffectCurrent);
        if (!m_enableBatchSave) m_rs->UpdateBatch(db::adAffectCurrent);
      }
    } catch (const std::exception& e) {
      qCWarning(lcGrid) << "dropping the new record:" << vb::describe(e);
    }
  }
  {
    FlgReadyGuard ready(this);
    if (m_flg->rows() > 2)
      m_flg->removeItem(m_flg->row());
    else
      m_flg->setRows(1);
  }
  PositionToRow(m_flg->row(), FirstWritableCol());
  setRowStatus(usNone);
}

// Does nothing unless the grid has focus. For a resultset, an added row is removed, an updated row
// redisplayed, and the status reset. Other sources only close the editor.
void FlgEdit::CancelEdit() {
  if (!m_hasFocus) return;
  if (Editing()) HideEditor();
  if (Cols() > 0 && m_inputType == itResultset) {
    if (RowStatus() == usAdd) {
      FlgReadyGuard ready(this);
      if (m_flg->rows() > 2)
        m_flg->removeItem(m_flg->row());
      else
        m_flg->setRows(1);
    } else if (RowStatus() == usUpdate) {
      RedisplayRow(0);
    }
    setRowStatus(usNone);
  }
  if (m_flg->isVisible() && m_hasFocus) m_flg->setFocus();
}

void FlgEdit::AbandonEdit() {
  // An added row is dropped with its record.
  if (Editing()) HideEditor();
  if (Cols() > 0 && RowStatus() == usAdd) DiscardNewRow();
  // The grid counts as left and checked: the focus going elsewhere as the window closes
  // asks nothing about rows nobody is going to save.
  m_hasFocus = false;
  m_validated = true;
}

// ---- sending -------------------------------------------------------------------------------
bool FlgEdit::BatchSave() {
  // Cancels any open edit, then walks every record from the first and sends each one whose status
  // is not unmodified. A status that still has mask bits after sending is raised as a conflict.
  // The first failure puts the cursor on that record's row, shows the error and returns false with
  // pending unchanged. A full pass ends with a batch update of all records and clears pending.
  FlgReadyGuard ready(this);
  if (m_inputType != itResultset) return false;
  CancelEdit();
  m_rs->MoveFirst();
  while (!m_rs->isEOF()) {
    if (m_rs->Status() != db::adRecUnmodified) {
      try {
        m_rs->UpdateBatch(db::adAffectCurrent);
        if (m_rs->Status() & 0x40C00)
          vb::raise(db::errRowConflict, QStringLiteral("FlgEdit"),
                    QStringLiteral("Záznam je zaktualizován jiným uživatelem !"));
      } catch (const std::exception& e) {
        qCWarning(lcGrid) << "sending a record failed:" << vb::describe(e);
        if (isHidden()) show();
        // The failing record's own row, whatever the order of the grid.
        int row = 1;
        try {
          row = BookmarkToRow(m_rs->Bookmark());
        } catch (const std::exception& e2) {
          qCWarning(lcGrid) << "row of the failing record:" << vb::describe(e2);
        }
        m_ready = true;
        PositionToRow(row, FirstWritableCol());
        ShowDataError(QString::fromUtf8(e.what()));
        if (isVisible()) m_flg->setFocus();
        return false;
      }
    }
    m_rs->MoveNext();
  }
  m_rs->UpdateBatch(db::adAffectAll);
  m_pending = false;
  return true;
}

// Returns true when the record still exists and each field's original value equals its database
// value. It raises under batch save, and returns false for another source, the header row, a new
// record or a failed reload.
bool FlgEdit::Resync(long) {
  if (m_enableBatchSave)
    vb::raise(kGridError, QStringLiteral("FlgEdit"), QStringLiteral("Resync nelze při povoleném BatchSave"));
  if (m_inputType != itResultset) return false;
  if (Editing()) HideEditor();
  if (m_flg->row() < 1 || (m_rs->Status() & db::adRecNew)) return false;
  try {
    m_rs->Resync(db::adAffectCurrent, db::adResyncUnderlyingValues);
  } catch (const std::exception& e) {
    qCWarning(lcGrid) << "resynchronising the record:" << vb::describe(e);
    return false;
  }
  bool result = !(m_rs->Status() & db::adRecDBDeleted);
  for (int i = 0; i < m_rs->fieldCount() && result; ++i) {
    const db::Field f = m_rs->field(i);
    const vb::Variant orig = f.OriginalValue();
    // Arrays are skipped. A varchar whose original is Empty and whose database value is blank or
    // Null counts as unchanged.
    if (orig.isArray()) continue;
    const vb::Variant now = f.UnderlyingValue();
    if (f.Type() == db::adVarChar && orig.isEmpty() && vb::Trim(now.isNull() ? QString() : now.toString()).isEmpty())
      continue;
    if (!sameValue(orig, now)) result = false;
  }
  // A differing row is redisplayed unless it is in update status.
  if (!result && RowStatus() != usUpdate) RedisplayRow(2);
  return result;
}

// ---- messages ----------------------------------------------------------------------------
// Before a data error is shown, whatever the host's transaction wrote is undone. The
// transaction belongs to the host (its TransactionGuard), not to the grid, so the grid ends it
// by hand; the host's guard then finds its level rolled back underneath and leaves it alone.
void FlgEdit::rollbackHostTransaction() {
  // Every nested level is rolled back until the connection's level reaches 0; a failure is only
  // logged.
  if (m_inputType != itResultset || !m_rs) return;
  try {
    if (auto conn = m_rs->ActiveConnection()) {
      while (conn->transactionLevel() > 0) conn->RollbackTrans();
    }
  } catch (const std::exception& e) {
    qCWarning(lcGrid) << "rolling back the host's transaction:" << vb::describe(e);
  }
}

// Collects the connection's error descriptions, one per line. An error with the command number
// stops the collection and switches to the duplicate message, which lists the key columns' titles.
// With no errors collected, the given context is shown.
void FlgEdit::ShowDataError(const QString& context) {
  QString msg;
  bool duplicate = false;
  if (m_rs && m_rs->ActiveConnection()) {
    for (const db::DbErrorInfo& e : m_rs->ActiveConnection()->Errors()) {
      if (e.number == db::errDbCommand) {
        duplicate = true;
        break;
      }
      msg += e.description + QStringLiteral("\r\n");
    }
  }
  if (!duplicate && msg.isEmpty()) msg = context + QStringLiteral("\r\n");
  m_error = 1;
  // The transaction is rolled back whether or not the message can be shown.
  rollbackHostTransaction();
  if (!duplicate) {
    EditMsgBox(msg, 16);
    return;
  }
  msg = QStringLiteral("Tento zaznam již existuje !\r\nDuplicitní údaje v položce ");
  for (int i = 0; i < Cols(); ++i) {
    FlgEColumn* c = m_cols->Item(i);
    if (c->Virtual() || !c->DataField()) continue;
    if (c->DataField()->info().keyColumn) msg += vb::Trim(c->Title()) + QStringLiteral(",");
  }
  // Removes the trailing comma, or the fixed text's last space when there is no key column.
  msg.chop(1);
  msg += QStringLiteral(".");
  EditMsgBox(msg, 48);
}

// Called from UpdateRow and DeleteRow.
void FlgEdit::ShowChangedByOtherUser() { EditMsgBox(QStringLiteral("Záznam je zaktualizován jiným uživatelem !"), 48); }

}  // namespace tamb
