// The host's string and string array procedures scripts call most.
#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <vector>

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

  static std::vector<std::string> stringsOf(const Value& v) {
    std::vector<std::string> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(v.element(i).asString());
    return out;
  }

  // stringArrayToString(array, separator): the elements joined, the separator between each two.
  static Value stringArrayToString(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    const Value list = arrayArg(in, c, 0);
    const std::string sep = str(in, c, 1);
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) out += sep;
      out += list.element(i).asString();
    }
    return Value(std::move(out));
  }

  // stringToStringArray(text, separators): the pieces between any of the separator
  // characters, empty pieces dropped (as tokenize splits).
  static Value stringToStringArray(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    const std::string s = str(in, c, 0), seps = str(in, c, 1);
    return Value(splitOn(s, seps));
  }

  // stringArrayCatenate(first, second): a new array, the first's elements then the second's.
  static Value stringArrayCatenate(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    std::vector<std::string> out = stringsOf(arrayArg(in, c, 0));
    const std::vector<std::string> second = stringsOf(arrayArg(in, c, 1));
    out.insert(out.end(), second.begin(), second.end());
    return Value(std::move(out));
  }

  // stringArrayCount(item, list): how often the item occurs.
  static Value stringArrayCount(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    const std::string item = str(in, c, 0);
    const Value list = arrayArg(in, c, 1);
    int n = 0;
    for (std::size_t i = 0; i < list.size(); ++i) n += list.element(i).asString() == item;
    return Value(n);
  }

  // stringArrayFind(item, start, list): the index of the first occurrence at or after
  // start (a negative start searches from 0), -1 when there is none.
  static Value stringArrayFind(Impl& in, const CallExpr& c) {
    arity(in, c, 3, 3);
    const std::string item = str(in, c, 0);
    const int start = integer(in, c, 1);
    const Value list = arrayArg(in, c, 2);
    for (std::size_t i = start < 0 ? 0 : static_cast<std::size_t>(start); i < list.size(); ++i)
      if (list.element(i).asString() == item) return Value(static_cast<int>(i));
    return Value(-1);
  }

  // stringArrayInsertAtIndex(index, $list, item): puts the item at index (at the end when
  // the index is past it) in the caller's array, as a procedure taking string[] changes
  // the variable passed; answers 1, or 0 for a negative index (nothing inserted).
  static Value stringArrayInsertAtIndex(Impl& in, const CallExpr& c) {
    arity(in, c, 3, 3);
    const int index = integer(in, c, 0);
    Var* target = nullptr;
    if (c.args[1]->kind == ExprKind::Var) {
      Var* v = in.findVar(static_cast<const VarExpr&>(*c.args[1]).name);
      if (v && v->v.type() == Type::StringArray) target = v;
    }
    Value scratch = target ? Value() : arrayArg(in, c, 1);
    const std::string item = str(in, c, 2);
    if (index < 0) return Value(0);
    std::vector<std::string> copy;
    std::vector<std::string>* list = &copy;
    if (target) {
      list = &target->v.strings();
    } else {
      copy = stringsOf(scratch);
    }
    const std::size_t at = std::min(static_cast<std::size_t>(index), list->size());
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), item);
    return Value(1);
  }

  // stringArrayRemove(items, list): a new array of the list's elements that are none of
  // the items (every occurrence goes); the list itself is unchanged.
  static Value stringArrayRemove(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    const std::vector<std::string> items = stringsOf(arrayArg(in, c, 0));
    const std::unordered_set<std::string> drop(items.begin(), items.end());
    const Value list = arrayArg(in, c, 1);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::string s = list.element(i).asString();
      if (!drop.count(s)) out.push_back(std::move(s));
    }
    return Value(std::move(out));
  }

  // format [-stringArg S]... "TEXT": TEXT with each ^Ns replaced by the Nth -stringArg
  // (1-based). A ^ not followed by digits and s, or naming an argument not given, stays
  // as it stands. Its flags read as every command's do (flags first, then the text).
  static Value format(Impl& in, const CallExpr& c) {
    std::vector<std::string> args;
    std::vector<std::string> objects;
    for (std::size_t i = 0; i < c.args.size(); ++i) {
      const std::string a = str(in, c, i);
      const bool isFlag = a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1])) && a[1] != '.';
      if (!isFlag) {
        objects.push_back(a);
        continue;
      }
      if (!objects.empty()) in.raise("Flags must come before objects: " + a);
      if (a != "-s" && a != "-stringArg") in.raise("Invalid flag: " + a);
      if (i + 1 >= c.args.size()) in.raise("Missing argument for flag " + a + ": expected string");
      args.push_back(str(in, c, ++i));
    }
    if (objects.empty()) in.raise("Not enough objects or values.");
    if (objects.size() > 1) in.raise("Too many objects or values.");
    const std::string& text = objects[0];
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] == '^') {
        std::size_t j = i + 1;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        if (j > i + 1 && j < text.size() && text[j] == 's' && j - i <= 10) {
          const unsigned long n = std::stoul(text.substr(i + 1, j - i - 1));
          if (n >= 1 && n <= args.size()) {
            out += args[n - 1];
            i = j + 1;
            continue;
          }
        }
      }
      out += text[i++];
    }
    return Value(std::move(out));
  }

  // capitalizeString(s): s with its first character in upper case, the rest as it was.
  static Value capitalizeString(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    std::string s = str(in, c, 0);
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return Value(std::move(s));
  }

  // encodeString(s): s written as it would be inside a MEL string literal, so that
  // `"\"" + encodeString($s) + "\""` reads back as $s: backslash, double quote, line feed,
  // carriage return and tab become their escapes; everything else stays.
  static Value encodeString(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    const std::string s = str(in, c, 0);
    std::string out;
    out.reserve(s.size());
    for (const char ch : s) {
      switch (ch) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += ch;
      }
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
  t["stringArrayToString"] = &B::stringArrayToString;
  t["stringToStringArray"] = &B::stringToStringArray;
  t["stringArrayCatenate"] = &B::stringArrayCatenate;
  t["stringArrayCount"] = &B::stringArrayCount;
  t["stringArrayFind"] = &B::stringArrayFind;
  t["stringArrayInsertAtIndex"] = &B::stringArrayInsertAtIndex;
  t["stringArrayRemove"] = &B::stringArrayRemove;
  t["format"] = &B::format;
  t["python"] = &B::python;
  t["capitalizeString"] = &B::capitalizeString;
  t["encodeString"] = &B::encodeString;
}

}  // namespace mqhost::mel
