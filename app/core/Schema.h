#pragma once
// The schema of the data file iZorv.mdb: every table with its columns (name, column type,
// width), primary key and indexes, in one descriptor. The supplied data file, the data
// conversion and the gateway's type look-ups all read it from here.
//
// Declared SQLite types come from db::declaredTypeName, with one exception: a whole-number
// column that alone forms its table's key is declared INT, so that it does not become an
// alias of SQLite's row id (which would number rows inserted without a key on its own;
// our keys come from the number series and a missing one must be refused). The technicians'
// list `C_Technici` has no key of its own; its `Id` is declared INTEGER on purpose, so that
// SQLite numbers its rows and the grid can find them again.
//
// Key columns are NOT NULL. Key, code and login text columns compare without regard to
// case (COLLATE NOCASE). Text widths are enforced by CHECK (length(column) <= width).

#include "platform/db/JetType.h"

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace izorv::schema {

// The data version of this program (S_Verze.Verze after a conversion or in a new file).
inline constexpr QLatin1String DataVersion{"1.5.3"};
// The data file's name in the data folder and in the program folder.
inline constexpr QLatin1String DataFileName{"iZorv.mdb"};

struct ColumnDef {
  QString name;
  db::JetColumnType type;
  bool notNull = false;  // NOT NULL (always for key columns)
  bool noCase = false;   // COLLATE NOCASE (key, code and login text columns)
  bool rowId = false;    // the table's row number (INTEGER PRIMARY KEY), numbered by SQLite
  bool soleKey = false;  // the table's key on its own

  bool isText() const { return type.type == db::JetType::Text || type.type == db::JetType::Memo; }
  // Width of a text column, 0 for any other type (Memo included).
  int width() const { return type.type == db::JetType::Text ? type.size : 0; }
  // The type name the column is declared with in SQLite.
  QString declaredType() const;
  // The column's part of a CREATE TABLE statement: name, type, NOT NULL, COLLATE, CHECK.
  QString definitionSql() const;
};

struct TableDef {
  QString name;       // the name statements use ("S_Id")
  QString definedAs;  // the name in its CREATE TABLE statement ("S_ID")
  QList<ColumnDef> columns;
  QString keyName;  // primary key constraint name; empty for a table without key
  QStringList key;  // key columns in key order

  // Column by name, without regard to case; nullptr when the table has none.
  const ColumnDef* column(const QString& columnName) const;
  int columnIndex(const QString& columnName) const;  // -1 when absent
  bool isKeyColumn(const QString& columnName) const;
  bool hasKey() const { return !key.isEmpty(); }
};

struct IndexDef {
  QString name;
  QString table;
  QStringList columns;
};

// The 33 application tables in the order of the table list (what the conversion rebuilds
// and the reset of the data file empties). A new list at every call.
QStringList TableList();

// The application tables (TableList order), and the tables the supplied data file holds
// besides them and that the conversion keeps: C_Iu, C_Org, C_Prac, S_FlgEdit, ObjDefinice.
const QList<TableDef>& applicationTables();
const QList<TableDef>& supplementaryTables();

// Any table of the data file (application or supplementary) by name, without regard to
// case ("S_ID" and "s_id" find S_Id); nullptr for any other name.
const TableDef* findTable(const QString& name);

// The three indexes: Servisy_A, Zarizeni1, S_Lock1.
const QList<IndexDef>& indexes();

// One step of the creation order: a table or an index, by name.
struct CreationStep {
  enum Kind { Table, Index } kind;
  QString name;
};
// The 36 steps (33 tables, 3 indexes) in the order the definitions are executed.
const QList<CreationStep>& creationOrder();

// DDL. createTableSql gives "CREATE TABLE <name> ( <columns>, CONSTRAINT <key> PRIMARY KEY
// (<columns>))" for the named table (application or supplementary; empty for an unknown
// name); createIndexSql the index statement. createStatements: the 36 statements in the
// creation order; supplementaryCreateStatements: the five other tables.
QString createTableSql(const TableDef& table);
QString createTableSql(const QString& tableName);
QString createIndexSql(const IndexDef& index);
QStringList createStatements();
QStringList supplementaryCreateStatements();

// ---- rows every data file needs ----

// The number series the conversion adds at 0 when missing, in the order it adds them.
QStringList conversionSeriesKeys();
// The maintenance operation types an empty C_Servisy receives, in this order.
struct CodeCaption {
  QLatin1String code;
  QStringView caption;
};
const QList<CodeCaption>& defaultServiceTypes();

// The statements that add these rows: a number series at 0, the seven operation types,
// the data version row.
QString seriesSeedSql(const QString& key);
QStringList serviceTypeSeedSql();
QString versionInsertSql();

}  // namespace izorv::schema

// ---- code vocabularies stored in columns ----
namespace izorv::vocab {

// Number series keys (S_Id.Kod).
inline constexpr QLatin1String IdZarizeni{"IdZarizeni"};
inline constexpr QLatin1String IdServis{"IdServis"};
inline constexpr QLatin1String IdDokument{"IdDokument"};
inline constexpr QLatin1String IdOrg{"IdOrg"};
inline constexpr QLatin1String IdKontaktu{"IdKontaktu"};
inline constexpr QLatin1String IdSOrg{"IdSOrg"};
inline constexpr QLatin1String IdSKontakt{"IdSKontakt"};
inline constexpr QLatin1String IdC_Zariz{"IdC_Zariz"};
inline constexpr QLatin1String IdNahrDily{"IdNahrDily"};
inline constexpr QLatin1String IdRevize{"IdRevize"};
inline constexpr QLatin1String IdObj{"IdObj"};
inline constexpr QLatin1String IdPrihody{"IdPrihody"};

// Requirement letters of Zarizeni.Pozadavky, in the order the card writes them.
struct Requirement {
  char16_t letter;
  QStringView caption;
};
const QList<Requirement>& requirements();  // S R T K I P N M
inline constexpr QStringView RequirementOrder{u"SRTKIPNM"};

// Order states (Objednavky.Stav) and their captions ("" for the open state).
inline constexpr QLatin1String OrderOpen{" "};
inline constexpr QLatin1String OrderInProgress{"Z"};
inline constexpr QLatin1String OrderDone{"V"};
inline constexpr QLatin1String OrderCancelled{"S"};
QString orderStateCaption(const QString& state);

// Order item states (ObjZarizeni.Stav).
inline constexpr QLatin1String ItemPending{" "};
inline constexpr QLatin1String ItemDone{"V"};

// Document types (Dokumenty.Typ).
inline constexpr QLatin1String DocConformity{"P"};
inline constexpr QLatin1String DocAdverseEvent{"N"};
inline constexpr QLatin1String DocOther{" "};
QString documentTypeCaption(const QString& type);

// Report state (Revize.Stav): S is a cancelled report; any other value a valid one.
inline constexpr QLatin1String ReportCancelled{"S"};

// Check-out marks (Zarizeni.Zamek, Revize.Zamek): the login of the user who has the row
// checked out; an empty text, a single blank or Null means the row is free.
bool isCheckOutFree(const QString& mark, bool isNull = false);

}  // namespace izorv::vocab
