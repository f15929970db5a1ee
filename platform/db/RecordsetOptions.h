#pragma once
// How a recordset is opened: its cursor type, lock type and cursor location, by name.
//
//   conn->OpenRecordset(sql, db::CursorType::Static, db::LockType::BatchOptimistic);
//
// The numbers are ADO's, so that a value read from old code or a setting keeps its meaning.

namespace db {

// Every recordset can move both ways and sees the rows of its opening: the cursor type is
// kept for the caller and changes nothing.
enum class CursorType : int { ForwardOnly = 0, Keyset = 1, Dynamic = 2, Static = 3 };

enum class LockType : int {
  ReadOnly = 1,         // no changes
  Pessimistic = 2,      // each Update and Delete sent at once; the result's table held open until Close
  Optimistic = 3,       // each Update and Delete sent at once
  BatchOptimistic = 4,  // changes pending until UpdateBatch
};

// Rows are always held on the client; kept for the caller.
enum class CursorLocation : int { Server = 2, Client = 3 };

}  // namespace db
