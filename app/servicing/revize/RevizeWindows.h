#pragma once
// The inspection reports as the main window reaches them: a new report of the device list's
// current row, and the overview of all reports (modal) or of one device (non-modal). While
// the object lives its services are installed in Neighbours.

#include <QPointer>
#include <QWidget>

#include "app/shell/Neighbours.h"

namespace izorv::inspections {

class frmPrehledRevizi;

class Inspections : public IInspectionReport, public IInspectionOverview {
 public:
  // parent: the main window, over which the windows open.
  explicit Inspections(QWidget* parent);
  ~Inspections() override;
  Inspections(const Inspections&) = delete;
  Inspections& operator=(const Inspections&) = delete;

  // IInspectionReport
  void SetNovyZaznam(bool lNovyZaznam) override { m_novyZaznam = lNovyZaznam; }
  void SetIdZ(long IdZ) override { m_idZ = IdZ; }
  bool Run(bool ViewOnly) override;

  // IInspectionOverview
  bool Loaded() const override;
  void Unload() override;
  void SetZarizeni(long Id) override { m_zarizeni = Id; }
  void ShowNonModal() override;
  void ShowModal() override;

  // The non-modal overview, while it is open.
  frmPrehledRevizi* nonModal() const;

 private:
  QWidget* m_parent;
  bool m_novyZaznam = false;
  long m_idZ = 0;
  long m_zarizeni = 0;
  QPointer<frmPrehledRevizi> m_nonModal;
};

}  // namespace izorv::inspections
