#pragma once
// FlgEdit: the editable data grid. It shows the records of a bound recordset (or rows the
// host fills itself) as a table, edits cells in place through an input box, adds, saves
// and deletes rows, reports every step to its host through signals whose pointer
// arguments the host may change, sorts by a column title click and takes per-grid column
// settings from the table S_FlgEdit.
//
// A host creates it in code; the constructor applies the values a stored control reads
// when its store lists nothing (batch mode on, sort on title click, " Edit" caption …),
// so a host only sets what differs. Usage: /work/notes/grid-api.md.
//
// Errors towards the host are vb::RuntimeError with the number, source and Czech text of
// the grid's error table. Data errors (a save refused by the database, a conflict with
// another workstation) are shown by the grid itself in a message box titled "Edit".

#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgETypes.h"
#include "platform/vbrt/Variant.h"

#include <QFont>
#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantMap>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace db {
class Recordset;
class DbConnection;
}  // namespace db

namespace tamb {

class FTextBox;
class FlexGrid;
class frmFlgCtl;

struct StoredKey;
namespace flgsort {
struct Key;
}

class FlgEdit : public QFrame {
  Q_OBJECT
 public:
  explicit FlgEdit(QWidget* parent = nullptr);
  ~FlgEdit() override;

  // ---- the window's property store (35 keys; key lookup ignores case) -----------------------
  // A control placed on a window for the first time.
  void InitProperties();
  // A stored control: every key read with its read default, straight into the value.
  void ReadProperties(const QVariantMap& bag);
  // The keys to store; a value equal to its key's write default is left out.
  QVariantMap WriteProperties() const;

  // ---- properties, in interface order ---------------------------------------------------
  bool AutoColumnWidth() const { return m_autoColumnWidth; }
  void setAutoColumnWidth(bool on) { m_autoColumnWidth = on; }
  bool AllRowsReaded() const { return m_allRowsReaded; }
  bool AutoRefresh() const { return m_autoRefresh; }
  void setAutoRefresh(bool on) { m_autoRefresh = on; }
  bool SortOnHeadClick() const { return m_sortOnHeadClick; }
  void setSortOnHeadClick(bool on) { m_sortOnHeadClick = on; }
  int MaxRows() const { return m_maxRows; }
  void setMaxRows(int n);
  bool RowMode() const { return m_rowMode; }
  void setRowMode(bool on);
  Rect CursorScrPos() const;  // withdrawn: always raises
  CellRect CursorScreenPos() const;
  CellRect CursorPos() const;
  bool Enabled() const { return isEnabled(); }
  void setEnabled_(bool on);  // "Enabled" Let (ignored while the grid has the focus)
  bool AutoWidth() const { return m_autoWidth; }
  void setAutoWidth(bool on);
  bool Editing() const;
  QString DefaultDsn();
  void setDefaultDsn(const QString& name) { m_defaultDsn = name; }
  int RowStatus() const;
  int CurSkipMode() const { return m_curSkipMode; }
  void setCurSkipMode(int mode) { m_curSkipMode = mode; }
  bool WarnDel() const { return m_warnDel; }
  void setWarnDel(bool on) { m_warnDel = on; }
  bool EnableButtons() const { return m_enableButtons; }
  void setEnableButtons(bool on);
  int BorderStyle_() const { return m_borderStyle; }
  void setBorderStyle_(int s);
  int Appearance() const { return m_borderEffect == flgEFlat ? 0 : 1; }
  void setAppearance(int a);
  int BorderEffect() const { return m_borderEffect; }
  void setBorderEffect(int e);
  int BorderWidth() const { return m_borderWidth; }
  void setBorderWidth(int twips);
  QFont Font() const { return font(); }
  void setFont_(const QFont& f);
  uint32_t BackColor() const { return m_backColor; }
  void setBackColor(uint32_t c);
  uint32_t InactiveBack() const { return m_inactiveBack; }
  void setInactiveBack(uint32_t c);
  uint32_t TitleBack() const { return m_titleBack; }
  void setTitleBack(uint32_t c);
  uint32_t TitleFore() const { return m_titleFore; }
  void setTitleFore(uint32_t c);
  uint32_t MarkFore() const { return m_markFore; }
  void setMarkFore(uint32_t c);
  uint32_t MarkBack() const { return m_markBack; }
  void setMarkBack(uint32_t c);
  uint32_t RdOnlyCellFore() const { return m_rdOnlyFore; }
  void setRdOnlyCellFore(uint32_t c);
  uint32_t RdOnlyCellBack() const { return m_rdOnlyBack; }
  void setRdOnlyCellBack(uint32_t c);
  int DataRows() const;
  QString EditId() const { return m_editId; }
  void setEditId(const QString& id) { m_editId = id; }
  int Row() const;
  int Col() const;
  QString TextMatrix(int row, const vb::Variant& col) const;
  vb::Variant ValueMatrix(int row, const vb::Variant& col) const;
  void setValueMatrix(int row, const vb::Variant& col, const vb::Variant& value);
  int InputType_() const { return m_inputType; }
  bool TrimCols() const { return m_trimCols; }
  void setTrimCols(bool on);
  bool Transparent() const { return m_transparent; }
  void setTransparent(bool on) { m_transparent = on; }
  bool AutoInvisible() const { return m_autoInvisible; }
  void setAutoInvisible(bool on);
  FlgEColumns& FlgColumns() const { return *m_cols; }
  QString Caption() const;
  void setCaption(const QString& text);
  bool TitleBar() const { return m_titleBar; }
  void setTitleBar(bool on);
  int Error() const { return m_error; }
  void setError(int e);
  bool EnableBatchSave() const { return m_enableBatchSave; }
  void setEnableBatchSave(bool on) { m_enableBatchSave = on; }
  bool EnableDel() const { return m_enableDel; }
  void setEnableDel(bool on);
  bool EnableAdd() const { return m_enableAdd; }
  void setEnableAdd(bool on);
  bool EnableModify() const { return m_enableModify; }
  void setEnableModify(bool on);
  bool EnableEdit() const { return m_enableEdit; }
  void setEnableEdit(bool on);
  bool RowLock() const { return m_rowLock; }
  void setRowLock(bool on);
  bool Saved() const { return !m_pending; }
  void setSaved(bool on) { m_pending = !on; }
  long Rows() const;
  int VisibleRows() const;
  int Cols() const { return static_cast<int>(m_cols->Count()); }
  std::shared_ptr<db::Recordset> Recordset() const { return m_rs; }
  void setRecordset(const std::shared_ptr<db::Recordset>& rs);

  // ---- methods, in interface order --------------------------------------------------------
  // A command stands in as a function that opens the recordset (none: unbind).
  using Command = std::function<std::shared_ptr<db::Recordset>()>;
  void SetQuery(const Command& objCmd);
  void SetFlgColumns(const QString& cColumnList);
  FlgEColumn* AddColumn(const vb::Variant& vColumn, bool lEditable = true);
  vb::Variant AddVirtualColumn(const QString& Name, int ColType, int ColSize, int Mode);
  void Refresh(bool lSingleRow = false);
  void RefreshRow(int nRow = -1);
  void RefreshAdd(std::optional<double> vBookmark = std::nullopt);
  void Requery();
  void RefreshPosition(std::optional<double> BookMark = std::nullopt);
  int BookmarkToRow(const vb::Variant& BookMark) const;
  double RowToBookMark(int Row) const;
  bool Resync(long nRow = -1);
  vb::Variant CheckRow(bool Messages = false);
  void CancelEdit();
  // The window closes without saving: the editor is put to rest, an unfinished new row is
  // dropped, and the focus leaving the grid checks nothing more.
  void AbandonEdit();
  void MarkRow(bool lToggle = true, bool lCellOnly = false);
  void SetEditable(const vb::Variant& vColumn = vb::Variant(), bool lEditable = true);
  void SetVisible(const vb::Variant& vColumn = vb::Variant(), bool lVisible = true);
  void RowLockData(const QString& cPolozka);
  bool AddRow();
  bool DeleteRow();
  void MoveRowCol(int nRow = -1, int nCol = -1);
  bool BatchSave();
  void Sort(const vb::Variant& vColumn, bool Descend = false);
  bool UpdateRow();

  // ---- constituent controls (objectNames flg, ftb, cmdAdd, cmdDel, cmdEdit, cmdX, lbl) ----
  FlexGrid* flg() const { return m_flg; }
  FTextBox* ftb() const { return m_ftb; }
  QPushButton* cmdAdd() const { return m_cmdAdd; }
  QPushButton* cmdDel() const { return m_cmdDel; }
  QPushButton* cmdEdit() const { return m_cmdEdit; }
  QPushButton* cmdX() const { return m_cmdX; }
  QLabel* lbl() const { return m_lbl; }

  // ---- for the library's own classes ----------------------------------------------------
  FlexGrid* GetGrid() const { return m_flg; }
  int32_t MeasureTextWidth(const QString& text) const;  // twips
  void SetReady(bool on) { m_ready = on; }
  bool IsReady() const { return m_ready; }
  QIcon GetDefaultPicture() const;
  void RequestAutoResize();
  void RefreshCellLook();
  bool WriteCell(int row, int col);
  // The message routine of data errors: tone, then a box titled "Edit"; returns the answer.
  int EditMsgBox(const QString& text, int flags = 0);
  bool hasFocusFlag() const { return m_hasFocus; }
  // An error that reached an event handler of the grid: logged and told (nothing escapes).
  void reportFailure(const std::exception& e);
  // Every box of the grid goes through here: while one is open the focus moving to it is no
  // leaving of the grid (no row check, no second box), and row commands wait for the answer.
  int GridMsgBox(const QString& text, int flags, const QString& title);
  // The cell editor's validation; its own message box counts as the grid's.
  bool ValidateEditor();
  bool MessageOpen() const { return m_openBoxes > 0; }

 signals:
  // Events, in interface order. Pointer arguments are the host's to change.
  void SaveCell(bool* EnableSave, vb::Variant* CellValue, tamb::FlgEColumn* flgCol, tamb::FTextBox* FTextbox);
  void EnterCell();
  void LeaveCell();
  void RowChange();
  void EditChange(int* nTypUpdate, QString* cColName);
  void ForceUpdate(bool* lEnableUpdate, int* nTypUpdate);
  void RowAdd();
  void ForceEdit(bool* lEnableEdit, QString* cColName);
  void Updated(int* nTypUpdate);
  void ReadVirtualData(vb::Variant* vValue, tamb::FlgEColumn* flgECol, int nRow);
  void WriteVirtualData(vb::Variant* vValue, tamb::FlgEColumn* flgECol, int nRow);
  void ValidateEx(bool* Cancel);
  void ListNewItem(QString* ListItem, tamb::FlgEColumn* flgECol, bool* ForceInitList);
  void AutoResize(int32_t* Width, int32_t* Height);
  void EditPictureColumn(vb::Variant* Value, tamb::FlgEColumn* flgECol);
  void RowAssociate(bool* Enable);
  void RowEdit(bool* Cancel);
  void Edited(int* nTypUpdate, QString* cColName);
  void MouseDown(int* Button, int* Shift);
  void Sorted(tamb::FlgEColumn* flgECol, bool* Descend);
  void ShortCut(QString* cKey);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  // Tab in the cell editor goes on along the row (see the definition).
  bool focusNextPrevChild(bool next) override;

 private:
  friend class FlgReadyGuard;

  // layout, colours, focus
  void layoutControls();
  void ApplyEnabledColors();
  void UpdateButtons(std::optional<bool> lFocus = std::nullopt);
  bool EnsureFocus();
  void HideEditor();
  void onFocusChanged(QWidget* old, QWidget* now);
  bool ownsWidget(QWidget* w) const;
  // The keys of the property store, in reading order.
  static const std::vector<StoredKey>& storedKeys();
  // A row button holds the focus: it is about to act and hands the focus back itself.
  bool rowButtonHasFocus() const;
  // Runs a row button's command (none without `command`) once the focus change that reached
  // it has settled; the button hands the focus back to the table either way.
  void actOnRowButton(QPushButton* b, bool command);
  // A focus that arrives with `reason` was handed on by Qt from a control that was disabled
  // or hidden while it held it, not given by the user.
  bool focusHandedOn(Qt::FocusReason reason) const;
  void focusEnter();
  void focusLeave();
  bool validateLeave();
  // A plain Tab out of the grid: the focus goes to the window's next control after it.
  void passFocusOn();
  // binding and loading
  void rebindColumns();
  void LoadRows();
  void ReadCell(int nRow, int nCol, int nSource);
  // A picture column's cell: the picture of its text, the text itself only with PictureText.
  void showCellPicture(int row, FlgEColumn* c, QString text);
  void PositionToRow(int nRow, int nCol);
  void RedisplayRow(int nSource);
  QString cellText(int row, int col) const;
  QString cellTextWith(db::Recordset& reader, int row, int col) const;
  std::vector<QString> columnTexts(int col) const;
  std::vector<flgsort::Key> columnDateKeys(int col) const;
  void syncReader();
  bool moveToRowRecord(int row);
  // rows
  void FillNewRowDefaults();
  bool saveRow(bool forced);
  void ShowDataError(const QString& context);
  void rollbackHostTransaction();
  // cursor
  bool GoToCell(int nRow, int nCol);
  int NextEditCol() const;
  int FirstWritableCol() const;
  void RestoreFocus();
  void DiscardNewRow();
  void ShowChangedByOtherUser();
  void onFlgLeaveCell();
  void onFlgEnterCell();
  void onFlgScroll();
  void onEditorKeyDown(int* keyCode, int* shift);
  // Ends the edit by Enter, Up or Down (key codes 13, 38, 40) once the editor's own key
  // handling is over, and moves the cursor as the key says.
  void endEditByKey(int key);
  void onEditorListSel();
  void onEditorError(int* code, QString* msg);
  void onEditorListNewItem(QString* item);
  void setRowStatus(int status);
  void markChanged();
  bool dataRowCurrent() const;
  void onKeyDown(int* keyCode, int shift);
  void onKeyPress(int* keyAscii);
  void onMouseDown(int button, int shift, int row, int col);
  void onDblClick();
  void onCmdAdd();
  void onCmdDel();
  void onCmdEdit();
  // editing
  bool StartCellEdit(int keyAscii = 0);
  bool EndCellEdit();
  bool cellEditable() const;
  void placeEditor();
  // sorting
  bool sortRows(FlgEColumn* c, bool descend);
  void headerSort(FlgEColumn* c);
  void openSettings();

  // constituent controls
  FlexGrid* m_flg = nullptr;
  FTextBox* m_ftb = nullptr;
  QPushButton* m_cmdAdd = nullptr;
  QPushButton* m_cmdDel = nullptr;
  QPushButton* m_cmdEdit = nullptr;
  QPushButton* m_cmdX = nullptr;
  std::array<QPushButton*, 26> m_cmdShortCut{};
  QLabel* m_lbl = nullptr;
  QWidget* m_imgLbl = nullptr;
  QTimer m_tmrAutoResize;
  QTimer m_tmrClick;
  std::unique_ptr<FlgEColumns> m_cols;

  // state
  std::shared_ptr<db::Recordset> m_rs;
  std::shared_ptr<db::Recordset> m_reader;  // a clone that paints rows without moving m_rs
  int m_inputType = itNothing;
  bool m_allFields = false;
  bool m_ready = true;
  bool m_hasFocus = false;
  bool m_pending = false;
  bool m_marked = false;
  int m_markedCol = 1;
  bool m_validated = false;
  bool m_resizing = false;
  bool m_allRowsReaded = false;
  bool m_programMove = false;
  QString m_rowLockField;
  QString m_resolvedDsn;
  bool m_dsnResolved = false;
  bool m_editStartGuard = false;
  bool m_headerPress = false;
  int m_savedRow = 0, m_savedCol = 0, m_savedTop = 0;
  int m_sortCol = 0, m_sortType = 0;
  QPointer<QWidget> m_lastOutside;
  CellRect m_cellRect;
  int m_visibleRows = 0;
  bool m_busy = false;
  QSet<QString>* m_loadTexts = nullptr;  // while rows load: the computed texts, one copy each
  int m_openBoxes = 0;                   // the grid's own message boxes now open
  QPushButton* m_leftPressOn = nullptr;  // the row button a left press is about to make act
  QPointer<QWidget> m_focusNow;          // the focus as the last focus change left it

  // property values (stored-control read defaults)
  bool m_autoColumnWidth = true;
  bool m_autoRefresh = false;
  bool m_sortOnHeadClick = true;
  int m_maxRows = 0;
  bool m_rowMode = false;
  bool m_autoWidth = false;
  QString m_defaultDsn;
  int m_curSkipMode = smNextWCol;
  bool m_warnDel = false;
  bool m_enableButtons = true;
  int m_borderStyle = EditBorderSingle;
  int m_borderEffect = flgERaised;
  int m_borderWidth = 80;
  uint32_t m_backColor = 0x00C0C000;
  uint32_t m_inactiveBack = 0x00C0C000;
  uint32_t m_titleBack = 0x80000002;
  uint32_t m_titleFore = 0x80000009;
  uint32_t m_markFore = 0x00000000;
  uint32_t m_markBack = 0x00FFFFFF;
  uint32_t m_rdOnlyFore = 0;
  uint32_t m_rdOnlyBack = 0xE1E1E1;
  QString m_editId;
  bool m_trimCols = true;
  bool m_transparent = false;
  bool m_autoInvisible = false;
  bool m_titleBar = true;
  int m_error = 0;
  bool m_enableBatchSave = true;
  bool m_enableDel = true;
  bool m_enableAdd = true;
  bool m_enableModify = true;
  bool m_enableEdit = true;
  bool m_rowLock = false;
};

// A colour value of the grid's properties (RGB as &HBBGGRR, or a system colour with the
// high bit set) as a Qt colour.
QColor vbColor(uint32_t c);

}  // namespace tamb
