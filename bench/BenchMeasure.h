#pragma once
// What the benchmarks count besides wall time: the processor time of the whole process
// (every thread, so that work handed to helper threads is not hidden), and the memory the
// allocator has handed out, chunks it mapped on their own included (large blocks such as a
// recordset's row table live there, not in the heap's arena).

#include <malloc.h>
#include <sys/resource.h>

#include <cstddef>

namespace bench {

// User plus system time of every thread of the process, in seconds.
inline double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Page faults of the process so far that needed no disk (first touches of fresh memory).
inline long minorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// Bytes in use: the heap's allocated blocks plus the separately mapped chunks.
inline size_t heapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

}  // namespace bench
