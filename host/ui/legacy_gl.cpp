// The legacy renderer: the process's GL context, each legacy view's framebuffer, the
// view's own drawing in GL and the plug-in locators' draw calls.
#include "ui/legacy_gl.h"

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <qopengl.h>

#include <cstring>
#include <vector>

#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MPxLocatorNode.h>

#include "core/session.h"
#include "scene/access.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "ui/view.h"
#include "ui/view_drawing.h"

namespace mqhost::ui {

const char* const kLegacyRendererName = "base_OpenGL_Renderer";
const char* const kVp2RendererName = "vp2Renderer";

namespace {

struct GlProcess {
  bool tried = false;
  QString failure;
  // Kept for the life of the process: plug-in nodes may free their textures as late as
  // the process' end.
  QOpenGLContext* context = nullptr;
  QOffscreenSurface* surface = nullptr;
};

GlProcess& glProcess() {
  static GlProcess g;
  return g;
}

QString noContextReason() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") && qEnvironmentVariableIsEmpty("DISPLAY"))
    return QStringLiteral(
        "DISPLAY is not set, and the offscreen platform makes its OpenGL contexts on an X server "
        "(run under Xvfb, as ./mq test does)");
  return QStringLiteral("the Qt platform '%1' gave no OpenGL context").arg(platform);
}

bool makeCurrent() {
  GlProcess& g = glProcess();
  if (!g.context) return false;
  if (QOpenGLContext::currentContext() == g.context) return true;
  return g.context->makeCurrent(g.surface);
}

void loadMatrix(const MMatrix& m) {
  // MMatrix is written for p * M, rows first: as read in memory that is OpenGL's
  // column-major layout for M * p.
  glLoadMatrixd(&m.matrix[0][0]);
}

void glColour(QRgb c, float alpha = 1.0f) { glColor4f(qRed(c) / 255.0f, qGreen(c) / 255.0f, qBlue(c) / 255.0f, alpha); }

// Hidden when its own or any ancestor's visibility is off.
bool visible(scene::Node& n) {
  for (scene::Node* p = &n; p && !p->isWorld(); p = p->parent) {
    scene::AttrPtr v = p->findAttribute("visibility");
    if (v && p->plug(v.get())->number == 0.0) return false;
  }
  return true;
}

// Lead for the last selected, active for the rest of the selection (the shape or its
// transform), dormant otherwise.
M3dView::DisplayStatus statusOf(scene::Scene& scene, const scene::Node& n) {
  const std::vector<scene::NodePtr>& sel = scene.selection();
  for (std::size_t i = 0; i < sel.size(); ++i) {
    if (sel[i].get() != &n && sel[i].get() != n.parent) continue;
    return i + 1 == sel.size() ? M3dView::kLead : M3dView::kActive;
  }
  return M3dView::kDormant;
}

}  // namespace

bool legacyGlAvailable(QString* why) {
  GlProcess& g = glProcess();
  if (!g.tried) {
    g.tried = true;
    if (!QGuiApplication::instance()) {
      g.failure = QStringLiteral("there is no user interface");
    } else {
      QSurfaceFormat format;
      format.setRenderableType(QSurfaceFormat::OpenGL);
      format.setProfile(QSurfaceFormat::CompatibilityProfile);
      format.setVersion(2, 1);
      format.setDepthBufferSize(24);
      format.setStencilBufferSize(8);
      auto* context = new QOpenGLContext;
      context->setFormat(format);
      if (!context->create()) {
        g.failure = noContextReason();
        delete context;
      } else if (context->isOpenGLES() || context->format().profile() == QSurfaceFormat::CoreProfile) {
        g.failure = QStringLiteral("the platform's OpenGL context has no fixed-function pipeline");
        delete context;
      } else {
        auto* surface = new QOffscreenSurface;
        surface->setFormat(context->format());
        surface->create();
        if (!surface->isValid() || !context->makeCurrent(surface)) {
          g.failure = QStringLiteral("the OpenGL context could not be made current on an offscreen surface");
          delete surface;
          delete context;
        } else {
          g.context = context;
          g.surface = surface;
        }
      }
    }
  }
  if (!g.context && why) *why = g.failure;
  return g.context != nullptr;
}

MColor legacyTableColour(unsigned int index, M3dView::ColorTable table) {
  // The active and dormant tables hold the same colours (they differ only in where the
  // host draws them); the template table is greys, the background table the view's grey.
  static const QRgb palette[] = {0xff000000, 0xff404040, 0xff808080, 0xff9b0028, 0xff000460, 0xff0000ff,
                                 0xff004619, 0xff260043, 0xffc800c8, 0xff8a4833, 0xff3f231f, 0xff992600,
                                 0xffff0000, 0xff00ff00, 0xff004199, 0xffffffff, 0xffffff00, 0xff64dcff,
                                 0xff43ffa3, 0xffffb0b0, 0xffe4ac79, 0xffffff63, 0xff009954, 0xffa1692f,
                                 0xff9fa12f, 0xff68a12f, 0xff30a15d, 0xff30a1a1, 0xff3067a1, 0xff6f30a1,
                                 0xffa1306a, 0xff5dd6f5};
  const unsigned int n = sizeof(palette) / sizeof(palette[0]);
  QRgb c = palette[index % n];
  switch (table) {
    case M3dView::kTemplateColor: {
      const int grey = 64 + static_cast<int>(index % 8) * 24;
      c = qRgb(grey, grey, grey);
      break;
    }
    case M3dView::kBackgroundColor: c = kViewBackground; break;
    default: break;
  }
  return MColor(qRed(c) / 255.0f, qGreen(c) / 255.0f, qBlue(c) / 255.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------
// LegacyView

LegacyView::LegacyView(View& view) : view_(view) {}

LegacyView::~LegacyView() {
  // The framebuffer's GL objects go with the context that holds them (made current
  // first: it outlives every view).
  if (frame_) {
    makeCurrent();
    frame_.reset();
  }
}

bool LegacyView::bindFrame(int width, int height) {
  if (width <= 0 || height <= 0 || !makeCurrent()) return false;
  if (!frame_ || frame_->size() != QSize(width, height)) {
    frame_.reset();
    frame_ = std::make_unique<QOpenGLFramebufferObject>(width, height,
                                                        QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!frame_->isValid()) {
      frame_.reset();
      return false;
    }
  }
  if (!frame_->bind()) return false;
  glViewport(0, 0, width, height);
  return true;
}

void LegacyView::readBack(QImage& target) {
  const int w = target.width(), h = target.height();
  std::vector<unsigned char> rows(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  // GL's rows run bottom up; the view is opaque whatever alpha blending left behind.
  for (int y = 0; y < h; ++y) {
    const unsigned char* src = rows.data() + static_cast<std::size_t>(h - 1 - y) * w * 4;
    auto* dst = reinterpret_cast<QRgb*>(target.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = src + x * 4;
      dst[x] = qRgb(p[2], p[1], p[0]);
    }
  }
}

void LegacyView::readFrame(QImage& target) {
  if (!frame_ || frame_->size() != target.size() || !makeCurrent() || !frame_->bind()) return;
  readBack(target);
}

bool LegacyView::draw(QImage& target, bool ornaments) {
  const int w = target.width(), h = target.height();
  if (redrawing_ || depth_ > 0 || !bindFrame(w, h)) return false;
  redrawing_ = true;

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glClearColor(qRed(kViewBackground) / 255.0f, qGreen(kViewBackground) / 255.0f, qBlue(kViewBackground) / 255.0f,
               1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  Projection proj = view_.projection();
  if (proj.isValid()) {
    glMatrixMode(GL_PROJECTION);
    loadMatrix(proj.projectionMatrix());
    glMatrixMode(GL_MODELVIEW);
    loadMatrix(proj.worldToCamera());
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    for (const GridLine& l : viewGrid(proj)) {
      glColour(l.colour);
      glVertex3d(l.a.x, l.a.y, l.a.z);
      glVertex3d(l.b.x, l.b.y, l.b.z);
    }
    glEnd();
    if (ornaments) {
      // The view axis in the bottom-left corner: where the world axes point on screen.
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glOrtho(0, w, 0, h, -1, 1);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      const MMatrix& toCamera = proj.worldToCamera();
      const struct {
        MVector axis;
        QRgb colour;
      } axes[] = {{MVector(1, 0, 0), qRgb(220, 40, 40)}, {MVector(0, 1, 0), qRgb(40, 200, 40)},
                  {MVector(0, 0, 1), qRgb(40, 80, 230)}};
      glLineWidth(2.0f);
      glBegin(GL_LINES);
      for (const auto& a : axes) {
        const MVector v = a.axis * toCamera;
        glColour(a.colour);
        glVertex2d(30.0, 30.0);
        glVertex2d(30.0 + v.x * 20.0, 30.0 + v.y * 20.0);
      }
      glEnd();
      glLineWidth(1.0f);
    }

    // The plug-in locators, each with its own model-view matrix and the camera's
    // projection, in the state a host draw starts from.
    Session& session = view_.session();
    const M3dView handle = view_.handle();
    // The list is taken first: a draw may change the scene.
    for (const scene::NodePtr& n : session.scene().dagOrder()) {
      if (!n->inScene || !n->type->owner || n->type->pxType != MPxNode::kLocatorNode || !visible(*n)) continue;
      auto* locator = dynamic_cast<MPxLocatorNode*>(n->user);
      if (!locator) continue;
      const MDagPath path = scene::PathAccess::make(n);
      glMatrixMode(GL_PROJECTION);
      loadMatrix(proj.projectionMatrix());
      glMatrixMode(GL_MODELVIEW);
      loadMatrix(path.inclusiveMatrix() * proj.worldToCamera());
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
      M3dView view = handle;
      locator->draw(view, path, M3dView::kWireFrame, statusOf(session.scene(), *n));
      // A draw that left the framebuffer (a plug-in binding its own) is brought back.
      makeCurrent();
      frame_->bind();
    }
  }
  glFinish();
  readBack(target);
  redrawing_ = false;
  return true;
}

bool LegacyView::begin() {
  if (redrawing_) {
    ++depth_;
    return true;
  }
  if (depth_ == 0) {
    const int w = view_.portWidth(), h = view_.portHeight();
    // The last frame is what drawing between redraws goes onto.
    if (!frame_ || frame_->size() != QSize(w, h)) view_.render();
    if (!bindFrame(w, h)) return false;
  }
  ++depth_;
  return true;
}

bool LegacyView::end() {
  if (depth_ == 0) return false;
  --depth_;
  if (depth_ == 0 && !redrawing_) {
    view_.legacyFrameDrawn();
    // A redraw asked for meanwhile comes at the event loop's next turn.
    if (view_.dirty()) view_.scheduleRefresh();
  }
  return true;
}

bool LegacyView::beginXor(bool orthographic, bool disableDepthTest, float lineWidth, bool dashed,
                          const MColor& colour) {
  if (xor_ || !begin()) return false;
  xor_ = true;
  xorOrtho_ = orthographic;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  if (orthographic) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, view_.portWidth(), 0, view_.portHeight(), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
  }
  if (disableDepthTest) glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glEnable(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_XOR);
  glLineWidth(lineWidth);
  if (dashed) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x0F0F);
  } else {
    glDisable(GL_LINE_STIPPLE);
  }
  glColor4f(colour.r, colour.g, colour.b, colour.a);
  return true;
}

bool LegacyView::endXor() {
  if (!xor_) return false;
  xor_ = false;
  makeCurrent();
  if (xorOrtho_) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
  glPopAttrib();
  return end();
}

}  // namespace mqhost::ui
