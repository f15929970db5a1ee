#pragma once
// The data-file commands of the main window: "Záloha dat" opens the backup window,
// "Import datového souboru iZorv" the import.

namespace izorv::datafiles {

// Installs the backup window and the import for the main window's menu; for the whole run.
void InstallDataFiles();

}  // namespace izorv::datafiles
