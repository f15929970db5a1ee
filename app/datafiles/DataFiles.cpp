/*
 * Adapts the backup window, the temporary data copy and the import window to the interfaces the
 * main window's neighbours call, and registers them once per run.
 */
#include "app/datafiles/DataFiles.h"

#include "app/core/SafetyCopy.h"
#include "app/datafiles/frmImport.h"
#include "app/datafiles/frmZaloha.h"
#include "app/shell/Neighbours.h"

namespace izorv::datafiles {

namespace {

class Backup : public IBackup {
 public:
  bool Run() override { return frmZaloha::Run(); }
  bool DataToTemp() override { return izorv::DataToTemp(); }
  bool RestoreFromTemp() override { return izorv::RestoreFromTemp(); }
  void DeleteFromTemp() override { izorv::DeleteFromTemp(); }
};

class Import : public IModalWindow {
 public:
  void ShowModal() override { frmImport::ShowModal(); }
};

}  // namespace

// Static adapters outlive every call, so the pointers Neighbours keeps stay valid.
void InstallDataFiles() {
  static Backup backup;
  static Import import;
  Neighbours::setBackup(&backup);
  Neighbours::setImportWindow(&import);
}

}  // namespace izorv::datafiles
