#include "app/servicing/maintenance/MaintenanceUtil.h"

#include "app/codelists/frmCodeList.h"
#include "app/core/LayoutRows.h"
#include "app/servicing/maintenance/MaintenanceLog.h"
#include "controls/grid/FlgEdit.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::servicing::util {

void loadWidths(tamb::FlgEdit& g) {
  codelists::FlgEditWidths widths(g);
  try {
    g.setAutoColumnWidth(!LoadColumnWidths(conn(), login(), widths));
  } catch (const std::exception& e) {
    qCWarning(lcMaint) << "column widths could not be read:" << vb::describe(e);
  }
}

void saveWidths(tamb::FlgEdit& g) {
  codelists::FlgEditWidths widths(g);
  try {
    SaveColumnWidths(conn(), login(), widths);
  } catch (const std::exception& e) {
    qCWarning(lcMaint) << "column widths could not be stored:" << vb::describe(e);
  }
}

}  // namespace izorv::servicing::util
