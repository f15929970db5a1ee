/*
 * Builds one constant description for each of the eleven code lists, and two more for the
 * organisation lists, and hands them out by list identifier. buildSpecs fills an array indexed by
 * the numeric value of ListId, so each description lands in the slot its enum value names. spec
 * builds that array only once, on its first call, and returns references into it that stay valid
 * for the rest of the program. organisation returns the description for the locations'
 * organisations when asked for SOrg, and the one for suppliers and manufacturers when asked for
 * any other identifier.
 */
#include "app/codelists/CodeListConfig.h"

#include "app/core/Pristupy.h"

#include <array>

namespace izorv::codelists {

namespace {

using P = izorv::Pristupy;

// This is the shared rename-refusal suffix for the lists whose codes devices hold in a single
// column. The editor builds the message from the prefix, then the key cell's text, then this
// suffix.
const char* const kRenameDevices = "' nelze změnit - je naveden u jednoho nebo více zařízení.";

// Each entry uses designated initialisers, which must follow the declaration order of
// CodeListConfig. Any field an entry leaves out takes the struct's default: the grid is "flg",
// there is no record lock, both tests are Always, and no card box is refreshed.
std::array<CodeListConfig, kListCount> buildSpecs() {
  // The braces value-initialise every slot, so members without a default (the texts, right and
  // keyKind) start as null or zero until the slot is overwritten below.
  std::array<CodeListConfig, kListCount> s{};

  // The user types codes as whole numbers, so "005" and 5 are the same code. Rename and deletion
  // are tested only when the stored code is neither Null nor 0, and only against Zarizeni.Premist.
  // The deletion message quotes the Nazev cell instead of the code. After a save, an open card's
  // ftbPremist box keeps its value while its list reloads.
  s[int(ListId::Premist)] = CodeListConfig{
      .window = "frmCisPremist",
      .caption = "Číselník kódů přemístitelnosti",
      .table = "C_Premist",
      .query = "SELECT Kod,Nazev FROM C_Premist order by kod",
      .right = P::CisKodPre,
      .lock = "CisKodPre",
      .editId = "CisPremist",
      .columns = {{"Kod", "Kód", false}, {"Nazev", "Název"}},
      .keyKind = KeyKind::TypedNumber,
      .keyField = "Kod",
      .renameTest = HoldsCode::NotNullNorZero,
      .deleteTest = HoldsCode::NotNullNorZero,
      .usedBy = {{"Zarizeni", "Premist", "Kód přemístitelnosti '", kRenameDevices, "Kód přemístitelnosti '",
                  "' nelze zrušit z číselníku - je u uveden v jednom nebo více zápisech o převzetí zařízení."}},
      .deleteCell = "Nazev",
      .duplicatePrefix = "Kód přemístitelnosti ",
      .duplicateSuffix = " již existuje.",
      .cardRefresh = CardRefresh::KeepValue,
      .cardBoxes = {"ftbPremist"},
  };

  // This works like Premist, but the code column carries the format "#000". Because deleteCell is
  // unset, the deletion message quotes the key cell. The card's ftbZeme box is refreshed only once
  // the card's handover tab has been loaded.
  s[int(ListId::ZemePuv)] = CodeListConfig{
      .window = "frmCisZemePuv",
      .caption = "Číselník zemí původu",
      .table = "C_ZemePuv",
      .query = "SELECT Kod,Nazev FROM C_ZemePuv order by kod",
      .right = P::CisZemP,
      .lock = "CisZemP",
      .editId = "CisZemePuv",
      .columns = {{"Kod", "Kód", false, "#000"}, {"Nazev", "Název"}},
      .keyKind = KeyKind::TypedNumber,
      .keyField = "Kod",
      .renameTest = HoldsCode::NotNullNorZero,
      .deleteTest = HoldsCode::NotNullNorZero,
      .usedBy = {{"Zarizeni", "Zeme", "Kód země původu '", kRenameDevices, "Zemi původu '",
                  "' nelze zrušit z číselníku - je u uvedena v jednom nebo více zápisech o převzetí zařízení."}},
      .duplicatePrefix = "Kód země původu ",
      .duplicateSuffix = " již existuje.",
      .cardRefresh = CardRefresh::KeepValueIfZapis,
      .cardBoxes = {"ftbZeme"},
  };

  // Codes are texts compared exactly. A code made only of blanks still counts as a code and is
  // tested; Null and "" are not. The grid identifier "CisNS" is also the one the Zarizeni list
  // uses.
  s[int(ListId::Oddeleni)] = CodeListConfig{
      .window = "frmCisOddeleni",
      .caption = "Číselník oddělení umístění",
      .table = "C_SOddeleni",
      .query = "SELECT Kod,Nazev FROM C_SOddeleni ORDER BY kod",
      .right = P::CisSOddel,
      .lock = "CisSOddel",
      .editId = "CisNS",
      .columns = {{"Kod", "Kód", false}, {"Nazev", "Název oddělení", false}},
      .keyKind = KeyKind::TypedText,
      .keyField = "Kod",
      .renameTest = HoldsCode::NotNullNorEmpty,
      .deleteTest = HoldsCode::NotNullNorEmpty,
      .usedBy = {{"Zarizeni", "Umisteni", "Kód oddělení '", kRenameDevices, "Oddělení '",
                  "' nelze zrušit z číselníku - je u uvedeno v jednoho nebo více zařízení."}},
      .duplicatePrefix = "Kód oddělení '",
      .duplicateSuffix = "' již existuje.",
      .cardRefresh = CardRefresh::KeepValue,
      .cardBoxes = {"ftbUmisteni"},
  };

  // There are two using tables, and they are tried in this order. A code held both in Plany and in
  // Servisy therefore gets the Plany message. Renames skip Null and blank codes, while deletions
  // test every row. Saving is refused while other users are logged in.
  s[int(ListId::Servisy)] = CodeListConfig{
      .window = "frmCisServisy",
      .caption = "Číselník servisních úkonů",
      .table = "C_Servisy",
      .query = "SELECT Kod, Nazev FROM C_Servisy order by kod",
      .right = P::CisServisu,
      .lock = "CisServisu",
      .editId = "CisServisy",
      .columns = {{"Kod", "Kód", false}, {"Nazev", "Název servisního úkonu"}},
      .keyKind = KeyKind::TypedText,
      .keyField = "Kod",
      .renameTest = HoldsCode::NotBlank,
      .deleteTest = HoldsCode::Always,
      .usedBy = {{"Plany", "Typ", "Kód servisu '", "' nelze změnit - je naveden v jednom nebo více plánech.",
                  "Servisní úkon s kódem '", "' nelze zrušit - je naplánován."},
                 {"Servisy", "Typ", "Kód servisu '", "' nelze změnit - je naveden v záznamech o servisu.",
                  "Servisní úkon s kódem '", "' nelze zrušit - je naveden v evidenci sevisních zásahů."}},
      .duplicatePrefix = "Kód servisu ",
      .duplicateSuffix = " již existuje.",
      .sessionGuard = true,
  };

  // The Id key comes from the series IdC_Zariz when a row is added, so SaveCell never tests
  // renames or duplicates for this list. Since usedBy is empty, deletions pass untested. The Trida
  // column offers a list read from C_Trida, and an empty Trida is stored as "" at save time. The
  // card only reloads the list of ftbNazev.
  s[int(ListId::Zarizeni)] = CodeListConfig{
      .window = "frmCisZarizeni",
      .caption = "Číselník typů zařízení",
      .table = "C_Zarizeni",
      .query = "SELECT * FROM C_Zarizeni ORDER BY Nazev COLLATE CZ",
      .right = P::CisZariz,
      .lock = "CisZariz",
      .editId = "CisNS",
      .columns = {{"Nazev", "Název zařízení", false},
                  {"Typ", "Typ"},
                  {"Skupina", "Skupina"},
                  {"CProduktu", "Č.produktu"},
                  {"JmNapeti", "Jm.napětí"},
                  {"JmVykon", "Jm.výkon"},
                  {"Trida", "Tř.bezpečnosti", true, nullptr, "SELECT Trida, Nazev FROM C_Trida order by Trida"}},
      .keyKind = KeyKind::Series,
      .keyField = "Id",
      .seriesKey = "IdC_Zariz",
      .notNullFields = {"Trida"},
      .cardRefresh = CardRefresh::InitListOnly,
      .cardBoxes = {"ftbNazev"},
  };

  // Renames are tested only when the stored class is neither Null nor "", and deletions are tested
  // for every row. On the card, ftbTrida follows whether the saved list has any rows; refreshCard
  // handles both cases.
  s[int(ListId::Trida)] = CodeListConfig{
      .window = "frmCisTrida",
      .caption = "Číselník třídy zařízení",
      .table = "C_Trida",
      .query = "SELECT * FROM C_Trida order by trida",
      .right = P::CisTrZar,
      .lock = "CisTrZar",
      .editId = "CisTrida",
      .columns = {{"Trida", "Třída", false},
                  {"Nazev", "Název třídy"},
                  {"OdpOchrVodice", "Odp.ochr.vodiče(ohmů)"},
                  {"PrechOdpor", "Přech.odpor(ohmů)"},
                  {"IzolOdpor", "Izol.odpor(Mohmů)"},
                  {"UPdozeme", "Unik.proud-do země(mA)"},
                  {"UPpristup", "Unik.proud-přístupná část(mA)"},
                  {"UPpriloz", "Unik.proud-příložná část(mA)"}},
      .keyKind = KeyKind::TypedText,
      .keyField = "Trida",
      .renameTest = HoldsCode::NotEmpty,
      .deleteTest = HoldsCode::Always,
      .usedBy = {{"Zarizeni", "Trida", "Kód třídy zařízení '",
                  "' nelze změnit - je naveden jednoho nebo více zařízení.", "Kód třídy zařízení '",
                  "' nelze zrušit - je uveden u jednoho nebo více zařízení."}},
      .duplicatePrefix = "Kód třídy ",
      .duplicateSuffix = " již existuje.",
      .cardRefresh = CardRefresh::ClassBox,
      .cardBoxes = {"ftbTrida"},
  };

  // This list has no key of its own. SaveCell and RowAdd do nothing for it, deletions are
  // untested, and no card box is refreshed. Its grid identifier "CisTrida" is shared with the
  // Trida list.
  s[int(ListId::Technici)] = CodeListConfig{
      .window = "frmCisTechnici",
      .caption = "Číselník techniků",
      .table = "C_Technici",
      .query = "SELECT * FROM C_Technici order by Technik COLLATE CZ",
      .right = P::CisTech,
      .lock = "CisTech",
      .editId = "CisTrida",
      .columns = {{"Technik", "Revizní technik"}, {"RevTechnik", "Jméno technika"}, {"Pristroj", "Měřící přístroj"}},
      .keyKind = KeyKind::None,
  };

  // The columns are added again at every load, into the grid "flgO". A new row takes its ID from
  // the series IdOrg, and its address fields start as Null. The deletion test for this list is in
  // the OrganisationSpec that organisation() returns, since usedBy is empty. Both ftbDodavatel and
  // ftbVyrobce are refreshed on the card.
  s[int(ListId::Org)] = CodeListConfig{
      .window = "frmCisOrg",
      .caption = "Dodavatelská a výrobní organizace",
      .table = "C_Organ",
      .query = "SELECT * FROM C_Organ order by nazev COLLATE CZ",
      .right = P::CisOrg,
      .lock = "CisOrg",
      .editId = "CisOrg",
      .gridName = "flgO",
      .columns = {{"Nazev", "Název organizace", false}},
      .columnsAlways = true,
      .keyKind = KeyKind::Series,
      .keyField = "ID",
      .seriesKey = "IdOrg",
      .detailFields = {"Adr1", "Adr2", "Adr3"},
      .cardRefresh = CardRefresh::KeepValue,
      .cardBoxes = {"ftbDodavatel", "ftbVyrobce"},
  };

  // Devices name no contact of a manufacturer or supplier: its deletion is not tested.
  s[int(ListId::Kont)] = CodeListConfig{
      .window = "frmCisKont",
      .caption = "Kontakty výrobní/dodavatelské organizace ",
      .table = "C_Kontakty",
      .query = "SELECT * FROM C_Kontakty WHERE Id_Organ = %1 order by jmeno COLLATE CZ",
      .right = P::CisKont,
      .lock = "CisKont",
      .recordLock = true,
      .editId = "CisKont",
      .columns = {{"Jmeno", "Jméno", false}},
      .keyKind = KeyKind::Series,
      .keyField = "ID",
      .seriesKey = "IdKontaktu",
      .ownerField = "ID_Organ",
      .detailFields = {"Kontakt", "Poznamka"},
  };

  // This is the counterpart of Org for the organisations where devices are located. It adds a SAP
  // code column before the name, uses the grid "flgSO" and the series IdSOrg, and refreshes
  // ftbServis and ftbKontakt on the card.
  s[int(ListId::SOrg)] = CodeListConfig{
      .window = "frmCisSOrg",
      .caption = "Organizace umístění zařízení",
      .table = "C_SOrgan",
      .query = "SELECT * FROM C_SOrgan order by nazev COLLATE CZ",
      .right = P::CisSOrg,
      .lock = "CisSOrg",
      .editId = "CisSOrg",
      .gridName = "flgSO",
      .columns = {{"KodSap", "Kód SAP"}, {"Nazev", "Název organizace", false}},
      .columnsAlways = true,
      .keyKind = KeyKind::Series,
      .keyField = "ID",
      .seriesKey = "IdSOrg",
      .detailFields = {"Adr1", "Adr2", "Adr3"},
      .cardRefresh = CardRefresh::KeepValue,
      .cardBoxes = {"ftbServis", "ftbKontakt"},
  };

  // The %1 in the query becomes the owning organisation's ID, and the lock is taken with that ID
  // as well. A new row receives the owner in ID_SOrgan. Every deletion is tested against
  // Zarizeni.ServisKon and quotes the Jmeno cell. The rename texts stay empty because a Series key
  // never reaches the rename test.
  s[int(ListId::SKont)] = CodeListConfig{
      .window = "frmCisSKont",
      .caption = "Kontakty organizace umístění",
      .table = "C_SKontakty",
      .query = "SELECT * FROM C_SKontakty WHERE Id_SOrgan = %1 order by jmeno COLLATE CZ",
      .right = P::CisSKont,
      .lock = "CisSKont",
      .recordLock = true,
      .editId = "CisKont",
      .columns = {{"Jmeno", "Jméno", false}},
      .keyKind = KeyKind::Series,
      .keyField = "ID",
      .seriesKey = "IdSKontakt",
      .ownerField = "ID_SOrgan",
      .deleteTest = HoldsCode::Always,
      .usedBy = {{"Zarizeni", "ServisKon", "", "", "Kontakt '",
                  "' nelze zrušit - jsou na něm evidován jeden nebo více servisních zásahů."}},
      .deleteCell = "Jmeno",
      .detailFields = {"Kontakt", "Poznamka"},
  };
  return s;
}

}  // namespace

// The id is used as an array index without any range check, so it must be one of the eleven ListId
// values.
const CodeListConfig& spec(ListId id) {
  // A function-local static is initialised once, on the first call, and C++ makes that
  // initialisation thread-safe.
  static const std::array<CodeListConfig, kListCount> specs = buildSpecs();
  return specs[size_t(id)];
}

// Each description holds, in order: the list, its contacts, the use count, the clearing
// statements, the message prefix, the preview, the orphan clean-up and the SAP flag.
const OrganisationSpec& organisation(ListId id) {
  // Every device that names the organisation is counted, whichever of its columns names it.
  static const OrganisationSpec org{
      ListId::Org,
      ListId::Kont,
      "SELECT count(*) FROM Zarizeni WHERE Vyrobce = ? or Dodavatel = ?",
      {"UPDATE Zarizeni SET Vyrobce = 0 WHERE Vyrobce = ?", "UPDATE Zarizeni SET Dodavatel = 0 WHERE Dodavatel = ?"},
      "Organizaci '",
      "SELECT Jmeno,Kontakt FROM C_Kontakty WHERE Id_Organ = %1",
      "DELETE FROM C_Kontakty WHERE Id_organ not in (SELECT Id FROM C_Organ)",
      false};
  // The location organisations are named in a single device column. That gives one ? in the count
  // and one clearing statement, while the supplier list has two of each.
  static const OrganisationSpec sorg{ListId::SOrg,
                                     ListId::SKont,
                                     "SELECT count(*) FROM Zarizeni WHERE ServisOrg = ?",
                                     {"UPDATE Zarizeni SET ServisOrg = 0 WHERE ServisOrg = ?"},
                                     "Organizaci umístění '",
                                     "SELECT Jmeno,Kontakt FROM C_SKontakty WHERE Id_SOrgan = %1",
                                     "DELETE FROM C_SKontakty WHERE Id_Sorgan not in (SELECT Id FROM C_SOrgan)",
                                     true};
  // Only SOrg selects sorg. Every other id, including lists that are not organisations, gets the
  // supplier/manufacturer description.
  return id == ListId::SOrg ? sorg : org;
}

}  // namespace izorv::codelists
