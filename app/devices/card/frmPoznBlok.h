#pragma once
// frmPoznBlok, the note pad: one free text per device (table Poznamky), saved and printed
// with the device's identification.
#include <QDialog>
#include <memory>

#include "app/devices/card/GatedDialog.h"
#include "app/shell/Neighbours.h"

class QPlainTextEdit;
class QPushButton;
class frmMdiRiruda;

namespace report {
class Report;
class RowSource;
}  // namespace report

namespace izorv::card {

class DeviceCard;

// The device of the main window's active child window, for the windows of a device's
// documents and notes: the card's (a card not saved yet is saved first, after a question)
// or the device list's current row. False, after telling the user, when there is none.
bool FindCurrentDevice(DeviceCard& card, frmMdiRiruda& main, long& id, QString& name);

// The printed note pad of a device: the device row and the given note text.
std::shared_ptr<report::Report> NotePadReport(std::shared_ptr<report::RowSource> device, const QString& text);

class frmPoznBlok : public QDialog {
  Q_OBJECT
 public:
  frmPoznBlok(DeviceCard& card, frmMdiRiruda& main);
  ~frmPoznBlok() override;

  // Finds the device of the active child window (a new card is saved first, after a
  // question); Loaded tells whether one was found.
  void Form_Load();
  bool Loaded() const { return m_loaded; }
  // The right, read-only state and lock, then the note; false when refused (nothing held).
  bool Prepare();
  // Prepare, then the window modally.
  bool Run();

  bool SaveNote();
  void cmdUlozit_Click();
  void cmdOk_Click();
  void cmdStorno_Click();
  void cmdTisk_Click();

  long IdZ() const { return m_idZ; }
  bool ReadOnly() const { return m_readOnly; }
  bool Changed() const { return m_changed; }
  QPlainTextEdit* txt() const { return m_txt; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void release();

  DeviceCard& m_card;
  frmMdiRiruda& m_main;
  QPlainTextEdit* m_txt = nullptr;
  QPushButton* m_cmdUlozit = nullptr;
  QPushButton* m_cmdOk = nullptr;
  bool m_loaded = false;
  long m_idZ = 0;
  bool m_readOnly = false;
  bool m_changed = false;
  bool m_storno = false;
  bool m_closingFromCode = false;
  bool m_locked = false;
  bool m_filling = false;
};

// The note pad as the main window opens it.
using NotePad = GatedDialog<frmPoznBlok>;

}  // namespace izorv::card
