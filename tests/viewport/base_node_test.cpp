// The scene node through the real host: the plug-in is loaded with loadPlugin and nodes
// are made with createNode, so attributes, plugs, files and selection are the host's.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QFile>
#include <QList>
#include <QPoint>
#include <QString>

#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>

#include "data/base_node_layer_data.h"
#include "core/ui_links.h"
#include "lifecycle/link_recorder.h"
#include "model/frame.h"
#include "model/layer.h"
#include "model/layer_manager.h"
#include "prefs/preferences.h"
#include "support/base_node_lookup.h"
#include "support/host_fixture.h"
#include "viewport/base_node.h"

namespace {

using mq::BaseNode;

const QString kCam = QStringLiteral("persp");

MTime frameTime(int f) { return MTime(f, MTime::uiUnit()); }

using mqtest::objectNamed;
using mqtest::baseNodeNamed;

MPlug plugOf(const std::string& node, const char* attr) {
  return MFnDependencyNode(objectNamed(node)).findPlug(attr, false);
}

QList<int> frameNumbers(const BaseNode& node, const QString& cam = kCam) {
  QList<int> out;
  node.frameNumbers(cam, out);
  return out;
}

class NodeTest : public mqtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    loadMarquill();
  }

  // A new node; its shape name in *shape.
  BaseNode* create(std::string* shape = nullptr) {
    const std::string name = ok("createNode kwMarquill").asString();
    if (shape) *shape = name;
    BaseNode* node = baseNodeNamed(name);
    EXPECT_NE(node, nullptr) << name;
    return node;
  }
  std::string parentOf(const std::string& shape) {
    return ok("listRelatives -p " + shape).strings().at(0);
  }
  std::string marquill(const std::string& message) { return "[Marquill2] " + message; }
};

// ---- Type and creation ----------------------------------------------------------------

TEST_F(NodeTest, AttributesComeInOrderWithTheirFlags) {
  std::string shape;
  create(&shape);
  MFnDependencyNode fn(objectNamed(shape));
  int layerDataIndex = -1, opacityIndex = -1;
  for (unsigned int i = 0; i < fn.attributeCount(); ++i) {
    const MString name = MFnAttribute(fn.attribute(i)).name();
    if (name == "layerData") layerDataIndex = static_cast<int>(i);
    if (name == "opacity") opacityIndex = static_cast<int>(i);
  }
  ASSERT_GE(layerDataIndex, 0);
  EXPECT_GT(opacityIndex, layerDataIndex);

  MFnAttribute layerData(fn.attribute("layerData"));
  EXPECT_EQ(layerData.shortName(), MString("ld"));
  EXPECT_TRUE(layerData.isReadable());
  EXPECT_TRUE(layerData.isWritable());
  EXPECT_TRUE(layerData.isStorable());
  EXPECT_FALSE(layerData.isConnectable());
  EXPECT_TRUE(layerData.isHidden());

  MFnNumericAttribute opacity(fn.attribute("opacity"));
  EXPECT_EQ(opacity.shortName(), MString("op"));
  EXPECT_TRUE(opacity.isKeyable());
  EXPECT_TRUE(opacity.isStorable());
  EXPECT_TRUE(opacity.isReadable());
  EXPECT_TRUE(opacity.isWritable());
  EXPECT_FALSE(opacity.isHidden());
  double min = -1, max = -1, def = -1;
  ASSERT_TRUE(opacity.hasMin() && opacity.hasMax());
  opacity.getMin(min);
  opacity.getMax(max);
  opacity.getDefault(def);
  EXPECT_EQ(min, 0.0);
  EXPECT_EQ(max, 1.0);
  EXPECT_EQ(def, 1.0);
}

TEST_F(NodeTest, OpacityReadsThePlugAndStaysInRange) {
  std::string shape;
  BaseNode* node = create(&shape);
  EXPECT_FLOAT_EQ(node->opacity(), 1.0f);
  ok("setAttr " + shape + ".opacity 0.25");
  EXPECT_FLOAT_EQ(node->opacity(), 0.25f);
  ok("setAttr " + shape + ".opacity 3");
  EXPECT_FLOAT_EQ(node->opacity(), 1.0f);
}

TEST_F(NodeTest, NewNodeIsTemplatedWithItsLocalChannelsLocked) {
  std::string shape;
  create(&shape);
  EXPECT_TRUE(plugOf(shape, "template").asBool());
  for (const char* name : {"localPositionX", "localPositionY", "localPositionZ", "localScaleX", "localScaleY",
                           "localScaleZ"}) {
    SCOPED_TRACE(name);
    MPlug plug = plugOf(shape, name);
    EXPECT_FALSE(plug.isKeyable());
    EXPECT_TRUE(plug.isLocked());
    EXPECT_FALSE(plug.isChannelBoxFlagSet());
  }
  EXPECT_TRUE(errors().empty()) << sink.transcript();
}

TEST_F(NodeTest, FirstNodeIsMasterAndLaterOnesAreNot) {
  BaseNode* first = create();
  BaseNode* second = create();
  ASSERT_TRUE(first->layerManager() && second->layerManager());
  EXPECT_NE(first->layerManager(), second->layerManager());
  EXPECT_TRUE(first->isMaster());
  EXPECT_FALSE(second->isMaster());
  EXPECT_EQ(mq::findMasterNode(), first);
  EXPECT_EQ(mq::listNodes(), (std::vector<BaseNode*>{first, second}));

  // With the master gone, the next new node takes the mark; the old non-master keeps none.
  ok("delete " + parentOf(ok("ls -type kwMarquill").strings().at(0)));
  EXPECT_EQ(mq::findMasterNode(), nullptr);
  BaseNode* third = create();
  EXPECT_TRUE(third->isMaster());
  EXPECT_FALSE(second->isMaster());
  EXPECT_EQ(mq::findMasterNode(), third);
}

// ---- Files ---------------------------------------------------------------------------

class NodeFileTest : public NodeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NodeFileTest, OpeningASavedSceneKeepsItsDrawingsAndMasterMark) {
  BaseNode* master = create();
  BaseNode* other = create();
  master->addLayer(kCam, 0, QStringLiteral("ink"));
  master->addFrame(kCam, frameTime(3));
  other->addLayer(kCam, 0, QStringLiteral("guest"));
  const std::string path = prefs->path() + "/scene." + GetParam();
  ok("file -rename \"" + path + "\"");
  ok("file -save");
  ok("file -new -f");
  ASSERT_TRUE(mq::listNodes().empty());
  sink.clear();

  ok("file -open -f \"" + path + "\"");
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  const std::vector<BaseNode*> nodes = mq::listNodes();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_TRUE(nodes[0]->isMaster());
  EXPECT_FALSE(nodes[1]->isMaster());
  EXPECT_EQ(mq::findMasterNode(), nodes[0]);
  EXPECT_EQ(nodes[0]->layerName(kCam, 0), QStringLiteral("ink"));
  EXPECT_EQ(frameNumbers(*nodes[0]), QList<int>{3});
  EXPECT_EQ(nodes[1]->layerName(kCam, 0), QStringLiteral("guest"));
}

// A referenced node brings its drawings but never the master mark.
TEST_P(NodeFileTest, ReferencedNodeDoesNotBecomeMaster) {
  create()->addLayer(kCam, 0, QStringLiteral("ink"));
  const std::string path = prefs->path() + "/ref." + GetParam();
  ok("file -rename \"" + path + "\"");
  ok("file -save");
  ok("file -new -f");

  ok("file -reference \"" + path + "\"");
  const std::vector<BaseNode*> nodes = mq::listNodes();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0]->layerName(kCam, 0), QStringLiteral("ink"));
  EXPECT_FALSE(nodes[0]->isMaster());
  EXPECT_EQ(mq::findMasterNode(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothForms, NodeFileTest, ::testing::Values("ma", "mb"));

// A node read from a file takes everything from the file, so one whose file holds no
// drawings stays without a layer model rather than making itself a fresh master.
TEST_F(NodeTest, NodeReadFromAFileMakesNoLayerModelOfItsOwn) {
  create()->addLayer(kCam, 0, QStringLiteral("ink"));
  const std::string path = prefs->path() + "/bare.ma";
  ok("file -rename \"" + path + "\"");
  ok("file -save");
  ok("file -new -f");

  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(file.readAll());
  file.close();
  const int at = text.indexOf(QStringLiteral("setAttr \".ld\""));
  ASSERT_GE(at, 0) << text.toStdString();
  text.remove(at, text.indexOf(QLatin1Char(';'), at) + 1 - at);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
  file.close();

  ok("file -open -f \"" + path + "\"");
  const std::vector<BaseNode*> nodes = mq::listNodes();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0]->layerManager(), nullptr);
  EXPECT_EQ(mq::findMasterNode(), nullptr);
}

// ---- Layer model access ----------------------------------------------------------------

TEST_F(NodeTest, LayerModelIsReadFromTheAttributeAtEveryCall) {
  std::string shape;
  BaseNode* node = create(&shape);
  node->addLayer(kCam, 0, QStringLiteral("old"));

  // The caller keeps its object; the plug's copy shares the manager.
  mq::BaseNodeLayerData replacement;
  replacement.EnsureManager();
  std::shared_ptr<mq::LayerManager> fresh = replacement.Manager();
  ASSERT_TRUE(plugOf(shape, "layerData").setMPxData(&replacement));

  EXPECT_EQ(node->layerManager(), fresh);
  EXPECT_EQ(node->layerCount(kCam), 0);
  EXPECT_FALSE(node->isMaster());
  EXPECT_EQ(mq::findMasterNode(), nullptr);
  EXPECT_EQ(node->addLayer(kCam, 0, QStringLiteral("new")), 0);
  EXPECT_EQ(fresh->GetLayerName(kCam, 0), QStringLiteral("new"));
}

TEST_F(NodeTest, NodeWithoutLayerModelIsInert) {
  std::string shape;
  BaseNode* node = create(&shape);
  ASSERT_TRUE(plugOf(shape, "layerData").setMObject(MObject::kNullObj));
  sink.clear();

  EXPECT_EQ(node->layerManager(), nullptr);
  EXPECT_EQ(errors(), std::vector<std::string>{marquill("Failed to get layer data plug as object")});

  mqtest::LinkRecorder links;
  int added = -1;
  bool frameAdded = false;
  EXPECT_FALSE(node->checkCanDraw(kCam, added, frameAdded));
  EXPECT_EQ(added, -1);
  EXPECT_EQ(node->addLayer(kCam, 0, QStringLiteral("x")), -1);
  EXPECT_EQ(node->addFrame(kCam, frameTime(1)), -1);
  EXPECT_EQ(node->takeLayer(kCam, 0), nullptr);
  EXPECT_FALSE(node->setActiveLayer(kCam, 0, true));
  EXPECT_EQ(node->layer(kCam, 0), nullptr);
  EXPECT_EQ(node->layerCount(kCam), 0);
  EXPECT_EQ(node->activeLayerIndex(kCam), -1);
  EXPECT_EQ(node->compose(kCam), nullptr);
  QByteArray undo;
  EXPECT_FALSE(node->commitStroke(kCam, undo));
  EXPECT_FALSE(node->isMaster());
  EXPECT_EQ(mq::findMasterNode(), nullptr);
  // Without a model nothing changed, so nothing asks for a refresh.
  EXPECT_EQ(links.timelineRefreshes, 0);
  EXPECT_EQ(links.viewRefreshes, 0);
  // Every call above asked for the data again; the problem was told once.
  EXPECT_EQ(errors(), std::vector<std::string>{marquill("Failed to get layer data plug as object")});

  // Once the data is back and lost again, that is news again.
  mq::BaseNodeLayerData data;  // the plug keeps a copy of its own
  data.EnsureManager();
  ASSERT_TRUE(plugOf(shape, "layerData").setMPxData(&data));
  EXPECT_NE(node->layerManager(), nullptr);
  ASSERT_TRUE(plugOf(shape, "layerData").setMObject(MObject::kNullObj));
  sink.clear();
  EXPECT_EQ(node->layerManager(), nullptr);
  EXPECT_EQ(node->layerCount(kCam), 0);
  EXPECT_EQ(errors(), std::vector<std::string>{marquill("Failed to get layer data plug as object")});
}

// ---- Drawing gate ------------------------------------------------------------------------

constexpr int kNoLayer = -1;

struct GateCase {
  const char* name;
  // Preferences.
  bool autoFirstLayer;
  int defaultLayerState;
  bool insertStaticFrame;
  int staticFrameTime;
  // The camera's one layer before the press (kNoLayer: none), at current frame 1.
  int layerState;
  bool layerVisible;
  QList<int> frames;
  // Outcome.
  bool canDraw;
  int addedLayer;
  bool frameAdded;
  const char* error;  // null: no message
  QList<int> framesAfter;
};
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

const char* const kStaticMessage = "Static layer: A frame is required at or before the current time.";

// clang-format off
const GateCase kGateCases[] = {
  // name                       auto state ins   time  layer       vis    frames     draw   added fAdd   error                                            after
  {"FirstLayerAnimated",        true,  0, true,  -999, kNoLayer,   true,  {},        true,  0,  true,  nullptr,                                         {1}},
  {"FirstLayerStatic",          true,  1, true,  -999, kNoLayer,   true,  {},        true,  0,  true,  nullptr,                                         {-999}},
  {"FirstLayerOff",             false, 0, true,  -999, kNoLayer,   true,  {},        false, -1, false, "A layer does not exist for the current camera", {}},
  {"AnimatedOnItsFrame",        true,  0, true,  -999, mq::Anim,   true,  {1},       true,  -1, false, nullptr,                                         {1}},
  {"AnimatedBetweenFrames",     true,  0, true,  -999, mq::Anim,   true,  {-2, 5},   true,  -1, true,  nullptr,                                         {-2, 1, 5}},
  {"StaticHoldsEarlierFrame",   true,  0, true,  -999, mq::Static, true,  {0},       true,  -1, false, nullptr,                                         {0}},
  {"StaticGetsDefaultFrame",    true,  0, true,  -999, mq::Static, true,  {5},       true,  -1, true,  nullptr,                                         {-999, 5}},
  {"StaticDefaultOff",          true,  0, false, -999, mq::Static, true,  {5},       false, -1, false, kStaticMessage,                                  {5}},
  {"StaticDefaultAfterNow",     true,  0, true,  2,    mq::Static, true,  {},        false, -1, false, kStaticMessage,                                  {}},
  {"StaticDefaultIsNow",        true,  0, true,  1,    mq::Static, true,  {},        true,  -1, true,  nullptr,                                         {1}},
  {"Locked",                    true,  0, true,  -999, mq::Locked, true,  {1},       false, -1, false, "Active layer is locked.",                       {1}},
  {"LockedWithoutFrame",        true,  0, true,  -999, mq::Locked, true,  {},        false, -1, false, "Active layer is locked.",                       {}},
  {"Hidden",                    true,  0, true,  -999, mq::Anim,   false, {1},       false, -1, false, "Active layer is not visible.",                  {1}},
  {"HiddenBeforeLocked",        true,  0, true,  -999, mq::Locked, false, {1},       false, -1, false, "Active layer is not visible.",                  {1}},
};
// clang-format on

class GateTest : public NodeTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateTest, Press) {
  const GateCase& c = GetParam();
  BaseNode* node = create();
  mq::Preferences& p = mq::prefs();
  p.automaticallyAddFirstLayer = c.autoFirstLayer;
  p.defaultLayerState = c.defaultLayerState;
  p.insertDefaultStaticFrame = c.insertStaticFrame;
  p.defaultStaticFrameTime = c.staticFrameTime;
  if (c.layerState != kNoLayer) {
    ASSERT_EQ(node->addLayer(kCam, 0, QStringLiteral("L")), 0);
    node->setLayerState(kCam, 0, c.layerState);
    node->setLayerVisible(kCam, 0, c.layerVisible);
    for (int f : c.frames) ASSERT_GE(node->addFrame(kCam, frameTime(f)), 0);
  }
  sink.clear();
  mqtest::LinkRecorder links;

  int added = -1;
  bool frameAdded = false;
  EXPECT_EQ(node->checkCanDraw(kCam, added, frameAdded), c.canDraw);
  EXPECT_EQ(added, c.addedLayer);
  EXPECT_EQ(frameAdded, c.frameAdded);
  EXPECT_EQ(errors(), c.error ? std::vector<std::string>{marquill(c.error)} : std::vector<std::string>{});
  EXPECT_EQ(node->layerCount(kCam), c.layerState == kNoLayer && !c.autoFirstLayer ? 0 : 1);
  EXPECT_EQ(frameNumbers(*node), c.framesAfter);
  // The markers follow a frame the gate made.
  EXPECT_EQ(links.timelineRefreshes, c.frameAdded ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GateTest, ::testing::ValuesIn(kGateCases),
                         [](const ::testing::TestParamInfo<GateCase>& info) { return info.param.name; });

// Past the last frame number nothing can be drawn: no first layer, no frame, and not the
// frame held at the last number either.
TEST_F(NodeTest, GateRefusesATimeWithoutAFrameNumber) {
  BaseNode* node = create();
  ok("currentTime 3000000000");
  int added = -1;
  bool frameAdded = false;
  sink.clear();
  EXPECT_FALSE(node->checkCanDraw(kCam, added, frameAdded));
  EXPECT_EQ(node->layerCount(kCam), 0);
  ASSERT_EQ(node->addLayer(kCam, 0, QStringLiteral("L")), 0);
  ASSERT_GE(node->addFrame(kCam, frameTime(2147483647)), 0);
  EXPECT_FALSE(node->checkCanDraw(kCam, added, frameAdded));
  EXPECT_FALSE(frameAdded);
  EXPECT_EQ(frameNumbers(*node), QList<int>{2147483647});
  const std::string message =
      marquill("Frame time out of range: 3000000000 (frame numbers run from -2147483648 to 2147483647)");
  EXPECT_EQ(errors(), (std::vector<std::string>{message, message}));
}

TEST_F(NodeTest, GateWithoutCameraRefusesSilently) {
  BaseNode* node = create();
  int added = -1;
  bool frameAdded = false;
  EXPECT_FALSE(node->checkCanDraw(QString(), added, frameAdded));
  EXPECT_EQ(node->totalLayerCount(), 0);
  EXPECT_TRUE(errors().empty()) << sink.transcript();
}

// The dialog is asked for through the plug-in's own kwMarquillUtil -newLayer, which opens
// it only with a user interface.
class InteractiveNodeTest : public NodeTest {
 protected:
  InteractiveNodeTest() { withUserInterface = true; }
  void TearDown() override {
    mq::uiLinks().showNewLayerDialog = nullptr;
    NodeTest::TearDown();
  }
};

TEST_F(InteractiveNodeTest, GateAsksForTheNewLayerDialogInsteadOfAddingALayer) {
  int asked = 0;
  mq::uiLinks().showNewLayerDialog = [&asked] { ++asked; };
  BaseNode* node = create();
  mq::prefs().alwaysDisplayNewLayerDialog = true;
  sink.clear();

  int added = -1;
  bool frameAdded = false;
  EXPECT_FALSE(node->checkCanDraw(kCam, added, frameAdded));
  EXPECT_EQ(added, -1);
  EXPECT_EQ(node->layerCount(kCam), 0);
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_EQ(asked, 1);
}

// ---- Lookup ----------------------------------------------------------------------------

struct SelectCase {
  const char* name;
  const char* select;  // MEL; {shape} and {transform} name the node's
  bool designatesNode;
};
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

const SelectCase kSelectCases[] = {
    {"Transform", "select -r {transform}", true},
    {"Shape", "select -r {shape}", true},
    {"TwoObjects", "select -r {transform} persp", false},
    {"ShapeAndTransform", "select -r {shape} {transform}", false},
    {"Nothing", "select -cl", false},
    {"OtherObject", "select -r persp", false},
};

class SelectTest : public NodeTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectTest, FindSelectedNode) {
  std::string shape;
  BaseNode* node = create(&shape);
  std::string line = GetParam().select;
  auto put = [&line](const std::string& key, const std::string& value) {
    for (size_t at; (at = line.find(key)) != std::string::npos;) line.replace(at, key.size(), value);
  };
  put("{transform}", parentOf(shape));
  put("{shape}", shape);
  ok(line);
  EXPECT_EQ(mq::findSelectedNode(), GetParam().designatesNode ? node : nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectTest, ::testing::ValuesIn(kSelectCases),
                         [](const ::testing::TestParamInfo<SelectCase>& info) { return info.param.name; });

// ---- Transform outline -----------------------------------------------------------------

TEST_F(NodeTest, TransformOutlineBelongsToOneCameraByExactName) {
  BaseNode* node = create();
  mqtest::LinkRecorder links;
  EXPECT_FALSE(node->isTransformQuadCamera(kCam));
  node->setTransformQuad(kCam, QPoint(1, 2), QPoint(3, -4), QPoint(5, 6), QPoint(7, 8));
  EXPECT_EQ(links.viewRefreshes, 1);
  EXPECT_TRUE(node->isTransformQuadCamera(kCam));
  EXPECT_FALSE(node->isTransformQuadCamera(QStringLiteral("Persp")));
  EXPECT_FALSE(node->isTransformQuadCamera(QStringLiteral("top")));
  EXPECT_FALSE(node->isTransformQuadCamera(QString()));

  MPoint c[4];
  node->transformQuad(c[0], c[1], c[2], c[3]);
  const MPoint expected[4] = {MPoint(1, 2, 0, 1), MPoint(3, -4, 0, 1), MPoint(5, 6, 0, 1), MPoint(7, 8, 0, 1)};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c[i].x, expected[i].x);
    EXPECT_EQ(c[i].y, expected[i].y);
    EXPECT_EQ(c[i].z, 0.0);
    EXPECT_EQ(c[i].w, 1.0);
  }

  node->clearTransformQuad();
  EXPECT_FALSE(node->isTransformQuadCamera(kCam));
  EXPECT_EQ(links.viewRefreshes, 2);
  node->clearTransformQuad();  // nothing shown: no redraw
  EXPECT_EQ(links.viewRefreshes, 2);
}

// ---- Frame clipboard ---------------------------------------------------------------------

struct ClipCase {
  const char* name;
  double start, end;  // the time slider's highlighted range [start, end)
  QList<int> framesOnLayer;
  QList<double> clipTimes;
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

const ClipCase kClipCases[] = {
    {"TenToFourteen", 10, 15, {9, 10, 12, 15}, {0, 2}},
    {"FractionalBoundsTruncate", 9.9, 14.5, {8, 9, 12, 14}, {0, 3}},
    {"NegativeFrames", -3, 0, {-4, -3, -1, 0}, {0, 2}},
    {"NoFrameInRange", 20, 30, {10, 12}, {}},
    {"BeyondIntRange", -3e9, 3e9, {-5, 7}, {3e9 - 5, 3e9 + 7}},
};

class ClipboardTest : public NodeTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipboardTest, CopiesTheActiveLayersFramesRelativeToTheRange) {
  const ClipCase& c = GetParam();
  BaseNode* node = create();
  node->addLayer(kCam, 0, QStringLiteral("L"));
  for (int f : c.framesOnLayer) ASSERT_GE(node->addFrame(kCam, frameTime(f)), 0);
  ok("global string $gPlayBackSlider; timeControl -e -rangeArray " + std::to_string(c.start) + " " +
     std::to_string(c.end) + " $gPlayBackSlider");

  node->copyFramesToClipboard(kCam);
  QList<double> times;
  for (mq::Frame* f : node->frameClipboard()) {
    times.append(f->Time().asUnits(MTime::uiUnit()));
    EXPECT_FALSE(f->IsDecoded()) << "clipboard frames stay compressed";
  }
  EXPECT_EQ(times, c.clipTimes);
  EXPECT_EQ(frameNumbers(*node), c.framesOnLayer) << "copying leaves the layer as it was";
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipboardTest, ::testing::ValuesIn(kClipCases),
                         [](const ::testing::TestParamInfo<ClipCase>& info) { return info.param.name; });

TEST_F(NodeTest, NextCopyReplacesTheClipboardAndNothingIsCopiedWithoutACamera) {
  BaseNode* node = create();
  node->addLayer(kCam, 0, QStringLiteral("L"));
  node->addFrame(kCam, frameTime(1));
  node->addFrame(kCam, frameTime(2));
  ok("global string $gPlayBackSlider; timeControl -e -rangeArray 1 3 $gPlayBackSlider");
  node->copyFramesToClipboard(kCam);
  ASSERT_EQ(node->frameClipboard().size(), 2);

  node->copyFramesToClipboard(QString());  // no camera: the clipboard stays
  EXPECT_EQ(node->frameClipboard().size(), 2);

  ok("global string $gPlayBackSlider; timeControl -e -rangeArray 2 3 $gPlayBackSlider");
  node->copyFramesToClipboard(kCam);
  ASSERT_EQ(node->frameClipboard().size(), 1);
  EXPECT_EQ(node->frameClipboard().front()->FrameNumber(), 0);

  node->clearFrameClipboard();
  EXPECT_TRUE(node->frameClipboard().isEmpty());
}

// ---- Forwarding follow-ups ---------------------------------------------------------------

struct FollowUpCase {
  const char* name;
  std::function<void(BaseNode&)> op;
  int timelineRefreshes;
  int viewRefreshes;
};
void PrintTo(const FollowUpCase& c, std::ostream* os) { *os << c.name; }

// Each runs on a node whose persp camera has one animated layer with a frame at 1.
const FollowUpCase kFollowUps[] = {
    {"AddFrame", [](BaseNode& n) { EXPECT_EQ(n.addFrame(kCam, frameTime(5)), 1); }, 1, 0},
    {"AddFrameTaken", [](BaseNode& n) { EXPECT_EQ(n.addFrame(kCam, frameTime(1)), -1); }, 0, 0},
    {"InsertFrame",
     [](BaseNode& n) {
       auto f = std::make_unique<mq::Frame>(frameTime(7));
       EXPECT_GE(n.insertFrame(kCam, f), 0);
     },
     1, 0},
    {"TakeFrame", [](BaseNode& n) { EXPECT_NE(n.takeFrame(kCam, frameTime(1)), nullptr); }, 1, 0},
    {"TakeFrameMissing", [](BaseNode& n) { EXPECT_EQ(n.takeFrame(kCam, frameTime(9)), nullptr); }, 0, 0},
    {"TakeFrameAtCurrentTime", [](BaseNode& n) { EXPECT_NE(n.takeFrameAtCurrentTime(kCam), nullptr); }, 1, 0},
    {"SetFrameNumbers", [](BaseNode& n) { n.setFrameNumbers(QStringLiteral("top"), {4}); }, 1, 0},
    {"AddLayer", [](BaseNode& n) { EXPECT_EQ(n.addLayer(kCam, 1, QStringLiteral("B")), 1); }, 1, 0},
    {"InsertLayer", [](BaseNode& n) { EXPECT_EQ(n.insertLayer(kCam, 0, std::make_unique<mq::Layer>()), 0); }, 1, 0},
    {"TakeLayer", [](BaseNode& n) { EXPECT_NE(n.takeLayer(kCam, 0), nullptr); }, 1, 0},
    {"TakeLayerMissing", [](BaseNode& n) { EXPECT_EQ(n.takeLayer(kCam, 3), nullptr); }, 0, 0},
    {"TakeAllLayersOfNone",
     [](BaseNode& n) {
       std::vector<std::unique_ptr<mq::Layer>> out;
       n.takeAllLayers(QStringLiteral("top"), out);
     },
     1, 0},
    {"MoveLayerInvalid", [](BaseNode& n) { EXPECT_EQ(n.moveLayer(kCam, 5, 0), -1); }, 0, 0},
    {"MoveLayerToCamera",
     [](BaseNode& n) {
       n.addLayer(QStringLiteral("top"), 0, QStringLiteral("T"));
       EXPECT_GE(n.moveLayerToCamera(kCam, 0, QStringLiteral("top"), 0), 0);
     },
     2, 0},
    {"SetActiveLayerRefused", [](BaseNode& n) { EXPECT_FALSE(n.setActiveLayer(kCam, 4, true)); }, 1, 0},
    {"RenameLayer", [](BaseNode& n) { n.renameLayer(kCam, 0, QStringLiteral("R")); }, 0, 0},
    {"CancelStroke", [](BaseNode& n) { n.cancelStroke(); }, 0, 1},
    {"CommitStrokeWithoutStroke",
     [](BaseNode& n) {
       QByteArray undo;
       n.commitStroke(kCam, undo);
     },
     0, 1},
    {"SwapActiveImage",
     [](BaseNode& n) {
       QByteArray png;
       n.swapActiveImage(kCam, png);
     },
     0, 1},
};

class FollowUpTest : public NodeTest, public ::testing::WithParamInterface<FollowUpCase> {};

TEST_P(FollowUpTest, RefreshesWhatTheChangeNeeds) {
  BaseNode* node = create();
  node->addLayer(kCam, 0, QStringLiteral("A"));
  node->addFrame(kCam, frameTime(1));
  mqtest::LinkRecorder links;
  GetParam().op(*node);
  EXPECT_EQ(links.timelineRefreshes, GetParam().timelineRefreshes);
  EXPECT_EQ(links.viewRefreshes, GetParam().viewRefreshes);
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowUpTest, ::testing::ValuesIn(kFollowUps),
                         [](const ::testing::TestParamInfo<FollowUpCase>& info) { return info.param.name; });

TEST_F(NodeTest, ActivatingALayerWithGhostsRecomposesBothCameras) {
  BaseNode* node = create();
  std::shared_ptr<mq::LayerManager> m = node->layerManager();
  // Cameras without layers: nothing else has marked them for recomposing.
  struct Step {
    bool ghosts;
    QString before, after;
  };
  for (const Step& step : {Step{false, QStringLiteral("camA"), QStringLiteral("camB")},
                           Step{true, QStringLiteral("camC"), QStringLiteral("camD")}}) {
    SCOPED_TRACE(step.ghosts);
    mq::prefs().ghostNext = step.ghosts;
    m->SetCurrentCamera(step.before);
    EXPECT_TRUE(node->setActiveLayer(step.after, -1, true));
    EXPECT_EQ(m->CurrentCamera(), step.after);
    EXPECT_EQ(m->IsCameraDirty(step.before), step.ghosts);
    EXPECT_EQ(m->IsCameraDirty(step.after), step.ghosts);
  }
}

TEST_F(NodeTest, MarkDirtyKeepsTheParentsVisibility) {
  std::string shape;
  BaseNode* node = create(&shape);
  const std::string transform = parentOf(shape);
  for (int visible : {0, 1}) {
    ok("setAttr " + transform + ".visibility " + std::to_string(visible));
    node->markDirty();
    EXPECT_EQ(ok("getAttr " + transform + ".visibility").asInt(), visible);
  }
}

}  // namespace
