#include <maya/MArgParser.h>

#include <cctype>
#include <cmath>

#include "api/api_internal.h"
#include "core/session.h"

using mqhost::mel::Type;
using mqhost::mel::Value;

namespace {

const char* argTypeName(MSyntax::MArgType t) {
  switch (t) {
    case MSyntax::kBoolean: return "bool";
    case MSyntax::kLong: return "int";
    case MSyntax::kUnsigned: return "unsigned int";
    case MSyntax::kDouble: return "float";
    case MSyntax::kDistance: return "distance";
    case MSyntax::kAngle: return "angle";
    case MSyntax::kTime: return "time";
    case MSyntax::kString: return "string";
    case MSyntax::kSelectionItem: return "object name";
    default: return "value";
  }
}

bool looksLikeFlag(const Value& v) {
  if (v.type() != Type::String) return false;
  const std::string s = v.asString();
  return s.size() >= 2 && s[0] == '-' && std::isalpha(static_cast<unsigned char>(s[1]));
}

// A finite number given as a number, or as text that is wholly a number. A literal past
// the range of a double reads as infinity, which no flag can hold and no scene file can
// write back.
bool numeric(const Value& v, double& out) {
  if (v.type() == Type::Int || v.type() == Type::Float) {
    out = v.asFloat();
    return std::isfinite(out);
  }
  if (v.type() != Type::String) return false;
  bool ok = false;
  out = mqhost::mel::parseFloat(v.asString(), &ok);
  return ok && std::isfinite(out);
}

// Converts one flag or command argument to its declared type; false if it cannot be.
bool convertArg(const Value& v, MSyntax::MArgType t, Value& out) {
  if (v.isArray()) return false;
  double d = 0;
  switch (t) {
    case MSyntax::kBoolean: {
      if (v.type() == Type::String) {
        std::string s = v.asString();
        if (s == "true" || s == "on" || s == "yes") { out = Value(1); return true; }
        if (s == "false" || s == "off" || s == "no") { out = Value(0); return true; }
      }
      if (!numeric(v, d)) return false;
      out = Value(d != 0 ? 1 : 0);
      return true;
    }
    case MSyntax::kLong:
    case MSyntax::kUnsigned:
      if (!numeric(v, d) || d != std::trunc(d) || d < -2147483648.0 || d > 4294967295.0) return false;
      if (t == MSyntax::kUnsigned && d < 0) return false;
      if (t == MSyntax::kLong && d > 2147483647.0) return false;
      out = t == MSyntax::kLong ? Value(static_cast<int>(d)) : Value(d);
      return true;
    case MSyntax::kDouble:
    case MSyntax::kDistance:
    case MSyntax::kAngle:
    case MSyntax::kTime:
      if (!numeric(v, d)) return false;
      out = Value(d);
      return true;
    case MSyntax::kString:
    case MSyntax::kSelectionItem:
      out = Value(v.asString());
      return true;
    default:
      return false;
  }
}

std::string shown(const Value& v) {
  return v.isArray() ? std::string("an array") : "'" + v.asString() + "'";
}

}  // namespace

const MArgParser::Data::Use* MArgParser::Data::use(const char* flag, unsigned int index) const {
  if (!flag) return nullptr;
  unsigned int seen = 0;
  for (const Use& u : uses)
    if (u.flag->shortName == flag || u.flag->longName == flag) {
      if (seen == index) return &u;
      ++seen;
    }
  return nullptr;
}

MArgParser::MArgParser() : d(std::make_shared<Data>()) {}
MArgParser::MArgParser(const MArgParser&) = default;
MArgParser& MArgParser::operator=(const MArgParser&) = default;
MArgParser::~MArgParser() = default;

MArgParser::MArgParser(const MSyntax& syntax, const MArgList& argList, MStatus* ReturnStatus)
    : d(std::make_shared<Data>()) {
  d->syntax = syntax;
  const MSyntax::Data& sx = mqhost::SyntaxAccess::data(d->syntax);
  const std::vector<Value>& items = mqhost::ArgAccess::items(argList);

  std::string error;
  bool objectsStarted = false;
  std::vector<Value> positional;
  for (size_t i = 0; i < items.size() && error.empty(); ++i) {
    const Value& v = items[i];
    if (looksLikeFlag(v)) {
      const std::string name = v.asString();
      if (objectsStarted) {
        error = "Flags must come before objects: " + name;
        break;
      }
      if (sx.canEdit && (name == "-e" || name == "-edit")) { d->edit = true; continue; }
      if (sx.canQuery && (name == "-q" || name == "-query")) { d->query = true; continue; }
      const MSyntax::Data::Flag* f = sx.find(name);
      if (!f) {
        error = "Invalid flag: " + name;
        break;
      }
      if (!f->multiUse && d->use(f->shortName.c_str())) {
        error = "Flag " + name + " may only be used once";
        break;
      }
      Data::Use use{f, {}, static_cast<unsigned int>(i)};
      // Queried flags take no arguments unless they ask for them.
      const bool takesArgs = !d->query || f->queryWithFullArgs;
      for (size_t k = 0; takesArgs && k < f->args.size(); ++k) {
        if (i + 1 >= items.size() || looksLikeFlag(items[i + 1])) {
          error = "Missing argument for flag " + name + ": expected " + argTypeName(f->args[k]);
          break;
        }
        Value converted;
        if (!convertArg(items[i + 1], f->args[k], converted)) {
          error = "Invalid argument for flag " + name + ": " + shown(items[i + 1]) + " is not " +
                  (f->args[k] == MSyntax::kUnsigned || f->args[k] == MSyntax::kLong ? "an " : "a ") +
                  argTypeName(f->args[k]);
          break;
        }
        use.args.push_back(converted);
        ++i;
      }
      d->uses.push_back(std::move(use));
      continue;
    }
    // Declared command arguments come first; the rest are objects.
    if (!objectsStarted && positional.size() < sx.commandArgs.size()) {
      Value converted;
      if (!convertArg(v, sx.commandArgs[positional.size()], converted)) {
        error = "Invalid argument " + shown(v) + ": expected " + argTypeName(sx.commandArgs[positional.size()]);
        break;
      }
      positional.push_back(converted);
      continue;
    }
    objectsStarted = true;
    if (v.isArray()) {
      for (size_t k = 0; k < v.size(); ++k) d->objects.push_back(v.element(k).asString());
    } else {
      d->objects.push_back(v.asString());
    }
  }
  d->commandArgs = positional;

  if (error.empty()) {
    if (d->edit && d->query) {
      error = "Edit and query flags cannot be used together";
    } else if (positional.size() < sx.commandArgs.size()) {
      error = "Not enough objects or values.";
    } else if (sx.objectFormat == MSyntax::kNone || sx.objectFormat == MSyntax::kInvalidObjectFormat) {
      if (!d->objects.empty()) error = "Too many objects or values.";
    } else if (d->objects.size() < sx.minObjects && !(sx.useSelection && d->objects.empty())) {
      error = "Not enough objects or values.";
    } else if (d->objects.size() > sx.maxObjects) {
      error = "Too many objects or values.";
    }
  }

  if (!error.empty()) {
    if (mqhost::Session* s = mqhost::Session::currentOrNull())
      s->messages().error(s->mel().location().prefix() + error);
    d->uses.clear();
    d->objects.clear();
    d->commandArgs.clear();
    d->edit = d->query = false;
    if (ReturnStatus) *ReturnStatus = MS::kInvalidParameter;
    return;
  }
  if (ReturnStatus) *ReturnStatus = MS::kSuccess;
}

bool MArgParser::isFlagSet(const char* flag, MStatus* st) const {
  if (st) *st = MS::kSuccess;
  if (!flag) return false;
  // -e and -q name the modes only where the syntax has them; elsewhere they are plain flags.
  const MSyntax::Data& sx = mqhost::SyntaxAccess::data(d->syntax);
  std::string f = flag;
  if (sx.canEdit && (f == "-e" || f == "-edit")) return d->edit;
  if (sx.canQuery && (f == "-q" || f == "-query")) return d->query;
  return d->use(flag) != nullptr;
}
bool MArgParser::isEdit(MStatus* st) const {
  if (st) *st = MS::kSuccess;
  return d->edit;
}
bool MArgParser::isQuery(MStatus* st) const {
  if (st) *st = MS::kSuccess;
  return d->query;
}
unsigned int MArgParser::numberOfFlagsUsed() const {
  return static_cast<unsigned int>(d->uses.size()) + (d->edit ? 1 : 0) + (d->query ? 1 : 0);
}
unsigned int MArgParser::numberOfFlagUses(const char* flag) const {
  unsigned int n = 0;
  while (d->use(flag, n)) ++n;
  return n;
}

namespace {
const Value* flagArg(const std::shared_ptr<MArgParser::Data>& d, const char* flag, unsigned int index) {
  const MArgParser::Data::Use* u = d->use(flag);
  if (!u || index >= u->args.size()) return nullptr;
  return &u->args[index];
}
MString toM(const std::string& s) { return MString(s.c_str(), static_cast<int>(s.size())); }
}  // namespace

MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, bool& result) const {
  const Value* v = flagArg(d, flag, index);
  if (!v) return MS::kFailure;
  result = v->asFloat() != 0.0 || (v->type() == Type::String && (v->asString() == "true" || v->asString() == "on"));
  return MS::kSuccess;
}
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, int& result) const {
  const Value* v = flagArg(d, flag, index);
  if (!v) return MS::kFailure;
  double x = v->asFloat();
  if (x < -2147483648.0 || x > 2147483647.0) return MS::kFailure;
  result = static_cast<int>(x);
  return MS::kSuccess;
}
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, unsigned int& result) const {
  const Value* v = flagArg(d, flag, index);
  if (!v) return MS::kFailure;
  double x = v->asFloat();
  if (x < 0 || x > 4294967295.0) return MS::kFailure;
  result = static_cast<unsigned int>(x);
  return MS::kSuccess;
}
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, double& result) const {
  const Value* v = flagArg(d, flag, index);
  if (!v) return MS::kFailure;
  result = v->asFloat();
  return MS::kSuccess;
}
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, MString& result) const {
  const Value* v = flagArg(d, flag, index);
  if (!v) return MS::kFailure;
  result = toM(v->asString());
  return MS::kSuccess;
}
MStatus MArgParser::getFlagArgument(const char* flag, unsigned int index, MTime& result) const {
  const Value* v = flagArg(d, flag, index);
  if (!v) return MS::kFailure;
  result = MTime(v->asFloat(), MTime::uiUnit());
  return MS::kSuccess;
}

bool MArgParser::flagArgumentBool(const char* flag, unsigned int index, MStatus* st) const {
  bool r = false;
  MStatus s = getFlagArgument(flag, index, r);
  if (st) *st = s;
  return r;
}
int MArgParser::flagArgumentInt(const char* flag, unsigned int index, MStatus* st) const {
  int r = 0;
  MStatus s = getFlagArgument(flag, index, r);
  if (st) *st = s;
  return r;
}
double MArgParser::flagArgumentDouble(const char* flag, unsigned int index, MStatus* st) const {
  double r = 0;
  MStatus s = getFlagArgument(flag, index, r);
  if (st) *st = s;
  return r;
}
MString MArgParser::flagArgumentString(const char* flag, unsigned int index, MStatus* st) const {
  MString r;
  MStatus s = getFlagArgument(flag, index, r);
  if (st) *st = s;
  return r;
}
MTime MArgParser::flagArgumentMTime(const char* flag, unsigned int index, MStatus* st) const {
  MTime r;
  MStatus s = getFlagArgument(flag, index, r);
  if (st) *st = s;
  return r;
}

MStatus MArgParser::getFlagArgumentList(const char* flag, unsigned int useIndex, MArgList& result) const {
  const Data::Use* u = d->use(flag, useIndex);
  if (!u) return MS::kFailure;
  result = mqhost::ArgAccess::make(u->args);
  return MS::kSuccess;
}
MStatus MArgParser::getFlagArgumentPosition(const char* flag, unsigned int useIndex, unsigned int& position) const {
  const Data::Use* u = d->use(flag, useIndex);
  if (!u) return MS::kFailure;
  position = u->position;
  return MS::kSuccess;
}

namespace {
const Value* commandArg(const std::shared_ptr<MArgParser::Data>& d, unsigned int index) {
  return index < d->commandArgs.size() ? &d->commandArgs[index] : nullptr;
}
}  // namespace

MStatus MArgParser::getCommandArgument(unsigned int index, bool& result) const {
  const Value* v = commandArg(d, index);
  if (!v) return MS::kFailure;
  result = v->asFloat() != 0.0;
  return MS::kSuccess;
}
MStatus MArgParser::getCommandArgument(unsigned int index, int& result) const {
  const Value* v = commandArg(d, index);
  if (!v) return MS::kFailure;
  result = v->asInt();
  return MS::kSuccess;
}
MStatus MArgParser::getCommandArgument(unsigned int index, double& result) const {
  const Value* v = commandArg(d, index);
  if (!v) return MS::kFailure;
  result = v->asFloat();
  return MS::kSuccess;
}
MStatus MArgParser::getCommandArgument(unsigned int index, MString& result) const {
  const Value* v = commandArg(d, index);
  if (!v) return MS::kFailure;
  result = toM(v->asString());
  return MS::kSuccess;
}
MStatus MArgParser::getCommandArgument(unsigned int index, MTime& result) const {
  const Value* v = commandArg(d, index);
  if (!v) return MS::kFailure;
  result = MTime(v->asFloat(), MTime::uiUnit());
  return MS::kSuccess;
}

MStatus MArgParser::getObjects(MStringArray& result) const {
  result.clear();
  for (const std::string& o : d->objects) result.append(toM(o));
  return MS::kSuccess;
}

namespace mqhost {
const MArgParser::Data& ParserAccess::data(const MArgParser& p) { return *p.d; }
}  // namespace mqhost
