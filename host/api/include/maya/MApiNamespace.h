// The API's versioned namespace. Every API class lives in the namespace of its API year
// and is brought to global scope (and to ::MHWRender) by the using-declarations below, so
// plug-in code names it plainly; a plug-in built against one year's headers cannot be
// linked by mistake with another year's library. A class is forward-declared by
// including its header (or this one), never with a bare "class MDagPath;" at global
// scope, which would declare a different class.
#pragma once

#define OPENMAYA_MAJOR_NAMESPACE OpenMaya20190000
#define OPENMAYA_MAJOR_NAMESPACE_OPEN \
  namespace Autodesk {                \
  namespace Maya {                    \
  namespace OpenMaya20190000 {
#define OPENMAYA_NAMESPACE_CLOSE \
  }                              \
  }                              \
  }

OPENMAYA_MAJOR_NAMESPACE_OPEN

class M3dView;
class MAnimControl;
class MArgDatabase;
class MArgList;
class MArgParser;
class MBoundingBox;
class MCallbackIdArray;
class MColor;
class MCommandResult;
class MCommonRenderSettingsData;
class MCursor;
class MDGModifier;
class MDagModifier;
class MDagPath;
class MDoubleArray;
class MEvent;
class MEventMessage;
class MFileIO;
class MFn;
class MFnAttribute;
class MFnBase;
class MFnCamera;
class MFnDagNode;
class MFnData;
class MFnDependencyNode;
class MFnNumericAttribute;
class MFnNumericData;
class MFnPlugin;
class MFnPluginData;
class MFnTypedAttribute;
class MGlobal;
class MInt64Array;
class MIntArray;
class MItDag;
class MItDependencyNodes;
class MItSelectionList;
class MMatrix;
class MMessage;
class MObject;
class MPlug;
class MPoint;
class MPxCommand;
class MPxContext;
class MPxContextCommand;
class MPxData;
class MPxLocatorNode;
class MPxNode;
class MQtUtil;
class MRenderUtil;
class MSelectionList;
class MSpace;
class MStatus;
class MString;
class MStringArray;
class MSyntax;
class MTime;
class MTypeId;
class MUserData;
class MVector;

typedef MStatus MS;
typedef void* (*MCreatorFunction)();
typedef MSyntax (*MCreateSyntaxFunction)();
typedef MStatus (*MInitializeFunction)();

namespace MHWRender {
class MBlendState;
class MDrawContext;
class MDrawRegistry;
class MFrameContext;
class MPxDrawOverride;
class MRenderer;
class MSamplerState;
class MTexture;
class MTextureDescription;
class MTextureManager;
class MTextureUpdateRegion;
class MUIDrawManager;
}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE

using Autodesk::Maya::OpenMaya20190000::M3dView;
using Autodesk::Maya::OpenMaya20190000::MAnimControl;
using Autodesk::Maya::OpenMaya20190000::MArgDatabase;
using Autodesk::Maya::OpenMaya20190000::MArgList;
using Autodesk::Maya::OpenMaya20190000::MArgParser;
using Autodesk::Maya::OpenMaya20190000::MBoundingBox;
using Autodesk::Maya::OpenMaya20190000::MCallbackIdArray;
using Autodesk::Maya::OpenMaya20190000::MColor;
using Autodesk::Maya::OpenMaya20190000::MCommandResult;
using Autodesk::Maya::OpenMaya20190000::MCommonRenderSettingsData;
using Autodesk::Maya::OpenMaya20190000::MCursor;
using Autodesk::Maya::OpenMaya20190000::MDGModifier;
using Autodesk::Maya::OpenMaya20190000::MDagModifier;
using Autodesk::Maya::OpenMaya20190000::MDagPath;
using Autodesk::Maya::OpenMaya20190000::MDoubleArray;
using Autodesk::Maya::OpenMaya20190000::MEvent;
using Autodesk::Maya::OpenMaya20190000::MEventMessage;
using Autodesk::Maya::OpenMaya20190000::MFileIO;
using Autodesk::Maya::OpenMaya20190000::MFn;
using Autodesk::Maya::OpenMaya20190000::MFnAttribute;
using Autodesk::Maya::OpenMaya20190000::MFnBase;
using Autodesk::Maya::OpenMaya20190000::MFnCamera;
using Autodesk::Maya::OpenMaya20190000::MFnDagNode;
using Autodesk::Maya::OpenMaya20190000::MFnData;
using Autodesk::Maya::OpenMaya20190000::MFnDependencyNode;
using Autodesk::Maya::OpenMaya20190000::MFnNumericAttribute;
using Autodesk::Maya::OpenMaya20190000::MFnNumericData;
using Autodesk::Maya::OpenMaya20190000::MFnPlugin;
using Autodesk::Maya::OpenMaya20190000::MFnPluginData;
using Autodesk::Maya::OpenMaya20190000::MFnTypedAttribute;
using Autodesk::Maya::OpenMaya20190000::MGlobal;
using Autodesk::Maya::OpenMaya20190000::MInt64Array;
using Autodesk::Maya::OpenMaya20190000::MIntArray;
using Autodesk::Maya::OpenMaya20190000::MItDag;
using Autodesk::Maya::OpenMaya20190000::MItDependencyNodes;
using Autodesk::Maya::OpenMaya20190000::MItSelectionList;
using Autodesk::Maya::OpenMaya20190000::MMatrix;
using Autodesk::Maya::OpenMaya20190000::MMessage;
using Autodesk::Maya::OpenMaya20190000::MObject;
using Autodesk::Maya::OpenMaya20190000::MPlug;
using Autodesk::Maya::OpenMaya20190000::MPoint;
using Autodesk::Maya::OpenMaya20190000::MPxCommand;
using Autodesk::Maya::OpenMaya20190000::MPxContext;
using Autodesk::Maya::OpenMaya20190000::MPxContextCommand;
using Autodesk::Maya::OpenMaya20190000::MPxData;
using Autodesk::Maya::OpenMaya20190000::MPxLocatorNode;
using Autodesk::Maya::OpenMaya20190000::MPxNode;
using Autodesk::Maya::OpenMaya20190000::MQtUtil;
using Autodesk::Maya::OpenMaya20190000::MRenderUtil;
using Autodesk::Maya::OpenMaya20190000::MSelectionList;
using Autodesk::Maya::OpenMaya20190000::MSpace;
using Autodesk::Maya::OpenMaya20190000::MStatus;
using Autodesk::Maya::OpenMaya20190000::MString;
using Autodesk::Maya::OpenMaya20190000::MStringArray;
using Autodesk::Maya::OpenMaya20190000::MSyntax;
using Autodesk::Maya::OpenMaya20190000::MTime;
using Autodesk::Maya::OpenMaya20190000::MTypeId;
using Autodesk::Maya::OpenMaya20190000::MUserData;
using Autodesk::Maya::OpenMaya20190000::MVector;
using Autodesk::Maya::OpenMaya20190000::MS;
using Autodesk::Maya::OpenMaya20190000::MCreatorFunction;
using Autodesk::Maya::OpenMaya20190000::MCreateSyntaxFunction;
using Autodesk::Maya::OpenMaya20190000::MInitializeFunction;

namespace MHWRender {
using Autodesk::Maya::OpenMaya20190000::MHWRender::MBlendState;
using Autodesk::Maya::OpenMaya20190000::MHWRender::MDrawContext;
using Autodesk::Maya::OpenMaya20190000::MHWRender::MDrawRegistry;
using Autodesk::Maya::OpenMaya20190000::MHWRender::MFrameContext;
using Autodesk::Maya::OpenMaya20190000::MHWRender::MPxDrawOverride;
using Autodesk::Maya::OpenMaya20190000::MHWRender::MRenderer;
using Autodesk::Maya::OpenMaya20190000::MHWRender::MSamplerState;
using Autodesk::Maya::OpenMaya20190000::MHWRender::MTexture;
using Autodesk::Maya::OpenMaya20190000::MHWRender::MTextureDescription;
using Autodesk::Maya::OpenMaya20190000::MHWRender::MTextureManager;
using Autodesk::Maya::OpenMaya20190000::MHWRender::MTextureUpdateRegion;
using Autodesk::Maya::OpenMaya20190000::MHWRender::MUIDrawManager;
}  // namespace MHWRender
