/*
 * Paints a laid-out Document onto a QPainter, for a preview image, a PDF file or a printer. Every
 * path draws in twips. The image scales by its pixels per twip, the PDF writer runs at 1440 dots
 * per inch, and printing scales each page by the printer's resolution over 1440. paintWith draws
 * one page's items in order. PDF output and printing keep one FontCache across all pages, so each
 * font spec is built once per output.
 */
#include "platform/report/ReportPainter.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include "platform/report/ReportLog.h"
#include "platform/report/TextMeasure.h"

namespace report {

namespace {

// The fonts of one painting, made once per font spec.
class FontCache {
 public:
  // A cache entry pairs a font with its metrics, which are needed for the baseline and for text
  // widths.
  struct Entry {
    QFont font;
    QFontMetricsF metrics;
  };
  const Entry& get(const FontSpec& spec) {
    // Neighbouring items often share a font, so the last spec is compared before a key is built
    // and looked up.
    if (m_last && m_lastSpec == spec) return *m_last;
    const QString key = fontKey(spec);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
      const QFont f = qtFont(spec);
      // Entries sit behind shared_ptr so that the address kept in m_last, and compared in
      // paintWith, stays the same when the hash grows.
      it = m_entries.insert(key, std::make_shared<Entry>(Entry{f, QFontMetricsF(f)}));
    }
    m_lastSpec = spec;
    m_last = it->get();
    return *m_last;
  }

 private:
  QHash<QString, std::shared_ptr<Entry>> m_entries;
  FontSpec m_lastSpec;
  const Entry* m_last = nullptr;
};

void drawJustified(QPainter& p, const PlacedItem& it, const FontCache::Entry& f, double baseline) {
  const QStringList words = it.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // With fewer than two words there is no gap to widen, so the text prints from the left edge.
  if (words.size() < 2) {
    p.drawText(QPointF(it.rect.left(), baseline), it.text);
    return;
  }
  double used = 0;
  for (const QString& w : words) used += f.metrics.horizontalAdvance(w);
  // Leftover width is split evenly between words: a 3000 wide box with three 600 wide words leaves
  // 1200, giving gaps of 600.
  const double gap = (it.rect.width() - used) / (words.size() - 1);
  double x = it.rect.left();
  for (const QString& w : words) {
    p.drawText(QPointF(x, baseline), w);
    x += f.metrics.horizontalAdvance(w) + gap;
  }
}

void paintWith(QPainter& p, const Document& doc, int index, FontCache& fonts) {
  if (index < 0 || index >= doc.pages.size()) return;
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black));
  // The last font and pen are remembered so they are set only when an item differs; pen -1 makes
  // the first line or box set its pen.
  const QFont* current = nullptr;
  int pen = -1;
  for (const PlacedItem& it : doc.pages[index].items) {
    switch (it.kind) {
      case PlacedItem::Text: {
        const FontCache::Entry& f = fonts.get(it.font);
        if (current != &f.font) {
          p.setFont(f.font);
          current = &f.font;
        }
        // Text is placed from the top of its box, with the baseline one ascent below it.
        const double baseline = it.rect.top() + f.metrics.ascent();
        double x = it.rect.left();
        if (it.align == Align::Right || it.align == Align::Center) {
          // A box 2000 wide holding text 1400 wide leaves 600 free: right alignment starts at
          // left+600, centering at left+300.
          const double free = it.rect.width() - f.metrics.horizontalAdvance(it.text);
          x += it.align == Align::Right ? free : free / 2;
        } else if (it.align == Align::Justify) {
          drawJustified(p, it, f, baseline);
          // This break skips the drawText below, because drawJustified has already drawn the
          // words.
          break;
        }
        p.drawText(QPointF(x, baseline), it.text);
        break;
      }
      case PlacedItem::Line:
      case PlacedItem::Box:
        if (pen != it.penTwips) {
          // The pen width is in painter units, which are twips here.
          p.setPen(QPen(Qt::black, it.penTwips, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
          pen = it.penTwips;
        }
        if (it.kind == PlacedItem::Line)
          p.drawLine(QPointF(it.rect.left(), it.rect.top()),
                     QPointF(it.rect.left() + it.rect.width(), it.rect.top() + it.rect.height()));
        else
          p.drawRect(QRectF(it.rect.left(), it.rect.top(), it.rect.width(), it.rect.height()));
        break;
      case PlacedItem::Picture: {
        if (it.image.isNull()) break;
        // The image is scaled to fit the box, keeping its proportions, and drawn at the box's top
        // left: 400 by 200 in a 1000 square box becomes 1000 by 500.
        QSizeF s = QSizeF(it.image.size()).scaled(QSizeF(it.rect.size()), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF(it.rect.left(), it.rect.top()), s), it.image);
        break;
      }
    }
  }
}

}  // namespace

void paintPage(QPainter& painter, const Document& doc, int index) {
  // Each call builds a new cache; multi-page outputs share one cache instead.
  FontCache fonts;
  paintWith(painter, doc, index, fonts);
}

QImage renderPage(const Document& doc, int index, double pixelsPerTwip) {
  // The image is at least one pixel each way, however small the scale.
  const QSize px(qMax(1, qRound(doc.pageTwips.width() * pixelsPerTwip)),
                 qMax(1, qRound(doc.pageTwips.height() * pixelsPerTwip)));
  QImage img(px, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Scaling lets paintWith draw in twips.
  p.scale(pixelsPerTwip, pixelsPerTwip);
  paintPage(p, doc, index);
  return img;
}

bool writePdf(const Document& doc, QIODevice& device, QString* error) {
  QPdfWriter writer(&device);
  writer.setResolution(kTwipsPerInch);  // painter units are twips
  writer.setTitle(doc.title);
  writer.setCreator(QStringLiteral("iZorv"));
  writer.setPageLayout(doc.pageLayout());
  QPainter p;
  if (!p.begin(&writer)) {
    if (error) *error = device.errorString();
    return false;
  }
  FontCache fonts;
  for (int i = 0; i < doc.pageCount(); ++i) {
    // begin opens the first page, so newPage is called only before the second and later pages.
    if (i > 0 && !writer.newPage()) {
      if (error) *error = device.errorString();
      p.end();
      return false;
    }
    paintWith(p, doc, i, fonts);
  }
  if (!p.end()) {
    if (error) *error = device.errorString();
    return false;
  }
  return true;
}

bool writePdfFile(const Document& doc, const QString& path, QString* error) {
  // QSaveFile replaces the target only on commit; cancelWriting discards the partial output and
  // leaves any existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  if (!writePdf(doc, file, error)) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

bool printDocument(const Document& doc, QPrinter& printer, QString* error) {
  printer.setFullPage(true);  // the items carry the report's margins
  printer.setDocName(doc.title);
  QPainter p;
  if (!p.begin(&printer)) {
    if (error) *error = QStringLiteral("the printer could not be opened");
    return false;
  }
  // A 600 dpi printer gives 600/1440, about 0.417 device units per twip.
  const double scale = double(printer.resolution()) / kTwipsPerInch;
  FontCache fonts;
  for (int i = 0; i < doc.pageCount(); ++i) {
    if (i > 0 && !printer.newPage()) {
      p.end();
      if (error) *error = QStringLiteral("the printer refused a new page");
      return false;
    }
    // save and restore keep the scale from compounding from page to page.
    p.save();
    p.scale(scale, scale);
    paintWith(p, doc, i, fonts);
    p.restore();
  }
  const bool ended = p.end();
  // The printer state is checked as well, because end can succeed while the printer has recorded
  // an error.
  if (!ended || printer.printerState() == QPrinter::Error) {
    if (error) *error = QStringLiteral("the printer reported an error");
    return false;
  }
  return true;
}

}  // namespace report
