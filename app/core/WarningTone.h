#pragma once
// The program's warning tone before a refusal or an error message: 400 Hz for 150 ms through
// the program's own utility library object.

#include "Moduly/Library/SysLib.h"

namespace izorv {

inline void WarningTone() { tamb::implicitSysLib<tamb::deliverable::Program>().Alarm(400, 150); }

}  // namespace izorv
