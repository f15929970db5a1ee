#pragma once
// The inner grid of FlgEdit: a QTableView over a model that keeps, per data row, only the
// record's bookmark and the few cells written from code (colours, pictures, texts that do
// not come from the record). Every other cell text is produced on demand from the bound
// recordset's row through the text source that FlgEdit installs, so the grid holds no
// second copy of the data.
//
// The API follows the row/column/text-matrix shape the grid's algorithms are written in:
// row 0 is the title row, grid column 0 is hidden and holds the bookmark, widths are in
// twips. The current cell belongs to the grid itself: setRowCol() announces leaveCell
// before and enterCell after every change, also for changes made from code.
//
// Columns 1 .. fixedCols() - 1 form the fixed area: they stay at the left edge while the
// other columns scroll sideways. The table itself leaves them out and keeps their room free
// on its left (as wide as the row titles it does not show); a second view over the same
// model, laid over that room and the corner, shows them with their titles and follows the
// table's vertical scrolling. With fixedCols() == 1 there is no second view.

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QTableView>
#include <functional>
#include <vector>

namespace tamb {

class FlexGrid;

class FlexGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit FlexGridModel(FlexGrid* grid);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  void reset() {
    beginResetModel();
    endResetModel();
  }
  void rowsChanged(int first, int last);
  using QAbstractTableModel::beginInsertRows;
  using QAbstractTableModel::beginRemoveRows;
  using QAbstractTableModel::endInsertRows;
  using QAbstractTableModel::endRemoveRows;

 private:
  FlexGrid* m_grid;
};

class FlexGrid : public QTableView {
  Q_OBJECT
 public:
  // Text of a data cell (row >= 1, col >= 1) that has no text of its own.
  using TextSource = std::function<QString(int row, int col)>;

  explicit FlexGrid(QWidget* parent = nullptr);
  ~FlexGrid() override;

  void setTextSource(TextSource source) { m_source = std::move(source); }

  // ---- shape ----
  int rows() const { return static_cast<int>(m_rows.size()) + 1; }  // with the title row
  void setRows(int n);
  int cols() const { return m_cols; }
  void setCols(int n);
  int fixedRows() const { return 1; }
  int fixedCols() const { return m_fixedCols; }
  void setFixedCols(int n);
  // The view that shows the fixed area; null while there is none.
  QTableView* fixedArea() const { return m_frozen; }
  // Appends a data row (bookmark 0) and returns its row number.
  int addItem();
  // Appends a row with its bookmark without telling the view; showRows() then shows all
  // rows appended so far at once (loading many rows).
  void appendQuiet(double bookmark) {
    m_rows.push_back(RowData{bookmark, nullptr});
    m_kept.resize(m_kept.size() + m_keptCols.size(), 0);
  }
  // Room for n data rows, so that appending them moves nothing.
  void reserveRows(int n) {
    if (n <= 0) return;
    m_rows.reserve(static_cast<size_t>(n));
    m_kept.reserve(static_cast<size_t>(n) * m_keptCols.size());
  }
  void showRows() { m_model->reset(); }
  void removeItem(int row);

  // ---- cells ----
  QString textMatrix(int row, int col) const;
  // The columns (computed ones, written for every row) whose texts are kept in a plain
  // list beside the rows instead of a cell store per row; none when empty. Texts move along.
  void setKeptTextColumns(const std::vector<int>& cols);
  const std::vector<int>& keptTextColumns() const { return m_keptCols; }
  // The text written into a data cell from code, when it has one (no text source asked).
  bool ownText(int row, int col, QString& out) const {
    if (const uint32_t* k = keptText(row, col); k && *k) {
      out = m_keptTexts[*k - 1];
      return true;
    }
    const Cell* c = cell(row, col);
    if (!c || !c->hasText) return false;
    out = c->text;
    return true;
  }
  void setTextMatrix(int row, int col, const QString& text);
  // Forgets a cell's own text, so that it reads from the record again.
  void clearCellText(int row, int col);
  void clearRowTexts(int row);
  double bookmark(int row) const;
  void setBookmark(int row, double bookmark);
  QColor cellForeColor(int row, int col) const;
  void setCellForeColor(int row, int col, const QColor& c);
  void setCellPicture(int row, int col, const QIcon& picture, int alignment);

  // ---- columns (twips) ----
  int colWidth(int col) const;
  void setColWidth(int col, int twips);
  int colAlignment(int col) const;
  void setColAlignment(int col, int alignment);
  int rowHeight(int row) const;  // twips
  int minRowHeight() const { return m_minRowHeight; }
  void setMinRowHeight(int twips);

  // ---- current cell, scrolling ----
  int row() const { return m_row; }
  int col() const { return m_col; }
  // Moves the current cell: leaveCell, the move, enterCell (nothing when unchanged).
  void setRowCol(int row, int col);
  void setRow(int row) { setRowCol(row, m_col); }
  void setCol(int col) { setRowCol(m_row, col); }
  int topRow() const;
  void setTopRow(int row);
  int leftCol() const;
  void setLeftCol(int col);
  // Brings a cell into view; a cell of the fixed area only scrolls vertically.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  bool rowIsVisible(int row) const;
  bool colIsVisible(int col) const;
  // Cell geometry in twips on the grid's surface.
  int cellLeft() const;
  int cellTop() const;
  int cellWidth() const;
  int cellHeight() const;
  int mouseRow() const { return m_mouseRow; }
  int mouseCol() const { return m_mouseCol; }
  void setMouseCell(int row, int col) {
    m_mouseRow = row;
    m_mouseCol = col;
  }
  // Rows shown whole in the viewport.
  int pageRows() const;

  // ---- drawing ----
  bool redraw() const { return m_redraw; }
  void setRedraw(bool on);
  // Row shown in the selection colours (the current row, or only its cell).
  void setMarked(bool marked, bool cellOnly);
  bool marked() const { return m_marked; }
  QColor BackColorSel, ForeColorSel, BackColorBkg, BackColorFixed, ForeColorFixed;
  QColor BackColor{255, 255, 255}, ForeColor{0, 0, 0};
  // Look of the current cell (read-only colours), none when invalid.
  QColor CurrentCellBack, CurrentCellFore;
  bool TitlesEngraved = false;
  int FocusRect = 2;
  QString Tag;

  // Reorders the data rows: newOrder[i] is the old row (from 0) that becomes row i + 1.
  void reorderRows(const std::vector<int>& newOrder);
  void refreshRows(int first, int last);
  void refreshAll();

  FlexGridModel* flexModel() const { return m_model; }

 signals:
  void leaveCell();
  void enterCell();
  // A key the grid did not handle itself; set *keyCode to 0 to swallow it.
  void keyDownEvent(int* keyCode, int shift);
  void keyPressEvent_(int* keyAscii);
  void mouseDownEvent(int button, int shift, int row, int col);
  void dblClick();
  void scrolled();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void updateGeometries() override;
  QModelIndex moveCursor(CursorAction, Qt::KeyboardModifiers) override { return currentIndex(); }

 private:
  friend class FlexGridModel;
  struct Cell {
    QString text;
    bool hasText = false;
    QColor fore;
    QIcon picture;
    int pictureAlignment = 0;
  };
  struct RowData {
    double bookmark = 0;
    QHash<int, Cell>* cells = nullptr;  // only cells written from code
  };
  Cell* cell(int row, int col, bool create);
  // The kept text's entry of a data cell of a kept column; null for any other cell.
  uint32_t* keptText(int row, int col) {
    if (row < 1 || row >= rows()) return nullptr;
    for (size_t s = 0; s < m_keptCols.size(); ++s)
      if (m_keptCols[s] == col) return &m_kept[(row - 1) * m_keptCols.size() + s];
    return nullptr;
  }
  const uint32_t* keptText(int row, int col) const { return const_cast<FlexGrid*>(this)->keptText(row, col); }
  // The entry of a text in the kept texts (added when new).
  uint32_t keptEntry(const QString& text);
  // Forgets the kept texts once no row holds one.
  void dropKeptTexts() {
    m_keptTexts.clear();
    m_keptIndex.clear();
  }
  const Cell* cell(int row, int col) const;
  void freeRow(RowData& r);
  void applyColumnWidths();
  // A shown column of the fixed area (while it has its own view).
  bool inFixedArea(int col) const { return m_frozen && col >= 1 && col < m_fixedCols && col < m_cols; }
  // Creates, updates or removes the fixed area's view after a change of the fixed columns.
  void updateFixedArea();
  void placeFixedArea();
  // A press of a mouse button on data cell (row, col), or on the title of col.
  void pressCell(QMouseEvent* e, int row, int col);
  void pressTitle(QMouseEvent* e, int col);

  FlexGridModel* m_model;
  TextSource m_source;
  std::vector<RowData> m_rows;  // data rows 1..n
  std::vector<QString> m_titles;
  std::vector<int> m_widths;      // twips
  std::vector<int> m_alignments;  // 1 left, 4 centre, 7 right
  int m_cols = 1;
  int m_fixedCols = 1;
  int m_row = 0;
  int m_col = 0;
  int m_minRowHeight = 255;
  int m_mouseRow = 0;
  int m_mouseCol = 0;
  bool m_redraw = true;
  bool m_marked = false;
  bool m_markCellOnly = false;
  std::vector<int> m_keptCols;  // grid columns whose texts m_kept holds
  QTableView* m_frozen = nullptr;
  int m_frozenWidth = 0;   // px, the shown columns of the fixed area
  bool m_syncing = false;  // widths passed to the fixed area's view
  // By data row, then by kept column (m_keptCols.size() a row): 0 nothing written, else
  // 1 + the index of the cell's text in m_keptTexts. A column repeats few distinct texts, so
  // each is held once and a row costs a few bytes.
  std::vector<uint32_t> m_kept;
  std::vector<QString> m_keptTexts;
  QHash<QString, uint32_t> m_keptIndex;  // text -> its entry
  size_t m_lastKept = 0;                 // the entry keptEntry gave last
};

}  // namespace tamb
