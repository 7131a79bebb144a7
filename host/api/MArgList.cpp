#include <maya/MArgList.h>

#include "api/api_internal.h"

using mqhost::mel::Type;
using mqhost::mel::Value;

const unsigned int MArgList::kInvalidArgIndex = ~0u;

MArgList::MArgList() : d(std::make_shared<Data>()) {}
MArgList::MArgList(const MArgList&) = default;
MArgList& MArgList::operator=(const MArgList&) = default;
MArgList::~MArgList() = default;

namespace {
const Value* item(const std::shared_ptr<MArgList::Data>& d, unsigned int i, MStatus* st) {
  if (i >= d->items.size()) {
    if (st) *st = MS::kInvalidParameter;
    return nullptr;
  }
  if (st) *st = MS::kSuccess;
  return &d->items[i];
}
MString toM(const std::string& s) { return MString(s.c_str(), static_cast<int>(s.size())); }
}  // namespace

unsigned int MArgList::length(MStatus* st) const {
  if (st) *st = MS::kSuccess;
  return static_cast<unsigned int>(d->items.size());
}

bool MArgList::asBool(unsigned int i, MStatus* st) const {
  const Value* v = item(d, i, st);
  if (!v) return false;
  if (v->type() == Type::String) {
    const std::string s = v->asString();
    if (s == "true" || s == "on" || s == "yes") return true;
    if (s == "false" || s == "off" || s == "no") return false;
  }
  return v->asFloat() != 0.0;
}
int MArgList::asInt(unsigned int i, MStatus* st) const {
  const Value* v = item(d, i, st);
  return v ? v->asInt() : 0;
}
double MArgList::asDouble(unsigned int i, MStatus* st) const {
  const Value* v = item(d, i, st);
  return v ? v->asFloat() : 0.0;
}
MString MArgList::asString(unsigned int i, MStatus* st) const {
  const Value* v = item(d, i, st);
  if (!v) return MString();
  // A string argument can be a frame's whole draw data: copied once, not twice.
  return v->type() == Type::String ? toM(v->text()) : toM(v->asString());
}
MTime MArgList::asTime(unsigned int i, MStatus* st) const {
  const Value* v = item(d, i, st);
  return v ? MTime(v->asFloat(), MTime::uiUnit()) : MTime();
}

MStringArray MArgList::asStringArray(unsigned int& i, MStatus* st) const {
  MStringArray out;
  const Value* v = item(d, i, st);
  if (!v) return out;
  if (v->isArray()) {
    for (size_t k = 0; k < v->size(); ++k) out.append(toM(v->element(k).asString()));
  } else {
    out.append(toM(v->asString()));
  }
  ++i;
  return out;
}
MIntArray MArgList::asIntArray(unsigned int& i, MStatus* st) const {
  MIntArray out;
  const Value* v = item(d, i, st);
  if (!v) return out;
  if (v->isArray()) {
    for (size_t k = 0; k < v->size(); ++k) out.append(v->element(k).asInt());
  } else {
    out.append(v->asInt());
  }
  ++i;
  return out;
}
MDoubleArray MArgList::asDoubleArray(unsigned int& i, MStatus* st) const {
  MDoubleArray out;
  const Value* v = item(d, i, st);
  if (!v) return out;
  if (v->isArray()) {
    for (size_t k = 0; k < v->size(); ++k) out.append(v->element(k).asFloat());
  } else {
    out.append(v->asFloat());
  }
  ++i;
  return out;
}

unsigned int MArgList::flagIndex(const char* shortFlag, const char* longFlag) const {
  for (size_t i = 0; i < d->items.size(); ++i) {
    const Value& v = d->items[i];
    if (v.type() != Type::String) continue;
    std::string s = v.asString();
    if ((shortFlag && s == shortFlag) || (longFlag && s == longFlag)) return static_cast<unsigned int>(i);
  }
  return kInvalidArgIndex;
}

// Adding copies on write: lists handed to a command are shared with the caller. Only a
// shared list is copied, so building one an argument at a time stays linear.
namespace {
void unshare(std::shared_ptr<MArgList::Data>& d) {
  if (d.use_count() > 1) d = std::make_shared<MArgList::Data>(*d);
}
}  // namespace

MStatus MArgList::addArg(bool arg) { return addArg(arg ? 1 : 0); }
MStatus MArgList::addArg(int arg) {
  unshare(d);
  d->items.emplace_back(arg);
  return MS::kSuccess;
}
MStatus MArgList::addArg(double arg) {
  unshare(d);
  d->items.emplace_back(arg);
  return MS::kSuccess;
}
MStatus MArgList::addArg(const MString& arg) {
  unshare(d);
  d->items.emplace_back(std::string(arg.asChar(), arg.length()));
  return MS::kSuccess;
}

namespace mqhost {
MArgList ArgAccess::make(std::vector<mel::Value> items) {
  MArgList a;
  a.d->items = std::move(items);
  return a;
}
const std::vector<mel::Value>& ArgAccess::items(const MArgList& a) { return a.d->items; }
std::vector<mel::Value>& ArgAccess::ownItems(const MArgList& a) { return a.d->items; }
}  // namespace mqhost
