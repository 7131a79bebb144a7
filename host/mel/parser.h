// Recursive-descent parser for the MEL subset: statements, expressions, and command
// syntax (`cmd -flag value object;`) next to function syntax (`cmd(args)`).
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "mel/ast.h"
#include "mel/lexer.h"
#include "mel/stack_guard.h"

namespace mqhost::mel {

class Parser {
 public:
  Parser(const std::string& text, const StackGuard& guard);

  // The whole text; throws ParseError at the first syntax error.
  std::vector<StmtPtr> parseProgram();

  // Nesting limits: deeper input is rejected with a syntax error, never walked.
  static constexpr int kMaxNesting = 400;     // statements, parentheses, unary chains
  static constexpr int kMaxExprDepth = 1000;  // height of one expression tree

 private:
  struct NestGuard;
  struct State {
    std::size_t pos;
    int line;
    Token cur;
  };

  // Tokens
  void advance() { cur_ = lex_.next(); }
  bool isIdent(const char* word) const { return cur_.kind == Tok::Ident && cur_.text == word; }
  void expect(Tok kind);
  [[noreturn]] void fail(const std::string& what) const;
  [[noreturn]] void unexpected() const;
  State save() const { return State{lex_.pos(), lex_.line(), cur_}; }
  void restore(const State& s) { lex_.seek(s.pos, s.line); cur_ = s.cur; }
  Token peekToken();  // the token after cur_
  static bool isTypeWord(const std::string& w, Type* t = nullptr);
  static bool isReserved(const std::string& w);

  // Statements
  StmtPtr parseStatement();
  std::unique_ptr<BlockStmt> parseBlock();
  void endStatement();
  StmtPtr parseDeclaration(bool global);
  StmtPtr parseProc(bool global);
  StmtPtr parseIf();
  StmtPtr parseWhile();
  StmtPtr parseDo();
  StmtPtr parseFor();
  StmtPtr parseSwitch();

  // A statement (or backquoted command) that starts with a name: function syntax when
  // the name is followed by '(' and the whole thing reads as an expression, command
  // syntax otherwise (so `setAttr ($n + ".tx") 5;` is a command with two words).
  ExprPtr parseNamed(bool inBackquote);
  ExprPtr parseCommandWords(bool inBackquote);
  bool atTerminator(bool inBackquote) const;

  // Expressions
  ExprPtr parseExpression();
  ExprPtr parseTernary();
  ExprPtr parseBinary(int level);
  ExprPtr parseUnary();
  ExprPtr parsePostfix();
  ExprPtr parsePrimary();
  ExprPtr parseCallArgs(const Token& name);
  // These stop with cur_ on their closing token, so command syntax can resume reading
  // words right after it.
  ExprPtr parseArrayLiteralUntilClose();
  ExprPtr parseVectorLiteral();  // cur_ is '<<'; consumes through '>>'
  // After a variable and its first index: the column index of a matrix element, if any.
  void parseColumnIndex(IndexExpr& e);
  ExprPtr parseComponents(ExprPtr e);  // .x, .y, .z after a primary
  ExprPtr parseBackquoteUntilClose();
  ExprPtr finish(ExprPtr e);  // computes the depth and enforces kMaxExprDepth

  Lexer lex_;
  Token cur_;
  const StackGuard& guard_;
  int nesting_ = 0;
  int loops_ = 0;
  int switches_ = 0;
  const ProcDef* proc_ = nullptr;
  std::unordered_map<std::size_t, bool> commandSyntaxAt_;  // decision per statement start
  std::unordered_set<std::size_t> completedCalls_;         // calls parsed through ')'
};

}  // namespace mqhost::mel
