// The layer data through the host's own scene files: written by the host's writers,
// read back by its readers (the text form through MEL's lexer and setAttr), in a session
// with a small plug-in that holds one kwLayerData value on a node.
// The host fixture comes first: its headers must be read before Qt defines "emit".
#include "support/host_fixture.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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

INSTANTIATE_TEST_SUITE_P(Forms, LayerDataFiles, ::testing::Values("ma", "mb"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
