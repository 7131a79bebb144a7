#pragma once

#include <maya/MTypes.h>

#include <maya/M3dView.h>
#include <maya/MBoundingBox.h>
#include <maya/MColor.h>
#include <maya/MPxNode.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDagPath;

// Base of plug-in locators: DAG shapes that draw themselves in the views.
class MPxLocatorNode : public MPxNode {
 public:
  MPxLocatorNode();
  ~MPxLocatorNode() override;
  Type type() const override;

  // The legacy views call draw for every visible locator.
  virtual void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style, M3dView::DisplayStatus status);
  virtual bool isBounded() const;
  virtual MBoundingBox boundingBox() const;
  virtual bool isTransparent() const;
  virtual bool drawLast() const;
  virtual bool excludeAsLocator() const;

  // The wireframe colour for a display status: its index in the host's colour table, and
  // the colour itself.
  unsigned int color(M3dView::DisplayStatus displayStatus);
  MColor colorRGB(M3dView::DisplayStatus displayStatus);

  // The locator attributes every locator node has.
  static MObject localPosition;
  static MObject localPositionX;
  static MObject localPositionY;
  static MObject localPositionZ;
  static MObject localScale;
  static MObject localScaleX;
  static MObject localScaleY;
  static MObject localScaleZ;
};

OPENMAYA_NAMESPACE_CLOSE
