#include "data/base_node_layer_data.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <istream>
#include <mutex>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <maya/MFileIO.h>
#include <maya/MTime.h>

#include "core/host_interface.h"
#include "data/layer_data_codec.h"
#include "model/canvas_budget.h"
#include "model/frame.h"
#include "model/layer.h"
#include "model/layer_manager.h"
#include "model/png_codec.h"

namespace mq {

const char* const BaseNodeLayerData::kTypeName = "kwLayerData";

namespace {

constexpr int kVersion = 1;
// A frame PNG larger than this cannot be one of our canvases (a 1024 x 1024 RGBA image
// stored without any compression is about 4 MiB); it is skipped without being held.
constexpr std::int64_t kMaxPngBytes = 64 << 20;
// Names are host node names and user-typed layer names; anything longer is damage.
constexpr std::int64_t kMaxNameBytes = 64 << 20;
// Smallest possible byte size of one camera, layer and frame of the byte form: the
// bound every count is checked against before the loop it drives.
constexpr std::int64_t kMinCameraBytes = 4 + 4 + 4;
constexpr std::int64_t kMinLayerBytes = 4 + 4 + 1 + 4 + 4;
constexpr std::int64_t kMinFrameBytes = 4 + 4;
// The layer the token writer puts where a layer cannot be obtained, and the reader skips.
const char* const kUnknownLayer = "UNKNOWN";

// ---- What a reader found, before anything of it reaches the manager --------------------

// A frame's draw data on its way through the checks.
struct CheckedFrame {
  MString hex;     // token form: the draw data as read, turned into `png` by the check
  QByteArray png;  // cleared when the frame is not usable
  bool usable = false;  // a PNG of exactly one canvas that decodes
};

class FrameChecks;

struct FrameRecord {
  MTime time;
  MString hex;     // as read; handed to the checks with `png`
  QByteArray png;
  CheckedFrame* checked = nullptr;  // owned by the FrameChecks of the read
};

struct LayerRecord {
  bool skip = false;  // the writer's placeholder for a layer it could not obtain
  QString name;
  bool visible = true;
  float opacity = 1.0f;
  int state = Anim;
  std::vector<FrameRecord> frames;
};

struct CameraRecord {
  QString name;
  int activeIndex = -1;
  bool complete = false;  // all its layers were read
  std::vector<LayerRecord> layers;
};

// The record a reader was reading when the input failed, so the loss can be named.
enum class Stage { Header, Camera, Layer, Frame };

struct Document {
  FrameChecks* checks = nullptr;
  Stage stage = Stage::Header;
  QString partName;            // the name of the camera or layer being read, once read
  bool partNamed = false;
  int partFrame = 0;           // the number of the frame being read, once read
  bool partFrameRead = false;
  bool masterRead = false;
  bool master = false;
  QString currentCamera;
  std::vector<CameraRecord> cameras;
  bool complete = false;  // reading reached the end
  MStatus status = MS::kSuccess;
  QString error;  // the message of the failed token (token form only)
};

QString Utf8(const char* data, std::size_t size) {
  return QString::fromUtf8(data, static_cast<int>(size));
}

// Turns a frame's draw data into checked PNG bytes: a frame is usable only if its bytes
// are a PNG of exactly one canvas that decodes. The check refuses any other size from the
// header, so a hostile header never gets pixels allocated, and it makes no pixels for a
// good one either: a frame is decoded when it is first shown.
void Check(CheckedFrame& frame) {
  if (frame.hex.length() > 0) {
    int size = 0;
    const char* text = frame.hex.asChar(size);
    if (static_cast<std::int64_t>(size) > 2 * kMaxPngBytes ||
        !layerdata::DecodeHex(text, static_cast<std::size_t>(size), frame.png))
      frame.png.clear();
    frame.hex = MString();
  }
  frame.usable = !frame.png.isEmpty() && CheckPng(frame.png, kCanvasSize, kCanvasSize);
  if (!frame.usable) frame.png.clear();
}

// Checks frames on the worker threads while the reader goes on reading: reading the stream
// is the one part no thread can share, so the checks run behind it instead of after it.
// The reader's own thread checks whatever is left when it finishes.
class FrameChecks {
 public:
  FrameChecks() {
    const int helpers = layerdata::WorkerThreads() - 1;
    for (int i = 0; i < helpers; ++i) {
      try {
        threads_.emplace_back([this] {
          while (CheckedFrame* frame = Next(true)) Check(*frame);
        });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones running (and the reader) share the rest
      }
    }
  }
  ~FrameChecks() { Finish(); }
  FrameChecks(const FrameChecks&) = delete;
  FrameChecks& operator=(const FrameChecks&) = delete;

  // Takes the frame's draw data for checking; the result stays where the pointer says
  // until this object goes.
  CheckedFrame* Add(MString&& hex, QByteArray&& png) {
    frames_.emplace_back();
    CheckedFrame* frame = &frames_.back();
    frame->hex = std::move(hex);
    frame->png = std::move(png);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(frame);
    }
    ready_.notify_one();
    return frame;
  }

  // Every frame added is checked when this returns.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
    while (CheckedFrame* frame = Next(false)) Check(*frame);
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  CheckedFrame* Next(bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
    if (queue_.empty()) return nullptr;
    CheckedFrame* frame = queue_.front();
    queue_.pop_front();
    return frame;
  }

  std::deque<CheckedFrame> frames_;  // a deque: adding keeps earlier frames where they are
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<CheckedFrame*> queue_;
  bool closed_ = false;
  std::vector<std::thread> threads_;
};

// Where the reader is: the start of a record, its name, its frame number.
void Begin(Document& doc, Stage stage) {
  doc.stage = stage;
  doc.partNamed = false;
  doc.partFrameRead = false;
}
void Named(Document& doc, const QString& name) {
  doc.partName = name;
  doc.partNamed = true;
}
void Numbered(Document& doc, const MTime& time) {
  doc.partFrame = FrameNumberOf(time);
  doc.partFrameRead = true;
}

// The first thing a reader that stopped early could not give back: the record it was
// reading (camera, layer name, frame time), as far as that record was read.
QString LostFrom(const Document& doc) {
  const CameraRecord* cam = doc.cameras.empty() ? nullptr : &doc.cameras.back();
  const LayerRecord* layer = cam && !cam->layers.empty() ? &cam->layers.back() : nullptr;
  auto quoted = [](const QString& name) { return QStringLiteral("\"%1\"").arg(name); };
  switch (doc.stage) {
    case Stage::Header:
      break;
    case Stage::Camera:
      if (doc.partNamed) return QStringLiteral("camera %1").arg(doc.partName);
      return cam ? QStringLiteral("the camera after %1").arg(cam->name) : QStringLiteral("the first camera");
    case Stage::Layer:
      if (!cam) break;
      if (doc.partNamed) return QStringLiteral("camera %1, layer %2").arg(cam->name, quoted(doc.partName));
      return layer ? QStringLiteral("camera %1, the layer after %2").arg(cam->name, quoted(layer->name))
                   : QStringLiteral("camera %1, its first layer").arg(cam->name);
    case Stage::Frame: {
      if (!cam || !layer) break;
      const QString where = QStringLiteral("camera %1, layer %2, ").arg(cam->name, quoted(layer->name));
      if (doc.partFrameRead) return where + QStringLiteral("frame %1").arg(doc.partFrame);
      if (layer->frames.empty()) return where + QStringLiteral("its first frame");
      return where + QStringLiteral("the frame after frame %1").arg(FrameNumberOf(layer->frames.back().time));
    }
  }
  return QStringLiteral("the first camera");
}

// One message for a value that ended early or broke off: what was lost, and that what
// came before it is kept.
void ReportLoss(const Document& doc) {
  if (doc.stage == Stage::Header) {
    logError(QStringLiteral("Damaged layer data: none of its cameras, layers and frames could be read"));
    return;
  }
  logError(QStringLiteral("Damaged layer data: lost from %1 on; every layer and frame before it was read whole and "
                          "is kept")
               .arg(LostFrom(doc)));
}

// Hands a frame just read over to the checks of the read.
void Hand(Document& doc, FrameRecord& frame) {
  frame.checked = doc.checks->Add(std::move(frame.hex), std::move(frame.png));
}

// ---- Token form ----------------------------------------------------------------------

class TokenReader {
 public:
  TokenReader(const MArgList& args, unsigned int& index, Document& doc)
      : args_(args), index_(index), doc_(doc) {}

  // Each reads the token at the index and moves past it; on failure it records `message`
  // with the token's index and the host's status and stays.
  bool Int(int& value, const char* message) {
    MStatus st;
    value = args_.asInt(index_, &st);
    return Done(st, message);
  }
  bool Bool(bool& value, const char* message) {
    MStatus st;
    value = args_.asBool(index_, &st);
    return Done(st, message);
  }
  bool Double(double& value, const char* message) {
    MStatus st;
    value = args_.asDouble(index_, &st);
    return Done(st, message);
  }
  bool String(MString& value, const char* message) {
    MStatus st;
    value = args_.asString(index_, &st);
    return Done(st, message);
  }
  bool Name(QString& value, const char* message) {
    MString text;
    if (!String(text, message)) return false;
    value = Utf8(text.asChar(), text.length());
    return true;
  }
  bool Time(MTime& value, const char* message) {
    MStatus st;
    value = args_.asTime(index_, &st);
    // A frame number is an int; a time that cannot be one (NaN, 1e300) is not a frame time.
    const double frames = st ? value.asUnits(MTime::uiUnit()) : 0.0;
    if (st && !(frames > -2147483649.0 && frames < 2147483648.0)) st = MS::kFailure;
    return Done(st, message);
  }
  // Fails on the token just read (whose value was out of range) without moving.
  bool Reject(const char* message) {
    --index_;
    return Done(MS::kFailure, message);
  }
  void Skip() { ++index_; }

 private:
  bool Done(const MStatus& st, const char* message) {
    if (!st) {
      doc_.status = st;
      doc_.error = QString::fromLatin1(message).arg(index_);
      return false;
    }
    ++index_;
    return true;
  }

  const MArgList& args_;
  unsigned int& index_;
  Document& doc_;
};

// Reads the whole token form into `doc`, stopping at the first token that fails. Loops
// are driven by the counts read but every turn consumes tokens, so a lying count ends
// at the end of the list.
void ParseTokens(const MArgList& args, unsigned int& index, Document& doc) {
  TokenReader in(args, index, doc);

  MStatus st;
  const int version = args.asInt(index, &st);
  if (st && version <= 0) {
    doc.status = MS::kFailure;
    doc.error = QStringLiteral("Invalid version");
    return;
  }
  in.Skip();  // an unreadable version is not diagnosed: reading goes on

  if (!in.Bool(doc.master, "Failed to get master (%1)")) return;
  doc.masterRead = true;
  // The current camera has no message of its own: if it is missing, so is the count.
  const MString current = args.asString(index, &st);
  if (st) {
    doc.currentCamera = Utf8(current.asChar(), current.length());
    in.Skip();
  }

  int cameras = 0;
  if (!in.Int(cameras, "Invalid layer count (%1)")) return;
  for (int c = 0; c < cameras; ++c) {
    CameraRecord cam;
    int layers = 0;
    Begin(doc, Stage::Camera);
    if (!in.Name(cam.name, "Invalid camera name (%1)")) return;
    Named(doc, cam.name);
    if (!in.Int(layers, "Invalid layer count (%1)")) return;
    if (!in.Int(cam.activeIndex, "Invalid active layer index (%1)")) return;
    doc.cameras.push_back(std::move(cam));
    CameraRecord& camera = doc.cameras.back();

    for (int l = 0; l < layers; ++l) {
      LayerRecord layer;
      int frames = 0;
      Begin(doc, Stage::Layer);
      if (!in.Name(layer.name, "Invalid layer name (%1)")) return;
      Named(doc, layer.name);
      if (!in.Int(frames, "Invalid frame count (%1)")) return;
      if (frames < 0 && layer.name == QLatin1String(kUnknownLayer)) {
        layer.skip = true;
        camera.layers.push_back(std::move(layer));
        continue;
      }
      double opacity = 1.0;
      if (!in.Bool(layer.visible, "Invalid layer visibility (%1)")) return;
      if (!in.Double(opacity, "Invalid opacity (%1)")) return;
      if (!in.Int(layer.state, "Invalid layer state (%1)")) return;
      if (layer.state < Anim || layer.state > Locked) {
        in.Reject("Invalid layer state (%1)");
        return;
      }
      // Clamped here already: a double beyond float's range has no float to convert to.
      layer.opacity = opacity >= 0.0 ? static_cast<float>(std::min(opacity, 1.0)) : 0.0f;
      camera.layers.push_back(std::move(layer));
      LayerRecord& added = camera.layers.back();

      for (int f = 0; f < frames; ++f) {
        FrameRecord frame;
        Begin(doc, Stage::Frame);
        if (!in.Time(frame.time, "Invalid frame time (%1)")) return;
        Numbered(doc, frame.time);
        if (!in.String(frame.hex, "Invalid draw data (%1)")) return;
        Hand(doc, frame);
        added.frames.push_back(std::move(frame));
      }
    }
    camera.complete = true;
  }
  doc.complete = true;
}

// Collects the token form in memory and hands it to the stream in large pieces.
class TextSink {
 public:
  explicit TextSink(std::ostream& out) : out_(out) {}
  ~TextSink() { Flush(); }
  std::string& text() { return text_; }
  // Text too large to be worth copying into the pending text goes out as it is.
  void Append(const std::string& text) {
    if (text.size() < kFlushSize) {
      text_ += text;
      MaybeFlush();
      return;
    }
    Flush();
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  void MaybeFlush() {
    if (text_.size() >= kFlushSize) Flush();
  }
  void Flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  static constexpr std::size_t kFlushSize = 1 << 20;
  std::ostream& out_;
  std::string text_;
};

void AppendQuoted(std::string& out, const QString& text) {
  out += " \"";
  layerdata::AppendEscaped(out, text.toUtf8());
  out += '"';
}

const char* const kRowBreak = "\n\t\t";

// ---- Byte form -----------------------------------------------------------------------

// Reads fields of the byte form from at most `length` bytes of the stream. Every read
// is checked against the bytes left first, and large blocks grow with what actually
// arrives, so a lying count or length costs no more memory than the input holds.
class ByteReader {
 public:
  ByteReader(std::istream& in, unsigned int length) : in_(in), left_(length) {}

  std::int64_t Left() const { return left_; }

  bool Raw(char* out, std::int64_t size) {
    if (size > left_) return false;
    in_.read(out, static_cast<std::streamsize>(size));
    if (in_.gcount() != size) return false;
    left_ -= size;
    return true;
  }
  bool I32(std::int32_t& value) {
    unsigned char b[4];
    if (!Raw(reinterpret_cast<char*>(b), 4)) return false;
    const std::uint32_t u = std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) |
                            (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
    std::memcpy(&value, &u, 4);
    return true;
  }
  bool U8(bool& value) {
    char b = 0;
    if (!Raw(&b, 1)) return false;
    value = b != 0;
    return true;
  }
  bool F32(float& value) {
    std::int32_t bits = 0;
    if (!I32(bits)) return false;
    std::memcpy(&value, &bits, 4);
    return true;
  }
  // `size` bytes into `out`; the caller has checked that size is not negative.
  bool Block(std::int64_t size, QByteArray& out) {
    out.clear();
    if (size > left_) return false;
    std::int64_t done = 0;
    while (done < size) {
      const std::int64_t step = std::min(size - done, std::max<std::int64_t>(done, 1 << 16));
      out.resize(static_cast<int>(done + step));
      if (!Raw(out.data() + done, step)) {
        out.clear();
        return false;
      }
      done += step;
    }
    return true;
  }
  bool Skip(std::int64_t size) {
    if (size > left_) return false;
    char buffer[1 << 14];
    while (size > 0) {
      const std::int64_t step = std::min<std::int64_t>(size, sizeof buffer);
      if (!Raw(buffer, step)) return false;
      size -= step;
    }
    return true;
  }
  bool Name(QString& value) {
    std::int32_t size = 0;
    QByteArray bytes;
    if (!I32(size) || size < 0 || size > kMaxNameBytes || !Block(size, bytes)) return false;
    // With the size: fromUtf8(QByteArray) would stop at a NUL inside the name.
    value = Utf8(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
  }
  // A count of items each at least `minBytes` long: false if it cannot fit what is left.
  bool Count(std::int32_t& value, std::int64_t minBytes) {
    return I32(value) && value >= 0 && value <= left_ / minBytes;
  }

 private:
  std::istream& in_;
  std::int64_t left_;
};

// Reads the whole byte form into `doc`; false where it is truncated or inconsistent.
bool ParseBytes(ByteReader& in, Document& doc) {
  std::int32_t version = 0;  // the only version there is; not tested
  if (!in.I32(version) || !in.U8(doc.master)) return false;
  doc.masterRead = true;
  std::int32_t cameras = 0;
  if (!in.Name(doc.currentCamera) || !in.I32(cameras)) return false;
  Begin(doc, Stage::Camera);  // a count beyond the bytes left loses the cameras
  if (cameras < 0 || cameras > in.Left() / kMinCameraBytes) return false;
  for (std::int32_t c = 0; c < cameras; ++c) {
    CameraRecord cam;
    std::int32_t layers = 0;
    Begin(doc, Stage::Camera);
    if (!in.Name(cam.name)) return false;
    Named(doc, cam.name);
    if (!in.Count(layers, kMinLayerBytes) || !in.I32(cam.activeIndex)) return false;
    doc.cameras.push_back(std::move(cam));
    CameraRecord& camera = doc.cameras.back();

    for (std::int32_t l = 0; l < layers; ++l) {
      LayerRecord layer;
      std::int32_t frames = 0;
      Begin(doc, Stage::Layer);
      if (!in.Name(layer.name)) return false;
      Named(doc, layer.name);
      if (!in.I32(frames) || !in.U8(layer.visible) || !in.F32(layer.opacity) || !in.I32(layer.state))
        return false;
      if (layer.state < Anim || layer.state > Locked) layer.state = Anim;
      camera.layers.push_back(std::move(layer));
      LayerRecord& added = camera.layers.back();
      Begin(doc, Stage::Frame);  // a frame count beyond the bytes left loses the frames
      if (frames < 0 || frames > in.Left() / kMinFrameBytes) return false;

      for (std::int32_t f = 0; f < frames; ++f) {
        FrameRecord frame;
        std::int32_t number = 0, size = 0;
        Begin(doc, Stage::Frame);
        if (!in.I32(number)) return false;
        frame.time = MTime(number, MTime::uiUnit());
        Numbered(doc, frame.time);
        if (!in.I32(size) || size < 0 || size > in.Left()) return false;
        if (size > kMaxPngBytes) {
          if (!in.Skip(size)) return false;
        } else if (!in.Block(size, frame.png)) {
          return false;
        }
        Hand(doc, frame);
        added.frames.push_back(std::move(frame));
      }
    }
    camera.complete = true;
  }
  doc.complete = true;
  // Whatever follows the last camera within the value is not ours to interpret.
  return in.Skip(in.Left());
}

void PutI32(std::string& out, std::int32_t value) {
  std::uint32_t u = 0;
  std::memcpy(&u, &value, 4);
  const char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                     static_cast<char>(u >> 24)};
  out.append(b, 4);
}

void PutF32(std::string& out, float value) {
  std::int32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  PutI32(out, bits);
}

void PutName(std::string& out, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  PutI32(out, utf8.size());
  out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// ---- Shared by both forms ------------------------------------------------------------

// Where a frame of the file sits: its layer and position in it, the camera and the frame.
QString FramePlace(const CameraRecord& cam, const LayerRecord& layer, std::size_t index, const MTime& time) {
  return QStringLiteral("%1 (%2) on camera %3 at frame %4")
      .arg(layer.name, QString::number(index), cam.name, QString::number(FrameNumberOf(time)));
}

// Puts what was read into the manager in file order, with the messages a reader that
// applies as it goes would give at each point. Each frame that cannot be kept is named
// once, whichever form it came in: damaged draw data, or a second frame at a number the
// layer already holds (the first one read stays).
void Apply(Document& doc, LayerManager& manager) {
  const LayerManager::RefreshHold hold(manager);  // the panel refilled once, at the end
  if (doc.masterRead && doc.master && !MFileIO::isReferencingFile()) manager.SetMaster();
  for (CameraRecord& cam : doc.cameras) {
    for (LayerRecord& record : cam.layers) {
      if (record.skip) {
        logWarning(QStringLiteral("Skipping invalid layer"));
        continue;
      }
      auto layer = std::make_unique<Layer>();
      Layer* added = layer.get();
      layer->SetName(record.name);
      layer->SetVisible(record.visible);
      layer->SetOpacity(record.opacity);
      layer->SetState(record.state);
      manager.InsertLayer(cam.name, -1, std::move(layer));
      for (std::size_t i = 0; i < record.frames.size(); ++i) {
        FrameRecord& frame = record.frames[i];
        if (frame.checked && frame.checked->usable) {
          if (added->InsertFrame(std::make_unique<Frame>(Frame::FromPng(frame.time, frame.checked->png))) < 0)
            logWarning(QStringLiteral("Duplicate frame dropped: %1").arg(FramePlace(cam, record, i, frame.time)));
        } else {
          logError(QStringLiteral("Failed to load draw data: %1").arg(FramePlace(cam, record, i, frame.time)));
        }
        if (frame.checked) frame.checked->png = QByteArray();
      }
    }
    if (cam.complete && cam.activeIndex >= 0) manager.SetActiveLayer(cam.name, cam.activeIndex, true);
  }
  // Restored even when empty: loading must not leave some other camera current just
  // because the active layers were set on the way.
  if (doc.complete) manager.SetCurrentCamera(doc.currentCamera);
}

// The layers the writers save, and the PNG of every frame, encoded where a frame has no
// PNG bytes (on encoder threads, as many as the decoded-canvas budget leaves room for).
struct Snapshot {
  struct Cam {
    QString name;
    int active = -1;
    std::vector<Layer*> layers;  // null where a layer could not be obtained
  };
  std::vector<Cam> cameras;
  std::vector<QByteArray> pngs;  // every frame in writing order
};

Snapshot Take(const LayerManager& manager) {
  Snapshot snap;
  std::vector<Frame*> frames;
  for (const QString& name : manager.Cameras()) {
    const int count = manager.LayerCount(name);
    // A camera without layers holds nothing to save, and a reader could not bring the
    // empty entry back, so the next save would differ.
    if (count <= 0) continue;
    Snapshot::Cam cam;
    cam.name = name;
    cam.active = manager.ActiveLayerIndex(name);
    for (int i = 0; i < count; ++i) {
      Layer* layer = manager.LayerAt(name, i);
      cam.layers.push_back(layer);
      if (!layer) continue;
      for (int f = 0; f < layer->FrameCount(); ++f) frames.push_back(layer->FrameAt(f));
    }
    snap.cameras.push_back(std::move(cam));
  }
  snap.pngs = CanvasBudget::Instance().SavePngs(frames, layerdata::WorkerThreads());
  return snap;
}

// The draw data of the token form, made on the worker threads a batch at a time ahead
// of the writer: hexadecimal doubles the bytes, so only a batch of it exists at once.
class HexBatches {
 public:
  explicit HexBatches(const std::vector<QByteArray>& pngs) : pngs_(pngs) {}
  const std::string& At(std::size_t i) {
    if (i < start_ || i >= start_ + hex_.size()) {
      start_ = i;
      const std::size_t batch = 8 * static_cast<std::size_t>(layerdata::WorkerThreads());
      hex_.assign(std::min(batch, pngs_.size() - i), std::string());
      layerdata::ParallelFor(hex_.size(), [this](std::size_t k) {
        const QByteArray& png = pngs_[start_ + k];
        layerdata::AppendHex(hex_[k], png.constData(), static_cast<std::size_t>(png.size()));
      });
    }
    return hex_[i - start_];
  }

 private:
  const std::vector<QByteArray>& pngs_;
  std::size_t start_ = 0;
  std::vector<std::string> hex_;
};

}  // namespace

// ---- BaseNodeLayerData ---------------------------------------------------------------

void* BaseNodeLayerData::creator() { return new BaseNodeLayerData; }

BaseNodeLayerData::BaseNodeLayerData() = default;
BaseNodeLayerData::~BaseNodeLayerData() = default;

void BaseNodeLayerData::EnsureManager() {
  if (!manager_) manager_ = std::make_shared<LayerManager>();
}

void BaseNodeLayerData::copy(const MPxData& source) {
  if (const auto* other = dynamic_cast<const BaseNodeLayerData*>(&source)) manager_ = other->manager_;
}

MTypeId BaseNodeLayerData::typeId() const { return MTypeId(kTypeIdValue); }

MString BaseNodeLayerData::name() const { return MString(kTypeName); }

MStatus BaseNodeLayerData::readASCII(const MArgList& args, unsigned int& lastParsedIndex) {
  EnsureManager();
  if (!manager_ || args.length() == 0) return MS::kFailure;
  FrameChecks checks;
  Document doc;
  doc.checks = &checks;
  ParseTokens(args, lastParsedIndex, doc);
  if (!doc.error.isEmpty() && !doc.masterRead) {
    // Failed before anything was read: nothing to check or apply.
    logError(doc.error);
    return doc.status;
  }
  checks.Finish();
  Apply(doc, *manager_);
  if (!doc.error.isEmpty()) logError(doc.error);
  if (!doc.complete) ReportLoss(doc);
  return doc.status;
}

MStatus BaseNodeLayerData::readBinary(std::istream& in, unsigned int length) {
  EnsureManager();
  if (!manager_ || length == 0) return MS::kFailure;
  ByteReader reader(in, length);
  FrameChecks checks;
  Document doc;
  doc.checks = &checks;
  const bool complete = ParseBytes(reader, doc);
  checks.Finish();
  Apply(doc, *manager_);
  if (!doc.complete) ReportLoss(doc);
  return complete && !in.fail() && !in.bad() ? MStatus(MS::kSuccess) : MStatus(MS::kFailure);
}

MStatus BaseNodeLayerData::writeASCII(std::ostream& out) {
  if (!manager_) {
    out << "-1";
    return MS::kFailure;
  }
  const Snapshot snap = Take(*manager_);
  TextSink sink(out);
  std::string& s = sink.text();
  layerdata::AppendInt(s, kVersion);
  s += manager_->IsMaster() ? " 1" : " 0";
  AppendQuoted(s, manager_->CurrentCamera());
  s += ' ';
  layerdata::AppendInt(s, static_cast<int>(snap.cameras.size()));
  s += kRowBreak;

  HexBatches hex(snap.pngs);
  std::size_t png = 0;
  for (const Snapshot::Cam& cam : snap.cameras) {
    AppendQuoted(s, cam.name);
    s += ' ';
    layerdata::AppendInt(s, static_cast<int>(cam.layers.size()));
    s += ' ';
    layerdata::AppendInt(s, cam.active);
    s += kRowBreak;
    for (const Layer* layer : cam.layers) {
      if (!layer) {
        AppendQuoted(s, QString::fromLatin1(kUnknownLayer));
        s += " -1";
        continue;
      }
      AppendQuoted(s, layer->Name());
      s += ' ';
      layerdata::AppendInt(s, layer->FrameCount());
      s += layer->IsVisible() ? " 1 " : " 0 ";
      layerdata::AppendDefaultDouble(s, layer->Opacity());
      s += ' ';
      layerdata::AppendInt(s, layer->State());
      for (int f = 0; f < layer->FrameCount(); ++f) {
        s += kRowBreak;
        s += ' ';
        layerdata::AppendExactDouble(s, layer->FrameAt(f)->Time().asUnits(MTime::uiUnit()));
        s += " \"";
        sink.Append(hex.At(png++));
        s += '"';
      }
      s += kRowBreak;
      sink.MaybeFlush();
    }
  }
  sink.Flush();
  return out.fail() || out.bad() ? MStatus(MS::kFailure) : MStatus(MS::kSuccess);
}

MStatus BaseNodeLayerData::writeBinary(std::ostream& out) {
  if (!manager_) return MS::kFailure;
  const Snapshot snap = Take(*manager_);
  std::string s;
  auto flush = [&] {
    out.write(s.data(), static_cast<std::streamsize>(s.size()));
    s.clear();
  };
  PutI32(s, kVersion);
  s += manager_->IsMaster() ? '\1' : '\0';
  PutName(s, manager_->CurrentCamera());
  PutI32(s, static_cast<std::int32_t>(snap.cameras.size()));

  std::size_t png = 0;
  for (const Snapshot::Cam& cam : snap.cameras) {
    std::int32_t layers = 0;
    for (const Layer* layer : cam.layers) layers += layer ? 1 : 0;
    PutName(s, cam.name);
    PutI32(s, layers);
    PutI32(s, cam.active);
    for (const Layer* layer : cam.layers) {
      if (!layer) continue;  // the byte form has no placeholder; the count left it out
      PutName(s, layer->Name());
      PutI32(s, layer->FrameCount());
      s += layer->IsVisible() ? '\1' : '\0';
      PutF32(s, layer->Opacity());
      PutI32(s, layer->State());
      for (int f = 0; f < layer->FrameCount(); ++f) {
        const QByteArray& bytes = snap.pngs[png++];
        PutI32(s, layer->FrameAt(f)->FrameNumber());
        PutI32(s, bytes.size());
        flush();
        out.write(bytes.constData(), bytes.size());
      }
    }
  }
  flush();
  return out.fail() || out.bad() ? MStatus(MS::kFailure) : MStatus(MS::kSuccess);
}

}  // namespace mq
