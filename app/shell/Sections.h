#pragma once
// Register sections: the submenu "Změna sekce" built from S_Sekce and the user's section
// rights, the switch of the current section (list, caption, remembered section) and the
// names of sections.

#include <QString>

class frmMdiRiruda;

namespace izorv::shell {

// The name of a section for reports: empty for 0, else the trimmed Nazev, or "Sekce " and
// the Id when the name is empty or the section is gone.
QString SectionName(int id);
// The name in the window caption: "Všechny záznamy" for 0, "Žádná sekce" when no section
// is open to the user, else as SectionName.
QString SectionTitle(int id);

// Rebuilds the section menu. Item 0 ("Všechny záznamy") is enabled exactly while no
// section is denied to the user; a denied section's item is disabled; with a section
// denied and fewer than two open, the whole submenu is disabled, as it is without sections.
void NastavMenuSkupin(frmMdiRiruda& w);

// Makes the section of item Index of the submenu current (the section is taken from the
// item's Tag). A section that is not open to the user gives way as at login (ChooseSection).
void SwitchSection(frmMdiRiruda& w, int Index);

// The condition on the register section that follows the device list's SELECT text:
// "WHERE  Sekce = " + n + " " for a section, "WHERE  Sekce = Sekce " for all records, and a
// condition no row meets for kNoSection (no section is open to the user).
QString SectionCondition(int section);

}  // namespace izorv::shell
