// MFnAttribute, MFnNumericAttribute, MFnTypedAttribute, MFnPluginData, MPxLocatorNode.
#include <maya/MFnAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPxData.h>
#include <maya/MPxLocatorNode.h>

#include "core/session.h"
#include "scene/scene.h"

using mqhost::ObjectAccess;
using mqhost::scene::AttrKind;
using mqhost::scene::AttributeDef;
using mqhost::scene::AttrPtr;
using mqhost::scene::DataObject;
using mqhost::scene::Scene;

namespace {

std::string str(const MString& s) { return std::string(s.asChar(), s.length()); }
MString toM(const std::string& s) { return MString(s.c_str(), static_cast<int>(s.size())); }

AttributeDef* def(const MObject& o) { return ObjectAccess::as<AttributeDef>(o); }

bool flag(const MObject& o, bool AttributeDef::*f, MStatus* st) {
  AttributeDef* a = def(o);
  if (st) *st = a ? MS::kSuccess : MS::kInvalidParameter;
  return a && a->*f;
}

// Definitions are frozen once a node type or node holds them: every plug made from them
// already took its flags.
MStatus setFlag(const MObject& o, bool AttributeDef::*f, bool v) {
  AttributeDef* a = def(o);
  if (!a) return MS::kInvalidParameter;
  a->*f = v;
  for (const AttrPtr& c : a->children) c.get()->*f = v;
  return MS::kSuccess;
}

bool validNames(const MString& full, const MString& brief) {
  return mqhost::scene::validName(str(full)) && mqhost::scene::validName(str(brief));
}

MObject attach(MObject& object_, const AttrPtr& a, MStatus* st) {
  object_ = ObjectAccess::make(a);
  if (st) *st = MS::kSuccess;
  return object_;
}

MObject refuse(MStatus* st) {
  if (st) *st = MS::kInvalidParameter;
  return MObject();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// MFnAttribute

MFnAttribute::MFnAttribute() = default;
MFnAttribute::MFnAttribute(MObject& object, MStatus* st) {
  MStatus s = setObject(object);
  if (st) *st = s;
}
MFnAttribute::MFnAttribute(const MObject& object, MStatus* st) {
  MObject o = object;
  MStatus s = setObject(o);
  if (st) *st = s;
}
MFnAttribute::~MFnAttribute() = default;

MString MFnAttribute::name(MStatus* st) const {
  AttributeDef* a = def(object_);
  if (st) *st = a ? MS::kSuccess : MS::kInvalidParameter;
  return a ? toM(a->longName) : MString();
}

MString MFnAttribute::shortName(MStatus* st) const {
  AttributeDef* a = def(object_);
  if (st) *st = a ? MS::kSuccess : MS::kInvalidParameter;
  return a ? toM(a->shortName) : MString();
}

MObject MFnAttribute::parent(MStatus* st) const {
  AttributeDef* a = def(object_);
  if (!a || !a->parent) {
    if (st) *st = MS::kFailure;
    return MObject();
  }
  if (st) *st = MS::kSuccess;
  return ObjectAccess::make(a->parent->shared_from_this());
}

bool MFnAttribute::isReadable(MStatus* st) const { return flag(object_, &AttributeDef::readable, st); }
bool MFnAttribute::isWritable(MStatus* st) const { return flag(object_, &AttributeDef::writable, st); }
bool MFnAttribute::isConnectable(MStatus* st) const { return flag(object_, &AttributeDef::connectable, st); }
bool MFnAttribute::isStorable(MStatus* st) const { return flag(object_, &AttributeDef::storable, st); }
bool MFnAttribute::isCached(MStatus* st) const { return flag(object_, &AttributeDef::cached, st); }
bool MFnAttribute::isArray(MStatus* st) const { return flag(object_, &AttributeDef::array, st); }
bool MFnAttribute::isKeyable(MStatus* st) const { return flag(object_, &AttributeDef::keyable, st); }
bool MFnAttribute::isHidden(MStatus* st) const { return flag(object_, &AttributeDef::hidden, st); }
bool MFnAttribute::isChannelBoxFlagSet(MStatus* st) const { return flag(object_, &AttributeDef::channelBox, st); }

MStatus MFnAttribute::setReadable(bool v) { return setFlag(object_, &AttributeDef::readable, v); }
MStatus MFnAttribute::setWritable(bool v) { return setFlag(object_, &AttributeDef::writable, v); }
MStatus MFnAttribute::setConnectable(bool v) { return setFlag(object_, &AttributeDef::connectable, v); }
MStatus MFnAttribute::setStorable(bool v) { return setFlag(object_, &AttributeDef::storable, v); }
MStatus MFnAttribute::setCached(bool v) { return setFlag(object_, &AttributeDef::cached, v); }
MStatus MFnAttribute::setArray(bool v) {
  // Array attributes (multi plugs) are not part of this host.
  return v ? MStatus(MS::kNotImplemented) : setFlag(object_, &AttributeDef::array, v);
}
MStatus MFnAttribute::setKeyable(bool v) { return setFlag(object_, &AttributeDef::keyable, v); }
MStatus MFnAttribute::setHidden(bool v) { return setFlag(object_, &AttributeDef::hidden, v); }
MStatus MFnAttribute::setChannelBox(bool v) { return setFlag(object_, &AttributeDef::channelBox, v); }

// ---------------------------------------------------------------------------------------
// MFnNumericAttribute

MFnNumericAttribute::MFnNumericAttribute() = default;
MFnNumericAttribute::MFnNumericAttribute(MObject& object, MStatus* st) {
  MStatus s = setObject(object);
  if (st) *st = s;
}
MFnNumericAttribute::MFnNumericAttribute(const MObject& object, MStatus* st) {
  MObject o = object;
  MStatus s = setObject(o);
  if (st) *st = s;
}
MFnNumericAttribute::~MFnNumericAttribute() = default;

MObject MFnNumericAttribute::create(const MString& fullName, const MString& briefName, MFnNumericData::Type unitType,
                                    double defaultValue, MStatus* st) {
  if (!validNames(fullName, briefName)) return refuse(st);
  switch (unitType) {
    case MFnNumericData::kBoolean:
    case MFnNumericData::kByte:
    case MFnNumericData::kChar:
    case MFnNumericData::kShort:
    case MFnNumericData::kInt:
    case MFnNumericData::kInt64:
    case MFnNumericData::kFloat:
    case MFnNumericData::kDouble:
      return attach(object_, mqhost::scene::makeNumeric(str(fullName), str(briefName), unitType, defaultValue), st);
    case MFnNumericData::k3Float:
    case MFnNumericData::k3Double:
      return attach(object_, mqhost::scene::makeCompound3(str(fullName), str(briefName), unitType, defaultValue), st);
    default:
      // Two- and four-component and address attributes are not part of this host.
      if (st) *st = MS::kNotImplemented;
      return MObject();
  }
}

MObject MFnNumericAttribute::create(const MString& fullName, const MString& briefName, const MObject& child1,
                                    const MObject& child2, const MObject& child3, MStatus* st) {
  if (!validNames(fullName, briefName)) return refuse(st);
  auto c = std::make_shared<AttributeDef>();
  c->longName = str(fullName);
  c->shortName = str(briefName);
  c->kind = AttrKind::Compound;
  for (const MObject* o : {&child1, &child2, &child3}) {
    auto child = std::dynamic_pointer_cast<AttributeDef>(ObjectAccess::shared(*o));
    if (!child || child->kind != AttrKind::Numeric || child->owned || child->parent) return refuse(st);
    c->children.push_back(child);
  }
  for (const AttrPtr& child : c->children) {
    child->parent = c.get();
    child->owned = true;
  }
  c->numericType = c->children[0]->numericType;
  return attach(object_, c, st);
}

MObject MFnNumericAttribute::createPoint(const MString& fullName, const MString& briefName, MStatus* st) {
  return create(fullName, briefName, MFnNumericData::k3Double, 0.0, st);
}

MObject MFnNumericAttribute::createColor(const MString& fullName, const MString& briefName, MStatus* st) {
  if (!validNames(fullName, briefName)) return refuse(st);
  auto c = std::make_shared<AttributeDef>();
  c->longName = str(fullName);
  c->shortName = str(briefName);
  c->kind = AttrKind::Compound;
  c->numericType = MFnNumericData::kFloat;
  for (const char* ch : {"R", "G", "B"}) {
    AttrPtr child = mqhost::scene::makeNumeric(str(fullName) + ch, str(briefName) + ch, MFnNumericData::kFloat, 0.0);
    child->parent = c.get();
    child->owned = true;
    c->children.push_back(child);
  }
  return attach(object_, c, st);
}

MFnNumericData::Type MFnNumericAttribute::unitType(MStatus* st) const {
  AttributeDef* a = def(object_);
  if (st) *st = a ? MS::kSuccess : MS::kInvalidParameter;
  return a ? a->numericType : MFnNumericData::kInvalid;
}

namespace {
MStatus numericSet(const MObject& o, std::optional<double> AttributeDef::*field, double v) {
  AttributeDef* a = def(o);
  if (!a || a->kind == AttrKind::Typed) return MS::kInvalidParameter;
  a->*field = v;
  for (const AttrPtr& c : a->children) c.get()->*field = v;
  return MS::kSuccess;
}
MStatus numericGet(const MObject& o, std::optional<double> AttributeDef::*field, double& v) {
  AttributeDef* a = def(o);
  if (!a || !(a->*field)) return MS::kFailure;
  v = *(a->*field);
  return MS::kSuccess;
}
bool numericHas(const MObject& o, std::optional<double> AttributeDef::*field, MStatus* st) {
  AttributeDef* a = def(o);
  if (st) *st = a ? MS::kSuccess : MS::kInvalidParameter;
  return a && (a->*field).has_value();
}
MStatus setDefaultNumber(const MObject& o, double v) {
  AttributeDef* a = def(o);
  if (!a || a->kind == AttrKind::Typed) return MS::kInvalidParameter;
  a->defaultNumber = a->quantize(v);
  for (const AttrPtr& c : a->children) c->defaultNumber = c->quantize(v);
  return MS::kSuccess;
}
}  // namespace

MStatus MFnNumericAttribute::setDefault(bool v) { return setDefaultNumber(object_, v ? 1.0 : 0.0); }
MStatus MFnNumericAttribute::setDefault(int v) { return setDefaultNumber(object_, v); }
MStatus MFnNumericAttribute::setDefault(float v) { return setDefaultNumber(object_, v); }
MStatus MFnNumericAttribute::setDefault(double v) { return setDefaultNumber(object_, v); }
MStatus MFnNumericAttribute::getDefault(double& v) {
  AttributeDef* a = def(object_);
  if (!a || a->kind != AttrKind::Numeric) return MS::kFailure;
  v = a->defaultNumber;
  return MS::kSuccess;
}

MStatus MFnNumericAttribute::setMin(int v) { return numericSet(object_, &AttributeDef::min, v); }
MStatus MFnNumericAttribute::setMin(float v) { return numericSet(object_, &AttributeDef::min, v); }
MStatus MFnNumericAttribute::setMin(double v) { return numericSet(object_, &AttributeDef::min, v); }
MStatus MFnNumericAttribute::setMax(int v) { return numericSet(object_, &AttributeDef::max, v); }
MStatus MFnNumericAttribute::setMax(float v) { return numericSet(object_, &AttributeDef::max, v); }
MStatus MFnNumericAttribute::setMax(double v) { return numericSet(object_, &AttributeDef::max, v); }
MStatus MFnNumericAttribute::setSoftMin(double v) { return numericSet(object_, &AttributeDef::softMin, v); }
MStatus MFnNumericAttribute::setSoftMax(double v) { return numericSet(object_, &AttributeDef::softMax, v); }
bool MFnNumericAttribute::hasMin(MStatus* st) const { return numericHas(object_, &AttributeDef::min, st); }
bool MFnNumericAttribute::hasMax(MStatus* st) const { return numericHas(object_, &AttributeDef::max, st); }
bool MFnNumericAttribute::hasSoftMin(MStatus* st) const { return numericHas(object_, &AttributeDef::softMin, st); }
bool MFnNumericAttribute::hasSoftMax(MStatus* st) const { return numericHas(object_, &AttributeDef::softMax, st); }
MStatus MFnNumericAttribute::getMin(double& v) const { return numericGet(object_, &AttributeDef::min, v); }
MStatus MFnNumericAttribute::getMax(double& v) const { return numericGet(object_, &AttributeDef::max, v); }
MStatus MFnNumericAttribute::getSoftMin(double& v) const { return numericGet(object_, &AttributeDef::softMin, v); }
MStatus MFnNumericAttribute::getSoftMax(double& v) const { return numericGet(object_, &AttributeDef::softMax, v); }

// ---------------------------------------------------------------------------------------
// MFnTypedAttribute

MFnTypedAttribute::MFnTypedAttribute() = default;
MFnTypedAttribute::MFnTypedAttribute(MObject& object, MStatus* st) {
  MStatus s = setObject(object);
  if (st) *st = s;
}
MFnTypedAttribute::MFnTypedAttribute(const MObject& object, MStatus* st) {
  MObject o = object;
  MStatus s = setObject(o);
  if (st) *st = s;
}
MFnTypedAttribute::~MFnTypedAttribute() = default;

namespace {
// The default value must be data of the attribute's own type (or nothing).
bool acceptDefault(AttributeDef& a, const MObject& d) {
  if (d.isNull()) {
    a.defaultData.reset();
    return true;
  }
  auto data = std::dynamic_pointer_cast<DataObject>(ObjectAccess::shared(d));
  if (!a.isPluginData() || !data || !data->type || data->type->id != a.pluginDataId) return false;
  a.defaultData = data;
  return true;
}
}  // namespace

MObject MFnTypedAttribute::create(const MString& fullName, const MString& briefName, const MTypeId& id,
                                  MObject defaultData, MStatus* st) {
  if (!validNames(fullName, briefName)) return refuse(st);
  auto a = std::make_shared<AttributeDef>();
  a->longName = str(fullName);
  a->shortName = str(briefName);
  a->kind = AttrKind::Typed;
  a->dataType = MFnData::kPlugin;
  a->pluginDataId = id.id();
  if (!acceptDefault(*a, defaultData)) return refuse(st);
  return attach(object_, a, st);
}

MObject MFnTypedAttribute::create(const MString& fullName, const MString& briefName, MFnData::Type type,
                                  MObject defaultData, MStatus* st) {
  if (!validNames(fullName, briefName)) return refuse(st);
  if (type != MFnData::kString) {
    // Strings and plug-in data (created by type id) are the typed values this host holds.
    if (st) *st = MS::kNotImplemented;
    return MObject();
  }
  if (!defaultData.isNull()) return refuse(st);
  auto a = std::make_shared<AttributeDef>();
  a->longName = str(fullName);
  a->shortName = str(briefName);
  a->kind = AttrKind::Typed;
  a->dataType = type;
  return attach(object_, a, st);
}

MFnData::Type MFnTypedAttribute::attrType(MStatus* st) const {
  AttributeDef* a = def(object_);
  if (st) *st = a ? MS::kSuccess : MS::kInvalidParameter;
  return a ? a->dataType : MFnData::kInvalid;
}

MStatus MFnTypedAttribute::getDefault(MObject& defaultData) {
  AttributeDef* a = def(object_);
  if (!a) return MS::kInvalidParameter;
  defaultData = a->defaultData ? ObjectAccess::make(a->defaultData) : MObject();
  return MS::kSuccess;
}

MStatus MFnTypedAttribute::setDefault(const MObject& defaultData) {
  AttributeDef* a = def(object_);
  if (!a || a->owned) return MS::kFailure;
  return acceptDefault(*a, defaultData) ? MS::kSuccess : MS::kInvalidParameter;
}

// ---------------------------------------------------------------------------------------
// MFnPluginData

MFnPluginData::MFnPluginData() = default;
MFnPluginData::MFnPluginData(MObject& object, MStatus* st) {
  MStatus s = setObject(object);
  if (st) *st = s;
}
MFnPluginData::MFnPluginData(const MObject& object, MStatus* st) {
  MObject o = object;
  MStatus s = setObject(o);
  if (st) *st = s;
}
MFnPluginData::~MFnPluginData() = default;

MObject MFnPluginData::create(const MTypeId& id, MStatus* st) {
  Scene* s = Scene::currentOrNull();
  auto type = s ? s->findDataType(id.id()) : nullptr;
  mqhost::scene::DataPtr d = type ? s->makeData(type) : nullptr;
  if (!d) {
    if (st) *st = MS::kFailure;
    return MObject();
  }
  object_ = ObjectAccess::make(d);
  if (st) *st = MS::kSuccess;
  return object_;
}

MTypeId MFnPluginData::typeId(MStatus* st) const {
  auto* d = ObjectAccess::as<DataObject>(object_);
  if (st) *st = d && d->type ? MS::kSuccess : MS::kInvalidParameter;
  return d && d->type ? MTypeId(d->type->id) : MTypeId();
}

MPxData* MFnPluginData::data(MStatus* st) {
  auto* d = ObjectAccess::as<DataObject>(object_);
  if (st) *st = d && d->px ? MS::kSuccess : MS::kFailure;
  return d ? d->px : nullptr;
}

const MPxData* MFnPluginData::constData(MStatus* st) const {
  auto* d = ObjectAccess::as<DataObject>(object_);
  if (st) *st = d && d->px ? MS::kSuccess : MS::kFailure;
  return d ? d->px : nullptr;
}

// ---------------------------------------------------------------------------------------
// MPxLocatorNode

namespace {
MObject locatorAttr(int top, int child = -1) {
  const AttrPtr& a = mqhost::scene::builtinAttributes("locator")[static_cast<std::size_t>(top)];
  return ObjectAccess::make(child < 0 ? a : a->children[static_cast<std::size_t>(child)]);
}
}  // namespace

MObject MPxLocatorNode::localPosition = locatorAttr(0);
MObject MPxLocatorNode::localPositionX = locatorAttr(0, 0);
MObject MPxLocatorNode::localPositionY = locatorAttr(0, 1);
MObject MPxLocatorNode::localPositionZ = locatorAttr(0, 2);
MObject MPxLocatorNode::localScale = locatorAttr(1);
MObject MPxLocatorNode::localScaleX = locatorAttr(1, 0);
MObject MPxLocatorNode::localScaleY = locatorAttr(1, 1);
MObject MPxLocatorNode::localScaleZ = locatorAttr(1, 2);

MPxLocatorNode::MPxLocatorNode() = default;
MPxLocatorNode::~MPxLocatorNode() = default;
MPxNode::Type MPxLocatorNode::type() const { return kLocatorNode; }
void MPxLocatorNode::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {}
bool MPxLocatorNode::isBounded() const { return false; }
MBoundingBox MPxLocatorNode::boundingBox() const { return MBoundingBox(); }
bool MPxLocatorNode::isTransparent() const { return false; }
bool MPxLocatorNode::drawLast() const { return false; }
bool MPxLocatorNode::excludeAsLocator() const { return false; }

namespace {

// The entries of the host's default index colour table that wireframes use, by index.
struct IndexedColor {
  unsigned int index;
  MColor rgb;
};

// The host's usual wireframe colours: light green for the lead object, white when active,
// grey templated, pink for an active template, cyan highlighted, dark blue dormant.
IndexedColor wireframeColor(M3dView::DisplayStatus status) {
  switch (status) {
    case M3dView::kLead: return {19, MColor(0.26f, 1.0f, 0.64f)};
    case M3dView::kActive: return {16, MColor(1.0f, 1.0f, 1.0f)};
    case M3dView::kTemplate: return {3, MColor(0.47f, 0.47f, 0.47f)};
    case M3dView::kActiveTemplate: return {20, MColor(1.0f, 0.47f, 0.47f)};
    case M3dView::kHilite: return {18, MColor(0.0f, 1.0f, 1.0f)};
    default: return {5, MColor(0.0f, 0.016f, 0.376f)};
  }
}

}  // namespace

unsigned int MPxLocatorNode::color(M3dView::DisplayStatus status) { return wireframeColor(status).index; }
MColor MPxLocatorNode::colorRGB(M3dView::DisplayStatus status) { return wireframeColor(status).rgb; }
