#pragma once
// The safety copy of the data file: made before an operation rebuilds or replaces the data
// (the data conversion, the backup window's restore and reset), put back when the operation
// fails, deleted at its end. These are the backup window's public routines.
//
// The copy is "iZorv.mdb" in a private folder of the user inside the system's temporary
// folder ("iZorv-<uid>", mode 0700, owned by the user, never a symbolic link), so that no
// other account can read the data or plant a file that a restore would put back. One copy
// at a time: a new one replaces the older.
//
// Both directions go through SQLite's online backup, never through a copy of an open file:
// the copy is a consistent picture of the data file even while other workstations have it
// open, and a restore writes the data file under its own lock and journal, so that other
// connections see either the old or the restored data. A new safety copy is written under a
// temporary name and renamed into place.

#include <QString>

namespace izorv {

// The caption of the backup window, the title of its messages.
inline constexpr const char* kBackupWindowCaption = "Záloha dat evidence";

// The private folder of the safety copy, created when missing, without a trailing "/".
// Raises (vb::RuntimeError with a Czech description) when it cannot be made, or when the
// name is taken by a link, a file or a folder of another user.
QString GetTempDir();
// The safety copy's full path (GetTempDir() + "/iZorv.mdb").
QString SafetyCopyPath();

// The data file the routines work on: the gateway's first connection's file, or, without
// one, cDataPath + "/iZorv.mdb".
QString SafetyCopyDataFile();

// Makes the safety copy; True when it exists. On any error: deletes what may have been
// written (DeleteFromTemp), shows "Během zálohy dat došlo k chybě." followed, when the error
// has a description, by CR LF and the description (critical icon, no beep, title the backup
// window's caption) and returns False. The data file is untouched either way.
bool DataToTemp();

// Puts the safety copy back over the data file: closes the gateway's first connection,
// writes the copy into the data file, and opens the same connection again (without a
// connection, the data file is opened as a new one). The connection's held tables stay
// held throughout, so a running session stays alive for the other workstations; its
// session table is made again when the copy has none. True on success; the safety copy
// stays. On any error: the
// system beep, "Chyba během obnovování dat ze zálohy:" CR LF and the description (critical
// icon, title "Obnovení dat"), False.
bool RestoreFromTemp();

// Deletes the safety copy when there is one; reports nothing.
void DeleteFromTemp();

}  // namespace izorv
