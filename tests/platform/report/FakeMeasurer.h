#pragma once
// Deterministic text measurement for layout tests: every character is points x 10 twips
// wide (a 10-point "abc" is 300 twips) and a line is points x 23 twips high (230 at 10
// points).

#include <QList>
#include <QString>

#include "platform/report/Document.h"
#include "platform/report/TextMeasure.h"

namespace reporttest {

class FakeMeasurer : public report::TextMeasurer {
 public:
  double width(const QString& text, const report::FontSpec& font) const override {
    return text.size() * font.points * 10;
  }
  double lineHeight(const report::FontSpec& font) const override { return font.points * 23; }
};

// The text items of a page, in their order.
inline QList<report::PlacedItem> textsOf(const report::Page& page) {
  QList<report::PlacedItem> out;
  for (const auto& i : page.items)
    if (i.kind == report::PlacedItem::Text) out << i;
  return out;
}

inline QStringList linesOf(const report::Page& page) {
  QStringList out;
  for (const auto& i : textsOf(page)) out << i.text;
  return out;
}

// The first text item that reads exactly `text` on the page; a default item when none.
inline report::PlacedItem findText(const report::Page& page, const QString& text) {
  for (const auto& i : textsOf(page))
    if (i.text == text) return i;
  return {};
}

}  // namespace reporttest
