// The host's string, pattern, number and vector procedures against a scripted host, each
// row a program with the exact output and messages it must give. Rows that repeat an
// example of the host's MEL reference expect the reference's result (floats print with up
// to 10 digits here, where the host's Script Editor shows 6).
#include "mel_harness.h"

namespace mqhost::mel {
namespace {

// Builds the table on the first call and hands out the same vector afterwards, so the suite
// registration below can ask for it without depending on the order in which globals of different
// source files are set up. Many rows join several calls into one printed line with "|" between
// them, which keeps an empty result visible: in MatchReferenceExamples, "abb||the" means that the
// fifth call, a+b+ on "bbccc", matched nothing. When you insert a call in the middle of such a
// row, insert its field at the same place in the expected text.
const std::vector<Program>& functionPrograms() {
  // A row holds the test's name, the MEL source, the exact printed text, the messages in order,
  // and whether the program runs to its end. Messages alone do not make the last value false: the
  // system and popen row expects three errors yet ends with true, because catch takes each one.
  // Output printed before an uncaught error still counts, so PythonIsRefused expects "a" and never
  // "b". Printing an array ends every element with a newline, hence "C\na\nb\nc\n" in
  // SortEachKind. The getFileList rows list real folders, so adding a .mel file to lib/ changes
  // their expected text.
  static const std::vector<Program> kPrograms = {
      // --- match: the host's regular expressions
      {"MatchReferenceExamples",
       R"mel(print(match("this", "this is a test") + "|" + match("a*b*", "abbcc") + "|" + match("a*b*", "bbccc") + "|"
               + match("a+b+", "abbcc") + "|" + match("a+b+", "bbccc") + "|" + match("^the", "the red fox") + "|"
               + match("^the", "chase the fox") + "|" + match("fox$", "the red fox") + "|" + match("fox$", "foxes"));)mel",
       "this|abb|bb|abb||the||fox|", {}, true},
      {"MatchSetsGroupsAndEscapes",
       R"mel(print(match("[0-9]+", "sceneRender019.iff") + "|" + match("[^a-z]+", "abcDEF12ghi") + "|"
               + match("(abc)+", "123abcabc456") + "|" + match("\\.[a-z]+$", "file.name.mel") + "|"
               + match("[]a]+", "x]a]y") + "|" + match("[a-]+", "x-a-y") + "|" + match(".*", "") + "|" + match("(a)(b)+c", "zabbbc"));)mel",
       "019|DEF12|abcabc|.mel|]a]|-a-||abbbc", {}, true},
      {"MatchTakesTheLeftmostThenTheLongest",
       R"mel(print("[" + match("a*", "baaa") + "][" + match("a+", "baaa") + "][" + match("(ab)*a", "xababa") + "][" + match("b*c", "abbbcbc") + "]");)mel",
       "[][aaa][ababa][bbbc]", {}, true},
      {"MatchHasNoOtherOperators",
       R"mel(print(match("a?", "xa?y") + "|" + match("a|b", "b a|b") + "|" + match("x{2}", "xx x{2}") + "|" + match("^*", "*a"));)mel",
       "a?|a|b|x{2}|*", {}, true},
      {"MatchAnchorsInsideAPattern", R"mel(print(match("a^b", "xa^b") + "|" + match("a$b", "a$b") + "|" + match("(^x)", "xx"));)mel",
       "a^b|a$b|x", {}, true},
      {"MatchOnAVeryLongText", "print(size(match(\"b+$\", \"" + repeat("a", 200000) + "bbb\")) + \" \" + size(match(\"(a*)*b\", \"" +
                                   repeat("a", 50000) + "\")));",
       "3 0", {}, true},
      {"MatchUnclosedGroup", "match \"(ab\" \"x\";", "",
       {"E: line 1: match: the regular expression \"(ab\" is not valid: a '(' without its ')'."}, false},
      {"MatchUnclosedSet", "match \"[ab\" \"x\";", "",
       {"E: line 1: match: the regular expression \"[ab\" is not valid: a '[' without its ']'."}, false},
      {"MatchStrayParenthesis", "print(match(\"ab)\", \"x\"));", "",
       {"E: line 1: match: the regular expression \"ab)\" is not valid: a ')' without its '('."}, false},

      // --- substitute, substituteAllString
      {"SubstituteReferenceExamples",
       R"mel(string $test = "Hello -%there%-"; string $regularExpr = "-%.*%-";
          string $s1 = `substitute $regularExpr $test "Mel"`; string $s2 = `substitute "foo" $test "Mel"`;
          print($s1 + "|" + $s2 + "|" + substitute("o", "foo boo", "0") + "|" + substitute("x*", "abc", "-"));)mel",
       "Hello Mel|Hello -%there%-|f0o boo|-abc", {}, true},
      {"SubstituteAllString",
       R"mel(print(substituteAllString("a.b.c", ".", "::") + "|" + substituteAllString("aaa", "aa", "X") + "|"
               + substituteAllString("pCube1|pCube1Shape", "pCube1", "box") + "|" + substituteAllString("same", "", "x") + "|"
               + substituteAllString("a*b", "*", "."));)mel",
       "a::b::c|Xa|box|boxShape|same|a.b", {}, true},

      // --- gmatch: shell patterns
      {"GmatchReferenceExamples",
       R"mel(print(gmatch("matches", "m*s") + " " + gmatch("matches", "mat*") + " " + gmatch("matches", "ma[a-z]ches") + " "
               + gmatch("matches", "ma[!a-m]ches") + " " + gmatch("matches", "ma?ches") + " " + gmatch("no match", "?atch"));)mel",
       "1 1 1 1 1 0", {}, true},
      {"GmatchEscapesAndEdges",
       R"mel(print("" + gmatch("a?c", "a\\?c") + gmatch("abc", "a\\?c") + gmatch("x*y", "x\\*y") + gmatch("xzy", "x\\*y") + " "
               + gmatch("", "*") + gmatch("", "?") + gmatch("a[b", "a[b") + gmatch("a-", "a[-x]") + gmatch("aXb", "a*b*")
               + gmatch("pCube1Shape", "*Shape") + gmatch("pCube1", "*Shape"));)mel",
       "1010 1011110", {}, true},

      // --- arrays
      {"SortEachKind",
       R"mel(print(sort({"b", "a", "C", "c"})); print(sort({3, -1, 2})); print(sort({2.5, -0.5, 1})); string $none[]; print(size(sort($none)));)mel",
       "C\na\nb\nc\n-1\n2\n3\n-0.5\n1\n2.5\n0", {}, true},
      {"SortNeedsAnArray", "sort(\"abc\");", "",
       {"E: line 1: Argument 1 of sort must be an array, not string."}, false},
      {"StringArrayRemoveDuplicates",
       R"mel(string $r[] = stringArrayRemoveDuplicates({"a", "b", "a", "c", "b"}); print(size($r) + ":" + $r[0] + $r[1] + $r[2]);)mel",
       "3:abc", {}, true},

      // --- the string array procedures, their reference examples first
      {"StringArrayToStringReferenceExamples",
       R"mel(print(stringArrayToString({ "red", "blue", "green" }, "") + "|" + stringArrayToString({ "red", "blue", "green" }, ", ") + "|"
               + stringArrayToString({ "user", "directory", "documents", "file" }, "/") + "|");
          string $none[]; print(stringArrayToString($none, ",") + "|" + stringArrayToString({"one"}, ",") + "|" + stringArrayToString({"", ""}, "-"));)mel",
       "redbluegreen|red, blue, green|user/directory/documents/file||one|-", {}, true},
      {"StringToStringArrayReferenceExamples",
       R"mel(string $array[] = stringToStringArray("red blue green", " "); print(size($array) + ":" + $array[0] + "," + $array[1] + "," + $array[2] + "|");
          $array = stringToStringArray("Hey, what's your name?", " ,?"); print(size($array) + ":" + stringArrayToString($array, ",") + "|");
          $array = stringToStringArray("/user/directory/documents/file", "/"); print(size($array) + ":" + stringArrayToString($array, ",") + "|");
          print(size(stringToStringArray("", ",")) + " " + size(stringToStringArray(",,", ",")));)mel",
       "3:red,blue,green|4:Hey,what's,your,name|4:user,directory,documents,file|0 0", {}, true},
      {"StringArrayCatenateReferenceExample",
       R"mel(string $string1[] = {"light1", "light2"}; string $string2[] = {"light3","light4","light5"};
          string $all[] = stringArrayCatenate($string1, $string2); print $all; print(size($string1) + " " + size($string2));)mel",
       "light1\nlight2\nlight3\nlight4\nlight5\n2 3", {}, true},
      {"StringArrayCountAndContainsReferenceExamples",
       R"mel(string $array1[] = {"item1", "item2", "item1"};
          print(stringArrayCount("item1", $array1) + " " + stringArrayCount("item2", $array1) + " " + stringArrayCount("plotz", $array1) + " "
                + stringArrayContains("item1", $array1) + stringArrayContains("item2", $array1) + stringArrayContains("plotz", $array1));)mel",
       "2 1 0 110", {}, true},
      {"StringArrayFindReferenceExamples",
       R"mel(string $array[] = { "item1", "item2", "item3" };
          print(stringArrayFind( "item1", 0, $array ) + " " + stringArrayFind( "item2", 0, $array ) + " " + stringArrayFind( "item3", 4, $array ) + " "
                + stringArrayFind( "blah", 0, $array ) + " " + stringArrayFind("a", 1, {"a", "b", "a"}) + " " + stringArrayFind("a", -3, {"a"}));)mel",
       "0 1 -1 -1 2 0", {}, true},
      {"StringArrayInsertAtIndexReferenceExamples",
       R"mel(string $list[] = {"item1", "item3"};
          print(stringArrayInsertAtIndex(1, $list, "item2") + "|" + stringArrayToString($list, " ") + "|");
          print(stringArrayInsertAtIndex(-1, $list, "item4" ) + "|" + stringArrayToString($list, " ") + "|");
          print(stringArrayInsertAtIndex( 10, $list, "item4" ) + "|" + stringArrayToString($list, " ") + "|");
          print(stringArrayInsertAtIndex( 0, $list, "item0" ) + "|" + stringArrayToString($list, " ") + "|");
          string $none[]; stringArrayInsertAtIndex(0, $none, "only"); print(size($none) + $none[0]);)mel",
       "1|item1 item2 item3|0|item1 item2 item3|1|item1 item2 item3 item4|1|item0 item1 item2 item3 item4|1only", {}, true},
      {"StringArrayInsertAtIndexInAProcChangesTheCallersArray",
       R"mel(proc addFirst(string $l[]) { stringArrayInsertAtIndex(0, $l, "first"); }
          string $names[] = {"b"}; addFirst($names); print(stringArrayInsertAtIndex(0, {"x"}, "y") + stringArrayToString($names, ","));)mel",
       "1first,b", {}, true},
      {"StringArrayRemoveReferenceExample",
       R"mel(string $list[]  = { "a", "b", "c", "d", "b", "e", "f", "a", "g" }; string $items[] = { "a", "c", "e", "g" };
          string $diff[] = stringArrayRemove($items, $list); print(stringArrayToString($diff, " ") + "|" + size($list) + "|"
                + stringArrayToString(stringArrayRemove({"z"}, $list), ""));)mel",
       "b d b f|9|abcdbefag", {}, true},
      {"StringArrayProceduresNeedArrays", "string $s = \"abc\";\nstringArrayCount(\"a\", $s);", "",
       {"E: line 2: Argument 2 of stringArrayCount must be an array, not string."}, false},
      {"StringArrayProcedureArity", "stringArrayToString({\"a\"});", "",
       {"E: line 1: Wrong number of arguments on call to stringArrayToString."}, false},

      // --- format
      {"FormatReferenceExample",
       R"mel(print(`format -stringArg "lambert" -stringArg "blinn" "Display all ^1s and ^2s nodes."`);)mel",
       "Display all lambert and blinn nodes.", {}, true},
      {"FormatReordersAndRepeats",
       R"mel(print(`format -s "one" -s "two" "^2s before ^1s, ^2s again"` + "|" + format("-s", 7, "-s", 2.5, "^1s/^2s") + "|"
               + `format "no placeholders"` + "|" + `format -s a "^3s ^0s ^s ^1x ^^1s 5^"`);
          print("|" + `format -s "" "[^1s]"`);)mel",
       "two before one, two again|7/2.5|no placeholders|^3s ^0s ^s ^1x ^a 5^|[]", {}, true},
      {"FormatManyArguments",
       R"mel(print(`format -s a -s b -s c -s d -s e -s f -s g -s h -s i -s j -s k "^11s^10s^1s"`);)mel",
       "kja", {}, true},
      {"FormatUnknownFlag", "format -x \"a\" \"^1s\";", "", {"E: line 1: Invalid flag: -x"}, false},
      {"FormatFlagWithoutItsArgument", "format \"^1s\" -s;", "", {"E: line 1: Flags must come before objects: -s"}, false},
      {"FormatLastFlagWithoutItsArgument", "format -s;", "", {"E: line 1: Missing argument for flag -s: expected string"}, false},
      {"FormatNeedsItsText", "format -s a;", "", {"E: line 1: Not enough objects or values."}, false},
      {"FormatTakesOneText", "format \"a\" \"b\";", "", {"E: line 1: Too many objects or values."}, false},

      // --- strings and paths of the host's library, their reference examples first
      {"CapitalizeString",
       R"mel(print(capitalizeString("maya") + "|" + capitalizeString("fooBAR") + "|" + capitalizeString("") + "|" + capitalizeString("1st") + "|" + `capitalizeString "x"`);)mel",
       "Maya|FooBAR||1st|X", {}, true},
      {"EncodeStringReferenceExample",
       R"mel(string $quote = "\""; string $backslash = "\\";
          string $s = "print(" + $quote + "Hello" + $backslash + "n" + $quote + ");"; string $es = `encodeString $s`; print($s + " " + $es);)mel",
       R"(print("Hello\n"); print(\"Hello\\n\");)", {}, true},
      {"EncodeStringReadsBackAsTheText",
       R"mel(string $t = "a\tb\nc\r\"q\" \\ end"; string $back; eval("$back = \"" + encodeString($t) + "\";");
          print(($back == $t) + " " + size(encodeString($t)) + " " + encodeString("plain"));)mel",
       "1 21 plain", {}, true},
      {"BasenameReferenceExamples",
       R"mel(string $path = "/usr/people/gamera/gamera.mel"; string $ntPath = "C:/aw/godzilla/hello.c";
          print(basename( $path, ".mel" ) + "|" + basename( $path, "" ) + "|" + basename( $ntPath, ".c" ) + "|" + basename("a/dir/", "") + "|"
                + basename("x.mel", ".txt") + "|" + basename(".mel", ".mel") + "|" + basename("name", "") + "|" + basename("/", "") + "|");)mel",
       "gamera|gamera.mel|hello|dir|x.mel|.mel|name||", {}, true},
      {"DirnameReferenceExamples",
       R"mel(string $path = "/usr/people/gamera/gamera.mel"; string $ntPath = "C:/aw/godzilla/hello.c";
          print(dirname( $path ) + "|" + dirname( $ntPath ) + "|" + dirname("file.mel") + "|" + dirname("/file") + "|" + dirname("a/b/") + "|" + dirname("a//b") + "|");)mel",
       "/usr/people/gamera|C:/aw/godzilla||/|a|a|", {}, true},
      {"FileExtensionReferenceExamples",
       R"mel(print(fileExtension("file.txt") + "|" + fileExtension("c:/Images/image.bmp") + "|" + fileExtension("/usr/images/picture.jpg") + "|"
                + fileExtension("frame.012.tif") + "|" + fileExtension("noext") + "|" + fileExtension("dir.v2/file") + "|" + fileExtension("a.") + "|"
                + fileExtension("shots/") + "|");)mel",
       "txt|bmp|jpg|tif|||||", {}, true},
      {"PathProcedureArity", "basename(\"a/b\");", "", {"E: line 1: Wrong number of arguments on call to basename."}, false},

      // --- getFileList on a real folder (the script files' folder: auto/ and lib/)
      {"GetFileListFolderAndFilespec",
       R"mel(print(getFileList("-folder", "@DIR@/lib/", "-filespec", "*.mel")); print(`getFileList -fld "@DIR@"`);
          print(`getFileList -folder "@DIR@/auto" -fs "*Proc.mel"`); print(`getFileList -fs "@DIR@/auto/b*"`);
          print(`getFileList -folder "@DIR@" -filespec "lib/s*.mel"`); print(`getFileList -fs "@DIR@/auto/"`); print(size(`getFileList -folder "@DIR@/lib/" -fs "*.txt"`));)mel",
       "helper.mel\nnested.mel\noldmac.mel\nsibling.mel\nsyntax.mel\nwhere.mel\nauto\nlib\nautoProc.mel\nbadAuto.mel\nsibling.mel\nsyntax.mel\n"
       "autoProc.mel\nbadAuto.mel\ndefinesNothing.mel\n0", {},
       true},
      {"GetFileListOfAMissingFolderIsEmpty",
       R"mel(string $none[] = `getFileList -folder "@DIR@/missing/"`; string $file[] = `getFileList -folder "@DIR@/lib/helper.mel"`;
          print(size($none) + " " + size($file) + " " + size(`getFileList -fs "@DIR@/missing/*"`));)mel",
       "0 0 0", {}, true},
      {"GetFileListUnknownFlag", "getFileList -recursive \"@DIR@\";", "", {"E: line 1: Invalid flag: -recursive"}, false},
      {"GetFileListFlagWithoutItsArgument", "getFileList -folder;", "", {"E: line 1: Missing argument for flag -folder: expected string"}, false},
      {"GetFileListTakesNoObjects", "getFileList \"@DIR@\";", "", {"E: line 1: Too many objects or values."}, false},

      // --- no shell
      {"SystemAndPopenRunNothing",
       R"mel(print(catch(system("touch @DIR@/shellRan")) + " " + catch(`popen "touch @DIR@/shellRan" "r"`) + " " + catch(pclose(1)) + " "
                + size(`getFileList -folder "@DIR@" -fs "shellRan"`));)mel",
       "1 1 1 0",
       {"E: line 1: system: this host runs no shell commands.", "E: line 1: popen: this host runs no shell commands.",
        "E: line 1: pclose: this host runs no shell commands."},
       true},

      // --- numbers
      {"Trigonometry",
       R"mel(print(sin(deg_to_rad(90)) + " " + cos(0) + " " + tan(deg_to_rad(45)) + " " + asin(1) + " " + acos(0) + " "
               + atan(1) + " " + atan2(1, -1) + " " + sind(30) + " " + cosd(60) + " " + tand(45) + " " + asind(0.5) + " "
               + acosd(0.5) + " " + atand(1) + " " + atan2d(1, 1));)mel",
       "1 1 1 1.570796327 1.570796327 0.7853981634 2.35619449 0.5 0.5 1 30 60 45 45", {}, true},
      {"NumberProcedures",
       R"mel(print(sqrt(16) + " " + abs(-3) + " " + abs(-2.5) + " " + floor(-2.5) + " " + ceil(-2.5) + " " + trunc(-2.7) + " "
               + exp(1) + " " + log(exp(2)) + " " + log10(1000) + " " + min(3, 7) + " " + max(2.5, 1) + " " + sign(-4) + " "
               + sign(0) + " " + sign(2.5) + " " + pow(2, 10) + " " + pow(9, 0.5) + " " + hypot(3, 4));)mel",
       "4 3 2.5 -3 -2 -2 2.718281828 2 3 3 2.5 -1 0 1 1024 3 5", {}, true},
      {"DegreesRadiansAndClamp",
       R"mel(print(deg_to_rad(180) + " " + rad_to_deg(1) + " " + clamp(0, 10, 12) + " " + clamp(0, 10, -1) + " " + clamp(0, 10, 5.5));)mel",
       "3.141592654 57.29577951 10 0 5.5", {}, true},
      {"NumberProcedureArity", "pow(2);", "", {"E: line 1: Wrong number of arguments on call to pow."}, false},

      // --- vectors
      {"VectorProceduresReferenceExamples",
       R"mel(print(mag(<<7, 8, 9>>) + "|" + cross(<<1, 2, -2>>, <<3, 0, 1>>) + "|" + dot(<<1, 2, -2>>, <<3, 0, 1>>) + "|"
               + angle(<<2, -1, 1>>, <<1, 1, 2>>) + "|" + abs(<<-1, -2.432, 555>>));)mel",
       "13.92838828|2 -7 -6|1|1.047197551|1 2.432 555", {}, true},
      {"UnitVectors", R"mel(print(unit(<<3, 0, 4>>) + "|" + unit(<<0, 0, 0>>) + "|" + mag(unit(<<1, 1, 1>>)));)mel",
       "0.6 0 0.8|0 0 0|1", {}, true},
      {"VectorProcedureNeedsAVector", "float $f[] = {1, 2};\nmag($f);", "",
       {"E: line 2: Argument 1 of mag must be a vector, not float[]."}, false},

      // --- rand and seed
      {"SeedRepeatsTheSequence",
       R"mel(print((seed(7718)) + " "); float $a = rand(1); float $b = rand(1); seed 7718;
          print(($a == rand(1)) + " " + ($b == rand(1)) + " " + ($a != $b) + " " + ($a >= 0 && $a < 1));)mel",
       "7718 1 1 1 1", {}, true},
      {"RandRanges",
       R"mel(int $ok = 1; for ($i = 0; $i < 200; $i++) {
            float $x = rand(5); float $y = rand(-1, 1); vector $v = rand(<<1, 1, 1>>, <<100, 200, 300>>);
            if ($x < 0 || $x >= 5 || $y < -1 || $y >= 1) $ok = 0;
            if ($v.x < 1 || $v.x >= 100 || $v.y < 1 || $v.y >= 200 || $v.z < 1 || $v.z >= 300) $ok = 0;
          }
          print $ok;)mel",
       "1", {}, true},
      {"RandStreams",
       R"mel(float $s1 = rand("s1", 1); float $s2 = rand("s2", 1); seed "stream1" 7718; float $a = rand("stream1", 1);
          seed 7718; float $b = rand(1); print(($s1 == $s2) + " " + ($a == $b));)mel",
       "1 1", {}, true},

      // --- gauss
      {"GaussRepeatsWithTheSeedAndItsStreams",
       R"mel(seed 12; float $a = gauss(1); vector $v = gauss(<<1, 2, 0>>); vector $w = gauss(1, 3);
          seed "s" 12; float $b = gauss("s", 1); vector $sv = gauss("s", <<1, 2, 0>>); vector $sw = gauss("s", 1, 3);
          print(($a == $b) + " " + ($v == $sv) + " " + ($w == $sw) + " " + ($a != 0) + " " + ($v.z) + " " + ($w.z) + " " + ($v.x != $v.y));)mel",
       "1 1 1 1 0 0 1", {}, true},
      {"GaussIsNormalWithTheGivenDeviation",
       // 20000 draws of deviation 3: the mean, the deviation and the shares within one and
       // two deviations (68.27% and 95.45%) each within four standard errors of their
       // expected values.
       R"mel(seed 5; float $sum = 0; float $sq = 0; int $in1 = 0; int $in2 = 0; int $n = 20000;
          for ($i = 0; $i < $n; $i++) { float $g = gauss(3); $sum += $g; $sq += $g * $g; if (abs($g) < 3) $in1++; if (abs($g) < 6) $in2++; }
          float $mean = $sum / $n; float $sd = sqrt($sq / $n - $mean * $mean);
          print((abs($mean) < 0.085) + " " + (abs($sd - 3) < 0.06) + " " + (abs($in1 / float($n) - 0.6827) < 0.013) + " " + (abs($in2 / float($n) - 0.9545) < 0.006));
          vector $v; float $zs = 0; float $xs = 0; for ($i = 0; $i < 2000; $i++) { $v = gauss(<<2, 0, 1>>); $xs += $v.x * $v.x; $zs += abs($v.y); }
          print(" " + (abs(sqrt($xs / 2000) - 2) < 0.15) + " " + $zs);)mel",
       "1 1 1 1 1 0", {}, true},
      {"GaussArity", "gauss(\"s\", 1, 2, 3);", "", {"E: line 1: Wrong number of arguments on call to gauss."}, false},
      // Telling a stream's name from a number looks at the first argument: it still runs once.
      {"DrawsRunTheirFirstArgumentOnce",
       R"mel(global int $gCalls; proc float five() { global int $gCalls; $gCalls++; return 5; }
          proc string named() { global int $gCalls; $gCalls++; return "s"; }
          float $a = rand(five(), 10); vector $b = gauss(five(), 1); float $c = rand(named(), 1); float $d = gauss(named(), 1);
          print($gCalls + " " + ($a >= 5 && $a < 10));)mel",
       "4 1", {}, true},

      // --- noise
      {"NoiseIsTheSameForTheSamePointAndItsForms",
       R"mel(print((noise(42) == noise(42)) + " " + (noise(2.5) == noise(<<2.5, 0, 0>>)) + " " + (noise(1.5, -2.25) == noise(<<1.5, -2.25, 0>>)) + " "
               + (noise(<<10, 20, -30>>) == noise(<<10, 20, -30>>)) + " " + (noise(0.3) != noise(1.3)) + " " + (noise(0.5, 0.5) != noise(0.5, 1.5)));)mel",
       "1 1 1 1 1 1", {}, true},
      {"NoiseStaysWithinItsRange",
       R"mel(seed 3; float $lo = 1; float $hi = -1;
          for ($i = 0; $i < 5000; $i++) { float $n = noise(rand(<<-500, -500, -500>>, <<500, 500, 500>>)); $lo = min($lo, $n); $hi = max($hi, $n); }
          for ($x = -3.0; $x <= 3.0; $x += 0.01) { $lo = min($lo, noise($x)); $hi = max($hi, noise($x)); }
          print(($lo >= -1) + " " + ($hi <= 1) + " " + ($lo < -0.6) + " " + ($hi > 0.6) + " " + (abs(noise(1e300)) <= 1) + " " + (noise(-4294967296.5) == noise(-0.5)));)mel",
       "1 1 1 1 1 1", {}, true},
      {"NoiseIsContinuous",
       // Its slope is bounded: over steps of 1e-4 along x, y, z and between lattice points,
       // no step changes it by more than 1e-3, and across a lattice plane it does not jump.
       R"mel(float $worst = 0; vector $axes[] = {<<1, 0, 0>>, <<0, 1, 0>>, <<0, 0, 1>>, <<0.6, 0.8, 0>>};
          for ($a in $axes) for ($t = -2.0; $t < 2.0; $t += 0.0371) {
            vector $p = <<0.37, -1.2, 5.5>> + $a * $t; float $d = abs(noise($p + $a * 0.0001) - noise($p)); $worst = max($worst, $d);
          }
          print(($worst < 0.001) + " " + ($worst > 0) + " " + (abs(noise(3 - 1e-9) - noise(3 + 1e-9)) < 1e-7));)mel",
       "1 1 1", {}, true},
      {"NoiseArity", "noise(1, 2, 3);", "", {"E: line 1: Wrong number of arguments on call to noise."}, false},

      // --- steps and curves
      {"LinstepAndSmoothstepReferenceExamples",
       R"mel(print(`linstep 1 3 2` + " " + `linstep 1 3 5` + " " + `linstep 1 3 2.5` + " " + `smoothstep 1 3 2` + " " + `smoothstep 1 3 2.5`);)mel",
       "0.5 1 0.75 0.5 0.84375", {}, true},
      {"StepEnds",
       // Below the start 0, at or past the end 1; start == end is a step there.
       R"mel(print(linstep(1, 3, 0) + " " + linstep(1, 3, 1) + " " + linstep(1, 3, 3) + " " + linstep(2, 2, 1.9) + " " + linstep(2, 2, 2) + " "
                + smoothstep(0, 10, -5) + " " + smoothstep(0, 10, 0) + " " + smoothstep(0, 10, 10) + " " + smoothstep(0, 10, 2.5) + " " + smoothstep(0, 1, 1e-4));)mel",
       "0 0 1 0 1 0 0 1 0.15625 2.9998e-08", {}, true},
      {"HermiteReferenceExamples",
       R"mel(print(`hermite 1 2 3 4 0` + " " + `hermite 1 2 3 4 1` + " " + `hermite 1 2 3 4 .5` + "|"
                + hermite(<<0, 0, 0>>, <<1, 2, 3>>, <<1, 0, 0>>, <<0, 1, 0>>, 0.5) + "|" + hermite(<<1, 1, 1>>, <<2, 2, 2>>, 0, 0, 1));)mel",
       "1 2 1.375|0.625 0.875 1.5|2 2 2", {}, true},
      {"HermiteTangentsAreTheSlopesAtTheEnds",
       R"mel(float $h = 1e-6; print((abs((hermite(1, 2, 3, 4, $h) - hermite(1, 2, 3, 4, 0)) / $h - 3) < 1e-4) + " "
                + (abs((hermite(1, 2, 3, 4, 1) - hermite(1, 2, 3, 4, 1 - $h)) / $h - 4) < 1e-4));)mel",
       "1 1", {}, true},
      {"HermiteArity", "hermite 1 2 3 4;", "", {"E: line 1: Wrong number of arguments on call to hermite."}, false},

      // --- rot
      {"RotReferenceExample",
       R"mel($u=<<2,-1, 1>>; $v=<<1,1,2>>; print(rot($u, $v, 3.14159265358979323846264));)mel",
       "-1 2 1", {}, true},
      {"RotIsRightHandedAndKeepsLength",
       R"mel(float $q = deg_to_rad(90); print((mag(rot(<<1, 0, 0>>, <<0, 0, 5>>, $q) - <<0, 1, 0>>) < 1e-12) + " "
                + (mag(rot(<<0, 1, 0>>, <<1, 0, 0>>, $q) - <<0, 0, 1>>) < 1e-12) + " " + (mag(rot(<<0, 0, 1>>, <<0, 1, 0>>, $q) - <<1, 0, 0>>) < 1e-12) + " "
                + (abs(mag(rot(<<3, -4, 12>>, <<0.3, 1, -2>>, 0.7)) - 13) < 1e-12) + " " + rot(<<3, 0, 4>>, <<1, 1, 1>>, 0) + "|" + rot(<<1, 2, 3>>, <<0, 0, 0>>, 1));)mel",
       "1 1 1 1 3 0 4|1 2 3", {}, true},

      // --- sphrand
      {"SphrandReferenceExampleAndStreams",
       R"mel($radius = 42; seed 9; $result=unit(sphrand(1)) * $radius; string $s1 = "stream1"; seed $s1 9; vector $r2 = unit(sphrand($s1,1)) * $radius;
          print((abs(mag($result) - 42) < 1e-9) + " " + ($result == $r2) + " " + (sphrand(1) != sphrand(1)));)mel",
       "1 1 1", {}, true},
      {"SphrandIsEvenInsideItsSphere",
       // 4000 draws of radius 2: none outside; the inner ball of radius 1 holds 1/8 of them
       // and each octant 1/8 (within four standard errors); a vector radius gives an ellipsoid.
       R"mel(seed 11; int $n = 4000; int $out = 0; int $inner = 0; int $octant = 0; vector $sum = <<0, 0, 0>>;
          for ($i = 0; $i < $n; $i++) { vector $p = sphrand(2); if (mag($p) > 2) $out++; if (mag($p) < 1) $inner++; if ($p.x > 0 && $p.y > 0 && $p.z > 0) $octant++; $sum += $p; }
          print($out + " " + (abs($inner / float($n) - 0.125) < 0.021) + " " + (abs($octant / float($n) - 0.125) < 0.021) + " " + (mag($sum / $n) < 0.07));
          float $far = 0; int $outside = 0; for ($i = 0; $i < 2000; $i++) { vector $e = sphrand(<<3, 1, 0.5>>); $far = max($far, abs($e.x));
            if (($e.x / 3) * ($e.x / 3) + $e.y * $e.y + ($e.z / 0.5) * ($e.z / 0.5) > 1) $outside++; }
          print(" " + $outside + " " + ($far > 2.5));)mel",
       "0 1 1 1 0 1", {}, true},
      {"SphrandArity", "sphrand(\"s\", 1, 2);", "", {"E: line 1: Wrong number of arguments on call to sphrand."}, false},

      // --- dnoise
      {"DnoiseIsTheGradientOfNoise",
       // Against central differences of noise at points off the lattice, scaled by 3.75.
       R"mel(float $h = 1e-5; float $worst = 0; vector $pts[] = {<<0.37, -1.2, 5.5>>, <<10.1, 20.7, -30.3>>, <<-3.9, 0.05, 2.5>>, <<0.5, 0.5, 0.5>>};
          for ($p in $pts) { vector $g = dnoise($p); vector $x = <<$h, 0, 0>>; vector $y = <<0, $h, 0>>; vector $z = <<0, 0, $h>>;
            vector $d = <<(noise($p + $x) - noise($p - $x)), (noise($p + $y) - noise($p - $y)), (noise($p + $z) - noise($p - $z))>> / (2 * $h * 3.75);
            $worst = max($worst, mag($g - $d)); }
          print(($worst < 1e-7) + " " + dnoise(<<10, 20, -30>>) + " " + (dnoise(<<1.5, 0, 0>>) == dnoise(1.5)));)mel",
       "1 0 0 0 1", {}, true},
      {"DnoiseStaysWithinItsRange",
       R"mel(seed 4; float $lo = 0; float $hi = 0;
          for ($i = 0; $i < 4000; $i++) { vector $g = dnoise(rand(<<-100, -100, -100>>, <<100, 100, 100>>));
            $lo = min($lo, min($g.x, min($g.y, $g.z))); $hi = max($hi, max($g.x, max($g.y, $g.z))); }
          print(($lo >= -1) + " " + ($hi <= 1) + " " + ($lo < -0.3) + " " + ($hi > 0.3));)mel",
       "1 1 1 1", {}, true},
      {"DnoiseArity", "dnoise(<<1, 2, 3>>, 1);", "", {"E: line 1: Wrong number of arguments on call to dnoise."}, false},

      // --- a script's own procedure of a library name
      {"ScriptProcComesBeforeTheLibrary",
       R"mel(proc float clamp(float $v) { return -$v; } print(clamp(2) + " " + whatIs("clamp") + " " + whatIs("sin") + " " + sin(0));)mel",
       "-2 Mel procedure entered interactively. Command 0", {}, true},

      // --- no Python
      {"PythonIsRefused", "print \"a\";\npython(\"import maya.cmds\");\nprint \"b\";", "a",
       {"E: line 2: python: this host has no Python; only MEL runs here."}, false},
  };
  // The reference stays valid until the program ends, since the vector is static, and const keeps
  // one test from changing the rows another reads. Rows built on random draws state bounds instead
  // of values. Their tolerances follow from the number of draws: for 20000 draws of deviation 3
  // the standard error of the mean is 3 / sqrt(20000), about 0.0212, and four of those give the
  // 0.085 in the script. Change the count and the tolerance together. RandRanges sets no seed
  // because its limits hold for every draw.
  return kPrograms;
}

// An empty fixture whose only role is to carry one row as its parameter. It adds no set-up or
// state of its own, so whatever a script relies on has to come from its own source text or from
// checkProgram. That is why rows that compare two random sequences call seed inside the script,
// and why the stringArray rows declare their arrays afresh.
class MelFunctionProgram : public ::testing::TestWithParam<Program> {};

TEST_P(MelFunctionProgram, GivesExactOutputAndMessages) { checkProgram(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, MelFunctionProgram, ::testing::ValuesIn(functionPrograms()),
                         [](const ::testing::TestParamInfo<Program>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace mqhost::mel
