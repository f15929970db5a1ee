/*
 * Turns field values into dates and numbers and applies the service plan date rules. PlansOf reads
 * a plan recordset into PlanDue values, and NextMaintenance picks the earliest announcement date
 * from them. LastDates builds the latest record date of each type, and ApplyLastDates uses it to
 * reset each plan's DOd and then its DPlan through PlanDate. LastMaintenance and ServiceTypeName
 * each query the connection for a single row.
 */
#include "app/servicing/PlanDates.h"

#include "app/core/SqlUtil.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/Variant.h"

namespace izorv::servicing {

namespace {

QDate addMonths(const QDate& d, long months) {
  // The months are added by the runtime's AddMonths on a Variant date, and its serial result is
  // turned back into a QDate.
  return vb::serialToDate(AddMonths(vb::Variant(d), static_cast<int>(months)).rawDouble());
}

}  // namespace

std::optional<QDate> DateValue(const vb::Variant& v) {
  if (v.isNull() || v.isEmpty()) return std::nullopt;
  // A conversion that throws is caught, so callers see no date instead of an exception.
  try {
    return vb::serialToDate(v.toDate());
  } catch (const std::exception&) {
    return std::nullopt;  // an unreadable date counts as none
  }
}

long NumberValue(const vb::Variant& v) {
  if (v.isNull() || v.isEmpty()) return 0;
  // A value that cannot be read as a number gives 0, the same as an empty field.
  try {
    return v.toLong();
  } catch (const std::exception&) {
    return 0;
  }
}

std::optional<QDate> PlanDate(const PlanInputs& in) {
  if (!in.DOd) return std::nullopt;
  std::optional<QDate> byMonths;
  std::optional<QDate> byHours;
  // A zero VytizeniPH skips the hours rule, which also keeps the division below from dividing by
  // zero.
  if (in.Interval != 0) byMonths = addMonths(*in.DOd, in.Interval);
  // C++ integer division truncates toward zero, as the rule wants.
  if (in.IntervalPH != 0 && in.VytizeniPH != 0) byHours = addMonths(*in.DOd, in.IntervalPH / in.VytizeniPH);
  // Example: DOd 2024-01-15 with Interval 12 gives 2025-01-15. IntervalPH 1000 with VytizeniPH 150
  // gives 1000/150 = 6 months, so 2024-07-15. The earlier date, 2024-07-15, wins.
  if (byMonths && byHours) return std::min(*byMonths, *byHours);
  // With only one rule usable its date is returned, and with neither the result is nullopt.
  return byMonths ? byMonths : byHours;
}

NextDue NextMaintenance(const QList<PlanDue>& plans) {
  NextDue next;
  for (const PlanDue& p : plans) {
    if (!p.DPlan) continue;
    // Example: DPlan 2024-07-15 with HlasitPH 14 gives the announcement date 2024-07-01.
    const QDate candidate = p.DPlan->addDays(-p.HlasitPH);
    // The comparison is strict, so on equal dates the plan met first keeps its type.
    if (!next.date || candidate < *next.date) {
      next.date = candidate;
      next.Typ = p.Typ;
    }
  }
  return next;
}

QList<PlanDue> PlansOf(db::Recordset& plans) {
  QList<PlanDue> out;
  // A record count of zero or below gives an empty list without cloning.
  if (plans.RecordCount() <= 0) return out;
  // The clone is walked from MoveFirst, so every row is read wherever the caller's cursor stands.
  const std::shared_ptr<db::Recordset> rows = plans.Clone();
  for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
    PlanDue p;
    const vb::Variant typ = rows->field(QStringLiteral("Typ")).Value();
    // A Null or empty type becomes an empty string.
    p.Typ = typ.isNull() || typ.isEmpty() ? QString() : typ.toString();
    p.DPlan = DateValue(rows->field(QStringLiteral("DPlan")).Value());
    p.HlasitPH = NumberValue(rows->field(QStringLiteral("HlasitPH")).Value());
    out << p;
  }
  return out;
}

std::optional<QDate> LastMaintenance(db::DbConnection& conn, long idZarizeni, const QString& typ) {
  // Rows are sorted newest first, so the first row, if any, holds the latest date.
  const auto rs = conn.OpenRecordset(
      QStringLiteral("SELECT Datum FROM Servisy WHERE Id_z = ? AND Typ = ? AND Datum IS NOT NULL ORDER BY Datum DESC"),
      {vb::Variant(static_cast<int32_t>(idZarizeni)), vb::Variant(typ)}, db::CursorType::ForwardOnly,
      db::LockType::ReadOnly, db::CursorLocation::Server, 1);
  if (rs->isEOF()) return std::nullopt;
  return DateValue(rs->field(0).Value());
}

QString ServiceTypeName(db::DbConnection& conn, const QString& kod) {
  const auto rs =
      conn.OpenRecordset(QStringLiteral("SELECT Nazev FROM C_Servisy WHERE Kod = ?"), {vb::Variant(kod)},
                         db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server, 1);
  // A missing code returns the code itself, but a row whose name is Null or empty returns "".
  if (rs->isEOF()) return kod;
  const vb::Variant name = rs->field(0).Value();
  return name.isNull() || name.isEmpty() ? QString() : name.toString();
}

QHash<QString, QDate> LastDates(const QList<RecordDate>& records, const QSet<QString>& types) {
  QHash<QString, QDate> last;
  for (const RecordDate& r : records) {
    // The type is upper-cased so it matches the upper-case codes in `types` whatever its case in
    // the record.
    const QString typ = r.Typ.toUpper();
    if (!r.Datum || !types.contains(typ)) continue;
    // The first date of a type is stored, and later ones replace it only when they are later,
    // which keeps the maximum.
    auto it = last.find(typ);
    if (it == last.end())
      last.insert(typ, *r.Datum);
    else if (*r.Datum > *it)
      *it = *r.Datum;
  }
  return last;
}

void ApplyLastDates(QList<PlanRow>& plans, const QHash<QString, QDate>& last, const QSet<QString>& types) {
  for (PlanRow& p : plans) {
    const QString typ = p.Typ.toUpper();
    if (!types.contains(typ)) continue;
    const auto it = last.constFind(typ);
    // DOd is cleared when the device has no record of the type, even if the plan had a date
    // before.
    p.DOd = it == last.constEnd() ? std::nullopt : std::optional<QDate>(*it);
    // DPlan is overwritten only when the rule yields a date, so a plan without a usable interval
    // keeps its former date.
    if (const auto d = PlanDate({p.DOd, p.Interval, p.IntervalPH, p.VytizeniPH})) p.DPlan = d;
  }
}

}  // namespace izorv::servicing
