#pragma once
// The main window's menu states that follow the device list (NastavMenu): which commands
// are enabled or shown, from the list's rows, the open windows, the user's rights and the
// data mode. One table of rules; applying it reads nothing but its inputs.

#include <QList>

class frmMdiRiruda;

namespace izorv::devices {

struct MenuInputs {
  bool rows = false;              // the list holds devices
  bool cardOpen = false;          // a device card is open
  bool selectionOpen = false;     // the record selection window is open
  bool selectionInForce = false;  // the list shows a selection (its condition is not empty)
  bool orderOpen = false;         // the new-order window is open
  bool admin = false;             // the user is an administrator
  bool remote = false;            // remote access on a local copy of the data
  bool networkData = false;       // the data file on the company network is in use
};

struct MenuRule {
  const char* item;
  enum Property { Enabled, Visible } property;
  bool (*value)(const MenuInputs&);
};

// The rules in the order they are applied.
const QList<MenuRule>& MenuRules();

// Sets the items of the main window by the rules.
void ApplyMenuRules(frmMdiRiruda& w, const MenuInputs& in);

// The inputs as the program stands: the list's rows, the installed windows' states, the
// rights and the data mode.
MenuInputs CurrentMenuInputs(frmMdiRiruda& w, bool rows, bool selectionInForce);

}  // namespace izorv::devices
