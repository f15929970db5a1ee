#pragma once
// The report viewer: a page of a report on the screen, with paging, zoom, printing and
// saving as PDF.
//
// Printing goes through the printer dialog of platform/ui on the viewer's own printer
// object (the system's default printer is never changed). A report drawn for its own paper
// prints on that paper; one that follows the printer is laid out again on the paper and
// orientation chosen in the dialog. Saving asks for a file through
// the file dialog and writes the PDF to a temporary name first. A failure is told in a
// Czech message and the command returns false; nothing reports success that did not
// happen.

#include <QPrinter>
#include <QWidget>
#include <memory>

#include "platform/report/Document.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace report {

class Report;

class ReportViewer : public QWidget {
  Q_OBJECT
 public:
  explicit ReportViewer(QWidget* parent = nullptr);
  ~ReportViewer() override;

  // The report the viewer shows (not read until viewReport).
  void setReportSource(std::shared_ptr<Report> report);
  std::shared_ptr<Report> reportSource() const { return m_report; }
  // Lays the report out and shows its first page. False (after a message) when it fails.
  bool viewReport();

  const Document& document() const { return m_doc; }
  int currentPage() const { return m_page; }  // from 0
  int pageCount() const { return m_doc.pageCount(); }
  void showPage(int index);  // clamped to the pages
  void firstPage() { showPage(0); }
  void previousPage() { showPage(m_page - 1); }
  void nextPage() { showPage(m_page + 1); }
  void lastPage() { showPage(pageCount() - 1); }

  // Zoom in percent of the natural size (10..400); 0 fits the whole page, -1 the page's width.
  void setZoom(int percent);
  int zoom() const { return m_zoom; }

  // The printer the viewer prints on; kept between prints.
  QPrinter& printer() { return m_printer; }
  // The printer dialog, then every page on the chosen printer.
  bool printReport();
  // The file dialog, then the PDF.
  bool exportPdf();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void render();
  void updateControls();
  double pixelsPerTwip() const;

  std::shared_ptr<Report> m_report;
  Document m_doc;
  int m_page = 0;
  int m_zoom = 100;
  QPrinter m_printer;
  bool m_printerPrepared = false;
  QString m_lastFolder;

  QToolButton* m_first;
  QToolButton* m_previous;
  QToolButton* m_next;
  QToolButton* m_last;
  QLabel* m_pageLabel;
  QComboBox* m_zoomBox;
  QToolButton* m_print;
  QToolButton* m_pdf;
  QScrollArea* m_scroll;
  QLabel* m_pageView;
};

}  // namespace report
