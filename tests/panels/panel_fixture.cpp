/*
 * Puts spies in front of four plug-in commands in the host session, so a test can read which lines
 * ran while the plug-in's own commands still do the work. spyOnCommands saves each creator in
 * g_original and registers a makeSpy in its place; the spy appends its line to g_lines, which
 * sentLines empties. The spying has to be set up again after each load of the plug-in.
 */
#include "panels/panel_fixture.h"

#include <memory>

#include <maya/MPxCommand.h>
#include <maya/MQtUtil.h>

#include "api/api_internal.h"
#include "core/session.h"

namespace mqtest {

namespace {

// The commands watched, and each one's own creator from the plug-in.
const char* const kWatched[] = {"kwMarquillUtil", "kwMarquillFrame", "kwMarquillNode", "kwMarquillLayer"};
constexpr int kWatchedCount = 4;
mqhost::CommandCreator g_original[kWatchedCount] = {};
std::vector<std::string> g_lines;

// Records its line, then hands every call to the plug-in's command.
class SpyCommand : public MPxCommand {
 public:
  explicit SpyCommand(MPxCommand* inner) : inner_(inner) {}
  MStatus doIt(const MArgList& args) override {
    g_lines.push_back(commandString().asChar());
    // The inner command was made here and not by the host, so it is handed the syntax and line
    // before it runs.
    mqhost::CommandAccess::prepare(*inner_, syntax(), commandString().asChar());
    return inner_->doIt(args);
  }
  MStatus undoIt() override { return inner_->undoIt(); }
  MStatus redoIt() override { return inner_->redoIt(); }
  bool isUndoable() const override { return inner_->isUndoable(); }

 private:
  std::unique_ptr<MPxCommand> inner_;
};

// A creator takes no arguments, so the index into g_original is fixed at compile time.
template <int N>
void* makeSpy() {
  void* inner = g_original[N]();
  return inner ? new SpyCommand(static_cast<MPxCommand*>(inner)) : nullptr;
}
const mqhost::CommandCreator kSpies[kWatchedCount] = {makeSpy<0>, makeSpy<1>, makeSpy<2>, makeSpy<3>};

}  // namespace

void PanelTest::SetUp() {
  UiHostTest::SetUp();
  savedPrefs_ = mq::prefs();
  loadMarquill();
  spyOnCommands();
  g_lines.clear();
  sink.clear();
}

void PanelTest::TearDown() {
  UiHostTest::TearDown();
  // Restored last, so that preferences changed during the host's teardown are put back too.
  mq::prefs() = savedPrefs_;
  g_lines.clear();
}

void PanelTest::spyOnCommands() {
  for (int i = 0; i < kWatchedCount; ++i) {
    const mqhost::CommandEntry* found = session->commands().find(kWatched[i]);
    ASSERT_TRUE(found) << kWatched[i];
    mqhost::CommandEntry spy = *found;
    g_original[i] = found->creator;
    spy.creator = kSpies[i];
    session->commands().remove(kWatched[i]);
    ASSERT_TRUE(session->commands().add(spy));
  }
}

std::vector<std::string> PanelTest::sentLines() {
  std::vector<std::string> out;
  out.swap(g_lines);
  return out;
}

void PanelTest::reload() {
  ok("unloadPlugin \"marquill2\"");
  loadMarquill();
  spyOnCommands();
}

QWidget* PanelTest::widget(const std::string& name) const { return MQtUtil::findControl(MString(name.c_str())); }

}  // namespace mqtest
