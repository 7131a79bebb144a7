// Argument helpers shared by the groups of procedures the interpreter implements itself.
#pragma once

#include <string>
#include <vector>

#include "mel/interpreter_impl.h"

namespace mqhost::mel {

struct Interpreter::Impl::Args {
  static void arity(Impl& in, const CallExpr& c, std::size_t lo, std::size_t hi) {
    if (c.args.size() < lo || c.args.size() > hi)
      in.raise("Wrong number of arguments on call to " + c.name + ".");
  }

  static Value scalar(Impl& in, const CallExpr& c, std::size_t i) {
    Value v = in.eval(*c.args[i]);
    if (v.isArray())
      in.raise("Argument " + std::to_string(i + 1) + " of " + c.name + " must not be an array (" +
               typeName(v.type()) + ").");
    return v;
  }
  static std::string str(Impl& in, const CallExpr& c, std::size_t i) { return scalar(in, c, i).asString(); }
  static int integer(Impl& in, const CallExpr& c, std::size_t i) { return scalar(in, c, i).asInt(); }

  // The variable an argument names, for procedures that fill or empty it.
  static Var& variableArg(Impl& in, const CallExpr& c, std::size_t i, bool declare) {
    const Expr& e = *c.args[i];
    if (e.kind != ExprKind::Var)
      in.raise("Argument " + std::to_string(i + 1) + " of " + c.name + " must be an array variable.");
    const std::string& name = static_cast<const VarExpr&>(e).name;
    if (Var* v = in.findVar(name)) return *v;
    if (!declare) in.undeclared(name);
    return *in.declareHere(name, Value(std::vector<std::string>()));
  }

  // The pieces of `s` between any of the characters of `separators`, empty pieces dropped.
  static std::vector<std::string> splitOn(const std::string& s, const std::string& separators) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && separators.find(s[i]) != std::string::npos) ++i;
      if (i >= s.size()) break;
      const std::size_t b = i;
      while (i < s.size() && separators.find(s[i]) == std::string::npos) ++i;
      parts.push_back(s.substr(b, i - b));
    }
    return parts;
  }

  static Value number(Impl& in, const CallExpr& c, std::size_t i) {
    Value v = scalar(in, c, i);
    if (v.type() == Type::Int || v.type() == Type::Float) return v;
    return Value(v.asFloat());
  }

  // A vector argument; numbers and text convert as an assignment to a vector would.
  static Vec3 vec(Impl& in, const CallExpr& c, std::size_t i) {
    const Value v = in.eval(*c.args[i]);
    Value out;
    if (!v.convertTo(Type::Vector, out))
      in.raise("Argument " + std::to_string(i + 1) + " of " + c.name + " must be a vector, not " +
               (v.isNone() ? "void" : typeName(v.type())) + ".");
    return out.vec();
  }
};

}  // namespace mqhost::mel
