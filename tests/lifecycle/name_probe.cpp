// A test plug-in that takes names before another plug-in can: at load it registers a
// command, a data type and a node type under the names and ids found in option
// variables (each only when its variable is set):
//   mqProbeCommand                 command; each call says "mqProbe: <arguments>"
//   mqProbeData, mqProbeDataId     plug-in data type
//   mqProbeNode, mqProbeNodeId     dependency node type
//   mqProbeDrawClassification, mqProbeDrawRegistrant
//                                  draw override creator (it makes no override)
#include <maya/MArgList.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

namespace {

MString g_command, g_data, g_node, g_drawClassification, g_drawRegistrant;
unsigned int g_dataId = 0, g_nodeId = 0;

class ProbeCommand : public MPxCommand {
 public:
  static void* creator() { return new ProbeCommand; }
  MStatus doIt(const MArgList& args) override {
    MString line("mqProbe:");
    for (unsigned int i = 0; i < args.length(); ++i) line += MString(" ") + args.asString(i);
    MGlobal::displayInfo(line);
    return MS::kSuccess;
  }
};

class ProbeData : public MPxData {
 public:
  static void* creator() { return new ProbeData; }
  void copy(const MPxData&) override {}
  MTypeId typeId() const override { return MTypeId(g_dataId); }
  MString name() const override { return g_data; }
};

class ProbeNode : public MPxNode {
 public:
  static void* creator() { return new ProbeNode; }
  static MStatus initialize() { return MS::kSuccess; }
};

MHWRender::MPxDrawOverride* noOverride(const MObject&) { return nullptr; }

bool wanted(const char* var, MString& name) {
  bool exists = false;
  name = MGlobal::optionVarStringValue(var, &exists);
  return exists && name.length() > 0;
}

}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
  MFnPlugin fn(obj, "Marquill tests", "1.0", "Any");
  MStatus st;
  if (wanted("mqProbeCommand", g_command) && !(st = fn.registerCommand(g_command, ProbeCommand::creator))) return st;
  if (wanted("mqProbeData", g_data)) {
    g_dataId = static_cast<unsigned int>(MGlobal::optionVarIntValue("mqProbeDataId"));
    if (!(st = fn.registerData(g_data, MTypeId(g_dataId), ProbeData::creator))) return st;
  }
  if (wanted("mqProbeNode", g_node)) {
    g_nodeId = static_cast<unsigned int>(MGlobal::optionVarIntValue("mqProbeNodeId"));
    if (!(st = fn.registerNode(g_node, MTypeId(g_nodeId), ProbeNode::creator, ProbeNode::initialize))) return st;
  }
  if (wanted("mqProbeDrawClassification", g_drawClassification) && wanted("mqProbeDrawRegistrant", g_drawRegistrant) &&
      !(st = MHWRender::MDrawRegistry::registerDrawOverrideCreator(g_drawClassification, g_drawRegistrant, noOverride)))
    return st;
  return MS::kSuccess;
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
  MFnPlugin fn(obj);
  if (g_drawRegistrant.length() > 0)
    MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(g_drawClassification, g_drawRegistrant);
  if (g_node.length() > 0) fn.deregisterNode(MTypeId(g_nodeId));
  if (g_data.length() > 0) fn.deregisterData(MTypeId(g_dataId));
  if (g_command.length() > 0) fn.deregisterCommand(g_command);
  return MS::kSuccess;
}
