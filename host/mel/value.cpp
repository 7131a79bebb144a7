#include "mel/value.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace mqhost::mel {

const char* typeName(Type t) {
  switch (t) {
    case Type::None: return "";
    case Type::Int: return "int";
    case Type::Float: return "float";
    case Type::String: return "string";
    case Type::IntArray: return "int[]";
    case Type::FloatArray: return "float[]";
    case Type::StringArray: return "string[]";
    case Type::Vector: return "vector";
    case Type::VectorArray: return "vector[]";
    case Type::Matrix: return "matrix";
  }
  return "";
}

bool isArrayType(Type t) {
  return t == Type::IntArray || t == Type::FloatArray || t == Type::StringArray || t == Type::VectorArray;
}

Type elementType(Type t) {
  switch (t) {
    case Type::IntArray: return Type::Int;
    case Type::FloatArray: return Type::Float;
    case Type::StringArray: return Type::String;
    case Type::VectorArray: return Type::Vector;
    default: return t;
  }
}

Type arrayTypeOf(Type t) {
  switch (t) {
    case Type::Int: return Type::IntArray;
    case Type::Float: return Type::FloatArray;
    case Type::String: return Type::StringArray;
    case Type::Vector: return Type::VectorArray;
    default: return t;
  }
}

Value::Value(int v) : type_(Type::Int), i_(v) {}
Value::Value(double v) : type_(Type::Float), f_(v) {}
Value::Value(const char* v) : type_(Type::String), s_(v ? v : "") {}
Value::Value(std::string v) : type_(Type::String), s_(std::move(v)) {}
Value::Value(std::vector<int> v) : type_(Type::IntArray), ints_(std::move(v)) {}
Value::Value(std::vector<double> v) : type_(Type::FloatArray), floats_(std::move(v)) {}
Value::Value(std::vector<std::string> v) : type_(Type::StringArray), strings_(std::move(v)) {}
Value::Value(const Vec3& v) : type_(Type::Vector) { own().vec = v; }
Value::Value(std::vector<Vec3> v) : type_(Type::VectorArray) { own().vectors = std::move(v); }

Value Value::matrix(int rows, int columns, std::vector<double> cells) {
  Value m;
  m.type_ = Type::Matrix;
  Ext& e = m.own();
  e.rows = rows < 0 ? 0 : rows;
  e.columns = columns < 0 ? 0 : columns;
  cells.resize(static_cast<std::size_t>(e.rows) * e.columns, 0.0);
  e.cells = std::move(cells);
  return m;
}

const Value::Ext& Value::ext() const {
  static const Ext kNone;
  return ext_ ? *ext_ : kNone;
}

Value::Ext& Value::own() {
  if (!ext_) ext_ = std::make_shared<Ext>();
  else if (ext_.use_count() > 1) ext_ = std::make_shared<Ext>(*ext_);
  return *ext_;
}

Value Value::defaultOf(Type t) {
  switch (t) {
    case Type::None: return Value();
    case Type::Int: return Value(0);
    case Type::Float: return Value(0.0);
    case Type::String: return Value(std::string());
    case Type::IntArray: return Value(std::vector<int>());
    case Type::FloatArray: return Value(std::vector<double>());
    case Type::StringArray: return Value(std::vector<std::string>());
    case Type::Vector: return Value(Vec3{0.0, 0.0, 0.0});
    case Type::VectorArray: return Value(std::vector<Vec3>());
    case Type::Matrix: return matrix(0, 0);
  }
  return Value();
}

namespace {

// Truncation toward zero that stays defined for NaN and out-of-range values (the C++
// cast is undefined there): NaN reads as 0 and the rest saturates.
int truncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

// A matrix's first row as a vector (a row shorter than three is padded with zeros).
Vec3 firstRow(const Value& m) {
  Vec3 v{0.0, 0.0, 0.0};
  if (m.rows() > 0)
    for (int c = 0; c < m.columns() && c < 3; ++c) v[c] = m.cell(0, c);
  return v;
}

std::string formatMatrix(const Value& m) {
  std::string s = "<<";
  for (int r = 0; r < m.rows(); ++r) {
    if (r) s += "; ";
    for (int c = 0; c < m.columns(); ++c) s += (c ? ", " : "") + formatFloat(m.cell(r, c));
  }
  return s + ">>";
}

}  // namespace

double magnitude(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

std::string formatVector(const Vec3& v) {
  return formatFloat(v[0]) + " " + formatFloat(v[1]) + " " + formatFloat(v[2]);
}

int Value::asInt() const {
  switch (type_) {
    case Type::None: return 0;
    case Type::Int: return i_;
    case Type::Float: return truncToInt(f_);
    case Type::String: return parseInt(s_);
    case Type::Vector: return truncToInt(magnitude(vec()));
    case Type::Matrix: return truncToInt(magnitude(firstRow(*this)));
    default: return element(0).asInt();
  }
}

double Value::asFloat() const {
  switch (type_) {
    case Type::None: return 0.0;
    case Type::Int: return i_;
    case Type::Float: return f_;
    case Type::String: return parseFloat(s_);
    case Type::Vector: return magnitude(vec());
    case Type::Matrix: return magnitude(firstRow(*this));
    default: return element(0).asFloat();
  }
}

std::string Value::asString() const {
  switch (type_) {
    case Type::None: return std::string();
    case Type::Int: return std::to_string(i_);
    case Type::Float: return formatFloat(f_);
    case Type::String: return s_;
    case Type::Vector: return formatVector(vec());
    case Type::Matrix: return formatMatrix(*this);
    default: return element(0).asString();
  }
}

bool Value::truthy() const {
  switch (type_) {
    case Type::None: return false;
    case Type::Int: return i_ != 0;
    case Type::Float: return f_ != 0.0;
    case Type::String: return !s_.empty();
    case Type::Vector: return vec()[0] != 0.0 || vec()[1] != 0.0 || vec()[2] != 0.0;
    case Type::Matrix:
      for (double d : cells())
        if (d != 0.0) return true;
      return false;
    default: return size() != 0;
  }
}

std::size_t Value::size() const {
  switch (type_) {
    case Type::IntArray: return ints_.size();
    case Type::FloatArray: return floats_.size();
    case Type::StringArray: return strings_.size();
    case Type::VectorArray: return vectors().size();
    case Type::String: return s_.size();
    default: return 0;
  }
}

Value Value::element(std::size_t i) const {
  switch (type_) {
    case Type::IntArray: return Value(i < ints_.size() ? ints_[i] : 0);
    case Type::FloatArray: return Value(i < floats_.size() ? floats_[i] : 0.0);
    case Type::StringArray: return Value(i < strings_.size() ? strings_[i] : std::string());
    case Type::VectorArray: return Value(i < vectors().size() ? vectors()[i] : Vec3{0.0, 0.0, 0.0});
    default: return Value();
  }
}

bool Value::convertTo(Type t, Value& out) const {
  if (t == type_) {
    out = *this;
    return true;
  }
  if (t == Type::None) {
    out = Value();
    return true;
  }
  // A command or proc that returned nothing reads as the neutral value of any type.
  if (type_ == Type::None) {
    out = defaultOf(t);
    return true;
  }
  if (t == Type::Vector) {
    switch (type_) {
      case Type::Int:
      case Type::Float: {
        const double d = asFloat();
        out = Value(Vec3{d, d, d});
        return true;
      }
      case Type::String: {
        Vec3 v;
        if (!parseVector(s_, v)) return false;
        out = Value(v);
        return true;
      }
      case Type::IntArray:
      case Type::FloatArray: {
        if (size() != 3) return false;
        out = Value(Vec3{element(0).asFloat(), element(1).asFloat(), element(2).asFloat()});
        return true;
      }
      case Type::Matrix:
        if (rows() != 1 || columns() > 3) return false;
        out = Value(firstRow(*this));
        return true;
      default: return false;
    }
  }
  if (t == Type::Matrix) {
    if (type_ != Type::Vector) return false;
    out = matrix(1, 3, {vec()[0], vec()[1], vec()[2]});
    return true;
  }
  if (type_ == Type::Vector && (t == Type::IntArray || t == Type::FloatArray || t == Type::StringArray)) {
    const Value parts(std::vector<double>{vec()[0], vec()[1], vec()[2]});
    return parts.convertTo(t, out);
  }
  if (isArray() != isArrayType(t)) return false;
  if (!isArray()) {
    switch (t) {
      case Type::Int: out = Value(asInt()); break;
      case Type::Float: out = Value(asFloat()); break;
      default: out = Value(asString()); break;
    }
    return true;
  }
  const std::size_t n = size();
  switch (t) {
    case Type::IntArray: {
      if (type_ == Type::VectorArray) return false;
      std::vector<int> v(n);
      for (std::size_t i = 0; i < n; ++i) v[i] = element(i).asInt();
      out = Value(std::move(v));
      break;
    }
    case Type::FloatArray: {
      if (type_ == Type::VectorArray) return false;
      std::vector<double> v(n);
      for (std::size_t i = 0; i < n; ++i) v[i] = element(i).asFloat();
      out = Value(std::move(v));
      break;
    }
    case Type::VectorArray: {
      std::vector<Vec3> v(n);
      Value item;
      for (std::size_t i = 0; i < n; ++i) {
        if (!element(i).convertTo(Type::Vector, item)) return false;
        v[i] = item.vec();
      }
      out = Value(std::move(v));
      break;
    }
    default: {
      std::vector<std::string> v(n);
      for (std::size_t i = 0; i < n; ++i) v[i] = element(i).asString();
      out = Value(std::move(v));
      break;
    }
  }
  return true;
}

bool Value::operator==(const Value& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::None: return true;
    case Type::Int: return i_ == o.i_;
    case Type::Float: return f_ == o.f_;
    case Type::String: return s_ == o.s_;
    case Type::IntArray: return ints_ == o.ints_;
    case Type::FloatArray: return floats_ == o.floats_;
    case Type::StringArray: return strings_ == o.strings_;
    case Type::Vector: return vec() == o.vec();
    case Type::VectorArray: return vectors() == o.vectors();
    case Type::Matrix: return rows() == o.rows() && columns() == o.columns() && cells() == o.cells();
  }
  return false;
}

std::string formatFloat(double v) {
  // A negative zero prints as "0": MEL users never mean the sign there.
  if (v == 0.0) return "0";
  // std::to_chars is locale-independent; the host application may have switched
  // LC_NUMERIC, which would change printf's decimal point.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int parseInt(const std::string& s, bool* ok) {
  std::size_t i = 0, n = s.size();
  while (i < n && isBlank(s[i])) ++i;
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  const std::size_t digits = i;
  long long v = 0;
  while (i < n && isDigit(s[i])) {
    if (v <= 2147483648LL) v = v * 10 + (s[i] - '0');
    ++i;
  }
  if (ok) *ok = i > digits && i == n;
  if (neg) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double parseFloat(const std::string& s, bool* ok) {
  std::size_t i = 0, n = s.size();
  while (i < n && isBlank(s[i])) ++i;
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  const std::size_t start = i;
  bool any = false;
  while (i < n && isDigit(s[i])) { ++i; any = true; }
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && isDigit(s[i])) { ++i; any = true; }
  }
  if (!any) {
    if (ok) *ok = false;
    return 0.0;
  }
  bool negExp = false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) negExp = s[j++] == '-';
    if (j < n && isDigit(s[j])) {
      while (j < n && isDigit(s[j])) ++j;
      i = j;
    } else {
      negExp = false;
    }
  }
  if (ok) *ok = i == n;
  double v = 0.0;
  auto r = std::from_chars(s.data() + start, s.data() + i, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range)
    v = negExp ? 0.0 : std::numeric_limits<double>::infinity();
  else if (r.ec != std::errc())
    v = 0.0;
  return neg ? -v : v;
}

bool parseVector(const std::string& s, Vec3& out) {
  // Each number is read by the lexer's rules for a number word: digits, a point, an exponent.
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto skip = [&] {
    while (i < n && isBlank(s[i])) ++i;
  };
  auto number = [&](double& d) {
    skip();
    std::size_t j = i;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    while (j < n && (isDigit(s[j]) || s[j] == '.' || s[j] == 'e' || s[j] == 'E' ||
                     ((s[j] == '+' || s[j] == '-') && (s[j - 1] == 'e' || s[j - 1] == 'E'))))
      ++j;
    bool ok = false;
    d = parseFloat(s.substr(i, j - i), &ok);
    i = j;
    return ok;
  };
  skip();
  Vec3 v{0.0, 0.0, 0.0};
  if (s.compare(i, 2, "<<") == 0) {
    i += 2;
    for (int k = 0; k < 3; ++k) {
      if (!number(v[k])) return false;
      skip();
      if (k < 2) {
        if (i >= n || s[i] != ',') return false;
        ++i;
      }
    }
    if (s.compare(i, 2, ">>") != 0) return false;
  } else {
    for (int k = 0; k < 3; ++k) {
      if (i < n && !isBlank(s[i]) && k > 0) return false;
      if (!number(v[k])) return false;
    }
    if (i < n && !isBlank(s[i])) return false;
  }
  out = v;
  return true;
}

}  // namespace mqhost::mel
