#pragma once
// Per-grid column settings in the table S_FlgEdit and the dialog frmFlgCtl that edits them.
//
// A grid whose EditId is set applies, when it creates a column, the row of S_FlgEdit for
// (EditId, column position): header text, format, default for new rows, empty rules, edit
// type and alignment. Without the table, or without a row, the column keeps its defaults.
// The dialog opens on a running grid with Ctrl+Alt and a left press while a cell is being
// edited shortly after the first such press; the program may reserve it to administrators
// through setSettingsGate.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

namespace db {
class Recordset;
}

namespace tamb {

class FlgEdit;
class FlgEColumn;
class FTextBox;

// Applies the stored row of the column at 0-based position to the new column (errors of
// the lookup are logged and leave the column's defaults).
void applyStoredColumnSettings(FlgEdit& grid, FlgEColumn& column, int position);

// The rows of one grid (EditId) in S_FlgEdit, read in one query: a grid making its columns
// reads them when it makes the first one, and applies each column's row from there.
struct StoredColumnSettings {
  QString editId;
  std::shared_ptr<db::Recordset> rows;  // null: no table or no connection
};
std::shared_ptr<StoredColumnSettings> readStoredColumnSettings(FlgEdit& grid);
void applyStoredColumnSettings(const StoredColumnSettings& stored, FlgEColumn& column, int position);

// The check the program runs before the dialog opens (true: allowed). None: always allowed.
void setSettingsGate(std::function<bool()> gate);
bool settingsAllowed();

class frmFlgCtl : public QDialog {
  Q_OBJECT
 public:
  explicit frmFlgCtl(FlgEdit* grid, QWidget* parent = nullptr);
  ~frmFlgCtl() override;

  FTextBox* box(const QString& name) const;
  // The column on show (0-based position).
  int position() const { return m_position; }
  // Shows another column (as choosing it in "Sloupec" does).
  void chooseColumn(int position);

  void cmdUpdate_Click();
  void cmdStorno_Click();
  void cmdDel_Click();
  // The check of "Formát" that runs when the box loses the focus.
  void checkFormat();

 private:
  void load();
  void showColumn();
  bool storeColumn();
  void emptyEnableChanged();
  FTextBox* addBox(const QString& name, const QString& label, int row);

  FlgEdit* m_grid;
  std::shared_ptr<db::Recordset> m_rs;
  int m_position = 0;
  bool m_loaded = false;
  bool m_showing = false;
};

}  // namespace tamb
