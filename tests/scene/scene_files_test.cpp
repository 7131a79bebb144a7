// Scene files in both forms: round trips, damaged and foreign files, import and reference,
// new scenes, atomic saves, and the application opening a scene.
#include <algorithm>
#include <cstdio>
#include <functional>

#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MSelectionList.h>

#include "scene/scene_fixture.h"

namespace {

using mqtest::SceneTest;
using V = std::vector<std::string>;

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

bool anyContains(const V& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (contains(l, part)) return true;
  return false;
}

// A probe node whose data has every awkward character a name or byte string can have.
const char kAwkwardText[] = "say \\\"hi\\\"\\\\ back\\nslash\\ttab caf\xc3\xa9 -flag";
const char kAwkwardBytes[] = "00ff0a0d225c2d7a80";

class SceneFiles : public SceneTest {
 protected:
  void buildScene() {
    loadProbe();
    ok("currentUnit -t ntsc; playbackOptions -min 5 -max 50 -ast -10 -aet 3000; currentTime 7");
    ok("createNode transform -n keepBefore; setAttr keepBefore.t 1.25 -2 1e-7; setAttr keepBefore.rx 33.3");
    ok("createNode transform -n marquill -p keepBefore");
    ok("createNode probeLocator -n marquillShape -p marquill");
    ok(std::string("probeSetBlob marquillShape \"") + kAwkwardText + "\" \"" + kAwkwardBytes + "\"");
    ok("setAttr marquillShape.wt 0.1; setAttr -l on -k off marquill.tx; setAttr -cb on marquill.v");
    ok("camera -n shot -o 1 -ow 7.5; createNode transform -n keepAfter");
    ok("setAttr defaultResolution.w 1024; setAttr perspShape.fl 50");
  }
  bool save(const std::string& file, const char* type = nullptr) {
    std::string mel = "file -rename \"" + path(file) + "\"; file";
    if (type) mel += std::string(" -type \"") + type + "\"";
    return run(mel + " -save").status;
  }
  bool open(const std::string& file) { return run("file -f -open \"" + path(file) + "\"").status; }
};

// ---------------------------------------------------------------------------------------
// Round trips

TEST_F(SceneFiles, SaveOpenSaveGivesTheSameBytesInBothForms) {
  buildScene();
  for (const char* ext : {"ma", "mb"}) {
    SCOPED_TRACE(ext);
    const std::string first = std::string("first.") + ext, second = std::string("second.") + ext;
    ASSERT_TRUE(save(first)) << sink.transcript();
    ASSERT_TRUE(open(first)) << sink.transcript();
    ASSERT_TRUE(save(second)) << sink.transcript();
    EXPECT_EQ(readFile(path(first)), readFile(path(second)));
    EXPECT_TRUE(errors().empty()) << sink.transcript();
  }
  // The form follows the extension, and -type overrides it.
  EXPECT_EQ(mqhost::scene::files::detect(readFile(path("first.ma"))), mqhost::scene::files::Form::Ascii);
  EXPECT_EQ(mqhost::scene::files::detect(readFile(path("first.mb"))), mqhost::scene::files::Form::Binary);
  ASSERT_TRUE(save("typed.ma", "mayaBinary"));
  EXPECT_EQ(mqhost::scene::files::detect(readFile(path("typed.ma"))), mqhost::scene::files::Form::Binary);
}

// The probe's library is not on the plug-in path, so once unloaded a file's requirement
// cannot load it: its nodes stay unknown nodes holding what the file held, and saving
// writes the file again byte for byte.
TEST_F(SceneFiles, NodesOfAPlugInThatCannotBeLoadedAreKeptAndSavedBackUnchanged) {
  buildScene();
  ASSERT_TRUE(save("first.ma") && save("first.mb")) << sink.transcript();
  ok("file -f -new; unloadPlugin scene_probe");
  for (const char* ext : {"ma", "mb"}) {
    SCOPED_TRACE(ext);
    const std::string first = std::string("first.") + ext, again = std::string("again.") + ext;
    sink.clear();
    open(first);
    EXPECT_TRUE(anyContains(warnings(), "Unknown node type \"probeLocator\" of \"marquillShape\": kept as an unknown node"))
        << sink.transcript();
    EXPECT_EQ(ok("nodeType marquillShape").asString(), "unknownDag");
    EXPECT_EQ(ok("listRelatives -p marquillShape").asString(), "marquill");
    ASSERT_TRUE(save(again)) << sink.transcript();
    EXPECT_EQ(readFile(path(again)), readFile(path(first)));
    // What was kept in one form cannot be made in the other: the save says so and is refused.
    const std::string other = std::string("other.") + (ext[1] == 'a' ? "mb" : "ma");
    sink.clear();
    EXPECT_FALSE(save(other));
    EXPECT_TRUE(anyContains(errors(), "the values of the unknown node 'marquillShape' (of type probeLocator) were kept in the " +
                                          std::string(ext[1] == 'a' ? "mayaAscii" : "mayaBinary") + " form only"))
        << sink.transcript();
  }
  // Loaded again, the plug-in reads the kept values as it wrote them.
  loadProbe();
  for (const char* ext : {"ma", "mb"}) {
    SCOPED_TRACE(ext);
    ASSERT_TRUE(open(std::string("again.") + ext)) << sink.transcript();
    EXPECT_EQ(ok("nodeType marquillShape").asString(), "probeLocator");
    ASSERT_TRUE(save(std::string("reloaded.") + ext)) << sink.transcript();
    EXPECT_EQ(readFile(path(std::string("reloaded.") + ext)), readFile(path(std::string("first.") + ext)));
  }
}


// An unknown node's text values are kept without their comments: a line comment at the
// end of one would otherwise take the ';' a save puts after it, and with it the next line.
TEST_F(SceneFiles, AnUnknownNodesValuesKeepNoCommentsThatWouldSwallowTheNextLine) {
  writeFile(path("commented.ma"), "//mqhost ASCII scene\n"
                                  "createNode mystery -n \"m\";\n"
                                  "\tsetAttr \".zz\" 1 /* a block */ 2 \"// not a comment\" // to the end\n"
                                  "\t\t3 // the last one\n;\n"
                                  "createNode transform -n \"after\";\n");
  open("commented.ma");
  EXPECT_EQ(ok("nodeType m").asString(), "unknown");
  ASSERT_TRUE(save("a.ma")) << sink.transcript();
  const std::string a = readFile(path("a.ma"));
  EXPECT_TRUE(contains(a, "\tsetAttr \".zz\" 1   2 \"// not a comment\" \n\t\t3 \n;\n")) << a;
  sink.clear();
  ASSERT_TRUE(open("a.ma")) << sink.transcript();
  EXPECT_EQ(ok("objExists after").asInt(), 1);
  ASSERT_TRUE(save("b.ma")) << sink.transcript();
  EXPECT_EQ(readFile(path("b.ma")), a);
}

// A byte file cut inside an unknown node's value: what was read of it is kept and saved
// as a whole chunk of that length, so the saved file opens without damage and saves
// back the same (it once kept the chunk's old length, past the end of what it held).
TEST_F(SceneFiles, AnUnknownNodesValueCutShortIsSavedAsFarAsItWasRead) {
  buildScene();
  ASSERT_TRUE(save("whole.mb")) << sink.transcript();
  ok("file -f -new; unloadPlugin scene_probe");
  const std::string whole = readFile(path("whole.mb"));
  const std::size_t text = whole.find("say ");
  ASSERT_NE(text, std::string::npos);
  writeFile(path("cut.mb"), whole.substr(0, text + 6));
  sink.clear();
  open("cut.mb");
  EXPECT_TRUE(anyContains(errors(), "the value is read as far as it goes")) << sink.transcript();
  EXPECT_EQ(ok("nodeType marquillShape").asString(), "unknownDag");
  ASSERT_TRUE(save("kept.mb")) << sink.transcript();
  sink.clear();
  open("kept.mb");  // the probe's requirement cannot be met, which is all it reports
  EXPECT_FALSE(anyContains(errors(), "opened with errors")) << sink.transcript();
  EXPECT_FALSE(anyContains(errors(), "says it has")) << sink.transcript();
  ASSERT_TRUE(save("again.mb")) << sink.transcript();
  EXPECT_EQ(readFile(path("again.mb")), readFile(path("kept.mb")));
}
TEST_F(SceneFiles, EachFormCarriesTheWholeSceneIntoTheOther) {
  buildScene();
  const std::string text = snapshot();
  ASSERT_TRUE(save("a.mb"));
  ASSERT_TRUE(open("a.mb"));
  EXPECT_EQ(snapshot(), text);
  // What the snapshot holds, checked on the scene itself.
  EXPECT_EQ(ok("currentUnit -q -t").asString(), "ntsc");
  EXPECT_DOUBLE_EQ(ok("playbackOptions -q -min").asFloat(), 5.0);
  EXPECT_DOUBLE_EQ(ok("playbackOptions -q -aet").asFloat(), 3000.0);
  EXPECT_DOUBLE_EQ(ok("currentTime -q").asFloat(), 7.0);
  EXPECT_EQ(ok("getAttr -l marquill.tx").asInt(), 1);
  EXPECT_EQ(ok("getAttr -k marquill.tx").asInt(), 0);
  EXPECT_EQ(ok("getAttr -cb marquill.v").asInt(), 1);
  EXPECT_EQ(strings("listRelatives -f -c marquill"), V{"|keepBefore|marquill|marquillShape"});
  EXPECT_NEAR(ok("getAttr marquillShape.wt").asFloat(), 0.1, 1e-7);
  EXPECT_EQ(ok("getAttr defaultResolution.w").asInt(), 1024);
  EXPECT_EQ(strings("ls -sl"), V{});  // an opened scene starts with nothing selected
  // The data went through the plug-in's binary reader, not the text one.
  EXPECT_TRUE(anyContains(strings("probeLog"), "readBinary"));
}

TEST_F(SceneFiles, TextFilesWriteDataAsTheAttributesShortNameAndTheTypesTokens) {
  buildScene();
  ASSERT_TRUE(save("t.ma"));
  const std::string ma = readFile(path("t.ma"));
  EXPECT_TRUE(contains(ma, "requires -nodeType \"probeLocator\" -dataType \"probeBlob\" \"scene_probe\" \"3.1\";"));
  EXPECT_TRUE(contains(ma, "createNode probeLocator -n \"marquillShape\" -p \"marquill\";"));
  EXPECT_TRUE(contains(ma, std::string("\tsetAttr \".pd\" -type \"probeBlob\" 1 \"") + kAwkwardText + "\"\n\t\t\"" +
                               kAwkwardBytes + "\";"));
  EXPECT_TRUE(contains(ma, "\tsetAttr -l on -k off \".tx\";"));
  // readASCII got the value's tokens alone, starting at the first.
  ok("probeLog -clear");
  ASSERT_TRUE(open("t.ma"));
  EXPECT_EQ(strings("probeLog"), (V{"postConstructor opening reading", "readASCII opening reading from 0 of 3"}));
}

// A file's long value reaches the data's reader as a typed command's does: every word and
// string literal, through every reader of the argument list, alike whether it comes
// early in the line or late (where the reader keeps the arguments as text).
TEST_F(SceneFiles, ALongValueReadsAsTheSameArgumentsAsTheTypedCommand) {
  loadProbe();
  const std::string tokens =
      "1 -1 0 00 1.5 -2.5e3 1e5 .5 5. 2147483647 2147483648 -2147483649 0x1f abc -mark yes off on "
      "\"12abc\" \"1e5\" \"00\" \"0x1f\" \"-mark\" \"\" \"with space\" \"esc\\\"aped\\\\ \\n end\" \"true\" \"3.25\" \"caf\xc3\xa9\" "
      "nan 1e400 -0 +3 - 1e x1";
  auto line = [&](const std::string& plug) {
    return "setAttr \"" + plug + "\" -type \"probeBlob\" 2 \"t\" \"00\" " + tokens + " " + tokens;
  };
  ok("createNode probeLocator -n typed; probeLog -clear");
  ASSERT_TRUE(run(line("typed.pd")).status) << sink.transcript();
  const V typed = strings("probeLog");
  ASSERT_EQ(typed.size(), 2u) << ::testing::PrintToString(typed);
  // 36 tokens twice, the first bare -mark the 15th after the three the probe reads.
  EXPECT_TRUE(contains(typed[1], " flag -mark at 17")) << typed[1];
  EXPECT_EQ(std::count(typed[1].begin(), typed[1].end(), '['), 72) << typed[1];

  writeFile(path("long.ma"), "//mqhost ASCII scene\n"
                             "requires -nodeType \"probeLocator\" -dataType \"probeBlob\" \"scene_probe\" \"3.1\";\n"
                             "createNode probeLocator -n \"p\";\n\t" + line(".pd") + ";\n");
  ok("probeLog -clear");
  ASSERT_TRUE(open("long.ma")) << sink.transcript();
  const V read = strings("probeLog");
  ASSERT_EQ(read.size(), 3u) << ::testing::PrintToString(read);
  EXPECT_EQ(read[2], typed[1]);
  EXPECT_TRUE(errors().empty()) << sink.transcript();
}

TEST_F(SceneFiles, StartUpNodesKeepValuesSetBackToTheirTypesDefaults) {
  // A start-up camera's values differ from its type's defaults; a file must record a value
  // set back to the type's default, or opening it would bring the start-up value back.
  ok("setAttr front.v 1; setAttr -k on -l on persp.v; setAttr topShape.o 0; setAttr defaultResolution.w 640");
  const std::string expected = snapshot();
  for (const char* file : {"defaults.ma", "defaults.mb"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(save(file));
    ASSERT_TRUE(open(file));
    EXPECT_EQ(ok("getAttr front.v").asInt(), 1);
    EXPECT_EQ(ok("getAttr -l persp.v").asInt(), 1);
    EXPECT_EQ(ok("getAttr topShape.o").asInt(), 0);
    EXPECT_EQ(snapshot(), expected);
  }
}

// ---------------------------------------------------------------------------------------
// Damaged and foreign files

struct Damage {
  const char* label;
  const char* base;  // "ma" or "mb": the saved scene the bytes are made from
  std::function<std::string(const std::string&)> make;
  bool opens;                 // file -open succeeds
  const char* message;        // in an error (or, when it opens, a warning)
  V present, absent;          // nodes afterwards
};

std::string replaceOnce(std::string s, const std::string& from, const std::string& to) {
  auto at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

std::string cutAt(const std::string& s, const std::string& marker, std::size_t extra) {
  auto at = s.find(marker);
  return at == std::string::npos ? s : s.substr(0, at + extra);
}

// Old Mac files end their lines with CR alone, DOS files with CRLF: both read as the LF
// file they were made from, with the same line numbers in their messages.
TEST_F(SceneFiles, TextFilesWithCrOrCrLfLineEndsReadAsTheirLfForm) {
  buildScene();
  ASSERT_TRUE(save("lf.ma")) << sink.transcript();
  const std::string lf = replaceOnce(readFile(path("lf.ma")), "createNode transform -n \"keepAfter\";",
                                     "bogusCommand 1;\n// a comment\ncreateNode transform -n \"keepAfter\";");
  writeFile(path("lf.ma"), lf);
  sink.clear();
  ASSERT_TRUE(open("lf.ma")) << sink.transcript();
  const std::vector<std::string> lfWarnings = warnings();
  ASSERT_EQ(lfWarnings.size(), 1u) << sink.transcript();
  ASSERT_TRUE(save("lf-again.ma"));
  for (const char* ending : {"\r", "\r\n"}) {
    SCOPED_TRACE(ending[1] ? "CRLF" : "CR");
    std::string converted;
    for (char c : lf) {
      if (c == '\n') converted += ending;
      else converted += c;
    }
    writeFile(path("other.ma"), converted);
    sink.clear();
    ASSERT_TRUE(open("other.ma")) << sink.transcript();
    EXPECT_TRUE(errors().empty()) << sink.transcript();
    std::vector<std::string> seen = warnings();
    for (std::string& w : seen) w = replaceOnce(w, "other.ma", "lf.ma");
    EXPECT_EQ(seen, lfWarnings);
    ASSERT_TRUE(save("again.ma"));
    EXPECT_EQ(readFile(path("again.ma")), readFile(path("lf-again.ma")));
  }
}

TEST_F(SceneFiles, DamagedFilesSayWhatFailedAndOpenWhatCouldBeRead) {
  buildScene();
  ASSERT_TRUE(save("good.ma"));
  ASSERT_TRUE(save("good.mb"));
  const std::string ma = readFile(path("good.ma")), mb = readFile(path("good.mb"));
  const V all{"keepBefore", "marquill", "marquillShape", "shot", "keepAfter"};
  const Damage cases[] = {
      {"text cut inside the data value", "ma", [](const std::string& s) { return cutAt(s, "setAttr \".pd\"", 30); },
       false, "ends inside the statement", {"keepBefore", "marquill", "marquillShape"}, {"shot", "keepAfter"}},
      {"damaged data value", "ma",
       [](const std::string& s) { return replaceOnce(s, "-type \"probeBlob\" 1 ", "-type \"probeBlob\" 0 "); }, false,
       "The probeBlob value of 'marquillShape.probeData' could not be read", all, {}},
      {"unknown node type", "ma",
       [](const std::string& s) {
         return replaceOnce(s, "createNode transform -n \"keepAfter\";",
                            "createNode mystery -n \"m\";\n\tsetAttr \".zz\" 1;\ncreateNode transform -n \"keepAfter\";");
       },
       true, "Unknown node type \"mystery\" of \"m\": kept as an unknown node",
       {"keepBefore", "marquill", "marquillShape", "shot", "keepAfter", "m"}, {}},
      {"a child under an unknown node kept outside the DAG", "ma",
       [](const std::string& s) {
         return replaceOnce(s, "createNode transform -n \"keepAfter\";",
                            "createNode mystery -n \"m\";\ncreateNode transform -n \"c\" -p \"m\";\n"
                            "createNode transform -n \"keepAfter\";");
       },
       true, "the parent \"m\" of \"c\" is an unknown node kept outside the DAG; the node is skipped",
       {"keepBefore", "marquill", "marquillShape", "shot", "keepAfter", "m"}, {"c"}},
      {"a node type that is no type name", "ma",
       [](const std::string& s) {
         return replaceOnce(s, "createNode transform -n \"keepAfter\";",
                            "createNode \"my;stery\" -n \"m\";\n\tsetAttr \".zz\" 1;\ncreateNode transform -n \"keepAfter\";");
       },
       true, "Unknown node type \"my;stery\" of \"m\": the node and its attribute lines are skipped", all, {"m"}},
      {"a plug-in named by its library file", "ma",
       [](const std::string& s) {
         return replaceOnce(s, "currentUnit", "requires \"" MQ_TEST_PLUGIN_DIR "/undo_probe.so\" \"1\";\ncurrentUnit");
       },
       true, "is a file, not a plug-in name", all, {}},
      {"unknown command", "ma",
       [](const std::string& s) { return replaceOnce(s, "createNode transform -n \"keepAfter\";", "fileInfo \"a\" \"b\";\ncreateNode transform -n \"keepAfter\";"); },
       true, "Unknown command \"fileInfo\"", all, {}},
      {"a line that would run more than scene commands", "ma",
       [](const std::string& s) {
         return replaceOnce(s, "createNode transform -n \"keepAfter\";",
                            "createNode transform -n `quit -f`;\nwhile (1) {}\ncreateNode transform -n \"keepAfter\";");
       },
       true, "Only scene commands are read from a scene file", all, {}},
      {"a value that is no number", "ma",
       [](const std::string& s) { return replaceOnce(s, "setAttr \".wt\" 0.1", "setAttr \".wt\" \"much\""); }, false,
       "'much' is not a value for 'marquillShape.weight'", all, {}},
      {"binary cut inside a node's chunk", "mb", [](const std::string& s) { return cutAt(s, "marquillShape", 3); },
       false, "are left", {"keepBefore", "marquill"}, {"marquillShape", "keepAfter"}},
      {"binary chunk longer than the file", "mb",
       [](const std::string& s) {
         std::string b = s;
         auto at = b.find("NODE");
         b[at + 7] = '\x7f';
         return b;
       },
       false, "says it has", {}, {"keepBefore", "keepAfter"}},
      {"binary without its end", "mb", [](const std::string& s) { return s.substr(0, s.size() - 8); }, false,
       "without its end chunk", all, {}},
      {"binary of another version", "mb",
       [](const std::string& s) {
         std::string b = s;
         b[8] = '\x09';
         return b;
       },
       false, "version 9", {}, {"keepBefore"}},
      {"binary with an unknown chunk", "mb",
       [](const std::string& s) {
         std::string b = s;
         return b.insert(16, std::string("XTRA\x03\0\0\0abc", 11));
       },
       true, "unknown chunk", all, {}},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = std::string("damaged.") + c.base;
    writeFile(path(file), c.make(std::string(c.base) == "ma" ? ma : mb));
    sink.clear();
    const bool opened = open(file);
    EXPECT_EQ(opened, c.opens) << sink.transcript();
    const V& said = c.opens ? warnings() : errors();
    EXPECT_TRUE(anyContains(said, c.message)) << sink.transcript();
    if (!c.opens) {
      EXPECT_TRUE(anyContains(errors(), path(file) + " was opened with errors")) << sink.transcript();
    }
    for (const std::string& n : c.present) EXPECT_EQ(ok("objExists " + n).asInt(), 1) << n;
    for (const std::string& n : c.absent) EXPECT_EQ(ok("objExists " + n).asInt(), 0) << n;
    // What was read is the open scene, under the file's name.
    EXPECT_EQ(ok("file -q -sn").asString(), path(file));
  }
}

TEST_F(SceneFiles, FilesThatAreNoScenesAreRefusedBeforeTheSceneIsTouched) {
  ok("createNode transform -n mine; file -rename \"" + path("mine.ma") + "\"");
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"plain text", "createNode transform -n intruder;\n"},
      {"other binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"almost our magic", std::string("\x89MQB\r\n\x1a", 7)},
  };
  for (const auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    writeFile(path("foreign.ma"), bytes);
    sink.clear();
    EXPECT_FALSE(open("foreign.ma"));
    EXPECT_EQ(errors(), V{"line 1: file: " + path("foreign.ma") +
                          " is not a scene file (neither mayaAscii nor mayaBinary); nothing was read"});
    EXPECT_EQ(ok("objExists mine").asInt(), 1);
    EXPECT_EQ(ok("objExists intruder").asInt(), 0);
    EXPECT_EQ(ok("file -q -sn").asString(), path("mine.ma"));
  }
  EXPECT_FALSE(open("missing.ma"));
  EXPECT_TRUE(anyContains(errors(), "cannot read " + path("missing.ma")));
}

TEST_F(SceneFiles, EveryTruncationOfAFileIsReadWithoutHarm) {
  buildScene();
  ASSERT_TRUE(save("whole.mb"));
  ASSERT_TRUE(save("whole.ma"));
  for (const char* ext : {"mb", "ma"}) {
    const std::string whole = readFile(path(std::string("whole.") + ext));
    const std::size_t step = std::string(ext) == "ma" ? 13 : 1;
    for (std::size_t n = 24; n < whole.size(); n += step) {
      writeFile(path(std::string("cut.") + ext), whole.substr(0, n));
      sink.clear();
      const bool opened = open(std::string("cut.") + ext);
      // A text file cut right after a statement is a shorter, valid scene.
      if (std::string(ext) == "mb") {
        EXPECT_FALSE(opened) << n;
        EXPECT_TRUE(anyContains(errors(), path("cut.mb"))) << n << sink.transcript();
      } else if (!opened) {
        EXPECT_TRUE(anyContains(errors(), path("cut.ma"))) << n << sink.transcript();
      }
    }
  }
}

TEST_F(SceneFiles, FilesTheFuzzersFoundReadAndRoundTrip) {
  // Whatever a damaged file gave the scene, the scene saves and reopens to the same bytes.
  loadProbe();
  const std::string dir = std::string(MQ_SOURCE_DIR) + "/tests/scene/fuzz_findings";
  const char* found[] = {"default_node_value_back_to_type_default.ma", "default_node_value_back_to_type_default.mb",
                         "unknown_node_value_cut_short.mb", "unknown_node_value_with_a_comment.ma",
                         "playback_end_past_the_double_range.ma", "unknown_node_value_cut_after_a_string.ma"};
  for (const char* name : found) {
    SCOPED_TRACE(name);
    const std::string ext = std::string(name).substr(std::string(name).size() - 2);
    const std::string bytes = readFile(dir + "/" + name);
    ASSERT_FALSE(bytes.empty());
    writeFile(path("in." + ext), bytes);
    run("file -f -open \"" + path("in." + ext) + "\"");
    ASSERT_TRUE(save("a." + ext));
    ASSERT_TRUE(open("a." + ext));
    ASSERT_TRUE(save("b." + ext));
    EXPECT_EQ(readFile(path("a." + ext)), readFile(path("b." + ext)));
  }
}

// ---------------------------------------------------------------------------------------
// Import and reference

TEST_F(SceneFiles, ReadersSeeWhyTheHostReads) {
  buildScene();
  ASSERT_TRUE(save("src.ma"));
  ASSERT_TRUE(save("src.mb"));
  struct Case {
    const char* mel;
    const char* expected;
  };
  const Case cases[] = {
      {"file -f -open ", "opening reading"},     {"file -import ", "importing reading"},
      {"file -reference ", "referencing reading"},
  };
  for (const Case& c : cases)
    for (const char* ext : {"ma", "mb"}) {
      SCOPED_TRACE(std::string(c.mel) + ext);
      ASSERT_TRUE(run("file -f -new; probeLog -clear").status);
      ASSERT_TRUE(run(c.mel + ("\"" + path(std::string("src.") + ext) + "\"")).status) << sink.transcript();
      const std::string reader = std::string(ext) == "ma" ? "readASCII " : "readBinary ";
      EXPECT_TRUE(anyContains(strings("probeLog"), reader + c.expected)) << ::testing::PrintToString(strings("probeLog"));
      EXPECT_TRUE(anyContains(strings("probeLog"), std::string("postConstructor ") + c.expected));
      EXPECT_FALSE(MFileIO::isReadingFile());
    }
}

TEST_F(SceneFiles, ImportAddsNodesUnderNewNamesAndKeepsTheScenesTime) {
  buildScene();
  ASSERT_TRUE(save("src.mb"));
  ok("file -f -new; createNode transform -n marquill; currentTime 3");
  ASSERT_TRUE(run("file -i \"" + path("src.mb") + "\"").status) << sink.transcript();
  EXPECT_EQ(strings("listRelatives -f -ad keepBefore"), (V{"|keepBefore|marquill1", "|keepBefore|marquill1|marquillShape"}));
  EXPECT_EQ(strings("listRelatives -c marquill"), V{});
  EXPECT_DOUBLE_EQ(ok("currentTime -q").asFloat(), 3.0);
  EXPECT_EQ(ok("currentUnit -q -t").asString(), "film");
  EXPECT_EQ(ok("getAttr perspShape.fl").asFloat(), 35.0);  // shared nodes are the scene's own
  EXPECT_EQ(ok("file -q -mf").asInt(), 1);
}

TEST_F(SceneFiles, AReferenceIsSavedAsAReferenceAndComesBackWithTheScene) {
  buildScene();
  ASSERT_TRUE(save("ref.ma"));
  ok("file -f -new; createNode transform -n own");
  ASSERT_TRUE(run("file -r \"" + path("ref.ma") + "\"").status) << sink.transcript();
  auto fromReference = [](const char* name) {
    MSelectionList l;
    l.add(name);
    MObject o;
    l.getDependNode(0, o);
    return MFnDependencyNode(o).isFromReferencedFile();
  };
  EXPECT_TRUE(fromReference("marquillShape"));
  EXPECT_FALSE(fromReference("own"));
  ASSERT_TRUE(save("main.ma"));
  const std::string text = readFile(path("main.ma"));
  EXPECT_TRUE(contains(text, "file -r -type \"mayaAscii\" \"" + path("ref.ma") + "\";"));
  EXPECT_FALSE(contains(text, "marquillShape"));
  ASSERT_TRUE(open("main.ma")) << sink.transcript();
  EXPECT_TRUE(fromReference("marquillShape"));
  EXPECT_EQ(ok("objExists own").asInt(), 1);
  EXPECT_EQ(strings("file -q -r"), V{path("ref.ma")});
  // A file that references itself is read once and says so.
  writeFile(path("loop.ma"), "//mqhost ASCII scene\nfile -r \"" + path("loop.ma") + "\";\ncreateNode transform -n l;\n");
  EXPECT_FALSE(open("loop.ma"));
  EXPECT_TRUE(anyContains(errors(), "refers back to a file being read"));
  EXPECT_EQ(strings("ls -tr \"l*\""), V{"l"});
}

// ---------------------------------------------------------------------------------------
// New, open and save

TEST_F(SceneFiles, NewSceneIsTheStartUpSceneWithAnEmptyUndoQueue) {
  const std::string startup = snapshot();
  ok("createNode transform -n a; currentUnit -t pal; playbackOptions -min 3 -max 9; currentTime 4; "
     "setAttr defaultResolution.h 500; select -r a");
  EXPECT_FALSE(run("file -new").status);
  EXPECT_TRUE(anyContains(errors(), "unsaved changes"));
  countEvents("NewSceneOpened");
  countEvents("SceneOpened");
  countEvents("SelectionChanged");
  ASSERT_TRUE(run("file -new -f").status);
  EXPECT_EQ(snapshot(), startup);
  EXPECT_EQ(ok("undoInfo -q -uqe").asInt(), 1);
  EXPECT_EQ(ok("file -q -sn").asString(), "");
  EXPECT_EQ(ok("file -q -mf").asInt(), 0);
  EXPECT_EQ(events["NewSceneOpened"], 1);
  EXPECT_EQ(events["SceneOpened"], 0);
  EXPECT_EQ(events["SelectionChanged"], 1);
}

TEST_F(SceneFiles, OpenNamesTheSceneFlushesUndoAndSaysSo) {
  ok("createNode transform -n a");
  ASSERT_TRUE(save("o.ma"));
  ok("createNode transform -n b");
  countEvents("SceneOpened");
  ASSERT_TRUE(open("o.ma"));
  EXPECT_EQ(events["SceneOpened"], 1);
  EXPECT_EQ(std::string(MFileIO::currentFile().asChar()), path("o.ma"));
  EXPECT_EQ(std::string(MFileIO::fileType().asChar()), "mayaAscii");
  EXPECT_EQ(ok("undoInfo -q -uqe").asInt(), 1);
  EXPECT_EQ(ok("objExists b").asInt(), 0);
  EXPECT_FALSE(run("file -save -type \"mayaText\"").status);
  ok("file -new -f");
  EXPECT_FALSE(run("file -save").status);
  EXPECT_TRUE(anyContains(errors(), "no name yet"));
}

TEST_F(SceneFiles, AFailedSaveLeavesThePreviousFileAlone) {
  // The temporary file beside a name this long has a name too long for the file system.
  const std::string name = std::string(245, 'n') + ".ma";
  const std::string before = "//mqhost ASCII scene\ncreateNode transform -n \"first\";\n";
  writeFile(path(name), before);
  ok("createNode transform -n second");
  EXPECT_FALSE(save(name));
  EXPECT_TRUE(anyContains(errors(), "could not save " + path(name) + ": File name too long"));
  EXPECT_EQ(readFile(path(name)), before);
  EXPECT_EQ(ok("file -q -mf").asInt(), 1);  // still unsaved
}

TEST_F(SceneFiles, TheApplicationOpensASceneBeforeItsCommands) {
  ok("createNode transform -n fromFile");
  ASSERT_TRUE(save("app.mb"));
  const std::string cmd = std::string(MQHOST_EXE) + " -batch -prefs " + path("prefs") + " " + path("app.mb") +
                          " -command 'print(`objExists fromFile`)' 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(::pclose(p), 0) << out;
  EXPECT_EQ(out, "1");
}

}  // namespace
