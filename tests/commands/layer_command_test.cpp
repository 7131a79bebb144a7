// kwMarquillLayer through the host: every operation's result and message, and undo and
// redo of the changing ones through the host's queue.
#include <string>
#include <vector>

#include "commands/commands_fixture.h"
#include "model/timeline_fixture.h"
#include "panels/command_bridge.h"

namespace {

using mqtest::Outcome;
using Errors = std::vector<std::string>;

class LayerCommand : public mqtest::CommandTest {};

TEST_F(LayerCommand, AddAppendsAndActivatesUndoReactivatesThePrevious) {
  makeNodeWithLayers("persp", "A B*");
  Outcome o = line("kwMarquillLayer -addLayer -name C persp");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.result, "2");
  EXPECT_TRUE(o.recorded);
  EXPECT_EQ(layers("persp"), "A B C*");
  undo();
  EXPECT_EQ(layers("persp"), "A B*");
  redo();
  EXPECT_EQ(layers("persp"), "A B C*");
}

TEST_F(LayerCommand, AddTakesTheStateAndMakesTheCameraCurrent) {
  makeNodeWithLayers("persp", "A*");
  Outcome o = line("kwMarquillLayer -add -ls 1 top");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.result, "0");
  EXPECT_EQ(layers("top"), "Layer*");
  EXPECT_EQ(node()->layerState("top", 0), mq::Static);
  EXPECT_EQ(currentCamera(), "top");
  undo();
  EXPECT_EQ(layers("top"), "");
  EXPECT_EQ(currentCamera(), "persp");
  // A state beyond Locked gives Anim.
  ASSERT_TRUE(line("kwMarquillLayer -add -ls 7 -n Sky top").ok);
  EXPECT_EQ(node()->layerState("top", 0), mq::Anim);
}

TEST_F(LayerCommand, InsertPutsTheLayerAtItsPositionUndoRemovesIt) {
  struct Row {
    const char* name;
    const char* line;
    const char* result;
    const char* after;
  };
  const Row rows[] = {
      {"at the bottom", "kwMarquillLayer -insert 0 -n New persp", "0", "New A B*"},
      {"in between", "kwMarquillLayer -ins 1 -n New persp", "1", "A New B*"},
      {"past the end appends", "kwMarquillLayer -ins 9 -n New persp", "2", "A B* New"},
      {"negative appends", "kwMarquillLayer -ins -1 -n New persp", "2", "A B* New"},
      {"a taken name", "kwMarquillLayer -ins 0 -n A persp", "0", "Layer 1 A B*"},
  };
  makeNodeWithLayers("persp", "A B*");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Outcome o = line(r.line);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.result, r.result);
    EXPECT_EQ(layers("persp"), r.after);
    undo();
    EXPECT_EQ(layers("persp"), "A B*");
  }
}

TEST_F(LayerCommand, DeleteThenUndoGivesBackTheSameLayersWithTheirDrawings) {
  makeNodeWithLayers("persp", "A B*");
  ok("kwMarquillLayer -e -active 0 persp");
  drawFrames("persp", "1:a 4:b");
  mq::Layer* a = node()->layer("persp", 0);
  mq::Layer* b = node()->layer("persp", 1);

  ASSERT_TRUE(line("kwMarquillLayer -delete 0 persp").ok);
  EXPECT_EQ(layers("persp"), "B*");
  undo();
  EXPECT_EQ(layers("persp"), "A* B");
  EXPECT_EQ(node()->layer("persp", 0), a);
  EXPECT_EQ(node()->layer("persp", 1), b);
  EXPECT_EQ(frames("persp"), "[1:a] 4:b");
  redo();
  EXPECT_EQ(layers("persp"), "B*");

  undo();
  ASSERT_TRUE(line("kwMarquillLayer -deleteAll persp").ok);
  EXPECT_EQ(layers("persp"), "");
  undo();
  EXPECT_EQ(layers("persp"), "A* B");
  EXPECT_EQ(node()->layer("persp", 0), a);
  EXPECT_EQ(frames("persp"), "[1:a] 4:b");
}

TEST_F(LayerCommand, MovesWithinACameraAndToAnother) {
  struct Row {
    const char* name;
    const char* line;
    const char* result;
    const char* persp;
    const char* top;
  };
  const Row rows[] = {
      {"up", "kwMarquillLayer -move 0 2 persp", "2", "B* C A", "X*"},
      {"beyond the end stops at the end", "kwMarquillLayer -mv 0 50 persp", "2", "B* C A", "X*"},
      {"down", "kwMarquillLayer -mv 2 -4 persp", "0", "C A B*", "X*"},
      {"the active layer to another camera", "kwMarquillLayer -newCamera top -move 1 0 persp", "0", "A* C", "B* X"},
      {"another layer to another camera", "kwMarquillLayer -nc top -mv 2 5 persp", "1", "A B*", "X* C"},
  };
  makeNodeWithLayers("top", "X*");
  makeNodeWithLayers("persp", "A B* C");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Outcome o = line(r.line);
    ASSERT_TRUE(o.ok) << sink.transcript();
    EXPECT_EQ(o.result, r.result);
    EXPECT_EQ(layers("persp"), r.persp);
    EXPECT_EQ(layers("top"), r.top);
    undo();
    EXPECT_EQ(layers("persp"), "A B* C");
    EXPECT_EQ(layers("top"), "X*");
    EXPECT_EQ(currentCamera(), "persp");
  }
}

TEST_F(LayerCommand, MoveAllAppendsToTheDestinationAndKeepsTheActiveLayer) {
  makeNodeWithLayers("top", "X*");
  makeNodeWithLayers("persp", "A B*");
  ASSERT_EQ(currentCamera(), "persp");
  Outcome o = line("kwMarquillLayer -moveAll top persp");
  ASSERT_TRUE(o.ok) << sink.transcript();
  EXPECT_EQ(layers("top"), "X A B*");
  EXPECT_EQ(layers("persp"), "");
  EXPECT_EQ(currentCamera(), "top");
  undo();
  EXPECT_EQ(layers("persp"), "A B*");
  EXPECT_EQ(layers("top"), "X*");
  EXPECT_EQ(currentCamera(), "persp");
  redo();
  EXPECT_EQ(layers("top"), "X A B*");
}

TEST_F(LayerCommand, PropertyEditsSwapAndUndoSwapsBack) {
  struct Row {
    const char* name;
    const char* edit;
    const char* query;
    const char* before;
    const char* after;
  };
  const Row rows[] = {
      {"name", "kwMarquillLayer -editName \"Line work\" 1 persp", "kwMarquillLayer -queryName 1 persp", "B",
       "Line work"},
      {"name already taken", "kwMarquillLayer -en A 1 persp", "kwMarquillLayer -qn 1 persp", "B", "Layer 1"},
      {"visibility", "kwMarquillLayer -editVis off 1 persp", "kwMarquillLayer -queryVis 1 persp", "1", "0"},
      {"opacity", "kwMarquillLayer -editOpacity 0.25 1 persp", "kwMarquillLayer -queryOpacity 1 persp", "1",
       "0.25"},
      {"opacity is clamped", "kwMarquillLayer -eo 1.7 1 persp", "kwMarquillLayer -qo 1 persp", "1", "1"},
      {"state", "kwMarquillLayer -editState 2 1 persp", "kwMarquillLayer -queryState 1 persp", "0", "2"},
  };
  makeNodeWithLayers("persp", "A B*");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(line(r.query).result, r.before);
    Outcome o = line(r.edit);
    ASSERT_TRUE(o.ok) << sink.transcript();
    EXPECT_TRUE(o.recorded);
    EXPECT_EQ(line(r.query).result, r.after);
    undo();
    EXPECT_EQ(line(r.query).result, r.before);
    redo();
    EXPECT_EQ(line(r.query).result, r.after);
    undo();
  }
}

TEST_F(LayerCommand, QueriesAnswerInTheirTypes) {
  makeNodeWithLayers("persp", "A B*");
  ok("kwMarquillLayer -eo 0.5 0 persp");
  struct Row {
    const char* line;
    mqhost::mel::Type type;
    const char* result;
  };
  using T = mqhost::mel::Type;
  const Row rows[] = {
      {"kwMarquillLayer -queryOpacity 0 persp", T::Float, "0.5"},
      {"kwMarquillLayer -queryVis 0 persp", T::Int, "1"},
      {"kwMarquillLayer -queryState 0 persp", T::Int, "0"},
      {"kwMarquillLayer -queryName 0 persp", T::String, "A"},
      {"kwMarquillLayer -count persp", T::Int, "2"},
      {"kwMarquillLayer -count top", T::Int, "0"},
      {"kwMarquillLayer -q -active persp", T::Int, "1"},
      {"kwMarquillLayer -q -active top", T::Int, "-1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    Outcome o = line(r.line);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.type, r.type);
    EXPECT_EQ(o.result, r.result);
    EXPECT_FALSE(o.recorded);
  }
}

TEST_F(LayerCommand, SetActiveRecordsOnlyAChange) {
  makeNodeWithLayers("top", "X*");
  makeNodeWithLayers("persp", "A B*");
  Outcome o = line("kwMarquillLayer -e -active 1 persp");
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(o.errors.empty());
  EXPECT_FALSE(o.recorded);

  o = line("kwMarquillLayer -e -active 0 persp");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.result, "0");
  EXPECT_TRUE(o.recorded);
  EXPECT_EQ(layers("persp"), "A* B");
  undo();
  EXPECT_EQ(layers("persp"), "A B*");

  // The layer already active on a camera that is not current: making the camera current is a change.
  o = line("kwMarquillLayer -e -act 0 top");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(currentCamera(), "top");
  undo();
  EXPECT_EQ(currentCamera(), "persp");
}

TEST_F(LayerCommand, FailuresSayWhatWentWrongAndChangeNothing) {
  struct Row {
    const char* name;
    const char* line;
    int code;
    Errors errors;
  };
  const Row rows[] = {
      {"no camera (the parser's status)", "kwMarquillLayer -count", 3, {}},
      {"not a camera", "kwMarquillLayer -count marquill", 1, {"[Marquill2] Camera does not exist: marquill"}},
      {"edit of another flag", "kwMarquillLayer -e -count persp", 3, {"[Marquill2] Invalid edit parameter"}},
      {"query of another flag", "kwMarquillLayer -q -queryName persp", 3, {"[Marquill2] Invalid query parameter"}},
      {"no operation", "kwMarquillLayer persp", 3, {"[Marquill2] Invalid command parameters"}},
      {"active outside edit and query", "kwMarquillLayer -active 0 persp", 3,
       {"[Marquill2] Invalid command parameters"}},
      {"rename a missing layer", "kwMarquillLayer -en Z 7 persp", 1,
       {"[Marquill2] Layer does not exist for camera (index): persp (7)"}},
      {"query a missing layer", "kwMarquillLayer -qv 2 persp", 1,
       {"[Marquill2] Layer does not exist for camera (index): persp (2)"}},
      {"a state that is none", "kwMarquillLayer -editState 3 0 persp", 1, {"[Marquill2] Invalid state value: 3"}},
      {"delete a missing layer", "kwMarquillLayer -delete 5 persp", 1, {}},
      {"move a missing layer", "kwMarquillLayer -move 5 0 persp", 1, {"[Marquill2] Invalid layer: persp (5)"}},
      {"move to a missing camera", "kwMarquillLayer -nc nowhere -mv 0 0 persp", 1,
       {"[Marquill2] Camera does not exist: nowhere"}},
      {"move all from an empty camera", "kwMarquillLayer -moveAll persp top", 1, {}},
      {"move all to a missing camera", "kwMarquillLayer -moveAll nowhere persp", 1,
       {"[Marquill2] Camera does not exist: nowhere"}},
      {"move all onto itself", "kwMarquillLayer -moveAll persp persp", 1, {}},
      {"active index out of range", "kwMarquillLayer -e -active 4 persp", 1,
       {"[Marquill2] Invalid layer index: 4"}},
  };
  makeNodeWithLayers("persp", "A B*");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Outcome o = line(r.line);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.code, r.code) << sink.transcript();
    EXPECT_EQ(o.errors, r.errors);
    EXPECT_FALSE(o.recorded);
    EXPECT_EQ(layers("persp"), "A B*");
    EXPECT_EQ(layers("top"), "");
  }
}

TEST_F(LayerCommand, WithoutANodeOnlyAddAndInsertSpeakForThemselves) {
  struct Row {
    const char* line;
    const char* error;
  };
  const Row rows[] = {
      {"kwMarquillLayer -count persp", "[Marquill2] Node not found"},
      {"kwMarquillLayer -e -active 0 persp", "[Marquill2] Node not found"},
      {"kwMarquillLayer -add persp", "[Marquill2] Failed to add layer. Node does not exist."},
      {"kwMarquillLayer -insert 0 persp", "[Marquill2] Failed to insert layer. Node does not exist."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    const Outcome o = line(r.line);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.errors, Errors{r.error});
  }
}

// A scene opened or a node made anew brings another layer model; the queued commands
// describe layers and frames that are not in it.
TEST_F(LayerCommand, UndoOnAReplacedModelFailsAndLeavesItAlone) {
  struct Row {
    const char* name;
    const char* line;  // null: a stroke on persp
  };
  const Row rows[] = {
      {"layer", "kwMarquillLayer -add -n B persp"},
      {"frame", "kwMarquillFrame -insert persp"},
      {"stroke", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    makeNodeWithLayers("persp", "A*");
    drawFrames("persp", "1:a");
    setTime(1);
    const Outcome o = r.line ? line(r.line) : stroke("persp");
    ASSERT_TRUE(o.recorded) << sink.transcript();
    ok("undoInfo -stateWithoutFlush off");
    ok("delete marquill");
    ok("kwMarquillNode");
    ok("kwMarquillLayer -add -n Other persp");
    ok("kwMarquillLayer -add -n Another persp");
    ok("kwMarquillFrame -insert persp");
    ok("undoInfo -stateWithoutFlush on");
    sink.clear();
    run("undo");
    EXPECT_EQ(layers("persp"), "Other Another*");
    EXPECT_EQ(frames("persp"), "[1:.]");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].rfind("Undo failed: ", 0), 0u) << errors()[0];
    ok("delete marquill");
    session->flushUndo();
  }
}

// Names as panels send them, through the bridge, arrive in the layer as they were typed.
TEST_F(LayerCommand, HostileNamesThroughTheBridgeArriveUnchanged) {
  makeNodeWithLayers("persp", "A*");
  const char* names[] = {
      "two words", "say \"hi\"", "back\\slash\\", "semi; kwMarquillLayer -deleteAll persp",
      "tick `kwMarquillLayer -deleteAll persp`", "$gMainWindow", "100% \"%1\"",
  };
  for (const char* n : names) {
    mq::runLayerRename("persp", 0, QString::fromUtf8(n));
    EXPECT_EQ(line("kwMarquillLayer -qn 0 persp").result, n);
    EXPECT_EQ(node()->layerCount("persp"), 1);
  }
}

}  // namespace
