#pragma once
// The import of another installation's data file, without any window: code lists,
// organisations with their contacts, register sections, and device cards with their records
// are added to the open data file where it does not hold them yet. Existing rows are never
// changed or deleted; only the number series advance.
//
// The source is a private copy of the chosen file (made through SQLite's online backup, so
// that a file in use elsewhere is copied as one consistent moment), read through a second
// connection that may not write. The copy is never rewritten: the new identifiers of the
// organisations and sections are kept in maps from the source's identifiers, and a card's
// references are translated through them when it is written, so that no reference can be
// carried to the wrong organisation or section.
//
// Code-list rows are single statements that add a row only when its key is missing, so that
// an import repeated adds nothing. An organisation with its contacts, and a card with all its
// records, are each written in one transaction with their identifiers taken inside it: whole
// or not at all. Names and the four columns that identify a card compare Null with Null.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace db {
class DbConnection;
}

namespace izorv::datafiles {

class RunFile;

// What the run shows while it works (the import window's label and progress bar).
struct ImportProgress {
  std::function<void(const QString& label)> step;  // a step begins
  std::function<void(int value)> setValue;         // the bar's position
  std::function<void(int maximum)> setMaximum;     // the bar's maximum (from 0)
};

struct ImportResult {
  int cards = 0;          // device cards imported whole
  int clearedCards = 0;   // of them, cards with references emptied: to a manufacturer or supplier
                          // the source lacks, or to a service organisation, its contact or a
                          // department the open data file lacks
  QString missingSeries;  // the number series whose absence stopped the run
  QString error;          // the description of an error that stopped the run
  bool stopped() const { return !missingSeries.isEmpty() || !error.isEmpty(); }
};

// The labels of the twelve steps, in order.
QStringList ImportStepLabels();

// Runs the twelve steps, reading `source` and writing `target`. Every error ends the run
// with its description in the result; what was written before stays (each piece whole).
// Stages for tests: "import-card" before each source card is looked up (outside any
// transaction), "import-card-written" inside each card's transaction, before its commit.
ImportResult RunImport(db::DbConnection& target, db::DbConnection& source, const ImportProgress& progress = {});

// Copies the file through the online backup to `copy` (created) and checks the copy
// (quick_check); raises with a Czech description when the file is no sound database.
void CopyImportSource(const QString& file, const QString& copy);

// The private copy of an import's source, "TmpImport.mdb." and six letters or digits in the
// user's private temporary folder (GetTempDir), held for the run and deleted with the
// object. The copies that interrupted imports left there go first. Raises as the above.
std::unique_ptr<RunFile> MakeImportCopy(const QString& file);

// The result messages.
QString ImportedCardsMessage(int cards);  // "Byla importována 1 karta zařízení." ...
QString NoCardMessage();                  // "V importovaném souboru nebyla nalezena žádná (nová) karta ..."

}  // namespace izorv::datafiles
