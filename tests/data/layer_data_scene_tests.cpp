// The layer data through the host's own scene files: written by the host's writers,
// read back by its readers (the text form through MEL's lexer and setAttr), in a session
// with a small plug-in that holds one kwLayerData value on a node.
// The host fixture comes first: its headers must be read before Qt defines "emit".
#include "support/host_fixture.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnPluginData.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include "data/base_node_layer_data.h"
#include "data/layer_data_fixture.h"
#include "model/layer_manager.h"
#include "prefs/preferences.h"

namespace {

using mq::BaseNodeLayerData;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class LayerDataFiles : public mqtest::HostTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    mq::prefs() = mq::Preferences();
    dir = std::make_unique<mqtest::TempDir>();
    ASSERT_TRUE(run(std::string("loadPlugin \"") + MQ_TEST_PLUGIN_DIR + "/layer_data_holder.so\"").status)
        << sink.transcript();
  }
  void TearDown() override {
    dir.reset();
    HostTest::TearDown();
  }

  std::string Path(const std::string& name) const { return dir->path() + "/" + name + "." + GetParam(); }
  std::string Type() const { return std::string(GetParam()) == "ma" ? "mayaAscii" : "mayaBinary"; }

  static MPlug PlugOf(const std::string& node) {
    MSelectionList list;
    MObject object;
    if (!list.add(MString(node.c_str())) || !list.getDependNode(0, object)) return MPlug();
    return MFnDependencyNode(object).findPlug("layerData", false);
  }

  // The node's value as the host holds it, or null.
  static BaseNodeLayerData* DataOf(const std::string& node) {
    MPlug plug = PlugOf(node);
    MObject value = plug.asMObject();
    MFnPluginData fn(value);
    return dynamic_cast<BaseNodeLayerData*>(fn.data());
  }

  // Gives the node a new value with an empty manager; the node's value afterwards.
  static BaseNodeLayerData* Attach(const std::string& node) {
    BaseNodeLayerData data;  // the plug keeps a copy of its own, sharing the manager
    data.EnsureManager();
    MPlug plug = PlugOf(node);
    if (!plug.setValue(&data)) return nullptr;
    return DataOf(node);
  }

  void Save(const std::string& path) {
    ok("file -rename \"" + path + "\"");
    ok("file -save -type \"" + Type() + "\"");
  }

  std::unique_ptr<mqtest::TempDir> dir;
};

TEST_P(LayerDataFiles, SaveOpenSaveGivesTheSameFile) {
  ok("createNode mqLayerDataHolder -n holder");
  BaseNodeLayerData* data = Attach("holder");
  ASSERT_NE(data, nullptr) << sink.transcript();
  mqtest::BuildRich(*data->Manager(), "top");
  const std::string described = mqtest::Describe(*data->Manager());
  const std::vector<QByteArray> pixels = mqtest::AllPixels(*data->Manager());

  Save(Path("first"));
  ok("file -force -new");
  ok("file -force -open \"" + Path("first") + "\"");
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  BaseNodeLayerData* opened = DataOf("holder");
  ASSERT_NE(opened, nullptr) << sink.transcript();
  ASSERT_NE(opened->Manager(), nullptr);
  EXPECT_EQ(mqtest::Describe(*opened->Manager()), described);
  EXPECT_EQ(mqtest::AllPixels(*opened->Manager()), pixels);
  // Names with quotes, backslashes and control characters came through the file intact.
  EXPECT_EQ(opened->Manager()->GetLayerName("front", 0), QString::fromUtf8("tab\there\nline\rfeed %1 %2"));
  EXPECT_EQ(opened->Manager()->GetLayerName("persp", 0), QString::fromUtf8("Sky \"blue\" \\ 'x'"));

  Save(Path("second"));
  const std::string first = Slurp(Path("first"));
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(mqtest::SameBytes(Slurp(Path("second")), first));
}

TEST_P(LayerDataFiles, AReferencedFilesMasterMarkIsIgnored) {
  ok("createNode mqLayerDataHolder -n holder");
  BaseNodeLayerData* data = Attach("holder");
  ASSERT_NE(data, nullptr) << sink.transcript();
  data->Manager()->SetMaster();
  data->Manager()->InsertLayer("persp", -1, mqtest::MakeLayer("Ink"));
  Save(Path("master"));

  ok("file -force -new");
  ok("file -reference \"" + Path("master") + "\"");
  const mqhost::mel::Value referenced = ok("ls -type mqLayerDataHolder");
  ASSERT_EQ(referenced.size(), 1u) << sink.transcript();
  BaseNodeLayerData* fromReference = DataOf(referenced.element(0).asString());
  ASSERT_NE(fromReference, nullptr) << sink.transcript();
  EXPECT_FALSE(fromReference->Manager()->IsMaster());
  EXPECT_EQ(fromReference->Manager()->GetLayerName("persp", 0), "Ink");

  // Imported, the same file brings its mark along.
  ok("file -force -new");
  ok("file -import \"" + Path("master") + "\"");
  const mqhost::mel::Value imported = ok("ls -type mqLayerDataHolder");
  ASSERT_EQ(imported.size(), 1u) << sink.transcript();
  BaseNodeLayerData* fromImport = DataOf(imported.element(0).asString());
  ASSERT_NE(fromImport, nullptr);
  EXPECT_TRUE(fromImport->Manager()->IsMaster());
}

// ---- Truncated files --------------------------------------------------------------------

// One place in a saved value where a cut can fall, and what was read whole before it.
struct Cut {
  std::size_t at;               // offset in the file
  std::string camera, layer;    // the record the cut falls in (empty: before its name)
  int frame = 0;                // its frame number, when the cut falls after it
  bool frameNumbered = false;
  bool inDrawing = false;       // in the middle of a frame's drawing
  std::vector<int> kept;        // indices of the frames read whole before the cut
};

// The frames of the value in file order: camera, layer, number.
struct SavedFrame {
  std::string camera, layer;
  int number;
};

// Walks the byte form at `base` of `file`, listing a cut after every field of every record
// and one in the middle of every PNG.
std::vector<Cut> ByteCuts(const std::string& file, std::size_t base, std::vector<SavedFrame>& frames) {
  std::size_t p = base;
  auto i32 = [&] {
    std::uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= std::uint32_t(static_cast<unsigned char>(file[p + k])) << (8 * k);
    p += 4;
    return static_cast<std::int32_t>(u);
  };
  auto str = [&] {
    const std::int32_t n = i32();
    std::string v = file.substr(p, std::size_t(n));
    p += std::size_t(n);
    return v;
  };
  std::vector<Cut> cuts;
  Cut at;
  auto mark = [&] {
    at.at = p;
    cuts.push_back(at);
  };
  i32();
  ++p;  // version, master
  str();
  const int cameras = i32();
  mark();
  for (int c = 0; c < cameras; ++c) {
    at.camera = str();
    at.layer.clear();
    mark();
    const int layers = i32();
    i32();
    mark();
    for (int l = 0; l < layers; ++l) {
      at.layer = str();
      mark();
      const int count = i32();
      ++p;  // visible
      mark();
      i32();
      i32();  // opacity, state
      at.frameNumbered = false;
      mark();
      for (int f = 0; f < count; ++f) {
        at.frame = i32();
        at.frameNumbered = true;
        mark();
        const std::size_t size = std::size_t(i32());
        at.at = p + size / 2;
        at.inDrawing = true;
        cuts.push_back(at);
        at.inDrawing = false;
        p += size;
        frames.push_back({at.camera, at.layer, at.frame});
        at.kept.push_back(int(frames.size()) - 1);
        at.frameNumbered = false;
        if (f + 1 < count) mark();
      }
      at.layer.clear();  // between this layer and the next
      if (l + 1 < layers) mark();
    }
    at.camera.clear();  // between this camera and the next
    mark();
  }
  cuts.pop_back();  // the very end is no cut
  return cuts;
}

// The same for the token form starting at `base`: a cut after every token (where the
// file goes on with the blank after it) and in the middle of every draw data string.
std::vector<Cut> TokenCuts(const std::string& file, std::size_t base, std::vector<SavedFrame>& frames) {
  std::size_t p = base;
  auto token = [&] {
    while (std::isspace(static_cast<unsigned char>(file[p]))) ++p;
    const std::size_t begin = p;
    if (file[p] == '"') {
      ++p;
      while (file[p] != '"') p += file[p] == '\\' ? 2 : 1;
      ++p;
      return file.substr(begin + 1, p - begin - 2);
    }
    while (!std::isspace(static_cast<unsigned char>(file[p])) && file[p] != ';') ++p;
    return file.substr(begin, p - begin);
  };
  std::vector<Cut> cuts;
  Cut at;
  auto mark = [&] {
    at.at = p + 1;  // the blank after the token goes too: a word cut at its end might be longer
    cuts.push_back(at);
  };
  token();
  token();
  token();
  const int cameras = std::stoi(token());
  mark();
  for (int c = 0; c < cameras; ++c) {
    at.camera = token();
    at.layer.clear();
    mark();
    const int layers = std::stoi(token());
    token();
    mark();
    for (int l = 0; l < layers; ++l) {
      at.layer = token();
      mark();
      const int count = std::stoi(token());
      token();
      mark();
      token();
      token();
      at.frameNumbered = false;
      mark();
      for (int f = 0; f < count; ++f) {
        at.frame = std::stoi(token());
        at.frameNumbered = true;
        mark();
        const std::size_t begin = p;
        token();
        at.at = begin + (p - begin) / 2;
        at.inDrawing = true;
        cuts.push_back(at);
        at.inDrawing = false;
        frames.push_back({at.camera, at.layer, at.frame});
        at.kept.push_back(int(frames.size()) - 1);
        at.frameNumbered = false;
        if (f + 1 < count) mark();
      }
      at.layer.clear();
      if (l + 1 < layers) mark();
    }
    at.camera.clear();
    mark();
  }
  cuts.pop_back();
  return cuts;
}

TEST_P(LayerDataFiles, ATruncatedFileGivesBackEveryFrameReadWholeAndNamesWhatWasLost) {
  ok("createNode mqLayerDataHolder -n holder");
  BaseNodeLayerData* data = Attach("holder");
  ASSERT_NE(data, nullptr) << sink.transcript();
  mq::LayerManager& m = *data->Manager();
  m.InsertLayer("persp", -1, mqtest::MakeLayer("Ink"));
  m.InsertLayer("persp", -1, mqtest::MakeLayer("Paint"));
  m.InsertLayer("top", -1, mqtest::MakeLayer("Notes"));
  const struct {
    const char* camera;
    int layer, number, seed;
  } drawn[] = {{"persp", 0, 1, 1}, {"persp", 0, 2, 2}, {"persp", 1, 7, 3}, {"top", 0, 3, 4}, {"top", 0, -4, 5}};
  for (const auto& d : drawn) m.LayerAt(d.camera, d.layer)->InsertFrame(mqtest::DrawnFrame(d.number, d.seed));
  m.SetCurrentCamera("persp");
  Save(Path("whole"));
  const std::string file = Slurp(Path("whole"));

  std::vector<SavedFrame> frames;
  std::vector<Cut> cuts;
  if (std::string(GetParam()) == "mb") {
    const std::string head = mqtest::Bytes().i32(1).u8(0).str("persp").data();
    const std::size_t base = file.find(head);
    ASSERT_NE(base, std::string::npos);
    cuts = ByteCuts(file, base, frames);
  } else {
    const std::size_t base = file.find("-type \"kwLayerData\"");
    ASSERT_NE(base, std::string::npos);
    cuts = TokenCuts(file, base + 19, frames);
  }
  ASSERT_EQ(frames.size(), 5u);
  ASSERT_GT(cuts.size(), 20u);
  // The drawings each saved frame holds, by its place.
  std::map<std::string, QByteArray> pixels;
  for (const SavedFrame& f : frames) {
    mq::Layer* layer = m.LayerAt(QString::fromStdString(f.camera), f.camera == "persp" && f.layer == "Paint" ? 1 : 0);
    pixels[f.camera + "/" + f.layer + "/" + std::to_string(f.number)] =
        mqtest::Pixels(*layer->FrameAt(layer->IndexOfFrame(f.number)));
  }

  for (const Cut& cut : cuts) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut.at) + " in " + cut.camera + "/" + cut.layer + " frame " +
                 (cut.frameNumbered ? std::to_string(cut.frame) : std::string("-")));
    const std::string path = Path("cut");
    std::ofstream(path, std::ios::binary) << file.substr(0, cut.at);
    ok("file -force -new");
    sink.clear();
    run("file -force -open \"" + path + "\"");
    // One message names where the loss begins.
    std::vector<std::string> losses;
    for (const std::string& e : errors())
      if (e.find("Damaged layer data: lost from ") != std::string::npos) losses.push_back(e);
    ASSERT_EQ(losses.size(), 1u) << sink.transcript();
    const std::string& loss = losses.front();
    // The token form names the very record the cut fell in. The byte form refuses a count
    // the bytes left cannot hold before reading the records it counts, so at a cut just
    // after a count it may name the record around them; in the middle of a drawing it too
    // names the frame.
    const bool exact = std::string(GetParam()) == "ma" || cut.inDrawing;
    const std::string camera = cut.camera.empty() || !exact ? std::string("camera") : "camera " + cut.camera;
    EXPECT_NE(loss.find(camera), std::string::npos) << loss;
    const std::size_t layerAt = loss.find("layer \"");
    if (exact && !cut.layer.empty()) {
      EXPECT_NE(loss.find("layer \"" + cut.layer + "\""), std::string::npos) << loss;
    } else if (layerAt != std::string::npos) {
      EXPECT_EQ(loss.compare(layerAt, cut.layer.size() + 8, "layer \"" + cut.layer + "\""), 0) << loss;
    }
    if (exact && cut.frameNumbered) {
      EXPECT_NE(loss.find("frame " + std::to_string(cut.frame) + " on"), std::string::npos) << loss;
    }

    // Every frame read whole is back, with its drawing; nothing else is.
    BaseNodeLayerData* opened = DataOf("holder");
    ASSERT_NE(opened, nullptr) << sink.transcript();
    ASSERT_NE(opened->Manager(), nullptr);
    std::vector<std::string> got, expected;
    for (const QString& cam : opened->Manager()->Cameras())
      for (mq::Layer* layer : opened->Manager()->Layers(cam))
        for (int f = 0; f < layer->FrameCount(); ++f) {
          const std::string key = cam.toStdString() + "/" + layer->Name().toStdString() + "/" +
                                  std::to_string(layer->FrameAt(f)->FrameNumber());
          got.push_back(key);
          EXPECT_EQ(mqtest::Pixels(*layer->FrameAt(f)), pixels[key]) << key;
        }
    for (int k : cut.kept) expected.push_back(frames[size_t(k)].camera + "/" + frames[size_t(k)].layer + "/" +
                                              std::to_string(frames[size_t(k)].number));
    EXPECT_EQ(got, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, LayerDataFiles, ::testing::Values("ma", "mb"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
