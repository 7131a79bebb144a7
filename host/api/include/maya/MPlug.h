/*
 * Pairs a node handle with an attribute handle and gives typed access to the value found there.
 * Reading has two forms: getValue fills a reference and returns the status, while asInt and its
 * siblings return the value and report through an optional pointer. Writing goes through the
 * setValue overloads or setters that name their type. Compound attributes are walked with child
 * and parent, which answer further plugs.
 */
#pragma once

#include <maya/MTypes.h>

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace mqhost::scene {
struct PlugAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxData;

// One attribute of one node: its value and its per-node flags (keyable, locked, shown
// in the channel box).
class MPlug {
 public:
  MPlug();
  MPlug(const MObject& node, const MObject& attribute);
  MPlug(const MPlug&);
  MPlug& operator=(const MPlug&);
  ~MPlug();

  bool isNull(MStatus* ReturnStatus = nullptr) const;
  MObject node(MStatus* ReturnStatus = nullptr) const;
  MObject attribute(MStatus* ReturnStatus = nullptr) const;
  MString name(MStatus* ReturnStatus = nullptr) const;  // "node.attr", short attribute name
  // The six switches are all bools, so the compiler cannot catch a swapped pair; partialName(true)
  // turns on only includeNodeName.
  MString partialName(bool includeNodeName = false, bool includeNonMandatoryIndices = false,
                      bool includeInstancedIndices = false, bool useAlias = false, bool useFullAttributePath = false,
                      bool useLongNames = false, MStatus* ReturnStatus = nullptr) const;
  MString info(MStatus* ReturnStatus = nullptr) const;

  bool isCompound(MStatus* ReturnStatus = nullptr) const;
  bool isChild(MStatus* ReturnStatus = nullptr) const;
  bool isArray(MStatus* ReturnStatus = nullptr) const;
  unsigned int numChildren(MStatus* ReturnStatus = nullptr) const;
  // Indices run from 0 to numChildren() - 1.
  MPlug child(unsigned int index, MStatus* ReturnStatus = nullptr) const;
  MPlug child(MObject& attr, MStatus* ReturnStatus = nullptr) const;
  MPlug parent(MStatus* ReturnStatus = nullptr) const;

  // The variable's type must match an overload exactly, because a non-const reference does not
  // bind through a conversion: an unsigned int or a long will not compile.
  MStatus getValue(bool& value) const;
  MStatus getValue(char& value) const;
  MStatus getValue(short& value) const;
  MStatus getValue(int& value) const;
  MStatus getValue(float& value) const;
  MStatus getValue(double& value) const;
  MStatus getValue(MString& value) const;
  MStatus getValue(MObject& value) const;
  bool asBool(MStatus* ReturnStatus = nullptr) const;
  char asChar(MStatus* ReturnStatus = nullptr) const;
  short asShort(MStatus* ReturnStatus = nullptr) const;
  int asInt(MStatus* ReturnStatus = nullptr) const;
  float asFloat(MStatus* ReturnStatus = nullptr) const;
  double asDouble(MStatus* ReturnStatus = nullptr) const;
  MString asString(MStatus* ReturnStatus = nullptr) const;
  MObject asMObject(MStatus* ReturnStatus = nullptr) const;

  // Values beyond an attribute's minimum or maximum are clamped to it. A locked plug
  // refuses every value.
  MStatus setValue(bool value);
  MStatus setValue(char value);
  MStatus setValue(short value);
  // The literal 1 comes here, 1.0 goes to double and 'a' to char. An unsigned int or long is
  // ambiguous and needs a cast or a named setter such as setInt.
  MStatus setValue(int value);
  MStatus setValue(float value);
  MStatus setValue(double value);
  MStatus setValue(const MString& value);
  // Without this overload a string literal would become a bool, since the built-in pointer
  // conversion ranks above constructing an MString.
  MStatus setValue(const char* value);
  // A const or temporary MObject does not bind here; setMObject accepts both.
  MStatus setValue(MObject& value);  // plug-in data: the plug keeps a copy made with MPxData::copy
  MStatus setValue(const MPxData* data);  // the plug keeps a copy made with MPxData::copy
  MStatus setBool(bool value);
  MStatus setChar(char value);
  MStatus setShort(short value);
  MStatus setInt(int value);
  MStatus setFloat(float value);
  MStatus setDouble(double value);
  MStatus setString(const MString& value);
  MStatus setMObject(const MObject& value);
  MStatus setMPxData(const MPxData* data);  // the plug keeps a copy

  bool isKeyable(MStatus* ReturnStatus = nullptr) const;
  MStatus setKeyable(bool keyable);
  bool isLocked(MStatus* ReturnStatus = nullptr) const;
  MStatus setLocked(bool locked);
  bool isChannelBoxFlagSet(MStatus* ReturnStatus = nullptr) const;
  MStatus setChannelBox(bool channelBox);

  bool operator==(const MPlug& other) const;
  bool operator!=(const MPlug& other) const { return !(*this == other); }

 private:
  friend struct mqhost::scene::PlugAccess;
  // A plug stores no value of its own, only these two handles.
  MObject node_;
  MObject attr_;
};

OPENMAYA_NAMESPACE_CLOSE
