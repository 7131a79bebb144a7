// The host's string and string array procedures scripts call most.
#include <algorithm>
#include <unordered_set>

#include "mel/intrinsics_args.h"
#include "mel/mel_regex.h"

namespace mqhost::mel {

struct Interpreter::Impl::StringBuiltins : Args {
  static std::unique_ptr<MelRegex> regex(Impl& in, const CallExpr& c, const std::string& pattern) {
    std::string why;
    auto r = MelRegex::compile(pattern, &why);
    if (!r) in.raise(c.name + ": the regular expression \"" + pattern + "\" is not valid: " + why + ".");
    return r;
  }

  // match(expression, text): the part of text the expression matches, "" when none.
  static Value match(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    const std::string pattern = str(in, c, 0), text = str(in, c, 1);
    std::size_t at = 0, n = 0;
    if (!regex(in, c, pattern)->search(text, at, n)) return Value(std::string());
    return Value(text.substr(at, n));
  }

  // substitute(expression, text, replacement): text with its first match replaced.
  static Value substitute(Impl& in, const CallExpr& c) {
    arity(in, c, 3, 3);
    const std::string pattern = str(in, c, 0), replacement = str(in, c, 2);
    std::string text = str(in, c, 1);
    std::size_t at = 0, n = 0;
    if (regex(in, c, pattern)->search(text, at, n)) text.replace(at, n, replacement);
    return Value(std::move(text));
  }

  // gmatch(text, pattern): 1 when the shell pattern matches the whole text.
  static Value gmatch(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    return Value(globMatch(str(in, c, 0), str(in, c, 1)) ? 1 : 0);
  }

  // substituteAllString(text, find, replacement): every occurrence, left to right, plain text.
  static Value substituteAllString(Impl& in, const CallExpr& c) {
    arity(in, c, 3, 3);
    const std::string text = str(in, c, 0), find = str(in, c, 1), replacement = str(in, c, 2);
    if (find.empty()) return Value(text);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(find, from)) != std::string::npos; from = at + find.size())
      out.append(text, from, at - from).append(replacement);
    out.append(text, from, std::string::npos);
    return Value(std::move(out));
  }

  static Value arrayArg(Impl& in, const CallExpr& c, std::size_t i) {
    Value v = in.eval(*c.args[i]);
    if (!v.isArray())
      in.raise("Argument " + std::to_string(i + 1) + " of " + c.name + " must be an array, not " +
               (v.isNone() ? "void" : typeName(v.type())) + ".");
    return v;
  }

  // sort(array): a sorted copy; numbers by value, text by its bytes.
  static Value sort(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    Value v = arrayArg(in, c, 0);
    switch (v.type()) {
      case Type::IntArray: std::sort(v.ints().begin(), v.ints().end()); break;
      case Type::FloatArray: std::sort(v.floats().begin(), v.floats().end()); break;
      case Type::StringArray: std::sort(v.strings().begin(), v.strings().end()); break;
      default: in.raise("sort cannot order data of type " + std::string(typeName(v.type())) + ".");
    }
    return v;
  }

  // stringArrayRemoveDuplicates(array): the first of each, in order.
  static Value stringArrayRemoveDuplicates(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    const Value v = arrayArg(in, c, 0);
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < v.size(); ++i) {
      std::string s = v.element(i).asString();
      if (seen.insert(s).second) out.push_back(std::move(s));
    }
    return Value(std::move(out));
  }

  static Value python(Impl& in, const CallExpr&) {
    in.raise("python: this host has no Python; only MEL runs here.");
  }
};

void Interpreter::Impl::addStringIntrinsics(IntrinsicTable& t) {
  using B = StringBuiltins;
  t["match"] = &B::match;
  t["substitute"] = &B::substitute;
  t["gmatch"] = &B::gmatch;
  t["substituteAllString"] = &B::substituteAllString;
  t["sort"] = &B::sort;
  t["stringArrayRemoveDuplicates"] = &B::stringArrayRemoveDuplicates;
  t["python"] = &B::python;
}

}  // namespace mqhost::mel
