/*
 * Adds whole-array copying, a linear search and printing to the shared value-array template, with
 * strings as elements.
 */
#pragma once

#include <maya/MTypes.h>

#include <maya/MArrayBase.h>
#include <maya/MString.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MStringArray : public mqapi_detail::ValueArray<MString> {
 public:
  using ValueArray::ValueArray;
  // Assigning the whole vector replaces any earlier contents, and the result is success in every
  // case.
  MStatus copy(const MStringArray& source) { v_ = source.v_; return MS::kSuccess; }
  // Index of the first element equal to s, or -1.
  int indexOf(const MString& s) const {
    for (unsigned int i = 0; i < length(); ++i)
      if (v_[i] == s) return static_cast<int>(i);
    // An empty array comes straight here.
    return -1;
  }
  friend std::ostream& operator<<(std::ostream& os, const MStringArray& a) { return mqapi_detail::printArray(os, a); }
};

OPENMAYA_NAMESPACE_CLOSE
