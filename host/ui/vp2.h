// Viewport 2.0 in the stand-in host: the draw override registry, the overrides made for
// the scene's nodes, the texture manager's textures, and the software drawing of what
// plug-ins queue on an MUIDrawManager (docs/host.md, "Viewport 2.0 drawing").
//
// What a view calls for each redraw (main thread):
//
//   ui::ViewFrame frame{cameraShapePath, projection};   // the view's camera and port
//   ui::drawPluginOverrides(Session::current(), frame, image);
//
// and, to hand a tool context a draw manager and a frame context of its own:
//
//   ui::FrameContext context(frame);
//   ui::Drawables drawables;
//   tools.press(event, drawables.manager(), context);
//   drawables.paint(image);
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFrameContext.h>
#include <maya/MPoint.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MTextureManager.h>
#include <maya/MUIDrawManager.h>
#include <maya/MUserData.h>
#include <maya/MVector.h>
#include <maya/MViewport2Renderer.h>

#include "ui/projection.h"

class QImage;

namespace mqhost {
class Session;
struct PluginRecord;
namespace scene {
class Node;
}
}  // namespace mqhost

namespace mqhost::ui {

// ---------------------------------------------------------------------------------------
// Frames

// The view being drawn: the camera shape it looks through and its projection (which holds
// the port size).
struct ViewFrame {
  MDagPath camera;
  Projection projection;
};

// The MFrameContext of one view and draw. It refers to the frame, which must outlive it.
class FrameContext : public MHWRender::MFrameContext {
 public:
  explicit FrameContext(const ViewFrame& frame);
  ~FrameContext() override;
};

// ---------------------------------------------------------------------------------------
// Textures

struct SquareCache;

// The pixels of a texture: 8-bit RGBA, straight alpha, rows top first; level 0 is the
// image, each further level half the size of the one before (box filtered).
//
// Each level also keeps which runs of kRunTexels texels along a row hold any alpha, so
// a drawing can step over the clear parts of a sketch without looking at their texels.
// An update of a region rebuilds the levels and the runs over that region only, and is
// logged with the texels it changed on each level, so a square drawn from the texture
// before can sample again only what changed.
struct TextureStore {
  static constexpr int kRunTexels = 8;
  static constexpr std::size_t kLoggedChanges = 64;
  struct Level {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4
    // One bit per run: row y's bits start at word y * runWords; bit r of the row covers
    // texels r * kRunTexels up to the next run's first.
    int runWords = 0;
    std::vector<std::uint64_t> runs;
    const std::uint64_t* runRow(int y) const { return &runs[static_cast<std::size_t>(y) * runWords]; }
  };
  // Texels [x0, x1) x [y0, y1) of one level.
  struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  // One update: its serial and, per level, the texels it changed (levels past the list
  // did not change).
  struct Change {
    std::uint64_t serial = 0;
    std::vector<Area> levels;
  };
  std::vector<Level> levels;
  MHWRender::MTextureDescription description;
  unsigned int wantedLevels = 1;  // from the description: 0 is the full chain
  std::uint64_t serial = 0;       // of the latest update
  std::deque<Change> changes;     // the latest updates, oldest first
  // Squares drawn from this texture lately, with their sampled pixels (see vp2_paint.cpp).
  mutable std::vector<std::shared_ptr<SquareCache>> squares;

  // After level 0 changed in [x0, x1) x [y0, y1): the runs there, and the lower levels
  // over the texels that region feeds when mips is on (all of them when the chain is not
  // complete yet); without mips only level 0 is left.
  void updated(int x0, int y0, int x1, int y1, bool mips);
  // How many levels a full chain of this size and wantedLevels has.
  std::size_t chainLength() const;

 private:
  void buildMips();  // levels 1.. from level 0, as many as wanted
};

// ---------------------------------------------------------------------------------------
// Drawables

// One queued drawable, with the drawing state it was queued under.
struct Drawable {
  enum Kind { Rect, Line, Circle, Text };
  Kind kind = Line;
  MColor color{1.0f, 1.0f, 1.0f, 1.0f};
  float lineWidth = 1.0f;
  unsigned int fontSize = MHWRender::MUIDrawManager::kDefaultFontSize;
  std::shared_ptr<const TextureStore> texture;  // filled rectangles only
  MHWRender::MSamplerState::TextureFilter filter = MHWRender::MSamplerState::kMinMagMipLinear;
  MHWRender::MSamplerState::TextureAddress address = MHWRender::MSamplerState::kTexClamp;
  MHWRender::MBlendState::ChannelMask mask = MHWRender::MBlendState::kRGBAChannels;
  MHWRender::MUIDrawManager::Selectability selectability = MHWRender::MUIDrawManager::kAutomatic;
  unsigned int selectionName = 0;

  MPoint a, b;        // rect/circle/text: a is the centre or position; line: a to b
  MVector up{0.0, 1.0, 0.0};
  double scaleX = 0.0, scaleY = 0.0, radius = 0.0;
  bool filled = false;
  QString text;
  MHWRender::MUIDrawManager::TextAlignment alignment = MHWRender::MUIDrawManager::kLeft;
  bool hasBackground = false;
  int backgroundWidth = 0, backgroundHeight = 0;
  MColor backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
};

// An MUIDrawManager and the drawables queued on it.
class Drawables {
 public:
  Drawables();
  ~Drawables();
  Drawables(const Drawables&) = delete;
  Drawables& operator=(const Drawables&) = delete;

  MHWRender::MUIDrawManager& manager() { return *manager_; }
  const std::vector<Drawable>& items() const;
  // Draws the queued drawables onto an image of the view port (view y up, image y down),
  // in the order they were queued.
  void paint(QImage& image) const;
  void clear();

 private:
  MHWRender::MUIDrawManager* manager_;
};

// Draws one drawable onto an image of the view port.
void paintDrawable(const Drawable& d, QImage& image);

// ---------------------------------------------------------------------------------------
// The registry, the overrides and the textures of one session

class Vp2State {
 public:
  explicit Vp2State(Session& session);
  ~Vp2State();
  Vp2State(const Vp2State&) = delete;
  Vp2State& operator=(const Vp2State&) = delete;

  // Draw override creators.
  MStatus registerCreator(const std::string& classification, const std::string& registrantId,
                          MHWRender::MDrawRegistry::DrawOverrideCreator creator);
  MStatus deregisterCreator(const std::string& classification, const std::string& registrantId);

  // The override for a node, made by its classification's creator the first time the
  // node is drawn; null when there is no creator or it gave none.
  MHWRender::MPxDrawOverride* overrideFor(scene::Node& node);
  // Overrides alive now (for tests and the leftovers report).
  std::size_t overrideCount() const { return overrides_.size(); }
  // Deletes the overrides of nodes that left the scene or no longer exist.
  void pruneOverrides();

  // prepareForDraw then addUIDrawables of one node's override for one view, the
  // drawables painted onto image. False when the node has no override.
  bool drawNode(scene::Node& node, const ViewFrame& frame, QImage& image);

  // Textures.
  MHWRender::MTexture* acquireTexture(const std::string& name, const MHWRender::MTextureDescription& desc,
                                      const void* pixels, bool generateMipMaps);
  void releaseTexture(MHWRender::MTexture* texture);
  bool holds(const MHWRender::MTexture* texture) const;
  std::size_t textureCount() const { return textures_.size(); }
  MHWRender::MTexture* findTexture(const std::string& name) const;
  static std::shared_ptr<TextureStore> storeOf(const MHWRender::MTexture* texture);

  // Before a plug-in's code is closed: its overrides deleted, its creators removed, its
  // textures freed (each reported when warn is on).
  void dropOwnedBy(PluginRecord* owner, bool warn);

 private:
  struct Creator {
    std::string classification, registrantId;
    MHWRender::MDrawRegistry::DrawOverrideCreator creator = nullptr;
    PluginRecord* owner = nullptr;
  };
  struct Override {
    std::weak_ptr<scene::Node> node;
    const scene::Node* key = nullptr;
    MHWRender::MPxDrawOverride* object = nullptr;  // null: the creator gave none
    MUserData* data = nullptr;                     // kept for the next preparation
    std::string classification, registrantId;
    PluginRecord* owner = nullptr;
  };
  struct Texture {
    MHWRender::MTexture* object = nullptr;
    std::shared_ptr<TextureStore> store;
    int holders = 0;
    PluginRecord* owner = nullptr;
  };

  const Creator* creatorFor(const std::string& classification) const;
  void destroy(Override& o);
  void destroyWhere(const std::function<bool(const Override&)>& pred);
  void freeTexture(const std::string& name);

  Session& session_;
  std::vector<Creator> creators_;
  std::vector<Override> overrides_;
  std::map<std::string, Texture> textures_;
  MHWRender::MRenderer* renderer_;
  MHWRender::MTextureManager* textureManager_;

 public:
  MHWRender::MRenderer* renderer() const { return renderer_; }
  MHWRender::MTextureManager* textureManager() const { return textureManager_; }
};

// The session's Viewport 2.0 state.
Vp2State& vp2(Session& session);

// Every visible plug-in locator of the scene with a draw override, in DAG order, drawn
// into image for the view. Returns how many nodes were drawn.
int drawPluginOverrides(Session& session, const ViewFrame& frame, QImage& image);

// The host's access to the private parts of the Viewport 2.0 API classes.
struct Vp2Access {
  static void setFrame(MHWRender::MFrameContext& c, const ViewFrame* f) { c.frame_ = f; }
  static const ViewFrame* frame(const MHWRender::MFrameContext& c) { return static_cast<const ViewFrame*>(c.frame_); }
  static std::vector<Drawable>& list(MHWRender::MUIDrawManager& m);
  static const std::vector<Drawable>& list(const MHWRender::MUIDrawManager& m);
  static MHWRender::MUIDrawManager* newManager() { return new MHWRender::MUIDrawManager(); }
  static void deleteManager(MHWRender::MUIDrawManager* m) { delete m; }
  static MHWRender::MTexture* newTexture(const std::string& name, void* store);
  static void deleteTexture(MHWRender::MTexture* t) { delete t; }
  static void* store(const MHWRender::MTexture* t) { return t->store_; }
  static MHWRender::MRenderer* newRenderer() { return new MHWRender::MRenderer(); }
  static void deleteRenderer(MHWRender::MRenderer* r) { delete r; }
  static MHWRender::MTextureManager* newTextureManager() { return new MHWRender::MTextureManager(); }
  static void deleteTextureManager(MHWRender::MTextureManager* m) { delete m; }
  static const MObject& object(const MHWRender::MPxDrawOverride& o);
  static bool alwaysDirty(const MHWRender::MPxDrawOverride& o);
};

}  // namespace mqhost::ui
