// playblast: a view's frames written as image files, each drawn at its own time.
#include <gtest/gtest.h>

#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <maya/MAnimControl.h>
#include <maya/MEventMessage.h>
#include <maya/MMessage.h>

#include "support/host_fixture.h"
#include "ui/ui.h"
#include "ui/ui_support.h"

namespace {

class Playblast : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    out = std::make_unique<mqtest::TempDir>();
  }
  std::string file(const std::string& name) const { return out->path() + "/" + name; }
  bool exists(const std::string& name) const { return QFileInfo::exists(QString::fromStdString(file(name))); }
  QImage load(const std::string& name) const { return QImage(QString::fromStdString(file(name))); }
  std::string blast(const std::string& flags) {
    return ok("playblast -format image -viewer 0 -forceOverwrite -offScreen -filename \"" +
              file("shot") + "\" " + flags)
        .asString();
  }
  std::unique_ptr<mqtest::TempDir> out;
};

void recordTime(void* data) {
  static_cast<std::vector<double>*>(data)->push_back(MAnimControl::currentTime().value());
}

TEST_F(Playblast, WritesOneFilePerFrameAtEachFramesTimeAndComesBack) {
  std::vector<double> times;
  MCallbackId id = MEventMessage::addEventCallback("timeChanged", recordTime, &times);
  const std::string result =
      blast("-compression png -startTime 3 -endTime 5 -widthHeight 320 240 -percent 100 -showOrnaments 0");
  MMessage::removeCallback(id);
  EXPECT_EQ(result, file("shot.####.png"));
  for (const char* name : {"shot.0003.png", "shot.0004.png", "shot.0005.png"}) {
    ASSERT_TRUE(exists(name)) << name;
    EXPECT_EQ(load(name).size(), QSize(320, 240)) << name;
  }
  EXPECT_FALSE(exists("shot.0002.png"));
  EXPECT_FALSE(exists("shot.0006.png"));
  // Each frame was drawn at its time ("timeChanged" as for any time change), then the
  // current time went back to where it was.
  EXPECT_EQ(times, (std::vector<double>{3, 4, 5, 1}));
  EXPECT_EQ(MAnimControl::currentTime().value(), 1.0);
}

TEST_F(Playblast, FramesAreWhatTheActiveViewDrawsAtThatSize) {
  blast("-frame 2 -widthHeight 300 200 -percent 100 -showOrnaments 0");
  QImage written = load("shot.0002.png");
  ASSERT_FALSE(written.isNull());
  mqhost::ui::View& persp = *session->ui()->activeView();
  const QImage expected = persp.renderAt(300, 200, false).convertToFormat(QImage::Format_RGB32);
  written = written.convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(written == expected) << mqtest::keepImage(written, "actual") << " "
                                   << mqtest::keepImage(expected, "expected");
  // The persp camera is fitted to the frame's own shape: the origin at its centre.
  EXPECT_TRUE(mqtest::colourNear(written, 150, 100, mqtest::gridAxis(), 1)) << mqtest::keepImage(written, "actual");
  EXPECT_EQ(written.pixel(150, 2) & 0xffffff, mqtest::viewBackground() & 0xffffff);
  // Another panel: what the front view draws at that size, without ornaments.
  mqhost::ui::View& frontView = *session->ui()->findPanel("modelPanel2");
  blast("-frame 2 -widthHeight 200 150 -percent 100 -showOrnaments 0 -editorPanelName modelPanel2");
  const QImage bare = load("shot.0002.png").convertToFormat(QImage::Format_RGB32);
  const QImage bareExpected = frontView.renderAt(200, 150, false).convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(bare == bareExpected) << mqtest::keepImage(bare, "actual") << " " << mqtest::keepImage(bareExpected, "expected");
  // With ornaments the view axis is in its bottom-left corner, and nothing else changes.
  blast("-frame 2 -widthHeight 200 150 -percent 100 -editorPanelName modelPanel2");
  const QImage dressed = load("shot.0002.png").convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(dressed.size(), bare.size());
  int inCorner = 0, elsewhere = 0;
  for (int y = 0; y < bare.height(); ++y)
    for (int x = 0; x < bare.width(); ++x)
      if (dressed.pixel(x, y) != bare.pixel(x, y)) ++(x < 60 && y >= bare.height() - 60 ? inCorner : elsewhere);
  EXPECT_GT(inCorner, 20) << mqtest::keepImage(dressed, "actual-ornaments");
  EXPECT_EQ(elsewhere, 0) << mqtest::keepImage(dressed, "actual-ornaments");
}

TEST_F(Playblast, SizeFramesPaddingAndNames) {
  struct Case {
    const char* flags;
    std::vector<const char*> files;
    int w, h;
  } cases[] = {
      {"-frame 7 -frame 9 -widthHeight 320 240", {"shot.0007.png", "shot.0009.png"}, 160, 120},  // 50% by default
      {"-frame 7 -widthHeight 320 240 -percent 25", {"shot.0007.png"}, 80, 60},
      {"-frame 12 -width 90 -height 30 -percent 100 -framePadding 2", {"shot.12.png"}, 90, 30},
      {"-frame -3 -widthHeight 10 10 -percent 100", {"shot.-0003.png"}, 10, 10},
      {"-st 1 -et 1 -wh 33 17 -p 100 -compression jpg", {"shot.0001.jpg"}, 33, 17},
  };
  for (const Case& c : cases) {
    blast(c.flags);
    for (const char* name : c.files) {
      ASSERT_TRUE(exists(name)) << c.flags << ": " << name;
      EXPECT_EQ(load(name).size(), QSize(c.w, c.h)) << c.flags;
      QFile::remove(QString::fromStdString(file(name)));
    }
  }
  // Without a size: the view's port, at the percentage.
  M3dView view = M3dView::active3dView();
  blast("-frame 4");
  EXPECT_EQ(load("shot.0004.png").size(),
            QSize(std::lround(view.portWidth() * 0.5), std::lround(view.portHeight() * 0.5)));
  EXPECT_EQ(ok("playblast -activeEditor").asString(), "modelPanel4");
  EXPECT_FALSE(exists("shot.0001.png"));  // -activeEditor only answers
}

TEST_F(Playblast, RefusesToReplaceFilesWithoutForceOverwrite) {
  {
    QFile f(QString::fromStdString(file("shot.0002.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
  }
  sink.clear();
  EXPECT_FALSE(run("playblast -format image -filename \"" + file("shot") + "\" -st 1 -et 3 -wh 20 20").status);
  ASSERT_FALSE(errors().empty());
  EXPECT_EQ(errors().back(), "line 1: playblast: " + file("shot.0002.png") + " exists; use -forceOverwrite to replace it");
  // Nothing written: not the frames before it, not over it.
  EXPECT_FALSE(exists("shot.0001.png"));
  EXPECT_FALSE(exists("shot.0003.png"));
  QFile f(QString::fromStdString(file("shot.0002.png")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("keep me"));
  EXPECT_EQ(MAnimControl::currentTime().value(), 1.0);
}

TEST_F(Playblast, BadRequestsAreRefusedWithTheirReason) {
  const std::string base = " -filename \"" + file("bad") + "\" -frame 1 -wh 10 10";
  const struct {
    std::string flags;
    std::string error;
  } cases[] = {
      {"-format qt", "playblast: format 'qt' is not supported; this host writes images (-format image)"},
      {"-format image -compression tga", "playblast: image compression 'tga' is not supported (png, jpg or bmp)"},
      {"-percent 0", "playblast: -percent must be between 1 and 100"},
      {"-percent 101", "playblast: -percent must be between 1 and 100"},
      {"-framePadding -1", "playblast: -framePadding must be between 0 and 16"},
      {"-width -5", "playblast: the image size must be between 0 (the view's size) and 16384"},
      {"-editorPanelName modelPanel9", "playblast: 'modelPanel9' is not a model panel"},
  };
  for (const auto& c : cases) {
    sink.clear();
    EXPECT_FALSE(run("playblast " + c.flags + base).status) << c.flags;
    ASSERT_FALSE(errors().empty()) << c.flags;
    EXPECT_EQ(errors().back(), "line 1: " + c.error) << c.flags;
  }
  sink.clear();
  EXPECT_FALSE(run("playblast -filename \"" + file("bad") + "\" -startTime 9 -endTime 3").status);
  ASSERT_FALSE(errors().empty());
  EXPECT_EQ(errors().back(), "line 1: playblast: the end time is before the start time");
  EXPECT_FALSE(exists("bad.0001.png"));
}

}  // namespace
