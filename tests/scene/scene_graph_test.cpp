// The scene graph through the API and MEL: names, DAG relations and order, the default
// cameras, attributes and plugs, selection and its events, undo of the scene commands.
#include <cmath>

#include <maya/MArgDatabase.h>
#include <maya/MCommonRenderSettingsData.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPluginData.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MItSelectionList.h>
#include <maya/MPlug.h>
#include <maya/MPxData.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MRenderUtil.h>
#include <maya/MSelectionList.h>

#include "api/api_internal.h"
#include "scene/scene_fixture.h"

namespace {

using mqtest::SceneTest;
using V = std::vector<std::string>;

MObject node(const std::string& name) {
  MSelectionList l;
  if (!l.add(name.c_str())) return MObject();
  MObject o;
  l.getDependNode(0, o);
  return o;
}

std::string nameOf(const MObject& o) { return MFnDependencyNode(o).name().asChar(); }

// ---------------------------------------------------------------------------------------
// Names

struct NameCase {
  const char* label;
  const char* setup;  // MEL run first
  const char* wanted;
  const char* expected;
};

TEST_F(SceneTest, NewNodesGetUniqueNamesUnderTheNamingRules) {
  const NameCase cases[] = {
      {"free name", "", "marquill", "marquill"},
      {"clash gets a number", "createNode transform -n marquill", "marquill", "marquill1"},
      {"numbered clash counts on", "createNode transform -n pCube1", "pCube1", "pCube2"},
      {"next free number", "createNode transform -n a; createNode transform -n a1", "a", "a2"},
      {"blanks and punctuation become _", "", "my node-1", "my_node_1"},
      {"leading digit gets _", "", "1st", "_1st"},
      {"non-ASCII becomes _", "", "caf\xc3\xa9", "caf__"},
      {"# asks for a number", "createNode transform -n x1", "x#", "x2"},
      {"no name: the type's", "createNode transform", "", "transform2"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(run("file -new -f").status);
    if (*c.setup) {
      ASSERT_TRUE(run(c.setup).status) << sink.transcript();
    }
    std::string cmd = "createNode transform";
    if (*c.wanted) cmd += std::string(" -n \"") + c.wanted + "\"";
    EXPECT_EQ(ok(cmd).asString(), c.expected);
  }
}

TEST_F(SceneTest, RenameKeepsNamesUniqueAndTakesTheShapeAlong) {
  ok("createNode transform -n box; createNode locator -n boxShape -p box; createNode transform -n lid");
  EXPECT_EQ(ok("rename box crate").asString(), "crate");
  EXPECT_EQ(strings("listRelatives -c crate"), V{"crateShape"});
  EXPECT_EQ(ok("rename lid crate").asString(), "crate1");           // a clash gets a number
  EXPECT_EQ(ok("rename -is crate1 crate").asString(), "crate1");    // its own name is no clash
  EXPECT_EQ(ok("select -r crate1; rename top2").asString(), "top2");  // one name: the selection
  EXPECT_FALSE(run("rename top2 \"\"").status);
  MFnDependencyNode fn(node("top2"));
  EXPECT_EQ(std::string(fn.setName("persp").asChar()), "persp1");
}

// ---------------------------------------------------------------------------------------
// DAG

TEST_F(SceneTest, DagRelationsAndIterationOrder) {
  // world
  // ├─ persp, top, front, side (start-up cameras)
  // └─ a
  //    ├─ b
  //    │  └─ bShape (locator)
  //    └─ c
  ok("createNode transform -n a; createNode transform -n b -p a; createNode locator -n bShape -p b;"
     "createNode transform -n c -p a");
  MFnDagNode b(node("b"));
  EXPECT_EQ(b.parentCount(), 1u);
  EXPECT_EQ(nameOf(b.parent(0)), "a");
  EXPECT_EQ(b.childCount(), 1u);
  EXPECT_EQ(nameOf(b.child(0)), "bShape");
  EXPECT_EQ(std::string(b.fullPathName().asChar()), "|a|b");
  MDagPath shapePath;
  ASSERT_TRUE(MDagPath::getAPathTo(node("bShape"), shapePath));
  EXPECT_EQ(std::string(shapePath.fullPathName().asChar()), "|a|b|bShape");
  EXPECT_EQ(nameOf(shapePath.transform()), "b");
  EXPECT_EQ(nameOf(MFnDagNode(node("a")).parent(0)), "world");
  EXPECT_FALSE(MDagPath::getAPathTo(node("defaultResolution"), shapePath));  // not in the DAG

  auto order = [](MItDag::TraversalType t, MFn::Type filter) {
    V out;
    for (MItDag it(t, filter); !it.isDone(); it.next()) out.push_back(nameOf(it.currentItem()));
    return out;
  };
  const V all{"world", "persp", "perspShape", "top", "topShape", "front", "frontShape",
              "side",  "sideShape", "a", "b", "bShape", "c"};
  EXPECT_EQ(order(MItDag::kDepthFirst, MFn::kInvalid), all);
  EXPECT_EQ(order(MItDag::kBreadthFirst, MFn::kTransform),
            (V{"persp", "top", "front", "side", "a", "b", "c"}));
  EXPECT_EQ(order(MItDag::kDepthFirst, MFn::kLocator), V{"bShape"});

  MItDag pruned;
  pruned.reset(node("a"));
  V seen;
  for (; !pruned.isDone(); pruned.next()) {
    seen.push_back(nameOf(pruned.currentItem()));
    if (seen.back() == "b") pruned.prune();
  }
  EXPECT_EQ(seen, (V{"a", "b", "c"}));

  EXPECT_EQ(strings("listRelatives -ad a"), (V{"b", "bShape", "c"}));
  EXPECT_EQ(strings("listRelatives -p bShape"), V{"b"});
  EXPECT_EQ(strings("listRelatives -p a"), V{});
  EXPECT_EQ(strings("listRelatives -s b"), V{"bShape"});
  EXPECT_EQ(strings("listRelatives -f -type locator -ad a"), V{"|a|b|bShape"});
  EXPECT_EQ(strings("ls -tr \"?\""), (V{"a", "b", "c"}));
  EXPECT_EQ(strings("ls -l -type locator"), V{"|a|b|bShape"});
  EXPECT_EQ(strings("ls -type camera -type locator \"*Shape\""),
            (V{"perspShape", "topShape", "frontShape", "sideShape", "bShape"}));
  EXPECT_EQ(ok("nodeType bShape").asString(), "locator");
  EXPECT_EQ(ok("objExists \"|a|b\"").asInt(), 1);
  EXPECT_EQ(ok("objExists b.translateX").asInt(), 1);
  EXPECT_EQ(ok("objExists b.nothing").asInt(), 0);
}

TEST_F(SceneTest, ParentKeepsTheWorldPositionUnlessRelative) {
  ok("createNode transform -n p; setAttr p.t 10 0 0; setAttr p.ry 90; createNode transform -n k; setAttr k.t 1 2 3");
  ok("parent k p");
  MDagPath path;
  MDagPath::getAPathTo(node("k"), path);
  MPoint world = MPoint() * path.inclusiveMatrix();
  EXPECT_TRUE(world.isEquivalent(MPoint(1, 2, 3), 1e-9)) << world;
  ok("parent -w k");
  EXPECT_EQ(ok("getAttr k.t").floats().size(), 3u);
  EXPECT_NEAR(ok("getAttr k.tx").asFloat(), 1.0, 1e-9);
  ok("parent -r k p");
  EXPECT_NEAR(ok("getAttr k.tx").asFloat(), 1.0, 1e-9);  // local values kept
  EXPECT_FALSE(run("parent p k").status);                  // under its own descendant
  ok("createNode locator -n loc -p p");
  EXPECT_FALSE(run("parent -w loc").status);  // a shape needs a transform
  EXPECT_FALSE(run("parent k loc").status);   // nothing goes under a shape
}

// ---------------------------------------------------------------------------------------
// Cameras

struct CameraCase {
  const char* transform;
  bool ortho;
  double t[3];
  MPoint worldEye;
};

TEST_F(SceneTest, DefaultCamerasHaveRealCameraValues) {
  const CameraCase cases[] = {
      {"persp", false, {28, 21, 28}, MPoint(28, 21, 28)},
      {"top", true, {0, 1000.1, 0}, MPoint(0, 1000.1, 0)},
      {"front", true, {0, 0, 1000.1}, MPoint(0, 0, 1000.1)},
      {"side", true, {1000.1, 0, 0}, MPoint(1000.1, 0, 0)},
  };
  for (const CameraCase& c : cases) {
    SCOPED_TRACE(c.transform);
    MStatus st;
    MFnCamera cam(node(c.transform), &st);  // the transform stands for its shape
    ASSERT_TRUE(st);
    EXPECT_EQ(nameOf(cam.object()), std::string(c.transform) + "Shape");
    EXPECT_EQ(cam.isOrtho(), c.ortho);
    EXPECT_EQ(cam.filmFit(), MFnCamera::kFillFilmFit);
    EXPECT_DOUBLE_EQ(cam.overscan(), 1.0);
    EXPECT_NEAR(cam.aspectRatio(), 1.5, 1e-6);
    EXPECT_DOUBLE_EQ(cam.focalLength(), 35.0);
    EXPECT_DOUBLE_EQ(cam.orthoWidth(), 30.0);
    EXPECT_DOUBLE_EQ(cam.nearClippingPlane(), 0.1);
    EXPECT_DOUBLE_EQ(cam.farClippingPlane(), 10000.0);
    EXPECT_FALSE(cam.panZoomEnabled());
    EXPECT_DOUBLE_EQ(cam.zoom(), 1.0);
    EXPECT_DOUBLE_EQ(cam.horizontalPan(), 0.0);
    EXPECT_EQ(cam.eyePoint(MSpace::kObject), MPoint(0, 0, 0));
    EXPECT_TRUE(cam.eyePoint(MSpace::kWorld).isEquivalent(c.worldEye, 1e-9));
    std::vector<double> t = ok(std::string("getAttr ") + c.transform + ".t").floats();
    EXPECT_EQ(t, (std::vector<double>{c.t[0], c.t[1], c.t[2]}));
  }
  // The top camera looks straight down.
  EXPECT_TRUE(MFnCamera(node("top")).viewDirection(MSpace::kWorld).isEquivalent(MVector(0, -1, 0), 1e-9));
  // Camera attributes are plugs like any other: the getters read what setAttr wrote.
  ok("setAttr perspShape.pze 1; setAttr perspShape.zom 0.5; setAttr perspShape.ff 2; setAttr perspShape.ovr 1.3");
  MFnCamera persp(node("perspShape"));
  EXPECT_TRUE(persp.panZoomEnabled());
  EXPECT_DOUBLE_EQ(persp.zoom(), 0.5);
  EXPECT_EQ(persp.filmFit(), MFnCamera::kVerticalFilmFit);
  EXPECT_DOUBLE_EQ(persp.overscan(), 1.3);
  EXPECT_TRUE(run("setAttr perspShape.ff 7").status);  // clamped, with a warning
  EXPECT_EQ(persp.filmFit(), MFnCamera::kOverscanFilmFit);
  EXPECT_FALSE(warnings().empty());

  MCommonRenderSettingsData rs;
  MRenderUtil::getCommonRenderSettings(rs);
  EXPECT_EQ(rs.width, 1920u);
  EXPECT_EQ(rs.height, 1080u);
  ok("setAttr defaultResolution.w 1280; setAttr defaultResolution.h 720");
  MRenderUtil::getCommonRenderSettings(rs);
  EXPECT_EQ(rs.width, 1280u);
  EXPECT_EQ(rs.height, 720u);

  EXPECT_EQ(strings("camera -n shot -o 1 -ow 12"), (V{"shot", "shotShape"}));
  EXPECT_TRUE(MFnCamera(node("shot")).isOrtho());
  EXPECT_DOUBLE_EQ(ok("camera -q -ow shot").asFloat(), 12.0);
  EXPECT_EQ(strings("camera"), (V{"camera1", "cameraShape1"}));
  EXPECT_FALSE(run("delete persp").status);  // a default node stays
}

// ---------------------------------------------------------------------------------------
// Attributes and plugs

TEST_F(SceneTest, PlugsClampToTheRangeAndLockedPlugsRefuse) {
  loadProbe();
  ok("createNode probeLocator -n probe -p persp");
  MFnDependencyNode fn(node("probe"));
  MStatus st;
  MPlug weight = fn.findPlug("weight", false, &st);
  ASSERT_TRUE(st);
  EXPECT_EQ(std::string(weight.name().asChar()), "probe.wt");
  EXPECT_FLOAT_EQ(weight.asFloat(), 0.5f);
  EXPECT_TRUE(weight.setValue(7.0));
  EXPECT_FLOAT_EQ(weight.asFloat(), 1.0f);
  EXPECT_TRUE(weight.isKeyable());
  weight.setLocked(true);
  EXPECT_FALSE(weight.setValue(0.25));
  EXPECT_FLOAT_EQ(weight.asFloat(), 1.0f);
  EXPECT_FALSE(run("setAttr probe.wt 0.25").status);
  EXPECT_EQ(errors().back(), "line 1: setAttr: The attribute 'probe.weight' is locked or connected and cannot be modified.");
  ok("setAttr -l off probe.wt 0.25");
  EXPECT_FLOAT_EQ(weight.asFloat(), 0.25f);
  EXPECT_EQ(ok("getAttr -type probe.wt").asString(), "float");

  // Locator attributes come with the node type; the plug flags are per node.
  MPlug lpx = fn.findPlug("localPositionX", false, &st);
  ASSERT_TRUE(st);
  lpx.setKeyable(false);
  lpx.setChannelBox(false);
  lpx.setLocked(true);
  EXPECT_TRUE(lpx.isLocked());
  EXPECT_FALSE(lpx.isKeyable());
  EXPECT_EQ(lpx.attribute(), MPxLocatorNode::localPositionX);
  ok("createNode probeLocator -n other -p top");
  EXPECT_FALSE(MFnDependencyNode(node("other")).findPlug("lpx", false).isLocked());
  // A locked compound locks its children.
  MPlug t = MFnDependencyNode(node("persp")).findPlug("translate", false);
  t.setLocked(true);
  EXPECT_TRUE(t.child(0).isLocked());
  EXPECT_FALSE(t.child(0).setValue(1.0));
  fn.findPlug("nothing", false, &st);
  EXPECT_FALSE(st);
}

TEST_F(SceneTest, PluginDataIsCopiedBySetValueAndOwnedBySetMPxData) {
  loadProbe();
  ok("createNode probeLocator -n probe -p persp; probeLog -clear");
  MPlug data = MFnDependencyNode(node("probe")).findPlug("probeData", false);
  // postConstructor handed the plug a value of its own with setMPxData.
  MFnPluginData fn(data.asMObject());
  ASSERT_NE(fn.data(), nullptr);
  EXPECT_EQ(fn.typeId(), MTypeId(0x7f102));
  ok("probeSetBlob probe \"hello\" 00ff0a");
  EXPECT_EQ(strings("probeLog"), V{"copy"});
  MFnPluginData after(data.asMObject());
  EXPECT_NE(after.data(), fn.data());  // a new value replaced the old one
  // The text the command changed after setting is not the node's.
  std::ostringstream text;
  after.data()->writeASCII(text);
  EXPECT_EQ(text.str(), "1 \"hello\"\n\t\t\"00ff0a\"");
  EXPECT_FALSE(run("getAttr probe.pd").status);  // MEL cannot hold plug-in data
  EXPECT_EQ(ok("getAttr -type probe.pd").asString(), "probeBlob");
  // A value of another type is refused.
  MPlug weight = MFnDependencyNode(node("probe")).findPlug("wt", false);
  EXPECT_FALSE(weight.setMObject(data.asMObject()));
}

TEST_F(SceneTest, UnloadingAPluginInUseIsRefusedAndForcedTurnsItsNodesUnknown) {
  loadProbe();
  ok("createNode probeLocator -n probe");
  EXPECT_EQ(strings("ls -type probeLocator"), V{"probe"});
  EXPECT_FALSE(run("unloadPlugin scene_probe").status);
  EXPECT_EQ(strings("ls -type probeLocator"), V{"probe"});
  ok("unloadPlugin -force scene_probe");
  EXPECT_EQ(strings("ls -type locator"), V{});
  EXPECT_EQ(strings("ls -type unknownDag"), V{"probe"});  // its plug-in object gone with the code
  EXPECT_FALSE(run("createNode probeLocator").status);
  EXPECT_EQ(errors().back(), "line 1: Unknown object type: probeLocator");
  loadProbe();  // and again, cleanly
  ok("createNode probeLocator -n probe");
}

// ---------------------------------------------------------------------------------------
// Selection

struct SelectCase {
  const char* mel;
  V selection;
  int events;  // SelectionChanged events it fires
};

TEST_F(SceneTest, SelectChangesTheActiveListAndSaysSoOnce) {
  ok("createNode transform -n a; createNode transform -n b; createNode transform -n c; select -cl");
  countEvents("SelectionChanged");
  const SelectCase cases[] = {
      {"select a b", {"a", "b"}, 1},
      {"select -add c", {"a", "b", "c"}, 1},
      {"select -add a", {"a", "b", "c"}, 0},
      {"select -d b", {"a", "c"}, 1},
      {"select -tgl a b", {"c", "b"}, 1},
      {"select -r \"?\"", {"a", "b", "c"}, 1},
      {"select -af persp", {"persp", "a", "b", "c"}, 1},
      {"select -cl", {}, 1},
      {"select -cl", {}, 0},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.mel);
    events.clear();
    ok(c.mel);
    EXPECT_EQ(strings("ls -sl"), c.selection);
    EXPECT_EQ(events["SelectionChanged"], c.events);
  }
  EXPECT_FALSE(run("select nothingHere").status);
  EXPECT_EQ(errors().back(), "line 1: No object matches name: nothingHere");
}

TEST_F(SceneTest, GlobalSelectionFunctionsAndSelectionObjects) {
  ok("createNode transform -n a; createNode transform -n b");
  countEvents("SelectionChanged");
  EXPECT_TRUE(MGlobal::selectByName("a", MGlobal::kReplaceList));
  EXPECT_TRUE(MGlobal::selectByName("b"));  // adds by default
  MSelectionList sel;
  MGlobal::getActiveSelectionList(sel);
  ASSERT_EQ(sel.length(), 2u);
  MDagPath p;
  EXPECT_TRUE(sel.getDagPath(1, p));
  EXPECT_EQ(std::string(p.fullPathName().asChar()), "|b");
  EXPECT_FALSE(MGlobal::selectByName("missing"));
  MGlobal::setActiveSelectionList(sel, MGlobal::kRemoveFromList);
  EXPECT_EQ(strings("ls -sl"), V{});
  EXPECT_EQ(events["SelectionChanged"], 3);

  MSelectionList mixed;
  mixed.add("persp");
  mixed.add("perspShape");
  mixed.add("defaultResolution");
  V cams;
  for (MItSelectionList it(mixed, MFn::kCamera); !it.isDone(); it.next()) {
    MObject o;
    it.getDependNode(o);
    cams.push_back(nameOf(o));
  }
  EXPECT_EQ(cams, V{"perspShape"});

  // Commands that read objects as a selection list fall back to the active selection.
  MSyntax sx;
  sx.setObjectType(MSyntax::kSelectionList, 0);
  sx.useSelectionAsDefault(true);
  MGlobal::selectByName("a", MGlobal::kReplaceList);
  MSelectionList objects;
  MArgDatabase none(sx, mqhost::ArgAccess::make({}));
  EXPECT_TRUE(none.getObjects(objects));
  EXPECT_EQ(objects.length(), 1u);
  MArgDatabase named(sx, mqhost::ArgAccess::make({mqhost::mel::Value("b"), mqhost::mel::Value("p*")}));
  EXPECT_TRUE(named.getObjects(objects));
  EXPECT_EQ(objects.length(), 3u);  // b, persp, perspShape
  MArgDatabase missing(sx, mqhost::ArgAccess::make({mqhost::mel::Value("zz")}));
  EXPECT_FALSE(missing.getObjects(objects));
}

// ---------------------------------------------------------------------------------------
// Undo

struct UndoCase {
  const char* label;
  const char* setup;
  const char* command;
};

TEST_F(SceneTest, UndoAndRedoOfEverySceneCommandRestoreTheScene) {
  const UndoCase cases[] = {
      {"createNode", "", "createNode transform -n n"},
      {"createNode of a shape makes its transform", "", "createNode locator"},
      {"delete takes the hierarchy", "createNode transform -n a; createNode transform -n b -p a; createNode locator -p b",
       "delete a"},
      {"delete the selection", "createNode transform -n a; createNode transform -n b; select a b", "delete"},
      {"rename", "createNode transform -n a; createNode locator -n aShape -p a", "rename a z"},
      {"parent", "createNode transform -n a; setAttr a.tx 3; createNode transform -n b; setAttr b.ry 30", "parent a b"},
      {"parent to the world", "createNode transform -n a; createNode transform -n b -p a", "parent -w b"},
      {"select", "createNode transform -n a", "select -r a persp"},
      {"setAttr a value", "createNode transform -n a", "setAttr a.t 1 2 3"},
      {"setAttr a lock", "createNode transform -n a", "setAttr -l on -k off a.tx"},
      {"move", "createNode transform -n a; createNode transform -n b -p a; setAttr a.s 2 2 2", "move 1 1 1 b"},
      {"camera", "", "camera -n shot -ow 9"},
      {"camera edit", "", "camera -e -fl 50 persp"},
  };
  for (const UndoCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(run("file -new -f").status);
    if (*c.setup) {
      ASSERT_TRUE(run(c.setup, false).status) << sink.transcript();
    }
    const std::string before = snapshot();
    const V selBefore = strings("ls -sl");
    ASSERT_TRUE(run(c.command).status) << sink.transcript();
    const std::string after = snapshot();
    const V selAfter = strings("ls -sl");
    EXPECT_NE(before + "|" + ::testing::PrintToString(selBefore), after + "|" + ::testing::PrintToString(selAfter));
    ASSERT_TRUE(run("undo").status);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(strings("ls -sl"), selBefore);
    ASSERT_TRUE(run("redo").status);
    EXPECT_EQ(snapshot(), after);
    EXPECT_EQ(strings("ls -sl"), selAfter);
  }
}

TEST_F(SceneTest, DagModifierCreatesOnDoItAndRedoBringsBackTheSameNode) {
  loadProbe();
  ok("probeLog -clear");
  MDagModifier mod;
  MStatus st;
  MObject t = mod.createNode("transform", MObject::kNullObj, &st);
  ASSERT_TRUE(st);
  mod.renameNode(t, "marquill");
  MObject s = mod.createNode(MTypeId(0x7f101), t, &st);
  ASSERT_TRUE(st);
  mod.renameNode(s, "marquillShape");
  EXPECT_EQ(strings("ls -type probeLocator"), V{});  // nothing before doIt
  ASSERT_TRUE(mod.doIt());
  EXPECT_EQ(strings("listRelatives -f -c marquill"), V{"|marquill|marquillShape"});
  // postConstructor's value reaches the plug as a copy.
  EXPECT_EQ(strings("probeLog"), (V{"postConstructor", "copy"}));
  ok("probeSetBlob marquillShape \"drawn\" \"01\"");
  ok("probeLog -clear");
  ASSERT_TRUE(mod.undoIt());
  EXPECT_EQ(ok("objExists marquill").asInt(), 0);
  MPxNode* const user = MFnDependencyNode(s).userNode();
  ASSERT_NE(user, nullptr);
  ASSERT_TRUE(mod.doIt());
  EXPECT_EQ(strings("listRelatives -c marquill"), V{"marquillShape"});
  EXPECT_EQ(MFnDependencyNode(s).userNode(), user);  // the same plug-in object ...
  EXPECT_EQ(strings("probeLog"), V{});  // ... not constructed again
  MFnPluginData fn(MFnDependencyNode(s).findPlug("pd", false).asMObject());
  std::ostringstream text;
  fn.data()->writeASCII(text);
  EXPECT_EQ(text.str(), "1 \"drawn\"\n\t\t\"01\"");  // the value it had
  // A shape without a parent gets a transform, which is what comes back.
  MDagModifier alone;
  MObject top = alone.createNode("locator", MObject::kNullObj, &st);
  ASSERT_TRUE(st);
  ASSERT_TRUE(alone.doIt());
  EXPECT_EQ(MFnDependencyNode(top).typeName(), MString("transform"));
  EXPECT_EQ(MFnDagNode(top).childCount(), 1u);
}

TEST_F(SceneTest, DependencyNodeIteratorFiltersByFunctionSet) {
  loadProbe();
  ok("createNode probeLocator -n p1 -p persp; createNode locator -n l1 -p top");
  auto names = [](MFn::Type f) {
    V out;
    for (MItDependencyNodes it(f); !it.isDone(); it.next()) out.push_back(nameOf(it.thisNode()));
    return out;
  };
  EXPECT_EQ(names(MFn::kCamera), (V{"perspShape", "topShape", "frontShape", "sideShape"}));
  EXPECT_EQ(names(MFn::kPluginLocatorNode), V{"p1"});
  EXPECT_EQ(names(MFn::kLocator), (V{"p1", "l1"}));
  EXPECT_EQ(names(MFn::kInvalid).size(), 11u);
}

}  // namespace
