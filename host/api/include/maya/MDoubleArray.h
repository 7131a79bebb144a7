/*
 * An array of doubles that takes its storage and constructors from ValueArray and adds a
 * whole-array copy and stream printing.
 */
#pragma once

#include <maya/MArrayBase.h>
#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDoubleArray : public mqapi_detail::ValueArray<double> {
 public:
  using ValueArray::ValueArray;
  MStatus copy(const MDoubleArray& source) { v_ = source.v_; return MS::kSuccess; }
  friend std::ostream& operator<<(std::ostream& os, const MDoubleArray& a) { return mqapi_detail::printArray(os, a); }
};

OPENMAYA_NAMESPACE_CLOSE
