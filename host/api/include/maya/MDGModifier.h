#pragma once

#include <maya/MTypes.h>

#include <memory>

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPlug;

// A list of scene changes made together by doIt and taken back together by undoIt; doIt
// after undoIt makes them again. Nodes it creates exist (with their names) from the
// moment they are asked for, but enter the scene only with doIt.
class MDGModifier {
 public:
  MDGModifier();
  virtual ~MDGModifier();
  MDGModifier(const MDGModifier&) = delete;
  MDGModifier& operator=(const MDGModifier&) = delete;

  // Dependency (non-DAG) nodes; DAG nodes are made with MDagModifier.
  MObject createNode(const MTypeId& typeId, MStatus* ReturnStatus = nullptr);
  MObject createNode(const MString& type, MStatus* ReturnStatus = nullptr);
  MStatus deleteNode(const MObject& node);
  MStatus renameNode(const MObject& node, const MString& newName);
  MStatus newPlugValueBool(const MPlug& plug, bool value);
  MStatus newPlugValueInt(const MPlug& plug, int value);
  MStatus newPlugValueFloat(const MPlug& plug, float value);
  MStatus newPlugValueDouble(const MPlug& plug, double value);
  MStatus newPlugValueString(const MPlug& plug, const MString& value);
  // MEL run by doIt. Its effects are not taken back by undoIt.
  MStatus commandToExecute(const MString& command);
  // Connections: the host evaluates no dependency graph.
  MStatus connect(const MPlug& source, const MPlug& dest);
  MStatus disconnect(const MPlug& source, const MPlug& dest);

  MStatus doIt();
  MStatus undoIt();

  struct Data;  // the host's list of operations

 protected:
  std::unique_ptr<Data> d;
};

OPENMAYA_NAMESPACE_CLOSE
