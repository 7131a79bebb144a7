// A MEL value: the scalar and array types of the language, with MEL's conversions.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace mqhost::mel {

// Vector and the types after it carry their values in Value's shared payload; the
// interpreter tells them from the others by that order.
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
  const Vec3& vec() const { return ext().vec; }  // a Vector's components
  const std::vector<Vec3>& vectors() const { return ext().vectors; }
  std::vector<Vec3>& vectors() { return own().vectors; }
  int rows() const { return ext().rows; }
  int columns() const { return ext().columns; }
  const std::vector<double>& cells() const { return ext().cells; }  // a Matrix's cells, row by row
  std::vector<double>& cells() { return own().cells; }
  double& cell(int r, int c) { Ext& e = own(); return e.cells[static_cast<std::size_t>(r) * e.columns + c]; }
  double cell(int r, int c) const { const Ext& e = ext(); return e.cells[static_cast<std::size_t>(r) * e.columns + c]; }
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
  // The payload of a vector, a vector array or a matrix, shared between copies until one
  // of them changes it: the scalar types, which most values are, stay as small and as
  // cheap to copy as they were before these types existed.
  struct Ext {
    Vec3 vec{};
    std::vector<Vec3> vectors;
    int rows = 0, columns = 0;
    std::vector<double> cells;
  };
  const Ext& ext() const;
  Ext& own();  // this value's own payload (a copy of a shared one), made if missing
  std::shared_ptr<Ext> ext_;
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
