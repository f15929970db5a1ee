/*
 * Provides grid helpers for the maintenance windows that use the main connection and the login.
 * Failures in column widths or series numbers are logged, not raised, so the windows carry on.
 */
#include "app/servicing/maintenance/MaintenanceUtil.h"

#include "app/codelists/frmCodeList.h"
#include "app/core/LayoutRows.h"
#include "app/core/NumberSeries.h"
#include "app/servicing/maintenance/MaintenanceLog.h"
#include "controls/grid/FlgEdit.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::servicing::util {

void loadWidths(tamb::FlgEdit& g) {
  codelists::FlgEditWidths widths(g);
  try {
    // Automatic widths are turned off only when LoadColumnWidths reports stored widths.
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

std::optional<long> NewRowNumber(tamb::FlgEdit& grid, const QString& key, const QString& caption) {
  std::optional<long> id;
  try {
    // A throwing series lookup is treated like a missing series: no number.
    id = TakeSeriesNumber(conn(), key);
  } catch (const std::exception& e) {
    qCWarning(lcMaint) << "a number of the series could not be taken:" << vb::describe(e);
  }
  if (!id) {
    Sound::systemBeep();
    ui::MsgBox(SeriesMissingRowMessage(key), ui::vbCritical, caption);
    // The row the user just added is removed, so no grid row is left without an identifier.
    grid.DeleteRow();
  }
  return id;
}

}  // namespace izorv::servicing::util
