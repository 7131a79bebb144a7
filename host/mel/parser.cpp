#include "mel/parser.h"

#include <algorithm>
#include <climits>

namespace mqhost::mel {

struct Parser::NestGuard {
  explicit NestGuard(Parser& p) : p_(p) {
    ++p_.nesting_;
    // Out of stack before the nesting limit: the text is being parsed deep inside a
    // runaway eval or source recursion.
    if (p_.guard_.exhausted(MQ_MEL_STACK_HERE()))
      throw ParseError{"Maximum recursion depth exceeded", p_.cur_.line, p_.cur_.start};
    if (p_.nesting_ > kMaxNesting) p_.fail("too deeply nested");
  }
  ~NestGuard() { --p_.nesting_; }
  NestGuard(const NestGuard&) = delete;
  NestGuard& operator=(const NestGuard&) = delete;
  Parser& p_;
};

Parser::Parser(const std::string& text, const StackGuard& guard) : lex_(text), guard_(guard) {}

void Parser::fail(const std::string& what) const {
  throw ParseError{"Syntax error: " + what, cur_.line, cur_.start};
}

void Parser::unexpected() const { fail("unexpected " + describe(cur_.kind, cur_.text)); }

void Parser::expect(Tok kind) {
  if (cur_.kind != kind)
    fail("expected " + describe(kind, "") + " but found " + describe(cur_.kind, cur_.text));
  advance();
}

Token Parser::peekToken() {
  const State s = save();
  advance();
  Token t = cur_;
  restore(s);
  return t;
}

bool Parser::isTypeWord(const std::string& w, Type* t) {
  Type r = Type::None;
  if (w == "int") r = Type::Int;
  else if (w == "float") r = Type::Float;
  else if (w == "string") r = Type::String;
  else if (w == "vector") r = Type::Vector;
  else if (w == "matrix") r = Type::Matrix;
  else return false;
  if (t) *t = r;
  return true;
}

bool Parser::isReserved(const std::string& w) {
  static const char* const kWords[] = {"if", "else", "while", "do", "for", "switch", "case",
                                       "default", "break", "continue", "return", "global",
                                       "proc", "int", "float", "string", "vector", "matrix"};
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
}

std::vector<StmtPtr> Parser::parseProgram() {
  advance();
  std::vector<StmtPtr> out;
  while (cur_.kind != Tok::End) {
    if (cur_.kind == Tok::RBrace) unexpected();
    out.push_back(parseStatement());
  }
  return out;
}

void Parser::endStatement() {
  // The last statement before '}' or the end of the text may omit its ';'.
  if (cur_.kind == Tok::Semi) advance();
  else if (cur_.kind != Tok::RBrace && cur_.kind != Tok::End) unexpected();
}

std::unique_ptr<BlockStmt> Parser::parseBlock() {
  NestGuard g(*this);
  auto b = std::make_unique<BlockStmt>(cur_.line);
  expect(Tok::LBrace);
  while (cur_.kind != Tok::RBrace) {
    if (cur_.kind == Tok::End) fail("expected '}' but found end of text");
    b->body.push_back(parseStatement());
  }
  advance();
  return b;
}

StmtPtr Parser::parseStatement() {
  NestGuard g(*this);
  const int line = cur_.line;
  switch (cur_.kind) {
    case Tok::Semi:
      advance();
      return std::make_unique<Stmt>(StmtKind::Empty, line);
    case Tok::LBrace:
      return parseBlock();
    case Tok::Ident:
      break;
    default: {
      ExprPtr e = parseExpression();
      endStatement();
      return std::make_unique<ExprStmt>(line, std::move(e));
    }
  }
  const std::string w = cur_.text;
  if (w == "if") return parseIf();
  if (w == "while") return parseWhile();
  if (w == "do") return parseDo();
  if (w == "for") return parseFor();
  if (w == "switch") return parseSwitch();
  if (w == "break" || w == "continue") {
    const bool isBreak = w == "break";
    if (isBreak ? (loops_ == 0 && switches_ == 0) : loops_ == 0)
      fail(std::string(isBreak ? "'break'" : "'continue'") + " outside a loop");
    advance();
    endStatement();
    return std::make_unique<Stmt>(isBreak ? StmtKind::Break : StmtKind::Continue, line);
  }
  if (w == "return") {
    if (!proc_) fail("'return' outside a procedure");
    advance();
    ExprPtr v;
    if (cur_.kind != Tok::Semi && cur_.kind != Tok::RBrace && cur_.kind != Tok::End) {
      if (proc_->returnType == Type::None)
        fail("procedure \"" + proc_->name + "\" does not return a value");
      v = parseExpression();
    }
    endStatement();
    return std::make_unique<ReturnStmt>(line, std::move(v));
  }
  if (w == "global") {
    advance();
    if (isIdent("proc")) return parseProc(true);
    return parseDeclaration(true);
  }
  if (w == "proc") return parseProc(false);
  if (isTypeWord(w)) {
    // int(3.7) at the start of a statement is a cast, not a declaration.
    if (peekToken().kind != Tok::LParen) return parseDeclaration(false);
    ExprPtr e = parseExpression();
    endStatement();
    return std::make_unique<ExprStmt>(line, std::move(e));
  }
  if (w == "else" || w == "case" || w == "default") unexpected();
  if (w == "true" || w == "false" || w == "on" || w == "off" || w == "yes" || w == "no") {
    ExprPtr e = parseExpression();
    endStatement();
    return std::make_unique<ExprStmt>(line, std::move(e));
  }
  ExprPtr e = parseNamed(false);
  endStatement();
  return std::make_unique<ExprStmt>(line, std::move(e));
}

StmtPtr Parser::parseDeclaration(bool global) {
  Type type = Type::None;
  if (cur_.kind != Tok::Ident || !isTypeWord(cur_.text, &type))
    fail("expected a type but found " + describe(cur_.kind, cur_.text));
  auto d = std::make_unique<DeclStmt>(cur_.line, type, global);
  advance();
  for (;;) {
    if (cur_.kind != Tok::Var)
      fail("expected a variable name but found " + describe(cur_.kind, cur_.text));
    Declarator v;
    v.name = cur_.text;
    v.line = cur_.line;
    advance();
    if (type == Type::Matrix) {
      // A matrix always has its size: matrix $m[ROWS][COLUMNS].
      const std::string need = "a matrix needs its size: matrix $" + v.name + "[rows][columns]";
      for (ExprPtr* dim : {&v.size, &v.columns}) {
        if (cur_.kind != Tok::LBracket) fail(need);
        advance();
        if (cur_.kind == Tok::RBracket) fail(need);
        *dim = parseExpression();
        expect(Tok::RBracket);
      }
    } else if (cur_.kind == Tok::LBracket) {
      advance();
      v.isArray = true;
      if (cur_.kind != Tok::RBracket) v.size = parseExpression();
      expect(Tok::RBracket);
    }
    if (cur_.kind == Tok::Assign) {
      advance();
      v.init = parseExpression();
    }
    d->vars.push_back(std::move(v));
    if (cur_.kind != Tok::Comma) break;
    advance();
  }
  endStatement();
  return d;
}

StmtPtr Parser::parseProc(bool global) {
  const int line = cur_.line;
  if (proc_) fail("a procedure cannot be defined inside another procedure");
  advance();  // proc
  auto def = std::make_unique<ProcDef>();
  def->global = global;
  def->line = line;
  Type t;
  if (cur_.kind == Tok::Ident && isTypeWord(cur_.text, &t)) {
    advance();
    if (cur_.kind == Tok::LBracket) {
      if (t == Type::Matrix) fail("there are no arrays of matrices");
      advance();
      expect(Tok::RBracket);
      t = arrayTypeOf(t);
    }
    def->returnType = t;
  }
  if (cur_.kind != Tok::Ident || isReserved(cur_.text))
    fail("expected a procedure name but found " + describe(cur_.kind, cur_.text));
  def->name = cur_.text;
  advance();
  expect(Tok::LParen);
  if (cur_.kind != Tok::RParen) {
    for (;;) {
      Type pt;
      if (cur_.kind != Tok::Ident || !isTypeWord(cur_.text, &pt))
        fail("expected a parameter type but found " + describe(cur_.kind, cur_.text));
      advance();
      if (cur_.kind != Tok::Var)
        fail("expected a parameter name but found " + describe(cur_.kind, cur_.text));
      Param p{cur_.text, pt};
      advance();
      if (cur_.kind == Tok::LBracket) {
        if (pt == Type::Matrix) fail("there are no arrays of matrices");
        advance();
        expect(Tok::RBracket);
        p.type = arrayTypeOf(pt);
      }
      for (const Param& q : def->params)
        if (q.name == p.name) fail("parameter $" + p.name + " is declared twice");
      def->params.push_back(std::move(p));
      if (cur_.kind != Tok::Comma) break;
      advance();
    }
  }
  expect(Tok::RParen);
  if (cur_.kind != Tok::LBrace)
    fail("expected '{' but found " + describe(cur_.kind, cur_.text));
  proc_ = def.get();
  const int savedLoops = loops_, savedSwitches = switches_;
  loops_ = switches_ = 0;
  def->body = parseBlock();
  loops_ = savedLoops;
  switches_ = savedSwitches;
  proc_ = nullptr;
  return std::make_unique<ProcStmt>(line, std::move(def));
}

StmtPtr Parser::parseIf() {
  auto s = std::make_unique<IfStmt>(cur_.line);
  advance();
  expect(Tok::LParen);
  s->cond = parseExpression();
  expect(Tok::RParen);
  s->then = parseStatement();
  if (isIdent("else")) {
    advance();
    s->otherwise = parseStatement();
  }
  return s;
}

StmtPtr Parser::parseWhile() {
  auto s = std::make_unique<WhileStmt>(StmtKind::While, cur_.line);
  advance();
  expect(Tok::LParen);
  s->cond = parseExpression();
  expect(Tok::RParen);
  ++loops_;
  s->body = parseStatement();
  --loops_;
  return s;
}

StmtPtr Parser::parseDo() {
  auto s = std::make_unique<WhileStmt>(StmtKind::DoWhile, cur_.line);
  advance();
  ++loops_;
  s->body = parseStatement();
  --loops_;
  if (!isIdent("while")) fail("expected 'while' but found " + describe(cur_.kind, cur_.text));
  advance();
  expect(Tok::LParen);
  s->cond = parseExpression();
  expect(Tok::RParen);
  endStatement();
  return s;
}

StmtPtr Parser::parseFor() {
  const int line = cur_.line;
  advance();
  expect(Tok::LParen);
  // for ($x in $list) and for (string $x in $list)
  Type declType = Type::None;
  bool forIn = false;
  if (cur_.kind == Tok::Var) {
    const Token n = peekToken();
    forIn = n.kind == Tok::Ident && n.text == "in";
  } else if (cur_.kind == Tok::Ident && isTypeWord(cur_.text, &declType)) {
    const State s = save();
    advance();
    if (cur_.kind == Tok::Var) {
      const Token n = peekToken();
      forIn = n.kind == Tok::Ident && n.text == "in";
    }
    if (!forIn) {
      restore(s);
      fail("a for loop cannot declare a variable");
    }
  }
  if (forIn) {
    auto s = std::make_unique<ForInStmt>(line);
    s->declType = declType;
    s->var = cur_.text;
    advance();  // $x
    advance();  // in
    s->array = parseExpression();
    expect(Tok::RParen);
    ++loops_;
    s->body = parseStatement();
    --loops_;
    return s;
  }
  auto s = std::make_unique<ForStmt>(line);
  auto list = [&](std::vector<ExprPtr>& out, Tok end) {
    if (cur_.kind == end) return;
    for (;;) {
      out.push_back(parseExpression());
      if (cur_.kind != Tok::Comma) break;
      advance();
    }
  };
  list(s->init, Tok::Semi);
  expect(Tok::Semi);
  if (cur_.kind != Tok::Semi) s->cond = parseExpression();
  expect(Tok::Semi);
  list(s->step, Tok::RParen);
  expect(Tok::RParen);
  ++loops_;
  s->body = parseStatement();
  --loops_;
  return s;
}

StmtPtr Parser::parseSwitch() {
  auto s = std::make_unique<SwitchStmt>(cur_.line);
  advance();
  expect(Tok::LParen);
  s->subject = parseExpression();
  expect(Tok::RParen);
  expect(Tok::LBrace);
  ++switches_;
  bool haveDefault = false;
  while (cur_.kind != Tok::RBrace) {
    if (cur_.kind == Tok::End) fail("expected '}' but found end of text");
    if (isIdent("case") || isIdent("default")) {
      SwitchStmt::Label l;
      l.line = cur_.line;
      l.index = s->body.size();
      if (isIdent("default")) {
        if (haveDefault) fail("two 'default' labels in one switch");
        haveDefault = true;
        advance();
      } else {
        advance();
        l.value = parseExpression();
      }
      expect(Tok::Colon);
      s->labels.push_back(std::move(l));
      continue;
    }
    s->body.push_back(parseStatement());
  }
  --switches_;
  advance();
  return s;
}

bool Parser::atTerminator(bool inBackquote) const {
  if (inBackquote) return cur_.kind == Tok::Backquote;
  return cur_.kind == Tok::Semi || cur_.kind == Tok::RBrace || cur_.kind == Tok::End;
}

ExprPtr Parser::parseNamed(bool inBackquote) {
  const std::size_t start = cur_.start;
  if (!lex_.parenFollows()) return parseCommandWords(inBackquote);
  auto memo = commandSyntaxAt_.find(start);
  if (memo != commandSyntaxAt_.end()) {
    if (memo->second) return parseCommandWords(inBackquote);
    ExprPtr e = parseExpression();
    if (!atTerminator(inBackquote)) unexpected();
    return e;
  }
  const State begin = save();
  ParseError first;
  try {
    ExprPtr e = parseExpression();
    if (atTerminator(inBackquote)) {
      commandSyntaxAt_[start] = false;
      return e;
    }
    first = ParseError{"Syntax error: unexpected " + describe(cur_.kind, cur_.text), cur_.line,
                       cur_.start};
  } catch (const ParseError& e) {
    first = e;
  }
  // The call itself did not parse: reading it as command words cannot do better.
  if (completedCalls_.count(start) == 0) throw first;
  restore(begin);
  commandSyntaxAt_[start] = true;
  try {
    return parseCommandWords(inBackquote);
  } catch (const ParseError& second) {
    throw second.pos >= first.pos ? second : first;
  }
}

ExprPtr Parser::parseCommandWords(bool inBackquote) {
  // cur_ is the command name; the lexer stands right after it.
  auto call = std::make_unique<CallExpr>(cur_.line, cur_.text);
  call->commandSyntax = true;
  for (;;) {
    const char c = lex_.peekWordStart();
    if (c == '\0' || c == ';' || c == '}' || c == ')') break;
    if (c == '`') {
      if (inBackquote) break;
      advance();
      call->args.push_back(parseBackquoteUntilClose());
      continue;
    }
    if (c == '"') {
      advance();
      call->args.push_back(std::make_unique<LiteralExpr>(cur_.line, Value(cur_.text)));
      continue;
    }
    if (c == '$') {
      advance();
      const Token var = cur_;
      ExprPtr arg;
      if (lex_.at(lex_.pos()) == '[') {
        NestGuard g(*this);
        advance();  // [
        advance();
        ExprPtr idx = parseExpression();
        if (cur_.kind != Tok::RBracket) fail("expected ']' but found " + describe(cur_.kind, cur_.text));
        auto ie = std::make_unique<IndexExpr>(var.line, var.text, std::move(idx));
        if (lex_.at(lex_.pos()) == '[') {
          advance();  // [
          advance();
          ie->column = parseExpression();
          if (cur_.kind != Tok::RBracket) fail("expected ']' but found " + describe(cur_.kind, cur_.text));
        }
        arg = finish(std::move(ie));
      } else {
        arg = std::make_unique<VarExpr>(var.line, var.text);
      }
      // $v.x as a word: the component, when the name after the point is x, y or z alone.
      const std::size_t p = lex_.pos();
      const char axis = lex_.at(p + 1);
      const char after = lex_.at(p + 2);
      const bool identAfter = (after >= 'a' && after <= 'z') || (after >= 'A' && after <= 'Z') ||
                              (after >= '0' && after <= '9') || after == '_';
      if (lex_.at(p) == '.' && (axis == 'x' || axis == 'y' || axis == 'z') && !identAfter) {
        advance();  // .
        arg = finish(std::make_unique<ComponentExpr>(var.line, std::move(arg), axis - 'x'));
        lex_.seek(lex_.pos() + 1, lex_.line());  // the axis letter
      }
      call->args.push_back(std::move(arg));
      continue;
    }
    if (c == '<' && lex_.at(lex_.pos() + 1) == '<') {
      NestGuard g(*this);
      advance();  // <<
      call->args.push_back(parseVectorLiteral());
      lex_.seek(cur_.start, cur_.line);  // the token after '>>' starts the next word
      continue;
    }
    if (c == '(') {
      NestGuard g(*this);
      advance();  // (
      advance();
      ExprPtr e = parseExpression();
      if (cur_.kind != Tok::RParen) fail("expected ')' but found " + describe(cur_.kind, cur_.text));
      call->args.push_back(std::move(e));
      continue;
    }
    if (c == '{') {
      advance();
      call->args.push_back(parseArrayLiteralUntilClose());
      continue;
    }
    const int line = lex_.line();
    const std::string word = lex_.readBareWord();
    Token num;
    if (Lexer::numberWord(word, num)) {
      if (num.kind == Tok::Int)
        call->args.push_back(std::make_unique<LiteralExpr>(line, Value(static_cast<int>(num.ival))));
      else
        call->args.push_back(std::make_unique<LiteralExpr>(line, Value(num.fval)));
    } else {
      call->args.push_back(std::make_unique<LiteralExpr>(line, Value(word)));
    }
  }
  advance();  // the terminator
  if (!atTerminator(inBackquote)) {
    if (inBackquote) fail("expected '`' but found " + describe(cur_.kind, cur_.text));
    unexpected();
  }
  return finish(std::move(call));
}

ExprPtr Parser::finish(ExprPtr e) {
  int d = 0;
  auto sub = [&](const ExprPtr& c) {
    if (c) d = std::max(d, c->depth);
  };
  switch (e->kind) {
    case ExprKind::Literal:
    case ExprKind::Var: break;
    case ExprKind::ArrayLit:
      for (const auto& c : static_cast<ArrayLitExpr&>(*e).elems) sub(c);
      break;
    case ExprKind::VecLit:
      for (const auto& row : static_cast<VecLitExpr&>(*e).rows)
        for (const auto& c : row) sub(c);
      break;
    case ExprKind::Index:
      sub(static_cast<IndexExpr&>(*e).index);
      sub(static_cast<IndexExpr&>(*e).column);
      break;
    case ExprKind::Component: sub(static_cast<ComponentExpr&>(*e).operand); break;
    case ExprKind::Unary: sub(static_cast<UnaryExpr&>(*e).operand); break;
    case ExprKind::Cast: sub(static_cast<CastExpr&>(*e).operand); break;
    case ExprKind::Binary: {
      auto& b = static_cast<BinaryExpr&>(*e);
      sub(b.lhs);
      sub(b.rhs);
      break;
    }
    case ExprKind::Ternary: {
      auto& t = static_cast<TernaryExpr&>(*e);
      sub(t.cond);
      sub(t.a);
      sub(t.b);
      break;
    }
    case ExprKind::Assign: {
      auto& a = static_cast<AssignExpr&>(*e);
      sub(a.target);
      sub(a.value);
      break;
    }
    case ExprKind::IncDec: sub(static_cast<IncDecExpr&>(*e).target); break;
    case ExprKind::Call:
      for (const auto& c : static_cast<CallExpr&>(*e).args) sub(c);
      break;
  }
  e->depth = d + 1;
  if (e->depth > kMaxExprDepth) fail("expression too deeply nested");
  return e;
}

ExprPtr Parser::parseExpression() {
  NestGuard g(*this);
  ExprPtr lhs = parseTernary();
  Tok op = cur_.kind;
  if (op != Tok::Assign && op != Tok::PlusAssign && op != Tok::MinusAssign &&
      op != Tok::StarAssign && op != Tok::SlashAssign && op != Tok::PercentAssign)
    return lhs;
  if (lhs->kind != ExprKind::Var && lhs->kind != ExprKind::Index)
    fail("the left side of " + describe(op, "") + " must be a variable");
  const int line = cur_.line;
  advance();
  ExprPtr rhs = parseExpression();
  return finish(std::make_unique<AssignExpr>(line, op, std::move(lhs), std::move(rhs)));
}

ExprPtr Parser::parseTernary() {
  ExprPtr c = parseBinary(0);
  if (cur_.kind != Tok::Question) return c;
  NestGuard g(*this);
  auto t = std::make_unique<TernaryExpr>(cur_.line);
  advance();
  t->cond = std::move(c);
  t->a = parseExpression();
  expect(Tok::Colon);
  t->b = parseTernary();
  return finish(std::move(t));
}

ExprPtr Parser::parseBinary(int level) {
  // Lowest to highest: || && (== !=) (< > <= >=) (+ -) (* / %)
  if (level == 6) return parseUnary();
  auto matches = [&](Tok k) {
    switch (level) {
      case 0: return k == Tok::OrOr;
      case 1: return k == Tok::AndAnd;
      case 2: return k == Tok::Eq || k == Tok::Ne;
      case 3: return k == Tok::Lt || k == Tok::Gt || k == Tok::Le || k == Tok::Ge;
      case 4: return k == Tok::Plus || k == Tok::Minus;
      default: return k == Tok::Star || k == Tok::Slash || k == Tok::Percent || k == Tok::Caret;
    }
  };
  ExprPtr lhs = parseBinary(level + 1);
  while (matches(cur_.kind)) {
    const Tok op = cur_.kind;
    const int line = cur_.line;
    advance();
    ExprPtr rhs = parseBinary(level + 1);
    lhs = finish(std::make_unique<BinaryExpr>(line, op, std::move(lhs), std::move(rhs)));
  }
  return lhs;
}

ExprPtr Parser::parseUnary() {
  const int line = cur_.line;
  const Tok op = cur_.kind;
  if (op == Tok::Not || op == Tok::Minus || op == Tok::Plus) {
    NestGuard g(*this);
    advance();
    // -2147483648 is an int, though 2147483648 alone is not.
    if (op == Tok::Minus && cur_.kind == Tok::Int && !cur_.hex && cur_.ival == 2147483648LL) {
      advance();
      return std::make_unique<LiteralExpr>(line, Value(INT_MIN));
    }
    ExprPtr e = parseUnary();
    if (op == Tok::Minus && e->kind == ExprKind::Literal) {
      Value& v = static_cast<LiteralExpr&>(*e).value;
      if (v.type() == Type::Int && v.asInt() != INT_MIN) {
        v = Value(-v.asInt());
        return e;
      }
      if (v.type() == Type::Float) {
        v = Value(-v.asFloat());
        return e;
      }
    }
    return finish(std::make_unique<UnaryExpr>(line, op, std::move(e)));
  }
  if (op == Tok::PlusPlus || op == Tok::MinusMinus) {
    NestGuard g(*this);
    advance();
    ExprPtr e = parseUnary();
    if (e->kind != ExprKind::Var && e->kind != ExprKind::Index)
      fail(describe(op, "") + " needs a variable");
    return finish(std::make_unique<IncDecExpr>(line, true, op == Tok::PlusPlus, std::move(e)));
  }
  if (op == Tok::LParen) {
    // (int) x, (float) x, (string) x
    const Token n = peekToken();
    Type t;
    if (n.kind == Tok::Ident && isTypeWord(n.text, &t)) {
      const State s = save();
      advance();
      advance();
      if (cur_.kind == Tok::RParen) {
        NestGuard g(*this);
        advance();
        ExprPtr e = parseUnary();
        return finish(std::make_unique<CastExpr>(line, t, std::move(e)));
      }
      restore(s);
    }
  }
  return parsePostfix();
}

ExprPtr Parser::parseComponents(ExprPtr e) {
  while (cur_.kind == Tok::Dot) {
    const int line = cur_.line;
    advance();
    if (cur_.kind != Tok::Ident || (cur_.text != "x" && cur_.text != "y" && cur_.text != "z"))
      fail("expected x, y or z after '.' but found " + describe(cur_.kind, cur_.text));
    const int axis = cur_.text[0] - 'x';
    advance();
    e = finish(std::make_unique<ComponentExpr>(line, std::move(e), axis));
  }
  return e;
}

void Parser::parseColumnIndex(IndexExpr& e) {
  if (cur_.kind != Tok::LBracket) return;
  advance();
  e.column = parseExpression();
  expect(Tok::RBracket);
}

ExprPtr Parser::parseVectorLiteral() {
  // cur_ is '<<'. Elements are read above the comparisons, so '>' inside one needs
  // parentheses, as in the host.
  NestGuard g(*this);
  auto lit = std::make_unique<VecLitExpr>(cur_.line);
  advance();
  lit->rows.emplace_back();
  for (;;) {
    lit->rows.back().push_back(parseBinary(4));
    if (cur_.kind == Tok::Comma) {
      advance();
    } else if (cur_.kind == Tok::Semi) {
      advance();
      lit->rows.emplace_back();
    } else {
      break;
    }
  }
  if (cur_.kind != Tok::CloseVec) fail("expected '>>' but found " + describe(cur_.kind, cur_.text));
  advance();
  return finish(std::move(lit));
}

ExprPtr Parser::parsePostfix() {
  ExprPtr e = parseComponents(parsePrimary());
  if ((cur_.kind == Tok::PlusPlus || cur_.kind == Tok::MinusMinus) &&
      (e->kind == ExprKind::Var || e->kind == ExprKind::Index)) {
    const bool inc = cur_.kind == Tok::PlusPlus;
    const int line = cur_.line;
    advance();
    return finish(std::make_unique<IncDecExpr>(line, false, inc, std::move(e)));
  }
  return e;
}

ExprPtr Parser::parseCallArgs(const Token& name) {
  // cur_ is '('
  NestGuard g(*this);
  auto call = std::make_unique<CallExpr>(name.line, name.text);
  advance();
  if (cur_.kind != Tok::RParen) {
    for (;;) {
      call->args.push_back(parseExpression());
      if (cur_.kind != Tok::Comma) break;
      advance();
    }
  }
  if (cur_.kind != Tok::RParen) fail("expected ')' but found " + describe(cur_.kind, cur_.text));
  completedCalls_.insert(name.start);
  advance();
  return finish(std::move(call));
}

ExprPtr Parser::parseArrayLiteralUntilClose() {
  // cur_ is '{'
  NestGuard g(*this);
  auto a = std::make_unique<ArrayLitExpr>(cur_.line);
  advance();
  if (cur_.kind != Tok::RBrace) {
    for (;;) {
      a->elems.push_back(parseExpression());
      if (cur_.kind != Tok::Comma) break;
      advance();
    }
  }
  if (cur_.kind != Tok::RBrace) fail("expected '}' but found " + describe(cur_.kind, cur_.text));
  return finish(std::move(a));
}

ExprPtr Parser::parseBackquoteUntilClose() {
  // cur_ is the opening '`'
  NestGuard g(*this);
  advance();
  if (cur_.kind != Tok::Ident || isReserved(cur_.text))
    fail("expected a command after '`' but found " + describe(cur_.kind, cur_.text));
  return parseNamed(true);
}

ExprPtr Parser::parsePrimary() {
  const int line = cur_.line;
  switch (cur_.kind) {
    case Tok::Int: {
      // Out of int range (only 2147483648 reaches here): keep the value as a float.
      Value v = cur_.ival > INT_MAX ? Value(static_cast<double>(cur_.ival))
                                    : Value(static_cast<int>(cur_.ival));
      advance();
      return std::make_unique<LiteralExpr>(line, std::move(v));
    }
    case Tok::Float: {
      Value v(cur_.fval);
      advance();
      return std::make_unique<LiteralExpr>(line, std::move(v));
    }
    case Tok::String: {
      Value v(cur_.text);
      advance();
      return std::make_unique<LiteralExpr>(line, std::move(v));
    }
    case Tok::Var: {
      std::string name = cur_.text;
      advance();
      if (cur_.kind == Tok::LBracket) {
        NestGuard g(*this);
        advance();
        ExprPtr idx = parseExpression();
        expect(Tok::RBracket);
        auto ie = std::make_unique<IndexExpr>(line, std::move(name), std::move(idx));
        parseColumnIndex(*ie);
        return finish(std::move(ie));
      }
      return std::make_unique<VarExpr>(line, std::move(name));
    }
    case Tok::OpenVec: return parseVectorLiteral();
    case Tok::LParen: {
      NestGuard g(*this);
      advance();
      ExprPtr e = parseExpression();
      expect(Tok::RParen);
      return e;
    }
    case Tok::LBrace: {
      ExprPtr e = parseArrayLiteralUntilClose();
      advance();
      return e;
    }
    case Tok::Backquote: {
      ExprPtr e = parseBackquoteUntilClose();
      advance();
      return e;
    }
    case Tok::Ident: {
      const Token name = cur_;
      const std::string& w = name.text;
      if (w == "true" || w == "on" || w == "yes" || w == "false" || w == "off" || w == "no") {
        advance();
        return std::make_unique<LiteralExpr>(line, Value(w == "true" || w == "on" || w == "yes" ? 1 : 0));
      }
      Type t;
      if (isTypeWord(w, &t)) {
        advance();
        if (cur_.kind != Tok::LParen) unexpected();
        NestGuard g(*this);
        advance();
        ExprPtr e = parseExpression();
        expect(Tok::RParen);
        return finish(std::make_unique<CastExpr>(line, t, std::move(e)));
      }
      if (isReserved(w)) unexpected();
      advance();
      if (cur_.kind != Tok::LParen) {
        restore(State{name.end, name.line, name});
        fail("'" + w + "' is not a variable or a procedure call (variables start with '$')");
      }
      return parseCallArgs(name);
    }
    default:
      unexpected();
  }
}

}  // namespace mqhost::mel
