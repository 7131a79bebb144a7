// Procedures the interpreter implements itself. They take either call syntax
// (`size($a)`, `print "x"`) and come before procs and host commands of the same name.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

#include "mel/intrinsics_args.h"

namespace mqhost::mel {

struct Interpreter::Impl::Builtins : Args {
  struct QuietScope {
    explicit QuietScope(int& q) : q_(q) { ++q_; }
    ~QuietScope() { --q_; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;
    int& q_;
  };

  static Value print(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    const Value v = in.eval(*c.args[0]);
    if (!v.isArray()) {
      in.host.print(v.asString());
      return Value();
    }
    std::string text;
    for (std::size_t i = 0; i < v.size(); ++i) text += v.element(i).asString() + "\n";
    in.host.print(text);
    return Value();
  }

  // Strings are UTF-8; size and substring count characters, not bytes.
  static std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
  }
  static std::size_t byteOffset(const std::string& s, std::size_t chars) {
    std::size_t i = 0;
    for (; i < s.size() && chars > 0; --chars) {
      ++i;
      while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
  }

  static Value size(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    // By reference: `$a[size($a)] = x` in a loop must not copy the array each time.
    Value scratch;
    const Value& v = in.evalRef(*c.args[0], scratch);
    if (v.type() == Type::Vector || v.type() == Type::Matrix)
      in.raise(std::string("size needs an array or a string, not data of type ") + typeName(v.type()) + ".");
    return Value(static_cast<int>(v.isArray() ? v.size() : characters(v.asString())));
  }

  static Value clear(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    Var& v = variableArg(in, c, 0, false);
    if (!v.v.isArray()) in.raise("clear needs an array variable.");
    v.v = Value::defaultOf(v.v.type());
    return Value();
  }

  static Value eval(Impl& in, const CallExpr& c) {
    arity(in, c, 1, INT_MAX);
    std::string text;
    for (std::size_t i = 0; i < c.args.size(); ++i) {
      if (i) text += ' ';
      text += str(in, c, i);
    }
    return in.execText(text, std::string());
  }

  static Value catchAny(Impl& in, const CallExpr& c, bool quiet) {
    arity(in, c, 1, 1);
    std::unique_ptr<QuietScope> q;
    if (quiet) q = std::make_unique<QuietScope>(in.quiet);
    try {
      in.eval(*c.args[0]);
    } catch (const MelError&) {
      return Value(1);
    }
    return Value(0);
  }
  static Value catch_(Impl& in, const CallExpr& c) { return catchAny(in, c, false); }
  static Value catchQuiet(Impl& in, const CallExpr& c) { return catchAny(in, c, true); }

  // error and warning take -noContext (no location) and -showLineNumber B (accepted; the
  // location always names the line).
  static std::string message(Impl& in, const CallExpr& c, bool& noContext) {
    noContext = false;
    std::string msg;
    bool have = false;
    for (std::size_t i = 0; i < c.args.size(); ++i) {
      const std::string a = str(in, c, i);
      if (!have && (a == "-noContext" || a == "-nc")) {
        noContext = true;
      } else if (!have && (a == "-showLineNumber" || a == "-sl") && i + 1 < c.args.size()) {
        ++i;
      } else if (!have) {
        msg = a;
        have = true;
      } else {
        in.raise("Wrong number of arguments on call to " + c.name + ".");
      }
    }
    if (!have) in.raise("Wrong number of arguments on call to " + c.name + ".");
    return msg;
  }

  static Value error(Impl& in, const CallExpr& c) {
    bool noContext;
    const std::string msg = message(in, c, noContext);
    if (!noContext) in.raise(msg);
    if (in.quiet == 0) in.host.displayError(msg);
    throw MelError{msg, true};
  }

  static Value warning(Impl& in, const CallExpr& c) {
    bool noContext;
    const std::string msg = message(in, c, noContext);
    in.host.displayWarning(noContext ? msg : in.self.location().prefix() + msg);
    return Value();
  }

  static Value source(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    return in.sourceScript(str(in, c, 0));
  }

  static Value exists(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    return Value(in.isCallable(str(in, c, 0)) ? 1 : 0);
  }

  static Value whatIs(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    const std::string name = str(in, c, 0);
    if (!name.empty() && name[0] == '$') {
      const Var* v = in.findVar(name.substr(1));
      return Value(v ? std::string(typeName(v->v.type())) + " variable" : std::string("Unknown"));
    }
    if (intrinsics().count(name)) return Value("Command");
    const ProcRef p = in.findProc(name);
    if (p.def) {
      if (p.unit->file.empty()) return Value("Mel procedure entered interactively.");
      return Value("Mel procedure found in: " + p.unit->file);
    }
    if (libraryIntrinsics().count(name) || in.host.hasCommand(name)) return Value("Command");
    return Value("Unknown");
  }

  static Value strcmp_(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    const int r = str(in, c, 0).compare(str(in, c, 1));
    return Value(r < 0 ? -1 : r > 0 ? 1 : 0);
  }

  // substring(s, start, end): 1-based and inclusive, clamped to the string.
  static Value substring(Impl& in, const CallExpr& c) {
    arity(in, c, 3, 3);
    const std::string s = str(in, c, 0);
    const long long n = static_cast<long long>(characters(s));
    const long long a = std::max(1LL, static_cast<long long>(integer(in, c, 1)));
    const long long b = std::min(n, static_cast<long long>(integer(in, c, 2)));
    if (a > b) return Value(std::string());
    const std::size_t from = byteOffset(s, static_cast<std::size_t>(a - 1));
    const std::size_t to = byteOffset(s, static_cast<std::size_t>(b));
    return Value(s.substr(from, to - from));
  }

  // tokenize(s, [separators,] $array): splits on any separator character (whitespace when
  // none are given), drops empty pieces, fills the array and returns the count.
  static Value tokenize(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 3);
    const std::string s = str(in, c, 0);
    const std::string seps = c.args.size() == 3 ? str(in, c, 1) : std::string(" \t\n\r");
    Var& out = variableArg(in, c, c.args.size() - 1, true);
    if (out.v.type() != Type::StringArray) in.raise("tokenize needs a string array variable.");
    std::vector<std::string> parts = splitOn(s, seps);
    const int count = static_cast<int>(parts.size());
    out.v = Value(std::move(parts));
    return Value(count);
  }

  static Value toupper_(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    std::string s = str(in, c, 0);
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return Value(std::move(s));
  }

  static Value tolower_(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    std::string s = str(in, c, 0);
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return Value(std::move(s));
  }

  static Value strip(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    const std::string s = str(in, c, 0);
    const char* ws = " \t\n\r\f\v";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return Value(std::string());
    return Value(s.substr(b, s.find_last_not_of(ws) - b + 1));
  }

  static Value startsWith(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    const std::string s = str(in, c, 0), p = str(in, c, 1);
    return Value(s.compare(0, p.size(), p) == 0 && s.size() >= p.size() ? 1 : 0);
  }

  static Value endsWith(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    const std::string s = str(in, c, 0), p = str(in, c, 1);
    return Value(s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0 ? 1 : 0);
  }

  static Value stringArrayContains(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    const std::string item = str(in, c, 0);
    const Value list = in.eval(*c.args[1]);
    if (!list.isArray()) in.raise("Argument 2 of stringArrayContains must be an array.");
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list.element(i).asString() == item) return Value(1);
    return Value(0);
  }

};

const Interpreter::Impl::IntrinsicTable& Interpreter::Impl::intrinsics() {
  using B = Builtins;
  static const IntrinsicTable table = [] {
    IntrinsicTable t = {
      {"print", &B::print},
      {"size", &B::size},
      {"clear", &B::clear},
      {"eval", &B::eval},
      {"catch", &B::catch_},
      {"catchQuiet", &B::catchQuiet},
      {"error", &B::error},
      {"warning", &B::warning},
      {"source", &B::source},
      {"exists", &B::exists},
      {"whatIs", &B::whatIs},
      {"strcmp", &B::strcmp_},
      {"substring", &B::substring},
      {"tokenize", &B::tokenize},
      {"toupper", &B::toupper_},
      {"tolower", &B::tolower_},
      {"strip", &B::strip},
      {"startsWith", &B::startsWith},
      {"endsWith", &B::endsWith},
      {"stringArrayContains", &B::stringArrayContains},
    };
    return t;
  }();
  return table;
}

const Interpreter::Impl::IntrinsicTable& Interpreter::Impl::libraryIntrinsics() {
  static const IntrinsicTable table = [] {
    IntrinsicTable t;
    addStringIntrinsics(t);
    addMathIntrinsics(t);
    addPathIntrinsics(t);
    return t;
  }();
  return table;
}

}  // namespace mqhost::mel
