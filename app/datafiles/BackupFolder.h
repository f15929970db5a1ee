#pragma once
// The backup folder: its check before a backup or a restore, and the marker file BcpMdb.dat
// that says whether the folder holds a backup, of which day and of which data version.
//
// A folder is an absolute path. Where messages name a drive, this system names the mount
// point of the file system that holds the folder ("Jednotka  /media/usb: není připravena.");
// a file system mounted read-only is the write-protected medium.
//
// The marker is one line: the date "dd.mm.yyyy", at once followed by the data version
// major.minor.revision, and CR LF ("01.03.20071.5.3").

#include <QDate>
#include <QString>

namespace izorv::datafiles {

// The caption of the backup window, the title of its messages.
inline constexpr const char* kCaption = "Záloha dat evidence";
inline constexpr const char* kMarkerName = "BcpMdb.dat";
inline constexpr const char* kBackupName = "iZorv.mdb";

// True when both paths name one file: the same canonical path, or the same device and inode
// (another link or mount to it). Missing files are never the same.
bool SameFile(const QString& a, const QString& b);

// path joined with a file name (a trailing "/" of path does not double).
QString InFolder(const QString& folder, const QString& name);

// What the folder check knows of the file system that holds a folder, or would hold it.
struct DriveInfo {
  bool found = false;      // a mounted file system holds the path
  QString mount;           // its mount point (the path itself when none is found)
  QByteArray fsType;       // its type, in lower case ("ext4", "iso9660")
  bool ready = false;      // it answers
  bool removable = false;  // it lies on a removable medium
};
DriveInfo LookUpDrive(const QString& path);

// The refusal of the folder check for the drive: "Jednotka  <mount> je neplatná." when no
// drive is found, for writing on a CD or DVD, and when a drive that is not removable does
// not answer; "Jednotka  <mount>: není připravena." when a removable medium does not answer.
// Empty when the drive may be used.
QString DriveRefusal(const DriveInfo& drive, bool forWriting);

// Checks a backup folder, telling the user what stops it (system beep, the window caption as
// title): for writing (a backup) the folder is created on request and a file is written and
// deleted in it; for reading (a restore) it only has to exist. True when it may be used.
bool CheckBackupPath(const QString& path, bool forWriting);

// The marker's line for a backup made on `date` of data at `version`, with CR LF.
QString MarkerLine(const QDate& date, const QString& version);

// At most the first `maxChars` characters of the marker file of the folder; nothing when
// the folder is empty, or the marker is missing or cannot be read.
QString ReadMarker(const QString& folder, int maxChars);

// The version test of a restore on the marker text from its 11th character (up to its 25th
// character, line end included): its major and minor numbers, each the text before a full
// stop that stands at its second position or later, read as a number, equal to the given
// ones. The revision is not compared.
bool MarkerVersionMatches(const QString& versionText, int major, int minor);

// The major and minor numbers of a version text major.minor.revision (as the test above
// reads them); false when the text has not two full stops in the places the test needs.
bool VersionMajorMinor(const QString& version, int& major, int& minor);

}  // namespace izorv::datafiles
