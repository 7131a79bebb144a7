#include <maya/MCommandResult.h>

#include "api/api_internal.h"

using MelType = mqhost::mel::Type;
using mqhost::mel::Value;

MCommandResult::MCommandResult(MStatus* st) : d(std::make_unique<Data>()) {
  if (st) *st = MS::kSuccess;
}
MCommandResult::MCommandResult(const MCommandResult& o) : d(std::make_unique<Data>(*o.d)) {}
MCommandResult& MCommandResult::operator=(const MCommandResult& o) {
  *d = *o.d;
  return *this;
}
MCommandResult::~MCommandResult() = default;

MCommandResult::Type MCommandResult::resultType(MStatus* st) const {
  if (st) *st = MS::kSuccess;
  switch (d->value.type()) {
    case MelType::Int: return kInt;
    case MelType::Float: return kDouble;
    case MelType::String: return kString;
    case MelType::IntArray: return kIntArray;
    case MelType::FloatArray: return kDoubleArray;
    case MelType::StringArray: return kStringArray;
    case MelType::Vector: return kVector;
    case MelType::VectorArray: return kVectorArray;
    case MelType::Matrix: return kMatrix;
    case MelType::None: break;
  }
  return kInvalid;
}

namespace {
MString toM(const std::string& s) { return MString(s.c_str(), static_cast<int>(s.size())); }
}

MStatus MCommandResult::getResult(int& out) const {
  if (d->value.type() != MelType::Int) return MS::kInvalidParameter;
  out = d->value.asInt();
  return MS::kSuccess;
}
MStatus MCommandResult::getResult(MInt64& out) const {
  if (d->value.type() != MelType::Int) return MS::kInvalidParameter;
  out = d->value.asInt();
  return MS::kSuccess;
}
MStatus MCommandResult::getResult(double& out) const {
  if (d->value.type() != MelType::Float) return MS::kInvalidParameter;
  out = d->value.asFloat();
  return MS::kSuccess;
}
MStatus MCommandResult::getResult(MString& out) const {
  if (d->value.type() != MelType::String) return MS::kInvalidParameter;
  out = toM(d->value.asString());
  return MS::kSuccess;
}
MStatus MCommandResult::getResult(MIntArray& out) const {
  if (d->value.type() != MelType::IntArray) return MS::kInvalidParameter;
  out.clear();
  for (int v : d->value.ints()) out.append(v);
  return MS::kSuccess;
}
MStatus MCommandResult::getResult(MInt64Array& out) const {
  if (d->value.type() != MelType::IntArray) return MS::kInvalidParameter;
  out.clear();
  for (int v : d->value.ints()) out.append(v);
  return MS::kSuccess;
}
MStatus MCommandResult::getResult(MDoubleArray& out) const {
  if (d->value.type() != MelType::FloatArray) return MS::kInvalidParameter;
  out.clear();
  for (double v : d->value.floats()) out.append(v);
  return MS::kSuccess;
}
MStatus MCommandResult::getResult(MStringArray& out) const {
  if (d->value.type() != MelType::StringArray) return MS::kInvalidParameter;
  out.clear();
  for (const std::string& v : d->value.strings()) out.append(toM(v));
  return MS::kSuccess;
}
MString MCommandResult::stringResult(MStatus* st) const {
  MString s;
  MStatus r = getResult(s);
  if (st) *st = r;
  return s;
}

namespace mqhost {
void ResultAccess::set(MCommandResult& r, const mel::Value& v) { r.d->value = v; }
const mel::Value& ResultAccess::get(const MCommandResult& r) { return r.d->value; }
}  // namespace mqhost
