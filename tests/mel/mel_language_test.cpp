// The MEL language against a scripted host: one table of named programs with the exact
// output, messages and outcome each must give, plus the few behaviours a row cannot show
// (re-entrancy, quitting, the public entry points).
#include "mel_harness.h"

namespace mqhost::mel {
namespace {

const std::vector<Program>& programs() {
  // A row gives name, script, printed text, messages, ok and, optionally, the result as text.
  // Leaving out the last field keeps value null and the result is then not compared. @DIR@ is
  // expanded in the script, the output and the messages, but not in value. Expected text is worked
  // out by hand from MEL's rules: in CompoundAssignmentAndTernary $x goes 5, 8, 16, 15 and then 7,
  // because 15 / 2 is an integer division, and $t stays 1 because 1.9 is truncated when stored in
  // an int.
  static const std::vector<Program> kPrograms = {
      // --- conversions and formatting
      {"IntDivisionThenConcat", R"(print(7/2 + "x\n");)", "3x\n", {}, true},
      {"FloatFormatting",
       R"(print(4.0); print " "; print(3.5); print " "; print(1/3.0); print " "; print(0.1 + 0.2);
          print " "; print(1e20); print " "; print(-2.5e-7); print " "; print(-0.0);)",
       "4 3.5 0.3333333333 0.3 1e+20 -2.5e-07 0", {}, true},
      {"StringToNumber",
       R"(int $i = "12abc"; float $f = " 2.5e1xyz"; int $j = "abc"; print($i + " " + $f + " " + $j);)",
       "12 25 0", {}, true},
      {"FloatToIntTruncatesTowardZero", R"(int $a = 3.9; int $b = -3.9; print($a + " " + $b);)", "3 -3", {}, true},
      {"NumberToString", R"(string $s = 42; string $t = 2.50; print($s + "|" + $t + "|" + (1 + 2.0));)",
       "42|2.5|3", {}, true},
      {"IntWrapsAround", R"(int $m = 2147483647; $m++; print($m + " " + (-2147483648 - 1));)",
       "-2147483648 2147483647", {}, true},
      {"Literals", R"(print(0x1F + " " + .5 + " " + 1e3 + " " + 2. + " " + 0xffffffff);)", "31 0.5 1000 2 -1", {}, true},
      {"Casts", R"(print((int)3.7 + " " + float(7)/2 + " " + (string)5 + 1 + " " + int("8") * 2);)",
       "3 3.5 51 16", {}, true},
      {"BooleanWords", R"(print(true + off + yes + no);)", "2", {}, true},
      {"StringArithmeticIsAnError", "print(\"a\" * 2);", "",
       {"E: line 1: Illegal operation '*' on data of type string."}, false},

      // --- strings and escapes
      {"Escapes", R"(print("a\tb\\c\"d\"\r\n|\d|");)", "a\tb\\c\"d\"\r\n|\\d|", {}, true},
      {"NestedQuotesThroughEval", R"(eval("print \"in \\\"eval\\\"\\n\"");)", "in \"eval\"\n", {}, true},
      {"StringComparisons",
       R"(print(("abc" == "abc") + " " + ("abc" != "abd") + " " + ("10" == 10) + " " + ("1e1" == 10.0)
               + " " + ("b" > "a") + " " + (2 < 10) + " " + ("abc" == "ABC"));)",
       "1 1 1 1 1 1 0", {}, true},
      {"StringHelpers",
       R"(print(substring("Hello World", 1, 5) + "|" + substring("abc", 2, 99) + "|" + strcmp("a", "b")
               + "|" + toupper("mIx") + tolower("MiX") + "|" + strip("  pad \n") + "|"
               + startsWith("marquill", "mar") + endsWith("marquill", "ill") + endsWith("a", "abc")
               + "|" + stringArrayContains("b", {"a", "b"}) + stringArrayContains("z", {"a"}) + "|"
               + size("hello") + size("héllo") + substring("héllo", 2, 3));)",
       "Hello|bc|-1|MIXmix|pad|110|10|55él", {}, true},
      {"Tokenize",
       R"(string $parts[]; int $n = tokenize("a b  c", $parts); print($n + ":" + $parts[2]);
          $n = tokenize("x|y||z", "|", $parts); print(" " + $n + ":" + $parts[2] + ":" + size($parts));)",
       "3:c 3:z:3", {}, true},

      // --- variables
      {"ImplicitDeclaration",
       R"($word = "slider"; $n = 3; $f = 1.5; $arr = {1, 2.5}; $n = "7 days";
          print($word + " " + ($n + 1) + " " + ($f * 2) + " " + size($arr) + " " + $arr[1] + " "
                + whatIs("$arr") + " " + whatIs("$n"));)",
       "slider 8 3 2 2.5 float[] variable int variable", {}, true},
      {"ImplicitDeclarationIsTheResult", "$tempVar = $gPlayBackSlider", "", {}, true, "mainTimeSlider"},
      {"BlocksHaveTheirOwnScope", R"(int $x = 1; { int $x = 2; print $x; } print $x;)", "21", {}, true},
      {"BlockLocalIsGoneAfterTheBlock", "{ int $inner = 5; }\nprint $inner;", "",
       {"E: line 2: \"$inner\" is an undeclared variable."}, false},
      {"RedeclarationWithAnotherType", "int $v;\nstring $v;", "",
       {"E: line 2: Invalid redeclaration of variable \"$v\" as a different type."}, false},
      {"ArrayToScalarIsAnError", "int $a[] = {1, 2};\nint $b = $a;", "",
       {"E: line 2: Cannot convert data of type int[] to type int."}, false},
      {"ScalarToArrayIsAnError", "string $s[];\n$s = \"x\";", "",
       {"E: line 2: Cannot convert data of type string to type string[]."}, false},
      {"CompoundAssignmentAndTernary",
       R"(int $x = 5; $x += 3; $x *= 2; $x -= 1; $x /= 2; string $s = "a"; $s += "b"; float $f = 1; $f /= 4;
          int $t = 1; $t += 0.9;
          print($x + " " + $s + " " + $f + " " + $t + " " + ($x > 5 ? "big" : "small"));)",
       "7 ab 0.25 1 big", {}, true},
      {"IncrementAndDecrement",
       R"(int $i = 5; int $a = $i++; int $b = ++$i; int $c = $i--; float $f = 0.5; $f++;
          int $arr[] = {1}; $arr[0]++; ++$arr[2]; print($a + " " + $b + " " + $c + " " + $i + " " + $f + " " + $arr[0] + $arr[1] + $arr[2]);)",
       "5 7 7 6 1.5 201", {}, true},

      // --- arrays
      {"ArraysGrowAndReadPastTheEnd",
       R"(int $a[]; $a[3] = 7; print(size($a) + ":" + $a[0] + $a[3] + $a[10] + ":" + size($a));
          int $p[3]; string $s[]; print(" " + size($p) + "[" + $s[5] + "]");
          string $g[]; $g[size($g)] = "x"; $g[size($g)] = "y"; print(" " + size($g) + $g[1]);)",
       "4:070:4 3[] 2y", {}, true},
      {"NegativeIndexIsAnError", "int $a[] = {1};\nprint $a[-1];", "",
       {"E: line 2: Array index -1 is negative."}, false},
      {"ArrayLiteralTypes",
       R"($m = {1, 2.5, 3}; $t = {1, "two"}; $i = {1, 2}; print($m[0] + 1.25); print " "; print($t[0] + 1);
          print(" " + whatIs("$m") + " " + whatIs("$t") + " " + whatIs("$i"));)",
       "2.25 11 float[] variable string[] variable int[] variable", {}, true},
      {"PrintArraysOneElementALine", R"(print {1, 2}; print {"a"}; float $e[]; print $e;)", "1\n2\na\n", {}, true},
      {"ClearEmptiesAnArray", R"(string $a[] = {"x", "y"}; clear $a; print(size($a)); clear($a); $a[1] = "z"; print(size($a));)",
       "02", {}, true},

      // --- operators
      {"IntegerDivisionAndModulo", R"(print((-7 / 2) + " " + (-7 % 2) + " " + (7.5 % 2) + " " + (7 / 2.0));)",
       "-3 -1 1.5 3.5", {}, true},
      {"DivisionByZero", "int $z = 0;\nprint(1 / $z);", "", {"E: line 2: Division by zero."}, false},
      {"FloatDivisionByZero", "print(1.5 / 0);", "", {"E: line 1: Division by zero."}, false},
      {"ShortCircuit",
       R"(proc int side() { print "side "; return 1; }
          int $a = 0 && side(); int $b = 1 || side(); int $c = 1 && side(); int $d = 5 && "x";
          print($a + " " + $b + " " + $c + " " + $d);)",
       "side 0 1 1 1", {}, true},
      {"PrecedenceLikeC", R"(print((1 + 2 * 3 - 4 / 2) + " " + (2 < 3 == 1) + " " + (!0 + -2 * -3) + " " + (1 || 0 && 0));)",
       "5 1 7 1", {}, true},

      // --- control flow
      {"IfElseChain",
       R"(proc string sign(int $n) { if ($n < 0) return "neg"; else if ($n == 0) return "zero"; else { return "pos"; } }
          print(sign(-4) + sign(0) + sign(9));)",
       "negzeropos", {}, true},
      {"WhileAndDoWhile",
       R"(int $i = 0; do { print $i; $i++; } while ($i < 3); while ($i > 0) { $i--; print $i; }
          do print "once"; while (0);)",
       "012210once", {}, true},
      {"BreakAndContinue",
       R"(for ($i = 0; $i < 10; $i++) { if ($i % 2) continue; if ($i > 6) break; print $i; }
          print "|";
          for ($s in {"a", "skip", "b", "stop", "c"}) { if ($s == "skip") continue; if ($s == "stop") break; print $s; }
          print "|"; $k = 0; while (1) { if (++$k >= 3) break; } print $k;)",
       "0246|ab|3", {}, true},
      {"ForWithCommaLists", R"(int $i; int $j; for ($i = 0, $j = 10; $i < $j; $i += 3, $j -= 3) print($i + "-" + $j + " ");)",
       "0-10 3-7 ", {}, true},
      {"ForInOverStringArrays",
       R"(string $list[] = {"a", "b", "c"}; for ($s in $list) print($s + ";");
          for (string $t in `listCmd`) print $t; int $n; for ($n in {1.9, 2.1}) print(" " + $n);)",
       "a;b;c;abc 1 2", {}, true},
      {"SwitchFallsThrough",
       R"(proc string kind(int $n) {
            string $r;
            switch ($n) {
              case 1:
                $r += "one ";
              case 2:
                $r += "two ";
                break;
              case 3:
                $r = "three";
                break;
              default:
                $r = "many";
            }
            return $r;
          }
          print(kind(1) + "|" + kind(2) + "|" + kind(3) + "|" + kind(9) + "|");
          switch ("b") { case "a": print "A"; break; case "b": print "B"; break; }
          switch (7) { case 1: print "no"; })",
       "one two |two |three|many|B", {}, true},

      // --- procedures
      {"ProcsWithArrayReturns",
       R"(global proc string[] makeNames(string $base, int $n) {
            string $out[];
            for ($i = 0; $i < $n; $i++) $out[size($out)] = $base + $i;
            return $out;
          }
          string $names[] = makeNames("node", 3);
          print(size($names) + "\n");
          print $names;)",
       "3\nnode0\nnode1\nnode2\n", {}, true},
      {"ArgumentsConvertToParameterTypes",
       R"(proc float half(int $x) { return $x / 2.0; } proc string tag(string $s) { return "<" + $s + ">"; }
          proc int count(float $f[]) { return size($f); }
          print(half("7 apples") + " " + half(3.99) + " " + tag(12) + " " + count({1, 2, 3}));)",
       "3.5 1.5 <12> 3", {}, true},
      {"ReturnConvertsToReturnType", R"(proc int f() { return "42abc"; } proc string g() { return 2.5; } proc int h() { }
          print((f() + 1) + " " + g() + " " + h());)",
       "43 2.5 0", {}, true},
      {"Recursion",
       R"(proc int fact(int $n) { return $n <= 1 ? 1 : $n * fact($n - 1); }
          global proc int fib(int $n) { if ($n < 2) return $n; return fib($n - 1) + fib($n - 2); }
          print(fact(10) + " " + fib(15));)",
       "3628800 610", {}, true},
      {"ArraysArePassedByReference",
       R"(proc fill(string $a[]) { for ($i = 0; $i < size($a); ++$i) $a[$i] = "fred"; $a[$i] = "flintstone"; }
          string $names[] = {"x", "y"}; fill($names); print $names;)",
       "fred\nfred\nflintstone\n", {}, true},
      {"ProcCalledWithCommandSyntax",
       R"(proc add(int $a, int $b) { print($a + $b); } add 2 3; add "4" 5.9;
          proc string greet(string $who) { return "hi " + $who; } string $g = `greet bob`; print(" " + $g);)",
       "59 hi bob", {}, true},
      {"WrongArgumentCount", "proc f(int $a) { }\nf(1, 2);", "",
       {"E: line 2: Wrong number of arguments on call to f."}, false},
      {"ReturnValueFromVoidProcIsASyntaxError", "print \"never\";\nproc f() {\n  return 1;\n}", "",
       {"E: line 3: Syntax error: procedure \"f\" does not return a value"}, false},
      {"ErrorInsideAProcNamesItsLine",
       "global proc failing()\n{\n  int $ok = 1;\n  int $bad = $ok / 0;\n}\nprint \"start\\n\";\nfailing();",
       "start\n", {"E: line 4: Division by zero."}, false},
      {"RecursionLimit", "proc int down(int $n) { return down($n + 1); }\nprint \"go\";\ndown(0);", "go",
       {"E: line 1: Maximum recursion depth exceeded"}, false},
      {"UnknownProcedure", "print \"x\";\nnoSuchProc 1 2;", "x",
       {"E: line 2: Cannot find procedure \"noSuchProc\"."}, false},
      {"GlobalsRedeclaredInProcs",
       R"(global int $gCount = 10;
          global proc bump() { global int $gCount; $gCount++; }
          bump(); bump();
          global int $gCount = 100;
          print $gCount;)",
       "12", {}, true},
      {"GlobalsNeedDeclaringInProcs",
       "global string $gName = \"top\";\nproc show()\n{\n  print $gName;\n}\nshow();", "",
       {"E: line 4: \"$gName\" is an undeclared variable."}, false},
      {"HostGlobalReadInProc",
       R"(global proc string slider() { global string $gPlayBackSlider; return $gPlayBackSlider; } slider())", "", {},
       true, "mainTimeSlider"},
      {"GlobalRedeclaredWithAnotherType", "global int $gT;\nglobal string $gT;", "",
       {"E: line 2: Invalid redeclaration of variable \"$gT\" as a different type."}, false},

      // --- command syntax, function syntax, backquotes
      {"CommandWords",
       R"(int $v = 7; string $arr[] = {"a", "b"};
          string $r = `echoArgs -f -1 1.5 -.5 .5 *Shape file.mel marquill.ld persp|perspShape "q s" $v $arr[1] (1+2) {1,2} `;
          print $r;)",
       "string:-f int:-1 float:1.5 float:-0.5 float:0.5 string:*Shape string:file.mel string:marquill.ld "
       "string:persp|perspShape string:q s int:7 string:b int:3 int[]:1,2",
       {}, true},
      {"CommandWordsAtStatementLevel", "echoArgs -q `listCmd` 2sec $gPlayBackSlider", "", {}, true,
       "string:-q string[]:a,b,c string:2sec string:mainTimeSlider"},
      {"FunctionSyntax", R"(print(echoArgs("a", 1, 2.5, {"x"}) + "|" + echoArgs());)",
       "string:a int:1 float:2.5 string[]:x|", {}, true},
      {"ParenthesisedFirstWordIsCommandSyntax",
       R"(string $n = "ball"; print(`echoArgs ($n + ".tx") 5` + "|"); echoArgs ($n + ".ty") (1.5);)", "string:ball.tx int:5|",
       {}, true, "string:ball.ty float:1.5"},
      {"CommandSyntaxEndsAtBrace", R"(if (1) { print `echoArgs a b` } else { echoArgs c } $s = `echoArgs c`)",
       "string:a string:b", {}, true, "string:c"},
      {"ResultIsTheLastTopLevelValue", "int $x = 3;\n$x + 1;\nif (1) { $x * 10; }\nprint \"p\";", "p", {}, true, "4"},
      {"ResetWhileLooping", "for ($s in {\"a\", \"b\"}) { print $s; resetNow; }", "a",
       {"E: line 1: \"$s\" is an undeclared variable."}, false},
      {"CommandLocation", "print \"x\";\nprint(`whereAmI`);", "xline 2: ", {}, true},

      // --- errors, catch, eval
      {"ErrorNamesItsLine", "print \"one\\n\";\nint $x = 1;\nerror \"bad thing\";\nprint \"never\\n\";", "one\n",
       {"E: line 3: bad thing"}, false},
      {"UndeclaredVariableNamesItsLine", "int $a = 1;\nprint $b;", "", {"E: line 2: \"$b\" is an undeclared variable."},
       false},
      {"WarningContinues", "print \"a\";\nwarning \"careful\";\nprint \"b\";", "ab", {"W: line 2: careful"}, true},
      {"ErrorWithoutContext", "catch(error(\"-noContext\", \"plain\"));\nwarning -nc \"bare\";", "",
       {"E: plain", "W: bare"}, true},
      {"CommandErrorStopsTheScript", "print \"a\";\nfailCmd;\nprint \"b\";", "a", {"E: line 2: failCmd failed"}, false},
      {"Catch", R"(int $r = catch(`failCmd`); print("r=" + $r + "\n"); $r = catch(`echoArgs`); print("r=" + $r);)",
       "r=1\nr=0", {"E: line 1: failCmd failed"}, true},
      {"CatchQuiet", R"(int $r = catchQuiet(`failCmd`); print $r; $r = catchQuiet(error("x")); print $r;
          print(catchQuiet(eval("int $q = 1 / 0;")));)",
       "111", {}, true},
      {"CatchDisplaysUnreportedCommandErrors", "print \"-\";\ncatch(`failSilently`);\nthrowStd;", "-",
       {"E: line 2: failSilently failed", "E: line 3: throwStd: out of widgets"}, false},
      {"CatchAnErrorInAProc",
       "proc risky() {\n  print \"before\\n\";\n  error \"risky failed\";\n  print \"after\\n\";\n}\n"
       "if (catch(risky())) print \"caught\\n\";\nprint \"continues\\n\";",
       "before\ncaught\ncontinues\n", {"E: line 3: risky failed"}, true},
      {"EvalReturnsItsLastValueAndPropagatesErrors",
       R"mel(int $v = eval("1 + 2;"); print $v; print(eval("size({1, 2})"));
          eval("print \"a\";\n error \"inner\";"); print "not reached";)mel",
       "32a", {"E: line 2: inner"}, false},
      {"EvalRunsInTheGlobalScope",
       R"(global proc tryLocal() { int $mine = 1; eval("print $mine;"); } tryLocal();)", "",
       {"E: line 1: \"$mine\" is an undeclared variable."}, false},

      // --- syntax
      {"Comments", "// line comment\n/* block\n comment */ print \"x\"; // trailing\nprint /* inline */ \"y\";",
       "xy", {}, true},
      {"EmptyStatementsAndMissingFinalSemicolon", ";; print \"a\"", "a", {}, true},
      {"ParseErrorStopsBeforeAnythingRuns", "print \"first\\n\";\nint $x = ;\nprint \"third\\n\";", "",
       {"E: line 2: Syntax error: unexpected ';'"}, false},
      {"UnbalancedParenthesis", "print(\"a\"));", "", {"E: line 1: Syntax error: unexpected ')'"}, false},
      {"UnterminatedString", "print \"ok\";\nprint \"open;\n", "", {"E: line 2: Syntax error: unterminated string"},
       false},
      {"BareWordInAnExpression", "int $x = 1;\nif ($x == abc) print 1;", "",
       {"E: line 2: Syntax error: 'abc' is not a variable or a procedure call (variables start with '$')"}, false},
      // Line ends: LF, CRLF and a lone CR all end a line, for comments, strings and the
      // line numbers of messages alike.
      {"LineEndsCrOnly", "// old Mac file\rprint \"a\";\r/* two\rlines */ print \"b\";\rerror \"at five\";", "ab",
       {"E: line 5: at five"}, false},
      {"LineEndsCrLf", "// dos file\r\nprint \"a\";\r\n/* two\r\nlines */ print \"b\";\r\nerror \"at five\";", "ab",
       {"E: line 5: at five"}, false},
      {"LineEndsMixed", "print \"a\";\r\nprint \"b\";\rprint \"c\"; // c\nerror \"x\";", "abc", {"E: line 4: x"}, false},
      {"SyntaxErrorLineInACrFile", "print \"a\";\r\rint $x = ;", "", {"E: line 3: Syntax error: unexpected ';'"}, false},
      {"RawLineBreakInAStringReadsAsLf", "print \"x\r\ny\rz\";", "x\ny\nz", {}, true},
      {"StringContinuedWithABackslash",
       "print \"one \\\ntwo\\n\";\nprint(\"a\\\r\nb\\\rc\" + \"\\\\\");\nerror \"e\";", "one two\nabc\\",
       {"E: line 6: e"}, false},
      // A flag glued to a quoted or parenthesised argument is two words.
      {"FlagGluedToItsArgument",
       R"(string $b = "b"; echoArgs -r("a" + $b) -l"text" -width(2*3) -f -x1;)", "", {}, true,
       "string:-r string:ab string:-l string:text string:-width int:6 string:-f string:-x1"},
      {"GluedFlagInBackquotes", R"(print(`echoArgs -l"Name:"`);)", "string:-l string:Name:", {}, true},
      {"HostileNesting", "print(" + repeat("(", 5000) + "1" + repeat(")", 5000) + ");", "",
       {"E: line 1: Syntax error: too deeply nested"}, false},
      {"HostileChain", "int $x = 1" + repeat(" + 1", 5000) + ";", "",
       {"E: line 1: Syntax error: expression too deeply nested"}, false},

      // --- source and auto-source
      {"SourceAFile", R"(source "@DIR@/lib/helper.mel"; print(helperGreet("you"));)", "hello you", {}, true},
      {"LocalProcsStayInTheirFile",
       "source \"@DIR@/lib/helper.mel\";\nprint(callsHidden() + \"\\n\");\nhidden();", "local\n",
       {"E: line 3: Cannot find procedure \"hidden\"."}, false},
      {"SourceRelativeToTheSourcingFile", R"(source "@DIR@/lib/nested.mel"; print(sibling());)", "sib", {}, true},
      {"SourceFromTheScriptPath", "source autoProc; print(autoProc(4));", "sourced autoProc\n8", {}, true},
      {"SourceLocation", "source \"@DIR@/lib/where.mel\";", "file: @DIR@/lib/where.mel line 3: ", {}, true},
      {"MissingSourceFile", "source \"nope.mel\";", "",
       {"E: line 1: Cannot find file \"nope.mel\" for source statement."}, false},
      {"ErrorInASourcedFile", "source \"@DIR@/auto/badAuto.mel\";\nprint \"after\";", "a\n",
       {"E: file: @DIR@/auto/badAuto.mel line 2: boom"}, false},
      {"SourceAnOldMacFile", "source \"@DIR@/lib/oldmac.mel\";", "mac\n",
       {"E: file: @DIR@/lib/oldmac.mel line 2: two"}, false},
      {"SyntaxErrorInASourcedFile", "source \"@DIR@/lib/syntax.mel\";", "",
       {"E: file: @DIR@/lib/syntax.mel line 2: Syntax error: unexpected ';'"}, false},
      {"AutoSource", "print(autoProc(21) + \" \" + autoProc(1));", "sourced autoProc\n42 2", {}, true},
      {"AutoSourcedFileWithoutTheProc", "definesNothing;", "looked\n",
       {"E: line 1: Cannot find procedure \"definesNothing\"."}, false},
      {"Exists",
       R"(proc localOne() { } print(exists("print") + " " + exists("localOne") + " " + exists("echoArgs") + " "
          + exists("nothingHere") + " " + whatIs("print") + " " + whatIs("localOne") + " " + whatIs("nothingHere"));)",
       "1 1 1 0 Command Mel procedure entered interactively. Unknown", {}, true},
  };
  // The static is built on the first call and lives until the program ends, so the reference stays
  // valid for the caller. The rows still hold @DIR@ as plain text at this point. checkProgram
  // expands it when a row runs, so building the table or listing the tests does not create the
  // temporary script folder.
  return kPrograms;
}

// The fixture holds no state because checkProgram makes its own host and interpreter. A proc or
// variable declared by one row is therefore unknown to the next, and a row gives the same result
// alone under a filter as in the full table. Scripts that need state from an earlier run belong in
// MelSession.
class MelProgram : public ::testing::TestWithParam<Program> {};

// checkProgram uses EXPECT checks rather than ASSERT, so a broken row reports wrong output, wrong
// messages and wrong outcome together. It also sets $gPlayBackSlider before the run, which rows
// such as HostGlobalReadInProc depend on, and it requires a non-empty error text from a row that
// is expected to fail.
TEST_P(MelProgram, GivesExactOutputAndMessages) { checkProgram(GetParam()); }

// The lambda names each case after its row, giving for example
// Table/MelProgram.GivesExactOutputAndMessages/Catch instead of a bare index. GoogleTest accepts
// only letters, digits and underscores here and requires the names to be unique, so a new row
// needs a name that is a plain identifier and not yet in the table.
INSTANTIATE_TEST_SUITE_P(Table, MelProgram, ::testing::ValuesIn(programs()),
                         [](const ::testing::TestParamInfo<Program>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------

class MelSession : public ::testing::Test {
 protected:
  // Puts the shared auto folder on the script path, which is what lets autoProc.mel be found by
  // its bare name. Unlike checkProgram, this sets no $gPlayBackSlider, so a script copied here
  // from the table must not count on it. The first call to ScriptDir::get() in the process writes
  // the script files.
  MelSession() { host.path = {ScriptDir::get() + "/auto"}; }
  // Must stay declared above interp: members are constructed in declaration order and destroyed in
  // reverse, so the host exists before the interpreter is given it and outlives it.
  ScriptHost host;
  // GoogleTest builds a new fixture object for each test, so what a script declares lasts through
  // the calls of one test but does not reach another.
  Interpreter interp{host};
};

// nestedRun calls Interpreter::run while the outer run is still in progress, so the interpreter
// has to put back the outer text's local procs and current line when the inner run returns. Each
// later statement of the script checks a part of that: outerOnly() must still be callable,
// whereAmI must report the outer line, and mine() must be unknown outside the nested text that
// declared it.
TEST_F(MelSession, CommandsCanRunMelThroughTheSameInterpreter) {
  // The nested text sees globals, keeps its own local procs, and its failure is its own.
  const auto r = interp.run(
      "global int $gDepth = 1;\n"
      "proc string outerOnly() { return \"outer\"; }\n"
      "string $a = `nestedRun \"global int $gDepth; $gDepth++; proc int mine() { return 5; } mine() + $gDepth\"`;\n"
      "string $b = `nestedRun \"outerOnly();\"`;\n"
      "print($a + \" \" + $b + \" \" + $gDepth + \" \" + outerOnly());\n"
      "print(`whereAmI`);\n"
      "mine();");
  EXPECT_EQ(host.out, "ok|7 failed 2 outerline 6: ");
  EXPECT_EQ(host.messages, (std::vector<std::string>{"E: line 1: Cannot find procedure \"outerOnly\".",
                                                     "E: line 7: Cannot find procedure \"mine\"."}));
  EXPECT_FALSE(r.ok);
  // Result::error holds the bare text, while the message shown by the host also has the location
  // in front of it.
  EXPECT_EQ(r.error, "Cannot find procedure \"mine\".");
}

// quitNow only sets a flag on the host, which the interpreter asks for through quitRequested().
// The loop puts the command inside catch within while (1), so a stop that catch could absorb would
// leave the script looping and this test would hang instead of failing.
TEST_F(MelSession, QuitUnwindsPastCatchAndEndsTheRun) {
  const auto r = interp.run("print \"a\";\nproc spin() { while (1) { catch(`quitNow`); } }\nspin();\nprint \"b\";");
  EXPECT_EQ(host.out, "a");
  // Quitting is not reported as an error, so nothing reaches displayError.
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(r.ok);
  // A run ended by quitting gives ok false with an empty error, which tells it apart from a failed
  // script. checkProgram demands a non-empty error whenever ok is false, so this case cannot be
  // written as a table row.
  EXPECT_EQ(r.error, "");
  // A nested run also stops at once, and the outer text stops at its next statement.
  host.quit = false;
  // The output still holds "a" from the first run and would spoil the exact comparison below. The
  // quit flag has to be lowered as well, because ScriptHost does not reset it on its own.
  host.out.clear();
  // quitNow raises the flag inside the nested run, so print 1 is not reached and nestedRun gets a
  // result that is not ok. The outer print statement already under way still finishes with the
  // string "failed". The flag is still up after that, so print "after" does not run.
  const auto n = interp.run("print `nestedRun \"quitNow; print 1;\"`; print \"after\";");
  EXPECT_EQ(host.out, "failed");
  EXPECT_FALSE(n.ok);
}

// Follows one interpreter through several runs, as a session would use it: scripts declare state,
// the host reads and writes globals from C++, and reset() drops everything. Later steps use the
// procs and variables of earlier ones, so the order of the calls cannot be changed freely.
TEST_F(MelSession, StatePersistsAcrossRunsUntilReset) {
  // ASSERT rather than EXPECT, because if these declarations fail, the checks that follow would
  // only report the same cause again.
  ASSERT_TRUE(interp.run("global proc int twice(int $x) { return 2 * $x; } int $kept = 4; proc int hidden() { return 1; }").ok);
  EXPECT_TRUE(interp.procExists("twice"));
  // A proc declared without global belongs to the text that declared it, so it is not visible from
  // outside once that run is over.
  EXPECT_FALSE(interp.procExists("hidden"));
  // $kept is used without a new declaration and still holds 4 from the first run. The text is a
  // single expression without a final semicolon, and its value, 2 * 4, becomes the result of the
  // run.
  const auto r = interp.run("twice($kept)");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, Value(8));
  // A top-level variable lives in the global scope: the same declaration runs again.
  EXPECT_TRUE(interp.run("int $kept = 5;").ok);
  Value kept;
  ASSERT_TRUE(interp.getGlobal("kept", kept));
  // The repeated declaration assigned its initialiser, so 4 became 5. This differs from a repeated
  // global declaration, whose initialiser is ignored: in the row GlobalsRedeclaredInProcs, $gCount
  // stays 12 despite the later "= 100".
  EXPECT_EQ(kept, Value(5));

  // Creates the variable from the host side with the type of the value, here string[]. The scripts
  // below redeclare it with that same type, since a different one would be an invalid
  // redeclaration.
  interp.setGlobal("$gHostList", Value(std::vector<std::string>{"p", "q"}));
  // Declaring the existing global again keeps its contents, so the size is 2 and not 0.
  EXPECT_EQ(interp.run("global string $gHostList[]; size($gHostList)").value, Value(2));
  // The name is given without the dollar sign this time and still refers to the same variable.
  interp.setGlobal("gHostList", Value(std::vector<int>{1}));  // converts to the declared type
  // Element 0 was "p" and is now the int 1 as a string. That shows both that the new array
  // replaced the old one and that the variable kept its declared string[] type.
  EXPECT_EQ(interp.run("global string $gHostList[]; $gHostList[0]").value, Value("1"));

  // Called here between runs. The row ResetWhileLooping covers the same call from a command in the
  // middle of a loop.
  interp.reset();
  EXPECT_FALSE(interp.procExists("twice"));
  EXPECT_FALSE(interp.getGlobal("kept", kept));
  // The proc is gone, and auto-source cannot bring it back because the auto folder has no
  // twice.mel.
  EXPECT_FALSE(interp.run("twice(1);").ok);
}

TEST_F(MelSession, SourceFileReportsAMissingFileWithoutLocation) {
  auto r = interp.sourceFile("/no/such/dir/x.mel");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(host.messages, std::vector<std::string>{"E: Cannot find file \"/no/such/dir/x.mel\" for source statement."});
  host.messages.clear();
  r = interp.sourceFile("autoProc.mel");  // found on the script path
  EXPECT_TRUE(r.ok);
  // Sourcing ran the top-level print of the file once, in addition to declaring its proc.
  EXPECT_EQ(host.out, "sourced autoProc\n");
  // autoProc is a global proc, so it outlives the sourceFile call and a later run can use it: 5 *
  // 2 gives 10.
  EXPECT_EQ(interp.run("autoProc(5)").value, Value(10));
}

// Calls location, warn and raise directly from C++ while nothing runs, so the messages carry no
// prefix. The rows CommandErrorStopsTheScript and WarningContinues show messages from inside a
// script, with the line in front.
TEST_F(MelSession, RaiseAndWarnFromACommandCarryTheLocation) {
  // Outside any run there is no location.
  EXPECT_EQ(interp.location().prefix(), "");
  interp.warn("idle");
  EXPECT_EQ(host.messages, std::vector<std::string>{"W: idle"});
  // raise leaves by throwing MelError. ScriptHost relies on that for failCmd, where runCommand has
  // no return after the call and would otherwise fall through to the empty Value at its end.
  EXPECT_THROW(interp.raise("direct"), MelError);
  // The message is already there although nothing but the test caught the exception, so raise
  // displays the error itself before it throws. back() is used because "W: idle" is still the
  // first entry.
  EXPECT_EQ(host.messages.back(), "E: direct");
}

}  // namespace
}  // namespace mqhost::mel
