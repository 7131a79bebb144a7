// The legacy (OpenGL) renderer of the views: a real OpenGL compatibility-profile context,
// one for the whole process and shared by every legacy view (so a texture a plug-in
// makes in one view's draw is good in every other, as the host's views share their
// objects), and per view an offscreen framebuffer the view is drawn into and read back
// from. The context stays current on the main thread once made, so a plug-in node that
// frees its GL objects in its destructor finds it there.
//
// What a legacy view draws: the background, the grid and the ornaments in GL, then every
// visible plug-in locator through MPxLocatorNode::draw, with the model-view matrix of the
// locator (its world matrix, then the camera's) and the camera's projection loaded, the
// model-view matrix current. The framebuffer keeps the frame until the next redraw, so
// drawing between redraws (M3dView::beginGL, XOR feedback) lands on it and is read back
// into the view's image when it ends.
#pragma once

#include <QString>

#include <maya/M3dView.h>
#include <maya/MColor.h>

#include <memory>

class QImage;
class QOpenGLFramebufferObject;

namespace mqhost::ui {

class View;

// The renderer names modelEditor takes and answers.
extern const char* const kLegacyRendererName;  // "base_OpenGL_Renderer"
extern const char* const kVp2RendererName;     // "vp2Renderer"

// Makes the process's GL context the first time it is asked for (and makes it current);
// false, with the reason in why, when no OpenGL compatibility context can be had (the
// answer is kept: the platform does not change while the process runs).
bool legacyGlAvailable(QString* why = nullptr);

// The colour of an entry of the host's colour tables (M3dView::setDrawColor).
MColor legacyTableColour(unsigned int index, M3dView::ColorTable table);

class LegacyView {
 public:
  explicit LegacyView(View& view);
  ~LegacyView();
  LegacyView(const LegacyView&) = delete;
  LegacyView& operator=(const LegacyView&) = delete;

  // Draws the view at target's size into the framebuffer and reads it back into target
  // (an opaque ARGB32 image). False, target untouched, when GL cannot draw.
  bool draw(QImage& target, bool ornaments);

  // M3dView::beginGL / endGL. Inside a redraw they only count; outside one, beginGL
  // makes the context current with the view's last frame bound (drawing the view first
  // if it has none at its size) and the outermost endGL reads the frame back into the
  // view's image. endGL without a beginGL fails.
  bool begin();
  bool end();
  // M3dView::beginXorDrawing / endXorDrawing: begin, the XOR state pushed, then popped and
  // end. They do not nest.
  bool beginXor(bool orthographic, bool disableDepthTest, float lineWidth, bool dashed, const MColor& colour);
  bool endXor();

  // Reads the view's last frame into target (of the port's size, ARGB32).
  void readFrame(QImage& target);

  // Whether GL drawing of this view is under way (a redraw, beginGL or XOR drawing).
  bool active() const { return redrawing_ || depth_ > 0; }

 private:
  bool bindFrame(int width, int height);
  void readBack(QImage& target);

  View& view_;
  std::unique_ptr<QOpenGLFramebufferObject> frame_;
  bool redrawing_ = false;
  int depth_ = 0;
  bool xor_ = false;
  bool xorOrtho_ = false;
};

}  // namespace mqhost::ui
