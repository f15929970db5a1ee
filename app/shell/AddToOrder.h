#pragma once
// The main window's command "Přidat do objednávky": the device list's current device goes
// into the grid of the open new order (after a question when it is there already), and the
// frame flies from the list to the order window. Nothing is written to the data file.

namespace izorv::shell {

void AddToOrder();

}  // namespace izorv::shell
