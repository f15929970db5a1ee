/*
 * Holds small conversion helpers. SqlLiteral turns a Variant into SQL text according to its
 * VarType and raises for types it cannot express. NormalizeUserName and CurrentUserName produce
 * the stored login from the process's account. AddMonths counts months on a single year*12+month
 * scale. The version functions split a dotted text at the positions of its first two full stops.
 * SetFolderAttributes flips the owner-write permission of matching files, and EmptyRowSelect
 * builds a one-row query of blanks from field type codes.
 */
#include "app/core/SqlUtil.h"

#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/Runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <cmath>

namespace izorv {

QString SqlLiteral(const vb::Variant& v) {
  switch (v.varType()) {
    case vb::vbEmpty:
      return QStringLiteral("''");
    case vb::vbNull:
      return QStringLiteral("null");
    case vb::vbSingle: {
      // A Single has seven significant digits: 0.1 is .1, not its double expansion.
      const double d = QString::number(v.toDouble(), 'g', 7).toDouble();
      return vb::NumberText(d);
    }
    case vb::vbInteger:
    case vb::vbLong:
    case vb::vbDouble:
    case vb::vbCurrency:
    case vb::vbDecimal:
    case vb::vbByte:
      return vb::NumberText(v.toDouble());
    case vb::vbDate:
      // The serial date number is turned into a calendar date, so any fractional time of day is
      // dropped.
      return QLatin1Char('\'') + vb::serialToDate(v.rawDouble()).toString(QStringLiteral("yyyy-MM-dd")) +
             QLatin1Char('\'');
    case vb::vbString: {
      QString s = v.stringRef();
      // Apostrophes are doubled, so O'Neil becomes 'O''Neil'.
      s.replace(QLatin1Char('\''), QLatin1String("''"));
      return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    case vb::vbBoolean:
      return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
      break;
  }
  // Reached only by the types that have no case above.
  vb::raise(ErrSqlLiteral, QString::fromLatin1(ErrSqlLiteralSource),
            QStringLiteral("Data nelze konvertovat do SQL ( VarType=%1 )").arg(v.varType()));
}

QString SqlLiteral(const db::Field& field) { return SqlLiteral(field.Value()); }

QString NormalizeUserName(const QString& systemName) {
  QString s = systemName;
  // Everything from the first NUL character onward is cut off before trimming.
  const int nul = s.indexOf(QChar(0));
  if (nul >= 0) s.truncate(nul);
  // For example, "jan.novak  " is right-trimmed to "jan.novak", kept within 30 characters,
  // trimmed, and finally becomes "jan_novak".
  s = vb::Trim(vb::Left(vb::RTrim(s), 30));
  s.replace(QLatin1Char(' '), QLatin1Char('_'));
  s.replace(QLatin1Char('.'), QLatin1Char('_'));
  return s;
}

QString CurrentUserName() {
  const passwd* pw = getpwuid(geteuid());
  // Uses the effective user's password entry. A missing entry, or a name that normalises to
  // nothing, leaves name empty.
  const QString name = pw && pw->pw_name ? NormalizeUserName(QString::fromLocal8Bit(pw->pw_name)) : QString();
  if (name.isEmpty())
    vb::raise(ErrNoUserName, QStringLiteral("CurrentUserName"),
              QStringLiteral("Nelze zjistit přihlašovací jméno uživatele operačního systému."));
  return name;
}

int TaskbarState() { return 0; }

vb::Variant AddMonths(const vb::Variant& d, int n) {
  if (d.isNull() || d.isEmpty()) return d;
  const QDate from = vb::serialToDate(vb::CDate(d).rawDouble());
  // Months are counted from year 0, with month indexes 0 to 11. For 2024-01-31 with n=1, t=24289,
  // which gives year 2024, month 2.
  const long long t = static_cast<long long>(from.year()) * 12 + (from.month() - 1) + n;
  const long long year = t / 12;
  const int month = static_cast<int>(t % 12) + 1;
  // A negative t is refused because % of a negative number gives a negative month. The year must
  // stay within 100..9999.
  if (t < 0 || year < 100 || year > 9999) vb::raise(vb::errInvalidProcedureCall, QStringLiteral("AddMonths"));
  const int lastDay = QDate(static_cast<int>(year), month, 1).daysInMonth();
  // The day is capped at the target month's length, so 2024-01-31 plus one month gives 2024-02-29.
  return vb::Variant(QDate(static_cast<int>(year), month, std::min(from.day(), lastDay)));
}

namespace {

// Val reads the leading number of the text, and CInt turns it into an integer.
int versionNumber(const QString& text) { return vb::CInt(vb::Variant(vb::Val(text))); }

// Positions (from 1) of the first full stop and of the next one after it; 0 when absent.
void versionDots(const QString& v, int& p1, int& p2) {
  p1 = vb::InStr(1, v, QStringLiteral("."));
  p2 = p1 > 0 ? vb::InStr(p1 + 1, v, QStringLiteral(".")) : 0;
}

}  // namespace

int VersionMajor(const QString& version) {
  int p1, p2;
  versionDots(version, p1, p2);
  // p1 >= 2 needs at least one character before the first full stop. For "2.10.3", p1=2 and p2=5,
  // so the major part is Left(,1), which is "2".
  return p1 >= 2 ? versionNumber(vb::Left(version, p1 - 1)) : -1;
}

int VersionMinor(const QString& version) {
  int p1, p2;
  versionDots(version, p1, p2);
  // p2 >= p1+2 needs a non-empty middle part. For "2.10.3", Mid(3, 2) is "10"; "1.5" has p2=0 and
  // gives -1.
  return p1 >= 2 && p2 >= p1 + 2 ? versionNumber(vb::Mid(version, p1 + 1, p2 - p1 - 1)) : -1;
}

int VersionRelease(const QString& version) {
  int p1, p2;
  versionDots(version, p1, p2);
  // The release is everything after the second full stop, so "2.10.3" gives 3.
  return p1 >= 2 && p2 >= p1 + 2 ? versionNumber(vb::Mid(version, p2 + 1)) : -1;
}

void SetFolderAttributes(QString& folder, uint8_t attr, const QString& pattern, bool flag1, bool flag2) {
  if (!QFileInfo(folder).isDir()) return;
  // A trailing slash is added even when neither flag is set, because the caller's string is
  // changed in place.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  if (!(flag1 || flag2)) return;
  QDir dir(folder);
  // "*.*" names every file, as the desktop systems read it.
  const QString filter = pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
  dir.setNameFilters({filter});
  dir.setFilter(QDir::Files | QDir::NoDotAndDotDot);  // no hidden files, no folders
  // Only the read-only bit of attr is used. Any attr without it, such as 32, makes files writable.
  const bool wantReadOnly = attr & AttrReadOnly;
  constexpr QFileDevice::Permissions writeBits = QFileDevice::WriteOwner | QFileDevice::WriteUser;
  // Files are replaced by renaming new ones into the folder, so the folder itself must be
  // writable too when its files are to be.
  if (!wantReadOnly) {
    QFile d(folder);
    // The folder is given write bits only when its owner cannot write. If that fails, no file is
    // touched.
    if (!(d.permissions() & QFileDevice::WriteOwner) && !d.setPermissions(d.permissions() | writeBits)) return;
  }
  for (const QFileInfo& fi : dir.entryInfoList()) {
    // Symbolic links are skipped, so their targets keep their permissions.
    if (fi.isSymLink()) continue;
    QFile f(fi.absoluteFilePath());
    const QFileDevice::Permissions p = f.permissions();
    const bool readOnly = !(p & QFileDevice::WriteOwner);
    // Files already in the wanted state are left alone. The first failure to change a file ends
    // the walk.
    if (readOnly == wantReadOnly) continue;
    if (!f.setPermissions(wantReadOnly ? p & ~writeBits : p | writeBits)) return;
  }
}

// For example, types {202, 7, 3} give "Select '', '  /  /  ', 0 from T", where 3 falls into the
// default case.
QString EmptyRowSelect(const QString& table, const QList<int>& fieldTypes) {
  QStringList items;
  for (int type : fieldTypes) {
    switch (type) {
      case 8:
      case 129:
      case 130:
      case 200:
      case 201:
      case 202:
      case 203:
        items << QStringLiteral("''");
        break;
      case 7:
      case 133:
      case 134:
      case 135:
        items << QStringLiteral("'  /  /  '");
        break;
      default:
        items << QStringLiteral("0");
        break;
    }
  }
  return QStringLiteral("Select ") + items.join(QStringLiteral(", ")) + QStringLiteral(" from ") + table;
}

}  // namespace izorv

namespace izorv {

QString EmptyRowSelect(const QString& table, db::Recordset& rs) {
  QList<int> types;
  const db::Fields fields = rs.fields();
  // Field types are collected by index from 0 to Count-1, so the blanks follow the recordset's
  // column order.
  for (int i = 0; i < fields.Count(); ++i) types << fields.Item(i).Type();
  return EmptyRowSelect(table, types);
}

}  // namespace izorv
