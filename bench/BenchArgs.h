#pragma once
// The benchmarks' command line: pairs interleaved at random and repeated five times unless the
// command line names its own repetitions.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

inline void InitializeInterleaved(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static std::string interleave = "--benchmark_enable_random_interleaving=true";
  static std::string repetitions = "--benchmark_repetitions=5";
  bool hasRepetitions = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0) hasRepetitions = true;
  args.push_back(interleave.data());
  if (!hasRepetitions) args.push_back(repetitions.data());
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
}

}  // namespace bench
