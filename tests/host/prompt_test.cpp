// MEL read a line at a time (mqhost -prompt): when the lines gathered make whole
// statements, and what a typed line's result looks like.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "core/prompt.h"
#include "support/host_fixture.h"

namespace {

TEST(MelNeedsMoreInput, WaitsOnlyForTextThatStopsShort) {
  struct Case {
    const char* text;
    bool more;
  };
  const Case cases[] = {
      {"", false},
      {"// only a comment\n", false},
      {"print 1", false},  // the last statement may go without ';'
      {"print 1;\n", false},
      {"global proc f() {\n", true},
      {"global proc f() {\n  print 1;\n", true},
      {"global proc f() {\n  print 1;\n}\n", false},
      {"if ($x)\n", true},
      {"for ($i = 0; $i < 3;", true},
      {"print (1 +\n", true},
      {"int $a[] = {1, 2,\n", true},
      {"string $s = \"two\nline", true},
      {"/* a comment\n", true},
      {"print `ls -ca\n", true},
      {"}\n", false},                 // a syntax error before the end: run, to report it
      {"print 1; ) print 2 (\n", false},
      {"int $x = ;\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(mqhost::melNeedsMoreInput(c.text), c.more) << c.text;
}

TEST(FormatResult, AsTheScriptEditorShowsIt) {
  using mqhost::mel::Value;
  struct Case {
    Value value;
    const char* shown;
  };
  const Case cases[] = {
      {Value(), ""},
      {Value(std::vector<std::string>{}), ""},
      {Value(3), "// Result: 3 //"},
      {Value(2.5), "// Result: 2.5 //"},
      {Value(""), "// Result:  //"},
      {Value(std::vector<std::string>{"a", "b c"}), "// Result: a b c //"},
      {Value(std::vector<double>{1.0, 0.25}), "// Result: 1 0.25 //"},
  };
  for (const Case& c : cases) EXPECT_EQ(mqhost::formatResult(c.value), c.shown);
}

class PromptTest : public mqtest::HostTest {
 protected:
  // Runs the input through the prompt; what went to its own output comes back in shown.
  bool prompt(const std::string& input, bool interactive, std::string& shown) {
    std::istringstream in(input);
    std::FILE* out = std::tmpfile();
    const bool result = mqhost::runPrompt(*session, in, out, interactive);
    std::rewind(out);
    shown.clear();
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) shown.append(buf, n);
    std::fclose(out);
    return result;
  }
};

// A statement spread over lines runs once, when it is whole; an error is reported and
// the reading goes on; a person at a terminal sees prompts and results, a pipe does not.
TEST_F(PromptTest, RunsEachStatementOnceItIsWhole) {
  const std::string input =
      "global proc int twice(int $x)\n"
      "{\n"
      "  return $x * 2;\n"
      "}\n"
      "print (twice(\n"
      "  4) + \"\\n\");\n"
      "error \"stop\";\n"
      "twice 5\n";
  std::string shown;
  EXPECT_FALSE(prompt(input, false, shown)) << "an uncaught error makes the run fail";
  EXPECT_EQ(output(), "8\n");
  EXPECT_EQ(errors(), (std::vector<std::string>{"line 1: stop"}));
  EXPECT_EQ(shown, "");

  sink.clear();
  EXPECT_FALSE(prompt(input, true, shown));
  EXPECT_EQ(output(), "8\n");
  EXPECT_EQ(shown,
            "mel:    >    >    > "  // the proc over four lines
            "mel:    > "            // the print over two
            "mel: "                 // the error
            "mel: // Result: 10 //\n"
            "mel: \n");             // the end of the input
}

// Input that ends in the middle of a statement still runs, so its syntax error shows; a
// quit stops the reading where it is.
TEST_F(PromptTest, TheEndOfTheInputAndAQuitEndTheReading) {
  std::string shown;
  EXPECT_FALSE(prompt("print 1;\nglobal proc f() {\n", false, shown));
  EXPECT_EQ(output(), "1");
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("Syntax error"), std::string::npos) << errors()[0];

  sink.clear();
  EXPECT_TRUE(prompt("print 2;\nquit -f -exitCode 4;\nprint 3;\n", false, shown));
  EXPECT_EQ(output(), "2");
  EXPECT_EQ(session->exitCode(), 4);
}

}  // namespace
