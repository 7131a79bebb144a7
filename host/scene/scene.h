// The scene of one host session: node types, the DAG under the world, dependency nodes,
// the active selection, the file state and the scene's name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <maya/MObject.h>
#include <maya/MStatus.h>

#include "scene/model.h"

namespace mqhost {
class Session;
struct PluginRecord;
}

namespace mqhost::scene {

struct FileReadContext;

class Scene {
 public:
  explicit Scene(Session& session);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene of the running session.
  static Scene& current();
  static Scene* currentOrNull();

  Session& session() { return session_; }

  // ------------------------------------------------------------------ types
  TypePtr findType(const std::string& name) const;
  TypePtr findType(unsigned int id) const;
  // Plug-in node types. The initialize function runs with the type open for addAttribute.
  MStatus registerNodeType(TypePtr type, MStatus (*initialize)());
  MStatus deregisterNodeType(unsigned int id, PluginRecord* owner);
  NodeType* initializingType() const { return initializing_; }
  std::shared_ptr<DataType> findDataType(const std::string& name) const;
  std::shared_ptr<DataType> findDataType(unsigned int id) const;
  MStatus registerDataType(std::shared_ptr<DataType> type);
  MStatus deregisterDataType(unsigned int id, PluginRecord* owner);
  // A new value of a plug-in data type (null if its creator gives nothing).
  DataPtr makeData(const std::shared_ptr<DataType>& type);
  // Drops what a plug-in left registered, before its code is unloaded.
  void dropOwnedBy(PluginRecord* owner, bool warn);

  // What of a plug-in's the scene holds, which unloading it would take away.
  struct PluginUse {
    std::vector<NodePtr> nodes;  // nodes of its types in the scene
    std::size_t values = 0;      // values of its data types on the scene's other nodes
    std::size_t keptOut = 0;     // nodes of its types alive outside the scene (for undo)
  };
  PluginUse useOf(const PluginRecord* owner) const;
  // Before a forced unload, while its code is still loaded: what the plug-in's nodes and
  // values in the scene would save. When their types go, those nodes become unknown nodes
  // and those values unknown data that keep it (instead of being deleted).
  void keepAsUnknown(PluginRecord* owner);
  void forgetKept();  // after that unload, done or failed

  // ------------------------------------------------------------------ nodes
  const NodePtr& world() const { return world_; }
  // Every node in the scene in creation order (the world excluded).
  const std::vector<NodePtr>& nodes() const { return nodes_; }
  // Depth-first DAG order below the world (the world excluded).
  std::vector<NodePtr> dagOrder() const;
  NodePtr find(const std::string& nameOrPath) const;  // "name" or "|a|b"; null if none
  // Nodes matching a name, path or wildcard pattern, in creation order.
  std::vector<NodePtr> match(const std::string& pattern) const;

  // A node object of the type with its plugs at their defaults, not yet in the scene and
  // without its plug-in object (materialize gives it one). Null with *error for types
  // that cannot be created.
  NodePtr makeNode(const TypePtr& type, const std::string& name, std::string* error);
  // Creates the plug-in object of a plug-in node and calls its postConstructor.
  bool materialize(const NodePtr& node, std::string* error);
  // Puts the node into the scene under parent (DAG nodes; null: the world) at index
  // (-1: last). The name is made unique. Returns false if the parenting is not allowed.
  bool insert(const NodePtr& node, Node* parent, int index = -1, std::string* error = nullptr);
  // Takes the node and its DAG descendants out of the scene (they stay alive while
  // something holds them) and out of the selection.
  void remove(const NodePtr& node);
  // Index of a DAG node among its parent's children.
  int childIndex(const Node& node) const;
  // make + insert + materialize: what createNode does.
  NodePtr createNode(const TypePtr& type, const std::string& name, Node* parent, std::string* error);
  // For a file's node of a type no loaded plug-in provides: an "unknownDag" under parent,
  // or without one an "unknown" dependency node, holding forms.
  NodePtr createUnknownNode(UnknownPtr forms, const std::string& name, Node* parent, std::string* error);

  // A unique name from a wanted one ("" picks the type's default; a trailing '#' asks for
  // a number); `self` may keep its own name.
  std::string uniqueName(const std::string& wanted, const Node* self = nullptr) const;
  std::string defaultName(const TypePtr& type) const;
  // Renames; returns the name the node actually got.
  std::string rename(const NodePtr& node, const std::string& wanted);
  // Moves a DAG node under newParent (null: the world) at index (-1: last).
  bool reparent(const NodePtr& node, Node* newParent, int index, std::string* error);
  bool isAncestor(const Node* maybeAncestor, const Node* node) const;

  std::string fullPath(const Node& n) const;     // "|persp|perspShape"; the name for DG nodes
  std::string partialPath(const Node& n) const;  // the shortest unique form: the name

  // ------------------------------------------------------------------ selection
  const std::vector<NodePtr>& selection() const { return selection_; }
  // The hilite list (objects opened for component editing: select -hi, ls -hilite), of
  // the nodes still in the scene.
  std::vector<NodePtr> hilite() const;
  void setHilite(std::vector<NodePtr> nodes);
  // Replaces the active selection; fires "SelectionChanged" when it changed.
  void setSelection(std::vector<NodePtr> nodes);

  // ------------------------------------------------------------------ state
  struct FileState {
    bool opening = false, importing = false, referencing = false, newing = false;
    bool reading = false, writing = false;
  };
  FileState fileState;
  FileReadContext* reading = nullptr;  // the text or binary read in progress, if any

  std::string sceneName;  // "" while untitled
  std::string sceneType;  // "mayaAscii" or "mayaBinary"; "" until chosen
  // When the open scene was read with errors: the file it came from (device and inode, so
  // a link or another spelling of its name is the same file) and what could not be read,
  // which saving over that file would lose.
  struct Damage {
    unsigned long long device = 0, inode = 0;
    std::string path, what;
    bool any() const { return !what.empty(); }
  };
  Damage damage;
  std::vector<std::string> references;  // files referenced into the scene, in order

  // Every change made to the scene counts; the scene is modified when the count differs
  // from the one at the last open, new or save.
  void touch() { ++changes_; }
  bool modified() const { return changes_ != savedAt_; }
  void markSaved() { savedAt_ = changes_; }

  // Back to the start-up scene: every node deleted, the default cameras and render
  // resolution made again, the selection and references emptied.
  void resetToStartup();

  // ------------------------------------------------------------------ callbacks
  void fire(const std::string& event);

 private:
  void registerBuiltinTypes();
  void makeStartupNodes();
  TypePtr builtin(const std::string& name, NodeType::Kind kind, MFn::Type apiType, std::vector<MFn::Type> fns,
                  const std::string& base, std::vector<AttrPtr> attrs, bool abstract = false);
  void killNodesOfType(const TypePtr& type, bool warn);
  void killDataOfType(const std::shared_ptr<DataType>& type, bool warn);
  void unlinkFromParent(Node& n);
  void indexName(Node& n);
  void unindexName(Node& n);

  Session& session_;
  std::map<std::string, TypePtr> types_;
  std::map<unsigned int, TypePtr> typesById_;
  std::map<std::string, std::shared_ptr<DataType>> dataTypes_;
  NodeType* initializing_ = nullptr;
  std::map<const Node*, UnknownPtr> keptNodes_;
  std::map<const DataObject*, UnknownPtr> keptValues_;
  NodePtr world_;
  std::vector<NodePtr> nodes_;
  std::unordered_map<std::string, Node*> byName_;
  std::vector<NodePtr> selection_;
  std::vector<NodePtr> hilite_;
  std::uint64_t nextSerial_ = 1;
  std::uint64_t changes_ = 0, savedAt_ = 0;
};

// The file read in progress: how names in the file map to the nodes made for them, and
// whether the statements after a refused node must be skipped.
struct FileReadContext {
  std::string path;
  std::map<std::string, NodePtr> nodesByFileName;
  bool skippingNode = false;   // the last createNode was skipped: its setAttr lines go too
  NodePtr currentNode;         // the node the last createNode made or reused
  std::string referenceFile;   // set while referencing: nodes are marked with it
  // The plug-ins the file requires and the types it says each provides.
  struct Required {
    std::string plugin, version;
    std::vector<std::string> nodeTypes, dataTypes;
  };
  std::vector<Required> required;
  // For a node type no loaded plug-in provides: what the file says about it.
  UnknownPtr unknownForms(const std::string& typeName) const;
  int problems = 0;            // damaged content met (errors shown)
  std::string firstProblem;
  void problem(const std::string& what) {
    if (problems++ == 0) firstProblem = what;
  }
};

// The attributes of a built-in node type (its own, not its bases'), shared by every
// session.
const std::vector<AttrPtr>& builtinAttributes(const std::string& type);

// Shared by the function sets: the node behind an MObject (null if it is not a node).
Node* nodeOf(const MObject& o);
NodePtr nodePtrOf(const MObject& o);
MObject objectOf(const NodePtr& n);

}  // namespace mqhost::scene
