// The scene's node commands: createNode, delete, rename, parent, select, ls,
// listRelatives, objExists, nodeType, camera. Commands that change the scene are undoable.
#include <algorithm>

#include "api/api_internal.h"
#include "core/builtins.h"
#include "scene/builtins_scene.h"
#include "scene/plugs.h"
#include "scene/scene.h"
#include "scene/undo.h"

namespace mqhost {

using mel::Value;
using scene::AttrPtr;
using scene::FileReadContext;
using scene::Node;
using scene::NodePtr;
using scene::Scene;

namespace scene {

void recordUndo(Session& s, const std::string& text, std::function<void()> undo, std::function<void()> redo) {
  s.recordUndo(std::make_unique<SceneUndo>(std::move(undo), std::move(redo)), text);
}

void recordUndo(const BuiltinCall& c, std::function<void()> undo, std::function<void()> redo) {
  std::string text = c.name;
  for (const Value& a : c.args) text += " " + argumentText(a);
  recordUndo(c.session, text, std::move(undo), std::move(redo));
}

NodePtr resolveNode(Scene& s, const std::string& name) {
  if (s.reading) {
    auto it = s.reading->nodesByFileName.find(name);
    if (it != s.reading->nodesByFileName.end() && it->second->inScene) return it->second;
  }
  return s.find(name);
}

std::vector<NodePtr> matchOrFail(const BuiltinCall& c, Scene& s, const std::string& pattern) {
  std::vector<NodePtr> found;
  if (scene::hasWildcards(pattern)) {
    found = s.match(pattern);
  } else if (NodePtr n = resolveNode(s, pattern)) {
    found.push_back(n);
  }
  if (found.empty()) c.fail("No object matches name: " + pattern);
  return found;
}

std::vector<NodePtr> objectsOrSelection(const BuiltinCall& c, Scene& s) {
  std::vector<NodePtr> out;
  std::vector<std::string> objs = c.objects();
  if (objs.empty()) return s.selection();
  for (const std::string& o : objs)
    for (const NodePtr& n : matchOrFail(c, s, o))
      if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  return out;
}

}  // namespace scene

namespace {

using scene::matchOrFail;
using scene::objectsOrSelection;
using scene::recordUndo;
using scene::resolveNode;

Scene& sceneOf(const BuiltinCall& c) { return c.session.scene(); }

std::string nameOf(const Scene& s, const Node& n, bool full) { return full ? s.fullPath(n) : n.name; }

// A node made by a command, and how to take it out again and put it back.
struct Placement {
  NodePtr node;
  Node* parent;
  int index;
};

Placement placementOf(Scene& s, const NodePtr& n) { return Placement{n, n->parent, s.childIndex(*n)}; }

void putBack(Scene& s, const Placement& p) {
  std::string error;
  s.insert(p.node, p.parent && !p.parent->isWorld() ? p.parent : nullptr, p.index, &error);
}

// ---------------------------------------------------------------------------------------
// createNode

Value createNodeCmd(BuiltinCall& c) {
  Scene& s = sceneOf(c);
  FileReadContext* ctx = s.reading;
  MString typeArg;
  c.db.getCommandArgument(0, typeArg);
  const std::string typeName(typeArg.asChar(), typeArg.length());
  const std::string name = c.db.isFlagSet("-n") ? c.flagString("-n") : std::string();
  const bool shared = c.db.isFlagSet("-s");
  auto skip = [&](const std::string& why) -> Value {
    c.interp.warn(why);
    ctx->skippingNode = true;
    ctx->currentNode.reset();
    return Value(std::string());
  };
  if (ctx) {
    ctx->skippingNode = false;
    ctx->currentNode.reset();
  }

  if (shared && !name.empty()) {
    if (NodePtr existing = s.find(name)) {
      if (existing->type->name != typeName) {
        if (ctx) return skip("createNode: \"" + name + "\" exists as a " + existing->type->name + ", not a " + typeName +
                             "; its lines are skipped");
        c.fail("createNode: \"" + name + "\" exists and is a " + existing->type->name + ", not a " + typeName);
      }
      // Imports and references keep the scene's own shared nodes as they are.
      if (ctx && (s.fileState.importing || s.fileState.referencing)) {
        ctx->skippingNode = true;
        ctx->nodesByFileName[name] = existing;
        return Value(existing->name);
      }
      if (ctx) {
        ctx->currentNode = existing;
        ctx->nodesByFileName[name] = existing;
      }
      if (!c.db.isFlagSet("-ss")) s.setSelection({existing});
      return Value(existing->name);
    }
  }

  scene::TypePtr type = s.findType(typeName);
  // A file's node of a type no loaded plug-in provides is kept as an unknown node with its
  // attribute lines, which a save writes back as they were.
  const bool keepUnknown = ctx && (!type || !type->alive) && scene::validName(typeName) && !name.empty();
  if ((!type || type->abstract || !type->alive) && !keepUnknown) {
    if (ctx) return skip("Unknown node type \"" + typeName + "\"" + (name.empty() ? "" : " of \"" + name + "\"") +
                         ": the node and its attribute lines are skipped");
    c.fail("Unknown object type: " + typeName);
  }
  Node* parent = nullptr;
  if (c.db.isFlagSet("-p")) {
    const std::string p = c.flagString("-p");
    NodePtr pn = resolveNode(s, p);
    if (!pn) {
      if (ctx) return skip("createNode: parent \"" + p + "\" of \"" + name + "\" not found; the node is skipped");
      c.fail("No object matches name: " + p);
    }
    // Kept without knowing it was a DAG node, an unknown node takes no children.
    if (ctx && pn->unknown && !pn->isDag())
      return skip("createNode: the parent \"" + p + "\" of \"" + name +
                  "\" is an unknown node kept outside the DAG; the node is skipped");
    if (!keepUnknown && !type->isDag())
      c.fail("createNode: \"" + typeName + "\" is not a DAG node type and takes no parent");
    if (!pn->isDag() || pn->isShape()) c.fail("createNode: cannot parent under \"" + p + "\"");
    parent = pn.get();
  }
  if (keepUnknown) {
    std::string error;
    NodePtr made = s.createUnknownNode(ctx->unknownForms(typeName), name, parent, &error);
    if (!made) return skip("createNode: " + error);
    made->unknown->ascii = std::string();
    c.interp.warn("Unknown node type \"" + typeName + "\" of \"" + name +
                  "\": kept as an unknown node with its attribute lines, which a save writes back");
    ctx->currentNode = made;
    ctx->nodesByFileName[name] = made;
    if (!ctx->referenceFile.empty()) made->referenceFile = ctx->referenceFile;
    return Value(made->name);
  }

  std::string error;
  NodePtr made, top;
  if (type->kind == scene::NodeType::Kind::Shape && !parent) {
    top = s.createNode(s.findType("transform"), type->name + "#", nullptr, &error);
    if (!top) c.fail("createNode: " + error);
    parent = top.get();
  }
  made = s.createNode(type, name, parent, &error);
  if (!made) {
    if (top) s.remove(top);
    if (ctx) return skip("createNode: " + error);
    c.fail("createNode: " + error);
  }
  if (!top) top = made;
  if (ctx) {
    ctx->currentNode = made;
    if (!name.empty()) ctx->nodesByFileName[name] = made;
    if (!ctx->referenceFile.empty()) {
      top->referenceFile = ctx->referenceFile;
      made->referenceFile = ctx->referenceFile;
    }
  }
  std::vector<NodePtr> before = s.selection();
  if (!c.db.isFlagSet("-ss")) s.setSelection({made});
  std::vector<NodePtr> after = s.selection();
  Placement where = placementOf(s, top);
  recordUndo(
      c,
      [&s, where, before] {
        s.remove(where.node);
        s.setSelection(before);
      },
      [&s, where, after] {
        putBack(s, where);
        s.setSelection(after);
      });
  return Value(made->name);
}

// ---------------------------------------------------------------------------------------
// delete

Value deleteCmd(BuiltinCall& c) {
  Scene& s = sceneOf(c);
  std::vector<NodePtr> targets = objectsOrSelection(c, s);
  if (targets.empty()) c.fail("delete: nothing to delete (no objects given and nothing selected)");
  for (const NodePtr& n : targets)
    if (n->isDefault) c.fail("delete: \"" + n->name + "\" is a default node and cannot be deleted");
  // A node below another deleted one goes with it.
  std::vector<NodePtr> tops;
  for (const NodePtr& n : targets) {
    bool under = false;
    for (const NodePtr& m : targets)
      if (m != n && s.isAncestor(m.get(), n.get())) under = true;
    if (!under) tops.push_back(n);
  }
  for (const NodePtr& n : tops)
    for (const NodePtr& d : s.dagOrder())
      if (d->isDefault && s.isAncestor(n.get(), d.get()))
        c.fail("delete: \"" + n->name + "\" holds the default node \"" + d->name + "\"");
  std::vector<NodePtr> before = s.selection();
  std::vector<Placement> removed;
  for (const NodePtr& n : tops) {
    removed.push_back(placementOf(s, n));
    s.remove(n);
  }
  std::vector<NodePtr> after = s.selection();
  recordUndo(
      c,
      [&s, removed, before] {
        for (auto it = removed.rbegin(); it != removed.rend(); ++it) putBack(s, *it);
        s.setSelection(before);
      },
      [&s, removed, after] {
        for (const Placement& p : removed) s.remove(p.node);
        s.setSelection(after);
      });
  return Value();
}

// ---------------------------------------------------------------------------------------
// rename

Value renameCmd(BuiltinCall& c) {
  Scene& s = sceneOf(c);
  std::vector<std::string> objs = c.objects();
  NodePtr node;
  std::string wanted;
  if (objs.size() == 1) {
    if (s.selection().empty()) c.fail("rename: nothing selected to rename");
    node = s.selection()[0];
    wanted = objs[0];
  } else {
    std::vector<NodePtr> found = matchOrFail(c, s, objs[0]);
    if (found.size() != 1) c.fail("rename: \"" + objs[0] + "\" matches more than one object");
    node = found[0];
    wanted = objs[1];
  }
  if (scene::sanitizeName(wanted).empty()) c.fail("rename: \"" + wanted + "\" is not a valid name");
  const std::string oldName = node->name;
  // A shape named after its transform follows the transform's new name.
  NodePtr shape;
  std::string shapeOld;
  if (!c.db.isFlagSet("-is") && node->isTransform()) {
    for (const NodePtr& ch : node->children)
      if (ch->isShape() && ch->name.rfind(oldName + "Shape", 0) == 0 && !shape) {
        shape = ch;
        shapeOld = ch->name;
      }
  }
  const std::string newName = s.rename(node, wanted);
  std::string shapeNew;
  if (shape) shapeNew = s.rename(shape, newName + "Shape" + shapeOld.substr(oldName.size() + 5));
  recordUndo(
      c,
      [&s, node, oldName, shape, shapeOld] {
        if (shape) s.rename(shape, shapeOld);
        s.rename(node, oldName);
      },
      [&s, node, newName, shape, shapeNew] {
        s.rename(node, newName);
        if (shape) s.rename(shape, shapeNew);
      });
  return Value(newName);
}

// ---------------------------------------------------------------------------------------
// parent

struct TRS {
  NodePtr node;
  double values[9];
};

TRS readTRS(const NodePtr& n) {
  TRS t{n, {}};
  const char* names[] = {"tx", "ty", "tz", "rx", "ry", "rz", "sx", "sy", "sz"};
  for (int i = 0; i < 9; ++i) t.values[i] = scene::number(*n, names[i]);
  return t;
}

void writeTRS(const TRS& t) {
  const char* names[] = {"tx", "ty", "tz", "rx", "ry", "rz", "sx", "sy", "sz"};
  for (int i = 0; i < 9; ++i)
    if (AttrPtr a = t.node->findAttribute(names[i])) t.node->plug(a.get())->number = t.values[i];
}

Value parentCmd(BuiltinCall& c) {
  Scene& s = sceneOf(c);
  std::vector<std::string> objs = c.objects();
  const bool toWorld = c.db.isFlagSet("-w");
  const bool relative = c.db.isFlagSet("-r");
  if (objs.empty() || (!toWorld && objs.size() < 2)) c.fail("parent: give the objects to parent and then the new parent");
  NodePtr newParent;
  std::size_t count = objs.size();
  if (!toWorld) {
    newParent = matchOrFail(c, s, objs.back())[0];
    --count;
    if (!newParent->isDag()) c.fail("parent: \"" + newParent->name + "\" is not a DAG node");
    if (newParent->isShape()) c.fail("parent: cannot parent under the shape \"" + newParent->name + "\"");
  }
  std::vector<NodePtr> children;
  for (std::size_t i = 0; i < count; ++i)
    for (const NodePtr& n : matchOrFail(c, s, objs[i])) {
      if (!n->isDag()) c.fail("parent: \"" + n->name + "\" is not a DAG node");
      if (n->isShape() && toWorld) c.fail("parent: the shape \"" + n->name + "\" needs a transform parent");
      if (newParent && (n == newParent || s.isAncestor(n.get(), newParent.get())))
        c.fail("parent: cannot parent \"" + n->name + "\" under itself or its own descendant");
      children.push_back(n);
    }
  Node* target = newParent ? newParent.get() : s.world().get();
  std::vector<Placement> from;
  std::vector<TRS> oldTRS, newTRS;
  std::vector<std::string> names;
  for (const NodePtr& n : children) {
    if (n->parent == target) {
      names.push_back(n->name);
      continue;
    }
    from.push_back(placementOf(s, n));
    // By default the object keeps its place in the world: its local transform changes.
    MMatrix world = scene::worldMatrix(*n);
    std::string error;
    if (!s.reparent(n, toWorld ? nullptr : target, -1, &error)) c.fail("parent: " + error);
    if (!relative && n->isTransform()) {
      oldTRS.push_back(readTRS(n));
      MMatrix parentWorld = n->parent ? scene::worldMatrix(*n->parent) : MMatrix();
      double t[3], r[3], sc[3];
      scene::decompose(world * parentWorld.inverse(), t, r, sc);
      TRS now{n, {t[0], t[1], t[2], r[0], r[1], r[2], sc[0], sc[1], sc[2]}};
      writeTRS(now);
      newTRS.push_back(now);
    }
    names.push_back(n->name);
  }
  std::vector<Placement> to;
  for (const Placement& p : from) to.push_back(placementOf(s, p.node));
  recordUndo(
      c,
      [&s, from, oldTRS] {
        for (auto it = from.rbegin(); it != from.rend(); ++it) {
          std::string e;
          s.reparent(it->node, it->parent && !it->parent->isWorld() ? it->parent : nullptr, it->index, &e);
        }
        for (const TRS& t : oldTRS) writeTRS(t);
      },
      [&s, to, newTRS] {
        for (const Placement& p : to) {
          std::string e;
          s.reparent(p.node, p.parent && !p.parent->isWorld() ? p.parent : nullptr, p.index, &e);
        }
        for (const TRS& t : newTRS) writeTRS(t);
      });
  return Value(names);
}

// ---------------------------------------------------------------------------------------
// select

Value selectCmd(BuiltinCall& c) {
  Scene& s = sceneOf(c);
  // -hilite works on the hilite list as the rest work on the selection.
  const bool hi = c.db.isFlagSet("-hi");
  std::vector<NodePtr> before = hi ? s.hilite() : s.selection();
  std::vector<NodePtr> sel = before;
  std::vector<NodePtr> given;
  if (c.db.isFlagSet("-all")) {
    if (!c.objects().empty()) c.fail("select: -all takes no objects");
    // Every object at the top of the scene but the start-up cameras, as Select All does.
    for (const NodePtr& n : s.dagOrder())
      if (n->inScene && n->isDag() && !n->isWorld() && n->parent && n->parent->isWorld() && !n->isDefault)
        given.push_back(n);
  }
  for (const std::string& o : c.objects())
    for (const NodePtr& n : matchOrFail(c, s, o))
      if (std::find(given.begin(), given.end(), n) == given.end()) given.push_back(n);
  auto has = [](const std::vector<NodePtr>& v, const NodePtr& n) { return std::find(v.begin(), v.end(), n) != v.end(); };
  if (c.db.isFlagSet("-cl")) {
    if (!given.empty()) c.fail("select: -clear takes no objects");
    sel.clear();
  } else if (c.db.isFlagSet("-add")) {
    for (const NodePtr& n : given)
      if (!has(sel, n)) sel.push_back(n);
  } else if (c.db.isFlagSet("-af")) {
    std::vector<NodePtr> out = given;
    for (const NodePtr& n : sel)
      if (!has(out, n)) out.push_back(n);
    sel = out;
  } else if (c.db.isFlagSet("-d")) {
    sel.erase(std::remove_if(sel.begin(), sel.end(), [&](const NodePtr& n) { return has(given, n); }), sel.end());
  } else if (c.db.isFlagSet("-tgl")) {
    for (const NodePtr& n : given) {
      auto it = std::find(sel.begin(), sel.end(), n);
      if (it == sel.end())
        sel.push_back(n);
      else
        sel.erase(it);
    }
  } else {
    if (given.empty() && c.objects().empty() && !c.db.isFlagSet("-all"))
      c.fail("select: give the objects to select (or -clear)");
    sel = given;
  }
  if (hi) {
    s.setHilite(sel);
    std::vector<NodePtr> after = s.hilite();
    if (after != before)
      recordUndo(
          c, [&s, before] { s.setHilite(before); }, [&s, after] { s.setHilite(after); });
    return Value();
  }
  // A file read names the node its next setAttr lines are for.
  if (s.reading && !given.empty()) {
    s.reading->currentNode = given[0];
    s.reading->skippingNode = false;
  }
  s.setSelection(sel);
  std::vector<NodePtr> after = s.selection();
  if (after != before)
    recordUndo(
        c, [&s, before] { s.setSelection(before); }, [&s, after] { s.setSelection(after); });
  return Value();
}

// ---------------------------------------------------------------------------------------
// ls, listRelatives, objExists, nodeType

std::vector<std::string> typeFilters(const BuiltinCall& c, const char* flag) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < c.db.numberOfFlagUses(flag); ++i) {
    MArgList l;
    c.db.getFlagArgumentList(flag, i, l);
    out.push_back(std::string(l.asString(0).asChar()));
  }
  return out;
}

bool typeMatches(const Node& n, const std::vector<std::string>& types) {
  if (types.empty()) return true;
  for (const std::string& t : types)
    if (n.type->isA(t)) return true;
  return false;
}

Value lsCmd(BuiltinCall& c) {
  Scene& s = sceneOf(c);
  const bool full = c.db.isFlagSet("-l");
  const bool showType = c.db.isFlagSet("-st");
  std::vector<std::string> types = typeFilters(c, "-typ");
  std::vector<NodePtr> pool;
  if (c.db.isFlagSet("-sl")) {
    pool = s.selection();
  } else if (c.db.isFlagSet("-hl")) {
    pool = s.hilite();
  } else if (c.db.isFlagSet("-dag") || c.db.isFlagSet("-tr") || c.db.isFlagSet("-s") || c.db.isFlagSet("-ca")) {
    pool = s.dagOrder();
  } else {
    pool = s.nodes();
  }
  std::vector<std::string> patterns = c.objects();
  std::vector<std::string> out;
  for (const NodePtr& n : pool) {
    if (c.db.isFlagSet("-dag") && !n->isDag()) continue;
    if (c.db.isFlagSet("-tr") && !n->isTransform()) continue;
    if (c.db.isFlagSet("-s") && !n->isShape()) continue;
    if (c.db.isFlagSet("-ca") && n->type->apiType != MFn::kCamera) continue;
    if (!typeMatches(*n, types)) continue;
    if (!patterns.empty()) {
      bool any = false;
      for (const std::string& p : patterns) {
        const bool byPath = p.find('|') != std::string::npos;
        const std::string subject = byPath ? s.fullPath(*n) : n->name;
        if (scene::hasWildcards(p) ? scene::wildcardMatch(p, subject) : resolveNode(s, p) == n) any = true;
      }
      if (!any) continue;
    }
    out.push_back(nameOf(s, *n, full));
    if (showType) out.push_back(n->type->name);
  }
  return Value(out);
}

Value listRelativesCmd(BuiltinCall& c) {
  Scene& s = sceneOf(c);
  const bool full = c.db.isFlagSet("-f");
  std::vector<std::string> types = typeFilters(c, "-typ");
  std::vector<NodePtr> targets = objectsOrSelection(c, s);
  std::vector<NodePtr> found;
  auto add = [&](const NodePtr& n) {
    if (n && !n->isWorld() && typeMatches(*n, types) && std::find(found.begin(), found.end(), n) == found.end())
      found.push_back(n);
  };
  for (const NodePtr& t : targets) {
    if (!t->isDag()) continue;
    if (c.db.isFlagSet("-p")) {
      if (t->parent && !t->parent->isWorld()) add(t->parent->shared_from_this());
    } else if (c.db.isFlagSet("-ap")) {
      for (Node* p = t->parent; p && !p->isWorld(); p = p->parent) add(p->shared_from_this());
    } else if (c.db.isFlagSet("-ad")) {
      std::vector<NodePtr> stack(t->children.rbegin(), t->children.rend());
      while (!stack.empty()) {
        NodePtr n = stack.back();
        stack.pop_back();
        add(n);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
      }
    } else if (c.db.isFlagSet("-s")) {
      for (const NodePtr& ch : t->children)
        if (ch->isShape()) add(ch);
    } else {
      for (const NodePtr& ch : t->children) add(ch);
    }
  }
  std::vector<std::string> out;
  for (const NodePtr& n : found) out.push_back(nameOf(s, *n, full));
  return Value(out);
}

Value objExistsCmd(BuiltinCall& c) {
  Scene& s = sceneOf(c);
  std::string name = c.objects()[0];
  auto dot = name.find('.');
  if (dot != std::string::npos) {
    NodePtr n = resolveNode(s, name.substr(0, dot));
    std::string attr = name.substr(dot + 1);
    auto last = attr.rfind('.');
    if (last != std::string::npos) attr = attr.substr(last + 1);
    return Value(n && n->findAttribute(attr) ? 1 : 0);
  }
  return Value(resolveNode(s, name) ? 1 : 0);
}

Value nodeTypeCmd(BuiltinCall& c) {
  Scene& s = sceneOf(c);
  std::string name = c.objects()[0];
  auto dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  NodePtr n = resolveNode(s, name);
  if (!n) c.fail("No object matches name: " + name);
  if (c.db.isFlagSet("-api")) return Value(std::string(n->apiTypeStr()));
  if (c.db.isFlagSet("-i")) {
    std::vector<std::string> chain;
    for (const scene::NodeType* t = n->type.get(); t; t = t->base.get()) chain.insert(chain.begin(), t->name);
    return Value(chain);
  }
  return Value(n->type->name);
}

// ---------------------------------------------------------------------------------------
// camera

struct CameraFlag {
  const char* flag;
  const char* attr;
};
const CameraFlag kCameraFlags[] = {{"-o", "o"},     {"-ow", "ow"},   {"-fl", "fl"},   {"-ncp", "ncp"},
                                   {"-fcp", "fcp"}, {"-ovr", "ovr"}, {"-hfa", "hfa"}, {"-vfa", "vfa"},
                                   {"-coi", "coi"}, {"-dr", "dr"},   {"-jc", "jc"}};

Value cameraCmd(BuiltinCall& c) {
  Scene& s = sceneOf(c);
  if (c.db.isQuery() || c.db.isEdit()) {
    std::vector<std::string> objs = c.objects();
    if (objs.empty()) c.fail("camera: name the camera to " + std::string(c.db.isQuery() ? "query" : "edit"));
    NodePtr n = matchOrFail(c, s, objs[0])[0];
    NodePtr shape = n->type->apiType == MFn::kCamera ? n : nullptr;
    if (!shape && n->isTransform())
      for (const NodePtr& ch : n->children)
        if (ch->type->apiType == MFn::kCamera) shape = ch;
    if (!shape) c.fail("camera: \"" + objs[0] + "\" is not a camera");
    for (const CameraFlag& f : kCameraFlags)
      if (c.db.isFlagSet(f.flag)) {
        AttrPtr a = shape->findAttribute(f.attr);
        if (c.db.isQuery()) {
          double v = scene::number(*shape, *a);
          return a->isIntegral() ? Value(static_cast<int>(v)) : Value(v);
        }
      }
    if (c.db.isQuery()) c.fail("camera: nothing to query");
  }
  std::string error;
  NodePtr transform, shape;
  std::vector<NodePtr> before = s.selection();
  if (c.db.isEdit()) {
    NodePtr n = matchOrFail(c, s, c.objects()[0])[0];
    shape = n->type->apiType == MFn::kCamera ? n : nullptr;
    if (!shape)
      for (const NodePtr& ch : n->children)
        if (ch->type->apiType == MFn::kCamera) shape = ch;
    transform = shape->parent->shared_from_this();
  } else {
    const std::string base = c.db.isFlagSet("-n") ? scene::sanitizeName(c.flagString("-n")) : std::string();
    transform = s.createNode(s.findType("transform"), base.empty() ? "camera#" : base, nullptr, &error);
    if (!transform) c.fail("camera: " + error);
    shape = s.createNode(s.findType("camera"), base.empty() ? "cameraShape#" : base + "Shape", transform.get(), &error);
    if (!shape) {
      s.remove(transform);
      c.fail("camera: " + error);
    }
  }
  std::vector<std::pair<AttrPtr, scene::PlugState>> old;
  auto set = [&](const NodePtr& n, const char* attr, double v) {
    AttrPtr a = n->findAttribute(attr);
    old.emplace_back(a, *n->plug(a.get()));
    if (!scene::setNumber(*n, *a, v)) c.fail("camera: the attribute '" + n->name + "." + a->longName + "' is locked");
  };
  for (const CameraFlag& f : kCameraFlags)
    if (c.db.isFlagSet(f.flag)) set(shape, f.attr, c.flagDouble(f.flag));
  if (c.db.isFlagSet("-p"))
    for (int i = 0; i < 3; ++i) set(transform, (std::string("t") + "xyz"[i]).c_str(), c.flagDouble("-p", i));
  if (c.db.isFlagSet("-rot"))
    for (int i = 0; i < 3; ++i) set(transform, (std::string("r") + "xyz"[i]).c_str(), c.flagDouble("-rot", i));
  if (c.db.isEdit()) {
    std::vector<std::pair<AttrPtr, scene::PlugState>> now;
    // Edits only touch the two nodes: remember which node each attribute is on.
    std::vector<NodePtr> owners;
    for (auto& [a, st] : old) {
      NodePtr owner = shape->hasAttribute(a.get()) ? shape : transform;
      owners.push_back(owner);
      now.emplace_back(a, *owner->plug(a.get()));
    }
    recordUndo(
        c,
        [old, owners] {
          for (std::size_t i = old.size(); i-- > 0;) *owners[i]->plug(old[i].first.get()) = old[i].second;
        },
        [now, owners] {
          for (std::size_t i = 0; i < now.size(); ++i) *owners[i]->plug(now[i].first.get()) = now[i].second;
        });
    return Value();
  }
  s.setSelection({transform});
  std::vector<NodePtr> after = s.selection();
  Placement where = placementOf(s, transform);
  recordUndo(
      c,
      [&s, where, before] {
        s.remove(where.node);
        s.setSelection(before);
      },
      [&s, where, after] {
        putBack(s, where);
        s.setSelection(after);
      });
  return Value(std::vector<std::string>{transform->name, shape->name});
}

}  // namespace

void registerSceneBuiltins(Session& s) {
  {
    MSyntax sx;
    sx.addArg(MSyntax::kString);
    sx.addFlag("-n", "-name", MSyntax::kString);
    sx.addFlag("-p", "-parent", MSyntax::kString);
    sx.addFlag("-s", "-shared");
    sx.addFlag("-ss", "-skipSelect");
    addBuiltin(s, "createNode", sx, createNodeCmd);
  }
  {
    MSyntax sx = withObjects(0);
    addBuiltin(s, "delete", sx, deleteCmd);
  }
  {
    MSyntax sx = withObjects(1, 2);
    sx.addFlag("-is", "-ignoreShape");
    addBuiltin(s, "rename", sx, renameCmd);
  }
  {
    MSyntax sx = withObjects(1);
    sx.addFlag("-w", "-world");
    sx.addFlag("-r", "-relative");
    sx.addFlag("-a", "-absolute");
    sx.addFlag("-s", "-shape");
    addBuiltin(s, "parent", sx, parentCmd);
  }
  {
    MSyntax sx = withObjects(0);
    sx.addFlag("-r", "-replace");
    sx.addFlag("-add", "-add");
    sx.addFlag("-af", "-addFirst");
    sx.addFlag("-d", "-deselect");
    sx.addFlag("-tgl", "-toggle");
    sx.addFlag("-cl", "-clear");
    sx.addFlag("-ne", "-noExpand");
    sx.addFlag("-hi", "-hilite");
    sx.addFlag("-all", "-all");
    addBuiltin(s, "select", sx, selectCmd);
  }
  {
    MSyntax sx = withObjects(0);
    sx.addFlag("-sl", "-selection");
    sx.addFlag("-os", "-orderedSelection");
    sx.addFlag("-typ", "-type", MSyntax::kString);
    sx.makeFlagMultiUse("-typ");
    sx.addFlag("-l", "-long");
    sx.addFlag("-dag", "-dagObjects");
    sx.addFlag("-tr", "-transforms");
    sx.addFlag("-s", "-shapes");
    sx.addFlag("-ca", "-cameras");
    sx.addFlag("-st", "-showType");
    sx.addFlag("-o", "-objectsOnly");
    sx.addFlag("-hl", "-hilite");
    sx.addFlag("-fl", "-flatten");
    addBuiltin(s, "ls", sx, lsCmd);
  }
  {
    MSyntax sx = withObjects(0);
    sx.addFlag("-c", "-children");
    sx.addFlag("-p", "-parent");
    sx.addFlag("-s", "-shapes");
    sx.addFlag("-ad", "-allDescendents");
    sx.addFlag("-ap", "-allParents");
    sx.addFlag("-f", "-fullPath");
    sx.addFlag("-pa", "-path");
    sx.addFlag("-ni", "-noIntermediate");
    sx.addFlag("-typ", "-type", MSyntax::kString);
    sx.makeFlagMultiUse("-typ");
    addBuiltin(s, "listRelatives", sx, listRelativesCmd);
  }
  addBuiltin(s, "objExists", withObjects(1, 1), objExistsCmd);
  {
    MSyntax sx = withObjects(1, 1);
    sx.addFlag("-api", "-apiType");
    sx.addFlag("-i", "-inherited");
    addBuiltin(s, "nodeType", sx, nodeTypeCmd);
  }
  {
    MSyntax sx = withObjects(0, 1);
    sx.enableQuery();
    sx.enableEdit();
    sx.addFlag("-n", "-name", MSyntax::kString);
    sx.addFlag("-o", "-orthographic", MSyntax::kBoolean);
    sx.addFlag("-ow", "-orthographicWidth", MSyntax::kDouble);
    sx.addFlag("-fl", "-focalLength", MSyntax::kDouble);
    sx.addFlag("-ncp", "-nearClipPlane", MSyntax::kDouble);
    sx.addFlag("-fcp", "-farClipPlane", MSyntax::kDouble);
    sx.addFlag("-ovr", "-overscan", MSyntax::kDouble);
    sx.addFlag("-hfa", "-horizontalFilmAperture", MSyntax::kDouble);
    sx.addFlag("-vfa", "-verticalFilmAperture", MSyntax::kDouble);
    sx.addFlag("-coi", "-centerOfInterest", MSyntax::kDouble);
    // The resolution gate drawn in the views, and whether moving the camera in a view
    // (tumble, track, dolly, zoom, framing) goes on the undo queue.
    sx.addFlag("-dr", "-displayResolution", MSyntax::kBoolean);
    sx.addFlag("-jc", "-journalCommand", MSyntax::kBoolean);
    sx.addFlag("-p", "-position", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
    sx.addFlag("-rot", "-rotation", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
    addBuiltin(s, "camera", sx, cameraCmd);
  }
  registerAttributeBuiltins(s);
  registerFileBuiltins(s);
}

}  // namespace mqhost
