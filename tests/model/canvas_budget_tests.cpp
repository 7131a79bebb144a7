// The decoded-canvas budget: which frames give their pixels back, and that nothing a frame
// holds changes when it does.
#include "model/manager_fixture.h"

#include <memory>
#include <vector>

#include <QPainter>

#include <gtest/gtest.h>

#include "core/host_interface.h"
#include "model/canvas_budget.h"
#include "model/image_compare.h"
#include "model/layer_manager.h"
#include "model/png_codec.h"
#include "prefs/preferences.h"

namespace {

const QString kCam = QStringLiteral("persp");
constexpr qint64 kCanvasBytes = qint64(4) << 20;

// Frame f's drawing: a soft-edged mark of its own, partly transparent.
QImage Drawing(int f) {
  QImage image = mq::NewCanvas();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(20 * f % 256, 200, 255 - 7 * f % 256, 90 + f % 150), 3 + f % 7));
  painter.drawLine(10 + 13 * f % 900, 40 + f, 500 - 11 * f % 400, 900 - 3 * f);
  return image;
}

class CanvasBudgetTest : public mqtest::ManagerTest {
 protected:
  void TearDown() override {
    mq::CanvasBudget::Instance().Finish();
    ManagerTest::TearDown();
  }
  // A layer with frames 1..count drawn as Drawing(f + seed), modified (never encoded).
  mq::Layer* AddLayer(int count, int seed) {
    mq::Layer* layer = m->LayerAt(kCam, m->AddLayer(kCam, -1, "L"));
    for (int f = 1; f <= count; ++f)
      layer->InsertFrame(std::make_unique<mq::Frame>(MTime(f, MTime::uiUnit()), Drawing(f + seed)));
    return layer;
  }
  void Show(int frame) {
    mq::setCurrentFrame(frame);
    m->UpdateTime(frame, false);
    m->Compose(kCam);
  }
};

// Every frame decodes to its own drawing, however often it was released on the way.
void ExpectDrawings(mq::Layer* layer, int seed, const char* what) {
  for (int i = 0; i < layer->FrameCount(); ++i) {
    mq::Frame* frame = layer->FrameAt(i);
    const QImage expected = Drawing(frame->FrameNumber() + seed);
    EXPECT_TRUE(mqtest::ImagesMatch(frame->Image(), expected,
                                    QString("budget_%1_%2").arg(what).arg(frame->FrameNumber())));
  }
}

TEST_F(CanvasBudgetTest, ReleasesTheLeastRecentlyShownFramesDownToTheBudget) {
  struct Case {
    const char* name;
    int room;  // frames the budget has room for beside the working images; -1: no limit
    bool ghosts;
    int expectDecoded;  // frames of the layer left decoded after showing 1..10
  };
  const Case cases[] = {
      {"no limit keeps everything shown", -1, false, 10},
      {"room for three keeps the last three", 3, false, 3},
      {"no room keeps only the shown frame", 0, false, 1},
      {"no room still keeps the ghosts", 0, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m = std::make_unique<mq::LayerManager>();
    mq::prefs().decodedCanvasBudgetMB = 0;
    mq::prefs().ghostPrev = c.ghosts;
    mq::prefs().ghostPrevCount = 2;
    mq::Layer* layer = AddLayer(10, 0);
    Show(1);  // the working images are made
    // The working images and the encoder's buffers count too: the budget holds them and
    // `room` frames, plus a little less than one frame more.
    if (c.room >= 0)
      mq::prefs().decodedCanvasBudgetMB = int(((m->WorkingBytes() + mq::CanvasBudget::kWorkerScratchBytes) >> 20) +
                                              4 * c.room + (c.room > 0 ? 3 : 0));
    for (int f = 1; f <= 10; ++f) Show(f);
    mq::CanvasBudget::Instance().Finish();
    int decoded = 0;
    for (int i = 0; i < layer->FrameCount(); ++i) decoded += layer->FrameAt(i)->IsDecoded();
    EXPECT_EQ(decoded, c.expectDecoded);
    // The frames still decoded are the ones shown last.
    for (int f = 10; f > 10 - c.expectDecoded; --f) EXPECT_TRUE(layer->FrameAt(f - 1)->IsDecoded()) << f;
    EXPECT_EQ(mq::CanvasBudget::Instance().PendingEncodings(), 0);
    ExpectDrawings(layer, 0, "lru");
    mq::prefs() = mq::Preferences();
  }
}

TEST_F(CanvasBudgetTest, TheDisplayedFramesOfEveryLayerAndTheStrokesFrameStayDecoded) {
  mq::prefs().decodedCanvasBudgetMB = 1;
  mq::Layer* a = AddLayer(6, 0);
  mq::Layer* b = AddLayer(6, 40);
  m->SetActiveLayer(kCam, 0, true);
  Show(4);
  mq::Stroke* stroke = m->BeginStroke(kCam, false);
  ASSERT_NE(stroke, nullptr);
  // The stroke's layer hidden: the display no longer shows it, the stroke still needs it.
  m->SetLayerVisible(kCam, 0, false);
  Show(4);
  mq::CanvasBudget::Instance().Finish();
  EXPECT_TRUE(a->CurrentFrame()->IsDecoded());
  EXPECT_TRUE(b->CurrentFrame()->IsDecoded());
  for (mq::Layer* layer : {a, b})
    for (int i = 0; i < layer->FrameCount(); ++i)
      if (layer->FrameAt(i) != layer->CurrentFrame()) {
        EXPECT_FALSE(layer->FrameAt(i)->IsDecoded());
      }
  m->CancelStroke();
  ExpectDrawings(a, 0, "shown_a");
  ExpectDrawings(b, 40, "shown_b");
}

TEST_F(CanvasBudgetTest, AFrameWrittenWhileItsEncodingIsQueuedKeepsItsNewPixels) {
  mq::prefs().decodedCanvasBudgetMB = 1;
  mq::Layer* layer = AddLayer(3, 0);
  Show(1);
  // Frame 1 is modified and no longer shown: moving on queues its encoding, and writing
  // to it straight after must win over that encoding, whenever it finishes.
  for (int round = 0; round < 20; ++round) {
    Show(2);
    mq::Frame* first = layer->FrameAt(0);
    first->SetImage(Drawing(100 + round));
    first->EditImage().setPixelColor(round, 0, QColor(1, 2, 3, 4));
    Show(3);
  }
  mq::CanvasBudget::Instance().Finish();
  mq::Frame* first = layer->FrameAt(0);
  EXPECT_FALSE(first->IsDecoded());
  QImage expected = Drawing(119);
  expected.setPixelColor(19, 0, QColor(1, 2, 3, 4));
  EXPECT_TRUE(mqtest::ImagesMatch(first->Image(), expected, "budget_rewritten"));
  QImage fromPng;
  ASSERT_TRUE(mq::DecodePng(first->Png(), fromPng));
  EXPECT_TRUE(mqtest::ImagesMatch(fromPng, expected, "budget_rewritten_png"));
}

TEST_F(CanvasBudgetTest, AReleasedFrameKeepsItsBytesAndItsTiles) {
  mq::prefs().decodedCanvasBudgetMB = 1;
  mq::Layer* layer = AddLayer(2, 7);
  mq::Frame* first = layer->FrameAt(0);
  const mq::TileMask tiles = first->Tiles();
  EXPECT_TRUE(tiles.any());
  Show(1);
  Show(2);
  mq::CanvasBudget::Instance().Finish();
  ASSERT_FALSE(first->IsDecoded());
  EXPECT_LE(mq::CanvasBudget::Instance().DecodedBytes(), m->WorkingBytes() + kCanvasBytes);
  const QByteArray png = first->CachedPng();
  EXPECT_EQ(first->Tiles(), tiles);
  EXPECT_FALSE(first->IsDecoded());  // the tiles are known without decoding
  EXPECT_EQ(mq::OccupiedTiles(first->Image()), tiles);
  EXPECT_EQ(first->Png(), png);
}

TEST_F(CanvasBudgetTest, ASaveGivesEveryFrameItsOwnBytesWhateverTheBudgetAndThreads) {
  struct Case {
    const char* name;
    int budgetMB;  // 0: no limit
    int threads;
  };
  const Case cases[] = {
      {"no limit, one thread", 0, 1},
      {"no limit, eight threads", 0, 8},
      {"tiny budget, one thread", 1, 1},
      {"tiny budget, eight threads", 1, 8},
      {"budget with room for all, eight threads", 512, 8},
  };
  constexpr int kFrames = 12;
  constexpr int kRewritten = 5;  // written to after the budget queued its encoding
  std::vector<QImage> expected;
  for (int f = 1; f <= kFrames; ++f) expected.push_back(Drawing(f + 3));
  expected[kRewritten - 1].setPixelColor(7, 9, QColor(200, 10, 30, 40));
  std::vector<QByteArray> reference;
  for (const QImage& image : expected) reference.push_back(mq::EncodePng(image));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m = std::make_unique<mq::LayerManager>();
    mq::prefs().decodedCanvasBudgetMB = 0;
    mq::Layer* layer = AddLayer(kFrames, 3);
    // Moving on from frame 1 during a stroke makes a tiny budget queue the encodings of
    // every modified frame not on show without waiting for them; the save comes before
    // they are taken back, and one frame is written to meanwhile, so its queued encoding
    // describes pixels it no longer holds.
    Show(1);
    ASSERT_NE(m->BeginStroke(kCam, false), nullptr);
    mq::prefs().decodedCanvasBudgetMB = c.budgetMB;
    Show(2);
    m->CancelStroke();
    layer->FrameAt(kRewritten - 1)->EditImage().setPixelColor(7, 9, QColor(200, 10, 30, 40));
    if (c.budgetMB == 1) {
      EXPECT_GT(mq::CanvasBudget::Instance().PendingEncodings(), 0);
    }
    std::vector<mq::Frame*> frames;
    for (int i = 0; i < kFrames; ++i) frames.push_back(layer->FrameAt(i));
    const std::vector<QByteArray> saved = mq::CanvasBudget::Instance().SavePngs(frames, c.threads);
    ASSERT_EQ(saved.size(), reference.size());
    for (int i = 0; i < kFrames; ++i) {
      EXPECT_TRUE(saved[i] == reference[i]) << "frame " << i + 1;
      // The frame is clean now and holds what was saved, so the budget may drop its pixels.
      EXPECT_FALSE(frames[i]->NeedsEncoding()) << "frame " << i + 1;
      EXPECT_TRUE(frames[i]->CachedPng() == reference[i]) << "frame " << i + 1;
    }
    // Released where the budget asks (all but the shown frame under the tiny one), every
    // frame decodes again to its pixels.
    Show(2);
    mq::CanvasBudget::Instance().Finish();
    if (c.budgetMB == 1) {
      for (int i = 0; i < kFrames; ++i) EXPECT_EQ(frames[i]->IsDecoded(), i == 1) << "frame " << i + 1;
    }
    for (int i = 0; i < kFrames; ++i)
      EXPECT_TRUE(mqtest::ImagesMatch(frames[i]->Image(), expected[size_t(i)],
                                      QString("budget_save_%1_%2").arg(c.budgetMB).arg(i + 1)));
    mq::prefs() = mq::Preferences();
  }
}

}  // namespace
