/*
 * Matches text against two small pattern languages. For regular expressions, compile has Compiler
 * turn the pattern into a Program of instructions in one recursive pass; search then runs the
 * possible matches through it side by side, one text byte at a time, without backtracking. The
 * leftmost match wins, and the longest from that start. Shell patterns are not compiled: globMatch
 * walks text and pattern directly and must cover the whole text, where search accepts a part of
 * it.
 */
#include "mel/mel_regex.h"

#include <bitset>
#include <vector>

namespace mqhost::mel {

namespace {

// Byte, Any and Set each consume one byte and go on at the next instruction. Split, Jump and the
// anchors consume nothing and are resolved in search before a thread is listed. LineStart and
// LineEnd test the ends of the whole text, not of each line.
enum class Op { Byte, Any, Set, Split, Jump, LineStart, LineEnd, Match };

struct Instr {
  Op op;
  unsigned char byte = 0;
  int x = 0, y = 0;  // Split: both targets; Jump: x; Set: the set's index in x
};

// Pattern nesting deeper than this is refused: the compiler recurses once per group.
constexpr int kMaxGroupDepth = 200;

}  // namespace

struct MelRegex::Program {
  std::vector<Instr> code;
  std::vector<std::bitset<256>> sets;
};

namespace {

class Compiler {
 public:
  Compiler(const std::string& p, MelRegex::Program& out) : p_(p), out_(out) {}

  bool run(std::string* error) {
    try {
      sequence(0);
      // sequence(0) stops early only at a ')' that no group opened. Match is emitted last, so a
      // thread that gets through the pattern's code lands on it.
      if (i_ < p_.size()) fail("a ')' without its '('");
      emit(Instr{Op::Match});
      return true;
    } catch (const std::string& why) {
      if (error) *error = why;
      return false;
    }
  }

 private:
  [[noreturn]] void fail(const std::string& why) { throw why; }

  int emit(Instr in) {
    out_.code.push_back(in);
    return static_cast<int>(out_.code.size()) - 1;
  }

  // Compiles atoms until the end of the pattern or a ')' that closes a group.
  void sequence(int depth) {
    if (depth > kMaxGroupDepth) fail("groups nested too deeply");
    const std::size_t begin = i_;
    while (i_ < p_.size() && p_[i_] != ')') {
      const char c = p_[i_];
      // ^ anchors at the start of the pattern or of a group, $ at the end; elsewhere
      // they are themselves.
      if (c == '^' && i_ == begin) {
        ++i_;
        emit(Instr{Op::LineStart});
        continue;
      }
      if (c == '$' && (i_ + 1 == p_.size() || p_[i_ + 1] == ')')) {
        ++i_;
        emit(Instr{Op::LineEnd});
        continue;
      }
      const std::size_t atomStart = out_.code.size();
      atom(depth);
      // Quantifiers can stack, as in "a+*": each wraps all the code from atomStart, earlier loops
      // included. One with no atom before it goes to atom() and is a plain character.
      while (i_ < p_.size() && (p_[i_] == '*' || p_[i_] == '+')) {
        quantify(atomStart, p_[i_] == '*');
        ++i_;
      }
    }
  }

  void atom(int depth) {
    const char c = p_[i_++];
    switch (c) {
      case '.': emit(Instr{Op::Any}); return;
      case '[': set(); return;
      case '(':
        sequence(depth + 1);
        if (i_ >= p_.size()) fail("a '(' without its ')'");
        ++i_;
        return;
      case '\\':
        if (i_ >= p_.size()) fail("a '\\' at the end");
        emit(Instr{Op::Byte, static_cast<unsigned char>(p_[i_++])});
        return;
      // '|' and '?' land here too and match themselves; there is no alternation.
      default: emit(Instr{Op::Byte, static_cast<unsigned char>(c)}); return;
    }
  }

  void set() {
    std::bitset<256> s;
    bool negate = false;
    if (i_ < p_.size() && p_[i_] == '^') {
      negate = true;
      ++i_;
    }
    bool first = true;
    for (;;) {
      if (i_ >= p_.size()) fail("a '[' without its ']'");
      unsigned char c = static_cast<unsigned char>(p_[i_]);
      if (c == ']' && !first) {
        ++i_;
        break;
      }
      first = false;
      ++i_;
      if (c == '\\' && i_ < p_.size()) c = static_cast<unsigned char>(p_[i_++]);
      if (i_ + 1 < p_.size() && p_[i_] == '-' && p_[i_ + 1] != ']') {
        unsigned char hi = static_cast<unsigned char>(p_[i_ + 1]);
        i_ += 2;
        if (hi == '\\' && i_ < p_.size()) hi = static_cast<unsigned char>(p_[i_++]);
        // v is wider than a byte so that a range ending at 255 stops; a reversed range such as
        // "z-a" adds nothing.
        for (unsigned v = c; v <= hi; ++v) s.set(v);
      } else {
        s.set(c);
      }
    }
    if (negate) s.flip();
    out_.sets.push_back(s);
    Instr in{Op::Set};
    in.x = static_cast<int>(out_.sets.size()) - 1;
    emit(in);
  }

  // Wraps the code from `from` to the end in a loop: zero or more times (star) or one or more.
  void quantify(std::size_t from, bool star) {
    std::vector<Instr>& code = out_.code;
    const int body = static_cast<int>(from);
    // "a*" becomes 0: split(1, 3), 1: byte a, 2: jump 0, with the next atom at 3. An earlier loop
    // that exits to `from` needs no change, because the new split now stands there.
    if (star) {
      // from: split(from+1, end+1); body...; jump from
      code.insert(code.begin() + body, Instr{Op::Split});
      shift(body + 1, 1);
      const int jump = emit(Instr{Op::Jump});
      code[jump].x = body;
      code[body].x = body + 1;
      code[body].y = jump + 1;
    } else {
      // body...; split(from, next)
      const int split = emit(Instr{Op::Split});
      code[split].x = body;
      code[split].y = split + 1;
    }
  }

  // Targets inside the moved body point one further after an insertion before it.
  void shift(int firstMoved, int by) {
    // Targets in the body all lie at or after the insertion point, so each moves by the same
    // amount.
    for (std::size_t k = static_cast<std::size_t>(firstMoved); k < out_.code.size(); ++k) {
      Instr& in = out_.code[k];
      if (in.op == Op::Split) {
        in.x += by;
        in.y += by;
      } else if (in.op == Op::Jump) {
        in.x += by;
      }
    }
  }

  const std::string& p_;
  MelRegex::Program& out_;
  std::size_t i_ = 0;
};

struct Thread {
  int pc;
  std::size_t start;
};

}  // namespace

MelRegex::MelRegex() : p_(std::make_unique<Program>()) {}
MelRegex::~MelRegex() = default;

std::unique_ptr<MelRegex> MelRegex::compile(const std::string& pattern, std::string* error) {
  std::unique_ptr<MelRegex> r(new MelRegex());
  Compiler c(pattern, *r->p_);
  if (!c.run(error)) return nullptr;
  return r;
}

bool MelRegex::search(const std::string& text, std::size_t& start, std::size_t& length) const {
  const std::vector<Instr>& code = p_->code;
  const std::size_t n = text.size();
  std::vector<Thread> cur, next;
  std::vector<std::size_t> seen(code.size(), static_cast<std::size_t>(-1));
  std::vector<int> stack;
  std::size_t stamp = 0;
  const std::size_t none = static_cast<std::size_t>(-1);
  std::size_t bestStart = none, bestEnd = 0;

  // Follows jumps, splits and anchors from pc at text position pos; each state enters a
  // step's list once, the first thread to reach it (the earliest start) keeping it.
  auto add = [&](std::vector<Thread>& list, int pc0, std::size_t st, std::size_t pos) {
    stack.clear();
    stack.push_back(pc0);
    while (!stack.empty()) {
      const int pc = stack.back();
      stack.pop_back();
      // This also ends empty loops: in "(a*)*" the jumps lead back to states already seen at this
      // position.
      if (seen[static_cast<std::size_t>(pc)] == stamp) continue;
      seen[static_cast<std::size_t>(pc)] = stamp;
      const Instr& in = code[static_cast<std::size_t>(pc)];
      switch (in.op) {
        case Op::Jump: stack.push_back(in.x); break;
        case Op::Split:
          stack.push_back(in.y);
          stack.push_back(in.x);
          break;
        case Op::LineStart:
          if (pos == 0) stack.push_back(pc + 1);
          break;
        case Op::LineEnd:
          if (pos == n) stack.push_back(pc + 1);
          break;
        default: list.push_back(Thread{pc, st}); break;
      }
    }
  };

  ++stamp;
  for (std::size_t i = 0;; ++i) {
    // A new attempt starts at each position until a match is known. It shares the stamp of the
    // threads already moved to i, so those keep their states and the list stays ordered by start.
    if (bestStart == none) add(cur, 0, i, i);
    ++stamp;
    next.clear();
    for (const Thread& t : cur) {
      if (bestStart != none && t.start > bestStart) continue;
      const Instr& in = code[static_cast<std::size_t>(t.pc)];
      if (in.op == Op::Match) {
        // With "a+" on "baa" the match from 1 to 2 is found first and then stretched to 3, giving
        // start 1 and length 2. "a*" gives an empty match at 0.
        if (bestStart == none || t.start < bestStart || (t.start == bestStart && i > bestEnd)) {
          bestStart = t.start;
          bestEnd = i;
        }
        continue;
      }
      if (i >= n) continue;
      const unsigned char c = static_cast<unsigned char>(text[i]);
      const bool ok = in.op == Op::Any || (in.op == Op::Byte && in.byte == c) ||
                      (in.op == Op::Set && p_->sets[static_cast<std::size_t>(in.x)].test(c));
      if (ok) add(next, t.pc + 1, t.start, i + 1);
    }
    std::swap(cur, next);
    // The loop still runs at i == n, past the last byte, so that a Match reached there is counted;
    // an empty text gets just that one pass.
    if (i >= n || (cur.empty() && bestStart != none)) break;
  }
  if (bestStart == none) return false;
  start = bestStart;
  length = bestEnd - bestStart;
  return true;
}

namespace {

// Whether the set at pattern[p] (just after '[') holds c; p moves past its ']'. A set
// without its ']' is a literal '['.
bool inGlobSet(const std::string& pat, std::size_t& p, unsigned char c, bool& wellFormed) {
  std::size_t i = p;
  bool negate = false;
  if (i < pat.size() && pat[i] == '!') {
    negate = true;
    ++i;
  }
  bool hit = false, first = true;
  for (;;) {
    if (i >= pat.size()) {
      // p is left alone here, so the caller steps over the '[' only and reads the rest as ordinary
      // pattern.
      wellFormed = false;
      return c == '[';
    }
    unsigned char lo = static_cast<unsigned char>(pat[i]);
    if (lo == ']' && !first) {
      ++i;
      break;
    }
    first = false;
    ++i;
    if (lo == '\\' && i < pat.size()) lo = static_cast<unsigned char>(pat[i++]);
    unsigned char hi = lo;
    if (i + 1 < pat.size() && pat[i] == '-' && pat[i + 1] != ']') {
      hi = static_cast<unsigned char>(pat[i + 1]);
      i += 2;
      if (hi == '\\' && i < pat.size()) hi = static_cast<unsigned char>(pat[i++]);
    }
    if (c >= lo && c <= hi) hit = true;
  }
  wellFormed = true;
  p = i;
  return hit != negate;
}

}  // namespace

bool globMatch(const std::string& text, const std::string& pat) {
  // The classic two-cursor walk: on a mismatch, the last '*' takes one more character.
  std::size_t t = 0, p = 0;
  std::size_t starP = std::string::npos, starT = 0;
  while (t < text.size()) {
    bool advanced = false;
    if (p < pat.size()) {
      const char pc = pat[p];
      if (pc == '*') {
        // The star takes nothing at first: starP is the pattern position after it, starT the text
        // offset where its share ends.
        starP = ++p;
        starT = t;
        continue;
      }
      if (pc == '?') {
        ++p;
        ++t;
        advanced = true;
      } else if (pc == '[') {
        std::size_t q = p + 1;
        bool wellFormed = true;
        if (inGlobSet(pat, q, static_cast<unsigned char>(text[t]), wellFormed)) {
          p = wellFormed ? q : p + 1;
          ++t;
          advanced = true;
        }
      } else {
        char want = pc;
        std::size_t q = p + 1;
        if (pc == '\\' && q < pat.size()) want = pat[q++];
        if (want == text[t]) {
          p = q;
          ++t;
          advanced = true;
        }
      }
    }
    if (advanced) continue;
    if (starP == std::string::npos) return false;
    // With "abcbd" and "a*bd", 'd' fails against 'c', so the star grows and the pattern resumes at
    // its 'b' until "bd" fits the end. Only the last star is retried, since giving an earlier one
    // more text cannot help.
    p = starP;
    t = ++starT;
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  // The text is used up, so the rest of the pattern may hold only stars, which can match nothing.
  return p == pat.size();
}

}  // namespace mqhost::mel
