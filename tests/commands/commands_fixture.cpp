#include "api/api_internal.h"
#include "commands/commands_fixture.h"

#include <sstream>

#include <QStringList>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnPluginData.h>
#include <maya/MPlug.h>

#include "commands/commands.h"
#include "data/base_node_layer_data.h"
#include "model/timeline_fixture.h"

namespace mqtest {

namespace {

// The plug-in's commands report invalid parameters and plain failures apart, but a
// failing command that showed its own error reaches MEL only as "it failed". A probe
// registered in each command's place runs the plug-in's own instance and remembers the
// status; everything else passes straight through.
MStatus g_lastStatus;
constexpr int kCommandCount = 6;
mqhost::CommandCreator g_creators[kCommandCount];

class StatusProbe : public MPxCommand {
 public:
  explicit StatusProbe(MPxCommand* inner) : inner_(inner) {}
  MStatus doIt(const MArgList& args) override {
    mqhost::CommandAccess::prepare(*inner_, syntax(), commandString().asChar());
    g_lastStatus = inner_->doIt(args);
    return g_lastStatus;
  }
  MStatus undoIt() override { return inner_->undoIt(); }
  MStatus redoIt() override { return inner_->redoIt(); }
  bool isUndoable() const override { return inner_->isUndoable(); }

 private:
  std::unique_ptr<MPxCommand> inner_;
};

template <int N>
void* probeCreator() {
  return new StatusProbe(static_cast<MPxCommand*>(g_creators[N]()));
}
const mqhost::CommandCreator kProbes[kCommandCount] = {probeCreator<0>, probeCreator<1>, probeCreator<2>,
                                                       probeCreator<3>, probeCreator<4>, probeCreator<5>};

const std::string kPrefix = "[Marquill2] ";

}  // namespace

std::string melQuote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void CommandTest::SetUp() {
  HostTest::SetUp();
  savedPrefs_ = mq::prefs();
  loadMarquill();
  const std::vector<mq::CommandInfo>& commands = mq::pluginCommands();
  ASSERT_EQ(commands.size(), static_cast<std::size_t>(kCommandCount));
  for (int i = 0; i < kCommandCount; ++i) {
    const mqhost::CommandEntry* e = session->commands().find(commands[i].name);
    ASSERT_NE(e, nullptr) << commands[i].name << " is not registered";
    mqhost::CommandEntry probe = *e;
    g_creators[i] = e->creator;
    probe.creator = kProbes[i];
    session->commands().remove(commands[i].name);
    session->commands().add(probe);
  }
}

void CommandTest::TearDown() {
  session.reset();  // the queued commands go before the preferences they may read
  mq::prefs() = savedPrefs_;
  HostTest::TearDown();
}

Outcome CommandTest::line(const std::string& mel) {
  sink.clear();
  g_lastStatus = MS::kSuccess;
  const std::size_t queued = session->undoQueue().size();
  const std::size_t done = undoDepth();
  mqhost::Session::Exec e = run(mel);
  Outcome o;
  o.ok = static_cast<bool>(e.status);
  o.code = o.ok ? 0 : g_lastStatus.statusCode();
  o.type = e.value.type();
  o.result = e.value.asString();
  for (const std::string& text : errors())
    if (text.compare(0, kPrefix.size(), kPrefix) == 0) o.errors.push_back(text);
  o.recorded = session->undoQueue().size() != queued || undoDepth() != done;
  return o;
}

std::shared_ptr<mq::LayerManager> CommandTest::model() const {
  mq::BaseNode* n = node();
  return n ? n->layerManager() : nullptr;
}

std::string CommandTest::layers(const QString& camera) const {
  std::shared_ptr<mq::LayerManager> m = model();
  return m ? DescribeLayers(*m, camera) : "no model";
}

std::string CommandTest::savedBytes() const {
  mq::BaseNode* n = node();
  if (!n) return "no node";
  MPlug plug = MFnDependencyNode(n->thisMObject()).findPlug("layerData", false);
  MObject value = plug.asMObject();
  MFnPluginData fn(value);
  auto* data = dynamic_cast<mq::BaseNodeLayerData*>(fn.data());
  if (!data) return "no data";
  std::ostringstream out;
  data->writeBinary(out);
  return out.str();
}

std::string CommandTest::frames(const QString& camera) const {
  std::shared_ptr<mq::LayerManager> m = model();
  mq::Layer* layer = m ? m->ActiveLayer(camera) : nullptr;
  return layer ? Describe(*layer) : "-";
}

void CommandTest::drawFrames(const QString& camera, const std::string& timeline) {
  std::shared_ptr<mq::LayerManager> m = model();
  ASSERT_TRUE(m && m->ActiveLayer(camera)) << "no active layer on " << camera.toStdString();
  AddTimeline(*m->ActiveLayer(camera), timeline);
}

QString CommandTest::currentCamera() const {
  std::shared_ptr<mq::LayerManager> m = model();
  return m ? m->CurrentCamera() : QStringLiteral("no model");
}

void CommandTest::setTime(int frame) { ok("currentTime " + std::to_string(frame)); }

void CommandTest::highlight(int start, int end) {
  ok("timeControl -e -rangeArray " + std::to_string(start) + " " + std::to_string(end) + " $gPlayBackSlider");
}

void CommandTest::clearHighlight() { ok("timeControl -e -rangeVisible 0 $gPlayBackSlider"); }

void CommandTest::undo() { ok("undo"); }
void CommandTest::redo() { ok("redo"); }

Outcome CommandTest::stroke(const QString& camera, QPoint from, QPoint to) {
  Outcome refused;
  mq::BaseNode* n = node();
  if (!n) return refused;
  int addedLayer = -1;
  bool addedFrame = false;
  if (!n->checkCanDraw(camera, addedLayer, addedFrame)) return refused;
  mq::Stroke* s = n->beginStroke(camera, false);
  if (!s) return refused;
  s->kind = mq::Pencil;
  const int steps = 8;
  for (int i = 0; i <= steps; ++i) {
    auto* p = new mq::StrokePoint;
    p->width = 3;
    p->pos = from + (to - from) * i / steps;
    s->points.append(p);
  }
  std::string mel = "kwMarquillStroke";
  if (addedLayer >= 0) mel += " -la " + std::to_string(addedLayer);
  if (addedFrame) mel += " -fa";
  return line(mel + " " + camera.toStdString());
}

bool CommandTest::inked(const QString& camera, int number, QPoint at) const {
  std::shared_ptr<mq::LayerManager> m = model();
  mq::Layer* layer = m ? m->ActiveLayer(camera) : nullptr;
  mq::Frame* frame = layer ? layer->FrameAt(layer->IndexOfFrame(number)) : nullptr;
  return frame && frame->Image().pixelColor(at).alpha() > 0;
}

void CommandTest::makeNodeWithLayers(const QString& camera, const std::string& names) {
  if (!node()) ok("kwMarquillNode");
  int active = -1;
  for (QString name : QString::fromStdString(names).split(' ', Qt::SkipEmptyParts)) {
    if (name.endsWith('*')) {
      name.chop(1);
      active = node()->layerCount(camera);
    }
    ok("kwMarquillLayer -add -n " + melQuote(name.toStdString()) + " " + camera.toStdString());
  }
  if (active >= 0 && node()->activeLayerIndex(camera) != active)
    ok("kwMarquillLayer -e -active " + std::to_string(active) + " " + camera.toStdString());
  session->flushUndo();
  sink.clear();
}

}  // namespace mqtest
