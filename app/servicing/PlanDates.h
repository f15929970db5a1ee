#pragma once
// The date rules of the service plans, shared by the device card and the maintenance
// records window: the planned date of one plan, the next maintenance of a device, and the
// last maintenance date of a service type. The rules are pure; the two windows feed them
// from their own grids and recordsets.
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace db {
class DbConnection;
class Recordset;
}  // namespace db
namespace vb {
class Variant;
}

namespace izorv::servicing {

// A date field's value: none when Null, empty or unreadable.
std::optional<QDate> DateValue(const vb::Variant& v);
// A number field's value: 0 when Null, empty or not a number.
long NumberValue(const vb::Variant& v);

// The inputs of one plan's date rule. An empty number counts as zero.
struct PlanInputs {
  std::optional<QDate> DOd;  // last maintenance of the plan's type
  long Interval = 0;         // months
  long IntervalPH = 0;       // operating hours
  long VytizeniPH = 0;       // operating hours per month
};

// The planned date of a plan: the earlier of DOd + Interval months and DOd + (IntervalPH /
// VytizeniPH, truncated toward zero) months, or the one of them that exists. No date when
// DOd is empty or neither interval is usable; the caller then keeps the plan's former date
// (the rule never clears a plan date).
std::optional<QDate> PlanDate(const PlanInputs& in);

// One plan as the next maintenance reads it.
struct PlanDue {
  QString Typ;                 // service type code
  std::optional<QDate> DPlan;  // planned date
  long HlasitPH = 0;           // days of notice (empty: 0; negative: after DPlan)
};

// The next maintenance of a device: the earliest announcement date DPlan - HlasitPH over
// the dated plans, with the type of the plan that gives it; among equal dates the first
// plan wins. No date and the type "" when no plan is dated.
struct NextDue {
  std::optional<QDate> date;
  QString Typ;
};
NextDue NextMaintenance(const QList<PlanDue>& plans);

// The plans of a plan recordset (fields Typ, DPlan, HlasitPH), in recordset order, read
// through a clone so that the caller's position stays.
QList<PlanDue> PlansOf(db::Recordset& plans);

// The date of the latest saved maintenance record of a type for a device; none when the
// device has no record of that type.
std::optional<QDate> LastMaintenance(db::DbConnection& conn, long idZarizeni, const QString& typ);

// The name of a service type (C_Servisy.Nazev), or the code itself when the code list has
// no such code.
QString ServiceTypeName(db::DbConnection& conn, const QString& kod);

// ---- last maintenance dates of the records window ------------------------------------------

// One maintenance record as the last dates read it: its type code and its date (none when
// empty or unreadable).
struct RecordDate {
  QString Typ;
  std::optional<QDate> Datum;
};

// The latest record date of each service type, keyed by the type code in upper case. Records
// without a date, and records whose type is not one of `types` (the codes of the service type
// code list, in upper case), are left out.
QHash<QString, QDate> LastDates(const QList<RecordDate>& records, const QSet<QString>& types);

// A plan as the records window recomputes it.
struct PlanRow {
  QString Typ;
  std::optional<QDate> DOd;
  std::optional<QDate> DPlan;
  long Interval = 0;
  long IntervalPH = 0;
  long VytizeniPH = 0;
};

// Every plan of a known type gets DOd := the last date of its type (none when the device has no
// record of it) and DPlan := the plan date rule, or its former DPlan when the rule gives none.
// A plan whose type is not one of `types` keeps both dates.
void ApplyLastDates(QList<PlanRow>& plans, const QHash<QString, QDate>& last, const QSet<QString>& types);

}  // namespace izorv::servicing
