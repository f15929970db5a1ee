#pragma once
// A laid-out report: pages of placed items in twips from the page's top left corner.
// Text items are single lines that already fit their box; the painter only draws them.

#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRect>
#include <QString>

#include "platform/report/ReportDefinition.h"

namespace report {

struct PlacedItem {
  enum Kind { Text, Line, Box, Picture };
  Kind kind = Text;
  QRect rect;    // text: the line's box (its width is the item's); line: from top left to bottom right
  QString text;  // one line
  FontSpec font;
  Align align = Align::Left;  // resolved: Left, Center, Right or Justify
  int penTwips = 15;
  QImage image;
  bool pageCount = false;  // prints the number of pages (filled once every page is laid out)
};

struct Page {
  QList<PlacedItem> items;
};

struct Document {
  QString title;
  QPageSize pageSize = QPageSize(QPageSize::A4);
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QSize pageTwips;
  QList<Page> pages;

  int pageCount() const { return int(pages.size()); }
  // The page layout (no margins: the items carry the report's margins).
  QPageLayout pageLayout() const;
};

}  // namespace report
