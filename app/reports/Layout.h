#pragma once
// Small helpers for the layouts of the report definitions: captions and values placed as
// the layout tables give them (top, left, width, height in twips).

#include <QString>

#include "platform/report/ReportDefinition.h"

namespace izorv::reports::layout {

inline QString u(const char* s) { return QString::fromUtf8(s); }
inline QRect at(int top, int left, int width, int height) { return QRect(left, top, width, height); }

inline const report::FontSpec kCaption = report::FontSpec::arial(10);
inline const report::FontSpec kValue = report::FontSpec::arial(9, true);
inline const report::FontSpec kSmall = report::FontSpec::arial(8);
inline const report::FontSpec kSmallBold = report::FontSpec::arial(8, true);
inline const report::FontSpec kHeading = report::FontSpec::arial(9, true);
inline const report::FontSpec kPlain9 = report::FontSpec::arial(9);
inline const report::FontSpec kTitle = report::FontSpec::arial(14);
inline constexpr int kLine = 230;

inline report::ReportItem cap(int top, int left, int width, const char* text, report::FontSpec f = kCaption,
                              report::Align a = report::Align::Left) {
  return report::ReportItem::label(at(top, left, width, kLine + 20), u(text), f, a);
}

// One line of a field, cut at the box's edge.
inline report::ReportItem val(int top, int left, int width, const char* field, report::Align a = report::Align::Default,
                              report::FontSpec f = kValue, const QString& format = QString()) {
  return report::ReportItem::field(at(top, left, width, kLine), QString::fromLatin1(field), f, a, format).oneLine();
}

inline report::ReportItem money(int top, int left, int width, const char* field, report::FontSpec f = kValue) {
  return report::ReportItem::field(at(top, left, width, kLine), QString::fromLatin1(field), f, report::Align::Right,
                                   report::kMoneyFormat)
      .oneLine();
}

}  // namespace izorv::reports::layout
