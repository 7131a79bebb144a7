#include "scene/scene.h"

#include <algorithm>
#include <cctype>

#include <maya/MPxNode.h>

#include "core/host_object.h"
#include "core/session.h"
#include "scene/access.h"
#include "scene/files.h"

namespace mqhost::scene {

Scene& Scene::current() { return Session::current().scene(); }

Scene* Scene::currentOrNull() {
  Session* s = Session::currentOrNull();
  return s ? &s->scene() : nullptr;
}

Node* nodeOf(const MObject& o) { return ObjectAccess::as<Node>(o); }

NodePtr nodePtrOf(const MObject& o) {
  const std::shared_ptr<HostObject>& sp = ObjectAccess::shared(o);
  return std::dynamic_pointer_cast<Node>(sp);
}

MObject objectOf(const NodePtr& n) { return n ? ObjectAccess::make(n) : MObject(); }

Scene::Scene(Session& session) : session_(session) {
  registerBuiltinTypes();
  world_ = std::make_shared<Node>(findType("world"));
  world_->name = "world";
  world_->inScene = true;
  makeStartupNodes();
  markSaved();
}

Scene::~Scene() {
  // Whatever plug-in objects are left must go while their code is still loaded.
  for (const NodePtr& n : nodes_) n->destroyUser();
  selection_.clear();
  hilite_.clear();
}

// ---------------------------------------------------------------------------------------
// Built-in node types

TypePtr Scene::builtin(const std::string& name, NodeType::Kind kind, MFn::Type apiType, std::vector<MFn::Type> fns,
                       const std::string& base, std::vector<AttrPtr> attrs, bool abstract) {
  auto t = std::make_shared<NodeType>();
  t->name = name;
  t->kind = kind;
  t->apiType = apiType;
  t->fns = std::move(fns);
  t->base = base.empty() ? nullptr : findType(base);
  for (const AttrPtr& a : attrs) a->owned = true;
  t->attributes = std::move(attrs);
  t->abstract = abstract;
  types_[name] = t;
  return t;
}

namespace {

AttrPtr keyable(AttrPtr a) {
  a->keyable = true;
  for (const AttrPtr& c : a->children) c->keyable = true;
  return a;
}

AttrPtr ranged(AttrPtr a, double lo, double hi) {
  a->min = lo;
  a->max = hi;
  return a;
}

using ND = MFnNumericData;

}  // namespace

// Built-in attributes are the same objects in every session, so the API's static
// attribute handles (MPxLocatorNode::localPosition, ...) name them everywhere.
const std::vector<AttrPtr>& builtinAttributes(const std::string& type) {
  static const std::map<std::string, std::vector<AttrPtr>> table = [] {
    std::map<std::string, std::vector<AttrPtr>> t;
    t["dagNode"] = {keyable(makeNumeric("visibility", "v", ND::kBoolean, 1.0)),
                    makeNumeric("template", "tmp", ND::kBoolean, 0.0)};
    t["transform"] = {keyable(makeCompound3("translate", "t", ND::k3Double, 0.0)),
                      keyable(makeCompound3("rotate", "r", ND::k3Double, 0.0)),
                      keyable(makeCompound3("scale", "s", ND::k3Double, 1.0))};
    t["camera"] = {keyable(makeNumeric("focalLength", "fl", ND::kDouble, 35.0)),
                   makeNumeric("horizontalFilmAperture", "hfa", ND::kDouble, 1.41732),
                   makeNumeric("verticalFilmAperture", "vfa", ND::kDouble, 0.94488),
                   makeNumeric("horizontalFilmOffset", "hfo", ND::kDouble, 0.0),
                   makeNumeric("verticalFilmOffset", "vfo", ND::kDouble, 0.0),
                   ranged(makeNumeric("filmFit", "ff", ND::kShort, 0.0), 0.0, 3.0),
                   makeNumeric("overscan", "ovr", ND::kDouble, 1.0),
                   makeNumeric("orthographic", "o", ND::kBoolean, 0.0),
                   makeNumeric("orthographicWidth", "ow", ND::kDouble, 30.0),
                   makeNumeric("nearClipPlane", "ncp", ND::kDouble, 0.1),
                   makeNumeric("farClipPlane", "fcp", ND::kDouble, 10000.0),
                   makeNumeric("panZoomEnabled", "pze", ND::kBoolean, 0.0),
                   makeNumeric("zoom", "zom", ND::kDouble, 1.0),
                   makeNumeric("horizontalPan", "hpn", ND::kDouble, 0.0),
                   makeNumeric("verticalPan", "vpn", ND::kDouble, 0.0),
                   makeNumeric("centerOfInterest", "coi", ND::kDouble, 5.0),
                   makeNumeric("displayResolution", "dr", ND::kBoolean, 0.0),
                   makeNumeric("journalCommand", "jc", ND::kBoolean, 0.0),
                   makeNumeric("renderable", "rnd", ND::kBoolean, 1.0)};
    t["locator"] = {keyable(makeCompound3("localPosition", "lp", ND::k3Double, 0.0)),
                    keyable(makeCompound3("localScale", "los", ND::k3Double, 1.0))};
    t["resolution"] = {makeNumeric("width", "w", ND::kInt, 640.0), makeNumeric("height", "h", ND::kInt, 480.0),
                       makeNumeric("deviceAspectRatio", "dar", ND::kFloat, 1.333),
                       makeNumeric("pixelAspect", "pa", ND::kFloat, 1.0)};
    for (auto& kv : t)
      for (const AttrPtr& a : kv.second) a->owned = true;
    return t;
  }();
  static const std::vector<AttrPtr> none;
  auto it = table.find(type);
  return it == table.end() ? none : it->second;
}

void Scene::registerBuiltinTypes() {
  using K = NodeType::Kind;
  auto attrs = [](const char* type) { return builtinAttributes(type); };
  builtin("dependNode", K::Depend, MFn::kDependencyNode, {}, "", {}, true);
  builtin("world", K::World, MFn::kWorld, {MFn::kWorld, MFn::kDagNode}, "", {}, true);
  builtin("dagNode", K::Dag, MFn::kDagNode, {MFn::kDagNode}, "dependNode", attrs("dagNode"), true);
  builtin("transform", K::Transform, MFn::kTransform, {MFn::kDagNode, MFn::kTransform}, "dagNode",
          attrs("transform"));
  builtin("shape", K::Shape, MFn::kShape, {MFn::kDagNode, MFn::kShape}, "dagNode", {}, true);
  builtin("camera", K::Shape, MFn::kCamera, {MFn::kDagNode, MFn::kShape, MFn::kCamera}, "shape", attrs("camera"));
  builtin("locator", K::Shape, MFn::kLocator, {MFn::kDagNode, MFn::kShape, MFn::kLocator}, "shape",
          attrs("locator"));
  builtin("resolution", K::Depend, MFn::kResolution, {MFn::kResolution}, "dependNode", attrs("resolution"));
  // What nodes of types no loaded plug-in provides become, keeping their saved values.
  builtin("unknown", K::Depend, MFn::kDependencyNode, {}, "dependNode", {});
  builtin("unknownDag", K::Dag, MFn::kDagNode, {MFn::kDagNode}, "dagNode", {});
  builtin("unknownTransform", K::Transform, MFn::kTransform, {MFn::kDagNode, MFn::kTransform}, "transform", {});
}

TypePtr Scene::findType(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second;
}

TypePtr Scene::findType(unsigned int id) const {
  auto it = typesById_.find(id);
  return it == typesById_.end() ? nullptr : it->second;
}

MStatus Scene::registerNodeType(TypePtr type, MStatus (*initialize)()) {
  if (!type || type->name.empty() || !type->creator) return MS::kInvalidParameter;
  if (types_.count(type->name) || typesById_.count(type->id) || dataTypes_.count(type->name)) return MS::kFailure;
  NodeType* before = initializing_;
  initializing_ = type.get();
  MStatus st = initialize ? initialize() : MStatus(MS::kSuccess);
  initializing_ = before;
  if (!st) return st;
  types_[type->name] = type;
  typesById_[type->id] = type;
  return MS::kSuccess;
}

MStatus Scene::deregisterNodeType(unsigned int id, PluginRecord* owner) {
  TypePtr t = findType(id);
  if (!t || t->owner != owner) return MS::kFailure;
  killNodesOfType(t, true);
  types_.erase(t->name);
  typesById_.erase(id);
  return MS::kSuccess;
}

std::shared_ptr<DataType> Scene::findDataType(const std::string& name) const {
  auto it = dataTypes_.find(name);
  return it == dataTypes_.end() ? nullptr : it->second;
}

std::shared_ptr<DataType> Scene::findDataType(unsigned int id) const {
  for (const auto& kv : dataTypes_)
    if (kv.second->id == id) return kv.second;
  return nullptr;
}

MStatus Scene::registerDataType(std::shared_ptr<DataType> type) {
  if (!type || type->name.empty() || !type->creator) return MS::kInvalidParameter;
  if (dataTypes_.count(type->name) || findDataType(type->id) || types_.count(type->name)) return MS::kFailure;
  dataTypes_[type->name] = type;
  return MS::kSuccess;
}

MStatus Scene::deregisterDataType(unsigned int id, PluginRecord* owner) {
  std::shared_ptr<DataType> t = findDataType(id);
  if (!t || t->owner != owner) return MS::kFailure;
  killDataOfType(t, true);
  dataTypes_.erase(t->name);
  return MS::kSuccess;
}

DataPtr Scene::makeData(const std::shared_ptr<DataType>& type) {
  if (!type || !type->alive || !type->creator) return nullptr;
  void* made = nullptr;
  {
    PluginManager::ActiveScope scope(session_.plugins(), type->owner);
    made = type->creator();
  }
  if (!made) return nullptr;
  auto d = std::make_shared<DataObject>();
  d->type = type;
  d->px = static_cast<MPxData*>(made);
  auto& inst = type->instances;
  inst.erase(std::remove_if(inst.begin(), inst.end(), [](const std::weak_ptr<DataObject>& w) { return w.expired(); }),
             inst.end());
  inst.push_back(d);
  return d;
}

void Scene::killNodesOfType(const TypePtr& type, bool warn) {
  std::size_t n = 0, kept = 0;
  const TypePtr unknown = findType(type->kind == NodeType::Kind::Transform ? "unknownTransform"
                                   : type->isDag()                        ? "unknownDag"
                                                                          : "unknown");
  for (const std::weak_ptr<Node>& w : type->instances) {
    NodePtr node = w.lock();
    if (!node) continue;
    auto forms = keptNodes_.find(node.get());
    if (node->inScene && forms != keptNodes_.end()) {
      // Forced out: the node stays where it is, an unknown node holding what it saved.
      node->destroyUser();
      node->becomeType(unknown);
      node->unknown = forms->second;
      unknown->instances.push_back(node);
      ++kept;
      touch();
      continue;
    }
    if (node->inScene) {
      remove(node);
      ++n;
    }
    node->destroyUser();
  }
  type->instances.clear();
  type->alive = false;
  // Quitting takes every plug-in's nodes with it; only an unload while working is news.
  if (warn && n && !session_.ending())
    session_.messages().warning("Deleted " + std::to_string(n) + " node(s) of type '" + type->name +
                                "': their type was deregistered");
  if (warn && kept)
    session_.messages().warning(std::to_string(kept) + " node(s) of type '" + type->name +
                                "' are now unknown nodes: their type was deregistered; they keep their saved "
                                "values, and saving the scene writes them back");
}

void Scene::killDataOfType(const std::shared_ptr<DataType>& type, bool warn) {
  std::size_t n = 0, kept = 0;
  for (const std::weak_ptr<DataObject>& w : type->instances)
    if (DataPtr d = w.lock()) {
      auto forms = keptValues_.find(d.get());
      if (forms != keptValues_.end()) {
        d->unknown = forms->second;
        ++kept;
      } else if (d->px) {
        ++n;
      }
      d->destroy();
    }
  type->instances.clear();
  type->alive = false;
  if (warn && n && !session_.ending())
    session_.messages().warning("Dropped " + std::to_string(n) + " value(s) of data type '" + type->name +
                                "': the type was deregistered");
  if (warn && kept)
    session_.messages().warning(std::to_string(kept) + " value(s) of data type '" + type->name +
                                "' are now unknown data: the type was deregistered; saving the scene writes "
                                "them back");
}

Scene::PluginUse Scene::useOf(const PluginRecord* owner) const {
  PluginUse use;
  if (!owner) return use;
  for (const NodePtr& n : nodes_) {
    if (n->type->owner == owner) {
      use.nodes.push_back(n);
      continue;
    }
    for (const AttrPtr& a : n->attributes()) {
      const PlugState* p = n->plug(a.get());
      if (p && p->data && p->data->px && p->data->type && p->data->type->owner == owner) ++use.values;
    }
  }
  for (const auto& kv : types_) {
    if (kv.second->owner != owner) continue;
    for (const std::weak_ptr<Node>& w : kv.second->instances)
      if (NodePtr n = w.lock())
        if (!n->inScene) ++use.keptOut;
  }
  return use;
}

void Scene::keepAsUnknown(PluginRecord* owner) {
  forgetKept();
  for (const NodePtr& n : nodes_) {
    if (n->type->owner == owner) {
      auto forms = std::make_shared<UnknownForms>();
      forms->typeName = n->type->name;
      forms->plugin = owner->name;
      forms->version = owner->version;
      forms->dataTypes = files::pluginDataTypesOf(*n);
      std::string ascii, binary, error;
      bool whole = files::writeNodeValues(*this, *n, files::Form::Ascii, ascii, &error);
      whole = files::writeNodeValues(*this, *n, files::Form::Binary, binary, &error) && whole;
      if (!whole)
        session_.messages().warning("Unloading " + owner->name + ": " + error + "; the unknown node '" + n->name +
                                    "' is without it");
      forms->ascii = std::move(ascii);
      forms->binary = std::move(binary);
      keptNodes_[n.get()] = forms;
      continue;
    }
    for (const AttrPtr& a : n->attributes()) {
      const PlugState* p = n->plug(a.get());
      if (!p || !p->data || !p->data->px || !p->data->type || p->data->type->owner != owner) continue;
      if (keptValues_.count(p->data.get())) continue;
      auto forms = std::make_shared<UnknownForms>();
      forms->typeName = p->data->type->name;
      forms->plugin = owner->name;
      forms->version = owner->version;
      std::string ascii, binary;
      if (files::writeDataValue(*this, *p->data, files::Form::Ascii, ascii)) forms->ascii = std::move(ascii);
      if (files::writeDataValue(*this, *p->data, files::Form::Binary, binary)) forms->binary = std::move(binary);
      keptValues_[p->data.get()] = forms;
    }
  }
}

void Scene::forgetKept() {
  keptNodes_.clear();
  keptValues_.clear();
}

NodePtr Scene::createUnknownNode(UnknownPtr forms, const std::string& name, Node* parent, std::string* error) {
  NodePtr n = makeNode(findType(parent ? "unknownDag" : "unknown"), name, error);
  if (!n) return nullptr;
  n->unknown = std::move(forms);
  if (!insert(n, parent, -1, error)) return nullptr;
  return n;
}

UnknownPtr FileReadContext::unknownForms(const std::string& typeName) const {
  auto forms = std::make_shared<UnknownForms>();
  forms->typeName = typeName;
  for (const Required& r : required)
    if (std::find(r.nodeTypes.begin(), r.nodeTypes.end(), typeName) != r.nodeTypes.end()) {
      forms->plugin = r.plugin;
      forms->version = r.version;
      forms->dataTypes = r.dataTypes;
      break;
    }
  return forms;
}

void Scene::dropOwnedBy(PluginRecord* owner, bool warn) {
  std::vector<TypePtr> nodeTypes;
  for (const auto& kv : types_)
    if (kv.second->owner == owner && owner) nodeTypes.push_back(kv.second);
  for (const TypePtr& t : nodeTypes) {
    if (warn) session_.messages().warning("Plug-in left node type \"" + t->name + "\" registered; removed");
    killNodesOfType(t, warn);
    types_.erase(t->name);
    typesById_.erase(t->id);
  }
  std::vector<std::shared_ptr<DataType>> dataTypes;
  for (const auto& kv : dataTypes_)
    if (kv.second->owner == owner && owner) dataTypes.push_back(kv.second);
  for (const auto& t : dataTypes) {
    if (warn) session_.messages().warning("Plug-in left data type \"" + t->name + "\" registered; removed");
    killDataOfType(t, warn);
    dataTypes_.erase(t->name);
  }
}

// ---------------------------------------------------------------------------------------
// Start-up scene

void Scene::makeStartupNodes() {
  struct Cam {
    const char* name;
    double t[3], r[3];
    bool ortho;
    double coi;
  };
  const Cam cams[] = {
      {"persp", {28.0, 21.0, 28.0}, {-27.938352729602379, 45.0, 0.0}, false, 44.82186966202994},
      {"top", {0.0, 1000.1, 0.0}, {-90.0, 0.0, 0.0}, true, 1000.1},
      {"front", {0.0, 0.0, 1000.1}, {0.0, 0.0, 0.0}, true, 1000.1},
      {"side", {1000.1, 0.0, 0.0}, {0.0, 90.0, 0.0}, true, 1000.1},
  };
  auto set = [](const NodePtr& n, const char* attr, double v) {
    AttrPtr a = n->findAttribute(attr);
    if (a) n->plug(a.get())->number = a->quantize(v);
  };
  for (const Cam& c : cams) {
    std::string err;
    NodePtr t = createNode(findType("transform"), c.name, nullptr, &err);
    NodePtr s = createNode(findType("camera"), std::string(c.name) + "Shape", t.get(), &err);
    t->isDefault = s->isDefault = true;
    const char* axes[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
      set(t, (std::string("translate") + axes[i]).c_str(), c.t[i]);
      set(t, (std::string("rotate") + axes[i]).c_str(), c.r[i]);
    }
    // The start-up cameras are not rendered and are hidden from the user's keying.
    set(t, "visibility", 0.0);
    set(s, "renderable", 0.0);
    set(s, "orthographic", c.ortho ? 1.0 : 0.0);
    set(s, "centerOfInterest", c.coi);
  }
  std::string err;
  NodePtr res = createNode(findType("resolution"), "defaultResolution", nullptr, &err);
  res->isDefault = true;
  set(res, "width", 1920.0);
  set(res, "height", 1080.0);
  set(res, "deviceAspectRatio", 1920.0 / 1080.0);
  for (const NodePtr& n : nodes_)
    if (n->isDefault) n->markBaseline();
}

void Scene::resetToStartup() {
  auto removeAll = [this] {
    std::vector<NodePtr> all = nodes_;
    for (const NodePtr& n : all)
      if (n->inScene && (!n->isDag() || n->parent == world_.get())) remove(n);
    selection_.clear();
    hilite_.clear();
  };
  removeAll();
  references.clear();
  try {
    makeStartupNodes();
  } catch (...) {
    // Out of memory part way: no half-made start-up cameras that the next reset or a
    // file's shared nodes would take for the real ones.
    removeAll();
    throw;
  }
}

// ---------------------------------------------------------------------------------------
// Nodes

std::vector<NodePtr> Scene::dagOrder() const {
  std::vector<NodePtr> out;
  // Depth first, children in order: push in reverse.
  std::vector<NodePtr> pending(world_->children.rbegin(), world_->children.rend());
  while (!pending.empty()) {
    NodePtr n = pending.back();
    pending.pop_back();
    out.push_back(n);
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) pending.push_back(*it);
  }
  return out;
}

NodePtr Scene::find(const std::string& nameOrPath) const {
  if (nameOrPath.empty()) return nullptr;
  if (nameOrPath.find('|') == std::string::npos) {
    auto it = byName_.find(nameOrPath);
    return it == byName_.end() ? nullptr : it->second->shared_from_this();
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t bar = nameOrPath.find('|', start);
    parts.push_back(nameOrPath.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  NodePtr cur;
  std::size_t i = 0;
  if (parts[0].empty()) {
    cur = world_;
    i = 1;
  } else {
    cur = find(parts[0]);
    if (!cur || !cur->isDag()) return nullptr;
    i = 1;
  }
  for (; i < parts.size(); ++i) {
    NodePtr next;
    for (const NodePtr& c : cur->children)
      if (c->name == parts[i]) next = c;
    if (!next) return nullptr;
    cur = next;
  }
  return cur == world_ ? nullptr : cur;
}

std::vector<NodePtr> Scene::match(const std::string& pattern) const {
  if (!hasWildcards(pattern)) {
    NodePtr n = find(pattern);
    return n ? std::vector<NodePtr>{n} : std::vector<NodePtr>{};
  }
  const bool byPath = pattern.find('|') != std::string::npos;
  std::vector<NodePtr> out;
  for (const NodePtr& n : nodes_)
    if (wildcardMatch(pattern, byPath ? fullPath(*n) : n->name)) out.push_back(n);
  return out;
}

NodePtr Scene::makeNode(const TypePtr& type, const std::string& name, std::string* error) {
  if (!type || type->abstract || !type->alive) {
    if (error) *error = "Unknown object type: " + (type ? type->name : std::string("?"));
    return nullptr;
  }
  auto n = std::make_shared<Node>(type);
  n->name = name.empty() ? defaultName(type) : sanitizeName(name);
  if (n->name.empty()) n->name = defaultName(type);
  n->serial = nextSerial_++;
  auto& inst = type->instances;
  inst.erase(std::remove_if(inst.begin(), inst.end(), [](const std::weak_ptr<Node>& w) { return w.expired(); }),
             inst.end());
  inst.push_back(n);
  return n;
}

bool Scene::materialize(const NodePtr& node, std::string* error) {
  if (!node->type->creator || node->user) return true;
  void* made = nullptr;
  {
    PluginManager::ActiveScope scope(session_.plugins(), node->type->owner);
    made = node->type->creator();
  }
  if (!made) {
    if (error) *error = "The plug-in could not create a node of type " + node->type->name;
    return false;
  }
  node->user = static_cast<MPxNode*>(made);
  NodeAccess::link(*node->user, node.get());
  {
    PluginManager::ActiveScope scope(session_.plugins(), node->type->owner);
    node->user->postConstructor();
  }
  return true;
}

void Scene::indexName(Node& n) { byName_[n.name] = &n; }

void Scene::unindexName(Node& n) {
  auto it = byName_.find(n.name);
  if (it != byName_.end() && it->second == &n) byName_.erase(it);
}

bool Scene::insert(const NodePtr& node, Node* parent, int index, std::string* error) {
  if (node->inScene) return true;
  if (node->isDag()) {
    if (!parent) parent = world_.get();
    if (!parent->inScene || !parent->isDag()) {
      if (error) *error = "The parent is not in the scene";
      return false;
    }
    if (node->isShape() && parent->isWorld()) {
      if (error) *error = "A shape needs a transform parent: " + node->name;
      return false;
    }
    if (parent->isShape()) {
      if (error) *error = "Cannot parent under a shape: " + parent->name;
      return false;
    }
    node->parent = parent;
    auto& kids = parent->children;
    if (index < 0 || index > static_cast<int>(kids.size())) index = static_cast<int>(kids.size());
    kids.insert(kids.begin() + index, node);
  } else if (parent) {
    if (error) *error = "Only DAG nodes have parents: " + node->name;
    return false;
  }
  // The node and any descendants it brings back (an undone delete) enter together. Memory
  // running out part way takes back what entered: no node half in the scene.
  std::vector<NodePtr> entering;
  std::size_t entered = 0;
  try {
    entering.push_back(node);
    for (std::size_t i = 0; i < entering.size(); ++i)
      for (const NodePtr& c : entering[i]->children) entering.push_back(c);
    for (const NodePtr& n : entering) {
      n->name = uniqueName(n->name.empty() ? defaultName(n->type) : n->name, nullptr);
      auto pos = std::lower_bound(nodes_.begin(), nodes_.end(), n,
                                  [](const NodePtr& a, const NodePtr& b) { return a->serial < b->serial; });
      nodes_.insert(pos, n);
      n->inScene = true;
      ++entered;
      indexName(*n);
    }
  } catch (...) {
    for (std::size_t i = 0; i < entered; ++i) {
      entering[i]->inScene = false;
      unindexName(*entering[i]);
      nodes_.erase(std::remove(nodes_.begin(), nodes_.end(), entering[i]), nodes_.end());
    }
    unlinkFromParent(*node);
    throw;
  }
  touch();
  return true;
}

void Scene::unlinkFromParent(Node& n) {
  if (!n.parent) return;
  auto& kids = n.parent->children;
  for (auto it = kids.begin(); it != kids.end(); ++it)
    if (it->get() == &n) {
      kids.erase(it);
      break;
    }
  n.parent = nullptr;
}

void Scene::remove(const NodePtr& node) {
  if (!node->inScene || node == world_) return;
  std::vector<NodePtr> leaving{node};
  for (std::size_t i = 0; i < leaving.size(); ++i)
    for (const NodePtr& c : leaving[i]->children) leaving.push_back(c);
  // Children stay attached below the node, so putting it back restores the subtree.
  unlinkFromParent(*node);
  for (const NodePtr& n : leaving) {
    n->inScene = false;
    unindexName(*n);
    nodes_.erase(std::remove(nodes_.begin(), nodes_.end(), n), nodes_.end());
  }
  std::vector<NodePtr> sel;
  for (const NodePtr& s : selection_)
    if (s->inScene) sel.push_back(s);
  if (sel.size() != selection_.size()) setSelection(sel);
  touch();
}

int Scene::childIndex(const Node& node) const {
  if (!node.parent) return -1;
  const auto& kids = node.parent->children;
  for (std::size_t i = 0; i < kids.size(); ++i)
    if (kids[i].get() == &node) return static_cast<int>(i);
  return -1;
}

NodePtr Scene::createNode(const TypePtr& type, const std::string& name, Node* parent, std::string* error) {
  NodePtr n = makeNode(type, name, error);
  if (!n) return nullptr;
  if (!insert(n, parent, -1, error)) return nullptr;
  if (!materialize(n, error)) {
    remove(n);
    return nullptr;
  }
  return n;
}

std::string Scene::defaultName(const TypePtr& type) const {
  return (type->kind == NodeType::Kind::Shape ? type->name + "Shape" : type->name) + "#";
}

std::string Scene::uniqueName(const std::string& wanted, const Node* self) const {
  auto taken = [&](const std::string& n) {
    auto it = byName_.find(n);
    return it != byName_.end() && it->second != self;
  };
  std::string base = wanted;
  bool numbered = !base.empty() && base.back() == '#';
  if (numbered) base.pop_back();
  if (base.empty()) base = "node";
  if (!numbered && !taken(base)) return base;
  // "marquill" taken gives "marquill1"; "pCube1" taken gives "pCube2".
  std::size_t digits = base.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(base[digits - 1]))) --digits;
  std::string stem = base.substr(0, digits);
  unsigned long long n = 1;
  if (!numbered && digits < base.size() && base.size() - digits < 18) n = std::stoull(base.substr(digits)) + 1;
  if (stem.empty()) stem = "_";
  while (taken(stem + std::to_string(n))) ++n;
  return stem + std::to_string(n);
}

std::string Scene::rename(const NodePtr& node, const std::string& wanted) {
  std::string clean = sanitizeName(wanted);
  if (clean.empty()) return node->name;
  if (!node->inScene) {
    node->name = clean;
    return clean;
  }
  std::string name = uniqueName(clean, node.get());
  if (name == node->name) return name;
  unindexName(*node);
  node->name = name;
  indexName(*node);
  touch();
  return name;
}

bool Scene::isAncestor(const Node* maybeAncestor, const Node* node) const {
  for (const Node* p = node ? node->parent : nullptr; p; p = p->parent)
    if (p == maybeAncestor) return true;
  return false;
}

bool Scene::reparent(const NodePtr& node, Node* newParent, int index, std::string* error) {
  if (!node->isDag() || !node->inScene) {
    if (error) *error = "Not a DAG node in the scene: " + node->name;
    return false;
  }
  if (!newParent) newParent = world_.get();
  if (newParent == node.get() || isAncestor(node.get(), newParent)) {
    if (error) *error = "Cannot parent '" + node->name + "' under itself or its own descendant";
    return false;
  }
  if (newParent->isShape()) {
    if (error) *error = "Cannot parent under a shape: " + newParent->name;
    return false;
  }
  if (node->isShape() && newParent->isWorld()) {
    if (error) *error = "A shape needs a transform parent: " + node->name;
    return false;
  }
  unlinkFromParent(*node);
  node->parent = newParent;
  auto& kids = newParent->children;
  if (index < 0 || index > static_cast<int>(kids.size())) index = static_cast<int>(kids.size());
  kids.insert(kids.begin() + index, node);
  touch();
  return true;
}

std::string Scene::fullPath(const Node& n) const {
  if (!n.isDag() || n.isWorld()) return n.isWorld() ? std::string() : n.name;
  std::string out;
  for (const Node* p = &n; p && !p->isWorld(); p = p->parent) out = "|" + p->name + out;
  return out;
}

std::string Scene::partialPath(const Node& n) const { return n.name; }

// ---------------------------------------------------------------------------------------
// Selection

void Scene::setSelection(std::vector<NodePtr> nodes) {
  std::vector<NodePtr> clean;
  for (NodePtr& n : nodes) {
    if (!n || !n->inScene || n == world_) continue;
    if (std::find(clean.begin(), clean.end(), n) == clean.end()) clean.push_back(std::move(n));
  }
  if (clean == selection_) return;
  selection_ = std::move(clean);
  // A file read makes and selects node after node; listeners hear once, at its end.
  if (!fileState.reading) fire("SelectionChanged");
}

std::vector<NodePtr> Scene::hilite() const {
  std::vector<NodePtr> out;
  for (const NodePtr& n : hilite_)
    if (n->inScene) out.push_back(n);
  return out;
}

void Scene::setHilite(std::vector<NodePtr> nodes) {
  hilite_.clear();
  for (NodePtr& n : nodes)
    if (n && n->inScene && n != world_ && std::find(hilite_.begin(), hilite_.end(), n) == hilite_.end())
      hilite_.push_back(std::move(n));
}

void Scene::fire(const std::string& event) { session_.fireEvent(event); }

}  // namespace mqhost::scene
