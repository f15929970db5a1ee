/*
 * Resolves a path one name at a time against the disk, falling back to a case-insensitive search
 * of the parent folder's listing, and compares two paths by the device and inode that stat
 * reports.
 */
#include "platform/shell/PathNoCase.h"

#include <sys/stat.h>

#include <QFile>

#include <QDir>
#include <QFileInfo>

namespace shell {

QString findPathNoCase(const QString& path) {
  const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  const QStringList names = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString found = QStringLiteral("/");
  bool missing = false;  // once a name matches nothing, the rest cannot be looked up
  for (const QString& name : names) {
    QString next = QDir(found).filePath(name);
    // The exists check comes first so that a name spelled exactly right costs no folder listing;
    // once a name has missed, the later names are appended as written without any lookup.
    if (!missing && !QFileInfo::exists(next)) {
      const QStringList entries =
          QDir(found).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
      missing = true;
      for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
          next = QDir(found).filePath(entry);
          missing = false;
          break;
        }
      }
    }
    found = next;
  }
  return found;
}

bool isSameFile(const QString& a, const QString& b) {
  struct stat sa {
  }, sb{};
  if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
    return false;
  // stat follows symbolic links, so a link and its target count as the same file, and so do two
  // hard links to one inode.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace shell
