/*
 * Specialises the shared ValueArray for 64-bit integers, inheriting its constructors and adding a
 * copy that answers kSuccess and stream output.
 */
#pragma once

#include <maya/MArrayBase.h>
#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MInt64Array : public mqapi_detail::ValueArray<MInt64> {
 public:
  using ValueArray::ValueArray;
  MStatus copy(const MInt64Array& source) { v_ = source.v_; return MS::kSuccess; }
  friend std::ostream& operator<<(std::ostream& os, const MInt64Array& a) { return mqapi_detail::printArray(os, a); }
};

OPENMAYA_NAMESPACE_CLOSE
