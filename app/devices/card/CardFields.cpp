/*
 * Holds the card window's edit boxes as one constant table: each row gives the box's name, its tab
 * (-1 for the window's own boxes), its caption and the column it stands for, together with its
 * input and display settings, its list settings, its layout values, and how the column's value is
 * stored and loaded. CardBoxes gives the whole table in the order written, FindBox gives one row
 * by its box name, and RequirementLetters puts ticked letters into the order given by
 * vocab::RequirementOrder.
 */
#include "app/devices/card/CardFields.h"

#include "app/core/Schema.h"
#include "controls/inputbox/FTextBoxTypes.h"

namespace izorv::card {

namespace {

using tamb::dmChangeable;
using tamb::dmLandable;
using tamb::dmVisible;
using tamb::vbCenter;
using tamb::vbLeftJustify;
using tamb::vbRightJustify;
// The short names keep each table row readable on two lines; they stand for StoreKind and LoadRule
// values.
constexpr auto T = StoreKind::Text;
constexpr auto Nm = StoreKind::Number;
constexpr auto Id = StoreKind::Id;
constexpr auto Ty = StoreKind::Typed;
constexpr auto Am = StoreKind::Amount;
constexpr auto No = StoreKind::None;
// Most Text rows load with NullAsEmpty. Typ and Umisteni load AsStored, Trida has no load rule,
// and Odpis loads with ZeroAsEmpty.
constexpr auto NE = LoadRule::NullAsEmpty;
constexpr auto AS = LoadRule::AsStored;
constexpr auto ZE = LoadRule::ZeroAsEmpty;
// Every row without a column uses StoreKind::None with LoadRule::None. Trida has a column but no
// load rule either.
constexpr auto LN = LoadRule::None;
// The format of all five Amount rows, each of them right-justified and loaded with ZeroAsEmpty.
constexpr const char* kMoney = "# ### ##0.00";
// The format of all seven date rows ('D'), each of them nullable, stored as Typed and loaded
// AsStored.
constexpr const char* kDate = "dd/mm/yyyy";

// clang-format off

// name, tab, caption, column, type, format, maxLength, displayMode, list, valueCol, hideCol,
// listCheck, enableEmpty, nullable, alignment, clNone, part, width, unit, hint, store, load
const QList<BoxSpec> kBoxes = {
    // the window's own boxes
    {"ftbNazev", -1, "Název ", "Nazev", 'A', "", 60, dmChangeable, true, 1, "0", false, false, false, vbLeftJustify,
     false, 1, 5400, "", "Název ", T, NE},
    {"ftbInvCis", -1, "Id.číslo", "InvCis", 'A', "", 20, dmVisible, false, 0, "", true, true, false, vbLeftJustify,
     false, 1, 1800, "", "Inventární číslo ", T, NE},
    // tab 0
    {"ftbTyp", 0, "Typ", "Typ", 'A', "", 60, dmVisible, false, 0, "", true, true, false, vbLeftJustify, false, 1,
     3600, "", "Typové označení ", T, AS},
    {"ftbSkupina", 0, "Skupina", "Skupina", 'A', "", 4, dmVisible, false, 0, "", true, true, false, vbLeftJustify,
     false, 1, 900, "", "Skupina zařízení", T, NE},
    {"ftbKateg", 0, "Kód", "Kateg", 'A', "", 4, dmVisible, false, 0, "", true, true, false, vbLeftJustify, false, 1,
     900, "", "Kód produktu výrobce", T, NE},
    {"ftbSekce", 0, "Sekce", nullptr, 'A', "", 50, dmChangeable, true, 0, "1", true, true, true, vbLeftJustify, false,
     0, 2400, "", "", No, LN},
    {"ftbVC", 0, "Vč", "VC", 'A', "", 30, dmChangeable, false, 0, "", true, true, false, vbLeftJustify, false, 1, 2700,
     "", "Výrobní číslo / šarže", T, NE},
    {"ftbPremist", 0, "Přemístitelnost", "Premist", 'A', "", 0, dmChangeable, true, 1, "1", false, true, false,
     vbLeftJustify, false, 1, 2700, "", "Přemístitelnost ", Id, ZE},
    {"ftbTrida", 0, "Tř.bezpečnosti", "Trida", 'A', "", 5, dmChangeable, true, 0, "", true, true, false, vbLeftJustify,
     false, 1, 900, "", "Klasifikační třída ", T, LN},
    {"ftbTridaPopis", 0, "", nullptr, 'A', "", 0, dmVisible, false, 0, "", true, true, false, vbLeftJustify, false, 0,
     2700, "", "", No, LN},
    {"ftbJmNapeti", 0, "Jmen.napětí", "JmNapeti", 'N', "", 0, dmChangeable, false, 0, "", true, true, false,
     vbRightJustify, true, 1, 900, "V", "", Nm, AS},
    {"ftbJmVykon", 0, "Jmen.výkon", "JmVykon", 'N', "", 0, dmChangeable, false, 0, "", true, true, false,
     vbRightJustify, true, 1, 900, "W", "", Nm, AS},
    {"ftbDnakupu", 0, "Pořízeno", "DPorizeni", 'D', kDate, 0, dmChangeable, false, 0, "", true, true, true,
     vbLeftJustify, false, 1, 1500, "", "Datum pořízení zařízení", Ty, AS},
    {"ftbDVyrazeni", 0, "Vyřazeno ", "DVyrazeni", 'D', kDate, 0, dmChangeable, false, 0, "", true, true, true,
     vbLeftJustify, false, 1, 1500, "", "Datum vyřazení z evidence majetku", Ty, AS},
    {"ftbDZprovozneni", 0, "Zprovozněno", "DZprovozneni", 'D', kDate, 0, dmChangeable, false, 0, "", true, true, true,
     vbLeftJustify, false, 1, 1500, "", "Datum zprovoznění zařízení", Ty, AS},
    {"ftbDExspir", 0, "Použitelnost do", "DExspir", 'D', kDate, 0, dmChangeable, false, 0, "", true, true, true,
     vbLeftJustify, false, 1, 1500, "", "Datum exspirace", Ty, AS},
    {"ftbZaruka", 0, "Zár.doba", "Zaruka", 'N', "", 0, dmChangeable, false, 0, "", true, true, false, vbCenter, true, 1,
     900, "měs.", "Záruční doba (měsíců od data pořízení / zprovoznění)", Nm, ZE},
    {"ftbDUdrzby", 0, "Plán údržby", "DUdrzby", 'D', kDate, 0, dmLandable, false, 0, "", true, true, true,
     vbLeftJustify, false, 0, 1500, "", "Datum nejbližší plánované údržby", Ty, AS},
    {"ftbTypUdrzby", 0, "", nullptr, 'A', "", 0, dmLandable, false, 0, "", true, true, false, vbCenter, false, 0, 2100,
     "", "Typ nejbližší plánované údržby", No, LN},
    {"ftbServis", 0, "Organizace", "ServisOrg", 'A', "", 0, dmChangeable, true, 1, "1", false, true, false,
     vbLeftJustify, false, 2, 4500, "", "Název organizace zajišťující servis", Id, ZE},
    {"ftbKontakt", 0, "Kontakt", "ServisKon", 'A', "", 0, dmChangeable, true, 1, "1", false, true, false, vbLeftJustify,
     false, 2, 4500, "", "Oddělení / osoba servisní organizace zajišťující servis", Id, ZE},
    {"ftbUmisteni", 0, "Oddělení", "Umisteni", 'A', "", 50, dmChangeable, true, 0, "", true, true, false,
     vbLeftJustify, false, 1, 900, "", "Název umístění (pravoviště /nákladového střediska)", T, AS},
    {"ftbUmisteniText", 0, "", nullptr, 'A', "", 0, dmLandable, false, 0, "", true, true, false, vbLeftJustify, false,
     0, 3600, "", "", No, LN},
    // tab 1
    {"ftbVyrobce", 1, "Výrobce", "Vyrobce", 'A', "", 0, dmChangeable, true, 1, "1", false, true, false, vbLeftJustify,
     false, 1, 4500, "", "Název výrobce ", Id, ZE},
    {"ftbDodavatel", 1, "Dodavatel", "Dodavatel", 'A', "", 0, dmChangeable, true, 1, "1", false, true, false,
     vbLeftJustify, false, 1, 4500, "", "Název dodavatele / distributora ", Id, ZE},
    // tab 2
    {"ftbRokVyroby", 2, "Rok výroby", "RokVyroby", 'N', "0000", 4, dmChangeable, false, 0, "", true, true, false,
     vbLeftJustify, false, 3, 900, "", "Rok výroby ", T, NE},
    {"ftbZeme", 2, "Země původu", "Zeme", 'N', "0000", 0, dmChangeable, true, 0, "", false, true, false, vbLeftJustify,
     false, 3, 900, "", "Kód země původu ", Nm, ZE},
    {"ftbZemeNazev", 2, "", nullptr, 'A', "", 30, dmVisible, false, 0, "", true, true, false, vbLeftJustify, false, 0,
     2700, "", "Název země původu ", No, LN},
    {"ftbJKV", 2, "JKV", "JKV", 'A', "", 12, dmChangeable, false, 0, "", true, true, false, vbLeftJustify, false, 3,
     1500, "", "Kód klasifikace výrobků", T, NE},
    {"ftbPC", 2, "Pořizovací cena", "PC", 'N', kMoney, 0, dmChangeable, false, 0, "", true, true, false, vbRightJustify,
     false, 3, 1800, "", "Pořizovací cena (bez rekonstrukcí)", Am, ZE},
    {"ftbOpravky", 2, "Oprávky", "Opravky", 'N', kMoney, 0, dmChangeable, false, 0, "", true, true, false,
     vbRightJustify, false, 3, 1800, "",
     "Částka oprávek pro účely pokračování v odpisování v minulosti již odpisovaného majetku", Am, ZE},
    {"ftbEvZapis", 2, "Číslo ev.zápisu", "EvZapis", 'A', "", 10, dmChangeable, false, 0, "", true, true, false,
     vbLeftJustify, false, 3, 1500, "", "Číslo zápisu v evidenci majetku", T, NE},
    {"ftbCenaMontaz", 2, "Náklady na montáž", "CenaMontaz", 'N', kMoney, 0, dmChangeable, false, 0, "", true, true,
     false, vbRightJustify, false, 3, 1800, "", "Náklady na montáž / zprovoznění", Am, ZE},
    {"ftbDZarazeni", 2, "Zařazeno", "DZarazeni", 'D', kDate, 0, dmChangeable, false, 0, "", true, true, true,
     vbLeftJustify, false, 3, 1500, "", "Datum zařazení do evidence", Ty, AS},
    {"ftbHS", 2, "Číslo smlouvy", "HS", 'A', "", 20, dmChangeable, false, 0, "", true, true, false, vbLeftJustify,
     false, 3, 2400, "", "Číslo hosp. smlouvy s dodavatelem zařízení", T, NE},
    {"ftbCenaZv", 2, "Nákl.na rekonstrukci", "CenaZv", 'N', kMoney, 0, dmChangeable, false, 0, "", true, true, false,
     vbRightJustify, false, 3, 1800, "", "Celková cena rekonstrukcí", Am, ZE},
    {"ftbOdpis", 2, "Odpisová sazba", "Odpis", 'A', "", 5, dmChangeable, false, 0, "", true, true, false,
     vbLeftJustify, false, 3, 1500, "",
     "Kód odpisové sazby pro účely pokračování v odpisování v minulosti již odpisovaného majetku", T, ZE},
    {"ftbUcDoklad", 2, "Číslo dokladu", "UcDoklad", 'A', "", 10, dmChangeable, false, 0, "", true, true, false,
     vbLeftJustify, false, 3, 2400, "", "Číslo účetního dokladu pořízení zařízení", T, NE},
    {"ftbCenaCelkem", 2, "Celk.cena zařízení", "CenaCelkem", 'N', kMoney, 0, dmChangeable, false, 0, "", true, true,
     false, vbRightJustify, false, 3, 1800, "", "Cena včetně cen montáže a rekonstrukcí", Am, ZE},
    {"ftbUcet", 2, "Účet investic", "Ucet", 'A', "", 6, dmChangeable, false, 0, "", true, true, false, vbLeftJustify,
     false, 3, 1500, "", "Číslo účtu pořízení investice", T, NE},
    {"ftbFaktura", 2, "Čísla faktur", "Faktura", 'A', "", 60, dmChangeable, false, 0, "", true, true, false,
     vbLeftJustify, false, 3, 2400, "", "Čísla faktur vztahující se k pořízení / rekonstrukci", T, NE},
    {"ftbDPrevzeti", 2, "Datum", "DPrevzeti", 'D', kDate, 0, dmChangeable, false, 0, "", true, true, true,
     vbLeftJustify, false, 3, 1500, "", "Datum převzetí organizačním útvarem / osobou", Ty, AS},
    {"ftbPrevzal", 2, "Převzal", "Prevzal", 'A', "", 30, dmChangeable, false, 0, "", true, true, false, vbLeftJustify,
     false, 3, 3000, "", "Jméno přebírající osoby", T, NE},
    {"ftbPrevFunkce", 2, "Funkce", "PrevFunkce", 'A', "", 30, dmChangeable, false, 0, "", true, true, false,
     vbLeftJustify, false, 3, 3000, "", "Funkce přebírající osoby", T, NE},
};
// clang-format on

}  // namespace

// The table is a namespace-level constant, so the reference stays valid for the whole run of the
// program.
const QList<BoxSpec>& CardBoxes() { return kBoxes; }

const BoxSpec* FindBox(const QString& name) {
  // The name is compared exactly, with case. The first match wins, and an unknown name gives
  // nullptr.
  for (const BoxSpec& b : kBoxes)
    if (name == QLatin1String(b.name)) return &b;
  return nullptr;
}

QString RequirementLetters(const QString& ticked) {
  QString out;
  // The output follows RequirementOrder, not the order of ticked. Letters outside the order are
  // dropped, and a letter ticked twice appears once if the order holds it once. If the order were
  // "ABC", the ticked letters "CA" would give "AC"; an empty ticked gives an empty text.
  for (const QChar c : vocab::RequirementOrder)
    if (ticked.contains(c)) out += c;
  return out;
}

}  // namespace izorv::card
