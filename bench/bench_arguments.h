// The command line of our Google Benchmark programs, on the rules of every tool here: -h or --help
// prints the usage and does nothing else, and an option that neither the program nor Google
// Benchmark knows is named and ends the program with status 2.
#pragma once

#include <optional>

namespace bench {

// Takes Google Benchmark's options out of argv (benchmark::Initialize). Nothing when the benchmarks
// are to run; otherwise the exit status to end with, after the usage or the refusal is printed.
std::optional<int> readBenchmarkArguments(int& argc, char** argv);

}  // namespace bench
