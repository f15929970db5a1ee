// Moving through the rows, bookmarks and Find.

#include "platform/db/Recordset.h"

#include "platform/db/RowStore.h"
#include "platform/vbrt/RuntimeError.h"

#include <cmath>

namespace db {

namespace {

const QString kSource = recordsetErrorSource();

}  // namespace

// Scans from `from` in steps of `step` (1 or -1) for the first row that is neither removed nor
// deleted. When none is found, a forward scan returns n and a backward scan returns -1, which
// moveTo turns into EOF or BOF. Example: with three rows and row 2 deleted, nextVisible(2, 1)
// returns 3, so the cursor lands on EOF.
int Recordset::nextVisible(int from, int step) const {
  if (!m_set) return -1;
  const int n = static_cast<int>(m_set->rows.size());
  for (int i = from; i >= 0 && i < n; i += step)
    if (m_set->rows[i].visible()) return i;
  return step > 0 ? n : -1;
}

// An empty set (none open, or no visible rows) sets BOF and EOF together, whatever the index. Find
// and the Move methods rely on that double state.
void Recordset::moveTo(int index) {
  const int n = m_set ? static_cast<int>(m_set->rows.size()) : 0;
  const bool empty = !m_set || m_set->visibleCount == 0;
  m_pos = index;
  m_bof = index < 0 || empty;
  m_eof = index >= n || empty;
}

bool Recordset::isBOF() const { return !m_set || m_bof; }
bool Recordset::isEOF() const { return !m_set || m_eof; }

int Recordset::currentIndex() const {
  requireOpen();
  if (m_bof || m_eof || m_pos < 0 || m_pos >= static_cast<int>(m_set->rows.size()))
    vb::raise(errNoCurrentRecord, kSource,
              QStringLiteral("Není aktuální záznam: sada záznamů je na začátku nebo na konci."));
  return m_pos;
}

void Recordset::MoveFirst() {
  requireOpen();
  finishEdit();
  moveTo(nextVisible(0, 1));
}

void Recordset::MoveLast() {
  requireOpen();
  finishEdit();
  moveTo(nextVisible(static_cast<int>(m_set->rows.size()) - 1, -1));
}

void Recordset::MoveNext() {
  requireOpen();
  if (isEOF()) vb::raise(errNoCurrentRecord, kSource, QStringLiteral("Sada záznamů je již na konci."));
  finishEdit();
  // From BOF, m_pos may be -1, so the scan starts at row 0 instead of m_pos + 1.
  moveTo(nextVisible(m_bof ? 0 : m_pos + 1, 1));
}

void Recordset::MovePrevious() {
  requireOpen();
  if (isBOF()) vb::raise(errNoCurrentRecord, kSource, QStringLiteral("Sada záznamů je již na začátku."));
  finishEdit();
  // At EOF, m_pos equals the row count, so the scan starts from the last row.
  moveTo(nextVisible(m_eof ? static_cast<int>(m_set->rows.size()) - 1 : m_pos - 1, -1));
}

// The bookmark is the row index plus one. currentIndex raises first when there is no current
// record.
double Recordset::Bookmark() const { return currentIndex() + 1; }

void Recordset::setBookmark(double bookmark) {
  requireOpen();
  const double whole = std::floor(bookmark);
  const int index = static_cast<int>(whole) - 1;
  // The bookmark must be whole, in range, and name a row not removed. For example, 2.5 floors to
  // 2, differs from itself, and is refused. A row deleted but not yet sent is still accepted.
  if (whole != bookmark || index < 0 || index >= static_cast<int>(m_set->rows.size()) || m_set->rows[index].removed)
    vb::raise(errBadBookmark, kSource, QStringLiteral("Záložka neoznačuje žádný záznam."));
  // An open edit of the same row stays open; only an edit of another row is finished.
  if (m_edit && m_edit->row != index) finishEdit();
  m_pos = index;
  m_bof = m_eof = false;
}

void Recordset::setBookmark(const vb::Variant& bookmark) {
  double b = 0;
  try {
    b = bookmark.toDouble();
  } catch (const vb::RuntimeError&) {
    vb::raise(errBadBookmark, kSource, QStringLiteral("Záložka neoznačuje žádný záznam."));
  }
  setBookmark(b);
}

long Recordset::RecordCount() const {
  requireOpen();
  return m_set->visibleCount;
}

void Recordset::Find(const QString& fieldName, const vb::Variant& value) {
  requireOpen();
  const int col = fields().Item(fieldName).index();
  finishEdit();
  // At EOF but not BOF nothing is searched and the cursor stays. An empty set is both at once, so
  // it falls through to moveTo(n).
  if (isEOF() && !isBOF()) return;
  store::Cell wanted;
  const bool usable = store::encode(m_set->fields[col], value, wanted) == store::Refusal::None;
  const int n = static_cast<int>(m_set->rows.size());
  // The search includes the current row. A value the field cannot encode matches nothing, so the
  // cursor ends at EOF.
  for (int i = m_bof ? 0 : m_pos; usable && i < n; ++i) {
    const store::Row& r = m_set->rows[i];
    if (r.visible() && store::matches(r.values.at(col), wanted)) {
      moveTo(i);
      return;
    }
  }
  moveTo(n);
}

}  // namespace db
