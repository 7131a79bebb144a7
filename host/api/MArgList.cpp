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
std::size_t count(const MArgList::Data& d) { return d.items.size() + d.tail.size(); }

// Argument i: in the list, or read from the packed tail into `scratch`.
const Value* item(const std::shared_ptr<MArgList::Data>& d, unsigned int i, MStatus* st, Value& scratch) {
  if (i >= count(*d)) {
    if (st) *st = MS::kInvalidParameter;
    return nullptr;
  }
  if (st) *st = MS::kSuccess;
  if (i < d->items.size()) return &d->items[i];
  scratch = d->tail.value(i - d->items.size());
  return &scratch;
}
MString toM(const std::string& s) { return MString(s.c_str(), static_cast<int>(s.size())); }

void unpack(MArgList::Data& d) {
  if (!d.tail.empty()) d.tail.unpackInto(d.items);
}
}  // namespace

unsigned int MArgList::length(MStatus* st) const {
  if (st) *st = MS::kSuccess;
  return static_cast<unsigned int>(count(*d));
}

bool MArgList::asBool(unsigned int i, MStatus* st) const {
  Value scratch;
  const Value* v = item(d, i, st, scratch);
  if (!v) return false;
  if (v->type() == Type::String) {
    const std::string s = v->asString();
    if (s == "true" || s == "on" || s == "yes") return true;
    if (s == "false" || s == "off" || s == "no") return false;
  }
  return v->asFloat() != 0.0;
}
int MArgList::asInt(unsigned int i, MStatus* st) const {
  Value scratch;
  const Value* v = item(d, i, st, scratch);
  return v ? v->asInt() : 0;
}
double MArgList::asDouble(unsigned int i, MStatus* st) const {
  Value scratch;
  const Value* v = item(d, i, st, scratch);
  return v ? v->asFloat() : 0.0;
}
MString MArgList::asString(unsigned int i, MStatus* st) const {
  // A string argument can be a frame's whole draw data: copied once, not twice.
  std::string_view packed;
  if (i >= d->items.size() && d->tail.stringText(i - d->items.size(), packed)) {
    if (st) *st = MS::kSuccess;
    return MString(packed.data(), static_cast<int>(packed.size()));
  }
  Value scratch;
  const Value* v = item(d, i, st, scratch);
  if (!v) return MString();
  return v->type() == Type::String ? toM(v->text()) : toM(v->asString());
}
MTime MArgList::asTime(unsigned int i, MStatus* st) const {
  Value scratch;
  const Value* v = item(d, i, st, scratch);
  return v ? MTime(v->asFloat(), MTime::uiUnit()) : MTime();
}

MStringArray MArgList::asStringArray(unsigned int& i, MStatus* st) const {
  MStringArray out;
  Value scratch;
  const Value* v = item(d, i, st, scratch);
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
  Value scratch;
  const Value* v = item(d, i, st, scratch);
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
  Value scratch;
  const Value* v = item(d, i, st, scratch);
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
  for (size_t i = 0; i < count(*d); ++i) {
    Value scratch;
    const Value& v = *item(d, static_cast<unsigned int>(i), nullptr, scratch);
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
  unpack(*d);  // an added argument goes after the packed ones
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
MArgList ArgAccess::make(std::vector<mel::Value> items, PackedArgs tail) {
  MArgList a;
  a.d->items = std::move(items);
  a.d->tail = std::move(tail);
  return a;
}
// Unpacking changes how the arguments are held, not what they are, so a list shared by
// copies may be unpacked in place.
const std::vector<mel::Value>& ArgAccess::items(const MArgList& a) {
  unpack(*a.d);
  return a.d->items;
}
std::vector<mel::Value>& ArgAccess::ownItems(const MArgList& a) {
  unpack(*a.d);
  return a.d->items;
}
std::vector<mel::Value>& ArgAccess::ownHead(const MArgList& a) { return a.d->items; }
PackedArgs& ArgAccess::ownTail(const MArgList& a) { return a.d->tail; }
}  // namespace mqhost
