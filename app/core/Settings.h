#pragma once
// Module modRegistry: the program's settings, one key per installation folder.
//
// The settings key is "Software\Tamb\iZorv" followed by cRegSuffix ("\" and the program
// folder with every "\" turned into "/"), so two installations on one machine keep
// separate settings; its subkey "PFields" holds the current register section and the device
// list's columns. Every value is text:
//
//   settings key: DataPath, LokalPath, NetData, Internet, AutoNet, IP, Port, Verze,
//                 POWEREND, POWERDISABLE, BackupPath
//   PFields:      Sekce, Count, and per column Col<n>, Title<n>, Align<n>, Width<n>
//
// The routines report their own failures in a message box (warning icon, no beep);
// RegistryGetValue only when ShowError is True, and on failure it leaves Value as the caller
// set it, so callers put their default in first. Values of any length read back. A settings
// file that cannot be read is reported once, in Czech; the program then runs on its
// defaults and changes of settings fail with their messages.

#include <QString>
#include <cstdint>

#include "platform/vbrt/Variant.h"

// The root every caller passes: the current user's settings.
inline constexpr int32_t HKEY_CURRENT_USER = int32_t(0x80000001u);
// Value types: text, and a 32-bit number (kept as its decimal text).
inline constexpr int32_t REG_SZ = 1;
inline constexpr int32_t REG_DWORD = 4;

// The key of all installations, and the settings key of this one and its subkey.
inline const QString cRegKeyBase = QStringLiteral("Software\\Tamb\\iZorv");
QString RegSuffixFromFolder(const QString& programFolder);  // for cRegSuffix
QString SettingsKey();                                      // cRegKeyBase + cRegSuffix
QString PFieldsKey();                                       // SettingsKey() + "\PFields"

// Creates the key when it is missing and writes the value; True on success.
bool RegistryCreateValue(int32_t hKey, const QString& SubKey, int32_t ValueType, const vb::Variant& ValueName,
                         const vb::Variant& Value);
// Deletes the key with its values; a key with subkeys is refused. True on success.
bool RegistryDeleteKey(int32_t hKey, const QString& SubKey);
// True when the key exists. No message.
bool RegistryKeyExists(int32_t hKey, const QString& SubKey);
// Reads the value as text into Value; True on success.
bool RegistryGetValue(int32_t hKey, const QString& SubKey, const QString& ValueName, int32_t ValueType,
                      vb::Variant& Value, bool ShowError);
// A text value of the settings key, read without messages; a value that is missing or
// cannot be read counts as empty.
QString SettingText(const QString& ValueName);
// Writes the value into an existing key (it is not created); True on success.
bool RegistrySetValue(int32_t hKey, const QString& SubKey, const QString& ValueName, int32_t ValueType,
                      const vb::Variant& Value);
