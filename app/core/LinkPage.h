#pragma once
// A page of a snapshot as it travels from the central server to a workstation: the rows of
// one table as one JSON text message, written straight from the statement that reads them
// and bound straight from the message's bytes into the statement that writes them.
//
//   {"seq":N,"ok":true,"page":{"first":true,"table":"Zarizeni","columns":["Id","Nazev"],
//    "rows":[[7,"Monitor"],[8,null]]}}
//
// "seq" is the request's, "first" marks the first page of its table; a value is null, a
// whole number (an integer literal), a number (with a fraction or an exponent), a text or,
// for a yes/no column, true or false. The reader is strict: keys in any order but each
// once and none other, whitespace where JSON allows it, valid UTF-8, every escape (a
// surrogate only in its pair), whole numbers within 64 bits, nothing after the object.
//
// A page that arrives is checked (CheckPage) against this program's schema before any of
// it reaches SQL, as a block is (LinkRows.h): the table one the exchange writes and the one
// due, every column one of that table's and none twice, the required columns there, every
// row as wide as the columns, every value of its column's type and width.

#include "platform/db/JetType.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace db {
class DbConnection;
}

namespace izorv::schema {
struct ColumnDef;
}

namespace izorv::linkrows {

inline constexpr uint8_t PageFirst = 1;
// The most values a page may hold (the server's pages hold a few ten thousand): a message of
// tiny values cannot make the reader hold many times its size.
inline constexpr size_t MaxPageValues = 1 << 20;

// Writes a page from the rows of a statement.
class PageWriter {
 public:
  // Starts the message: seq, the mark of a first page, table, columns. The message is
  // written into the given memory (the last page's, say) where it has any.
  PageWriter(qint64 seq, uint8_t flags, const QString& table, const QStringList& columns, QByteArray memory = {});
  // Appends the statement's current row, its columns from firstColumn on (one per column
  // named at the start). False, and nothing appended, when a value cannot travel (a number
  // that is not finite): fault() tells which.
  bool addRow(sqlite3_stmt* stmt, int firstColumn = 0);
  int rows() const { return m_rows; }
  // The message's size so far.
  qsizetype bytes() const { return m_used; }
  const QString& fault() const { return m_fault; }
  // The whole message, UTF-8 (the writer is spent).
  QByteArray take();

 private:
  char* room(size_t bytes);
  QByteArray m_out;
  qsizetype m_used = 0;
  int m_columns = 0;
  int m_rows = 0;
  QString m_fault;
};

// The columns of a table that travels, resolved against the schema into defs: the table one
// the exchange writes (and expectedTable when given), every column one of that table's and
// none twice, every required column there. Empty when so, else what is wrong (for the log).
QString TravellingColumns(const QString& table, const QString& expectedTable, const QStringList& columns,
                          QList<const schema::ColumnDef*>& defs);

// One value as it travels, in either form (a page's or a block's): what the check of a
// column looks at.
struct RawValue {
  enum Kind : uint8_t { Null = 0, Whole = 1, Real = 2, Text = 3, YesNo = 4 };
  uint8_t kind = Null;
  int64_t whole = 0;  // Whole, and YesNo as 0 or 1
  double real = 0;
  const char* text = nullptr;  // UTF-8, not terminated
  uint32_t bytes = 0;
  int32_t chars = -1;  // the text's characters when the reader counted them, else -1
};

// A page read from a message. The message's bytes must outlive it: texts are bound
// straight from them.
class Page {
 public:
  Page();
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Reads the whole message (UTF-8); false with the fault (for the log) when it is no page.
  // The values are checked against the columns by CheckPage.
  bool parse(const QByteArray& message, QString* fault);

  qint64 seq() const { return m_seq; }
  uint8_t flags() const { return m_flags; }
  const QString& table() const { return m_table; }
  const QStringList& columns() const { return m_columns; }
  uint32_t rowCount() const { return m_rowCount; }
  // The values as read, row after row (texts valid as long as the message and the page).
  const std::vector<RawValue>& values() const { return m_values; }
  bool checked() const { return m_checked; }

 private:
  friend QString CheckPage(Page& page, const QString& expectedTable);
  friend class PageInserter;
  friend class PageReader;
  qint64 m_seq = 0;
  uint8_t m_flags = 0;
  QString m_table;
  QStringList m_columns;
  uint32_t m_rowCount = 0;
  // Row after row, column after column. Texts point into the message, or, where they held
  // escapes, into the page's own buffers.
  std::vector<RawValue> m_values;
  std::vector<std::unique_ptr<char[]>> m_buffers;
  size_t m_bufferLeft = 0;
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
