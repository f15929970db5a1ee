#pragma once
// The date rules of the service plans, shared by the device card and the maintenance
// records window: the planned date of one plan, the next maintenance of a device, and the
// last maintenance date of a service type. The rules are pure; the two windows feed them
// from their own grids and recordsets.
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace db {
class DbConnection;
class Recordset;
}  // namespace db

namespace izorv::servicing {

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

}  // namespace izorv::servicing
