// Drawings written out as a PNG sequence with alpha, for compositing and editing: each
// file is the composite of a camera's layers at one frame (or one layer's own pixels),
// at the canvas size or another one. Frames are composed, scaled and encoded on worker
// threads from pixels handed over up front, so the work never touches the layer model.
//
// A sequence is all or nothing: every file is first written under a temporary name
// beside its place (TemporaryPath), and only once all of them are written are they
// moved to their names. A cancel or a failure removes what was written, so nothing
// that looks like a finished frame is ever left behind.
#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace mq {

// The pixels of one drawn frame: its decoded canvas when it has one (shared, never
// written to), else its PNG bytes, decoded by the worker that needs them. Neither: a
// blank frame.
struct ExportPixels {
  QImage image;
  QByteArray png;
};

struct ExportFrame {
  int number = 0;
  QString path;              // where the finished file goes
  std::vector<int> sources;  // indices into ExportJob::sources, bottom layer first
};

struct ExportJob {
  std::vector<ExportPixels> sources;
  std::vector<ExportFrame> frames;
  // True: the layers are composed as the view's composite composes them (straight alpha
  // over straight alpha). False: a frame has at most one source, written as its pixels.
  bool compose = true;
  QSize size{1024, 1024};
  int threads = 1;  // at least 1
};

enum class ExportOutcome { Written, Cancelled, Failed };

// Writes every frame of the job. `progress(done, total)` is called on the calling
// thread while the workers run (and once more when they stop); answering false cancels.
// On failure `error` names what failed ("Failed to write file: PATH").
ExportOutcome WriteSequence(const ExportJob& job, const std::function<bool(int done, int total)>& progress,
                            QString& error);

// The image one frame's file holds: the sources composed (or the single source as it
// is), then fitted to `size` (see ScaleForExport). `sources` may hold null images (a
// blank frame).
QImage ExportImage(const std::vector<QImage>& sources, bool compose, const QSize& size);

// The canvas at another size: scaled to the width (the canvas spans the width of the
// camera's resolution gate) and centred vertically, so a taller image gets transparent
// bands and a wider one loses the square's top and bottom, as the render's framing does.
// The canvas size gives the canvas unchanged.
QImage ScaleForExport(const QImage& canvas, const QSize& size);

// The file of frame `number` of the sequence named by `pattern`: a run of '#' in the
// file name is the frame number padded with zeros to the run's length; without one,
// ".NNNN" goes before the extension (BASE.0001.png, the form the import reads). The
// extension is ".png", added when missing. A negative number keeps its sign in front of
// the padded digits (BASE.-0005.png).
QString ExportFileName(const QString& pattern, int number);

// The name a file is written under until the whole sequence is done.
QString TemporaryPath(const QString& path);

}  // namespace mq
