/*
 * Builds the compact row blocks the rowset holds, moves values between them and SQLite statements,
 * and keeps the rowset's visible count and its record of rows sent inside transactions.
 * fromStatement, nulls and with all go through fromStored, which lays out the block; copy
 * duplicates it byte for byte. markSent remembers each row sent inside a transaction under that
 * transaction's level, registering one transaction listener per rowset. transactionEnded then
 * hands those records to the enclosing level on commit or restores them through giveBack on
 * rollback. setRow and giveBack adjust visibleCount by the change in a row's visibility.
 */
#include "platform/db/RowStore.h"

#include <sqlite3.h>
#include <cstdlib>
#include <new>

namespace db {

namespace store {

int Stored::bind(sqlite3_stmt* st, int param) const {
  switch (kind) {
    case kInt:
      return sqlite3_bind_int64(st, param, bits);
    case kReal:
      return sqlite3_bind_double(st, param, realValue());
    case kText:
      // SQLITE_TRANSIENT makes SQLite copy the bytes, because a Stored points into a RowData or
      // Cell that may change or be freed before the statement runs.
      return sqlite3_bind_text(st, param, bytes, static_cast<int>(length), SQLITE_TRANSIENT);
    case kBlob:
      return sqlite3_bind_blob(st, param, bytes, static_cast<int>(length), SQLITE_TRANSIENT);
    default:
      return sqlite3_bind_null(st, param);
  }
}

void RowData::allocate(int n, uint64_t payloadBytes) {
  // Offsets occupy the low 29 bits of an entry, so a payload beyond kOffsetMask bytes could not be
  // addressed and is refused as bad_alloc.
  if (payloadBytes > kOffsetMask) throw std::bad_alloc();
  // The block is a count word, n + 1 entries, then the payload. For example, n = 3 with 20 payload
  // bytes takes 4 × 5 + 20 = 40 bytes.
  m_p = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (2 + n) + payloadBytes));
  if (!m_p) throw std::bad_alloc();
  m_p[0] = static_cast<uint32_t>(n);
}

RowData RowData::fromStored(const Stored* values, int n) {
  uint64_t total = 0;
  for (int c = 0; c < n; ++c) total += values[c].size();
  RowData r;
  r.allocate(n, total);
  char* payload = r.payload();
  uint32_t off = 0;
  for (int c = 0; c < n; ++c) {
    const Stored& v = values[c];
    // The kind occupies the top three bits and the offset the rest. Example: int, text "ab", Null
    // give entries 1<<29 | 0, 3<<29 | 8, 0<<29 | 10, with an end offset of 10.
    r.m_p[1 + c] = (static_cast<uint32_t>(v.kind) << 29) | off;
    if (v.isNumber())
      std::memcpy(payload + off, &v.bits, 8);
    else if (v.length)
      std::memcpy(payload + off, v.bytes, v.length);
    off += v.size();
  }
  // The end offset lets length(i) be the next offset minus this one, for the last value as well.
  r.m_p[1 + n] = off;
  return r;
}

Stored columnValue(sqlite3_stmt* st, int c) {
  switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
      return Stored::integer(sqlite3_column_int64(st, c));
    case SQLITE_FLOAT:
      return Stored::real(sqlite3_column_double(st, c));
    case SQLITE_TEXT: {
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      // The pointer is SQLite's own buffer, valid only until the statement steps or is reset;
      // fromStored copies it.
      return {kText, static_cast<uint32_t>(sqlite3_column_bytes(st, c)), p, 0};
    }
    case SQLITE_BLOB: {
      const char* p = static_cast<const char*>(sqlite3_column_blob(st, c));
      return {kBlob, static_cast<uint32_t>(sqlite3_column_bytes(st, c)), p, 0};
    }
    default:
      return {};
  }
}

RowData RowData::fromStatement(sqlite3_stmt* st, int n, std::vector<Stored>& scratch) {
  scratch.resize(n);
  for (int c = 0; c < n; ++c) scratch[c] = columnValue(st, c);
  return fromStored(scratch.data(), n);
}

RowData RowData::nulls(int n) {
  const std::vector<Stored> none(n);
  return fromStored(none.data(), n);
}

RowData RowData::with(const std::vector<std::pair<int, Cell>>& changes) const {
  const int n = count();
  // Rows of up to 64 columns (nearly all) are put together on the stack.
  Stored onStack[64];
  // The heap vector is allocated only for rows of more than 64 columns.
  std::vector<Stored> onHeap(n > 64 ? n : 0);
  Stored* values = n > 64 ? onHeap.data() : onStack;
  for (int c = 0; c < n; ++c) values[c] = at(c);
  // When a field appears twice in changes, the later value wins.
  for (const auto& [index, cell] : changes) values[index] = cell.stored();
  return fromStored(values, n);
}

RowData RowData::copy() const {
  RowData r;
  const size_t bytes = byteSize();
  r.m_p = static_cast<uint32_t*>(std::malloc(bytes));
  if (!r.m_p) throw std::bad_alloc();
  std::memcpy(r.m_p, m_p, bytes);
  return r;
}

Row Row::copy() const {
  Row r;
  r.values = values.copy();
  if (original) r.original = std::make_unique<RowData>(original->copy());
  if (underlying) r.underlying = std::make_unique<RowData>(underlying->copy());
  r.status = status;
  r.removed = removed;
  return r;
}

}  // namespace store

using store::Row;
using store::RowData;

RowSet::~RowSet() {
  if (listenerId && conn) conn->removeTransactionListener(listenerId);
}

void RowSet::setRow(int index, Row&& row) {
  const bool before = rows[index].visible();
  rows[index] = std::move(row);
  // The count moves by the change in visibility. Example: a visible row replaced by a deleted one
  // subtracts 1.
  visibleCount += (rows[index].visible() ? 1 : 0) - (before ? 1 : 0);
}

void RowSet::markSent(int index, int statusBefore, int level, int generatedKey) {
  Row& r = rows[index];
  SentRow sent;
  sent.index = index;
  sent.status = statusBefore;
  sent.original = std::move(r.original);
  sent.underlying = std::move(r.underlying);
  sent.generatedKey = generatedKey;
  // A sent deletion leaves the rowset. Other rows become unmodified but keep their values.
  if (statusBefore & adRecDeleted)
    r.removed = true;
  else
    r.status = adRecUnmodified;
  // At level 0 no transaction can roll the send back, so nothing is remembered.
  if (level <= 0) return;
  // The listener is added once and removed in the destructor.
  if (!listenerId) {
    listenerId = conn->addTransactionListener([this](TransactionEnd end, int lvl) { transactionEnded(end, lvl); });
  }
  provisional[level].push_back(std::move(sent));
}

void RowSet::giveBack(SentRow&& sent) {
  Row& r = rows[sent.index];
  const bool before = r.visible();
  // A record changed again after its send keeps that change on top of its pending state.
  const bool changedSince = !r.removed && (r.status & adRecModified);
  if (sent.original) r.original = std::move(sent.original);
  r.underlying = std::move(sent.underlying);
  r.removed = false;
  r.status = sent.status;
  // The modified flag is restored only for records whose send was an update.
  if (changedSince && !(sent.status & (adRecNew | adRecDeleted))) r.status |= adRecModified;
  // A key number given by the database no longer exists after the rollback, so the field goes back
  // to Null.
  if (sent.generatedKey >= 0) r.values = r.values.with({{sent.generatedKey, store::Cell::null()}});
  visibleCount += (r.visible() ? 1 : 0) - (before ? 1 : 0);
}

void RowSet::transactionEnded(TransactionEnd end, int level) {
  if (end == TransactionEnd::Commit) {
    auto it = provisional.find(level);
    if (it == provisional.end()) return;
    std::vector<SentRow> done = std::move(it->second);
    provisional.erase(it);
    // A commit at level 1 makes the records final and forgets them. Deeper levels pass them to the
    // enclosing level.
    if (level > 1) {
      // The work now belongs to the enclosing level; a record sent there earlier keeps
      // its older state, given back after this one.
      auto& outer = provisional[level - 1];
      for (auto& sent : done) outer.push_back(std::move(sent));
    }
    return;
  }
  // Rollback: newest first, so that each row ends in its oldest remembered state.
  for (auto it = provisional.rbegin(); it != provisional.rend() && it->first >= level; ++it) {
    for (auto e = it->second.rbegin(); e != it->second.rend(); ++e) giveBack(std::move(*e));
  }
  provisional.erase(provisional.lower_bound(level), provisional.end());
}

}  // namespace db
