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

}  // namespace tamb::flgsort
