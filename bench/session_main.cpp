// main() for benchmarks whose code asks the host about time, playback or its renderer:
// every benchmark runs inside one batch host session.
#include <benchmark/benchmark.h>

#include "bench_session.h"

int main(int argc, char** argv) {
  BenchSession session;
  if (!session.ok()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
