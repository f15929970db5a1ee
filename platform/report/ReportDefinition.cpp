/*
 * Builds report items through static factories. The text factories start from label and then set
 * the source, the formula, the format and the total settings. Lines, boxes, pictures and
 * subreports go through a shared shape helper that sets only kind, rect and pen. The file also
 * turns a page size given in points into twips, swapping width and height for landscape.
 */
#include "platform/report/ReportDefinition.h"

namespace report {

ReportItem ReportItem::label(QRect r, const QString& text, FontSpec f, Align a) {
  ReportItem i;
  i.rect = r;
  i.text = text;
  i.font = std::move(f);
  i.align = a;
  return i;
}

ReportItem ReportItem::field(QRect r, const QString& name, FontSpec f, Align a, const QString& format) {
  // Reusing label sets rect, font and align once, and puts the field name in text, where a Field
  // item keeps it.
  ReportItem i = label(r, name, std::move(f), a);
  i.source = Source::Field;
  i.format = format;
  return i;
}

ReportItem ReportItem::formulaField(QRect r, Formula formula, FontSpec font, Align a, const QString& format) {
  // Text stays empty because the formula supplies the value.
  ReportItem i = label(r, QString(), std::move(font), a);
  i.source = Source::Formula;
  i.formula = std::move(formula);
  i.format = format;
  return i;
}

ReportItem ReportItem::parameter(QRect r, const QString& name, FontSpec f, Align a) {
  ReportItem i = label(r, name, std::move(f), a);
  i.source = Source::Parameter;
  return i;
}

ReportItem ReportItem::special(QRect r, Source s, FontSpec f, Align a) {
  // Special items print on one line, cut at the box edge, because wordWrap is turned off below.
  ReportItem i = label(r, QString(), std::move(f), a);
  i.source = s;
  i.wordWrap = false;
  return i;
}

ReportItem ReportItem::sum(QRect r, const QString& fieldName, int level, FontSpec f, Align a, const QString& format) {
  ReportItem i = label(r, fieldName, std::move(f), a);
  i.source = Source::Total;
  i.total = TotalKind::Sum;
  i.totalLevel = level;
  i.format = format;
  i.wordWrap = false;
  return i;
}

ReportItem ReportItem::count(QRect r, int level, FontSpec f, Align a) {
  // A count is built as a sum with no field and no format, then switched to Count, so it keeps the
  // level, Right alignment and single-line printing.
  ReportItem i = sum(r, QString(), level, std::move(f), a, QString());
  i.total = TotalKind::Count;
  return i;
}

namespace {

ReportItem shape(ReportItem::Kind kind, QRect r, int penTwips = 15) {
  ReportItem i;
  i.kind = kind;
  i.rect = r;
  i.penTwips = penTwips;
  return i;
}

}  // namespace

ReportItem ReportItem::hline(int left, int top, int width, int penTwips) {
  // Zero height makes the line horizontal: left 360, top 100, width 500 runs from (360,100) to
  // (860,100).
  return shape(Line, QRect(left, top, width, 0), penTwips);
}

ReportItem ReportItem::vline(int left, int top, int height, int penTwips) {
  return shape(Line, QRect(left, top, 0, height), penTwips);
}

ReportItem ReportItem::box(QRect r, int penTwips) { return shape(Box, r, penTwips); }

ReportItem ReportItem::picture(QRect r, const QImage& image) {
  ReportItem i = shape(Picture, r);
  i.image = image;
  return i;
}

ReportItem ReportItem::subreport(QRect r, const QString& name) {
  ReportItem i = shape(Subreport, r);
  // The subreport's name is kept in text, like a field name on a text item.
  i.text = name;
  return i;
}

QSize pageTwips(const QPageSize& size, QPageLayout::Orientation orientation) {
  const QSizeF pt = size.size(QPageSize::Point);
  // Points are converted to twips at 20 per point and rounded: a 595 by 842 point page gives 11900
  // by 16840 twips.
  QSize s(qRound(pt.width() * kTwipsPerPoint), qRound(pt.height() * kTwipsPerPoint));
  // Landscape swaps width and height.
  if (orientation == QPageLayout::Landscape) s.transpose();
  return s;
}

QSize ReportDefinition::pageTwips() const { return report::pageTwips(pageSize, orientation); }

}  // namespace report
