// MEL tokens. The lexer works on demand because command syntax reads raw words
// (`persp|perspShape`, `*Shape`, `file.mel`) that are not tokens of the expression
// grammar: the parser asks for a token or for a word at the current position.
#pragma once

#include <cstddef>
#include <string>

namespace mqhost::mel {

enum class Tok {
  End,
  Ident,     // text: the name
  Var,       // text: the name without '$'
  Int,       // ival
  Float,     // fval
  String,    // text: the value, escapes resolved
  LParen, RParen, LBracket, RBracket, LBrace, RBrace,
  Comma, Semi, Question, Colon, Backquote,
  Assign, PlusAssign, MinusAssign, StarAssign, SlashAssign, PercentAssign,
  Eq, Ne, Lt, Gt, Le, Ge,
  Plus, Minus, Star, Slash, Percent, Not, AndAnd, OrOr, PlusPlus, MinusMinus,
  Caret,      // ^, the cross product
  Dot,        // . before a vector component (x, y, z)
  OpenVec,    // <<, which opens a vector or matrix literal
  CloseVec,   // >>
};

// How a token is spelled in messages ("')'", "end of text", "\"abc\"").
std::string describe(Tok kind, const std::string& text);

struct Token {
  Tok kind = Tok::End;
  std::string text;
  long long ival = 0;
  bool hex = false;
  double fval = 0.0;
  std::size_t start = 0, end = 0;  // byte offsets in the source
  int line = 1;
};

// A syntax error: where it was found, for the message and for choosing between two
// readings of a statement (the one that got further wins).
struct ParseError {
  std::string message;  // "Syntax error: ..."
  int line = 1;
  std::size_t pos = 0;
};

class Lexer {
 public:
  explicit Lexer(const std::string& src) : src_(src) {}

  // Skips blanks and comments, then reads one token. Throws ParseError.
  Token next();

  // Command syntax: skips blanks and comments, then returns the character that starts
  // the next word ('\0' at the end of the text) without consuming it.
  char peekWordStart();
  // Reads a bare word: everything up to a blank, ';', ')', '}' or a backquote; a flag
  // directly followed by '"' or '(' ends before it.
  std::string readBareWord();

  // True if the next thing after blanks and comments is '('.
  bool parenFollows();

  std::size_t pos() const { return pos_; }
  int line() const { return line_; }
  void seek(std::size_t pos, int line) { pos_ = pos; line_ = line; }
  char at(std::size_t p) const { return p < src_.size() ? src_[p] : '\0'; }

  // Whether `text` as a whole is a number; fills the token (Int or Float) if so.
  static bool numberWord(const std::string& text, Token& out);

 private:
  void skipBlanks();
  // Length of the line break at p (2 for CRLF), 0 if there is none.
  std::size_t lineBreakAt(std::size_t p) const;
  // Steps over a line break at the current position, counting the line.
  bool skipLineBreak();
  [[noreturn]] void fail(const std::string& what, int line) const;
  void readNumber(Token& t);
  void readString(Token& t);

  const std::string& src_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace mqhost::mel
