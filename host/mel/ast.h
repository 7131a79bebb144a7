// The syntax tree of a MEL text. A text is parsed once into a Unit, then walked.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "mel/lexer.h"
#include "mel/value.h"

namespace mqhost::mel {

enum class ExprKind {
  Literal, ArrayLit, VecLit, Var, Index, Component, Unary, Cast, Binary, Ternary, Assign, IncDec, Call
};

struct Expr {
  Expr(ExprKind k, int l) : kind(k), line(l) {}
  virtual ~Expr() = default;
  ExprKind kind;
  int line;
  int depth = 1;  // height of this subtree; bounded so that walking it cannot exhaust the stack
};
using ExprPtr = std::unique_ptr<Expr>;

struct LiteralExpr : Expr {
  LiteralExpr(int l, Value v) : Expr(ExprKind::Literal, l), value(std::move(v)) {}
  Value value;
};

struct ArrayLitExpr : Expr {
  explicit ArrayLitExpr(int l) : Expr(ExprKind::ArrayLit, l) {}
  std::vector<ExprPtr> elems;
};

// <<1, 2, 3>> (a vector) or <<1, 2; 3, 4>> (a matrix, rows separated by ';').
struct VecLitExpr : Expr {
  explicit VecLitExpr(int l) : Expr(ExprKind::VecLit, l) {}
  std::vector<std::vector<ExprPtr>> rows;
};

struct VarExpr : Expr {
  VarExpr(int l, std::string n) : Expr(ExprKind::Var, l), name(std::move(n)) {}
  std::string name;  // without '$'
};

struct IndexExpr : Expr {
  IndexExpr(int l, std::string n, ExprPtr i)
      : Expr(ExprKind::Index, l), name(std::move(n)), index(std::move(i)) {}
  std::string name;
  ExprPtr index;
  ExprPtr column;  // $m[row][column] of a matrix; null for an array element
};

struct ComponentExpr : Expr {  // ($v.x), $points[2].y
  ComponentExpr(int l, ExprPtr e, int a) : Expr(ExprKind::Component, l), operand(std::move(e)), axis(a) {}
  ExprPtr operand;
  int axis;  // 0, 1, 2 for x, y, z
};

struct UnaryExpr : Expr {  // '-', '+' or '!'
  UnaryExpr(int l, Tok o, ExprPtr e) : Expr(ExprKind::Unary, l), op(o), operand(std::move(e)) {}
  Tok op;
  ExprPtr operand;
};

struct CastExpr : Expr {  // (int) x, float(x), ...
  CastExpr(int l, Type t, ExprPtr e) : Expr(ExprKind::Cast, l), type(t), operand(std::move(e)) {}
  Type type;
  ExprPtr operand;
};

struct BinaryExpr : Expr {  // arithmetic, comparison, && and ||
  BinaryExpr(int l, Tok o, ExprPtr a, ExprPtr b)
      : Expr(ExprKind::Binary, l), op(o), lhs(std::move(a)), rhs(std::move(b)) {}
  Tok op;
  ExprPtr lhs, rhs;
};

struct TernaryExpr : Expr {
  explicit TernaryExpr(int l) : Expr(ExprKind::Ternary, l) {}
  ExprPtr cond, a, b;
};

struct AssignExpr : Expr {  // target is a VarExpr or an IndexExpr
  AssignExpr(int l, Tok o, ExprPtr t, ExprPtr v)
      : Expr(ExprKind::Assign, l), op(o), target(std::move(t)), value(std::move(v)) {}
  Tok op;
  ExprPtr target, value;
};

struct IncDecExpr : Expr {
  IncDecExpr(int l, bool pre, bool inc_, ExprPtr t)
      : Expr(ExprKind::IncDec, l), prefix(pre), inc(inc_), target(std::move(t)) {}
  bool prefix, inc;
  ExprPtr target;
};

struct CallExpr : Expr {
  CallExpr(int l, std::string n) : Expr(ExprKind::Call, l), name(std::move(n)) {}
  std::string name;
  std::vector<ExprPtr> args;
  bool commandSyntax = false;
};

enum class StmtKind {
  Empty, Expr, Decl, Block, If, While, DoWhile, For, ForIn, Switch, Break, Continue, Return, Proc
};

struct Stmt {
  Stmt(StmtKind k, int l) : kind(k), line(l) {}
  virtual ~Stmt() = default;
  StmtKind kind;
  int line;
};
using StmtPtr = std::unique_ptr<Stmt>;

struct ExprStmt : Stmt {
  ExprStmt(int l, ExprPtr e) : Stmt(StmtKind::Expr, l), expr(std::move(e)) {}
  ExprPtr expr;
};

struct Declarator {
  std::string name;
  bool isArray = false;
  ExprPtr size;     // int $a[3]; the rows of matrix $m[2][3]
  ExprPtr columns;  // the columns of a matrix
  ExprPtr init;
  int line = 0;
};

struct DeclStmt : Stmt {
  DeclStmt(int l, Type t, bool g) : Stmt(StmtKind::Decl, l), type(t), global(g) {}
  Type type;  // the scalar type written; each declarator may make it an array
  bool global;
  std::vector<Declarator> vars;
};

struct BlockStmt : Stmt {
  explicit BlockStmt(int l) : Stmt(StmtKind::Block, l) {}
  std::vector<StmtPtr> body;
};

struct IfStmt : Stmt {
  explicit IfStmt(int l) : Stmt(StmtKind::If, l) {}
  ExprPtr cond;
  StmtPtr then, otherwise;
};

struct WhileStmt : Stmt {  // also do-while
  WhileStmt(StmtKind k, int l) : Stmt(k, l) {}
  ExprPtr cond;
  StmtPtr body;
};

struct ForStmt : Stmt {
  explicit ForStmt(int l) : Stmt(StmtKind::For, l) {}
  std::vector<ExprPtr> init;
  ExprPtr cond;  // may be null: forever
  std::vector<ExprPtr> step;
  StmtPtr body;
};

struct ForInStmt : Stmt {
  explicit ForInStmt(int l) : Stmt(StmtKind::ForIn, l) {}
  std::string var;
  Type declType = Type::None;  // for (string $x in ...) declares $x in the loop
  ExprPtr array;
  StmtPtr body;
};

struct SwitchStmt : Stmt {
  explicit SwitchStmt(int l) : Stmt(StmtKind::Switch, l) {}
  struct Label {
    ExprPtr value;  // null for default
    std::size_t index;  // first statement of body it leads to
    int line;
  };
  ExprPtr subject;
  std::vector<Label> labels;
  std::vector<StmtPtr> body;
};

struct ReturnStmt : Stmt {
  ReturnStmt(int l, ExprPtr v) : Stmt(StmtKind::Return, l), value(std::move(v)) {}
  ExprPtr value;  // may be null
};

struct Param {
  std::string name;
  Type type;
};

struct ProcDef {
  std::string name;
  bool global = false;
  Type returnType = Type::None;
  std::vector<Param> params;
  std::unique_ptr<BlockStmt> body;
  int line = 0;
};

struct ProcStmt : Stmt {
  ProcStmt(int l, std::unique_ptr<ProcDef> d) : Stmt(StmtKind::Proc, l), def(std::move(d)) {}
  std::unique_ptr<ProcDef> def;
};

// One parsed text (a command line, an eval string or a file). Its non-global procs are
// visible only to code in the same text.
struct Unit {
  std::string file;  // "" for command text and eval strings
  std::vector<StmtPtr> stmts;
  std::unordered_map<std::string, const ProcDef*> localProcs;  // filled as definitions run
};

}  // namespace mqhost::mel
