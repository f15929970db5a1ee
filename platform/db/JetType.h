#pragma once
// Column types of the data file. Each column is declared in SQLite with a type name that
// gives the right affinity and names its original type, so that every recordset reports
// the same type codes and sizes whatever statement opened it.
//
//   type        declared as       stored as                    ADO code  DefinedSize
//   Text(n)     VARCHAR(n)        TEXT (width checked)         200       n
//   Memo        LONGTEXT          TEXT                         201       0 (no limit)
//   Long        INTEGER           INTEGER                      3         4
//   Short       SMALLINT          INTEGER                      2         2
//   Byte        TINYINT           INTEGER                      17        1
//   Single      REAL              REAL                         4         4
//   Double      DOUBLE            REAL                         5         8
//   Currency    MONEY             REAL, 4 decimals             6         8
//   Decimal     DECIMAL(p,s)      REAL                         131       16
//   DateTime    DATETIME          TEXT 'YYYY-MM-DD[ HH:MM:SS]' 7         8
//   Bit         BIT               INTEGER 0/1                  11        2
//   Binary      BLOB              BLOB                         205       0

#include <QString>

namespace db {

enum class JetType { Text, Memo, Long, Short, Byte, Single, Double, Currency, Decimal, DateTime, Bit, Binary };

// ADO data type codes.
enum AdoType : int {
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBoolean = 11,
  adUnsignedTinyInt = 17,
  adNumeric = 131,
  adVarChar = 200,
  adLongVarChar = 201,
  adLongVarBinary = 205,
};

struct JetColumnType {
  JetType type = JetType::Text;
  int size = 255;  // width of a Text column; ignored for other types
};

// The declared SQLite type name for a column type ("VARCHAR(50)", "LONGTEXT", ...).
QString declaredTypeName(const JetColumnType& t);

// Reads a declared type name back (case-insensitive); false when it is none of ours.
bool parseDeclaredType(const QString& declared, JetColumnType& out);

int adoTypeCode(JetType t);
int adoDefinedSize(const JetColumnType& t);

}  // namespace db
