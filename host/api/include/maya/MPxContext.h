#pragma once

#include <maya/MTypes.h>

#include <memory>

#include <maya/MCursor.h>
#include <maya/MEvent.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace mqhost {
struct ContextAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {
class MUIDrawManager;
class MFrameContext;
}  // namespace MHWRender

// Base of a plug-in's interactive tool. The host calls it while it is the current tool:
// pointer events from the view under the pointer (the Viewport 2.0 overloads in a
// Viewport 2.0 view, the others in a legacy view) and the complete (Enter), delete
// (Backspace) and abort (Escape) keys.
class MPxContext {
 public:
  enum ImageIndex { kImage1 = 0, kImage2, kImage3 };

  MPxContext();
  virtual ~MPxContext();

  virtual void toolOnSetup(MEvent& event);
  virtual void toolOffCleanup();

  // Viewport 2.0. Unless overridden they hand the event to the legacy overload.
  virtual MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context);
  virtual MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context);
  virtual MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context);

  // Legacy views. Unless overridden they do nothing and succeed.
  virtual MStatus doPress(MEvent& event);
  virtual MStatus doRelease(MEvent& event);
  virtual MStatus doDrag(MEvent& event);

  virtual MStatus doEnterRegion(MEvent& event);
  virtual MStatus helpStateHasChanged(MEvent& event);
  virtual void deleteAction();
  virtual void completeAction();
  virtual void abortAction();

  // The class contextInfo -c reports. Unless overridden: the name of the context command
  // that made the context.
  virtual void getClassName(MString& name) const;

  MStatus setImage(const MString& image, ImageIndex index);
  MString image(ImageIndex index, MStatus* ReturnStatus = nullptr) const;

  static const char* className();

  struct Data;  // the host's representation, opaque to plug-ins

 protected:
  // What the views show while this is the current tool.
  MStatus setCursor(const MCursor& cursor);
  MStatus setHelpString(const MString& str);
  MStatus setTitleString(const MString& str);

 private:
  friend struct mqhost::ContextAccess;
  std::unique_ptr<Data> d;
};

OPENMAYA_NAMESPACE_CLOSE
