// The shared shape of the API's value arrays (MIntArray, MDoubleArray, ...).
#pragma once

#include <maya/MTypes.h>

#include <ostream>
#include <vector>

#include <maya/MStatus.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace mqapi_detail {

template <class T>
class ValueArray {
 public:
  ValueArray() = default;
  ValueArray(unsigned int initialSize, const T& initialValue = T()) : v_(initialSize, initialValue) {}
  ValueArray(const T src[], unsigned int count) : v_(src, src + count) {}

  unsigned int length() const { return static_cast<unsigned int>(v_.size()); }
  T& operator[](unsigned int i) { return v_[i]; }
  const T& operator[](unsigned int i) const { return v_[i]; }

  MStatus append(const T& x) { v_.push_back(x); return MS::kSuccess; }
  MStatus insert(const T& x, unsigned int index) {
    if (index > v_.size()) return MS::kFailure;
    v_.insert(v_.begin() + index, x);
    return MS::kSuccess;
  }
  MStatus remove(unsigned int index) {
    if (index >= v_.size()) return MS::kFailure;
    v_.erase(v_.begin() + index);
    return MS::kSuccess;
  }
  MStatus set(const T& x, unsigned int index) {
    if (index >= v_.size()) return MS::kFailure;
    v_[index] = x;
    return MS::kSuccess;
  }
  MStatus setLength(unsigned int n) { v_.resize(n); return MS::kSuccess; }
  MStatus clear() { v_.clear(); return MS::kSuccess; }
  MStatus get(T array[]) const {
    for (std::size_t i = 0; i < v_.size(); ++i) array[i] = v_[i];
    return MS::kSuccess;
  }

  bool operator==(const ValueArray& o) const { return v_ == o.v_; }
  bool operator!=(const ValueArray& o) const { return v_ != o.v_; }

  // Range-for support; not part of the host's documented interface, so the plug-in
  // keeps to indexed loops.
  typename std::vector<T>::const_iterator begin() const { return v_.begin(); }
  typename std::vector<T>::const_iterator end() const { return v_.end(); }

 protected:
  std::vector<T> v_;
};

template <class T>
std::ostream& printArray(std::ostream& os, const ValueArray<T>& a) {
  os << '[';
  for (unsigned int i = 0; i < a.length(); ++i) os << (i ? ", " : "") << a[i];
  return os << ']';
}

}  // namespace mqapi_detail

OPENMAYA_NAMESPACE_CLOSE
