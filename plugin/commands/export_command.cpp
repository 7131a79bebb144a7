/*
 * Turns command arguments into an export job and hands it to WriteSequence, which writes numbered
 * PNG files. The arguments, the folder, the layers and all target names are checked first, so a
 * refused export has written nothing. The job lists the frames in ascending order, and each frame
 * refers by index to a shared list of pixel sources, one per drawing in use. A scoped progress
 * window reports the count and carries the user's cancel back to the writer. On success the
 * command's result is the list of paths, in frame order.
 */
#include "commands/export_command.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <maya/MArgDatabase.h>
#include <maya/MStringArray.h>

#include "commands/command_support.h"
#include "core/host_interface.h"
#include "core/scene_queries.h"
#include "data/layer_data_codec.h"
#include "model/frame.h"
#include "model/layer.h"
#include "model/sequence_export.h"
#include "viewport/base_node.h"

namespace mq {

namespace {

// More frames than any shot has: a range this wide is a slip, refused before any work.
constexpr std::int64_t kMaxExportFrames = 100000;
// Inclusive limit for each side of -size. It is compared while the values are still unsigned, so
// the later conversion to int cannot overflow.
constexpr int kMaxExportSide = 8192;

// The pixels of a frame as they are now, without decoding anything on this thread and
// without counting as a showing of the frame (the canvas budget releases the frames
// shown least recently first; an export shows nothing).
ExportPixels PixelsOf(const Frame& frame) {
  ExportPixels pixels;
  if (frame.IsDecoded()) {
    // PixelsForEncoding fills in a key that an export has no use for; it is dropped here.
    qint64 key = 0;
    pixels.image = frame.PixelsForEncoding(key);
  } else {
    // An undecoded frame passes on its PNG bytes and leaves image unset, so exactly one of the two
    // fields is assigned.
    pixels.png = frame.CachedPng();
  }
  return pixels;
}

// The progress window of the host, for as long as the export runs. The host keeps one
// progress window at a time; when it is taken, the export runs without one.
class Progress {
 public:
  Progress(const QString& camera, int total) : camera_(camera) {
    int shown = 0;
    // The window counts as ours only when the command ran and also answered nonzero. Otherwise
    // open_ stays false, and neither Report nor the destructor touches the host's window.
    open_ = runCommandInt(QStringLiteral("progressWindow -title \"Export Drawings\" -status %1 -minValue 0 -maxValue %2 "
                                         "-progress 0 -isInterruptable true")
                              .arg(melQuoted(Status(0, total)))
                              .arg(total),
                          shown) &&
            shown != 0;
  }
  ~Progress() {
    if (open_) runCommand(QStringLiteral("progressWindow -endProgress"));
  }
  // A copy would end the same window a second time from its own destructor.
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // False once the user asked to cancel.
  bool Report(int done, int total) {
    // Without a window there is nothing to cancel from, so the export is told to go on.
    if (!open_) return true;
    // shown_ starts at -1, so even a first report of 0 is drawn. A repeated count skips the redraw
    // but still asks about cancelling.
    if (done != shown_) {
      shown_ = done;
      runCommand(QStringLiteral("progressWindow -e -progress %1 -status %2").arg(done).arg(melQuoted(Status(done, total))));
    }
    int cancelled = 0;
    // A query that fails counts as not cancelled.
    return !(runCommandInt(QStringLiteral("progressWindow -q -isCancelled"), cancelled) && cancelled != 0);
  }

 private:
  QString Status(int done, int total) const {
    return QStringLiteral("Exporting %1: %2 of %3 frames").arg(camera_).arg(done).arg(total);
  }
  QString camera_;
  bool open_ = false;
  int shown_ = -1;
};

}  // namespace

void* ExportCommand::creator() { return new ExportCommand; }

MSyntax ExportCommand::newSyntax() {
  MSyntax s;
  s.setObjectType(MSyntax::kStringObjects, 0, 1);
  s.addFlag("-f", "-file", MSyntax::kString);
  s.addFlag("-fr", "-frameRange", MSyntax::kLong, MSyntax::kLong);
  s.addFlag("-li", "-layerIndex", MSyntax::kUnsigned);
  s.addFlag("-sz", "-size", MSyntax::kUnsigned, MSyntax::kUnsigned);
  s.addFlag("-do", "-drawnOnly");
  s.addFlag("-fo", "-force");
  return s;
}

ExportCommand::ExportCommand() = default;
ExportCommand::~ExportCommand() = default;

bool ExportCommand::isUndoable() const { return false; }

MStatus ExportCommand::doIt(const MArgList& args) {
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  if (!status) return status;
  QString camera;
  status = readCameraObject(db, camera);
  if (!status) return status;
  BaseNode* node = findMasterNode();
  if (!node) {
    logError("Node not found");
    return MS::kFailure;
  }

  // ---- Everything is checked before anything is written ----------------------------
  MString fileArg;
  if (db.isFlagSet("-f")) db.getFlagArgument("-f", 0, fileArg);
  const QString pattern = QDir::cleanPath(toQString(fileArg));
  const QString fileName = QFileInfo(pattern).fileName();
  // The raw text is tested because cleanPath drops a trailing slash: "shots/" would otherwise
  // become a file named "shots". A bare ".png" is refused too, as it leaves no name to put the
  // frame number after.
  if (toQString(fileArg).isEmpty() || toQString(fileArg).endsWith(QLatin1Char('/')) ||
      fileName.compare(QLatin1String(".png"), Qt::CaseInsensitive) == 0) {
    logError("Export needs a file name: -file PATH (PATH.0001.png, ... are written)");
    return MS::kFailure;
  }
  // A relative path is resolved against the process's current directory here.
  const QFileInfo folder(QFileInfo(pattern).absolutePath());
  if (!folder.exists() || !folder.isDir()) {
    logError(QStringLiteral("Folder does not exist: %1").arg(folder.filePath()));
    return MS::kFailure;
  }
  if (!folder.isWritable()) {
    logError(QStringLiteral("Folder is not writable: %1").arg(folder.filePath()));
    return MS::kFailure;
  }

  // Both ends are included, and equal ends give one frame. The numbers are 64-bit so that last -
  // first + 1 cannot overflow for int ends, such as -2147483648 to 2147483647.
  std::int64_t first = FrameNumberOf(minTime()), last = FrameNumberOf(maxTime());
  if (db.isFlagSet("-fr")) {
    int a = 0, b = 0;
    db.getFlagArgument("-fr", 0, a);
    db.getFlagArgument("-fr", 1, b);
    first = a;
    last = b;
  }
  if (last < first) {
    logError(QStringLiteral("Invalid frame range: %1 to %2").arg(first).arg(last));
    return MS::kFailure;
  }

  QSize size(kCanvasSize, kCanvasSize);
  if (db.isFlagSet("-sz")) {
    unsigned int w = 0, h = 0;
    db.getFlagArgument("-sz", 0, w);
    db.getFlagArgument("-sz", 1, h);
    if (w < 1 || h < 1 || w > unsigned(kMaxExportSide) || h > unsigned(kMaxExportSide)) {
      logError(QStringLiteral("Invalid export size: %1 x %2 (1 to %3 on each side)").arg(w).arg(h).arg(kMaxExportSide));
      return MS::kFailure;
    }
    size = QSize(int(w), int(h));
  }

  // A layer asked for by index is exported even when it is hidden; visibility is tested just for
  // the composite.
  const bool oneLayer = db.isFlagSet("-li");
  std::vector<Layer*> layers;  // bottom first
  if (oneLayer) {
    const int index = readIndex(db, "-li", 0);
    Layer* layer = node->layer(camera, index);
    if (!layer) {
      logError(QStringLiteral("Layer does not exist for camera (index): %1 (%2)").arg(camera).arg(index));
      return MS::kFailure;
    }
    layers.push_back(layer);
  } else {
    // What the view composes: the visible layers.
    for (int i = 0; i < node->layerCount(camera); ++i)
      if (Layer* layer = node->layer(camera, i); layer && layer->IsVisible()) layers.push_back(layer);
  }

  // The frames to write: every frame of the range, or only those where a drawing starts.
  std::vector<int> numbers;
  if (db.isFlagSet("-do")) {
    // Several layers may have a drawing at the same number; the set keeps one of each. Its order
    // is arbitrary, so the sort below is needed: the walk over held drawings relies on ascending
    // frames.
    QSet<int> drawn;
    for (Layer* layer : layers) {
      QList<int> held;
      layer->FrameNumbers(held);
      for (int n : held)
        if (n >= first && n <= last) drawn.insert(n);
    }
    numbers.assign(drawn.begin(), drawn.end());
    std::sort(numbers.begin(), numbers.end());
  } else {
    if (last - first + 1 > kMaxExportFrames) {
      logError(QStringLiteral("Too many frames to export: %1 (at most %2 at once)").arg(last - first + 1).arg(kMaxExportFrames));
      return MS::kFailure;
    }
    // The counter is 64-bit because an int could not step past a last frame of 2147483647 to end
    // the loop.
    for (std::int64_t n = first; n <= last; ++n) numbers.push_back(int(n));
  }

  ExportJob job;
  job.compose = !oneLayer;
  job.size = size;
  job.threads = layerdata::WorkerThreads();
  job.frames.reserve(numbers.size());
  for (int n : numbers) {
    ExportFrame frame;
    frame.number = n;
    frame.path = ExportFileName(pattern, n);
    const QFileInfo target(frame.path);
    // One existing target refuses the whole export unless -force is given. A folder of that name
    // is refused even then.
    if (target.exists() && (target.isDir() || !db.isFlagSet("-fo"))) {
      logError(target.isDir() ? QStringLiteral("Not a file: %1").arg(frame.path)
                              : QStringLiteral("File already exists: %1 (-force overwrites)").arg(frame.path));
      return MS::kFailure;
    }
    job.frames.push_back(frame);
  }

  // Each layer's held drawing at every frame written, walking its frames alongside.
  for (Layer* layer : layers) {
    // Stores a held drawing once, however many frames show it. With drawings at 1 and 5 and a
    // range of 1 to 8, frames 1 to 4 share one source and 5 to 8 the next.
    std::unordered_map<const Frame*, int> sourceOf;
    int held = -1;
    for (ExportFrame& frame : job.frames) {
      while (held + 1 < layer->FrameCount() && layer->FrameAt(held + 1)->FrameNumber() <= frame.number) ++held;
      // Before its first drawing a layer adds nothing, so a frame can have fewer sources than
      // there are layers, or none.
      if (held < 0) continue;
      Frame* drawing = layer->FrameAt(held);
      auto found = sourceOf.find(drawing);
      if (found == sourceOf.end()) {
        found = sourceOf.emplace(drawing, int(job.sources.size())).first;
        job.sources.push_back(PixelsOf(*drawing));
      }
      // The outer loop goes through the layers bottom first, so each frame's sources end up in
      // stacking order.
      frame.sources.push_back(found->second);
    }
  }

  // ---- Written on the workers, with the host's progress window ---------------------
  QString error;
  ExportOutcome outcome;
  {
    // The enclosing block closes the window before the outcome is logged or returned.
    Progress progress(camera, int(job.frames.size()));
    outcome = WriteSequence(job, [&progress](int done, int total) { return progress.Report(done, total); }, error);
  }
  if (outcome == ExportOutcome::Cancelled) {
    logError("Export cancelled.");
    return MS::kFailure;
  }
  if (outcome == ExportOutcome::Failed) {
    logError(error);
    return MS::kFailure;
  }
  MStringArray written;
  for (const ExportFrame& frame : job.frames) written.append(toMString(frame.path));
  setResult(written);
  return MS::kSuccess;
}

}  // namespace mq
