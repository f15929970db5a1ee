#pragma once
// Saving an inspection report: one transaction on the main connection. A new report in
// central operation takes its number from the series IdRevize, passing over numbers that
// already name a report, and takes the record lock "Revize" on it; in remote access it is
// stored with the number 0 and takes no lock. Every save then writes the report columns
// with bound values. A cancelled report is never written.

#include <QString>

#include "platform/vbrt/Variant.h"

namespace db {
class DbConnection;
}

namespace izorv::inspections {

// The report columns as the editor's boxes give them, in the order of the update.
struct ReportValues {
  vb::Variant DRevize, DPRevize, ZodpPracovnik, Sestra, Vypracoval, Revizak;
  vb::Variant Oov, Popa, Io, Psc, Plc, Pristroj, Kontrola;
  QString Provoz;  // "Je" stores 1; anything else (also "Není" and empty) 0
  QString Zavada;  // always stored as text, '' when empty
  vb::Variant Odstraneni, Odstranil, DOdstraneni, Dz;
};

struct SaveOutcome {
  enum Result {
    Saved,
    NoSeries,   // the series IdRevize is missing: nothing stored
    Collision,  // the lock on the new number is held by a living session: nothing stored
    Cancelled,  // the report was cancelled meanwhile: nothing stored
    Error,      // a database error: nothing stored
  };
  Result result = Saved;
  long idR = 0;    // the report's number after a save
  QString holder;  // Collision: the lock's holder
  QString error;   // Error: what the data file said
};

// Numbers tried past used ones before a stale series is given up as a collision.
inline constexpr int kMaxNumbersTried = 1000;

// newReport: insert the row first (numbered as above); idR: the number of an existing
// report (ignored for a new one). login: the lock's owner.
SaveOutcome SaveReport(db::DbConnection& conn, const QString& login, bool newReport, bool remote, long idZ, long idR,
                       const ReportValues& values);

}  // namespace izorv::inspections
