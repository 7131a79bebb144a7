// Costs that follow the data, measured through the host as a script meets them:
//
// - Range operations of kwMarquillFrame (-delete, then undo putting the frames back; and
//   -clear) on a layer of 1,000 frames, over highlighted ranges from 1,000 frames wide to
//   the whole int line. The time per run should stay flat in the width: only the frames the
//   layer holds are visited.
// - Adding layers with default names (kwMarquillLayer -add without a name): N layers in a
//   fresh scene. Each name is found from an index of the names in use, so the total grows
//   as N log N rather than with the cube of N.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include <maya/MGlobal.h>
#include <maya/MString.h>

#include "core/messages.h"
#include "core/session.h"

namespace {

bool Run(const std::string& mel, bool undoable = true) {
  return MGlobal::executeCommand(MString(mel.c_str()), false, undoable) == MS::kSuccess;
}

bool LoadPlugin() {
  static const bool loaded = Run(std::string("loadPlugin \"") + MQ_PLUGIN_DIR + "/marquill2.so\"", false);
  return loaded;
}

// A new scene with the node, one layer on persp and `frames` frames from 0 on.
bool FreshScene(int frames) {
  return LoadPlugin() && Run("file -f -new", false) && Run("kwMarquillNode") && Run("kwMarquillLayer -add persp") &&
         Run("timeControl -e -rangeArray 0 " + std::to_string(frames) + " $gPlayBackSlider") &&
         Run("kwMarquillFrame -insert persp") && Run("flushUndo", false);
}

// Highlights [centre - width / 2, centre + width / 2) around the layer's frames (0..999),
// kept inside the int line.
bool HighlightWidth(std::int64_t width) {
  const std::int64_t first = INT32_MIN, past = std::int64_t{INT32_MAX} + 1;
  const std::int64_t start = std::max(first, 500 - width / 2);
  const std::int64_t end = std::min(past, start + width);
  return Run("timeControl -e -rangeArray " + std::to_string(start) + " " + std::to_string(end) +
             " $gPlayBackSlider", false);
}

void RangeOperation(benchmark::State& state, const char* line) {
  constexpr int kFrames = 1000;
  if (!FreshScene(kFrames) || !HighlightWidth(state.range(0))) {
    state.SkipWithError("scene set-up failed");
    return;
  }
  for (auto _ : state) {
    if (!Run(line) || !Run("undo", false)) {
      state.SkipWithError("the operation failed");
      return;
    }
  }
  state.counters["frames"] = kFrames;
  state.counters["width"] = static_cast<double>(state.range(0));
}

void BM_DeleteThenUndo(benchmark::State& state) { RangeOperation(state, "kwMarquillFrame -delete persp"); }
void BM_ClearThenUndo(benchmark::State& state) { RangeOperation(state, "kwMarquillFrame -clear persp"); }

void Widths(benchmark::internal::Benchmark* b) {
  for (std::int64_t width : {std::int64_t{1000}, std::int64_t{100000}, std::int64_t{10000000},
                             std::int64_t{1000000000}, std::int64_t{1} << 32})
    b->Arg(width);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DeleteThenUndo)->Apply(Widths);
BENCHMARK(BM_ClearThenUndo)->Apply(Widths);

// N default-named layers on one camera, undo recording off (as a script building a scene
// with `undoInfo -state off` runs).
void BM_DefaultNamedLayers(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const bool ready = LoadPlugin() && Run("file -f -new", false) && Run("kwMarquillNode", false) &&
                       Run("undoInfo -state off", false);
    state.ResumeTiming();
    if (!ready) {
      state.SkipWithError("scene set-up failed");
      return;
    }
    for (int i = 0; i < count; ++i) {
      if (!Run("kwMarquillLayer -add persp", false)) {
        state.SkipWithError("adding a layer failed");
        return;
      }
    }
    state.PauseTiming();
    Run("undoInfo -state on", false);
    state.ResumeTiming();
  }
  state.counters["layers"] = count;
}

BENCHMARK(BM_DefaultNamedLayers)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The host's echo of every undo would bury the figures: a session that keeps quiet.
class QuietSink : public mqhost::MessageSink {
 public:
  void write(mqhost::MessageKind, const std::string&) override {}
};

int main(int argc, char** argv) {
  std::string dir = (std::filesystem::temp_directory_path() / "mqbench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return 1;
  QuietSink sink;
  mqhost::SessionOptions options;
  options.batch = true;
  options.prefsDir = dir;
  options.sink = &sink;

  {
    mqhost::Session session(options);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return 0;
}
