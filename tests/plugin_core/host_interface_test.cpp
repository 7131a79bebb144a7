// The plug-in's door to the host, against a real session.
#include <maya/MDoubleArray.h>

#include "core/host_interface.h"
#include "support/host_fixture.h"

namespace {

class HostInterface : public mqtest::HostTest {};

using V = std::vector<std::string>;

TEST_F(HostInterface, MessagesCarryTheProductPrefix) {
  mq::logError("x");
  mq::logError(QString::fromUtf8("Kamera \xc3\xa9"));
  mq::logWarning("careful");
  mq::logInfo("done");
  EXPECT_EQ(errors(), (V{"[Marquill2] x", "[Marquill2] Kamera \xc3\xa9"}));
  EXPECT_EQ(warnings(), V{"[Marquill2] careful"});
  EXPECT_EQ(infos(), V{"[Marquill2] done"});
  EXPECT_EQ(mqhost::formatMessage(mqhost::MessageKind::Error, errors()[0]), "// Error: [Marquill2] x");
}

TEST_F(HostInterface, TypedRunnersSucceedOnlyForTheirTypeAndOtherwiseLeaveTheOutValue) {
  int i = -7;
  EXPECT_TRUE(mq::runCommandInt("about -batch", i));
  EXPECT_EQ(i, 1);
  i = -7;
  EXPECT_FALSE(mq::runCommandInt("internalVar -userPrefDir", i));  // a string result
  EXPECT_FALSE(mq::runCommandInt("currentTime -q", i));            // a float result
  EXPECT_FALSE(mq::runCommandInt("catchQuiet(`error \"x\"`); error \"y\"", i));
  EXPECT_EQ(i, -7);

  QString s = "untouched";
  EXPECT_FALSE(mq::runCommandString("about -batch", s));
  EXPECT_FALSE(mq::runCommandString("noSuchCommand", s));
  EXPECT_EQ(s, "untouched");
  EXPECT_TRUE(mq::runCommandString("currentUnit -q -time", s));
  EXPECT_EQ(s, "film");

  MDoubleArray d(1, 42.0);
  EXPECT_FALSE(mq::runCommandDoubleArray("about -batch", d));
  EXPECT_FALSE(mq::runCommandDoubleArray("timeControl -q -ra notTheSlider", d));
  ASSERT_EQ(d.length(), 1u);
  EXPECT_EQ(d[0], 42.0);
  EXPECT_TRUE(mq::runCommandDoubleArray("timeControl -q -ra $gPlayBackSlider", d));
  EXPECT_EQ(d.length(), 2u);

  EXPECT_TRUE(mq::runCommand("currentTime 4"));
  EXPECT_FALSE(mq::runCommand("error \"nope\""));
}

TEST_F(HostInterface, RunnersNeverRecordUndoUnlessAsked) {
  EXPECT_EQ(session->undoQueue().size(), 0u);
  EXPECT_TRUE(mq::runCommand("currentTime 4", true, false));
  EXPECT_EQ(sink.of(mqhost::MessageKind::Echo), V{"currentTime 4;"});
}

struct FrameRow {
  const char* name;
  const char* unit;
  double time;
  int frame;
};
void PrintTo(const FrameRow& r, std::ostream* os) { *os << r.name; }

class CurrentFrame : public mqtest::HostTest, public ::testing::WithParamInterface<FrameRow> {};

TEST_P(CurrentFrame, TruncatesTowardZeroInTheUiUnit) {
  const FrameRow& r = GetParam();
  ok(std::string("currentUnit -time ") + r.unit + "; currentTime " + std::to_string(r.time));
  EXPECT_EQ(mq::currentFrame(), r.frame);
}

INSTANTIATE_TEST_SUITE_P(Table, CurrentFrame,
                         ::testing::Values(FrameRow{"positive_fraction", "film", 12.9, 12},
                                           FrameRow{"negative_fraction", "film", -3.5, -3},
                                           FrameRow{"whole", "film", 7, 7}, FrameRow{"other_unit", "ntsc", 30.99, 30}),
                         [](const ::testing::TestParamInfo<FrameRow>& i) { return std::string(i.param.name); });

TEST_F(HostInterface, SetCurrentFrameUsesTheUiUnit) {
  ok("currentUnit -time pal");
  mq::setCurrentFrame(50);
  EXPECT_EQ(ok("currentTime -q").asFloat(), 50.0);
  EXPECT_EQ(mq::currentTime().as(MTime::kSeconds), 2.0);
}

TEST_F(HostInterface, TimeSliderRangeIsFalseForAnEmptyRange) {
  MDoubleArray r;
  ok("currentTime 5");
  EXPECT_TRUE(mq::timeSliderRange(r));  // [current, current + 1] when nothing is highlighted
  EXPECT_EQ(r[0], 5.0);
  EXPECT_EQ(r[1], 6.0);
  EXPECT_FALSE(mq::isTimeSliderRangeVisible());
  ok("timeControl -e -rangeArray 8 8 $gPlayBackSlider");
  EXPECT_FALSE(mq::timeSliderRange(r));
  EXPECT_EQ(r[0], 8.0);
  ok("timeControl -e -rangeArray 3 9 $gPlayBackSlider");
  EXPECT_TRUE(mq::timeSliderRange(r));
  EXPECT_EQ(r[1], 9.0);
  EXPECT_TRUE(mq::isTimeSliderRangeVisible());
}

TEST_F(HostInterface, HostStateQueries) {
  EXPECT_TRUE(mq::isBatchMode());
  EXPECT_EQ(mq::userPrefDir().toStdString(), prefs->path() + "/");
  EXPECT_EQ(mq::minTime().value(), 1.0);
  EXPECT_EQ(mq::maxTime().value(), 120.0);
  EXPECT_FALSE(mq::isCachedPlaybackEnabled());
  ok("optionVar -iv cachedPlaybackEnable 1");
  EXPECT_TRUE(mq::isCachedPlaybackEnabled());
  ok("optionVar -iv cachedPlaybackEnable 0");
  EXPECT_FALSE(mq::isCachedPlaybackEnabled());
  EXPECT_FALSE(mq::isPlaying());
  ok("play -state on");
  EXPECT_TRUE(mq::isPlaying());
}

}  // namespace

namespace {

class ToolQueries : public mqtest::HostTest {
 protected:
  void loadProbe() {
    ASSERT_TRUE(run(std::string("loadPlugin \"") + MQ_TEST_PLUGIN_DIR + "/tool_probe.so\"").status) << sink.transcript();
  }
};

TEST_F(ToolQueries, ContextExistsAndSetToolToNameExistingAndMissingContexts) {
  EXPECT_TRUE(mq::contextExists("selectSuperContext"));
  EXPECT_FALSE(mq::contextExists("probeCtx1"));
  loadProbe();
  ok("probeCtx");
  EXPECT_TRUE(mq::contextExists("probeCtx1"));
  EXPECT_TRUE(mq::setToolTo("probeCtx1"));
  EXPECT_EQ(ok("currentCtx").asString(), "probeCtx1");
  sink.clear();
  EXPECT_FALSE(mq::setToolTo("probeCtx2"));
  EXPECT_EQ(ok("currentCtx").asString(), "probeCtx1");
  EXPECT_EQ(errors(), V{"line 1: Context \"probeCtx2\" does not exist."});
}

// A name is only ever a name: MEL in it never runs, and the line asks about the whole name.
TEST_F(ToolQueries, AHostileNameCannotChangeWhatTheLineDoes) {
  const QString hostile[] = {
      QStringLiteral("selectSuperContext; quit -f"),
      QStringLiteral("x\"; quit -f; \""),
      QStringLiteral("selectSuperContext\\\"; quit -f; //"),
      QStringLiteral("a\nquit -f"),
      QStringLiteral("`quit -f`"),
  };
  for (const QString& name : hostile) {
    EXPECT_FALSE(mq::contextExists(name)) << name.toStdString();
    EXPECT_FALSE(mq::setToolTo(name)) << name.toStdString();
    EXPECT_FALSE(session->quitRequested()) << name.toStdString();
  }
  EXPECT_EQ(ok("currentCtx").asString(), "selectSuperContext");
  const std::vector<std::string> shown = errors();
  ASSERT_EQ(shown.size(), 5u) << sink.transcript();  // one per setToolTo, naming the whole name
  EXPECT_EQ(shown[0], "line 1: Context \"selectSuperContext; quit -f\" does not exist.");
  EXPECT_EQ(shown[3], "line 1: Context \"a\nquit -f\" does not exist.");
}

}  // namespace
