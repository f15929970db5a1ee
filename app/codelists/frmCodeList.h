#pragma once
// The code-list window: a modal dialog over one editable grid bound to the list's rows, with
// "&Ok" (save everything and close) and "Storno" (close without saving, after a question when
// changes are pending). The working part is the CodeListEditor; the organisation and contact
// windows add their boxes and a second save button to this frame.
//
// Pick mode (organisation and contact windows): with HideMode set, every way of closing hides
// the window instead of unloading it, so that the opener can read Canceled and the grid's
// current row before it calls Unload.

#include "app/codelists/CodeListEditor.h"
#include "app/core/LayoutRows.h"

#include <QDialog>
#include <memory>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace tamb {
class FlgEdit;
class FlgEColumn;
class FTextBox;
}  // namespace tamb

namespace izorv::codelists {

class frmCodeList : public QDialog, protected CodeListGrid {
  Q_OBJECT
 public:
  explicit frmCodeList(ListId id, QWidget* parent = nullptr);
  ~frmCodeList() override;

  // Opens the window modally after the right and the lock; false when refused (the user has
  // been told). True once the window has closed (or, in pick mode, hidden itself).
  virtual bool Run();
  // Releases the lock and the rows; the window is closed. Harmless when nothing is held.
  virtual void Unload();

  tamb::FlgEdit* grid() const { return m_flg; }
  CodeListEditor& editor() { return m_editor; }
  bool readOnly() const { return m_readOnly; }

  // Pick mode.
  bool HideMode = false;
  bool Canceled = true;
  // The organisation windows: the rows are loaded and the window is open.
  bool Loaded = false;
  // A field of the record of the grid's current row (the picked row); Empty without rows.
  vb::Variant PickedField(const QString& name);

  // The buttons (tests press them).
  QPushButton* cmdOk() const { return m_cmdOk; }
  QPushButton* cmdStorno() const { return m_cmdStorno; }

 protected:
  // Loading on the first showing of an opening.
  virtual void Form_Activate();
  // The window's columns when its grid has none of its own.
  virtual void addColumns();
  // Saves every pending change; true when written.
  virtual bool SaveList();
  virtual void cmdOk_Click();
  void cmdStorno_Click();
  // After the user agreed to give up the pending changes.
  virtual void afterGiveUp() {}
  // The title of the closing question.
  virtual QString questionTitle() const { return windowTitle(); }
  // Closing by the program (after a save): no question, no widths stored.
  void closeByProgram();

  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

  // CodeListGrid
  long Rows() const override;
  long Row() const override;
  QString TextMatrix(long row, const QString& column) const override;
  void SetError(int error) override;
  void MarkRow(bool mark) override;
  bool DeleteRow() override;
  bool Saved() const override;
  void SetSaved(bool saved) override;

  void saveWidths();
  // A detail box's text goes into the current row (an empty box as an empty text) and counts
  // as a pending change when it differs from the row's value.
  void writeDetail(const QString& field, const QString& text);
  QVBoxLayout* m_layout = nullptr;
  QHBoxLayout* m_buttons = nullptr;
  tamb::FlgEdit* m_flg = nullptr;
  QPushButton* m_cmdOk = nullptr;
  QPushButton* m_cmdStorno = nullptr;
  CodeListEditor m_editor;
  bool m_readOnly = false;
  bool m_storno = false;
  bool m_programClose = false;
  bool m_loadPending = false;
  bool m_hidden = false;

 private:
  void ensureColumns();
};

// What the layout rows use of a grid.
class FlgEditWidths : public GridColumnWidths {
 public:
  explicit FlgEditWidths(tamb::FlgEdit& grid) : m_grid(grid) {}
  QString EditId() const override;
  int ColumnCount() const override;
  long ColumnPixelWidth(int index) const override;
  void SetColumnPixelWidth(int index, long width) override;

 private:
  tamb::FlgEdit& m_grid;
};

// While the grid sizes its columns itself: gives the grid's spare width to `column`, or spreads
// it over the visible columns by their widths when no column is named, so that the columns
// fill the grid; the widths are kept from then on.
void FillGridWidth(tamb::FlgEdit& grid, const QString& column = QString());

}  // namespace izorv::codelists
