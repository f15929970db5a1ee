#include "app/datafiles/DataFiles.h"

#include "app/core/SafetyCopy.h"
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

}  // namespace

void InstallDataFiles() {
  static Backup backup;
  Neighbours::setBackup(&backup);
}

}  // namespace izorv::datafiles
