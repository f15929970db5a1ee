/*
 * Lays out and prints the device list without a report definition. LayOutPrintedList walks the
 * rows with a ListPen, which records text and line items into a report::Page at a moving position,
 * and hands each finished page to a sink. PrintedListDocument collects those pages into one
 * document, while PrintListOn paints each page on a QPrinter as it arrives. Both take the page
 * size and offset from ListPrintableArea, so preview and print are measured against the same twips
 * area.
 */
#include "app/reports/PrintedList.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "app/reports/Formulas.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPainter.h"

namespace izorv::reports {

namespace {

const QString kTitle = QStringLiteral("Přehled zařízení");
const QString kNameLine = QStringLiteral("Zorv");

}  // namespace

qint64 ListWidth(const QList<PrintedListColumn>& columns) {
  qint64 w = 0;
  // Starts at index 1, so the first column and its gap never count: widths 500, 1000 and 2000 give
  // 1100 + 2100 = 3200.
  for (int j = 1; j < columns.size(); ++j) w += columns[j].width + kColumnGap;
  return w;
}

QString WidthMisfits(const QList<PrintedListColumn>& columns, qint64 pageWidth) {
  QString list;
  // x1 is the right edge of the columns that fit whole so far. Once one column misfits, every
  // later printable column is named as well. Page 3000 with widths 2000, 1500, 400: x1 becomes
  // 2100, then 1500 is cut to 900 and named, and 400 is named after it.
  qint64 x1 = 0;
  for (const PrintedListColumn& c : columns) {
    if (c.width <= kPrintableWidth) continue;
    const qint64 w = std::min(pageWidth - x1, c.width);
    if (list.isEmpty() && w == c.width) {
      x1 += w;
      // The gap is added only when the page has room beyond it.
      if (pageWidth > x1 + kColumnGap) x1 += kColumnGap;
    } else {
      if (!list.isEmpty()) list += QLatin1Char(',');
      list += QLatin1Char('\'') + c.title.trimmed() + QLatin1Char('\'');
    }
  }
  return list;
}

QString WidthQuestion(const QString& misfits) {
  return QStringLiteral("Šířka sestavy přesahuje formát papíru. Položka ") + misfits +
         QStringLiteral(" je mimo tisknutelnou plochu. Pokračovat v tisku ?");
}

QString FitPrinterText(const QString& text, double width, const std::function<double(const QString&)>& widthOf) {
  // The list keeps the width of a second ".." free.
  return report::shortenText(text, width, widthOf, std::round(widthOf(QStringLiteral(".."))));
}

QString PrintedListSelection(int section, const QString& sectionName, const SqlCondition& where) {
  if (where.isEmpty()) return QString();
  QString t = SelectionWithValues(where).toUpper();
  t.remove(QStringLiteral("ZARIZENI."));
  t.replace(QStringLiteral(" AND "), QStringLiteral(" a "));
  t.replace(QStringLiteral(" OR "), QStringLiteral(" nebo "));
  t.replace(QStringLiteral(" LIKE "), QStringLiteral(" jako "));
  if (section != 0) return QStringLiteral("Výběr: SEKCE = ") + sectionName + QLatin1Char(' ') + t;
  // Without a section, the first two characters of the upper-cased selection are dropped.
  return QStringLiteral("Výběr: ") + t.mid(2);
}

QString PrintedListProducer() { return QStringLiteral("Vytištěno programem iZorv"); }

namespace {

// The printer as the list draws on it: a current position, a font whose bold and size
// change, texts printed at the position moving it to the next line.
class ListPen {
 public:
  // The font starts at the grid's family and size, not bold.
  ListPen(const PrintedListInput& in, QSizeF printable, QPointF origin, const report::TextMeasurer& m)
      : m_in(in), m_origin(origin), m_m(m), m_pw(printable.width()), m_ph(printable.height()) {
    m_font.family = in.fontFamily;
    m_font.points = in.fontPoints;
  }

  double pageWidth() const { return m_pw; }
  double pageHeight() const { return m_ph; }
  void setBold(bool b) { m_font.bold = b; }
  void setSize(double points) { m_font.points = points; }
  double width(const QString& t) const { return m_m.width(t, m_font); }
  double lineHeight() const { return m_m.lineHeight(m_font); }

  double x = 0, y = 0;  // current position

  // Empty text records nothing but still advances a line, which is how blank lines are made. The
  // box is the measured width rounded up plus one twip (at least 1) and one line high, offset by
  // origin.
  void print(const QString& text) {
    if (!text.isEmpty()) {
      report::PlacedItem p;
      p.kind = report::PlacedItem::Text;
      const double w = std::max(1.0, std::ceil(width(text)) + 1);
      p.rect = QRect(int(std::lround(m_origin.x() + x)), int(std::lround(m_origin.y() + y)), int(w),
                     int(std::ceil(lineHeight())));
      p.text = text;
      p.font = m_font;
      p.align = report::Align::Left;
      m_page.items << p;
    }
    // Every print resets x to 0, so callers set x before each text placed beside another.
    x = 0;
    y += lineHeight();
  }
  void line(double x1, double y1, double x2, double y2) {
    report::PlacedItem p;
    p.kind = report::PlacedItem::Line;
    p.rect = QRect(QPoint(int(std::lround(m_origin.x() + x1)), int(std::lround(m_origin.y() + y1))),
                   QSize(int(std::lround(x2 - x1)), int(std::lround(y2 - y1))));
    // A horizontal rule gets a zero-height rect; its pen is 15 twips.
    p.penTwips = 15;
    m_page.items << p;
  }
  report::Page takePage() {
    // Moves the items out and leaves an empty page for the next one.
    report::Page p = std::move(m_page);
    m_page = {};
    return p;
  }

 private:
  const PrintedListInput& m_in;
  QPointF m_origin;
  const report::TextMeasurer& m_m;
  double m_pw, m_ph;
  report::FontSpec m_font;
  report::Page m_page;
};

}  // namespace

bool LayOutPrintedList(const PrintedListInput& in, QSizeF printable, QPointF origin, const report::TextMeasurer& m,
                       const std::function<bool(report::Page&&)>& sink) {
  ListPen pen(in, printable, origin, m);
  const double pw = pen.pageWidth();
  const double ph = pen.pageHeight();
  const double listWidth = double(ListWidth(in.columns));
  // Rules end at the page edge or at the list width, whichever is less.
  const double ruleEnd = std::min(pw, listWidth);
  auto fit = [&pen](const QString& t, double w) {
    return FitPrinterText(t, w, [&pen](const QString& s) { return pen.width(s); });
  };
  qint64 page = 1;
  double y = 0;
  for (qint64 row = 1; row <= in.rows; ++row) {
    // y == 0 marks a fresh page, whose header is drawn before its first row. With zero rows the
    // loop never runs and no page reaches the sink.
    if (y == 0) {
      pen.y = 0;
      pen.x = 0;
      pen.setBold(false);
      pen.print(kNameLine);
      pen.print(QString());
      if (page == 1) {
        pen.setSize(12);
        pen.setBold(true);
        // Centred by half the free width: pw 11000 and a title 3001 wide give round(7999) / 2 =
        // 3999.5, floored to 3999.
        pen.x = std::floor(std::round(pw - pen.width(kTitle)) / 2);
        pen.print(kTitle);
        pen.setSize(in.fontPoints);
        pen.print(QString());
        pen.setBold(false);
        if (!in.selection.isEmpty()) {
          pen.x = 0;
          pen.print(in.selection);
          pen.print(QString());
        }
      }
      y = std::round(pen.y);
      pen.setBold(true);
      double x = 0;
      for (int j = 0; j < in.columns.size(); ++j) {
        const PrintedListColumn& c = in.columns[j];
        // Columns not wider than kPrintableWidth are skipped. A column cut at the page edge prints
        // at its remaining width, and drawing stops when under one twip remains or x reaches the
        // edge.
        if (c.width <= kPrintableWidth) continue;
        pen.x = x;
        pen.y = y;
        const double w = std::min(pw - x, double(c.width));
        if (w < 1) break;
        pen.print(fit(c.heading, w));
        // Headings advance by the clipped width, cells by the full width. A clipped column always
        // pushes x to pw or beyond, so both loops stop at the same column.
        x += w + kColumnGap;
        if (x >= pw) break;
      }
      pen.y += 30;
      pen.line(0, pen.y, ruleEnd, pen.y);
      pen.setBold(false);
      // Rows start 70 twips below the rule, which itself sits 30 below the headings.
      y = std::round(pen.y + 70);
    }
    // The row's cells.
    double x = 0;
    for (int j = 0; j < in.columns.size(); ++j) {
      const PrintedListColumn& c = in.columns[j];
      if (c.width <= kPrintableWidth) continue;
      pen.y = y;
      pen.x = x;
      const double w = std::min(pw - x, double(c.width));
      if (w < 1) break;
      // Without a cell function every cell prints empty.
      pen.print(fit(in.cell ? in.cell(row, j) : QString(), w));
      x += double(c.width) + kColumnGap;
      if (x >= pw) break;
    }
    const bool last = row == in.rows;
    if (last) {
      // The closing rule sits at least one line below the last row's top, followed by the record
      // count.
      pen.y = std::max(pen.y, y + pen.lineHeight()) + 30;
      pen.line(0, pen.y, ruleEnd, pen.y);
      pen.y += 70;
      pen.x = 0;
      pen.print(QStringLiteral("Vytištěno záznamů: ") + QString::number(in.rows));
    } else {
      // The fixed pitch, or the print font's line when that is taller: rows never overlap.
      y += std::max<double>(kRowPitch, std::ceil(pen.lineHeight()));
    }
    // A page closes when the next row would start within 700 twips of the bottom, or after the
    // last row. The footer sits 400 above the bottom, with producer and date 185 lower.
    if (y > ph - 700 || last) {
      y = std::round(ph - 400);
      pen.y = y;
      const QString pageText = QStringLiteral("Strana  ") + QString::number(page);
      pen.x = std::floor(std::round(pw - pen.width(pageText)) / 2);
      pen.print(pageText);
      pen.x = 0;
      pen.y = y + 185;
      pen.print(PrintedListProducer());
      const QString date = in.today.toString(QStringLiteral("dd.MM.yyyy"));
      pen.x = pw - pen.width(date);
      pen.y = y + 185;
      pen.print(date);
      // A refused page stops the layout at once, leaving the remaining rows unlaid.
      if (!sink(pen.takePage())) return false;
      ++page;
      y = 0;
    }
  }
  return true;
}

QRectF ListPrintableArea(QPageLayout paper) {
  // Standard mode makes paintRect exclude the margins whatever full-page setting the printer has.
  // Points times 20 gives twips.
  paper.setMode(QPageLayout::StandardMode);
  const QRectF paint = paper.paintRect(QPageLayout::Point);
  return QRectF(paint.topLeft() * 20, paint.size() * 20);
}

report::Document PrintedListDocument(const PrintedListInput& in, const QPageLayout& paper,
                                     const report::TextMeasurer& m) {
  report::Document doc;
  doc.title = kTitle;
  doc.pageSize = paper.pageSize();
  doc.orientation = paper.orientation();
  const QRectF full = paper.fullRect(QPageLayout::Point);
  const QRectF area = ListPrintableArea(paper);
  // The page carries the full paper size, while the items already include the printable area's
  // offset.
  doc.pageTwips = QSize(int(std::lround(full.width() * 20)), int(std::lround(full.height() * 20)));
  // This sink always accepts, so every page lands in the document.
  LayOutPrintedList(in, area.size(), area.topLeft(), m, [&doc](report::Page&& p) {
    doc.pages << std::move(p);
    return true;
  });
  return doc;
}

bool PrintListOn(QPrinter& printer, const PrintedListInput& in, QString* error) {
  printer.setFullPage(true);  // the items carry the printable area's offset
  printer.setDocName(kTitle);
  const QPageLayout paper = printer.pageLayout();
  const QRectF area = ListPrintableArea(paper);
  report::FontMeasurer measurer;
  QPainter p;
  if (!p.begin(&printer)) {
    if (error) *error = QStringLiteral("Tiskárnu nelze otevřít.");
    return false;
  }
  // Device pixels per twip: at 600 dpi, 600 / 1440 ≈ 0.4167.
  const double scale = double(printer.resolution()) / report::kTwipsPerInch;
  report::Document one;
  one.pageSize = paper.pageSize();
  one.orientation = paper.orientation();
  bool first = true;
  QString failure;
  const bool done = LayOutPrintedList(in, area.size(), area.topLeft(), measurer, [&](report::Page&& page) {
    // A new page is requested before every page but the first, since the printer starts on one.
    if (!first && !printer.newPage()) {
      failure = QStringLiteral("Tiskárna odmítla další stránku.");
      return false;
    }
    first = false;
    // Each page is painted as page 0 of a one-page document carrying the paper's size and
    // orientation.
    one.pages = {std::move(page)};
    p.save();
    p.scale(scale, scale);
    report::paintPage(p, one, 0);
    p.restore();
    return true;
  });
  if (!done) {
    // The job is aborted before the painter ends, so what was sent is discarded.
    printer.abort();
    p.end();
    if (error) *error = failure;
    return false;
  }
  // Success needs both a clean end of the painter and no error state on the printer.
  if (!p.end() || printer.printerState() == QPrinter::Error) {
    if (error) *error = QStringLiteral("Tiskárna ohlásila chybu.");
    return false;
  }
  return true;
}

}  // namespace izorv::reports
