#include "scene/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <ostream>
#include <streambuf>

#include <maya/MPxData.h>

#include "api/api_internal.h"
#include "core/regular_file.h"
#include "core/session.h"
#include "mel/lexer.h"
#include "scene/plugs.h"

namespace mqhost::scene::files {

namespace {

const char kAsciiHeader[] = "//mqhost ASCII scene";
const char kForeignAsciiHeader[] = "//Maya ASCII";
const char kBinaryMagic[8] = {'\x89', 'M', 'Q', 'B', '\r', '\n', '\x1a', '\n'};
const std::uint32_t kBinaryVersion = 1;
// Files that reference files that reference ... stop here, and never loop.
const int kMaxReferenceDepth = 16;

std::string quote(const std::string& s) { return argumentText(mel::Value(s)); }

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// The shortest text that reads back as the same number (as the attribute stores it).
std::string number(double v, const AttributeDef& a) {
  if (v == 0.0) return "0";  // no "-0"
  if (a.isIntegral()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  char buf[40];
  if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
    if (a.quantize(std::strtod(buf, nullptr)) == v) return buf;
  }
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    if (a.quantize(std::strtod(buf, nullptr)) == v) break;
  }
  return buf;
}

std::string boolWord(double v) { return v != 0.0 ? "yes" : "no"; }

// What of a scene a file holds: the nodes not read from references, DAG nodes first in
// DAG order (parents before children), then the others in creation order.
std::vector<NodePtr> nodesToWrite(Scene& s) {
  std::vector<NodePtr> out;
  for (const NodePtr& n : s.dagOrder())
    if (n->referenceFile.empty()) out.push_back(n);
  for (const NodePtr& n : s.nodes())
    if (!n->isDag() && n->referenceFile.empty()) out.push_back(n);
  return out;
}

struct Requirement {
  std::string plugin, version;
  std::vector<std::string> nodeTypes, dataTypes;
};

std::vector<Requirement> requirements(const std::vector<NodePtr>& nodes) {
  std::vector<Requirement> out;
  auto entry = [&](const std::string& plugin, const std::string& version) -> Requirement& {
    for (Requirement& r : out)
      if (r.plugin == plugin) return r;
    out.push_back(Requirement{plugin, version, {}, {}});
    return out.back();
  };
  auto addUnique = [](std::vector<std::string>& v, const std::string& x) {
    if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
  };
  for (const NodePtr& n : nodes) {
    if (const UnknownForms* u = n->unknown.get()) {
      if (u->plugin.empty()) continue;
      Requirement& r = entry(u->plugin, u->version);
      addUnique(r.nodeTypes, u->typeName);
      for (const std::string& t : u->dataTypes) addUnique(r.dataTypes, t);
      continue;
    }
    if (n->type->owner && n->type->alive)
      addUnique(entry(n->type->owner->name, n->type->owner->version).nodeTypes, n->type->name);
    for (const AttrPtr& a : n->type->allAttributes()) {
      if (!a->isPluginData()) continue;
      PlugState* p = n->plug(a.get());
      if (!p || !p->data) continue;
      if (const UnknownForms* u = p->data->unknown.get()) {
        if (!u->plugin.empty()) addUnique(entry(u->plugin, u->version).dataTypes, u->typeName);
      } else if (p->data->px && p->data->type && p->data->type->alive && p->data->type->owner) {
        addUnique(entry(p->data->type->owner->name, p->data->type->owner->version).dataTypes, p->data->type->name);
      }
    }
  }
  return out;
}

// A value is written when it differs from what the node has before its lines are read:
// the attribute's default, or for a start-up node its start-up value.
bool differs(const Node& n, const PlugState& p, const AttributeDef& a) {
  const PlugState* base = n.baseline(&a);
  switch (a.kind) {
    case AttrKind::Numeric: return p.number != (base ? base->number : a.defaultNumber);
    case AttrKind::Typed:
      return a.isPluginData() ? p.data != (base ? base->data : nullptr) : p.text != (base ? base->text : a.defaultText);
    case AttrKind::Compound: return false;
  }
  return false;
}

// Every plug of a node whose flags differ from their attribute's, in attribute order.
void flagPlugs(const std::vector<AttrPtr>& attrs, std::vector<const AttributeDef*>& out) {
  for (const AttrPtr& a : attrs) {
    out.push_back(a.get());
    flagPlugs(a->children, out);
  }
}

bool flagsDiffer(const Node& n, const PlugState& p, const AttributeDef& a) {
  const PlugState* base = n.baseline(&a);
  if (base) return p.locked != base->locked || p.keyable != base->keyable || p.channelBox != base->channelBox;
  return p.locked || p.keyable != a.keyable || p.channelBox != a.channelBox;
}

std::string lastError() { return std::strerror(errno); }

bool readWholeFile(const std::string& path, std::string& out, std::string& error) {
  return readRegularFile(path, out, error) == ReadFailure::None;
}

// Appends what a stream writes to a string. A failed allocation is remembered (and the
// stream goes bad) instead of bytes going missing unnoticed, as a string stream would.
class StringSink : public std::streambuf {
 public:
  explicit StringSink(std::string& s) : s_(s) {}
  bool failed() const { return failed_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    try {
      s_.push_back(traits_type::to_char_type(c));
    } catch (const std::exception&) {
      failed_ = true;
      return traits_type::eof();
    }
    return c;
  }
  std::streamsize xsputn(const char* p, std::streamsize n) override {
    try {
      s_.append(p, static_cast<std::size_t>(n));
    } catch (const std::exception&) {
      failed_ = true;
      return 0;
    }
    return n;
  }

 private:
  std::string& s_;
  bool failed_ = false;
};

// Reads bytes held elsewhere without copying them.
class MemorySource : public std::streambuf {
 public:
  MemorySource(const char* p, std::size_t n) {
    char* b = const_cast<char*>(p);  // only ever read
    setg(b, b, b + n);
  }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    const off_type base = dir == std::ios_base::beg   ? 0
                          : dir == std::ios_base::cur ? gptr() - eback()
                                                      : egptr() - eback();
    const off_type to = base + off;
    if (to < 0 || to > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + to, egptr());
    return pos_type(to);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }
};

std::string absolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char buf[4096];
  if (!::getcwd(buf, sizeof buf)) return path;
  return std::string(buf) + "/" + path;
}

std::string extensionForm(const std::string& path) {
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = path.substr(dot + 1);
  if (ext == "ma") return "mayaAscii";
  if (ext == "mb") return "mayaBinary";
  return std::string();
}

}  // namespace

// =======================================================================================
// Forms

Form detect(const std::string& bytes) {
  if (bytes.size() >= sizeof kBinaryMagic && std::memcmp(bytes.data(), kBinaryMagic, sizeof kBinaryMagic) == 0)
    return Form::Binary;
  if (startsWith(bytes, kAsciiHeader) || startsWith(bytes, kForeignAsciiHeader)) return Form::Ascii;
  return Form::None;
}

const char* formName(Form f) {
  switch (f) {
    case Form::Ascii: return "mayaAscii";
    case Form::Binary: return "mayaBinary";
    default: return "";
  }
}

Form formFromName(const std::string& name) {
  if (name == "mayaAscii") return Form::Ascii;
  if (name == "mayaBinary") return Form::Binary;
  return Form::None;
}

// =======================================================================================
// Text form

// What an unknown node saves cannot be made again in a form it was never had in.
std::string missingForm(const Node& n, Form wanted) {
  return "the values of the unknown node '" + n.name + "' (of type " + n.unknown->typeName + ") were kept in the " +
         (wanted == Form::Ascii ? "mayaBinary" : "mayaAscii") + " form only";
}

// One node's setAttr lines, as writeAscii writes them. False (with *error) when a value
// could not be written; a failed sink stops it (the caller sees the sink).
bool asciiNodeValues(Scene& s, Node& n, std::ostream& o, const StringSink& sink, std::string* error) {
  bool ok = true;
  auto valueFailed = [&](const std::string& what) {
    ok = false;
    if (error && error->empty()) *error = what;
  };
  if (n.unknown) {
    if (n.unknown->ascii) {
      o << *n.unknown->ascii;
      return true;
    }
    valueFailed(missingForm(n, Form::Ascii));
    return false;
  }
  // Attributes added to one node are not saved: a file has no line that adds them back.
  for (const AttrPtr& a : n.type->allAttributes()) {
    if (!a->storable) continue;
    PlugState& p = *n.plug(a.get());
    if (a->kind == AttrKind::Compound) {
      bool any = false;
      for (const AttrPtr& c : a->children) any = any || differs(n, *n.plug(c.get()), *c);
      if (!any) continue;
      o << "\tsetAttr \"." << a->shortName << "\" -type \""
        << (a->numericType == MFnNumericData::kFloat ? "float3" : "double3") << "\"";
      for (const AttrPtr& c : a->children) o << " " << number(n.plug(c.get())->number, *c);
      o << " ;\n";
    } else if (!differs(n, p, *a)) {
      continue;
    } else if (a->kind == AttrKind::Numeric) {
      o << "\tsetAttr \"." << a->shortName << "\" "
        << (a->numericType == MFnNumericData::kBoolean ? boolWord(p.number) : number(p.number, *a)) << ";\n";
    } else if (!a->isPluginData()) {
      o << "\tsetAttr \"." << a->shortName << "\" -type \"string\" " << quote(p.text) << ";\n";
    } else if (p.data->px) {
      // The plug-in writes straight into the file's text: a large value is held once.
      o << "\tsetAttr \"." << a->shortName << "\" -type " << quote(p.data->type->name) << " ";
      const std::string what = "the " + p.data->type->name + " value of '" + n.name + "." + a->longName + "'";
      MStatus st;
      {
        PluginManager::ActiveScope scope(s.session().plugins(), p.data->type->owner);
        st = p.data->px->writeASCII(o);
      }
      if (sink.failed()) return ok;
      if (!st) valueFailed(what + " could not be written");
      else if (!o) valueFailed(what + " could not be written (the plug-in's stream failed)");
      o.clear();
      o << ";\n";
    } else if (p.data->unknown && p.data->unknown->ascii) {
      o << "\tsetAttr \"." << a->shortName << "\" -type " << quote(p.data->unknown->typeName) << " "
        << *p.data->unknown->ascii << ";\n";
    }
  }
  std::vector<const AttributeDef*> plugs;
  flagPlugs(n.type->allAttributes(), plugs);
  for (const AttributeDef* a : plugs) {
    PlugState& p = *n.plug(a);
    if (!flagsDiffer(n, p, *a)) continue;
    const PlugState* base = n.baseline(a);
    const bool locked = base ? base->locked : false, keyable = base ? base->keyable : a->keyable,
               channelBox = base ? base->channelBox : a->channelBox;
    o << "\tsetAttr";
    if (p.locked != locked) o << " -l " << (p.locked ? "on" : "off");
    if (p.keyable != keyable) o << " -k " << (p.keyable ? "on" : "off");
    if (p.channelBox != channelBox) o << " -cb " << (p.channelBox ? "on" : "off");
    o << " \"." << a->shortName << "\";\n";
  }
  return ok;
}

bool writeAscii(Scene& s, std::string& out, std::string* error) {
  out.clear();
  StringSink sink(out);
  std::ostream o(&sink);
  bool valuesOk = true;
  o << kAsciiHeader << "\n";
  o << "//Codeset: UTF-8\n";
  const std::vector<NodePtr> nodes = nodesToWrite(s);
  for (const Requirement& r : requirements(nodes)) {
    o << "requires";
    for (const std::string& t : r.nodeTypes) o << " -nodeType " << quote(t);
    for (const std::string& t : r.dataTypes) o << " -dataType " << quote(t);
    o << " " << quote(r.plugin) << " " << quote(r.version) << ";\n";
  }
  TimeState& time = s.session().time();
  o << "currentUnit -l centimeter -a degree -t " << timeUnitName(time.uiUnit()) << ";\n";
  for (const std::string& ref : s.references) o << "file -r -type \"mayaAscii\" " << quote(ref) << ";\n";

  for (const NodePtr& n : nodes) {
    if (!o) break;  // out of memory: the rest could not be kept either
    o << "createNode " << (n->unknown ? n->unknown->typeName : n->type->name) << (n->isDefault ? " -s" : "")
      << " -n " << quote(n->name);
    if (n->isDag() && n->parent && !n->parent->isWorld()) o << " -p " << quote(n->parent->name);
    o << ";\n";
    if (!asciiNodeValues(s, *n, o, sink, error)) valuesOk = false;
  }
  const MTime::Unit u = time.uiUnit();
  AttributeDef timeValue;
  timeValue.numericType = MFnNumericData::kDouble;
  o << "playbackOptions -min " << number(time.minTime().as(u), timeValue) << " -max "
    << number(time.maxTime().as(u), timeValue) << " -ast " << number(time.animStart().as(u), timeValue) << " -aet "
    << number(time.animEnd().as(u), timeValue) << ";\n";
  o << "currentTime " << number(time.current().as(u), timeValue) << ";\n";
  o << "// End of scene\n";
  if (sink.failed() || !o) {
    if (error) *error = "there was not enough memory to hold the scene's text";
    return false;
  }
  return valuesOk;
}

namespace {

struct Statement {
  std::size_t begin, end;  // [begin, end) without the ';'
  int line;                // where it begins
  bool plain;              // only words and string literals: no substitution, variable or block
};

// Splits MEL text into top-level statements at ';' outside strings, comments, braces,
// parentheses and backquotes. *truncated tells that the text ends inside one; *cut is then
// that statement as far as its last whole word (a string cut open, or a word the end may
// have cut short, left out), or empty when the text ends inside a comment.
std::vector<Statement> splitStatements(const std::string& t, bool* truncated, int* truncatedLine, Statement* cut) {
  // LF, CRLF and a lone CR (old Mac files) each end a line, as for the MEL lexer.
  auto lineBreak = [&t](std::size_t at) -> std::size_t {
    if (at >= t.size()) return 0;
    if (t[at] == '\n') return 1;
    if (t[at] == '\r') return at + 1 < t.size() && t[at + 1] == '\n' ? 2 : 1;
    return 0;
  };
  std::vector<Statement> out;
  std::size_t i = 0, begin = 0, stringEnd = 0;
  int line = 1, beginLine = 1, depth = 0;
  bool inBackquote = false, any = false, isFor = false, plain = true;
  *truncated = false;
  auto startIfBlank = [&](std::size_t at) {
    if (!any) {
      begin = at;
      beginLine = line;
      any = true;
      plain = true;
      // Only a for header has ';' inside parentheses; elsewhere an unclosed '(' of a
      // damaged line must not swallow the lines after it.
      isFor = t.compare(at, 3, "for") == 0 && at + 3 < t.size() && (t[at + 3] == ' ' || t[at + 3] == '(');
    }
  };
  while (i < t.size()) {
    const char ch = t[i];
    if (const std::size_t n = lineBreak(i)) {
      ++line;
      i += n;
      continue;
    }
    if (ch == '/' && i + 1 < t.size() && t[i + 1] == '/') {
      while (i < t.size() && lineBreak(i) == 0) ++i;
      continue;
    }
    if (ch == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      i += 2;
      while (i + 1 < t.size() && !(t[i] == '*' && t[i + 1] == '/')) {
        if (const std::size_t n = lineBreak(i)) {
          ++line;
          i += n;
        } else {
          ++i;
        }
      }
      if (i + 1 >= t.size()) {
        *truncated = true;
        *truncatedLine = line;
        *cut = Statement{0, 0, line, false};
        return out;
      }
      i += 2;
      continue;
    }
    if (ch == ' ' || ch == '\t') {
      ++i;
      continue;
    }
    startIfBlank(i);
    if (ch == '"') {
      const std::size_t open = i;
      ++i;
      while (i < t.size() && t[i] != '"') {
        if (t[i] == '\\' && i + 1 < t.size()) ++i;
        if (const std::size_t n = lineBreak(i)) {
          ++line;
          i += n;
        } else {
          ++i;
        }
      }
      if (i >= t.size()) {
        *truncated = true;
        *truncatedLine = beginLine;
        *cut = Statement{begin, open, beginLine, plain};
        return out;
      }
      stringEnd = ++i;
      continue;
    }
    if (ch == '`' || ch == '$' || ch == '(' || ch == '{') plain = false;
    if (ch == '`') inBackquote = !inBackquote;
    if (ch == '{' || (ch == '(' && isFor)) ++depth;
    if ((ch == '}' || (ch == ')' && isFor)) && depth > 0) {
      --depth;
      // A block ends its statement without a ';'.
      if (ch == '}' && depth == 0 && !inBackquote) {
        out.push_back(Statement{begin, i + 1, beginLine, false});
        any = false;
        ++i;
        continue;
      }
    }
    if (ch == ';' && depth == 0 && !inBackquote) {
      out.push_back(Statement{begin, i, beginLine, plain});
      any = false;
    }
    ++i;
  }
  if (any) {
    *truncated = true;
    *truncatedLine = beginLine;
    // A word running into the end may be the start of a longer one. The walk back stops
    // at the end of the last string: past it, it would cut that string open.
    std::size_t end = t.size();
    const std::size_t floor = std::max(begin, stringEnd);
    if (end > begin && t[end - 1] != '"' && !std::isspace(static_cast<unsigned char>(t[end - 1])))
      while (end > floor && !std::isspace(static_cast<unsigned char>(t[end - 1]))) --end;
    *cut = Statement{begin, end, beginLine, plain};
  }
  return out;
}

// Appends t[begin, end) with each comment outside a string left out (a block comment as
// one blank), read as splitStatements reads them.
std::string& appendWithoutComments(std::string& out, const std::string& t, std::size_t begin, std::size_t end) {
  std::size_t i = begin;
  while (i < end) {
    const char ch = t[i];
    if (ch == '"') {
      const std::size_t from = i++;
      while (i < end && t[i] != '"') i += t[i] == '\\' && i + 1 < end ? 2 : 1;
      i = std::min(i + 1, end);
      out.append(t, from, i - from);
    } else if (ch == '/' && i + 1 < end && t[i + 1] == '/') {
      while (i < end && t[i] != '\n' && t[i] != '\r') ++i;
    } else if (ch == '/' && i + 1 < end && t[i + 1] == '*') {
      i += 2;
      while (i + 1 < end && !(t[i] == '*' && t[i + 1] == '/')) ++i;
      i = std::min(i + 2, end);
      out += ' ';
    } else {
      out += ch;
      ++i;
    }
  }
  return out;
}

std::string firstWord(const std::string& t, std::size_t begin, std::size_t end) {
  std::size_t j = begin;
  while (j < end && (std::isalnum(static_cast<unsigned char>(t[j])) || t[j] == '_')) ++j;
  return t.substr(begin, j - begin);
}

// What a scene file may run. Anything else in one is reported and skipped: a scene file
// rebuilds a scene, it does not run programs.
bool isSceneCommand(const std::string& w) {
  static const char* const words[] = {"requires", "currentUnit", "createNode", "setAttr",    "select",
                                      "parent",   "rename",      "file",       "playbackOptions", "currentTime"};
  for (const char* k : words)
    if (w == k) return true;
  return false;
}

// A plain statement's command and arguments, made as the MEL parser makes a command-syntax
// line's (a bare number is an int or a float, any other word a string, a quoted string its
// text), straight from the file's text. False for anything else, which then goes through
// the interpreter (and its messages).
// Past the first few, the arguments stay packed as text (see PackedArgs): a long value's
// small tokens would cost many times the file as Values.
constexpr std::size_t kUnpackedArgs = 16;

bool plainCommand(const std::string& text, const Statement& st, std::string& name, std::vector<mel::Value>& args,
                  PackedArgs& tail) {
  try {
    // At most one argument per run of non-blanks: the lists are made once, at their size.
    auto blank = [&](std::size_t i) { return std::isspace(static_cast<unsigned char>(text[i])) != 0; };
    std::size_t words = 0;
    for (std::size_t i = st.begin; i < st.end; ++i)
      if (!blank(i) && (i == st.begin || blank(i - 1))) ++words;
    args.reserve(std::min(words, kUnpackedArgs));
    // Packed, a word takes its text and a kind byte, never more than it took with its blank.
    if (words > kUnpackedArgs) tail.reserve(words - kUnpackedArgs, st.end - st.begin + 1);
    auto packing = [&] { return args.size() >= kUnpackedArgs; };
    mel::Lexer lex(text);
    lex.seek(st.begin, st.line);
    name = lex.readBareWord();
    for (;;) {
      const char c = lex.peekWordStart();
      // The statement's own ';', exactly where the splitter found it; a quote the two
      // read differently goes to the interpreter, which says what is wrong.
      if (lex.pos() >= st.end) return lex.pos() == st.end && c == ';';
      if (c == '"') {
        mel::Token t = lex.next();
        if (t.kind != mel::Tok::String || lex.pos() > st.end) return false;
        if (!packing())
          args.emplace_back(std::move(t.text));
        else if (!tail.addString(t.text))
          return false;
        continue;
      }
      // '(' starts an expression (also right after a glued flag, `-r(1 + 2)`).
      if (c == '(' || c == ')' || c == '}' || c == '`' || c == ';' || c == '\0') return false;
      std::string word = lex.readBareWord();
      if (word.empty()) return false;  // nothing the interpreter would take as a word either
      if (!packing())
        args.push_back(PackedArgs::wordValue(word));
      else if (!tail.addWord(word))
        return false;
    }
  } catch (const mel::ParseError&) {
    return false;
  }
}

}  // namespace

void readAscii(Scene& s, const std::string& text, FileReadContext& ctx) {
  Session& session = s.session();
  bool truncated = false;
  int truncatedLine = 0;
  Statement cut{0, 0, 0, false};
  std::vector<Statement> statements = splitStatements(text, &truncated, &truncatedLine, &cut);
  // The value of a setAttr the end cut short is read as far as it goes: a data type's
  // reader keeps the drawings, meshes, ... that came whole before the end.
  const bool readCut = truncated && cut.plain && cut.end > cut.begin && firstWord(text, cut.begin, cut.end) == "setAttr";
  if (readCut) statements.push_back(cut);
  const bool adding = s.fileState.importing || s.fileState.referencing;
  // Line numbers in messages come from padding each statement to its line; past this many
  // bytes of padding (only hostile files get there) they count from the statement instead.
  std::size_t paddingBudget = std::size_t(64) << 20;
  for (const Statement& st : statements) {
    if (session.quitRequested()) break;
    const std::string word = firstWord(text, st.begin, st.end);
    const std::string where = "file: " + ctx.path + " line " + std::to_string(st.line) + ": ";
    // An imported file does not set the scene's time.
    if (adding && (word == "currentUnit" || word == "playbackOptions" || word == "currentTime")) continue;
    if (!st.plain) {
      session.messages().warning(where + "Only scene commands are read from a scene file; this line is skipped");
      continue;
    }
    if (!isSceneCommand(word)) {
      session.messages().warning(where + "Unknown command \"" + word + "\"; the line is skipped");
      continue;
    }
    // An unknown node's values stay as the file wrote them, less the comments: a save
    // puts the ';' after the text, where a line comment would swallow it.
    if (word == "setAttr" && ctx.currentNode && ctx.currentNode->unknown && ctx.currentNode->unknown->ascii) {
      appendWithoutComments(ctx.currentNode->unknown->ascii->append("\t"), text, st.begin, st.end);
      ctx.currentNode->unknown->ascii->append(";\n");
      continue;
    }
    {
      std::string name;
      std::vector<mel::Value> args;
      PackedArgs tail;
      if (plainCommand(text, st, name, args, tail)) {
        mel::Interpreter::Result r = session.mel().runAt(ctx.path, st.line, [&] {
          return session.runCommandPacked(session.mel(), name, std::move(args), std::move(tail));
        });
        if (!r.ok && !r.error.empty()) ctx.problem("line " + std::to_string(st.line) + ": " + r.error);
        continue;
      }
    }
    std::string stmt;
    const std::size_t pad = static_cast<std::size_t>(st.line - 1);
    if (pad <= paddingBudget) {
      paddingBudget -= pad;
      stmt.assign(pad, '\n');
    }
    stmt.append(text, st.begin, st.end - st.begin);
    stmt += ';';
    mel::Interpreter::Result r = session.mel().run(stmt, ctx.path);
    if (!r.ok && !r.error.empty()) ctx.problem("line " + std::to_string(st.line) + ": " + r.error);
  }
  if (truncated) {
    const std::string what = "the file ends inside the statement of line " + std::to_string(truncatedLine) +
                             (readCut ? " (truncated?); it is read as far as it goes"
                                      : " (truncated?); that statement is not read");
    session.messages().error("file: " + ctx.path + ": " + what);
    ctx.problem(what);
  }
}

// =======================================================================================
// Binary form

namespace {

class Writer {
 public:
  void u8(std::uint8_t v) { b_.push_back(static_cast<char>(v)); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  void f64(double d) {
    std::uint64_t v;
    std::memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i) b_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  void str(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    b_ += s;
  }
  void raw(const std::string& s) { b_ += s; }
  std::string& bytes() { return b_; }

 private:
  std::string b_;
};

void chunk(Writer& file, const char tag[4], Writer& payload) {
  file.raw(std::string(tag, 4));
  file.u32(static_cast<std::uint32_t>(payload.bytes().size()));
  file.raw(payload.bytes());
}

// A chunk written in place (a plug-in's value goes straight into the file's bytes): its
// length is filled in at the end. False when the payload is too long for its length field.
std::size_t beginChunk(Writer& file, const char tag[4]) {
  file.raw(std::string(tag, 4));
  const std::size_t at = file.bytes().size();
  file.u32(0);
  return at;
}

bool endChunk(Writer& file, std::size_t lengthAt) {
  const std::size_t length = file.bytes().size() - lengthAt - 4;
  if (length > std::numeric_limits<std::uint32_t>::max()) return false;
  for (int i = 0; i < 4; ++i) file.bytes()[lengthAt + i] = static_cast<char>((length >> (8 * i)) & 0xff);
  return true;
}

enum AttrKindByte : std::uint8_t { kNumbers = 1, kString = 2, kData = 3 };
enum FlagBits : std::uint8_t { kKeyable = 1, kLocked = 2, kChannelBox = 4 };

// Reads little-endian fields, each checked against the bytes left.
class Reader {
 public:
  Reader(const char* p, std::size_t n) : p_(p), n_(n) {}
  std::size_t left() const { return n_ - at_; }
  bool u8(std::uint8_t& v) {
    if (left() < 1) return false;
    v = static_cast<std::uint8_t>(p_[at_++]);
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (left() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p_[at_ + i])) << (8 * i);
    at_ += 4;
    return true;
  }
  bool f64(double& d) {
    if (left() < 8) return false;
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p_[at_ + i])) << (8 * i);
    at_ += 8;
    std::memcpy(&d, &v, sizeof d);
    return true;
  }
  bool str(std::string& s) {
    std::uint32_t n = 0;
    if (!u32(n) || n > left()) return false;
    s.assign(p_ + at_, n);
    at_ += n;
    return true;
  }
  bool bytes(std::size_t n, std::string& s) {
    if (n > left()) return false;
    s.assign(p_ + at_, n);
    at_ += n;
    return true;
  }
  const char* here() const { return p_ + at_; }
  void skip(std::size_t n) { at_ += n <= left() ? n : left(); }

 private:
  const char* p_;
  std::size_t n_;
  std::size_t at_ = 0;
};

}  // namespace

// One node's ATTR and FLAG chunks, as writeBinary writes them. False (with *error) when a
// value could not be written, or memory ran out (*outOfMemory).
bool binaryNodeValues(Scene& s, Node& n, Writer& file, std::string* error, bool* outOfMemory) {
  bool ok = true;
  auto valueFailed = [&](const std::string& what) {
    ok = false;
    if (error && error->empty()) *error = what;
  };
  if (n.unknown) {
    if (n.unknown->binary) {
      file.raw(*n.unknown->binary);
      return true;
    }
    valueFailed(missingForm(n, Form::Binary));
    return false;
  }
  // Attributes added to one node are not saved: a file has no line that adds them back.
  for (const AttrPtr& a : n.type->allAttributes()) {
    if (!a->storable) continue;
    PlugState& p = *n.plug(a.get());
    Writer w;
    w.str(a->shortName);
    if (a->kind == AttrKind::Compound) {
      bool any = false;
      for (const AttrPtr& c : a->children) any = any || differs(n, *n.plug(c.get()), *c);
      if (!any) continue;
      w.u8(kNumbers);
      w.u32(static_cast<std::uint32_t>(a->children.size()));
      for (const AttrPtr& c : a->children) w.f64(n.plug(c.get())->number);
    } else if (!differs(n, p, *a)) {
      continue;
    } else if (a->kind == AttrKind::Numeric) {
      w.u8(kNumbers);
      w.u32(1);
      w.f64(p.number);
    } else if (!a->isPluginData()) {
      w.u8(kString);
      w.str(p.text);
    } else if (p.data->px) {
      const std::size_t lengthAt = beginChunk(file, "ATTR");
      file.raw(w.bytes());
      file.u8(kData);
      file.str(p.data->type->name);
      const std::string what = "the " + p.data->type->name + " value of '" + n.name + "." + a->longName + "'";
      StringSink sink(file.bytes());
      std::ostream value(&sink);
      MStatus st;
      {
        PluginManager::ActiveScope scope(s.session().plugins(), p.data->type->owner);
        st = p.data->px->writeBinary(value);
      }
      if (sink.failed()) {
        if (error) *error = "there was not enough memory to hold the scene's bytes";
        *outOfMemory = true;
        return false;
      }
      if (!st) valueFailed(what + " could not be written");
      else if (!value) valueFailed(what + " could not be written (the plug-in's stream failed)");
      else if (!endChunk(file, lengthAt)) valueFailed(what + " is larger than a binary scene file can hold (4 GB)");
      continue;
    } else if (p.data->unknown && p.data->unknown->binary) {
      w.u8(kData);
      w.str(p.data->unknown->typeName);
      w.raw(*p.data->unknown->binary);
    } else {
      continue;
    }
    chunk(file, "ATTR", w);
  }
  std::vector<const AttributeDef*> plugs;
  flagPlugs(n.type->allAttributes(), plugs);
  for (const AttributeDef* a : plugs) {
    PlugState& p = *n.plug(a);
    if (!flagsDiffer(n, p, *a)) continue;
    Writer w;
    w.str(a->shortName);
    w.u8(static_cast<std::uint8_t>((p.keyable ? kKeyable : 0) | (p.locked ? kLocked : 0) |
                                   (p.channelBox ? kChannelBox : 0)));
    chunk(file, "FLAG", w);
  }
  return ok;
}

bool writeNodeValues(Scene& s, Node& n, Form form, std::string& out, std::string* error) {
  out.clear();
  if (form == Form::Binary) {
    Writer w;
    bool outOfMemory = false;
    const bool ok = binaryNodeValues(s, n, w, error, &outOfMemory);
    out = std::move(w.bytes());
    return ok;
  }
  StringSink sink(out);
  std::ostream o(&sink);
  const bool ok = asciiNodeValues(s, n, o, sink, error);
  if (sink.failed() || !o) {
    if (error && error->empty()) *error = "there was not enough memory to hold '" + n.name + "''s values";
    return false;
  }
  return ok;
}

bool writeDataValue(Scene& s, DataObject& d, Form form, std::string& out) {
  if (!d.px) return false;
  out.clear();
  StringSink sink(out);
  std::ostream value(&sink);
  MStatus st;
  {
    PluginManager::ActiveScope scope(s.session().plugins(), d.type ? d.type->owner : nullptr);
    st = form == Form::Binary ? d.px->writeBinary(value) : d.px->writeASCII(value);
  }
  return st && !sink.failed() && value;
}

std::vector<std::string> pluginDataTypesOf(Node& n) {
  std::vector<std::string> out;
  for (const AttrPtr& a : n.type->allAttributes()) {
    if (!a->isPluginData() || !a->storable) continue;
    PlugState* p = n.plug(a.get());
    if (!p || !p->data) continue;
    const std::string name = p->data->unknown ? p->data->unknown->typeName : p->data->type ? p->data->type->name : "";
    if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  }
  return out;
}

bool writeBinary(Scene& s, std::string& out, std::string* error) {
  bool ok = true;
  Writer file;
  file.bytes().swap(out);  // the caller's buffer, grown in place
  file.bytes().clear();
  file.raw(std::string(kBinaryMagic, sizeof kBinaryMagic));
  file.u32(kBinaryVersion);
  file.u32(0);  // flags, none yet
  const std::vector<NodePtr> nodes = nodesToWrite(s);
  for (const Requirement& r : requirements(nodes)) {
    Writer w;
    w.str(r.plugin);
    w.str(r.version);
    w.u32(static_cast<std::uint32_t>(r.nodeTypes.size()));
    for (const std::string& t : r.nodeTypes) w.str(t);
    w.u32(static_cast<std::uint32_t>(r.dataTypes.size()));
    for (const std::string& t : r.dataTypes) w.str(t);
    chunk(file, "REQU", w);
  }
  {
    TimeState& time = s.session().time();
    const MTime::Unit u = time.uiUnit();
    Writer w;
    w.u32(static_cast<std::uint32_t>(u));
    w.f64(time.current().as(u));
    w.f64(time.minTime().as(u));
    w.f64(time.maxTime().as(u));
    w.f64(time.animStart().as(u));
    w.f64(time.animEnd().as(u));
    chunk(file, "TIME", w);
  }
  for (const std::string& ref : s.references) {
    Writer w;
    w.str(ref);
    chunk(file, "FREF", w);
  }
  for (const NodePtr& n : nodes) {
    {
      Writer w;
      w.str(n->unknown ? n->unknown->typeName : n->type->name);
      w.str(n->name);
      w.str(n->isDag() && n->parent && !n->parent->isWorld() ? n->parent->name : std::string());
      w.u8(n->isDefault ? 1 : 0);
      chunk(file, "NODE", w);
    }
    bool outOfMemory = false;
    if (!binaryNodeValues(s, *n, file, error, &outOfMemory)) ok = false;
    if (outOfMemory) return false;
  }
  Writer end;
  chunk(file, "END ", end);
  out = std::move(file.bytes());
  return ok;
}

namespace {

bool ensurePlugin(Scene& s, const std::string& name, const std::string& version, const std::string& where);
bool readReference(Scene& s, const std::string& path, FileReadContext& outer);

// A node a binary file names, made as createNode makes it for a text file.
void binaryNode(Scene& s, FileReadContext& ctx, const std::string& typeName, const std::string& name,
                const std::string& parentName, bool shared, const std::string& where) {
  Messages& msg = s.session().messages();
  ctx.currentNode.reset();
  ctx.skippingNode = true;
  const bool adding = s.fileState.importing || s.fileState.referencing;
  if (shared) {
    if (NodePtr existing = s.find(name)) {
      if (existing->type->name != typeName) {
        msg.warning(where + "\"" + name + "\" exists as a " + existing->type->name + ", not a " + typeName +
                    "; its values are skipped");
        return;
      }
      ctx.nodesByFileName[name] = existing;
      if (adding) return;
      ctx.currentNode = existing;
      ctx.skippingNode = false;
      return;
    }
  }
  TypePtr type = s.findType(typeName);
  // A node of a type no loaded plug-in provides is kept as an unknown node with its value
  // chunks, which a save writes back as they were.
  const bool keepUnknown = (!type || !type->alive) && validName(typeName) && !name.empty();
  if ((!type || type->abstract || !type->alive) && !keepUnknown) {
    msg.warning(where + "Unknown node type \"" + typeName + "\" of \"" + name +
                "\": the node and its values are skipped");
    return;
  }
  Node* parent = nullptr;
  if (!parentName.empty()) {
    NodePtr p;
    auto it = ctx.nodesByFileName.find(parentName);
    p = it != ctx.nodesByFileName.end() && it->second->inScene ? it->second : s.find(parentName);
    if (!p) {
      msg.warning(where + "The parent \"" + parentName + "\" of \"" + name + "\" is not in the scene; \"" + name +
                  "\" is skipped");
      return;
    }
    // Kept without knowing it was a DAG node, an unknown node takes no children.
    if (p->unknown && !p->isDag()) {
      msg.warning(where + "The parent \"" + parentName + "\" of \"" + name +
                  "\" is an unknown node kept outside the DAG; \"" + name + "\" is skipped");
      return;
    }
    parent = p.get();
  }
  std::string error;
  NodePtr n;
  if (keepUnknown) {
    n = s.createUnknownNode(ctx.unknownForms(typeName), name, parent, &error);
    if (n) {
      n->unknown->binary = std::string();
      msg.warning(where + "Unknown node type \"" + typeName + "\" of \"" + name +
                  "\": kept as an unknown node with its values, which a save writes back");
    }
  } else {
    n = s.createNode(type, name, parent, &error);
  }
  if (!n) {
    msg.error(where + "\"" + name + "\" could not be made: " + error);
    ctx.problem("\"" + name + "\" could not be made: " + error);
    return;
  }
  if (!ctx.referenceFile.empty()) n->referenceFile = ctx.referenceFile;
  ctx.nodesByFileName[name] = n;
  ctx.currentNode = n;
  ctx.skippingNode = false;
}

void binaryAttr(Scene& s, FileReadContext& ctx, Reader& r, const std::string& where) {
  Messages& msg = s.session().messages();
  auto damaged = [&](const std::string& what) {
    msg.error(where + what);
    ctx.problem(what);
  };
  std::string name;
  std::uint8_t kind = 0;
  if (!r.str(name) || !r.u8(kind)) return damaged("an attribute chunk is cut short");
  if (ctx.skippingNode || !ctx.currentNode) return;
  Node& node = *ctx.currentNode;
  AttrPtr a = node.findAttribute(name);
  if (!a) return msg.warning(where + "\"" + node.name + "\" has no attribute \"" + name + "\"; its value is skipped");
  const std::string plug = node.name + "." + a->longName;
  switch (kind) {
    case kNumbers: {
      std::uint32_t count = 0;
      if (!r.u32(count) || count > r.left() / 8) return damaged("the values of '" + plug + "' are cut short");
      std::vector<const AttributeDef*> leaves;
      if (a->kind == AttrKind::Compound)
        for (const AttrPtr& c : a->children) leaves.push_back(c.get());
      else if (a->kind == AttrKind::Numeric)
        leaves.push_back(a.get());
      if (leaves.size() != count) return damaged("'" + plug + "' holds " + std::to_string(leaves.size()) +
                                                 " number(s), the file gives " + std::to_string(count));
      for (const AttributeDef* leaf : leaves) {
        double v = 0;
        r.f64(v);
        if (!setNumber(node, *leaf, v)) damaged("'" + node.name + "." + leaf->longName + "' refused its value");
      }
      return;
    }
    case kString: {
      std::string text;
      if (!r.str(text)) return damaged("the text of '" + plug + "' is cut short");
      if (!setText(node, *a, text)) damaged("'" + plug + "' refused its text");
      return;
    }
    case kData: {
      std::string typeName;
      if (!r.str(typeName)) return damaged("the data type of '" + plug + "' is cut short");
      auto type = s.findDataType(typeName);
      if (!type) return msg.warning(where + "Unknown data type \"" + typeName + "\" for '" + plug + "'; skipped");
      if (!a->isPluginData() || a->pluginDataId != type->id)
        return damaged("'" + plug + "' does not hold " + typeName + " data");
      DataPtr data = s.makeData(type);
      if (!data) return damaged("the " + typeName + " plug-in could not make a value for '" + plug + "'");
      const std::size_t length = r.left();
      MemorySource source(r.here(), length);
      r.skip(length);
      std::istream in(&source);
      MStatus st;
      {
        PluginManager::ActiveScope scope(s.session().plugins(), type->owner);
        st = data->px->readBinary(in, static_cast<unsigned int>(length));
      }
      // What could be read of a damaged value stays.
      setData(node, *a, data);
      if (!st) damaged("the " + typeName + " value of '" + plug + "' could not be read");
      return;
    }
    default:
      return damaged("the value of '" + plug + "' is of an unknown kind " + std::to_string(kind));
  }
}

}  // namespace

void readBinary(Scene& s, const std::string& bytes, FileReadContext& ctx) {
  Session& session = s.session();
  Messages& msg = session.messages();
  const std::string where = "file: " + ctx.path + ": ";
  auto damaged = [&](const std::string& what) {
    msg.error(where + what);
    ctx.problem(what);
  };
  Reader r(bytes.data(), bytes.size());
  std::string magic;
  std::uint32_t version = 0, flags = 0;
  if (!r.bytes(sizeof kBinaryMagic, magic) || !r.u32(version) || !r.u32(flags))
    return damaged("the header is cut short");
  if (version != kBinaryVersion)
    return damaged("the file is of binary scene version " + std::to_string(version) + "; this host reads version " +
                   std::to_string(kBinaryVersion));
  const bool adding = s.fileState.importing || s.fileState.referencing;
  bool ended = false;
  bool cutShort = false;
  std::size_t index = 0;
  while (r.left() > 0 && !session.quitRequested()) {
    const std::size_t offset = bytes.size() - r.left();
    std::string tag;
    std::uint32_t length = 0;
    if (!r.bytes(4, tag) || !r.u32(length)) return damaged("chunk " + std::to_string(index) + " at byte " +
                                                           std::to_string(offset) + " is cut short");
    if (length > r.left()) {
      const std::string what = "chunk " + std::to_string(index) + " (" + tag + ") at byte " + std::to_string(offset) +
                               " says it has " + std::to_string(length) + " bytes; " + std::to_string(r.left()) +
                               " are left";
      if (tag != "ATTR") return damaged(what);
      // A value the end cut short is read as far as it goes: a data type's reader keeps
      // what came whole before the end. Nothing follows it.
      damaged(what + "; the value is read as far as it goes");
      length = static_cast<std::uint32_t>(r.left());
      cutShort = true;
    }
    Reader c(r.here(), length);
    r.skip(length);
    ++index;
    const std::string at = where + "chunk " + std::to_string(index - 1) + " (" + tag + "): ";
    if (tag == "END ") {
      ended = true;
      break;
    }
    if (tag == "NODE") {
      std::string type, name, parent;
      std::uint8_t nodeFlags = 0;
      if (!c.str(type) || !c.str(name) || !c.str(parent) || !c.u8(nodeFlags)) {
        damaged("a node chunk is cut short");
        ctx.skippingNode = true;
        continue;
      }
      binaryNode(s, ctx, type, name, parent, nodeFlags & 1, at);
    } else if ((tag == "ATTR" || tag == "FLAG") && ctx.currentNode && !ctx.skippingNode &&
               ctx.currentNode->unknown && ctx.currentNode->unknown->binary) {
      // An unknown node's values stay as the file wrote them; a value the end cut short
      // as far as it was read, under that length, so a save writes a whole chunk.
      std::string& kept = *ctx.currentNode->unknown->binary;
      kept.append(bytes, offset, 4);
      for (int i = 0; i < 4; ++i) kept.push_back(static_cast<char>((length >> (8 * i)) & 0xff));
      kept.append(bytes, offset + 8, std::size_t(length));
    } else if (tag == "ATTR") {
      binaryAttr(s, ctx, c, at);
    } else if (tag == "FLAG") {
      std::string name;
      std::uint8_t bits = 0;
      if (!c.str(name) || !c.u8(bits)) {
        damaged("a flag chunk is cut short");
        continue;
      }
      if (ctx.skippingNode || !ctx.currentNode) continue;
      AttrPtr a = ctx.currentNode->findAttribute(name);
      if (!a) continue;
      PlugState& p = *ctx.currentNode->plug(a.get());
      p.keyable = bits & kKeyable;
      p.locked = bits & kLocked;
      p.channelBox = bits & kChannelBox;
    } else if (tag == "TIME") {
      std::uint32_t unit = 0;
      double t[5];
      bool ok = c.u32(unit);
      for (double& v : t) ok = ok && c.f64(v) && std::isfinite(v);
      const auto u = static_cast<MTime::Unit>(unit);
      if (!ok || unit == 0 || unit >= MTime::kLast || !*timeUnitName(u) || t[1] > t[2] || t[3] > t[4]) {
        damaged("the time settings are damaged; the start-up time is kept");
        continue;
      }
      if (adding) continue;
      TimeState& time = session.time();
      time.setUiUnit(u);
      time.setAnimRange(MTime(t[3], u), MTime(t[4], u));
      time.setRange(MTime(t[1], u), MTime(t[2], u));
      time.setCurrent(MTime(t[0], u));
    } else if (tag == "REQU") {
      FileReadContext::Required req;
      auto list = [&c](std::vector<std::string>& out) {
        std::uint32_t count = 0;
        if (!c.u32(count) || count > c.left() / 4) return false;
        out.resize(count);
        for (std::string& t : out)
          if (!c.str(t)) return false;
        return true;
      };
      if (!c.str(req.plugin) || !c.str(req.version) || !list(req.nodeTypes) || !list(req.dataTypes)) {
        damaged("a requirement chunk is cut short");
        continue;
      }
      ctx.required.push_back(req);
      ensurePlugin(s, req.plugin, req.version, at);
    } else if (tag == "FREF") {
      std::string path;
      if (!c.str(path)) {
        damaged("a reference chunk is cut short");
        continue;
      }
      readReference(s, path, ctx);
    } else {
      msg.warning(at + "unknown chunk; skipped");
    }
  }
  if (!ended && !cutShort) damaged("the file ends without its end chunk (truncated?)");
}

// =======================================================================================
// Operations

namespace {

// Reads a file into the scene with the reading state of `mode` set. Whatever happens while
// it reads (an exception included), the reading state and undo recording are as before.
struct ReadMode {
  bool opening = false, importing = false, referencing = false;
};

void readInto(Scene& s, Form form, const std::string& bytes, FileReadContext& ctx, ReadMode mode) {
  struct Restore {
    Scene& s;
    Scene::FileState state;
    FileReadContext* outer;
    bool recording;
    ~Restore() {
      s.session().undoQueue().setRecording(recording);
      s.reading = outer;
      s.fileState = state;
    }
  } restore{s, s.fileState, s.reading, s.session().undoQueue().recording()};
  s.fileState.reading = true;
  s.fileState.opening = s.fileState.opening || mode.opening;
  s.fileState.importing = s.fileState.importing || mode.importing;
  s.fileState.referencing = s.fileState.referencing || mode.referencing;
  s.reading = &ctx;
  s.session().undoQueue().setRecording(false);
  std::string failure;
  try {
    if (form == Form::Binary)
      readBinary(s, bytes, ctx);
    else
      readAscii(s, bytes, ctx);
  } catch (const std::bad_alloc&) {
    failure = "there was not enough memory to read all of it; the rest is not read";
  } catch (const std::length_error&) {
    failure = "there was not enough memory to read all of it; the rest is not read";
  } catch (const std::exception& e) {
    failure = std::string("reading stopped: ") + e.what();
  } catch (const mel::MelError& e) {
    failure = "reading stopped: " + e.message;
  }
  if (!failure.empty()) {
    s.session().messages().error("file: " + ctx.path + ": " + failure);
    ctx.problem(failure);
  }
}

std::vector<std::string>& referenceStack() {
  static std::vector<std::string> stack;
  return stack;
}

// The files being read, outermost first, for as long as one is read.
struct ReadingFile {
  explicit ReadingFile(const std::string& path) { referenceStack().push_back(path); }
  ~ReadingFile() { referenceStack().pop_back(); }
  ReadingFile(const ReadingFile&) = delete;
  ReadingFile& operator=(const ReadingFile&) = delete;
};

bool readReference(Scene& s, const std::string& path, FileReadContext& outer) {
  Messages& msg = s.session().messages();
  const std::string where = "file: " + outer.path + ": the reference " + path + " ";
  auto& stack = referenceStack();
  const std::string abs = absolutePath(path);
  if (std::find(stack.begin(), stack.end(), abs) != stack.end() || stack.size() >= kMaxReferenceDepth) {
    msg.error(where + "refers back to a file being read; not read again");
    outer.problem("the reference " + path + " refers back to a file being read");
    return false;
  }
  std::string bytes, error;
  if (!readWholeFile(abs, bytes, error)) {
    msg.error(where + "cannot be read: " + error);
    outer.problem("the reference " + path + " cannot be read: " + error);
    return false;
  }
  Form form = detect(bytes);
  if (form == Form::None) {
    msg.error(where + "is not a scene file");
    outer.problem("the reference " + path + " is not a scene file");
    return false;
  }
  FileReadContext ctx;
  ctx.path = abs;
  ctx.referenceFile = abs;
  {
    ReadingFile reading(abs);
    readInto(s, form, bytes, ctx, ReadMode{false, false, true});
  }
  if (std::find(s.references.begin(), s.references.end(), path) == s.references.end()) s.references.push_back(path);
  if (ctx.problems) outer.problem("the reference " + path + " was read with errors: " + ctx.firstProblem);
  return ctx.problems == 0;
}

bool ensurePlugin(Scene& s, const std::string& name, const std::string& version, const std::string& where) {
  if (name.empty() || name == "maya" || name == "mqhost") return true;
  // A scene names plug-ins, never library files: it must not load code from where it likes.
  if (name.find('/') != std::string::npos) {
    s.session().messages().warning(where + "The scene asks for the plug-in file \"" + name +
                                   "\"; scenes name plug-ins only, so it is not loaded");
    return false;
  }
  PluginManager& plugins = s.session().plugins();
  if (plugins.find(name)) return true;
  if (!plugins.load(name).empty()) return true;
  s.session().messages().warning(where + "The scene needs the plug-in \"" + name + "\" (" + version +
                                 "), which could not be loaded; its nodes are kept as unknown nodes");
  return false;
}

std::string prefix(Scene& s) { return s.session().mel().location().prefix(); }

bool refuseWhileReading(Scene& s, const char* what) {
  if (!s.reading) return false;
  s.session().messages().error(prefix(s) + "file: cannot " + what + " while a scene file is being read");
  return true;
}

bool unsaved(Scene& s, bool force, const std::string& doing) {
  if (force || !s.modified()) return false;
  s.session().messages().error(prefix(s) + "file: the scene has unsaved changes; use -force to " + doing);
  return true;
}

// Reads and checks a file before anything in the scene changes.
bool load(Scene& s, const std::string& path, const std::string& type, std::string& bytes, Form& form) {
  Messages& msg = s.session().messages();
  std::string error;
  if (path.empty()) {
    msg.error(prefix(s) + "file: no file name given");
    return false;
  }
  if (!readWholeFile(path, bytes, error)) {
    msg.error(prefix(s) + "file: cannot read " + path + ": " + error);
    return false;
  }
  form = detect(bytes);
  if (form == Form::None) {
    msg.error(prefix(s) + "file: " + path + " is not a scene file (neither mayaAscii nor mayaBinary); nothing was read");
    return false;
  }
  if (!type.empty() && formFromName(type) == Form::None) {
    msg.error(prefix(s) + "file: unknown file type \"" + type + "\"");
    return false;
  }
  if (!type.empty() && formFromName(type) != form) {
    msg.error(prefix(s) + "file: " + path + " is a " + formName(form) + " file, not " + type);
    return false;
  }
  return true;
}

bool finishRead(Scene& s, const std::string& path, const FileReadContext& ctx, const char* verb) {
  if (ctx.problems == 0) return true;
  s.session().messages().error(prefix(s) + "file: " + path + " was " + verb + " with errors: " + ctx.firstProblem +
                               (ctx.problems > 1 ? " (and " + std::to_string(ctx.problems - 1) + " more)" : ""));
  return false;
}

}  // namespace

bool newScene(Scene& s, bool force) {
  if (refuseWhileReading(s, "start a new scene")) return false;
  if (unsaved(s, force, "discard them (file -new -force)")) return false;
  s.setSelection({});
  s.session().flushUndo();
  s.fileState.newing = true;
  s.resetToStartup();
  s.session().time().reset();
  s.sceneName.clear();
  s.sceneType.clear();
  s.damage = Scene::Damage();
  s.fileState.newing = false;
  s.markSaved();
  s.fire("timeChanged");
  s.fire("NewSceneOpened");
  return true;
}

namespace {

std::string problemSummary(const FileReadContext& ctx) {
  return ctx.firstProblem + (ctx.problems > 1 ? " (and " + std::to_string(ctx.problems - 1) + " more)" : "");
}

// What the scene keeps about a file it was read from with errors.
Scene::Damage damageOf(const std::string& path, const FileReadContext& ctx) {
  Scene::Damage d;
  if (ctx.problems == 0) return d;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    d.device = static_cast<unsigned long long>(st.st_dev);
    d.inode = static_cast<unsigned long long>(st.st_ino);
  }
  d.path = path;
  d.what = problemSummary(ctx);
  return d;
}

}  // namespace

namespace {

bool isMemoryError(const std::exception& e) {
  return dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e);
}

std::string exceptionText(const std::exception& e) {
  return isMemoryError(e) ? std::string("there was not enough memory") : std::string(e.what());
}

}  // namespace

namespace {
bool openRead(Scene& s, const std::string& path, std::string& bytes, Form form);
}  // namespace

bool openScene(Scene& s, const std::string& path, const std::string& type, bool force) {
  try {
    if (refuseWhileReading(s, "open a scene")) return false;
    std::string bytes;
    Form form = Form::None;
    if (!load(s, path, type, bytes, form)) return false;
    if (unsaved(s, force, "open " + path)) return false;
    return openRead(s, path, bytes, form);
  } catch (const std::exception& e) {
    s.session().messages().error(prefix(s) + "file: could not open " + path + ": " + exceptionText(e));
    return false;
  }
}

bool openSceneBytes(Scene& s, const std::string& path, const std::string& bytes) {
  try {
    if (refuseWhileReading(s, "open a scene")) return false;
    const Form form = detect(bytes);
    if (form == Form::None) return false;
    std::string copy = bytes;
    return openRead(s, path, copy, form);
  } catch (const std::exception& e) {
    s.session().messages().error(prefix(s) + "file: could not open " + path + ": " + exceptionText(e));
    return false;
  }
}

namespace {

bool openRead(Scene& s, const std::string& path, std::string& bytes, Form form) {
  // From here the scene is the file's, however far reading gets: a save must never put a
  // half-read scene over the previous scene's file, and saving it over this file warns
  // until the read has finished.
  // Everything is made first and then put in place without allocating, so running out
  // of memory leaves either the old name or the new one with its warning.
  std::string name = absolutePath(path), formText = formName(form);
  FileReadContext unfinished;
  unfinished.problem("the open did not finish");
  Scene::Damage damage = damageOf(name, unfinished);
  FileReadContext ctx;
  ctx.path = name;
  s.sceneName.swap(name);
  s.sceneType.swap(formText);
  s.damage = std::move(damage);
  // The old scene goes away whole: its undo history names nodes that are gone.
  s.setSelection({});
  s.session().flushUndo();
  s.resetToStartup();
  s.session().time().reset();
  {
    ReadingFile reading(ctx.path);
    readInto(s, form, bytes, ctx, ReadMode{true, false, false});
  }
  bytes = std::string();  // the file's bytes are no longer needed while listeners run
  s.damage = damageOf(s.sceneName, ctx);
  // Reading selected node after node; the opened scene starts with nothing selected.
  s.setSelection({});
  s.markSaved();
  s.fire("PostSceneRead");
  s.fire("SceneOpened");
  return finishRead(s, path, ctx, "opened");
}

}  // namespace

namespace {
bool addScene(Scene& s, const std::string& path, const std::string& type, bool asReference);
}  // namespace

bool importScene(Scene& s, const std::string& path, const std::string& type, bool asReference) {
  try {
    return addScene(s, path, type, asReference);
  } catch (const std::exception& e) {
    s.touch();  // some of it may have been added
    s.session().messages().error(prefix(s) + "file: could not " + (asReference ? "reference " : "import ") + path +
                                 ": " + exceptionText(e));
    return false;
  }
}

namespace {

bool addScene(Scene& s, const std::string& path, const std::string& type, bool asReference) {
  // A reference line of a file being read reads within that file's read.
  if (asReference && s.reading) return readReference(s, path, *s.reading);
  if (!asReference && refuseWhileReading(s, "import")) return false;
  std::string bytes;
  Form form = Form::None;
  if (!load(s, path, type, bytes, form)) return false;
  std::vector<NodePtr> selection = s.selection();
  FileReadContext ctx;
  ctx.path = absolutePath(path);
  bool ok = true;
  if (asReference) {
    FileReadContext outer;
    outer.path = s.sceneName.empty() ? std::string("the scene") : s.sceneName;
    {
      ReadingFile reading(outer.path);
      ok = readReference(s, path, outer);
    }
    ctx.problems = outer.problems;
    ctx.firstProblem = outer.firstProblem;
  } else {
    readInto(s, form, bytes, ctx, ReadMode{false, true, false});
  }
  bytes = std::string();
  s.setSelection(selection);
  s.touch();
  s.fire("PostSceneRead");
  return finishRead(s, path, ctx, asReference ? "referenced" : "imported") && ok;
}

}  // namespace

void renameScene(Scene& s, const std::string& path) {
  s.sceneName = absolutePath(path);
  const std::string byExtension = extensionForm(path);
  if (!byExtension.empty()) s.sceneType = byExtension;
}

std::string saveType(Scene& s, const std::string& explicitType) {
  if (!explicitType.empty()) return explicitType;
  const std::string byExtension = extensionForm(s.sceneName);
  if (!byExtension.empty()) return byExtension;
  if (!s.sceneType.empty()) return s.sceneType;
  return "mayaAscii";
}

namespace {

std::string dirOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save writes: the end of a chain of symbolic links (a relative link is
// relative to its own folder), so the link stays a link and its target gets the scene.
bool resolveLinks(const std::string& path, std::string& target, std::string& error) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        error = lastError();
        return false;
      }
      target = p;  // a new file, or the missing target of a link: made there
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = p;
      return true;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(p.c_str(), &link[0], link.size());
    if (n < 0) {
      error = lastError();
      return false;
    }
    if (static_cast<std::size_t>(n) >= link.size()) {
      error = "the symbolic link's target is too long";
      return false;
    }
    link.resize(static_cast<std::size_t>(n));
    p = link[0] == '/' ? link : dirOf(p) + "/" + link;
  }
  error = "too many levels of symbolic links";
  return false;
}

// What a save may replace: a regular file we may write, or nothing yet.
bool checkTarget(const std::string& target, bool& exists, struct stat& st, std::string& error) {
  exists = ::stat(target.c_str(), &st) == 0;
  if (!exists) {
    if (errno == ENOENT) return true;
    error = lastError();
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    const std::string kind = nonRegularKind(st.st_mode);
    error = (kind == "not a regular file" ? std::string("it is not a regular file")
                                          : "it is " + kind + ", not a regular file");
    return false;
  }
  // Even where the folder would let a rename replace it (or for the superuser), a file
  // nobody may write stays as it is.
  if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
    error = "the file is read-only";
    return false;
  }
  return true;
}

// Signals that would end the process in the middle of a save (a file size limit, an
// interrupt or a termination request) are caught while it runs: the save stops, the
// temporary file goes, and then the signal takes its course (except the size limit,
// which is reported as the save's error).
std::atomic<int> g_saveSignal{0};

extern "C" void noteSaveSignal(int sig) { g_saveSignal.store(sig); }

class SaveSignals {
 public:
  SaveSignals() {
    g_saveSignal.store(0);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = noteSaveSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a blocked write returns so the save can stop
    for (std::size_t i = 0; i < kCount; ++i) installed_[i] = ::sigaction(kSignals[i], &sa, &old_[i]) == 0;
  }
  ~SaveSignals() {
    for (std::size_t i = 0; i < kCount; ++i)
      if (installed_[i]) ::sigaction(kSignals[i], &old_[i], nullptr);
    const int sig = g_saveSignal.exchange(0);
    if (sig != 0 && sig != SIGXFSZ) ::raise(sig);
  }
  SaveSignals(const SaveSignals&) = delete;
  SaveSignals& operator=(const SaveSignals&) = delete;
  static int caught() { return g_saveSignal.load(); }

 private:
  static constexpr std::size_t kCount = 5;
  static constexpr int kSignals[kCount] = {SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction old_[kCount];
  bool installed_[kCount] = {};
};

std::string signalError(int sig) {
  if (sig == SIGXFSZ) return "the file size limit was reached";
  return std::string("the save was interrupted (") + ::strsignal(sig) + ")";
}

bool syncFolder(const std::string& dir, std::string& error) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "the folder could not be synced: " + lastError();
    return false;
  }
  bool ok = saveCalls().fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  if (!ok) error = "the folder could not be synced: " + lastError();
  ::close(fd);
  return ok;
}

}  // namespace

const SaveCalls& systemSaveCalls() {
  static const SaveCalls calls{::write, ::fsync, ::close};
  return calls;
}

SaveCalls& saveCalls() {
  static SaveCalls calls = systemSaveCalls();
  return calls;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error, bool* replaced) {
  const SaveCalls& sys = saveCalls();
  if (replaced) *replaced = false;
  std::string why;
  auto fail = [&](const std::string& e) {
    if (error) *error = e;
    return false;
  };
  std::string target;
  if (!resolveLinks(path, target, why)) return fail(why);
  bool exists = false;
  struct stat st;
  if (!checkTarget(target, exists, st, why)) return fail(why);

  const std::string folder = dirOf(target);
  SaveSignals signals;
  std::string tmp = target + ".saving-XXXXXX";
  const int fd = ::mkostemp(&tmp[0], O_CLOEXEC);
  if (fd < 0) return fail(lastError());
  bool ok = true;
  auto stop = [&](const std::string& e) {
    if (ok) why = e;
    ok = false;
  };
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  // In pieces, so a signal stops a long write soon.
  const std::size_t kPiece = std::size_t(4) << 20;
  while (ok && left > 0) {
    if (SaveSignals::caught()) {
      stop(signalError(SaveSignals::caught()));
      break;
    }
    const ssize_t n = sys.write(fd, p, left < kPiece ? left : kPiece);
    if (n < 0) {
      if (errno == EINTR) continue;
      stop(SaveSignals::caught() ? signalError(SaveSignals::caught()) : lastError());
      break;
    }
    if (n == 0) {
      stop("nothing more could be written");
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (ok) {
    // The new file takes the old one's owner, group and permissions where we may give
    // them; a new file gets the usual permissions rather than mkstemp's private ones.
    mode_t mode;
    if (exists) {
      if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
          // Not allowed: the file becomes ours, as any rewrite by us would.
        }
      }
      mode = st.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) stop(lastError());
  }
  if (ok && sys.fsync(fd) != 0) stop(lastError());
  // A file system may report a failed write only at close (NFS does): that fails the save.
  if (sys.close(fd) != 0) stop(lastError());
  if (ok && SaveSignals::caught()) stop(signalError(SaveSignals::caught()));
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) stop(lastError());
  if (!ok) {
    ::unlink(tmp.c_str());
    return fail(why);
  }
  if (!syncFolder(folder, why)) {
    if (replaced) *replaced = true;
    return fail(why);
  }
  return true;
}

namespace {

// Saving over the file the scene was read from with errors loses what could not be read:
// a shown interface asks first, elsewhere the host warns.
bool confirmLosingDamage(Scene& s, const std::string& target, bool force, bool& overDamaged) {
  overDamaged = false;
  if (!s.damage.any()) return true;
  struct stat st;
  if (::stat(target.c_str(), &st) != 0 || static_cast<unsigned long long>(st.st_dev) != s.damage.device ||
      static_cast<unsigned long long>(st.st_ino) != s.damage.inode)
    return true;
  overDamaged = true;
  const std::string what = target + " was opened with errors (" + s.damage.what +
                           "); saving over it loses what could not be read";
  Session& session = s.session();
  if (!force && session.askUser) {
    if (!session.askUser("Save over a file that was opened with errors?",
                         what + ".\n\nSave over it anyway?")) {
      session.messages().error(prefix(s) + "file: the save was cancelled; " + target + " is unchanged");
      return false;
    }
    return true;
  }
  session.messages().warning(prefix(s) + "file: " + what);
  return true;
}

bool saveSceneAs(Scene& s, const std::string& chosen, Form form, bool force) {
  Messages& msg = s.session().messages();
  const std::string name = s.sceneName;
  std::string target, error;
  bool exists = false;
  struct stat st;
  auto refused = [&](const std::string& why) {
    msg.error(prefix(s) + "file: could not save " + name + ": " + why + "; " +
              (exists ? name + " is unchanged" : std::string("nothing was written")));
    return false;
  };
  if (!resolveLinks(name, target, error) || !checkTarget(target, exists, st, error)) return refused(error);
  bool overDamaged = false;
  if (!confirmLosingDamage(s, target, force, overDamaged)) return false;
  std::string bytes;
  bool complete;
  {
    struct Writing {
      Scene& s;
      Writing(Scene& scene) : s(scene) { s.fileState.writing = true; }
      ~Writing() { s.fileState.writing = false; }
    } writing(s);
    complete = form == Form::Binary ? writeBinary(s, bytes, &error) : writeAscii(s, bytes, &error);
  }
  if (!complete) return refused(error);
  std::string type = chosen;
  bool replaced = false;
  if (!writeFileAtomically(name, bytes, &error, &replaced)) {
    if (!replaced) return refused(error);
    // Not a save that can be counted on, so the scene stays modified; but the old file is
    // gone, and the message must not say otherwise.
    msg.error(prefix(s) + "file: could not save " + name + ": " + error + "; the new file has replaced the old one " +
              "but may not be on disk yet");
    return false;
  }
  // Saved: nothing from here on may turn that into a failure.
  bytes = std::string();
  s.sceneType.swap(type);
  if (overDamaged) s.damage = Scene::Damage();  // what it lost is gone now
  s.markSaved();
  try {
    s.fire("SceneSaved");
  } catch (const std::exception& e) {
    msg.error(prefix(s) + "file: " + name + " was saved, but a listener of its save failed: " + e.what());
  }
  return true;
}

}  // namespace

bool saveScene(Scene& s, const std::string& type, bool force) {
  Messages& msg = s.session().messages();
  try {
    if (refuseWhileReading(s, "save")) return false;
    if (s.sceneName.empty()) {
      msg.error(prefix(s) + "file: the scene has no name yet; give it one with file -rename");
      return false;
    }
    const std::string chosen = saveType(s, type);
    const Form form = formFromName(chosen);
    if (form == Form::None) {
      msg.error(prefix(s) + "file: unknown file type \"" + chosen + "\"");
      return false;
    }
    return saveSceneAs(s, chosen, form, force);
  } catch (const std::exception& e) {
    msg.error(prefix(s) + "file: could not save " + s.sceneName + ": " + exceptionText(e) +
              "; the file on disk is unchanged");
    return false;
  }
}

}  // namespace mqhost::scene::files
