/*
 * Keeps the device list's column set in the current user's registry subkey PFields and supplies
 * the fixed catalogue and default set the column dialog offers. StoredColumns reads "Count" and
 * then the four numbered values of each column. WriteColumns deletes the whole subkey, puts
 * "Sekce" back and writes the new set, so no value of a longer earlier set is left behind.
 * SaveWidths only overwrites widths in place. AlignmentText and AlignmentValue turn the stored
 * alignment codes into the dialog's texts and back.
 */
#include "app/devices/list/ColumnSettings.h"

#include "app/core/Settings.h"
#include "platform/vbrt/Variant.h"

namespace izorv::devices {

namespace {

// Reads one text value of the subkey; a value that is missing or cannot be read gives an empty
// text, so the callers cannot tell it from an empty stored value.
QString text(const QString& name) {
  vb::Variant v{QString()};
  if (!RegistryGetValue(HKEY_CURRENT_USER, PFieldsKey(), name, REG_SZ, v, false)) return {};
  return v.toString();
}

// Creates or replaces one REG_SZ value in the subkey; the callers here ignore the result.
bool write(const QString& name, const QString& value) {
  return RegistryCreateValue(HKEY_CURRENT_USER, PFieldsKey(), REG_SZ, vb::Variant(name), vb::Variant(value));
}

}  // namespace

// Each entry holds the field, the header title, the alignment code, the width in twips and the
// description. Their order fixes the 1-based positions that DefaultColumns picks by, so inserting
// an entry shifts the default set.
const QList<ListColumn>& ColumnCatalogue() {
  static const QList<ListColumn> catalogue = {
      {"Alarm", "!", "4", "400", "Příznak termínu údržby (T) a nevyřízené objednávky (O)"},
      {"Nazev", "Název zařízení", "1", "2730", "Název zařízení"},
      {"Typ", "Typ zařízení", "1", "2730", "Typ zařízení"},
      {"InvCis", "Id.číslo", "1", "1290", "Identifikační číslo zařízení"},
      {"Vc", "Výr.číslo", "1", "1410", "Výrobní číslo zařízení"},
      {"Kateg", "Kateg", "4", "540", "Kód kategorie zařízení"},
      {"Skupina", "Skupina", "4", "700", "Kód skupiny zařízení"},
      {"Trida", "Třída", "4", "530", "Kód třídy zařízení"},
      {"Pozadavky", "Požadavky", "4", "900", "Kód požadavků na provoz zařízení"},
      {"EvZapis", "Ev.zápis", "1", "700", "Evidenční zápis"},
      {"Jkv", "Skp", "1", "615", "Kód SKP zařízení"},
      {"Pc", "Poř.cena", "7", "1100", "Pořizovací cena zařízení"},
      {"CenaCelkem", "Celková cena", "7", "1100", "Celková cena zařízení"},
      {"RokVyroby", "Rok výr.", "4", "770", "Rok výroby zařízení"},
      {"Dporizeni", "Pořízeno", "4", "930", "Datum pořízení zařízení"},
      {"Dvyrazeni", "Vyřazeno", "4", "930", "Datum vyřazení zařízení"},
      {"Dexspir", "Exspirace", "4", "930", "Datum exspirace"},
      {"Dzarazeni", "V evidenci od", "4", "1050", "Datum zařazení zařízení"},
      {"Dzprovozneni", "V provozu od", "4", "1050", "Datum zprovoznění zařízení"},
      {"Dudrzby", "Plán údržby", "4", "930", "Datum nejbližší plánované údržby"},
      {"TypUdrzby", "Údržba", "4", "615", "Typ nejbližší plánované údržby"},
      {"VyrNazev", "Výrobce", "1", "2000", "Název výrobce zařízení"},
      {"DodNazev", "Dodavatel", "1", "2000", "Název dodavatele zařízení"},
      {"SerNazev", "Umístění", "1", "2000", "Organizace umístění zařízení"},
      {"Umisteni", "Umístění", "1", "1290", "Název umístění zařízení v organizaci"},
      {"Poznamka", "Poznámka", "1", "5130", "Poznámka z evidenční karty zařízení"},
      {"Zamek", "Zamčeno", "1", "2000", "Označení zamčených záznamů"},
  };
  return catalogue;
}

const ListColumn* CatalogueEntry(const QString& field) {
  for (const ListColumn& c : ColumnCatalogue())
    if (c.field == field) return &c;
  return nullptr;
}

QList<ListColumn> DefaultColumns() {
  QList<ListColumn> columns;
  // The positions are 1-based, hence position - 1: 1 is Alarm, 20 Dudrzby, 21 TypUdrzby, 24
  // SerNazev, 27 Zamek. The entries are copied whole, descriptions included.
  for (int position : {1, 2, 3, 4, 20, 21, 24, 26, 27}) columns << ColumnCatalogue().at(position - 1);
  return columns;
}

// Scans an optional sign and then ASCII digits only, and converts that prefix. For example " 42px"
// gives 42, while "-", "" and "x1" give false. "99999999999" also gives false because it lies
// outside the 32-bit range.
bool LeadingNumber(const QString& text, int& value) {
  const QString t = text.trimmed();
  qsizetype end = 0;
  if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+'))) ++end;
  while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128) ++end;
  bool ok = false;
  const qlonglong n = t.left(end).toLongLong(&ok);
  if (!ok || n < INT32_MIN || n > INT32_MAX) return false;
  value = int(n);
  return true;
}

QList<ListColumn> StoredColumns() {
  int count = 0;
  // A zero or negative Count counts as no stored set, the same as a Count that is missing or
  // unreadable.
  if (!LeadingNumber(text(QStringLiteral("Count")), count) || count <= 0) return {};
  QList<ListColumn> columns;
  // Reads Col1..ColCount, so values numbered above Count are ignored. The description stays empty
  // because only the catalogue carries one.
  for (int i = 1; i <= count; ++i) {
    const QString n = QString::number(i);
    columns << ListColumn{text(QStringLiteral("Col") + n), text(QStringLiteral("Title") + n),
                          text(QStringLiteral("Align") + n), text(QStringLiteral("Width") + n), QString()};
  }
  return columns;
}

void WriteColumns(const QList<ListColumn>& columns) {
  // The subkey goes with every column value (also those of a longer set written before);
  // the section kept in it is written back.
  if (RegistryKeyExists(HKEY_CURRENT_USER, PFieldsKey())) {
    vb::Variant section{QString()};
    const bool hasSection =
        RegistryGetValue(HKEY_CURRENT_USER, PFieldsKey(), QStringLiteral("Sekce"), REG_SZ, section, false);
    RegistryDeleteKey(HKEY_CURRENT_USER, PFieldsKey());
    if (hasSection) write(QStringLiteral("Sekce"), section.toString());
  }
  // An empty list leaves only "Sekce" behind, or no subkey at all when there was no section to
  // keep.
  if (columns.isEmpty()) return;
  write(QStringLiteral("Count"), QString::number(columns.size()));
  int i = 0;
  for (const ListColumn& c : columns) {
    // The numbering starts at 1 (++i): the first column is written as Col1, Title1, Align1 and
    // Width1, matching what StoredColumns reads.
    const QString n = QString::number(++i);
    write(QStringLiteral("Col") + n, c.field);
    write(QStringLiteral("Title") + n, c.title);
    write(QStringLiteral("Align") + n, c.align);
    write(QStringLiteral("Width") + n, c.width);
  }
}

void ResetRegistru() { WriteColumns(DefaultColumns()); }

// twips[0] goes to Width1. Count and the other values stay as they are, so widths past the stored
// Count are written but never read back by StoredColumns.
void SaveWidths(const QList<int>& twips) {
  for (int i = 0; i < twips.size(); ++i)
    RegistrySetValue(HKEY_CURRENT_USER, PFieldsKey(), QStringLiteral("Width") + QString::number(i + 1), REG_SZ,
                     vb::Variant(QString::number(twips[i])));
}

// An unknown code such as "2" gives no text. AlignmentValue turns any text it does not know,
// including that empty one, into "4", so the round trip gives "2" -> "" -> "4".
QString AlignmentText(const QString& stored) {
  if (stored == QLatin1String("0")) return QStringLiteral("Implicitní");
  if (stored == QLatin1String("1")) return QStringLiteral("Vlevo");
  if (stored == QLatin1String("7")) return QStringLiteral("Vpravo");
  if (stored == QLatin1String("4")) return QStringLiteral("Uprostřed");
  return {};
}

QString AlignmentValue(const QString& text) {
  if (text == QLatin1String("Vlevo")) return QStringLiteral("1");
  if (text == QLatin1String("Vpravo")) return QStringLiteral("7");
  if (text == QStringLiteral("Implicitní")) return QStringLiteral("0");
  return QStringLiteral("4");
}

}  // namespace izorv::devices
