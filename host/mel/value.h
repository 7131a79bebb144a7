// A MEL value: the scalar and array types of the language, with MEL's conversions.
#pragma once

#include <string>
#include <vector>

namespace mqhost::mel {

enum class Type { None, Int, Float, String, IntArray, FloatArray, StringArray };

// Name of a type as MEL writes it in declarations ("int", "float[]", ...); "" for None.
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
  static Value defaultOf(Type t);  // 0, 0.0, "" or an empty array

  Type type() const { return type_; }
  bool isNone() const { return type_ == Type::None; }
  bool isArray() const { return isArrayType(type_); }

  // Scalar conversions as MEL does them: float to int truncates toward zero, strings read
  // their leading number ("12abc" is 12, "abc" is 0), numbers print as formatNumber does.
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
  std::size_t size() const;  // array length; string length for String; 0 otherwise
  Value element(std::size_t i) const;  // element i of an array (neutral value past the end)

  // This value converted to type t (scalar <-> scalar, array <-> array of another element
  // type). Returns false, leaving out untouched, for scalar <-> array.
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
};

// Float to text as MEL prints it: up to 10 significant digits, no trailing zeros, so a
// whole float prints as "4" and 3.5 as "3.5".
std::string formatFloat(double v);
// Leading-number reads used by the conversions; *ok reports whether the whole text was a number.
int parseInt(const std::string& s, bool* ok = nullptr);
double parseFloat(const std::string& s, bool* ok = nullptr);

}  // namespace mqhost::mel
