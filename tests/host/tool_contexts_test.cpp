// Tool contexts through a test plug-in whose contexts report every call: making them with
// their context commands, switching tools, their flags, refused registrations, unloading,
// and the views' dispatch reaching the current tool.
#include <memory>

#include <maya/MUIDrawManager.h>

#include "core/tool_contexts.h"
#include "support/host_fixture.h"
#include "ui/vp2.h"

namespace {

using V = std::vector<std::string>;
using mqhost::EventAccess;
const std::string kProbe = std::string(MQ_TEST_PLUGIN_DIR) + "/tool_probe.so";

class ToolContextsTest : public mqtest::HostTest {
 protected:
  void load() {
    ASSERT_TRUE(run("loadPlugin \"" + kProbe + "\"").status) << sink.transcript();
    sink.clear();
  }
  mqhost::ToolContexts& tools() { return session->tools(); }
  // What the contexts said since the last call.
  V said() {
    V out = infos();
    sink.clear();
    return out;
  }
};

TEST_F(ToolContextsTest, TheDefaultToolExistsFromStartUp) {
  EXPECT_EQ(ok("currentCtx").asString(), "selectSuperContext");
  EXPECT_EQ(ok("contextInfo -exists selectSuperContext").asInt(), 1);
  EXPECT_EQ(ok("contextInfo -c selectSuperContext").asString(), "selectSuperContext");
  ok("setToolTo selectSuperContext");
  EXPECT_EQ(ok("currentCtx").asString(), "selectSuperContext");
  EXPECT_TRUE(errors().empty()) << sink.transcript();
}

TEST_F(ToolContextsTest, AContextCommandMakesNumberedOrNamedContexts) {
  load();
  EXPECT_EQ(ok("probeCtx").asString(), "probeCtx1");
  EXPECT_EQ(ok("probeCtx").asString(), "probeCtx2");
  EXPECT_EQ(ok("probeCtx myTool").asString(), "myTool");
  EXPECT_EQ(ok("probePlainCtx").asString(), "probePlainCtx1");
  EXPECT_EQ(said(), (V{"ctx 1 made", "ctx 2 made", "ctx 3 made"}));
  // A context made under the next number's name is skipped over.
  EXPECT_EQ(ok("probeCtx probeCtx3; probeCtx").asString(), "probeCtx4");

  EXPECT_EQ(ok("contextInfo -ex probeCtx1").asInt(), 1);
  EXPECT_EQ(ok("contextInfo -ex myTool").asInt(), 1);
  EXPECT_EQ(ok("contextInfo -ex probeCtx9").asInt(), 0);
  EXPECT_EQ(ok("contextInfo -c myTool").asString(), "probe");
  EXPECT_EQ(ok("contextInfo -c probePlainCtx1").asString(), "probePlainCtx");  // no class of its own
  EXPECT_EQ(ok("contextInfo -t probeCtx1").asString(), "Probe Tool");
  EXPECT_EQ(ok("contextInfo -i1 probeCtx1").asString(), "probe_01.png");
  EXPECT_EQ(ok("contextInfo -i2 probeCtx1").asString(), "");
  EXPECT_EQ(tools().names(),
            (V{"selectSuperContext", "probeCtx1", "probeCtx2", "myTool", "probePlainCtx1", "probeCtx3", "probeCtx4"}));
  EXPECT_TRUE(errors().empty()) << sink.transcript();
}

struct BadLine {
  const char* name;
  std::string mel;
  std::string error;
};
void PrintTo(const BadLine& b, std::ostream* os) { *os << b.name; }

class RefusedContextLines : public ToolContextsTest, public ::testing::WithParamInterface<BadLine> {};

// Each refusal says why in one error and changes nothing: no context made or destroyed,
// no flag value changed, the same tool current.
TEST_P(RefusedContextLines, AreReportedAndChangeNothing) {
  load();
  ok("probeCtx -size 9 -label \"kept\" held; setToolTo held");
  sink.clear();
  const V before = tools().names();
  EXPECT_FALSE(run(GetParam().mel).status);
  EXPECT_EQ(errors(), V{GetParam().error}) << sink.transcript();
  EXPECT_EQ(infos(), V{}) << "no context was made, destroyed or switched";
  EXPECT_EQ(tools().names(), before);
  EXPECT_EQ(ok("currentCtx").asString(), "held");
  EXPECT_EQ(ok("probeCtx -q -size held").asInt(), 9);
  EXPECT_EQ(ok("probeCtx -q -label held").asString(), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedContextLines,
    ::testing::Values(
        BadLine{"name_taken", "probeCtx held", "line 1: Context \"held\" already exists."},
        BadLine{"hostile_name", "probeCtx \"a; quit -f\"", "line 1: Invalid context name \"a; quit -f\""},
        BadLine{"name_starting_with_a_digit", "probeCtx 1st", "line 1: Invalid context name \"1st\""},
        BadLine{"edit_without_a_name", "probeCtx -e -size 3", "line 1: probeCtx: -e and -q need the name of a context"},
        BadLine{"edit_of_a_missing_context", "probeCtx -e -size 3 nothere", "line 1: Context \"nothere\" does not exist."},
        BadLine{"edit_through_another_command", "probePlainCtx -e held",
                "line 1: Context \"held\" was not made by probePlainCtx."},
        BadLine{"unknown_flag", "probeCtx -e -bogus 1 held", "line 1: Invalid flag: -bogus"},
        BadLine{"wrong_argument_type", "probeCtx -e -size big held",
                "line 1: Invalid argument for flag -size: 'big' is not an int"},
        BadLine{"failed_edit", "probeCtx -e -size 7 -fail held", "probeCtx: asked to fail"},
        BadLine{"query_of_nothing", "probeCtx -q held", "line 1: probeCtx: Unexpected Internal Failure"},
        BadLine{"two_names", "probeCtx one two", "line 1: Too many objects or values."},
        BadLine{"switch_to_a_missing_context", "setToolTo nothere", "line 1: Context \"nothere\" does not exist."},
        BadLine{"info_on_a_missing_context", "contextInfo -c nothere", "line 1: Context \"nothere\" does not exist."},
        BadLine{"info_without_a_question", "contextInfo held",
                "line 1: contextInfo: one of -exists, -class, -title, -image1, -image2, -image3 is needed"}),
    [](const ::testing::TestParamInfo<BadLine>& i) { return std::string(i.param.name); });

TEST_F(ToolContextsTest, CreateFlagsGoThroughDoEditFlagsAndAFailedCreateMakesNothing) {
  load();
  EXPECT_EQ(ok("probeCtx -size 5 -lb \"big one\" sized").asString(), "sized");
  EXPECT_EQ(ok("probeCtx -q -sz sized").asInt(), 5);
  EXPECT_EQ(ok("probeCtx -q -label sized").asString(), "big one");
  ok("probeCtx -e -size 9 sized");
  EXPECT_EQ(ok("probeCtx -query -size sized").asInt(), 9);
  sink.clear();
  EXPECT_FALSE(run("probeCtx -fail failing").status);
  EXPECT_EQ(errors(), V{"probeCtx: asked to fail"});
  EXPECT_EQ(infos(), (V{"ctx 2 made", "ctx 2 destroyed"}));
  EXPECT_EQ(ok("contextInfo -ex failing").asInt(), 0);
}

TEST_F(ToolContextsTest, SetToolToCleansUpTheOldToolBeforeSettingUpTheNew) {
  load();
  ok("probeCtx; probeCtx");
  sink.clear();
  ok("setToolTo probeCtx1");
  EXPECT_EQ(said(), V{"ctx 1 toolOnSetup 0 0 none plain"});
  ok("setToolTo probeCtx2");
  EXPECT_EQ(said(), (V{"ctx 1 toolOffCleanup", "ctx 2 toolOnSetup 0 0 none plain"}));
  EXPECT_EQ(ok("currentCtx").asString(), "probeCtx2");
  ok("setToolTo probeCtx2");  // again: off and on, as the host does
  EXPECT_EQ(said(), (V{"ctx 2 toolOffCleanup", "ctx 2 toolOnSetup 0 0 none plain"}));
  ok("setToolTo selectSuperContext");
  EXPECT_EQ(said(), V{"ctx 2 toolOffCleanup"});

  // What the tool shows, for the views.
  const MPxContext::Data& shown = mqhost::ContextAccess::data(*tools().find("probeCtx2"));
  EXPECT_EQ(shown.help, "Probe help");
  EXPECT_EQ(shown.title, "Probe Tool");
  EXPECT_EQ(mqhost::CursorAccess::shape(shown.cursor), mqhost::CursorAccess::kCrossHair);
  EXPECT_TRUE(shown.cursor == MCursor::crossHairCursor);
}

TEST_F(ToolContextsTest, DispatchReachesTheCurrentToolWithTheEventsPositionButtonAndModifiers) {
  load();
  ok("probeCtx; probePlainCtx");
  // The default tool takes events and does nothing with them.
  MEvent ignored = EventAccess::make(1, 2);
  EXPECT_TRUE(tools().press(ignored));
  ok("setToolTo probeCtx1");
  sink.clear();

  MEvent press = EventAccess::make(10, 20, MEvent::kLeftMouse, MEvent::shiftKey);
  MEvent drag = EventAccess::make(30, 40, MEvent::kMiddleMouse, MEvent::controlKey);
  MEvent release = EventAccess::make(-5, 300, MEvent::kLeftMouse, MEvent::shiftKey | MEvent::controlKey);
  MEvent enter = EventAccess::none();
  enter.setPosition(7, 8);
  EXPECT_TRUE(tools().enterRegion(enter));
  EXPECT_TRUE(tools().press(press));
  EXPECT_TRUE(tools().drag(drag));
  EXPECT_TRUE(tools().release(release));
  tools().completeAction();
  tools().deleteAction();
  tools().abortAction();
  EXPECT_EQ(said(), (V{"ctx 1 enterRegion 7 8 none plain", "ctx 1 press legacy 10 20 left shift",
                       "ctx 1 drag legacy 30 40 middle ctrl", "ctx 1 release legacy -5 300 left shift ctrl",
                       "ctx 1 completeAction", "ctx 1 deleteAction", "ctx 1 abortAction"}));

  ok("setToolTo probePlainCtx1");
  sink.clear();
  EXPECT_TRUE(tools().press(press));
  EXPECT_EQ(said(), V{"plain press legacy 10 20 left shift"});
}

TEST_F(ToolContextsTest, Viewport20EventsCarryTheViewsDrawManagerAndFallBackToTheLegacyHandlers) {
  using mqhost::ui::Vp2Access;
  load();
  ok("probeCtx; probePlainCtx; setToolTo probeCtx1");
  sink.clear();
  const mqhost::ui::ViewFrame view;
  const mqhost::ui::FrameContext frame(view);
  std::unique_ptr<MHWRender::MUIDrawManager, void (*)(MHWRender::MUIDrawManager*)> manager(
      Vp2Access::newManager(), &Vp2Access::deleteManager);

  MEvent press = EventAccess::make(10, 20, MEvent::kMiddleMouse);
  MEvent drag = EventAccess::make(11, 22, MEvent::kMiddleMouse, MEvent::shiftKey);
  EXPECT_TRUE(tools().press(press, *manager, frame));
  EXPECT_TRUE(tools().drag(drag, *manager, frame));
  EXPECT_TRUE(tools().release(drag, *manager, frame));
  EXPECT_EQ(said(), (V{"ctx 1 press vp2 10 20 middle plain", "ctx 1 drag vp2 11 22 middle shift",
                       "ctx 1 release vp2 11 22 middle shift"}));
  ASSERT_EQ(Vp2Access::list(*manager).size(), 1u);  // the circle the press drew, in this view's manager
  EXPECT_EQ(Vp2Access::list(*manager)[0].kind, mqhost::ui::Drawable::Circle);

  // A context with legacy handlers only gets the event all the same.
  ok("setToolTo probePlainCtx1");
  sink.clear();
  EXPECT_TRUE(tools().press(press, *manager, frame));
  EXPECT_EQ(said(), V{"plain press legacy 10 20 middle plain"});
}

TEST_F(ToolContextsTest, UnloadSwitchesTheToolBackFirstThenDeletesTheContexts) {
  load();
  ok("probeCtx; probeCtx; probePlainCtx; setToolTo probeCtx2");
  sink.clear();
  ok("unloadPlugin tool_probe");
  EXPECT_EQ(said(), (V{"ctx 2 toolOffCleanup", "uninitialize", "ctx 1 destroyed", "ctx 2 destroyed"}));
  EXPECT_TRUE(warnings().empty()) << sink.transcript();
  EXPECT_EQ(ok("currentCtx").asString(), "selectSuperContext");
  EXPECT_EQ(tools().names(), V{"selectSuperContext"});
  EXPECT_EQ(ok("exists probeCtx").asInt(), 0);
  MEvent press = EventAccess::make(1, 1);
  EXPECT_TRUE(tools().press(press));  // reaches the default tool, not unloaded code

  // Loaded again, the names are free again.
  load();
  EXPECT_EQ(ok("probeCtx").asString(), "probeCtx1");
}

TEST_F(ToolContextsTest, ContextsAndContextCommandsAPlugInLeavesAreRemovedWithWarnings) {
  ok("optionVar -iv probeKeepCtx 1");
  load();
  ok("probeCtx; setToolTo probeCtx1");
  sink.clear();
  ok("unloadPlugin tool_probe");
  EXPECT_EQ(infos(), (V{"ctx 1 toolOffCleanup", "uninitialize", "ctx 1 destroyed"}));
  EXPECT_EQ(warnings(), (V{"Plug-in \"tool_probe\" left context \"probeCtx1\"; deleted",
                           "Plug-in \"tool_probe\" left command \"probeCtx\" registered; removed"}));
  EXPECT_EQ(tools().names(), V{"selectSuperContext"});
  sink.clear();
  EXPECT_FALSE(run("probeCtx").status);  // would call into unmapped code if it were still there
  EXPECT_EQ(errors(), V{"line 1: Cannot find procedure \"probeCtx\"."});
}

TEST_F(ToolContextsTest, AFailedLoadTakesBackItsContextsAndContextCommands) {
  ok("optionVar -iv probeFailInit 1");
  sink.clear();
  EXPECT_FALSE(run("loadPlugin \"" + kProbe + "\"").status);
  EXPECT_EQ(infos(), (V{"ctx 1 made", "ctx 1 toolOnSetup 0 0 none plain", "ctx 1 toolOffCleanup", "ctx 1 destroyed"}));
  EXPECT_EQ(errors(), V{"line 1: initializePlugin function failed (tool_probe)"});
  EXPECT_EQ(ok("currentCtx").asString(), "selectSuperContext");
  EXPECT_EQ(tools().names(), V{"selectSuperContext"});
  EXPECT_EQ(ok("exists probeCtx").asInt(), 0);
  ok("optionVar -iv probeFailInit 0");
  load();
  EXPECT_EQ(ok("probeCtx").asString(), "probeCtx1");
}

// The running context is deleted only once its call has returned (under the address
// sanitizer a use after free would stop the test).
TEST_F(ToolContextsTest, AContextDeletedFromItsOwnHandlerLivesUntilTheHandlerReturns) {
  ok("optionVar -iv probeDropOnAbort 1");
  load();
  ok("probeCtx; setToolTo probeCtx1");
  sink.clear();
  tools().abortAction();
  EXPECT_EQ(said(), (V{"ctx 1 abortAction", "ctx 1 toolOffCleanup", "ctx 1 deregistered: ok", "ctx 1 destroyed"}));
  EXPECT_EQ(ok("currentCtx").asString(), "selectSuperContext");
  EXPECT_EQ(ok("contextInfo -ex probeCtx1").asInt(), 0);
  EXPECT_EQ(ok("exists probeCtx").asInt(), 0);
}

TEST_F(ToolContextsTest, RegistrationsThatClashAreRefused) {
  ok("optionVar -iv probeClash 1");
  sink.clear();
  ASSERT_TRUE(run("loadPlugin \"" + kProbe + "\"").status) << sink.transcript();
  EXPECT_EQ(infos(), (V{"again: Unexpected Internal Failure", "builtin: Unexpected Internal Failure",
                        "as command: Unexpected Internal Failure", "tool command: Not Implemented",
                        "deregister as command: Unexpected Internal Failure"}));
  EXPECT_EQ(errors(), (V{"Command \"probeCtx\" is already registered", "Command \"currentTime\" is already registered",
                         "Command \"probeCtx\" is already registered",
                         "Tool command \"probeTool\" of \"probeToolCtx\": this host has no tool commands"}));
  // What was there before the refusals still works.
  EXPECT_EQ(ok("probeCtx").asString(), "probeCtx1");
  EXPECT_EQ(ok("currentTime -q").asFloat(), 1.0);
  EXPECT_EQ(ok("exists probeToolCtx").asInt(), 0);
}

TEST(MCursorTest, BuiltInShapesDifferAndBitmapsCompareByContent) {
  unsigned char bits[] = {0x18, 0x3c, 0x7e, 0xff};
  unsigned char mask[] = {0xff, 0xff, 0xff, 0xff};
  unsigned char other[] = {0x18, 0x3c, 0x7e, 0xfe};
  const MCursor a(8, 4, 3, 0, bits, mask), same(8, 4, 3, 0, bits, mask), changed(8, 4, 3, 0, other, mask),
      moved(8, 4, 4, 0, bits, mask);
  EXPECT_TRUE(a == same);
  EXPECT_TRUE(a != changed);
  EXPECT_TRUE(a != moved);
  EXPECT_TRUE(a != MCursor::defaultCursor);
  EXPECT_TRUE(MCursor::crossHairCursor != MCursor::doubleCrossHairCursor);
  EXPECT_TRUE(MCursor(MCursor::editCursor) == MCursor::editCursor);
  EXPECT_EQ(mqhost::CursorAccess::shape(a), mqhost::CursorAccess::kBitmap);
  EXPECT_EQ(mqhost::CursorAccess::data(a).bits, std::vector<unsigned char>(bits, bits + 4));
}

}  // namespace
