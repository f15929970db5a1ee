/*
 * Turns a definition's font spec into a QFont whose pixel size is in twips, and measures text with
 * its metrics. FontMeasurer caches one QFontMetricsF per fontKey and keeps a shortcut to the
 * metrics of the spec used last.
 */
#include "platform/report/TextMeasure.h"

#include <QFontMetricsF>

namespace report {

QString printFamily(const QString& family) {
  const QString f = family.trimmed();
  // The family is trimmed and compared without regard to case; only these three families are
  // replaced, and any other is returned trimmed.
  if (f.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Sans");
  if (f.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Mono");
  if (f.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Serif");
  return f;
}

QFont qtFont(const FontSpec& spec) {
  QFont f(printFamily(spec.family));
  // With 20 twips per point, 10 points gives 200 pixels; a size that rounds to 0 becomes 1.
  f.setPixelSize(qMax(1, qRound(spec.points * kTwipsPerPoint)));
  f.setBold(spec.bold);
  f.setItalic(spec.italic);
  f.setUnderline(spec.underline);
  // Unhinted outlines: the same advances on the screen, the printer and in PDF.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferOutline);
  f.setKerning(false);
  return f;
}

QString fontKey(const FontSpec& f) {
  return QStringLiteral("%1|%2|%3%4%5")
      .arg(f.family)
      .arg(f.points)
      .arg(int(f.bold))
      .arg(int(f.italic))
      .arg(int(f.underline));
}

FontMeasurer::FontMeasurer() = default;
FontMeasurer::~FontMeasurer() = default;

const QFontMetricsF& FontMeasurer::metrics(const FontSpec& font) const {
  // Consecutive measurements in the same font skip building the key and looking it up in the hash.
  if (m_last && font == m_lastSpec) return *m_last;
  const QString key = fontKey(font);
  auto it = m_cache.constFind(key);
  // The metrics are held through shared_ptr, so their address stays the same when the hash grows,
  // and m_last can keep pointing at them.
  if (it == m_cache.constEnd()) it = m_cache.insert(key, std::make_shared<QFontMetricsF>(qtFont(font)));
  m_lastSpec = font;
  m_last = it->get();
  return *m_last;
}

double FontMeasurer::width(const QString& text, const FontSpec& font) const {
  return metrics(font).horizontalAdvance(text);
}

double FontMeasurer::lineHeight(const FontSpec& font) const { return metrics(font).lineSpacing(); }

double FontMeasurer::ascent(const FontSpec& font) const { return metrics(font).ascent(); }

}  // namespace report
