#pragma once
// The grid's row order for one column: which comparison a column sorts by, and the stable
// order of a column's cell texts under it (used by FlgEdit; open for measuring).

#include "controls/grid/FlgEColumn.h"

#include <QCollator>
#include <QString>
#include <vector>

namespace tamb::flgsort {

enum class Method { None, Text, Number, Compare };

// Czech order without regard to case.
QCollator czechCollator();
Method methodFor(const FlgEColumn& c);
// The new order of the rows: element i is the index (from 0) of the text that goes i-th.
std::vector<int> order(const std::vector<QString>& texts, Method method, int ftyp, bool descend);

// What a date or number cell sorts by: group 0 holds the cells without a readable value
// (before all values ascending, after them descending), group 1 the values.
struct Key {
  int group;
  double value;
};
// The key of a cell's text in a date (etDate) or number column (an empty number is zero).
Key keyOf(const QString& text, int ftyp);
// The stable order of cells by their keys, as order() sorts dates and numbers.
std::vector<int> orderKeys(const std::vector<Key>& keys, bool descend);

// How many threads a long column is read and sorted in: at most 4 and no more than the
// processors by default; 1 keeps the whole sort in the calling thread. 0 restores the default.
void setThreads(int n);
int threads();

}  // namespace tamb::flgsort
