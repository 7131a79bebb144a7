// MDGModifier and MDagModifier: recorded operations done and undone as a whole.
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MPlug.h>

#include "core/session.h"
#include "scene/access.h"
#include "scene/plugs.h"
#include "scene/scene.h"

using mqhost::scene::AttrPtr;
using mqhost::scene::Node;
using mqhost::scene::NodePtr;
using mqhost::scene::PlugAccess;
using mqhost::scene::PlugState;
using mqhost::scene::Scene;
using mqhost::scene::TypePtr;
using mqhost::scene::nodePtrOf;
using mqhost::scene::objectOf;

struct MDGModifier::Data {
  enum class Kind { Create, Delete, Rename, Reparent, SetPlug, Mel };
  struct Op {
    Kind kind = Kind::Mel;
    NodePtr node;
    NodePtr parent;           // Create, Reparent: the new parent (null: the world)
    std::string name;         // Rename: the wanted name
    std::string mel;          // Mel
    AttrPtr attr;             // SetPlug
    double number = 0;
    std::string text;
    bool isText = false;
    // What undo needs, filled by doIt.
    Node* oldParent = nullptr;
    int oldIndex = -1;
    std::string oldName;
    PlugState oldState;
  };
  static Op make(Kind k, NodePtr node, NodePtr parent = nullptr) {
    Op o;
    o.kind = k;
    o.node = std::move(node);
    o.parent = std::move(parent);
    return o;
  }
  std::vector<Op> ops;
  std::size_t done = 0;  // ops[0, done) are in effect

  bool run(Op& op, Scene& s);
  void back(Op& op, Scene& s);
};

namespace {
std::string str(const MString& s) { return std::string(s.asChar(), s.length()); }
Node* asParent(Node* p) { return p && !p->isWorld() ? p : nullptr; }
}  // namespace

bool MDGModifier::Data::run(Op& op, Scene& s) {
  std::string error;
  switch (op.kind) {
    case Kind::Create:
      // A redo brings back the node object the undo took out, with its values and its
      // plug-in object, as the host does; only the first run makes the plug-in object.
      if (!op.node->type->alive) return false;
      if (!s.insert(op.node, op.parent ? op.parent.get() : nullptr, -1, &error)) return false;
      if (!s.materialize(op.node, &error)) {
        s.remove(op.node);
        return false;
      }
      return true;
    case Kind::Delete:
      if (!op.node->inScene || op.node->isDefault) return false;
      op.oldParent = op.node->parent;
      op.oldIndex = s.childIndex(*op.node);
      s.remove(op.node);
      return true;
    case Kind::Rename:
      op.oldName = op.node->name;
      s.rename(op.node, op.name);
      return true;
    case Kind::Reparent:
      op.oldParent = op.node->parent;
      op.oldIndex = s.childIndex(*op.node);
      return s.reparent(op.node, op.parent ? op.parent.get() : nullptr, -1, &error);
    case Kind::SetPlug: {
      PlugState* p = op.node->plug(op.attr.get());
      if (!p) return false;
      op.oldState = *p;
      return op.isText ? bool(mqhost::scene::setText(*op.node, *op.attr, op.text))
                       : bool(mqhost::scene::setNumber(*op.node, *op.attr, op.number));
    }
    case Kind::Mel:
      return bool(s.session().execute(op.mel, false, false).status);
  }
  return false;
}

void MDGModifier::Data::back(Op& op, Scene& s) {
  std::string error;
  switch (op.kind) {
    case Kind::Create:
      s.remove(op.node);
      break;
    case Kind::Delete:
      s.insert(op.node, asParent(op.oldParent), op.oldIndex, &error);
      break;
    case Kind::Rename:
      s.rename(op.node, op.oldName);
      break;
    case Kind::Reparent:
      s.reparent(op.node, asParent(op.oldParent), op.oldIndex, &error);
      break;
    case Kind::SetPlug:
      if (PlugState* p = op.node->plug(op.attr.get())) *p = op.oldState;
      s.touch();
      break;
    case Kind::Mel:
      break;
  }
}

MDGModifier::MDGModifier() : d(std::make_unique<Data>()) {}
MDGModifier::~MDGModifier() = default;

namespace {

NodePtr made(Scene& s, const TypePtr& type, MStatus* st) {
  std::string error;
  NodePtr n = type ? s.makeNode(type, std::string(), &error) : nullptr;
  if (st) *st = n ? MS::kSuccess : MS::kInvalidParameter;
  return n;
}

}  // namespace

MObject MDGModifier::createNode(const MTypeId& typeId, MStatus* st) {
  Scene& s = Scene::current();
  TypePtr t = s.findType(typeId.id());
  if (!t || t->isDag()) {
    if (st) *st = MS::kInvalidParameter;
    return MObject();
  }
  NodePtr n = made(s, t, st);
  if (n) d->ops.push_back(Data::make(Data::Kind::Create, n, nullptr));
  return objectOf(n);
}

MObject MDGModifier::createNode(const MString& type, MStatus* st) {
  Scene& s = Scene::current();
  TypePtr t = s.findType(str(type));
  if (!t || t->isDag()) {
    if (st) *st = MS::kInvalidParameter;
    return MObject();
  }
  NodePtr n = made(s, t, st);
  if (n) d->ops.push_back(Data::make(Data::Kind::Create, n, nullptr));
  return objectOf(n);
}

MStatus MDGModifier::deleteNode(const MObject& node) {
  NodePtr n = nodePtrOf(node);
  if (!n || n->isDefault) return MS::kInvalidParameter;
  d->ops.push_back(Data::make(Data::Kind::Delete, n, nullptr));
  return MS::kSuccess;
}

MStatus MDGModifier::renameNode(const MObject& node, const MString& newName) {
  NodePtr n = nodePtrOf(node);
  if (!n || mqhost::scene::sanitizeName(str(newName)).empty()) return MS::kInvalidParameter;
  Data::Op op = Data::make(Data::Kind::Rename, n);
  op.name = str(newName);
  // A node not yet in the scene takes the name now, so it is asked for under it.
  if (!n->inScene) n->name = mqhost::scene::sanitizeName(op.name);
  d->ops.push_back(op);
  return MS::kSuccess;
}

namespace {
MStatus plugOp(MDGModifier::Data& d, const MPlug& plug, double number, const std::string* text) {
  Node* n = PlugAccess::node(plug);
  AttrPtr a = PlugAccess::attrPtr(plug);
  if (!n || !a || !n->hasAttribute(a.get())) return MS::kInvalidParameter;
  MDGModifier::Data::Op op = MDGModifier::Data::make(MDGModifier::Data::Kind::SetPlug, n->shared_from_this());
  op.attr = a;
  op.number = number;
  if (text) {
    op.text = *text;
    op.isText = true;
  }
  d.ops.push_back(op);
  return MS::kSuccess;
}
}  // namespace

MStatus MDGModifier::newPlugValueBool(const MPlug& plug, bool value) { return plugOp(*d, plug, value ? 1 : 0, nullptr); }
MStatus MDGModifier::newPlugValueInt(const MPlug& plug, int value) { return plugOp(*d, plug, value, nullptr); }
MStatus MDGModifier::newPlugValueFloat(const MPlug& plug, float value) { return plugOp(*d, plug, value, nullptr); }
MStatus MDGModifier::newPlugValueDouble(const MPlug& plug, double value) { return plugOp(*d, plug, value, nullptr); }
MStatus MDGModifier::newPlugValueString(const MPlug& plug, const MString& value) {
  const std::string t = str(value);
  return plugOp(*d, plug, 0, &t);
}

MStatus MDGModifier::commandToExecute(const MString& command) {
  if (command.length() == 0) return MS::kInvalidParameter;
  Data::Op op = Data::make(Data::Kind::Mel, nullptr);
  op.mel = str(command);
  d->ops.push_back(op);
  return MS::kSuccess;
}

MStatus MDGModifier::connect(const MPlug&, const MPlug&) { return MS::kNotImplemented; }
MStatus MDGModifier::disconnect(const MPlug&, const MPlug&) { return MS::kNotImplemented; }

MStatus MDGModifier::doIt() {
  Scene& s = Scene::current();
  while (d->done < d->ops.size()) {
    if (!d->run(d->ops[d->done], s)) {
      // All or nothing: take back what this call did.
      while (d->done > 0) d->back(d->ops[--d->done], s);
      return MS::kFailure;
    }
    ++d->done;
  }
  return MS::kSuccess;
}

MStatus MDGModifier::undoIt() {
  Scene& s = Scene::current();
  while (d->done > 0) d->back(d->ops[--d->done], s);
  return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// MDagModifier

MDagModifier::MDagModifier() = default;
MDagModifier::~MDagModifier() = default;

namespace {

MObject dagCreate(MDGModifier::Data& d, const TypePtr& type, const MObject& parent, MStatus* st) {
  Scene& s = Scene::current();
  if (!type || !type->isDag() || type->abstract || !type->alive) {
    if (st) *st = MS::kInvalidParameter;
    return MObject();
  }
  NodePtr p = parent.isNull() ? nullptr : nodePtrOf(parent);
  if (!parent.isNull() && (!p || !p->isDag() || p->isShape())) {
    if (st) *st = MS::kInvalidParameter;
    return MObject();
  }
  NodePtr top;
  if (type->kind == mqhost::scene::NodeType::Kind::Shape && !p) {
    std::string error;
    top = s.makeNode(s.findType("transform"), type->name + "#", &error);
    if (!top) {
      if (st) *st = MS::kFailure;
      return MObject();
    }
    d.ops.push_back(MDGModifier::Data::make(MDGModifier::Data::Kind::Create, top, nullptr));
    p = top;
  }
  std::string error;
  NodePtr n = s.makeNode(type, std::string(), &error);
  if (!n) {
    if (top) d.ops.pop_back();
    if (st) *st = MS::kFailure;
    return MObject();
  }
  d.ops.push_back(MDGModifier::Data::make(MDGModifier::Data::Kind::Create, n, p));
  if (st) *st = MS::kSuccess;
  return objectOf(top ? top : n);
}

}  // namespace

MObject MDagModifier::createNode(const MTypeId& typeId, const MObject& parent, MStatus* st) {
  return dagCreate(*d, Scene::current().findType(typeId.id()), parent, st);
}

MObject MDagModifier::createNode(const MString& type, const MObject& parent, MStatus* st) {
  return dagCreate(*d, Scene::current().findType(str(type)), parent, st);
}

MStatus MDagModifier::reparentNode(const MObject& node, const MObject& newParent) {
  NodePtr n = nodePtrOf(node);
  NodePtr p = newParent.isNull() ? nullptr : nodePtrOf(newParent);
  if (!n || !n->isDag() || (!newParent.isNull() && (!p || !p->isDag()))) return MS::kInvalidParameter;
  d->ops.push_back(Data::make(Data::Kind::Reparent, n, p));
  return MS::kSuccess;
}
