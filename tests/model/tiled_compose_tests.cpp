// Composition that skips transparent tiles against the composition that draws every layer
// whole: over a table of layer setups and a walk through their frames, each composite
// must be byte-identical to the whole one, made here the plain way with QPainter.
#include "support/host_fixture.h"

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QPainter>

#include <gtest/gtest.h>

#include "core/host_interface.h"
#include "model/image_compare.h"
#include "model/layer_manager.h"
#include "prefs/preferences.h"

namespace {

const QString kCam = QStringLiteral("persp");

void SetUp(QPainter& painter, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver) {
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(mode);
}

void Over(QImage& target, const QImage& source, double opacity,
          QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver) {
  QPainter painter(&target);
  SetUp(painter, mode);
  painter.setOpacity(opacity);
  painter.drawImage(0, 0, source);
}

// The whole composition: every ghost, ghost image and layer drawn over the full canvas.
QImage WholeComposition(mq::LayerManager& m) {
  const mq::Preferences& p = mq::prefs();
  QImage composite = mq::NewCanvas();
  mq::Layer* active = m.ActiveLayer(kCam);
  if (active && (p.ghostPrev || p.ghostNext) && !(mq::isPlaying() && p.disableGhostingDuringPlayback)) {
    auto ghosts = [&](bool on, int count, int direction, const QColor& tint) {
      QImage image = mq::NewCanvas();
      if (!on || count <= 0) return image;
      const double step = 0.4 / count;
      for (int i = count; i >= 1; --i) {
        mq::Frame* frame = active->IsVisible() ? active->CurrentFrame(direction * i) : nullptr;
        if (frame) Over(image, frame->Image(), 0.4 - i * step + step);
      }
      if (p.ghostColorOverride) mq::LayerManager::Tint(image, tint);
      return image;
    };
    const QImage prev = ghosts(p.ghostPrev, p.ghostPrevCount, -1, p.ghostColorOverridePrev);
    QImage all = ghosts(p.ghostNext, p.ghostNextCount, +1, p.ghostColorOverrideNext);
    Over(all, prev, 1.0, QPainter::CompositionMode_DestinationOver);
    Over(composite, all, 1.0);
  }
  for (mq::Layer* layer : m.Layers(kCam))
    if (layer->IsVisible())
      if (mq::Frame* frame = layer->CurrentFrame(0)) Over(composite, frame->Image(), 1.0);
  return composite;
}

// Pixels whose round trip through premultiplied colour is not exact (alpha 0 with colour,
// alpha 1), barely visible ones and opaque ones, at tile corners and edges.
QImage Speckles(unsigned seed, int count) {
  std::mt19937 rng(seed);
  QImage image = mq::NewCanvas();
  const int edges[] = {0, 1, 31, 32, 33, 63, 64, 511, 512, 991, 992, 1022, 1023};
  const int alphas[] = {0, 1, 1, 2, 3, 17, 128, 254, 255};
  for (int k = 0; k < count; ++k) {
    const int x = k % 3 ? edges[rng() % 13] : int(rng() % 1024);
    const int y = k % 2 ? edges[rng() % 13] : int(rng() % 1024);
    uchar* p = image.scanLine(y) + 4 * x;
    p[0] = uchar(rng());
    p[1] = uchar(rng());
    p[2] = uchar(rng());
    p[3] = uchar(alphas[rng() % 9]);
  }
  return image;
}

// A soft line, as a brush leaves it: alpha running down to 1 at its edges.
QImage Stroke(int seed, int alpha) {
  QImage image = mq::NewCanvas();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(37 * seed % 256, 90, 255 - 23 * seed % 256, alpha), 1 + seed % 9));
  painter.drawLine(30 + 61 * seed % 700, 31 + 17 * seed, 900 - 41 * seed % 500, 700 - 9 * seed);
  return image;
}

// Everything but alpha set: a stroke image's colour waiting under alpha 0.
QImage ColourUnderNoAlpha(int seed) {
  QImage image = Stroke(seed, 200);
  image.fill(QColor(10, 200, 30, 0));
  QPainter painter(&image);
  painter.fillRect(QRect(32 * seed, 64, 1, 1), QColor(255, 255, 255, 1));
  return image;
}

QImage Dense(unsigned seed) {
  std::mt19937 rng(seed);
  QImage image = mq::NewCanvas();
  for (int y = 0; y < 1024; ++y) {
    uchar* p = image.scanLine(y);
    for (int i = 0; i < 4096; ++i) p[i] = uchar(rng());
  }
  return image;
}

using MakeImage = std::function<QImage(int frame)>;

struct LayerSetup {
  std::vector<int> frames;  // frame numbers that exist (none: an empty layer)
  MakeImage image;
  bool visible = true;
  float opacity = 1.0f;  // stored with the layer; composition does not apply it
};

struct Case {
  const char* name;
  std::vector<LayerSetup> layers;
  int active;
  std::function<void(mq::Preferences&)> settings;
};

class TiledComposeTest : public mqtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    mq::prefs() = mq::Preferences();
  }
  void TearDown() override {
    mq::prefs() = mq::Preferences();
    HostTest::TearDown();
  }
};

TEST_F(TiledComposeTest, EveryCompositeIsTheWholeComposition) {
  auto speckles = [](unsigned salt, int count) { return [=](int f) { return Speckles(salt * 100 + unsigned(f), count); }; };
  auto strokes = [](int salt, int alpha) { return [=](int f) { return Stroke(salt + f, alpha); }; };
  auto none = [](mq::Preferences&) {};
  auto ghosts = [](int prev, int next, bool tint) {
    return [=](mq::Preferences& p) {
      p.ghostPrev = prev > 0;
      p.ghostNext = next > 0;
      p.ghostPrevCount = prev > 0 ? prev : 3;
      p.ghostNextCount = next > 0 ? next : 3;
      p.ghostColorOverride = tint;
    };
  };
  const std::vector<int> shot = {1, 2, 3, 4, 5, 6};
  // Faint pixels under more transparent layers than the drift they owe is run together
  // for at once. The layers share one transparent canvas.
  std::vector<LayerSetup> underMany = {{shot, speckles(11, 300)}};
  const QImage clear = mq::NewCanvas();
  for (int i = 0; i < 70; ++i) underMany.push_back({shot, [clear](int) { return clear; }});
  underMany.push_back({shot, strokes(12, 1)});
  const std::vector<Case> cases = {
      {"one layer of strokes", {{shot, strokes(0, 255)}}, 0, none},
      {"empty layers around one drawn", {{{}, strokes(0, 255)}, {shot, strokes(3, 180)}, {{}, strokes(0, 9)}}, 1, none},
      {"faint pixels at tile edges under transparent layers",
       {{shot, speckles(1, 400)}, {{}, strokes(0, 1)}, {shot, strokes(5, 3)}, {shot, speckles(2, 50)}, {shot, strokes(9, 2)}},
       0, none},
      {"ten sparse layers", {{shot, strokes(0, 250)}, {shot, strokes(1, 120)}, {shot, strokes(2, 60)}, {shot, strokes(3, 2)},
                             {shot, strokes(4, 250)}, {shot, speckles(5, 30)}, {shot, strokes(6, 200)},
                             {shot, strokes(7, 1)}, {shot, speckles(8, 60)}, {shot, strokes(9, 90)}},
       4, ghosts(2, 2, false)},
      {"previous ghosts over faint pixels", {{shot, speckles(3, 800)}, {shot, strokes(2, 40)}}, 0, ghosts(3, 0, false)},
      {"next ghosts, tinted", {{shot, strokes(4, 150)}, {shot, speckles(4, 300)}}, 1, ghosts(0, 2, true)},
      {"both ghosts, tinted, on the top layer", {{shot, speckles(6, 200)}, {shot, strokes(7, 77)}}, 1, ghosts(1, 9, true)},
      {"frames with gaps and a hidden layer",
       {{{2, 5}, strokes(1, 200)}, {{1, 3, 6}, speckles(7, 300), false}, {{4}, strokes(8, 30)}}, 0, ghosts(2, 2, false)},
      {"colour under alpha zero", {{shot, ColourUnderNoAlpha}, {shot, speckles(9, 100)}, {shot, ColourUnderNoAlpha}}, 2,
       ghosts(1, 1, false)},
      {"dense layers", {{shot, [](int f) { return Dense(unsigned(f)); }}, {shot, strokes(3, 100)},
                        {shot, [](int f) { return Dense(unsigned(f) + 50); }}}, 1, ghosts(1, 1, true)},
      {"faint pixels under seventy transparent layers", underMany, 0, ghosts(1, 0, false)},
      // Ghosts whose tiles overlap (the next ones painted over the previous ones where both
      // hold something, copied where only one does), as many as a frame change usually has.
      {"three and three ghosts of faint pixels", {{shot, strokes(2, 90)}, {shot, speckles(12, 500)}, {shot, strokes(4, 3)}},
       1, ghosts(3, 3, false)},
      {"empty ghost frames between drawn ones, layers at other opacities",
       {{shot, strokes(6, 200), true, 0.3f},
        {shot, [clear](int f) { return f % 2 ? Stroke(f, 1) : clear; }, true, 0.5f},
        {shot, speckles(13, 100)}},
       1, ghosts(2, 3, false)},
      {"tinted ghosts over a dense layer", {{shot, [](int f) { return Dense(unsigned(f) + 90); }}, {shot, speckles(14, 400)}},
       1, ghosts(3, 3, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mq::prefs() = mq::Preferences();
    c.settings(mq::prefs());
    mq::LayerManager m;
    for (const LayerSetup& setup : c.layers) {
      mq::Layer* layer = m.LayerAt(kCam, m.AddLayer(kCam, -1, "L"));
      for (int f : setup.frames)
        layer->InsertFrame(std::make_unique<mq::Frame>(MTime(f, MTime::uiUnit()), setup.image(f)));
      layer->SetVisible(setup.visible);
      layer->SetOpacity(setup.opacity);
    }
    m.SetActiveLayer(kCam, c.active, true);
    // A walk: forwards, a jump back, a layer toggled on and off, the same frame again; then
    // at one frame the active layer's neighbouring frames (its ghosts) drawn on in place,
    // and the ghost settings changed.
    using Change = std::function<void()>;
    auto editGhosts = [&m] {
      for (int offset : {-1, 1})
        if (mq::Frame* frame = m.ActiveLayer(kCam)->CurrentFrame(offset)) {
          QPainter painter(&frame->EditImage());
          painter.fillRect(QRect(31, 30, 3, 40), QColor(200, 40, 90, 1));
          painter.fillRect(QRect(60, 90, 50, 9), QColor(20, 240, 90, 200));
        }
      m.MarkCameraDirty(kCam);
    };
    auto changeSettings = [&m] {
      mq::Preferences& p = mq::prefs();
      p.ghostColorOverridePrev = QColor(0, 0, 255);
      p.ghostNextCount = 1;
      m.MarkCameraDirty(kCam);
    };
    struct Step {
      int frame;
      int toggle;  // the layer shown or hidden, -1 none
      Change change;
    };
    const int last = int(c.layers.size()) - 1;
    const std::vector<Step> walk = {{1, -1, {}}, {2, -1, {}}, {3, -1, {}},   {6, -1, {}},
                                    {2, 0, {}},  {2, 0, {}},  {4, -1, {}},   {5, last, {}},
                                    {5, -1, {}}, {4, -1, {}}, {4, -1, editGhosts}, {4, -1, changeSettings},
                                    {0, -1, {}}};
    QImage before;
    for (std::size_t step = 0; step < walk.size(); ++step) {
      const auto& [frame, toggle, change] = walk[step];
      mq::setCurrentFrame(frame);
      m.UpdateTime(frame, false);
      if (toggle >= 0) m.SetLayerVisible(kCam, toggle, !m.IsLayerVisible(kCam, toggle));
      if (change) change();
      QImage* composite = m.Compose(kCam);
      ASSERT_NE(composite, nullptr);
      EXPECT_TRUE(mqtest::ImagesMatch(*composite, WholeComposition(m),
                                      QString("tiled_%1_step%2").arg(c.name).arg(step)));
      // A copy of the composite brought up to date with only the changed area is the
      // composite (the view's texture is updated so).
      if (!before.isNull()) {
        const mq::LayerManager::Composition done = m.LastComposition(kCam);
        QImage patched = before.copy();
        QPainter painter(&patched);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(done.changed.topLeft(), *composite, done.changed);
        painter.end();
        EXPECT_TRUE(mqtest::ImagesMatch(patched, *composite, QString("tiled_changed_%1_step%2").arg(c.name).arg(step)));
      }
      before = composite->copy();
    }
  }
}

}  // namespace
