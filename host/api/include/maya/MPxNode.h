#pragma once

#include <maya/MTypes.h>

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

namespace mqhost::scene {
struct NodeAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPlug;
class MDataBlock;

// Base of the plug-in's own node types. The host constructs an instance with the
// creator given to MFnPlugin::registerNode, then calls postConstructor.
class MPxNode {
 public:
  enum Type {
    kDependNode = 0,
    kLocatorNode,
    kDeformerNode,
    kManipContainer,
    kSurfaceShape,
    kFieldNode,
    kEmitterNode,
    kSpringNode,
    kIkSolverNode,
    kHardwareShader,
    kHwShaderNode,
    kTransformNode,
    kObjectSet,
    kFluidEmitterNode,
    kImagePlaneNode,
    kParticleAttributeMapperNode,
    kCameraSetNode,
    kConstraintNode,
    kManipulatorNode,
    kMotionPathNode,
    kClientDeviceNode,
    kThreadedDeviceNode,
    kAssembly,
    kSkinCluster,
    kGeometryFilter,
    kBlendShape,
    kLast
  };

  MPxNode();
  virtual ~MPxNode();
  MPxNode(const MPxNode&) = delete;
  MPxNode& operator=(const MPxNode&) = delete;

  // Called once the node's MObject exists (thisMObject is null inside the constructor).
  virtual void postConstructor();
  // The host evaluates no dependency graph: compute is never called for stored values.
  virtual MStatus compute(const MPlug& plug, MDataBlock& dataBlock);
  virtual Type type() const;

  MObject thisMObject() const;
  MTypeId typeId() const;
  MString typeName() const;
  MString name() const;

  // Only inside the type's initialize function (MFnPlugin::registerNode).
  static MStatus addAttribute(const MObject& attr);
  static MStatus attributeAffects(const MObject& whenChanges, const MObject& isAffected);

 private:
  friend struct mqhost::scene::NodeAccess;
  void* node_ = nullptr;  // the host's node (mqhost::scene::Node)
};

OPENMAYA_NAMESPACE_CLOSE
