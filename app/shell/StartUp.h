#pragma once
// The start-up of the program: one instance per user and installation, the settings key,
// remote access or the shared data, the data folder, the splash, the data file opened and
// its data version checked (older data converted, newer refused), the remote-access
// clean-up of the workstation's own copy, the main window shown and its sleep settings
// restored. The login follows on the main window's first activation (Login.h).

#include <QString>

class frmMdiRiruda;

namespace izorv::shell {

// The name of the data file in the data folder.
inline constexpr const char* kDataFileName = "iZorv.mdb";

// The data file in the folder, its name matched without regard to case; empty when the
// folder holds none.
QString FindDataFile(const QString& folder);

// ---- one instance per user and installation ---------------------------------------------

// The lock file of the installation in the user's runtime folder (private to the user),
// named from the program folder.
QString InstanceLockPath(const QString& programFolder);
// Takes the installation's instance lock for the rest of the process (an open-file-
// description lock, which a process that dies lets go). False when another instance
// holds it, or when it cannot be taken.
bool AcquireInstanceLock(const QString& programFolder);
// Lets the lock go (tests).
void ReleaseInstanceLock();

// ---- the start-up ----------------------------------------------------------------------

enum class StartUpResult {
  Started,  // the data file is open, the window shown: the login may follow
  Ended,    // the program must end now (the user has been told)
};

// Runs the start-up for the program in programFolder (the folder of the executable and of
// the supplied data file). Sets cRegSuffix, lInternet, cDataPath and w.cVerzeProgramu.
StartUpResult RunStartUp(frmMdiRiruda& w, const QString& programFolder);

// The data version test: 0 when the data's major and minor numbers are the program's, -1
// when the data is older, 1 when it is newer. A text without major and minor numbers
// counts as older.
int CompareDataVersion(const QString& dataVersion);

}  // namespace izorv::shell
