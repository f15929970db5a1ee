#pragma once
// Small program-wide routines: the SQL literal of a value, the user's login, month
// arithmetic for due dates, the parts of a version text, file attributes in a folder and
// the query text of a row of blanks.

#include "platform/vbrt/Variant.h"

#include <QList>
#include <QString>
#include <cstdint>

namespace db {
class Field;
class Recordset;
}  // namespace db

namespace izorv {

// The library's error for a value that has no SQL text (number, source).
inline constexpr long ErrSqlLiteral = 10000;
inline constexpr const char* ErrSqlLiteralSource = "Lib.CSQL";
// CurrentUserName when the system tells no usable login.
inline constexpr long ErrNoUserName = 10001;

// The SQL text of a value: Empty '' ; Null null; numbers with a full stop and no leading
// blank (12.5, -3, .5); a date as 'YYYY-MM-DD' without its time; Booleans 1 and 0; text
// in apostrophes with every apostrophe doubled. Any other value (an object, an error
// value, an array) raises error 10000 "Lib.CSQL" "Data nelze konvertovat do SQL
// ( VarType=<n> )".
QString SqlLiteral(const vb::Variant& v);
// A recordset field counts by its current value.
QString SqlLiteral(const db::Field& field);

// The login in the form the program stores: trailing blanks dropped, cut to 30
// characters, trimmed, every blank and full stop replaced by an underscore. May be empty.
QString NormalizeUserName(const QString& systemName);

// The operating-system account of this process (getpwuid(geteuid()), never the
// environment), normalised. Raises ErrNoUserName with a Czech description when the
// system tells no name or the name normalises to nothing: an empty login is never used.
QString CurrentUserName();

// The taskbar state bits (1 = hides itself, 2 = always on top). The desktop tells us
// nothing like it; 0 keeps the status bar shown.
int TaskbarState();

// The date N months after D, on the same day or the last day of a shorter target month,
// without time. Null gives Null and Empty gives Empty.
vb::Variant AddMonths(const vb::Variant& d, int n);

// The numbers of a version text major.minor.release; -1 for a part the text lacks
// ("1.5" has no minor number, ".5.1" no major one).
int VersionMajor(const QString& version);
int VersionMinor(const QString& version);
int VersionRelease(const QString& version);

// File attribute bits as the program names them.
enum FileAttribute : uint8_t { AttrReadOnly = 1, AttrHidden = 2, AttrSystem = 4, AttrArchive = 32 };

// Gives every ordinary (not hidden) file of the folder that matches the pattern ("*.*" is
// every file) the read-only state of attr when flag1 or flag2 is set: attr 32 (archive
// only) makes read-only files, and the folder itself, writable again. A missing folder is
// left alone; otherwise folder comes back ending in "/". Any failure ends the walk
// silently.
void SetFolderAttributes(QString& folder, uint8_t attr, const QString& pattern, bool flag1, bool flag2);

// "Select '', '  /  /  ', 0 from <table>": one blank literal per field type (ADO type
// codes): '' for text types, '  /  /  ' for date and time types, 0 for the rest.
QString EmptyRowSelect(const QString& table, const QList<int>& fieldTypes);
// The same for the fields of an open recordset, in their order.
QString EmptyRowSelect(const QString& table, db::Recordset& rs);

}  // namespace izorv
