#pragma once
// frmReport, "Náhled sestavy  ": the preview of a filled report, from which the user pages,
// zooms, prints and saves a PDF. The caller sets Report and shows the window modally.

#include <QDialog>
#include <memory>

namespace report {
class Report;
class ReportViewer;
}  // namespace report

namespace izorv {

class frmReport : public QDialog {
  Q_OBJECT
 public:
  explicit frmReport(QWidget* parent = nullptr);
  ~frmReport() override;

  // The filled report to show; set before the window is shown. The window only reads it.
  std::shared_ptr<report::Report> Report;

  // The viewer filling the window.
  report::ReportViewer* CRViewer1() const { return m_viewer; }

  // Shows the window modally (the windows behind it wait until it is closed).
  void ShowModal();

  static QString caption();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Form_Load();

  report::ReportViewer* m_viewer;
  bool m_loaded = false;
};

}  // namespace izorv
