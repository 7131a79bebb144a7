#include <maya/MPxContext.h>

#include "core/session.h"
#include "core/tool_contexts.h"

namespace {
std::string str(const MString& s) { return std::string(s.asChar(), s.length()); }
MString toM(const std::string& s) { return MString(s.c_str(), static_cast<int>(s.size())); }
bool validIndex(MPxContext::ImageIndex i) { return i >= MPxContext::kImage1 && i <= MPxContext::kImage3; }
}  // namespace

mqhost::CursorAccess::Shape mqhost::CursorAccess::shape(const MCursor& c) { return static_cast<Shape>(c.d->shape); }

MPxContext::MPxContext() : d(std::make_unique<Data>()) {}
MPxContext::~MPxContext() = default;

void MPxContext::toolOnSetup(MEvent&) {}
void MPxContext::toolOffCleanup() {}

// A context written for legacy views only still works in a Viewport 2.0 view.
MStatus MPxContext::doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
  return doPress(event);
}
MStatus MPxContext::doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
  return doRelease(event);
}
MStatus MPxContext::doDrag(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
  return doDrag(event);
}

MStatus MPxContext::doPress(MEvent&) { return MS::kSuccess; }
MStatus MPxContext::doRelease(MEvent&) { return MS::kSuccess; }
MStatus MPxContext::doDrag(MEvent&) { return MS::kSuccess; }
MStatus MPxContext::doEnterRegion(MEvent&) { return MS::kSuccess; }
MStatus MPxContext::helpStateHasChanged(MEvent&) { return MS::kSuccess; }
void MPxContext::deleteAction() {}
void MPxContext::completeAction() {}
void MPxContext::abortAction() {}

void MPxContext::getClassName(MString& name) const { name = toM(d->command); }

MStatus MPxContext::setImage(const MString& image, ImageIndex index) {
  if (!validIndex(index)) return MS::kInvalidParameter;
  d->images[index] = str(image);
  return MS::kSuccess;
}

MString MPxContext::image(ImageIndex index, MStatus* st) const {
  if (!validIndex(index)) {
    if (st) *st = MS::kInvalidParameter;
    return MString();
  }
  if (st) *st = MS::kSuccess;
  return toM(d->images[index]);
}

MStatus MPxContext::setCursor(const MCursor& cursor) {
  d->cursor = cursor;
  return MS::kSuccess;
}

MStatus MPxContext::setHelpString(const MString& text) {
  d->help = str(text);
  if (mqhost::Session* s = mqhost::Session::currentOrNull()) s->tools().noteHelpChanged(*this);
  return MS::kSuccess;
}

MStatus MPxContext::setTitleString(const MString& text) {
  d->title = str(text);
  return MS::kSuccess;
}

const char* MPxContext::className() { return "MPxContext"; }
