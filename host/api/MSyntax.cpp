#include <maya/MSyntax.h>

#include "api/api_internal.h"

MSyntax::MSyntax() : d(std::make_shared<Data>()) {}
MSyntax::MSyntax(const MSyntax&) = default;
MSyntax& MSyntax::operator=(const MSyntax&) = default;
MSyntax::~MSyntax() = default;

// Copies share their data until one of them changes it (unless they are handles onto
// one definition).
void MSyntax::detach() {
  if (d.use_count() > 1 && !d->shared) d = std::make_shared<Data>(*d);
}

const MSyntax::Data::Flag* MSyntax::Data::find(const std::string& name) const {
  for (const Flag& f : flags)
    if (f.shortName == name || f.longName == name) return &f;
  return nullptr;
}

namespace {
bool validFlagName(const char* n) { return n && n[0] == '-' && n[1] != '\0'; }
}

MStatus MSyntax::addFlag(const char* shortName, const char* longName, MArgType a1, MArgType a2, MArgType a3,
                         MArgType a4, MArgType a5, MArgType a6) {
  if (!validFlagName(shortName) || (longName && longName[0] && !validFlagName(longName)))
    return MS::kInvalidParameter;
  std::string sn = shortName, ln = longName ? longName : "";
  if (d->find(sn) || (!ln.empty() && d->find(ln))) return MS::kFailure;
  detach();
  Data::Flag f;
  f.shortName = sn;
  f.longName = ln;
  for (MArgType a : {a1, a2, a3, a4, a5, a6}) {
    if (a == kNoArg) break;
    if (a <= kInvalidArgType || a >= kLastArgType) return MS::kInvalidParameter;
    f.args.push_back(a);
  }
  d->flags.push_back(f);
  return MS::kSuccess;
}

MStatus MSyntax::makeFlagMultiUse(const char* flagName) {
  if (!flagName || !d->find(flagName)) return MS::kFailure;
  detach();
  const_cast<Data::Flag*>(d->find(flagName))->multiUse = true;
  return MS::kSuccess;
}

MStatus MSyntax::makeFlagQueryWithFullArgs(const char* flagName, bool) {
  if (!flagName || !d->find(flagName)) return MS::kFailure;
  detach();
  const_cast<Data::Flag*>(d->find(flagName))->queryWithFullArgs = true;
  return MS::kSuccess;
}

MStatus MSyntax::addArg(MArgType arg) {
  if (arg <= kNoArg || arg >= kLastArgType) return MS::kInvalidParameter;
  detach();
  d->commandArgs.push_back(arg);
  return MS::kSuccess;
}

MStatus MSyntax::setObjectType(MObjectFormat format, unsigned int minimumObjects) {
  return setObjectType(format, minimumObjects, ~0u);
}

MStatus MSyntax::setObjectType(MObjectFormat format, unsigned int minimumObjects, unsigned int maximumObjects) {
  if (format <= kInvalidObjectFormat || format >= kLastObjectFormat || minimumObjects > maximumObjects)
    return MS::kInvalidParameter;
  detach();
  d->objectFormat = format;
  d->minObjects = minimumObjects;
  d->maxObjects = maximumObjects;
  return MS::kSuccess;
}

MStatus MSyntax::setMinObjects(unsigned int count) {
  detach();
  d->minObjects = count;
  return MS::kSuccess;
}
MStatus MSyntax::setMaxObjects(unsigned int count) {
  detach();
  d->maxObjects = count;
  return MS::kSuccess;
}
MStatus MSyntax::useSelectionAsDefault(bool useSelection) {
  detach();
  d->useSelection = useSelection;
  return MS::kSuccess;
}
void MSyntax::enableQuery(bool supportsQuery) {
  detach();
  d->canQuery = supportsQuery;
}
void MSyntax::enableEdit(bool supportsEdit) {
  detach();
  d->canEdit = supportsEdit;
}
bool MSyntax::canQuery() const { return d->canQuery; }
bool MSyntax::canEdit() const { return d->canEdit; }

namespace mqhost {
const MSyntax::Data& SyntaxAccess::data(const MSyntax& s) { return *s.d; }
}  // namespace mqhost
