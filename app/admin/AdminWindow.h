#pragma once
// What the administration windows share: the way they close (by OK from code, by Storno, by
// the close box or Esc, each asking through queryUnload), the stored column widths of their
// grid, and the refresh of the main window's menus after a save.

#include "app/codelists/frmCodeList.h"

#include <QDialog>
#include <functional>

class QPushButton;

namespace tamb {
class FlgEdit;
}

namespace izorv::admin {

// Applies the stored widths of the grid and lets it size its columns itself when none was
// stored. A failed read is logged and leaves the automatic widths.
void LoadGridWidths(tamb::FlgEdit& grid);
using izorv::codelists::FillGridWidth;
// Stores the widths of the grid; a failure is logged.
void SaveGridWidths(tamb::FlgEdit& grid);

// After a save that may change the logged-in user's rights or the sections: the device
// list sets the menus again and the main window rebuilds its section menu.
void RefreshMainMenus();

class AdminDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AdminDialog(QWidget* parent = nullptr);

  // The window's work of its first showing (done once; a message box closing over the
  // window does not repeat it).
  void Activate();

  // Storno: marks the way of closing and closes (asking as queryUnload says).
  void cmdStorno_Click();

 protected:
  // Takes the function lock, shows the window modal and releases the lock when it has
  // closed; false when another user holds the lock (the lock's message has been shown).
  static bool runLocked(const QString& lock, const std::function<void()>& show);
  // A button of the window (objectName, caption), not a default button.
  QPushButton* addButton(const char* name, const QString& text);
  // The usual face: the grid filling the window, the buttons below it at the right.
  void layOut(tamb::FlgEdit* grid, const QList<QPushButton*>& buttons);
  // Runs work with the hourglass shown. A failure is logged (what: the log's words) and told
  // once the hourglass has gone: the beep and a critical box with the save failure's message
  // (saving) or the error's description. False when the work failed.
  bool underHourglass(const char* what, const std::function<void()>& work, bool saving = false);
  // The question before closing with changes that are not saved: true for OK.
  bool askQuit(const char* question);

  virtual void firstShowing() = 0;
  void showEvent(QShowEvent* e) override;
  // Closes after a successful OK: nothing is asked and the widths are not stored.
  void closeByCode();
  // The question before closing by Storno, the close box or Esc; false keeps the window
  // open. The default asks nothing.
  virtual bool queryUnload() { return true; }
  // The grid whose widths are stored whenever the window is closed otherwise than by OK.
  virtual tamb::FlgEdit* widthsGrid() const { return nullptr; }

  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  bool m_activated = false;
  bool m_storno = false;
  bool m_byCode = false;
  bool m_inClose = false;
};

}  // namespace izorv::admin
