#pragma once
// The printed device list: the rows of the list's grid as it shows them, its columns at
// their widths on paper (twips), drawn line by line page after page without a report
// definition. The layout is a pure function of the grid's texts, the page and the text
// widths; the pages go to the printer one by one (or into a PDF).

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/core/SqlCondition.h"
#include "platform/report/Document.h"
#include "platform/report/TextMeasure.h"

class QPrinter;

namespace izorv::reports {

struct PrintedListColumn {
  QString title;     // the column's Title (named in the width question)
  QString heading;   // the heading the grid shows (printed)
  qint64 width = 0;  // PixelWidth, twips
};

struct PrintedListInput {
  QList<PrintedListColumn> columns;              // every column of the grid, in index order
  qint64 rows = 0;                               // data rows 1..rows
  std::function<QString(qint64, int)> cell;      // the text a cell shows (row from 1)
  QString fontFamily = QStringLiteral("Arial");  // the grid's font
  double fontPoints = 8;
  QString selection;  // the selection line; empty: none
  QDate today;
};

// Only columns wider than this print (or count in the width check).
inline constexpr qint64 kPrintableWidth = 150;
inline constexpr qint64 kColumnGap = 100;
inline constexpr qint64 kRowPitch = 185;

// The list width: every column but the first, each with its gap.
qint64 ListWidth(const QList<PrintedListColumn>& columns);
// The columns that do not fit the page width whole, from the first misfit on, each Title
// trimmed in apostrophes, apart by commas: "'A','B'"; empty when everything fits.
QString WidthMisfits(const QList<PrintedListColumn>& columns, qint64 pageWidth);
// The question asked about them.
QString WidthQuestion(const QString& misfits);

// The text, or when wider than width: shortened at its end and ended with "..", so that a
// further ".." would still fit; ".." alone when no character fits, nothing when not even
// ".." fits. widthOf measures a text in the print font.
QString FitPrinterText(const QString& text, double width, const std::function<double(const QString&)>& widthOf);

// The selection line of the printed list ("Výběr: ..."), empty without a selection.
QString PrintedListSelection(int section, const QString& sectionName, const SqlCondition& where);

// The producer line printed at the bottom left of every page.
QString PrintedListProducer();

// Lays the list out on pages of the printable size (twips), each page handed to sink as it
// is finished (items offset by origin, the printable area's top left on the paper). False
// when sink refused a page (the printing stops).
bool LayOutPrintedList(const PrintedListInput& in, QSizeF printable, QPointF origin, const report::TextMeasurer& m,
                       const std::function<bool(report::Page&&)>& sink);

// The printable area of the paper in twips from its top left corner, whatever mode the
// printer paints in: the one page the list is measured against for the orientation preset,
// the width question and the print.
QRectF ListPrintableArea(QPageLayout paper);

// The whole list as a document on that paper (for the preview, PDF and tests).
report::Document PrintedListDocument(const PrintedListInput& in, const QPageLayout& paper,
                                     const report::TextMeasurer& m);

// Prints the list on the printer as it is set up, page by page. False, with the reason,
// when the printer fails; what was begun is then discarded.
bool PrintListOn(QPrinter& printer, const PrintedListInput& in, QString* error);

}  // namespace izorv::reports
