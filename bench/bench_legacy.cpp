// What a legacy (OpenGL) view pays each redraw for the plug-in's drawing: the node's own
// draw (the 1024 x 1024 composite uploaded whole with glTexSubImage2D, then the textured
// quad), in Mesa's software OpenGL on an X server (./mq bench starts a private Xvfb when
// there is no display), next to the software Viewport 2.0 path for the same image and
// square, for a view about as wide as the canvas (1000 x 700: minified) and a large one
// (2000 x 1400: magnified). Each row prints:
//   gl_draw_ms     the node's draw, finished (glFinish): upload and quad
//   gl_upload_ms   the 4 MiB glTexSubImage2D alone, finished
//   gl_quad_ms     gl_draw_ms - gl_upload_ms: the quad and the draw's own work
//   sw_ms          the software path: MTexture::update with its mip chain, then the
//                  textured rect2d drawn into the view image
//   x_sw           gl_draw_ms / sw_ms
//   port_w, port_h the view's port as laid out
//   square         the side of the drawing's square in it (the camera mapping's, for both)
// The host session comes first: its headers must be read before Qt defines "emit".
#include "core/session.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <qopengl.h>

#include <benchmark/benchmark.h>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MSelectionList.h>
#include <maya/MTextureManager.h>
#include <maya/MTime.h>
#include <maya/MUIDrawManager.h>
#include <maya/MViewport2Renderer.h>

#include "bench_drawings.h"
#include "model/frame.h"
#include "model/layer.h"
#include "ui/legacy_gl.h"
#include "ui/ui.h"
#include "ui/view.h"
#include "ui/vp2.h"
#include "viewport/base_node.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Bench {
  std::string dir;
  std::unique_ptr<mqhost::Session> session;
  mq::BaseNode* node = nullptr;
  MDagPath path;
  QImage canvas;
};

Bench* g_bench = nullptr;

bool mel(const std::string& line) { return g_bench->session->execute(line, false, false).status == MS::kSuccess; }

// A floating window holding one model panel that looks through persp, about side * 10/7
// by side pixels.
mqhost::ui::View* PanelOfSize(int side, bool legacy) {
  const std::string name = std::string(legacy ? "glPanel" : "swPanel") + std::to_string(side);
  mqhost::ui::Ui* ui = g_bench->session->ui();
  if (mqhost::ui::View* v = ui->findPanel(name)) return v;
  const std::string win = name + "Win";
  if (!mel("window -wh " + std::to_string(side * 10 / 7) + " " + std::to_string(side) + " " + win + "; paneLayout; " +
           "modelPanel -camera persp " + name + "; showWindow " + win))
    return nullptr;
  if (legacy && !mel("modelEditor -e -rendererName \"base_OpenGL_Renderer\" " + name)) return nullptr;
  mqhost::ui::View* v = ui->findPanel(name);
  if (v) v->render();
  return v;
}

void BM_LegacyNodeDraw(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  mqhost::ui::View* view = PanelOfSize(side, true);
  mqhost::ui::View* soft = PanelOfSize(side, false);
  if (!view || !soft) {
    state.SkipWithError("no legacy view");
    return;
  }
  M3dView handle = view->handle();
  if (!handle.beginGL()) {
    state.SkipWithError("no GL for the legacy view");
    return;
  }
  const int vw = view->portWidth(), vh = view->portHeight();
  // The software path's texture and view image, as a Viewport 2.0 view holds them.
  MHWRender::MTextureDescription desc;
  desc.setToDefault2DTexture();
  desc.fWidth = desc.fHeight = 1024;
  desc.fMipmaps = 0;
  MHWRender::MTextureManager* tm = MHWRender::MRenderer::theRenderer()->getTextureManager();
  MHWRender::MTexture* tex = tm->acquireTexture("benchLegacy", desc, g_bench->canvas.constBits(), true);
  QImage image(soft->portWidth(), soft->portHeight(), QImage::Format_ARGB32_Premultiplied);

  double draw = 0, upload = 0, sw = 0;
  int n = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    g_bench->node->draw(handle, g_bench->path, M3dView::kWireFrame, M3dView::kDormant);
    glFinish();
    auto t1 = Clock::now();
    glBindTexture(GL_TEXTURE_2D, g_bench->node->legacyTexture());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1024, 1024, GL_RGBA, GL_UNSIGNED_BYTE, g_bench->canvas.constBits());
    glFinish();
    image.fill(qRgb(161, 161, 161));
    auto t2 = Clock::now();
    tex->update(g_bench->canvas.constBits(), true, 0, nullptr);
    mqhost::ui::Drawables d;
    d.manager().beginDrawable();
    d.manager().setTexture(tex);
    d.manager().setTextureSampler(MHWRender::MSamplerState::kMinMagMipLinear, MHWRender::MSamplerState::kTexClamp);
    d.manager().setColor(MColor(1.0f, 1.0f, 1.0f, 1.0f));
    const double half = g_bench->node->viewMapping().displaySize / 2.0;
    d.manager().rect2d(MPoint(image.width() / 2.0, image.height() / 2.0), MVector(0.0, 1.0, 0.0), half, half, true);
    d.manager().endDrawable();
    d.paint(image);
    auto t3 = Clock::now();
    benchmark::DoNotOptimize(image.bits());
    draw += std::chrono::duration<double, std::milli>(t1 - t0).count();
    upload += std::chrono::duration<double, std::milli>(t2 - t1).count();
    sw += std::chrono::duration<double, std::milli>(t3 - t2).count();
    ++n;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  handle.endGL();
  tm->releaseTexture(tex);
  state.counters["gl_draw_ms"] = draw / n;
  state.counters["gl_upload_ms"] = upload / n;
  state.counters["gl_quad_ms"] = (draw - upload) / n;
  state.counters["sw_ms"] = sw / n;
  state.counters["x_sw"] = draw / sw;
  state.counters["port_w"] = vw;
  state.counters["port_h"] = vh;
  state.counters["square"] = g_bench->node->viewMapping().displaySize;
}
BENCHMARK(BM_LegacyNodeDraw)->Arg(700)->Arg(1400)->Unit(benchmark::kMillisecond);

bool Setup(Bench& b) {
  b.dir = (std::filesystem::temp_directory_path() / "mqbench-XXXXXX").string();
  if (!::mkdtemp(b.dir.data())) return false;
  mqhost::SessionOptions options;
  options.batch = false;
  options.offscreen = true;
  options.prefsDir = b.dir;
  b.session = std::make_unique<mqhost::Session>(options);
  QString why;
  if (!mqhost::ui::legacyGlAvailable(&why)) {
    std::fprintf(stderr, "bench_legacy: no OpenGL context: %s\n", why.toLocal8Bit().constData());
    return false;
  }
  if (!mel(std::string("loadPlugin \"") + MQ_PLUGIN_DIR + "/marquill2.so\"")) return false;
  mqhost::Session::Exec made = b.session->execute("createNode kwMarquill", false, false);
  if (!made.status) return false;
  MSelectionList list;
  MObject object;
  if (!list.add(MString(made.value.asString().c_str())) || !list.getDependNode(0, object) ||
      !list.getDagPath(0, b.path))
    return false;
  b.node = dynamic_cast<mq::BaseNode*>(MFnDependencyNode(object).userNode());
  if (!b.node) return false;
  const QString camera = QStringLiteral("persp");
  const int index = b.node->addLayer(camera, -1, QString());
  if (index < 0) return false;
  if (!b.node->activeLayerHasFrame(camera) && b.node->addFrame(camera, MTime(1, MTime::uiUnit())) < 0) return false;
  mq::Frame* frame = b.node->layer(camera, index)->CurrentFrame();
  if (!frame) return false;
  PaintSketch(frame->EditImage());
  b.node->setLayerDirty(camera, index);
  b.canvas = QImage(1024, 1024, QImage::Format_RGBA8888);
  PaintSketch(b.canvas);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Bench bench;
  g_bench = &bench;
  const bool ready = Setup(bench);
  int rc = 1;
  if (ready) {
    benchmark::Initialize(&argc, argv);
    if (!benchmark::ReportUnrecognizedArguments(argc, argv)) {
      benchmark::RunSpecifiedBenchmarks();
      rc = 0;
    }
    benchmark::Shutdown();
  } else {
    std::fprintf(stderr, "bench_legacy: could not set up the host session\n");
  }
  bench.session.reset();
  std::error_code ignored;
  std::filesystem::remove_all(bench.dir, ignored);
  return rc;
}
