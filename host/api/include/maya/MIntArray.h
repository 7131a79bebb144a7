/*
 * Specialises the shared ValueArray for int elements, inheriting its constructors and adding a
 * copy that answers kSuccess and stream output.
 */
#pragma once

#include <maya/MArrayBase.h>
#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MIntArray : public mqapi_detail::ValueArray<int> {
 public:
  using ValueArray::ValueArray;
  MStatus copy(const MIntArray& source) { v_ = source.v_; return MS::kSuccess; }
  friend std::ostream& operator<<(std::ostream& os, const MIntArray& a) { return mqapi_detail::printArray(os, a); }
};

OPENMAYA_NAMESPACE_CLOSE
