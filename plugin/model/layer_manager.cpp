/*
 * Owns the layers of each camera as ordered lists and keeps several side tables in step with them:
 * the active index, the counts of names in use, and the composite image with its record. Layers
 * come in through InsertLayer and go out through TakeLayer or TakeAllLayers, which correct those
 * tables, while Clear drops them all at once. Frame calls are handed to the camera's active layer
 * and give a neutral answer when there is none. Changes that the layer panel displays end in
 * RefreshUi, which rebuilds the panel's rows, or postpones that while a RefreshHold exists.
 */
#include "model/layer_manager.h"

#include <algorithm>
#include <utility>

#include "core/host_interface.h"
#include "core/scene_queries.h"
#include "model/canvas_budget.h"
#include "model/layer_panel_link.h"
#include "prefs/preferences.h"

namespace mq {
namespace {

LayerPanelProvider& PanelProvider() {
  // A local static is built on first use, so the provider can be set or asked for during static
  // initialisation in any order.
  static LayerPanelProvider provider;
  return provider;
}

void InvalidLayer(const QString& cam, int index) {
  logError(QStringLiteral("Invalid layer: %1 (%2)").arg(cam).arg(index));
}

}  // namespace

void setLayerPanelProvider(LayerPanelProvider provider) {
  PanelProvider() = std::move(provider);
}

LayerPanelLink* layerPanel() {
  const LayerPanelProvider& provider = PanelProvider();
  // The provider is asked on each call and no link is kept here; with no provider set the answer
  // is null, which RefreshUi takes as having no panel to fill.
  return provider ? provider() : nullptr;
}

// The stroke and ghost canvases are made when a stroke or ghosts first need them: a
// manager that is only read and written (every scene load, every copy of the data made
// for a reference) would otherwise fill 12 MiB it never looks at. A null one reads as
// the transparent canvas it stands for.
LayerManager::LayerManager() {
  CanvasBudget::Instance().Add(this);
  RefreshUi();
}

LayerManager::~LayerManager() {
  // At shutdown the budget may already be gone, so the destructor asks IfAlive, which can answer
  // null, where the constructor uses Instance.
  if (CanvasBudget* budget = CanvasBudget::IfAlive()) budget->Remove(this);
  stroke_.reset();
  Clear(false);
}

// ---- Queries ----------------------------------------------------------------------------

const LayerManager::LayerList* LayerManager::FindLayers(const QString& cam) const {
  const auto it = layersByCamera_.find(cam);
  return it == layersByCamera_.end() ? nullptr : &it->second;
}

// A camera whose last layer was taken is still listed, because its empty list stays in the map
// until Clear.
QStringList LayerManager::Cameras() const {
  QStringList cameras;
  for (const auto& entry : layersByCamera_) cameras.append(entry.first);
  return cameras;
}

QList<Layer*> LayerManager::Layers(const QString& cam) const {
  QList<Layer*> layers;
  if (const LayerList* list = FindLayers(cam))
    for (const auto& layer : *list) layers.append(layer.get());
  return layers;
}

int LayerManager::LayerCount(const QString& cam) const {
  const LayerList* list = FindLayers(cam);
  return list ? static_cast<int>(list->size()) : 0;
}

int LayerManager::TotalLayerCount() const {
  int total = 0;
  for (const auto& entry : layersByCamera_) total += static_cast<int>(entry.second.size());
  return total;
}

bool LayerManager::IsValidLayer(const QString& cam, int index) const {
  return index >= 0 && index < LayerCount(cam);
}

Layer* LayerManager::LayerAt(const QString& cam, int index) const {
  if (!IsValidLayer(cam, index)) return nullptr;
  // FindLayers cannot be null here: an unknown camera counts 0 layers, so no index passes the
  // check above.
  return (*FindLayers(cam))[static_cast<size_t>(index)].get();
}

QString LayerManager::GetLayerName(const QString& cam, int index) const {
  const Layer* layer = LayerAt(cam, index);
  return layer ? layer->Name() : QString();
}

float LayerManager::GetLayerOpacity(const QString& cam, int index) const {
  const Layer* layer = LayerAt(cam, index);
  return layer ? layer->Opacity() : 0.0f;
}

// A missing layer gives 0, which is also the value of Anim, so the answer alone does not tell
// whether the layer exists.
int LayerManager::GetLayerState(const QString& cam, int index) const {
  const Layer* layer = LayerAt(cam, index);
  return layer ? layer->State() : 0;
}

bool LayerManager::IsLayerVisible(const QString& cam, int index) const {
  const Layer* layer = LayerAt(cam, index);
  return layer && layer->IsVisible();
}

int LayerManager::ActiveLayerIndex(const QString& cam) const {
  const auto it = activeIndex_.find(cam);
  return it == activeIndex_.end() ? -1 : it->second;
}

// Keeps the rule that activeIndex_ and the layers' own active marks agree. The old mark is removed
// before the new index is checked, so an index such as -1 leaves the camera with no active layer.
void LayerManager::MarkActive(const QString& cam, int index) {
  const LayerList* list = FindLayers(cam);
  const auto it = activeIndex_.find(cam);
  if (it != activeIndex_.end()) {
    if (list && it->second < static_cast<int>(list->size())) (*list)[static_cast<size_t>(it->second)]->SetActive(false);
    activeIndex_.erase(it);
  }
  if (!list || index < 0 || index >= static_cast<int>(list->size())) return;
  (*list)[static_cast<size_t>(index)]->SetActive(true);
  activeIndex_[cam] = index;
}

Layer* LayerManager::ActiveLayer(const QString& cam) const {
  return LayerAt(cam, ActiveLayerIndex(cam));
}

// One table serves all cameras, so a name used under one camera is also taken for the others.
bool LayerManager::LayerNameExists(const QString& name) const { return nameCounts_.contains(name); }

namespace {

// N of a name "Layer N" exactly as the default names are written (no sign, no leading
// zero, N at least 1); 0 for any other name.
qint64 DefaultNameNumber(const QString& name) {
  static const QString prefix = QStringLiteral("Layer ");
  // At most 18 digits keeps the value below 10^18, which fits a qint64 without an overflow check
  // in the loop.
  const int digits = name.size() - prefix.size();
  if (digits < 1 || digits > 18 || !name.startsWith(prefix)) return 0;
  qint64 n = 0;
  for (int i = prefix.size(); i < name.size(); ++i) {
    const QChar c = name[i];
    // For "Layer 12" n goes 0, 1, 12. "Layer 07" stops at its first digit, because a zero while n
    // is still 0 is a leading zero.
    if (c < QLatin1Char('0') || c > QLatin1Char('9') || (n == 0 && c == QLatin1Char('0'))) return 0;
    n = n * 10 + (c.unicode() - '0');
  }
  return n;
}

}  // namespace

// Keeps two rules for UniqueLayerName: nextNumber_ is not in use, and every number below it is
// either in use or in freedNumbers_. A number above nextNumber_ is only counted and is stepped
// over later: with "Layer 1" and "Layer 3" present nextNumber_ is 2, and adding "Layer 2" moves it
// to 4.
void LayerManager::NameAdded(const QString& name) {
  ++nameCounts_[name];
  const qint64 n = DefaultNameNumber(name);
  // Names can repeat, so only the first layer to use a number changes which numbers are free.
  if (n == 0 || numberCounts_[n]++ > 0) return;
  if (n < nextNumber_) {
    freedNumbers_.erase(n);
  } else if (n == nextNumber_) {
    // Each number is passed over once while in use: the walk costs no more, in all, than
    // the names added.
    while (numberCounts_.contains(nextNumber_)) ++nextNumber_;
  }
}

void LayerManager::NameRemoved(const QString& name) {
  const auto it = nameCounts_.find(name);
  if (it == nameCounts_.end()) return;
  if (--it.value() == 0) nameCounts_.erase(it);
  const qint64 n = DefaultNameNumber(name);
  const auto number = numberCounts_.find(n);
  if (n == 0 || number == numberCounts_.end()) return;
  if (--number.value() > 0) return;
  numberCounts_.erase(number);
  // A number above nextNumber_ is not recorded as freed: the walk in NameAdded will stop at it by
  // itself, since its count is gone.
  if (n < nextNumber_) freedNumbers_.insert(n);
}

// Only proposes a name and reserves nothing; it counts as used once NameAdded sees it. An empty
// request tries plain "Layer" before any number. If "Sky" and "Layer 1" exist, asking for "Sky"
// gives "Layer 2".
QString LayerManager::UniqueLayerName(const QString& requested) const {
  const QString base = requested.isEmpty() ? QStringLiteral("Layer") : requested;
  if (!LayerNameExists(base)) return base;
  // The counter goes on "Layer", not on the requested name: the lowest N free.
  const qint64 n = freedNumbers_.empty() ? nextNumber_ : *freedNumbers_.begin();
  return QStringLiteral("%1 %2").arg(QStringLiteral("Layer")).arg(n);
}

// ---- Changes ----------------------------------------------------------------------------

void LayerManager::DirtyCamera(const QString& cam) {
  // Each camera is listed once, in the order in which cameras first became dirty.
  if (!dirtyCameras_.contains(cam)) dirtyCameras_.append(cam);
}

int LayerManager::AddLayer(const QString& cam, int index, const QString& name) {
  auto layer = std::make_unique<Layer>();
  // Set directly on the layer because it is not in the manager yet; InsertLayer is what counts the
  // name.
  layer->SetName(UniqueLayerName(name));
  layer->SetState(prefs().defaultLayerState);
  return InsertLayer(cam, index, std::move(layer));
}

int LayerManager::InsertLayer(const QString& cam, int index, std::unique_ptr<Layer> layer) {
  if (!layer) return -1;
  LayerList& list = layersByCamera_[cam];
  const int count = static_cast<int>(list.size());
  // Any index outside the list, including -1, means the end.
  if (index < 0 || index >= count) index = count;
  // The name is counted, not checked: a layer handed in with a name already in use raises its
  // count to 2, and the name becomes free only when both layers are gone.
  NameAdded(layer->Name());
  // One layer of a camera is marked active at a time, and the manager knows which: a
  // layer coming back marked (an undone delete) is the active one only if it lands
  // before the one that is.
  const bool marked = layer->IsActive();
  layer->SetActive(false);
  list.insert(list.begin() + index, std::move(layer));
  auto active = activeIndex_.find(cam);
  // Layers from `index` on have moved up by one, so the active index follows its layer: inserting
  // at 1 while 2 is active makes it 3. After this shift, `index < active->second` below holds
  // exactly when the new layer landed before the active one.
  if (active != activeIndex_.end() && active->second >= index) ++active->second;
  if (marked && (active == activeIndex_.end() || index < active->second)) MarkActive(cam, index);

  // The first layer of a camera brings its composite image into being and becomes active whatever
  // its mark was. If it is the only layer in the whole manager, its camera becomes the current one
  // too.
  if (list.size() == 1) {
    // Contents are left as they are: the first composition fills the whole image.
    compositeByCamera_[cam] =
        std::make_unique<QImage>(kCanvasSize, kCanvasSize, QImage::Format_RGBA8888);
    // The old record described an image that no longer exists, so it must not be read as
    // describing the new one.
    compositions_.erase(cam);
    if (TotalLayerCount() == 1)
      SetActiveLayer(cam, 0, true);
    else
      MarkActive(cam, 0);
  }
  DirtyCamera(cam);
  RefreshUi();
  return index;
}

std::unique_ptr<Layer> LayerManager::TakeLayer(const QString& cam, int index) {
  if (!IsValidLayer(cam, index)) return nullptr;
  LayerList& list = layersByCamera_[cam];
  std::unique_ptr<Layer> layer = std::move(list[static_cast<size_t>(index)]);
  list.erase(list.begin() + index);
  NameRemoved(layer->Name());
  const int active = ActiveLayerIndex(cam);
  // Layers behind the gap moved down by one: taking 1 while 3 is active makes it 2.
  if (active > index) --activeIndex_[cam];
  // The layer keeps its mark while it is away: put back, it is active again.
  if (active == index) activeIndex_.erase(cam);

  if (list.empty()) {
    compositeByCamera_.erase(cam);
    compositions_.erase(cam);
    // An index of -1 is accepted because the camera now has no layers. The camera stays current
    // even so.
    if (cam == currentCamera_) SetActiveLayer(cam, -1, false);
  } else if (layer->IsActive()) {
    // The layer before the taken one becomes active: taking 2 activates 1, and taking 0 activates
    // the new 0. The entry in activeIndex_ must be erased by now, or MarkActive would use the old
    // index on the shortened list and unmark whichever layer sits there.
    SetActiveLayer(cam, std::max(index - 1, 0), false);
  }
  DirtyCamera(cam);
  RefreshUi();
  return layer;
}

// Empties the camera in one step, where repeated TakeLayer calls would activate a neighbour and
// refresh the panel each time. Layers that `out` held before are destroyed, even if the camera
// turns out to have none.
void LayerManager::TakeAllLayers(const QString& cam, std::vector<std::unique_ptr<Layer>>& out) {
  out.clear();
  const auto it = layersByCamera_.find(cam);
  if (it == layersByCamera_.end() || it->second.empty()) return;
  out = std::move(it->second);
  // A vector that was moved from is not promised to be empty by the language, and LayerCount must
  // answer 0 from here on.
  it->second.clear();
  activeIndex_.erase(cam);
  for (const auto& layer : out) NameRemoved(layer->Name());
  compositeByCamera_.erase(cam);
  compositions_.erase(cam);
  if (cam == currentCamera_) SetActiveLayer(cam, -1, false);
  DirtyCamera(cam);
  RefreshUi();
}

int LayerManager::MoveLayer(const QString& cam, int from, int to) {
  if (!IsValidLayer(cam, from)) {
    InvalidLayer(cam, from);
    return -1;
  }
  LayerList& list = layersByCamera_[cam];
  // The upper bound is at least 0, because a valid `from` means the list is not empty.
  to = std::clamp(to, 0, static_cast<int>(list.size()) - 1);
  // Same effect as removing at `from` and inserting at `to`.
  if (from < to)
    std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
  else if (from > to)
    std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
  // The active index follows its layer, not its position. With four layers and 1 active, moving 0
  // to 2 makes it 0, and moving 3 to 1 makes it 2.
  const auto active = activeIndex_.find(cam);
  if (active != activeIndex_.end()) {
    int& a = active->second;
    if (a == from)
      a = to;
    else if (from < a && a <= to)
      --a;
    else if (to <= a && a < from)
      ++a;
  }
  DirtyCamera(cam);
  RefreshUi();
  return to;
}

int LayerManager::MoveLayerToCamera(const QString& cam, int index, const QString& toCam,
                                    int toIndex) {
  // Checked before the layer is taken out, since after that a failure would destroy it along with
  // the local pointer.
  if (!cameraExists(toCam)) {
    logError(QStringLiteral("Camera does not exist: %1").arg(toCam));
    return -1;
  }
  std::unique_ptr<Layer> layer = TakeLayer(cam, index);
  if (!layer) {
    InvalidLayer(cam, index);
    return -1;
  }
  // Without its mark the layer cannot displace the target camera's active layer; in an empty
  // camera InsertLayer activates it anyway. `toIndex` counts positions after the removal, which
  // matters when both cameras are the same.
  layer->SetActive(false);
  return InsertLayer(toCam, toIndex, std::move(layer));
}

bool LayerManager::SetActiveLayer(const QString& cam, int index, bool makeCurrent) {
  const int count = LayerCount(cam);
  // A negative index is valid only for a camera with no layers, where it means that nothing is
  // active.
  if ((index < 0 && count > 0) || index >= count) {
    logError(QStringLiteral("Invalid layer index: %1").arg(index));
    return false;
  }
  MarkActive(cam, index);
  if (makeCurrent && cam != currentCamera_) {
    // Recorded only on a real change, so activating another layer of the current camera does not
    // overwrite the previous camera.
    previousCamera_ = currentCamera_;
    currentCamera_ = cam;
  }
  RefreshUi();
  return true;
}

void LayerManager::RenameLayer(const QString& cam, int index, const QString& name) {
  Layer* layer = LayerAt(cam, index);
  if (!layer || layer->Name() == name) return;
  // Chosen while the old name still counts as used, so the layer cannot get its own number back:
  // with "Layer 1" and "Sky", renaming "Layer 1" to "Sky" gives "Layer 2".
  const QString unique = UniqueLayerName(name);
  // Must run before SetName, because it reads the old name from the layer.
  NameRemoved(layer->Name());
  layer->SetName(unique);
  NameAdded(unique);
  RefreshUi();
}

void LayerManager::SetLayerOpacity(const QString& cam, int index, float value) {
  // No panel refresh, unlike the state and visibility setters: the rows RefreshUi builds carry no
  // opacity.
  if (Layer* layer = LayerAt(cam, index)) layer->SetOpacity(value);
}

void LayerManager::SetLayerState(const QString& cam, int index, int state) {
  Layer* layer = LayerAt(cam, index);
  if (!layer) return;
  layer->SetState(state);
  RefreshUi();
}

void LayerManager::SetLayerVisible(const QString& cam, int index, bool visible) {
  Layer* layer = LayerAt(cam, index);
  if (!layer) return;
  layer->SetVisible(visible);
  RefreshUi();
}

void LayerManager::SetLayerDirty(const QString& cam, int index) {
  if (Layer* layer = LayerAt(cam, index)) layer->SetDirty();
}

void LayerManager::MarkCameraDirty(const QString& cam) { DirtyCamera(cam); }

void LayerManager::SetCurrentCamera(const QString& cam) {
  if (cam == currentCamera_) return;
  previousCamera_ = currentCamera_;
  currentCamera_ = cam;
  RefreshUi();
}

void LayerManager::RefreshActiveCamera() { SetCurrentCamera(activeCameraName()); }

void LayerManager::UpdateTime(int frame, bool keepActive) {
  // With `keepActive` the active layer of the current camera goes on showing its present frame,
  // while the layers of every camera, that one aside, follow the time.
  const Layer* held = keepActive ? ActiveLayer(currentCamera_) : nullptr;
  for (auto& entry : layersByCamera_)
    for (auto& layer : entry.second)
      if (layer.get() != held) layer->UpdateCurrentIndex(frame);

  const bool playing = isPlaying();
  // Acts only on a change between playing and stopped. Starting marks the current camera dirty;
  // stopping is just remembered, so that the next start is noticed.
  if (playing != wasPlaying_) {
    if (playing) DirtyCamera(currentCamera_);
    wasPlaying_ = playing;
  }
  // The frames shown before the change are no longer needed for the display.
  CanvasBudget::Instance().Trim();
}

LayerManager::RefreshHold::~RefreshHold() {
  // Holds can nest: only the last one to end refreshes, and only if a refresh was asked for
  // meanwhile. Ten layers added under one hold rebuild the panel once.
  if (--manager_.refreshHolds_ > 0 || !manager_.refreshDue_) return;
  manager_.refreshDue_ = false;
  manager_.RefreshUi();
}

void LayerManager::RefreshUi() {
  // Tested before anything else, so a request made during a hold is remembered and the master and
  // panel checks are made when it ends.
  if (refreshHolds_ > 0) {
    refreshDue_ = true;
    return;
  }
  if (!isMaster_) return;
  LayerPanelLink* panel = layerPanel();
  if (!panel) return;
  panel->ClearLayers();
  for (const auto& entry : layersByCamera_)  // std::map: cameras in sorted order
    for (const auto& layer : entry.second)
      panel->AddLayerRow(entry.first, layer->Name(), layer->IsVisible(), layer->State());
  // Sent after the rows, since ClearLayers has just emptied the panel; the index is -1 when the
  // current camera has no active layer.
  panel->SetCurrentLayer(currentCamera_, ActiveLayerIndex(currentCamera_));
}

// The name tables go together with the layers, so numbering starts again at 1. The current and
// previous camera and the list of dirty cameras are left as they are.
void LayerManager::Clear(bool refreshUi) {
  layersByCamera_.clear();
  activeIndex_.clear();
  compositeByCamera_.clear();
  compositions_.clear();
  nameCounts_.clear();
  numberCounts_.clear();
  freedNumbers_.clear();
  nextNumber_ = 1;
  if (refreshUi) RefreshUi();
}

// ---- Frames of the active layer ---------------------------------------------------------

int LayerManager::AddFrame(const QString& cam, const MTime& time) {
  Layer* layer = ActiveLayer(cam);
  // The answer -1 covers both a camera without an active layer and a frame the layer refused.
  return layer ? layer->AddFrame(time) : -1;
}

int LayerManager::AddFrameAtCurrentTime(const QString& cam) {
  Layer* layer = ActiveLayer(cam);
  return layer ? layer->AddFrameAtCurrentTime() : -1;
}

int LayerManager::InsertFrame(const QString& cam, std::unique_ptr<Frame>& frame) {
  Layer* layer = ActiveLayer(cam);
  // Without an active layer the caller keeps `frame`. With one, `frame` is null afterwards even if
  // the answer is -1, because Layer::InsertFrame destroys what it refuses.
  return layer ? layer->InsertFrame(std::move(frame)) : -1;
}

std::unique_ptr<Frame> LayerManager::TakeFrame(const QString& cam, const MTime& time) {
  Layer* layer = ActiveLayer(cam);
  return layer ? layer->TakeFrame(time) : nullptr;
}

std::unique_ptr<Frame> LayerManager::TakeFrameAtCurrentTime(const QString& cam) {
  Layer* layer = ActiveLayer(cam);
  return layer ? layer->TakeFrameAtCurrentTime() : nullptr;
}

std::unique_ptr<Frame> LayerManager::CopyFrame(const QString& cam, const MTime& time) const {
  const Layer* layer = ActiveLayer(cam);
  return layer ? layer->CopyFrame(time) : nullptr;
}

int LayerManager::CountFramesIn(const QString& cam, std::int64_t first, std::int64_t end) const {
  const Layer* layer = ActiveLayer(cam);
  return layer ? layer->CountFramesIn(first, end) : 0;
}

std::vector<std::unique_ptr<Frame>> LayerManager::TakeFrames(const QString& cam, std::int64_t first,
                                                             std::int64_t end) {
  Layer* layer = ActiveLayer(cam);
  return layer ? layer->TakeFrames(first, end) : std::vector<std::unique_ptr<Frame>>();
}

std::vector<std::unique_ptr<Frame>> LayerManager::TakeFrames(const QString& cam, const std::vector<int>& numbers) {
  Layer* layer = ActiveLayer(cam);
  return layer ? layer->TakeFrames(numbers) : std::vector<std::unique_ptr<Frame>>();
}

std::vector<int> LayerManager::InsertFrames(const QString& cam, std::vector<std::unique_ptr<Frame>>& frames) {
  Layer* layer = ActiveLayer(cam);
  // As with InsertFrame, the caller's list is untouched when there is no active layer, and is
  // otherwise emptied even if some frames were refused.
  return layer ? layer->InsertFrames(std::move(frames)) : std::vector<int>();
}

void LayerManager::FrameNumbers(const QString& cam, QList<int>& out) const {
  // Without an active layer `out` keeps whatever it held.
  if (const Layer* layer = ActiveLayer(cam)) layer->FrameNumbers(out);
}

void LayerManager::SetFrameNumbers(const QString& cam, const QList<int>& numbers) {
  // The layer's current index is not recomputed here; UpdateTime has to follow for the display to
  // match the new numbers.
  if (Layer* layer = ActiveLayer(cam)) layer->SetFrameNumbers(numbers);
}

Frame* LayerManager::NextFrame(const QString& cam, bool wrap) const {
  const Layer* layer = ActiveLayer(cam);
  return layer ? layer->NextFrame(wrap) : nullptr;
}

Frame* LayerManager::PreviousFrame(const QString& cam, bool wrap) const {
  const Layer* layer = ActiveLayer(cam);
  return layer ? layer->PreviousFrame(wrap) : nullptr;
}

bool LayerManager::ActiveLayerHasFrame(const QString& cam) const {
  const Layer* layer = ActiveLayer(cam);
  return layer && layer->HasFrameForEditing();
}

LayerManager::Composition LayerManager::LastComposition(const QString& cam) const {
  const auto it = compositions_.find(cam);
  // A camera with nothing recorded yet, or whose record was dropped with its composite image,
  // gives a default Composition.
  return it == compositions_.end() ? Composition() : it->second;
}

void LayerManager::RecordComposition(const QString& cam, const QRect& changed) {
  // One counter for every manager: a serial names one composition wherever it was made.
  static std::uint64_t lastSerial = 0;
  Composition& c = compositions_[cam];
  // Saved before the new serial overwrites it, so the record links back to the composition it
  // replaces. If a camera gets serial 7, another camera 8, and the first one 9, the first then
  // holds previous 7 and serial 9.
  c.previous = c.serial;
  c.serial = ++lastSerial;
  c.changed = changed;
}

}  // namespace mq
