// The menu script the plug-in carries: sourced at load, the main menu it builds in the
// host's main window (labels, kinds, commands), kept in step with the tool and ghosting
// state, the animation menu set, the floating view and the clean-up procedures; and the
// load's messages when the script or the menu fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "prefs/preferences.h"
#include "support/host_fixture.h"

// The plug-in's compiled-in resources (its icons and the menu script).
int qInitResources_marquill2();
int qCleanupResources_marquill2();

namespace {

using mqhost::mel::Value;

class MenuScriptTest : public mqtest::UiHostTest {
 protected:
  // Preferences as the next load reads them.
  void savePreferences(const mq::Preferences& p) { ASSERT_TRUE(mq::SavePreferences(p, mq::PreferencesPath())); }
  bool hasError(const std::string& text) const {
    const std::vector<std::string> e = errors();
    return std::find(e.begin(), e.end(), text) != e.end();
  }
  std::string str(const std::string& mel) { return ok(mel).asString(); }
  int num(const std::string& mel) { return ok(mel).asInt(); }

  // The menu as rows "level|kind|label|command", depth first, as the script built it.
  void walk(const std::string& menu, int level, std::vector<std::string>& rows) {
    const Value items = ok("menu -q -itemArray \"" + menu + "\"");
    for (const std::string& item : items.strings()) {
      const std::string path = menu + "|" + item;
      const std::string q = "\"" + path + "\"";
      std::string kind = "item";
      if (num("menuItem -q -divider " + q)) {
        kind = "divider";
      } else if (num("menuItem -q -subMenu " + q)) {
        kind = num("menuItem -q -tearOff " + q) ? "submenu" : "submenu (no tear-off)";
      } else if (num("menuItem -q -isRadioButton " + q)) {
        kind = num("menuItem -q -radioButton " + q) ? "radio, on" : "radio";
      } else if (num("menuItem -q -isCheckBox " + q)) {
        kind = num("menuItem -q -checkBox " + q) ? "check box, on" : "check box";
      }
      const std::string label = kind == "divider" ? "" : str("menuItem -q -label " + q);
      const std::string command = kind.rfind("submenu", 0) == 0 || kind == "divider" ? "" : str("menuItem -q -command " + q);
      rows.push_back(std::to_string(level) + "|" + kind + "|" + label + "|" + command);
      if (kind.rfind("submenu", 0) == 0) walk(path, level + 1, rows);
    }
  }
  // The on/off state of the tool radio items, the ghost check boxes and the display radio items.
  std::string menuState() {
    std::string s;
    for (const char* g : {"Pencil", "Brush", "Eraser", "Text", "Line", "Arrow", "Ellipse", "Rectangle"})
      s += std::to_string(num(std::string("menuItem -q -rb $gKwMq") + g + "ToolMenuItem"));
    s += " ";
    s += std::to_string(num("menuItem -q -cb $gKwMqGhostPrevMenuItem"));
    s += std::to_string(num("menuItem -q -cb $gKwMqGhostNextMenuItem"));
    s += " ";
    for (const char* g : {"Always", "ContextSelection", "Never"})
      s += std::to_string(num(std::string("menuItem -q -rb $gKwMqDisplayTimelineFrames") + g + "Item"));
    return s;
  }
};

TEST_F(MenuScriptTest, TheScriptIsCarriedAsLatin1TextWithWindowsLineEnds) {
  QFile f(":/scripts/Marquill.mel");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_GT(bytes.count("\r\n"), 100);
  EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << "every line ends in CR LF";
  for (const char* placeholder : {"{MAIN_MENU_NAME}", "{UTIL_CMD}", "{FRAME_CMD}", "{LAYER_CMD}", "{NODE_CMD}",
                                  "{NODE_TYPE_NAME}", "{FUNC_CREATE_MAIN_MENU}", "{FUNC_DELETE_ALL_NODES}"})
    EXPECT_TRUE(bytes.contains(placeholder)) << placeholder;
}

TEST_F(MenuScriptTest, TheMainMenuHasTheTabledItemsKindsAndCommands) {
  loadMarquill();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  // Built afresh, as the script makes it before the load brings it in line with the state.
  ok("kwMqDeleteMainMenu(); kwMqCreateMainMenu(0)");
  const std::string menu = str("$tmp = $gKwMqMainMenu");
  EXPECT_EQ(menu.rfind("MayaWindow|", 0), 0u) << menu;
  EXPECT_EQ(str("menu -q -label $gKwMqMainMenu"), "MQ2");
  EXPECT_EQ(num("menu -q -tearOff $gKwMqMainMenu"), 1);
  std::vector<std::string> rows;
  walk(menu, 1, rows);
  const std::vector<std::string> expected = {
      "1|item|Draw|kwMarquillUtil -draw",
      "1|item|Transform|kwMarquillUtil -transform",
      "1|divider||",
      "1|submenu|Draw Tool|",
      "2|radio, on|Pencil|kwMarquillUtil -pencilTool",
      "2|radio|Brush|kwMarquillUtil -brushTool",
      "2|radio|Eraser|kwMarquillUtil -eraserTool",
      "2|radio|Text|kwMarquillUtil -textTool",
      "2|radio|Line|kwMarquillUtil -lineTool",
      "2|radio|Arrow|kwMarquillUtil -arrowTool",
      "2|radio|Ellipse|kwMarquillUtil -ellipseTool",
      "2|radio|Rectangle|kwMarquillUtil -rectangleTool",
      "1|divider||",
      "1|submenu|Layer|",
      "2|item|New Layer...|kwMarquillUtil -newLayer",
      "2|item|Layer Properties...|kwMarquillUtil -layerProperties",
      "1|submenu|Frame|",
      "2|item|Insert Frame(s)|kwMarquillFrame -insert",
      "2|item|Duplicate Frame|kwMarquillFrame -duplicate",
      "2|item|Delete Frame(s)|kwMarquillFrame -delete",
      "2|divider||",
      "2|item|Cut Frame(s)|kwMarquillFrame -cut",
      "2|item|Copy Frame(s)|kwMarquillFrame -copy",
      "2|item|Paste Frame(s)|kwMarquillFrame -paste",
      "2|divider||",
      "2|item|Clear Frame(s)|kwMarquillFrame -clear",
      "2|divider||",
      "2|item|Step Forward|kwMarquillFrame -stepForward",
      "2|item|Step Back|kwMarquillFrame -stepBack",
      "1|submenu|Ghosting|",
      "2|check box|Ghost Previous|kwMarquillUtil -e -ghostPrevious -1",
      "2|check box|Ghost Next|kwMarquillUtil -e -ghostNext -1",
      "2|divider||",
      "2|item|Settings...|kwMarquillUtil -ghostingSettings",
      "1|divider||",
      "1|item|Toolbox...|kwMarquillUtil -toolbox",
      "1|item|Tool Options...|kwMarquillUtil -toolOptions",
      "1|item|Layer Manager...|kwMarquillUtil -layerManager",
      "1|item|Retiming Tool...|kwMarquillUtil -retimingTool",
      "1|divider||",
      "1|submenu|Display Timeline Frames|",
      "2|radio, on|Always|kwMarquillUtil -e -timelineFrameDisplay 0",
      "2|radio|Selection/Context Active|kwMarquillUtil -e -timelineFrameDisplay 1",
      "2|radio|Off|kwMarquillUtil -e -timelineFrameDisplay 2",
      "1|divider||",
      "1|submenu|View|",
      "2|item|Marquill View|kwMarquillUtil -fv",
      "2|item|Move layers to Marquill View|kwMarquillUtil -fvm \"\"",
      "1|divider||",
      "1|submenu|Utilities|",
      "2|item|Reset UI|kwMarquillUtil -resetUI",
      "2|item|Export Drawings...|kwMqExportDrawings()",
      "1|submenu|Cleanup|",
      "2|item|Delete Active Layer|kwMqDeleteActiveLayer()",
      "2|item|Delete Active Camera Layers|kwMqDeleteActiveCameraLayers()",
      "2|divider||",
      "2|item|Clear All|kwMqDeleteAllNodes()",
      "1|divider||",
      "1|item|Preferences...|kwMarquillUtil -preferences",
      "1|divider||",
      "1|item|About...|kwMarquillUtil -about",
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(MenuScriptTest, RadioAndCheckItemsFollowTheMenuUpdate) {
  loadMarquill();
  // The load brought the menu in line with the (default) preferences: the brush.
  EXPECT_EQ(menuState(), "01000000 00 100");
  const struct {
    const char* call;
    const char* state;
  } cases[] = {
      {"kwMqUpdateMainMenu(4, 0, 1, 2)", "00001000 01 001"},
      {"kwMqUpdateMainMenu(9, 1, 0, 5)", "00001000 10 001"},  // out of range: only the checks change
      {"kwMqUpdateMainMenu(-1, 0, 0, -1)", "00001000 00 001"},
      {"kwMqUpdateMainMenu(7, 1, 1, 1)", "00000001 11 010"},
      {"kwMqUpdateMainMenu(0, 0, 0, 0)", "10000000 00 100"},
  };
  for (const auto& t : cases) {
    ok(t.call);
    EXPECT_EQ(menuState(), t.state) << t.call;
  }
  // The utility command brings it in line after each change, by whatever path it came.
  ok("kwMarquillUtil -textTool; kwMarquillUtil -e -ghostNext 1; kwMarquillUtil -e -timelineFrameDisplay 1");
  EXPECT_EQ(menuState(), "00010000 01 010");
}

TEST_F(MenuScriptTest, TheLoadTakesTheTitleAndTheToolStateFromThePreferences) {
  mq::Preferences p;
  // A title with quotes and a backslash stays a title; it cannot end the MEL string.
  p.mainMenuName = QStringLiteral("Ink \"Menu\"; print \"leak\\n\"; \\");
  p.activeTool = 6;
  p.ghostPrev = true;
  p.timelineFrameDisplay = 2;
  savePreferences(p);
  loadMarquill();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_EQ(output().find("leak"), std::string::npos) << output();
  EXPECT_EQ(str("menu -q -label $gKwMqMainMenu"), "Ink \"Menu\"; print \"leak\\n\"; \\");
  EXPECT_EQ(menuState(), "00000010 10 001");
}

TEST_F(MenuScriptTest, InTheAnimationMenuSetTheMenuShowsWithTheAnimationMenusOnly) {
  mq::Preferences p;
  p.showMainMenuInAnimationSet = true;
  savePreferences(p);
  ok("setMenuMode renderingMenuSet");
  loadMarquill();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  // Back in the set the user was in, once the host was idle.
  EXPECT_EQ(str("menuSet -q -currentMenuSet"), "renderingMenuSet");
  const std::string menu = str("$tmp = $gKwMqMainMenu");
  ok("setMenuMode animationMenuSet");
  EXPECT_EQ(ok("menuSet -q -menuArray").strings(), std::vector<std::string>{menu});
  ok("uiInput -menuPath \"MQ2|Draw Tool|Line\"");
  EXPECT_EQ(num("kwMarquillUtil -q -timelineFrameDisplay"), 0);
  EXPECT_EQ(menuState(), "00001000 00 100");
  ok("setMenuMode modelingMenuSet");
  EXPECT_FALSE(run("uiInput -menuPath \"MQ2|Draw Tool|Pencil\"").status);
  EXPECT_EQ(menuState(), "00001000 00 100");
}

TEST_F(MenuScriptTest, WithoutTheAnimationSetTheMenuShowsInEverySet) {
  loadMarquill();
  for (const char* set : {"modelingMenuSet", "animationMenuSet", "fxMenuSet"}) {
    ok(std::string("setMenuMode ") + set);
    EXPECT_TRUE(run("uiInput -menuPath \"MQ2|Ghosting|Ghost Next\"").status) << set << sink.transcript();
  }
  EXPECT_EQ(num("kwMarquillUtil -q -ghostNext"), 1);  // toggled three times
  EXPECT_EQ(ok("menuSet -q -menuArray").strings(), std::vector<std::string>{});
}

// The menu driven through the host's scripted input, as a MEL script: items echo their
// command line, undo as their commands do, and open the floating view.
TEST_F(MenuScriptTest, MenuItemsRunTheirCommandsAsTypedLines) {
  loadMarquill();
  sink.clear();
  const mqhost::Session::Exec r =
      session->sourceFile(std::string(MQ_SOURCE_DIR) + "/tests/lifecycle/menu_fixtures/drive_menu.mel", true);
  EXPECT_TRUE(r.status) << sink.transcript();
  EXPECT_EQ(output(), "menu script checks passed\n") << sink.transcript();
  // Echoed as typed lines.
  const std::string t = sink.transcript();
  for (const char* line : {"kwMarquillUtil -eraserTool;", "kwMqDeleteActiveCameraLayers();", "kwMarquillUtil -fv;",
                           "kwMqDeleteAllNodes();"})
    EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
}

TEST_F(MenuScriptTest, TheFloatingViewOpensOnceAndTakesTheCameraLayersAskedFor) {
  loadMarquill();
  ok("kwMarquillNode; kwMarquillLayer -add -n \"Ink\" persp; kwMarquillLayer -add -n \"Notes\" persp");
  ok("kwMqCreateFloatingViewport(\"persp\")");
  EXPECT_EQ(num("window -q -visible kwMqFloatingWindow"), 1);
  EXPECT_EQ(str("window -q -title kwMqFloatingWindow"), "Marquill");
  EXPECT_EQ(ok("window -q -widthHeight kwMqFloatingWindow").ints(), (std::vector<int>{300, 280}));
  EXPECT_EQ(str("modelPanel -q -camera kwMarquillFloatingModelPanel"), "marquillCam");
  EXPECT_EQ(ok("getAttr marquillCam.translate").floats(), (std::vector<double>{0, 1000, 0}));
  EXPECT_EQ(num("kwMarquillLayer -count marquillCam"), 2);
  EXPECT_EQ(num("kwMarquillLayer -count persp"), 0);
  EXPECT_EQ(ok("ls -sl").strings(), std::vector<std::string>{}) << "the selection is as it was";

  // Visible: nothing opens, nothing moves.
  ok("kwMarquillLayer -add -n \"Late\" persp");
  ok("kwMqCreateFloatingViewport(\"persp\")");
  EXPECT_EQ(num("kwMarquillLayer -count persp"), 1);
  // Hidden, it was kept (-retain) and shows again with the same view.
  ok("window -e -visible false kwMqFloatingWindow");
  EXPECT_EQ(num("window -exists kwMqFloatingWindow"), 1);
  ok("kwMqCreateFloatingViewport(\"\")");
  EXPECT_EQ(num("window -q -visible kwMqFloatingWindow"), 1);
  EXPECT_EQ(num("kwMarquillLayer -count persp"), 1);
  std::vector<std::string> panels = ok("getPanel -all").strings();
  EXPECT_EQ(std::count(panels.begin(), panels.end(), "kwMarquillFloatingModelPanel"), 1);
  EXPECT_EQ(ok("ls -type camera").strings().size(), 5u) << "one camera made, once";
}

TEST_F(MenuScriptTest, CleanUpProceduresDeleteWhatTheySay) {
  loadMarquill();
  ok("kwMarquillNode; kwMarquillLayer -add -n \"A\" persp; kwMarquillLayer -add -n \"B\" persp; "
     "kwMarquillLayer -add -n \"C\" top");
  ok("kwMarquillNode -r");  // the active view's camera (persp) is the current one
  ok("kwMqDeleteActiveLayer()");
  EXPECT_EQ(num("kwMarquillLayer -count persp"), 1);
  ok("kwMqDeleteActiveCameraLayers()");
  EXPECT_EQ(num("kwMarquillLayer -count persp"), 0);
  EXPECT_EQ(num("kwMarquillLayer -count top"), 1);
  ok("kwMqDeleteAllNodes()");
  EXPECT_EQ(num("kwMarquillNode -exists"), 0);
  EXPECT_EQ(ok("ls -type kwMarquill").strings(), std::vector<std::string>{});
  EXPECT_EQ(ok("ls -type transform").strings().size(), 4u) << "the node's transform went too";
  ok("undo");
  EXPECT_EQ(num("kwMarquillNode -exists"), 1);
  // Without a node they do nothing, quietly.
  ok("kwMqDeleteAllNodes(); kwMqDeleteActiveLayer(); kwMqDeleteActiveCameraLayers()");
  EXPECT_TRUE(errors().empty()) << sink.transcript();
}

TEST_F(MenuScriptTest, ExportDrawingsAsksForThePathAndExportsTheCurrentCamera) {
  loadMarquill();
  ok("kwMarquillNode -l -c persp; playbackOptions -min 1 -max 3; kwMarquillNode -r");
  const std::string base = prefs->path() + "/out/rough";
  QDir().mkpath(QString::fromStdString(prefs->path() + "/out"));
  auto answer = [&](const std::string& steps) {
    std::string quoted = "\"";
    for (char c : steps) quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return run("uiInput -dialog " + quoted + "\" -menuPath \"MQ2|Utilities|Export Drawings...\"");
  };
  // Cancel: nothing is written.
  answer("uiInput -key Ctrl+A promptDialogText; uiInput -type \"" + base + "\" promptDialogText; uiInput -reject");
  EXPECT_TRUE(QDir(QString::fromStdString(prefs->path() + "/out")).isEmpty());
  // Export: the playback range of the current camera under the path typed.
  answer("uiInput -key Ctrl+A promptDialogText; uiInput -type \"" + base + "\" promptDialogText; uiInput -accept");
  for (int f = 1; f <= 3; ++f)
    EXPECT_TRUE(QFile::exists(QString::fromStdString(base) + QStringLiteral(".%1.png").arg(f, 4, 10, QLatin1Char('0'))))
        << f << sink.transcript();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  // Without a node there is nothing to export and nothing is asked.
  ok("kwMqDeleteAllNodes()");
  ok("kwMqExportDrawings()");
}

TEST_F(MenuScriptTest, UnloadDeletesTheMenuAndAReloadBuildsOneAgain) {
  loadMarquill();
  const std::string first = str("$tmp = $gKwMqMainMenu");
  ASSERT_TRUE(run("unloadPlugin marquill2").status) << sink.transcript();
  EXPECT_EQ(num("menu -exists \"" + first + "\""), 0);
  EXPECT_EQ(num("exists kwMqCreateMainMenu"), 1) << "the procedures stay defined";
  loadMarquill();
  EXPECT_EQ(ok("uiQuery -items MayaWindow|mainMenuBar").strings(), (std::vector<std::string>{"File", "Edit", "Windows", "MQ2"}));
  EXPECT_TRUE(errors().empty()) << sink.transcript();
}

TEST_F(MenuScriptTest, AMenuThatCannotBeMadeIsReportedAndTheLoadGoesOn) {
  ok("$gMainWindow = \"NoSuchWindow\"");
  loadMarquill();
  EXPECT_TRUE(hasError("Failed to create main menu")) << sink.transcript();
  EXPECT_TRUE(hasError("Failed to update main menu")) << sink.transcript();
  EXPECT_EQ(num("pluginInfo -q -loaded marquill2"), 1);
  EXPECT_EQ(num("kwMarquillUtil -q -timelineFrameDisplay"), 0);
}

TEST_F(MenuScriptTest, AMissingScriptIsReportedAndNoMenuIsMade) {
  qCleanupResources_marquill2();
  loadMarquill();
  qInitResources_marquill2();
  EXPECT_TRUE(hasError("Failed to source scripts")) << sink.transcript();
  EXPECT_FALSE(hasError("Failed to create main menu"));
  EXPECT_EQ(num("exists kwMqCreateMainMenu"), 0);
  EXPECT_EQ(num("pluginInfo -q -loaded marquill2"), 1);
  sink.clear();
  ASSERT_TRUE(run("unloadPlugin marquill2").status);
  EXPECT_TRUE(errors().empty()) << sink.transcript();
}

// A load that fails after the menu was made takes the menu back too, so the next load
// does not add a second one.
TEST_F(MenuScriptTest, AFailedLoadDeletesTheMenuItMade) {
  ok("optionVar -sv mqProbeData kwLayerData");
  ok("optionVar -iv mqProbeDataId 28673");
  ASSERT_TRUE(run(std::string("loadPlugin \"") + MQ_TEST_PLUGIN_DIR + "/name_probe.so\"").status) << sink.transcript();
  EXPECT_FALSE(run(std::string("loadPlugin \"") + MQ_PLUGIN_DIR + "/marquill2.so\"").status);
  const std::string menu = str("$tmp = $gKwMqMainMenu");
  EXPECT_FALSE(menu.empty());
  EXPECT_EQ(num("menu -exists \"" + menu + "\""), 0);
  EXPECT_EQ(ok("uiQuery -items MayaWindow|mainMenuBar").strings(), (std::vector<std::string>{"File", "Edit", "Windows"}));
}

class MenuScriptBatchTest : public mqtest::HostTest {};

TEST_F(MenuScriptBatchTest, BatchLoadSourcesTheScriptButBuildsNoMenu) {
  loadMarquill();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_EQ(ok("exists kwMqCreateMainMenu").asInt(), 1);
  EXPECT_EQ(ok("$tmp = $gKwMqMainMenu").asString(), "");
  ASSERT_TRUE(run("unloadPlugin marquill2").status) << sink.transcript();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
}

}  // namespace
