#pragma once
// The conversion of an older data file to the program's schema, called by the start-up
// before the login when the file's data version is older than the program's in its major
// or minor number.
//
// It has no steps per version: every application table of the file (schema::TableList) is
// moved aside as "<table>_old", created anew from the schema and filled from its old copy
// column by column, converting by type; then the number series and the maintenance
// operation types the program needs are added and the program's version is written.
//
// All of it runs on the gateway's main connection inside one write transaction: no other
// workstation can write while it runs, and a failure rolls the file back as it was. Before
// it starts it deletes the login rows of dead sessions and refuses while another session
// lives, and it makes the safety copy (SafetyCopy.h), which it puts back only when the
// file could not be rolled back.
//
// The code lists C_Iu, C_Org, C_Prac, the grid settings S_FlgEdit and the order texts
// ObjDefinice are no application tables: they are kept as they are, and created empty when
// the file lacks them.

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class DbConnection;
}

namespace izorv {

// True when the file now has the program's schema and version. False when the conversion
// was refused or failed; the user has been told. dataVersion is the version the start-up
// found in the file, for the status text ("Probíhá převod dat z verze 1.4.2 ..."). It runs
// as long work (ui::LongWork): windows repaint, user input and commands wait for its end.
//
// Before anything changes every value that would not fit its new column is looked for (a
// number of more than 15 significant digits, a number outside the column's range or
// unreadable as one, a text wider than its column); when there are any, nothing is
// converted and the user is shown each with its table, column and row key.
bool ConvertData(const QString& dataVersion);

// The values of the file that would not fit the program's schema, one line each:
// "Tabulka <table>, sloupec <column>, řádek <key>: <why>". Empty when all fit.
QStringList ValuesThatDoNotFit(db::DbConnection& conn);

// Moves every table of the table list aside as "<table>_old" (a table the file lacks, or
// whose old copy already exists, is only dropped) and executes the 36 creation statements.
// Errors of the creation statements reach the caller.
void CreateSchema();

// Copies the rows of "<table>_old" into the new table, converting column by column, and
// drops the old copy. Without an old copy it does nothing; any other error reaches the
// caller.
//   - text to a numeric type through val(), a numeric type to text through format(,'#');
//   - a column the old table lacks: 0 for numbers (bytes and yes/no included), Null for
//     dates and for a row number that the database assigns, a single blank otherwise;
//   - rows with Null in a key column that the old table has are not copied.
void CopyTableData(const QString& table);

// Creates, empty, each of those tables that the file lacks; nothing else is touched. The
// start-up runs it on every data file it opens; the conversion runs it too.
void CreateMissingSupplementaryTables(db::DbConnection& conn);

// For tests: called with the name of each step of the conversion proper ("CreateSchema",
// "CopyTableData <table>", "Seed", "Version", "Commit") before it runs; it may raise to
// stand for a failure there. Empty in the program.
void setConversionStepHook(std::function<void(const QString& step)> hook);

}  // namespace izorv
