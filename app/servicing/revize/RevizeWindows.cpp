/*
 * Serves the main window's report requests. The object registers itself as both Neighbours
 * services and unregisters only where it is still the registered one. Run opens an editor on the
 * stack. The overview opens either modally on the stack or non-modally as a self-deleting window
 * held in a guarded pointer.
 */
#include "app/servicing/revize/RevizeWindows.h"

#include "app/servicing/revize/frmPrehledRevizi.h"
#include "app/servicing/revize/frmRevize.h"

namespace izorv::inspections {

Inspections::Inspections(QWidget* parent) : m_parent(parent) {
  Neighbours::setInspectionReport(this);
  Neighbours::setInspectionOverview(this);
}

Inspections::~Inspections() {
  Unload();
  if (Neighbours::inspectionReport() == this) Neighbours::setInspectionReport(nullptr);
  if (Neighbours::inspectionOverview() == this) Neighbours::setInspectionOverview(nullptr);
}

bool Inspections::Run(bool ViewOnly) {
  frmRevize editor(m_parent);
  editor.lNovyZaznam = m_novyZaznam;
  editor.IdZ = m_idZ;
  // The new-record flag is used by one run only; the next Run edits an existing report unless
  // SetNovyZaznam is called again.
  m_novyZaznam = false;
  return editor.Run(ViewOnly);
}

frmPrehledRevizi* Inspections::nonModal() const { return m_nonModal.data(); }

bool Inspections::Loaded() const { return m_nonModal && m_nonModal->Loaded(); }

void Inspections::Unload() {
  if (m_nonModal) {
    m_nonModal->close();
    // With WA_DeleteOnClose, close only schedules the deletion, so the window is deleted here at
    // once. The guarded pointer is already null when the user closed the window before.
    delete m_nonModal;
  }
}

void Inspections::ShowNonModal() {
  auto* w = new frmPrehledRevizi(m_parent);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->setModal(false);
  w->setZarizeni(m_zarizeni);
  m_nonModal = w;
  w->show();
}

void Inspections::ShowModal() {
  frmPrehledRevizi w(m_parent);
  w.setZarizeni(m_zarizeni);
  w.exec();
}

}  // namespace izorv::inspections
