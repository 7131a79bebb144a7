// The frame PNG codec. Frames, undo data and the scene files exchange canvases as PNG
// files; these two functions are the only place that makes or reads them.
//
// Encoding writes a small valid file that is quick to make for a drawing: RGBA 8-bit, no
// interlace, one IDAT, either every row unfiltered under a general deflate (zlib) or rows
// filtered None, Sub or Up under a deflate of runs, whichever a sample of the rows shows
// to be smaller. Any PNG reader decodes it to the same pixels. Decoding accepts any valid PNG of the required
// size (every colour type and depth becomes straight-alpha RGBA8888) and refuses a wrong
// size from the header, before any pixel memory is allocated.
#pragma once

#include <QByteArray>
#include <QImage>

namespace mq {

// PNG file of `image` (converted to straight-alpha RGBA8888 first if it is in another
// format). Empty for a null image or when encoding fails.
QByteArray EncodePng(const QImage& image);

// Decodes `png` into `out` as Format_RGBA8888. Refuses (false, `out` untouched) empty or
// damaged bytes and images whose size is not `requiredWidth` x `requiredHeight`; a
// required size of 0 accepts any size up to 8192 x 8192.
bool DecodePng(const QByteArray& png, QImage& out, int requiredWidth = 1024,
               int requiredHeight = 1024);

// As DecodePng, into the memory of `canvas` (an RGBA8888 image of its own, not shared,
// with rows of exactly width * 4 bytes; the PNG must have its size), so the caller chooses
// where the pixels live. False for any other image or for bytes DecodePng refuses; then
// the canvas holds no particular pixels.
bool DecodePngInto(const QByteArray& png, QImage& canvas);

// True exactly when DecodePng would decode `png` at that size, without making the image:
// the common 8-bit RGBA file is inflated through a small window and never held whole,
// so checking many files at once is not bound by memory bandwidth.
bool CheckPng(const QByteArray& png, int requiredWidth = 1024, int requiredHeight = 1024);

}  // namespace mq
