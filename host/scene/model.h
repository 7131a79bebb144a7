// The objects of the scene graph: attribute definitions, the values they hold on each
// node, node types (built-in and plug-in), nodes, and plug-in data values. MObject
// handles point at these.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <maya/MApiNamespace.h>
#include <maya/MFn.h>
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>

#include "core/host_object.h"

namespace mqhost {
struct PluginRecord;
}

namespace mqhost::scene {

class Node;
struct DataObject;
using NodePtr = std::shared_ptr<Node>;

// ---------------------------------------------------------------------------------------
// Attributes

enum class AttrKind { Numeric, Typed, Compound };

struct AttributeDef : HostObject, std::enable_shared_from_this<AttributeDef> {
  std::string longName, shortName;
  AttrKind kind = AttrKind::Numeric;
  MFnNumericData::Type numericType = MFnNumericData::kInvalid;  // numeric leaves
  MFnData::Type dataType = MFnData::kInvalid;                    // typed attributes
  unsigned int pluginDataId = 0;                                 // typed, kPlugin
  double defaultNumber = 0.0;
  std::string defaultText;
  std::shared_ptr<DataObject> defaultData;
  std::optional<double> min, max, softMin, softMax;
  bool readable = true, writable = true, storable = true, keyable = false, hidden = false;
  bool connectable = true, channelBox = false, array = false, cached = true;
  AttributeDef* parent = nullptr;  // the compound this is a child of
  std::vector<std::shared_ptr<AttributeDef>> children;
  bool owned = false;  // already part of a node type or node

  MFn::Type apiType() const override;
  bool hasFn(MFn::Type t) const override;
  const char* apiTypeStr() const override;

  bool isNumeric() const { return kind == AttrKind::Numeric; }
  bool isIntegral() const;  // boolean, byte, char, short, int
  bool isPluginData() const { return kind == AttrKind::Typed && dataType == MFnData::kPlugin; }
  // A value as this attribute stores it: rounded to its numeric type, no clamping.
  double quantize(double v) const;
};
using AttrPtr = std::shared_ptr<AttributeDef>;

// Creates a numeric leaf or a numeric compound of three (k3Double, k3Float: X/Y/Z children).
AttrPtr makeNumeric(const std::string& longName, const std::string& shortName, MFnNumericData::Type t,
                    double defaultValue = 0.0);
AttrPtr makeCompound3(const std::string& longName, const std::string& shortName, MFnNumericData::Type t,
                      double defaultValue = 0.0);

// One attribute's value and plug flags on one node.
struct PlugState {
  double number = 0.0;
  std::string text;
  std::shared_ptr<DataObject> data;
  bool keyable = false, locked = false, channelBox = false;
};

// ---------------------------------------------------------------------------------------
// Saved forms of what no loaded plug-in provides

// What a scene file holds for a node or a value whose type no loaded plug-in provides,
// kept as the file gave it (or as its plug-in wrote it just before it was unloaded), so
// that a save writes it back unchanged and the plug-in, loaded again, reads it as before.
struct UnknownForms {
  std::string typeName;                // the node or data type as the file names it
  std::string plugin, version;         // the plug-in that provides it, when known
  std::vector<std::string> dataTypes;  // a node's: the plug-in data types its values use
  // A node's: its setAttr statements as text lines, and its ATTR and FLAG chunks; a
  // value's: what writeASCII and writeBinary wrote. Empty when that form was never had.
  std::optional<std::string> ascii, binary;
};
using UnknownPtr = std::shared_ptr<UnknownForms>;

// ---------------------------------------------------------------------------------------
// Plug-in data

struct DataType {
  std::string name;
  unsigned int id = 0;
  void* (*creator)() = nullptr;
  int pxType = 0;  // MPxData::Type
  PluginRecord* owner = nullptr;
  bool alive = true;
  std::vector<std::weak_ptr<DataObject>> instances;
};

// A plug-in data value: owns the plug-in's MPxData. The plug-in's object is destroyed
// when the last handle goes, or at once when its type is deregistered.
struct DataObject : HostObject {
  std::shared_ptr<DataType> type;
  MPxData* px = nullptr;
  UnknownPtr unknown;  // set when its plug-in went away while the scene held it
  ~DataObject() override;
  void destroy();  // deletes the plug-in object now
  MFn::Type apiType() const override { return MFn::kPluginData; }
  bool hasFn(MFn::Type t) const override { return t == MFn::kPluginData || t == MFn::kData || t == MFn::kBase; }
  const char* apiTypeStr() const override { return "kPluginData"; }
};
using DataPtr = std::shared_ptr<DataObject>;

// ---------------------------------------------------------------------------------------
// Node types

struct NodeType {
  enum class Kind { Depend, Dag, Transform, Shape, World };
  std::string name;
  unsigned int id = 0;
  Kind kind = Kind::Depend;
  MFn::Type apiType = MFn::kDependencyNode;
  std::vector<MFn::Type> fns;  // every function set type a node of this type is compatible with
  std::shared_ptr<NodeType> base;
  std::vector<AttrPtr> attributes;  // its own, in order
  bool abstract = false;            // not creatable (dagNode, shape, ...)
  // Plug-in node types.
  PluginRecord* owner = nullptr;
  void* (*creator)() = nullptr;
  int pxType = 0;  // MPxNode::Type
  std::string classification;
  bool alive = true;
  std::vector<std::weak_ptr<Node>> instances;

  bool isDag() const { return kind != Kind::Depend; }
  bool isA(const std::string& typeName) const;  // this type or one it derives from
  const std::vector<AttrPtr>& allAttributes() const;  // base types' first
  // By long or short name, compound children too; null if none.
  AttrPtr findAttribute(const std::string& name) const;
  void attributesChanged() { indexed_ = false; }  // after adding to `attributes`

 private:
  void index() const;
  mutable bool indexed_ = false;
  mutable std::vector<AttrPtr> all_;
  mutable std::map<std::string, AttrPtr> byName_;
};
using TypePtr = std::shared_ptr<NodeType>;

// ---------------------------------------------------------------------------------------
// Nodes

class Node : public HostObject, public std::enable_shared_from_this<Node> {
 public:
  explicit Node(TypePtr type);
  ~Node() override;

  MFn::Type apiType() const override { return type->apiType; }
  bool hasFn(MFn::Type t) const override;
  const char* apiTypeStr() const override;

  bool isDag() const { return type->isDag(); }
  bool isWorld() const { return type->kind == NodeType::Kind::World; }
  bool isTransform() const { return type->kind == NodeType::Kind::Transform; }
  bool isShape() const { return type->kind == NodeType::Kind::Shape; }

  // Attributes: the type's, then those added to this node; top-level ones (children
  // through AttributeDef::children).
  std::vector<AttrPtr> attributes() const;
  AttrPtr findAttribute(const std::string& name) const;  // long or short name, children too
  bool hasAttribute(const AttributeDef* a) const;
  PlugState* plug(const AttributeDef* a);
  void addDynamic(const AttrPtr& a);
  void resetPlugs();  // every value and flag back to its attribute's default
  // The start-up scene's values of a default node: what its file lines are relative to.
  void markBaseline() { baseline_ = plugs_; }
  const PlugState* baseline(const AttributeDef* a) const {
    auto it = baseline_.find(a);
    return it == baseline_.end() ? nullptr : &it->second;
  }

  // Deletes the plug-in's node object (its code may be about to go away).
  void destroyUser();
  // Makes this a node of another type (an unknown node): plugs at that type's defaults,
  // no attributes of its own.
  void becomeType(TypePtr t);

  TypePtr type;
  std::string name;
  Node* parent = nullptr;            // DAG nodes in the scene: the parent (the world at the top)
  std::vector<NodePtr> children;     // DAG children, in order
  bool inScene = false;
  bool isDefault = false;            // made by the start-up scene: never deleted or saved as new
  std::string referenceFile;         // read from this referenced file (not saved with the scene)
  MPxNode* user = nullptr;           // the plug-in's object (plug-in types), owned
  UnknownPtr unknown;                // an unknown node's type and saved values
  std::uint64_t serial = 0;          // creation order

 private:
  void initPlug(const AttrPtr& a);
  std::vector<AttrPtr> dynamic_;
  std::map<const AttributeDef*, PlugState> plugs_;
  std::map<const AttributeDef*, PlugState> baseline_;
};

// Node names: letters, digits and '_', not starting with a digit.
bool validName(const std::string& name);
// The name with every other character made '_' and a leading digit prefixed by '_' (a
// trailing '#' is kept); empty stays empty.
std::string sanitizeName(const std::string& name);
// Glob matching with '*' and '?'.
bool wildcardMatch(const std::string& pattern, const std::string& text);
bool hasWildcards(const std::string& s);

}  // namespace mqhost::scene
