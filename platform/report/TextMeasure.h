#pragma once
// Text measurement for the layout, in twips.
//
// The program measures with the real fonts (FontMeasurer); the layout itself only asks
// this interface, so that tests can lay out with deterministic widths.

#include <QFont>
#include <QHash>
#include <QString>
#include <memory>

#include "platform/report/ReportDefinition.h"

class QFontMetricsF;

namespace report {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The advance width of one line of text.
  virtual double width(const QString& text, const FontSpec& font) const = 0;
  // The distance from one line's top to the next one's.
  virtual double lineHeight(const FontSpec& font) const = 0;
};

// The font a definition's font prints in, sized so that one pixel is one twip.
QFont qtFont(const FontSpec& font);
// The family the definition's family prints in (Arial -> Liberation Sans, ...).
QString printFamily(const QString& family);

// The real fonts' metrics (the same that the painter draws with).
class FontMeasurer : public TextMeasurer {
 public:
  FontMeasurer();
  ~FontMeasurer() override;
  double width(const QString& text, const FontSpec& font) const override;
  double lineHeight(const FontSpec& font) const override;
  // The distance from a line's top to its baseline.
  double ascent(const FontSpec& font) const;

 private:
  const QFontMetricsF& metrics(const FontSpec& font) const;
  mutable QHash<QString, std::shared_ptr<QFontMetricsF>> m_cache;
  mutable FontSpec m_lastSpec;
  mutable const QFontMetricsF* m_last = nullptr;
};

// A key naming a font spec (for caches).
QString fontKey(const FontSpec& font);

}  // namespace report
