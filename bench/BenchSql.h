#pragma once
// Statements the benchmarks run on their data files outside the gateway (setting up rows,
// the bare side's own statements).

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

// Runs sql; a failure is written to standard error and the run goes on.
inline bool exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
  std::fprintf(stderr, "%s: %s\n", sql, err ? err : "?");
  sqlite3_free(err);
  return false;
}

// Runs sql; a failure is written to standard error and ends the run (its figures would be
// of other work).
inline void mustExec(sqlite3* db, const char* sql) {
  if (!exec(db, sql)) std::abort();
}
inline void mustExec(sqlite3* db, const std::string& sql) { mustExec(db, sql.c_str()); }

}  // namespace bench
