/*
 * Declares the API's text value, which owns its bytes in a std::string and keeps a second,
 * wide-character buffer beside it. Equality, order and length are worked out from the bytes alone,
 * and the wide buffer plays no part in them.
 */
#pragma once

#include <maya/MTypes.h>

#include <iosfwd>
#include <string>

#include <maya/MStatus.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MStringArray;

// Text held as UTF-8 (the local encoding on the platforms the stand-in runs on).
class MString {
 public:
  MString() = default;
  MString(const char* s);
  MString(const char* s, int length);
  MString(const wchar_t* s);
  MString(const wchar_t* s, int length);
  MString(const MString&) = default;
  // Being noexcept lets a std::vector move its strings instead of copying them when it grows.
  MString(MString&&) noexcept = default;
  ~MString() = default;

  MString& operator=(const MString&) = default;
  MString& operator=(MString&&) noexcept = default;
  MString& operator=(const char* s);
  MString& operator=(double v);

  MString& operator+=(const MString& s);
  MString& operator+=(const char* s);
  MString& operator+=(double v);
  MString& operator+=(int v);
  MString& operator+=(unsigned int v);
  MString& operator+=(float v);
  MString operator+(const MString& s) const;
  MString operator+(const char* s) const;
  MString operator+(double v) const;
  friend MString operator+(const char* a, const MString& b);

  bool operator==(const MString& s) const { return s_ == s.s_; }
  bool operator==(const char* s) const;
  bool operator!=(const MString& s) const { return s_ != s.s_; }
  bool operator!=(const char* s) const { return !(*this == s); }
  // Orders by byte value, so case matters: "Z" sorts before "a".
  bool operator<(const MString& s) const { return s_ < s.s_; }

  // Points into this object's own storage, so the pointer must not be used once the string is
  // changed or destroyed. asUTF8 gives the same pointer.
  const char* asChar() const { return s_.c_str(); }
  const char* asChar(int& length) const;
  const char* asUTF8() const { return s_.c_str(); }
  const char* asUTF8(int& length) const;
  const wchar_t* asWChar() const;
  const wchar_t* asWChar(int& length) const;

  // Counts bytes, not characters: an accented "é" stored as one code point takes two bytes in
  // UTF-8 and counts as 2.
  unsigned int length() const { return static_cast<unsigned int>(s_.size()); }
  unsigned int numChars() const;
  MStatus set(const char* s);
  MStatus set(const char* s, int length);
  MStatus set(double value);
  MStatus set(double value, int precision);
  MStatus setUTF8(const char* s);
  MStatus setWChar(const wchar_t* s);
  // Empties both buffers, so no wide text is left behind from the old value.
  void clear() { s_.clear(); wide_.clear(); }

  int index(char c) const;
  int rindex(char c) const;
  MStatus split(char c, MStringArray& out) const;
  MString substring(int start, int end) const;  // end inclusive
  MString substringW(int start, int end) const; // in characters, end inclusive
  MString& toLowerCase();
  MString& toUpperCase();
  bool isInt() const;
  int asInt() const;
  bool isUnsigned() const;
  unsigned int asUnsigned() const;
  bool isDouble() const;
  double asDouble() const;
  float asFloat() const;
  MString expandEnvironmentVariablesAndTilde(MStatus* ReturnStatus = nullptr) const;

  friend std::ostream& operator<<(std::ostream& os, const MString& s);

 private:
  std::string s_;
  // Mutable so that const methods can write it; asWChar is const yet returns a pointer, which
  // needs storage that outlives the call.
  mutable std::wstring wide_;
};

OPENMAYA_NAMESPACE_CLOSE
