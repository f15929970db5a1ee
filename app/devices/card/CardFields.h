#pragma once
// The device card's field table: every input box of the card with its tab, caption,
// column of Zarizeni, input settings, rights part and hint, and the kinds by which the
// save turns a box into a stored value.
#include <QList>
#include <QString>

namespace izorv::card {

// How the save stores a box (an empty box gives the value in brackets).
enum class StoreKind {
  None,    // display only, never stored
  Text,    // the box's text ('')
  Number,  // the box's number, decimals kept (0)
  Id,      // the code-list key the box keeps beside its name (0)
  Typed,   // the box's typed value, a date (Null)
  Amount,  // a money amount (0)
};

// How the loading fills a box from the device row.
enum class LoadRule {
  None,         // filled by a lookup or by code
  NullAsEmpty,  // the text, Null as empty text
  AsStored,     // the value, Null showing empty
  ZeroAsEmpty,  // the value, 0 and Null showing empty
};

struct BoxSpec {
  const char* name;     // control name
  int tab;              // -1 for the window-level boxes
  const char* caption;  // caption before the box ("" none)
  const char* column;   // Zarizeni column, nullptr for display-only boxes
  char type;            // 'A' text, 'N' number, 'D' date
  const char* format;   // FormatStr
  int maxLength;        // 0 unlimited
  int displayMode;      // tamb::DisplMode at design time
  bool list;            // drop-down list
  int valueCol;         // list column stored as the value
  const char* hideCol;  // list columns not shown
  bool listCheck;       // only listed values accepted while typing
  bool enableEmpty;
  bool nullable;
  int alignment;  // tamb::AlignConst
  bool clNone;    // decimals not enforced (ControlLength clNone)
  int part;       // rights part 1..3, 0 none
  int widthTwips;
  const char* unit;  // unit caption after the box ("" none)
  const char* hint;
  StoreKind store;
  LoadRule load;
};

// Every input box of the card, in the order of the tabs and rows.
const QList<BoxSpec>& CardBoxes();
const BoxSpec* FindBox(const QString& name);

// The letters of the ticked requirement boxes in the order the column stores them (the
// boxes themselves are the register's requirement letters, top to bottom).
QString RequirementLetters(const QString& ticked);

// The tab captions.
inline constexpr const char* kTabCaptions[4] = {" Evidenční záznam", " Plánování údržby", " Zápis o převzetí",
                                                "Příslušenství"};

}  // namespace izorv::card
