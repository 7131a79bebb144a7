// main() for benchmarks whose code asks the host about time, playback or its renderer:
// every benchmark runs inside one host session, batch unless MQ_BENCH_WITH_UI is defined
// true (an offscreen user interface, for benchmarks that need a view to draw).
#include <benchmark/benchmark.h>

#include "bench_session.h"

#ifndef MQ_BENCH_WITH_UI
#define MQ_BENCH_WITH_UI false
#endif

int main(int argc, char** argv) {
  BenchSession session(MQ_BENCH_WITH_UI);
  if (!session.ok()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
