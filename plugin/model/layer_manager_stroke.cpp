// Beginning, committing, cancelling and undoing strokes, and lifting a selection out of
// the active layer for the transform tool.
#include <algorithm>
#include <cstring>

#include <QPainter>

#include "model/layer_manager.h"
#include "model/png_codec.h"
#include "model/raster.h"
#include "model/shapes.h"
#include "prefs/preferences.h"

namespace mq {
namespace {

void SetUpPainter(QPainter& painter) {
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The engine draws only into RGBA8888 canvases; frames are kept in that format, but a copy
// made from anything else is converted (by copy, never in place).
QImage CanvasCopyOf(const QImage& image) {
  if (image.isNull()) return NewCanvas();
  return image.format() == QImage::Format_RGBA8888 ? image
                                                   : image.convertToFormat(QImage::Format_RGBA8888);
}

void ClearRect(QImage& image, const QRect& rect) {
  const QRect r = rect & image.rect();
  if (r.isEmpty()) return;
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memset(image.scanLine(y) + r.left() * 4, 0, size_t(r.width()) * 4);
}

}  // namespace

Stroke* LayerManager::BeginStroke(const QString& cam, bool transform) {
  Layer* layer = ActiveLayer(cam);
  if (!layer) return stroke_.get();
  if (!transform && !layer->HasFrameForEditing()) return stroke_.get();
  if (stroke_) return stroke_.get();

  stroke_ = std::make_unique<Stroke>();
  strokeCamera_ = cam;
  selectionPrepared_ = false;
  composeBaseValid_ = false;
  if (transform) {
    if (strokeImage_.isNull()) strokeImage_ = NewCanvas();
    strokeImage_.fill(Qt::transparent);
  } else if (prefs().activeTool == Eraser || isEraserEndInUse()) {
    // The eraser works on a copy of the current frame.
    strokeImage_ = CanvasCopyOf(layer->ImageAt(0));
  } else {
    // Every pixel already carries the stroke colour, so the engine only raises alpha.
    QColor colour = prefs().activeColor.isValid() ? prefs().activeColor : QColor(Qt::black);
    colour.setAlpha(0);
    if (strokeImage_.format() != QImage::Format_RGBA8888) strokeImage_ = NewCanvas();
    strokeImage_.fill(colour);
  }
  lastRasterisedPoint_ = 0;
  return stroke_.get();
}

bool LayerManager::CommitStroke(const QString& cam, QByteArray& undoPng) {
  Layer* layer = ActiveLayer(cam);
  if (!layer || !stroke_) return false;
  Frame* frame = layer->CurrentFrame(0);
  Stroke& s = *stroke_;

  // The frame's own pixels, whatever the layer's visibility: undo must get them back
  // even if the layer is hidden by the time it runs.
  const QImage before = frame ? frame->Image() : QImage();
  bool applied = true;
  if (s.kind != kSelectionTransformKind) {
    if (s.kind == Pencil || s.kind == Brush || s.kind == Eraser) {
      // Samples that arrived after the last composition belong to the stroke too.
      RasteriseSegments(strokeImage_, s.points, lastRasterisedPoint_, s.kind);
      lastRasterisedPoint_ = std::max(s.points.size() - 1, 0);
    } else if (s.kind >= Text && s.kind <= Rectangle) {
      // Text without its preview box; shapes from their latest points.
      RenderShape(strokeImage_, s, false);
    }
    undoPng = frame ? frame->Png() : QByteArray();
    if (s.kind == Eraser) {
      layer->SetCurrentImage(strokeImage_);
    } else {
      QImage result = CanvasCopyOf(before).copy();
      QPainter painter(&result);
      SetUpPainter(painter);
      painter.drawImage(0, 0, strokeImage_);
      painter.end();
      layer->SetCurrentImage(result);
    }
  } else if (!s.selectionRect.isValid()) {
    // Nothing was selected: the frame stays as it is.
    applied = false;
  } else {
    if (!selectionPrepared_) LiftSelection(layer);
    undoPng = frame ? frame->Png() : QByteArray();
    QImage result = strokeImage_.copy();
    QPainter painter(&result);
    SetUpPainter(painter);
    DrawTransformedSelection(painter, s, selectionImage_);
    painter.end();
    layer->SetCurrentImage(result);
  }

  stroke_.reset();
  strokeCamera_.clear();
  composeBaseValid_ = false;
  return applied;
}

void LayerManager::CancelStroke() {
  if (!stroke_) return;
  stroke_.reset();
  forceRecompose_ = true;
  // A composition of another camera clears forceRecompose; the stroke's camera must
  // still drop the stroke from its composite.
  MarkCameraDirty(strokeCamera_);
  strokeCamera_.clear();
  composeBaseValid_ = false;
}

bool LayerManager::SwapActiveImage(const QString& cam, QByteArray& png) {
  Layer* layer = ActiveLayer(cam);
  if (!layer) return false;
  Frame* frame = layer->CurrentFrame(0);
  // Without a frame to swap with, the bytes are all that is left of the other image:
  // keep them rather than exchange them for nothing.
  if (!frame) return false;
  QImage decoded;  // stays null for empty or undecodable bytes, which reads as transparent
  if (!png.isEmpty()) DecodePng(png, decoded);
  png = frame->Png();
  layer->SetCurrentImage(decoded);
  return true;
}

void LayerManager::PrepareSelection(Layer* layer) {
  if (stroke_ && stroke_->hasSelection) LiftSelection(layer);
}

void LayerManager::LiftSelection(Layer* layer) {
  if (!stroke_ || !layer) return;
  const Stroke& s = *stroke_;
  strokeImage_ = CanvasCopyOf(layer->ImageAt(0));
  selectionImage_ = s.discardSelection ? QImage() : strokeImage_.copy(s.selectionRect);
  if (s.copySelection) selectionClipboard_ = strokeImage_.copy(s.selectionRect);
  if (s.pasteSelection) {
    selectionImage_ = selectionClipboard_;
  } else if (s.discardSelection || !s.copySelection) {
    ClearRect(strokeImage_, s.selectionRect);  // lifted out of the layer
  }
  selectionPrepared_ = true;
}

}  // namespace mq
