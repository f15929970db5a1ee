#pragma once
// The administration commands of the main window: "Uživatelé a přístupová práva" opens the
// rights editor, "Definice sekcí evidence" the sections editor.

namespace izorv::admin {

// Installs both windows for the main window's menu; for the whole run.
void InstallAdministration();

}  // namespace izorv::admin
