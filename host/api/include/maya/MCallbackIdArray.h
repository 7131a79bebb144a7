#pragma once

#include <maya/MArrayBase.h>
#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MCallbackIdArray : public mqapi_detail::ValueArray<MCallbackId> {
 public:
  using ValueArray::ValueArray;
  MStatus copy(const MCallbackIdArray& source) { v_ = source.v_; return MS::kSuccess; }
  friend std::ostream& operator<<(std::ostream& os, const MCallbackIdArray& a) { return mqapi_detail::printArray(os, a); }
};

OPENMAYA_NAMESPACE_CLOSE
