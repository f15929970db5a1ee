/*
 * Applies one bulk edit to many devices inside one transaction. Each set column value goes into a
 * single UPDATE per device, and the requirement letters in Pozadavky are added or removed per
 * device by ApplyLetters, written back only when the result differs.
 */
#include "app/devices/list/BulkChange.h"

#include <QStringList>

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"
#include "platform/vbrt/Variant.h"

namespace izorv::devices {

const QList<BulkLetter>& BulkLetters() {
  // The letters offered for Pozadavky, in this order, built once on the first call.
  static const QList<BulkLetter> letters = {
      {QLatin1Char('R'), "R - vyžaduje ověření elektrické bezpečnosti (revize)"},
      {QLatin1Char('T'), "T - vyžaduje ověření technického stavu"},
      {QLatin1Char('K'), "K - vyžaduje metrologické ověření (kalibrace)"},
      {QLatin1Char('M'), "M - vyžaduje měření dlouhodobé stálosti"},
      {QLatin1Char('P'), "P - vyžaduje prohlášení o shodě"},
      {QLatin1Char('S'), "S - vyžaduje pravidelné servisní prohlídky"},
      {QLatin1Char('I'), "I - vyžaduje instruktáž"},
      {QLatin1Char('N'), "N - vyžaduje evidenci nežádoucích příhod"},
  };
  return letters;
}

// Trims first, then handles the changes in order. An unset letter loses all its occurrences, and a
// set letter is appended only when absent, so existing letters keep their order. Example: " RK"
// with K off, T on, R on gives "R", then "RT", then "RT".
QString ApplyLetters(const QString& current, const QList<LetterChange>& changes) {
  QString s = current.trimmed();
  for (const LetterChange& c : changes) {
    if (!c.set)
      s.remove(c.letter, Qt::CaseSensitive);
    else if (!s.contains(c.letter, Qt::CaseSensitive))
      s += c.letter;
  }
  return s;
}

void WriteBulkChange(db::DbConnection& conn, const QList<long>& ids, const BulkValues& values) {
  QStringList assignments;
  QList<vb::Variant> assigned;
  auto assign = [&](const char* column, const std::optional<int>& v) {
    // An empty optional leaves its column out of the statement, so the stored value stays.
    if (!v) return;
    assignments << QString::fromLatin1(column) + QStringLiteral(" = ?");
    assigned << vb::Variant(int32_t(*v));
  };
  assign("Sekce", values.sekce);
  assign("Vyrobce", values.vyrobce);
  assign("Dodavatel", values.dodavatel);
  assign("ServisOrg", values.servisOrg);
  const QString update =
      QStringLiteral("UPDATE Zarizeni SET ") + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE Id = ?");

  // An exception from any statement leaves commit unreached, so this call commits none of the
  // devices' changes.
  db::TransactionGuard tx(conn);
  for (long id : ids) {
    const vb::Variant key{int32_t(id)};
    // With no column value set, the built UPDATE is never run and only the letters are handled.
    if (!assignments.isEmpty()) conn.Execute(update, assigned + QList<vb::Variant>{key});
    if (values.letters.isEmpty()) continue;
    auto rs = conn.OpenRecordset(QStringLiteral("SELECT Pozadavky FROM Zarizeni WHERE Id = ?"), {key});
    if (rs->isEOF()) continue;  // deleted by another user meanwhile
    const vb::Variant stored = rs->field(0).Value();
    // Trimmed like ApplyLetters' result, so a difference in surrounding spaces alone does not
    // cause a write.
    const QString before = (stored.isNull() || stored.isEmpty()) ? QString() : stored.toString().trimmed();
    const QString after = ApplyLetters(before, values.letters);
    if (after != before)
      conn.Execute(QStringLiteral("UPDATE Zarizeni SET Pozadavky = ? WHERE Id = ?"), {vb::Variant(after), key});
  }
  tx.commit();
}

}  // namespace izorv::devices
