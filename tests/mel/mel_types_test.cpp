// The vector and matrix types against a scripted host: declarations, literals, components,
// cells, operators, conversions and their refusals, each row a program with the exact
// output and messages it must give. Where a row repeats an example of the host's MEL
// reference, the expected value is the reference's (floats print with up to 10 digits
// here, where the host's Script Editor shows 6).
#include "mel_harness.h"

namespace mqhost::mel {
namespace {

// Gives the table that the parameterized test below runs row by row. A row holds the test name,
// the MEL source, the exact printed text, the expected messages, and a flag that is true in the
// rows without messages and false in the rows with an error. Error rows expect empty output, so
// nothing may be printed before the failing statement. Messages name the script line, which is why
// many of these programs put a \n before the statement that fails: moving a statement to another
// line changes the expected text.
const std::vector<Program>& typePrograms() {
  // Built on the first call and kept until exit. The vector rows pin three uses of a plain number:
  // it spreads over the components (2 + <<4, 5, 6>> is 6 7 8), a vector turned into a number
  // becomes its length (<<3, 4, 0>> gives 5), and <<1, 1, 1>> == 1 holds although that length is
  // about 1.73, so equality spreads the number too. $a * $b is the dot product, 4 + 10 + 18 = 32.
  // The cross product binds before +: <<1, 0, 0>> ^ <<0, 1, 0>> is 0 0 1, and adding <<1, 1, 1>>
  // gives 1 1 2, whereas adding first would give 0 -1 2.
  static const std::vector<Program> kPrograms = {
      // --- vectors: declaration, literal, components
      {"VectorDeclarationsAndComponents",
       R"(vector $victor; vector $roger = <<3.0, 7.7, 9.1>>, $more = <<4.5, 6.789, 9.12356>>;
          print($victor); print "|"; print($roger.x); print " "; print($roger.y); print " "; print($roger.z);
          print("|" + ($more.z) + "|" + whatIs("$roger"));)",
       "0 0 0|3 7.7 9.1|9.12356|vector variable", {}, true},
      {"VectorComponentsAreSetByAWholeVector",
       R"(vector $test = <<3.0, 7.7, 9.1>>; $test = <<$test.x, 5.5, $test.z>>; print $test;)", "3 5.5 9.1", {}, true},
      {"VectorComponentCannotBeAssigned", "vector $test = <<3.0, 7.7, 9.1>>;\n($test.y) = 5.5;", "",
       {"E: line 2: Syntax error: the left side of '=' must be a variable"}, false},
      {"ComponentOfANonVector", "float $f = 2;\nprint($f.x);", "",
       {"E: line 2: The .x component needs a vector, not data of type float."}, false},
      {"ComponentNameMustBeXYZ", "vector $v;\nprint($v.w);", "",
       {"E: line 2: Syntax error: expected x, y or z after '.' but found 'w'"}, false},
      {"LiteralElementsAreExpressions",
       R"(float $a = 2; vector $v = <<$a * 2, -1, $a + 0.5>>; print($v + "|" + <<1, 2, 3>>.y);)", "4 -1 2.5|2",
       {}, true},
      {"VectorsInCommandWords",
       R"(vector $p = <<1, 2.5, 3>>; print(`echoArgs $p ($p.y) $p.z <<4, 5, 6>>`);)",
       "vector:1 2.5 3 float:2.5 float:3 vector:4 5 6", {}, true},

      {"ComparisonInsideALiteralNeedsParentheses", R"(float $a = 2; print(<<($a > 1), $a - 1, -$a>>);)", "1 1 -2", {},
       true},
      {"BareComparisonInsideALiteral", "float $a = 2;\nprint(<<$a > 1, 0, 0>>);", "",
       {"E: line 2: Syntax error: expected '>>' but found '>'"}, false},
      {"SizeOfAVector", "vector $v;\nprint(size($v));", "",
       {"E: line 2: size needs an array or a string, not data of type vector."}, false},

      // --- vector arrays
      {"VectorArrays",
       R"(vector $pts[] = {<<1, 2, 3>>, <<4, 5, 6>>}; $pts[3] = <<7, 8, 9>>; vector $sized[2];
          print(size($pts) + " " + $pts[1].y + " [" + $pts[2] + "] " + size($sized) + " " + whatIs("$pts") + "\n");
          for ($p in $pts) print(($p.z) + ";"); print "\n"; print $pts;)",
       "4 5 [0 0 0] 2 vector[] variable\n3;6;0;9;\n1 2 3\n4 5 6\n0 0 0\n7 8 9\n", {}, true},
      {"MixedArrayLiteralWithAVectorIsVectors", R"($a = {<<1, 1, 1>>, 2}; print($a[1] + "|" + whatIs("$a"));)",
       "2 2 2|vector[] variable", {}, true},
      {"MatrixInAnArrayLiteral", "matrix $m[1][2];\n$a = {$m};", "",
       {"E: line 2: A matrix cannot be an element of an array literal."}, false},

      // --- vector operators
      {"VectorArithmetic",
       R"(vector $a = <<1, 2, 3>>, $b = <<4, 5, 6>>;
          print(($a + $b) + "|" + ($b - $a) + "|" + ($a * $b) + "|" + ($a * 2) + "|" + (0.5 * $b) + "|" + ($b / 2)
                + "|" + ($b % <<3, 3, 4>>) + "|" + (-$a) + "|" + (2 + <<4, 5, 6>>));)",
       "5 7 9|3 3 3|32|2 4 6|2 2.5 3|2 2.5 3|1 2 2|-1 -2 -3|6 7 8", {}, true},
      {"CrossProductOperator", R"(vector $a = <<2, 2, 2>>; vector $b = <<2, 4, 6>>; vector $c = $a ^ $b; print $c;)",
       "4 -8 4", {}, true},
      {"CrossProductBindsLikeMultiplication", R"(print(<<1, 0, 0>> ^ <<0, 1, 0>> + <<1, 1, 1>>);)", "1 1 2", {},
       true},
      {"VelocityTimesAHalf", R"(vector $velocity = <<2, 3, 0>>; $race = $velocity * 0.5; print($race + "|" + whatIs("$race"));)",
       "1 1.5 0|vector variable", {}, true},
      {"VectorComparisons",
       R"(vector $a = <<1, 2, 3>>; print(($a == <<1, 2, 3>>) + " " + ($a != <<1, 2, 4>>) + " " + (<<3, 4, 0>> > <<1, 1, 1>>)
               + " " + (<<3, 4, 0>> <= 5) + " " + (<<1, 1, 1>> == 1));)",
       "1 1 1 1 1", {}, true},
      {"VectorTruth",
       R"(if (<<0, 0, 0>>) print "no"; else print "zero "; if (!<<0, 0, 0>>) print "not "; if (2 && <<3, 7.7, 9>>) print "and";)",
       "zero not and", {}, true},
      {"CompoundAssignmentOnVectors", R"(vector $v = <<1, 1, 1>>; $v += <<1, 2, 3>>; $v *= 2; print $v;)", "4 6 8", {},
       true},
      {"CrossProductOfNumbers", "print(2 ^ 3);", "", {"E: line 1: Illegal operation '^' on data of type int."},
       false},
      {"CrossProductWithAFloat", "print(<<1, 0, 0>> ^ 2.5);", "",
       {"E: line 1: Illegal operation '^' on data of type float."}, false},
      {"VectorDividedByZero", "print(<<1, 2, 3>> / <<1, 0, 1>>);", "", {"E: line 1: Division by zero."}, false},
      {"VectorAndArray", "float $f[] = {1, 2};\nprint(<<1, 2, 3>> + $f);", "",
       {"E: line 2: Illegal operation '+' on data of type float[]."}, false},
      {"VectorIncrement", "vector $v;\n$v++;", "", {"E: line 2: Illegal operation '++' on data of type vector."},
       false},

      // --- vector conversions
      {"VectorToNumbersIsItsLength",
       R"(int $temp = <<1, 2, 0>>; float $len = <<1, 2, 0>>; print($temp + " " + $len + " " + (int)<<3, 4, 0>> + " " + float(<<0, 3, 4>>));)",
       "2 2.236067977 5 5", {}, true},
      {"NumbersToVectors", R"(vector $i = 3; vector $f = -1.5; print($i + "|" + $f + "|" + (vector)2);)",
       "3 3 3|-1.5 -1.5 -1.5|2 2 2", {}, true},
      {"VectorToAndFromText",
       R"(string $s = <<1, 2.5, -3>>; vector $z = (vector) "<<1, 2, 3>>"; vector $ly = vector("<<4, 5, 6>> and more");
          vector $w = "7 8.5 9"; print($s + "|" + $z + "|" + $ly + "|" + $w + "|" + ("at " + <<1, 2, 3>>));)",
       "1 2.5 -3|1 2 3|4 5 6|7 8.5 9|at 1 2 3", {}, true},
      {"TextThatIsNoVector", "vector $v = \"one two three\";", "",
       {"E: line 1: Cannot convert data of type string to type vector."}, false},
      {"VectorToAndFromFloatArrays",
       R"(vector $v = <<1, 2, 3>>; float $f[] = $v; int $i[] = <<1.9, 2, 3>>; string $s[] = $v;
          vector $back = {4.0, 5.0, 6.0}; vector $fromInts = {7, 8, 9};
          print(size($f) + ":" + $f[2] + " " + $i[0] + " " + $s[1] + " " + $back + " " + $fromInts);)",
       "3:3 1 2 4 5 6 7 8 9", {}, true},
      {"FloatArrayOfTwoIsNoVector", "float $f[] = {1, 2};\nvector $v = $f;", "",
       {"E: line 2: Cannot convert data of type float[] to type vector."}, false},
      {"VectorParametersAndReturns",
       R"(proc vector mid(vector $a, vector $b) { return ($a + $b) / 2; }
          global proc vector[] pair(vector $v) { return {$v, -$v}; }
          vector $m = mid(<<0, 0, 0>>, <<2, 4, 6>>); vector $p[] = pair(<<1, 2, 3>>);
          print($m + "|" + size($p) + "|" + $p[1] + "|" + mid(1, "3 3 3"));)",
       "1 2 3|2|-1 -2 -3|2 2 2", {}, true},
      {"VectorReturnedFromAnIntProc", R"(proc int len(vector $v) { return $v; } print(len(<<0, 0, 7>>));)", "7", {},
       true},

      // --- matrices
      {"MatrixDeclarationsStartAtZero",
       R"(matrix $a3[2][3]; print($a3 + "|" + $a3[1][2] + "|" + whatIs("$a3"));)", "<<0, 0, 0; 0, 0, 0>>|0|matrix variable",
       {}, true},
      {"MatrixLiteralFillsItsSize",
       R"(matrix $a3[3][4] = <<2.5, 4.5, 3.25, 8.05;
          1.12, 1.3, 9.5, 5.2;
          7.23, 6.006, 2.34, 4.67>>;
          matrix $small[2][3] = <<1, 2; 3, 4>>; print($a3[2][1] + "|" + $small);)",
       "6.006|<<1, 2, 0; 3, 4, 0>>", {}, true},
      {"MatrixNeedsItsSize", "matrix $a2[][];", "",
       {"E: line 1: Syntax error: a matrix needs its size: matrix $a2[rows][columns]"}, false},
      {"MatrixLiteralNeedsTheSizeToo", "matrix $a1[][] = <<1; 4>>;", "",
       {"E: line 1: Syntax error: a matrix needs its size: matrix $a1[rows][columns]"}, false},
      {"MatrixWithoutSize", "matrix $m;", "",
       {"E: line 1: Syntax error: a matrix needs its size: matrix $m[rows][columns]"}, false},
      {"MatrixCells",
       R"(matrix $a3[4][2]; $a3[1][0] = 9; $a3[3][1] = "2.5"; $a3[1][0] += 1; $a3[3][1]++;
          print($a3[1][0] + " " + $a3[3][1] + " " + $a3);)",
       "10 3.5 <<0, 0; 10, 0; 0, 0; 0, 3.5>>", {}, true},
      {"CopiesOfMatricesAndVectorArraysAreTheirOwn",
       R"(matrix $a[2][2] = <<1, 2; 3, 4>>; $b = $a; $b[0][0] = 9; $b[1][1]++;
          vector $va[] = {<<1, 2, 3>>}; $vb = $va; $vb[0] = <<0, 0, 0>>;
          proc bump(matrix $m) { $m[0][1] = 7; } bump($a);
          proc fill(vector $v[]) { $v[1] = <<4, 5, 6>>; } fill($va);
          print($a + " " + $b + " " + $va[0] + "/" + $va[1] + " " + $vb[0] + " " + size($vb));)",
       "<<1, 2; 3, 4>> <<9, 2; 3, 5>> 1 2 3/4 5 6 0 0 0 1", {}, true},
      {"MatrixCellOutside", "matrix $a3[4][2];\n$a3[0][2] = 7;", "",
       {"E: line 2: Element [0][2] of \"$a3\" does not exist: it is a 4x2 matrix."}, false},
      {"MatrixCellReadOutside", "matrix $m[2][2];\nprint($m[2][0]);", "",
       {"E: line 2: Element [2][0] of \"$m\" does not exist: it is a 2x2 matrix."}, false},
      {"MatrixIndexedOnce", "matrix $m[2][2];\nprint($m[1]);", "",
       {"E: line 2: \"$m\" is a matrix: name an element with [row][column]."}, false},
      {"ArrayIndexedTwice", "float $f[] = {1};\nprint($f[0][0]);", "", {"E: line 2: \"$f\" is not a matrix."},
       false},
      {"MatrixProduct",
       R"(matrix $m2[4][4] = <<1, 0, 0, 0; 0, 1, 0, 0; 0, 0, 1, 0; 1, 2, 3, 1>>;
          matrix $m3[4][4] = <<1, 0, 0, 0; 0, 1, 0, 0; 0, 0, 1, 0; 0, 0, 0, 1>>;
          $m3[3][0] = 0.3; $m3[3][1] = 0.4; $m3[3][2] = 0.6;
          matrix $m1[4][4] = $m2 * $m3; print $m1;)",
       "<<1, 0, 0, 0; 0, 1, 0, 0; 0, 0, 1, 0; 1.3, 2.4, 3.6, 1>>", {}, true},
      {"MatrixOfOtherShapes",
       R"(matrix $a[2][3] = <<1, 2, 3; 4, 5, 6>>; matrix $b[3][1] = <<1; 0; 2>>; $c = $a * $b;
          print($c + "|" + ($a + $a) + "|" + ($a * 2) + "|" + ($a / 2) + "|" + (-$b) + "|" + ($a == $a) + ($a != $a));)",
       "<<7; 16>>|<<2, 4, 6; 8, 10, 12>>|<<2, 4, 6; 8, 10, 12>>|<<0.5, 1, 1.5; 2, 2.5, 3>>|<<-1; 0; -2>>|10", {},
       true},
      {"MatrixSizesMustAgree", "matrix $a[2][2];\nmatrix $b[3][3];\nprint($a * $b);", "",
       {"E: line 3: Matrix sizes do not match for '*': 2x2 and 3x3."}, false},
      {"MatrixSumSizesMustAgree", "matrix $a[2][2];\nmatrix $b[2][3];\nprint($a + $b);", "",
       {"E: line 3: Matrix sizes do not match for '+': 2x2 and 2x3."}, false},
      {"MatrixDividedByAMatrix", "matrix $a[1][1] = <<2>>;\nprint($a / $a);", "",
       {"E: line 2: Illegal operation '/' on data of type matrix."}, false},
      {"MatrixTooLargeForTheVariable", "matrix $m[2][2];\n$m = <<1, 2, 3; 4, 5, 6>>;", "",
       {"E: line 2: A 2x3 matrix does not fit in \"$m\", a 2x2 matrix."}, false},
      {"MatrixLiteralRowsDiffer", "matrix $m[2][2] = <<1, 2; 3>>;", "",
       {"E: line 1: The rows of a matrix literal must all have the same number of values."}, false},
      {"MatrixSizeOutOfRange", "matrix $m[0][3];", "", {"E: line 1: Matrix size 0x3 is out of range."}, false},

      // --- matrix conversions
      {"RowMatrixAndVector",
       R"(matrix $row[1][3] = <<1, 2, 2>>; vector $v = $row; matrix $back[1][3] = <<4, 5, 6>>;
          matrix $short[1][2] = <<3, 4>>; vector $w = $short; float $len = $row; int $ilen = $short;
          print($v + "|" + $back + "|" + $w + "|" + $len + "|" + $ilen);)",
       "1 2 2|<<4, 5, 6>>|3 4 0|3|5", {}, true},
      {"TallMatrixIsNoVector", "matrix $m[2][3];\nvector $v = $m;", "",
       {"E: line 2: Cannot convert data of type matrix to type vector."}, false},
      {"NumberIsNoMatrix", "matrix $m[2][2];\n$m = 5;", "", {"E: line 2: Cannot convert data of type int to type matrix."},
       false},
      {"LeftSideDominatesBetweenVectorAndMatrix",
       R"(matrix $row[1][3] = <<1, 2, 3>>; $vm = <<1, 1, 1>> + $row; $mv = $row + <<1, 1, 1>>;
          print(whatIs("$vm") + " " + $vm + "|" + whatIs("$mv") + " " + $mv);)",
       "vector variable 2 3 4|matrix variable <<2, 3, 4>>", {}, true},
      {"MatrixParameter",
       R"(proc float trace(matrix $m) { return $m[0][0] + $m[1][1]; } matrix $i[2][2] = <<1, 0; 0, 1>>; print(trace($i * 3));)",
       "6", {}, true},
      {"NoArraysOfMatrices", "proc f(matrix $m[]) { }", "",
       {"E: line 1: Syntax error: there are no arrays of matrices"}, false},
  };
  // The matrix rows that end the table rest on a size fixed at declaration. A smaller literal is
  // padded with zeros (<<1, 2; 3, 4>> in a 2x3 matrix gives <<1, 2, 0; 3, 4, 0>>), while a larger
  // one is refused. Products follow rows times columns: a 2x3 by a 3x1 gives a 2x1, with 1*1 + 2*0
  // + 3*2 = 7 and 4*1 + 5*0 + 6*2 = 16. A one-row matrix converts to a vector, with a missing
  // third value read as 0, so <<3, 4>> becomes 3 4 0 and its length as an int is 5.
  return kPrograms;
}

// Carries one table row into the test body through GetParam(). It adds no members and no set-up,
// so rows share nothing through the fixture, and GoogleTest makes a new instance for each row.
class MelTypeProgram : public ::testing::TestWithParam<Program> {};

// One body serves the whole table, and each row is registered as a test of its own. A failing row
// therefore does not keep the later ones from running, and a single program can be picked with a
// test filter. New behaviour is covered by adding a row, not another TEST_P.
TEST_P(MelTypeProgram, GivesExactOutputAndMessages) { checkProgram(GetParam()); }

// The lambda names each test after its row instead of its index, giving for example
// Table/MelTypeProgram.GivesExactOutputAndMessages/VectorArithmetic. GoogleTest accepts only
// letters, digits and underscores in such names and requires them to be unique within the suite,
// so a row name with a space, or one used twice, stops the test program at registration. ValuesIn
// copies the rows, so the tests do not depend on the order or lifetime of the table after that.
INSTANTIATE_TEST_SUITE_P(Table, MelTypeProgram, ::testing::ValuesIn(typePrograms()),
                         [](const ::testing::TestParamInfo<Program>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace mqhost::mel
