// setAttr, getAttr and move. setAttr reads its own arguments: plug-in data tokens may
// look like flags, and everything after `-type TYPE` and the attribute belongs to the value.
#include <cmath>
#include <sstream>

#include <maya/MPoint.h>
#include <maya/MPxCommand.h>
#include <maya/MVector.h>
#include <maya/MPxData.h>

#include "api/api_internal.h"
#include "core/builtins.h"
#include "scene/builtins_scene.h"
#include "scene/plugs.h"
#include "scene/scene.h"
#include "scene/undo.h"

namespace mqhost {

using mel::Value;
using scene::AttrKind;
using scene::AttributeDef;
using scene::AttrPtr;
using scene::DataPtr;
using scene::Node;
using scene::NodePtr;
using scene::PlugState;
using scene::Scene;

namespace {

struct PlugRef {
  NodePtr node;
  AttrPtr attr;
  bool skipped = false;  // a file line for a node the read skipped
  std::string name() const { return node->name + "." + attr->longName; }
};

// "node.attr", or ".attr" for the node a file read is at (or the first selected node).
bool resolvePlug(Scene& s, const std::string& plugName, PlugRef& out, std::string& error) {
  error = "No object matches name: " + plugName;
  const auto dot = plugName.find('.');
  if (dot == std::string::npos || dot + 1 >= plugName.size()) return false;
  std::string attr = plugName.substr(dot + 1);
  const auto last = attr.rfind('.');
  if (last != std::string::npos) attr = attr.substr(last + 1);
  if (dot == 0) {
    if (s.reading) {
      if (s.reading->skippingNode) {
        out.skipped = true;
        return true;
      }
      out.node = s.reading->currentNode;
    }
    if (!out.node && !s.selection().empty()) out.node = s.selection()[0];
  } else {
    out.node = scene::resolveNode(s, plugName.substr(0, dot));
  }
  if (!out.node) return false;
  out.attr = out.node->findAttribute(attr);
  return out.attr != nullptr;
}

bool looksLikeFlag(const Value& v) {
  if (v.type() != mel::Type::String) return false;
  const std::string t = v.asString();
  return t.size() >= 2 && t[0] == '-' && std::isalpha(static_cast<unsigned char>(t[1]));
}

bool boolWord(const std::string& w, double& out) {
  if (w == "on" || w == "yes" || w == "true") {
    out = 1.0;
    return true;
  }
  if (w == "off" || w == "no" || w == "false") {
    out = 0.0;
    return true;
  }
  return false;
}

bool toNumber(const Value& v, double& out) {
  if (v.type() == mel::Type::Int || v.type() == mel::Type::Float) {
    out = v.asFloat();
    return std::isfinite(out);
  }
  if (v.type() != mel::Type::String) return false;
  if (boolWord(v.asString(), out)) return true;
  bool ok = false;
  out = mel::parseFloat(v.asString(), &ok);
  return ok && std::isfinite(out);
}

std::string formatNumber(double v) { return mel::formatFloat(v); }

// A plug's state and its children's, to put back on undo.
struct Saved {
  NodePtr node;
  std::vector<std::pair<const AttributeDef*, PlugState>> states;
};

Saved save(const NodePtr& node, const AttributeDef& attr) {
  Saved s{node, {}};
  s.states.emplace_back(&attr, *node->plug(&attr));
  for (const AttrPtr& c : attr.children) s.states.emplace_back(c.get(), *node->plug(c.get()));
  return s;
}

void restore(const Saved& s) {
  for (const auto& [a, st] : s.states)
    if (PlugState* p = s.node->plug(a)) *p = st;
  if (s.node->inScene)
    if (Scene* sc = Scene::currentOrNull()) sc->touch();
}

// ---------------------------------------------------------------------------------------
// setAttr

class SetAttrCommand : public MPxCommand {
 public:
  static void* creator() { return new SetAttrCommand; }
  MStatus doIt(const MArgList& args) override;
  MStatus undoIt() override {
    restore(before_);
    return MS::kSuccess;
  }
  MStatus redoIt() override {
    restore(after_);
    return MS::kSuccess;
  }
  bool isUndoable() const override { return undoable_; }

 private:
  MStatus fail(const std::string& message) {
    Session& s = Session::current();
    // A failed setAttr leaves the plug as it found it.
    if (before_.node) restore(before_);
    s.messages().error(s.mel().location().prefix() + "setAttr: " + message);
    if (s.scene().reading) s.scene().reading->problem("setAttr: " + message);
    return MS::kFailure;
  }
  Saved before_, after_;
  bool undoable_ = false;
};

MStatus SetAttrCommand::doIt(const MArgList& argList) {
  Session& session = Session::current();
  Scene& s = session.scene();
  // The value's arguments are moved on to the data's reader: a file's value can be huge.
  // A file's long value comes with its tail still packed, which only a plug-in's data
  // reader gets as it is: the flags and the plug come before it.
  std::vector<Value>& args = ArgAccess::ownHead(argList);
  PackedArgs tail;
  auto have = [&](std::size_t k) {
    if (k >= args.size()) ArgAccess::ownTail(argList).unpackInto(args);
    return k < args.size();
  };
  std::string typeName, plugSpec;
  bool haveType = false;
  int keyable = -1, locked = -1, channelBox = -1;
  std::vector<Value> values;
  for (std::size_t i = 0; have(i); ++i) {
    const Value& a = args[i];
    // Once the attribute and its type are known, the rest is the value as written.
    if (haveType && !plugSpec.empty()) {
      // In place where it can: the list becomes the value, without a second list beside it.
      if (values.empty()) {
        values = std::move(args);
        values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        for (; i < args.size(); ++i) values.push_back(std::move(args[i]));
      }
      tail = std::move(ArgAccess::ownTail(argList));
      break;
    }
    if (looksLikeFlag(a)) {
      const std::string f = a.asString();
      auto next = [&]() -> const Value* { return have(i + 1) ? &args[++i] : nullptr; };
      auto boolArg = [&](int& into) -> bool {
        const Value* v = next();
        double d = 0;
        if (!v || !toNumber(*v, d)) return false;
        into = d != 0.0 ? 1 : 0;
        return true;
      };
      if (f == "-type" || f == "-typ") {
        const Value* v = next();
        if (!v) return fail("Missing argument for flag " + f);
        typeName = v->asString();
        haveType = true;
      } else if (f == "-k" || f == "-keyable") {
        if (!boolArg(keyable)) return fail("Invalid argument for flag " + f);
      } else if (f == "-l" || f == "-lock") {
        if (!boolArg(locked)) return fail("Invalid argument for flag " + f);
      } else if (f == "-cb" || f == "-channelBox") {
        if (!boolArg(channelBox)) return fail("Invalid argument for flag " + f);
      } else if (f == "-s" || f == "-size") {
        if (!next()) return fail("Missing argument for flag " + f);
      } else if (f == "-c" || f == "-clamp" || f == "-av" || f == "-alteredValue") {
        // Values are always clamped to the attribute's range here.
      } else {
        return fail("Invalid flag: " + f);
      }
      continue;
    }
    if (plugSpec.empty()) {
      plugSpec = a.asString();
      continue;
    }
    values.push_back(a);
  }
  if (plugSpec.empty()) return fail("Not enough objects or values.");
  PlugRef ref;
  std::string error;
  if (!resolvePlug(s, plugSpec, ref, error)) return fail(error);
  if (ref.skipped) return MS::kSuccess;
  Node& node = *ref.node;
  const AttributeDef& attr = *ref.attr;
  before_ = save(ref.node, attr);

  if (locked == 0) node.plug(&attr)->locked = false;
  if (!attr.isPluginData()) tail.unpackInto(values);
  if (!values.empty() || !tail.empty() || haveType) {
    if (!attr.writable) return fail("The attribute '" + ref.name() + "' is not writable.");
    if (scene::plugLocked(node, attr)) {
      return fail("The attribute '" + ref.name() + "' is locked or connected and cannot be modified.");
    }
    if (attr.isPluginData()) {
      auto type = s.findDataType(typeName);
      if (!haveType) return fail("'" + ref.name() + "' holds plug-in data: give its type with -type");
      if (!type) return fail("Unknown data type \"" + typeName + "\" for '" + ref.name() + "'");
      if (type->id != attr.pluginDataId)
        return fail("'" + ref.name() + "' does not hold " + typeName + " data");
      DataPtr data = s.makeData(type);
      if (!data) return fail("The " + typeName + " plug-in could not make a value for '" + ref.name() + "'");
      unsigned int last = 0;
      MStatus st;
      {
        PluginManager::ActiveScope scope(session.plugins(), type->owner);
        st = data->px->readASCII(ArgAccess::make(std::move(values), std::move(tail)), last);
      }
      if (!st) {
        // A file keeps what could be read of a damaged value; a typed command changes nothing.
        if (s.reading) {
          scene::setData(node, attr, data);
          before_ = Saved();
        }
        return fail("The " + typeName + " value of '" + ref.name() + "' could not be read");
      }
      scene::setData(node, attr, data);
    } else if (attr.kind == AttrKind::Typed) {
      if (typeName != "string") return fail("'" + ref.name() + "' holds a string: use -type \"string\"");
      if (values.size() != 1) return fail("'" + ref.name() + "' takes one string");
      scene::setText(node, attr, values[0].asString());
    } else {
      std::vector<const AttributeDef*> leaves;
      if (attr.kind == AttrKind::Compound)
        for (const AttrPtr& c : attr.children) leaves.push_back(c.get());
      else
        leaves.push_back(&attr);
      if (values.size() != leaves.size())
        return fail("'" + ref.name() + "' takes " + std::to_string(leaves.size()) + " value" +
                    (leaves.size() == 1 ? "" : "s") + ", not " + std::to_string(values.size()));
      std::vector<double> numbers;
      for (const Value& v : values) {
        double d = 0;
        if (!toNumber(v, d)) return fail("'" + v.asString() + "' is not a value for '" + ref.name() + "'");
        numbers.push_back(d);
      }
      for (std::size_t k = 0; k < leaves.size(); ++k) {
        bool clamped = false;
        scene::setNumber(node, *leaves[k], numbers[k], &clamped);
        if (clamped)
          session.messages().warning(session.mel().location().prefix() + "setAttr: " + formatNumber(numbers[k]) +
                                     " is outside the range of '" + node.name + "." + leaves[k]->longName +
                                     "'; set to " + formatNumber(node.plug(leaves[k])->number));
      }
    }
  }
  PlugState& p = *node.plug(&attr);
  if (keyable >= 0) p.keyable = keyable != 0;
  if (channelBox >= 0) p.channelBox = channelBox != 0;
  if (locked == 1) p.locked = true;
  if (node.inScene) s.touch();
  after_ = save(ref.node, attr);
  undoable_ = true;
  return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// getAttr

const char* numericTypeName(const AttributeDef& a) {
  switch (a.numericType) {
    case MFnNumericData::kBoolean: return "bool";
    case MFnNumericData::kByte: return "byte";
    case MFnNumericData::kChar: return "char";
    case MFnNumericData::kShort: return "short";
    case MFnNumericData::kInt: return "long";
    case MFnNumericData::kInt64: return "int64";
    case MFnNumericData::kFloat: return "float";
    default: return "double";
  }
}

Value getAttrCmd(BuiltinCall& c) {
  Scene& s = c.session.scene();
  PlugRef ref;
  std::string error;
  const std::string plugName = c.objects()[0];
  if (!resolvePlug(s, plugName, ref, error) || ref.skipped) c.fail(error);
  Node& node = *ref.node;
  const AttributeDef& attr = *ref.attr;
  PlugState& p = *node.plug(&attr);
  if (c.db.isFlagSet("-l")) return Value(scene::plugLocked(node, attr) ? 1 : 0);
  if (c.db.isFlagSet("-k")) return Value(p.keyable ? 1 : 0);
  if (c.db.isFlagSet("-cb")) return Value(p.channelBox ? 1 : 0);
  if (c.db.isFlagSet("-se")) return Value(attr.writable && !scene::plugLocked(node, attr) ? 1 : 0);
  if (c.db.isFlagSet("-typ")) {
    if (attr.kind == AttrKind::Compound) return Value(std::string(attr.numericType == MFnNumericData::kFloat ? "float3" : "double3"));
    if (attr.kind == AttrKind::Numeric) return Value(std::string(numericTypeName(attr)));
    if (attr.dataType == MFnData::kString) return Value(std::string("string"));
    auto type = s.findDataType(attr.pluginDataId);
    return Value(type ? type->name : std::string("data"));
  }
  if (!attr.readable) c.fail("getAttr: '" + ref.name() + "' is not readable");
  switch (attr.kind) {
    case AttrKind::Numeric:
      return attr.isIntegral() ? Value(static_cast<int>(p.number)) : Value(p.number);
    case AttrKind::Compound: {
      std::vector<double> v;
      for (const AttrPtr& ch : attr.children) v.push_back(node.plug(ch.get())->number);
      return Value(v);
    }
    case AttrKind::Typed:
      if (attr.dataType == MFnData::kString) return Value(p.text);
      break;
  }
  auto type = s.findDataType(attr.pluginDataId);
  c.fail("getAttr: the value of '" + ref.name() + "' is " + (type ? type->name : std::string("plug-in")) +
         " data, which MEL cannot hold");
}

// ---------------------------------------------------------------------------------------
// move

Value moveCmd(BuiltinCall& c) {
  Scene& s = c.session.scene();
  double xyz[3];
  for (unsigned i = 0; i < 3; ++i) c.db.getCommandArgument(i, xyz[i]);
  std::vector<NodePtr> targets = scene::objectsOrSelection(c, s);
  if (targets.empty()) c.fail("move: nothing to move (no objects given and nothing selected)");
  const bool relative = c.db.isFlagSet("-r");
  const bool local = c.db.isFlagSet("-ls") || c.db.isFlagSet("-os");
  std::vector<Saved> before, after;
  std::vector<NodePtr> moved;
  for (NodePtr n : targets) {
    if (n->isShape() && n->parent) n = n->parent->shared_from_this();
    if (!n->isTransform()) c.fail("move: \"" + n->name + "\" is not a transform");
    if (std::find(moved.begin(), moved.end(), n) != moved.end()) continue;
    moved.push_back(n);
    AttrPtr t = n->findAttribute("t");
    for (const AttrPtr& ch : t->children)
      if (scene::plugLocked(*n, *ch))
        c.fail("move: The attribute '" + n->name + "." + ch->longName + "' is locked or connected and cannot be modified.");
    const MMatrix parentWorld = n->parent ? scene::worldMatrix(*n->parent) : MMatrix();
    double cur[3];
    for (int i = 0; i < 3; ++i) cur[i] = n->plug(t->children[static_cast<std::size_t>(i)].get())->number;
    double next[3];
    if (local) {
      for (int i = 0; i < 3; ++i) next[i] = relative ? cur[i] + xyz[i] : xyz[i];
    } else if (relative) {
      MVector d = MVector(xyz[0], xyz[1], xyz[2]) * parentWorld.inverse();
      next[0] = cur[0] + d.x;
      next[1] = cur[1] + d.y;
      next[2] = cur[2] + d.z;
    } else {
      MPoint p = MPoint(xyz[0], xyz[1], xyz[2]) * parentWorld.inverse();
      next[0] = p.x;
      next[1] = p.y;
      next[2] = p.z;
    }
    before.push_back(save(n, *t));
    for (int i = 0; i < 3; ++i) scene::setNumber(*n, *t->children[static_cast<std::size_t>(i)], next[i]);
    after.push_back(save(n, *t));
  }
  scene::recordUndo(
      c,
      [before] {
        for (const Saved& b : before) restore(b);
      },
      [after] {
        for (const Saved& a : after) restore(a);
      });
  return Value();
}

}  // namespace

void registerAttributeBuiltins(Session& s) {
  {
    CommandEntry e;
    e.name = "setAttr";
    e.creator = &SetAttrCommand::creator;
    s.commands().add(std::move(e));
  }
  {
    MSyntax sx = withObjects(1, 1);
    sx.addFlag("-typ", "-type");
    sx.addFlag("-l", "-lock");
    sx.addFlag("-k", "-keyable");
    sx.addFlag("-cb", "-channelBox");
    sx.addFlag("-se", "-settable");
    addBuiltin(s, "getAttr", sx, getAttrCmd);
  }
  {
    MSyntax sx = withObjects(0);
    sx.addArg(MSyntax::kDouble);
    sx.addArg(MSyntax::kDouble);
    sx.addArg(MSyntax::kDouble);
    sx.addFlag("-a", "-absolute");
    sx.addFlag("-r", "-relative");
    sx.addFlag("-ws", "-worldSpace");
    sx.addFlag("-os", "-objectSpace");
    sx.addFlag("-ls", "-localSpace");
    addBuiltin(s, "move", sx, moveCmd);
  }
}

}  // namespace mqhost
