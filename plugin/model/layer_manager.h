// Everything drawn for one scene node: per camera an ordered list of layers (index 0 is
// drawn first), the per-camera composites the viewport shows, the stroke in progress,
// and which camera is current. Failure is reported by results: -1 for an index, null for
// an object, false for a test; queries with invalid arguments return neutral values.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <maya/MTime.h>

#include "model/frame.h"
#include "model/layer.h"
#include "model/stroke.h"
#include "model/tiled_draw.h"

class QPainter;

namespace mq {

class LayerManager : public QObject {
  Q_OBJECT

 public:
  LayerManager();
  ~LayerManager() override;
  LayerManager(const LayerManager&) = delete;
  LayerManager& operator=(const LayerManager&) = delete;

  // ---- Cameras and layers -------------------------------------------------------------

  QStringList Cameras() const;  // map order, including cameras whose list is empty
  QList<Layer*> Layers(const QString& cam) const;
  int LayerCount(const QString& cam) const;
  int TotalLayerCount() const;
  bool IsValidLayer(const QString& cam, int index) const;
  Layer* LayerAt(const QString& cam, int index) const;  // null if not valid
  QString GetLayerName(const QString& cam, int index) const;     // "" if not valid
  float GetLayerOpacity(const QString& cam, int index) const;    // 0 if not valid
  int GetLayerState(const QString& cam, int index) const;        // 0 if not valid
  bool IsLayerVisible(const QString& cam, int index) const;      // false if not valid
  int ActiveLayerIndex(const QString& cam) const;  // -1 if none
  Layer* ActiveLayer(const QString& cam) const;    // null if none
  bool LayerNameExists(const QString& name) const;
  QString CurrentCamera() const { return currentCamera_; }
  QString PreviousCamera() const { return previousCamera_; }
  bool IsMaster() const { return isMaster_; }
  // True while the camera has a composite image, i.e. while it has layers.
  bool HasComposite(const QString& cam) const { return compositeByCamera_.count(cam) != 0; }
  bool IsCameraDirty(const QString& cam) const { return dirtyCameras_.contains(cam); }

  // A new layer named UniqueLayerName(name) in the preferred default state; its index,
  // or -1.
  int AddLayer(const QString& cam, int index, const QString& name);
  // Takes the layer over (-1 and nothing kept for a null layer); an index outside the
  // list appends. Returns the index used.
  int InsertLayer(const QString& cam, int index, std::unique_ptr<Layer> layer);
  // Hands the layer to the caller; null if not valid.
  std::unique_ptr<Layer> TakeLayer(const QString& cam, int index);
  // Hands every layer of the camera to the caller, in order (`out` is cleared first).
  void TakeAllLayers(const QString& cam, std::vector<std::unique_ptr<Layer>>& out);
  // The final index, or -1 (with a message) for an invalid `from`.
  int MoveLayer(const QString& cam, int from, int to);
  // The index in `toCam`, or -1 (with a message) if `toCam` is not a camera or the layer
  // is not valid.
  int MoveLayerToCamera(const QString& cam, int index, const QString& toCam, int toIndex);
  // False (with a message) for an index that names no layer of a camera that has layers.
  bool SetActiveLayer(const QString& cam, int index, bool makeCurrent);
  void RenameLayer(const QString& cam, int index, const QString& name);
  void SetLayerOpacity(const QString& cam, int index, float value);
  void SetLayerState(const QString& cam, int index, int state);
  void SetLayerVisible(const QString& cam, int index, bool visible);
  void SetLayerDirty(const QString& cam, int index);
  void MarkCameraDirty(const QString& cam);
  void SetCurrentCamera(const QString& cam);
  void UpdateTime(int frame, bool keepActive);
  void SetMaster() { isMaster_ = true; }
  void RefreshUi();
  // While one lives, RefreshUi only notes that the panel is due; the last one to go
  // refills it once. For runs of changes (a file's layers, every layer of a camera moved).
  class RefreshHold {
   public:
    explicit RefreshHold(LayerManager& manager) : manager_(manager) { ++manager_.refreshHolds_; }
    ~RefreshHold();
    RefreshHold(const RefreshHold&) = delete;
    RefreshHold& operator=(const RefreshHold&) = delete;

   private:
    LayerManager& manager_;
  };
  void Clear(bool refreshUi);
  QString UniqueLayerName(const QString& requested) const;

  // ---- Frames of the active layer -----------------------------------------------------
  // Each acts on the active layer of `cam`; without one it returns the neutral result.

  int AddFrame(const QString& cam, const MTime& time);  // -1
  int AddFrameAtCurrentTime(const QString& cam);        // -1
  // Takes `frame` over (resetting it) whenever the camera has an active layer, even when
  // its number is taken (then it is destroyed and -1 returned); without an active layer
  // the frame stays with the caller and the result is -1.
  int InsertFrame(const QString& cam, std::unique_ptr<Frame>& frame);
  std::unique_ptr<Frame> TakeFrame(const QString& cam, const MTime& time);  // null
  std::unique_ptr<Frame> TakeFrameAtCurrentTime(const QString& cam);       // null
  std::unique_ptr<Frame> CopyFrame(const QString& cam, const MTime& time) const;  // null
  // The range operations of Layer on the active layer (nothing without one; InsertFrames
  // then leaves the frames with the caller).
  int CountFramesIn(const QString& cam, std::int64_t first, std::int64_t end) const;  // 0
  std::vector<std::unique_ptr<Frame>> TakeFrames(const QString& cam, std::int64_t first, std::int64_t end);
  std::vector<std::unique_ptr<Frame>> TakeFrames(const QString& cam, const std::vector<int>& numbers);
  std::vector<int> InsertFrames(const QString& cam, std::vector<std::unique_ptr<Frame>>& frames);
  void FrameNumbers(const QString& cam, QList<int>& out) const;  // `out` untouched
  void SetFrameNumbers(const QString& cam, const QList<int>& numbers);
  Frame* NextFrame(const QString& cam, bool wrap) const;      // null
  Frame* PreviousFrame(const QString& cam, bool wrap) const;  // null
  bool ActiveLayerHasFrame(const QString& cam) const;         // false

  // ---- Strokes, shapes, selection and composition -------------------------------------

  // The stroke in progress, possibly null; the caller fills it.
  Stroke* BeginStroke(const QString& cam, bool transform);
  // True if a stroke was applied; `undoPng` receives the pixels before it.
  bool CommitStroke(const QString& cam, QByteArray& undoPng);
  void CancelStroke();
  // Swaps the active frame's pixels with those in `png`; false without an active layer.
  bool SwapActiveImage(const QString& cam, QByteArray& png);
  bool NeedsRecompose(const QString& cam) const;
  // The camera's composite (owned here), or null if the camera has none.
  QImage* Compose(const QString& cam);
  // What the camera's latest composition changed, so a copy of the composite can be
  // brought up to date by copying only that: the composition's serial (unique over every
  // composition of every camera and manager, never 0), the serial of the composition
  // before it on the same composite image (0: none, or the image is new), and the
  // rectangle that may differ between the two (empty: nothing changed). A camera not
  // composed since its composite was made has serial 0.
  struct Composition {
    std::uint64_t serial = 0, previous = 0;
    QRect changed;
  };
  Composition LastComposition(const QString& cam) const;
  static void Tint(QImage& image, const QColor& color);
  bool HasSelectionClipboard() const { return !selectionClipboard_.isNull(); }
  Stroke* CurrentStroke() const { return stroke_.get(); }
  // The camera the stroke in progress was begun on; empty without a stroke.
  QString StrokeCamera() const { return stroke_ ? strokeCamera_ : QString(); }

  // ---- Memory -------------------------------------------------------------------------

  // Bytes of the images composition and strokes work in (composites, ghost images, the
  // stroke's and the selection's images), which the budget counts beside the frames.
  qint64 WorkingBytes() const;
  // Appends every frame of every layer that holds a decoded image.
  void DecodedFrames(std::vector<Frame*>& out) const;
  // Appends the frames the display needs decoded: the current camera's shown frames (every
  // visible layer's current one), the ghosts of its active layer when ghosting is on, and
  // the frame the stroke in progress is drawn on.
  void NeededFrames(std::vector<const Frame*>& out) const;

 public slots:
  // Makes the host's active view camera current (an empty name too).
  void RefreshActiveCamera();

 private:
  using LayerList = std::vector<std::unique_ptr<Layer>>;
  const LayerList* FindLayers(const QString& cam) const;
  void DirtyCamera(const QString& cam);
  // Makes `index` the camera's one marked layer (none for an index outside the list).
  void MarkActive(const QString& cam, int index);
  // The names index follows every layer that enters or leaves the manager or is renamed.
  void NameAdded(const QString& name);
  void NameRemoved(const QString& name);

  // Names of all layers of all cameras with how many layers carry each, and the numbers
  // N of the "Layer N" names among them, so that a free name is found without walking
  // every layer (thousands of default-named layers would otherwise cost a walk per
  // candidate). Every number below nextNumber_ is in use or in freedNumbers_;
  // nextNumber_ itself is free.
  QHash<QString, int> nameCounts_;
  QHash<qint64, int> numberCounts_;
  std::set<qint64> freedNumbers_;
  qint64 nextNumber_ = 1;

  // Cameras and layers.
  std::map<QString, LayerList> layersByCamera_;
  // The index of each camera's active layer, the one layer of its list marked active
  // (none: no entry), so that finding it costs no walk over the list.
  std::map<QString, int> activeIndex_;
  std::map<QString, std::unique_ptr<QImage>> compositeByCamera_;  // while a camera has layers
  // What each composite (and ghost image) holds where, so that composing again clears and
  // draws only the tiles that can change. A stale entry is harmless: an image written to
  // since its state was sealed is cleared whole.
  std::map<QString, TiledCanvas> compositeTiles_;
  TiledCanvas ghostPrevTiles_;
  TiledCanvas ghostTiles_;
  std::map<QString, Composition> compositions_;  // dropped with the camera's composite
  // Compose's record of what it changed: the whole image unless the stroke's own area
  // was all that was recomposed.
  QRect composedArea_;
  void RecordComposition(const QString& cam, const QRect& changed);
  QStringList dirtyCameras_;  // no duplicates
  QString currentCamera_;
  QString previousCamera_;

  // Strokes, shapes, selection and composition.
  std::unique_ptr<Stroke> stroke_;
  int lastRasterisedPoint_ = 0;
  QImage strokeImage_;
  QImage selectionImage_;
  QImage selectionClipboard_;
  bool forceRecompose_ = false;
  QImage ghostPrevImage_;
  QImage ghostImage_;
  // What the shared ghost images were last built from. A composition that finds the same
  // settings and the same pixels at every ghost position (a layer shown or hidden, another
  // layer drawn on, the same frame again) keeps them as they are.
  struct GhostSource {
    int prevCount = 0;  // 0: that side is off
    int nextCount = 0;
    bool tint = false;
    QRgb prevTint = 0;
    QRgb nextTint = 0;
    std::vector<qint64> pixels;  // each ghost position's pixel key (0: none), previous then next
    bool operator==(const GhostSource& o) const {
      return prevCount == o.prevCount && nextCount == o.nextCount && tint == o.tint && prevTint == o.prevTint &&
             nextTint == o.nextTint && pixels == o.pixels;
    }
  };
  GhostSource ghostSource_;
  // The stroke belongs to the camera it was begun on; other cameras never show it.
  QString strokeCamera_;
  bool selectionPrepared_ = false;  // the kind 8 stroke's selection has been lifted
  // While a stroke is drawn, the composite as it stood just below the stroke (ghosts,
  // lower layers and, unless the stroke replaces it, the active layer), so a new segment
  // only recomposes the rectangle it touched. Valid for composeBaseCamera_ only.
  QImage composeBase_;
  QString composeBaseCamera_;
  int composeBaseActive_ = -1;
  bool composeBasePlaying_ = false;
  bool composeBaseValid_ = false;
  // Lifts the kind 8 stroke's selection out of `layer` when its hasSelection asks for it;
  // LiftSelection does it unconditionally (a commit before any composition).
  void PrepareSelection(Layer* layer);
  void LiftSelection(Layer* layer);
  // Ghosts of `active` into `prev` and `all` (previous and next, previous underneath). With
  // `last`, the images are kept when they were built from the same source and not written
  // to since, and `last` is then what they hold.
  void BuildGhosts(Layer* active, QImage& prev, TiledCanvas& prevTiles, QImage& all, TiledCanvas& allTiles,
                   GhostSource* last = nullptr);
  // The stroke's new content in strokeImage_ (segments rasterised since the last call, or
  // the shape repainted); the rectangle that changed.
  QRect UpdateStrokeImage(Layer* active);
  void DrawStroke(QPainter& painter, const QRect& area);
  void ComposeAll(const QString& cam, QImage& composite);
  bool ComposeStrokeArea(const QString& cam, QImage& composite);

  bool isMaster_ = false;
  bool wasPlaying_ = false;
  int refreshHolds_ = 0;
  bool refreshDue_ = false;
};

}  // namespace mq
