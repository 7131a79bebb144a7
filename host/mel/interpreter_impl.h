// The interpreter's private state, shared by the evaluator (interpreter.cpp) and the
// built-in procedures (intrinsics.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "mel/ast.h"
#include "mel/interpreter.h"
#include "mel/stack_guard.h"

namespace mqhost::mel {

// A variable's storage. Shared so that a proc's `global` declaration, an array passed by
// reference and the global table can all name the same variable; its type is the type of
// its value and never changes after declaration.
struct Var {
  Value v;
};
using VarPtr = std::shared_ptr<Var>;

struct Scope {
  std::vector<std::pair<std::string, VarPtr>> vars;  // few per scope: a list beats a map
  Var* find(const std::string& name) const {
    for (const auto& kv : vars)
      if (kv.first == name) return kv.second.get();
    return nullptr;
  }
  VarPtr* findSlot(const std::string& name) {
    for (auto& kv : vars)
      if (kv.first == name) return &kv.second;
    return nullptr;
  }
};

struct ProcRef {
  std::shared_ptr<Unit> unit;  // keeps the body alive while it is defined or running
  const ProcDef* def = nullptr;
};

// One running text (top level, global scope) or one proc call.
struct Frame {
  std::shared_ptr<Unit> unit;
  const ProcDef* proc = nullptr;  // null: the top level of a text, whose base scope is global
  std::vector<Scope> scopes;      // block scopes (and a proc's parameters)
  int line = 0;
  Value last;  // value of the latest expression statement (top level only)
  Value ret;
};

enum class Flow { Normal, Break, Continue, Return };

struct Interpreter::Impl {
  using Intrinsic = Value (*)(Impl&, const CallExpr&);

  Impl(Interpreter& self, CommandHost& host);

  Interpreter& self;
  CommandHost& host;
  std::unordered_map<std::string, VarPtr> globals;
  std::unordered_map<std::string, ProcRef> globalProcs;
  std::vector<Frame*> frames;
  int quiet = 0;       // inside catchQuiet: errors are not displayed
  int callDepth = 0;   // proc calls in progress
  int entryDepth = 0;  // public entries (run, sourceFile) in progress
  StackGuard guard;
  std::unordered_set<std::string> autoSourcing;  // names being auto-sourced right now

  static constexpr int kMaxCallDepth = 1000;
  // One assignment (or a sized declaration) may add at most this many elements: a typo
  // like $a[1e9] = 1 is refused rather than allowed to take the machine's memory.
  static constexpr std::size_t kMaxArrayGrowth = 1u << 20;

  // Texts
  Value execText(const std::string& text, const std::string& file);
  Interpreter::Result runTop(const std::string& text, const std::string& file);
  // The result of a run an exception other than MEL's own ended (shown as an error).
  Interpreter::Result failedRun(const std::exception& e);
  // Finds a file for `source`: absolute; else next to the file running now, the current
  // directory, then the script path. Returns false when none can be read.
  bool findScript(const std::string& name, std::string& path, std::string& text);
  Value sourceScript(const std::string& name);

  // Errors
  [[noreturn]] void raise(const std::string& message);
  void display(const std::string& message);  // error display with the current location
  void checkStack();

  // Statements
  void enter(const Stmt& s);  // the current line, then the quit and stack checks
  // result: where a top-level expression statement leaves its value (null elsewhere).
  Flow exec(const Stmt& s, Value* result = nullptr);
  Flow dispatch(const Stmt& s);
  void keep(const Expr& e, Value& result);
  Flow execBlockStmt(const BlockStmt& s);
  bool test(const Expr& cond, int line);  // a loop or if condition, reported at its line
  Flow execIf(const IfStmt& s);
  Flow execWhile(const WhileStmt& s);
  Flow execDoWhile(const WhileStmt& s);
  Flow execFor(const ForStmt& s);
  Flow execReturn(const ReturnStmt& s);
  void execProc(const ProcStmt& s);
  Flow execBlock(const std::vector<StmtPtr>& body, std::size_t from = 0);
  void execDecl(const DeclStmt& d);
  Flow execForIn(const ForInStmt& s);
  Flow execSwitch(const SwitchStmt& s);

  // Variables
  Frame& frame() { return *frames.back(); }
  VarPtr* findSlot(const std::string& name);  // innermost scope first; null when undeclared
  Var* findVar(const std::string& name);
  Var& lookup(const std::string& name);  // raises when undeclared
  [[noreturn]] void undeclared(const std::string& name);
  // Declares in the innermost scope (the global table at the top level of a text).
  VarPtr declareHere(const std::string& name, Value v);
  VarPtr findShared(const std::string& name);  // findVar, keeping the variable alive
  void bindHere(const std::string& name, const VarPtr& var);
  Value converted(const Value& v, Type t);  // raises when scalar <-> array

  // Expressions
  Value eval(const Expr& e);
  Value evalUnary(const UnaryExpr& u);
  Value evalCast(const CastExpr& c);
  Value evalBinary(const BinaryExpr& b);
  Value evalTernary(const TernaryExpr& t);
  [[noreturn]] void illegal(Tok op, Type t);
  bool evalLogical(const BinaryExpr& b);
  struct Slot {
    Var* var;
    int index;        // -1: the whole variable
    int column = -1;  // a matrix cell's column (index is its row)
  };
  Value evalAssign(const AssignExpr& a);
  Slot assign(const AssignExpr& a);
  Var& assignVar(const AssignExpr& a);
  Slot assignElement(const AssignExpr& a);
  void store(Var& var, Value&& v);  // converts to the variable's type
  Value evalIncDec(const IncDecExpr& e);
  void incDec(const IncDecExpr& e, Value* result);  // result may be null
  void discard(const Expr& e);  // an expression statement whose value nobody reads
  // The value of e, by reference for a literal or a variable (no copy), else in scratch.
  const Value& evalRef(const Expr& e, Value& scratch);
  Value evalArrayLit(const ArrayLitExpr& a);
  // Vectors and matrices (interpreter_vectors.cpp)
  Value evalVecLit(const VecLitExpr& v);
  Value evalComponent(const ComponentExpr& c);
  Value vectorBinary(Tok op, const Value& a, const Value& b);
  Value matrixBinary(Tok op, const Value& a, const Value& b);
  Value negated(const Value& v);  // unary minus of a vector or matrix
  // Raises unless m is a matrix with that cell; matrixCell also gives the cell to change.
  void checkCell(const Value& m, const std::string& name, int row, int column);
  double& matrixCell(Var& var, const std::string& name, int row, int column);
  // A matrix value put into a matrix variable of a fixed size: smaller ones are padded with
  // zeros, larger ones refused. A variable of no size yet takes the value's size.
  void fitMatrix(Value& target, const std::string& name, const Value& m);
  Value sizedMatrix(const Declarator& d);  // a declaration's zero matrix
  Value evalIndex(const IndexExpr& e);
  int indexValue(const Expr& e);
  void storeElement(Var& var, const std::string& name, int index, const Value& v);
  Value binary(Tok op, const Value& a, const Value& b);
  Value call(const CallExpr& c);
  Value callProc(const ProcRef& p, const CallExpr& c);
  void bindArgs(Scope& params, const ProcDef& def, const CallExpr& c);
  Value returned(const Value& v, Type t);  // a return value in the proc's declared type
  [[noreturn]] void notFound(const std::string& name);
  Value runCommand(const std::string& name, const CallExpr& c);
  ProcRef findProc(const std::string& name);  // def is null when there is none
  bool autoSource(const std::string& name);
  bool isCallable(const std::string& name);

  // The procedures the interpreter implements itself (print, size, eval, catch, ...).
  using IntrinsicTable = std::unordered_map<std::string, Intrinsic>;
  struct Args;      // argument helpers shared by the groups (intrinsics_args.h)
  struct Builtins;  // the language's own (intrinsics.cpp)
  struct StringBuiltins;
  struct MathBuiltins;
  struct PathBuiltins;
  // rand's streams ("default" and those scripts name), seeded alike when first used.
  std::unordered_map<std::string, std::uint64_t> randomStreams;
  static void addStringIntrinsics(IntrinsicTable& t);  // intrinsics_strings.cpp
  static void addMathIntrinsics(IntrinsicTable& t);    // intrinsics_math.cpp
  static void addPathIntrinsics(IntrinsicTable& t);    // intrinsics_paths.cpp
  static const IntrinsicTable& intrinsics();
  // The host's library procedures (strings, numbers, vectors): like host commands, a
  // script's own proc of the same name comes first.
  static const IntrinsicTable& libraryIntrinsics();
};

}  // namespace mqhost::mel
