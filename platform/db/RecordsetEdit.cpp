// The edit buffer: reading and assigning the current record's fields, AddNew, Update,
// CancelUpdate and Delete.

#include "platform/db/Recordset.h"

#include "platform/db/RowStore.h"
#include "platform/vbrt/RuntimeError.h"

namespace db {

using store::Row;
using store::RowData;

namespace {

const QString kSource = recordsetErrorSource();

}  // namespace

void Recordset::finishEdit() {
  // Does nothing without an edit. Otherwise the buffer is applied to its row, and under any lock
  // type but BatchOptimistic the current record is sent at once; BatchOptimistic leaves it pending
  // for UpdateBatch.
  if (!m_edit) return;
  commitEdit();
  if (m_lockType != db::LockType::BatchOptimistic) sendRows(adAffectCurrent);
}

vb::Variant Recordset::fieldValue(int index, ValueSource source) const {
  const int row = currentIndex();
  const Row& r = m_set->rows[row];
  if (r.removed) vb::raise(errNoCurrentRecord, kSource, QStringLiteral("Aktuální záznam byl odstraněn."));
  const FieldInfo& f = m_set->fields.at(index);
  switch (source) {
    // Current reads an assigned but uncommitted value from the edit buffer first, so a read right
    // after an assignment sees the new value before Update; Original and Underlying ignore the
    // buffer.
    case ValueSource::Current:
      if (m_edit && m_edit->row == row)
        if (const store::Cell* assigned = m_edit->changed(index)) return store::decode(f, assigned->stored());
      return store::decode(f, r.values.at(index));
    case ValueSource::Original:
      return store::decode(f, r.originalData().at(index));
    case ValueSource::Underlying:
      return store::decode(f, r.underlyingData().at(index));
  }
  return vb::Variant::Null();
}

bool Recordset::currentText(int index, std::string_view& utf8) const {
  const int row = currentIndex();
  const Row& r = m_set->rows[row];
  if (r.removed) vb::raise(errNoCurrentRecord, kSource, QStringLiteral("Aktuální záznam byl odstraněn."));
  const FieldInfo& f = m_set->fields.at(index);
  // Exactly the values that fieldValue gives as the text of their bytes.
  if (f.declared && f.jet.type != JetType::Text && f.jet.type != JetType::Memo) return false;
  const store::Cell* assigned = m_edit && m_edit->row == row ? m_edit->changed(index) : nullptr;
  const store::Stored v = assigned ? assigned->stored() : r.values.at(index);
  if (v.kind != store::kText && !(v.kind == store::kBlob && f.declared)) return false;
  utf8 = std::string_view(v.bytes ? v.bytes : "", v.length);
  return true;
}

void Recordset::setFieldValue(int index, const vb::Variant& value) {
  const int row = currentIndex();
  requireWritable();
  Row& r = m_set->rows[row];
  if (r.removed || (r.status & adRecDeleted))
    vb::raise(errNoCurrentRecord, kSource, QStringLiteral("Aktuální záznam byl odstraněn."));
  const FieldInfo& f = m_set->fields.at(index);
  store::Cell cell;
  // The value is encoded and checked before the edit buffer is touched, so a refused value leaves
  // any open edit as it was.
  switch (store::encode(f, value, cell)) {
    case store::Refusal::None:
      break;
    case store::Refusal::Conversion:
      raise(errDbFailed, QStringLiteral("Hodnotu nelze převést na typ položky '%1'.").arg(f.name));
    case store::Refusal::Width:
      raise(errDbFailed,
            QStringLiteral("Text je delší, než dovoluje položka '%1' (nejvýše %2 znaků).").arg(f.name).arg(f.jet.size));
  }
  // Assigning on a different row than the one being edited finishes that edit first, which under a
  // non-batch lock type sends it.
  if (m_edit && m_edit->row != row) finishEdit();
  if (!m_edit) {
    m_edit = std::make_unique<EditBuffer>();
    m_edit->row = row;
  }
  m_edit->assign(index, std::move(cell));
}

int Recordset::EditMode() const {
  requireOpen();
  if (!m_edit) return adEditNone;
  return m_edit->adding ? adEditAdd : adEditInProgress;
}

int Recordset::Status() const {
  const int row = currentIndex();
  const Row& r = m_set->rows[row];
  if (r.removed) return adRecDeleted;
  // While an existing row has an open edit it reports modified without the unmodified bit, so a
  // stored 8 reads as 2; new rows keep their status, and removed rows read as 4.
  if (m_edit && m_edit->row == row && !(r.status & adRecNew)) return (r.status & ~adRecUnmodified) | adRecModified;
  return r.status;
}

void Recordset::commitEdit() {
  if (!m_edit) return;
  std::unique_ptr<EditBuffer> edit = std::move(m_edit);
  Row& r = m_set->rows[edit->row];
  // edited is built before r.values is moved into original, because with() reads the current
  // values.
  RowData edited = r.values.with(edit->changes);
  if (!(r.status & adRecNew)) {
    // Only the first committed edit saves original, so later edits keep comparing against the
    // values as read; new rows keep their all-Null original and status 1.
    if (!r.original) r.original = std::make_unique<RowData>(std::move(r.values));
    r.status = (r.status & ~adRecUnmodified) | adRecModified;
  }
  r.values = std::move(edited);
}

void Recordset::AddNew() {
  requireOpen();
  requireWritable();
  finishEdit();
  const int n = static_cast<int>(m_set->fields.size());
  Row row;
  row.values = RowData::nulls(n);
  row.original = std::make_unique<RowData>(RowData::nulls(n));
  row.status = adRecNew;
  m_set->rows.push_back(std::move(row));
  m_set->visibleCount += 1;
  auto edit = std::make_unique<EditBuffer>();
  edit->row = static_cast<int>(m_set->rows.size()) - 1;
  edit->adding = true;
  // The earlier position is kept so that CancelUpdate can return to it; -1 stands for BOF or EOF.
  edit->previousPos = (m_bof || m_eof) ? -1 : m_pos;
  m_pos = edit->row;
  m_bof = m_eof = false;
  m_edit = std::move(edit);
}

void Recordset::Update() {
  requireOpen();
  finishEdit();
}

void Recordset::CancelUpdate() {
  requireOpen();
  if (!m_edit) return;
  std::unique_ptr<EditBuffer> edit = std::move(m_edit);
  // Cancelling an edit of an existing row only discards the buffer; a cancelled AddNew row stays
  // in the vector, marked removed.
  if (!edit->adding) return;
  Row& r = m_set->rows[edit->row];
  r.removed = true;
  m_set->visibleCount -= 1;
  // Returns to the remembered row when it is still visible, and otherwise to the first visible
  // row.
  if (edit->previousPos >= 0 && m_set->rows[edit->previousPos].visible())
    moveTo(edit->previousPos);
  else
    moveTo(nextVisible(0, 1));
}

void Recordset::Delete(int affectRecords) {
  if (affectRecords != adAffectCurrent)
    vb::raise(vb::errInvalidProcedureCall, kSource, QStringLiteral("Mazat lze jen aktuální záznam."));
  const int row = currentIndex();
  requireWritable();
  // An edit of the row being deleted is discarded unsent; an edit of another row is finished, and
  // perhaps sent, first.
  if (m_edit && m_edit->row == row)
    m_edit.reset();
  else
    finishEdit();
  Row& r = m_set->rows[row];
  // Deleting a row that is already deleted or removed does nothing.
  if (r.removed || (r.status & adRecDeleted)) return;
  if (r.status & adRecNew) {
    r.removed = true;  // never sent: nothing to tell the database
    m_set->visibleCount -= 1;
    return;
  }
  // Status becomes exactly 4, dropping any modified bit; under a non-batch lock type the deletion
  // is sent at once.
  r.status = adRecDeleted;
  m_set->visibleCount -= 1;
  if (m_lockType != db::LockType::BatchOptimistic) sendRows(adAffectCurrent);
}

}  // namespace db
