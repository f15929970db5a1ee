#pragma once
// The remote-access commands of the main window: check-in of the current device ("Odemknout
// záznam"; outside remote access an administrator clears another user's check-out) and the
// data reload ("Synchronizace dat": from the server in remote access, else by copying the
// company network folder into the local data folder). Check-out goes straight to the
// server link.

#include <QString>
#include <functional>

class frmMdiRiruda;

namespace izorv::shell {

void CheckInCommand(frmMdiRiruda& w);     // mnuOdemkni, mnuLokalOdemkni
void ReloadDataCommand(frmMdiRiruda& w);  // mnuNactiData

// Copies the company network folder's data file and its folders Dokumenty, Img,
// ImgDokumenty and ImgServisy (matched without regard to case; a missing one skipped) into
// dataPath. The data file is read with SQLite's online backup (a consistent picture while
// other workstations use it) and every file is written under a temporary name and renamed
// into place. Refused when the destination data file is the open data file or the source
// itself. status receives the progress texts. False with error set on any failure.
bool ReloadFromNetwork(const QString& netData, const QString& dataPath, const QString& openDataFile,
                       const std::function<void(const QString&)>& status, QString& error);

}  // namespace izorv::shell
