#pragma once
// The grids' column settings dialog changes how every user sees a list: administrators only.

#include "app/core/Globals.h"
#include "app/core/Pristupy.h"
#include "controls/grid/FlgSettings.h"

namespace izorv {

// Allowed to the logged-in administrator; refused before the login.
inline bool GridSettingsAllowed() { return oPristupy && oPristupy->Administrator(); }

inline void InstallGridSettingsGate() { tamb::setSettingsGate(&GridSettingsAllowed); }

}  // namespace izorv
