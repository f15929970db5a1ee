#pragma once
// A page of a snapshot as it travels from the central server to a workstation: the rows of
// one table in a compact binary form, written straight from the statement that reads them
// and bound straight from the message's bytes into the statement that writes them.
//
// After the message's head (platform/net/LinkProtocol.h: magic and seq), little-endian:
//   u8   flags (PageFirst: the first page of its table)
//   u16  length, then the table's name (UTF-8)
//   u16  number of columns, each a u16 length and the column's name (UTF-8)
//   u32  number of rows, then row after row, column after column, one value each:
//        u8 tag: 0 null, 1 whole number (8 bytes), 2 number (8 bytes, IEEE double),
//                3 text (u32 length, then that many bytes of UTF-8)
// Nothing may follow the last row.
//
// A page that arrives is checked (CheckPage) against this program's schema before any of
// it reaches SQL, as a block is (LinkRows.h): the table one the exchange writes and the one
// due, every column one of that table's and none twice, the required columns there, every
// value of its column's type and width, texts valid UTF-8, the lengths inside the message.

#include "platform/db/JetType.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct sqlite3_stmt;

namespace db {
class DbConnection;
}

namespace izorv::schema {
struct ColumnDef;
}

namespace izorv::linkrows {

inline constexpr uint8_t PageFirst = 1;

// Writes a page from the rows of a statement.
class PageWriter {
 public:
  // Starts the message: head, flags, table, columns.
  PageWriter(qint64 seq, uint8_t flags, const QString& table, const QStringList& columns);
  // Appends the statement's current row, its columns from firstColumn on (one per column
  // named at the start).
  void addRow(sqlite3_stmt* stmt, int firstColumn = 0);
  int rows() const { return m_rows; }
  // The message's size so far.
  qsizetype bytes() const { return m_used; }
  // The whole message (the writer is spent).
  QByteArray take();

 private:
  char* grow(size_t bytes);
  QByteArray m_out;
  qsizetype m_used = 0;
  qsizetype m_rowCountAt = 0;
  int m_columns = 0;
  int m_rows = 0;
};

// A page read from a message. The message's bytes must outlive it: texts are bound
// straight from them.
class Page {
 public:
  // Reads the head, the table and the columns; false with the fault (for the log) when the
  // message is no page. The rows are read by CheckPage.
  bool parse(const QByteArray& message, QString* fault);

  qint64 seq() const { return m_seq; }
  uint8_t flags() const { return m_flags; }
  const QString& table() const { return m_table; }
  const QStringList& columns() const { return m_columns; }
  uint32_t rowCount() const { return m_rowCount; }
  bool checked() const { return m_checked; }

 private:
  friend QString CheckPage(Page& page, const QString& expectedTable);
  friend class PageInserter;
  const char* m_data = nullptr;
  size_t m_size = 0;
  size_t m_rowsAt = 0;
  qint64 m_seq = 0;
  uint8_t m_flags = 0;
  QString m_table;
  QStringList m_columns;
  uint32_t m_rowCount = 0;
  QList<const schema::ColumnDef*> m_defs;
  bool m_checked = false;
};

// Checks a parsed page: an empty text when it may be written, else what is wrong.
// expectedTable, when given, is the only table allowed.
QString CheckPage(Page& page, const QString& expectedTable = QString());

// Writes checked pages into the data file, one prepared statement for as long as the pages
// are of one table with the same columns. Raises on a database error and on a page that
// was not checked.
class PageInserter {
 public:
  explicit PageInserter(db::DbConnection& conn) : m_conn(conn) {}
  ~PageInserter();
  PageInserter(const PageInserter&) = delete;
  PageInserter& operator=(const PageInserter&) = delete;

  void insert(const Page& page);

 private:
  db::DbConnection& m_conn;
  sqlite3_stmt* m_stmt = nullptr;
  QString m_table;
  QStringList m_columns;
};

// One value as it travels, in either form (a page's or a block's): what the check of a
// column looks at.
struct RawValue {
  enum Kind : uint8_t { Null = 0, Whole = 1, Real = 2, Text = 3, YesNo = 4 };
  uint8_t kind = Null;  // on a page, the value's tag (a yes/no comes as a whole number there)
  int64_t whole = 0;    // Whole, and YesNo as 0 or 1
  double real = 0;
  const char* text = nullptr;  // UTF-8, not terminated
  uint32_t bytes = 0;
};

// What is wrong with a value for its column (for the log); nullptr when nothing. The rules
// of every row that arrives: texts valid UTF-8 within the column's width in characters
// (MaxMemoChars at most), dates real days of the years 100–9999 as ISO text, whole numbers
// within the column's range, amounts finite (and within the currency's range), Null only
// where the column allows it, yes/no only in a yes/no column, no binary values.
const char* ValueFault(const schema::ColumnDef& col, const RawValue& v);

// The number of characters of valid UTF-8 text; -1 when the bytes are no valid UTF-8
// (overlong forms, surrogates, code points above U+10FFFF, cut sequences).
qsizetype Utf8Chars(const char* text, size_t bytes);

}  // namespace izorv::linkrows
