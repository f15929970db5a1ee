#pragma once
// Small pieces the register's windows share.

#include <QString>

#include "app/core/ErrorText.h"

class QPushButton;
class QWidget;

namespace db {
class Recordset;
}
namespace tamb {
class FTextBox;
}

namespace izorv::devices {

// One list row per register section (the rows of "SELECT * FROM S_Sekce"): its name as
// stored, or "Sekce " and the Id when the name is blank, then a Tab and the Id.
void AddSectionRows(tamb::FTextBox& box, db::Recordset& sections);

// A command button of a window: its name, its caption, never pressed by Enter on its own.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption);

}  // namespace izorv::devices
