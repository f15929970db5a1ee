#pragma once
// frmVybrat, the record selection ("Výběr záznamů"): a child window of the main window with
// 34 boxes for device, maintenance and plan columns. "Vybrat" narrows the device list to
// the devices that match; while the list shows such a selection the window is not closed
// but minimised, so that its values stay at hand, and closing it with its close box ends
// the selection.

#include <QMap>
#include <QPointer>
#include <QWidget>

#include "app/devices/list/SelectionQuery.h"
#include "app/shell/Neighbours.h"

class QMdiSubWindow;
class QPushButton;
class frmMdiRiruda;

namespace tamb {
class FTextBox;
}

namespace izorv::devices {

class frmVybrat : public QWidget {
  Q_OBJECT

 public:
  static const QString kCaption;

  explicit frmVybrat(frmMdiRiruda& main);
  ~frmVybrat() override;

  // False until the first activation has filled the lists.
  bool Loaded() const { return m_loaded; }
  // Unless minimised: closes the window (minimises it while a selection is in force) and
  // sets the menu states.
  void Deaktivuj();
  // The first activation's work: the lists of the boxes.
  void Form_Activate();
  // Requests closing from the program: minimised while a selection is in force.
  void UnloadFromProgram();

  tamb::FTextBox* box(const QString& name) const { return m_boxes.value(name); }
  QMdiSubWindow* subWindow() const;

  // The buttons' commands.
  void cmdVybrat_Click();
  void cmdCls_Click();
  void cmdStorno_Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void prepareBoxes();
  QList<SelectionBoxValue> values();
  bool selectionInForce() const;

  frmMdiRiruda& m_main;
  QMap<QString, tamb::FTextBox*> m_boxes;
  QList<tamb::FTextBox*> m_order;  // control order
  BoxKind m_sectionKind = BoxKind::None;
  bool m_loaded = false;
  bool m_prepared = false;
  bool m_fromProgram = false;
  bool m_programEnding = false;
  QPushButton* m_cmdVybrat = nullptr;
  QPushButton* m_cmdCls = nullptr;
  QPushButton* m_cmdStorno = nullptr;
};

// The selection window as the main window's neighbour: opens the window on demand and
// forgets it when it has gone.
class RecordSelection : public QObject, public IRecordSelection {
 public:
  explicit RecordSelection(frmMdiRiruda& main);
  ~RecordSelection() override;
  bool Loaded() const override;
  QWidget* Window() const override;
  void ShowNonModal() override;
  void RestoreNormal() override;
  void Deaktivuj() override;
  frmVybrat* window() const { return m_window; }

 private:
  frmMdiRiruda& m_main;
  QPointer<frmVybrat> m_window;
};

}  // namespace izorv::devices
