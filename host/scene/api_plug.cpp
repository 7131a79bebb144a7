// MPlug: values and per-node flags of one attribute of one node.
#include <cmath>

#include <maya/MPlug.h>
#include <maya/MPxData.h>

#include "core/session.h"
#include "scene/access.h"
#include "scene/plugs.h"
#include "scene/scene.h"

using mqhost::ObjectAccess;
using mqhost::scene::AttrKind;
using mqhost::scene::AttributeDef;
using mqhost::scene::AttrPtr;
using mqhost::scene::DataPtr;
using mqhost::scene::Node;
using mqhost::scene::PlugAccess;
using mqhost::scene::PlugState;
using mqhost::scene::Scene;
using mqhost::scene::nodeOf;

namespace mqhost::scene {

MPlug PlugAccess::make(const MObject& node, const AttrPtr& attr) {
  MPlug p;
  p.node_ = node;
  p.attr_ = ObjectAccess::make(attr);
  return p;
}
Node* PlugAccess::node(const MPlug& p) { return nodeOf(p.node_); }
AttributeDef* PlugAccess::attr(const MPlug& p) { return ObjectAccess::as<AttributeDef>(p.attr_); }
AttrPtr PlugAccess::attrPtr(const MPlug& p) {
  return std::dynamic_pointer_cast<AttributeDef>(ObjectAccess::shared(p.attr_));
}

}  // namespace mqhost::scene

namespace {

MString toM(const std::string& s) { return MString(s.c_str(), static_cast<int>(s.size())); }
std::string str(const MString& s) { return std::string(s.asChar(), s.length()); }

struct Target {
  Node* node = nullptr;
  AttributeDef* attr = nullptr;
  PlugState* state = nullptr;
  explicit operator bool() const { return state != nullptr; }
};

Target target(const MPlug& p) {
  Target t;
  t.node = PlugAccess::node(p);
  t.attr = PlugAccess::attr(p);
  if (t.node && t.attr) t.state = t.node->plug(t.attr);
  return t;
}

MStatus readNumber(const MPlug& p, double& out) {
  Target t = target(p);
  if (!t) return MS::kInvalidParameter;
  if (t.attr->kind != AttrKind::Numeric) return MS::kFailure;
  out = t.state->number;
  return MS::kSuccess;
}

template <class T>
T asNumber(const MPlug& p, MStatus* st) {
  double v = 0.0;
  MStatus s = readNumber(p, v);
  if (st) *st = s;
  return s ? static_cast<T>(v) : T();
}

MStatus writeNumber(MPlug& p, double v) {
  Target t = target(p);
  if (!t) return MS::kInvalidParameter;
  return mqhost::scene::setNumber(*t.node, *t.attr, v);
}

// The plug keeps its own value: a new object of the data's type that copies it, so later
// changes through the caller's object do not reach the node.
DataPtr copyOf(const MObject& value) {
  auto* src = ObjectAccess::as<mqhost::scene::DataObject>(value);
  if (!src || !src->px || !src->type) return nullptr;
  Scene* s = Scene::currentOrNull();
  if (!s) return nullptr;
  DataPtr d = s->makeData(src->type);
  if (!d) return nullptr;
  mqhost::PluginManager::ActiveScope scope(s->session().plugins(), src->type->owner);
  d->px->copy(*src->px);
  return d;
}

}  // namespace

MPlug::MPlug() = default;
MPlug::MPlug(const MObject& node, const MObject& attribute) {
  Node* n = nodeOf(node);
  auto* a = ObjectAccess::as<AttributeDef>(attribute);
  if (n && a && n->hasAttribute(a)) {
    node_ = node;
    attr_ = attribute;
  }
}
MPlug::MPlug(const MPlug&) = default;
MPlug& MPlug::operator=(const MPlug&) = default;
MPlug::~MPlug() = default;

bool MPlug::isNull(MStatus* st) const {
  if (st) *st = MS::kSuccess;
  return !target(*this);
}

MObject MPlug::node(MStatus* st) const {
  if (st) *st = node_.isNull() ? MS::kFailure : MS::kSuccess;
  return node_;
}

MObject MPlug::attribute(MStatus* st) const {
  if (st) *st = attr_.isNull() ? MS::kFailure : MS::kSuccess;
  return attr_;
}

MString MPlug::name(MStatus* st) const {
  Target t = target(*this);
  if (!t) {
    if (st) *st = MS::kFailure;
    return MString();
  }
  if (st) *st = MS::kSuccess;
  return toM(t.node->name + "." + t.attr->shortName);
}

MString MPlug::partialName(bool includeNodeName, bool, bool, bool, bool, bool useLongNames, MStatus* st) const {
  Target t = target(*this);
  if (!t) {
    if (st) *st = MS::kFailure;
    return MString();
  }
  if (st) *st = MS::kSuccess;
  std::string a = useLongNames ? t.attr->longName : t.attr->shortName;
  return toM(includeNodeName ? t.node->name + "." + a : a);
}

MString MPlug::info(MStatus* st) const {
  Target t = target(*this);
  if (st) *st = t ? MS::kSuccess : MS::kFailure;
  return t ? toM(t.node->name + "." + t.attr->longName) : MString();
}

bool MPlug::isCompound(MStatus* st) const {
  Target t = target(*this);
  if (st) *st = t ? MS::kSuccess : MS::kFailure;
  return t && t.attr->kind == AttrKind::Compound;
}

bool MPlug::isChild(MStatus* st) const {
  Target t = target(*this);
  if (st) *st = t ? MS::kSuccess : MS::kFailure;
  return t && t.attr->parent;
}

bool MPlug::isArray(MStatus* st) const {
  Target t = target(*this);
  if (st) *st = t ? MS::kSuccess : MS::kFailure;
  return t && t.attr->array;
}

unsigned int MPlug::numChildren(MStatus* st) const {
  Target t = target(*this);
  if (st) *st = t ? MS::kSuccess : MS::kFailure;
  return t ? static_cast<unsigned int>(t.attr->children.size()) : 0u;
}

MPlug MPlug::child(unsigned int index, MStatus* st) const {
  Target t = target(*this);
  if (!t || index >= t.attr->children.size()) {
    if (st) *st = MS::kInvalidParameter;
    return MPlug();
  }
  if (st) *st = MS::kSuccess;
  return PlugAccess::make(node_, t.attr->children[index]);
}

MPlug MPlug::child(MObject& attr, MStatus* st) const {
  Target t = target(*this);
  auto* want = ObjectAccess::as<AttributeDef>(attr);
  if (t && want)
    for (const AttrPtr& c : t.attr->children)
      if (c.get() == want) {
        if (st) *st = MS::kSuccess;
        return PlugAccess::make(node_, c);
      }
  if (st) *st = MS::kInvalidParameter;
  return MPlug();
}

MPlug MPlug::parent(MStatus* st) const {
  Target t = target(*this);
  if (!t || !t.attr->parent) {
    if (st) *st = MS::kInvalidParameter;
    return MPlug();
  }
  for (const AttrPtr& a : t.node->attributes())
    if (a.get() == t.attr->parent) {
      if (st) *st = MS::kSuccess;
      return PlugAccess::make(node_, a);
    }
  if (st) *st = MS::kFailure;
  return MPlug();
}

MStatus MPlug::getValue(bool& value) const {
  double v = 0.0;
  MStatus st = readNumber(*this, v);
  if (st) value = v != 0.0;
  return st;
}
MStatus MPlug::getValue(char& value) const {
  double v = 0.0;
  MStatus st = readNumber(*this, v);
  if (st) value = static_cast<char>(v);
  return st;
}
MStatus MPlug::getValue(short& value) const {
  double v = 0.0;
  MStatus st = readNumber(*this, v);
  if (st) value = static_cast<short>(v);
  return st;
}
MStatus MPlug::getValue(int& value) const {
  double v = 0.0;
  MStatus st = readNumber(*this, v);
  if (st) value = static_cast<int>(v);
  return st;
}
MStatus MPlug::getValue(float& value) const {
  double v = 0.0;
  MStatus st = readNumber(*this, v);
  if (st) value = static_cast<float>(v);
  return st;
}
MStatus MPlug::getValue(double& value) const { return readNumber(*this, value); }

MStatus MPlug::getValue(MString& value) const {
  Target t = target(*this);
  if (!t) return MS::kInvalidParameter;
  if (t.attr->kind != AttrKind::Typed || t.attr->dataType != MFnData::kString) return MS::kFailure;
  value = toM(t.state->text);
  return MS::kSuccess;
}

MStatus MPlug::getValue(MObject& value) const {
  Target t = target(*this);
  if (!t) return MS::kInvalidParameter;
  if (!t.attr->isPluginData() || !t.state->data || !t.state->data->px) return MS::kFailure;
  value = ObjectAccess::make(t.state->data);
  return MS::kSuccess;
}

bool MPlug::asBool(MStatus* st) const { return asNumber<double>(*this, st) != 0.0; }
char MPlug::asChar(MStatus* st) const { return asNumber<char>(*this, st); }
short MPlug::asShort(MStatus* st) const { return asNumber<short>(*this, st); }
int MPlug::asInt(MStatus* st) const { return asNumber<int>(*this, st); }
float MPlug::asFloat(MStatus* st) const { return asNumber<float>(*this, st); }
double MPlug::asDouble(MStatus* st) const { return asNumber<double>(*this, st); }

MString MPlug::asString(MStatus* st) const {
  MString s;
  MStatus r = getValue(s);
  if (st) *st = r;
  return s;
}

MObject MPlug::asMObject(MStatus* st) const {
  MObject o;
  MStatus r = getValue(o);
  if (st) *st = r;
  return o;
}

MStatus MPlug::setValue(bool value) { return writeNumber(*this, value ? 1.0 : 0.0); }
MStatus MPlug::setValue(char value) { return writeNumber(*this, value); }
MStatus MPlug::setValue(short value) { return writeNumber(*this, value); }
MStatus MPlug::setValue(int value) { return writeNumber(*this, value); }
MStatus MPlug::setValue(float value) { return writeNumber(*this, value); }
MStatus MPlug::setValue(double value) { return writeNumber(*this, value); }

MStatus MPlug::setValue(const MString& value) {
  Target t = target(*this);
  if (!t) return MS::kInvalidParameter;
  return mqhost::scene::setText(*t.node, *t.attr, str(value));
}
MStatus MPlug::setValue(const char* value) { return setValue(MString(value ? value : "")); }

MStatus MPlug::setValue(MObject& value) { return setMObject(value); }
MStatus MPlug::setValue(const MPxData* data) { return setMPxData(data); }
MStatus MPlug::setBool(bool value) { return setValue(value); }
MStatus MPlug::setChar(char value) { return setValue(value); }
MStatus MPlug::setShort(short value) { return setValue(value); }
MStatus MPlug::setInt(int value) { return setValue(value); }
MStatus MPlug::setFloat(float value) { return setValue(value); }
MStatus MPlug::setDouble(double value) { return setValue(value); }
MStatus MPlug::setString(const MString& value) { return setValue(value); }

MStatus MPlug::setMObject(const MObject& value) {
  Target t = target(*this);
  if (!t) return MS::kInvalidParameter;
  if (!t.attr->isPluginData()) return MS::kFailure;
  if (value.isNull()) return mqhost::scene::setData(*t.node, *t.attr, nullptr);
  auto* src = ObjectAccess::as<mqhost::scene::DataObject>(value);
  if (!src || !src->type || src->type->id != t.attr->pluginDataId) return MS::kInvalidParameter;
  if (mqhost::scene::plugLocked(*t.node, *t.attr)) return MS::kFailure;
  DataPtr copy = copyOf(value);
  if (!copy) return MS::kFailure;
  return mqhost::scene::setData(*t.node, *t.attr, copy);
}

MStatus MPlug::setMPxData(const MPxData* data) {
  Target t = target(*this);
  if (!t || !data) return MS::kInvalidParameter;
  Scene* s = Scene::currentOrNull();
  std::shared_ptr<mqhost::scene::DataType> type = s ? s->findDataType(data->typeId().id()) : nullptr;
  if (!t.attr->isPluginData() || !type || type->id != t.attr->pluginDataId || !type->alive) return MS::kInvalidParameter;
  if (mqhost::scene::plugLocked(*t.node, *t.attr) || !t.attr->writable) return MS::kFailure;
  // The caller keeps its object: the plug holds a copy of its own, made as the type's
  // creator makes every value and filled by the plug-in's copy.
  MPxData* px = type->creator ? static_cast<MPxData*>(type->creator()) : nullptr;
  if (!px) return MS::kFailure;
  px->copy(*data);
  auto d = std::make_shared<mqhost::scene::DataObject>();
  d->type = type;
  d->px = px;
  type->instances.push_back(d);
  return mqhost::scene::setData(*t.node, *t.attr, d);
}

bool MPlug::isKeyable(MStatus* st) const {
  Target t = target(*this);
  if (st) *st = t ? MS::kSuccess : MS::kFailure;
  return t && t.state->keyable;
}

MStatus MPlug::setKeyable(bool keyable) {
  Target t = target(*this);
  if (!t) return MS::kInvalidParameter;
  t.state->keyable = keyable;
  if (t.node->inScene) Scene::current().touch();
  return MS::kSuccess;
}

bool MPlug::isLocked(MStatus* st) const {
  Target t = target(*this);
  if (st) *st = t ? MS::kSuccess : MS::kFailure;
  return t && mqhost::scene::plugLocked(*t.node, *t.attr);
}

MStatus MPlug::setLocked(bool locked) {
  Target t = target(*this);
  if (!t) return MS::kInvalidParameter;
  t.state->locked = locked;
  if (t.node->inScene) Scene::current().touch();
  return MS::kSuccess;
}

bool MPlug::isChannelBoxFlagSet(MStatus* st) const {
  Target t = target(*this);
  if (st) *st = t ? MS::kSuccess : MS::kFailure;
  return t && t.state->channelBox;
}

MStatus MPlug::setChannelBox(bool channelBox) {
  Target t = target(*this);
  if (!t) return MS::kInvalidParameter;
  t.state->channelBox = channelBox;
  if (t.node->inScene) Scene::current().touch();
  return MS::kSuccess;
}

bool MPlug::operator==(const MPlug& other) const { return node_ == other.node_ && attr_ == other.attr_; }
