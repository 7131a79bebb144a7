#include <maya/MPxContextCommand.h>

#include "core/session.h"
#include "core/tool_contexts.h"

namespace {
// The result of the context command now running; with none running it goes nowhere.
MStatus set(const mqhost::mel::Value& v) {
  mqhost::Session* s = mqhost::Session::currentOrNull();
  mqhost::mel::Value* slot = s ? s->tools().currentResult() : nullptr;
  if (!slot) return MS::kFailure;
  *slot = v;
  return MS::kSuccess;
}
}  // namespace

MPxContextCommand::MPxContextCommand() = default;
MPxContextCommand::~MPxContextCommand() = default;

MStatus MPxContextCommand::doEditFlags() { return MS::kSuccess; }
MStatus MPxContextCommand::doQueryFlags() { return MS::kSuccess; }
MPxContext* MPxContextCommand::makeObj() { return nullptr; }
MStatus MPxContextCommand::appendSyntax() { return MS::kSuccess; }

MStatus MPxContextCommand::setResult(bool result) { return set(mqhost::mel::Value(result ? 1 : 0)); }
MStatus MPxContextCommand::setResult(int result) { return set(mqhost::mel::Value(result)); }
MStatus MPxContextCommand::setResult(double result) { return set(mqhost::mel::Value(result)); }
MStatus MPxContextCommand::setResult(const MString& result) {
  return set(mqhost::mel::Value(std::string(result.asChar(), result.length())));
}

const char* MPxContextCommand::className() { return "MPxContextCommand"; }

MSyntax MPxContextCommand::syntax(MStatus* st) const {
  if (st) *st = MS::kSuccess;
  return syntax_;
}

MArgParser MPxContextCommand::parser(MStatus* st) const {
  if (st) *st = MS::kSuccess;
  return parser_;
}
