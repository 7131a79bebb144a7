/*
 * Walks the parsed tree of a MEL text and runs it, with failures ending up as error results. A
 * text is parsed whole into a Unit and executed in a Frame, which carries the current line, the
 * scopes and the return value. Break, continue and return travel back as Flow values, while errors
 * and quits unwind as exceptions that run, sourceFile and runAt turn into a Result. Name lookup,
 * error locations and relative script paths read the shared frame stack, so a frame must be pushed
 * before code runs in it.
 */
#include "mel/interpreter.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>

#include "mel/interpreter_impl.h"
#include "mel/parser.h"

namespace mqhost::mel {

namespace {

// Restores a counter on every exit, including a MelError unwinding through.
struct Counter {
  explicit Counter(int& c) : c_(c) { ++c_; }
  ~Counter() { --c_; }
  Counter(const Counter&) = delete;
  Counter& operator=(const Counter&) = delete;
  int& c_;
};

// The stack holds plain pointers to frames living in C++ locals, so the push must be declared
// after its Frame: it is then destroyed first, and no dangling pointer stays behind when an error
// unwinds.
struct FramePush {
  FramePush(std::vector<Frame*>& frames, Frame& f) : frames_(frames) { frames_.push_back(&f); }
  ~FramePush() { frames_.pop_back(); }
  FramePush(const FramePush&) = delete;
  FramePush& operator=(const FramePush&) = delete;
  std::vector<Frame*>& frames_;
};

// Bound to one frame rather than to whichever is innermost, so the scope comes off the same frame
// that received it.
struct ScopePush {
  explicit ScopePush(Frame& f) : f_(f) { f_.scopes.emplace_back(); }
  ~ScopePush() { f_.scopes.pop_back(); }
  ScopePush(const ScopePush&) = delete;
  ScopePush& operator=(const ScopePush&) = delete;
  Frame& f_;
};

// Int arithmetic wraps around like the host's 32-bit ints instead of being undefined.
int wrap(long long v) { return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v))); }

// Quotes the name and puts back the dollar sign, so x is shown as "$x" in messages.
std::string varName(const std::string& name) { return "\"$" + name + "\""; }

// None counts as a number here, so a void value passes the array size and index checks.
bool isNumeric(Type t) { return t == Type::Int || t == Type::Float || t == Type::None; }

}  // namespace

std::string Location::prefix() const {
  if (line <= 0) return std::string();
  if (file.empty()) return "line " + std::to_string(line) + ": ";
  return "file: " + file + " line " + std::to_string(line) + ": ";
}

Interpreter::Impl::Impl(Interpreter& s, CommandHost& h) : self(s), host(h) {}

// ---------------------------------------------------------------------------------------
// Errors

void Interpreter::Impl::display(const std::string& message) {
  // While quiet is above zero the message is dropped, but raise still throws, so the error stops
  // the code all the same.
  if (quiet == 0) host.displayError(self.location().prefix() + message);
}

void Interpreter::Impl::raise(const std::string& message) {
  display(message);
  // The flag is set even if quiet hid the message. Handlers further out then do not show it after
  // all.
  throw MelError{message, true};
}

// Measures the C++ stack used since guard.base, which deep expressions can exhaust without a
// single proc call. The limit on callDepth is a separate one with the same message.
void Interpreter::Impl::checkStack() {
  if (guard.exhausted(MQ_MEL_STACK_HERE())) raise("Maximum recursion depth exceeded");
}

// ---------------------------------------------------------------------------------------
// Texts

Value Interpreter::Impl::execText(const std::string& text, const std::string& file) {
  // Shared because global procs defined by the text keep its Unit, and so its syntax tree, alive
  // after the run has ended.
  auto unit = std::make_shared<Unit>();
  unit->file = file;
  Frame f;
  f.unit = unit;
  // Pushed before parsing, so that a syntax error is located in this text and not in the one that
  // sourced it.
  FramePush push(frames, f);
  try {
    Parser parser(text, guard);
    unit->stmts = parser.parseProgram();
  } catch (const ParseError& e) {
    // Nothing of a text with a syntax error runs.
    f.line = e.line;
    raise(e.message);
  }
  // The text's value is that of its last top-level expression statement that has one.
  for (const StmtPtr& s : unit->stmts) exec(*s, &f.last);
  return f.last;
}

// The outermost way in for a text: whatever goes wrong inside comes back in the Result instead of
// as an exception.
Interpreter::Result Interpreter::Impl::runTop(const std::string& text, const std::string& file) {
  Counter entry(entryDepth);
  // The counter has already gone up, so 1 means the outermost entry. A nested run, started from a
  // command for instance, keeps the outer base, because its stack use adds to what is already
  // there.
  if (entryDepth == 1) guard.base = MQ_MEL_STACK_HERE();
  Result r;
  try {
    r.value = execText(text, file);
  } catch (const MelError& e) {
    // An error that went through raise was shown where it happened. Only one thrown elsewhere and
    // not yet reported is shown now, when this text's frame is already gone.
    if (!e.reported) display(e.message);
    r.ok = false;
    r.error = e.message;
    r.value = Value();
  } catch (const QuitUnwind&) {
    r.ok = false;
    // A quit leaves the error text empty, which lets a caller tell it from a real error.
    r.error.clear();
    r.value = Value();
  } catch (const std::exception& e) {
    // Reading a huge text can run out of memory before any statement runs.
    r = failedRun(e);
  }
  if (entryDepth == 1) guard.base = 0;
  return r;
}

// Shows the failure at the place of the innermost frame still on the stack, so the result depends
// on whether the caller has already unwound its own frame. Both exceptions that an oversized
// string or vector can throw count as running out of memory.
Interpreter::Result Interpreter::Impl::failedRun(const std::exception& e) {
  Result r;
  r.ok = false;
  r.error = dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e)
                ? std::string("Out of memory.")
                : std::string("Internal error: ") + e.what();
  display(r.error);
  return r;
}

namespace {

// Adds a slash only where one is needed: "a" and "a/" both give "a/x" for x, and an empty folder
// leaves the name as it is.
std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// "a/b.mel" gives "a", "/b.mel" gives "/" and "b.mel" gives an empty string, which callers take as
// no folder.
std::string dirOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Builds the full list of candidates first and takes the first one the host can read. On success
// path holds the candidate that matched, which becomes the file name of the new text.
bool Interpreter::Impl::findScript(const std::string& name, std::string& path, std::string& text) {
  if (name.empty()) return false;
  // `source foo` also finds foo.mel, as the host's source does.
  std::vector<std::string> names{name};
  // The length test comes first because the comparison starts four characters from the end. For
  // "foo" the list becomes foo, foo.mel, while "foo.mel" stays alone.
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".mel") != 0) names.push_back(name + ".mel");
  std::vector<std::string> candidates;
  // Each spelling goes through all its places before the next one starts, so a plain foo on the
  // script path wins over a foo.mel beside the running script.
  for (const std::string& n : names) {
    if (n[0] == '/') {
      // An absolute name is tried just as it stands, without the running script's folder or the
      // script path.
      candidates.push_back(n);
      continue;
    }
    // Looks for the innermost text that has a file name, skipping nameless ones, so a script can
    // source its neighbours by a relative name.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
      if (!(*it)->unit->file.empty()) {
        const std::string d = dirOf((*it)->unit->file);
        if (!d.empty()) candidates.push_back(joinPath(d, n));
        // The search ends at the first named text even if its name has no folder part. Folders of
        // scripts further out are not tried.
        break;
      }
    }
    candidates.push_back(n);
    for (const std::string& d : host.scriptPath()) candidates.push_back(joinPath(d, n));
  }
  // A folder or FIFO of that name is no script; if nothing else is found, that is the reason.
  std::string firstRefusal;
  for (const std::string& c : candidates) {
    std::string refusal;
    if (host.readScript(c, text, refusal)) {
      path = c;
      return true;
    }
    // Keeps only the first reason, which belongs to the place with the highest priority. A later
    // candidate that can be read still wins over it.
    if (firstRefusal.empty()) firstRefusal = refusal;
  }
  if (!firstRefusal.empty()) raise("source: " + firstRefusal);
  return false;
}

// The value of the sourced text is dropped, so a source statement yields void.
Value Interpreter::Impl::sourceScript(const std::string& name) {
  std::string path, text;
  if (!findScript(name, path, text)) raise("Cannot find file \"" + name + "\" for source statement.");
  execText(text, path);
  return Value();
}

// ---------------------------------------------------------------------------------------
// Variables

VarPtr* Interpreter::Impl::findSlot(const std::string& name) {
  Frame& f = frame();
  for (auto it = f.scopes.rbegin(); it != f.scopes.rend(); ++it)
    if (VarPtr* slot = it->findSlot(name)) return slot;
  // Code in a proc does not see globals by itself. It needs a `global` declaration, which binds
  // the shared variable into one of its scopes.
  if (!f.proc) {
    auto g = globals.find(name);
    if (g != globals.end()) return &g->second;
  }
  return nullptr;
}

Var* Interpreter::Impl::findVar(const std::string& name) {
  VarPtr* slot = findSlot(name);
  return slot ? slot->get() : nullptr;
}

// Returns a shared copy of the pointer, so the variable survives even if code run in the meantime
// removes it from its scope or from the globals.
VarPtr Interpreter::Impl::findShared(const std::string& name) {
  VarPtr* slot = findSlot(name);
  return slot ? *slot : nullptr;
}

Var& Interpreter::Impl::lookup(const std::string& name) {
  Var* v = findVar(name);
  if (!v) undeclared(name);
  return *v;
}

void Interpreter::Impl::undeclared(const std::string& name) {
  raise(varName(name) + " is an undeclared variable.");
}

// Does not look for an existing variable of that name, so callers must have done that. A frame
// without open scopes is the top level of a text, where the new variable becomes a global.
VarPtr Interpreter::Impl::declareHere(const std::string& name, Value v) {
  auto var = std::make_shared<Var>();
  var->v = std::move(v);
  Frame& f = frame();
  if (f.scopes.empty()) globals[name] = var;
  else f.scopes.back().vars.emplace_back(name, var);
  return var;
}

// Makes a global visible under its name in the current scope by sharing the variable, not copying
// it, so changes go both ways.
void Interpreter::Impl::bindHere(const std::string& name, const VarPtr& var) {
  Frame& f = frame();
  if (f.scopes.empty()) return;  // the top level of a text is the global scope itself
  if (VarPtr* slot = f.scopes.back().findSlot(name)) {
    // Repeating the `global` declaration of the same variable is harmless. A local of that name
    // already in this scope is a conflict.
    if (slot->get() != var.get()) raise("Invalid redeclaration of variable " + varName(name) + ".");
    return;
  }
  f.scopes.back().vars.emplace_back(name, var);
}

// Every failed conversion made through here ends in a raised error, so callers can use the result
// without a check.
Value Interpreter::Impl::converted(const Value& v, Type t) {
  Value out;
  if (!v.convertTo(t, out))
    raise(std::string("Cannot convert data of type ") + typeName(v.type()) + " to type " + typeName(t) + ".");
  return out;
}

// ---------------------------------------------------------------------------------------
// Statements

Flow Interpreter::Impl::execBlock(const std::vector<StmtPtr>& body, std::size_t from) {
  for (std::size_t i = from; i < body.size(); ++i) {
    const Flow fl = exec(*body[i]);
    if (fl != Flow::Normal) return fl;
  }
  return Flow::Normal;
}

void Interpreter::Impl::execDecl(const DeclStmt& d) {
  for (const Declarator& v : d.vars) {
    frame().line = v.line;
    const Type t = v.isArray ? arrayTypeOf(d.type) : d.type;
    // Put in a lambda so that each branch below decides if and when the initializer runs, since it
    // may call procs with side effects.
    auto initial = [&]() {
      if (t == Type::Matrix) {
        Value m = sizedMatrix(v);
        if (v.init) fitMatrix(m, v.name, converted(eval(*v.init), Type::Matrix));
        return m;
      }
      // An initializer takes precedence over a written size, which is then not even evaluated.
      if (v.init) return converted(eval(*v.init), t);
      Value out = Value::defaultOf(t);
      if (v.size) {
        const Value n = eval(*v.size);
        if (!isNumeric(n.type())) raise("An array size must be a number.");
        const int count = n.asInt();
        // The negative test must come first, as the cast would turn -1 into a huge unsigned
        // number. A count equal to kMaxArrayGrowth is still accepted.
        if (count < 0 || static_cast<std::size_t>(count) > kMaxArrayGrowth)
          raise("Array size " + std::to_string(count) + " is out of range.");
        switch (t) {
          case Type::IntArray: out.ints().resize(count); break;
          case Type::FloatArray: out.floats().resize(count); break;
          case Type::VectorArray: out.vectors().resize(count, Vec3{0.0, 0.0, 0.0}); break;
          default: out.strings().resize(count); break;
        }
      }
      return out;
    };
    if (d.global) {
      auto it = globals.find(v.name);
      if (it == globals.end()) {
        // The initializer runs only where the global comes into being.
        auto var = std::make_shared<Var>();
        var->v = initial();
        it = globals.emplace(v.name, std::move(var)).first;
      } else if (it->second->v.type() != t) {
        raise("Invalid redeclaration of variable " + varName(v.name) + " as a different type.");
      }
      bindHere(v.name, it->second);
      continue;
    }
    // Evaluated before the scope is searched, because the initializer may itself declare
    // variables. It also means the new name is not visible yet: with an outer $x of 2, `int $x =
    // $x + 1;` in a block makes an inner $x of 3.
    Value value = initial();
    Frame& f = frame();
    Var* existing = nullptr;
    // Only the current scope counts here. A variable of the same name further out is shadowed, not
    // redeclared.
    if (f.scopes.empty()) {
      auto g = globals.find(v.name);
      if (g != globals.end()) existing = g->second.get();
    } else {
      existing = f.scopes.back().find(v.name);
    }
    if (existing) {
      // Redeclaring in the same scope (a loop body, a script run twice) resets the value.
      if (existing->v.type() != t)
        raise("Invalid redeclaration of variable " + varName(v.name) + " as a different type.");
      // Written into the existing variable, so scopes and procs that share it see the new value
      // too.
      existing->v = std::move(value);
    } else {
      declareHere(v.name, std::move(value));
    }
  }
}

// exec and eval stay thin dispatchers: their frames sit on the C++ stack once per nested
// statement and expression, so the work (and its temporaries) lives in the callees.
void Interpreter::Impl::enter(const Stmt& s) {
  // The line comes first so that a stack error raised below is located at this statement.
  frame().line = s.line;
  // Asked once for each statement, and a loop body is at least an empty statement, so even `while
  // (1);` can be stopped.
  if (host.quitRequested()) throw QuitUnwind{};
  checkStack();
}

// A result pointer is passed only for the top-level statements of a text. Nested statements run
// without one, so an expression inside a block or loop does not become the text's value.
Flow Interpreter::Impl::exec(const Stmt& s, Value* result) {
  enter(s);
  try {
    if (result && s.kind == StmtKind::Expr) {
      keep(*static_cast<const ExprStmt&>(s).expr, *result);
      return Flow::Normal;
    }
    return dispatch(s);
  } catch (const std::bad_alloc&) {
    raise("Out of memory.");  // a runaway string or array: a MEL error, not a crash
  } catch (const std::length_error&) {
    raise("Out of memory.");
  }
}

// Break and continue do nothing but return their Flow. The blocks around them stop on it and pass
// it on until a loop, or for break a switch, takes it.
Flow Interpreter::Impl::dispatch(const Stmt& s) {
  switch (s.kind) {
    case StmtKind::Empty: return Flow::Normal;
    case StmtKind::Expr: discard(*static_cast<const ExprStmt&>(s).expr); return Flow::Normal;
    case StmtKind::Decl: execDecl(static_cast<const DeclStmt&>(s)); return Flow::Normal;
    case StmtKind::Block: return execBlockStmt(static_cast<const BlockStmt&>(s));
    case StmtKind::If: return execIf(static_cast<const IfStmt&>(s));
    case StmtKind::While: return execWhile(static_cast<const WhileStmt&>(s));
    case StmtKind::DoWhile: return execDoWhile(static_cast<const WhileStmt&>(s));
    case StmtKind::For: return execFor(static_cast<const ForStmt&>(s));
    case StmtKind::ForIn: return execForIn(static_cast<const ForInStmt&>(s));
    case StmtKind::Switch: return execSwitch(static_cast<const SwitchStmt&>(s));
    case StmtKind::Break: return Flow::Break;
    case StmtKind::Continue: return Flow::Continue;
    case StmtKind::Return: return execReturn(static_cast<const ReturnStmt&>(s));
    case StmtKind::Proc: execProc(static_cast<const ProcStmt&>(s)); return Flow::Normal;
  }
  return Flow::Normal;
}

void Interpreter::Impl::keep(const Expr& e, Value& result) {
  Value v = eval(e);
  // A void value leaves the earlier one in place: after `5; f();` with a void f the text's value
  // is still 5.
  if (!v.isNone()) result = std::move(v);
}

void Interpreter::Impl::discard(const Expr& e) {
  // Statements like `$i++;` and `$s += $x;` change a variable; copying its new value
  // out only to drop it is most of their cost.
  if (e.kind == ExprKind::Assign) assign(static_cast<const AssignExpr&>(e));
  else if (e.kind == ExprKind::IncDec) incDec(static_cast<const IncDecExpr&>(e), nullptr);
  else eval(e);
}

Flow Interpreter::Impl::execBlockStmt(const BlockStmt& s) {
  // Variables declared in the block vanish with this scope on each way out, whether by normal end,
  // by return or by error.
  ScopePush scope(frame());
  return execBlock(s.body);
}

// Sets the line again because the body of a loop has moved it on, and an error in the condition
// belongs to the loop's own line. Going through evalRef spares a copy when the condition is a
// plain variable.
bool Interpreter::Impl::test(const Expr& cond, int line) {
  frame().line = line;
  Value scratch;
  return evalRef(cond, scratch).truthy();
}

Flow Interpreter::Impl::execIf(const IfStmt& s) {
  if (test(*s.cond, s.line)) return exec(*s.then);
  if (s.otherwise) return exec(*s.otherwise);
  return Flow::Normal;
}

Flow Interpreter::Impl::execWhile(const WhileStmt& s) {
  while (test(*s.cond, s.line)) {
    // Continue needs no case of its own: like a normal end it falls through to the next test.
    const Flow fl = exec(*s.body);
    if (fl == Flow::Break) break;
    if (fl == Flow::Return) return fl;
  }
  return Flow::Normal;
}

Flow Interpreter::Impl::execDoWhile(const WhileStmt& s) {
  do {
    const Flow fl = exec(*s.body);
    if (fl == Flow::Break) break;
    if (fl == Flow::Return) return fl;
  } while (test(*s.cond, s.line));
  return Flow::Normal;
}

Flow Interpreter::Impl::execFor(const ForStmt& s) {
  // No scope is opened for the loop itself, so a variable first assigned here lives on after it in
  // the surrounding scope.
  for (const ExprPtr& e : s.init) eval(*e);
  for (;;) {
    // A missing condition counts as true, which leaves break, return, an error or a quit to end
    // the loop.
    if (s.cond && !test(*s.cond, s.line)) break;
    const Flow fl = exec(*s.body);
    if (fl == Flow::Break) break;
    if (fl == Flow::Return) return fl;
    frame().line = s.line;
    // Reached after continue too, so the counter still advances.
    for (const ExprPtr& e : s.step) eval(*e);
  }
  return Flow::Normal;
}

Flow Interpreter::Impl::execReturn(const ReturnStmt& s) {
  // The value waits in the frame in its own type. callProc converts it to the declared return type
  // once the body has unwound.
  frame().ret = s.value ? eval(*s.value) : Value();
  return Flow::Return;
}

// A proc exists only once its statement has run, so a call placed before it in the same text does
// not find it. Running a definition again replaces the earlier one.
void Interpreter::Impl::execProc(const ProcStmt& s) {
  const ProcDef* def = s.def.get();
  Frame& f = frame();
  // The global table outlives the text, so its entry holds the Unit that owns the definition. The
  // local table sits inside that Unit and needs only a plain pointer; a shared one would make the
  // Unit own itself.
  if (def->global) globalProcs[def->name] = ProcRef{f.unit, def};
  else f.unit->localProcs[def->name] = def;
}

Flow Interpreter::Impl::execForIn(const ForInStmt& s) {
  Frame& f = frame();
  // A copy of the array, so the loop visits the elements as they were at the start, whatever the
  // body does to the original variable.
  const Value list = eval(*s.array);
  if (!list.isArray())
    raise(std::string("for-in needs an array, not a value of type ") +
          (list.isNone() ? "void" : typeName(list.type())) + ".");
  std::unique_ptr<ScopePush> scope;
  VarPtr var;  // shared: the loop body may run anything, even a reset of the globals
  if (s.declType != Type::None) {
    // Only the form with a type gets its own scope, and its variable ends with the loop. It is
    // held by pointer because it must last beyond this branch.
    scope = std::make_unique<ScopePush>(f);
    var = declareHere(s.var, Value::defaultOf(s.declType));
  } else {
    var = findShared(s.var);
    // An undeclared variable takes the element type of the array and is still there after the
    // loop.
    if (!var) var = declareHere(s.var, Value::defaultOf(elementType(list.type())));
  }
  if (var->v.isArray()) raise(varName(s.var) + " is an array and cannot hold one element.");
  // Elements are converted to the variable's type, which does not have to be that of the array: an
  // int variable stays int over a float array.
  const Type t = var->v.type();
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    f.line = s.line;
    list.element(i).convertTo(t, var->v);
    const Flow fl = exec(*s.body);
    if (fl == Flow::Break) break;
    if (fl == Flow::Return) return fl;
  }
  return Flow::Normal;
}

namespace {

// == as MEL means it: strings by content, a string against a number numerically.
bool sameValue(const Value& a, const Value& b) {
  if (a.type() == Type::String && b.type() == Type::String) return a.asString() == b.asString();
  // Asks for both sides because one vector or matrix is enough to rule out a comparison as plain
  // numbers.
  if (a.type() == Type::Vector || b.type() == Type::Vector || a.type() == Type::Matrix || b.type() == Type::Matrix)
    return a == b;
  if (a.type() == Type::Int && b.type() == Type::Int) return a.asInt() == b.asInt();
  return a.asFloat() == b.asFloat();
}

}  // namespace

// Finds the start label by evaluating the case values in written order up to the first match, then
// runs the body from there straight through later labels until a break.
Flow Interpreter::Impl::execSwitch(const SwitchStmt& s) {
  Frame& f = frame();
  const Value subject = eval(*s.subject);
  if (subject.isArray()) raise("A switch value cannot be an array.");
  const SwitchStmt::Label* target = nullptr;
  for (const SwitchStmt::Label& l : s.labels) {
    // The default label is passed over for now. With the labels `case 1`, `default`, `case 2` and
    // a subject of 2, the last one is still found.
    if (!l.value) continue;
    f.line = l.line;
    const Value v = eval(*l.value);
    if (v.isArray()) raise("A case value cannot be an array.");
    if (sameValue(subject, v)) {
      target = &l;
      break;
    }
  }
  if (!target)
    for (const SwitchStmt::Label& l : s.labels)
      if (!l.value) target = &l;
  if (!target) return Flow::Normal;
  // One scope serves the whole body, so a variable declared under one label is visible after
  // falling through to the next. The case values were evaluated outside it.
  ScopePush scope(f);
  const Flow fl = execBlock(s.body, target->index);
  // The switch uses up only a break. A continue or return inside it belongs to the loop or proc
  // around it.
  return fl == Flow::Break ? Flow::Normal : fl;
}

// ---------------------------------------------------------------------------------------
// Expressions

Value Interpreter::Impl::eval(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Literal: return static_cast<const LiteralExpr&>(e).value;
    case ExprKind::Var: return lookup(static_cast<const VarExpr&>(e).name).v;
    default: break;
  }
  // Nested operands and calls come back through here, so the check is made at each level before
  // more stack is used.
  checkStack();
  switch (e.kind) {
    case ExprKind::ArrayLit: return evalArrayLit(static_cast<const ArrayLitExpr&>(e));
    case ExprKind::VecLit: return evalVecLit(static_cast<const VecLitExpr&>(e));
    case ExprKind::Component: return evalComponent(static_cast<const ComponentExpr&>(e));
    case ExprKind::Index: return evalIndex(static_cast<const IndexExpr&>(e));
    case ExprKind::Unary: return evalUnary(static_cast<const UnaryExpr&>(e));
    case ExprKind::Cast: return evalCast(static_cast<const CastExpr&>(e));
    case ExprKind::Binary: return evalBinary(static_cast<const BinaryExpr&>(e));
    case ExprKind::Ternary: return evalTernary(static_cast<const TernaryExpr&>(e));
    case ExprKind::Assign: return evalAssign(static_cast<const AssignExpr&>(e));
    case ExprKind::IncDec: return evalIncDec(static_cast<const IncDecExpr&>(e));
    case ExprKind::Call: return call(static_cast<const CallExpr&>(e));
    default: break;
  }
  return Value();
}

Value Interpreter::Impl::evalUnary(const UnaryExpr& u) {
  const Value v = eval(*u.operand);
  // Placed before the type checks because every type has a truth value, so `!` works on arrays and
  // strings as well.
  if (u.op == Tok::Not) return Value(v.truthy() ? 0 : 1);
  if (v.isArray() || v.type() == Type::String) illegal(u.op, v.type());
  if (u.op == Tok::Plus) return v.isNone() ? Value(0) : v;
  if (v.type() == Type::Vector || v.type() == Type::Matrix) return negated(v);
  if (v.type() == Type::Float) return Value(-v.asFloat());
  // Negated as long long, since the smallest int has no positive counterpart: -(-2147483648) is
  // 2147483648, which wraps back to -2147483648.
  return Value(wrap(-static_cast<long long>(v.asInt())));
}

Value Interpreter::Impl::evalCast(const CastExpr& c) { return converted(eval(*c.operand), c.type); }

// Avoids copying large strings and arrays. The reference points into the tree, the variable or
// scratch, so scratch must outlive it and no MEL code may run while it is in use.
const Value& Interpreter::Impl::evalRef(const Expr& e, Value& scratch) {
  if (e.kind == ExprKind::Literal) return static_cast<const LiteralExpr&>(e).value;
  if (e.kind == ExprKind::Var) return lookup(static_cast<const VarExpr&>(e).name).v;
  scratch = eval(e);
  return scratch;
}

namespace {
// Evaluating it runs no code, so a reference taken before it stays valid and unchanged.
bool inert(const Expr& e) { return e.kind == ExprKind::Literal || e.kind == ExprKind::Var; }
}  // namespace

Value Interpreter::Impl::evalBinary(const BinaryExpr& b) {
  if (b.op == Tok::AndAnd || b.op == Tok::OrOr) return Value(evalLogical(b) ? 1 : 0);
  Value ls, rs;
  // With a literal or variable on the right nothing can change the left operand in between, so
  // both can be used in place.
  if (inert(*b.rhs)) {
    const Value& l = evalRef(*b.lhs, ls);
    return binary(b.op, l, evalRef(*b.rhs, rs));
  }
  // With $i at 1, `$i + $i++` adds the saved 1 to the old value 1 and gives 2. A reference would
  // read the raised 2 and give 3.
  ls = eval(*b.lhs);  // a copy: the right side may change the variable
  return binary(b.op, ls, evalRef(*b.rhs, rs));
}

bool Interpreter::Impl::evalLogical(const BinaryExpr& b) {
  const bool l = eval(*b.lhs).truthy();
  // For `&&` a false left side settles the result, for `||` a true one. The right side is then not
  // evaluated, so its calls and assignments do not happen.
  if (b.op == Tok::AndAnd ? !l : l) return l;  // short-circuit
  return eval(*b.rhs).truthy();
}

Value Interpreter::Impl::evalTernary(const TernaryExpr& t) {
  // Only the chosen branch is evaluated, and the result keeps that branch's own type.
  return eval(*t.cond).truthy() ? eval(*t.a) : eval(*t.b);
}

void Interpreter::Impl::illegal(Tok op, Type t) {
  raise(std::string("Illegal operation ") + describe(op, "") + " on data of type " + typeName(t) + ".");
}

Value Interpreter::Impl::binary(Tok op, const Value& a, const Value& b) {
  // Vectors, vector arrays and matrices, the types after the scalar ones and their arrays.
  if (a.type() >= Type::Vector || b.type() >= Type::Vector) return vectorBinary(op, a, b);
  if (op == Tok::Caret) illegal(op, a.type() == Type::String || a.isNone() ? b.type() : a.type());
  if (a.isArray() || b.isArray()) illegal(op, a.isArray() ? a.type() : b.type());
  const bool anyString = a.type() == Type::String || b.type() == Type::String;
  // A void operand counts as an int, so int arithmetic with one stays int.
  const bool bothInt = (a.type() == Type::Int || a.isNone()) && (b.type() == Type::Int || b.isNone());
  switch (op) {
    case Tok::Eq: return Value(sameValue(a, b) ? 1 : 0);
    case Tok::Ne: return Value(sameValue(a, b) ? 0 : 1);
    case Tok::Lt:
    case Tok::Gt:
    case Tok::Le:
    case Tok::Ge: {
      // Holds -1, 0 or 1, so the three ways of comparing share one translation into the four
      // operators.
      int c;
      if (a.type() == Type::String && b.type() == Type::String) {
        const int r = a.asString().compare(b.asString());
        c = r < 0 ? -1 : r > 0 ? 1 : 0;
      } else if (bothInt) {
        c = a.asInt() < b.asInt() ? -1 : a.asInt() > b.asInt() ? 1 : 0;
      } else {
        const double x = a.asFloat(), y = b.asFloat();
        // NaN has no order, so all four comparisons are false. Without this line c would become 0
        // and `<=` and `>=` would come out true.
        if (std::isnan(x) || std::isnan(y)) return Value(0);
        c = x < y ? -1 : x > y ? 1 : 0;
      }
      switch (op) {
        case Tok::Lt: return Value(c < 0 ? 1 : 0);
        case Tok::Gt: return Value(c > 0 ? 1 : 0);
        case Tok::Le: return Value(c <= 0 ? 1 : 0);
        default: return Value(c >= 0 ? 1 : 0);
      }
    }
    case Tok::Plus:
      // One string is enough to make it a concatenation: 1 + "2" gives "12".
      if (anyString) return Value(a.asString() + b.asString());
      if (bothInt) return Value(wrap(static_cast<long long>(a.asInt()) + b.asInt()));
      return Value(a.asFloat() + b.asFloat());
    default: break;
  }
  // Plus and the comparisons have already returned, so a string that gets this far has no
  // operation left.
  if (anyString) illegal(op, Type::String);
  // Division or remainder by zero is an error for ints and floats alike: a script that
  // divides by zero has a bug, and an "inf" travelling on into a command hides it.
  if ((op == Tok::Slash || op == Tok::Percent) && (bothInt ? b.asInt() == 0 : b.asFloat() == 0.0))
    raise("Division by zero.");
  if (bothInt) {
    // The wider type keeps each intermediate result in range: a product of two ints fits, and
    // -2147483648 / -1 is 2147483648 before it wraps. The same remainder would be undefined in
    // plain int.
    const long long x = a.asInt(), y = b.asInt();
    switch (op) {
      case Tok::Minus: return Value(wrap(x - y));
      case Tok::Star: return Value(wrap(x * y));
      case Tok::Slash: return Value(wrap(x / y));  // truncates toward zero; INT_MIN / -1 wraps
      // The remainder takes the sign of the left operand, as in C++: -7 % 2 is -1.
      default: return Value(wrap(x % y));
    }
  }
  const double x = a.asFloat(), y = b.asFloat();
  switch (op) {
    case Tok::Minus: return Value(x - y);
    case Tok::Star: return Value(x * y);
    case Tok::Slash: return Value(x / y);
    // Same sign rule as for ints: -7.5 and 2 leave -1.5.
    default: return Value(std::fmod(x, y));
  }
}

// Evaluates all elements before choosing the array's type, because the last one may still change
// it. String wins over vector, vector over float and float over int, so {1, 2.5} becomes a float
// array. An empty literal becomes an int array.
Value Interpreter::Impl::evalArrayLit(const ArrayLitExpr& a) {
  std::vector<Value> items;
  items.reserve(a.elems.size());
  bool anyString = false, anyFloat = false, anyVector = false;
  for (const ExprPtr& e : a.elems) {
    items.push_back(eval(*e));
    const Value& v = items.back();
    if (v.isArray()) raise("An array cannot be an element of an array literal.");
    if (v.type() == Type::Matrix) raise("A matrix cannot be an element of an array literal.");
    anyString |= v.type() == Type::String;
    anyFloat |= v.type() == Type::Float;
    anyVector |= v.type() == Type::Vector;
  }
  if (anyVector && !anyString) {
    std::vector<Vec3> out;
    out.reserve(items.size());
    // A scalar among vectors goes through the usual conversion and raises an error if it has none.
    for (const Value& v : items) out.push_back(converted(v, Type::Vector).vec());
    return Value(std::move(out));
  }
  if (anyString) {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const Value& v : items) out.push_back(v.asString());
    return Value(std::move(out));
  }
  if (anyFloat) {
    std::vector<double> out;
    out.reserve(items.size());
    for (const Value& v : items) out.push_back(v.asFloat());
    return Value(std::move(out));
  }
  std::vector<int> out;
  out.reserve(items.size());
  for (const Value& v : items) out.push_back(v.asInt());
  return Value(std::move(out));
}

// The index comes back non-negative, so callers may cast it to an unsigned type. There is no upper
// limit here; that depends on the variable and on whether it is read or written.
int Interpreter::Impl::indexValue(const Expr& e) {
  Value scratch;
  const Value& v = evalRef(e, scratch);
  if (!isNumeric(v.type()) && v.type() != Type::String) raise("An array index must be a number.");
  const int i = v.asInt();
  if (i < 0) raise("Array index " + std::to_string(i) + " is negative.");
  return i;
}

Value Interpreter::Impl::evalIndex(const IndexExpr& e) {
  const int i = indexValue(*e.index);
  if (e.column) {
    const int c = indexValue(*e.column);
    // Looked up only after both indexes, since these may call code that changes or replaces the
    // variable.
    const Value& m = lookup(e.name).v;
    checkCell(m, e.name, i, c);
    return Value(m.cell(i, c));
  }
  const Var& var = lookup(e.name);
  if (var.v.type() == Type::Matrix) raise(varName(e.name) + " is a matrix: name an element with [row][column].");
  if (!var.v.isArray()) raise(varName(e.name) + " is not an array.");
  return var.v.element(static_cast<std::size_t>(i));
}

// Grows the array when the index lies past its end. Storing 9 at index 4 of {1, 2} gives {1, 2, 0,
// 0, 9}.
void Interpreter::Impl::storeElement(Var& var, const std::string& name, int index, const Value& v) {
  if (!var.v.isArray()) raise(varName(name) + " is not an array.");
  const std::size_t i = static_cast<std::size_t>(index);
  // The first test keeps the unsigned subtraction from going below zero. The limit is on the
  // distance from the current end, so an array can still grow far in several steps, while one
  // mistyped index cannot claim huge memory.
  if (i >= var.v.size() && i - var.v.size() >= kMaxArrayGrowth)
    raise("Array index " + std::to_string(index) + " is too far past the end of " + varName(name) + ".");
  // Converted before any resize, so a value that does not fit the element type leaves the array as
  // it was.
  const Value item = converted(v, elementType(var.v.type()));
  switch (var.v.type()) {
    case Type::IntArray:
      if (i >= var.v.ints().size()) var.v.ints().resize(i + 1);
      var.v.ints()[i] = item.asInt();
      break;
    case Type::FloatArray:
      if (i >= var.v.floats().size()) var.v.floats().resize(i + 1);
      var.v.floats()[i] = item.asFloat();
      break;
    case Type::VectorArray:
      if (i >= var.v.vectors().size()) var.v.vectors().resize(i + 1, Vec3{0.0, 0.0, 0.0});
      var.v.vectors()[i] = item.vec();
      break;
    default:
      if (i >= var.v.strings().size()) var.v.strings().resize(i + 1);
      var.v.strings()[i] = item.asString();
      break;
  }
}

namespace {

// Callers must sort out plain `=` first, as it would end up as a remainder here.
Tok baseOp(Tok assignOp) {
  switch (assignOp) {
    case Tok::PlusAssign: return Tok::Plus;
    case Tok::MinusAssign: return Tok::Minus;
    case Tok::StarAssign: return Tok::Star;
    case Tok::SlashAssign: return Tok::Slash;
    default: return Tok::Percent;
  }
}

}  // namespace

// Reads the value back from where it was stored, so the expression yields the converted value:
// assigning a float to an int variable gives an int.
Value Interpreter::Impl::evalAssign(const AssignExpr& a) {
  const Slot s = assign(a);
  if (s.column >= 0) return Value(s.var->v.cell(s.index, s.column));
  return s.index < 0 ? s.var->v : s.var->v.element(static_cast<std::size_t>(s.index));
}

// Stores and reports only the place. An index of -1 stands for the whole variable. The Slot holds
// a plain pointer, so read it before any other MEL code runs.
Interpreter::Impl::Slot Interpreter::Impl::assign(const AssignExpr& a) {
  if (a.target->kind == ExprKind::Var) return Slot{&assignVar(a), -1};
  return assignElement(a);
}

// Assignment does not change a variable's type; the new value has to convert or an error is
// raised. Equal types are moved, which saves copying long strings and arrays.
void Interpreter::Impl::store(Var& var, Value&& v) {
  if (v.type() == var.v.type()) var.v = std::move(v);
  else var.v = converted(v, var.v.type());
}

Var& Interpreter::Impl::assignVar(const AssignExpr& a) {
  const std::string& name = static_cast<const VarExpr&>(*a.target).name;
  // The right side runs before the lookup because it may declare or remove the very variable being
  // assigned.
  Value v = eval(*a.value);
  Var* var = findVar(name);
  if (a.op != Tok::Assign) {
    if (!var) undeclared(name);
    // Computed in the operands' common type and converted only when stored: with an int $i of 2,
    // `$i += 1.5` first makes 3.5, which store then turns back into an int.
    v = binary(baseOp(a.op), var->v, v);
  }
  if (!var) {
    // Assignment declares an unknown variable with the type of its value.
    if (v.isNone()) raise("Cannot declare " + varName(name) + " from a value of type void.");
    // The scope or the global table shares ownership, so the reference stays valid after the
    // temporary pointer is gone.
    return *declareHere(name, std::move(v));
  }
  if (var->v.type() == Type::Matrix) {
    // A matrix takes a new value through fitMatrix, as its declaration does, instead of being
    // replaced outright.
    fitMatrix(var->v, name, converted(v, Type::Matrix));
    return *var;
  }
  store(*var, std::move(v));
  return *var;
}

// Runs index, column and right side in that order and looks the variable up last, so nothing run
// by them can leave a stale pointer behind.
Interpreter::Impl::Slot Interpreter::Impl::assignElement(const AssignExpr& a) {
  const auto& t = static_cast<const IndexExpr&>(*a.target);
  const int i = indexValue(*t.index);
  if (t.column) {
    const int c = indexValue(*t.column);
    Value v = eval(*a.value);
    Var& var = lookup(t.name);
    // A reference straight into the matrix, taken only now because evaluating the right side could
    // have replaced the matrix.
    double& cell = matrixCell(var, t.name, i, c);
    if (a.op != Tok::Assign) v = binary(baseOp(a.op), Value(cell), v);
    cell = converted(v, Type::Float).asFloat();
    return Slot{&var, i, c};
  }
  Value v = eval(*a.value);
  Var* var = findVar(t.name);
  if (!var) {
    // Only a plain assignment of a single value can create the array: with $a unknown, `$a[2] =
    // 5;` makes the int array {0, 0, 5}. A compound operator has no old element to start from.
    if (a.op != Tok::Assign || v.isNone() || v.isArray()) undeclared(t.name);
    var = declareHere(t.name, Value::defaultOf(arrayTypeOf(v.type()))).get();
  }
  if (var->v.type() == Type::Matrix) raise(varName(t.name) + " is a matrix: name an element with [row][column].");
  if (!var->v.isArray()) raise(varName(t.name) + " is not an array.");
  if (a.op != Tok::Assign) v = binary(baseOp(a.op), var->v.element(i), v);
  storeElement(*var, t.name, i, v);
  return Slot{var, i};
}

Value Interpreter::Impl::evalIncDec(const IncDecExpr& e) {
  Value result;
  incDec(e, &result);
  return result;
}

// With a null result the value is changed in place and not copied out, which is how statements
// such as `$i++;` come here.
void Interpreter::Impl::incDec(const IncDecExpr& e, Value* result) {
  auto step = [&](const Value& old) {
    if (old.type() == Type::Float) return Value(old.asFloat() + (e.inc ? 1.0 : -1.0));
    // Stepping past the largest int wraps: 2147483647 becomes -2147483648.
    if (old.type() == Type::Int) return Value(wrap(static_cast<long long>(old.asInt()) + (e.inc ? 1 : -1)));
    illegal(e.inc ? Tok::PlusPlus : Tok::MinusMinus, old.type());
  };
  if (e.target->kind == ExprKind::Var) {
    Var& var = lookup(static_cast<const VarExpr&>(*e.target).name);
    // The postfix form has to save the old value before the step, the prefix form reads the new
    // one after it.
    if (result && !e.prefix) *result = var.v;
    var.v = step(var.v);
    if (result && e.prefix) *result = var.v;
    return;
  }
  const auto& t = static_cast<const IndexExpr&>(*e.target);
  const int i = indexValue(*t.index);
  if (t.column) {
    const int c = indexValue(*t.column);
    double& cell = matrixCell(lookup(t.name), t.name, i, c);
    // Matrix cells are doubles, so they step as floats.
    const Value old(cell);
    const Value now = step(old);
    cell = now.asFloat();
    if (result) *result = e.prefix ? now : old;
    return;
  }
  // Fetched after the index was evaluated, so for `$a[$i++]++` both changes happen and each only
  // once.
  Var& var = lookup(t.name);
  if (!var.v.isArray()) raise(varName(t.name) + " is not an array.");
  const Value old = var.v.element(i);
  const Value now = step(old);
  storeElement(var, t.name, i, now);
  if (result) *result = e.prefix ? now : old;
}

// ---------------------------------------------------------------------------------------
// Calls

ProcRef Interpreter::Impl::findProc(const std::string& name) {
  // A unit-local proc shadows a global one, but only for code of the same text.
  Frame& f = frame();
  auto l = f.unit->localProcs.find(name);
  if (l != f.unit->localProcs.end()) return ProcRef{f.unit, l->second};
  auto g = globalProcs.find(name);
  return g == globalProcs.end() ? ProcRef{} : g->second;
}

// Returns true once a script was run, whether or not it defined the name. The caller finds that
// out by looking again.
bool Interpreter::Impl::autoSource(const std::string& name) {
  // If NAME.mel calls NAME before defining it, the call fails as not found instead of sourcing the
  // same file again without end.
  if (autoSourcing.count(name)) return false;
  for (const std::string& dir : host.scriptPath()) {
    std::string text;
    const std::string path = joinPath(dir, name + ".mel");
    std::string refusal;
    if (!host.readScript(path, text, refusal)) {
      // A refusal with a reason stops the search with an error. An empty one means there is
      // nothing by that name here, so the next folder is tried.
      if (!refusal.empty()) raise(name + ": " + refusal);
      continue;
    }
    autoSourcing.insert(name);
    try {
      execText(text, path);
    } catch (...) {
      // The mark must go on failure too, or the name could not be sourced again in this
      // interpreter.
      autoSourcing.erase(name);
      throw;
    }
    autoSourcing.erase(name);
    return true;
  }
  return false;
}

// Asks the same sources as call does but runs nothing, so a name that only a script on the path
// would define still counts as not callable.
bool Interpreter::Impl::isCallable(const std::string& name) {
  return intrinsics().count(name) || findProc(name).def || libraryIntrinsics().count(name) || host.hasCommand(name);
}

Value Interpreter::Impl::call(const CallExpr& c) {
  const auto& table = intrinsics();
  auto in = table.find(c.name);
  // These come before procs, so a script cannot replace them, while the library ones further down
  // can be shadowed by a proc. Both kinds receive the call unevaluated and deal with the arguments
  // themselves.
  if (in != table.end()) return in->second(*this, c);
  // The second round happens only after autoSource has run a script. If the name is still unknown
  // then, the loop ends and the error is raised.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A copy: the proc table may change while the proc runs.
    const ProcRef ref = findProc(c.name);
    if (ref.def) return callProc(ref, c);
    const auto& library = libraryIntrinsics();
    auto lib = library.find(c.name);
    if (lib != library.end()) return lib->second(*this, c);
    if (host.hasCommand(c.name)) return runCommand(c.name, c);
    // An unknown name: the host sources NAME.mel from the script path and tries again.
    if (attempt == 0 && !autoSource(c.name)) break;
  }
  notFound(c.name);
}

void Interpreter::Impl::notFound(const std::string& name) {
  raise("Cannot find procedure \"" + name + "\".");
}

// Fills the callee's first scope while the caller's frame is still the innermost, so argument
// expressions see the caller's variables.
void Interpreter::Impl::bindArgs(Scope& params, const ProcDef& def, const CallExpr& c) {
  if (c.args.size() != def.params.size())
    raise("Wrong number of arguments on call to " + def.name + ".");
  for (std::size_t i = 0; i < def.params.size(); ++i) {
    const Param& param = def.params[i];
    const Expr& arg = *c.args[i];
    // Arrays are passed by reference: the proc's changes reach the caller's variable.
    if (isArrayType(param.type) && arg.kind == ExprKind::Var) {
      const std::string& n = static_cast<const VarExpr&>(arg).name;
      VarPtr shared = findShared(n);
      if (!shared) undeclared(n);
      // Sharing needs exactly the same array type. An int array handed to a float array parameter
      // falls through to a converted copy, and changes to that copy stay in the proc.
      if (shared->v.type() == param.type) {
        params.vars.emplace_back(param.name, std::move(shared));
        continue;
      }
    }
    auto var = std::make_shared<Var>();
    var->v = converted(eval(arg), param.type);
    params.vars.emplace_back(param.name, std::move(var));
  }
}

// Arguments are bound before the new frame is pushed, and the frame is left before the caller goes
// on. The reference must be to a ProcRef that lasts for the whole call, as it keeps the definition
// alive.
Value Interpreter::Impl::callProc(const ProcRef& p, const CallExpr& c) {
  const ProcDef& def = *p.def;
  Frame callee;
  callee.unit = p.unit;
  callee.proc = &def;
  callee.line = def.line;
  callee.scopes.emplace_back();
  bindArgs(callee.scopes.back(), def, c);  // in the caller's frame
  // Checked before the push, so the error is located at the call and not inside the proc.
  if (callDepth >= kMaxCallDepth) raise("Maximum recursion depth exceeded");
  Counter depth(callDepth);
  FramePush push(frames, callee);
  // A body that runs off its end yields the default of the declared type, so an int proc without a
  // return gives an int default. A proc without a return type drops any value it returned.
  if (exec(*def.body) != Flow::Return || def.returnType == Type::None) {
    return Value::defaultOf(def.returnType);
  }
  return returned(callee.ret, def.returnType);
}

// A bare return in a proc with a return type gives that type's default instead of a conversion
// error.
Value Interpreter::Impl::returned(const Value& v, Type t) {
  return v.isNone() ? Value::defaultOf(t) : converted(v, t);
}

Value Interpreter::Impl::runCommand(const std::string& name, const CallExpr& c) {
  std::vector<Value> args;
  args.reserve(c.args.size());
  // Outside the try block, so an error in an argument does not get the command's name put in front
  // of it.
  for (const ExprPtr& a : c.args) args.push_back(eval(*a));
  try {
    return host.runCommand(self, name, args);
  } catch (MelError& e) {
    if (!e.reported) {
      display(e.message);
      // Caught by plain reference so that the flag sticks to the exception itself. The rethrow
      // passes on the same object, and outer handlers then do not show the message again.
      e.reported = true;
    }
    throw;
  } catch (const QuitUnwind&) {
    // A quit passes through untouched instead of being reported as a failed command.
    throw;
  } catch (const std::exception& e) {
    // Running out of memory inside a command ends up here too and is reported under the command's
    // name.
    raise(name + ": " + e.what());
  }
}

// ---------------------------------------------------------------------------------------
// Public face

Interpreter::Interpreter(CommandHost& host) : d(std::make_unique<Impl>(*this, host)) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs that to delete it.
Interpreter::~Interpreter() = default;

// The name is used in messages, and if it has a folder part, relative source statements look there
// first.
Interpreter::Result Interpreter::run(const std::string& text, const std::string& name) {
  return d->runTop(text, name);
}

// Follows the same entry rules as runTop but returns no value. No frame of its own is pushed
// before the file is found, so a missing file is reported at the place of the code already
// running, if there is any.
Interpreter::Result Interpreter::sourceFile(const std::string& path) {
  Counter entry(d->entryDepth);
  if (d->entryDepth == 1) d->guard.base = MQ_MEL_STACK_HERE();
  Result r;
  try {
    d->sourceScript(path);
  } catch (const MelError& e) {
    if (!e.reported) d->display(e.message);
    r.ok = false;
    r.error = e.message;
  } catch (const QuitUnwind&) {
    r.ok = false;
  } catch (const std::exception& e) {
    r = d->failedRun(e);
  }
  if (d->entryDepth == 1) d->guard.base = 0;
  return r;
}

Interpreter::Result Interpreter::runCommandAt(const std::string& command, std::vector<Value> args,
                                              const std::string& name, int line) {
  // The arguments are captured by reference and moved out. That works because runAt calls the
  // function at most once and before it returns.
  return runAt(name, line, [&] { return d->host.runCommandWith(*this, command, std::move(args)); });
}

// Runs host code as if it stood on the given line of a named text. The pushed frame supplies that
// location and has no scopes, so the code works at global level.
Interpreter::Result Interpreter::runAt(const std::string& name, int line, const std::function<Value()>& call) {
  Counter entry(d->entryDepth);
  if (d->entryDepth == 1) d->guard.base = MQ_MEL_STACK_HERE();
  Result r;
  try {
    auto unit = std::make_shared<Unit>();
    unit->file = name;
    Frame f;
    f.unit = unit;
    f.line = line;
    FramePush push(d->frames, f);
    try {
      if (d->host.quitRequested()) throw QuitUnwind{};
      r.value = call();
    } catch (MelError& e) {
      // Handled while the frame is still pushed; one level further out the message would lose its
      // file and line.
      if (!e.reported) d->display(e.message);
      r.ok = false;
      r.error = e.message;
    } catch (const std::exception& e) {
      r = d->failedRun(e);  // shown at the line's place
    }
  } catch (const QuitUnwind&) {
    r.ok = false;
  } catch (const std::exception& e) {
    // Catches what fails while the frame itself is being set up.
    r = d->failedRun(e);
  }
  if (d->entryDepth == 1) d->guard.base = 0;
  return r;
}

void Interpreter::raise(const std::string& message) { d->raise(message); }

// Unlike display it ignores quiet, so warnings come through where errors are silenced. It does not
// throw, and the script goes on.
void Interpreter::warn(const std::string& message) {
  d->host.displayWarning(location().prefix() + message);
}

// The innermost frame decides, so inside a proc this is the text that defined the proc, not the
// one that called it.
Location Interpreter::location() const {
  if (d->frames.empty()) return Location{};
  const Frame& f = *d->frames.back();
  return Location{f.unit->file, f.line};
}

namespace {
// Lets the host write a global with or without the dollar sign; only one leading sign is taken
// off.
std::string bare(const std::string& name) {
  return !name.empty() && name[0] == '$' ? name.substr(1) : name;
}
}  // namespace

void Interpreter::setGlobal(const std::string& name, const Value& v) {
  // For a new name this inserts a null pointer, which has to be filled before anything else looks
  // the name up. The new global takes the type of the given value.
  auto& slot = d->globals[bare(name)];
  if (!slot) {
    slot = std::make_shared<Var>();
    slot->v = v;
    return;
  }
  // Keep the declared type where the value converts, so MEL's `global` redeclarations
  // of it stay valid; the host's word wins otherwise.
  if (!v.convertTo(slot->v.type(), slot->v)) slot->v = v;
}

// Copies the value, so later changes by a script do not reach it. When there is no such global,
// out is left alone.
bool Interpreter::getGlobal(const std::string& name, Value& out) const {
  auto it = d->globals.find(bare(name));
  if (it == d->globals.end()) return false;
  out = it->second->v;
  return true;
}

bool Interpreter::procExists(const std::string& name) const {
  if (d->globalProcs.count(name)) return true;
  // Local procs count only for the text that is running right now, the same view that findProc
  // has.
  return !d->frames.empty() && d->frames.back()->unit->localProcs.count(name) != 0;
}

// Only the shared tables are emptied. Local procs belong to their Unit and remain, and a scope
// that already bound a global keeps the old variable, while a new `global` declaration creates a
// fresh one.
void Interpreter::reset() {
  // Running frames keep their units and variables alive through shared pointers.
  d->globals.clear();
  d->globalProcs.clear();
}

}  // namespace mqhost::mel
