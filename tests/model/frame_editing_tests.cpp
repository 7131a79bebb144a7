// The frame list of a layer and the frame primitives of the layer model, written as
// timelines: "1:A 5:B 9:C" before, an edit, and the timeline after ("[5:B]" is the frame
// shown at the current time).
// The host fixture comes first: its headers must be read before Qt defines "emit".
#include "support/host_fixture.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/host_interface.h"
#include "model/layer_manager.h"
#include "prefs/preferences.h"
#include "model/timeline_fixture.h"

namespace {

using mqtest::Describe;
using mqtest::LabelledFrame;

MTime At(int frame) { return MTime(frame, MTime::uiUnit()); }

std::string Str(int value) { return std::to_string(value); }

struct EditCase {
  const char* name;
  const char* timeline;
  int current;
  std::function<std::string(mq::Layer&)> edit;
  const char* result;
  const char* after;
};

class FrameEdit : public mqtest::HostTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FrameEdit, Timeline) {
  const EditCase& c = GetParam();
  mq::setCurrentFrame(c.current);
  mq::Layer layer;
  mqtest::AddTimeline(layer, c.timeline);
  EXPECT_EQ(c.edit(layer), c.result);
  EXPECT_EQ(Describe(layer), c.after);
}

// Moves every frame by `delta`, visiting them in `order` (frame numbers), the way the
// frame command moves a selection: take, renumber, insert.
std::string MoveFrames(mq::Layer& layer, std::initializer_list<int> order, int delta) {
  std::string results;
  for (int n : order) {
    std::unique_ptr<mq::Frame> frame = layer.TakeFrame(At(n));
    frame->SetFrameNumber(n + delta);
    results += (results.empty() ? "" : ",") + Str(layer.InsertFrame(std::move(frame)));
  }
  return results;
}

std::string Describe(const std::vector<std::unique_ptr<mq::Frame>>& frames) {
  std::string out;
  for (const auto& frame : frames) out += (out.empty() ? "" : " ") + Describe(frame.get());
  return out;
}

std::string Join(const std::vector<int>& numbers) {
  std::string out;
  for (int n : numbers) out += (out.empty() ? "" : ",") + Str(n);
  return out;
}

std::unique_ptr<mq::Frame> FrameAtValue(double frames) {
  return std::make_unique<mq::Frame>(MTime(frames, MTime::uiUnit()));
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, FrameEdit,
    ::testing::Values(
        EditCase{"InsertOnATakenNumberDestroysTheNewFrame", "1:A 5:B", 1,
                 [](mq::Layer& l) { return Str(l.InsertFrame(LabelledFrame(5, 'X'))); }, "-1",
                 "[1:A] 5:B"},
        EditCase{"InsertBetweenBecomesCurrent", "1:A 9:C", 5,
                 [](mq::Layer& l) { return Str(l.InsertFrame(LabelledFrame(5, 'B'))); }, "1",
                 "1:A [5:B] 9:C"},
        EditCase{"InsertNullFrame", "1:A", 1,
                 [](mq::Layer& l) { return Str(l.InsertFrame(nullptr)); }, "-1", "[1:A]"},
        EditCase{"AddFrameIsEmpty", "1:A", 3,
                 [](mq::Layer& l) { return Str(l.AddFrameAtCurrentTime()); }, "1", "1:A [3:.]"},
        EditCase{"AddFrameOnATakenNumber", "1:A 3:B", 3,
                 [](mq::Layer& l) { return Str(l.AddFrame(At(3))); }, "-1", "1:A [3:B]"},
        EditCase{"TakeBeforeTheHeldFrameKeepsItShown", "1:A 5:B 9:C", 9,
                 [](mq::Layer& l) { return Describe(l.TakeFrame(At(5)).get()); }, "5:B",
                 "1:A [9:C]"},
        EditCase{"TakeTheShownFrameShowsTheOneBefore", "1:A 5:B 9:C", 5,
                 [](mq::Layer& l) { return Describe(l.TakeFrameAtCurrentTime().get()); },
                 "5:B", "[1:A] 9:C"},
        EditCase{"TakeAtATimeWithoutItsOwnFrame", "1:A 5:B 9:C", 7,
                 [](mq::Layer& l) { return Describe(l.TakeFrameAtCurrentTime().get()); },
                 "null", "1:A [5:B] 9:C"},
        EditCase{"TakeMissingFrame", "1:A 5:B", 5,
                 [](mq::Layer& l) { return Describe(l.TakeFrame(At(4)).get()); }, "null",
                 "1:A [5:B]"},
        EditCase{"DuplicateThePreviousFrameToNow", "1:A 5:B", 8,
                 [](mq::Layer& l) {
                   std::unique_ptr<mq::Frame> copy = l.CopyFrame(l.PreviousFrame(false)->Time());
                   copy->SetFrameNumber(8);
                   return Str(l.InsertFrame(std::move(copy)));
                 },
                 "2", "1:A 5:B [8:B]"},
        EditCase{"MoveFromTheFarEndNeverCollides", "1:A 2:B 3:C", 4,
                 [](mq::Layer& l) { return MoveFrames(l, {3, 2, 1}, 2); }, "2,1,0",
                 "3:A [4:B] 5:C"},
        EditCase{"MoveFromTheNearEndLosesFramesOnCollision", "1:A 2:B 3:C", 4,
                 [](mq::Layer& l) { return MoveFrames(l, {1, 2, 3}, 1); }, "-1,-1,0", "[4:C]"},
        EditCase{"RetimeKeepsTheShownIndexUntilTheTimeIsSentAgain", "1:A 2:B 3:C", 3,
                 [](mq::Layer& l) {
                   l.SetFrameNumbers({1, 3, 5});
                   const std::string before = Str(l.CurrentIndex());
                   l.UpdateCurrentIndex(mq::currentFrame());
                   return before;
                 },
                 "2", "1:A [3:B] 5:C"},
        EditCase{"SetFrameNumbersStopsAtTheShorterList", "2:A 4:B 6:C", 1,
                 [](mq::Layer& l) {
                   l.SetFrameNumbers({3, 5});
                   return std::string();
                 },
                 "", "3:A 5:B 6:C"},
        EditCase{"FrameNumbers", "2:A 4:B 6:C", 1,
                 [](mq::Layer& l) {
                   QList<int> numbers{99};
                   l.FrameNumbers(numbers);
                   std::string out;
                   for (int n : numbers) out += (out.empty() ? "" : ",") + Str(n);
                   return out;
                 },
                 "2,4,6", "2:A 4:B 6:C"},
        EditCase{"InsertPastTheLastFrameNumberIsRefused", "1:A", 1,
                 [](mq::Layer& l) {
                   return Str(l.InsertFrame(FrameAtValue(2147483648.0))) + "," +
                          Str(l.InsertFrame(FrameAtValue(-2147483649.0))) + "," +
                          Str(l.InsertFrame(FrameAtValue(2147483647.5)));
                 },
                 "-1,-1,1", "[1:A] 2147483647:."},
        EditCase{"CountAndTakeARange", "1:A 5:B 9:C", 5,
                 [](mq::Layer& l) {
                   const std::string count = Str(l.CountFramesIn(2, 9));
                   return count + " " + Describe(l.TakeFrames(2, 9));
                 },
                 "1 5:B", "[1:A] 9:C"},
        EditCase{"TakeTheWholeLine", "-2147483648:A 0:B 2147483647:C", 5,
                 [](mq::Layer& l) {
                   const std::string count = Str(l.CountFramesIn(INT_MIN, std::int64_t{INT_MAX} + 1));
                   return count + " " + Describe(l.TakeFrames(INT_MIN, std::int64_t{INT_MAX} + 1));
                 },
                 "3 -2147483648:A 0:B 2147483647:C", ""},
        EditCase{"TakeAnEmptyOrReversedRange", "1:A 5:B", 5,
                 [](mq::Layer& l) {
                   const std::string counts = Str(l.CountFramesIn(5, 5)) + Str(l.CountFramesIn(9, 1));
                   return counts + "|" + Describe(l.TakeFrames(9, 1));
                 },
                 "00|", "1:A [5:B]"},
        EditCase{"TakeByNumbersInAnyOrder", "1:A 5:B 9:C", 5,
                 [](mq::Layer& l) { return Describe(l.TakeFrames(std::vector<int>{9, 1, 4, 9})); }, "1:A 9:C",
                 "[5:B]"},
        EditCase{"InsertManyMergesAndDestroysTakenNumbers", "1:A 5:B 9:C", 7,
                 [](mq::Layer& l) {
                   std::vector<std::unique_ptr<mq::Frame>> in;
                   in.push_back(LabelledFrame(7, 'X'));
                   in.push_back(LabelledFrame(5, 'Y'));   // the layer has 5
                   in.push_back(LabelledFrame(7, 'Z'));   // the list has 7 already
                   in.push_back(LabelledFrame(-3, 'W'));
                   in.push_back(nullptr);
                   in.push_back(FrameAtValue(3e9));       // no frame number
                   return Join(l.InsertFrames(std::move(in)));
                 },
                 "-3,7", "-3:W 1:A 5:B [7:X] 9:C"},
        EditCase{"ClearFrames", "1:A 5:B", 5,
                 [](mq::Layer& l) {
                   l.ImageAt(0);
                   l.ClearFrames();
                   return std::string(l.IsDirty() ? "dirty " : "clean ") + Str(l.CurrentIndex());
                 },
                 "dirty -1", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct StepCase {
  const char* name;
  int current;
  bool next;
  bool wrap;
  const char* expected;
};

class StepFrames : public mqtest::HostTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepFrames, NextAndPreviousAroundTheCurrentFrame) {
  const StepCase& c = GetParam();
  mq::Layer layer;
  mqtest::AddTimeline(layer, "1:A 5:B 9:C");
  mq::setCurrentFrame(c.current);
  EXPECT_EQ(Describe(c.next ? layer.NextFrame(c.wrap) : layer.PreviousFrame(c.wrap)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, StepFrames,
                         ::testing::Values(StepCase{"NextFromFive", 5, true, false, "9:C"},
                                           StepCase{"PreviousFromFive", 5, false, false, "1:A"},
                                           StepCase{"NextFromNine", 9, true, false, "null"},
                                           StepCase{"NextFromNineWraps", 9, true, true, "1:A"},
                                           StepCase{"PreviousFromOneWraps", 1, false, true, "9:C"},
                                           StepCase{"PreviousFromOne", 1, false, false, "null"},
                                           StepCase{"NextInsideAHold", 6, true, false, "9:C"},
                                           StepCase{"PreviousInsideAHold", 6, false, false, "5:B"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StepFrames, EmptyLayerNeverWraps) {
  mq::Layer layer;
  EXPECT_EQ(layer.NextFrame(true), nullptr);
  EXPECT_EQ(layer.PreviousFrame(true), nullptr);
}

struct EditingCase {
  const char* name;
  mq::LayerState state;
  int current;
  bool expected;
};

class FrameForEditing : public mqtest::HostTest,
                        public ::testing::WithParamInterface<EditingCase> {};

TEST_P(FrameForEditing, StaticHoldsAnimNeedsItsOwnFrame) {
  const EditingCase& c = GetParam();
  mq::Layer layer;
  layer.SetState(c.state);
  mqtest::AddTimeline(layer, "1:A 10:B");
  mq::setCurrentFrame(c.current);
  layer.UpdateCurrentIndex(c.current);
  EXPECT_EQ(layer.HasFrameForEditing(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameForEditing,
    ::testing::Values(EditingCase{"StaticInsideAHold", mq::Static, 5, true},
                      EditingCase{"AnimInsideAHold", mq::Anim, 5, false},
                      EditingCase{"AnimOnItsFrame", mq::Anim, 10, true},
                      EditingCase{"StaticBeforeTheFirstFrame", mq::Static, 0, false},
                      EditingCase{"LockedOnItsFrame", mq::Locked, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The manager's frame operations act on the active layer ------------------------------

class ManagerFrames : public mqtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    mq::prefs() = mq::Preferences();
    m = std::make_unique<mq::LayerManager>();
  }
  void TearDown() override {
    m.reset();
    HostTest::TearDown();
  }
  std::unique_ptr<mq::LayerManager> m;
};

TEST_F(ManagerFrames, OnlyTheActiveLayerIsEdited) {
  mqtest::AddLayers(*m, "persp", "A B*");
  mq::setCurrentFrame(4);
  EXPECT_EQ(m->AddFrame("persp", At(2)), 0);
  EXPECT_EQ(m->AddFrameAtCurrentTime("persp"), 1);
  std::unique_ptr<mq::Frame> frame = LabelledFrame(7, 'Z');
  EXPECT_EQ(m->InsertFrame("persp", frame), 2);
  EXPECT_EQ(frame, nullptr);  // taken over
  EXPECT_EQ(Describe(*m->LayerAt("persp", 1)), "2:. [4:.] 7:Z");
  EXPECT_EQ(m->LayerAt("persp", 0)->FrameCount(), 0);

  EXPECT_TRUE(m->ActiveLayerHasFrame("persp"));
  EXPECT_EQ(Describe(m->NextFrame("persp", false)), "7:Z");
  EXPECT_EQ(Describe(m->PreviousFrame("persp", false)), "2:.");
  std::unique_ptr<mq::Frame> copy = m->CopyFrame("persp", At(7));
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->IsDecoded());  // copies start compressed
  EXPECT_EQ(mqtest::LabelOf(*copy), 'Z');
  m->SetFrameNumbers("persp", {1, 4, 8});
  QList<int> numbers;
  m->FrameNumbers("persp", numbers);
  EXPECT_EQ(numbers, (QList<int>{1, 4, 8}));
  EXPECT_EQ(Describe(m->TakeFrameAtCurrentTime("persp").get()), "4:.");
  EXPECT_EQ(Describe(m->TakeFrame("persp", At(8)).get()), "8:Z");
}

TEST_F(ManagerFrames, WithoutAnActiveLayerNothingHappens) {
  mq::setCurrentFrame(1);
  std::unique_ptr<mq::Frame> frame = LabelledFrame(1, 'A');
  EXPECT_EQ(m->InsertFrame("persp", frame), -1);
  ASSERT_NE(frame, nullptr);  // still the caller's
  EXPECT_EQ(mqtest::LabelOf(*frame), 'A');
  EXPECT_EQ(m->AddFrame("persp", At(1)), -1);
  EXPECT_EQ(m->AddFrameAtCurrentTime("persp"), -1);
  EXPECT_EQ(m->TakeFrame("persp", At(1)), nullptr);
  EXPECT_EQ(m->TakeFrameAtCurrentTime("persp"), nullptr);
  EXPECT_EQ(m->CopyFrame("persp", At(1)), nullptr);
  EXPECT_EQ(m->NextFrame("persp", true), nullptr);
  EXPECT_EQ(m->PreviousFrame("persp", true), nullptr);
  EXPECT_FALSE(m->ActiveLayerHasFrame("persp"));
  QList<int> untouched{42};
  m->FrameNumbers("persp", untouched);
  EXPECT_EQ(untouched, QList<int>{42});
  EXPECT_TRUE(errors().empty());
}

}  // namespace
