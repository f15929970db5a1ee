#pragma once
// The bulk change of the listed devices: chosen section, manufacturer, supplier and
// service organisation, and requirement letters added or removed, written into every
// device in one transaction.

#include <QList>
#include <QString>
#include <optional>

namespace db {
class DbConnection;
}

namespace izorv::devices {

// A requirement letter to add (set) or remove (not set).
struct LetterChange {
  QChar letter;
  bool set = false;
};

// The requirement letters of the bulk change, in the order they are applied.
struct BulkLetter {
  QChar letter;
  const char* text;
};
const QList<BulkLetter>& BulkLetters();

// The letters after the changes: the current text trimmed (Null as empty), each removed
// letter taken out wherever it stands (case counts), each added letter appended when
// missing.
QString ApplyLetters(const QString& current, const QList<LetterChange>& changes);

struct BulkValues {
  std::optional<int> sekce;
  std::optional<int> vyrobce;
  std::optional<int> dodavatel;
  std::optional<int> servisOrg;
  QList<LetterChange> letters;
  bool isEmpty() const { return !sekce && !vyrobce && !dodavatel && !servisOrg && letters.isEmpty(); }
};

// Writes the values into the devices, all or nothing. Each device's letters are read
// inside the transaction, so that a change another user made since the list was loaded
// is kept. A device whose letters do not change gets no letter statement. Raises
// (vb::RuntimeError) with nothing written when the database refuses.
void WriteBulkChange(db::DbConnection& conn, const QList<long>& ids, const BulkValues& values);

}  // namespace izorv::devices
