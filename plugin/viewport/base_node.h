// The scene node that owns a scene's drawings ("kwMarquill"), and the hub commands,
// contexts and panels talk to. It keeps no pointer to its layer model: every operation
// reads the "layerData" attribute afresh and holds the model only for the call, so
// whatever replaces the attribute value (a scene load) replaces the model.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QList>
#include <QPoint>
#include <QString>

#include <maya/M3dView.h>
#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MFrameContext.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MString.h>
#include <maya/MTime.h>
#include <maya/MTypeId.h>

#include "model/layer_manager.h"
#include "viewport/camera_mapping.h"

namespace mq {

class BaseNode : public MPxLocatorNode {
 public:
  static const MTypeId kId;             // 0x11a886
  static const char* const kTypeName;   // "kwMarquill"
  static const MString kClassification; // "drawdb/geometry/kwMarquill"
  static const MString kRegistrantId;   // "kwMarquillPlugin"
  static MObject aLayerData;            // "layerData" / "ld"
  static MObject aOpacity;              // "opacity" / "op"

  static void* creator();
  static MStatus initialize();

  BaseNode();
  ~BaseNode() override;
  void postConstructor() override;
  bool isBounded() const override;
  MBoundingBox boundingBox() const override;
  bool isTransparent() const override;
  bool drawLast() const override;
  bool excludeAsLocator() const override;
  // The legacy (OpenGL) viewport's draw: the composed image of the view's camera as a
  // textured square placed by the camera mapping, blended with the node's opacity.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style, M3dView::DisplayStatus status) override;
  // The node's legacy texture name; 0 until a legacy draw first had an image to show.
  unsigned int legacyTexture() const { return textureCreated_ ? textureId_ : 0u; }

  // ---- Layer model access and refreshing ----------------------------------------------
  // The model held by the "layerData" value; null (with a message for a missing plug or
  // an unreadable value) when the node has none.
  std::shared_ptr<LayerManager> layerManager() const;
  float opacity() const;
  void markDirty();         // rewrites the parent's visibility, so every view redraws the node
  void refreshActiveView(); // markDirty, then the active view

  // Drawing gate: true when the active layer of `camera` has a frame a stroke may paint
  // into, creating the first layer or the needed frame on the way (reported through the
  // out values, which callers pass in as -1 and false).
  bool checkCanDraw(const QString& camera, int& addedLayerIndex, bool& frameAdded);

  // The host's current frame for this node's layers.
  void pushTime(int frame);

  // ---- Transform outline (view pixels) ------------------------------------------------
  void setTransformQuad(const QString& camera, const QPoint& c0, const QPoint& c1, const QPoint& c2,
                        const QPoint& c3);
  void clearTransformQuad();
  bool isTransformQuadCamera(const QString& camera) const;
  void transformQuad(MPoint& c0, MPoint& c1, MPoint& c2, MPoint& c3) const;

  // ---- Frame clipboard (frames owned by the node, times relative to the copied range) -
  void copyFramesToClipboard(const QString& camera);
  void clearFrameClipboard();
  QList<Frame*> frameClipboard() const;

  // ---- Camera mapping -----------------------------------------------------------------
  // Recomputed for the view being drawn (or pressed in) before the image is placed or a
  // pointer position is mapped: the gate and zoom from the camera, the view size and the
  // render resolution, then the 2-D pan through the view's own projection.
  void updateViewMapping(const MDagPath& cameraPath, int portWidth, int portHeight);
  void updatePanOffset(const MDagPath& cameraPath, const M3dView& view);               // legacy view
  void updatePanOffset(const MDagPath& cameraPath, const MHWRender::MFrameContext& frame);  // Viewport 2.0
  // Both steps for a legacy view, through the view's own camera and size.
  void updateLegacyMapping(M3dView& view);
  QPoint viewToImage(const QPoint& viewPoint) const;
  float imageScale() const;  // view pixels per image pixel
  const ViewMapping& viewMapping() const { return mapping_; }

  // ---- Forwarding operations: the layer model's, then the refresh the change needs ----
  int addFrame(const QString& camera, const MTime& time);                 // -1
  int insertFrame(const QString& camera, std::unique_ptr<Frame>& frame);  // -1
  std::unique_ptr<Frame> takeFrame(const QString& camera, const MTime& time);
  std::unique_ptr<Frame> takeFrameAtCurrentTime(const QString& camera);
  void setFrameNumbers(const QString& camera, const QList<int>& numbers);
  void frameNumbers(const QString& camera, QList<int>& out) const;
  // Range operations of the active layer, one refresh each however many frames they move.
  int countFramesIn(const QString& camera, std::int64_t first, std::int64_t end) const;
  std::vector<std::unique_ptr<Frame>> takeFrames(const QString& camera, std::int64_t first, std::int64_t end);
  std::vector<std::unique_ptr<Frame>> takeFrames(const QString& camera, const std::vector<int>& numbers);
  std::vector<int> insertFrames(const QString& camera, std::vector<std::unique_ptr<Frame>>& frames);
  bool activeLayerHasFrame(const QString& camera) const;
  Frame* nextFrame(const QString& camera, bool wrap) const;
  Frame* previousFrame(const QString& camera, bool wrap) const;

  int addLayer(const QString& camera, int index, const QString& name);            // -1
  int insertLayer(const QString& camera, int index, std::unique_ptr<Layer> layer); // -1
  std::unique_ptr<Layer> takeLayer(const QString& camera, int index);
  void takeAllLayers(const QString& camera, std::vector<std::unique_ptr<Layer>>& out);
  int moveLayer(const QString& camera, int from, int to);  // -1
  int moveLayerToCamera(const QString& camera, int index, const QString& otherCamera, int otherIndex);  // -1
  bool setActiveLayer(const QString& camera, int index, bool switchCamera);
  void renameLayer(const QString& camera, int index, const QString& name);
  void setLayerOpacity(const QString& camera, int index, float opacity);
  void setLayerVisible(const QString& camera, int index, bool visible);
  void setLayerState(const QString& camera, int index, int state);
  Layer* layer(const QString& camera, int index) const;
  QString layerName(const QString& camera, int index) const;
  float layerOpacity(const QString& camera, int index) const;
  int layerState(const QString& camera, int index) const;
  bool layerVisible(const QString& camera, int index) const;
  bool layerExists(const QString& camera, int index) const;
  QList<Layer*> layers(const QString& camera) const;
  int layerCount(const QString& camera) const;
  int totalLayerCount() const;
  Layer* activeLayer(const QString& camera) const;
  int activeLayerIndex(const QString& camera) const;
  QString currentCamera() const;
  QString previousCamera() const;
  void refreshActiveCamera();
  void invalidateCurrentCamera();

  Stroke* beginStroke(const QString& camera, bool transformMode);
  void cancelStroke();
  bool commitStroke(const QString& camera, QByteArray& undoImage);
  bool swapActiveImage(const QString& camera, QByteArray& image);
  bool hasSelectionClip() const;
  void setLayerDirty(const QString& camera, int index);
  QImage* compose(const QString& camera);
  // What the camera's latest composition changed (LayerManager::LastComposition).
  LayerManager::Composition lastComposition(const QString& camera) const;
  bool needsRecompose(const QString& camera) const;
  bool isMaster() const;
  void refreshPanels();

 private:
  void initLayerData();
  void deleteLegacyTexture();
  void markers();  // refreshTimelineDisplay, then markDirty

  // The world point whose projection is the film centre under the camera's 2-D pan;
  // false (and no pan offset) while the drawing does not follow 2-D pan/zoom.
  bool panReferencePoint(const MDagPath& cameraPath, MPoint& point);

  // Where the image sat in the view last drawn or drawn into; rebuilt at run time, never
  // saved.
  ViewMapping mapping_;

  // One OpenGL texture for every legacy view, made at the first legacy draw with an
  // image and rewritten whole at each draw.
  bool textureCreated_ = false;
  unsigned int textureId_ = 0;

  MPoint quadCorners_[4];
  QString quadCamera_;  // empty: no outline shown
  std::vector<std::unique_ptr<Frame>> frameClipboard_;
  // A node whose data cannot be had is asked for it by every lookup, event and redraw;
  // the problem is reported the first time, and again only after the data came back.
  mutable bool missingDataReported_ = false;
};

// Node lookup; each asks the host afresh.
std::vector<BaseNode*> listNodes();
BaseNode* findMasterNode();    // null if none
BaseNode* findSelectedNode();  // null unless exactly one item designates a node
void pushTimeToAllNodes();

}  // namespace mq
