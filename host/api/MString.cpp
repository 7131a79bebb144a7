#include <maya/MString.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ostream>

#include <QString>

#include <maya/MStringArray.h>

#include "mel/value.h"

// Defined where the API declares them, in its versioned namespace.
OPENMAYA_MAJOR_NAMESPACE_OPEN

MString::MString(const char* s) : s_(s ? s : "") {}
MString::MString(const char* s, int length) : s_(s && length > 0 ? std::string(s, static_cast<size_t>(length)) : std::string()) {}
MString::MString(const wchar_t* s) { setWChar(s); }
MString::MString(const wchar_t* s, int length) {
  if (s && length > 0) s_ = QString::fromWCharArray(s, length).toStdString();
}

MString& MString::operator=(const char* s) { s_ = s ? s : ""; return *this; }
MString& MString::operator=(double v) { set(v); return *this; }
MString& MString::operator+=(const MString& s) { s_ += s.s_; return *this; }
MString& MString::operator+=(const char* s) { if (s) s_ += s; return *this; }
MString& MString::operator+=(double v) { s_ += mqhost::mel::formatFloat(v); return *this; }
MString& MString::operator+=(int v) { s_ += std::to_string(v); return *this; }
MString& MString::operator+=(unsigned int v) { s_ += std::to_string(v); return *this; }
MString& MString::operator+=(float v) { s_ += mqhost::mel::formatFloat(v); return *this; }
MString MString::operator+(const MString& s) const { MString r(*this); r += s; return r; }
MString MString::operator+(const char* s) const { MString r(*this); r += s; return r; }
MString MString::operator+(double v) const { MString r(*this); r += v; return r; }
MString operator+(const char* a, const MString& b) { MString r(a); r += b; return r; }
bool MString::operator==(const char* s) const { return s_ == (s ? s : ""); }

const char* MString::asChar(int& length) const { length = static_cast<int>(s_.size()); return s_.c_str(); }
const char* MString::asUTF8(int& length) const { return asChar(length); }
const wchar_t* MString::asWChar() const {
  wide_ = QString::fromStdString(s_).toStdWString();
  return wide_.c_str();
}
const wchar_t* MString::asWChar(int& length) const {
  const wchar_t* w = asWChar();
  length = static_cast<int>(wide_.size());
  return w;
}

unsigned int MString::numChars() const {
  unsigned int n = 0;
  for (unsigned char c : s_)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

MStatus MString::set(const char* s) { s_ = s ? s : ""; return MS::kSuccess; }
MStatus MString::set(const char* s, int length) { *this = MString(s, length); return MS::kSuccess; }
MStatus MString::set(double value) { s_ = mqhost::mel::formatFloat(value); return MS::kSuccess; }
MStatus MString::set(double value, int precision) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::max(0, std::min(precision, 30)), value);
  s_ = buf;
  return MS::kSuccess;
}
MStatus MString::setUTF8(const char* s) { return set(s); }
MStatus MString::setWChar(const wchar_t* s) {
  s_ = s ? QString::fromWCharArray(s).toStdString() : std::string();
  return MS::kSuccess;
}

int MString::index(char c) const {
  auto p = s_.find(c);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}
int MString::rindex(char c) const {
  auto p = s_.rfind(c);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}
MStatus MString::split(char c, MStringArray& out) const {
  out.clear();
  std::string cur;
  for (char ch : s_) {
    if (ch == c) {
      if (!cur.empty()) out.append(MString(cur.c_str()));
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) out.append(MString(cur.c_str()));
  return MS::kSuccess;
}
MString MString::substring(int start, int end) const {
  int n = static_cast<int>(s_.size());
  start = std::max(0, start);
  end = std::min(end, n - 1);
  if (start > end) return MString();
  return MString(s_.c_str() + start, end - start + 1);
}
MString MString::substringW(int start, int end) const {
  QString q = QString::fromStdString(s_);
  start = std::max(0, start);
  end = std::min(end, static_cast<int>(q.size()) - 1);
  if (start > end) return MString();
  return MString(q.mid(start, end - start + 1).toStdString().c_str());
}
MString& MString::toLowerCase() {
  std::transform(s_.begin(), s_.end(), s_.begin(), [](unsigned char c) { return std::tolower(c); });
  return *this;
}
MString& MString::toUpperCase() {
  std::transform(s_.begin(), s_.end(), s_.begin(), [](unsigned char c) { return std::toupper(c); });
  return *this;
}

namespace {
// Whole-text numeric reads: blanks around the number are allowed, nothing else.
bool wholeLong(const std::string& s, long long& out) {
  const char* b = s.c_str();
  char* e = nullptr;
  errno = 0;
  long long v = std::strtoll(b, &e, 10);
  if (e == b || errno == ERANGE) return false;
  while (*e && std::isspace(static_cast<unsigned char>(*e))) ++e;
  if (*e) return false;
  out = v;
  return true;
}
bool wholeDouble(const std::string& s, double& out) {
  const char* b = s.c_str();
  char* e = nullptr;
  double v = std::strtod(b, &e);
  if (e == b) return false;
  while (*e && std::isspace(static_cast<unsigned char>(*e))) ++e;
  if (*e) return false;
  out = v;
  return true;
}
}  // namespace

bool MString::isInt() const {
  long long v;
  return wholeLong(s_, v) && v >= INT32_MIN && v <= INT32_MAX;
}
int MString::asInt() const {
  long long v = 0;
  return wholeLong(s_, v) && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int>(v) : 0;
}
bool MString::isUnsigned() const {
  long long v;
  return wholeLong(s_, v) && v >= 0 && v <= UINT32_MAX;
}
unsigned int MString::asUnsigned() const { return isUnsigned() ? static_cast<unsigned int>(std::strtoll(s_.c_str(), nullptr, 10)) : 0u; }
bool MString::isDouble() const { double v; return wholeDouble(s_, v); }
double MString::asDouble() const { double v = 0; return wholeDouble(s_, v) ? v : 0.0; }
float MString::asFloat() const { return static_cast<float>(asDouble()); }

MString MString::expandEnvironmentVariablesAndTilde(MStatus* ReturnStatus) const {
  std::string out;
  for (size_t i = 0; i < s_.size(); ++i) {
    char c = s_[i];
    if (c == '~' && i == 0) {
      const char* home = std::getenv("HOME");
      out += home ? home : "~";
    } else if (c == '$') {
      size_t j = i + 1;
      bool braced = j < s_.size() && s_[j] == '{';
      if (braced) ++j;
      size_t k = j;
      while (k < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[k])) || s_[k] == '_')) ++k;
      if (k == j || (braced && (k >= s_.size() || s_[k] != '}'))) { out += c; continue; }
      const char* v = std::getenv(s_.substr(j, k - j).c_str());
      if (v) out += v;
      i = braced ? k : k - 1;
    } else {
      out += c;
    }
  }
  if (ReturnStatus) *ReturnStatus = MS::kSuccess;
  return MString(out.c_str(), static_cast<int>(out.size()));
}

std::ostream& operator<<(std::ostream& os, const MString& s) { return os << s.s_; }

OPENMAYA_NAMESPACE_CLOSE
