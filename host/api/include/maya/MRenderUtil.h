#pragma once

#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MCommonRenderSettingsData;

class MRenderUtil {
 public:
  // Reads the scene's render resolution (the defaultResolution node) and frame range.
  static void getCommonRenderSettings(MCommonRenderSettingsData& rgData);
};

OPENMAYA_NAMESPACE_CLOSE
