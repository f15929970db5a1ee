#pragma once
// Number series (table S_Id): one counter per kind of identifier. Taking a number is one
// atomic statement, so two workstations never get the same identifier.

#include <QString>
#include <optional>

namespace db {
class DbConnection;
}

namespace izorv {

// The next identifier of the series: its counter raised by one and returned, in one
// statement. No value when S_Id has no row for the key (or its counter is empty); the
// caller then tells the user with one of the messages below. Database errors raise.
std::optional<long> TakeSeriesNumber(db::DbConnection& conn, const QString& key);

// As TakeSeriesNumber, creating a missing series with the value 1 (the order counter
// IdObj is made so by the first order saved).
long TakeSeriesNumberCreating(db::DbConnection& conn, const QString& key);

// "Chybí definice číselné řady '<key>'": a grid refuses its new row.
QString SeriesMissingRowMessage(const QString& key);
// "Není definována číselná řada '<key>'. Zápis nebude proveden. ": a card or a report
// stops its save.
QString SeriesMissingSaveMessage(const QString& key);

}  // namespace izorv
