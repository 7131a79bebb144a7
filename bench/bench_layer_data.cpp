// Saving and opening the layer data of a scene of 500 sparse frames, in both saved forms,
// next to the plain sequential Qt way (QImage::save / QImage::loadFromData per frame) in
// the same run. Prints the single-thread speed-up (targets: 4x for saving, 1.5x for
// opening), the scaling over the worker threads (target: at least 0.7 x threads) and the
// peak memory while opening the byte form from a file (target: the file size plus a few
// frames per worker thread; checking a PNG inflates it through a window of a few hundred
// KiB and makes no canvas).
//
// The figures cover the data format's side only: saving writes into a stream that counts
// the bytes and drops them, opening reads from a string stream (the memory figure reads a
// real file), and the token form's argument list is built by the benchmark as the host's
// scene reader would, outside the timing.
#include <cstdio>
#include <unistd.h>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <maya/MArgList.h>

#include "bench_session.h"
#include "data/base_node_layer_data.h"
#include "data/layer_data_codec.h"
#include "mel/lexer.h"
#include "model/frame.h"
#include "model/layer.h"
#include "model/layer_manager.h"

namespace {

constexpr int kCameras = 2;
constexpr int kLayersPerCamera = 5;
constexpr int kFramesPerLayer = 50;  // 2 x 5 x 50 = 500 frames
constexpr int kDrawings = 60;        // distinct drawings, shared so the scene fits in memory

// A sparse drawing: a handful of soft strokes in one or two colours over transparency.
QImage Drawing(int seed) {
  QImage image = mq::NewCanvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const int strokes = 3 + seed % 12;
  for (int i = 0; i < strokes; ++i) {
    QPen pen(QColor::fromHsv((seed * 31 + (i % 2) * 120) % 360, 200, 230, 255), 2 + (i + seed) % 9);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    QPainterPath path(QPointF((seed * 53 + i * 97) % 900 + 50, (seed * 29 + i * 61) % 900 + 50));
    path.cubicTo((seed * 17 + i * 41) % 1024, (seed * 7 + i * 83) % 1024,
                 (seed * 71 + i * 13) % 1024, (seed * 37 + i * 19) % 1024,
                 (seed * 11 + i * 151) % 1024, (seed * 43 + i * 101) % 1024);
    p.drawPath(path);
  }
  return image;
}

const std::vector<QImage>& Drawings() {
  static const std::vector<QImage> drawings = [] {
    std::vector<QImage> out;
    for (int i = 0; i < kDrawings; ++i) out.push_back(Drawing(i));
    return out;
  }();
  return drawings;
}

// The scene as an animator leaves it: every frame drawn, decoded, not yet encoded.
mq::BaseNodeLayerData& Scene() {
  static mq::BaseNodeLayerData data = [] {
    mq::BaseNodeLayerData d;
    d.EnsureManager();
    int n = 0;
    for (int c = 0; c < kCameras; ++c) {
      const QString cam = c == 0 ? "persp" : "shotCam";
      for (int l = 0; l < kLayersPerCamera; ++l) {
        auto layer = std::make_unique<mq::Layer>();
        layer->SetName(QString("Layer %1").arg(l));
        for (int f = 0; f < kFramesPerLayer; ++f, ++n)
          layer->InsertFrame(std::make_unique<mq::Frame>(MTime(f * 3 - 20, MTime::kFilm),
                                                         Drawings()[n % kDrawings]));
        d.Manager()->InsertLayer(cam, -1, std::move(layer));
      }
    }
    return d;
  }();
  return data;
}

template <typename Fn>
void ForEachFrame(mq::LayerManager& m, Fn fn) {
  for (const QString& cam : m.Cameras())
    for (mq::Layer* layer : m.Layers(cam))
      for (int f = 0; f < layer->FrameCount(); ++f) fn(*layer->FrameAt(f));
}

// Drawn since the last save: the PNG bytes are gone, the pixels must be encoded again.
void TouchAllFrames() {
  ForEachFrame(*Scene().Manager(), [](mq::Frame& f) { f.EditImage(); });
}

std::string SavedBytes() {
  static const std::string bytes = [] {
    TouchAllFrames();
    std::ostringstream out;
    Scene().writeBinary(out);
    return out.str();
  }();
  return bytes;
}

std::string SavedText() {
  static const std::string text = [] {
    TouchAllFrames();
    std::ostringstream out;
    Scene().writeASCII(out);
    return out.str();
  }();
  return text;
}

MArgList Tokens(const std::string& text) {
  MArgList args;
  mqhost::mel::Lexer lexer(text);
  bool negative = false;
  for (mqhost::mel::Token t = lexer.next(); t.kind != mqhost::mel::Tok::End; t = lexer.next()) {
    if (t.kind == mqhost::mel::Tok::Minus) {
      negative = true;
      continue;
    }
    if (t.kind == mqhost::mel::Tok::Int) args.addArg(static_cast<int>(negative ? -t.ival : t.ival));
    else if (t.kind == mqhost::mel::Tok::Float) args.addArg(negative ? -t.fval : t.fval);
    else args.addArg(MString(t.text.data(), static_cast<int>(t.text.size())));
    negative = false;
  }
  return args;
}

// Where the saved bytes go: counted and dropped, so the figures are the writers' own and
// not the growth of a string stream the host may or may not use.
class CountingBuf : public std::streambuf {
 public:
  std::streamsize count = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += n;
    return n;
  }
  int overflow(int c) override {
    if (c != traits_type::eof()) ++count;
    return c == traits_type::eof() ? 0 : c;
  }
};

// ---- The plain Qt way -------------------------------------------------------------------

std::vector<QByteArray>& QtPngs() {
  static std::vector<QByteArray> pngs;
  return pngs;
}

// Saves every frame with QImage::save one after another, keeping the PNGs for the open.
void QtSave(std::ostream& out) {
  QtPngs().clear();
  ForEachFrame(*Scene().Manager(), [&](mq::Frame& f) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    f.Image().save(&buffer, "PNG", -1);
    const int size = png.size();
    out.write(reinterpret_cast<const char*>(&size), 4);
    out.write(png.constData(), png.size());
    QtPngs().push_back(png);
  });
}

void BM_Save_QtSequential(benchmark::State& state) {
  for (auto _ : state) {
    CountingBuf buf;
    std::ostream out(&buf);
    QtSave(out);
    benchmark::DoNotOptimize(buf.count);
  }
}

void BM_Open_QtSequential(benchmark::State& state) {
  if (QtPngs().empty()) {
    // The benchmarks run in a shuffled order: the save may not have run yet.
    CountingBuf buf;
    std::ostream out(&buf);
    QtSave(out);
  }
  for (auto _ : state) {
    // Each image is dropped once decoded: kept, 500 of them would need 2 GiB.
    for (const QByteArray& png : QtPngs()) {
      QImage loaded;
      loaded.loadFromData(png, "PNG");
      const QImage image = loaded.convertToFormat(QImage::Format_RGBA8888);
      benchmark::DoNotOptimize(image.constBits());
    }
  }
}

// ---- Ours -------------------------------------------------------------------------------

void BM_Save(benchmark::State& state, bool text) {
  mq::layerdata::SetWorkerThreads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    TouchAllFrames();
    CountingBuf buf;
    std::ostream out(&buf);
    state.ResumeTiming();
    if (text) Scene().writeASCII(out);
    else Scene().writeBinary(out);
    benchmark::DoNotOptimize(buf.count);
  }
  state.counters["threads"] = mq::layerdata::WorkerThreads();
  mq::layerdata::SetWorkerThreads(0);
}

void BM_Open(benchmark::State& state, bool text) {
  mq::layerdata::SetWorkerThreads(static_cast<int>(state.range(0)));
  const std::string saved = text ? SavedText() : SavedBytes();
  const MArgList args = text ? Tokens(saved) : MArgList();
  for (auto _ : state) {
    state.PauseTiming();
    auto data = std::make_unique<mq::BaseNodeLayerData>();
    std::istringstream in(saved);
    state.ResumeTiming();
    unsigned int index = 0;
    const MStatus st = text ? data->readASCII(args, index)
                            : data->readBinary(in, static_cast<unsigned int>(saved.size()));
    if (st != MS::kSuccess) state.SkipWithError("reading failed");
    state.PauseTiming();
    data.reset();
    state.ResumeTiming();
  }
  mq::layerdata::SetWorkerThreads(0);
}

int Cores() {
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

void Threads(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(Cores())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

// An open takes about a second on one thread and a tenth of that on all of them, short
// enough for the speed of a shared machine to drift between the two. Repeated, with the
// repetitions shuffled among the other benchmarks (main turns that on), each figure is
// the median of runs spread over the whole session.
void OpenThreads(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(Cores())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(5)
      ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Save_QtSequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_Save, Bytes, false)->Apply(Threads);
BENCHMARK_CAPTURE(BM_Save, Text, true)->Apply(Threads);
BENCHMARK(BM_Open_QtSequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_Open, Bytes, false)->Apply(OpenThreads);
BENCHMARK_CAPTURE(BM_Open, Text, true)->Apply(OpenThreads);

class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // By name and argument ("BM_Open/Bytes/16"): a run's own time, or the median of a
    // repeated one.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (single || median)
        ms[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
            run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ms;
};

// Kilobytes of the process's resident set: "VmRSS" now or "VmHWM" at its peak.
long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line))
    if (line.compare(0, prefix.size(), prefix) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

// Opens the byte form from a file with the default worker threads and prints the rise of
// the peak resident set above where it stood, in KiB. Run in a process of its own (see
// main): in a process that has freed memory before, the heap reuses it without the
// resident set growing, and the figure would come out too small.
int MeasureOpen(const std::string& path) {
  auto data = std::make_unique<mq::BaseNodeLayerData>();
  data->EnsureManager();
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const auto length = static_cast<unsigned int>(in.tellg());
  in.seekg(0);
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    reset.close();
    if (!reset) return 1;
  }
  const long before = StatusKb("VmRSS");
  if (data->readBinary(in, length) != MS::kSuccess) return 1;
  std::printf("%ld\n", StatusKb("VmHWM") - before);
  return 0;
}

// The same, in a new process running this program; -1 if that fails.
long OpenPeakKb(const std::string& path) {
  // Resolved here: inside popen's shell, /proc/self/exe would be the shell.
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  const std::string command = "'" + std::string(self, static_cast<std::size_t>(n)) + "' --measure-open '" + path + "'";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return -1;
  long kb = -1;
  if (std::fscanf(child, "%ld", &kb) != 1) kb = -1;
  return pclose(child) == 0 ? kb : -1;
}

}  // namespace

int main(int argc, char** argv) {
  BenchSession session;
  if (!session.ok()) return 1;
  if (argc == 3 && std::string(argv[1]) == "--measure-open") return MeasureOpen(argv[2]);
  // Shuffled unless the command line says otherwise (see OpenThreads).
  std::vector<char*> args(argv, argv + argc);
  bool interleaving = false;
  for (int i = 1; i < argc; ++i)
    interleaving |= std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0;
  char shuffle[] = "--benchmark_enable_random_interleaving=true";
  if (!interleaving) args.insert(args.begin() + 1, shuffle);
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Scene();
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  const std::string n = std::to_string(Cores());
  auto ms = [&](const std::string& name) {
    const auto it = collector.ms.find(name);
    return it == collector.ms.end() ? -1.0 : it->second;
  };
  std::printf("\n500 frames, %d worker threads at most; each open the median of 5 shuffled repetitions\n",
              Cores());
  std::printf("%-12s %10s %10s %10s %9s %8s %10s %8s\n", "step", "Qt ms", "1 thr ms", "N thr ms",
              "speed-up", "target", "scaling", "target");
  const struct {
    const char* step;
    std::string qt, ours;
    double target;
  } rows[] = {{"save bytes", "BM_Save_QtSequential", "BM_Save/Bytes", 4.0},
              {"save text", "BM_Save_QtSequential", "BM_Save/Text", 4.0},
              {"open bytes", "BM_Open_QtSequential", "BM_Open/Bytes", 1.5},
              {"open text", "BM_Open_QtSequential", "BM_Open/Text", 1.5}};
  for (const auto& r : rows) {
    const double qt = ms(r.qt);
    const double one = ms(r.ours + "/1");
    const double all = ms(r.ours + "/" + n);
    if (qt <= 0 || one <= 0 || all <= 0) continue;
    const double speedup = qt / one;
    const double scaling = one / all;
    std::printf("%-12s %10.0f %10.0f %10.0f %8.1fx %7.1fx %9.1fx %7.1fx%s\n", r.step, qt, one, all,
                speedup, r.target, scaling, 0.7 * Cores(),
                speedup >= r.target && scaling >= 0.7 * Cores() ? "" : "  (below target)");
  }

  long qtBytes = 0;
  for (const QByteArray& png : QtPngs()) qtBytes += 4 + png.size();
  const std::string bytes = SavedBytes();
  std::printf("\nbyte form %zu bytes (Qt's PNGs: %ld), token form %zu bytes\n", bytes.size(), qtBytes,
              SavedText().size());
  const std::string path = "/tmp/mq-bench-layer-data.bin";
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const long peak = OpenPeakKb(path);
  std::remove(path.c_str());
  if (peak < 0) {
    std::printf("peak memory while opening: not measured (no /proc/self/clear_refs here?)\n");
  } else {
    // A canvas is 4 MiB: the figure says how many frames' worth each worker holds beyond
    // the file (the loaded frames stay as their PNG bytes until shown).
    const double perThread = (peak - bytes.size() / 1024.0) / 4096.0 / Cores();
    std::printf("peak memory while opening the byte form: %ld KiB above the start; file %zu KiB, "
                "the rest %.1f canvases per worker thread (target: a few)\n",
                peak, bytes.size() / 1024, perThread);
  }
  benchmark::Shutdown();
  return 0;
}
