#pragma once
// The printed inspection report: one A4 page for one report row, with the service
// organisation's address, the report head, the device block, the measurement table with
// the class limits beside the measured values, the verdict, the defect and the signatures.
// Six tables, addressed by position: revize, zarizeni, c_organ, c_sorgan, c_soddeleni,
// c_trida; each gets one row (or none).

#include <QString>
#include <memory>

namespace report {
struct ReportDefinition;
}

namespace izorv::inspections {

// The definition; one shared instance, a fresh report object is made from it per print.
std::shared_ptr<const report::ReportDefinition> crpRevize();

// The two formulas, over the report row's Stav and Provoz.
QString TitleText(const QString& stav);  // "Revizní zpráva" or "Revizní zpráva - STORNO"
QString VerdictText(bool provoz);        // "DLE PROVEDENÉ REVIZE JE/NENÍ PŘÍSTROJ ..."

// The common print procedure: the right SesRevize, the six row sets (a blank row of a
// lookup table whose row is missing), the report shown in frmReport, the row sets closed.
// The report number and the device as the entry found them. True when the window was shown.
bool PrintReport(long reportNumber, long deviceId);

// The same for a report whose device is read from its own row (the overview's entry).
bool PrintReportOfRow(long reportNumber);

}  // namespace izorv::inspections
