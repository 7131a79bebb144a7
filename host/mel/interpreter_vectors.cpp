// The vector and matrix types: their literals, components, cells and operators.
#include <cmath>

#include "mel/interpreter_impl.h"

namespace mqhost::mel {

namespace {

// Evaluates the language's vector and matrix values: literals, component reads, negation, binary
// operators and cells. Binary work enters through vectorBinary, which settles arrays, text and
// mixed operands first and hands whatever is to be computed as a matrix to matrixBinary. Matrix
// variables go another way: sizedMatrix makes the declared one, fitMatrix puts a whole value into
// it, and matrixCell gives access to one cell after checkCell has approved it. Failures leave by
// raise or illegal, which do not return, so the code after such a call may rely on the condition
// it tested.
std::string varName(const std::string& name) { return "\"$" + name + "\""; }

std::string sizeText(const Value& m) { return std::to_string(m.rows()) + "x" + std::to_string(m.columns()); }

// A value of no type counts as a number here, so it can join matrix arithmetic through asFloat;
// sizedMatrix has to exclude it separately.
bool isNumber(const Value& v) { return v.type() == Type::Int || v.type() == Type::Float || v.isNone(); }

// A scalar operand stands for a vector with that value in each component.
Vec3 spread(const Value& v) {
  if (v.type() == Type::Vector) return v.vec();
  const double d = v.asFloat();
  return Vec3{d, d, d};
}

}  // namespace

// Evaluates the literal row by row, left to right, and picks the result type from the shape: a
// single row of three numbers becomes a vector, any other shape a matrix.
Value Interpreter::Impl::evalVecLit(const VecLitExpr& lit) {
  std::vector<std::vector<double>> rows;
  rows.reserve(lit.rows.size());
  for (const auto& row : lit.rows) {
    rows.emplace_back();
    for (const ExprPtr& e : row) {
      const Value v = eval(*e);
      if (v.isArray() || v.type() == Type::Vector || v.type() == Type::Matrix)
        raise(std::string("A vector or matrix literal holds numbers, not data of type ") + typeName(v.type()) + ".");
      rows.back().push_back(v.asFloat());
    }
    // Each finished row is compared with the first, so a ragged literal is refused before the
    // flattening below, which relies on equal row lengths.
    if (rows.back().size() != rows.front().size())
      raise("The rows of a matrix literal must all have the same number of values.");
  }
  // <<1, 2, 3>> ends here as a vector, while <<1, 2>> goes on and becomes a 1x2 matrix.
  if (rows.size() == 1 && rows[0].size() == 3) return Value(Vec3{rows[0][0], rows[0][1], rows[0][2]});
  const int columns = static_cast<int>(rows.front().size());
  // Cells are laid end to end, one row after another: rows {1, 2} and {3, 4} give 1, 2, 3, 4 with
  // columns = 2.
  std::vector<double> cells;
  cells.reserve(rows.size() * rows.front().size());
  for (const auto& r : rows) cells.insert(cells.end(), r.begin(), r.end());
  return Value::matrix(static_cast<int>(rows.size()), columns, std::move(cells));
}

// The axis runs from 0 to 2 and serves both as the index into the vector and as the offset from
// 'x' in the message, so axis 1 reads the second number and is named y.
Value Interpreter::Impl::evalComponent(const ComponentExpr& c) {
  const Value v = eval(*c.operand);
  if (v.type() != Type::Vector)
    raise(std::string("The .") + static_cast<char>('x' + c.axis) + " component needs a vector, not data of type " +
          (v.isNone() ? "void" : typeName(v.type())) + ".");
  return Value(v.vec()[static_cast<std::size_t>(c.axis)]);
}

// Expects a vector or a matrix; whatever is not a vector is treated as having cells. The matrix is
// copied first because the operand must stay unchanged.
Value Interpreter::Impl::negated(const Value& v) {
  if (v.type() == Type::Vector) return Value(Vec3{-v.vec()[0], -v.vec()[1], -v.vec()[2]});
  Value m = v;
  for (double& d : m.cells()) d = -d;
  return m;
}

// The order of the tests matters: arrays are refused first, then text takes over, then matrices
// are sent away, so the switch sees only vectors and numbers.
Value Interpreter::Impl::vectorBinary(Tok op, const Value& a, const Value& b) {
  if (a.isArray() || b.isArray()) illegal(op, a.isArray() ? a.type() : b.type());
  if (a.type() == Type::String || b.type() == Type::String) {
    // Text dominates: the other side takes part as its text.
    if (op == Tok::Plus) return Value(a.asString() + b.asString());
    if (op == Tok::Eq) return Value(a.asString() == b.asString() ? 1 : 0);
    if (op == Tok::Ne) return Value(a.asString() != b.asString() ? 1 : 0);
    illegal(op, Type::String);
  }
  // Between a vector and a matrix the left side's type wins; numbers join either.
  if (a.type() == Type::Matrix) return matrixBinary(op, a, b.type() == Type::Vector ? converted(b, Type::Matrix) : b);
  // A number on the left goes straight to the matrix operators. A vector on the left turns the
  // matrix into a vector and calls this method again, which then ends in the switch because
  // neither side is a matrix any more.
  if (b.type() == Type::Matrix) {
    if (a.type() != Type::Vector) return matrixBinary(op, a, b);
    return vectorBinary(op, a, converted(b, Type::Vector));
  }
  const bool bothVectors = a.type() == Type::Vector && b.type() == Type::Vector;
  const Vec3 x = spread(a), y = spread(b);
  switch (op) {
    case Tok::Plus: return Value(Vec3{x[0] + y[0], x[1] + y[1], x[2] + y[2]});
    case Tok::Minus: return Value(Vec3{x[0] - y[0], x[1] - y[1], x[2] - y[2]});
    case Tok::Star:
      // Two vectors give their dot product, a single number: <<1, 2, 3>> * <<4, 5, 6>> is 4 + 10 +
      // 18 = 32. With a number the product is per component, so <<1, 2, 3>> * 2 is <<2, 4, 6>>.
      if (bothVectors) return Value(x[0] * y[0] + x[1] * y[1] + x[2] * y[2]);
      return Value(Vec3{x[0] * y[0], x[1] * y[1], x[2] * y[2]});
    case Tok::Slash:
    case Tok::Percent: {
      // One zero component in the divisor is enough to refuse the whole operation, for both / and
      // %.
      if (y[0] == 0.0 || y[1] == 0.0 || y[2] == 0.0) raise("Division by zero.");
      if (op == Tok::Slash) return Value(Vec3{x[0] / y[0], x[1] / y[1], x[2] / y[2]});
      return Value(Vec3{std::fmod(x[0], y[0]), std::fmod(x[1], y[1]), std::fmod(x[2], y[2])});
    }
    case Tok::Caret:
      // The cross product has no meaning for a spread number, so the side that is not a vector is
      // the one reported.
      if (!bothVectors) illegal(op, a.type() == Type::Vector ? b.type() : a.type());
      return Value(Vec3{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]});
    case Tok::Eq: return Value(x == y ? 1 : 0);
    case Tok::Ne: return Value(x == y ? 0 : 1);
    case Tok::Lt:
    case Tok::Gt:
    case Tok::Le:
    case Tok::Ge: {
      // Order between vectors is the order of their lengths.
      const double l = a.type() == Type::Vector ? magnitude(x) : a.asFloat();
      // A number is compared as it is, not as the length of its spread form: <<1, 1, 1>> < 2
      // compares about 1.73 with 2 and gives 1. Spreading would also lose the sign of a negative
      // number.
      const double r = b.type() == Type::Vector ? magnitude(y) : b.asFloat();
      switch (op) {
        case Tok::Lt: return Value(l < r ? 1 : 0);
        case Tok::Gt: return Value(l > r ? 1 : 0);
        case Tok::Le: return Value(l <= r ? 1 : 0);
        default: return Value(l >= r ? 1 : 0);
      }
    }
    default: illegal(op, Type::Vector);
  }
}

Value Interpreter::Impl::matrixBinary(Tok op, const Value& a, const Value& b) {
  const bool am = a.type() == Type::Matrix, bm = b.type() == Type::Matrix;
  // Each side must be a matrix or a number; the message names the type of the other operand when
  // the left one is a matrix.
  if ((!am && !isNumber(a)) || (!bm && !isNumber(b))) illegal(op, am ? b.type() : a.type());
  auto sizesDiffer = [&]() {
    raise(std::string("Matrix sizes do not match for ") + describe(op, "") + ": " + sizeText(a) + " and " +
          sizeText(b) + ".");
  };
  // Builds a result by applying f cell by cell, with a number standing for every cell of its side.
  // The shape comes from the left matrix if there is one, so two matrices must have been checked
  // for equal size beforehand.
  auto each = [&](auto f) {
    const Value& shape = am ? a : b;
    Value out = Value::matrix(shape.rows(), shape.columns());
    for (int r = 0; r < shape.rows(); ++r)
      for (int c = 0; c < shape.columns(); ++c)
        out.cell(r, c) = f(am ? a.cell(r, c) : a.asFloat(), bm ? b.cell(r, c) : b.asFloat());
    return out;
  };
  switch (op) {
    case Tok::Plus:
    case Tok::Minus:
      if (am && bm && (a.rows() != b.rows() || a.columns() != b.columns())) sizesDiffer();
      if (op == Tok::Plus) return each([](double x, double y) { return x + y; });
      return each([](double x, double y) { return x - y; });
    case Tok::Star: {
      if (!am || !bm) return each([](double x, double y) { return x * y; });
      // The true matrix product needs as many columns on the left as rows on the right: 2x3 times
      // 3x1 gives 2x1.
      if (a.columns() != b.rows()) sizesDiffer();
      Value out = Value::matrix(a.rows(), b.columns());
      for (int r = 0; r < a.rows(); ++r)
        for (int c = 0; c < b.columns(); ++c) {
          double sum = 0.0;
          for (int k = 0; k < a.columns(); ++k) sum += a.cell(r, k) * b.cell(k, c);
          out.cell(r, c) = sum;
        }
      return out;
    }
    case Tok::Slash:
      if (bm) illegal(op, Type::Matrix);  // a matrix divides by a number only
      if (b.asFloat() == 0.0) raise("Division by zero.");
      return each([](double x, double y) { return x / y; });
    case Tok::Eq:
    case Tok::Ne: {
      // A matrix never equals a number, and comparing them is not an error: == gives 0 and !=
      // gives 1.
      const bool same = am && bm && a == b;
      return Value(same == (op == Tok::Eq) ? 1 : 0);
    }
    default: illegal(op, Type::Matrix);
  }
}

void Interpreter::Impl::checkCell(const Value& m, const std::string& name, int row, int column) {
  if (m.type() != Type::Matrix) raise(varName(name) + " is not a matrix.");
  if (row >= m.rows() || column >= m.columns())
    raise("Element [" + std::to_string(row) + "][" + std::to_string(column) + "] of " + varName(name) +
          " does not exist: it is a " + sizeText(m) + " matrix.");
}

double& Interpreter::Impl::matrixCell(Var& var, const std::string& name, int row, int column) {
  checkCell(var.v, name, row, column);
  return var.v.cell(row, column);
}

void Interpreter::Impl::fitMatrix(Value& target, const std::string& name, const Value& m) {
  if (target.rows() == 0 && target.columns() == 0) {
    target = m;
    return;
  }
  if (m.rows() > target.rows() || m.columns() > target.columns())
    raise("A " + sizeText(m) + " matrix does not fit in " + varName(name) + ", a " + sizeText(target) + " matrix.");
  // The result starts from a new matrix, so cells outside m do not keep old values: a 2x2 value
  // put into a 3x3 variable leaves the third row and column zero.
  Value out = Value::matrix(target.rows(), target.columns());
  for (int r = 0; r < m.rows(); ++r)
    for (int c = 0; c < m.columns(); ++c) out.cell(r, c) = m.cell(r, c);
  target = std::move(out);
}

// Both size expressions must be present in the declarator, since they are dereferenced without a
// test; rows are evaluated before columns.
Value Interpreter::Impl::sizedMatrix(const Declarator& d) {
  int dims[2] = {0, 0};
  const Expr* exprs[2] = {d.size.get(), d.columns.get()};
  for (int i = 0; i < 2; ++i) {
    const Value n = eval(*exprs[i]);
    if (!isNumber(n) || n.isNone()) raise("A matrix size must be a number.");
    dims[i] = n.asInt();
  }
  // The product is taken in size_t because two large int sizes could overflow int. The limit is
  // 1048576 cells, so 1024x1024 is accepted and 1024x1025 refused.
  if (dims[0] < 1 || dims[1] < 1 ||
      static_cast<std::size_t>(dims[0]) * static_cast<std::size_t>(dims[1]) > kMaxArrayGrowth)
    raise("Matrix size " + std::to_string(dims[0]) + "x" + std::to_string(dims[1]) + " is out of range.");
  return Value::matrix(dims[0], dims[1]);
}

}  // namespace mqhost::mel
