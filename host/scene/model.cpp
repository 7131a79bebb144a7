#include "scene/model.h"

#include <cctype>
#include <cmath>

#include <maya/MPxData.h>
#include <maya/MPxNode.h>

namespace mqhost::scene {

// ---------------------------------------------------------------------------------------
// Attributes

MFn::Type AttributeDef::apiType() const {
  switch (kind) {
    case AttrKind::Numeric: return MFn::kNumericAttribute;
    case AttrKind::Typed: return MFn::kTypedAttribute;
    case AttrKind::Compound: return MFn::kCompoundAttribute;
  }
  return MFn::kAttribute;
}

bool AttributeDef::hasFn(MFn::Type t) const {
  return t == apiType() || t == MFn::kAttribute || t == MFn::kBase;
}

const char* AttributeDef::apiTypeStr() const {
  switch (kind) {
    case AttrKind::Numeric: return "kNumericAttribute";
    case AttrKind::Typed: return "kTypedAttribute";
    case AttrKind::Compound: return "kCompoundAttribute";
  }
  return "kAttribute";
}

bool AttributeDef::isIntegral() const {
  switch (numericType) {
    case MFnNumericData::kBoolean:
    case MFnNumericData::kByte:
    case MFnNumericData::kChar:
    case MFnNumericData::kShort:
    case MFnNumericData::kInt:
    case MFnNumericData::kInt64:
      return true;
    default:
      return false;
  }
}

double AttributeDef::quantize(double v) const {
  if (!std::isfinite(v)) return v;
  switch (numericType) {
    case MFnNumericData::kBoolean: return v != 0.0 ? 1.0 : 0.0;
    case MFnNumericData::kByte: return std::fmin(255.0, std::fmax(0.0, std::trunc(v)));
    case MFnNumericData::kChar: return std::fmin(127.0, std::fmax(-128.0, std::trunc(v)));
    case MFnNumericData::kShort: return std::fmin(32767.0, std::fmax(-32768.0, std::trunc(v)));
    case MFnNumericData::kInt: return std::fmin(2147483647.0, std::fmax(-2147483648.0, std::trunc(v)));
    case MFnNumericData::kInt64: return std::trunc(v);
    case MFnNumericData::kFloat: return static_cast<double>(static_cast<float>(v));
    default: return v;
  }
}

AttrPtr makeNumeric(const std::string& longName, const std::string& shortName, MFnNumericData::Type t,
                    double defaultValue) {
  auto a = std::make_shared<AttributeDef>();
  a->longName = longName;
  a->shortName = shortName;
  a->kind = AttrKind::Numeric;
  a->numericType = t;
  a->defaultNumber = a->quantize(defaultValue);
  return a;
}

AttrPtr makeCompound3(const std::string& longName, const std::string& shortName, MFnNumericData::Type t,
                      double defaultValue) {
  auto c = std::make_shared<AttributeDef>();
  c->longName = longName;
  c->shortName = shortName;
  c->kind = AttrKind::Compound;
  c->numericType = t == MFnNumericData::k3Float ? MFnNumericData::kFloat : MFnNumericData::kDouble;
  for (const char* axis : {"X", "Y", "Z"}) {
    std::string lower(1, static_cast<char>(std::tolower(static_cast<unsigned char>(axis[0]))));
    AttrPtr child = makeNumeric(longName + axis, shortName + lower, c->numericType, defaultValue);
    child->parent = c.get();
    child->owned = true;
    c->children.push_back(child);
  }
  return c;
}

// ---------------------------------------------------------------------------------------
// Data

DataObject::~DataObject() { destroy(); }

void DataObject::destroy() {
  delete px;
  px = nullptr;
}

// ---------------------------------------------------------------------------------------
// Node types

bool NodeType::isA(const std::string& typeName) const {
  for (const NodeType* t = this; t; t = t->base.get())
    if (t->name == typeName) return true;
  return false;
}

void NodeType::index() const {
  if (indexed_) return;
  all_.clear();
  byName_.clear();
  if (base) all_ = base->allAttributes();
  all_.insert(all_.end(), attributes.begin(), attributes.end());
  std::vector<AttrPtr> pending(all_.rbegin(), all_.rend());
  while (!pending.empty()) {
    AttrPtr a = pending.back();
    pending.pop_back();
    // The first of two attributes with one name wins, as a search in order would find it.
    byName_.emplace(a->longName, a);
    byName_.emplace(a->shortName, a);
    for (auto it = a->children.rbegin(); it != a->children.rend(); ++it) pending.push_back(*it);
  }
  indexed_ = true;
}

const std::vector<AttrPtr>& NodeType::allAttributes() const {
  // A base type's list cannot change under a derived one: types only gain attributes
  // while they are being registered, before anything derives from them.
  index();
  return all_;
}

AttrPtr NodeType::findAttribute(const std::string& name) const {
  index();
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------
// Nodes

Node::Node(TypePtr t) : type(std::move(t)) {
  for (const AttrPtr& a : type->allAttributes()) initPlug(a);
}

Node::~Node() { destroyUser(); }

void Node::destroyUser() {
  delete user;
  user = nullptr;
}

void Node::becomeType(TypePtr t) {
  type = std::move(t);
  dynamic_.clear();
  plugs_.clear();
  baseline_.clear();
  for (const AttrPtr& a : type->allAttributes()) initPlug(a);
}

bool Node::hasFn(MFn::Type t) const {
  if (t == MFn::kBase || t == MFn::kNamedObject || t == MFn::kDependencyNode) return true;
  for (MFn::Type f : type->fns)
    if (f == t) return true;
  return false;
}

const char* Node::apiTypeStr() const {
  switch (type->apiType) {
    case MFn::kWorld: return "kWorld";
    case MFn::kTransform: return "kTransform";
    case MFn::kCamera: return "kCamera";
    case MFn::kLocator: return "kLocator";
    case MFn::kResolution: return "kResolution";
    case MFn::kPluginLocatorNode: return "kPluginLocatorNode";
    case MFn::kPluginDependNode: return "kPluginDependNode";
    default: return "kDependencyNode";
  }
}

std::vector<AttrPtr> Node::attributes() const {
  std::vector<AttrPtr> out = type->allAttributes();
  out.insert(out.end(), dynamic_.begin(), dynamic_.end());
  return out;
}

namespace {
AttrPtr findIn(const std::vector<AttrPtr>& list, const std::string& name) {
  for (const AttrPtr& a : list) {
    if (a->longName == name || a->shortName == name) return a;
    if (AttrPtr c = findIn(a->children, name)) return c;
  }
  return nullptr;
}
}  // namespace

AttrPtr Node::findAttribute(const std::string& n) const {
  if (n.empty()) return nullptr;
  if (AttrPtr a = type->findAttribute(n)) return a;
  return findIn(dynamic_, n);
}

bool Node::hasAttribute(const AttributeDef* a) const { return a && plugs_.count(a) != 0; }

PlugState* Node::plug(const AttributeDef* a) {
  auto it = plugs_.find(a);
  return it == plugs_.end() ? nullptr : &it->second;
}

void Node::initPlug(const AttrPtr& a) {
  PlugState& p = plugs_[a.get()];
  p = PlugState();
  p.number = a->defaultNumber;
  p.text = a->defaultText;
  p.data = a->defaultData;
  p.keyable = a->keyable;
  p.channelBox = a->channelBox;
  for (const AttrPtr& c : a->children) initPlug(c);
}

void Node::addDynamic(const AttrPtr& a) {
  a->owned = true;
  dynamic_.push_back(a);
  initPlug(a);
}

void Node::resetPlugs() {
  for (const AttrPtr& a : attributes()) initPlug(a);
}

// ---------------------------------------------------------------------------------------
// Names

bool validName(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

std::string sanitizeName(const std::string& name) {
  // A trailing '#' stays: it asks for the next free number.
  if (!name.empty() && name.back() == '#') return sanitizeName(name.substr(0, name.size() - 1)) + "#";
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x80 && (std::isalnum(u) || c == '_')) ? c : '_';
  }
  if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0]))) out.insert(out.begin(), '_');
  return out;
}

bool hasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool wildcardMatch(const std::string& pattern, const std::string& text) {
  // Iterative glob with single-star backtracking: linear in practice, never exponential.
  std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace mqhost::scene
