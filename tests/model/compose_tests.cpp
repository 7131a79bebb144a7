// Composition and ghosting: what the composite shows, when it is rebuilt, and that
// recomposing only what a stroke touched gives the bytes a full composition gives.
// The host fixture comes first: its headers must be read before Qt defines "emit".
#include "model/manager_fixture.h"

#include <functional>
#include <memory>
#include <vector>

#include <QPainter>

#include <gtest/gtest.h>

#include <maya/MAnimControl.h>

#include "core/host_interface.h"
#include "model/image_compare.h"
#include "model/layer_manager.h"
#include "prefs/preferences.h"

namespace {

const QString kCam = QStringLiteral("persp");

QImage Blob(const QRect& rect, const QColor& colour) {
  QImage image = mq::NewCanvas();
  QPainter painter(&image);
  painter.fillRect(rect, colour);
  return image;
}

// Frame f of a timeline: a block of its own, overlapping its neighbours'.
QImage FrameBlob(int f) {
  return Blob(QRect(100 + 60 * f, 100 + 40 * f, 200, 150), QColor(40 * f, 250 - 40 * f, 90, 255));
}

void SetUpPainter(QPainter& painter) {
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
}

// Paints `images` over transparent, each at its opacity.
QImage Painted(const std::vector<std::pair<QImage, double>>& images) {
  QImage out = mq::NewCanvas();
  QPainter painter(&out);
  SetUpPainter(painter);
  for (const auto& [image, opacity] : images) {
    painter.setOpacity(opacity);
    painter.drawImage(0, 0, image);
  }
  return out;
}

// What the viewport must show: previous ghosts under next ghosts, then the layers.
QImage Expected(const std::vector<std::pair<QImage, double>>& previous,
                const std::vector<std::pair<QImage, double>>& next, const std::vector<QImage>& layers) {
  const QImage prev = Painted(previous);
  QImage ghosts = Painted(next);
  QPainter painter(&ghosts);
  SetUpPainter(painter);
  painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
  painter.drawImage(0, 0, prev);
  painter.end();
  std::vector<std::pair<QImage, double>> all = {{ghosts, 1.0}};
  for (const QImage& layer : layers) all.emplace_back(layer, 1.0);
  return Painted(all);
}

QImage Tinted(QImage image, const QColor& c) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      uchar* p = image.scanLine(y) + 4 * x;
      if (p[3]) {
        p[0] = uchar(c.red());
        p[1] = uchar(c.green());
        p[2] = uchar(c.blue());
      }
    }
  return image;
}

class ComposeTest : public mqtest::ManagerTest {
 protected:
  void TearDown() override {
    MAnimControl::stop();
    ManagerTest::TearDown();
  }
  // A layer with frames 1..count, each a FrameBlob.
  mq::Layer* AddTimelineLayer(int count) {
    const int index = m->AddLayer(kCam, -1, "L");
    mq::Layer* layer = m->LayerAt(kCam, index);
    for (int f = 1; f <= count; ++f)
      layer->InsertFrame(std::make_unique<mq::Frame>(MTime(f, MTime::uiUnit()), FrameBlob(f)));
    return layer;
  }
  mq::Layer* AddImageLayer(const QImage& image) {
    const int index = m->AddLayer(kCam, -1, "L");
    mq::Layer* layer = m->LayerAt(kCam, index);
    layer->InsertFrame(std::make_unique<mq::Frame>(MTime(1, MTime::uiUnit()), image));
    return layer;
  }
  void At(int frame) {
    mq::setCurrentFrame(frame);
    m->UpdateTime(frame, false);
  }
};

TEST_F(ComposeTest, ACameraWithoutLayersHasNoComposite) {
  EXPECT_EQ(m->Compose(kCam), nullptr);
  AddImageLayer(FrameBlob(1));
  m->TakeLayer(kCam, 0);
  EXPECT_EQ(m->Compose(kCam), nullptr);
}

TEST_F(ComposeTest, HiddenLayersContributeNothingAndLaterLayersCover) {
  const QImage a = Blob(QRect(100, 100, 300, 300), QColor(255, 0, 0, 255));
  const QImage b = Blob(QRect(200, 200, 300, 300), QColor(0, 255, 0, 160));
  const QImage c = Blob(QRect(300, 150, 300, 300), QColor(0, 0, 255, 200));
  AddImageLayer(a);
  AddImageLayer(b);
  AddImageLayer(c);
  At(1);
  m->SetLayerVisible(kCam, 1, false);
  EXPECT_TRUE(mqtest::ImagesMatch(*m->Compose(kCam), Painted({{a, 1.0}, {c, 1.0}}), "hidden_middle"));
}

struct GhostCase {
  const char* name;
  int frames;
  int current;
  std::function<void(mq::Preferences&)> settings;
  std::vector<std::pair<int, double>> previous, next;  // frame, opacity (farthest first)
  bool tinted;
};

TEST_F(ComposeTest, GhostsOfNeighbouringFrames) {
  const GhostCase cases[] = {
      {"three previous: 0.4/3, 0.8/3 and 0.4, nearest on top", 4, 4,
       [](mq::Preferences& p) { p.ghostPrev = true; }, {{1, 0.4 / 3}, {2, 0.8 / 3}, {3, 0.4}}, {}, false},
      {"previous at the first frame: none", 4, 1,
       [](mq::Preferences& p) { p.ghostPrev = true; p.ghostPrevCount = 2; }, {}, {}, false},
      {"two next, previous off", 4, 2,
       [](mq::Preferences& p) { p.ghostNext = true; p.ghostNextCount = 2; }, {}, {{4, 0.2}, {3, 0.4}}, false},
      {"both ways, tinted", 3, 2,
       [](mq::Preferences& p) {
         p.ghostPrev = p.ghostNext = true;
         p.ghostPrevCount = p.ghostNextCount = 1;
         p.ghostColorOverride = true;
       },
       {{1, 0.4}}, {{3, 0.4}}, true},
  };
  for (const GhostCase& c : cases) {
    SCOPED_TRACE(c.name);
    m = std::make_unique<mq::LayerManager>();
    mq::prefs() = mq::Preferences();
    // Previous ghosting was on earlier: its image must not linger.
    mq::prefs().ghostPrev = true;
    AddTimelineLayer(c.frames);
    At(c.frames);
    m->Compose(kCam);
    mq::prefs() = mq::Preferences();
    c.settings(mq::prefs());
    At(c.current);
    m->MarkCameraDirty(kCam);
    const mq::Preferences& p = mq::prefs();
    auto ghosts = [&](const std::vector<std::pair<int, double>>& list, const QColor& tint) {
      std::vector<std::pair<QImage, double>> out;
      for (const auto& [frame, opacity] : list) out.emplace_back(FrameBlob(frame), opacity);
      if (c.tinted) {
        // Tinting happens after the ghosts are drawn together, so tint the painted result.
        return std::vector<std::pair<QImage, double>>{{Tinted(Painted(out), tint), 1.0}};
      }
      return out;
    };
    const QImage expected = Expected(ghosts(c.previous, p.ghostColorOverridePrev),
                                     ghosts(c.next, p.ghostColorOverrideNext), {FrameBlob(c.current)});
    EXPECT_TRUE(mqtest::ImagesMatch(*m->Compose(kCam), expected, QString("ghosts_") + c.name));
  }
}

TEST_F(ComposeTest, TintSetsTheColourOfEveryVisiblePixelAndNothingElse) {
  QImage image(4, 1, QImage::Format_RGBA8888);
  const uchar pixels[] = {1, 2, 3, 0, 10, 20, 30, 1, 40, 50, 60, 128, 70, 80, 90, 255};
  std::memcpy(image.bits(), pixels, sizeof pixels);
  mq::LayerManager::Tint(image, QColor(200, 100, 0));
  const uchar expected[] = {1, 2, 3, 0, 200, 100, 0, 1, 200, 100, 0, 128, 200, 100, 0, 255};
  EXPECT_EQ(std::memcmp(image.constBits(), expected, sizeof expected), 0);
  // Other formats are tinted through their colours.
  QImage argb(1, 1, QImage::Format_ARGB32);
  argb.setPixelColor(0, 0, QColor(5, 6, 7, 90));
  mq::LayerManager::Tint(argb, QColor(200, 100, 0));
  EXPECT_EQ(argb.pixelColor(0, 0), QColor(200, 100, 0, 90));
}

TEST_F(ComposeTest, NoGhostsWhilePlayingBackIfSoSet) {
  AddTimelineLayer(2);
  At(2);
  mq::prefs().ghostPrev = true;
  const QImage withGhosts = *m->Compose(kCam);
  const QImage plain = Painted({{FrameBlob(2), 1.0}});
  ASSERT_FALSE(mqtest::ImagesMatch(withGhosts, plain, "ghosts_shown"));
  MAnimControl::playForward();
  m->UpdateTime(2, false);  // playback starting marks the camera
  EXPECT_TRUE(mqtest::ImagesMatch(*m->Compose(kCam), plain, "ghosts_during_playback"));
  MAnimControl::stop();
  m->MarkCameraDirty(kCam);
  EXPECT_TRUE(mqtest::ImagesMatch(*m->Compose(kCam), withGhosts, "ghosts_after_playback"));
}

TEST_F(ComposeTest, ComposingAgainWithoutChangesReturnsTheSameImageUnpainted) {
  AddImageLayer(FrameBlob(1));
  At(1);
  QImage* first = m->Compose(kCam);
  ASSERT_NE(first, nullptr);
  first->setPixelColor(0, 0, QColor(1, 2, 3, 4));  // a mark a repaint would wipe
  EXPECT_FALSE(m->NeedsRecompose(kCam));
  EXPECT_EQ(m->Compose(kCam), first);
  EXPECT_EQ(first->pixelColor(0, 0), QColor(1, 2, 3, 4));
  // Layer opacity marks the layer but is not applied.
  m->SetLayerOpacity(kCam, 0, 0.3f);
  EXPECT_TRUE(m->NeedsRecompose(kCam));
  EXPECT_TRUE(mqtest::ImagesMatch(*m->Compose(kCam), Painted({{FrameBlob(1), 1.0}}), "opacity_ignored"));
}

struct StrokeComposeCase {
  const char* name;
  int kind;
  int activeLayer;  // of 10
  int width;
};

// While a stroke is drawn each composition redoes only what the new segment touched;
// a full composition at the end must find the very same bytes.
TEST_F(ComposeTest, StrokeCompositionMatchesAFullComposition) {
  const StrokeComposeCase cases[] = {
      {"brush on the bottom layer", mq::Brush, 0, 20},
      {"pencil in the middle", mq::Pencil, 5, 9},
      {"eraser in the middle", mq::Eraser, 4, 30},
      {"thin brush on top", mq::Brush, 9, 1},
      {"text in the middle", mq::Text, 3, 40},
  };
  for (const StrokeComposeCase& c : cases) {
    SCOPED_TRACE(c.name);
    m = std::make_unique<mq::LayerManager>();
    mq::prefs() = mq::Preferences();
    mq::prefs().ghostPrev = mq::prefs().ghostNext = true;
    mq::prefs().activeTool = c.kind;
    for (int i = 0; i < 10; ++i) {
      const int index = m->AddLayer(kCam, -1, "L");
      mq::Layer* layer = m->LayerAt(kCam, index);
      for (int f = 1; f <= 3; ++f)
        layer->InsertFrame(std::make_unique<mq::Frame>(
            MTime(f, MTime::uiUnit()),
            Blob(QRect(50 + 80 * i + 10 * f, 60 * i, 180, 300), QColor(25 * i, 200, 20 * f, 90 + 15 * i))));
    }
    At(2);
    m->SetActiveLayer(kCam, c.activeLayer, true);
    m->Compose(kCam);
    mq::Stroke* s = m->BeginStroke(kCam, false);
    ASSERT_NE(s, nullptr);
    s->kind = c.kind;
    s->color = QColor(250, 10, 10);
    s->fontFamily = "Arial";
    for (int i = 0; i < 30; ++i) {
      auto* p = new mq::StrokePoint;
      p->pos = QPoint(120 + 23 * i, 200 + (i % 5) * 17);
      p->width = c.width;
      p->opacity = 0.4f + 0.02f * i;
      s->points.append(p);
      if (c.kind == mq::Text) s->text += QChar('a' + i % 26);
      s->dirty = true;
      m->Compose(kCam);
    }
    const QImage incremental = *m->Compose(kCam);
    m->MarkCameraDirty(kCam);
    const QImage full = *m->Compose(kCam);
    EXPECT_TRUE(mqtest::ImagesMatch(incremental, full, QString("stroke_area_") + c.name));
    m->CancelStroke();
  }
}

TEST_F(ComposeTest, AStrokeShowsOnlyOnItsOwnCamera) {
  AddImageLayer(FrameBlob(1));
  const int other = m->AddLayer("top", -1, "T");
  m->LayerAt("top", other)->InsertFrame(std::make_unique<mq::Frame>(MTime(1, MTime::uiUnit()), FrameBlob(2)));
  At(1);
  const QImage top = *m->Compose("top");
  m->Compose(kCam);
  mq::Stroke* s = m->BeginStroke(kCam, false);
  s->kind = mq::Brush;
  for (int i = 0; i < 4; ++i) {
    auto* p = new mq::StrokePoint;
    p->pos = QPoint(100 + 50 * i, 500);
    p->width = 30;
    s->points.append(p);
  }
  s->dirty = true;
  EXPECT_FALSE(m->NeedsRecompose("top"));
  EXPECT_TRUE(m->NeedsRecompose(kCam));
  m->MarkCameraDirty("top");
  EXPECT_TRUE(mqtest::ImagesMatch(*m->Compose("top"), top, "other_camera"));
  EXPECT_TRUE(m->NeedsRecompose(kCam)) << "composing another camera must not swallow the stroke";
  EXPECT_GT(m->Compose(kCam)->pixelColor(200, 500).alpha(), 0);
}

}  // namespace
