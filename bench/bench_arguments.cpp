/*
 * Reads a benchmark program's command line. Help is looked for before Google Benchmark sees argv,
 * so -h or --help prints this program's usage and Google Benchmark's options and ends with 0.
 * Anything Initialize leaves behind is named as unknown, and the status is 2.
 */
#include "bench/bench_arguments.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace bench {

namespace {

void printUsage(std::FILE* to, const std::string& program) {
  std::fprintf(to, "usage: %s [--benchmark_filter=REGEX] [--benchmark_format=console|json|csv] [...]\n",
               program.c_str());
  std::fprintf(to, "    runs the benchmarks and reports nanoseconds per frame; the options are Google Benchmark's:\n");
}

}  // namespace

std::optional<int> readBenchmarkArguments(int& argc, char** argv) {
  const std::string program = std::filesystem::path(argc > 0 ? argv[0] : "bench").filename().string();
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      printUsage(stdout, program);
      benchmark::PrintDefaultHelp();
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  // Initialize removes the options it recognizes and lowers argc, so argc of 1 means every option
  // was understood.
  if (argc <= 1) return std::nullopt;
  for (int i = 1; i < argc; ++i) std::fprintf(stderr, "%s: unknown option %s\n", program.c_str(), argv[i]);
  printUsage(stderr, program);
  return 2;
}

}  // namespace bench
