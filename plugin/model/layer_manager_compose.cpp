// The composite a camera's view shows: ghosts of the active layer's neighbouring frames,
// then the layers bottom to top, with the stroke in progress drawn in place of (or over)
// the active layer. Rebuilt only when something it shows changed.
//
// While a stroke is drawn, every composition after the first redoes only the rectangle
// the stroke's new content touched: the composite just below the stroke is kept from the
// last full composition, copied back into that rectangle, and the stroke and the layers
// above are drawn over it there. Painting is per pixel, so this gives the same bytes as
// recomposing everything.
#include <algorithm>
#include <cstring>

#include <QPainter>

#include "core/host_interface.h"
#include "model/canvas_budget.h"
#include "model/layer_manager.h"
#include "model/raster.h"
#include "model/shapes.h"
#include "prefs/preferences.h"

namespace mq {
namespace {

constexpr double kNearestGhostOpacity = 0.4;

void SetUpPainter(QPainter& painter) {
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CopyArea(const QImage& from, QImage& to, const QRect& area) {
  const int bytes = area.width() * 4;
  for (int y = area.top(); y <= area.bottom(); ++y)
    std::memcpy(to.scanLine(y) + area.left() * 4, from.constScanLine(y) + area.left() * 4,
                size_t(bytes));
}

}  // namespace

bool LayerManager::NeedsRecompose(const QString& cam) const {
  // A stroke changes only the composite of its own camera.
  if (stroke_ && stroke_->dirty && cam == strokeCamera_) return true;
  if (forceRecompose_ || dirtyCameras_.contains(cam)) return true;
  if (const LayerList* layers = FindLayers(cam))
    for (const auto& layer : *layers)
      if (layer->IsDirty()) return true;
  return false;
}

// Sets every visible pixel's colour to `color`, keeping its alpha.
void LayerManager::Tint(QImage& image, const QColor& color) {
  if (image.isNull()) return;
  if (image.format() == QImage::Format_RGBA8888) {
    const uchar r = uchar(color.red()), g = uchar(color.green()), b = uchar(color.blue());
    for (int y = 0; y < image.height(); ++y) {
      uchar* p = image.scanLine(y);
      for (int x = 0; x < image.width(); ++x, p += 4)
        if (p[3] != 0) {
          p[0] = r;
          p[1] = g;
          p[2] = b;
        }
    }
    return;
  }
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QColor c = image.pixelColor(x, y);
      if (c.alpha() == 0) continue;
      image.setPixelColor(x, y, QColor(color.red(), color.green(), color.blue(), c.alpha()));
    }
}

QImage* LayerManager::Compose(const QString& cam) {
  const auto it = compositeByCamera_.find(cam);
  if (it == compositeByCamera_.end() || !it->second) return nullptr;
  QImage& composite = *it->second;
  if (!NeedsRecompose(cam)) return &composite;

  composedArea_ = composite.rect();
  if (!ComposeStrokeArea(cam, composite)) {
    ComposeAll(cam, composite);
    // Only the tiles cleared or drawn can differ from the composition before, so a view's
    // copy of the composite is brought up to date with that area alone.
    composedArea_ = compositeTiles_[cam].ChangedArea();
  }
  RecordComposition(cam, composedArea_);

  forceRecompose_ = false;
  if (stroke_ && cam == strokeCamera_) stroke_->dirty = false;
  dirtyCameras_.removeAll(cam);
  // What this composition decoded may have taken the total past the budget.
  CanvasBudget::Instance().Trim();
  return &composite;
}

QRect LayerManager::UpdateStrokeImage(Layer* active) {
  Stroke& s = *stroke_;
  if (s.kind == Pencil || s.kind == Brush || s.kind == Eraser) {
    const QRect changed = RasteriseSegments(strokeImage_, s.points, lastRasterisedPoint_, s.kind);
    lastRasterisedPoint_ = std::max(s.points.size() - 1, 0);
    return changed;
  }
  if (s.kind >= Text && s.kind <= Rectangle) {
    RenderShape(strokeImage_, s, true);
    return strokeImage_.rect();
  }
  if (s.kind == kSelectionTransformKind && s.selectionRect.isValid()) PrepareSelection(active);
  return strokeImage_.rect();
}

void LayerManager::DrawStroke(QPainter& painter, const QRect& area) {
  const Stroke& s = *stroke_;
  if (s.kind == kSelectionTransformKind) {
    // An invalid selection shows nothing for the active layer.
    if (!s.selectionRect.isValid()) return;
    painter.drawImage(area.topLeft(), strokeImage_, area);
    DrawTransformedSelection(painter, s, selectionImage_);
    return;
  }
  painter.drawImage(area.topLeft(), strokeImage_, area);
}

void LayerManager::BuildGhosts(Layer* active, QImage& prev, TiledCanvas& prevTiles, QImage& all,
                               TiledCanvas& allTiles, GhostSource* last) {
  const Preferences& p = prefs();
  GhostSource source;
  source.prevCount = p.ghostPrev ? std::max(p.ghostPrevCount, 0) : 0;
  source.nextCount = p.ghostNext ? std::max(p.ghostNextCount, 0) : 0;
  source.tint = p.ghostColorOverride;
  source.prevTint = p.ghostColorOverridePrev.rgba();
  source.nextTint = p.ghostColorOverrideNext.rgba();
  // Farthest first, as they are drawn.
  std::vector<Frame*> frames;
  for (int i = source.prevCount; i >= 1; --i) frames.push_back(active->ShownFrame(-i));
  for (int i = source.nextCount; i >= 1; --i) frames.push_back(active->ShownFrame(i));
  for (Frame* frame : frames) source.pixels.push_back(frame ? frame->Image().cacheKey() : 0);
  if (last && *last == source && prevTiles.Describes(prev) && allTiles.Describes(all)) return;

  // Farthest first at 0.4 / N, nearest last at 0.4.
  auto drawGhosts = [](QImage& target, TiledCanvas& tiles, Frame* const* ghosts, int count) {
    const double step = kNearestGhostOpacity / count;
    for (int i = count; i >= 1; --i, ++ghosts)
      if (Frame* frame = *ghosts) tiles.Draw(target, frame->Image(), frame->Tiles(), kNearestGhostOpacity - i * step + step);
  };

  // The shared ghost images are made when first needed (see the constructor).
  if (prev.isNull()) prev = NewCanvas();
  if (all.isNull()) all = NewCanvas();
  prevTiles.Clear(prev);
  if (source.prevCount > 0) {
    drawGhosts(prev, prevTiles, frames.data(), source.prevCount);
    if (source.tint) prevTiles.Tint(prev, p.ghostColorOverridePrev);
  }
  allTiles.Clear(all);
  if (source.nextCount > 0) {
    drawGhosts(all, allTiles, frames.data() + source.prevCount, source.nextCount);
    if (source.tint) allTiles.Tint(all, p.ghostColorOverrideNext);
  }
  // Previous ghosts underneath the next ones (drawn from settled pixels).
  prevTiles.Seal(prev);
  allTiles.Draw(all, prev, prevTiles.Occupied(), 1.0, QPainter::CompositionMode_DestinationOver);
  allTiles.Seal(all);
  if (last) *last = std::move(source);
}

void LayerManager::ComposeAll(const QString& cam, QImage& composite) {
  TiledCanvas& tiles = compositeTiles_[cam];
  tiles.Clear(composite);
  const LayerList* layers = FindLayers(cam);
  const int count = layers ? static_cast<int>(layers->size()) : 0;
  const int a = ActiveLayerIndex(cam);
  const bool strokeHere = stroke_ && cam == strokeCamera_;
  composeBaseValid_ = false;

  // A frame change (or playback) may find every layer's frame compressed: decoding them
  // side by side keeps the wait to about one decoding.
  if (layers) {
    std::vector<Frame*> shown;
    for (const auto& layer : *layers)
      if (layer->IsVisible())
        if (Frame* frame = layer->CurrentFrame(0)) shown.push_back(frame);
    const Preferences& p = prefs();
    if (a >= 0 && (*layers)[size_t(a)]->IsVisible() && !(isPlaying() && p.disableGhostingDuringPlayback)) {
      Layer* active = (*layers)[size_t(a)].get();
      for (int i = 1; p.ghostPrev && i <= p.ghostPrevCount; ++i)
        if (Frame* frame = active->CurrentFrame(-i)) shown.push_back(frame);
      for (int i = 1; p.ghostNext && i <= p.ghostNextCount; ++i)
        if (Frame* frame = active->CurrentFrame(i)) shown.push_back(frame);
    }
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    Frame::DecodeAll(shown);
  }

  bool playing = false;
  if (a >= 0) {
    playing = isPlaying();
    wasPlaying_ = playing;
    const Preferences& p = prefs();
    const bool ghosts = p.ghostPrev || p.ghostNext;
    if (ghosts && !(playing && p.disableGhostingDuringPlayback)) {
      if (strokeHere && !stroke_->points.isEmpty()) {
        // Ghosts cannot change during a stroke: those of the last composition stand.
        TileMask everywhere;
        everywhere.set();
        tiles.Draw(composite, ghostImage_, ghostTiles_.Describes(ghostImage_) ? ghostTiles_.Occupied() : everywhere);
      } else if (stroke_) {
        // Another camera's stroke keeps using the shared ghost images; build these apart.
        QImage prev = NewCanvas(), all = NewCanvas();
        TiledCanvas prevTiles, allTiles;
        BuildGhosts((*layers)[size_t(a)].get(), prev, prevTiles, all, allTiles);
        tiles.Draw(composite, all, allTiles.Occupied());
      } else {
        BuildGhosts((*layers)[size_t(a)].get(), ghostPrevImage_, ghostPrevTiles_, ghostImage_, ghostTiles_,
                    &ghostSource_);
        tiles.Draw(composite, ghostImage_, ghostTiles_.Occupied());
      }
    }
  }

  for (int i = 0; i < count; ++i) {
    Layer* layer = (*layers)[size_t(i)].get();
    if (!strokeHere || i != a) {
      if (Frame* frame = layer->ShownFrame(0)) tiles.Draw(composite, frame->Image(), frame->Tiles());
      continue;
    }
    // The stroke's layer. The eraser's and the transform's stroke image stands in for the
    // layer's own; reading it anyway clears the layer's flag, so a changed layer does not
    // keep its camera recomposing.
    Frame* frame = layer->ShownFrame(0);
    const int kind = stroke_->kind;
    if (kind != Eraser && kind != kSelectionTransformKind && frame)
      tiles.Draw(composite, frame->Image(), frame->Tiles());
    // Keep what lies below the stroke for the compositions that follow.
    tiles.Settle(composite);
    if (composeBase_.isNull()) composeBase_ = NewCanvas();
    if (!composeBase_.isNull()) {
      std::memcpy(composeBase_.bits(), composite.constBits(), size_t(composite.sizeInBytes()));
      composeBaseValid_ = true;
      composeBaseCamera_ = cam;
      composeBaseActive_ = a;
      composeBasePlaying_ = playing;
    }
    UpdateStrokeImage(layer);
    QPainter painter(&composite);
    SetUpPainter(painter);
    DrawStroke(painter, composite.rect());
    painter.end();
    tiles.Touched(composite.rect());
  }
  tiles.Seal(composite);
}

bool LayerManager::ComposeStrokeArea(const QString& cam, QImage& composite) {
  if (!stroke_ || cam != strokeCamera_ || !composeBaseValid_ || composeBaseCamera_ != cam)
    return false;
  if (forceRecompose_ || dirtyCameras_.contains(cam)) return false;
  const LayerList* layers = FindLayers(cam);
  if (!layers) return false;
  for (const auto& layer : *layers)
    if (layer->IsDirty()) return false;
  const int a = ActiveLayerIndex(cam);
  if (a < 0 || a != composeBaseActive_) return false;
  const bool playing = isPlaying();
  if (playing != composeBasePlaying_) return false;
  wasPlaying_ = playing;

  const QRect area = UpdateStrokeImage((*layers)[size_t(a)].get()) & composite.rect();
  composedArea_ = area;
  if (area.isEmpty()) return true;
  TiledCanvas& tiles = compositeTiles_[cam];
  const bool described = tiles.Describes(composite);
  CopyArea(composeBase_, composite, area);
  QPainter painter(&composite);
  SetUpPainter(painter);
  painter.setClipRect(area);
  DrawStroke(painter, area);
  for (size_t i = size_t(a) + 1; i < layers->size(); ++i) {
    const QImage image = (*layers)[i]->ImageAt(0);
    if (!image.isNull()) painter.drawImage(area.topLeft(), image, area);
  }
  painter.end();
  if (described) {
    tiles.Touched(area);
    tiles.Seal(composite);
  }
  return true;
}

}  // namespace mq
