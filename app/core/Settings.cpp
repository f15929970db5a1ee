/*
 * Provides registry-style settings routines on top of the program's settings store. Each public
 * routine first lets reportUnusableFile warn about a settings file that cannot be read. It then
 * checks the key with openKey or createKey and reads or writes text values through the single
 * Store::instance(). On failure it shows its own message box. Only the current-user root is
 * accepted, and numbers are stored as their decimal text.
 */
#include "app/core/Settings.h"

#include "app/core/Globals.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace {

using settings::Store;

constexpr int kInvalidHandle = 6;  // a root other than the current user's
constexpr int kInvalidParameter = 87;
const QString kCrLf = QStringLiteral("\r\n");
const QString kAppTitle = QStringLiteral("iZorv");

// Messages A, B, C and E: a head line, the key (or value name), "DLL Error " and the code.
void registryError(const QString& head, const QString& keyLabel, const QString& key, int code) {
  // Lines are joined with CR LF. For example, errorOpening("A\\B", 2) shows the head line, then
  // "Key/Path=A\\B", then "DLL Error 2".
  ui::MsgBox(head + kCrLf + keyLabel + key + kCrLf + QStringLiteral("DLL Error ") + QString::number(code),
             ui::vbOKOnly | ui::vbExclamation, kAppTitle);
}

void errorCreating(const QString& keyOrName, int code) {
  registryError(QStringLiteral("Error Creating Registry Key Entry:"), QStringLiteral("Key="), keyOrName, code);
}
void errorOpening(const QString& key, int code) {
  registryError(QStringLiteral("Error Opening Registry Key Entry:"), QStringLiteral("Key/Path="), key, code);
}
void errorDeleting(const QString& key, int code) {
  registryError(QStringLiteral("Error Deleting Registry Key Entry:"), QStringLiteral("Key="), key, code);
}
void errorSetting(const QString& name, int code) {
  registryError(QStringLiteral("Error Setting Registry Key Entry:"), QStringLiteral("Key="), name, code);
}
// Unlike the other messages, it says "DLL Returned=" and uses its own caption instead of the
// program title.
void errorRetrieving(const QString& name, int code) {
  ui::MsgBox(QStringLiteral("Error Retrieving Registry Key Entry:") + kCrLf + QStringLiteral("Key=") + name + kCrLf +
                 QStringLiteral("DLL Returned=") + QString::number(code),
             ui::vbOKOnly | ui::vbExclamation, QStringLiteral("ODBC Registry"));
}

// A failure of the routine itself (a value that cannot be turned into text).
void routineFailed(const vb::RuntimeError& e) {
  ui::MsgBox(e.description(), ui::vbOKOnly | ui::vbExclamation, kAppTitle);
}

// A settings file that cannot be read is told once per file, whatever the routine and
// whether or not it shows its own errors: otherwise the program would quietly run on its
// defaults and lose every change of settings.
void reportUnusableFile() {
  // Holds the name of the last file reported, so a status that stays bad for the same file is
  // shown only once. A file under another name is reported again.
  static QString reported;
  Store& store = Store::instance();
  const settings::Code status = store.fileStatus();
  if (status == settings::Ok || reported == store.fileName()) return;
  reported = store.fileName();
  // Any status other than Ok and InvalidData is described as denied access.
  const QString reason = status == settings::InvalidData ? QStringLiteral("soubor je poškozen")
                                                         : QStringLiteral("přístup k souboru byl odepřen");
  ui::MsgBox(QStringLiteral("Soubor s nastavením programu nelze přečíst (") + reason + QStringLiteral("):") + kCrLf +
                 reported + kCrLf +
                 QStringLiteral("Program použije výchozí nastavení a změny nastavení nebude možné uložit."),
             ui::vbOKOnly | ui::vbExclamation, kAppTitle);
}

// Opening the key: 0 when it exists, else the code to report.
int openKey(int32_t hKey, const QString& subKey) {
  // The store knows only the current-user root, so any other root fails as an invalid handle
  // before the store is touched.
  if (hKey != HKEY_CURRENT_USER) return kInvalidHandle;
  Store& store = Store::instance();
  if (store.keyExists(subKey)) return 0;
  QString group;
  // A missing key whose path maps to no group, or whose file cannot be accessed, is reported as
  // denied access rather than as not found.
  if (!Store::groupForKey(subKey, &group) || store.fileStatus() == settings::AccessDenied)
    return settings::AccessDenied;
  return settings::NotFound;
}

// Creating (or opening) the key: 0 when it can hold values, else the code to report.
int createKey(int32_t hKey, const QString& subKey) {
  if (hKey != HKEY_CURRENT_USER) return kInvalidHandle;
  QString group;
  // The key need not exist yet; its path only has to map to a group. The file's status then
  // decides, so an unusable file makes every creation fail.
  if (!Store::groupForKey(subKey, &group)) return settings::AccessDenied;
  return Store::instance().fileStatus();
}

// The value as the text that is stored; false for a type that is not text or a number.
bool valueText(int32_t valueType, const vb::Variant& value, QString* text) {
  // REG_DWORD goes through toLong, so a Variant holding 7 is stored as "7". REG_SZ takes the
  // Variant's own text. Any other type gives false, and the caller reports kInvalidParameter.
  if (valueType == REG_DWORD) {
    *text = QString::number(value.toLong());
    return true;
  }
  if (valueType != REG_SZ) return false;
  *text = value.toString();
  return true;
}

}  // namespace

QString RegSuffixFromFolder(const QString& programFolder) {
  // The parameter is copied because QString::replace changes its object. For example, "C:\Prog"
  // gives "\C:/Prog", so the folder's own separators never split the key path.
  QString folder = programFolder;
  return QStringLiteral("\\") + folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString SettingsKey() { return cRegKeyBase + cRegSuffix; }

QString PFieldsKey() { return SettingsKey() + QStringLiteral("\\PFields"); }

// Differs from RegistrySetValue in two ways: it checks the key with createKey, which needs no
// existing key, and it passes true as writeValue's last argument.
bool RegistryCreateValue(int32_t hKey, const QString& SubKey, int32_t ValueType, const vb::Variant& ValueName,
                         const vb::Variant& Value) {
  try {
    reportUnusableFile();
    if (const int code = createKey(hKey, SubKey); code != 0) {
      errorCreating(SubKey, code);
      return false;
    }
    // ValueName arrives as a Variant, and its text form becomes the stored name.
    const QString name = ValueName.toString();
    QString text;
    const int code =
        valueText(ValueType, Value, &text) ? Store::instance().writeValue(SubKey, name, text, true) : kInvalidParameter;
    if (code != settings::Ok) {
      errorCreating(name, code);
      return false;
    }
    return true;
  } catch (const vb::RuntimeError& e) {
    routineFailed(e);
    return false;
  }
}

bool RegistryDeleteKey(int32_t hKey, const QString& SubKey) {
  reportUnusableFile();
  // The key must be found through openKey before the store is asked to delete it.
  if (const int code = openKey(hKey, SubKey); code != 0) {
    errorOpening(SubKey, code);
    return false;
  }
  if (const int code = Store::instance().deleteKey(SubKey); code != settings::Ok) {
    errorDeleting(SubKey, code);
    return false;
  }
  return true;
}

bool RegistryKeyExists(int32_t hKey, const QString& SubKey) {
  reportUnusableFile();
  // A failed openKey only turns into false; no message is shown.
  return openKey(hKey, SubKey) == 0;
}

bool RegistryGetValue(int32_t hKey, const QString& SubKey, const QString& ValueName, int32_t ValueType,
                      vb::Variant& Value, bool ShowError) {
  reportUnusableFile();
  if (const int code = openKey(hKey, SubKey); code != 0) {
    // With ShowError false, both failures return silently and leave Value as the caller set it.
    if (ShowError) errorOpening(SubKey, code);
    return false;
  }
  QString text;
  if (const int code = Store::instance().readValue(SubKey, ValueName, &text); code != settings::Ok) {
    if (ShowError) errorRetrieving(ValueName, code);
    return false;
  }
  // Value is assigned only after a successful read, so a caller's default survives every failure.
  Value = vb::Variant(text);
  return true;
}

bool RegistrySetValue(int32_t hKey, const QString& SubKey, const QString& ValueName, int32_t ValueType,
                      const vb::Variant& Value) {
  try {
    reportUnusableFile();
    if (const int code = openKey(hKey, SubKey); code != 0) {
      errorOpening(SubKey, code);
      return false;
    }
    QString text;
    const int code = valueText(ValueType, Value, &text) ? Store::instance().writeValue(SubKey, ValueName, text, false)
                                                        : kInvalidParameter;
    if (code != settings::Ok) {
      errorSetting(ValueName, code);
      return false;
    }
    return true;
  } catch (const vb::RuntimeError& e) {
    routineFailed(e);
    return false;
  }
}

QString SettingText(const QString& ValueName) {
  // Value starts as an empty string. A failed read, which shows no message, gives an empty result,
  // and so does a null value read back.
  vb::Variant value{QString()};
  if (!RegistryGetValue(HKEY_CURRENT_USER, SettingsKey(), ValueName, REG_SZ, value, false)) return QString();
  return value.isNull() ? QString() : vb::CStr(value);
}
