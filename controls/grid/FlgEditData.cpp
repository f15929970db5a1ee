// FlgEdit: binding a recordset, columns from its fields, loading rows, bookmarks and rows,
// marking the current row, the row lock, and cell access by row and column.

#include "Moduly/Library/SysLib.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "controls/grid/FlgEditInternal.h"
#include "controls/grid/FlgSort.h"
#include "controls/grid/FlgWidthProbe.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <array>
#include <cmath>
#include <optional>
#include <thread>
#include <unordered_map>

namespace tamb {

namespace {
const QString kSrc = QStringLiteral("FlgEdit");
}

// True only with the cursor below the header row and at least one data row present.
bool FlgEdit::dataRowCurrent() const { return m_flg->row() > 0 && m_flg->rows() > 1; }

// m_reader is a separate clone of the open recordset, so reading cells by bookmark does not move
// m_rs's current record. It is dropped first, so a closed or missing recordset leaves no reader.
void FlgEdit::syncReader() {
  m_reader.reset();
  if (m_inputType == itResultset && m_rs && m_rs->State() == db::adStateOpen) m_reader = m_rs->Clone();
}

// ---- binding ---------------------------------------------------------------------------
void FlgEdit::rebindColumns() {
  for (int i = 0; i < Cols(); ++i) {
    FlgEColumn* c = m_cols->Item(i);
    if (c->Virtual()) continue;
    bool bound = false;
    try {
      const int f = m_rs->fieldIndex(c->Name());
      if (f >= 0) {
        c->BindField(m_rs->field(f));
        bound = true;
      }
    } catch (const vb::RuntimeError& e) {
      qCWarning(lcGrid) << "column" << c->Name() << "cannot be bound:" << vb::describe(e);
    }
    if (!bound) {
      m_cols->setCount(i);
      m_allFields = true;
      return;
    }
  }
  if (Cols() == 0) m_allFields = true;
}

void FlgEdit::setRecordset(const std::shared_ptr<db::Recordset>& rs) {
  if (rs && rs->State() == db::adStateOpen) {
    // The recordset must support bookmarks; the raise leaves m_rs and the columns unchanged.
    if (!rs->Properties(QStringLiteral("Use Bookmarks")).toBool())
      vb::raise(kGridError, kSrc, QStringLiteral("FlgEdit vyžaduje bookmarkable recordset"));
    m_rs = rs;
    m_inputType = itResultset;
    m_pending = false;
    rebindColumns();
  } else {
    if (Editing()) HideEditor();
    m_cols->setCount(0);
    m_rs = rs;
    m_inputType = itNothing;
  }
  syncReader();
}

void FlgEdit::SetQuery(const Command& objCmd) {
  // An empty command closes and releases the current recordset; a failure while closing is only
  // logged.
  if (!objCmd) {
    m_cols->setCount(0);
    if (m_rs) {
      try {
        m_rs->Close();
      } catch (const std::exception& e) {
        qCWarning(lcGrid) << "closing the query's recordset:" << vb::describe(e);
      }
      m_rs.reset();
    }
    m_inputType = itNothing;
    syncReader();
    return;
  }
  // The old recordset is released before the command runs and produces the new one.
  m_rs.reset();
  m_inputType = itResultset;
  m_pending = false;
  m_rs = objCmd();
  rebindColumns();
  syncReader();
}

// Only a recordset can supply columns. An empty list takes every field in field order. Parsing
// stops at the first empty item, so "a,,b" yields only a. A missing field raises after the earlier
// columns have already been created. Columns are editable exactly when the recordset supports
// updates.
void FlgEdit::SetFlgColumns(const QString& cColumnList) {
  if (m_inputType != itResultset)
    vb::raise(kGridNotRecordset, QStringLiteral("FlgEdit.SetFlgColumns"),
              QStringLiteral(" Vstupní data nejsou typu resultset"));
  RedrawGuard redraw(m_flg);
  m_cols->setCount(0);
  m_allFields = false;
  QStringList names;
  if (!vb::Trim(cColumnList).isEmpty()) {
    for (const QString& item : cColumnList.split(u',')) {
      const QString name = vb::Trim(item);
      if (name.isEmpty()) break;
      names << name;
    }
  } else {
    for (int i = 0; i < m_rs->fieldCount(); ++i) names << m_rs->fieldInfo(i).name;
  }
  const bool updatable = m_rs->Supports(db::adUpdate);
  for (const QString& name : names) {
    const int f = m_rs->fieldIndex(name);
    if (f < 0)
      vb::raise(kGridFieldMissing, QStringLiteral("FlgEdit.SetFlgColumns"),
                QStringLiteral("V datech nebylo nenalezeno pole ") + name);
    FlgEColumn* c = m_cols->CreateColumn(m_rs->fieldInfo(f).name);
    c->SetEditableRaw(updatable);
    c->BindField(m_rs->field(f));
  }
}

// The first explicit column replaces the columns made automatically from all fields. Without a
// recordset, the argument must be an object; the input type then becomes itArray and no column is
// created, so nullptr is returned. Either way the row mark is removed.
FlgEColumn* FlgEdit::AddColumn(const vb::Variant& vColumn, bool lEditable) {
  FlgEColumn* result = nullptr;
  if (m_inputType == itResultset) {
    if (m_allFields) {
      m_cols->setCount(0);
      m_allFields = false;
    }
    const db::Field f = m_rs->fields().Item(vColumn);
    result = m_cols->CreateColumn(f.Name());
    result->BindField(f);
    result->setEditable(lEditable);
  } else {
    if (!vColumn.isObject())
      vb::raise(kGridNotRecordset, QStringLiteral("FlgEdit.AddColumn"),
                QStringLiteral(" Vstupní data nejsou typu recordset"));
    m_inputType = itArray;
  }
  m_flg->BackColorSel = m_flg->BackColor;
  MarkRow(false, false);
  return result;
}

// Like AddColumn, the first such column replaces the automatic all-fields columns. Size applies
// only to numeric and alphanumeric types. The width comes from ColSize only for a column that is
// neither trimmed nor fixed. Adding a fixed column makes every column so far fixed. The return
// value is always an empty Variant.
vb::Variant FlgEdit::AddVirtualColumn(const QString& Name, int ColType, int ColSize, int Mode) {
  if (m_allFields) {
    m_cols->setCount(0);
    m_allFields = false;
  }
  FlgEColumn* c = m_cols->CreateColumn(Name);
  c->SetVirtual(true);
  c->setDtyp(ColType);
  if (ColType == dtVariant) {
    // Type 1 is a picture column: edit type 1 beside data of any kind.
    c->m_ftyp = etPicture;
    c->m_defaultPicture = GetDefaultPicture();
    c->setAlignment(c->Alignment());
  } else {
    c->setFtyp(ColType);
  }
  if (ColType == dtNum || ColType == dtAlfanum) c->setSize(ColSize);
  if (m_autoColumnWidth && !c->TrimColumn() && !c->Fixed()) c->setWidth(ColSize);
  c->setEditable(Mode == cmEditable);
  c->setFixed(Mode == cmFixed);
  c->setVisible(true);
  if (c->Fixed())
    for (int i = 0; i < Cols(); ++i) m_cols->Item(i)->setFixed(true);
  return vb::Variant();
}

void FlgEdit::SetEditable(const vb::Variant& vColumn, bool lEditable) {
  // An empty Variant applies the flag to every column.
  if (vColumn.isEmpty()) {
    for (int i = 0; i < Cols(); ++i) m_cols->Item(i)->setEditable(lEditable);
  } else {
    m_cols->Item(vColumn)->setEditable(lEditable);
  }
}

void FlgEdit::SetVisible(const vb::Variant& vColumn, bool lVisible) {
  // An empty Variant applies the flag to every column.
  if (vColumn.isEmpty()) {
    for (int i = 0; i < Cols(); ++i) m_cols->Item(i)->setVisible(lVisible);
  } else {
    m_cols->Item(vColumn)->setVisible(lVisible);
  }
}

// ---- loading ---------------------------------------------------------------------------
void FlgEdit::Refresh(bool lSingleRow) {
  if (Editing()) HideEditor();
  RedrawGuard redraw(m_flg);
  if (m_allFields) {
    m_cols->setCount(0);
    if (m_inputType == itResultset) {
      for (int i = 0; i < m_rs->fieldCount(); ++i) {
        FlgEColumn* c = m_cols->CreateColumn(m_rs->fieldInfo(i).name);
        c->BindField(m_rs->field(i));
      }
    } else {
      vb::raise(kGridNothingToShow, QStringLiteral("FlgEdit.Refresh"),
                QStringLiteral(" Není definováno pole, resultset nebo virtuální sloupce"));
    }
  }
  if (lSingleRow) {
    if (dataRowCurrent()) RedisplayRow(0);
  } else {
    const int row = m_flg->row(), col = m_flg->col();
    emit LeaveCell();
    LoadRows();
    PositionToRow(row, col);
    emit EnterCell();
    emit RowChange();
  }
  if (!m_hasFocus) {
    m_marked = false;
    MarkRow(true, false);
  }
}

// Rebuilds every row from the first record. Each accepted record adds a row holding only its
// bookmark. Nothing is written here for bound, non-picture columns; their texts come from cellText
// on demand. Computed columns get their texts now, and picture columns go through ReadCell. If
// appending a row throws, loading stops and m_allRowsReaded stays false.
void FlgEdit::LoadRows() {
  FlgReadyGuard ready(this);
  const int ncols = Cols();
  std::vector<FlgEColumn*> cols(ncols);
  std::vector<int> fieldOf(ncols, -1);
  std::vector<int> counter(ncols, 0);
  std::vector<bool> trimmed(ncols, false);
  std::vector<std::unique_ptr<TextLengthProbe>> probes(ncols);
  for (int i = 0; i < ncols; ++i) {
    cols[i] = m_cols->Item(i);
    trimmed[i] = cols[i]->TrimColumn() && m_autoColumnWidth;
    // Trimmed columns restart at width 0 so that only this load's texts decide their width.
    if (trimmed[i]) cols[i]->setWidth(0);
    if (cols[i]->DataField()) fieldOf[i] = cols[i]->DataField()->index();
    if (trimmed[i]) probes[i] = std::make_unique<TextLengthProbe>(*cols[i]);
  }
  m_flg->setRows(1);
  m_allRowsReaded = false;
  // The computed columns keep their texts beside the rows: written for every row, they need
  // no cell store of their own. Equal texts share one copy; the rows are shown at once.
  std::vector<int> kept;
  for (FlgEColumn* c : cols)
    if (c->Virtual()) kept.push_back(c->ColumnIndex());
  m_flg->setKeptTextColumns(kept);
  LoadingTexts loading(m_loadTexts);
  // A ring of the last 4 computed values and their texts. same() matches only the very same string
  // buffer (same data pointer, size and null state), never equal content in another buffer, and
  // never a non-string value. Those values are formatted every time and still take a slot.
  struct Computed {
    struct Made {
      vb::Variant value;
      QString text;
    };
    std::array<Made, 4> made;
    size_t count = 0, next = 0;
    static bool same(const vb::Variant& a, const vb::Variant& b) {
      if (!a.isString() || !b.isString()) return false;
      const QString &x = a.stringRef(), &y = b.stringRef();
      return x.constData() == y.constData() && x.size() == y.size() && x.isNull() == y.isNull();
    }
    // The returned reference points into the ring and stays valid only until a later call reuses
    // that slot; the fifth new value overwrites slot 0.
    const QString& text(const FlgEColumn& c, vb::Variant&& value) {
      for (size_t k = 0; k < count; ++k)
        if (same(made[k].value, value)) return made[k].text;
      Made& m = made[next];
      next = (next + 1) % made.size();
      count = std::min(count + 1, made.size());
      m.text = c.FormatCellText(value).toString();
      m.value = std::move(value);
      return m.text;
    }
  };
  std::vector<Computed> computed(ncols);
  if (m_inputType == itResultset && m_rs) {
    syncReader();
    m_flg->reserveRows(static_cast<int>(m_rs->RecordCount()));
    if (!m_rs->isBOF()) m_rs->MoveFirst();
    // RowAssociate is emitted only when something is connected to it; without a listener every
    // record is shown.
    const bool asks = isSignalConnected(QMetaMethod::fromSignal(&FlgEdit::RowAssociate));
    bool stopped = false;
    while (!m_rs->isEOF()) {
      bool enable = true;
      if (asks) emit RowAssociate(&enable);
      if (enable) {
        int row = 0;
        try {
          m_flg->appendQuiet(m_rs->Bookmark());
          row = m_flg->rows() - 1;
        } catch (const std::exception& e) {
          qCWarning(lcGrid) << "loading stopped:" << vb::describe(e);
          stopped = true;
          break;
        }
        for (int i = 0; i < ncols; ++i) {
          FlgEColumn* c = cols[i];
          if (c->Virtual() && !(c->Ftyp() == etPicture && c->Visible())) {
            // A computed column repeats few values: a value that is one of the last few
            // texts itself (the same string, as a host hands out its fixed texts) keeps the
            // cell text made for it.
            vb::Variant value = c->Value();
            emit ReadVirtualData(&value, c, row);
            m_flg->setTextMatrix(row, c->ColumnIndex(), computed[i].text(*c, std::move(value)));
          } else if (c->Virtual() || (c->Ftyp() == etPicture && c->Visible())) {
            ReadCell(row, c->ColumnIndex(), 0);
          }
          // Bound columns are measured from the recordset through their probe, and only while the
          // probe still wants lengths. Other columns are measured from the text just written. The
          // longest length is kept per column.
          if (trimmed[i]) {
            int len = 0;
            if (fieldOf[i] >= 0 && !c->Virtual()) {
              if (probes[i]->wants()) len = probes[i]->length(*m_rs, fieldOf[i]);
            } else {
              len = trimmedTextLength(m_flg->textMatrix(row, c->ColumnIndex()));
            }
            if (len > counter[i]) counter[i] = len;
          }
        }
      }
      // The first screenful is shown while the rest loads; a grid not on the screen (on a
      // tab not shown) has nothing to show, and repainting its window meanwhile would only
      // paint a window half built.
      if (m_flg->rows() == 80 && enable && m_flg->isVisible()) {
        // Input events are excluded so that no click or key acts on a half-loaded grid. Redraw is
        // switched off again afterwards because the surrounding RedrawGuard expects it off.
        m_flg->showRows();
        m_flg->setRedraw(true);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_flg->setRedraw(false);
      }
      m_rs->MoveNext();
    }
    m_allRowsReaded = !stopped;
    m_flg->showRows();
  } else {
    m_allRowsReaded = true;
  }
  // Trimmed columns take the longest text found, which stays 0 when no rows were loaded; the
  // others take their Size.
  if (m_autoColumnWidth) {
    for (int i = 0; i < ncols; ++i) cols[i]->setWidth(trimmed[i] ? counter[i] : cols[i]->Size());
  }
}

QString FlgEdit::cellText(int row, int col) const {
  // Returns an empty text for a column out of range, for input that is not a recordset, and when
  // there is no reader.
  if (col < 1 || col > Cols() || m_inputType != itResultset || !m_reader) return QString();
  return cellTextWith(*m_reader, row, col);
}

// Moves the given reader, not m_rs, to the row's bookmark. Virtual or unbound columns and failing
// reads give an empty text; failures are logged.
QString FlgEdit::cellTextWith(db::Recordset& reader, int row, int col) const {
  FlgEColumn* c = m_cols->Item(col - 1);
  if (c->Virtual() || !c->DataField()) return QString();
  try {
    reader.setBookmark(m_flg->bookmark(row));
    return c->FormatCellText(reader.fieldValue(c->DataField()->index(), db::Recordset::ValueSource::Current))
        .toString();
  } catch (const std::exception& e) {
    qCWarning(lcGrid) << "cell" << row << col << "cannot be shown:" << vb::describe(e);
    return QString();
  }
}

namespace {

// The rows (from 1) in their records' order, for reading a whole column: the records'
// values lie side by side in memory that way. Bookmarks number the records from 1, so the
// order is found by placing each row at its bookmark; odd bookmarks are sorted instead.
std::vector<int> rowsByRecord(const FlexGrid& flg) {
  const int n = std::max(flg.rows() - 1, 0);
  // Example: with n = 100, bookmarks up to 216 are placed directly. A bookmark above that, below
  // 1, with a fraction, or repeated switches to sorting.
  const double highest = 2.0 * n + 16;  // records deleted meanwhile keep their numbers
  std::vector<int> at(static_cast<size_t>(n) + 1, 0);
  bool placed = true;
  for (int r = 1; r <= n && placed; ++r) {
    const double b = flg.bookmark(r);
    const size_t i = b >= 1 && b <= highest && b == std::floor(b) ? static_cast<size_t>(b) : 0;
    if (i >= at.size() && i > 0) at.resize(i + 1, 0);
    if (i == 0 || at[i] != 0)
      placed = false;
    else
      at[i] = r;
  }
  std::vector<int> rows;
  rows.reserve(n);
  if (placed) {
    // Example: rows 1 to 3 with bookmarks 3, 1, 2 fill at[3] = 1, at[1] = 2 and at[2] = 3, giving
    // rows 2, 3, 1.
    for (size_t i = 1; i < at.size(); ++i)
      if (at[i] != 0) rows.push_back(at[i]);
    return rows;
  }
  std::vector<std::pair<double, int>> byRecord(n);
  for (int r = 1; r <= n; ++r) byRecord[r - 1] = {flg.bookmark(r), r};
  // Pairs sort by bookmark and then by row number, so equal bookmarks keep the grid order.
  std::sort(byRecord.begin(), byRecord.end());
  for (const auto& item : byRecord) rows.push_back(item.second);
  return rows;
}

}  // namespace

// Returns one text per data row, with row r at index r - 1. Columns that are not read from records
// copy the grid's own texts. A row's own stored text, as reported by ownText, wins over the
// record. A failing read leaves that row empty and is logged.
std::vector<QString> FlgEdit::columnTexts(int col) const {
  const int n = m_flg->rows() - 1;
  std::vector<QString> texts(std::max(n, 0));
  const bool fromRecords = m_inputType == itResultset && m_rs && col >= 1 && col <= Cols() &&
                           !m_cols->Item(col - 1)->Virtual() && m_cols->Item(col - 1)->DataField();
  if (!fromRecords) {
    for (int r = 1; r <= n; ++r) texts[r - 1] = m_flg->textMatrix(r, col);
    return texts;
  }
  // Long lists are read in a few threads, each with a cursor of its own over the same rows
  // (nothing writes to them meanwhile).
  const int parts = n < 4000 ? 1 : flgsort::threads();
  std::vector<std::shared_ptr<db::Recordset>> readers;
  for (int t = 0; t < parts; ++t) readers.push_back(m_rs->Clone());
  // A plain text column shows its values trimmed: no formatting needed.
  const FlgEColumn* c = m_cols->Item(col - 1);
  const bool plain = c->Ftyp() == etAlfanum && c->Dtyp() == dtAlfanum && c->DataField() &&
                     vb::Trim(c->FormatStr()).isEmpty() && c->Ftyp() != etPicture;
  const int field = c->DataField()->index();
  // Records are read in their own order (the rows may be sorted otherwise).
  const std::vector<int> byRecord = rowsByRecord(*m_flg);
  auto read = [&](int t, int from, int to) {
    db::Recordset& reader = *readers[t];
    for (int i = from; i <= to; ++i) {
      const int r = byRecord[i - 1];
      if (m_flg->ownText(r, col, texts[r - 1])) continue;
      if (!plain) {
        texts[r - 1] = cellTextWith(reader, r, col);
        continue;
      }
      try {
        reader.setBookmark(m_flg->bookmark(r));
        const vb::Variant v = reader.fieldValue(field, db::Recordset::ValueSource::Current);
        // A null value stays an empty text.
        if (v.isString())
          texts[r - 1] = vb::Trim(v.stringRef());
        else if (!v.isNull())
          texts[r - 1] = cellTextWith(reader, r, col);  // not a text: as the cell shows it
      } catch (const std::exception& e) {
        qCWarning(lcGrid) << "cell" << r << col << "cannot be read:" << vb::describe(e);
      }
    }
  };
  if (parts == 1) {
    read(0, 1, n);
    return texts;
  }
  std::vector<std::thread> pool;
  for (int t = 0; t < parts; ++t) pool.emplace_back(read, t, 1 + n * t / parts, n * (t + 1) / parts);
  for (auto& th : pool) th.join();
  return texts;
}

// Builds a date sort key per data row, with row r at index r - 1. Columns not read from records
// are keyed by their grid text. Rows with their own text are keyed by it. A failing read gets
// Key{0, 0} and is logged. All reads use one clone in record order.
std::vector<flgsort::Key> FlgEdit::columnDateKeys(int col) const {
  const int n = std::max(m_flg->rows() - 1, 0);
  std::vector<flgsort::Key> keys(n);
  const FlgEColumn* c = col >= 1 && col <= Cols() ? m_cols->Item(col - 1) : nullptr;
  if (m_inputType != itResultset || !m_rs || !c || c->Virtual() || !c->DataField()) {
    for (int r = 1; r <= n; ++r) keys[r - 1] = flgsort::keyOf(m_flg->textMatrix(r, col), etDate);
    return keys;
  }
  // A cell sorts by what its shown text reads as. A stored date is shown through the
  // column's format alone: in the day formats below a whole date of the years 1000 to 9999
  // reads back as itself, and any other date is formatted and read back once, not once a
  // row (a list holds few dates many times over).
  const QString format = c->Format().toString();
  const bool dayFormat =
      c->Dtyp() == dtDate && (format == QLatin1String("dd.mm.yyyy") || format == QLatin1String("d.m.yyyy"));
  static const double firstDay = vb::dateToSerial(QDate(1000, 1, 1));
  static const double lastDay = vb::dateToSerial(QDate(9999, 12, 31));
  std::unordered_map<double, flgsort::Key> byDate;
  std::optional<flgsort::Key> empty;
  auto keyOfValue = [&](const vb::Variant& v) -> flgsort::Key {
    if (v.isDate()) {
      const double d = v.toDouble();
      // Example: a whole serial inside the year range under a day format becomes Key{1, d} without
      // formatting. A value with a time part is formatted once and cached in byDate.
      if (dayFormat && d >= firstDay && d <= lastDay && d == std::floor(d)) return flgsort::Key{1, d};
      auto it = byDate.find(d);
      if (it == byDate.end()) it = byDate.emplace(d, flgsort::keyOf(c->FormatCellText(v).toString(), etDate)).first;
      return it->second;
    }
    if (v.isNull()) {
      // All null values share one key, formatted on first use.
      if (!empty) empty = flgsort::keyOf(c->FormatCellText(v).toString(), etDate);
      return *empty;
    }
    return flgsort::keyOf(c->FormatCellText(v).toString(), etDate);
  };
  // Records are read in their own order (the rows may be sorted otherwise).
  const std::shared_ptr<db::Recordset> reader = m_rs->Clone();
  const int field = c->DataField()->index();
  QString own;
  for (const int r : rowsByRecord(*m_flg)) {
    if (m_flg->ownText(r, col, own)) {
      keys[r - 1] = flgsort::keyOf(own, etDate);
      continue;
    }
    try {
      reader->setBookmark(m_flg->bookmark(r));
      keys[r - 1] = keyOfValue(reader->fieldValue(field, db::Recordset::ValueSource::Current));
    } catch (const std::exception& e) {
      qCWarning(lcGrid) << "cell" << r << col << "cannot be shown:" << vb::describe(e);
      keys[r - 1] = flgsort::Key{0, 0};
    }
  }
  return keys;
}

// nSource chooses the value: 1 original, 2 underlying, anything else current. A virtual column
// starts from the column's Value and lets ReadVirtualData replace it. Pending edits, original or
// underlying values and virtual texts are stored in the grid. Only committed current values of
// bound columns are cleared, to be read on demand. A picture is drawn from the formatted text even
// when that text is cleared.
void FlgEdit::ReadCell(int nRow, int nCol, int nSource) {
  FlgEColumn* c = m_cols->Item(nCol - 1);
  vb::Variant value;
  if (c->Virtual()) {
    value = c->Value();
    emit ReadVirtualData(&value, c, nRow);
  } else if (m_inputType == itResultset && c->DataField()) {
    const db::Field& f = *c->DataField();
    value = nSource == 1 ? f.OriginalValue() : nSource == 2 ? f.UnderlyingValue() : f.Value();
  }
  QString text = c->FormatCellText(value).toString();
  // While rows load, equal texts share one copy (a computed column's store does that itself).
  if (m_loadTexts && !c->Virtual()) {
    auto it = m_loadTexts->constFind(text);
    if (it == m_loadTexts->constEnd()) it = m_loadTexts->insert(text);
    text = *it;
  }
  // A record's committed current values are read on demand; anything else is kept.
  if (!c->Virtual() && m_inputType == itResultset && nSource == 0 && m_rs->EditMode() == db::adEditNone)
    m_flg->clearCellText(nRow, nCol);
  else
    m_flg->setTextMatrix(nRow, nCol, text);
  if (c->Ftyp() == etPicture && c->Visible()) showCellPicture(nRow, c, text);
  // While rows are loading, m_loadTexts is set and rows are not repainted one by one.
  if (!m_loadTexts) m_flg->refreshRows(nRow, nRow);
}

void FlgEdit::showCellPicture(int row, FlgEColumn* c, QString text) {
  // Unless the column shows text with its picture, the text is drawn in hiddenCellText().
  if (!c->PictureText()) m_flg->setCellForeColor(row, c->ColumnIndex(), hiddenCellText());
  m_flg->setCellPicture(row, c->ColumnIndex(), c->LoadCellPicture(text), c->PictureAlignment());
}

// nRow < 0 means the current row. m_rs is moved to the row's record only when it is elsewhere. The
// earlier position is remembered only if it was on a record, and is restored at the end. Widths
// only grow.
void FlgEdit::RefreshRow(int nRow) {
  FlgReadyGuard ready(this);
  const int row = nRow < 0 ? m_flg->row() : nRow;
  std::optional<double> noted;
  if (m_inputType == itResultset) {
    const double b = m_flg->bookmark(row);
    if (m_rs->isBOF() || m_rs->isEOF() || m_rs->Bookmark() != b) {
      if (!m_rs->isBOF() && !m_rs->isEOF()) noted = m_rs->Bookmark();
      m_rs->setBookmark(b);
    }
  }
  for (int i = 0; i < Cols(); ++i) {
    FlgEColumn* c = m_cols->Item(i);
    ReadCell(row, c->ColumnIndex(), 0);
    if (m_autoColumnWidth && c->TrimColumn()) {
      const int length = static_cast<int>(vb::Trim(m_flg->textMatrix(row, c->ColumnIndex())).size());
      if (length > c->Width()) c->setWidth(length);
    }
  }
  if (noted) m_rs->setBookmark(*noted);
}

// Appends one row for the given bookmark, or for the current record when none is given. It raises
// without a recordset, and a RowAssociate handler can refuse the row. m_rs is moved to that record
// to read the cells and then put back if it had been on a record.
void FlgEdit::RefreshAdd(std::optional<double> vBookmark) {
  if (m_inputType != itResultset)
    vb::raise(kGridError, QStringLiteral("TambFlgEdit"),
              QStringLiteral("Operace je povolena jen pro vstupní data typu itResultset"));
  FlgReadyGuard ready(this);
  const double bookmark = vBookmark ? *vBookmark : m_rs->Bookmark();
  bool enable = true;
  emit RowAssociate(&enable);
  if (!enable) return;
  const int row = m_flg->addItem();
  std::optional<double> noted;
  if (!m_rs->isBOF() && !m_rs->isEOF()) noted = m_rs->Bookmark();
  m_rs->setBookmark(bookmark);
  m_flg->setBookmark(row, bookmark);
  for (int i = 0; i < Cols(); ++i) {
    FlgEColumn* c = m_cols->Item(i);
    ReadCell(row, c->ColumnIndex(), 0);
    const QString after = vb::Trim(m_flg->textMatrix(row, c->ColumnIndex()));
    if (m_autoColumnWidth && c->TrimColumn()) c->setWidth(std::max(static_cast<int>(after.size()), c->Width()));
  }
  if (noted) m_rs->setBookmark(*noted);
}

// Re-runs the query and rebinds every non-virtual column by name, because the old field objects
// belong to the previous result. It then reloads the rows, returns to the same row and column,
// re-marks the row when unfocused and clears the pending flag. Unlike Refresh, it emits no cell or
// row events.
void FlgEdit::Requery() {
  if (m_inputType != itResultset) return;
  if (Editing()) HideEditor();
  m_rs->Requery(-1);
  syncReader();
  RedrawGuard redraw(m_flg);
  const int row = m_flg->row(), col = m_flg->col();
  for (int i = 0; i < Cols(); ++i) {
    FlgEColumn* c = m_cols->Item(i);
    if (!c->Virtual()) c->BindField(m_rs->fields().Item(c->Name()));
  }
  LoadRows();
  PositionToRow(row, col);
  if (!m_hasFocus) {
    m_marked = false;
    MarkRow(true, false);
  }
  m_pending = false;
}

// ---- bookmarks and rows ------------------------------------------------------------------
int FlgEdit::BookmarkToRow(const vb::Variant& BookMark) const {
  const QString src = QStringLiteral("FlgEdit.BookmarkToRow");
  if (m_inputType != itResultset || m_flg->rows() < 2)
    vb::raise(kGridError, src, QStringLiteral("FlgEdit neobsahuje datové řádky typu resultset"));
  double b = 0;
  try {
    b = BookMark.toDouble();
  } catch (const vb::RuntimeError&) {
    vb::raise(kGridError, src, QStringLiteral("Bookmark nebyl nalezen"));
  }
  for (int r = 1; r < m_flg->rows(); ++r)
    if (m_flg->bookmark(r) == b) return r;
  vb::raise(kGridError, src, QStringLiteral("Bookmark nebyl nalezen"));
}

double FlgEdit::RowToBookMark(int Row) const {
  const QString src = QStringLiteral("FlgEdit.RowToBookmark");
  if (m_inputType != itResultset || m_flg->rows() <= 1)
    vb::raise(kGridError, src, QStringLiteral("FlgEdit neobsahuje datové řádky typu resultset"));
  // Only rows 1 to rows() - 1 are data rows.
  if (Row <= 0 || Row >= m_flg->rows())
    vb::raise(kGridError, src, QStringLiteral("Řádek '%1' není datový řádek").arg(Row));
  return m_flg->bookmark(Row);
}

// Moves through GoToCell, so the current row is saved first and may refuse the move. A bookmark
// not in the grid changes nothing.
void FlgEdit::RefreshPosition(std::optional<double> BookMark) {
  if (m_flg->rows() <= 1 || m_inputType != itResultset) return;
  const double b = BookMark ? *BookMark : m_rs->Bookmark();
  for (int r = 1; r < m_flg->rows(); ++r) {
    if (m_flg->bookmark(r) == b) {
      GoToCell(r, m_flg->col());  // the current column stays
      return;
    }
  }
}

// The lock is set up only for a boolean field. Any other field leaves m_rowLockField empty and
// turns the row lock off. The value is read only while the recordset is on a record. Later,
// PositionToRow re-evaluates the lock on each row change.
void FlgEdit::RowLockData(const QString& cPolozka) {
  m_rowLock = false;
  m_rowLockField.clear();
  if (m_inputType != itResultset)
    vb::raise(kGridNotRecordset, QStringLiteral("FlgEdit.RowLockData"),
              QStringLiteral(" Vstupní data nejsou typu recordset"));
  const db::Field f = m_rs->fields().Item(cPolozka);
  if (f.Type() == db::adBoolean) {
    m_rowLockField = f.Name();
    if (!m_rs->isBOF() && !m_rs->isEOF()) {
      const vb::Variant v = f.Value();
      m_rowLock = !v.isNull() && !v.isEmpty() && v.toBool();
    }
  }
  RefreshCellLook();
}

// lToggle true marks an unmarked row, and false unmarks a marked row; the other two cases change
// nothing. Marking remembers the column, and unmarking puts the cursor back on it. On a disabled
// control, marking only restores the normal selection colours. Without a data row the selection
// shows the fixed colour and the grid mark is cleared.
void FlgEdit::MarkRow(bool lToggle, bool lCellOnly) {
  if (Editing()) HideEditor();
  if (!dataRowCurrent()) {
    m_flg->BackColorSel = m_flg->BackColorFixed;
    m_flg->setMarked(false, false);
    return;
  }
  FlgReadyGuard ready(this);
  if (lToggle && !m_marked) {
    if (isEnabled()) {
      m_markedCol = m_flg->col();
      m_marked = true;
      m_flg->FocusRect = 0;
      if (m_error < 1) {
        m_flg->BackColorSel = vbColor(m_markBack);
        m_flg->ForeColorSel = vbColor(m_markFore);
      } else {
        m_flg->BackColorSel = vbColor(0xFF);
        m_flg->ForeColorSel = vbColor(0xFFFFFF);
      }
      m_flg->setMarked(true, lCellOnly);
    } else {
      m_flg->BackColorSel = m_flg->BackColor;
      m_flg->ForeColorSel = m_flg->ForeColor;
    }
  } else if (!lToggle && m_marked) {
    m_marked = false;
    m_flg->ForeColorSel = m_flg->ForeColor;
    m_flg->BackColorSel = m_flg->BackColor;
    m_flg->setMarked(false, false);
    m_flg->setCol(m_markedCol);
  }
}

// ---- positioning -------------------------------------------------------------------------
bool FlgEdit::moveToRowRecord(int row) {
  if (m_inputType != itResultset || !m_rs) return false;
  const double b = m_flg->bookmark(row);
  if (m_rs->isBOF() || m_rs->isEOF()) {
    m_rs->setBookmark(b);
  } else if (m_rs->Status() & (db::adRecDBDeleted | db::adRecDeleted)) {
    m_rs->setBookmark(b);
  } else if (m_rs->Bookmark() != b) {
    m_rs->setBookmark(b);
  }
  return true;
}

// With no data rows or columns, the recordset is moved past its last record so that no record is
// current, and the row lock is cleared. Otherwise the row is clamped between the fixed rows and
// the last row. A clamped row, or nRow < 0 (which means the current row), is forced, so the row is
// re-read even when it does not change.
void FlgEdit::PositionToRow(int nRow, int nCol) {
  if (m_flg->cols() <= 1 || m_flg->rows() <= 1) {
    if (m_inputType == itResultset && m_rs && m_rs->State() == db::adStateOpen) {
      try {
        if (!m_rs->isEOF()) {
          m_rs->MoveLast();
          m_rs->MoveNext();
        }
      } catch (const std::exception& e) {
        qCWarning(lcGrid) << "moving past the last record:" << vb::describe(e);
      }
      if (!m_rowLockField.isEmpty()) m_rowLock = false;
    }
    RefreshCellLook();
    return;
  }
  {
    FlgReadyGuard ready(this);
    bool forced = false;
    int row = nRow;
    if (row < 0) {
      row = m_flg->row();
      forced = true;
    }
    if (row < m_flg->fixedRows()) {
      row = m_flg->fixedRows();
      forced = true;
    }
    if (row > m_flg->rows() - 1) {
      row = m_flg->rows() - 1;
      forced = true;
    }
    int col = nCol;
    if (col > 0 && col < m_flg->fixedCols()) col = m_flg->fixedCols();
    if (col > m_flg->cols() - 1) col = m_flg->cols() - 1;
    // A column of 0 or less keeps the current column.
    if (col <= 0) col = m_flg->col();
    if (col < 1) col = 1;
    // For a hidden column, the search goes left first when the move is leftward, then right.
    // Example: moving from column 4 to a hidden column 2 tries 2 and 1, then 2 onward; from column
    // 2 to a hidden column 4 it tries only 4 onward. Without a visible column the target stays.
    if (col >= 1 && col <= Cols() && !m_cols->Item(col - 1)->Visible()) {
      int found = -1;
      if (col < m_flg->col())
        for (int c = col; c >= 1 && found < 0; --c)
          if (m_cols->Item(c - 1)->Visible()) found = c;
      for (int c = col; c < m_flg->cols() && found < 0; ++c)
        if (m_cols->Item(c - 1)->Visible()) found = c;
      if (found > 0) col = found;
    }
    const int oldRow = m_flg->row();
    m_flg->setRowCol(row, col);
    if (m_inputType == itResultset) moveToRowRecord(row);
    // The lock is read with the column's Dtyp, or as a boolean when the field is not shown as a
    // column; added rows are never locked.
    if (!m_rowLockField.isEmpty()) {
      m_rowLock = false;
      if (RowStatus() != usAdd) {
        const vb::Variant v = m_rs->field(m_rowLockField).Value();
        const int at = m_cols->indexOf(m_rowLockField);
        const int dtyp = at >= 0 ? m_cols->Item(at)->Dtyp() : dtBool;
        switch (dtyp) {
          case dtVariant:
          case dtAlfanum:
            m_rowLock = !v.isNull() && !vb::Trim(v.toString()).isEmpty();
            break;
          case dtBool:
            m_rowLock = !v.isNull() && v.toBool();
            break;
          case dtDate:
            m_rowLock = !v.isNull() && !v.isEmpty();
            break;
          case dtNum:
            m_rowLock = !v.isNull() && v.toDouble() != 0;
            break;
          default:
            break;
        }
      }
    }
    if (row != oldRow || forced) RedisplayRow(0);
  }
  RefreshCellLook();
}

// ---- cell access -------------------------------------------------------------------------
QString FlgEdit::TextMatrix(int row, const vb::Variant& col) const {
  // col goes through m_cols->Item to find the grid column.
  return m_flg->textMatrix(row, m_cols->Item(col)->ColumnIndex());
}

// Rows below 1 raise. The value is the cell's text converted back through the column's TextToData.
vb::Variant FlgEdit::ValueMatrix(int row, const vb::Variant& col) const {
  if (row < 1)
    vb::raise(kGridError, QStringLiteral("FlgEdit.ValueMatrix"), QStringLiteral("Řádek %1 není datový řádek").arg(row));
  FlgEColumn* c = m_cols->Item(col);
  return c->TextToData(m_flg->textMatrix(row, c->ColumnIndex()));
}

// Null is allowed only in nullable columns, and other values must match the column's Dtyp. The
// formatted text is written to the grid first. Virtual columns go only through WriteCell. Bound
// columns move m_rs to the row's record, and BackTo puts it back when this method leaves, also on
// a raise or an early return.
void FlgEdit::setValueMatrix(int row, const vb::Variant& col, const vb::Variant& value) {
  FlgReadyGuard ready(this);
  if (row < 1)
    vb::raise(kGridError, QStringLiteral("FlgEdit.ValueMatrix"), QStringLiteral("Řádek %1 není datový řádek").arg(row));
  FlgEColumn* c = m_cols->Item(col);
  if (value.isNull() && !c->Nullable())
    vb::raise(kGridError, kSrc, QStringLiteral("Pro sloupec %1 není povolena hodnota NULL").arg(col.toString()));
  if (!value.isNull() && FlgEColumn::VarTypeToDtyp(value) != c->Dtyp())
    vb::raise(kGridError, kSrc, QStringLiteral("Přiřazená hodnota musí být typu Dtyp=%1").arg(c->Dtyp()));
  m_flg->setTextMatrix(row, c->ColumnIndex(), c->FormatCellText(value).toString());
  if (c->Virtual()) {
    WriteCell(row, c->ColumnIndex());
    return;
  }
  if (!m_rs) vb::raise(vb::errObjectRequired, kSrc, QStringLiteral("Object required"));
  std::optional<double> noted;
  if (m_inputType == itResultset && (m_rs->isBOF() || m_rs->isEOF() || m_flg->bookmark(row) != m_rs->Bookmark())) {
    if (!m_rs->isBOF() && !m_rs->isEOF()) noted = m_rs->Bookmark();
    m_rs->setBookmark(RowToBookMark(row));
  }
  struct BackTo {
    db::Recordset* rs;
    std::optional<double> b;
    ~BackTo() {
      if (!b) return;
      try {
        rs->setBookmark(*b);
      } catch (const std::exception& e) {
        qCWarning(lcGrid) << "moving back after ValueMatrix:" << vb::describe(e);
      }
    }
  } back{m_rs.get(), noted};
  // If WriteCell declines, nothing is saved.
  if (!WriteCell(row, c->ColumnIndex())) return;
  m_rs->Update();
  // After Update, a record still modified is sent at once unless batch saving is on. A record
  // still modified after UpdateBatch raises. With batch saving, the pending flag stays set.
  if (m_rs->Status() == db::adRecUnmodified) {
    m_pending = false;
  } else if (!m_enableBatchSave) {
    m_rs->UpdateBatch(db::adAffectCurrent);
    if (m_rs->Status() != db::adRecUnmodified)
      vb::raise(kGridError, QStringLiteral("FlgEdit.ValueMatrix"),
                QStringLiteral("Data nelze uložit - byla změněna jiným uživatelem."));
    m_pending = false;
  }
}

}  // namespace tamb
