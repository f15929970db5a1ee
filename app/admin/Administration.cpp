/*
 * Connects the two administration windows to the main window: small adapters wrap the static Run
 * of frmPristupy and frmDefSkupin, and InstallAdministration registers them with Neighbours.
 */
#include "app/admin/Administration.h"

#include "app/admin/frmDefSkupin.h"
#include "app/admin/frmPristupy.h"
#include "app/shell/Neighbours.h"

namespace izorv::admin {

namespace {

class RightsEditor : public IRunWindow {
 public:
  bool Run() override { return frmPristupy::Run(); }
};

class SectionsEditor : public IRunWindow {
 public:
  bool Run() override { return frmDefSkupin::Run(); }
};

}  // namespace

void InstallAdministration() {
  // Function-local statics stay alive until the program ends, so the pointers handed to Neighbours
  // remain valid.
  static RightsEditor rights;
  static SectionsEditor sections;
  Neighbours::setUsers(&rights);
  Neighbours::setSectionDefinitions(&sections);
}

}  // namespace izorv::admin
