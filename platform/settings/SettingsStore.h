#pragma once
// The program's settings store, in the place of the registry of the current user.
//
// One INI file (organisation "Tamb", application "iZorv", under the user's configuration
// folder). A key is a registry-style path below "Software\Tamb\iZorv"; each name of the
// path becomes one group, percent-encoded, so that a program folder such as "/opt/izorv"
// is one group of its own and two installations never share settings:
//
//   Software\Tamb\iZorv\/opt/izorv\PFields   ->   group "%2Fopt%2Fizorv/PFields"
//
// A key exists while it holds a value or a subkey. Values are text. Every write goes to the
// file at once (written to a temporary name and renamed into place). A settings file that
// cannot be read, or that is damaged, is never written over: the store then only reads what
// it could understand and refuses every change.

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;
class QTemporaryDir;

namespace settings {

// Result codes; the numbers are those the registry functions report for the same failures.
enum Code : int {
  Ok = 0,
  NotFound = 2,           // the key or the value does not exist
  AccessDenied = 5,       // the file cannot be read or written; a key outside the program's own
                          // root; deleting a key that still has subkeys
  InvalidData = 13,       // the settings file is damaged
  InvalidParameter = 87,  // an empty value name
};

class Store {
 public:
  static Store& instance();

  // The file in use.
  QString fileName();
  // Whether the file as a whole is usable: Ok (also when it does not exist yet),
  // AccessDenied (it cannot be read) or InvalidData (it is damaged).
  Code fileStatus();

  bool keyExists(const QString& key);
  // Reads a value into *value; on any failure *value is left as it was.
  Code readValue(const QString& key, const QString& name, QString* value);
  // Writes a value; when createKey is false the key must exist already.
  Code writeValue(const QString& key, const QString& name, const QString& value, bool createKey);
  // Deletes a key with all its values; a key that still has subkeys is refused.
  Code deleteKey(const QString& key);

  // The store works on this file from now on; an empty name means the user's default file.
  void setFileName(const QString& file);

  // The groups of a registry-style key path, or false when the path lies outside the
  // program's root "Software\Tamb\iZorv" (compared without regard to case).
  static bool groupForKey(const QString& key, QString* group);

 private:
  friend class ScopedTestStore;
  Store() = default;
  std::unique_ptr<QSettings> open();

  QString m_file;          // empty: the default file
  bool m_checked = false;  // the file's state has been checked since the last setFileName
  Code m_fileStatus = Ok;
};

// For tests: the store works on a file in a fresh temporary folder while this object lives.
class ScopedTestStore {
 public:
  ScopedTestStore();
  ~ScopedTestStore();
  ScopedTestStore(const ScopedTestStore&) = delete;
  ScopedTestStore& operator=(const ScopedTestStore&) = delete;

  QString fileName() const { return m_file; }

 private:
  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_file;
  QString m_previous;
};

}  // namespace settings
