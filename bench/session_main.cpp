// main() for benchmarks whose code asks the host about time, playback or its renderer:
// every benchmark runs inside one batch host session with a throwaway preferences folder.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "core/session.h"

int main(int argc, char** argv) {
  std::string dir = (std::filesystem::temp_directory_path() / "mqbench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return 1;
  mqhost::SessionOptions options;
  options.batch = true;
  options.prefsDir = dir;
  auto session = std::make_unique<mqhost::Session>(options);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  session.reset();
  std::filesystem::remove_all(dir);
  return 0;
}
