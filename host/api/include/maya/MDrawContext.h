#pragma once

#include <maya/MTypes.h>

#include <maya/MFrameContext.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

// The frame context of a geometry draw callback. The stand-in's views draw UI drawables
// only, so no callback is ever given one; the class exists for the callback's type.
class MDrawContext : public MFrameContext {
 public:
  static const char* className() { return "MDrawContext"; }

 protected:
  MDrawContext();
  ~MDrawContext() override;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
