// The file, environment and selection procedures as MEL programs through a real session,
// each in a fresh folder holding a file, a folder, a FIFO and a link (@DIR@ in a row).
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/host_fixture.h"

namespace {

// One MEL program and everything it must cause. @DIR@ may stand in any field but the name, and is
// replaced by the test's own folder before use.
struct Program {
  const char* name;
  // Line numbers in the messages count from the start of this text, so adding or removing a line
  // break, even inside a raw string, changes the expected "line N".
  const char* mel;
  const char* output;                 // everything printed
  // A failed fopen belongs here: it returns 0 with a warning and the program runs on, as
  // OpenMissingFile shows by still printing the 0.
  std::vector<std::string> warnings;  // in order
  // An error may end the program, as in CloseAnUnknownFile, where "not reached" is not printed. It
  // need not: filetest with an unknown test reports one, returns -1, and " after" still prints.
  std::vector<std::string> errors;    // in order
};
// googletest finds this by argument type, so it must stay in Program's namespace. Failures then
// show the row's name instead of its raw contents.
void PrintTo(const Program& r, std::ostream* os) { *os << r.name; }

// Gives each row its own host session and folder. Some rows rely on that freshness: UseAClosedFile
// expects the first file opened to have the id 1, which files left from another row could change.
class FileBuiltins : public mqtest::HostTest, public ::testing::WithParamInterface<Program> {
 protected:
  // Runs the base set-up first, then fills the folder. The rows fix its exact contents:
  // GetFileListOfTheFolder lists all five entries, so a new entry here must be added to that row's
  // output too.
  void SetUp() override {
    HostTest::SetUp();
    dir = std::make_unique<mqtest::TempDir>();
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // a program reads it. ReadWords depends on there being three words: its fourth fgetword gives
    // an empty string.
    std::ofstream(dir->path() + "/file.txt") << "alpha beta\ngamma\n";
    ::mkdir((dir->path() + "/folder").c_str(), 0755);
    // Nothing holds the other end, so a plain blocking open of this FIFO would wait forever. The
    // rows expect fopen to refuse it in modes r, w and a, and sysFile to refuse copying from or
    // onto it.
    ASSERT_EQ(::mkfifo((dir->path() + "/fifo").c_str(), 0644), 0);
    // The target is relative and so resolves within the link's own folder, wherever that is.
    // FileTests expects -l to see the link itself and -f to follow it to the regular file.
    ASSERT_EQ(::symlink("file.txt", (dir->path() + "/link").c_str()), 0);
    // Opening for output is enough to create a file of no bytes, for which filetest -s must give
    // 0.
    std::ofstream(dir->path() + "/empty.txt");
    ::chmod((dir->path() + "/file.txt").c_str(), 0644);
  }
  // Undoes SetUp in reverse, ending the session before the TempDir object is destroyed. A program
  // can stop with a file still open: FwriteTakesNoArray fails before any fclose.
  void TearDown() override {
    HostTest::TearDown();
    dir.reset();
  }
  std::string withDir(std::string s) const {
    // 5 is the length of "@DIR@". Each search starts again from the front, so the loop ends only
    // because the folder's path does not itself contain the marker.
    for (std::size_t p; (p = s.find("@DIR@")) != std::string::npos;) s.replace(p, 5, dir->path());
    return s;
  }
  // Keeps count and order, so comparing whole lists also catches a message that is missing, extra
  // or out of place.
  std::vector<std::string> withDir(const std::vector<std::string>& v) const {
    std::vector<std::string> out;
    for (const std::string& s : v) out.push_back(withDir(s));
    return out;
  }
  // Held by pointer so that the folder is made in SetUp, after the host's own set-up, and dropped
  // in TearDown rather than with the fixture.
  std::unique_ptr<mqtest::TempDir> dir;
};

// Compares all three streams for every row, so an empty list in a row is a check too: it demands
// that no warning, or no error, appeared.
TEST_P(FileBuiltins, Runs) {
  const Program& p = GetParam();
  run(withDir(p.mel));
  EXPECT_EQ(output(), withDir(p.output)) << sink.transcript();
  EXPECT_EQ(warnings(), withDir(p.warnings)) << sink.transcript();
  EXPECT_EQ(errors(), withDir(p.errors)) << sink.transcript();
}

// Many rows print results side by side, one digit per call. In SysFileOperations "101" is the
// rename working, copy.txt gone and moved.txt present; "10001" is a delete that works, the file
// gone, a second delete refused, a folder refused and that folder still there. sysFile takes the
// new name before the old one. The second argument of fread only picks the type to read, so 0 asks
// for an int and "" for a string. A string read stops at 1024 bytes, which leaves 476 of 1500 for
// the next.
const Program kPrograms[] = {
    // --- fopen and the rest
    {"WriteThenReadLines",
     R"(int $f = fopen("@DIR@/out.txt", "w"); fprint $f "one\n"; fprint($f, "-two\nthree"); fclose $f;
        $f = fopen("@DIR@/out.txt", "r"); while (!feof($f)) print("[" + fgetline($f) + "]"); print(feof($f));
        frewind $f; print(" <" + fgetword($f) + "|" + fgetword($f, "\n") + ">"); fclose $f;)",
     "[one\n][-two\n][three]1 <one|-two>", {}, {}},
    {"ReadWords", R"(int $f = `fopen "@DIR@/file.txt" "r"`; print(fgetword($f) + "," + fgetword($f) + "," + fgetword($f) + "," + fgetword($f) + ";"); fclose($f);)",
     "alpha,beta,gamma,;", {}, {}},
    {"AppendAndTheDefaultMode",
     R"(int $f = fopen("@DIR@/log.txt"); fprint $f "a"; fclose $f; $f = fopen("@DIR@/log.txt", "a"); fprint $f "b"; fclose $f;
        $f = fopen("@DIR@/log.txt", "r"); print(fgetline($f)); fclose $f; $f = fopen("@DIR@/log.txt"); fclose $f;
        print(" " + filetest("-s", "@DIR@/log.txt"));)",
     "ab 0", {}, {}},
    {"FilesOfDifferentIds",
     R"(int $a = fopen("@DIR@/a.txt", "w"); int $b = fopen("@DIR@/b.txt", "w"); fprint $b "B"; fprint $a "A";
        fclose $a; fclose $b; print(($a != $b) + " " + ($a > 0));
        $a = fopen("@DIR@/a.txt", "r"); $b = fopen("@DIR@/b.txt", "r"); print(" " + fgetline($b) + fgetline($a)); fclose $a; fclose $b;)",
     "1 1 BA", {}, {}},
    {"OpenMissingFile", R"(print(fopen("@DIR@/none.txt", "r"));)", "0",
     {"line 1: fopen: cannot open @DIR@/none.txt: No such file or directory"}, {}},
    {"OpenAFolder", R"(print(fopen("@DIR@/folder", "r"));)", "0",
     {"line 1: fopen: cannot open @DIR@/folder: it is a folder, not a regular file"}, {}},
    {"OpenAFifoNeverWaits", R"(print("" + fopen("@DIR@/fifo", "r") + fopen("@DIR@/fifo", "w") + fopen("@DIR@/fifo", "a"));)", "000",
     {"line 1: fopen: cannot open @DIR@/fifo: it is a FIFO, not a regular file",
      "line 1: fopen: cannot open @DIR@/fifo: it is a FIFO, not a regular file",
      "line 1: fopen: cannot open @DIR@/fifo: it is a FIFO, not a regular file"},
     {}},
    {"OpenWithAnUnknownMode", R"(print(fopen("@DIR@/x.txt", "q")); print(filetest("-e", "@DIR@/x.txt"));)", "00",
     {"line 1: fopen: cannot open @DIR@/x.txt: \"q\" is not a mode (r, w, a, r+, w+ or a+)"}, {}},
    {"CloseAnUnknownFile", "fclose 99;\nprint \"not reached\";", "", {}, {"line 1: fclose: no file is open with the id 99."}},
    {"UseAClosedFile", "int $f = fopen(\"@DIR@/c.txt\", \"w\");\nfclose $f;\nfprint $f \"x\";", "", {},
     {"line 3: fprint: no file is open with the id 1."}},

    // --- fwrite and fread: binary values
    {"FwriteFreadReferenceExample",
     R"($exampleFileName = "@DIR@/example.tmp"; $fileId=`fopen $exampleFileName "w"`; fwrite $fileId "Hello there\n"; fclose $fileId;
        $fileId=`fopen $exampleFileName "r"`; string $s; $s=`fread $fileId $s`; print( $s + "|" ); fclose $fileId;)",
     "Hello there\n|", {}, {}},
    {"FwriteFreadEachType",
     R"(int $f = fopen("@DIR@/data.bin", "w"); fwrite $f -7; fwrite($f, 2.5); fwrite($f, <<1, -2, 3.25>>); fwrite($f, "ab"); fwrite($f, 2147483647);
        fwrite($f, 6513249); fclose $f;
        $f = fopen("@DIR@/data.bin", "r"); int $i; float $x; vector $v; string $t;
        print(fread($f, $i) + "|" + fread($f, $x) + "|" + fread($f, $v) + "|" + fread($f, $t) + "|" + fread($f, 0) + "|" + fread($f, "") + "|");
        print(fread($f, $i) + "|" + fread($f, $x) + "|" + fread($f, $v) + "|" + fread($f, $t) + "|" + feof($f)); fclose $f;)",
     // 6513249 is 0x00636261: written low byte first, it reads back as the string "abc".
     "-7|2.5|1 -2 3.25|ab|2147483647|abc|0|0|0 0 0||1", {}, {}},
    {"FreadStringsStopAt1024Bytes",
     R"(string $long = ""; for ($i = 0; $i < 1500; $i++) $long += "x"; int $f = fopen("@DIR@/long.bin", "w"); fwrite $f $long; fclose $f;
        $f = fopen("@DIR@/long.bin", "r"); print(size(fread($f, "")) + " " + size(fread($f, "")) + " " + feof($f)); fclose $f;)",
     "1024 476 1", {}, {}},
    {"FwriteTakesNoArray",
     "int $f = fopen(\"@DIR@/a.bin\", \"w\");\nfwrite($f, {1, 2});", "", {},
     {"line 2: fwrite: cannot write data of type int[] (an int, float, string or vector)."}},
    {"FreadOfAClosedFile", "int $f = fopen(\"@DIR@/a.bin\", \"w\");\nfclose $f;\nfread $f 0;", "", {},
     {"line 3: fread: no file is open with the id 1."}},

    // --- getFileList lists a FIFO without opening it
    {"GetFileListOfTheFolder",
     R"(print(`getFileList -folder "@DIR@/"`); print(`getFileList -folder "@DIR@" -filespec "f*"`); print(size(`getFileList -folder "@DIR@/fifo"`));)",
     "empty.txt\nfifo\nfile.txt\nfolder\nlink\nfifo\nfile.txt\nfolder\n0", {}, {}},

    // --- filetest
    {"FileTests",
     R"(string $d = "@DIR@/"; print("" + filetest("-f", $d + "file.txt") + filetest("-f", $d + "folder") + filetest("-d", $d + "folder")
        + filetest("-d", $d + "file.txt") + filetest("-e", $d + "none") + filetest("-e", $d + "folder") + " "
        + filetest("-p", $d + "fifo") + filetest("-p", $d + "file.txt") + filetest("-s", $d + "file.txt") + filetest("-s", $d + "empty.txt")
        + " " + filetest("-r", $d + "file.txt") + filetest("-w", $d + "file.txt") + filetest("-x", $d + "file.txt")
        + filetest("-x", $d + "folder") + " " + filetest("-l", $d + "link") + filetest("-h", $d + "file.txt") + filetest("-f", $d + "link")
        + " " + `filetest -d -f ($d + "folder")`);)",
     "101001 1010 1101 101 1", {}, {}},
    {"FileTestThatIsNone", R"(print(filetest("-q", "@DIR@/file.txt")); print " after";)", "-1 after", {},
     {"line 1: filetest: -q is not a test."}},

    // --- sysFile
    {"SysFileOperations",
     R"(string $d = "@DIR@/"; print("" + sysFile("-makeDir", $d + "new/deeper/still") + filetest("-d", $d + "new/deeper/still") + " ");
        print(sysFile("-copy", $d + "copy.txt", $d + "file.txt")); int $f = fopen($d + "copy.txt", "r"); print("[" + fgetline($f) + "]"); fclose $f;
        print("" + sysFile("-rename", $d + "moved.txt", $d + "copy.txt") + filetest("-e", $d + "copy.txt") + filetest("-f", $d + "moved.txt"));
        print(" " + sysFile("-delete", $d + "moved.txt") + filetest("-e", $d + "moved.txt") + sysFile("-delete", $d + "moved.txt")
              + sysFile("-delete", $d + "folder") + filetest("-d", $d + "folder"));
        print(" " + sysFile("-removeEmptyDir", $d + "new") + sysFile("-removeEmptyDir", $d + "new/deeper/still") + filetest("-e", $d + "new/deeper/still"));)",
     "11 1[alpha beta\n]101 10001 010", {}, {}},
    {"SysFileNeverCopiesAFifo",
     R"(string $d = "@DIR@/"; print("" + sysFile("-copy", $d + "f2", $d + "fifo") + sysFile("-copy", $d + "fifo", $d + "file.txt")
        + sysFile("-copy", $d + "c", $d + "none") + filetest("-p", $d + "fifo") + filetest("-e", $d + "f2"));)",
     "00010", {}, {}},
    {"SysFileWithoutAnOperation", "sysFile -frobnicate \"@DIR@/file.txt\";", "", {},
     {"line 1: sysFile: -frobnicate is not an operation (-delete, -rename, -copy, -makeDir, -removeEmptyDir)."}},
    {"SysFileRenameNeedsTwoNames", "sysFile -rename \"@DIR@/file.txt\";", "", {},
     {"line 1: sysFile: -rename takes 2 files."}},

    // --- environment and about
    {"Environment",
     R"(putenv "MQ_FILES_TEST_VAR" "some value"; print(getenv("MQ_FILES_TEST_VAR") + "|" + getenv("MQ_FILES_TEST_UNSET_VAR") + "|");
        putenv("MQ_FILES_TEST_VAR", ""); print(getenv("MQ_FILES_TEST_VAR") + "|");)",
     "some value|||", {}, {}},
    {"PutenvNeedsAName", "putenv \"A=B\" \"c\";", "", {}, {"line 1: putenv: \"A=B\" cannot name an environment variable."}},
    {"AboutThePlatform", R"(print("" + `about -nt` + `about -windows` + `about -macOS` + `about -linux` + " " + `about -version`);)",
     "0001 2019", {}, {}},

    // --- selection: -all, the hilite list, ls -flatten
    {"SelectAllTakesTheTopObjectsButTheStartUpCameras",
     R"(createNode transform -n a; createNode transform -n b; createNode transform -n c -p a; createNode resolution -n r; camera -n shotCam;
        select -all; print(`ls -sl`); select -cl; select -all -add; print(size(`ls -sl`));)",
     "a\nb\nshotCam\n3", {}, {}},
    {"HiliteList",
     R"(createNode transform -n a; createNode transform -n b; select b; select -hi a; print(`ls -hl`); print "-\n";
        select -hi -add b; print(`ls -hilite`); print "-\n"; select -hi -d a; print(`ls -hl`); print "-\n"; undo; print(`ls -hl`);
        print "-\n"; print(`ls -sl`); select -hi -cl; print(size(`ls -hl`)); delete b; select -hi b; )",
     "a\n-\na\nb\n-\nb\n-\na\nb\n-\nb\n0", {}, {"line 3: No object matches name: b"}},
    {"LsFlattenListsTheSameObjects",
     R"(createNode transform -n a; createNode transform -n b; select a b; print(size(`ls -sl -fl`) + "\n"); print(`ls -fl -sl`);)",
     "2\na\nb\n", {}, {}},
};

// The row's name becomes part of the test's name, so it must be unique in the table and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FileBuiltins, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& i) { return std::string(i.param.name); });

}  // namespace
