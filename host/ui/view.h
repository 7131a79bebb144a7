// One 3-D view of the user interface: a model panel looking through a camera, drawn in
// software into an image the size of its port, shown by a widget.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>

#include "scene/model.h"
#include "ui/projection.h"

namespace mqhost {
class Session;
}

namespace mqhost::ui {

class Ui;
class View;
class Drawables;
class LegacyView;

// The widget that shows a view's image; its size is the view's port.
class ViewWidget : public QWidget {
 public:
  ViewWidget(View& view, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  View& view_;
};

class View {
 public:
  View(Ui& ui, unsigned long id, std::string panelName, std::string label, std::string camera, QWidget* parent);
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  unsigned long id() const { return id_; }
  const std::string& panelName() const { return panel_; }
  const std::string& label() const { return label_; }
  Ui& ui() { return ui_; }
  Session& session();

  // The camera shape the view looks through. When that camera has left the scene (a new
  // or opened scene makes the start-up cameras again), the view finds a camera by the
  // transform's name, else its start-up camera; null when there is none.
  scene::NodePtr camera();
  MDagPath cameraPath();        // the camera shape's path (invalid without a camera)
  std::string cameraName();     // the camera transform's name ("" without a camera)
  // Looks through a camera given by its shape or transform; false for any other node.
  bool lookThrough(scene::Node* node);

  // The port: the widget's size, or the size a render at another size asked for.
  int portWidth() const;
  int portHeight() const;
  // The projection of the view's camera onto its port (invalid without a camera).
  Projection projection();

  // Draws the view into its image at the port size (background, grid, ornaments, then
  // the plug-in nodes) and asks a shown widget to repaint.
  void render();
  // Draws the view at another size (playblast), the port answering that size meanwhile.
  QImage renderAt(int width, int height, bool ornaments);
  const QImage& image() const { return image_; }
  // How many times render() has drawn the view (the host's redraw points can be seen).
  unsigned long renderCount() const { return renders_; }
  bool dirty() const { return dirty_; }
  void markDirty() { dirty_ = true; }
  // Redraws at the next turn of the event loop (or the next redraw point).
  void scheduleRefresh();

  // A pointer event in widget pixels (y down) for the current tool: the Viewport 2.0
  // handlers, with a draw manager whose drawables the view shows as the tool's feedback
  // (while the button is down, and once after its release).
  enum class Pointer { Press, Drag, Release };
  MStatus pointer(Pointer kind, const QPoint& widgetPos, Qt::MouseButton button, Qt::MouseButtons held,
                  Qt::KeyboardModifiers modifiers);
  // A widget position in view pixels (origin bottom-left) and back.
  QPoint toWidget(short x, short y) const { return QPoint(x, portHeight() - 1 - y); }

  // The renderer the view draws with (modelEditor -rendererName): Viewport 2.0 in
  // software, the default, or the legacy OpenGL one (ui/legacy_gl.h).
  enum class Renderer { Vp2, Legacy };
  Renderer renderer() const { return legacy_ ? Renderer::Legacy : Renderer::Vp2; }
  // False, with the reason, when the legacy renderer is asked for and no OpenGL context
  // can be had; the view keeps its renderer then.
  bool setRenderer(Renderer renderer, std::string* why = nullptr);
  // The legacy renderer's side of the view; null in a Viewport 2.0 view.
  LegacyView* legacy() const { return legacy_.get(); }
  // Drawing between redraws has changed the legacy view's frame: read it back and show it.
  void legacyFrameDrawn();

  ViewWidget* widget() const { return widget_.data(); }
  // The widget is being destroyed by its Qt parent: the view must not delete it again.
  void widgetGone() { widget_ = nullptr; }
  // The M3dView handle of this view.
  M3dView handle() const;

 private:
  void draw(QImage& target, bool ornaments);

  Ui& ui_;
  unsigned long id_;
  std::string panel_, label_;
  std::string startupCamera_;   // the transform name the panel starts with
  std::string cameraName_;      // the transform name last seen
  scene::NodePtr camera_;       // the camera shape
  QPointer<ViewWidget> widget_;
  QImage image_;
  std::optional<QSize> renderSize_;
  std::unique_ptr<LegacyView> legacy_;
  std::unique_ptr<Drawables> feedback_;  // the current tool's drawables of the last event
  bool feedbackOnce_ = false;            // shown in one more drawing, then dropped
  bool dirty_ = true;
  bool scheduled_ = false;
  unsigned long renders_ = 0;
};

struct ViewAccess {
  static M3dView make(unsigned long id) {
    M3dView v;
    v.view_ = id;
    return v;
  }
  static unsigned long id(const M3dView& v) { return v.view_; }
  // The view of a handle in the running session (null if none).
  static View* of(const M3dView& v);
};

}  // namespace mqhost::ui
