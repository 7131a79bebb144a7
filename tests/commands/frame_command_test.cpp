// kwMarquillFrame through the host, on timelines written as text ("1:A 5:B", labels in
// the pixels, the frame shown now in brackets).
#include <algorithm>
#include <string>
#include <vector>

#include "commands/commands_fixture.h"
#include "model/timeline_fixture.h"

namespace {

using mqtest::Outcome;
using Errors = std::vector<std::string>;

class FrameCommand : public mqtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    makeNodeWithLayers("persp", "A*");
  }
  // The active layer of persp holds `timeline`; the time is `current`.
  void timeline(const std::string& frames, int current) {
    drawFrames("persp", frames);
    setTime(current);
  }
};

TEST_F(FrameCommand, InsertAddsFramesOverTheRangeUndoRemovesOnlyThose) {
  struct Row {
    const char* name;
    int start, end;  // highlighted [start, end); 0, 0: nothing
    const char* after;
  };
  const Row rows[] = {
      {"current frame", 0, 0, "[10:.] 12:x"},
      {"highlighted range", 10, 15, "[10:.] 11:. 12:x 13:. 14:."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    timeline("12:x", 10);
    if (r.start != r.end) highlight(r.start, r.end);
    const Outcome o = line("kwMarquillFrame -insert persp");
    ASSERT_TRUE(o.ok) << sink.transcript();
    EXPECT_TRUE(o.recorded);
    EXPECT_EQ(o.type, mqhost::mel::Type::None);
    EXPECT_EQ(frames("persp"), r.after);
    clearHighlight();
    undo();
    EXPECT_EQ(frames("persp"), "12:x");
    redo();  // the range of the first run, not the slider's now
    EXPECT_EQ(frames("persp"), r.after);
    undo();
    node()->takeFrame("persp", MTime(12, MTime::uiUnit()));
  }
}

TEST_F(FrameCommand, InsertOnACameraWithoutLayersMakesOneAndUndoTakesBoth) {
  setTime(3);
  ASSERT_TRUE(line("kwMarquillFrame -ins top").ok);
  EXPECT_EQ(layers("top"), "Layer*");
  EXPECT_EQ(frames("top"), "[3:.]");
  undo();
  EXPECT_EQ(layers("top"), "");
  EXPECT_EQ(currentCamera(), "persp");
}

TEST_F(FrameCommand, DuplicateCopiesThePreviousDrawnFrame) {
  timeline("1:a 8:h", 5);
  Outcome o = line("kwMarquillFrame -duplicate persp");
  ASSERT_TRUE(o.ok) << sink.transcript();
  EXPECT_EQ(frames("persp"), "1:a [5:a] 8:h");
  o = line("kwMarquillFrame -dup persp");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.errors, Errors{"[Marquill2] A frame already exists at the current time."});
  undo();
  EXPECT_EQ(frames("persp"), "[1:a] 8:h");
  setTime(0);  // nothing drawn before
  o = line("kwMarquillFrame -dup persp");
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(o.errors.empty());
}

TEST_F(FrameCommand, DeleteCutAndClearTakeTheRangeUndoPutsItBack) {
  struct Row {
    const char* line;
    const char* after;
  };
  const Row rows[] = {
      {"kwMarquillFrame -delete persp", "[1:a] 5:e"},
      {"kwMarquillFrame -cutFrame persp", "[1:a] 5:e"},
      {"kwMarquillFrame -clear persp", "1:a 2:. [3:.] 5:e"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    timeline("1:a 2:b 3:c 5:e", 3);
    highlight(2, 4);
    ASSERT_TRUE(line(r.line).ok) << sink.transcript();
    clearHighlight();
    EXPECT_EQ(frames("persp"), r.after);
    undo();
    EXPECT_EQ(frames("persp"), "1:a 2:b [3:c] 5:e");
    redo();
    undo();
    EXPECT_EQ(frames("persp"), "1:a 2:b [3:c] 5:e");
    ok("kwMarquillLayer -deleteAll persp; kwMarquillLayer -add -n A persp");
  }
}

TEST_F(FrameCommand, ClearLeavesEmptyFramesWhereDrawingsWere) {
  timeline("1:a 2:b 3:c 5:e", 1);
  highlight(2, 5);
  ASSERT_TRUE(line("kwMarquillFrame -clr persp").ok);
  EXPECT_EQ(frames("persp"), "[1:a] 2:. 3:. 5:e");
}

TEST_F(FrameCommand, CopyThenPasteAtTheRangeStartReplacingAndUndoRestores) {
  timeline("1:a 3:c 20:t 22:v 30:z", 1);
  highlight(1, 4);
  Outcome o = line("kwMarquillFrame -copy persp");
  ASSERT_TRUE(o.ok);
  EXPECT_FALSE(o.recorded);
  clearHighlight();
  setTime(20);
  o = line("kwMarquillFrame -paste persp");
  ASSERT_TRUE(o.ok) << sink.transcript();
  EXPECT_EQ(frames("persp"), "1:a 3:c [20:a] 22:c 30:z");
  undo();
  EXPECT_EQ(frames("persp"), "1:a 3:c [20:t] 22:v 30:z");
  redo();
  EXPECT_EQ(frames("persp"), "1:a 3:c [20:a] 22:c 30:z");
}

TEST_F(FrameCommand, CutFillsTheClipboard) {
  timeline("1:a 2:b", 1);
  highlight(1, 3);
  ASSERT_TRUE(line("kwMarquillFrame -cut persp").ok);
  highlight(10, 11);
  ASSERT_TRUE(line("kwMarquillFrame -pst persp").ok);
  EXPECT_EQ(frames("persp"), "10:a 11:b");
}

// A pasted frame that could not go in (the camera has no layer) must not make undo take
// out whatever sits at its time later.
TEST_F(FrameCommand, UndoOfAPasteThatPutNothingInTakesNothingOut) {
  timeline("1:a", 1);
  ok("kwMarquillFrame -copy persp");
  ASSERT_TRUE(line("kwMarquillFrame -paste top").ok);
  EXPECT_EQ(layers("top"), "");
  ok("undoInfo -stateWithoutFlush off");
  ok("kwMarquillLayer -add -n T top");
  drawFrames("top", "1:q");
  ok("undoInfo -stateWithoutFlush on");
  undo();
  EXPECT_EQ(frames("top"), "[1:q]");
}

TEST_F(FrameCommand, MoveShiftsABlockUnlessItLandsOnAFrame) {
  timeline("10:a 11:b 12:c 14:e", 10);
  Outcome o = line("kwMarquillFrame -move 2 10 12 persp");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.errors, Errors{"[Marquill2] Move Failed. A frame already exists at time 14"});
  EXPECT_FALSE(o.recorded);
  EXPECT_EQ(frames("persp"), "[10:a] 11:b 12:c 14:e");

  node()->takeFrame("persp", MTime(14, MTime::uiUnit()));
  drawFrames("persp", "20:t");
  o = line("kwMarquillFrame -mv 2 10 12 persp");
  ASSERT_TRUE(o.ok) << sink.transcript();
  EXPECT_EQ(frames("persp"), "12:a 13:b 14:c 20:t");
  undo();
  EXPECT_EQ(frames("persp"), "[10:a] 11:b 12:c 20:t");
  o = line("kwMarquillFrame -mv -9 11 20 persp");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(frames("persp"), "2:b 3:c [10:a] 11:t");
  undo();
  EXPECT_EQ(frames("persp"), "[10:a] 11:b 12:c 20:t");
  for (const char* bad : {"kwMarquillFrame -mv 0 10 12 persp", "kwMarquillFrame -mv 3 40 50 persp"}) {
    o = line(bad);
    EXPECT_EQ(o.code, 1) << bad;
    EXPECT_TRUE(o.errors.empty()) << bad;
  }
}

TEST_F(FrameCommand, RetimeSetsTheGapsInsideTheRange) {
  struct Row {
    const char* name;
    const char* flags;
    const char* after;
  };
  const Row rows[] = {
      {"gaps become the amount", "-retime 3", "[1:a] 4:b 7:c 10:d"},
      {"gaps grow by the amount", "-relative -retime 3", "[1:a] 5:b 10:c 17:d"},
      {"then to the next frame", "-moveToNext -retime 3", "1:a [4:b] 7:c 10:d"},
      {"a gap never shrinks below one", "-retime 0", "[1:a] 2:b 3:c 4:d"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    timeline("1:a 2:b 4:c 8:d", 1);
    highlight(1, 5);
    ASSERT_TRUE(line(std::string("kwMarquillFrame ") + r.flags + " persp").ok) << sink.transcript();
    EXPECT_EQ(frames("persp"), r.after);
    undo();
    EXPECT_EQ(frames("persp"), "[1:a] 2:b 4:c 8:d");
    ok("kwMarquillLayer -deleteAll persp; kwMarquillLayer -add -n A persp");
  }
}

TEST_F(FrameCommand, RetimeActsOnTheCurrentCamera) {
  timeline("1:a 2:b", 1);
  highlight(1, 2);
  ok("kwMarquillLayer -add -n T top; kwMarquillLayer -e -active 0 persp");
  drawFrames("top", "1:x 2:y");
  ASSERT_TRUE(line("kwMarquillFrame -retime 4 top").ok);
  EXPECT_EQ(frames("persp"), "[1:a] 5:b");
  EXPECT_EQ(frames("top"), "[1:x] 2:y");
}

TEST_F(FrameCommand, StepsGoToTheNeighbouringDrawnFrameAndUndoGoesBack) {
  timeline("1:a 5:e 9:i", 5);
  ASSERT_TRUE(line("kwMarquillFrame -stepForward persp").ok);
  EXPECT_EQ(ok("currentTime -q").asInt(), 9);
  ASSERT_TRUE(line("kwMarquillFrame -sf persp").ok);  // wraps
  EXPECT_EQ(ok("currentTime -q").asInt(), 1);
  undo();
  EXPECT_EQ(ok("currentTime -q").asInt(), 9);
  ASSERT_TRUE(line("kwMarquillFrame -stepBack persp").ok);
  EXPECT_EQ(ok("currentTime -q").asInt(), 5);
  undo();
  undo();
  EXPECT_EQ(ok("currentTime -q").asInt(), 5);
}

TEST_F(FrameCommand, StepsOnASingleFrameStayPut) {
  timeline("4:d", 4);
  Outcome o = line("kwMarquillFrame -stepForward persp");
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(o.errors.empty());
  o = line("kwMarquillFrame -stepBack persp");
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(ok("currentTime -q").asInt(), 4);
}

TEST_F(FrameCommand, ALockedLayerRefusesEditsButNotMovesOrSteps) {
  struct Row {
    const char* line;
    const char* error;  // null: allowed
  };
  const Row rows[] = {
      {"kwMarquillFrame -insert persp", "Cannot add frames to a locked layer"},
      {"kwMarquillFrame -duplicate persp", "Cannot duplicate frames on a locked layer"},
      {"kwMarquillFrame -delete persp", "Cannot remove frames from a locked layer"},
      {"kwMarquillFrame -clear persp", "Cannot remove frames from a locked layer"},
      {"kwMarquillFrame -cut persp", "Cannot cut frames from a locked layer"},
      {"kwMarquillFrame -paste persp", "Cannot paste frames to a locked layer"},
      {"kwMarquillFrame -copy persp", nullptr},
      {"kwMarquillFrame -move 1 2 2 persp", nullptr},
      {"kwMarquillFrame -stepBack persp", nullptr},
  };
  timeline("2:b", 3);
  ok("kwMarquillLayer -editState 2 0 persp");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    const Outcome o = line(r.line);
    EXPECT_EQ(o.ok, r.error == nullptr) << sink.transcript();
    EXPECT_EQ(o.errors, r.error ? Errors{std::string("[Marquill2] ") + r.error} : Errors{});
  }
}

// The ends of the frame numbers through every frame operation: what lands on the first
// or last number works (and undoes), what would pass them fails naming the number, with
// nothing changed and nothing recorded.
TEST_F(FrameCommand, FrameArithmeticStopsAtTheEndsOfTheFrameNumbers) {
  const auto outside = [](const char* value) {
    return std::string("Frame time out of range: ") + value + " (frame numbers run from -2147483648 to 2147483647)";
  };
  const std::string beyondLast = outside("2147483648");
  struct Row {
    const char* name;
    const char* frames;  // persp's active layer before
    const char* setup;   // MEL run first (a copy for the pastes)
    const char* time;    // current time
    const char* range;   // highlighted "start end", or "" for none
    const char* flags;
    std::string error;   // "" when it works
    const char* after;   // the frames afterwards, when it works
    const char* now;     // the current frame afterwards, or "" when it does not matter
  };
  const Row rows[] = {
      {"move past the last number", "2147483646:a 2147483647:b", "", "0", "", "-move 5 2147483646 2147483647",
       "Move Failed. " + outside("2147483652"), "", ""},
      {"move below the first number", "-2147483648:a -2147483647:b", "", "0", "", "-move -5 -2147483648 -2147483647",
       "Move Failed. " + outside("-2147483653"), "", ""},
      {"move onto the last number", "2147483646:a", "", "0", "", "-move 1 2147483646 2147483646", "",
       "2147483647:a", ""},
      {"move by the most negative shift", "5:a 9:b", "", "0", "", "-move -2147483648 0 5", "",
       "-2147483643:a 9:b", ""},
      {"move by the largest shift", "0:a", "", "0", "", "-move 2147483647 0 0", "", "2147483647:a", ""},
      {"retime past the last number", "1:a 2:b", "", "1", "1 2", "-retime 2147483647", outside("2147483648"), "", ""},
      {"retime onto the last number", "1:a 2:b", "", "1", "1 2", "-retime 2147483646", "", "1:a 2147483647:b", "1"},
      {"relative retime past the last number", "0:a 1:b", "", "0", "0 1", "-relative -retime 2147483647",
       outside("2147483648"), "", ""},
      {"retime of a gap as wide as the line", "-2147483648:a 2147483647:b", "", "0", "-2147483648 -2147483647",
       "-retime 1", "", "-2147483648:a -2147483647:b", "-2147483648"},
      {"insert at the last number", "0:a", "", "2147483647", "", "-insert", "", "0:a 2147483647:.", ""},
      {"insert past the last number", "0:a", "", "2147483648", "", "-insert", outside("2147483648"), "", ""},
      {"insert over the last numbers", "", "", "0", "2147483645 2147483648", "-insert", "",
       "2147483645:. 2147483646:. 2147483647:.", ""},
      {"insert over the whole line", "0:a", "", "0", "-2147483648 2147483648", "-insert",
       "Too many frames to insert: 4294967295 (at most 10000 at once)", "", ""},
      {"delete over the whole line", "-2147483648:a 0:b 2147483647:c", "", "0", "-2147483648 2147483648", "-delete",
       "", "", ""},
      {"delete past the line", "0:a", "", "0", "0 4294967296", "-delete", outside("4294967296"), "", ""},
      {"clear over the whole line", "-2147483648:a 2147483647:c", "", "0", "-2147483648 2147483648", "-clear", "",
       "-2147483648:. 2147483647:.", ""},
      {"cut over the whole line", "-2147483648:a 2147483647:c", "", "0", "-2147483648 2147483648", "-cutFrame", "",
       "", ""},
      {"duplicate at the last number", "0:a", "", "2147483647", "", "-duplicate", "", "0:a 2147483647:a", ""},
      {"duplicate past the last number", "0:a", "", "2147483648", "", "-duplicate", beyondLast, "", ""},
      {"paste ending on the last number", "0:a 2:b",
       "timeControl -e -rangeArray 0 3 $gPlayBackSlider; kwMarquillFrame -copy persp", "2147483645", "", "-paste",
       "", "0:a 2:b 2147483645:a 2147483647:b", ""},
      {"paste past the last number", "0:a 2:b",
       "timeControl -e -rangeArray 0 3 $gPlayBackSlider; kwMarquillFrame -copy persp", "2147483646", "", "-paste",
       beyondLast, "", ""},
      {"paste of a copy as wide as the line", "-2147483648:a 2147483646:b",
       "timeControl -e -rangeArray -2147483648 2147483648 $gPlayBackSlider; kwMarquillFrame -copy persp",
       "-2147483647", "", "-paste", "", "-2147483648:a -2147483647:a 2147483646:b 2147483647:b", ""},
      {"step forward from past the line", "1:a 5:b", "", "3000000000", "", "-stepForward", "", "1:a 5:b", "1"},
      {"step back from before the line", "1:a 5:b", "", "-3000000000", "", "-stepBack", "", "1:a 5:b", "5"},
  };
  const auto plain = [this] {
    std::string text = frames("persp");
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '[' || c == ']'; }), text.end());
    return text;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    model()->ActiveLayer("persp")->ClearFrames();
    drawFrames("persp", r.frames);
    clearHighlight();
    if (*r.setup) ok(r.setup);
    clearHighlight();
    ok(std::string("currentTime ") + r.time);
    if (*r.range) ok(std::string("timeControl -e -rangeArray ") + r.range + " $gPlayBackSlider");
    const std::size_t depth = undoDepth();
    const Outcome o = line(std::string("kwMarquillFrame ") + r.flags + " persp");
    clearHighlight();
    if (!r.error.empty()) {
      EXPECT_EQ(o.code, 1);
      EXPECT_EQ(o.errors, Errors{"[Marquill2] " + r.error});
      EXPECT_EQ(undoDepth(), depth);
      EXPECT_EQ(plain(), r.frames);
      continue;
    }
    ASSERT_TRUE(o.ok) << sink.transcript();
    EXPECT_TRUE(o.errors.empty()) << sink.transcript();
    EXPECT_EQ(plain(), r.after);
    if (*r.now) {
      EXPECT_EQ(ok("currentTime -q").asFloat(), std::stod(r.now));
    }
    undo();
    EXPECT_EQ(plain(), r.frames);
    redo();
    EXPECT_EQ(plain(), r.after);
  }
}

// The bound counts the frames an insert would add, not the range: frames already there
// cost nothing.
TEST_F(FrameCommand, InsertAddsUpToTenThousandFramesAtOnce) {
  timeline("5:e", 0);
  highlight(0, 10001);  // 10,001 frames, one of them drawn already
  const Outcome o = line("kwMarquillFrame -insert persp");
  ASSERT_TRUE(o.ok) << sink.transcript();
  EXPECT_EQ(model()->ActiveLayer("persp")->FrameCount(), 10001);
  undo();
  EXPECT_EQ(frames("persp"), "5:e");
  highlight(0, 10002);
  const Outcome refused = line("kwMarquillFrame -insert persp");
  EXPECT_EQ(refused.errors, Errors{"[Marquill2] Too many frames to insert: 10001 (at most 10000 at once)"});
  EXPECT_EQ(frames("persp"), "5:e");
  // Refused before the layer a camera without layers would get is made.
  EXPECT_EQ(line("kwMarquillFrame -insert top").code, 1);
  EXPECT_EQ(layers("top"), "");
}

TEST_F(FrameCommand, FailuresWithoutAnOperationOrANode) {
  const Outcome none = line("kwMarquillFrame persp");
  EXPECT_EQ(none.code, 1);
  EXPECT_TRUE(none.errors.empty());
  EXPECT_EQ(line("kwMarquillFrame -delete nowhere").errors, Errors{"[Marquill2] Camera does not exist: nowhere"});
  EXPECT_EQ(line("kwMarquillFrame -delete").errors, Errors{"[Marquill2] Camera not specified"});
  ok("delete marquill");
  EXPECT_EQ(line("kwMarquillFrame -delete persp").errors, Errors{"[Marquill2] Node not found"});
  EXPECT_EQ(line("kwMarquillFrame -insert persp").errors,
            Errors{"[Marquill2] Failed to insert key. Node does not exist."});
}

TEST_F(FrameCommand, QueryFramesListsALayersFrameNumbersWithoutMovingTheTime) {
  // persp: A (frames -3, 2, 40) and B* (frames 7, 8); top has no layers.
  ok("kwMarquillLayer -add -n B persp");
  drawFrames("persp", "7:b 8:c");
  model()->SetActiveLayer("persp", 0, true);
  drawFrames("persp", "-3:x 2:y 40:z");
  model()->SetActiveLayer("persp", 1, true);
  setTime(5);
  session->flushUndo();
  struct Row {
    const char* line;
    int code;
    std::vector<int> frames;
    const char* error;
  };
  const Row rows[] = {
      {"kwMarquillFrame -queryFrames persp", 0, {7, 8}, nullptr},  // the active layer
      {"kwMarquillFrame -qf -li 0 persp", 0, {-3, 2, 40}, nullptr},
      {"kwMarquillFrame -qf -layerIndex 1 persp", 0, {7, 8}, nullptr},
      {"kwMarquillFrame -qf top", 0, {}, nullptr},  // no layers, no frames
      {"kwMarquillFrame -qf -li 2 persp", 1, {}, "[Marquill2] Layer does not exist for camera (index): persp (2)"},
      {"kwMarquillFrame -qf -li 0 top", 1, {}, "[Marquill2] Layer does not exist for camera (index): top (0)"},
      {"kwMarquillFrame -qf -li 0 nowhere", 1, {}, "[Marquill2] Camera does not exist: nowhere"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    const Outcome o = line(r.line);
    EXPECT_EQ(o.code, r.code) << sink.transcript();
    EXPECT_FALSE(o.recorded);
    EXPECT_EQ(o.errors, r.error ? Errors{r.error} : Errors{});
    if (r.code == 0) {
      ASSERT_EQ(o.type, mqhost::mel::Type::IntArray);
      const mqhost::mel::Value v = ok(r.line);
      EXPECT_EQ(v.ints(), r.frames);
    }
  }
  EXPECT_EQ(ok("currentTime -q").asFloat(), 5.0);
  EXPECT_EQ(model()->ActiveLayerIndex("persp"), 1);
  EXPECT_EQ(undoDepth(), 0u);
  // The list follows edits: a frame inserted and moved shows up where it went.
  ok("kwMarquillFrame -insert persp");
  ok("kwMarquillFrame -move 10 5 5 persp");
  EXPECT_EQ(ok("kwMarquillFrame -qf persp").ints(), (std::vector<int>{7, 8, 15}));
  ok("delete marquill");
  EXPECT_EQ(line("kwMarquillFrame -qf persp").errors, Errors{"[Marquill2] Node not found"});
}

}  // namespace
