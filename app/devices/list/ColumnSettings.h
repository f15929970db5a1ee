#pragma once
// The device list's columns as each user keeps them in the settings subkey PFields:
// "Count", and for i = 1 to Count "Col"i (field), "Title"i (header), "Align"i (0 default,
// 1 left, 7 right, 4 centre) and "Width"i (twips), all text. The same subkey holds
// "Sekce", the section last chosen, which belongs to the main window: writing the column
// set replaces the column values only and keeps it.

#include <QList>
#include <QString>

namespace izorv::devices {

// An entry of the column catalogue, or a stored column.
struct ListColumn {
  QString field;
  QString title;
  QString align;  // as stored: "0", "1", "7" or "4"
  QString width;  // twips, as stored
  QString description;
};

// The 27 columns a user may choose from, in catalogue order.
const QList<ListColumn>& ColumnCatalogue();
// The catalogue entry of a field (exact name); nullptr when the field is not in it.
const ListColumn* CatalogueEntry(const QString& field);
// The default set: catalogue positions 1, 2, 3, 4, 20, 21, 24, 26, 27.
QList<ListColumn> DefaultColumns();

// The stored set; empty when none is stored (no subkey, a missing, empty, unreadable or
// zero Count). Values missing below Count read as empty texts.
QList<ListColumn> StoredColumns();
// Replaces the stored column set by columns (Count and four values per column); every
// earlier column value goes, "Sekce" stays. An empty list leaves no column set stored.
void WriteColumns(const QList<ListColumn>& columns);
// Stores the default set (ResetRegistru).
void ResetRegistru();
// Writes "Width"i for i = 1 .. widths.size() into the existing subkey.
void SaveWidths(const QList<int>& twips);

// The leading decimal number of a stored text as a 32-bit value; false when the text has
// none or it does not fit.
bool LeadingNumber(const QString& text, int& value);

// The alignment texts of the column dialog: "0" Implicitní, "1" Vlevo, "7" Vpravo,
// "4" Uprostřed; anything else no text. Back: Vlevo 1, Vpravo 7, Implicitní 0, else 4.
QString AlignmentText(const QString& stored);
QString AlignmentValue(const QString& text);

}  // namespace izorv::devices
