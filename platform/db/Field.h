#pragma once
// One column of an open recordset: its name, ADO type code, size, attributes and key
// properties, and the current record's value in it.
//
// A Field is a small handle (recordset and column number); it stays usable as long as its
// recordset exists and reads whatever record is current at the moment of the call.
//
// Values come back as runtime values by the column's declared type: DATETIME text as a
// Date, BIT as a Boolean, MONEY as a Currency, INTEGER/SMALLINT/TINYINT as Long/Integer/
// Byte, REAL/DOUBLE as Single/Double, text as String, NULL as Null. A column without a
// declared type (an expression) reports and returns what its values are stored as.
// Assigning a value converts it to the column's type (Empty becomes Null); a value that
// cannot be converted, or a text longer than the column, is refused with errDbFailed.

#include "platform/db/JetType.h"
#include "platform/vbrt/Variant.h"

#include <QString>

namespace db {

class Recordset;

// ADO field attribute bits that the columns report.
enum FieldAttribute : long {
  adFldUpdatable = 0x4,         // a column of the table that the recordset writes
  adFldUnknownUpdatable = 0x8,  // a column of another table of the result
  adFldIsNullable = 0x20,       // the column accepts Null
};

// What a recordset knows about one column of its result (shared by its clones).
struct FieldInfo {
  QString name;           // the name the statement gives the column (its alias or its name)
  int type = adVarChar;   // ADO type code
  int definedSize = 255;  // ADO size; 0 for Memo and BLOB (no limit)
  long attributes = 0;
  bool declared = false;  // true: jet holds the declared column type
  JetColumnType jet;
  QString baseTable;  // empty for an expression
  QString baseColumn;
  bool keyColumn = false;   // part of its base table's primary key
  bool autoNumber = false;  // the table's row number: a new row left without it is numbered
  bool sendable = false;    // a column of the table that UpdateBatch writes
};

class Field {
 public:
  Field(Recordset* recordset, int index) : m_rs(recordset), m_index(index) {}

  int index() const { return m_index; }
  const FieldInfo& info() const;

  QString Name() const { return info().name; }
  int Type() const { return info().type; }
  long DefinedSize() const { return info().definedSize; }
  long Attributes() const { return info().attributes; }

  // The current record's value (the edit buffer's while an edit is open).
  vb::Variant Value() const;
  // Assigns into the edit buffer (starting an edit of an existing record).
  void setValue(const vb::Variant& value) const;
  // The value as last read from or written to the database.
  vb::Variant OriginalValue() const;
  // The database value as last fetched (after Resync or a refused send).
  vb::Variant UnderlyingValue() const;

  // "KEYCOLUMN", "ISAUTOINCREMENT" (Boolean), "BASETABLENAME", "BASECOLUMNNAME" (String;
  // Empty for an expression), case-insensitive. Any other name raises 3265 (item not found).
  vb::Variant Properties(const QString& name) const;

 private:
  Recordset* m_rs;
  int m_index;
};

}  // namespace db
