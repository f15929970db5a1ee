#pragma once
// The maintenance cost reports of the devices the device list shows: every priced
// maintenance record with its device and the cost per device (crpServisNaklady), and the
// device prices and maintenance costs per cost centre within groups of cost centres
// (crpServisNakladyOrg); and the statements they share with the cost spreadsheets.

#include <QString>
#include <memory>

#include "app/core/SqlCondition.h"
#include "app/reports/ReportRun.h"

namespace report {
struct ReportDefinition;
}

namespace izorv::reports {

std::shared_ptr<const report::ReportDefinition> crpServisNaklady();
std::shared_ptr<const report::ReportDefinition> crpServisNakladyOrg();

// The restriction of the priced maintenance records to the devices of the section (0: all
// sections) and of the list's selection: " AND ..." with its values bound. A selection that
// names the plans (which these statements do not join) restricts the devices through a
// sub-select.
SqlCondition CostRestriction(int section, const SqlCondition& listWhere);

// The statements, complete with their values.
SqlCondition ServisNakladySql(int section, const SqlCondition& listWhere);
// Rows ordered by cost-centre group and cost centre, so that each group's rows
// stand together; CenaZarizeni holds the device's price on its first priced record only,
// so that a device's price is counted once in every total.
SqlCondition ServisNakladyOrgSql(int section, const SqlCondition& listWhere);

// The group heading of a cost-centre group: its SkupOrg, or "Bez rozlišení skupiny" when
// it has none (Null or blank).
QString SkupinaText(const vb::Variant& skupOrg);

// The commands (right SesNakl): true when the window was shown.
bool PrintServisNaklady(const IReportList& list, int section, const QString& sectionName);
bool PrintServisNakladyOrg(const IReportList& list, int section, const QString& sectionName);

}  // namespace izorv::reports
