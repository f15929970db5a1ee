#pragma once
// The record selection's query: the values of the selection window's boxes turned into
// the device list's statement.
//
// The input conventions of the boxes: "*" the column is not empty, "_" it is empty, "|"
// separates alternatives (the list ends at the first empty one), "%" makes a text item a
// pattern, and one "*" inside an item makes it a range ("a*b", "*b", "a*"). Whatever the
// user typed reaches the statement only as a bound value: the text of the condition holds
// column names, operators and ? placeholders, never a typed character. Numbers must read
// as numbers (amounts with a decimal comma), identifiers as whole numbers, requirement
// letters as the eight known letters; anything else is refused before a statement runs.

#include <QDate>
#include <QList>
#include <QString>

#include "app/shell/Neighbours.h"

namespace izorv::devices {

// How a box takes part in the query (the box's Tag).
enum class BoxKind {
  None,        // a range end or a section box that cannot be chosen: not read on its own
  Text,        // "C": text items, patterns allowed
  DigitsText,  // "IC": digits stored as text, no patterns
  Number,      // "I": identifiers of the organisation lists and other whole numbers
  AmountFrom,  // "N": start of an amount range, with its Do box
  DateFrom,    // "D": start of a date range, with its Do box
};

// One box of the selection window, in the window's control order.
struct SelectionBoxDef {
  const char* name;     // objectName, e.g. "ftbNazev"
  const char* label;    // caption beside it
  BoxKind kind;         // the kind it has when the window opens (the section box may change)
  const char* partner;  // the Do box of a range, else nullptr
  bool date;            // a date box
};

// The 34 boxes in control order.
const QList<SelectionBoxDef>& SelectionBoxes();

// What a box holds when the query is built.
struct SelectionBoxValue {
  QString name;
  BoxKind kind = BoxKind::None;
  QString value;  // the stored value (a list box: its stored column; the section box: the section's Id)
  QDate date;     // date boxes: the date, null when the box is empty
};

// The four SELECT texts; joins: Servisy and Plany joined in (with DISTINCT).
QString SelectionSelect(bool joinServisy, bool joinPlany);

struct SelectionQuery {
  enum Status {
    Ok,
    ForbiddenPair,  // ",,", "..", "**", "%%" or "__" in a box
    BadConvention,  // two or more "*" in one item
    BadValue,       // a value that cannot be read as its box's type
  };
  Status status = Ok;
  QString box;         // the box to give the focus to (refusals)
  QString message;     // the refusal's text
  QString select;      // the SELECT ... FROM text, ending in a blank
  SqlCondition where;  // the conditions W, each starting with " AND "; empty: none

  // The whole statement for the current section (0 = all records).
  SqlCondition statement(int section) const;
};

// Builds the query from the boxes' values (in control order).
SelectionQuery CompileSelection(const QList<SelectionBoxValue>& boxes);

// The eight requirement letters and their texts in the selection's list.
struct RequirementLetter {
  QChar letter;
  const char* text;
};
const QList<RequirementLetter>& SelectionRequirementLetters();

}  // namespace izorv::devices
