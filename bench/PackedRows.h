#pragma once
// Rows as a lean program holds them, the bare side of the benchmarks: one block per row, a
// table of the values' offsets (UINT32_MAX for Null) and then the values as SQLite hands them
// out, each a type byte and its bytes (numbers 8 bytes, texts their UTF-8 bytes).

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct PackedRows {
  std::vector<std::string> rows;
  int columns = 0;

  // Steps the statement to its end, packing every row; returns the values' own size (text
  // bytes plus 8 per number).
  size_t read(sqlite3_stmt* st) {
    bool more = false;
    return read(st, SIZE_MAX, more);
  }

  // The same for at most limit rows (appended to those held); more tells whether the
  // statement may have further rows.
  size_t read(sqlite3_stmt* st, size_t limit, bool& more) {
    columns = sqlite3_column_count(st);
    more = false;
    const size_t table = size_t(columns + 1) * 4;
    size_t bytes = 0;
    std::string row;
    for (size_t n = 0;; ++n) {
      if (n == limit) {
        more = true;
        break;
      }
      if (sqlite3_step(st) != SQLITE_ROW) break;
      row.assign(table, '\0');
      for (int c = 0; c < columns; ++c) {
        const int type = sqlite3_column_type(st, c);
        uint32_t at = type == SQLITE_NULL ? UINT32_MAX : uint32_t(row.size());
        std::memcpy(row.data() + size_t(c) * 4, &at, 4);
        if (type == SQLITE_NULL) continue;
        row.push_back(char(type));
        if (type == SQLITE_INTEGER) {
          const int64_t v = sqlite3_column_int64(st, c);
          row.append(reinterpret_cast<const char*>(&v), 8);
          bytes += 8;
        } else if (type == SQLITE_FLOAT) {
          const double v = sqlite3_column_double(st, c);
          row.append(reinterpret_cast<const char*>(&v), 8);
          bytes += 8;
        } else {
          const int len = sqlite3_column_bytes(st, c);
          row.append(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), size_t(len));
          bytes += size_t(len);
        }
      }
      const uint32_t end = uint32_t(row.size());
      std::memcpy(row.data() + size_t(columns) * 4, &end, 4);
      rows.push_back(row);
    }
    return bytes;
  }

  // One value's bytes (after its type byte) and type; false for Null.
  bool value(size_t r, int c, std::string_view& out, int* type = nullptr) const {
    const std::string& row = rows[r];
    uint32_t from = 0, to = 0;
    std::memcpy(&from, row.data() + size_t(c) * 4, 4);
    if (from == UINT32_MAX) return false;
    for (int next = c + 1;; ++next) {
      std::memcpy(&to, row.data() + size_t(next) * 4, 4);
      if (to != UINT32_MAX) break;
    }
    if (type) *type = row[from];
    out = std::string_view(row.data() + from + 1, to - from - 1);
    return true;
  }
};

}  // namespace bench
