// The plug-in's node behind a scene node's name, as the host hands it out: for tests that
// link the plug-in's core library.
#pragma once

#include <string>

#include <maya/MFnDependencyNode.h>
#include <maya/MObject.h>
#include <maya/MSelectionList.h>

#include "viewport/base_node.h"

namespace mqtest {

// Null when no node has that name.
inline MObject objectNamed(const std::string& name) {
  MSelectionList list;
  MObject object;
  if (!list.add(MString(name.c_str())) || !list.getDependNode(0, object)) return MObject();
  return object;
}

// Null when no node has that name or it is not the plug-in's.
inline mq::BaseNode* baseNodeNamed(const std::string& name) {
  const MObject object = objectNamed(name);
  if (object.isNull()) return nullptr;
  return dynamic_cast<mq::BaseNode*>(MFnDependencyNode(object).userNode());
}

}  // namespace mqtest
