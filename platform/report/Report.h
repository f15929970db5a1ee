#pragma once
// A report: a definition filled with its rows and parameters, ready to lay out.
//
// The caller hands each table its rows (table 1 first, as the definition names them),
// opens the subreports and fills them the same way, sets the parameters, and gives the
// report to the viewer. Each row source is read once, at the first layout; a source that
// was never given leaves its table without rows.

#include <QHash>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/report/Document.h"
#include "platform/report/ReportDefinition.h"
#include "platform/report/RowSource.h"

namespace report {

class TextMeasurer;

class Report {
 public:
  explicit Report(std::shared_ptr<const ReportDefinition> definition);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  const ReportDefinition& definition() const { return *m_def; }

  // Table i (from 1) reads its rows from source. An index outside the definition's tables
  // raises runtime error 9 (subscript out of range).
  void setDataSource(int table, std::shared_ptr<RowSource> source);
  // The same by the table's name (without regard to case); an unknown name raises 9.
  void setDataSource(const QString& table, std::shared_ptr<RowSource> source);
  // The subreport of that name, created the first time; an unknown name raises 9.
  Report& openSubreport(const QString& name);
  // Parameter k (from 1), or by name; the parameter prints the text.
  void setParameter(int k, const QString& value);
  void setParameter(const QString& name, const QString& value);
  QString parameter(const QString& name) const;

  // The rows of table i (from 1), read from its source the first time.
  const RowTable& rows(int table) const;
  // The subreport of that name when it was opened, else nullptr.
  const Report* subreport(const QString& name) const;

  // Lays the report out on its page, or on the given page when the definition follows
  // the printer. A formula that raises lets its error through.
  Document layout(const TextMeasurer& measurer, const std::optional<QPageLayout>& printerPage = std::nullopt) const;

 private:
  int tableIndex(const QString& name) const;

  std::shared_ptr<const ReportDefinition> m_def;
  std::vector<std::shared_ptr<RowSource>> m_sources;
  mutable std::vector<std::optional<RowTable>> m_rows;
  std::map<QString, std::unique_ptr<Report>> m_subreports;  // case-folded names
  QHash<QString, QString> m_parameters;                     // case-folded names
};

// The values a formula reads: the current row of table 1, the lookups' rows, the
// parameters and the page.
class RowContext {
 public:
  // A field ("Table.Column" or "Column" of table 1); Null when the table has no row here
  // or no such column.
  vb::Variant value(const QString& field) const;
  QString parameter(const QString& name) const;
  int pageNumber() const { return m_page; }

 private:
  friend class LayoutRun;
  const Report* m_report = nullptr;
  int m_row = -1;  // row of table 1; -1 none
  int m_page = 1;
};

// Text helpers of the layout, for layouts drawn by hand as well.
// The lines of text in a box of that width: broken at blanks (a word wider than the box
// at characters), at line breaks, and nothing dropped.
QStringList wrapText(const QString& text, double width, const FontSpec& font, const TextMeasurer& m);
// The longest beginning of text that fits the width (text cut at the edge).
QString clipText(const QString& text, double width, const FontSpec& font, const TextMeasurer& m);
// text when it fits; else shortened and ended with "..", trailing blanks dropped, so that
// it fits with keepFree twips to spare; ".." alone when no character fits, and an empty
// text when not even ".." fits.
QString shortenText(const QString& text, double width, const FontSpec& font, const TextMeasurer& m,
                    double keepFree = 0);
// The same with any measure of a text's width.
QString shortenText(const QString& text, double width, const std::function<double(const QString&)>& widthOf,
                    double keepFree = 0);
// A value as the report prints it: by the format when given; else money for currency,
// day.month.year for dates, the runtime's text for the rest; Null and Empty as "".
QString formatValue(const vb::Variant& value, const QString& format = QString());

}  // namespace report
