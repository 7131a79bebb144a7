// Long shots: peak memory under the decoded-canvas budget, and playback speed.
//
// BM_PeakMemory runs each case in a fresh process (this program again, with --child), so
// that its peak resident size (VmHWM) is its own. Each row prints
//   budget_MiB    the "decodedCanvasBudgetMB" preference of the run (0: no limit)
//   peak_MiB      the process's peak resident size
//   base_MiB      the resident size of the same process before the shot was made or opened
//   file_MiB      the size of the shot's scene file
//   bound_MiB     file + budget + 64 MiB, the most the peak may be (no bound without a budget)
// Cases (arg 0, arg 1 = budget):
//   draw300      300 frames drawn one after the other on one layer, three pencil strokes a
//                frame, each through the draw gate and the stroke command as the draw tool
//                does, the composite brought up to date after each as a view would
//                (save_peak_MiB: the peak once the shot is saved, for its file size;
//                save_s: the time that save took; after_save_MiB: the resident size once
//                it is done, which what the save's threads leave behind would raise)
//   scrub2000    a 2000-frame, 3-layer shot (made beforehand by another child) opened and
//                scrubbed frame by frame, composed at every frame (without a budget only
//                the first 300 frames: every frame shown would stay decoded)
//
// BM_Playback: 10 layers of 120 drawn frames (held compressed, as opened from a file),
// ghosting on, the host's time slider playing (play -forward true); each playback step as
// the timer makes it, then the persp view drawn at 1280 x 720 (the host's other views,
// which show no drawing, held from redrawing), for 120 frames. fps is printed next to the scene's rate (target: fps at least
// twice the rate). arg 0: ghosts hidden during playback (the default preference); arg 1:
// ghosts shown during playback.
#include "core/session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QPainter>

#include <benchmark/benchmark.h>

#include <maya/MGlobal.h>
#include <maya/MString.h>
#include <maya/MTime.h>

#include "core/host_interface.h"
#include "model/layer_manager.h"
#include "prefs/preferences.h"
#include "ui/ui.h"
#include "ui/view.h"
#include "viewport/base_node.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
const QString kCam = QStringLiteral("persp");

bool Run(const std::string& mel) {
  return MGlobal::executeCommand(MString(mel.c_str()), false, false) == MS::kSuccess;
}

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}

std::string TempDir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/mq-bench-long-XXXXXX";
    return std::string(::mkdtemp(tmpl) ? tmpl : "/tmp");
  }();
  return dir;
}

struct HostSession {
  std::string prefs;
  std::unique_ptr<mqhost::Session> session;
  explicit HostSession(bool ui) {
    char tmpl[] = "/tmp/mq-bench-prefs-XXXXXX";
    prefs = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    mqhost::SessionOptions o;
    o.batch = !ui;
    o.offscreen = ui;
    o.prefsDir = prefs;
    session = std::make_unique<mqhost::Session>(o);
  }
  ~HostSession() {
    session.reset();
    std::error_code ignored;
    std::filesystem::remove_all(prefs, ignored);
  }
};

bool LoadPlugin() { return Run(std::string("loadPlugin \"") + MQ_PLUGIN_DIR + "/marquill2.so\""); }

// A sketch frame: a few strokes, different for every seed.
QImage Sketch(int seed) {
  QImage image = mq::NewCanvas();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int k = 0; k < 4; ++k) {
    const int x = 60 + (seed * 137 + k * 251) % 800, y = 60 + (seed * 89 + k * 397) % 800;
    painter.setPen(QPen(QColor(40 * seed % 255, 60 + 40 * k, 200, 230), 3 + k));
    painter.drawLine(x, y, x + 90 - 30 * k, y + 120 - 50 * k);
  }
  return image;
}

// Layers of drawn frames put straight into the master node's model, held compressed as
// a scene file's frames are.
bool MakeShot(int layers, int frames) {
  if (!LoadPlugin() || !Run("file -f -new") || !Run("kwMarquillNode")) return false;
  for (int i = 0; i < layers; ++i)
    if (!Run("kwMarquillLayer -add persp")) return false;
  mq::BaseNode* node = mq::findMasterNode();
  std::shared_ptr<mq::LayerManager> m = node ? node->layerManager() : nullptr;
  if (!m) return false;
  for (int i = 0; i < layers; ++i) {
    mq::Layer* layer = m->LayerAt(kCam, i);
    // Fifty drawings a layer, taken in turn: the file still holds every frame's own bytes.
    std::vector<QByteArray> pngs;
    for (int k = 0; k < 50; ++k) {
      mq::Frame f(MTime(1, MTime::uiUnit()), Sketch(i * 50 + k));
      pngs.push_back(f.Png());
    }
    for (int f = 1; f <= frames; ++f)
      layer->InsertFrame(std::make_unique<mq::Frame>(
          mq::Frame::FromPng(MTime(f, MTime::uiUnit()), pngs[size_t(f % 50)])));
  }
  node->markDirty();
  return true;
}

// ---- Children ----------------------------------------------------------------------------

int ChildDraw(const std::string& path, int budget) {
  HostSession host(false);
  if (!LoadPlugin() || !Run("file -f -new") || !Run("kwMarquillNode") || !Run("kwMarquillLayer -add persp")) return 2;
  mq::prefs().decodedCanvasBudgetMB = budget;
  mq::prefs().activeTool = mq::Pencil;
  const long base = StatusKb("VmRSS:");
  for (int f = 1; f <= 300; ++f) {
    if (!Run("currentTime " + std::to_string(f))) return 3;
    for (int s = 0; s < 3; ++s) {
      mq::BaseNode* node = mq::findMasterNode();
      int addedLayer = -1;
      bool addedFrame = false;
      if (!node || !node->checkCanDraw(kCam, addedLayer, addedFrame)) return 4;
      mq::Stroke* stroke = node->beginStroke(kCam, false);
      if (!stroke) return 5;
      stroke->kind = mq::Pencil;
      const QPoint from(80 + (f * 37 + s * 300) % 850, 80 + (f * 53 + s * 211) % 850);
      for (int i = 0; i <= 12; ++i) {
        auto* p = new mq::StrokePoint;
        p->width = 4;
        p->pos = from + QPoint(8 * i, 5 * i);
        stroke->points.append(p);
      }
      if (!Run(std::string("kwMarquillStroke") + (addedFrame ? " -fa" : "") + " persp")) return 6;
      node->layerManager()->Compose(kCam);
    }
  }
  // The peak of drawing; the save that follows (for the file's size) encodes on every
  // core and has a peak of its own, printed after it.
  const long drawing = StatusKb("VmHWM:");
  if (!Run("file -rename \"" + path + "\"")) return 7;
  const auto start = Clock::now();
  if (!Run("file -save -type \"mayaBinary\"")) return 7;
  const long long saveUs =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  std::printf("RESULT %ld %ld %lld %ld %lld %ld\n", drawing, base,
              static_cast<long long>(std::filesystem::file_size(path)), StatusKb("VmHWM:"), saveUs,
              StatusKb("VmRSS:"));
  return 0;
}

int ChildMake(const std::string& path) {
  HostSession host(false);
  if (!MakeShot(3, 2000)) return 2;
  if (!Run("file -rename \"" + path + "\"") || !Run("file -save -type \"mayaBinary\"")) return 3;
  return 0;
}

int ChildScrub(const std::string& path, int budget, int frames) {
  HostSession host(false);
  if (!LoadPlugin()) return 2;
  mq::prefs().decodedCanvasBudgetMB = budget;
  const long base = StatusKb("VmRSS:");
  if (!Run("file -force -open \"" + path + "\"")) return 3;
  for (int f = 1; f <= frames; ++f) {
    if (!Run("currentTime " + std::to_string(f))) return 4;
    mq::BaseNode* node = mq::findMasterNode();
    if (!node || !node->layerManager() || !node->layerManager()->Compose(kCam)) return 5;
  }
  std::printf("RESULT %ld %ld %lld %ld\n", StatusKb("VmHWM:"), base,
              static_cast<long long>(std::filesystem::file_size(path)), StatusKb("VmHWM:"));
  return 0;
}

// ---- Benchmarks --------------------------------------------------------------------------

std::string Self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// Runs this program with `args`; the numbers of its RESULT line, or none.
std::vector<long long> Child(const std::vector<std::string>& args) {
  const std::string out = TempDir() + "/child.out";
  std::vector<std::string> all = {Self(), "--child"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("RESULT ", 0) == 0) {
      std::istringstream fields(line.substr(7));
      std::vector<long long> values;
      long long v = 0;
      while (fields >> v) values.push_back(v);
      return values;
    }
  return {};
}

const std::string& ShotFile() {
  static const std::string path = [] {
    const std::string p = TempDir() + "/shot2000.mb";
    Child({"make", p});  // prints no result: the file is what it makes
    return std::filesystem::exists(p) ? p : std::string();
  }();
  return path;
}

void BM_PeakMemory(benchmark::State& state) {
  const bool scrub = state.range(0) == 1;
  const int budget = static_cast<int>(state.range(1));
  std::vector<long long> r;
  for (auto _ : state) {
    if (scrub) {
      if (ShotFile().empty()) {
        state.SkipWithError("making the 2000-frame shot failed");
        return;
      }
      // Without a limit every frame shown stays decoded: 300 frames show the trend (the
      // whole shot would need some 24 GB).
      r = Child({"scrub", ShotFile(), std::to_string(budget), budget > 0 ? "2000" : "300"});
    } else {
      r = Child({"draw", TempDir() + "/draw300.mb", std::to_string(budget)});
    }
  }
  if (r.size() != (scrub ? 4u : 6u)) {
    state.SkipWithError("the child failed");
    return;
  }
  const double peak = r[0] / 1024.0, base = r[1] / 1024.0, file = r[2] / 1048576.0;
  state.counters["budget_MiB"] = budget;
  state.counters["peak_MiB"] = peak;
  state.counters["base_MiB"] = base;
  state.counters["file_MiB"] = file;
  state.counters["bound_MiB"] = budget > 0 ? file + budget + 64 : 0;
  if (!scrub) {
    state.counters["save_peak_MiB"] = r[3] / 1024.0;
    state.counters["save_s"] = r[4] / 1e6;
    state.counters["after_save_MiB"] = r[5] / 1024.0;
  }
}
BENCHMARK(BM_PeakMemory)
    ->ArgNames({"scrub", "budget"})
    ->Args({0, 0})
    ->Args({0, 512})
    ->Args({0, 128})
    ->Args({1, 0})
    ->Args({1, 512})
    ->Args({1, 128})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_Playback(benchmark::State& state) {
  HostSession host(true);
  mq::prefs() = mq::Preferences();
  mq::prefs().ghostPrev = mq::prefs().ghostNext = true;
  mq::prefs().disableGhostingDuringPlayback = state.range(0) == 0;
  if (!MakeShot(10, 120) || !Run("playbackOptions -min 1 -max 120 -loop continuous") || !Run("currentTime 1")) {
    state.SkipWithError("scene set-up failed");
    return;
  }
  mqhost::ui::View* view = nullptr;
  for (const auto& v : host.session->ui()->views())
    if (v->cameraName() == "persp") view = v.get();
  if (!view) {
    state.SkipWithError("no persp view");
    return;
  }
  const double rate = MTime(1.0, MTime::kSeconds).as(MTime::uiUnit());
  double fps = 0;
  for (auto _ : state) {
    Run("play -forward true");
    // The one view measured: the host's other views (which show no drawing here) are
    // not redrawn at each step.
    mqhost::ui::Ui::HoldRedraws onlyThisView(*host.session->ui());
    const auto start = Clock::now();
    for (int i = 0; i < 120; ++i) {
      host.session->time().step();
      benchmark::DoNotOptimize(view->renderAt(1280, 720, false));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Run("play -state off");
    fps = 120 / seconds;
  }
  state.counters["fps"] = fps;
  state.counters["scene_fps"] = rate;
  state.counters["x_rate"] = fps / rate;
  mq::prefs() = mq::Preferences();
}
BENCHMARK(BM_Playback)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
    const std::string what = argv[2];
    if (what == "draw" && argc == 5) return ChildDraw(argv[3], std::atoi(argv[4]));
    if (what == "make" && argc == 4) return ChildMake(argv[3]);
    if (what == "scrub" && argc == 6) return ChildScrub(argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(TempDir(), ignored);
  return 0;
}
