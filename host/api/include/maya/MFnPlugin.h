#pragma once

#include <maya/MFnBase.h>
#include <maya/MObject.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>
#include <maya/MTypeId.h>
#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

typedef void* (*MCreatorFunction)();
typedef MSyntax (*MCreateSyntaxFunction)();
typedef MStatus (*MInitializeFunction)();

// Registers what a plug-in offers. Constructed on the plug-in object that the host hands
// to initializePlugin/uninitializePlugin.
class MFnPlugin : public MFnBase {
 public:
  MFnPlugin();
  MFnPlugin(MObject& object, const char* vendor = "Unknown", const char* version = "Unknown",
            const char* requiredApiVersion = "Any", MStatus* ReturnStatus = nullptr);
  ~MFnPlugin() override;
  MFn::Type type() const override { return MFn::kPlugin; }

  MString vendor(MStatus* ReturnStatus = nullptr) const;
  MString version(MStatus* ReturnStatus = nullptr) const;
  MString apiVersion(MStatus* ReturnStatus = nullptr) const;
  MString name(MStatus* ReturnStatus = nullptr) const;
  MString loadPath(MStatus* ReturnStatus = nullptr) const;
  MStatus setName(const MString& newName, bool allowRename = true);
  MStatus setVersion(const MString& newVersion);

  MStatus registerCommand(const MString& commandName, MCreatorFunction creatorFunction,
                          MCreateSyntaxFunction createSyntaxFunction = nullptr);
  MStatus deregisterCommand(const MString& commandName);

  // A context command makes the plug-in's tool contexts (MPxContextCommand). This host
  // has no tool commands (MPxToolCommand): registering one answers kNotImplemented.
  MStatus registerContextCommand(const MString& commandName, MCreatorFunction creatorFunction);
  MStatus registerContextCommand(const MString& commandName, MCreatorFunction creatorFunction,
                                 const MString& toolCmdName, MCreatorFunction toolCmdCreator,
                                 MCreateSyntaxFunction toolCmdSyntax = nullptr);
  // Deletes the contexts the command made (the tool goes back to the host's default if
  // one of them was current).
  MStatus deregisterContextCommand(const MString& commandName);
  MStatus deregisterContextCommand(const MString& commandName, const MString& toolCmdName);

  // Node and data types, registered by name and id. Dependency nodes and locators are the
  // node kinds this host makes; deregistering a type deletes its nodes (or values).
  MStatus registerNode(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                       MInitializeFunction initFunction, MPxNode::Type type = MPxNode::kDependNode,
                       const MString* classification = nullptr);
  MStatus deregisterNode(const MTypeId& typeId);
  MStatus registerData(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                       MPxData::Type type = MPxData::kData);
  MStatus deregisterData(const MTypeId& typeId);
};

// Every plug-in library carries the API version it was built against. Define
// MNoVersionString before including this header in all but one source file.
#ifndef MNoVersionString
PLUGIN_EXPORT const char MApiVersion[] = "20190300";
#endif

OPENMAYA_NAMESPACE_CLOSE
