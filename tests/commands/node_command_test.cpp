// kwMarquillNode through the host: creation with a first layer and frames, the queries,
// and undo and redo of a creation.
#include <functional>
#include <string>

#include "commands/commands_fixture.h"

namespace {

using mqtest::Outcome;

class NodeCommand : public mqtest::CommandTest {
 protected:
  int nodeCount() { return static_cast<int>(ok("ls -type kwMarquill").size()); }
};

TEST_F(NodeCommand, ExistsAnswersBeforeAndAfterCreation) {
  Outcome o = line("kwMarquillNode -exists");
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.result, "0");
  EXPECT_FALSE(o.recorded);

  o = line("kwMarquillNode");
  EXPECT_TRUE(o.ok);
  EXPECT_TRUE(o.recorded);
  EXPECT_EQ(o.type, mqhost::mel::Type::None);  // creation sets no result
  EXPECT_EQ(line("kwMarquillNode -ex").result, "1");

  o = line("kwMarquillNode");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.errors, std::vector<std::string>{"[Marquill2] Node already exists"});
  EXPECT_FALSE(o.recorded);
  EXPECT_EQ(nodeCount(), 1);
}

TEST_F(NodeCommand, CreatesANamedFirstLayerWithFramesOverTheRange) {
  highlight(1, 4);
  Outcome o = line("kwMarquillNode -l -c persp -ln \"Rough pass\" -ls 5 -f");
  ASSERT_TRUE(o.ok) << sink.transcript();
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(layers("persp"), "Rough pass*");
  EXPECT_EQ(node()->layerState("persp", 0), mq::Anim);  // 5 is no state
  EXPECT_EQ(frames("persp"), "[1:.] 2:. 3:.");
  EXPECT_EQ(currentCamera(), "persp");
  EXPECT_EQ(ok("listRelatives -p marquillShape").asString(), "marquill");
}

TEST_F(NodeCommand, FirstLayerFollowsItsFlags) {
  struct Row {
    const char* name;
    const char* line;
    const char* layers;
    const char* frames;
    int state;
  };
  const Row rows[] = {
      {"state kept", "kwMarquillNode -l -c top -ls 2", "Layer*", "", mq::Locked},
      {"default name", "kwMarquillNode -l -c top -f", "Layer*", "[1:.]", mq::Anim},
      {"frames need a layer", "kwMarquillNode -f", "", "-", -1},
      {"no camera, no active view", "kwMarquillNode -l -ln Sky", "", "-", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(line(r.line).ok) << sink.transcript();
    EXPECT_EQ(layers("top"), r.layers);
    EXPECT_EQ(frames("top"), r.frames);
    if (r.state >= 0) {
      EXPECT_EQ(node()->layerState("top", 0), r.state);
    }
    EXPECT_EQ(model()->TotalLayerCount(), r.state >= 0 ? 1 : 0);
    ok("delete marquill");
    session->flushUndo();
  }
}

// The camera and the range of the first layer are checked before anything is made, as
// the other commands check theirs.
TEST_F(NodeCommand, ACameraOrRangeRefusedMakesNoNode) {
  struct Row {
    const char* line;
    const char* range;
    const char* error;
  };
  const Row rows[] = {
      {"kwMarquillNode -l -c nowhere", "1 2", "Camera does not exist: nowhere"},
      {"kwMarquillNode -l -c persp -f", "-2147483648 2147483648",
       "Too many frames to insert: 4294967296 (at most 10000 at once)"},
      {"kwMarquillNode -l -c persp -f", "0 1e10",
       "Frame time out of range: 10000000000 (frame numbers run from -2147483648 to 2147483647)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    ok(std::string("timeControl -e -rangeArray ") + r.range + " $gPlayBackSlider");
    const Outcome o = line(r.line);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.errors, std::vector<std::string>{std::string("[Marquill2] ") + r.error});
    EXPECT_FALSE(o.recorded);
    EXPECT_EQ(nodeCount(), 0);
  }
  ok("timeControl -e -rangeArray 2147483646 2147483648 $gPlayBackSlider");
  ASSERT_TRUE(line("kwMarquillNode -l -c persp -f").ok) << sink.transcript();
  EXPECT_EQ(frames("persp"), "2147483646:. 2147483647:.");
}

TEST_F(NodeCommand, ModesQueriesAndRefreshes) {
  struct Row {
    const char* name;
    bool withNode;
    const char* line;
    int code;
    const char* result;
    const char* error;
  };
  const Row rows[] = {
      {"edit", true, "kwMarquillNode -e", 3, "", "[Marquill2] Invalid edit parameter"},
      {"edit wins over query flags", true, "kwMarquillNode -e -exists", 3, "", "[Marquill2] Invalid edit parameter"},
      {"query alone", true, "kwMarquillNode -q", 3, "", "[Marquill2] Invalid query parameter"},
      {"query of exists", true, "kwMarquillNode -q -exists", 3, "", "[Marquill2] Invalid query parameter"},
      {"current camera", true, "kwMarquillNode -q -camera", 0, "persp", nullptr},
      {"current camera, no node", false, "kwMarquillNode -q -c", 1, "", nullptr},
      {"refresh", true, "kwMarquillNode -refresh", 0, "", nullptr},
      {"refresh, no node", false, "kwMarquillNode -r", 1, "", nullptr},
      {"ghosting", true, "kwMarquillNode -refreshGhosting", 0, "", nullptr},
      {"ghosting, no node", false, "kwMarquillNode -rg", 1, "", nullptr},
      {"exists wins over creation", false, "kwMarquillNode -ex -l -c persp", 0, "0", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.withNode) makeNodeWithLayers("persp", "A*");
    const Outcome o = line(r.line);
    EXPECT_EQ(o.code, r.code) << sink.transcript();
    if (r.code == 0) {
      EXPECT_EQ(o.result, r.result);
    }
    EXPECT_EQ(o.errors, r.error ? std::vector<std::string>{r.error} : std::vector<std::string>{});
    EXPECT_FALSE(o.recorded);
    EXPECT_EQ(nodeCount(), r.withNode ? 1 : 0);
    if (r.withNode) ok("delete marquill");
    session->flushUndo();
  }
}

TEST_F(NodeCommand, RefreshGhostingAsksForTheCurrentCameraToBeRecomposed) {
  makeNodeWithLayers("persp", "A*");
  model()->Compose("persp");
  ASSERT_FALSE(model()->IsCameraDirty("persp"));
  ASSERT_TRUE(line("kwMarquillNode -refreshGhosting").ok);
  EXPECT_TRUE(model()->IsCameraDirty("persp"));
}

TEST_F(NodeCommand, UndoRemovesBothNodesAndRestoresTheSelectionRedoBringsBackTheSameNode) {
  ok("select -r side");
  highlight(1, 3);
  ASSERT_TRUE(line("kwMarquillNode -l -c persp -ln \"Rough\" -f").ok);
  EXPECT_TRUE(ok("ls -sl").strings().empty());
  ASSERT_EQ(frames("persp"), "[1:.] 2:.");
  mq::BaseNode* const made = node();

  undo();
  EXPECT_EQ(ok("objExists marquill").asInt(), 0);
  EXPECT_EQ(ok("objExists marquillShape").asInt(), 0);
  EXPECT_EQ(ok("ls -sl").strings(), std::vector<std::string>{"side"});
  EXPECT_EQ(line("kwMarquillNode -exists").result, "0");

  // The host keeps the node object for the redo: the same plug-in object, its drawings.
  redo();
  ASSERT_EQ(line("kwMarquillNode -exists").result, "1") << sink.transcript();
  EXPECT_EQ(node(), made);
  EXPECT_EQ(layers("persp"), "Rough*");
  EXPECT_EQ(frames("persp"), "[1:.] 2:.");
  EXPECT_EQ(nodeCount(), 1);
  EXPECT_TRUE(ok("ls -sl").strings().empty());
  for (const char* attr : {"tx", "ty", "tz", "rx", "ry", "rz", "sx", "sy", "sz"}) {
    const std::string plug = std::string("marquill.") + attr;
    EXPECT_EQ(ok("getAttr -lock " + plug).asInt(), 1) << plug;
    EXPECT_EQ(ok("getAttr -keyable " + plug).asInt(), 0) << plug;
    EXPECT_EQ(ok("getAttr -channelBox " + plug).asInt(), 0) << plug;
  }

  // Undoing a delete brings back the same node too.
  ok("delete marquill");
  EXPECT_EQ(node(), nullptr);
  undo();
  EXPECT_EQ(node(), made);
  EXPECT_EQ(layers("persp"), "Rough*");
}

// Redone, the creation brings back the drawings the commands after it were made on, so
// their redos act on them again; and undo and redo can be repeated.
TEST_F(NodeCommand, RedosAfterTheCreationsRedoActOnTheSameDrawings) {
  ASSERT_TRUE(line("kwMarquillNode -l -c persp -ln \"Rough\"").ok);
  ASSERT_TRUE(line("kwMarquillLayer -add -n A persp").ok);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    undo();
    undo();
    EXPECT_EQ(line("kwMarquillNode -exists").result, "0");
    redo();
    EXPECT_EQ(layers("persp"), "Rough*");
    redo();
    EXPECT_TRUE(errors().empty()) << sink.transcript();
    EXPECT_EQ(layers("persp"), "Rough A*");
  }
}

// The example shot ./mq run runs: built, saved in both forms, reopened the same.
class ExampleShot : public mqtest::HostTest {};

TEST_F(ExampleShot, ReopensTheSameFromBothForms) {
  const mqhost::Session::Exec e = session->sourceFile(MQ_SOURCE_DIR "/examples/shot.mel", true);
  EXPECT_TRUE(e.status) << sink.transcript();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_NE(output().find("1 \"Clean\" Anim, active, opacity 1, frames 1 3 5 7"), std::string::npos) << output();
  EXPECT_NE(output().find("0 \"Rough\" Anim, opacity 1, frames 11 12 13"), std::string::npos) << output();
  EXPECT_NE(output().find("Reopened from the text form: the same shot"), std::string::npos) << output();
  EXPECT_NE(output().find("Reopened from the binary form: the same shot"), std::string::npos) << output();
}

}  // namespace
