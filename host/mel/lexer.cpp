#include "mel/lexer.h"

#include "mel/value.h"

#include <limits>

namespace mqhost::mel {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isIdentStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isIdentChar(char c) { return isIdentStart(c) || isDigit(c); }
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Reads a number starting at s[p]; returns the end offset, or p when there is none.
std::size_t scanNumber(const std::string& s, std::size_t p, Token& t) {
  auto at = [&](std::size_t i) { return i < s.size() ? s[i] : '\0'; };
  std::size_t i = p;
  if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') && isHexDigit(at(i + 2))) {
    i += 2;
    unsigned long long v = 0;
    while (isHexDigit(at(i))) {
      const char c = at(i++);
      const int d = isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      v = ((v << 4) | static_cast<unsigned>(d)) & 0xffffffffULL;
    }
    // Hex constants are bit patterns: 0xffffffff is -1, as in C.
    t.kind = Tok::Int;
    t.hex = true;
    t.ival = static_cast<long long>(static_cast<int>(static_cast<unsigned>(v)));
    return i;
  }
  bool any = false, isFloat = false;
  while (isDigit(at(i))) { ++i; any = true; }
  if (at(i) == '.' && (any || isDigit(at(i + 1)))) {
    isFloat = true;
    ++i;
    while (isDigit(at(i))) { ++i; any = true; }
  }
  if (!any) return p;
  if (at(i) == 'e' || at(i) == 'E') {
    std::size_t j = i + 1;
    if (at(j) == '+' || at(j) == '-') ++j;
    if (isDigit(at(j))) {
      while (isDigit(at(j))) ++j;
      i = j;
      isFloat = true;
    }
  }
  const std::string text = s.substr(p, i - p);
  if (isFloat) {
    t.kind = Tok::Float;
    t.fval = parseFloat(text);
  } else {
    long long v = 0;
    for (char c : text) {
      v = v * 10 + (c - '0');
      if (v > 9999999999LL) v = 9999999999LL;  // saturate: only "too large" matters
    }
    if (v > std::numeric_limits<int>::max() + 1LL) {
      // Too large for an int: MEL keeps the value as a float.
      t.kind = Tok::Float;
      t.fval = parseFloat(text);
    } else {
      t.kind = Tok::Int;
      t.ival = v;  // 2147483648 is kept so that "-2147483648" can be negated
    }
  }
  return i;
}

}  // namespace

std::string describe(Tok kind, const std::string& text) {
  switch (kind) {
    case Tok::End: return "end of text";
    case Tok::Ident: return "'" + text + "'";
    case Tok::Var: return "'$" + text + "'";
    case Tok::Int:
    case Tok::Float: return "number";
    case Tok::String: return "string \"" + text + "\"";
    case Tok::LParen: return "'('";
    case Tok::RParen: return "')'";
    case Tok::LBracket: return "'['";
    case Tok::RBracket: return "']'";
    case Tok::LBrace: return "'{'";
    case Tok::RBrace: return "'}'";
    case Tok::Comma: return "','";
    case Tok::Semi: return "';'";
    case Tok::Question: return "'?'";
    case Tok::Colon: return "':'";
    case Tok::Backquote: return "'`'";
    case Tok::Assign: return "'='";
    case Tok::PlusAssign: return "'+='";
    case Tok::MinusAssign: return "'-='";
    case Tok::StarAssign: return "'*='";
    case Tok::SlashAssign: return "'/='";
    case Tok::PercentAssign: return "'%='";
    case Tok::Eq: return "'=='";
    case Tok::Ne: return "'!='";
    case Tok::Lt: return "'<'";
    case Tok::Gt: return "'>'";
    case Tok::Le: return "'<='";
    case Tok::Ge: return "'>='";
    case Tok::Plus: return "'+'";
    case Tok::Minus: return "'-'";
    case Tok::Star: return "'*'";
    case Tok::Slash: return "'/'";
    case Tok::Percent: return "'%'";
    case Tok::Not: return "'!'";
    case Tok::AndAnd: return "'&&'";
    case Tok::OrOr: return "'||'";
    case Tok::PlusPlus: return "'++'";
    case Tok::MinusMinus: return "'--'";
    case Tok::Caret: return "'^'";
    case Tok::Dot: return "'.'";
    case Tok::OpenVec: return "'<<'";
    case Tok::CloseVec: return "'>>'";
  }
  return "token";
}

void Lexer::fail(const std::string& what, int line) const {
  throw ParseError{"Syntax error: " + what, line, pos_};
}

std::size_t Lexer::lineBreakAt(std::size_t p) const {
  // LF, CRLF and a lone CR (old Mac files) each end one line.
  const char c = at(p);
  if (c == '\n') return 1;
  if (c == '\r') return at(p + 1) == '\n' ? 2 : 1;
  return 0;
}

bool Lexer::skipLineBreak() {
  const std::size_t n = lineBreakAt(pos_);
  if (n == 0) return false;
  pos_ += n;
  ++line_;
  return true;
}

void Lexer::skipBlanks() {
  for (;;) {
    const char c = at(pos_);
    if (skipLineBreak()) {
      continue;
    } else if (isBlank(c)) {
      ++pos_;
    } else if (c == '/' && at(pos_ + 1) == '/') {
      while (pos_ < src_.size() && lineBreakAt(pos_) == 0) ++pos_;
    } else if (c == '/' && at(pos_ + 1) == '*') {
      const int startLine = line_;
      pos_ += 2;
      for (;;) {
        if (pos_ >= src_.size()) fail("unterminated comment", startLine);
        if (src_[pos_] == '*' && at(pos_ + 1) == '/') {
          pos_ += 2;
          break;
        }
        if (!skipLineBreak()) ++pos_;
      }
    } else {
      return;
    }
  }
}

void Lexer::readString(Token& t) {
  const int startLine = line_;
  ++pos_;  // opening quote
  std::string out;
  for (;;) {
    if (pos_ >= src_.size()) fail("unterminated string", startLine);
    if (skipLineBreak()) {
      out += '\n';  // whatever the file's line ends, the string holds the same text
      continue;
    }
    const char c = src_[pos_++];
    if (c == '"') break;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos_ >= src_.size()) fail("unterminated string", startLine);
    if (skipLineBreak()) continue;  // a continued line: the backslash and the break vanish
    const char e = src_[pos_++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      default:
        // Unknown escapes keep their backslash, so "C:\dir" and regular expressions
        // survive as written.
        out += '\\';
        out += e;
        break;
    }
  }
  t.kind = Tok::String;
  t.text = std::move(out);
}

void Lexer::readNumber(Token& t) {
  const std::size_t end = scanNumber(src_, pos_, t);
  pos_ = end;
}

Token Lexer::next() {
  skipBlanks();
  Token t;
  t.start = pos_;
  t.line = line_;
  const char c = at(pos_);
  auto one = [&](Tok k) { t.kind = k; ++pos_; };
  auto two = [&](Tok k) { t.kind = k; pos_ += 2; };
  const char d = at(pos_ + 1);
  if (pos_ >= src_.size()) {
    t.kind = Tok::End;
  } else if (isIdentStart(c)) {
    const std::size_t b = pos_;
    while (isIdentChar(at(pos_))) ++pos_;
    t.kind = Tok::Ident;
    t.text = src_.substr(b, pos_ - b);
  } else if (c == '$') {
    if (!isIdentStart(d)) fail("'$' must start a variable name", line_);
    const std::size_t b = ++pos_;
    while (isIdentChar(at(pos_))) ++pos_;
    t.kind = Tok::Var;
    t.text = src_.substr(b, pos_ - b);
  } else if (isDigit(c) || (c == '.' && isDigit(d))) {
    readNumber(t);
  } else if (c == '"') {
    readString(t);
  } else {
    switch (c) {
      case '(': one(Tok::LParen); break;
      case ')': one(Tok::RParen); break;
      case '[': one(Tok::LBracket); break;
      case ']': one(Tok::RBracket); break;
      case '{': one(Tok::LBrace); break;
      case '}': one(Tok::RBrace); break;
      case ',': one(Tok::Comma); break;
      case ';': one(Tok::Semi); break;
      case '?': one(Tok::Question); break;
      case ':': one(Tok::Colon); break;
      case '`': one(Tok::Backquote); break;
      case '=': d == '=' ? two(Tok::Eq) : one(Tok::Assign); break;
      case '!': d == '=' ? two(Tok::Ne) : one(Tok::Not); break;
      case '<': d == '=' ? two(Tok::Le) : d == '<' ? two(Tok::OpenVec) : one(Tok::Lt); break;
      case '>': d == '=' ? two(Tok::Ge) : d == '>' ? two(Tok::CloseVec) : one(Tok::Gt); break;
      case '^': one(Tok::Caret); break;
      case '.': one(Tok::Dot); break;
      case '+':
        d == '=' ? two(Tok::PlusAssign) : d == '+' ? two(Tok::PlusPlus) : one(Tok::Plus);
        break;
      case '-':
        d == '=' ? two(Tok::MinusAssign) : d == '-' ? two(Tok::MinusMinus) : one(Tok::Minus);
        break;
      case '*': d == '=' ? two(Tok::StarAssign) : one(Tok::Star); break;
      case '/': d == '=' ? two(Tok::SlashAssign) : one(Tok::Slash); break;
      case '%': d == '=' ? two(Tok::PercentAssign) : one(Tok::Percent); break;
      case '&':
        if (d != '&') fail("unexpected '&'", line_);
        two(Tok::AndAnd);
        break;
      case '|':
        if (d != '|') fail("unexpected '|'", line_);
        two(Tok::OrOr);
        break;
      default: {
        std::string shown = (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
                                ? "character " + std::to_string(static_cast<unsigned char>(c))
                                : std::string("'") + c + "'";
        fail("unexpected " + shown, line_);
      }
    }
  }
  t.end = pos_;
  return t;
}

char Lexer::peekWordStart() {
  skipBlanks();
  return at(pos_);
}

std::string Lexer::readBareWord() {
  const std::size_t b = pos_;
  if (at(pos_) == '-' && isIdentStart(at(pos_ + 1))) {
    // A flag glued to a quoted or parenthesised argument (`-l"Name"`, `-r($x + 1)`)
    // ends at its name, so the argument reads as a word of its own.
    std::size_t e = pos_ + 1;
    while (isIdentChar(at(e))) ++e;
    if (at(e) == '"' || at(e) == '(') {
      pos_ = e;
      return src_.substr(b, e - b);
    }
  }
  while (pos_ < src_.size()) {
    const char c = src_[pos_];
    if (isBlank(c) || c == ';' || c == ')' || c == '}' || c == '`') break;
    ++pos_;
  }
  return src_.substr(b, pos_ - b);
}

bool Lexer::parenFollows() {
  const std::size_t p = pos_;
  const int l = line_;
  bool paren = false;
  try {
    skipBlanks();
    paren = at(pos_) == '(';
  } catch (const ParseError&) {
    paren = false;  // an unterminated comment is reported by the real read
  }
  pos_ = p;
  line_ = l;
  return paren;
}

bool Lexer::numberWord(const std::string& text, Token& out) {
  if (text.empty()) return false;
  const bool neg = text[0] == '-';
  const std::size_t b = neg ? 1 : 0;
  Token t;
  const std::size_t end = scanNumber(text, b, t);
  if (end == b || end != text.size()) return false;
  if (neg) {
    if (t.kind == Tok::Int) t.ival = -t.ival;
    else t.fval = -t.fval;
  }
  if (t.kind == Tok::Int && t.ival > std::numeric_limits<int>::max()) {
    t.kind = Tok::Float;
    t.fval = static_cast<double>(t.ival);
  }
  out = t;
  return true;
}

}  // namespace mqhost::mel
