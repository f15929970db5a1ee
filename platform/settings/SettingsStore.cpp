/*
 * Stores registry-style settings in one INI file through QSettings. Every operation first maps the
 * key to a group with groupForKey, then asks fileStatus, and only then opens a fresh QSettings
 * through open. The first opening after setFileName records whether the file is damaged or
 * unreadable. Reads refuse only an unreadable file, while writes and deletions refuse any status
 * other than Ok. ScopedTestStore switches the singleton to a temporary file and restores the
 * previous name when it is destroyed.
 */
#include "platform/settings/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

namespace settings {

namespace {

// The leading path names that every key must start with, compared without regard to case.
const QStringList kRoot = {QStringLiteral("Software"), QStringLiteral("Tamb"), QStringLiteral("iZorv")};

// The key a value is stored under: its group and its name, each name encoded.
QString valueKey(const QString& group, const QString& name) {
  // The name is percent-encoded, so a "/" inside it cannot start a new group: "a/b" is stored as
  // "a%2Fb".
  const QString n = QString::fromLatin1(QUrl::toPercentEncoding(name));
  return group.isEmpty() ? n : group + QLatin1Char('/') + n;
}

bool groupHasContent(QSettings& s, const QString& group) {
  // An empty group stands for the root itself.
  if (group.isEmpty()) return !s.childKeys().isEmpty() || !s.childGroups().isEmpty();
  s.beginGroup(group);
  const bool any = !s.childKeys().isEmpty() || !s.childGroups().isEmpty();
  s.endGroup();
  return any;
}

Code writeStatus(const QSettings& s) {
  switch (s.status()) {
    case QSettings::NoError:
      return Ok;
    case QSettings::FormatError:
      return InvalidData;
    case QSettings::AccessError:
      // An access error leaves the switch and is reported as AccessDenied below.
      break;
  }
  return AccessDenied;
}

}  // namespace

Store& Store::instance() {
  static Store store;
  return store;
}

// The file is checked by the first opening after it was chosen: a damaged or unreadable
// file stays so for the run and is never written over. QSettings reports a damaged file only
// to the first reader after it changed, so that reader must be this one.
std::unique_ptr<QSettings> Store::open() {
  auto s = m_file.isEmpty() ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                          QStringLiteral("Tamb"), QStringLiteral("iZorv"))
                            : std::make_unique<QSettings>(m_file, QSettings::IniFormat);
  if (!m_checked) {
    m_checked = true;
    m_fileStatus = Ok;
    if (s->status() == QSettings::FormatError)
      m_fileStatus = InvalidData;
    else if (s->status() == QSettings::AccessError)
      m_fileStatus = AccessDenied;
    const QFileInfo info(s->fileName());
    QFile f(s->fileName());
    // A path that exists but is not a file, or cannot be opened for reading, counts as unreadable
    // even when QSettings reported no error.
    if (info.exists() && (!info.isFile() || !f.open(QIODevice::ReadOnly))) m_fileStatus = AccessDenied;
  }
  return s;
}

QString Store::fileName() { return open()->fileName(); }

void Store::setFileName(const QString& file) {
  m_file = file;
  m_checked = false;
  m_fileStatus = Ok;
}

Code Store::fileStatus() {
  if (!m_checked) open();
  return m_fileStatus;
}

bool Store::groupForKey(const QString& key, QString* group) {
  // Empty parts are skipped, so a doubled or trailing backslash changes nothing.
  QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  if (parts.size() < kRoot.size()) return false;
  for (int i = 0; i < kRoot.size(); ++i)
    if (parts.at(i).compare(kRoot.at(i), Qt::CaseInsensitive) != 0) return false;
  parts.remove(0, kRoot.size());
  QStringList encoded;
  // Each remaining name becomes one group; for example, the names "a b" and "c" become "a%20b/c".
  for (const QString& p : parts) encoded << QString::fromLatin1(QUrl::toPercentEncoding(p));
  *group = encoded.join(QLatin1Char('/'));
  return true;
}

bool Store::keyExists(const QString& key) {
  QString group;
  // A damaged file is still read here; only an unreadable one answers false.
  if (!groupForKey(key, &group) || fileStatus() == AccessDenied) return false;
  const auto s = open();
  return groupHasContent(*s, group);
}

Code Store::readValue(const QString& key, const QString& name, QString* value) {
  QString group;
  if (!groupForKey(key, &group)) return AccessDenied;
  if (fileStatus() == AccessDenied) return AccessDenied;
  if (name.isEmpty()) return InvalidParameter;
  const auto s = open();
  // A key with no values and no subkeys does not exist, so its values are NotFound too.
  if (!groupHasContent(*s, group)) return NotFound;
  const QString k = valueKey(group, name);
  if (!s->contains(k)) return NotFound;
  const QVariant v = s->value(k);
  // A hand-edited value with commas comes back as a list: give it back as it was written.
  *value = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", ")) : v.toString();
  return Ok;
}

Code Store::writeValue(const QString& key, const QString& name, const QString& value, bool createKey) {
  QString group;
  if (!groupForKey(key, &group)) return AccessDenied;
  if (const Code c = fileStatus(); c != Ok) return c;
  if (name.isEmpty()) return InvalidParameter;
  const auto s = open();
  // When createKey is false, the key must already hold something.
  if (!createKey && !groupHasContent(*s, group)) return NotFound;
  s->setValue(valueKey(group, name), value);
  // sync writes to disk at once, so the status checked next reflects this write.
  s->sync();
  return writeStatus(*s);
}

Code Store::deleteKey(const QString& key) {
  QString group;
  if (!groupForKey(key, &group)) return AccessDenied;
  if (const Code c = fileStatus(); c != Ok) return c;
  const auto s = open();
  if (!groupHasContent(*s, group)) return NotFound;
  s->beginGroup(group);
  const bool hasSubkeys = !s->childGroups().isEmpty();
  s->endGroup();
  // The root key, where the group is empty, is never deleted, and neither is a key with subkeys.
  if (hasSubkeys || group.isEmpty()) return AccessDenied;
  s->remove(group);
  s->sync();
  return writeStatus(*s);
}

// The current file name is kept before switching, so the destructor can restore it. The temporary
// folder is removed when m_dir is destroyed.
ScopedTestStore::ScopedTestStore() : m_dir(std::make_unique<QTemporaryDir>()), m_previous(Store::instance().m_file) {
  m_file = m_dir->filePath(QStringLiteral("iZorv.ini"));
  Store::instance().setFileName(m_file);
}

ScopedTestStore::~ScopedTestStore() { Store::instance().setFileName(m_previous); }

}  // namespace settings
