/*
 * Shows one page of a laid-out report as a pixmap inside a scroll area, with a toolbar for paging,
 * zoom, printing and saving as PDF. viewReport lays the report out into m_doc, then render draws
 * page m_page through renderPage at the scale that pixelsPerTwip derives from m_zoom, and
 * updateControls enables the buttons from the page count. Paging, zoom and resizing all end in
 * render, so the pixmap is always rebuilt from m_doc. Printing and PDF work from m_doc too, except
 * that a report following the printer is laid out again for the printer's page. m_printerPrepared
 * makes the report's own paper reach the printer once per report source.
 */
#include "platform/report/ReportViewer.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/report/Report.h"
#include "platform/report/ReportLog.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/TextMeasure.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Hourglass.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"

namespace report {

namespace {

// Title of the message box shown when laying the report out fails.
const QString kTitle = QStringLiteral("Náhled sestavy");

// Each toolbar button is parented to the viewer, so Qt deletes it with the viewer.
QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(tip);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

// Every control starts disabled through updateControls at the end, because m_doc has no pages
// until viewReport runs.
ReportViewer::ReportViewer(QWidget* parent) : QWidget(parent), m_printer(QPrinter::HighResolution) {
  setObjectName(QStringLiteral("CRViewer1"));
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 2, 4, 2);
  m_first = toolButton(this, QStringLiteral("cmdPrvni"), QStringLiteral("|<"), QStringLiteral("První strana"));
  m_previous =
      toolButton(this, QStringLiteral("cmdPredchozi"), QStringLiteral("<"), QStringLiteral("Předchozí strana"));
  m_pageLabel = new QLabel(this);
  m_pageLabel->setObjectName(QStringLiteral("lblStrana"));
  m_pageLabel->setMinimumWidth(110);
  m_pageLabel->setAlignment(Qt::AlignCenter);
  m_next = toolButton(this, QStringLiteral("cmdDalsi"), QStringLiteral(">"), QStringLiteral("Další strana"));
  m_last = toolButton(this, QStringLiteral("cmdPosledni"), QStringLiteral(">|"), QStringLiteral("Poslední strana"));
  m_zoomBox = new QComboBox(this);
  m_zoomBox->setObjectName(QStringLiteral("cboZoom"));
  m_zoomBox->setToolTip(QStringLiteral("Velikost zobrazení"));
  // The item data is the zoom code that setZoom and pixelsPerTwip use: 0 fits the whole page, -1
  // fits the width, and a positive number is a percent.
  m_zoomBox->addItem(QStringLiteral("Celá strana"), 0);
  m_zoomBox->addItem(QStringLiteral("Šířka strany"), -1);
  for (int z : {50, 75, 100, 150, 200}) m_zoomBox->addItem(QStringLiteral("%1 %").arg(z), z);
  // Selects 100 % to match the initial m_zoom of 100.
  m_zoomBox->setCurrentIndex(m_zoomBox->findData(100));
  m_print =
      toolButton(this, QStringLiteral("cmdTisk"), QStringLiteral("Tisk..."), QStringLiteral("Vytisknout sestavu"));
  m_pdf = toolButton(this, QStringLiteral("cmdPdf"), QStringLiteral("Uložit jako PDF..."),
                     QStringLiteral("Uložit sestavu do souboru PDF"));
  bar->addWidget(m_print);
  bar->addWidget(m_pdf);
  bar->addSpacing(16);
  bar->addWidget(m_first);
  bar->addWidget(m_previous);
  bar->addWidget(m_pageLabel);
  bar->addWidget(m_next);
  bar->addWidget(m_last);
  bar->addSpacing(16);
  bar->addWidget(m_zoomBox);
  bar->addStretch(1);

  // This label has no parent yet; setWidget below gives it to the scroll area, which then owns it.
  // Because the scroll area is not resizable, the label keeps the pixmap's size and scroll bars
  // appear for a larger page.
  m_pageView = new QLabel;
  m_pageView->setObjectName(QStringLiteral("picStrana"));
  m_pageView->setAlignment(Qt::AlignCenter);
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("scrStrana"));
  m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_scroll->setBackgroundRole(QPalette::Dark);
  m_scroll->setWidget(m_pageView);
  m_scroll->setWidgetResizable(false);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addLayout(bar);
  box->addWidget(m_scroll, 1);

  connect(m_first, &QToolButton::clicked, this, [this] { firstPage(); });
  connect(m_previous, &QToolButton::clicked, this, [this] { previousPage(); });
  connect(m_next, &QToolButton::clicked, this, [this] { nextPage(); });
  connect(m_last, &QToolButton::clicked, this, [this] { lastPage(); });
  // activated fires only on a user's choice, so the setCurrentIndex calls inside setZoom do not
  // loop back here.
  connect(m_zoomBox, &QComboBox::activated, this, [this](int i) { setZoom(m_zoomBox->itemData(i).toInt()); });
  connect(m_print, &QToolButton::clicked, this, [this] { printReport(); });
  connect(m_pdf, &QToolButton::clicked, this, [this] { exportPdf(); });
  updateControls();
}

ReportViewer::~ReportViewer() = default;

void ReportViewer::setReportSource(std::shared_ptr<Report> report) {
  m_report = std::move(report);
  // A new source needs its paper applied to the printer again on the next print.
  m_printerPrepared = false;
}

bool ReportViewer::viewReport() {
  // The document is cleared first, so a failed layout leaves no pages. render then shows an empty
  // view and updateControls disables the commands.
  m_doc = Document{};
  m_page = 0;
  bool ok = true;
  if (m_report) {
    try {
      ui::Hourglass hourglass;
      m_doc = m_report->layout(FontMeasurer());
    } catch (const std::exception& e) {
      qCWarning(lcReport) << "The report could not be laid out:" << vb::describe(e);
      // A runtime error supplies its own description; any other exception falls back to what() in
      // the local 8-bit encoding.
      const auto* re = dynamic_cast<const vb::RuntimeError*>(&e);
      ui::MsgBox(QStringLiteral("Sestavu se nepodařilo připravit:\r\n") +
                     (re ? re->description() : QString::fromLocal8Bit(e.what())),
                 ui::vbCritical, kTitle);
      ok = false;
    }
  }
  render();
  updateControls();
  return ok;
}

void ReportViewer::showPage(int index) {
  // The upper bound is kept at 0 or more, so with no pages any index becomes 0.
  const int clamped = qBound(0, index, qMax(0, pageCount() - 1));
  // The page is redrawn even when it is unchanged if no pixmap is shown. An empty document has a
  // null pixmap, so it still gets its text here.
  if (clamped == m_page && !m_pageView->pixmap().isNull()) return;
  m_page = clamped;
  render();
  updateControls();
  // A new page is shown from its top.
  m_scroll->verticalScrollBar()->setValue(0);
}

void ReportViewer::setZoom(int percent) {
  // Examples: -5 becomes -1 (fit the width), 0 stays 0 (whole page), 3 becomes 10, 1000 becomes
  // 400, and 120 stays 120.
  m_zoom = percent <= 0 ? (percent < 0 ? -1 : 0) : qBound(10, percent, 400);
  const int i = m_zoomBox->findData(m_zoom);
  if (i >= 0) {
    m_zoomBox->setCurrentIndex(i);
  } else {
    // A percent missing from the list, such as 120, is added as its own item so that the combo box
    // shows the real zoom.
    m_zoomBox->addItem(QStringLiteral("%1 %").arg(m_zoom), m_zoom);
    m_zoomBox->setCurrentIndex(m_zoomBox->count() - 1);
  }
  render();
}

double ReportViewer::pixelsPerTwip() const {
  // At 96 logical dots per inch and 1440 twips per inch, this is 96/1440 = 1/15 pixel per twip.
  const double natural = logicalDpiX() / double(kTwipsPerInch);
  if (m_doc.pageTwips.isEmpty()) return natural;
  // Leaves 16 pixels in each direction inside the viewport.
  const QSize area = m_scroll->viewport()->size() - QSize(16, 16);
  // The 0.01 floor keeps the scale positive when the viewport is smaller than that margin.
  // Example: an 816-pixel viewport and a 12000-twip page give 800/12000 ≈ 0.067.
  const double fitWidth = qMax(0.01, area.width() / double(m_doc.pageTwips.width()));
  if (m_zoom == -1) return fitWidth;
  // For the whole page, the smaller of the width and height ratios is used, so both fit.
  if (m_zoom == 0) return qMin(fitWidth, qMax(0.01, area.height() / double(m_doc.pageTwips.height())));
  // Example: 150 % at 1/15 gives 0.1 pixel per twip.
  return natural * m_zoom / 100.0;
}

void ReportViewer::render() {
  // With no pages, the view shows a notice only when a report is set; with no report it is blank.
  if (m_doc.pageCount() == 0) {
    m_pageView->setPixmap(QPixmap());
    m_pageView->setText(m_report ? QStringLiteral("Sestava nemá žádnou stranu.") : QString());
    m_pageView->adjustSize();
    return;
  }
  // Draws at physical pixels and then tags the image with the ratio. At a ratio of 2 the image has
  // twice the pixels but displays at the same logical size, so it stays sharp.
  const qreal dpr = devicePixelRatioF();
  QImage img = renderPage(m_doc, m_page, pixelsPerTwip() * dpr);
  img.setDevicePixelRatio(dpr);
  m_pageView->setPixmap(QPixmap::fromImage(img));
  m_pageView->adjustSize();
}

void ReportViewer::updateControls() {
  const int n = pageCount();
  // Pages are counted from 1 for the user, while m_page counts from 0.
  m_pageLabel->setText(n == 0 ? QStringLiteral("Strana 0 z 0")
                              : QStringLiteral("Strana %1 z %2").arg(m_page + 1).arg(n));
  m_first->setEnabled(m_page > 0);
  m_previous->setEnabled(m_page > 0);
  m_next->setEnabled(m_page + 1 < n);
  m_last->setEnabled(m_page + 1 < n);
  m_print->setEnabled(n > 0);
  m_pdf->setEnabled(n > 0);
}

void ReportViewer::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Only the fit modes (0 and -1) depend on the viewport's size; a fixed percent keeps its pixmap.
  if (m_zoom <= 0) render();
}

void ReportViewer::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_PageDown:
      nextPage();
      return;
    case Qt::Key_PageUp:
      previousPage();
      return;
    case Qt::Key_Home:
      // Plain Home and End go on to QWidget; only Ctrl+Home and Ctrl+End change the page.
      if (e->modifiers() & Qt::ControlModifier) return firstPage();
      break;
    case Qt::Key_End:
      if (e->modifiers() & Qt::ControlModifier) return lastPage();
      break;
    default:
      break;
  }
  QWidget::keyPressEvent(e);
}

bool ReportViewer::printReport() {
  if (pageCount() == 0) return false;
  if (!m_printerPrepared) {
    // The dialog opens with the report's paper and orientation.
    m_printer.setPageSize(m_doc.pageSize);
    m_printer.setPageOrientation(m_doc.orientation);
    m_printerPrepared = true;
  }
  // A false result means the dialog was cancelled, and no message is shown.
  if (!ui::printerSetup(m_printer, QStringLiteral("Tisk sestavy"))) return false;  // cancelled
  ui::Hourglass hourglass;
  QString reason;
  bool ok = false;
  try {
    // A copy, so laying out for the printer's page does not replace the document on the screen.
    Document doc = m_doc;
    if (m_report && m_report->definition().followsPrinter) {
      // Laid out again on the page layout chosen in the dialog.
      doc = m_report->layout(FontMeasurer(), m_printer.pageLayout());
    } else {
      // A report drawn for its own paper prints on that paper.
      m_printer.setPageSize(doc.pageSize);
      m_printer.setPageOrientation(doc.orientation);
    }
    ok = printDocument(doc, m_printer, &reason);
  } catch (const std::exception& e) {
    // An exception ends in the same message as a failed print, with its description as the reason.
    reason = vb::describe(e);
  }
  if (!ok) {
    qCWarning(lcReport) << "Printing the report failed:" << reason << "printer" << m_printer.printerName();
    hourglass.release();
    ui::MsgBox(QStringLiteral("Sestavu se nepodařilo vytisknout na tiskárně \"%1\".")
                   .arg(m_printer.printerName().isEmpty() ? QStringLiteral("(žádná)") : m_printer.printerName()),
               ui::vbCritical, QStringLiteral("Tisk sestavy"));
  }
  return ok;
}

bool ReportViewer::exportPdf() {
  if (pageCount() == 0) return false;
  const QString folder = m_lastFolder.isEmpty() ? QDir::homePath() : m_lastFolder;
  QString path = ui::getSaveFileName(QStringLiteral("Uložit sestavu jako PDF"),
                                     QStringLiteral("Dokument PDF (*.pdf)|*.pdf"), folder, QStringLiteral("pdf"));
  if (path.isEmpty()) return false;  // cancelled
  // A name with no suffix gets ".pdf", so "sestava" becomes "sestava.pdf". A name that already has
  // a suffix, such as "a.txt", is kept as typed.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
  QString reason;
  bool ok;
  {
    ui::Hourglass hourglass;
    ok = writePdfFile(m_doc, path, &reason);
  }
  if (!ok) {
    qCWarning(lcReport) << "Saving the report as PDF failed:" << reason;
    ui::MsgBox(QStringLiteral("Sestavu se nepodařilo uložit do souboru\r\n%1\r\n%2")
                   .arg(QDir::toNativeSeparators(path), reason),
               ui::vbCritical, QStringLiteral("Uložení sestavy"));
    return false;
  }
  // The folder is remembered only after a successful save and becomes the starting folder of the
  // next dialog.
  m_lastFolder = QFileInfo(path).absolutePath();
  return true;
}

}  // namespace report
