/*
 * Implements the Maya locator node that carries the drawing layers, and the functions that find
 * such nodes in the scene. The layers live in a LayerManager held by the node's plug-in data
 * attribute; layerManager() looks it up through the plug on each call, and the layer, frame and
 * stroke methods forward to what it returns. Edits then ask for a timeline update, a redraw or
 * both, through markers(), markDirty() or refreshActiveView(). Before a stroke, checkCanDraw()
 * decides whether the active layer can take it and may make a missing layer or frame first. A new
 * node needs initLayerData() before anything else can reach a manager, while a node read from a
 * file takes its data from that file.
 */
#include "viewport/base_node.h"

#include <algorithm>
#include <cmath>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFileIO.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include "core/command_names.h"
#include "core/frame_numbers.h"
#include "core/host_interface.h"
#include "core/lifecycle.h"
#include "core/ui_links.h"
#include "data/base_node_layer_data.h"
#include "prefs/preferences.h"

namespace mq {

// Binary scene files identify a node's type by this number, so changing it would leave saved nodes
// unrecognised.
const MTypeId BaseNode::kId(0x11a886);
const char* const BaseNode::kTypeName = "kwMarquill";
// The "drawdb/geometry/" prefix is what lets Viewport 2.0 pair the node type with a draw override
// registered under the same string, so both registrations have to use this value.
const MString BaseNode::kClassification("drawdb/geometry/kwMarquill");
const MString BaseNode::kRegistrantId("kwMarquillPlugin");
// Both attribute objects are null until initialize() fills them in, which the host runs when the
// node type is registered.
MObject BaseNode::aLayerData;
MObject BaseNode::aOpacity;

namespace {

// Names the attribute when initialize() creates it and again when initLayerData() and
// layerManager() look up the plug, so all three must share it.
const char* const kLayerDataName = "layerData";

// The BaseNode behind a node object, or null for any other node.
BaseNode* asBaseNode(const MObject& object) {
  MStatus st;
  MFnDependencyNode fn(object, &st);
  if (!st) return nullptr;
  // listNodes() passes in plug-in locators of whatever type, so the cast is what sorts out those
  // of other plug-ins. A null user node also comes out as null.
  return dynamic_cast<BaseNode*>(fn.userNode());
}

}  // namespace

// ---- Type -------------------------------------------------------------------------------

void* BaseNode::creator() { return new BaseNode; }

MStatus BaseNode::initialize() {
  // A failed addAttribute leaves the type usable (its nodes are then inert), so the
  // statuses are not checked.
  MFnTypedAttribute typed;
  // This attribute holds the drawings themselves. Storable puts them in the scene file, and hidden
  // and unconnectable keep them out of the editors and away from incoming connections that would
  // replace the value.
  aLayerData = typed.create(kLayerDataName, "ld", MTypeId(BaseNodeLayerData::kTypeIdValue), MObject::kNullObj);
  typed.setReadable(true);
  typed.setWritable(true);
  typed.setStorable(true);
  typed.setConnectable(false);
  typed.setHidden(true);
  addAttribute(aLayerData);

  MFnNumericAttribute numeric;
  // Storable and keyable with a default of 1.0, so opacity can be animated, and a node whose
  // opacity was never touched draws at full strength. The limits keep values between 0 and 1.
  aOpacity = numeric.create("opacity", "op", MFnNumericData::kFloat, 1.0);
  numeric.setKeyable(true);
  numeric.setStorable(true);
  numeric.setReadable(true);
  numeric.setWritable(true);
  numeric.setHidden(false);
  numeric.setMin(0.0f);
  numeric.setMax(1.0f);
  addAttribute(aOpacity);

  // The overlay belongs to the time slider, so it is asked for only in an interactive session and
  // only when the hook is set. A failure is logged, but the node type still registers.
  if (isInteractive() && uiLinks().createTimelineOverlay && !uiLinks().createTimelineOverlay())
    logError("Failed to get time control widget.");
  return MS::kSuccess;
}

BaseNode::BaseNode() = default;

BaseNode::~BaseNode() { deleteLegacyTexture(); }

// The work is done here and not in the constructor because the node has no valid MObject until the
// host has finished creating it, and each step below needs thisMObject().
void BaseNode::postConstructor() {
  // A node read from a file gets its drawings, master mark included, from the file.
  if (!MFileIO::isOpeningFile() && !MFileIO::isImportingFile() && !MFileIO::isReferencingFile()) {
    // Has to come first: layerManager() finds nothing until the plug holds a value. The master
    // search then covers the whole scene, so the mark goes to the new node only when no other node
    // already has it.
    initLayerData();
    std::shared_ptr<LayerManager> manager = layerManager();
    if (manager && !findMasterNode()) manager->SetMaster();
  }

  MFnDependencyNode fn(thisMObject());
  // The node's drawing does not depend on the locator's local transform, so these channels are
  // locked and taken out of the channel box. A name that is not found is skipped and the rest are
  // still handled.
  for (const char* name : {"localPositionX", "localPositionY", "localPositionZ", "localScaleX", "localScaleY",
                           "localScaleZ"}) {
    MStatus st;
    MPlug plug = fn.findPlug(name, false, &st);
    if (!st) continue;
    plug.setKeyable(false);
    plug.setLocked(true);
    plug.setChannelBox(false);
  }
  MStatus st;
  // A templated shape cannot be picked by clicking in a view, so drawing and selecting in the
  // scene do not catch this node.
  MPlug templ = fn.findPlug("template", false, &st);
  if (st) templ.setValue(true);
}

// Creates an empty data value, gives it a manager and stores it on the plug. Each failure is
// logged and leaves the node without data, after which layerManager() returns null and the
// forwarding methods do nothing.
void BaseNode::initLayerData() {
  MStatus st;
  MFnDependencyNode fn(thisMObject());
  MPlug plug = fn.findPlug(kLayerDataName, false, &st);
  if (!st) {
    logError("Failed to get layer data plug");
    logError("Failed to initialize layer manager");
    return;
  }
  // The value is made by the host, so the host owns it from the start on every host; the
  // plug keeps its own copy, which shares the new manager.
  MFnPluginData fnData;
  MObject value = fnData.create(MTypeId(BaseNodeLayerData::kTypeIdValue), &st);
  auto* data = st ? dynamic_cast<BaseNodeLayerData*>(fnData.data(&st)) : nullptr;
  if (!data) {
    logError("Failed to create layer data");
    logError("Failed to initialize layer manager");
    return;
  }
  // Must run before setValue(): the plug keeps its own copy, so a manager made afterwards would
  // exist only in this local value and be lost with it.
  data->EnsureManager();
  if (!plug.setValue(value)) {
    logError("Failed to set layer data");
    logError("Failed to initialize layer manager");
  }
}

// Reporting no bounds tells the host not to rely on the box below, which is a single point at the
// origin and says nothing about where the drawing appears.
bool BaseNode::isBounded() const { return false; }
MBoundingBox BaseNode::boundingBox() const { return MBoundingBox(MPoint(0, 0, 0), MPoint(0, 0, 0)); }
bool BaseNode::isTransparent() const { return false; }
bool BaseNode::drawLast() const { return true; }
bool BaseNode::excludeAsLocator() const { return true; }

// ---- Layer model access and refreshing --------------------------------------------------

std::shared_ptr<LayerManager> BaseNode::layerManager() const {
  // The manager is looked up afresh each time, so a value replaced by the host is picked up at
  // once. It comes back as a shared_ptr, which keeps it alive for as long as the caller holds it.
  MStatus st;
  MFnDependencyNode fn(thisMObject());
  MPlug plug = fn.findPlug(kLayerDataName, false, &st);
  if (!st) {
    // This runs very often, so a lasting failure is logged once. The flag is cleared further down
    // as soon as layer data is read again, and a later failure is then reported anew.
    if (!missingDataReported_) logError("Failed to get layer data plug");
    missingDataReported_ = true;
    return nullptr;
  }
  MObject value = plug.asMObject(&st);
  if (!st) {
    if (!missingDataReported_) logError("Failed to get layer data plug as object");
    missingDataReported_ = true;
    return nullptr;
  }
  MFnPluginData data(value, &st);
  if (!st) return nullptr;
  auto* layerData = dynamic_cast<BaseNodeLayerData*>(data.data(&st));
  if (!st || !layerData) return nullptr;
  missingDataReported_ = false;
  return layerData->Manager();
}

float BaseNode::opacity() const {
  MFnDependencyNode fn(thisMObject());
  float value = 1.0f;
  MStatus st;
  MPlug plug = fn.findPlug(aOpacity, false, &st);
  if (st) plug.getValue(value);
  return value;
}

void BaseNode::markDirty() {
  // Writes the parent transform's visibility back to itself. The value does not change, but
  // setting the plug makes the host treat the object as changed and draw it again. A node without
  // a parent is left alone.
  MStatus st;
  MFnDagNode dag(thisMObject(), &st);
  if (!st) return;
  MObject parent = dag.parent(0, &st);
  if (!st) return;
  MFnDependencyNode transform(parent, &st);
  if (!st) return;
  MPlug visibility = transform.findPlug("visibility", false, &st);
  if (!st) return;
  int value = 0;
  if (visibility.getValue(value)) visibility.setValue(value);
}

void BaseNode::refreshActiveView() {
  // The node is marked first so that the refresh below finds it changed.
  markDirty();
  // Batch mode has no views: the active view then fails and nothing is drawn.
  M3dView::active3dView().refresh(false, false);
  if (uiLinks().refreshActiveView) uiLinks().refreshActiveView();
}

void BaseNode::markers() {
  // For edits that change which frames or layers exist: the timeline marks and the view both have
  // to follow. Unlike refreshActiveView() this does not force a redraw at once.
  refreshTimelineDisplay();
  markDirty();
}

// ---- Drawing gate -----------------------------------------------------------------------

bool BaseNode::checkCanDraw(const QString& camera, int& addedLayerIndex, bool& frameAdded) {
  // The two output arguments are written only when a layer or frame is added, so the caller must
  // set them beforehand. A layer may have been added even when the result is false, as when a
  // later check refuses, so undo handling has to look at them in either case.
  if (camera.isEmpty()) return false;
  std::shared_ptr<LayerManager> manager = layerManager();
  if (!manager) return false;
  const Preferences& p = prefs();
  // A time without a frame number can hold no drawing of its own; refused before a first
  // layer is made for it.
  int now = 0;
  if (!FrameNumberOf(currentTime(), now)) {
    logError(FrameOutOfRangeMessage(std::trunc(currentTime().asUnits(MTime::uiUnit()))));
    return false;
  }

  if (manager->LayerCount(camera) < 1) {
    if (!p.automaticallyAddFirstLayer) {
      logError("A layer does not exist for the current camera");
      return false;
    }
    if (p.alwaysDisplayNewLayerDialog) {
      // This attempt is refused whatever comes of the command; drawing can start on a later call,
      // once the camera has a layer.
      runCommand(QString::fromLatin1(kUtilCommand) + QStringLiteral(" -newLayer"), false, false);
      return false;
    }
    addedLayerIndex = manager->AddLayer(camera, 0, QString());
    if (addedLayerIndex < 0) return false;
  }

  // Asked for again after a layer may have been added, so new and existing layers go through the
  // same checks. Visibility and lock are tested before the frame step, so no frame is added to a
  // layer that cannot be drawn on.
  const int active = manager->ActiveLayerIndex(camera);
  if (active < 0) {
    logError("An active layer does not exist.");
    return false;
  }
  if (!manager->IsLayerVisible(camera, active)) {
    logError("Active layer is not visible.");
    return false;
  }
  const int state = manager->GetLayerState(camera, active);
  if (state == Locked) {
    logError("Active layer is locked.");
    return false;
  }

  if (!manager->ActiveLayerHasFrame(camera)) {
    if (state == Anim) {
      frameAdded = manager->AddFrameAtCurrentTime(camera) >= 0;
      if (frameAdded) refreshTimelineDisplay();
    } else if (state == Static) {
      // A static layer needs a frame at or before the current one. With the default of -999 and
      // the current frame at 10, a frame is added at -999; with a setting of 20 the new frame
      // would come too late, so the stroke is refused.
      if (p.insertDefaultStaticFrame && p.defaultStaticFrameTime <= currentFrame()) {
        frameAdded = manager->AddFrame(camera, MTime(p.defaultStaticFrameTime, MTime::uiUnit())) >= 0;
        if (frameAdded) refreshTimelineDisplay();
      } else {
        logError("Static layer: A frame is required at or before the current time.");
        return false;
      }
    }
  }
  // Asked again instead of assuming success: this catches a frame that could not be added, and a
  // layer whose state is neither Anim nor Static, for which nothing was added above.
  return manager->ActiveLayerHasFrame(camera);
}

// ---- Time -------------------------------------------------------------------------------

void BaseNode::pushTime(int frame) {
  // While the range is being dragged the timeline marks are redrawn, and the manager is told that
  // this is only a preview. The transform action runs after the manager has the new time, and is
  // left out during playback.
  const bool previewing = uiLinks().followRangeDrag && uiLinks().followRangeDrag();
  if (previewing) refreshTimelineDisplay();
  if (std::shared_ptr<LayerManager> manager = layerManager()) manager->UpdateTime(frame, previewing);
  if (uiLinks().transformContextDeleteAction && !isPlaying()) uiLinks().transformContextDeleteAction();
}

void pushTimeToAllNodes() {
  // The frame as the layers number theirs (UI unit, truncated), whatever unit the host
  // reports the current time in.
  const int frame = currentFrame();
  for (BaseNode* node : listNodes()) node->pushTime(frame);
}

// ---- Transform outline ------------------------------------------------------------------

void BaseNode::setTransformQuad(const QString& camera, const QPoint& c0, const QPoint& c1, const QPoint& c2,
                                const QPoint& c3) {
  // Corners and camera are both stored before the refresh, since drawing may read them during it.
  // A non-empty quadCamera_ is what marks the outline as present.
  const QPoint corners[4] = {c0, c1, c2, c3};
  for (int i = 0; i < 4; ++i) quadCorners_[i] = MPoint(corners[i].x(), corners[i].y(), 0.0, 1.0);
  quadCamera_ = camera;
  refreshActiveView();
}

void BaseNode::clearTransformQuad() {
  // With no outline showing there is nothing to erase, so a needless redraw is avoided. The old
  // corner values stay in place but no longer count.
  if (quadCamera_.isEmpty()) return;
  quadCamera_.clear();
  refreshActiveView();
}

bool BaseNode::isTransformQuadCamera(const QString& camera) const {
  return !quadCamera_.isEmpty() && quadCamera_.compare(camera, Qt::CaseSensitive) == 0;
}

void BaseNode::transformQuad(MPoint& c0, MPoint& c1, MPoint& c2, MPoint& c3) const {
  // Gives the last corners stored, even after the outline was cleared, so check
  // isTransformQuadCamera() first.
  c0 = quadCorners_[0];
  c1 = quadCorners_[1];
  c2 = quadCorners_[2];
  c3 = quadCorners_[3];
}

// ---- Frame clipboard --------------------------------------------------------------------

void BaseNode::copyFramesToClipboard(const QString& camera) {
  std::shared_ptr<LayerManager> manager = layerManager();
  if (!manager || camera.isEmpty()) return;
  // The old contents go before the range is read, so a missing range leaves the clipboard empty. A
  // missing manager or camera name returns earlier and keeps them.
  clearFrameClipboard();
  MDoubleArray range;
  if (!timeSliderRange(range) || range.length() < 2) return;
  // Whole frames, kept in double: a range the host reports may lie beyond int.
  const double start = std::trunc(range[0]);
  const double end = std::trunc(range[1]);
  // Only the layer's own frames can be copied, so walk those rather than every frame of
  // the range: a range of millions of frames costs no more than the layer's frame count.
  QList<int> numbers;
  manager->FrameNumbers(camera, numbers);
  // Sorting puts the clipboard in time order without relying on the order in which the manager
  // lists its frames.
  std::sort(numbers.begin(), numbers.end());
  for (int f : numbers) {
    // The end is exclusive and times are stored relative to the start. For a range of 10 to 15 and
    // frames at 8, 10, 12 and 15, those at 10 and 12 are copied, to times 0 and 2.
    if (f < start || f >= end) continue;
    std::unique_ptr<Frame> copy = manager->CopyFrame(camera, MTime(f, MTime::uiUnit()));
    if (!copy) continue;
    copy->SetTime(MTime(f - start, MTime::uiUnit()));
    frameClipboard_.push_back(std::move(copy));
  }
}

void BaseNode::clearFrameClipboard() { frameClipboard_.clear(); }

QList<Frame*> BaseNode::frameClipboard() const {
  // The clipboard keeps ownership. The pointers are good only until the next
  // copyFramesToClipboard() or clearFrameClipboard().
  QList<Frame*> out;
  out.reserve(static_cast<int>(frameClipboard_.size()));
  for (const auto& frame : frameClipboard_) out.append(frame.get());
  return out;
}

// ---- Forwarding operations --------------------------------------------------------------

int BaseNode::addFrame(const QString& camera, const MTime& time) {
  // The pattern for the editing calls that follow: without a manager, return the value that means
  // failure; otherwise forward, and call markers() only if the result shows that something
  // changed.
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return -1;
  const int r = m->AddFrame(camera, time);
  if (r >= 0) markers();
  return r;
}

int BaseNode::insertFrame(const QString& camera, std::unique_ptr<Frame>& frame) {
  // The frame is passed by reference, so when there is no manager the caller still owns it.
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return -1;
  const int r = m->InsertFrame(camera, frame);
  if (r >= 0) markers();
  return r;
}

std::unique_ptr<Frame> BaseNode::takeFrame(const QString& camera, const MTime& time) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return nullptr;
  std::unique_ptr<Frame> r = m->TakeFrame(camera, time);
  if (r) markers();
  return r;
}

std::unique_ptr<Frame> BaseNode::takeFrameAtCurrentTime(const QString& camera) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return nullptr;
  std::unique_ptr<Frame> r = m->TakeFrameAtCurrentTime(camera);
  if (r) markers();
  return r;
}

void BaseNode::setFrameNumbers(const QString& camera, const QList<int>& numbers) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return;
  m->SetFrameNumbers(camera, numbers);
  markers();
}

int BaseNode::countFramesIn(const QString& camera, std::int64_t first, std::int64_t end) const {
  std::shared_ptr<LayerManager> m = layerManager();
  // The 64-bit bounds allow an end one past the largest int frame number.
  return m ? m->CountFramesIn(camera, first, end) : 0;
}

std::vector<std::unique_ptr<Frame>> BaseNode::takeFrames(const QString& camera, std::int64_t first,
                                                         std::int64_t end) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return {};
  std::vector<std::unique_ptr<Frame>> r = m->TakeFrames(camera, first, end);
  if (!r.empty()) markers();
  return r;
}

std::vector<std::unique_ptr<Frame>> BaseNode::takeFrames(const QString& camera, const std::vector<int>& numbers) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return {};
  std::vector<std::unique_ptr<Frame>> r = m->TakeFrames(camera, numbers);
  if (!r.empty()) markers();
  return r;
}

std::vector<int> BaseNode::insertFrames(const QString& camera, std::vector<std::unique_ptr<Frame>>& frames) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return {};
  std::vector<int> r = m->InsertFrames(camera, frames);
  if (!r.empty()) markers();
  return r;
}

void BaseNode::frameNumbers(const QString& camera, QList<int>& out) const {
  if (std::shared_ptr<LayerManager> m = layerManager()) m->FrameNumbers(camera, out);
}

bool BaseNode::activeLayerHasFrame(const QString& camera) const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m && m->ActiveLayerHasFrame(camera);
}

Frame* BaseNode::nextFrame(const QString& camera, bool wrap) const {
  // The local shared_ptr is gone on return. The caller does not own the frame and may use it only
  // while the node's layer data still holds the manager and the frame is still in it. The same
  // goes for the layer, stroke and image pointers returned below.
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->NextFrame(camera, wrap) : nullptr;
}

Frame* BaseNode::previousFrame(const QString& camera, bool wrap) const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->PreviousFrame(camera, wrap) : nullptr;
}

int BaseNode::addLayer(const QString& camera, int index, const QString& name) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return -1;
  const int r = m->AddLayer(camera, index, name);
  if (r >= 0) markers();
  return r;
}

int BaseNode::insertLayer(const QString& camera, int index, std::unique_ptr<Layer> layer) {
  // The layer is passed by value, so unlike insertFrame() the caller gives it up even when -1
  // comes back.
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return -1;
  const int r = m->InsertLayer(camera, index, std::move(layer));
  if (r >= 0) markers();
  return r;
}

std::unique_ptr<Layer> BaseNode::takeLayer(const QString& camera, int index) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return nullptr;
  std::unique_ptr<Layer> r = m->TakeLayer(camera, index);
  if (r) markers();
  return r;
}

void BaseNode::takeAllLayers(const QString& camera, std::vector<std::unique_ptr<Layer>>& out) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return;
  m->TakeAllLayers(camera, out);
  // There is no result to test, so the display is refreshed even if the camera had no layers.
  markers();
}

int BaseNode::moveLayer(const QString& camera, int from, int to) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return -1;
  const int r = m->MoveLayer(camera, from, to);
  if (r >= 0) markers();
  return r;
}

int BaseNode::moveLayerToCamera(const QString& camera, int index, const QString& otherCamera, int otherIndex) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return -1;
  const int r = m->MoveLayerToCamera(camera, index, otherCamera, otherIndex);
  if (r >= 0) markers();
  return r;
}

bool BaseNode::setActiveLayer(const QString& camera, int index, bool switchCamera) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return false;
  // Read before the call below, which may switch the current camera; afterwards the camera being
  // left could no longer be found.
  const QString before = m->CurrentCamera();
  const bool r = m->SetActiveLayer(camera, index, switchCamera);
  // Ghosts are drawn from the active layer, so both cameras' images change with it.
  if (prefs().ghostPrev || prefs().ghostNext) {
    m->MarkCameraDirty(before);
    m->MarkCameraDirty(camera);
    markDirty();
  }
  refreshTimelineDisplay();
  return r;
}

void BaseNode::renameLayer(const QString& camera, int index, const QString& name) {
  if (std::shared_ptr<LayerManager> m = layerManager()) m->RenameLayer(camera, index, name);
}

void BaseNode::setLayerOpacity(const QString& camera, int index, float value) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return;
  m->SetLayerOpacity(camera, index, value);
  markDirty();
}

void BaseNode::setLayerVisible(const QString& camera, int index, bool visible) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return;
  m->SetLayerVisible(camera, index, visible);
  markDirty();
}

void BaseNode::setLayerState(const QString& camera, int index, int state) {
  if (std::shared_ptr<LayerManager> m = layerManager()) m->SetLayerState(camera, index, state);
}

Layer* BaseNode::layer(const QString& camera, int index) const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->LayerAt(camera, index) : nullptr;
}

QString BaseNode::layerName(const QString& camera, int index) const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->GetLayerName(camera, index) : QString();
}

float BaseNode::layerOpacity(const QString& camera, int index) const {
  std::shared_ptr<LayerManager> m = layerManager();
  // The fallback is 0 here, while opacity() falls back to 1 for the node as a whole.
  return m ? m->GetLayerOpacity(camera, index) : 0.0f;
}

int BaseNode::layerState(const QString& camera, int index) const {
  std::shared_ptr<LayerManager> m = layerManager();
  // 0 is also a layer state, so use layerExists() to tell a missing layer from one in that state.
  return m ? m->GetLayerState(camera, index) : 0;
}

bool BaseNode::layerVisible(const QString& camera, int index) const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m && m->IsLayerVisible(camera, index);
}

bool BaseNode::layerExists(const QString& camera, int index) const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m && m->IsValidLayer(camera, index);
}

QList<Layer*> BaseNode::layers(const QString& camera) const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->Layers(camera) : QList<Layer*>();
}

int BaseNode::layerCount(const QString& camera) const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->LayerCount(camera) : 0;
}

int BaseNode::totalLayerCount() const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->TotalLayerCount() : 0;
}

Layer* BaseNode::activeLayer(const QString& camera) const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->ActiveLayer(camera) : nullptr;
}

int BaseNode::activeLayerIndex(const QString& camera) const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->ActiveLayerIndex(camera) : -1;
}

QString BaseNode::currentCamera() const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->CurrentCamera() : QString();
}

QString BaseNode::previousCamera() const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->PreviousCamera() : QString();
}

void BaseNode::refreshActiveCamera() {
  if (std::shared_ptr<LayerManager> m = layerManager()) m->RefreshActiveCamera();
}

void BaseNode::invalidateCurrentCamera() {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return;
  // Both steps are needed: the first makes the manager treat the camera's image as out of date,
  // the second makes the host draw the node again.
  m->MarkCameraDirty(m->CurrentCamera());
  markDirty();
}

Stroke* BaseNode::beginStroke(const QString& camera, bool transformMode) {
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->BeginStroke(camera, transformMode) : nullptr;
}

void BaseNode::cancelStroke() {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return;
  m->CancelStroke();
  // Redraws at once, so that the abandoned stroke does not linger in the view until something else
  // triggers a refresh.
  refreshActiveView();
}

bool BaseNode::commitStroke(const QString& camera, QByteArray& undoImage) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return false;
  const bool r = m->CommitStroke(camera, undoImage);
  // The view is redrawn whether or not the commit succeeded, so it shows the layer as it now
  // stands.
  refreshActiveView();
  return r;
}

bool BaseNode::swapActiveImage(const QString& camera, QByteArray& image) {
  std::shared_ptr<LayerManager> m = layerManager();
  if (!m) return false;
  const bool r = m->SwapActiveImage(camera, image);
  refreshActiveView();
  return r;
}

bool BaseNode::hasSelectionClip() const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m && m->HasSelectionClipboard();
}

void BaseNode::setLayerDirty(const QString& camera, int index) {
  if (std::shared_ptr<LayerManager> m = layerManager()) m->SetLayerDirty(camera, index);
}

QImage* BaseNode::compose(const QString& camera) {
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->Compose(camera) : nullptr;
}

LayerManager::Composition BaseNode::lastComposition(const QString& camera) const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m ? m->LastComposition(camera) : LayerManager::Composition();
}

bool BaseNode::needsRecompose(const QString& camera) const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m && m->NeedsRecompose(camera);
}

bool BaseNode::isMaster() const {
  std::shared_ptr<LayerManager> m = layerManager();
  return m && m->IsMaster();
}

void BaseNode::refreshPanels() {
  if (std::shared_ptr<LayerManager> m = layerManager()) m->RefreshUi();
}

// ---- Node lookup ------------------------------------------------------------------------

std::vector<BaseNode*> listNodes() {
  // The pointers belong to the host and are good only while the nodes exist, so gather the list
  // again for each use instead of keeping it.
  std::vector<BaseNode*> out;
  for (MItDag it(MItDag::kDepthFirst, MFn::kPluginLocatorNode); !it.isDone(); it.next())
    if (BaseNode* node = asBaseNode(it.currentItem())) out.push_back(node);
  return out;
}

BaseNode* findMasterNode() {
  // Nodes whose layer data cannot be read are passed over. Should several carry the mark, the
  // first in depth-first order wins.
  for (BaseNode* node : listNodes()) {
    std::shared_ptr<LayerManager> manager = node->layerManager();
    if (manager && manager->IsMaster()) return node;
  }
  return nullptr;
}

BaseNode* findSelectedNode() {
  MSelectionList selection;
  MGlobal::getActiveSelectionList(selection);
  // Exactly one selected item is accepted; with none or several the choice would be unclear.
  if (selection.length() != 1) return nullptr;
  MObject item;
  if (!selection.getDependNode(0, item)) return nullptr;
  if (BaseNode* node = asBaseNode(item)) return node;
  // Picking the object in a view or the outliner usually selects its transform, so the direct
  // children are searched as well. An item outside the DAG has no path and gives null.
  MDagPath path;
  if (!selection.getDagPath(0, path)) return nullptr;
  const unsigned int children = path.childCount();
  for (unsigned int i = 0; i < children; ++i)
    if (BaseNode* node = asBaseNode(path.child(i))) return node;
  return nullptr;
}

}  // namespace mq
