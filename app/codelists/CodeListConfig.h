#pragma once
// What each code list fills into the editor frame: its window, table, query, right and lock,
// grid identifier, columns, kind of key, the columns of other tables that use its codes with
// the messages of refused changes, and what it refreshes on an open device card.
//
// Table and column names in statements come only from these constant descriptions; every code,
// name and identifier of a row goes into a statement as a bound value.

#include <QList>
#include <QString>

namespace izorv::codelists {

// A grid column the window adds when its grid has none.
struct ColumnSpec {
  const char* field;
  const char* title;
  bool emptyEnable = true;
  const char* formatStr = nullptr;
  const char* listSql = nullptr;
};

enum class KeyKind {
  TypedNumber,  // the user types a whole number; "005" and 5 are the same code
  TypedText,    // the user types a text; compared exactly, letter case included
  Series,       // the hidden key column gets the next number of a series when a row is added
  None,         // no key of the user's (the row number keeps rows apart)
};

// When a row's stored key counts as a code (and its uses are tested before a change or deletion).
enum class HoldsCode {
  NotNullNorZero,   // number lists: Null and 0 are no code
  NotNullNorEmpty,  // Null and "" are no code; blanks are a code
  NotBlank,         // Null and a text of blanks are no code
  NotEmpty,         // "" is no code; Null counts as no code too
  Always,           // every row is tested
};

// A column of another table that holds the list's codes. A message is the prefix, the text of
// the current row's cell (rename: the key cell; delete: the cell named by deleteCell) and the suffix.
struct UsingColumn {
  const char* table;
  const char* column;
  const char* renamePrefix;
  const char* renameSuffix;
  const char* deletePrefix;
  const char* deleteSuffix;
};

// What the list refreshes on an open device card after a save.
enum class CardRefresh {
  None,
  KeepValue,         // remember the box's value, Clear, InitList, set it back
  KeepValueIfZapis,  // the same, only once the card's handover tab has been loaded
  InitListOnly,      // only reload the box's list
  ClassBox,          // the class box follows whether the list has rows
};

struct CodeListConfig {
  const char* window;  // objectName of the window
  const char* caption;
  const char* table;
  const char* query;
  int right;                // Pristupy index
  const char* lock;         // S_Lock name
  bool recordLock = false;  // the lock takes the organisation's ID (contact lists)
  const char* editId;       // grid identifier
  const char* gridName = "flg";
  QList<ColumnSpec> columns{};
  bool columnsAlways = false;  // add the columns at every load, without looking at stored ones
  KeyKind keyKind;
  const char* keyField = nullptr;
  const char* seriesKey = nullptr;
  const char* ownerField = nullptr;  // contact lists: the organisation column of a new row
  HoldsCode renameTest = HoldsCode::Always;
  HoldsCode deleteTest = HoldsCode::Always;
  QList<UsingColumn> usedBy{};
  const char* deleteCell = nullptr;  // the cell the deletion message quotes (the key cell when null)
  const char* duplicatePrefix = nullptr;
  const char* duplicateSuffix = nullptr;
  bool sessionGuard = false;           // changes are saved only while no other user works with the program
  QList<const char*> notNullFields{};  // columns the table declares not null that may stay empty in the grid
  // Columns the window's detail boxes fill, not the grid: a new row starts them empty (Null),
  // not with the blank the grid starts a new row's texts with.
  QList<const char*> detailFields{};
  CardRefresh cardRefresh = CardRefresh::None;
  QList<const char*> cardBoxes{};
};

// The lists of the frame, by their window names.
enum class ListId {
  Premist,
  ZemePuv,
  Oddeleni,
  Servisy,
  Zarizeni,
  Trida,
  Technici,
  Org,
  Kont,
  SOrg,
  SKont,
};
inline constexpr int kListCount = 11;

const CodeListConfig& spec(ListId id);

// The organisation lists and their contact lists add this to their frame.
struct OrganisationSpec {
  ListId list;
  ListId contacts;
  const char* useCountSql;      // devices that name the organisation (the ID bound for every ?)
  QList<const char*> clearSql;  // the devices' references to a nameless organisation set to 0
  const char* inUsePrefix;      // "Organizaci '" ... name ...
  const char* previewSql;       // the contacts of one organisation (ID bound)
  const char* orphanSql;        // contacts of organisations that do not exist
  bool sapColumn;               // "Kód SAP" before the name; the name width is kept within 5235
};

const OrganisationSpec& organisation(ListId id);  // Org or SOrg

}  // namespace izorv::codelists
