#pragma once
// Small pieces the register's windows share.

#include <QString>
#include <exception>

namespace db {
class Recordset;
}
namespace tamb {
class FTextBox;
}

namespace izorv::devices {

// The text of a caught error for a message box: a run-time error's description, else what().
QString ErrorText(const std::exception& e);

// One list row per register section (the rows of "SELECT * FROM S_Sekce"): its name as
// stored, or "Sekce " and the Id when the name is blank, then a Tab and the Id.
void AddSectionRows(tamb::FTextBox& box, db::Recordset& sections);

}  // namespace izorv::devices
