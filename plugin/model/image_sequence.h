// Image sequences brought in as a layer's frames: the PNG or JPEG files of one folder
// named BASE.NNNN.EXT, each fitted into a canvas. Files come from outside, so every one
// is checked from its header (kind and size) before any pixel memory is allocated, and
// decoding refuses damaged or truncated data instead of guessing the missing part.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QString>

#include "model/frame.h"

namespace mq {

// Larger images are refused before decoding: 8192 x 8192 RGBA is already 256 MiB.
constexpr int kMaxImportSide = 8192;

struct SequenceFile {
  QString path;
  int frame = 0;
};

// The files of the sequence `path` belongs to, in increasing frame order: every file of
// its folder with the same BASE and extension (ignoring case) and a frame number. A file
// whose name has no frame number is a sequence of one, at `currentFrame`. False, with a
// message in `error`, for a missing file, a name that is not .png, .jpg or .jpeg, or two
// files with the same frame number.
bool FindImageSequence(const QString& path, int currentFrame, std::vector<SequenceFile>& files,
                       QString& error);

// Reads only the header: the data is the kind its name says and at most
// kMaxImportSide on each side. False with a message otherwise.
bool CheckSequenceImage(const QString& path, QString& error);

// The whole file decoded and fitted into a new canvas (scaled to fit, aspect kept,
// centred, transparent around). False with a message for anything CheckSequenceImage
// refuses, a damaged or truncated file, or no memory.
bool ReadSequenceImage(const QString& path, QImage& canvas, QString& error);

// `image` fitted into a 1024 x 1024 RGBA8888 canvas as ReadSequenceImage does; an image
// of exactly the canvas size keeps its pixels. Null for a null image or out of memory.
QImage FitToCanvas(const QImage& image);

// Every file: all headers checked first (so a bad file late in a long sequence costs no
// decoding), then decoded on worker threads, each canvas kept as its frame's PNG bytes.
// `progress(done, total)` is called on the calling thread while the workers run, and
// with done == total once they have stopped; when it answers false the load stops
// ("Import cancelled."). On failure `frames` is empty and
// `error` names the first file, in frame order, that could not be read.
bool LoadImageSequence(const std::vector<SequenceFile>& files, std::vector<std::unique_ptr<Frame>>& frames,
                       QString& error, const std::function<bool(int done, int total)>& progress = {});

}  // namespace mq
