#include "app/devices/list/ListSupport.h"

#include <QPushButton>

#include "controls/inputbox/FTextBox.h"
#include "platform/db/Recordset.h"

namespace izorv::devices {

// Adds one row per record until EOF, leaving the recordset at its end. A Null, Empty or blank
// Nazev falls back to the Id: Id 3 named "Sklad" gives "Sklad\t3", and a blank one gives "Sekce
// 3\t3".
void AddSectionRows(tamb::FTextBox& box, db::Recordset& sections) {
  for (; !sections.isEOF(); sections.MoveNext()) {
    const QString id = sections.field(QStringLiteral("Id")).Value().toString();
    const vb::Variant nazev = sections.field(QStringLiteral("Nazev")).Value();
    const QString name = nazev.isNull() || nazev.isEmpty() ? QString() : nazev.toString();
    box.AddItem((name.trimmed().isEmpty() ? QStringLiteral("Sekce ") + id : name) + QLatin1Char('\t') + id);
  }
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  // Neither auto-default nor default, so focusing the button does not make it take Enter.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

}  // namespace izorv::devices
