// A MEL value: the scalar and array types of the language, with MEL's conversions.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace mqhost::mel {

enum class Type { None, Int, Float, String, IntArray, FloatArray, StringArray, Vector, VectorArray, Matrix };

using Vec3 = std::array<double, 3>;

// Name of a type as MEL writes it in declarations ("int", "float[]", "vector", ...); "" for None.
const char* typeName(Type t);
bool isArrayType(Type t);
Type elementType(Type arrayType);  // IntArray -> Int, ...; scalars map to themselves
Type arrayTypeOf(Type scalar);     // Int -> IntArray, ...

class Value {
 public:
  Value() = default;  // None: a command or proc that returns nothing
  Value(int v);
  Value(double v);
  Value(const char* v);
  Value(std::string v);
  Value(std::vector<int> v);
  Value(std::vector<double> v);
  Value(std::vector<std::string> v);
  Value(const Vec3& v);
  Value(std::vector<Vec3> v);
  // A rows x columns matrix; cells holds the rows one after another (missing cells are 0).
  static Value matrix(int rows, int columns, std::vector<double> cells = {});
  static Value defaultOf(Type t);  // 0, 0.0, "", <<0, 0, 0>>, an empty array or a 0x0 matrix

  Type type() const { return type_; }
  bool isNone() const { return type_ == Type::None; }
  bool isArray() const { return isArrayType(type_); }

  // Scalar conversions as MEL does them: float to int truncates toward zero, strings read
  // their leading number ("12abc" is 12, "abc" is 0), numbers print as formatNumber does.
  // A vector reads as its length and prints as its three numbers ("1 2 3"); a matrix
  // prints as its literal ("<<1, 2; 3, 4>>") and reads as the length of its first row.
  // An array converts through its first element (empty: the neutral value).
  int asInt() const;
  double asFloat() const;
  std::string asString() const;
  // The text of a String, without a copy (for a String only).
  const std::string& text() const { return s_; }
  bool truthy() const;  // non-zero number, non-empty string, non-empty array

  // Array access (empty vectors when the value is not that array type).
  const std::vector<int>& ints() const { return ints_; }
  const std::vector<double>& floats() const { return floats_; }
  const std::vector<std::string>& strings() const { return strings_; }
  std::vector<int>& ints() { return ints_; }
  std::vector<double>& floats() { return floats_; }
  std::vector<std::string>& strings() { return strings_; }
  const Vec3& vec() const { return vec_; }  // a Vector's components
  const std::vector<Vec3>& vectors() const { return vectors_; }
  std::vector<Vec3>& vectors() { return vectors_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const std::vector<double>& cells() const { return cells_; }  // a Matrix's cells, row by row
  std::vector<double>& cells() { return cells_; }
  double& cell(int r, int c) { return cells_[static_cast<std::size_t>(r) * columns_ + c]; }
  double cell(int r, int c) const { return cells_[static_cast<std::size_t>(r) * columns_ + c]; }
  std::size_t size() const;  // array length; string length for String; 0 otherwise
  Value element(std::size_t i) const;  // element i of an array (neutral value past the end)

  // This value converted to type t (scalar <-> scalar, array <-> array of another element
  // type, vector <-> an int or float array of three, vector <-> a 1x3 matrix). Returns
  // false, leaving out untouched, where MEL has no conversion (scalar <-> array, a
  // number or text to a matrix, text that does not start with a vector to a vector).
  bool convertTo(Type t, Value& out) const;

  bool operator==(const Value& o) const;

 private:
  Type type_ = Type::None;
  int i_ = 0;
  double f_ = 0.0;
  std::string s_;
  std::vector<int> ints_;
  std::vector<double> floats_;
  std::vector<std::string> strings_;
  Vec3 vec_{};
  std::vector<Vec3> vectors_;
  int rows_ = 0, columns_ = 0;
  std::vector<double> cells_;
};

double magnitude(const Vec3& v);
// A vector as text, its components separated by blanks ("1 2.5 3").
std::string formatVector(const Vec3& v);
// Reads "<<x, y, z>>" or three numbers separated by blanks at the start of s.
bool parseVector(const std::string& s, Vec3& out);

// Float to text as MEL prints it: up to 10 significant digits, no trailing zeros, so a
// whole float prints as "4" and 3.5 as "3.5".
std::string formatFloat(double v);
// Leading-number reads used by the conversions; *ok reports whether the whole text was a number.
int parseInt(const std::string& s, bool* ok = nullptr);
double parseFloat(const std::string& s, bool* ok = nullptr);

}  // namespace mqhost::mel
