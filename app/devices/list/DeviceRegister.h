#pragma once
// The device register's windows installed into the main window: the device list (the
// program's start window), the record selection, the bulk change and the column settings.

class frmMdiRiruda;

namespace izorv::devices {

class frmPrehled;

// Creates and installs them for the rest of the run; returns the device list.
frmPrehled* InstallDeviceRegister(frmMdiRiruda& w);

}  // namespace izorv::devices
