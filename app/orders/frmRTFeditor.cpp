/*
 * Edits one formatted text in a dialog, with toolbar actions for bold, italic, underline,
 * alignment, clearing, printing and saving, and combo boxes for font family and size. Prepare, or
 * Run, which also shows the dialog modally, sets which actions work, sets the wrap width from the
 * printer's printable width or a given page width, and loads the markup; the first activation then
 * fills the combo boxes. The dialog does not save anything itself: the Save signal hands out the
 * markup, the width and a saved flag, and the receiver sets that flag. m_saved decides whether
 * clearing and closing ask first, and PrintRTF prints a copy of the document page by page.
 */
#include "app/orders/frmRTFeditor.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/core/WarningTone.h"
#include "app/orders/OrdersLog.h"
#include "app/orders/RtfDocument.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Twips.h"

namespace izorv::orders {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
// Font sizes offered in points. Index 2, which is 10, is chosen when the size box is empty at
// activation.
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Twips of a length in the printer's device pixels.
double toTwips(double pixels, int dpi) { return pixels * 1440.0 / dpi; }

// A document laid out without pages cut into printed pages of the given height, line by
// line: a page takes the lines that fit whole below its first one. A line never straddles two
// pages; a line taller than a page stands alone on its page. A page knows where it begins in
// the document, each of its lines the position of its paragraph. An empty text is one empty
// page.
struct PrintedLine {
  QTextLine line;
  // The position of the line's paragraph layout. QTextLine::draw takes it as an offset because
  // line positions are relative to their paragraph.
  QPointF paragraph;
};
struct PrintedPage {
  // The document y at which the page's first line starts; printing shifts the painter up by this
  // amount.
  double top = 0;
  QList<PrintedLine> lines;
};
QList<PrintedPage> PrintedPages(QTextDocument& doc, double pageHeight) {
  doc.documentLayout()->documentSize();  // lays the whole document out
  QList<PrintedPage> pages;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QTextLayout* layout = b.layout();
    // A block without a layout adds no lines.
    if (!layout) continue;
    const QPointF paragraph = layout->position();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const double top = paragraph.y() + line.y();
      if (pages.isEmpty() || top + line.height() - pages.last().top > pageHeight) pages.append(PrintedPage{top, {}});
      pages.last().lines.append(PrintedLine{line, paragraph});
    }
  }
  if (pages.isEmpty()) pages.append(PrintedPage{});
  return pages;
}

}  // namespace

// One static factory, shared by every editor, that makes a high-resolution printer by default.
// Replacing the stored function changes the printer used by both WYSIWYG_RTF and PrintRTF.
std::function<std::unique_ptr<QPrinter>()>& frmRTFeditor::printerFactory() {
  static std::function<std::unique_ptr<QPrinter>()> make = [] {
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
  };
  return make;
}

frmRTFeditor::frmRTFeditor(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmRTFeditor"));
  setWindowTitle(QStringLiteral("Editor"));
  m_tlb = new QToolBar(this);
  m_tlb->setObjectName(QStringLiteral("tlb"));
  m_tlb->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Each action is registered in m_buttons under its key. The handlers, Prepare and
  // followSelection all look buttons up by these keys.
  auto add = [this](const char* key, const QString& text, bool twoState, const QString& tip) {
    QAction* a = m_tlb->addAction(text);
    a->setObjectName(QString::fromLatin1(key));
    a->setCheckable(twoState);
    a->setToolTip(tip);
    m_buttons.insert(a->objectName(), a);
    return a;
  };
  QFont bold = font();
  bold.setBold(true);
  add("bold", QStringLiteral("B"), true, u("Tučné"))->setFont(bold);
  QFont italic = font();
  italic.setItalic(true);
  add("italic", QStringLiteral("I"), true, u("Kurzíva"))->setFont(italic);
  QFont underline = font();
  underline.setUnderline(true);
  add("underline", QStringLiteral("U"), true, u("Podtržené"))->setFont(underline);
  m_tlb->addSeparator();
  add("alignL", u("Vlevo"), true, u("Zarovnat vlevo"));
  add("alignC", u("Na střed"), true, u("Zarovnat na střed"));
  add("alignR", u("Vpravo"), true, u("Zarovnat vpravo"));
  m_tlb->addSeparator();
  add("new", u("Nový"), false, u("Vymazat text"));
  add("print", u("Tisk"), false, u("Tisk textu"));
  add("save", u("Uložit"), false, u("Uložit text"));

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("Frame1"));
  m_label = new QLabel(QStringLiteral("Font"), frame);
  m_label->setObjectName(QStringLiteral("Label1"));
  m_cmbFont = new QComboBox(frame);
  m_cmbFont->setObjectName(QStringLiteral("cmbFont"));
  m_cmbFont->setEditable(true);
  // Form_Activate keeps these starting edit texts, so a default family or size is applied only
  // when the text has been emptied.
  m_cmbFont->setEditText(QStringLiteral("MS Sans Serif"));
  m_cmbFont->setMinimumWidth(200);
  m_cmbFontSize = new QComboBox(frame);
  m_cmbFontSize->setObjectName(QStringLiteral("cmbFontSize"));
  m_cmbFontSize->setEditable(true);
  m_cmbFontSize->setEditText(QStringLiteral("10"));
  auto* frameLayout = new QHBoxLayout(frame);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->addWidget(m_label);
  frameLayout->addWidget(m_cmbFont);
  frameLayout->addWidget(m_cmbFontSize);
  frameLayout->addStretch(1);

  m_rtb = new QTextEdit(this);
  m_rtb->setObjectName(QStringLiteral("rtb"));
  // Pasted rich text arrives as plain text, so formatting comes only from the toolbar, the combo
  // boxes and the loaded markup.
  m_rtb->setAcceptRichText(false);
  // Lines wrap at a fixed pixel width, which setRightMargin derives from a width in twips, so
  // wrapping follows the page width.
  m_rtb->setLineWrapMode(QTextEdit::FixedPixelWidth);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(m_tlb);
  layout->addWidget(frame);
  layout->addWidget(m_rtb, 1);
  // The window starts 280 twips wider than the default page width of 8700 twips; Prepare repeats
  // this with the actual margin.
  resize(ui::twipsToPixels(8700 + 280), 420);

  // Only the properties set on f are merged into the selection, or into the cursor's format, and
  // the rest are left as they are.
  auto charFormat = [this](const std::function<void(QTextCharFormat&)>& set) {
    QTextCharFormat f;
    set(f);
    m_rtb->mergeCurrentCharFormat(f);
  };
  connect(m_buttons["bold"], &QAction::triggered, this, [charFormat](bool on) {
    charFormat([on](QTextCharFormat& f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
  });
  connect(m_buttons["italic"], &QAction::triggered, this,
          [charFormat](bool on) { charFormat([on](QTextCharFormat& f) { f.setFontItalic(on); }); });
  connect(m_buttons["underline"], &QAction::triggered, this,
          [charFormat](bool on) { charFormat([on](QTextCharFormat& f) { f.setFontUnderline(on); }); });
  for (const char* key : {"alignL", "alignC", "alignR"})
    connect(m_buttons[QString::fromLatin1(key)], &QAction::triggered, this,
            [this, key] { align(QString::fromLatin1(key)); });
  connect(m_buttons["new"], &QAction::triggered, this, &frmRTFeditor::newText);
  connect(m_buttons["print"], &QAction::triggered, this, [this] { PrintRTF(1440, 1440, 1440, 1440); });
  connect(m_buttons["save"], &QAction::triggered, this, &frmRTFeditor::raiseSave);
  // Only activated changes the format, whether the user picks or the emits in Form_Activate and
  // newText raise it. followSelection uses setEditText, which does not emit activated, so
  // following the selection never reformats the text.
  connect(m_cmbFont, &QComboBox::activated, this, [this, charFormat](int index) {
    const QString family = m_cmbFont->itemText(index);
    charFormat([&family](QTextCharFormat& f) { f.setFontFamilies({family}); });
  });
  connect(m_cmbFontSize, &QComboBox::activated, this, [this, charFormat](int index) {
    const double size = m_cmbFontSize->itemText(index).toDouble();
    // A size that does not parse to a positive number is ignored.
    if (size > 0) charFormat([size](QTextCharFormat& f) { f.setFontPointSize(size); });
  });
  // Any change, including clearing and loading markup, marks the text unsaved.
  connect(m_rtb, &QTextEdit::textChanged, this, [this] { m_saved = false; });
  connect(m_rtb, &QTextEdit::cursorPositionChanged, this, &frmRTFeditor::followSelection);
  connect(m_rtb, &QTextEdit::selectionChanged, this, &frmRTFeditor::followSelection);
}

frmRTFeditor::~frmRTFeditor() = default;

QString frmRTFeditor::text() const { return GetRtf(*m_rtb->document()); }

void frmRTFeditor::setRightMargin(long twips) {
  // The margin never drops below 300 twips; for example, a printable width of 200 becomes 300.
  m_rightMargin = std::max<long>(twips, 300);
  m_rtb->setLineWrapColumnOrWidth(ui::twipsToPixels(m_rightMargin));
}

void frmRTFeditor::Prepare(const QString& rtfText, const std::optional<QString>& Caption, std::optional<bool> EnableNew,
                           std::optional<bool> EnablePrint, std::optional<bool> EnableSave,
                           std::optional<float> PageWidth) {
  ui::Hourglass hourglass;
  m_buttons["new"]->setEnabled(EnableNew.value_or(true));
  m_buttons["print"]->setEnabled(EnablePrint.value_or(true));
  m_enableSave = EnableSave.value_or(true);
  m_buttons["save"]->setEnabled(m_enableSave);
  // With printing enabled, the wrap width is the printable width between 1440-twip margins on the
  // current printer. Otherwise it is PageWidth, which defaults to 8700 twips.
  if (EnablePrint.value_or(true)) {
    long printable = 0;
    WYSIWYG_RTF(1440, 1440, printable);
    setRightMargin(printable);
  } else {
    setRightMargin(long(PageWidth.value_or(8700.0f)));
  }
  resize(ui::twipsToPixels(m_rightMargin + 280), height());
  setWindowTitle(Caption.value_or(QStringLiteral("Editor")));
  // A false result from SetRtf is only logged, and the dialog still opens.
  if (!SetRtf(*m_rtb->document(), rtfText))
    qCWarning(lcOrders) << "a text whose markup could not be read was opened empty";
  // The text stays unsaved until Form_Activate marks it saved on the first show.
  m_saved = false;
}

void frmRTFeditor::Run(const QString& rtfText, const std::optional<QString>& Caption, std::optional<bool> EnableNew,
                       std::optional<bool> EnablePrint, std::optional<bool> EnableSave,
                       std::optional<float> PageWidth) {
  Prepare(rtfText, Caption, EnableNew, EnablePrint, EnableSave, PageWidth);
  exec();
}

void frmRTFeditor::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Form_Activate();
}

void frmRTFeditor::Form_Activate() {
  // The pump runs on every activation, but everything after the check runs only once.
  ui::LongWork::pump();
  if (m_activated) return;
  const QString wanted = DefaultFont.trimmed();
  const QStringList families = QFontDatabase::families();
  // Signals are off while the families are added, and the earlier edit text is put back, so
  // filling the list does not replace the text shown.
  m_cmbFont->blockSignals(true);
  const QString text = m_cmbFont->currentText();
  for (int i = 0; i < families.size(); ++i) {
    m_cmbFont->addItem(families[i]);
    // Keeps the first family equal to DefaultFont, compared trimmed and case-insensitively. An
    // empty DefaultFont matches nothing.
    if (m_defaultFontIndex < 0 && !wanted.isEmpty() && families[i].trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
      m_defaultFontIndex = i;
  }
  m_cmbFont->setEditText(text);
  m_cmbFont->blockSignals(false);
  // Only an empty edit text takes the default family. Emitting activated applies it to the format
  // just as a pick by the user would.
  if (m_cmbFont->currentText().isEmpty() && m_defaultFontIndex >= 0) {
    m_cmbFont->setCurrentIndex(m_defaultFontIndex);
    emit m_cmbFont->activated(m_defaultFontIndex);
  }
  const QString sizeText = m_cmbFontSize->currentText();
  for (int s : kSizes) m_cmbFontSize->addItem(QString::number(s));
  m_cmbFontSize->setEditText(sizeText);
  // An empty size becomes index 2, which is 10 points, and is applied the same way.
  if (m_cmbFontSize->currentText().isEmpty()) {
    m_cmbFontSize->setCurrentIndex(2);
    emit m_cmbFontSize->activated(2);
  }
  m_activated = true;
  // Filling the combo boxes and applying defaults do not count as a change.
  m_saved = true;
}

// The three alignment buttons behave as one group: the others are unchecked, then the alignment is
// merged into every block the cursor or selection touches. Any key other than alignC or alignR
// aligns left.
void frmRTFeditor::align(const QString& key) {
  for (const char* other : {"alignL", "alignC", "alignR"})
    if (key != QLatin1String(other)) m_buttons[QString::fromLatin1(other)]->setChecked(false);
  const Qt::Alignment a = key == QLatin1String("alignC")   ? Qt::AlignHCenter
                          : key == QLatin1String("alignR") ? Qt::AlignRight
                                                           : Qt::AlignLeft;
  QTextCursor c = m_rtb->textCursor();
  QTextBlockFormat f;
  f.setAlignment(a);
  c.mergeBlockFormat(f);
  m_rtb->setTextCursor(c);
}

// The controls follow the selection: a value shows only when the whole selection has it.
void frmRTFeditor::followSelection() {
  // The flag stops a nested call while the buttons and combo boxes are being set.
  if (m_following) return;
  m_following = true;
  const QTextCursor c = m_rtb->textCursor();
  QList<QTextCharFormat> formats;
  if (!c.hasSelection()) {
    formats << c.charFormat();
  } else {
    const int from = c.selectionStart(), to = c.selectionEnd();
    // Collects the format of each fragment that overlaps the selection. Example: a selection over
    // one bold and one normal fragment leaves Bold unchecked, because Bold needs every weight
    // above Medium.
    for (QTextBlock b = m_rtb->document()->findBlock(from); b.isValid() && b.position() <= to; b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        if (fr.position() + fr.length() > from && fr.position() < to) formats << fr.charFormat();
      }
    if (formats.isEmpty()) formats << c.charFormat();
  }
  bool bold = true, italic = true, underline = true;
  QSet<QString> families;
  QSet<int> sizes;
  for (const QTextCharFormat& f : formats) {
    bold = bold && f.fontWeight() > QFont::Medium;
    italic = italic && f.fontItalic();
    underline = underline && f.fontUnderline();
    const QStringList fam = f.fontFamilies().toStringList();
    // A format without a family counts as an empty family, and one without a point size counts as
    // size 0. A mix that includes such text therefore leaves the combo text as it was.
    families << (fam.isEmpty() ? QString() : fam.first());
    sizes << (f.hasProperty(QTextFormat::FontPointSize) ? int(qRound(f.fontPointSize())) : 0);
  }
  m_buttons["bold"]->setChecked(bold);
  m_buttons["italic"]->setChecked(italic);
  m_buttons["underline"]->setChecked(underline);
  if (families.size() == 1 && !families.begin()->isEmpty()) m_cmbFont->setEditText(*families.begin());
  if (sizes.size() == 1 && *sizes.begin() > 0) m_cmbFontSize->setEditText(QString::number(*sizes.begin()));
  QSet<int> aligns;
  const int from = c.selectionStart(), to = c.selectionEnd();
  for (QTextBlock b = m_rtb->document()->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
    const Qt::Alignment a = b.blockFormat().alignment();
    // Maps each touched block to 0 for left, 1 for centre and 2 for right; any other alignment
    // counts as left. A button is checked only when all the blocks agree, and with mixed blocks
    // none is.
    aligns << ((a & Qt::AlignHCenter) ? 1 : (a & Qt::AlignRight) ? 2 : 0);
  }
  const int one = aligns.size() == 1 ? *aligns.begin() : -1;
  m_buttons["alignL"]->setChecked(one == 0);
  m_buttons["alignC"]->setChecked(one == 1);
  m_buttons["alignR"]->setChecked(one == 2);
  m_following = false;
}

void frmRTFeditor::newText() {
  // Saved text is cleared without asking, and the default family, or else the first family in the
  // list, is applied again. Unsaved text is cleared only after OK, and the family is then left as
  // it is. Clearing fires textChanged, which marks the text unsaved again.
  if (m_saved) {
    m_rtb->clear();
    const int index = m_defaultFontIndex >= 0 ? m_defaultFontIndex : 0;
    if (index < m_cmbFont->count()) {
      m_cmbFont->setCurrentIndex(index);
      emit m_cmbFont->activated(index);
    }
    return;
  }
  WarningTone();
  if (ui::MsgBox(u("Vymazat text bez uložení provedených změn ?"), ui::vbOKCancel | ui::vbQuestion, windowTitle()) ==
      ui::vbOK)
    m_rtb->clear();
}

void frmRTFeditor::raiseSave() {
  QString markup = text();
  // The width is sent as a 16-bit value clamped to that range. The receiver gets pointers to the
  // markup, width and flag, but only the saved flag is read back.
  int16_t width = int16_t(std::clamp<long>(m_rightMargin, -32768, 32767));
  bool saved = m_saved;
  emit Save(&markup, &width, &saved);
  m_saved = saved;
}

// Every reject goes through close, so the checks in closeEvent apply to every way out of the
// dialog.
void frmRTFeditor::reject() { close(); }

void frmRTFeditor::closeEvent(QCloseEvent* e) {
  // When the Save button is disabled, closing first tries to save through the signal and stays
  // open unless the receiver reports the text saved. Otherwise, unsaved text asks before closing.
  // An accepted close ends in QDialog::reject, so exec returns Rejected.
  if (!m_enableSave) {
    raiseSave();
    if (!m_saved) {
      e->ignore();
      return;
    }
  } else if (!m_saved) {
    WarningTone();
    if (ui::MsgBox(u("Ukončit bez uložení provedených změn ?"), ui::vbOKCancel | ui::vbQuestion, windowTitle()) !=
        ui::vbOK) {
      e->ignore();
      return;
    }
  }
  e->accept();
  QDialog::reject();
}

// Works out the width between two margins measured from the paper edges, relative to the printable
// area's left edge, where the offset cancels. Example: paper 12240 twips wide with an offset of
// 360 gives left 1440 - 360 = 1080, right 12240 - 1440 - 360 = 10440, and printable width 9360.
void frmRTFeditor::WYSIWYG_RTF(long LeftMarginWidth, long RightMarginWidth, long& PrintableWidth) {
  std::unique_ptr<QPrinter> printer = printerFactory()();
  printer->setPageOrientation(QPageLayout::Portrait);
  printer->setFullPage(true);
  const int dpi = printer->resolution();
  const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
  const QRectF printable = printer->pageLayout().paintRectPixels(dpi);
  const long leftOffset = long(std::lround(toTwips(printable.left() - paper.left(), dpi)));
  const long pageWidth = long(std::lround(toTwips(paper.width(), dpi)));
  const long left = LeftMarginWidth - leftOffset;
  const long right = pageWidth - RightMarginWidth - leftOffset;
  PrintableWidth = right - left;
}

bool frmRTFeditor::PrintRTF(long LeftMarginWidth, long TopMarginHeight, long RightMarginWidth,
                            long BottomMarginHeight) {
  std::unique_ptr<QPrinter> printer = printerFactory()();
  // A PDF printer without a file name is treated as having no default printer, and nothing is
  // printed.
  if (printer->outputFormat() == QPrinter::PdfFormat && printer->outputFileName().isEmpty()) {
    WarningTone();
    ui::MsgBox(u("Není nastavena výchozí tiskárna."), ui::vbExclamation, windowTitle());
    return false;
  }
  printer->setFullPage(true);
  ui::Hourglass hourglass;
  const int dpi = printer->resolution();
  const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
  // Converts twips to device pixels; at 1200 dpi, 1440 twips is 1200 pixels.
  auto px = [dpi](long twips) { return twips * dpi / 1440.0; };
  // The drawing rectangle on the page: the page less the four margins.
  const QRectF area(px(LeftMarginWidth), px(TopMarginHeight),
                    paper.width() - px(LeftMarginWidth) - px(RightMarginWidth),
                    paper.height() - px(TopMarginHeight) - px(BottomMarginHeight));
  // Margins that leave no drawing area print nothing, and the method returns false without a
  // message.
  if (area.width() <= 0 || area.height() <= 0) return false;

  // A clone is laid out for the printer, so the editor's own layout is not changed; the clone's
  // text width is the area width at the printer's resolution.
  std::unique_ptr<QTextDocument> doc(m_rtb->document()->clone());
  doc->documentLayout()->setPaintDevice(printer.get());
  doc->setDocumentMargin(0);
  doc->setTextWidth(area.width());
  const QList<PrintedPage> pages = PrintedPages(*doc, area.height());
  QPainter painter;
  if (!painter.begin(printer.get())) {
    WarningTone();
    ui::MsgBox(u("Text se nepodařilo vytisknout."), ui::vbExclamation, windowTitle());
    return false;
  }
  // newPage comes before every page except the first. Each page clips to the area and shifts the
  // painter so its first line lands at the area's top. Only the page's own lines are drawn, in
  // black.
  for (qsizetype page = 0; page < pages.size(); ++page) {
    if (page > 0) printer->newPage();
    painter.save();
    painter.setClipRect(area);
    painter.translate(area.left(), area.top() - pages[page].top);
    painter.setPen(Qt::black);
    for (const PrintedLine& l : pages[page].lines) l.line.draw(&painter, l.paragraph);
    painter.restore();
  }
  painter.end();
  return true;
}

}  // namespace izorv::orders
