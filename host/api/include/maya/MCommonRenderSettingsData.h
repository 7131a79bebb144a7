#pragma once

#include <maya/MTypes.h>

#include <maya/MString.h>
#include <maya/MTime.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// The scene's common render settings, as MRenderUtil::getCommonRenderSettings fills them.
class MCommonRenderSettingsData {
 public:
  MCommonRenderSettingsData();
  ~MCommonRenderSettingsData();

  bool isAnimated() const;  // more than one frame is rendered

  unsigned int width = 0;   // resolution in pixels
  unsigned int height = 0;
  float pixelAspectRatio = 1.0f;
  float deviceAspectRatio = 1.0f;
  MTime frameStart;
  MTime frameEnd;
  float frameBy = 1.0f;
  MString name;  // the output image name
};

OPENMAYA_NAMESPACE_CLOSE
