// The host's MEL user-interface commands on real widgets: menus and their items, radio
// collections, menu sets, windows, pane layouts with new model panels, colour slider
// groups, default parents and deletion, with the host's refusals.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QSlider>
#include <QWidget>

#include <string>
#include <vector>

#include <maya/MQtUtil.h>

#include "support/host_fixture.h"
#include "ui/ui.h"
#include "ui/ui_support.h"
#include "ui/view.h"

namespace {

using Strings = std::vector<std::string>;

class MelUiTest : public mqtest::UiHostTest {
 protected:
  std::string str(const std::string& mel) { return ok(mel).asString(); }
  int num(const std::string& mel) { return ok(mel).asInt(); }
  Strings list(const std::string& mel) { return ok(mel).strings(); }
  std::string failure(const std::string& mel) {
    sink.clear();
    EXPECT_FALSE(run(mel).status) << mel;
    const std::vector<std::string> e = errors();
    return e.empty() ? std::string() : e.back();
  }
};

TEST_F(MelUiTest, MenusAndItemsAreMadeEditedQueriedAndDeleted) {
  const std::string m = str("menu -p MayaWindow -label \"Tools\" -tearOff true toolsMenu");
  EXPECT_EQ(m, "MayaWindow|toolsMenu");
  EXPECT_EQ(str("menuItem -label \"Run\" -command \"print \\\"ran\\\\n\\\"\" runItem"), "MayaWindow|toolsMenu|runItem");
  const std::string divider = str("menuItem -divider true");
  const std::string dividerName = divider.substr(divider.rfind('|') + 1);
  EXPECT_EQ(divider, m + "|" + dividerName);
  EXPECT_EQ(str("menuItem -subMenu true -label \"Mode\" -tearOff true modeMenu"), "MayaWindow|toolsMenu|modeMenu");
  ok("radioMenuItemCollection");
  ok("menuItem -label \"Fast\" -radioButton true fast; menuItem -label \"Slow\" -radioButton false slow");
  EXPECT_EQ(str("setParent -menu .."), m);
  ok("menuItem -label \"Snap\" -checkBox false snap");

  EXPECT_EQ(list("menu -q -itemArray toolsMenu"), (Strings{"runItem", dividerName, "modeMenu", "snap"}));
  EXPECT_EQ(list("menu -q -itemArray modeMenu"), (Strings{"fast", "slow"}));
  EXPECT_EQ(num("menu -q -numberOfItems modeMenu"), 2);
  EXPECT_EQ(str("menuItem -q -label runItem"), "Run");
  EXPECT_EQ(str("menuItem -q -command runItem"), "print \"ran\\n\"");
  EXPECT_EQ(num("menuItem -q -divider " + divider), 1);
  EXPECT_EQ(num("menuItem -q -subMenu modeMenu") + num("menuItem -q -tearOff modeMenu"), 2);
  EXPECT_EQ(num("menuItem -q -isRadioButton fast") + num("menuItem -q -isCheckBox snap"), 2);
  EXPECT_EQ(num("menuItem -q -isRadioButton snap") + num("menuItem -q -isCheckBox fast"), 0);

  // Radio items of one collection exclude each other; a check box toggles on its own.
  ok("menuItem -e -radioButton true slow");
  EXPECT_EQ(num("menuItem -q -radioButton fast"), 0);
  EXPECT_EQ(num("menuItem -q -radioButton MayaWindow|toolsMenu|modeMenu|slow"), 1);
  ok("menuItem -e -checkBox true snap");
  EXPECT_EQ(num("menuItem -q -checkBox snap"), 1);
  ok("menuItem -e -label \"Run Now\" -enable false runItem");
  EXPECT_EQ(num("menuItem -q -enable runItem"), 0);
  ok("menu -e -label \"Utilities\" toolsMenu");
  EXPECT_EQ(str("menu -q -label toolsMenu"), "Utilities");

  // The API finds the same objects.
  QAction* run = MQtUtil::findMenuItem("toolsMenu|runItem");
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->text().toStdString(), "Run Now");
  EXPECT_FALSE(run->isEnabled());
  EXPECT_EQ(std::string(MQtUtil::fullName(run).asChar()), "MayaWindow|toolsMenu|runItem");
  QAction* mode = MQtUtil::findMenuItem("modeMenu");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->text().toStdString(), "Mode");
  EXPECT_EQ(MQtUtil::findMenuItem("toolsMenu"), nullptr) << "a menu bar's menu is no item";

  ok("deleteUI -menuItem slow");
  EXPECT_EQ(num("menuItem -exists slow") + num("menuItem -exists fast"), 1);
  ok("menu -e -deleteAllItems toolsMenu");
  EXPECT_EQ(list("menu -q -itemArray toolsMenu"), Strings{});
  EXPECT_EQ(num("menuItem -exists fast"), 0) << "the submenu's items went with it";
  ok("deleteUI -menu toolsMenu");
  EXPECT_EQ(num("menu -exists toolsMenu"), 0);
  EXPECT_EQ(list("uiQuery -items MayaWindow|mainMenuBar"), (Strings{"File", "Edit", "Windows"}));
}

TEST_F(MelUiTest, AChosenItemRunsItsCommandAsATypedLine) {
  ok("menu -p MayaWindow -label \"Make\"; menuItem -label \"Group\" -command \"createNode transform -n fromMenu\"");
  ok("menuItem -label \"Toggle\" -checkBox false -command \"print (`menuItem -q -cb toggleItem` + \\\"\\\\n\\\")\" "
     "toggleItem");
  sink.clear();
  ok("uiInput -menuPath \"Make|Group\"");
  EXPECT_EQ(num("objExists fromMenu"), 1);
  EXPECT_NE(sink.transcript().find("createNode transform -n fromMenu;"), std::string::npos) << sink.transcript();
  ok("undo");
  EXPECT_EQ(num("objExists fromMenu"), 0) << "undoable as its command is";
  sink.clear();
  ok("uiInput -menuPath \"Make|Toggle\"");
  EXPECT_EQ(output(), "1\n") << "a check box toggles before its command runs";
  // The host's own menus work the same way.
  ok("createNode transform -n doomed");
  ok("uiInput -menuPath \"Edit|Undo\"");
  EXPECT_EQ(num("objExists doomed"), 0);
}

TEST_F(MelUiTest, MenuSetsDecideWhichMenusTheMainWindowShows) {
  EXPECT_EQ(str("menuSet -q -currentMenuSet"), "modelingMenuSet");
  ok("menu -p MayaWindow -label \"Always\" always; menu -p MayaWindow -label \"Anim\" anim");
  EXPECT_EQ(str("setMenuMode animationMenuSet"), "modelingMenuSet");
  ok("menuSet -addMenu anim");
  EXPECT_EQ(list("menuSet -q -menuArray"), Strings{"MayaWindow|anim"});
  EXPECT_EQ(list("uiQuery -items MayaWindow|mainMenuBar"), (Strings{"File", "Edit", "Windows", "Always", "Anim"}));
  EXPECT_EQ(str("setMenuMode modelingMenuSet"), "animationMenuSet");
  EXPECT_EQ(list("uiQuery -items MayaWindow|mainMenuBar"), (Strings{"File", "Edit", "Windows", "Always"}));
  EXPECT_EQ(list("menuSet -q -menuArray"), Strings{});
  EXPECT_EQ(num("menuSet -exists riggingMenuSet"), 1);
  EXPECT_EQ(list("menuSet -q -allMenuSets").size(), 5u);
}

TEST_F(MelUiTest, RefusalsNameTheProblemAndChangeNothing) {
  ok("menu -p MayaWindow keep; menuItem keepItem; window -retain win1; paneLayout pane1");
  const struct {
    const char* mel;
    const char* error;
  } cases[] = {
      {"menu -p nowhere", "menu: Object 'nowhere' not found."},
      {"menu -p MayaWindow keep", "menu: Object's name 'keep' is not unique."},
      {"menu -p win1", "menu: the window 'win1' has no menu bar"},
      {"menuItem -p nowhere", "menuItem: Object 'nowhere' not found."},
      {"menuItem -e -label x nowhere", "menuItem: Object 'nowhere' not found."},
      {"menuItem -q -radioButton keepItem", "menuItem: 'keepItem' is not a radio button item"},
      {"menuItem -p keep keepItem", "menuItem: Object's name 'keepItem' is not unique."},
      {"menuItem -p keep \"two words\"", "is not a valid name"},
      {"radioMenuItemCollection -p nowhere", "radioMenuItemCollection: Object 'nowhere' not found."},
      {"window win1", "window: Object's name 'win1' is not unique."},
      {"window -q -title nowhere", "window: Object 'nowhere' not found."},
      {"window -wh 0 5 tiny", "window: -widthHeight must be between 1 and 16384"},
      {"showWindow nowhere", "showWindow: Object 'nowhere' not found."},
      {"paneLayout -p nowhere", "paneLayout: Object 'nowhere' not found."},
      {"paneLayout -configuration ninefold", "paneLayout: unknown configuration 'ninefold'"},
      {"colorSliderGrp -q -rgb nowhere", "colorSliderGrp: Object 'nowhere' not found."},
      {"setParent nowhere", "setParent: Object 'nowhere' not found."},
      {"setParent -menu nowhere", "setParent: Object 'nowhere' not found."},
      {"deleteUI keep nowhere", "deleteUI: Object 'nowhere' not found."},
      {"deleteUI -window keep", "deleteUI: Object 'keep' not found."},
      {"deleteUI MayaWindow", "deleteUI: 'MayaWindow' belongs to the host and cannot be deleted"},
      {"setMenuMode nowhereMenuSet", "setMenuMode: Object 'nowhereMenuSet' not found."},
      {"menuSet -addMenu keepItem", "menuSet: 'keepItem' is not a menu of the main window"},
      {"modelPanel -p nowhere", "modelPanel: Object 'nowhere' not found."},
  };
  for (const auto& t : cases) {
    const std::string e = failure(t.mel);
    EXPECT_NE(e.find(t.error), std::string::npos) << t.mel << " gave: " << e;
  }
  EXPECT_EQ(num("menu -exists keep") + num("menuItem -exists keepItem") + num("window -exists win1"), 3);
  EXPECT_EQ(str("menuSet -q -currentMenuSet"), "modelingMenuSet");
}

TEST_F(MelUiTest, WindowsHoldLayoutsAndNewViewsAndGoWhenClosedUnlessRetained) {
  EXPECT_EQ(str("window -retain -title \"Floating\" -widthHeight 320 240 floatWin"), "floatWin");
  EXPECT_EQ(num("window -q -visible floatWin"), 0) << "made hidden";
  EXPECT_EQ(str("paneLayout -configuration vertical2 twoPanes"), "floatWin|twoPanes");
  EXPECT_EQ(str("modelPanel -camera top leftView"), "floatWin|twoPanes|leftView");
  EXPECT_EQ(str("modelPanel -label \"Right\" rightView"), "floatWin|twoPanes|rightView");
  EXPECT_EQ(str("setParent .."), "floatWin");
  EXPECT_EQ(str("setParent -q"), "floatWin");
  ok("showWindow");
  EXPECT_EQ(num("window -q -visible floatWin"), 1);
  EXPECT_EQ(ok("window -q -widthHeight floatWin").ints(), (std::vector<int>{320, 240}));
  EXPECT_EQ(list("paneLayout -q -childArray twoPanes"), (Strings{"leftView", "rightView"}));
  EXPECT_EQ(str("modelPanel -q -camera leftView") + " " + str("modelPanel -q -camera rightView"), "top persp");
  Strings panels = list("getPanel -all");
  EXPECT_EQ(panels.size(), 6u);

  // The new views are drawn as the four are: side by side, each what the start-up panel
  // on the same camera draws at its size (the left one looks through top, as modelPanel1).
  QWidget* left = MQtUtil::findControl("floatWin|twoPanes|leftView");
  QWidget* right = MQtUtil::findControl("rightView");
  ASSERT_TRUE(left && right);
  EXPECT_LT(left->geometry().right(), right->geometry().left());
  const std::string file = prefs->path() + "/left.png";
  ok("uiGrab leftView \"" + file + "\"");
  const QImage shot = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  const QImage topAtThatSize = session->ui()->findPanel("modelPanel1")->renderAt(shot.width(), shot.height(), true)
                                   .convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(shot == topAtThatSize) << mqtest::keepImage(shot, "actual") << " " << mqtest::keepImage(topAtThatSize, "expected");

  // Closed, a retained window is only hidden; made without -retain it is gone, views and all.
  ok("uiInput -close floatWin");
  EXPECT_EQ(num("window -exists floatWin") * 10 + num("window -q -visible floatWin"), 10);
  ok("showWindow floatWin");
  ok("window plainWin; paneLayout; modelPanel plainView; showWindow plainWin");
  EXPECT_EQ(list("getPanel -all").size(), 7u);
  ok("uiInput -close plainWin");
  EXPECT_EQ(num("window -exists plainWin"), 0);
  EXPECT_EQ(num("modelPanel -exists plainView"), 0);
  ok("deleteUI -window floatWin");
  EXPECT_EQ(list("getPanel -all"), (Strings{"modelPanel1", "modelPanel2", "modelPanel3", "modelPanel4"}));
  EXPECT_EQ(MQtUtil::findControl("leftView"), nullptr);
  EXPECT_EQ(str("getPanel -withFocus"), "modelPanel4");
}

TEST_F(MelUiTest, AColourSliderGroupKeepsItsColourAndRunsItsChangeCommand) {
  ok("window -retain colourWin; global int $gChanged = 0;");
  EXPECT_EQ(str("colorSliderGrp -label \"Tint\" -rgb 0.5 0.25 1.0 -cw3 0 30 60 "
                "-changeCommand \"$gChanged++\" tint"),
            "colourWin|tint");
  ok("showWindow colourWin");
  EXPECT_EQ(ok("colorSliderGrp -q -rgbValue tint").floats(), (std::vector<double>{0.5, 0.25, 1.0}));
  EXPECT_EQ(str("colorSliderGrp -q -label tint"), "Tint");
  EXPECT_EQ(list("uiQuery -children tint"), (Strings{"port", "slider"}));
  QWidget* group = MQtUtil::findControl("tint");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->findChild<QWidget*>("port")->width(), 30);
  EXPECT_EQ(group->findChild<QWidget*>("slider")->width(), 60);

  ok("colorSliderGrp -e -rgb 0.2 0.4 0.8 tint");
  EXPECT_EQ(num("$tmp = $gChanged"), 0) << "an edit runs no command";
  // Darker by the slider's keys: the same hue, and the command runs.
  ok("uiInput -key PageDown tint|slider");
  const std::vector<double> darker = ok("colorSliderGrp -q -rgb tint").floats();
  ASSERT_EQ(darker.size(), 3u);
  EXPECT_LT(darker[2], 0.8);
  EXPECT_NEAR(darker[0] / darker[2], 0.25, 1e-9);
  EXPECT_EQ(num("$tmp = $gChanged"), 1);
  // The swatch opens the colour editor; what is chosen there is the new colour.
  ok("uiInput -dialog \"uiInput -key \\\"Ctrl+A\\\" colorEditorHex; uiInput -type \\\"#ff8000\\\" colorEditorHex; "
     "uiInput -accept\" -click tint|port");
  const std::vector<double> chosen = ok("colorSliderGrp -q -rgb tint").floats();
  ASSERT_EQ(chosen.size(), 3u);
  EXPECT_NEAR(chosen[0], 1.0, 1e-9);
  EXPECT_NEAR(chosen[1], 128 / 255.0, 1e-9);
  EXPECT_NEAR(chosen[2], 0.0, 1e-9);
  EXPECT_EQ(num("$tmp = $gChanged"), 2);
  // Cancelled, nothing changes.
  ok("uiInput -dialog \"uiInput -reject\" -click tint|port");
  EXPECT_EQ(ok("colorSliderGrp -q -rgb tint").floats(), chosen);
  EXPECT_EQ(num("$tmp = $gChanged"), 2);

  // Made with no window as the default parent, it waits in the main window's holder,
  // and is still found by its path after a plug-in moved its widget.
  ok("setParent MainHolderLayout");
  EXPECT_EQ(str("colorSliderGrp loose"), "MayaWindow|MainHolderLayout|loose");
  QWidget* loose = MQtUtil::findControl("loose");
  ASSERT_NE(loose, nullptr);
  QWidget panel;
  loose->setParent(&panel);
  EXPECT_EQ(MQtUtil::findControl("MayaWindow|MainHolderLayout|loose"), loose);
  EXPECT_EQ(std::string(MQtUtil::fullName(loose).asChar()), "MayaWindow|MainHolderLayout|loose");
}

class MelUiBatchTest : public mqtest::HostTest {};

TEST_F(MelUiBatchTest, BatchModeHasNoMenusOrWindows) {
  for (const char* mel : {"menu -p MayaWindow", "window w", "colorSliderGrp c", "setMenuMode animationMenuSet"}) {
    sink.clear();
    EXPECT_FALSE(run(mel).status) << mel;
    ASSERT_FALSE(errors().empty()) << mel;
    EXPECT_NE(errors().back().find("there is no user interface in batch mode"), std::string::npos) << errors().back();
  }
}

}  // namespace
