// Loading and unloading the plug-in through the host's loadPlugin and unloadPlugin, in
// batch and interactive sessions, and what its event callbacks do.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QString>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnPluginData.h>
#include <maya/MPlug.h>
#include <maya/MPxData.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MPxNode.h>
#include <maya/MTime.h>

#include "commands/commands.h"
#include "core/host_object.h"
#include "core/lifecycle.h"
#include "core/plugins.h"
#include "core/script_jobs.h"
#include "core/session.h"
#include "data/base_node_layer_data.h"
#include "lifecycle/link_recorder.h"
#include "model/frame.h"
#include "model/layer.h"
#include "model/layer_manager.h"
#include "prefs/preferences.h"
#include "scene/scene.h"
#include "ui/vp2.h"
#include "support/host_fixture.h"
#include "viewport/base_node.h"
#include "viewport/base_node_draw_override.h"

namespace {

using mq::BaseNode;

const QString kCam = QStringLiteral("persp");

bool contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class LifecycleTest : public mqtest::HostTest {
 protected:
  // Replaces the fixture's batch session by one that answers "about -batch" with 0.
  void interactiveSession() {
    session.reset();
    mqhost::SessionOptions o;
    o.batch = false;
    o.prefsDir = prefs->path();
    o.sink = &sink;
    session = std::make_unique<mqhost::Session>(o);
  }
  bool loadProbe() {
    return run(std::string("loadPlugin \"") + MQ_TEST_PLUGIN_DIR + "/name_probe.so\"").status;
  }
  bool loadPlugin() { return run(std::string("loadPlugin \"") + MQ_PLUGIN_DIR + "/marquill2.so\"").status; }
  bool unloadPlugin() { return run("unloadPlugin marquill2").status; }
  // Runs the plug-in's load sequence as the host would, but without the host's clean-up
  // after a failed load, so that what is left is what the plug-in left.
  MStatus initializeUnguarded(const std::shared_ptr<mqhost::PluginRecord>& record) {
    record->name = "marquill2";
    MObject plugin = mqhost::ObjectAccess::make(record);
    mqhost::PluginManager::ActiveScope scope(session->plugins(), record.get());
    record->initializing = true;
    const MStatus status = mq::initialize(plugin);
    record->initializing = false;
    return status;
  }
  bool hasCommand(const std::string& name) { return session->commands().find(name) != nullptr; }
  std::vector<const mqhost::ScriptJobs::Job*> jobs() {
    std::vector<const mqhost::ScriptJobs::Job*> out;
    for (const auto& kv : session->scriptJobs().jobs()) out.push_back(&kv.second);
    return out;
  }
  // A master node with one layer, frames at 1 and 10.
  BaseNode* masterWithFrames() {
    const std::string shape = ok("createNode kwMarquill").asString();
    BaseNode* node = mq::findMasterNode();
    EXPECT_NE(node, nullptr) << shape;
    if (!node) return nullptr;
    node->addLayer(kCam, 0, QStringLiteral("L"));
    node->addFrame(kCam, MTime(1, MTime::uiUnit()));
    node->addFrame(kCam, MTime(10, MTime::uiUnit()));
    return node;
  }
    // The bytes a scene save writes for the master node's drawings ("" without one).
  static std::string drawingBytes() {
    BaseNode* node = mq::findMasterNode();
    if (!node) return std::string();
    MObject value = MFnDependencyNode(node->thisMObject()).findPlug("layerData", false).asMObject();
    auto* data = dynamic_cast<mq::BaseNodeLayerData*>(MFnPluginData(value).data());
    if (!data) return std::string();
    std::ostringstream out;
    data->writeBinary(out);
    return out.str();
  }
  // Drawings on two cameras, with pixels in them.
  void drawSomething() {
    BaseNode* node = masterWithFrames();
    ASSERT_NE(node, nullptr);
    node->addLayer(QStringLiteral("top"), 0, QStringLiteral("Sky"));
    node->addFrame(QStringLiteral("top"), MTime(4, MTime::uiUnit()));
    for (const QString& cam : {kCam, QStringLiteral("top")}) {
      mq::Frame* frame = node->layerManager()->LayerAt(cam, 0)->FrameAt(0);
      ASSERT_NE(frame, nullptr);
      frame->EditImage().fill(QColor(200, 40, 10, 128));
    }
  }
// The override the host makes for a node (as a view would at its first draw).
  mq::BaseNodeDrawOverride* drawOverrideOf(const std::string& name) {
    mqhost::scene::NodePtr node = session->scene().find(name);
    if (!node) return nullptr;
    return dynamic_cast<mq::BaseNodeDrawOverride*>(mqhost::ui::vp2(*session).overrideFor(*node));
  }
  // What the host says when a plug-in leaves something behind at unload.
  std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const std::string& w : warnings())
      if (w.find(" left ") != std::string::npos) out.push_back(w);
    return out;
  }
};

// ---- Unloading while the scene holds drawings ------------------------------------------

TEST_F(LifecycleTest, UnloadIsRefusedWhileTheSceneHoldsDrawingsAndTheyStayIntact) {
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  drawSomething();
  BaseNode* node = mq::findMasterNode();
  const std::string drawn = drawingBytes();
  ASSERT_FALSE(drawn.empty());
  const std::string shape = MFnDependencyNode(node->thisMObject()).name().asChar();
  sink.clear();
  EXPECT_FALSE(unloadPlugin());
  ASSERT_EQ(errors().size(), 1u) << sink.transcript();
  EXPECT_EQ(errors()[0].rfind("line 1: Plug-in \"marquill2\" is in use and was not unloaded: 1 node(s) of its types "
                              "are in the scene (" + shape + ")", 0), 0u) << errors()[0];
  EXPECT_EQ(ok("pluginInfo -q -loaded marquill2").asInt(), 1);
  EXPECT_EQ(mq::findMasterNode(), node);
  EXPECT_EQ(drawingBytes(), drawn);
  EXPECT_TRUE(hasCommand("kwMarquillLayer"));

  // A node only the undo queue holds counts too, until the queue lets it go.
  ok("delete " + shape);
  sink.clear();
  EXPECT_FALSE(unloadPlugin());
  ASSERT_FALSE(errors().empty());
  EXPECT_NE(errors()[0].find("the undo queue holds 1 node(s) of its types"), std::string::npos) << errors()[0];
  ok("undo");
  EXPECT_EQ(drawingBytes(), drawn);
  ok("delete " + shape + "; flushUndo");
  EXPECT_TRUE(unloadPlugin()) << sink.transcript();
}

// Forced out, the plug-in's node becomes an unknown node keeping what it saves; the scene
// saved then, in either form, opens with the plug-in loaded to the same drawings.
TEST_F(LifecycleTest, ForcedUnloadKeepsTheDrawingsInTheSceneForTheNextSave) {
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  drawSomething();
  const std::string drawn = drawingBytes();
  const std::string shape = MFnDependencyNode(mq::findMasterNode()->thisMObject()).name().asChar();
  mqtest::TempDir dir;
  sink.clear();
  ASSERT_TRUE(run("unloadPlugin -force marquill2").status) << sink.transcript();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_TRUE(contains(warnings(), "1 node(s) of type 'kwMarquill' are now unknown nodes: their type was "
                                   "deregistered; they keep their saved values, and saving the scene writes them back"))
      << sink.transcript();
  EXPECT_EQ(ok("pluginInfo -q -loaded marquill2").asInt(), 0);
  EXPECT_EQ(ok("nodeType " + shape).asString(), "unknownDag");
  for (const char* ext : {"ma", "mb"})
    ASSERT_TRUE(run("file -rename \"" + dir.path() + "/forced." + ext + "\"; file -save").status) << sink.transcript();

  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  for (const char* ext : {"ma", "mb"}) {
    SCOPED_TRACE(ext);
    sink.clear();
    ASSERT_TRUE(run("file -f -open \"" + dir.path() + "/forced." + ext + "\"").status) << sink.transcript();
    EXPECT_TRUE(errors().empty()) << sink.transcript();
    EXPECT_EQ(drawingBytes(), drawn);
    ASSERT_NE(mq::findMasterNode(), nullptr);
    EXPECT_EQ(mq::findMasterNode()->layerCount(QStringLiteral("top")), 1);
  }
}

TEST_F(LifecycleTest, UnloadCallbacksAreCalledWithThePlugInsNameJustBefore) {
  ok("global string $gUnloads = \"\"; global proc noteUnload(string $p) { global string $gUnloads; "
     "$gUnloads += $p + \"(\" + `pluginInfo -q -loaded $p` + \") \"; }");
  ok("global proc otherNote(string $p) { global string $gUnloads; $gUnloads += \"other \"; }");
  ok("unloadPlugin -addCallback noteUnload -ac otherNote -ac noteUnload");
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  ok("createNode kwMarquill");
  EXPECT_FALSE(unloadPlugin());  // refused: not unloaded, so not called
  EXPECT_EQ(ok("$gUnloads = $gUnloads").asString(), "");
  ok("file -f -new");
  ASSERT_TRUE(unloadPlugin()) << sink.transcript();
  EXPECT_EQ(ok("$gUnloads = $gUnloads").asString(), "marquill2(1) other ");
  ok("unloadPlugin -removeCallback otherNote; $gUnloads = \"\"");
  ASSERT_TRUE(loadPlugin() && unloadPlugin()) << sink.transcript();
  EXPECT_EQ(ok("$gUnloads = $gUnloads").asString(), "marquill2(1) ");
  sink.clear();
  EXPECT_FALSE(run("unloadPlugin -ac \"noteUnload; quit\"").status);
  EXPECT_EQ(errors(), std::vector<std::string>{"line 1: unloadPlugin: \"noteUnload; quit\" is not a procedure name"});
}

// ---- Registration ----------------------------------------------------------------------

TEST_F(LifecycleTest, BatchLoadRegistersEverythingAndMakesNoUserInterface) {
  mqtest::LinkRecorder links;
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_FALSE(mq::isInteractive());

  mqhost::PluginRecord* plugin = session->plugins().find("marquill2");
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->version, "2.5.4");
  EXPECT_EQ(plugin->requiredApi, "Any");
  for (const mq::CommandInfo& c : mq::pluginCommands()) EXPECT_TRUE(hasCommand(c.name)) << c.name;

  mqhost::scene::TypePtr node = session->scene().findType("kwMarquill");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->id, 0x11a886u);
  EXPECT_EQ(node->pxType, MPxNode::kLocatorNode);
  EXPECT_EQ(node->classification, "drawdb/geometry/kwMarquill");
  auto data = session->scene().findDataType("kwLayerData");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->id, 0x11a887u);
  EXPECT_EQ(data->pxType, MPxData::kData);

  ASSERT_EQ(jobs().size(), 1u);
  EXPECT_EQ(jobs()[0]->kind, mqhost::ScriptJobs::Kind::ConditionFalse);
  EXPECT_EQ(jobs()[0]->name, "playingBack");
  EXPECT_EQ(jobs()[0]->script, "kwMarquillNode -rg");

  // No overlay, and the events that keep the layer manager panel in step leave it alone.
  masterWithFrames();
  links.reset();
  for (const char* event : {"SelectionChanged", "SceneOpened", "Undo", "Redo"}) session->fireEvent(event);
  EXPECT_EQ(links.overlayCreated, 0);
  EXPECT_EQ(links.panelClears + links.panelFills, 0);
  EXPECT_EQ(links.timelineRefreshes, 4);
}

TEST_F(LifecycleTest, UnloadTakesBackEverythingItRegistered) {
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  ASSERT_TRUE(unloadPlugin()) << sink.transcript();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_TRUE(leftovers().empty()) << sink.transcript();
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(session->scene().findType("kwMarquill"), nullptr);
  EXPECT_EQ(session->scene().findDataType("kwLayerData"), nullptr);

  // Callbacks are gone too: events no longer reach the plug-in.
  mqtest::LinkRecorder links;
  for (const char* event : {"SelectionChanged", "timeUnitChanged", "SceneOpened", "Undo", "Redo", "quitApplication"})
    session->fireEvent(event);
  EXPECT_EQ(links.timelineRefreshes, 0);
  EXPECT_EQ(links.overlayDeleted, 0);
}

// The plug-in's code stays mapped between loads here (the test links it), so a second
// load must start from nothing left over from the first.
TEST_F(LifecycleTest, LoadsAgainAfterUnloadWithOneSetOfHooks) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(loadPlugin()) << sink.transcript();
    EXPECT_EQ(jobs().size(), 1u);
    {
      mqtest::LinkRecorder links;
      session->fireEvent("timeUnitChanged");
      EXPECT_EQ(links.timelineRefreshes, 1);
    }
    ASSERT_TRUE(unloadPlugin()) << sink.transcript();
  }
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_TRUE(leftovers().empty()) << sink.transcript();
}

// ---- Failed loads ------------------------------------------------------------------------

struct ClashCase {
  const char* name;
  const char* probeCommand;  // names the probe plug-in takes first (null: none)
  const char* probeData;
  int probeDataId;
  const char* probeNode;
  int probeNodeId;
  const char* message;
  const char* probeDrawRegistrant = nullptr;  // for the plug-in's draw classification
};
void PrintTo(const ClashCase& c, std::ostream* os) { *os << c.name; }

const ClashCase kClashes[] = {
    {"FirstCommand", "kwMarquillNode", nullptr, 0, nullptr, 0,
     "Failed to register 'kwMarquillNode' command: Unexpected Internal Failure"},
    {"FrameCommand", "kwMarquillFrame", nullptr, 0, nullptr, 0,
     "Failed to register 'kwMarquillFrame' command: Unexpected Internal Failure"},
    {"DataTypeName", nullptr, "kwLayerData", 0x7001, nullptr, 0, "Could not register 'kwLayerData"},
    {"DataTypeId", nullptr, "mqProbeData", 0x11a887, nullptr, 0, "Could not register 'kwLayerData"},
    {"NodeTypeName", nullptr, nullptr, 0, "kwMarquill", 0x7002, "Failed to register base node"},
    {"NodeTypeId", nullptr, nullptr, 0, "mqProbeNode", 0x11a886, "Failed to register base node"},
    {"DrawOverride", nullptr, nullptr, 0, nullptr, 0, "Failed to register draw node override", "kwMarquillPlugin"},
};

class ClashTest : public LifecycleTest, public ::testing::WithParamInterface<ClashCase> {
 protected:
  void SetUp() override {
    LifecycleTest::SetUp();
    const ClashCase& c = GetParam();
    if (c.probeCommand) {
      const auto& list = mq::pluginCommands();
      if (std::none_of(list.begin(), list.end(), [&](const mq::CommandInfo& i) { return c.probeCommand == std::string(i.name); }))
        GTEST_SKIP() << c.probeCommand << " is not among the plug-in's commands yet";
      ok(std::string("optionVar -sv mqProbeCommand ") + c.probeCommand);
    }
    if (c.probeData) {
      ok(std::string("optionVar -sv mqProbeData ") + c.probeData);
      ok("optionVar -iv mqProbeDataId " + std::to_string(c.probeDataId));
    }
    if (c.probeNode) {
      ok(std::string("optionVar -sv mqProbeNode ") + c.probeNode);
      ok("optionVar -iv mqProbeNodeId " + std::to_string(c.probeNodeId));
    }
    if (c.probeDrawRegistrant) {
      ok("optionVar -sv mqProbeDrawClassification \"drawdb/geometry/kwMarquill\"");
      ok(std::string("optionVar -sv mqProbeDrawRegistrant ") + c.probeDrawRegistrant);
    }
    ASSERT_TRUE(loadProbe()) << sink.transcript();
    sink.clear();
  }
};

TEST_P(ClashTest, StopsTheLoadAndLeavesThePlugInLoadableOnceTheClashIsGone) {
  const ClashCase& c = GetParam();
  EXPECT_FALSE(loadPlugin());
  EXPECT_TRUE(contains(errors(), c.message)) << sink.transcript();
  EXPECT_EQ(session->plugins().find("marquill2"), nullptr);
  EXPECT_TRUE(jobs().empty());
  if (!c.probeNode) {
    EXPECT_EQ(session->scene().findType("kwMarquill"), nullptr);
  }

  ASSERT_TRUE(run("unloadPlugin name_probe").status) << sink.transcript();
  sink.clear();
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  const std::string shape = ok("createNode kwMarquill").asString();
  EXPECT_NE(mq::findMasterNode(), nullptr);
  EXPECT_NE(drawOverrideOf(shape), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClashTest, ::testing::ValuesIn(kClashes),
                         [](const ::testing::TestParamInfo<ClashCase>& info) { return info.param.name; });

// The host drops whatever a plug-in whose load failed left registered; this calls the
// load sequence without that safety net to see that the plug-in takes back its own.
TEST_F(LifecycleTest, FailedLoadTakesBackItsRegistrationsItself) {
  ok("optionVar -sv mqProbeNode mqProbeNode");
  ok("optionVar -iv mqProbeNodeId " + std::to_string(0x11a886));
  ASSERT_TRUE(loadProbe()) << sink.transcript();

  auto record = std::make_shared<mqhost::PluginRecord>();
  const MStatus status = initializeUnguarded(record);
  EXPECT_FALSE(status);
  EXPECT_TRUE(session->commands().ownedBy(record.get()).empty());
  EXPECT_EQ(session->scene().findDataType("kwLayerData"), nullptr);
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(session->callbacks().removeOwnedBy(record.get()), 0u);
}

// The node type was registered when the draw override failed: the plug-in itself takes
// it back, before the host would.
TEST_F(LifecycleTest, FailedDrawOverrideRegistrationTakesBackTheNodeTypeItself) {
  ok("optionVar -sv mqProbeDrawClassification \"drawdb/geometry/kwMarquill\"");
  ok("optionVar -sv mqProbeDrawRegistrant kwMarquillPlugin");
  ASSERT_TRUE(loadProbe()) << sink.transcript();

  auto record = std::make_shared<mqhost::PluginRecord>();
  const MStatus status = initializeUnguarded(record);
  EXPECT_FALSE(status);
  EXPECT_TRUE(contains(errors(), "Failed to register draw node override")) << sink.transcript();
  EXPECT_EQ(session->scene().findType("kwMarquill"), nullptr);
  EXPECT_EQ(session->scene().findDataType("kwLayerData"), nullptr);
  EXPECT_TRUE(session->commands().ownedBy(record.get()).empty());
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(session->callbacks().removeOwnedBy(record.get()), 0u);
  // The probe's own registration is untouched: it still deregisters cleanly.
  sink.clear();
  ASSERT_TRUE(run("unloadPlugin name_probe").status) << sink.transcript();
  EXPECT_TRUE(leftovers().empty()) << sink.transcript();
}

// ---- Draw override ------------------------------------------------------------------------

// Registering the override is not a user interface step: batch mode has it too, although
// without views nothing is drawn. Each node gets its own override with its own texture
// name; the names count from 0 again at every load.
TEST_F(LifecycleTest, DrawOverrideIsRegisteredInBatchModeWithATextureNamePerNode) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(loadPlugin()) << sink.transcript();
    const std::string first = ok("createNode kwMarquill").asString();
    const std::string second = ok("createNode kwMarquill").asString();
    mq::BaseNodeDrawOverride* a = drawOverrideOf(first);
    mq::BaseNodeDrawOverride* b = drawOverrideOf(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->textureName(), MString("mqpVP2Texture0"));
    EXPECT_EQ(b->textureName(), MString("mqpVP2Texture1"));
    EXPECT_EQ(a->supportedDrawAPIs(), MHWRender::kAllDevices);
    EXPECT_TRUE(a->hasUIDrawables());
    ASSERT_TRUE(run("file -f -new").status && unloadPlugin()) << sink.transcript();
    EXPECT_EQ(mqhost::ui::vp2(*session).overrideCount(), 0u);
  }
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_TRUE(leftovers().empty()) << sink.transcript();
}

// ---- Interactive sessions --------------------------------------------------------------

TEST_F(LifecycleTest, InteractiveLoadCreatesTheTimelineOverlay) {
  interactiveSession();
  mqtest::LinkRecorder links;
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  EXPECT_TRUE(mq::isInteractive());
  EXPECT_EQ(links.overlayCreated, 1);
  // Without the menu script in this build, no menu step runs and none complains.
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  ASSERT_TRUE(unloadPlugin()) << sink.transcript();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_EQ(links.overlayDeleted, 1);
}

TEST_F(LifecycleTest, MissingTimeSliderIsReportedAndTheLoadGoesOn) {
  interactiveSession();
  mqtest::LinkRecorder links;
  links.timeSliderFound = false;
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  EXPECT_EQ(errors(), std::vector<std::string>{"[Marquill2] Failed to get time control widget."});
}

struct EventCase {
  const char* name;
  const char* event;
  bool master;  // a master node exists when the event fires
  int timelineRefreshes;
  int panelClears;
  int panelFills;
};
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

const EventCase kEvents[] = {
    {"SelectionChangedWithoutMaster", "SelectionChanged", false, 1, 1, 0},
    {"SelectionChangedWithMaster", "SelectionChanged", true, 1, 0, 0},
    {"TimeUnitChanged", "timeUnitChanged", true, 1, 0, 0},
    {"SceneOpenedWithoutMaster", "SceneOpened", false, 1, 1, 0},
    {"SceneOpenedWithMaster", "SceneOpened", true, 1, 0, 1},
    {"UndoWithoutMaster", "Undo", false, 1, 1, 0},
    {"UndoWithMaster", "Undo", true, 1, 0, 1},
    {"RedoWithoutMaster", "Redo", false, 1, 1, 0},
    {"RedoWithMaster", "Redo", true, 1, 0, 1},
    {"TimeChanged", "timeChanged", true, 0, 0, 0},
};

class EventTest : public LifecycleTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventTest, CallbackDoesWhatItsEventNeeds) {
  const EventCase& c = GetParam();
  interactiveSession();
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  if (c.master) masterWithFrames();
  mqtest::LinkRecorder links;
  session->fireEvent(c.event);
  EXPECT_EQ(links.timelineRefreshes, c.timelineRefreshes);
  EXPECT_EQ(links.panelClears, c.panelClears);
  EXPECT_EQ(links.panelFills, c.panelFills);
  EXPECT_EQ(links.overlayDeleted + links.panelsClosed, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventTest, ::testing::ValuesIn(kEvents),
                         [](const ::testing::TestParamInfo<EventCase>& info) { return info.param.name; });

TEST_F(LifecycleTest, EveryNodeFollowsTheTime) {
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  BaseNode* first = masterWithFrames();
  ok("createNode kwMarquill");
  BaseNode* second = mq::listNodes().at(1);
  second->addLayer(kCam, 0, QStringLiteral("L"));
  second->addFrame(kCam, MTime(5, MTime::uiUnit()));
  mqtest::LinkRecorder links;

  ok("currentTime 12");
  EXPECT_EQ(first->layer(kCam, 0)->CurrentIndex(), 1);
  EXPECT_EQ(second->layer(kCam, 0)->CurrentIndex(), 0);
  ok("currentTime 3");
  EXPECT_EQ(first->layer(kCam, 0)->CurrentIndex(), 0);
  EXPECT_EQ(second->layer(kCam, 0)->CurrentIndex(), -1);
  EXPECT_EQ(links.rangeDragFollows, 4);
  EXPECT_EQ(links.timelineRefreshes, 0);
}

TEST_F(LifecycleTest, RangeDragPreviewHoldsTheActiveLayer) {
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  BaseNode* node = masterWithFrames();
  // The active layer L has frames at 1 and 10; the other one only at 10.
  ASSERT_EQ(node->addLayer(kCam, 1, QStringLiteral("Other")), 1);
  node->layer(kCam, 1)->AddFrame(MTime(10, MTime::uiUnit()));
  mqtest::LinkRecorder links;
  links.previewingMove = true;

  ok("currentTime 12");
  EXPECT_EQ(links.timelineRefreshes, 1);
  EXPECT_EQ(node->activeLayerIndex(kCam), 0);
  EXPECT_EQ(node->layer(kCam, 0)->CurrentIndex(), 0) << "the active layer keeps showing its frame";
  EXPECT_EQ(node->layer(kCam, 1)->CurrentIndex(), 0);

  links.previewingMove = false;
  ok("currentTime 13");
  EXPECT_EQ(node->layer(kCam, 0)->CurrentIndex(), 1);
}

TEST_F(LifecycleTest, TimeChangeEndsAPendingTransformOutsidePlayback) {
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  masterWithFrames();
  mqtest::LinkRecorder links;
  ok("currentTime 4");
  EXPECT_EQ(links.deleteActions, 0);  // no transform context
  links.activateTransformContext();
  ok("currentTime 5");
  EXPECT_EQ(links.deleteActions, 1);
  ok("play -st true");
  ok("currentTime 6");
  EXPECT_EQ(links.deleteActions, 1);
}

// ---- Quitting ------------------------------------------------------------------------------

TEST_F(LifecycleTest, QuitCleansUpAndALaterUnloadDoesItAgain) {
  interactiveSession();
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  // After the load, which points the links at the real panels.
  mqtest::LinkRecorder links;
  const QString path = mq::PreferencesPath();
  ASSERT_FALSE(path.isEmpty());
  mq::prefs().brushSize = 33;

  session->fireEvent("quitApplication");
  EXPECT_EQ(links.overlayDeleted, 1);
  EXPECT_EQ(links.panelsClosed, 1);
  mq::Preferences saved;
  mq::LoadPreferences(saved, path);
  EXPECT_EQ(saved.brushSize, 33);

  ASSERT_TRUE(QFile::remove(path));
  mq::prefs().brushSize = 44;
  ASSERT_TRUE(unloadPlugin()) << sink.transcript();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_EQ(links.overlayDeleted, 2);
  EXPECT_EQ(links.panelsClosed, 2);
  ASSERT_TRUE(QFile::exists(path));
  mq::LoadPreferences(saved, path);
  EXPECT_EQ(saved.brushSize, 44);
}

// Quitting stops the host's MEL, so the unload that follows cannot ask where the
// preferences live; it writes them where they were read from.
TEST_F(LifecycleTest, UnloadAtExitSavesThePreferencesWhereTheyWereRead) {
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  const QString path = mq::PreferencesPath();
  session->requestQuit(0);
  ASSERT_TRUE(QFile::remove(path));
  mq::prefs().textSize = 31;
  sink.clear();

  ASSERT_TRUE(session->plugins().unload("marquill2")) << sink.transcript();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  mq::Preferences saved;
  mq::LoadPreferences(saved, path);
  EXPECT_EQ(saved.textSize, 31);
}

// A save that fails at quit fails again at the unload after it: one message, with the
// path and what went wrong.
TEST_F(LifecycleTest, APreferencesSaveFailingAtQuitAndUnloadIsReportedOnceWithTheReason) {
  interactiveSession();
  ASSERT_TRUE(loadPlugin()) << sink.transcript();
  const QString path = mq::PreferencesPath();
  QFile::remove(path);
  ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should go
  sink.clear();

  session->fireEvent("quitApplication");
  ASSERT_TRUE(unloadPlugin()) << sink.transcript();
  const std::vector<std::string> reported = errors();
  ASSERT_EQ(reported.size(), 1u) << sink.transcript();
  const std::string prefix = "[Marquill2] Failed to save preferences: " + path.toStdString() + " (";
  EXPECT_EQ(reported[0].compare(0, prefix.size(), prefix), 0) << reported[0];
  EXPECT_GT(reported[0].size(), prefix.size() + 2) << "no reason given: " << reported[0];
  EXPECT_EQ(reported[0].back(), ')');
  QDir(path).removeRecursively();
}

}  // namespace
