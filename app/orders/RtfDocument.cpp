#include "app/orders/RtfDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace izorv::orders {

namespace {

// Left and any value not listed fall back to Qt::AlignLeft.
Qt::Alignment toQt(RtfAlign a) {
  switch (a) {
    case RtfAlign::Right:
      return Qt::AlignRight;
    case RtfAlign::Center:
      return Qt::AlignHCenter;
    case RtfAlign::Justify:
      return Qt::AlignJustify;
    case RtfAlign::Left:
      break;
  }
  return Qt::AlignLeft;
}

// Centre is tested before justify and right, so a combined flag reads as Center; Trailing also
// counts as right.
RtfAlign fromQt(Qt::Alignment a) {
  if (a & Qt::AlignHCenter) return RtfAlign::Center;
  if (a & Qt::AlignJustify) return RtfAlign::Justify;
  if (a & (Qt::AlignRight | Qt::AlignTrailing)) return RtfAlign::Right;
  return RtfAlign::Left;
}

}  // namespace

bool ToDocument(const RtfText& text, QTextDocument& doc) {
  doc.clear();
  if (!text.readable) return false;
  QTextCursor cursor(&doc);
  cursor.beginEditBlock();
  bool first = true;
  for (const RtfParagraph& p : text.paragraphs) {
    QTextBlockFormat block;
    block.setAlignment(toQt(p.align));
    // The emptied document already holds one block, and the first paragraph reformats it.
    // Inserting would leave an empty paragraph at the top.
    if (first)
      cursor.setBlockFormat(block);
    else
      cursor.insertBlock(block, QTextCharFormat());
    first = false;
    for (const RtfRun& r : p.runs) {
      QTextCharFormat f;
      f.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
      f.setFontItalic(r.italic);
      f.setFontUnderline(r.underline);
      if (!r.font.isEmpty()) f.setFontFamilies({r.font});
      // halfPoints is the size in half points: 24 gives 12 pt. Zero leaves the document's default
      // size.
      if (r.halfPoints > 0) f.setFontPointSize(r.halfPoints / 2.0);
      cursor.insertText(r.text, f);
    }
  }
  cursor.endEditBlock();
  return true;
}

RtfText FromDocument(const QTextDocument& doc) {
  RtfText text;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    RtfParagraph p;
    p.align = fromQt(b.blockFormat().alignment());
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      if (!fr.isValid()) continue;
      const QTextCharFormat f = fr.charFormat();
      RtfRun r;
      r.text = fr.text();
      // Anything heavier than Medium counts as bold, so DemiBold reads back as bold.
      r.bold = f.fontWeight() > QFont::Medium;
      r.italic = f.fontItalic();
      r.underline = f.fontUnderline();
      const QStringList families = f.fontFamilies().toStringList();
      r.font = families.isEmpty() ? QString() : families.first();
      // Only an explicit size is kept: 10.5 pt gives 21 half points. Without the property the
      // value is 0, and the writer then writes no \fs.
      r.halfPoints = f.hasProperty(QTextFormat::FontPointSize) ? int(qRound(f.fontPointSize() * 2)) : 0;
      if (!p.runs.isEmpty() && p.runs.last().sameLook(r))
        p.runs.last().text += r.text;
      else
        p.runs.append(r);
    }
    text.paragraphs.append(p);
  }
  return text;
}

bool SetRtf(QTextDocument& doc, const QString& markup) { return ToDocument(ParseRtf(markup), doc); }

QString GetRtf(const QTextDocument& doc) { return QString::fromLatin1(WriteRtf(FromDocument(doc))); }

}  // namespace izorv::orders
