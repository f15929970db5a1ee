// FlgEdit: sorting the display rows by one column (the recordset is not touched).
//
// Texts sort in Czech order without regard to case, plain numbers by value, dates and
// formatted numbers by the value their text reads as. Every sort is a stable sort over
// precomputed keys that form a strict weak ordering: empty or unreadable dates and
// unreadable numbers make one group before all values (after them descending); an empty
// number counts as zero.

#include "Moduly/Library/SysLib.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEdit.h"
#include "controls/grid/FlgEditInternal.h"
#include "controls/grid/FlgSort.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Hourglass.h"
#include "platform/vbrt/Runtime.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <numeric>
#include <optional>
#include <thread>

namespace tamb {

namespace flgsort {

QCollator czechCollator() {
  // Opening a collator is costly: one per thread, made once.
  thread_local const QCollator made = [] {
    QCollator c{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(false);
    c.compare(QStringLiteral("a"), QStringLiteral("b"));  // initialised here, not in the first sort
    return c;
  }();
  return made;
}

Method methodFor(const FlgEColumn& c) {
  switch (c.Ftyp()) {
    case etEnum:
    case etAlfanum:
    case etBool:
      return Method::Text;
    case etDate:
      return Method::Compare;
    case etNum:
      return vb::Trim(c.FormatStr()).isEmpty() ? Method::Number : Method::Compare;
    default:
      return Method::None;
  }
}

std::vector<int> order(const std::vector<QString>& texts, Method method, int ftyp, bool descend) {
  const int n = static_cast<int>(texts.size());
  if (method == Method::Text) {
    std::vector<int> idx(n);
    std::iota(idx.begin(), idx.end(), 0);
    // A stable merge sort by the collator's comparison: the parts are sorted in a few
    // threads (each with its own collator) and merged in order, equal texts keeping theirs.
    // The texts compared: a leading space does not count.
    auto keyAt = [&](int i) {
      QStringView k(texts[i]);
      while (k.startsWith(u' ')) k = k.mid(1);
      return k;
    };
    // Each part copies its texts one after another into one buffer and sorts views of
    // them with their row numbers: the texts lie close together in the order they are
    // compared, and moving an item moves no text.
    struct Item {
      qsizetype from;
      qsizetype size;
      int index;
    };
    auto sortPart = [&](int from, int to) {
      const QCollator coll = czechCollator();
      qsizetype total = 0;
      for (int i = from; i < to; ++i) total += keyAt(i).size();
      std::vector<QChar> buffer;
      buffer.reserve(static_cast<size_t>(total));
      std::vector<Item> part;
      part.reserve(to - from);
      for (int i = from; i < to; ++i) {
        const QStringView k = keyAt(i);
        part.push_back(Item{static_cast<qsizetype>(buffer.size()), k.size(), i});
        buffer.insert(buffer.end(), k.begin(), k.end());
      }
      const QChar* base = buffer.data();
      auto view = [base](const Item& x) { return QStringView(base + x.from, x.size); };
      if (descend)
        std::stable_sort(part.begin(), part.end(),
                         [&](const Item& a, const Item& b) { return coll.compare(view(b), view(a)) < 0; });
      else
        std::stable_sort(part.begin(), part.end(),
                         [&](const Item& a, const Item& b) { return coll.compare(view(a), view(b)) < 0; });
      for (int i = from; i < to; ++i) idx[i] = part[i - from].index;
    };
    const int parts = n < 4000 ? 1 : threads();
    if (parts == 1) {
      sortPart(0, n);
      return idx;
    }
    std::vector<int> bounds;
    for (int t = 0; t <= parts; ++t) bounds.push_back(static_cast<int>(static_cast<long long>(n) * t / parts));
    {
      std::vector<std::thread> pool;
      for (int t = 0; t < parts; ++t) pool.emplace_back(sortPart, bounds[t], bounds[t + 1]);
      for (auto& th : pool) th.join();
    }
    const QCollator coll = czechCollator();
    auto less = [&](int a, int b) { return coll.compare(keyAt(a), keyAt(b)) < 0; };
    auto more = [&](int a, int b) { return coll.compare(keyAt(b), keyAt(a)) < 0; };
    for (int width = 1; width < parts; width *= 2) {
      for (int t = 0; t + width < parts; t += 2 * width) {
        const int from = bounds[t], mid = bounds[t + width], to = bounds[std::min(t + 2 * width, parts)];
        if (descend)
          std::inplace_merge(idx.begin() + from, idx.begin() + mid, idx.begin() + to, more);
        else
          std::inplace_merge(idx.begin() + from, idx.begin() + mid, idx.begin() + to, less);
      }
    }
    return idx;
  }
  std::vector<Key> keys(n);
  for (int i = 0; i < n; ++i) keys[i] = keyOf(texts[i], ftyp);
  return orderKeys(keys, descend);
}

Key keyOf(const QString& text, int ftyp) {
  const QString t = vb::Trim(text);
  if (ftyp == etDate) {
    double serial = 0;
    if (!t.isEmpty() && vb::ParseLocaleDate(t, serial)) return Key{1, serial};
    return Key{0, 0};
  }
  double v = 0;
  if (t.isEmpty()) return Key{1, 0};
  if (vb::ParseLocaleNumber(t, v)) return Key{1, v};
  return Key{0, 0};
}

std::vector<int> orderKeys(const std::vector<Key>& keys, bool descend) {
  // The keys are sorted together with their row numbers (no look-ups while comparing).
  struct Item {
    double value;
    int group;
    int index;
  };
  const int n = static_cast<int>(keys.size());
  std::vector<Item> items(n);
  for (int i = 0; i < n; ++i) items[i] = Item{keys[i].value, keys[i].group, i};
  auto less = [](const Item& x, const Item& y) { return x.group != y.group ? x.group < y.group : x.value < y.value; };
  if (descend)
    std::stable_sort(items.begin(), items.end(), [&](const Item& x, const Item& y) { return less(y, x); });
  else
    std::stable_sort(items.begin(), items.end(), less);
  std::vector<int> idx(n);
  for (int i = 0; i < n; ++i) idx[i] = items[i].index;
  return idx;
}

namespace {
std::atomic<int> chosenThreads{0};
}

void setThreads(int n) { chosenThreads = std::max(n, 0); }

int threads() {
  const int chosen = chosenThreads;
  if (chosen > 0) return chosen;
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
}

}  // namespace flgsort

bool FlgEdit::sortRows(FlgEColumn* c, bool descend) {
  const flgsort::Method method = flgsort::methodFor(*c);
  if (method == flgsort::Method::None) return false;
  m_sortCol = c->ColumnIndex();
  m_sortType = c->Ftyp();
  const int n = m_flg->rows() - 1;
  if (n < 2) return true;
  // Dates sort by the stored values (each read as its cell shows it); anything else by
  // the cells' texts.
  std::vector<int> order;
  if (method == flgsort::Method::Compare && m_sortType == etDate)
    order = flgsort::orderKeys(columnDateKeys(m_sortCol), descend);
  else
    order = flgsort::order(columnTexts(m_sortCol), method, m_sortType, descend);
  FlgReadyGuard ready(this);
  m_flg->reorderRows(order);
  return true;
}

void FlgEdit::Sort(const vb::Variant& vColumn, bool Descend) {
  RedrawGuard redraw(m_flg);
  const int oldCol = m_flg->col();
  FlgEColumn* c = m_cols->Item(vColumn);
  // The row is saved before the rows move; a row that cannot be saved is not sorted away.
  if (Editing() && !GoToCell(m_flg->row(), m_flg->col())) return;
  if (!UpdateRow()) return;
  if (c->ColumnIndex() != m_flg->col()) m_flg->setCol(c->ColumnIndex());
  const bool resultset = m_inputType == itResultset;
  const int row = m_flg->row();
  const double key = resultset ? m_flg->bookmark(row) : 0;
  if (!resultset && row >= 1) m_flg->setTextMatrix(row, 0, QStringLiteral("X"));
  const int distance = row - m_flg->topRow();
  const bool sorted = sortRows(c, Descend);
  if (sorted) {
    bool d = Descend;
    emit Sorted(c, &d);
  }
  int found = -1;
  for (int r = 1; r < m_flg->rows() && found < 0; ++r) {
    if (resultset ? m_flg->bookmark(r) == key : m_flg->textMatrix(r, 0) == QStringLiteral("X")) found = r;
  }
  if (!resultset && found > 0) m_flg->clearCellText(found, 0);
  if (found > 0 && found != row)
    GoToCell(found, m_flg->col());
  else if (row >= 1)
    PositionToRow(row, m_flg->col());  // the same row number: grid and recordset on one record again
  m_flg->setTopRow(std::max(m_flg->row() - distance, 1));
  if (oldCol != m_flg->col()) GoToCell(m_flg->row(), oldCol);
}

void FlgEdit::headerSort(FlgEColumn* c) {
  const flgsort::Method method = flgsort::methodFor(*c);
  if (method == flgsort::Method::None) return;
  // The current row is saved first: a row that cannot be saved keeps the order as it is.
  if (Editing() && !GoToCell(m_flg->row(), m_flg->col())) return;
  if (!UpdateRow()) return;
  const bool descend = c->Ftyp() == etEnum ? false : !c->SortAscending();
  {
    std::optional<ui::Hourglass> hourglass;
    if (method == flgsort::Method::Compare) hourglass.emplace();
    RedrawGuard redraw(m_flg);
    sortRows(c, descend);
  }
  GoToCell(0, c->ColumnIndex());
  bool d = descend;
  emit Sorted(c, &d);
}

}  // namespace tamb
