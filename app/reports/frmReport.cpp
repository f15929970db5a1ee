/*
 * Provides the modal preview of a filled report. The constructor builds a margin-free layout
 * around the viewer and sizes the window to the screen. The report is handed to the viewer on the
 * first show, so Report must be set before ShowModal.
 */
#include "app/reports/frmReport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/report/Report.h"
#include "platform/report/ReportViewer.h"

namespace izorv {

QString frmReport::caption() { return QStringLiteral("Náhled sestavy  "); }

frmReport::frmReport(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmReport"));
  setWindowTitle(caption());
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  m_viewer = new report::ReportViewer(this);
  // The viewer fills the window's inner area whatever its size.
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(m_viewer);
  QSize size(1000, 800);
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect avail = s->availableGeometry();
    // 90% of the available screen, capped at 1000×1200 and then raised to at least 640×480. On a
    // 1920×1080 screen this gives 1000×972.
    size = QSize(qMin(1000, avail.width() * 9 / 10), qMin(1200, avail.height() * 9 / 10));
  }
  resize(size.expandedTo(QSize(640, 480)));
}

frmReport::~frmReport() = default;

void frmReport::Form_Load() {
  m_viewer->setReportSource(Report);
  m_viewer->setZoom(-1);  // the page's width
  m_viewer->viewReport();
}

void frmReport::showEvent(QShowEvent* e) {
  // The load happens only on the first show, so showing the window again does not reload the
  // report.
  if (!m_loaded) {
    m_loaded = true;
    Form_Load();
  }
  QDialog::showEvent(e);
}

void frmReport::ShowModal() {
  setWindowModality(Qt::ApplicationModal);
  exec();
}

}  // namespace izorv
