#pragma once
// The formulas of the printed reports and the selection text of the cost reports: pure
// functions of their values, shared by the layouts and the tests.

#include <QString>

#include "app/core/SqlCondition.h"
#include "platform/vbrt/Variant.h"

namespace izorv::reports {

// The inventory section: its Id without surrounding blanks, two blanks, its name.
QString IdNazev(const vb::Variant& id, const vb::Variant& nazev);
// The cost centre: the device's Org without surrounding blanks, two blanks, the centre's name.
QString OrgNazev(const vb::Variant& org, const vb::Variant& nazev);
// The year of the purchase date as four digits; empty without a date.
QString RokPor(const vb::Variant& dPorizeni);
// The country code as three digits; empty for 0 (and for no code).
QString fKodZeme(const vb::Variant& kod);
// The relocatability code as one digit, seven blanks, its name; empty without a code.
QString fPremist(const vb::Variant& kod, const vb::Variant& nazev);
// The warranty in months: empty for 0; n "  měsíc" for 1, "  měsíce" for 2-4, "  měsíců" else.
QString fGarance(const vb::Variant& zaruka);

// The selection in words, as the cost reports print it: "Všechny záznamy" without a
// selection in all sections; else "SEKCE = " and the section's name (section other than 0)
// and the selection in upper case without "ZARIZENI.", its values standing where its
// placeholders are, with " a ", " nebo " and " jako " for the operators.
QString SelectionText(int section, const QString& sectionName, const SqlCondition& where);

// The selection with its values written in place of the placeholders, for reading (texts
// in apostrophes, numbers with a decimal comma, dates as day.month.year).
QString SelectionWithValues(const SqlCondition& where);

}  // namespace izorv::reports
