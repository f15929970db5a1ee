#pragma once
// A recordset: the whole result of one SELECT held in memory, with ADO's client-cursor
// contract (bookmarks, an edit buffer, pending batch changes sent with optimistic checks).
//
// Opening runs the statement to its end and finalises it at once, so that no read stays
// open to block other workstations. Rows are kept compactly in their stored form.
//
// Kinds (RecordsetOptions.h). LockType::BatchOptimistic keeps changes pending until
// UpdateBatch; Pessimistic and Optimistic send each Update and Delete at once; ReadOnly
// refuses changes. Pessimistic also holds the result's table open (DbConnection::holdTable)
// until Close, so that a living session's table cannot be dropped. The cursor type is
// kept and not used: every recordset can move both ways.
//
// Bookmarks are numbers that stay with their record for the life of the rowset: given at
// AddNew, kept across Update, Delete, UpdateBatch and Resync, never reused, valid in every
// clone. Requery reads a new rowset with new bookmarks; clones made before keep the old
// rows.
//
// Status bits: 1 new, 2 modified, 4 deleted (pending), 8 unmodified, 0x800 refused because
// another user changed the record, 0x40000 refused because the record is gone from the
// database. A record deleted and sent leaves the rowset; a new record deleted before it was
// sent is removed at once.
//
// Sending (UpdateBatch). Pending deletions go first, then changes, then new records, each
// in rowset order. A change is sent as UPDATE ... WHERE key = original key AND each
// changed column IS its original value; a deletion as DELETE ... WHERE key AND every
// column of the table IS its original value. When no row is hit the record is read again
// by its key: gone → Status keeps its pending bit and gains 0x40000; still there → 0x800,
// with the database values as UnderlyingValue. The record stays pending either way.
// Conflict rule:
//   - UpdateBatch(adAffectCurrent) never raises for a conflict: it sets the Status and
//     returns; the caller tests Status (8 after a successful send).
//   - UpdateBatch(adAffectAll) sends every pending record, sets each refused record's
//     Status, and then raises errRowConflict when any record was refused.
//   - Database errors (duplicate key errDbCommand, CHECK/NOT NULL errDbIntegrity, busy
//     errDbInUse, ...) raise at once with the connection's Errors filled.
// Transactions: inside an open transaction of the connection, sending is provisional:
// when that transaction (or the savepoint the rows were sent in) is rolled back, every
// record sent inside it gets back its pending Status and its original values, so that a
// retry sends it again. Outside a transaction each UpdateBatch runs in its own
// transaction: all of it is written or none of it (a refused record in adAffectAll rolls
// the whole batch back).
//
// Resync(adAffectCurrent, adResyncAllValues) reads the record again by its key: Value =
// Original = Underlying = the database values, its pending change dropped, Status 8. A
// record gone from the database gets Status 0x40000 and keeps its values (no error); one
// that was deleted here and is gone there leaves the rowset.
// Resync(…, adResyncUnderlyingValues) refreshes only UnderlyingValue.

#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/RecordsetOptions.h"
#include "platform/vbrt/Variant.h"

#include <QString>
#include <memory>
#include <string_view>

namespace db {

class DbConnection;
struct RowSet;

enum CursorTypeEnum : int { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockTypeEnum : int {
  adLockReadOnly = 1,
  adLockPessimistic = 2,
  adLockOptimistic = 3,
  adLockBatchOptimistic = 4,
};
// A recordset's options compare with ADO's numbers, for code that still uses them.
constexpr bool operator==(db::CursorType a, CursorTypeEnum b) { return static_cast<int>(a) == static_cast<int>(b); }
constexpr bool operator==(db::LockType a, LockTypeEnum b) { return static_cast<int>(a) == static_cast<int>(b); }
enum ObjectStateEnum : int { adStateClosed = 0, adStateOpen = 1 };
enum RecordStatusEnum : int {
  adRecOK = 0,
  adRecNew = 0x1,
  adRecModified = 0x2,
  adRecDeleted = 0x4,
  adRecUnmodified = 0x8,
  adRecCantRelease = 0x400,
  adRecConcurrencyViolation = 0x800,
  adRecDBDeleted = 0x40000,
};
enum EditModeEnum : int { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2 };
enum AffectEnum : int { adAffectCurrent = 1, adAffectAll = 3 };
enum ResyncEnum : int { adResyncUnderlyingValues = 1, adResyncAllValues = 2 };
enum CursorOptionEnum : long {
  adHoldRecords = 0x100,
  adMovePrevious = 0x200,
  adBookmark = 0x2000,
  adApproxPosition = 0x4000,
  adUpdateBatch = 0x10000,
  adResync = 0x20000,
  adFind = 0x80000,
  adAddNew = 0x1000400,
  adDelete = 0x1000800,
  adUpdate = 0x1008000,
};

// Errors of the recordset itself (the connection's numbers are in DbError.h).
constexpr long errRowConflict = hresult(0x80040E38u);      // UpdateBatch(adAffectAll) refused records
constexpr long errBadBookmark = hresult(0x80040E0Eu);      // a bookmark of no record
constexpr long errNoCurrentRecord = hresult(0x800A0BCDu);  // BOF/EOF or a deleted record
constexpr long errNotUpdatable = hresult(0x800A0CB3u);     // read-only recordset
constexpr long errItemNotFound = hresult(0x800A0CC1u);     // no field of that name
constexpr long errClosed = hresult(0x800A0E78u);           // operation on a closed recordset

class Fields {
 public:
  explicit Fields(Recordset* rs) : m_rs(rs) {}
  int Count() const;
  Field Item(int index) const;                 // from 0; out of range raises errItemNotFound
  Field Item(const QString& name) const;       // case-insensitive; unknown raises errItemNotFound
  Field Item(const vb::Variant& index) const;  // a number (position) or a text (name)
  Field operator[](int index) const { return Item(index); }
  Field operator[](const QString& name) const { return Item(name); }
  // Position of a field by name (case-insensitive), -1 when there is none.
  int indexOf(const QString& name) const;

 private:
  Recordset* m_rs;
};

class Recordset {
 public:
  // Prefer DbConnection::OpenRecordset / PrepareRecordset.
  Recordset(std::shared_ptr<DbConnection> connection, const QString& source, db::CursorType cursorType,
            db::LockType lockType, db::CursorLocation cursorLocation, long options);
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  // Runs the source. Raises with the connection's Errors filled; the recordset stays
  // closed then.
  void Open();
  // Releases the rows (a clone keeps them) and a held table. Harmless when closed.
  void Close();
  int State() const;

  QString Source() const { return m_source; }
  db::CursorType CursorType() const { return m_cursorType; }
  db::LockType LockType() const { return m_lockType; }
  long MaxRecords() const { return m_maxRecords; }
  // Values bound to the source's ? placeholders at Open and Requery.
  const QList<vb::Variant>& Parameters() const { return m_parameters; }
  void setParameters(const QList<vb::Variant>& values) { m_parameters = values; }
  void setMaxRecords(long n) { m_maxRecords = n; }  // 0 = no limit; takes effect at Open
  std::shared_ptr<DbConnection> ActiveConnection() const { return m_conn; }

  // "Use Bookmarks" is always True; other names raise errItemNotFound.
  vb::Variant Properties(const QString& name) const;
  // True when every capability in options is there (adUpdate: not read-only and the
  // result has one table whose whole key it contains).
  bool Supports(long options) const;

  bool isBOF() const;  // BOF (the C library takes the name EOF as a macro)
  bool isEOF() const;  // EOF
  void MoveFirst();
  void MoveNext();
  void MovePrevious();
  void MoveLast();
  // Moving, Find and setting the bookmark first commit an open edit (as Update does).

  double Bookmark() const;            // the current record's; raises errNoCurrentRecord at BOF/EOF
  void setBookmark(double bookmark);  // also onto a pending-deleted record; unknown raises errBadBookmark
  void setBookmark(const vb::Variant& bookmark);

  // Records not deleted, new ones included.
  long RecordCount() const;

  // Searches forward from the current record for the first whose field equals value
  // (texts compared without regard to case); none → EOF.
  void Find(const QString& fieldName, const vb::Variant& value);

  // A second cursor over the same rows (changes, deletions and bookmarks shared; its own
  // position, on the first record).
  std::shared_ptr<Recordset> Clone();
  // Runs the source again; pending changes are dropped; positioned on the first record.
  void Requery(long options = -1);

  Fields fields() { return Fields(this); }
  Field field(const QString& name) { return Fields(this).Item(name); }
  Field field(int index) { return Fields(this).Item(index); }

  int Status() const;  // of the current record
  int EditMode() const;

  void AddNew();
  void Update();
  void CancelUpdate();
  void Delete(int affectRecords = adAffectCurrent);
  void UpdateBatch(int affectRecords = adAffectAll);
  void Resync(int affectRecords = adAffectAll, int resyncValues = adResyncAllValues);

  // --- for Field and the row store ---
  const FieldInfo& fieldInfo(int index) const;
  int fieldCount() const;
  int fieldIndex(const QString& name) const;  // case-insensitive; -1 when there is none
  enum class ValueSource { Current, Original, Underlying };
  vb::Variant fieldValue(int index, ValueSource source) const;
  // The current value of a field that reads as a text, as it is stored (UTF-8 bytes, valid
  // until the record changes), without making a string of it; false when the value is not
  // a stored text of a text field (Null, a number, a date ...): read it with fieldValue.
  bool currentText(int index, std::string_view& utf8) const;
  void setFieldValue(int index, const vb::Variant& value);

 private:
  struct EditBuffer;

  void requireOpen() const;
  int currentIndex() const;  // row index of the current record, raises at BOF/EOF
  void openInto(std::shared_ptr<RowSet>& out);
  void commitEdit();       // Update, without sending
  void finishEdit();       // Update, and send it when changes are not batched
  void moveTo(int index);  // index -1 = BOF, rows.size() = EOF
  int nextVisible(int from, int step) const;
  [[noreturn]] void raise(long number, const QString& description) const;
  void requireWritable() const;
  void sendRows(int affectRecords);

  std::shared_ptr<DbConnection> m_conn;
  QString m_source;
  QList<vb::Variant> m_parameters;
  db::CursorType m_cursorType;
  db::LockType m_lockType;
  db::CursorLocation m_cursorLocation;
  long m_options;
  long m_maxRecords = 0;

  std::shared_ptr<RowSet> m_set;
  int m_pos = -1;  // row index of the current record
  bool m_bof = true;
  bool m_eof = true;
  std::unique_ptr<EditBuffer> m_edit;
  QString m_heldTable;
};

}  // namespace db
