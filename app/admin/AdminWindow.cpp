/*
 * Shared machinery of the administration dialogs. It stores and restores grid column widths
 * through the code-list width store, wraps a modal run in a function lock, and runs work under a
 * busy cursor, turning exceptions into a beep and a critical box. Subclasses supply firstShowing,
 * queryUnload and widthsGrid. showEvent defers firstShowing through a zero-delay timer, and
 * Activate's flag keeps it to one run. closeEvent, reject and closeByCode cooperate through
 * m_byCode, m_storno and m_inClose, so every way of closing except closeByCode goes through
 * queryUnload and stores the widths.
 */
#include "app/admin/AdminWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/admin/AdminData.h"
#include "app/admin/AdminLog.h"
#include "app/codelists/frmCodeList.h"
#include "app/core/LayoutRows.h"
#include "app/core/Locks.h"
#include "app/shell/Neighbours.h"
#include "app/shell/Sections.h"
#include "app/shell/frmMdiRiruda.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "platform/sound/Sound.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::admin {

void LoadGridWidths(tamb::FlgEdit& grid) {
  bool found = false;
  try {
    izorv::codelists::FlgEditWidths widths(grid);
    found = LoadColumnWidths(widths);
  } catch (const std::exception& e) {
    qCWarning(lcAdmin) << "column widths of" << grid.EditId() << "not read:" << vb::describe(e);
  }
  grid.setAutoColumnWidth(!found);
}

void SaveGridWidths(tamb::FlgEdit& grid) {
  try {
    izorv::codelists::FlgEditWidths widths(grid);
    SaveColumnWidths(widths);
  } catch (const std::exception& e) {
    qCWarning(lcAdmin) << "column widths of" << grid.EditId() << "not stored:" << vb::describe(e);
  }
}

void RefreshMainMenus() {
  // Either neighbour may be missing (null), and its part is then skipped.
  if (IDeviceList* list = Neighbours::deviceList()) list->NastavMenu();
  if (frmMdiRiruda* w = frmMdiRiruda::instance()) izorv::shell::NastavMenuSkupin(*w);
}

AdminDialog::AdminDialog(QWidget* parent) : QDialog(parent) { setModal(true); }

bool AdminDialog::runLocked(const QString& lock, const std::function<void()>& show) {
  if (!AcquireLock(lock)) return false;
  show();
  // A failed release is only logged: the window has already run, so true is still returned.
  try {
    ReleaseLock(lock);
  } catch (const std::exception& e) {
    qCWarning(lcAdmin) << "lock" << lock << "not released:" << vb::describe(e);
  }
  return true;
}

QPushButton* AdminDialog::addButton(const char* name, const QString& text) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(QString::fromLatin1(name));
  // Without autoDefault a focused button does not become the dialog's default, so Enter in the
  // grid does not press it.
  b->setAutoDefault(false);
  return b;
}

void AdminDialog::layOut(tamb::FlgEdit* grid, const QList<QPushButton*>& buttons) {
  auto* row = new QHBoxLayout;
  // The stretch before the buttons pushes them to the right edge.
  row->addStretch(1);
  for (QPushButton* b : buttons) row->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  // Stretch factor 1 gives the grid all the extra height.
  layout->addWidget(grid, 1);
  layout->addLayout(row);
}

bool AdminDialog::underHourglass(const char* what, const std::function<void()>& work, bool saving) {
  QString failure;
  {
    ui::LongWork busy;
    try {
      work();
    } catch (const std::exception& e) {
      qCWarning(lcAdmin) << what << vb::describe(e);
      // failure stays empty on success; saving only picks the save-failure wording over the plain
      // error description.
      failure = saving ? SaveFailedMessage(e) : ErrorDescription(e);
    }
  }
  if (failure.isEmpty()) return true;
  Sound::systemBeep();
  ui::MsgBox(failure, ui::vbCritical, windowTitle());
  return false;
}

bool AdminDialog::askQuit(const char* question) {
  Sound::systemBeep();
  // The two flags combine a button set with an icon; only OK returns true, and Cancel or closing
  // the box gives false.
  return ui::MsgBox(QString::fromUtf8(question), ui::vbOKCancel + ui::vbQuestion, windowTitle()) == ui::vbOK;
}

void AdminDialog::Activate() {
  if (m_activated) return;
  // The flag is set before firstShowing, so a show event during its work (a message box closing
  // over the window) queues no second run.
  m_activated = true;
  firstShowing();
}

void AdminDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Several show events before the timer fires may queue several calls; Activate's flag lets only
  // the first do the work.
  if (!m_activated) QTimer::singleShot(0, this, &AdminDialog::Activate);
}

void AdminDialog::cmdStorno_Click() {
  // m_storno outweighs an m_byCode still set from an earlier closeByCode, so Storno always goes
  // through queryUnload.
  m_storno = true;
  close();
}

void AdminDialog::closeByCode() {
  m_byCode = true;
  close();
}

void AdminDialog::closeEvent(QCloseEvent* e) {
  // Only a close from closeByCode that Storno has not overridden skips both the question and the
  // width save.
  if (m_byCode && !m_storno) {
    m_inClose = true;
    QDialog::closeEvent(e);
    m_inClose = false;
    return;
  }
  // The flags are cleared before asking, so after a refused close the next attempt asks again.
  m_storno = false;
  m_byCode = false;
  const bool close = queryUnload();
  // Widths are stored before the answer is applied, so a refused close stores them too.
  if (tamb::FlgEdit* grid = widthsGrid()) SaveGridWidths(*grid);
  if (!close) {
    e->ignore();
    return;
  }
  // QDialog::closeEvent calls reject(); m_inClose tells reject to finish the dialog there instead
  // of calling close() again and recursing.
  m_inClose = true;
  QDialog::closeEvent(e);
  m_inClose = false;
}

void AdminDialog::reject() {
  // Esc closes as the close box does; the dialog's own closing ends here.
  if (m_inClose)
    QDialog::reject();
  else
    close();
}

}  // namespace izorv::admin
