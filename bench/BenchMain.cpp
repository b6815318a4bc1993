// Entry point of cv9-bench; the cases live in the subfolders.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
