// kwMarquillUtil through the host: settings stored in the preferences (with their
// clamping and refusals), the tools and their contexts, the flags' modes and the order
// they are tested in, query result types, and the panels, dialogs and menu lines it
// reaches, with and without a user interface. This program carries a stand-in menu script
// whose procedures print how they were called (util_resources/Marquill.mel), sourced over the
// plug-in's own after each load.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/commands_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MQtUtil.h>

#include "core/tool_contexts.h"
#include "core/ui_links.h"
#include "commands/commands.h"
#include "model/stroke.h"

namespace {

using mqtest::Outcome;
using Type = mqhost::mel::Type;

const std::vector<std::string> kInvalidParameters{"[Marquill2] Invalid command parameters"};

// Stands in for the panels and dialogs: every link counts its calls; the panels are plain
// dialogs the test owns. The links there were before come back when it goes.
struct PanelRecorder {
  std::map<std::string, int> calls;
  std::map<std::string, std::unique_ptr<QDialog>> panels;
  std::vector<std::pair<QString, int>> layerProperties;
  bool noLayerManager = false;  // its getter answers null

  PanelRecorder() : saved_(mq::uiLinks()) {
    mq::UiLinks& l = mq::uiLinks();
    l.refreshTimelineDisplay = counter("timeline");
    l.clearLayerManager = counter("clearLayerManager");
    l.fillLayerManager = [this](mq::LayerManager&) { ++calls["fillLayerManager"]; };
    l.toolboxDialog = getter("toolbox");
    l.toolOptionsDialog = getter("toolOptions");
    l.layerManagerDialog = [this]() -> QWidget* { return noLayerManager ? nullptr : getter("layerManager")(); };
    l.colorPaletteDialog = getter("colorPalette");
    l.retimingDialog = getter("retiming");
    l.refreshToolbox = counter("refreshToolbox");
    l.refreshToolboxOptions = counter("refreshToolboxOptions");
    l.refreshToolOptions = counter("refreshToolOptions");
    l.showNewLayerDialog = counter("newLayer");
    l.showGhostingDialog = counter("ghosting");
    l.showPreferencesDialog = counter("preferences");
    l.showAboutDialog = counter("about");
    l.showLayerPropertiesDialog = [this](const QString& camera, int index) { layerProperties.emplace_back(camera, index); };
    l.resetPanels = counter("resetPanels");
  }
  ~PanelRecorder() { mq::uiLinks() = saved_; }
  PanelRecorder(const PanelRecorder&) = delete;
  PanelRecorder& operator=(const PanelRecorder&) = delete;

  int count(const std::string& name) const {
    auto it = calls.find(name);
    return it == calls.end() ? 0 : it->second;
  }

 private:
  std::function<void()> counter(const std::string& name) {
    return [this, name] { ++calls[name]; };
  }
  std::function<QWidget*()> getter(const std::string& name) {
    return [this, name]() -> QWidget* {
      ++calls[name + " got"];
      std::unique_ptr<QDialog>& p = panels[name];
      if (!p) p = std::make_unique<QDialog>(MQtUtil::mainWindow());
      return p.get();
    };
  }
  mq::UiLinks saved_;
};

// A context command standing in for the plug-in's own, so a test can take its contexts
// away while the command stays (the host deletes a command's contexts with it).
int g_contextsMade = 0;
class ProbeContext : public MPxContext {};
class ProbeContextCommand : public MPxContextCommand {
 public:
  static void* creator() { return new ProbeContextCommand; }
  MPxContext* makeObj() override {
    ++g_contextsMade;
    return new ProbeContext;
  }
};

class UtilCommand : public mqtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    QFile script(QStringLiteral(":/util-test/Marquill.mel"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    ok(script.readAll().toStdString());
    recorder_ = std::make_unique<PanelRecorder>();
    sink.clear();
  }
  void TearDown() override {
    if (session)
      for (const std::string& name : swapped_) session->tools().deregisterCommand(name, owner());
    recorder_.reset();
    CommandTest::TearDown();
  }

  mqhost::PluginRecord* owner() { return session->plugins().find("marquill2"); }
  // The plug-in's draw and transform context commands (where it has them yet) give way to
  // probes, which the plug-in's unload then removes as its own.
  void useProbeContexts() {
    for (const char* name : {"kwMqDrawCtx", "kwMqTransformCtx"}) {
      mqhost::ToolContexts& tools = session->tools();
      const bool own = tools.isContextCommand(name);
      if (own) {
        ASSERT_TRUE(tools.deregisterCommand(name, owner()));
      }
      ASSERT_TRUE(tools.registerCommand(name, ProbeContextCommand::creator, owner()));
      if (!own) swapped_.push_back(name);
    }
    g_contextsMade = 0;
  }
  // Deletes every context a probe made, the command staying registered.
  void dropContexts(const std::string& name, mqhost::ToolContexts::Creator creator = ProbeContextCommand::creator) {
    mqhost::ToolContexts& tools = session->tools();
    ASSERT_TRUE(tools.deregisterCommand(name, owner()));
    ASSERT_TRUE(tools.registerCommand(name, creator, owner()));
  }

  const PanelRecorder& rec() const { return *recorder_; }
  PanelRecorder& rec() { return *recorder_; }

  // Every setting the command can change, as text: the saved file and the values kept in
  // memory only.
  std::string settings() {
    const std::string path = prefs->path() + "/snapshot.ini";
    EXPECT_TRUE(mq::SavePreferences(mq::prefs(), QString::fromStdString(path)));
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    const mq::Preferences& p = mq::prefs();
    return f.readAll().toStdString() + " memory " + std::to_string(p.eraserOpacity) + " " +
           std::to_string(p.brushHardness) + " " + std::to_string(p.eraserHardness) + " " +
           std::to_string(p.eraserTabletEnabled);
  }
  std::string currentTool() { return ok("currentCtx").asString(); }

  std::unique_ptr<PanelRecorder> recorder_;
  std::vector<std::string> swapped_;
};

class UtilCommandUi : public UtilCommand {
 protected:
  UtilCommandUi() { withUserInterface = true; }

  // Answers the next modal dialog once it is up, from inside its own event loop.
  template <class Dialog>
  void answer(std::function<void(Dialog&)> act) {
    answered_ = false;
    QTimer::singleShot(0, [this, act] { poll<Dialog>(act, 200); });
  }
  bool answered_ = false;

 private:
  template <class Dialog>
  void poll(std::function<void(Dialog&)> act, int triesLeft) {
    if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
      answered_ = true;
      act(*d);
      return;
    }
    if (triesLeft > 0) QTimer::singleShot(10, [this, act, triesLeft] { poll<Dialog>(act, triesLeft - 1); });
  }
};

// ---- Settings ----------------------------------------------------------------------------

// One line after another, each with what it must do and what the query then answers.
TEST_F(UtilCommand, SettingsFollowTheirEditsAndRefusals) {
  struct Step {
    const char* line;
    int code;             // 0 success
    const char* message;  // the plug-in's error, or null
    const char* query;
    std::vector<int> answer;
  };
  const char* const kColor = "[Marquill2] Color values must be in the range of 0-255.";
  const Step steps[] = {
      {"-e -ghostPrevious -1", 0, nullptr, "-q -gp", {1}},
      {"-e -gp -1", 0, nullptr, "-q -ghostPrevious", {0}},  // the menu's toggle, twice: back where it was
      {"-e -gp 5", 0, nullptr, "-q -gp", {1}},
      {"-e -gp 0", 0, nullptr, "-q -gp", {0}},
      {"-e -gn -7", 0, nullptr, "-q -gn", {1}},
      {"-e -ghostNext 0", 0, nullptr, "-q -ghostNext", {0}},
      {"-e -ghostNextCount 0", 0, nullptr, "-q -gnc", {1}},
      {"-e -gnc 12", 0, nullptr, "-q -gnc", {9}},
      {"-e -gnc 4", 0, nullptr, "-q -ghostNextCount", {4}},
      {"-e -ghostPreviousCount 0", 0, nullptr, "-q -gpc", {1}},
      {"-e -gpc 4000000000", 0, nullptr, "-q -ghostPreviousCount", {9}},
      {"-e -gco 7", 0, nullptr, "-q -gco", {1}},
      {"-e -ghostColorOverride 0", 0, nullptr, "-q -ghostColorOverride", {0}},
      {"-e -drawColor 10 20 30", 0, nullptr, "-q -dc", {10, 20, 30}},
      {"-e -dc 255 0 256", 1, kColor, "-q -drawColor", {10, 20, 30}},
      {"-e -dc 256 0 0", 1, kColor, "-q -dc", {10, 20, 30}},
      {"-e -dc 255 255 255", 0, nullptr, "-q -dc", {255, 255, 255}},
      {"-e -ghostColorPrevious 1 2 3", 0, nullptr, "-q -gcp", {1, 2, 3}},
      {"-e -gcp 0 999 0", 1, kColor, "-q -ghostColorPrevious", {1, 2, 3}},
      {"-e -gcn 4 5 6", 0, nullptr, "-q -ghostColorNext", {4, 5, 6}},
      {"-e -ghostColorNext 4 5 300", 1, kColor, "-q -gcn", {4, 5, 6}},
      {"-e -timelineFrameDisplay 2", 0, nullptr, "-q -tfd", {2}},
      {"-e -tfd 3", 1, "[Marquill2] Invalid timeline frame display option.", "-q -timelineFrameDisplay", {2}},
      {"-e -tfd 0", 0, nullptr, "-q -tfd", {0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line);
    const Outcome o = line(std::string("kwMarquillUtil ") + s.line);
    EXPECT_EQ(o.code, s.code) << sink.transcript();
    EXPECT_EQ(o.ok, s.code == 0);
    EXPECT_EQ(o.errors, s.message ? std::vector<std::string>{s.message} : std::vector<std::string>{});
    EXPECT_EQ(o.type, Type::None);  // edits set no result
    EXPECT_FALSE(o.recorded);
    const mqhost::mel::Value v = ok(std::string("kwMarquillUtil ") + s.query);
    if (s.answer.size() == 3) {
      EXPECT_EQ(v.type(), Type::IntArray);
      EXPECT_EQ(v.ints(), s.answer);
    } else {
      EXPECT_EQ(v.type(), Type::Int);
      EXPECT_EQ(v.asInt(), s.answer[0]);
    }
  }
  const mq::Preferences& p = mq::prefs();
  EXPECT_EQ(p.activeColor, QColor(255, 255, 255));
  EXPECT_EQ(p.ghostColorOverridePrev, QColor(1, 2, 3));
  EXPECT_EQ(p.ghostColorOverrideNext, QColor(4, 5, 6));
  EXPECT_EQ(p.ghostPrevCount, 9);
  EXPECT_EQ(p.ghostNextCount, 4);
  EXPECT_EQ(p.timelineFrameDisplay, 0);
  EXPECT_EQ(undoDepth(), 0u);
}

TEST_F(UtilCommand, ToolOptionsAreClampedByTheStore) {
  struct Row {
    const char* line;
    int tool;
    int size, opacity, hardness;
    bool tablet;
  };
  const Row rows[] = {
      {"-lineOptions 80 50", mq::Line, 50, 50, 100, false},
      {"-pencilOptions 0 0 1", mq::Pencil, 1, 1, 100, true},
      {"-po 101 100 0", mq::Pencil, 100, 100, 100, false},
      {"-brushOptions 200 150 250 0", mq::Brush, 100, 100, 100, false},
      {"-bo 7 8 9 3", mq::Brush, 7, 8, 9, true},
      {"-eraserOptions 3 4 5 1", mq::Eraser, 3, 4, 5, true},
      {"-eo 4000000000 0 0 0", mq::Eraser, 100, 1, 0, false},
      {"-arrowOptions 51 0", mq::Arrow, 50, 1, 100, false},
      {"-ellipseOptions 1 100", mq::Ellipse, 1, 100, 100, false},
      {"-rectangleOptions 50 101", mq::Rectangle, 50, 100, 100, false},
      {"-ro 0 3", mq::Rectangle, 1, 3, 100, false},
      {"-textOptions 101 40 \"Comic \\\"Sans\\\" \\\\ Pro\"", mq::Text, 100, 40, 100, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    const Outcome o = line(std::string("kwMarquillUtil ") + r.line);
    ASSERT_TRUE(o.ok) << sink.transcript();
    EXPECT_TRUE(o.errors.empty());
    EXPECT_FALSE(o.recorded);
    const mq::Preferences& p = mq::prefs();
    EXPECT_EQ(p.GetToolSize(r.tool), r.size);
    EXPECT_EQ(p.GetToolOpacity(r.tool), r.opacity);
    EXPECT_EQ(p.GetToolHardness(r.tool), r.hardness);
    EXPECT_EQ(p.IsToolTabletEnabled(r.tool), r.tablet);
  }
  EXPECT_EQ(mq::prefs().textFontFamily, QStringLiteral("Comic \"Sans\" \\ Pro"));
  // Only the tool named changes: the line row left the pencil alone.
  EXPECT_EQ(mq::prefs().lineSize, 50);
}

// ---- Modes, order and results -----------------------------------------------------------

// Every flag used in a mode it does not have, and no flag at all: the same message and
// status, and nothing changes.
TEST_F(UtilCommand, FlagsInTheWrongModeChangeNothing) {
  const char* const plainFlags[] = {
      "-d", "-t", "-pt", "-bt", "-et", "-lt", "-at", "-elt", "-rt", "-tt", "-po 1 2 1", "-bo 1 2 3 1", "-eo 1 2 3 1",
      "-txo 1 2 Arial", "-lo 1 2", "-ao 1 2", "-elo 1 2", "-ro 1 2", "-rtd", "-fv", "-fvm persp", "-lm", "-rlm",
      "-tb", "-to", "-rtb", "-cp", "-rtt", "-nl", "-lp", "-gs", "-rdi", "-rui", "-pr", "-ab",
  };
  const char* const editQueryFlags[] = {
      "-dc 1 2 3", "-gp 1", "-gn 1", "-gpc 1", "-gnc 1", "-gco 1", "-gcp 1 2 3", "-gcn 1 2 3", "-tfd 1",
  };
  std::vector<std::string> lines = {"", "-e", "-q"};
  for (const char* f : plainFlags) {
    lines.push_back(std::string("-e ") + f);
    // In query mode a flag takes no arguments.
    const std::string name = std::string(f).substr(0, std::string(f).find(' '));
    lines.push_back("-q " + name);
  }
  for (const char* f : editQueryFlags) lines.push_back(f);
  lines.push_back("-drawColor 10 20 30");  // long name, no mode
  lines.push_back("-edit -draw");

  const std::string before = settings();
  const std::string tool = currentTool();
  for (const std::string& args : lines) {
    SCOPED_TRACE(args);
    const Outcome o = line("kwMarquillUtil " + args);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.code, 3);
    EXPECT_EQ(o.errors, kInvalidParameters) << sink.transcript();
    EXPECT_EQ(o.type, Type::None);
    EXPECT_FALSE(o.recorded);
    EXPECT_EQ(output(), "");  // no menu, floating view or colour line went out
  }
  EXPECT_EQ(settings(), before);
  EXPECT_EQ(currentTool(), tool);
  EXPECT_TRUE(rec().calls.empty());
}

TEST_F(UtilCommand, ABareColourFlagIsRefusedByTheParser) {
  const Outcome o = line("kwMarquillUtil -drawColor");
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(errors(), std::vector<std::string>{"line 1: Missing argument for flag -drawColor: expected unsigned int"})
      << sink.transcript();
}

// The first flag of the table that is given is the one performed, wherever it stands on
// the line.
TEST_F(UtilCommand, FlagsAreTestedInTheOrderOfTheTable) {
  ASSERT_TRUE(line("kwMarquillUtil -e -gp 1 -dc 1 2 3").ok) << sink.transcript();
  EXPECT_EQ(mq::prefs().activeColor, QColor(1, 2, 3));
  EXPECT_FALSE(mq::prefs().ghostPrev);

  mq::prefs().ghostPrevCount = 2;
  mq::prefs().ghostNextCount = 7;
  EXPECT_EQ(ok("kwMarquillUtil -q -gnc -gpc").asInt(), 2);

  // -lineOptions comes before -ellipseOptions; -draw, a plain flag, comes before
  // -drawColor, so with -e the line is in the wrong mode.
  ASSERT_TRUE(line("kwMarquillUtil -elo 9 9 -lo 20 30").ok);
  EXPECT_EQ(mq::prefs().lineSize, 20);
  EXPECT_EQ(mq::prefs().ellipseSize, 6);
  const Outcome o = line("kwMarquillUtil -e -dc 1 1 1 -d");
  EXPECT_EQ(o.code, 3);
  EXPECT_EQ(mq::prefs().activeColor, QColor(1, 2, 3));
}

TEST_F(UtilCommand, QueriesAnswerInTheirTypes) {
  mq::Preferences& p = mq::prefs();
  p.activeColor = QColor(9, 8, 7);
  p.ghostPrev = true;
  p.ghostNext = false;
  p.ghostPrevCount = 5;
  p.ghostNextCount = 6;
  p.ghostColorOverride = true;
  p.ghostColorOverridePrev = QColor(1, 2, 3);
  p.ghostColorOverrideNext = QColor(4, 5, 6);
  p.timelineFrameDisplay = 1;
  struct Row {
    const char* flag;
    Type type;
    std::vector<int> value;
  };
  const Row rows[] = {
      {"-drawColor", Type::IntArray, {9, 8, 7}},  {"-ghostPrevious", Type::Int, {1}},
      {"-ghostNext", Type::Int, {0}},              {"-ghostPreviousCount", Type::Int, {5}},
      {"-ghostNextCount", Type::Int, {6}},         {"-ghostColorOverride", Type::Int, {1}},
      {"-ghostColorPrevious", Type::IntArray, {1, 2, 3}}, {"-ghostColorNext", Type::IntArray, {4, 5, 6}},
      {"-timelineFrameDisplay", Type::Int, {1}},
  };
  const std::string before = settings();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flag);
    const Outcome o = line(std::string("kwMarquillUtil -q ") + r.flag);
    ASSERT_TRUE(o.ok) << sink.transcript();
    EXPECT_EQ(o.type, r.type);
    EXPECT_FALSE(o.recorded);
    const mqhost::mel::Value v = ok(std::string("kwMarquillUtil -query ") + r.flag);
    EXPECT_EQ(r.type == Type::IntArray ? v.ints() : std::vector<int>{v.asInt()}, r.value);
  }
  EXPECT_EQ(settings(), before);
}

// ---- Tools and contexts -----------------------------------------------------------------

TEST_F(UtilCommand, DrawAndTransformMakeTheirContextOnceAndSwitchToIt) {
  for (const char* command : {"kwMqDrawCtx", "kwMqTransformCtx"})
    if (!session->tools().isContextCommand(command))
      GTEST_SKIP() << command << " is not registered by the plug-in yet";
  // The draw tool makes the node when there is none; here there is one already.
  ok("kwMarquillNode");
  session->flushUndo();
  ASSERT_TRUE(line("kwMarquillUtil -draw").ok) << sink.transcript();
  const std::string draw = currentTool();
  EXPECT_EQ(ok("contextInfo -c " + draw).asString(), "kwMqDrawCtx");

  ASSERT_TRUE(line("kwMarquillUtil -t").ok) << sink.transcript();
  const std::string transform = currentTool();
  EXPECT_EQ(ok("contextInfo -c " + transform).asString(), "kwMqTransformCtx");

  const std::size_t contexts = session->tools().names().size();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(line("kwMarquillUtil -d").ok);
    EXPECT_EQ(currentTool(), draw);
    ASSERT_TRUE(line("kwMarquillUtil -transform").ok);
    EXPECT_EQ(currentTool(), transform);
  }
  EXPECT_EQ(session->tools().names().size(), contexts);  // made once each
  EXPECT_EQ(undoDepth(), 0u);
}

TEST_F(UtilCommand, ToolFlagsSetTheToolAfterSwitchingToTheDrawContext) {
  useProbeContexts();
  struct Row {
    const char* flag;
    int tool;
  };
  const Row rows[] = {
      {"-pencilTool", mq::Pencil}, {"-bt", mq::Brush},        {"-eraserTool", mq::Eraser},
      {"-lt", mq::Line},           {"-arrowTool", mq::Arrow}, {"-elt", mq::Ellipse},
      {"-rectangleTool", mq::Rectangle}, {"-tt", mq::Text},   {"-brushTool", mq::Brush},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flag);
    const Outcome o = line(std::string("kwMarquillUtil ") + r.flag);
    ASSERT_TRUE(o.ok) << sink.transcript();
    EXPECT_FALSE(o.recorded);
    EXPECT_EQ(mq::prefs().activeTool, r.tool);
    EXPECT_EQ(currentTool(), "kwMqDrawCtx1");
  }
  EXPECT_EQ(g_contextsMade, 1);
  // Batch mode: no menu, and the panels are never reached.
  EXPECT_EQ(output(), "");
  EXPECT_TRUE(rec().calls.empty());
}

TEST_F(UtilCommand, AToolFlagWithAStaleDrawContextMakesANewOne) {
  useProbeContexts();
  ok("kwMqDrawCtx");  // the user's, kwMqDrawCtx1
  ASSERT_TRUE(line("kwMarquillUtil -draw").ok) << sink.transcript();
  EXPECT_EQ(currentTool(), "kwMqDrawCtx2");
  dropContexts("kwMqDrawCtx");
  ASSERT_EQ(ok("contextInfo -exists kwMqDrawCtx2").asInt(), 0);
  EXPECT_EQ(currentTool(), "selectSuperContext");

  const Outcome o = line("kwMarquillUtil -brushTool");
  ASSERT_TRUE(o.ok) << sink.transcript();
  EXPECT_EQ(currentTool(), "kwMqDrawCtx1");  // the first free name this time
  EXPECT_EQ(g_contextsMade, 3);
  EXPECT_EQ(mq::prefs().activeTool, mq::Brush);
}

TEST_F(UtilCommand, AContextThatCannotBeMadeFailsTheToolFlagAndKeepsTheTool) {
  useProbeContexts();
  mq::prefs().activeTool = mq::Line;
  dropContexts("kwMqDrawCtx", [] { return static_cast<void*>(new MPxContextCommand); });  // makeObj gives null
  for (const char* flag : {"-draw", "-pencilTool"}) {
    SCOPED_TRACE(flag);
    const Outcome o = line(std::string("kwMarquillUtil ") + flag);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(o.errors.empty());
    EXPECT_EQ(currentTool(), "selectSuperContext");
    EXPECT_EQ(mq::prefs().activeTool, mq::Line);
  }
  // The transform context is still made.
  ASSERT_TRUE(line("kwMarquillUtil -transform").ok) << sink.transcript();
  EXPECT_EQ(currentTool(), "kwMqTransformCtx1");
}

// ---- Ghosting refresh, layer manager, floating view -------------------------------------

TEST_F(UtilCommand, GhostingEditsRebuildTheCurrentCamerasGhosts) {
  makeNodeWithLayers("persp", "A*");
  const char* const changes[] = {"-e -gp -1", "-e -gn 1", "-e -gpc 2", "-e -gnc 5", "-e -gco 1",
                                 "-e -gcp 1 2 3", "-e -gcn 3 2 1"};
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    node()->compose("persp");
    ASSERT_FALSE(model()->IsCameraDirty("persp"));
    ASSERT_TRUE(line(std::string("kwMarquillUtil ") + change).ok) << sink.transcript();
    EXPECT_TRUE(model()->IsCameraDirty("persp"));
  }
  // A refused colour changes nothing, so there is nothing to rebuild.
  node()->compose("persp");
  EXPECT_FALSE(line("kwMarquillUtil -e -gcn 3 2 256").ok);
  EXPECT_FALSE(model()->IsCameraDirty("persp"));
  // Without a node the settings still change.
  ok("delete marquill");
  ASSERT_TRUE(line("kwMarquillUtil -e -gp 1").ok);
  EXPECT_TRUE(mq::prefs().ghostPrev);
}

TEST_F(UtilCommand, TimelineFlagsRefreshTheTimelineDisplay) {
  ASSERT_TRUE(line("kwMarquillUtil -refreshTimelineDisplay").ok);
  EXPECT_EQ(rec().count("timeline"), 1);
  ASSERT_TRUE(line("kwMarquillUtil -e -tfd 1").ok);
  EXPECT_EQ(rec().count("timeline"), 2);
  EXPECT_FALSE(line("kwMarquillUtil -e -tfd 9").ok);
  EXPECT_EQ(rec().count("timeline"), 2);
}

// The node command queues "kwMarquillUtil -rlm"; in batch mode there is no panel to fill.
TEST_F(UtilCommand, DeferredLayerManagerRefreshRunsCleanlyInBatchMode) {
  const Outcome o = line("kwMarquillNode -l -c persp");
  ASSERT_TRUE(o.ok) << sink.transcript();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_TRUE(line("kwMarquillUtil -refreshLayerManager").ok);
  EXPECT_EQ(rec().count("fillLayerManager") + rec().count("clearLayerManager"), 0);
}

TEST_F(UtilCommand, FloatingViewOpensWithACameraOnlyWhenItIsOne) {
  struct Row {
    const char* line;
    const char* sent;  // what the stand-in script printed
  };
  const Row rows[] = {
      {"-floatingViewport", "floating []\n"},
      {"-fvm side", "floating [side]\n"},
      {"-floatingViewportMove perspShape", "floating []\n"},  // a shape is not a camera key
      {"-fvm \"nothing\"", "floating []\n"},
      // No camera and no node: nothing to ask about.
      {"-fvm \"\"", "floating []\n"},
      // Not a camera, and the camera text never reaches the line.
      {"-fvm \"x\\\"); print(\\\"owned\\n\\\"); //\"", "floating []\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    const Outcome o = line(std::string("kwMarquillUtil ") + r.line);
    EXPECT_TRUE(o.ok) << sink.transcript();
    EXPECT_FALSE(o.recorded);
    EXPECT_EQ(output(), r.sent);
  }
}

// The floating view's line runs with undo on, so the layers it moves can be taken back.
TEST_F(UtilCommand, LayersMovedToTheFloatingViewComeBackWithUndo) {
  ok("camera -n marquillCam");
  makeNodeWithLayers("side", "A B*");
  const Outcome o = line("kwMarquillUtil -fvm side");
  ASSERT_TRUE(o.ok) << sink.transcript();
  EXPECT_EQ(layers("side"), "");
  EXPECT_EQ(layers("marquillCam"), "A B*");
  EXPECT_TRUE(o.recorded);  // the layer command, not the utility command
  undo();
  EXPECT_EQ(layers("side"), "A B*");
  EXPECT_EQ(layers("marquillCam"), "");
}

TEST_F(UtilCommand, FloatingViewMoveWithoutACameraNeedsSomeoneToAsk) {
  makeNodeWithLayers("top", "A*");
  const Outcome o = line("kwMarquillUtil -fvm \"\"");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.errors, std::vector<std::string>{"[Marquill2] Camera not specified"});
  EXPECT_EQ(output(), "");
}

TEST_F(UtilCommand, AFloatingViewThatFailsToOpenFailsTheCommand) {
  ok("$gMqTestFailFloating = 1");
  EXPECT_FALSE(line("kwMarquillUtil -fv").ok);
  EXPECT_FALSE(line("kwMarquillUtil -fvm persp").ok);
}

// Batch mode: no panel is ever made or refreshed; the flags that show one, open a dialog
// or ask a question fail without a message; the rest succeed.
TEST_F(UtilCommand, BatchModeReachesNoPanel) {
  makeNodeWithLayers("persp", "A*");
  rec().calls.clear();
  struct Row {
    const char* flag;
    bool ok;
  };
  const Row rows[] = {
      {"-layerManager", false}, {"-toolbox", false},        {"-toolOptions", false},   {"-colorPalette", false},
      {"-retimingTool", false}, {"-newLayer", false},       {"-layerProperties", false}, {"-ghostingSettings", false},
      {"-preferences", false},  {"-about", false},          {"-resetUI", false},       {"-refreshLayerManager", true},
      {"-refreshToolbox", true}, {"-reviewdeckImport", true}, {"-po 3 3 0", true},        {"-e -dc 1 2 3", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flag);
    const Outcome o = line(std::string("kwMarquillUtil ") + r.flag);
    EXPECT_EQ(o.ok, r.ok) << sink.transcript();
    EXPECT_EQ(o.code, r.ok ? 0 : 1);
    EXPECT_TRUE(o.errors.empty());
    EXPECT_FALSE(o.recorded);
  }
  EXPECT_TRUE(rec().calls.empty());
  EXPECT_TRUE(rec().layerProperties.empty());
  EXPECT_EQ(output(), "");
}

// Registered after the four data commands: a clash on its name stops the load there, and
// the load takes back the four before it.
TEST_F(UtilCommand, IsRegisteredFifth) {
  const std::vector<mq::CommandInfo>& commands = mq::pluginCommands();
  ASSERT_EQ(commands.size(), 6u);  // the export command comes after it
  EXPECT_STREQ(commands[4].name, "kwMarquillUtil");

  ASSERT_TRUE(run("unloadPlugin marquill2").status) << sink.transcript();
  ok("optionVar -sv mqProbeCommand kwMarquillUtil");
  ASSERT_TRUE(run(std::string("loadPlugin \"") + MQ_TEST_PLUGIN_DIR + "/name_probe.so\"").status) << sink.transcript();
  sink.clear();
  EXPECT_FALSE(run("loadPlugin marquill2").status);
  const std::vector<std::string> e = errors();
  EXPECT_NE(std::find(e.begin(), e.end(), "Failed to register 'kwMarquillUtil' command: Unexpected Internal Failure"),
            e.end())
      << sink.transcript();
  for (const char* name : {"kwMarquillNode", "kwMarquillStroke", "kwMqDrawCtx"})
    EXPECT_EQ(session->commands().find(name), nullptr) << name;
  ASSERT_TRUE(run("unloadPlugin name_probe").status);
  ok("optionVar -remove mqProbeCommand");
  ASSERT_TRUE(run("loadPlugin marquill2").status) << sink.transcript();
  EXPECT_EQ(ok("kwMarquillUtil -q -gnc").asInt(), mq::prefs().ghostNextCount);
}

// Deregistered before the four data commands: when it cannot be removed, the unload stops
// there with them still registered, and a second unload finishes.
TEST_F(UtilCommand, IsDeregisteredFirst) {
  const mqhost::CommandEntry entry = *session->commands().find("kwMarquillUtil");
  session->commands().remove("kwMarquillUtil");
  EXPECT_FALSE(run("unloadPlugin marquill2").status);
  const std::vector<std::string> e = errors();
  EXPECT_NE(std::find(e.begin(), e.end(), "Failed to deregister 'kwMarquillUtil' command: Unexpected Internal Failure"),
            e.end())
      << sink.transcript();
  for (const char* name : {"kwMarquillNode", "kwMarquillLayer", "kwMarquillFrame", "kwMarquillStroke"})
    EXPECT_NE(session->commands().find(name), nullptr) << name;

  session->commands().add(entry);
  sink.clear();
  ASSERT_TRUE(run("unloadPlugin marquill2").status) << sink.transcript();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_EQ(session->commands().find("kwMarquillNode"), nullptr);
}

// ---- With a user interface --------------------------------------------------------------

TEST_F(UtilCommandUi, ShowFlagsShowThenRaiseTheirPanel) {
  struct Row {
    const char* flag;
    const char* panel;
  };
  const Row rows[] = {{"-lm", "layerManager"}, {"-toolbox", "toolbox"}, {"-to", "toolOptions"},
                      {"-colorPalette", "colorPalette"}, {"-rtt", "retiming"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flag);
    ASSERT_TRUE(line(std::string("kwMarquillUtil ") + r.flag).ok) << sink.transcript();
    QDialog* panel = rec().panels[r.panel].get();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->parentWidget(), MQtUtil::mainWindow());
    panel->move(40, 50);
    const QPoint at = panel->pos();
    ASSERT_TRUE(line(std::string("kwMarquillUtil ") + r.flag).ok);  // already shown: raised in place
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->pos(), at);
    EXPECT_EQ(rec().count(std::string(r.panel) + " got"), 2);
  }
  // A getter without a panel, and a panel not built yet.
  rec().panels["layerManager"].reset();
  rec().noLayerManager = true;
  Outcome o = line("kwMarquillUtil -layerManager");
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(o.errors.empty());
  mq::uiLinks().colorPaletteDialog = nullptr;
  EXPECT_EQ(line("kwMarquillUtil -cp").code, 1);
}

TEST_F(UtilCommandUi, DialogFlagsOpenTheirDialog) {
  for (const auto& [flag, dialog] : std::vector<std::pair<std::string, std::string>>{
           {"-newLayer", "newLayer"}, {"-gs", "ghosting"}, {"-preferences", "preferences"}, {"-ab", "about"}}) {
    SCOPED_TRACE(flag);
    ASSERT_TRUE(line("kwMarquillUtil " + flag).ok) << sink.transcript();
    EXPECT_EQ(rec().count(dialog), 1);
  }
  mq::uiLinks().showAboutDialog = nullptr;  // a dialog not built yet
  EXPECT_EQ(line("kwMarquillUtil -about").code, 1);
}

TEST_F(UtilCommandUi, LayerPropertiesNeedsTheActiveLayer) {
  EXPECT_EQ(line("kwMarquillUtil -layerProperties").code, 1);  // no node
  ok("kwMarquillNode");
  EXPECT_EQ(line("kwMarquillUtil -lp").code, 1);  // no current camera
  makeNodeWithLayers("side", "A B*");
  ASSERT_TRUE(line("kwMarquillUtil -lp").ok) << sink.transcript();
  ASSERT_EQ(rec().layerProperties.size(), 1u);
  EXPECT_EQ(rec().layerProperties[0], std::make_pair(QStringLiteral("side"), 1));
  ok("kwMarquillLayer -da side");
  EXPECT_EQ(line("kwMarquillUtil -lp").code, 1);  // no active layer
  EXPECT_EQ(rec().layerProperties.size(), 1u);
}

TEST_F(UtilCommandUi, ToolAndGhostingChangesBringTheMenuAndPanelsInLine) {
  useProbeContexts();
  mq::prefs().timelineFrameDisplay = 1;
  ASSERT_TRUE(line("kwMarquillUtil -eraserTool").ok) << sink.transcript();
  EXPECT_EQ(output(), "update 2 0 0 1\n");
  EXPECT_EQ(rec().count("toolbox got"), 1);  // made, unshown, so it shows the tool when opened
  EXPECT_EQ(rec().count("toolOptions got"), 1);
  EXPECT_FALSE(rec().panels["toolbox"]->isVisible());
  EXPECT_EQ(rec().count("refreshToolbox"), 1);
  EXPECT_EQ(rec().count("refreshToolOptions"), 1);

  ASSERT_TRUE(line("kwMarquillUtil -e -gn -1").ok);
  EXPECT_EQ(output(), "update 2 0 1 1\n");
  EXPECT_EQ(rec().count("refreshToolbox"), 2);
  ASSERT_TRUE(line("kwMarquillUtil -e -tfd 2").ok);
  EXPECT_EQ(output(), "update 2 0 1 2\n");

  // Colour and options show in the toolbox and the options panel, not in the menu.
  ASSERT_TRUE(line("kwMarquillUtil -e -dc 5 5 5").ok);
  EXPECT_EQ(rec().count("refreshToolbox"), 3);
  ASSERT_TRUE(line("kwMarquillUtil -lo 3 3").ok);
  EXPECT_EQ(rec().count("refreshToolOptions"), 2);
  EXPECT_EQ(rec().count("refreshToolboxOptions"), 1);
  EXPECT_EQ(output(), "");
  // A refusal refreshes nothing.
  EXPECT_FALSE(line("kwMarquillUtil -e -gcp 0 0 256").ok);
  EXPECT_EQ(rec().count("refreshToolbox"), 3);
  EXPECT_EQ(output(), "");
}

// A menu that could not be made at load is not sent updates.
TEST_F(UtilCommandUi, NoMenuNoMenuUpdates) {
  ASSERT_TRUE(run("unloadPlugin marquill2").status) << sink.transcript();
  ok("$gMainWindow = \"NoSuchWindow\"");
  ASSERT_TRUE(run("loadPlugin marquill2").status) << sink.transcript();
  ASSERT_NE(sink.transcript().find("Failed to create main menu"), std::string::npos) << sink.transcript();
  sink.clear();
  ASSERT_TRUE(line("kwMarquillUtil -e -gp -1").ok) << sink.transcript();
  ASSERT_TRUE(line("kwMarquillUtil -e -tfd 1").ok);
  EXPECT_EQ(output(), "");
  EXPECT_TRUE(errors().empty()) << sink.transcript();
}

TEST_F(UtilCommandUi, RefreshLayerManagerFillsOrClearsThePanel) {
  ASSERT_TRUE(line("kwMarquillUtil -rlm").ok);
  EXPECT_EQ(rec().count("clearLayerManager"), 1);
  makeNodeWithLayers("persp", "A*");
  const int fills = rec().count("fillLayerManager");
  ASSERT_TRUE(line("kwMarquillUtil -refreshLayerManager").ok);
  EXPECT_EQ(rec().count("fillLayerManager"), fills + 1);
}

TEST_F(UtilCommandUi, RefreshToolboxTakesTheColourControlsColour) {
  // The host has no colour slider groups yet: a procedure of that name stands in for the
  // toolbox's control.
  ok("global float $gMqTestRgb[] = {0.5, 0.25, 1.0};"
     "global proc float[] colorSliderGrp(string $q, string $flag, string $control) {"
     "  global float $gMqTestRgb[];"
     "  print($q + \" \" + $flag + \" \" + $control + \"\\n\");"
     "  return $gMqTestRgb; }");
  const Outcome o = line("kwMarquillUtil -refreshToolbox");
  ASSERT_TRUE(o.ok) << sink.transcript();
  EXPECT_EQ(mq::prefs().activeColor, QColor(128, 64, 255));
  EXPECT_EQ(output(), "-q -rgbValue kwMqToolboxColorPickerBtn\n");
  // The draw colour went through its own command line, echoed.
  EXPECT_EQ(rec().count("toolbox got"), 1);
  bool echoed = false;
  for (const mqtest::Line& l : sink.lines) echoed = echoed || l.text.find("kwMarquillUtil -e -drawColor 128 64 255") == 0;
  EXPECT_TRUE(echoed) << sink.transcript();

  ok("$gMqTestRgb = {0.1, 1.5, 0.0}");  // no colour: nothing is sent
  ASSERT_TRUE(line("kwMarquillUtil -rtb").ok);
  EXPECT_EQ(mq::prefs().activeColor, QColor(128, 64, 255));
}

TEST_F(UtilCommandUi, FloatingViewMoveAsksForTheCamera) {
  makeNodeWithLayers("front", "A*");
  ASSERT_EQ(currentCamera(), "front");
  QStringList items;
  answer<QInputDialog>([&](QInputDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Move Layers to View"));
    EXPECT_EQ(d.labelText(), QStringLiteral("Select camera to move layers from:                 "));
    EXPECT_EQ(d.parentWidget(), MQtUtil::mainWindow());
    EXPECT_TRUE(d.windowFlags() & Qt::Tool);
    EXPECT_FALSE(d.isComboBoxEditable());
    EXPECT_EQ(d.textValue(), QStringLiteral("front"));  // the current camera preselected
    items = d.comboBoxItems();
    d.setTextValue(QStringLiteral("side"));
    d.accept();
  });
  Outcome o = line("kwMarquillUtil -fvm \"\"");
  ASSERT_TRUE(answered_);
  EXPECT_TRUE(o.ok) << sink.transcript();
  EXPECT_EQ(output(), "floating [side]\n");
  EXPECT_EQ(items, (QStringList{"persp", "top", "front", "side"}));

  answer<QInputDialog>([](QInputDialog& d) { d.reject(); });
  o = line("kwMarquillUtil -fvm \"\"");
  ASSERT_TRUE(answered_);
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(output(), "");  // cancelled: nothing opens
}

TEST_F(UtilCommandUi, ResetUiAsksFirst) {
  for (const auto& [button, resets] :
       std::vector<std::pair<QMessageBox::StandardButton, int>>{{QMessageBox::No, 0}, {QMessageBox::Yes, 1}}) {
    answer<QMessageBox>([b = button](QMessageBox& box) {
      EXPECT_EQ(box.windowTitle(), QStringLiteral("Reset UI"));
      EXPECT_EQ(box.text(), QStringLiteral("Reset user interface elements?"));
      EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
      EXPECT_EQ(box.defaultButton(), nullptr);
      EXPECT_EQ(box.parentWidget(), MQtUtil::mainWindow());
      box.button(b)->click();
    });
    const Outcome o = line("kwMarquillUtil -resetUI");
    ASSERT_TRUE(answered_);
    EXPECT_TRUE(o.ok) << sink.transcript();
    EXPECT_EQ(rec().count("resetPanels"), resets);
  }
}

}  // namespace
