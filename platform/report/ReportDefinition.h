#pragma once
// A banded report definition, built in code.
//
// Positions and sizes are twips (1440 to the inch, 20 to a point) from the top left corner
// of the item's band; a band's items are placed one band after another down the page,
// inside the definition's margins. The bands: report header (first page, above the page
// header), page header (top of every page), group headers, detail (once per row of table
// 1), group footers, report footer (after the last row), page footer (bottom of every page).
//
// Tables are named in the definition's order (table 1 first). Table 1 holds the rows the
// detail band repeats; every other table is a lookup of at most one row whose fields print
// beside them (its first row; none leaves its places empty). A field is named
// "Table.Column", or "Column" for table 1; names are matched without regard to case.
//
// Fonts name the families the layouts were drawn with; Arial prints in Liberation Sans,
// Courier New in Liberation Mono, Times New Roman in Liberation Serif (metric twins).

#include <QImage>
#include <QList>
#include <QMap>
#include <QMargins>
#include <QPageLayout>
#include <QPageSize>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/vbrt/Variant.h"

namespace report {

inline constexpr int kTwipsPerInch = 1440;
inline constexpr int kTwipsPerPoint = 20;

struct FontSpec {
  QString family = QStringLiteral("Arial");
  double points = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;

  static FontSpec arial(double points, bool bold = false) { return {QStringLiteral("Arial"), points, bold}; }
  static FontSpec courier(double points, bool bold = false) { return {QStringLiteral("Courier New"), points, bold}; }
  bool operator==(const FontSpec&) const = default;
};

// Horizontal alignment in the item's box. Default: numbers (and money, dates given as
// numbers) to the right, everything else to the left.
enum class Align { Default, Left, Center, Right, Justify };

// Where a text item's value comes from.
enum class Source {
  Literal,     // text: the text itself
  Field,       // text: "Table.Column" or "Column"
  Formula,     // formula: computed from the row
  Parameter,   // text: the parameter's name
  PageNumber,  // the page's number, from 1
  PageCount,   // the number of pages of the report
  PrintDate,   // today, day.month.year
  PrintTime,   // now, hours:minutes:seconds
  Total,       // a running total (sum or count) of a field or formula; see ReportItem
};

enum class TotalKind { Sum, Count };

class RowContext;
using Formula = std::function<vb::Variant(const RowContext&)>;

// Money as the Czech profile writes it: "12 345,50" (thousands apart by a no-break space).
inline const QString kMoneyFormat = QStringLiteral("#,##0.00");
// Dates as day.month.year.
inline const QString kDateFormat = QStringLiteral("dd.mm.yyyy");

struct ReportItem {
  enum Kind { Text, Line, Box, Picture, Subreport };
  Kind kind = Text;
  QRect rect;  // left, top, width, height (a line runs from top left to bottom right)

  // Text
  Source source = Source::Literal;
  QString text;     // literal text, field name, parameter name, total's field; subreport's name
  Formula formula;  // Formula; for a total, the value added (instead of the field)
  QString format;   // a runtime format text ("#,##0.00", "dd.mm.yyyy", "000"); empty: by type
  FontSpec font;
  Align align = Align::Default;
  bool wordWrap = true;  // breaks into the lines the box holds; else one line, cut at the edge
  bool canGrow = false;  // prints every line, pushing what lies below down
  bool shorten = false;  // one line that does not fit ends in ".."
  TotalKind total = TotalKind::Sum;
  int totalLevel = -1;  // the group (0 outermost) whose footer closes the total; -1 the report

  // Line and box
  int penTwips = 15;

  // Picture: drawn into the box, keeping its proportions
  QImage image;

  static ReportItem label(QRect r, const QString& text, FontSpec f = {}, Align a = Align::Left);
  static ReportItem field(QRect r, const QString& name, FontSpec f = {}, Align a = Align::Default,
                          const QString& format = QString());
  static ReportItem formulaField(QRect r, Formula f, FontSpec font = {}, Align a = Align::Default,
                                 const QString& format = QString());
  static ReportItem parameter(QRect r, const QString& name, FontSpec f = {}, Align a = Align::Left);
  static ReportItem special(QRect r, Source s, FontSpec f = {}, Align a = Align::Left);
  // The sum of a field (or of formula when given) over the rows since the group of that
  // level began (-1: over the whole report).
  static ReportItem sum(QRect r, const QString& fieldName, int level, FontSpec f = {}, Align a = Align::Right,
                        const QString& format = kMoneyFormat);
  static ReportItem count(QRect r, int level, FontSpec f = {}, Align a = Align::Right);
  static ReportItem hline(int left, int top, int width, int penTwips = 15);
  static ReportItem vline(int left, int top, int height, int penTwips = 15);
  static ReportItem box(QRect r, int penTwips = 15);
  static ReportItem picture(QRect r, const QImage& image);
  static ReportItem subreport(QRect r, const QString& name);

  ReportItem& grow() {
    canGrow = true;
    return *this;
  }
  ReportItem& oneLine() {
    wordWrap = false;
    return *this;
  }
  ReportItem& shortened() {
    wordWrap = false;
    shorten = true;
    return *this;
  }
  ReportItem& withFormula(Formula f) {
    formula = std::move(f);
    return *this;
  }
};

struct Band {
  int height = 0;
  QList<ReportItem> items;
  bool hidden = false;         // not printed (totals still count its rows)
  bool newPageBefore = false;  // starts on a new page (unless the page is still empty)
  bool newPageAfter = false;   // what follows starts on a new page

  Band& add(ReportItem item) {
    items.append(std::move(item));
    return *this;
  }
};

// A group: consecutive rows with the same key. Groups nest in list order (0 outermost).
struct Group {
  QString field;  // the key field, or
  Formula key;    // the key computed from the row
  Band header;
  Band footer;
};

struct ReportDefinition {
  QString name;
  QStringList tables;      // table names, table 1 first
  QStringList parameters;  // parameter names, parameter 1 first
  QPageSize pageSize = QPageSize(QPageSize::A4);
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  bool followsPrinter = false;                      // printed on the paper and orientation the printer has
  QMargins margins = QMargins(360, 283, 360, 283);  // twips

  Band reportHeader;
  Band pageHeader;
  QList<Group> groups;
  Band detail;
  Band reportFooter;
  Band pageFooter;

  // Subreports by name: a definition of their own, filled through Report::openSubreport.
  // Their page header and footer are not printed; their other bands print inside the
  // subreport item's box, which grows to hold them.
  QMap<QString, std::shared_ptr<const ReportDefinition>> subreports;

  // The page in twips, orientation applied.
  QSize pageTwips() const;
};

// A page in twips, orientation applied.
QSize pageTwips(const QPageSize& size, QPageLayout::Orientation orientation);

}  // namespace report
