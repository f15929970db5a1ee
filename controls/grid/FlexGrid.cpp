/*
 * Shows a table of text cells on top of a Qt table view, where FlexGrid holds all the data and
 * FlexGridModel only reads it back to the view. Grid row 0 is the title row, shown in the
 * horizontal header, and grid row r is model row r-1. Each data row keeps a bookmark number and a
 * hash of cells that is created only when needed. Texts of the columns chosen with
 * setKeptTextColumns live in a shared table of distinct strings instead. Widths and heights are
 * kept in twips and converted to pixels. When more than one column is fixed, a second view on the
 * same model is laid over the left edge, and scrolling, widths and mouse input are synchronised
 * between the two views.
 */
#include "controls/grid/FlexGrid.h"

#include "controls/inputbox/FTextBox.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

namespace tamb {

namespace {

// Used in both directions: pixels times 15 give twips, and toPx divides twips by 15.
constexpr int kTwipsPerPixel = 15;
// The alignment of a cell's picture, beside the roles the view knows.
constexpr int kPictureAlignmentRole = Qt::UserRole + 1;

// Rounds up, so any positive width shows at least one pixel: 16 twips give (16+14)/15 = 2 px, 15
// give 1 px, and zero or negative give 0, which the width code treats as a hidden column.
int toPx(int twips) { return twips <= 0 ? 0 : (twips + kTwipsPerPixel - 1) / kTwipsPerPixel; }

// Only 4 (centre) and 7 (right) are told apart; every other value, including the default 1, aligns
// left. All of them centre vertically.
Qt::Alignment qtAlignment(int a) {
  switch (a) {
    case 4:
      return Qt::AlignCenter;
    case 7:
      return Qt::AlignRight | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// Where a cell's picture goes by its alignment: 0-2 at the left, 3-5 in the middle, 6-8 at
// the right, each at the top, middle or bottom; 9 stretched over the cell.
QRect pictureRect(const QRect& cell, int side, int alignment) {
  if (alignment == 9) return cell.adjusted(1, 1, -1, -1);
  QRect ir(0, 0, side, side);
  ir.moveCenter(cell.center());
  if (alignment < 0 || alignment > 8) return ir;
  // For example, alignment 5 gives across 1 and down 2: the picture stays centred sideways and is
  // moved to the bottom, one pixel inside the cell.
  const int across = alignment / 3, down = alignment % 3;
  if (across == 0) ir.moveLeft(cell.left() + 1);
  if (across == 2) ir.moveRight(cell.right() - 1);
  if (down == 0) ir.moveTop(cell.top() + 1);
  if (down == 2) ir.moveBottom(cell.bottom() - 1);
  return ir;
}

// Paints the focus frame of the current cell over the normal drawing.
class FrameDelegate : public QStyledItemDelegate {
 public:
  // m_grid is not owned; the delegate is a child of the grid and reads its colours and current
  // cell while painting.
  explicit FrameDelegate(FlexGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
  // A cell as the grid draws it: its background, its picture, its text on one line cut at
  // the cell's edge, and the frame of the current cell.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    // A cell has no background of its own: the model returns the selection, current-cell or
    // fixed-area colour, and BackColor is used only if the role gives nothing.
    const QVariant back = index.data(Qt::BackgroundRole);
    p->fillRect(r, back.isValid() ? back.value<QColor>() : m_grid->BackColor);
    QRect textRect = r.adjusted(3, 0, -3, 0);
    const QVariant deco = index.data(Qt::DecorationRole);
    if (deco.isValid()) {
      const QIcon icon = deco.value<QIcon>();
      // The picture is a square one pixel inside the row's height on each side; for example, a 17
      // px row gets a 15 px picture, never less than 1 px.
      const int side = std::max(r.height() - 2, 1);
      icon.paint(p, pictureRect(r, side, index.data(kPictureAlignmentRole).toInt()));
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
      const QVariant fore = index.data(Qt::ForegroundRole);
      p->save();
      // The clip is the whole cell while the text box is inset 3 px, so long text is cut at the
      // cell's edge instead of running into its neighbour.
      p->setClipRect(r);
      p->setPen(fore.isValid() ? fore.value<QColor>() : m_grid->ForeColor);
      const auto align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
      p->drawText(textRect, static_cast<int>(align) | Qt::TextSingleLine, text);
      p->restore();
    }
    // The frame is drawn only with FocusRect 2, while the grid has focus and nothing is marked, on
    // the cell at the grid's current row (model row + 1) and column.
    if (m_grid->FocusRect == 2 && m_grid->hasFocus() && index.row() + 1 == m_grid->row() &&
        index.column() == m_grid->col() && !m_grid->marked()) {
      p->save();
      QPen pen(m_grid->ForeColor);
      pen.setWidth(2);
      p->setPen(pen);
      p->drawRect(r.adjusted(1, 1, -1, -1));
      p->restore();
    }
  }

 private:
  FlexGrid* m_grid;
};

}  // namespace

// ---------------------------------------------------------------------------------------
FlexGridModel::FlexGridModel(FlexGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

int FlexGridModel::rowCount(const QModelIndex& parent) const {
  // Only data rows are model rows; the title row is shown through headerData.
  return parent.isValid() ? 0 : static_cast<int>(m_grid->m_rows.size());
}

int FlexGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_grid->m_cols; }

QVariant FlexGridModel::data(const QModelIndex& index, int role) const {
  // Model rows are 0-based and grid rows 1-based, so every lookup below adds one.
  const int row = index.row() + 1;
  const int col = index.column();
  switch (role) {
    case Qt::DisplayRole:
      // textMatrix decides between the bookmark, kept texts, written cell text and the source
      // callback.
      return m_grid->textMatrix(row, col);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(qtAlignment(m_grid->colAlignment(col)));
    case Qt::DecorationRole: {
      const auto* c = m_grid->cell(row, col);
      if (c && !c->picture.isNull()) return c->picture;
      return {};
    }
    case kPictureAlignmentRole: {
      const auto* c = m_grid->cell(row, col);
      // With no cell stored, the picture alignment is 4, which pictureRect centres.
      return c ? c->pictureAlignment : 4;
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
      const bool fore = role == Qt::ForegroundRole;
      // Colours are chosen in this order: the current cell's own colours (only when unmarked and
      // CurrentCellBack is set); the selection colours for the selected part of the current row;
      // the cell's foreground; the fixed-area colours; and finally the base colours. When the row
      // is marked without m_markCellOnly, every column of the current row takes the selection
      // colours.
      const bool current = row == m_grid->row();
      const bool inSel =
          current && (m_grid->marked() ? (!m_grid->m_markCellOnly || col == m_grid->col()) : col == m_grid->col());
      if (inSel) {
        if (!m_grid->marked() && m_grid->CurrentCellBack.isValid() && col == m_grid->col())
          return fore ? m_grid->CurrentCellFore : m_grid->CurrentCellBack;
        const QColor& c = fore ? m_grid->ForeColorSel : m_grid->BackColorSel;
        if (c.isValid()) return c;
      }
      // Column 0 is never coloured as fixed; only columns 1 to fixedCols()-1 are.
      const bool fixedArea = col >= 1 && col < m_grid->fixedCols();
      if (fore) {
        const auto* c = m_grid->cell(row, col);
        if (c && c->fore.isValid()) return c->fore;
        return fixedArea && m_grid->ForeColorFixed.isValid() ? m_grid->ForeColorFixed : m_grid->ForeColor;
      }
      return fixedArea && m_grid->BackColorFixed.isValid() ? m_grid->BackColorFixed : m_grid->BackColor;
    }
    default:
      return {};
  }
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal) return {};
  // Row 0 of textMatrix is the title text, so titles and cells share one accessor.
  if (role == Qt::DisplayRole) return m_grid->textMatrix(0, section);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(qtAlignment(m_grid->colAlignment(section)));
  if (role == Qt::ForegroundRole && m_grid->TitlesEngraved) return QColor(128, 128, 128);
  return {};
}

void FlexGridModel::rowsChanged(int first, int last) {
  if (first > last || m_grid->m_cols == 0 || m_grid->m_rows.empty()) return;
  // Takes grid rows and repaints model rows first-1 to last-1 across every column; for example,
  // rowsChanged(3, 3) repaints model row 2.
  emit dataChanged(index(first - 1, 0), index(last - 1, m_grid->m_cols - 1));
}

// ---------------------------------------------------------------------------------------
FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), m_model(new FlexGridModel(this)) {
  setObjectName(QStringLiteral("flg"));
  // The fixed area (title row, fixed columns) in the colours of a button face.
  BackColorFixed = palette().color(QPalette::Button);
  ForeColorFixed = palette().color(QPalette::ButtonText);
  // The grid starts with one column: an empty title, width 0 (hidden) and alignment 1.
  m_titles.resize(1);
  m_widths.assign(1, 0);
  m_alignments.assign(1, 1);
  setModel(m_model);
  setItemDelegate(new FrameDelegate(this));
  // The selection is painted through the model's colour roles, so Qt's own selection and editing
  // are switched off.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setMinimumSectionSize(0);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setFocusPolicy(Qt::StrongFocus);
  // The user's pixel width goes back to twips only when it differs from the stored width's pixels.
  // Example: 100 twips shows as 7 px, and a report of 7 px keeps 100 instead of writing 105; a
  // drag to 10 px stores 150. Nothing is written while redraw is off.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int newSize) {
    // A column of the fixed area is left out of the table; its width stays.
    if (section >= 0 && section < m_cols && m_redraw && !inFixedArea(section)) {
      const int twips = newSize * kTwipsPerPixel;
      if (toPx(m_widths[section]) != newSize) m_widths[section] = twips;
    }
  });
  // The filter turns presses on the column titles into mouse-down events on row 0.
  horizontalHeader()->viewport()->installEventFilter(this);
  setMinRowHeight(m_minRowHeight);
  applyColumnWidths();
}

FlexGrid::~FlexGrid() {
  delete m_frozen;
  // Each row's cell hash is owned by its RowData and freed here.
  for (auto& r : m_rows) freeRow(r);
}

void FlexGrid::freeRow(RowData& r) {
  delete r.cells;
  // Nulling the pointer lets cell() recreate the hash later without touching freed memory.
  r.cells = nullptr;
}

void FlexGrid::setRows(int n) {
  // n counts the title row, so setRows(n) keeps n-1 data rows and never fewer than 0; setRows(5)
  // with 2 data rows inserts model rows 2 and 3.
  n = std::max(n, 1);
  const int want = n - 1;
  const int have = static_cast<int>(m_rows.size());
  if (want == have) return;
  if (want < have) {
    m_model->beginRemoveRows(QModelIndex(), want, have - 1);
    for (int i = want; i < have; ++i) freeRow(m_rows[i]);
    m_rows.resize(want);
    // m_kept is row-major with one slot per kept column per row, so it is resized in step with
    // m_rows.
    m_kept.resize(m_rows.size() * m_keptCols.size());
    if (m_rows.empty()) dropKeptTexts();
    m_model->endRemoveRows();
  } else {
    m_model->beginInsertRows(QModelIndex(), have, want - 1);
    m_rows.resize(want);
    m_kept.resize(m_rows.size() * m_keptCols.size(), 0);
    m_model->endInsertRows();
  }
  // The current row is pulled back into range when the rows shrink.
  if (m_row >= rows()) m_row = rows() - 1;
}

void FlexGrid::setCols(int n) {
  n = std::max(n, 1);
  if (n == m_cols) return;
  m_model->reset();
  // Kept columns at or beyond the new count have their texts moved back into cells before the
  // columns go.
  if (std::any_of(m_keptCols.begin(), m_keptCols.end(), [n](int c) { return c >= n; })) {
    std::vector<int> keep;
    for (int c : m_keptCols)
      if (c < n) keep.push_back(c);
    setKeptTextColumns(keep);
  }
  m_cols = n;
  m_titles.resize(n);
  m_widths.resize(n, 0);
  m_alignments.resize(n, 1);
  for (auto& r : m_rows)
    if (r.cells) {
      // Cells in removed columns are erased so no text, colour or picture comes back if the count
      // grows again.
      for (auto it = r.cells->begin(); it != r.cells->end();) it = it.key() >= n ? r.cells->erase(it) : std::next(it);
    }
  m_model->reset();
  if (m_col >= n) m_col = n - 1;
  // The current column and the fixed count are capped before the fixed area is rebuilt.
  if (m_fixedCols > n) m_fixedCols = n;
  updateFixedArea();
}

int FlexGrid::addItem() {
  const int at = static_cast<int>(m_rows.size());
  m_model->beginInsertRows(QModelIndex(), at, at);
  m_rows.push_back(RowData{});
  m_kept.resize(m_kept.size() + m_keptCols.size(), 0);
  m_model->endInsertRows();
  // Returns the new row's grid number; with 3 data rows it returns 4.
  return at + 1;
}

void FlexGrid::removeItem(int row) {
  // The title row and rows out of range are ignored.
  if (row < 1 || row >= rows()) return;
  m_model->beginRemoveRows(QModelIndex(), row - 1, row - 1);
  freeRow(m_rows[row - 1]);
  m_rows.erase(m_rows.begin() + (row - 1));
  const size_t k = m_keptCols.size();
  // Removes the row's k kept slots at (row-1)*k so the rows that follow keep their own slots.
  m_kept.erase(m_kept.begin() + (row - 1) * k, m_kept.begin() + row * k);
  m_model->endRemoveRows();
  if (m_row >= rows()) m_row = rows() - 1;
}

// Reading never allocates: the row's hash and the cell are created only when create is true. The
// pointer lives inside the row's QHash, so a later insert into that row can invalidate it.
FlexGrid::Cell* FlexGrid::cell(int row, int col, bool create) {
  if (row < 1 || row >= rows() || col < 0 || col >= m_cols) return nullptr;
  auto& r = m_rows[row - 1];
  if (!r.cells) {
    if (!create) return nullptr;
    r.cells = new QHash<int, Cell>();
  }
  auto it = r.cells->find(col);
  if (it == r.cells->end()) {
    if (!create) return nullptr;
    it = r.cells->insert(col, Cell{});
  }
  return &it.value();
}

const FlexGrid::Cell* FlexGrid::cell(int row, int col) const {
  // Goes through the non-creating path, so a const lookup never adds a cell.
  return const_cast<FlexGrid*>(this)->cell(row, col, false);
}

QString FlexGrid::textMatrix(int row, int col) const {
  if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return QString();
  // Titles are stored for every column, including column 0.
  if (row == 0) return m_titles[col];
  if (col == 0) {
    const double b = m_rows[row - 1].bookmark;
    const Cell* c = cell(row, 0);
    if (c && c->hasText) return c->text;
    // Column 0 shows written non-numeric text if there is any, otherwise the bookmark with up to
    // 17 significant digits, so 2.5 reads "2.5"; a bookmark of 0 shows nothing.
    return b == 0 ? QString() : QString::number(b, 'g', 17);
  }
  // Entry 0 means nothing is written; entry n is m_keptTexts[n-1]. A kept text wins over the cell
  // store, and the source callback is asked only when neither has text.
  if (const uint32_t* k = keptText(row, col); k && *k) return m_keptTexts[*k - 1];
  const Cell* c = cell(row, col);
  if (c && c->hasText) return c->text;
  return m_source ? m_source(row, col) : QString();
}

namespace {
// A written empty text, told apart from nothing written.
const QString& writtenEmpty() {
  // A null text is replaced by this non-null empty string, so writing "" still takes a non-zero
  // entry and reads back as written.
  static const QString empty = QStringLiteral("");
  return empty;
}
}  // namespace

// Interns a text and returns its 1-based entry. Each distinct text is stored once, and entries are
// never removed here, so every entry handed out stays valid.
uint32_t FlexGrid::keptEntry(const QString& text) {
  const QString& t = text.isNull() ? writtenEmpty() : text;
  // The text of the entry given last once more (the same string, not only equal) is that entry.
  if (m_lastKept >= 1 && m_lastKept <= m_keptTexts.size()) {
    const QString& last = m_keptTexts[m_lastKept - 1];
    // Pointer and size are compared because a QString copied from the last one shares its data;
    // writing one string into many cells then skips the hash lookup.
    if (last.constData() == t.constData() && last.size() == t.size()) return m_lastKept;
  }
  auto it = m_keptIndex.constFind(t);
  if (it != m_keptIndex.constEnd()) return m_lastKept = *it;
  m_keptTexts.push_back(t);
  const auto entry = static_cast<uint32_t>(m_keptTexts.size());
  m_keptIndex.insert(t, entry);
  return m_lastKept = entry;
}

void FlexGrid::setKeptTextColumns(const std::vector<int>& cols) {
  std::vector<int> want;
  for (int c : cols)
    if (c >= 1 && c < m_cols && std::find(want.begin(), want.end(), c) == want.end()) want.push_back(c);
  if (want == m_keptCols) return;
  // The texts kept so far go back to the cell store, then the new columns' texts leave it.
  std::vector<uint32_t> entries;
  entries.swap(m_kept);
  std::vector<QString> texts;
  texts.swap(m_keptTexts);
  m_keptIndex.clear();
  const std::vector<int> old = m_keptCols;
  m_keptCols.clear();
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i]) {
      // Slot i belongs to row i/k + 1 and column old[i%k]; for example, with old {2,5}, slot 3 is
      // row 2, column 5. entries is empty whenever old is empty, so k is never zero here.
      Cell* c = cell(static_cast<int>(i / old.size()) + 1, old[i % old.size()], true);
      c->text = texts[entries[i] - 1];
      c->hasText = true;
    }
  if (want.empty()) return;
  m_kept.assign(m_rows.size() * want.size(), 0);
  for (size_t i = 0; i < m_kept.size(); ++i)
    if (Cell* c = cell(static_cast<int>(i / want.size()) + 1, want[i % want.size()], false); c && c->hasText) {
      m_kept[i] = keptEntry(c->text);
      // The text leaves the cell, but the cell's colour and picture stay.
      c->hasText = false;
      c->text.clear();
    }
  m_keptCols = want;
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
  // Row 0 writes the title and repaints only the header.
  if (row == 0) {
    if (col >= 0 && col < m_cols) {
      m_titles[col] = text;
      emit m_model->headerDataChanged(Qt::Horizontal, col, col);
    }
    return;
  }
  if (col == 0 && row >= 1 && row < rows()) {
    bool ok = false;
    const double b = text.toDouble(&ok);
    // In column 0, numeric or empty text sets the bookmark and hides any written text; other text
    // is stored as the cell's text. For example, "12" sets bookmark 12, while "abc" is shown in
    // place of the bookmark.
    if (ok || text.isEmpty()) {
      m_rows[row - 1].bookmark = ok ? b : 0;
      if (Cell* c = cell(row, 0, false)) c->hasText = false;
      return;
    }
  }
  if (uint32_t* k = keptText(row, col)) {
    *k = keptEntry(text);
    if (m_redraw) m_model->rowsChanged(row, row);
    return;
  }
  Cell* c = cell(row, col, true);
  // A null cell means the row or column is out of range, so the write is dropped.
  if (!c) return;
  c->text = text;
  c->hasText = true;
  if (m_redraw) m_model->rowsChanged(row, row);
}

void FlexGrid::clearCellText(int row, int col) {
  // Neither this function nor clearRowTexts repaints, and both leave colours and pictures as they
  // are; clearing column 0 shows the bookmark again.
  if (uint32_t* k = keptText(row, col)) *k = 0;
  if (Cell* c = cell(row, col, false)) {
    c->hasText = false;
    c->text.clear();
  }
}

void FlexGrid::clearRowTexts(int row) {
  if (row < 1 || row >= rows()) return;
  const size_t k = m_keptCols.size();
  std::fill(m_kept.begin() + (row - 1) * k, m_kept.begin() + row * k, 0u);
  auto& r = m_rows[row - 1];
  if (!r.cells) return;
  for (auto it = r.cells->begin(); it != r.cells->end(); ++it) {
    // Column 0 is skipped, so written bookmark-column text survives a row clear.
    if (it.key() == 0) continue;
    it->hasText = false;
    it->text.clear();
  }
}

double FlexGrid::bookmark(int row) const {
  if (row < 1 || row >= rows()) return 0;
  return m_rows[row - 1].bookmark;
}

void FlexGrid::setBookmark(int row, double bookmark) {
  if (row < 1 || row >= rows()) return;
  m_rows[row - 1].bookmark = bookmark;
  // The written column-0 text is hidden so that the new number is what textMatrix shows.
  if (Cell* c = cell(row, 0, false)) c->hasText = false;
}

QColor FlexGrid::cellForeColor(int row, int col) const {
  const Cell* c = cell(row, col);
  return c && c->fore.isValid() ? c->fore : ForeColor;
}

void FlexGrid::setCellForeColor(int row, int col, const QColor& color) {
  // Creates the cell if needed and does not repaint; refreshRows has to follow.
  if (Cell* c = cell(row, col, true)) c->fore = color;
}

void FlexGrid::setCellPicture(int row, int col, const QIcon& picture, int alignment) {
  if (Cell* c = cell(row, col, true)) {
    c->picture = picture;
    c->pictureAlignment = alignment;
  }
}

// Returns the stored twips, not the rounded pixel width.
int FlexGrid::colWidth(int col) const { return col >= 0 && col < m_cols ? m_widths[col] : 0; }

void FlexGrid::setColWidth(int col, int twips) {
  if (col < 0 || col >= m_cols) return;
  // A negative width becomes 0, and width 0 hides the column.
  m_widths[col] = std::max(twips, 0);
  if (inFixedArea(col)) {
    // A fixed column's width also changes the frozen view's total width and the room kept for it,
    // so every column is laid out again.
    applyColumnWidths();  // the fixed area takes the new width
    return;
  }
  const int px = toPx(m_widths[col]);
  setColumnHidden(col, px == 0);
  if (px > 0) setColumnWidth(col, px);
}

int FlexGrid::colAlignment(int col) const { return col >= 0 && col < m_cols ? m_alignments[col] : 1; }

void FlexGrid::setColAlignment(int col, int alignment) {
  if (col < 0 || col >= m_cols) return;
  // Stored only; the view picks it up at its next repaint.
  m_alignments[col] = alignment;
}

int FlexGrid::rowHeight(int row) const {
  // Row 0 is the larger of the header's actual and hinted height; every data row shares the one
  // default height.
  if (row == 0) return std::max(horizontalHeader()->height(), horizontalHeader()->sizeHint().height()) * kTwipsPerPixel;
  return verticalHeader()->defaultSectionSize() * kTwipsPerPixel;
}

void FlexGrid::setMinRowHeight(int twips) {
  m_minRowHeight = twips;
  // A minimum of 1 px lets small heights such as 15 twips (1 px) take effect.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(std::max(toPx(twips), 1));
  // The frozen view uses the same height so its rows line up with the table's.
  if (m_frozen) m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
}

// Each column shows in at most one view: the table hides fixed and zero-width columns, and the
// frozen view hides the others. If fixed columns 1 and 2 hold 300 and 450 twips, they take 20 + 30
// = 50 px in the frozen view.
void FlexGrid::applyColumnWidths() {
  int frozenWidth = 0;
  // m_syncing stops the frozen header's resize handler from writing these widths back while they
  // are being set.
  m_syncing = true;
  for (int c = 0; c < m_cols; ++c) {
    const int px = toPx(m_widths[c]);
    const bool fixed = inFixedArea(c);
    setColumnHidden(c, px == 0 || fixed);
    if (px > 0 && !fixed) setColumnWidth(c, px);
    if (m_frozen) {
      m_frozen->setColumnHidden(c, px == 0 || !fixed);
      if (px > 0 && fixed) {
        m_frozen->setColumnWidth(c, px);
        frozenWidth += px;
      }
    }
  }
  m_syncing = false;
  if (m_frozen && frozenWidth != m_frozenWidth) {
    // The table keeps the fixed area's room free as the width of its row titles, so that
    // its scrolling, hit tests and cell positions all start right of the fixed area.
    m_frozenWidth = frozenWidth;
    verticalHeader()->setFixedWidth(frozenWidth);
    verticalHeader()->setVisible(frozenWidth > 0);
    updateGeometries();
  }
}

// ---- the fixed area --------------------------------------------------------------------------
void FlexGrid::setFixedCols(int n) {
  // At least 1; the frozen view exists only while min(fixedCols, cols) is above 1.
  n = std::max(n, 1);
  if (n == m_fixedCols) return;
  m_fixedCols = n;
  updateFixedArea();
}

void FlexGrid::updateFixedArea() {
  const bool want = std::min(m_fixedCols, m_cols) > 1;
  if (!want && !m_frozen) {
    applyColumnWidths();
    return;
  }
  if (want && !m_frozen) {
    auto* v = new QTableView(this);
    v->setObjectName(QStringLiteral("flgFixed"));
    v->setModel(m_model);
    // Same model and delegate, so fixed cells get the same text, colours and focus frame.
    v->setItemDelegate(itemDelegate());
    v->setSelectionMode(QAbstractItemView::NoSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setTabKeyNavigation(false);
    // Without focus or scroll bars, the keys stay with the grid and the rows follow the table's
    // scroll bar.
    v->setFocusPolicy(Qt::NoFocus);
    v->setFrameShape(QFrame::NoFrame);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollMode(verticalScrollMode());
    v->setAutoScroll(false);
    v->setWordWrap(false);
    v->setCornerButtonEnabled(false);
    v->setShowGrid(showGrid());
    v->setGridStyle(gridStyle());
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setMinimumSectionSize(1);
    v->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    QHeaderView* titles = v->horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setMinimumSectionSize(0);
    // Mouse input on the frozen view's cells and titles is routed through eventFilter.
    v->viewport()->installEventFilter(this);
    titles->viewport()->installEventFilter(this);
    v->viewport()->setUpdatesEnabled(m_redraw);
    // The rows follow the table; the table's position wins whenever the two differ.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, v,
            [v](int value) { v->verticalScrollBar()->setValue(value); });
    // When the frozen view's range changes (for example, rows were added), its value may have been
    // clamped, so the table's position is applied again.
    connect(v->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this, v] { v->verticalScrollBar()->setValue(verticalScrollBar()->value()); });
    // A fixed column widened or narrowed by the user.
    connect(titles, &QHeaderView::sectionResized, this, [this](int section, int, int newSize) {
      // Skipped while widths are being applied or redraw is off; a real change is stored in twips
      // and then applied again, so the room kept for the fixed area follows it.
      if (m_syncing || !m_redraw || !inFixedArea(section)) return;
      if (toPx(m_widths[section]) == newSize) return;
      m_widths[section] = newSize * kTwipsPerPixel;
      applyColumnWidths();
    });
    m_frozen = v;
    // -1 differs from any real width, so the first applyColumnWidths always sets the reserved
    // width.
    m_frozenWidth = -1;
  } else if (!want && m_frozen) {
    // Later, not now: this may run from the view's own mouse press.
    m_frozen->hide();
    // Hiding at once keeps it from being painted before the deferred delete.
    m_frozen->deleteLater();
    m_frozen = nullptr;
    m_frozenWidth = 0;
    // setFixedWidth set both limits, so both are released.
    verticalHeader()->setMinimumWidth(0);
    verticalHeader()->setMaximumWidth(QWIDGETSIZE_MAX);
    verticalHeader()->hide();
  }
  applyColumnWidths();
  updateGeometries();
  if (m_frozen) {
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    // Raised above the table's hidden row-title strip, which it covers.
    m_frozen->raise();
  }
}

void FlexGrid::placeFixedArea() {
  if (!m_frozen) return;
  const QRect vg = viewport()->geometry();
  const int titleHeight = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
  m_frozen->horizontalHeader()->setFixedHeight(titleHeight);
  // The frozen view fills the reserved strip left of the viewport and reaches up by the title
  // height so its header lines up. Example: a viewport at (52,25) of 300x200 with a 50 px strip
  // and 25 px titles gives a frozen view at (2,0) of 50x225.
  m_frozen->setGeometry(vg.left() - m_frozenWidth, vg.top() - titleHeight, m_frozenWidth, titleHeight + vg.height());
  m_frozen->setVisible(m_frozenWidth > 0);
}

void FlexGrid::updateGeometries() {
  QTableView::updateGeometries();
  // Re-placed after every layout pass and viewport resize, so the overlay tracks the table.
  placeFixedArea();
}

bool FlexGrid::viewportEvent(QEvent* e) {
  if (m_frozen && e->type() == QEvent::Resize) placeFixedArea();
  return QTableView::viewportEvent(e);
}

void FlexGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || !inFixedArea(index.column())) {
    QTableView::scrollTo(index, hint);
    return;
  }
  // The fixed area never moves sideways: only the rows are brought into view.
  const int shown = columnAt(0);
  if (shown < 0) {
    m_frozen->scrollTo(index, hint);
    // With no table column to scroll by, the frozen view scrolls, and its row position is copied
    // to the table's scroll bar, which drives both.
    verticalScrollBar()->setValue(m_frozen->verticalScrollBar()->value());
    return;
  }
  const int left = horizontalScrollBar()->value();
  QTableView::scrollTo(index.siblingAtColumn(shown), hint);
  // The same row is scrolled into view through a table column, then the sideways position is put
  // back.
  horizontalScrollBar()->setValue(left);
}

void FlexGrid::setRowCol(int row, int col) {
  row = std::clamp(row, 0, rows() - 1);
  col = std::clamp(col, 0, m_cols - 1);
  // Moving to the same cell emits nothing.
  if (row == m_row && col == m_col) return;
  // leaveCell comes before the change, so its handlers still see the old cell; enterCell comes
  // after.
  emit leaveCell();
  const int oldRow = m_row;
  m_row = row;
  m_col = col;
  if (m_row >= 1 && m_cols > 0) {
    if (m_redraw) scrollTo(m_model->index(m_row - 1, m_col));
  }
  if (m_redraw) {
    // Both rows are repainted because colours and the frame depend on the current row.
    m_model->rowsChanged(oldRow, oldRow);
    m_model->rowsChanged(m_row, m_row);
  }
  emit enterCell();
}

int FlexGrid::topRow() const {
  const int r = rowAt(0);
  // rowAt(0) is the model row at the top; with no row there, the result is 1 if data rows exist,
  // else 0.
  return r < 0 ? (rows() > 1 ? 1 : 0) : r + 1;
}

void FlexGrid::setTopRow(int row) {
  if (row < 1 || row >= rows()) return;
  // Under Qt's default per-item scrolling, which is left unchanged here, the scroll value counts
  // rows, so row-1 puts that grid row at the top.
  verticalScrollBar()->setValue(row - 1);
}

// The first column shown right of the fixed area.
int FlexGrid::leftCol() const {
  const int c = columnAt(0);
  // Fixed columns are hidden in the table, so this counts only columns right of the fixed area and
  // is never below 1.
  return c < 0 ? 1 : std::max(c, 1);
}

void FlexGrid::setLeftCol(int col) {
  // Column 0, fixed columns and a grid with no data row are refused, since scrolling needs a cell
  // index.
  if (col < 1 || col >= m_cols || rows() < 2 || inFixedArea(col)) return;
  // Sideways only: the rows shown stay.
  const int top = verticalScrollBar()->value();
  scrollTo(m_model->index(std::max(m_row, 1) - 1, col), QAbstractItemView::PositionAtTop);
  verticalScrollBar()->setValue(top);
}

bool FlexGrid::rowIsVisible(int row) const {
  if (row == 0) return true;
  if (row < 1 || row >= rows()) return false;
  const int y = rowViewportPosition(row - 1);
  // True only if the whole row fits inside the viewport; a partly shown bottom row counts as not
  // visible.
  return y >= 0 && y + rowHeight(row) / kTwipsPerPixel <= viewport()->height();
}

bool FlexGrid::colIsVisible(int col) const {
  if (inFixedArea(col)) {
    if (m_frozen->isColumnHidden(col)) return false;
    const int x = m_frozen->columnViewportPosition(col);
    // Fixed columns are measured in the frozen view, where they are shown.
    return x >= 0 && x + m_frozen->columnWidth(col) <= m_frozen->viewport()->width();
  }
  if (col < 0 || col >= m_cols || isColumnHidden(col)) return false;
  const int x = columnViewportPosition(col);
  return x >= 0 && x + columnWidth(col) <= viewport()->width();
}

int FlexGrid::pageRows() const {
  const int h = verticalHeader()->defaultSectionSize();
  // Counts whole rows that fit; 200 px at 17 px per row gives 11, and never less than 1.
  return h > 0 ? std::max(viewport()->height() / h, 1) : 1;
}

int FlexGrid::cellLeft() const {
  if (inFixedArea(m_col))
    return m_frozen->viewport()->mapTo(this, QPoint(m_frozen->columnViewportPosition(m_col), 0)).x() * kTwipsPerPixel;
  return (columnViewportPosition(m_col) + viewport()->x()) * kTwipsPerPixel;
}
int FlexGrid::cellTop() const {
  // The title row's top is taken as the frame width.
  if (m_row <= 0) return frameWidth() * kTwipsPerPixel;
  return (rowViewportPosition(m_row - 1) + viewport()->y()) * kTwipsPerPixel;
}
int FlexGrid::cellWidth() const {
  return (inFixedArea(m_col) ? m_frozen->columnWidth(m_col) : columnWidth(m_col)) * kTwipsPerPixel;
}
int FlexGrid::cellHeight() const {
  return m_row <= 0 ? rowHeight(0) : verticalHeader()->defaultSectionSize() * kTwipsPerPixel;
}

void FlexGrid::setRedraw(bool on) {
  if (on == m_redraw) return;
  m_redraw = on;
  // With redraw off, both viewports stop painting, and data changes and user resizes skip their
  // repaint and width write-back.
  viewport()->setUpdatesEnabled(on);
  if (m_frozen) m_frozen->viewport()->setUpdatesEnabled(on);
  if (on) {
    if (m_frozen) m_frozen->viewport()->update();
    // Turning redraw on repaints both views and the titles and brings the current cell into view.
    if (m_row >= 1 && m_col >= 0 && m_col < m_cols) scrollTo(m_model->index(m_row - 1, m_col));
    viewport()->update();
    horizontalHeader()->viewport()->update();
  }
}

void FlexGrid::setMarked(bool marked, bool cellOnly) {
  // Marking swaps the current-cell colours for the selection colours and hides the focus frame;
  // cellOnly limits it to the current column.
  m_marked = marked;
  m_markCellOnly = cellOnly;
  if (m_redraw) m_model->rowsChanged(m_row, m_row);
}

void FlexGrid::reorderRows(const std::vector<int>& newOrder) {
  std::vector<RowData> next;
  next.reserve(newOrder.size());
  // newOrder[i] is the old 0-based index of the row now at position i. RowData is copied with its
  // cell-hash pointer, so each row's cells move with it.
  for (int i : newOrder) next.push_back(m_rows[i]);
  m_rows.swap(next);
  if (const size_t k = m_keptCols.size()) {
    std::vector<uint32_t> kept;
    kept.reserve(newOrder.size() * k);
    // Kept slots are moved in the same order as the rows.
    for (int i : newOrder)
      for (size_t s = 0; s < k; ++s) kept.push_back(m_kept[i * k + s]);
    m_kept.swap(kept);
  }
  // m_row is left unchanged, so the current row number now names whichever row moved there.
  refreshAll();
}

void FlexGrid::refreshRows(int first, int last) { m_model->rowsChanged(first, last); }

void FlexGrid::refreshAll() {
  // Repaints every data row, plus both viewports in full.
  if (!m_rows.empty()) m_model->rowsChanged(1, rows() - 1);
  viewport()->update();
  if (m_frozen) m_frozen->viewport()->update();
}

// ---- input ------------------------------------------------------------------------------
void FlexGrid::keyPressEvent(QKeyEvent* e) {
  int key = FTextBox::virtualKey(e);
  const int shift = FTextBox::shiftBits(e->modifiers());
  if (key) {
    // A handler can set key to 0 to consume the key before the grid acts on it.
    emit keyDownEvent(&key, shift);
    if (key == 0) return;
  }
  int target = m_row, targetCol = m_col;
  const int page = pageRows();
  switch (e->key()) {
    case Qt::Key_Up:
      target = m_row - 1;
      break;
    case Qt::Key_Down:
      target = m_row + 1;
      break;
    case Qt::Key_Left:
      // Left and Right skip hidden columns; when none is found, the clamp and hidden check below
      // settle it.
      for (targetCol = m_col - 1; targetCol > 0 && isColumnHidden(targetCol); --targetCol) {
      }
      break;
    case Qt::Key_Right:
      for (targetCol = m_col + 1; targetCol < m_cols && isColumnHidden(targetCol); ++targetCol) {
      }
      break;
    case Qt::Key_PageUp:
      target = m_row - page;
      break;
    case Qt::Key_PageDown:
      target = m_row + page;
      break;
    case Qt::Key_Home:
      // Home and End move to the first or last shown column; with Ctrl they also jump to the first
      // or last row.
      if (e->modifiers() & Qt::ControlModifier) target = 1;
      for (targetCol = 1; targetCol < m_cols - 1 && isColumnHidden(targetCol); ++targetCol) {
      }
      break;
    case Qt::Key_End:
      if (e->modifiers() & Qt::ControlModifier) target = rows() - 1;
      for (targetCol = m_cols - 1; targetCol > 1 && isColumnHidden(targetCol); --targetCol) {
      }
      break;
    default: {
      const QString t = e->text();
      if (!t.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        int ascii = t.at(0).unicode();
        // Typed characters go out as a character code and are not used for navigation.
        emit keyPressEvent_(&ascii);
        // Esc left alone by the grid belongs to the window (its cancel button).
        if (t.at(0).unicode() == 27) e->ignore();
        return;
      }
      QTableView::keyPressEvent(e);
      return;
    }
  }
  // Rows stay within 1 to rows()-1 (0 when there is no data row). Columns cannot go below
  // min(fixedCols, cols-1), so with 3 fixed columns out of 10, keys reach only columns 3 to 9. A
  // hidden target keeps the current column.
  target = std::clamp(target, rows() > 1 ? 1 : 0, rows() - 1);
  targetCol = std::clamp(targetCol, std::min(m_fixedCols, m_cols - 1), m_cols - 1);
  if (targetCol >= 0 && isColumnHidden(targetCol)) targetCol = m_col;
  setRowCol(target, targetCol);
}

void FlexGrid::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // Qt's own press handling is replaced, so the view never tracks or selects by itself.
  pressCell(e, rowAt(p.y()), columnAt(p.x()));
}

void FlexGrid::pressCell(QMouseEvent* e, int r, int c) {
  // Buttons are coded 1 for left, 2 for right and 4 for any other.
  const int button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4;
  const int shift = FTextBox::shiftBits(e->modifiers());
  setFocus(Qt::MouseFocusReason);
  // Focus is taken even on a press outside any cell.
  if (r < 0 || c < 0) return;
  m_mouseRow = r + 1;
  m_mouseCol = c;
  // Only an unmodified left press moves the current cell, raised to the same lowest column as the
  // keys; with 3 fixed columns, a click on column 1 moves to column 3. mouseDownEvent still
  // reports the clicked column.
  if (button == 1 && shift == 0) setRowCol(m_mouseRow, std::max(c, std::min(m_fixedCols, m_cols - 1)));
  emit mouseDownEvent(button, shift, m_mouseRow, m_mouseCol);
}

// A title press reports row 0 and leaves the current cell unchanged.
void FlexGrid::pressTitle(QMouseEvent* e, int c) {
  const int button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4;
  setFocus(Qt::MouseFocusReason);
  if (c >= 0) {
    m_mouseRow = 0;
    m_mouseCol = c;
    emit mouseDownEvent(button, FTextBox::shiftBits(e->modifiers()), 0, c);
  }
}

bool FlexGrid::eventFilter(QObject* o, QEvent* e) {
  if (o == horizontalHeader()->viewport() && e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    pressTitle(me, horizontalHeader()->logicalIndexAt(me->position().toPoint()));
    return false;  // the header still resizes its sections
  }
  // Presses, releases and moves on the frozen view are consumed so that it never changes its own
  // state.
  if (m_frozen && o == m_frozen->viewport()) {
    // The fixed area's cells answer the mouse as the table's own do.
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint p = me->position().toPoint();
        pressCell(me, m_frozen->rowAt(p.y()), m_frozen->columnAt(p.x()));
        return true;
      }
      case QEvent::MouseButtonDblClick:
        mouseDoubleClickEvent(static_cast<QMouseEvent*>(e));
        return true;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        return true;
      case QEvent::Wheel:
        // The wheel is passed to the table's viewport, whose scroll bar then moves both views.
        QCoreApplication::sendEvent(viewport(), e);
        return true;
      default:
        break;
    }
  } else if (m_frozen && o == m_frozen->horizontalHeader()->viewport() && e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    pressTitle(me, m_frozen->horizontalHeader()->logicalIndexAt(me->position().toPoint()));
    return false;
  }
  return QTableView::eventFilter(o, e);
}

// The focus frame depends on hasFocus, so the current row is repainted whenever focus changes.
void FlexGrid::focusInEvent(QFocusEvent*) { refreshRows(m_row, m_row); }
void FlexGrid::focusOutEvent(QFocusEvent*) { refreshRows(m_row, m_row); }

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit dblClick();
}

void FlexGrid::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  // Emitted after every scroll of the contents, sideways or vertical.
  emit scrolled();
}

}  // namespace tamb
