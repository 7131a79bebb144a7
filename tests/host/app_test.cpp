// mqhost as a user runs it: options, output streams and exit status.
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  QStringList args;
  QString out;          // exact standard output
  QString errContains;  // a piece of standard error ("" for none expected)
  int exitCode;
};
void PrintTo(const Case& r, std::ostream* os) { *os << r.name; }

class AppTest : public ::testing::TestWithParam<Case> {};

TEST_P(AppTest, Runs) {
  const Case& c = GetParam();
  QTemporaryDir prefs;
  QProcess p;
  QStringList args = {"-prefs", prefs.path()};
  args << c.args;
  p.start(MQHOST_EXE, args);
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(out.toStdString(), c.out.toStdString()) << err.toStdString();
  if (c.errContains.isEmpty())
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
  else
    EXPECT_TRUE(err.contains(c.errContains)) << err.toStdString();
  EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppTest,
    ::testing::Values(
        Case{"print", {"-batch", "-command", "print(7/2 + \"x\\n\")"}, "3x\n", "", 0},
        Case{"error_exits_1", {"-batch", "-command", "error \"boom\""}, "", "// Error: line 1: boom", 1},
        Case{"caught_error_exits_0", {"-batch", "-command", "catch(`error \"boom\"`); print \"ok\\n\""}, "ok\n",
             "// Error: line 1: boom", 0},
        Case{"load_product", {"-batch", "-command", "loadPlugin marquill2; print(`pluginInfo -q -loaded marquill2`)"},
             "1", "", 0},
        Case{"unload_product",
             {"-batch", "-command", "loadPlugin marquill2; unloadPlugin marquill2; print(`pluginInfo -q -loaded marquill2`)"},
             "0", "", 0},
        // With a user interface the product builds its main menu, and takes it down again
        // when the run ends or a script quits: the plug-in can still run MEL as it unloads.
        Case{"product_menu_at_end_of_run", {"-offscreen", "-command", "loadPlugin marquill2"}, "", "", 0},
        Case{"product_menu_after_quit", {"-offscreen", "-command", "loadPlugin marquill2; quit -f"}, "", "", 0},
        Case{"commands_run_in_order", {"-batch", "-command", "print 1", "-command", "print 2"}, "12", "", 0},
        Case{"load_option", {"-batch", "-load", "marquill2", "-command", "print(`pluginInfo -q -loaded marquill2`)"},
             "1", "", 0},
        Case{"quit_with_code", {"-batch", "-command", "quit -f -exitCode 7; print \"no\""}, "", "", 7},
        Case{"missing_script", {"-batch", "-script", "/nonexistent/demo.mel"}, "", "// Error: ", 1},
        Case{"deferred_error_counts", {"-batch", "-command", "evalDeferred \"error \\\"later\\\"\""}, "",
             "// Error: line 1: later", 1},
        Case{"unknown_option", {"-batch", "-frobnicate"}, "", "unknown option -frobnicate", 2},
        // The draw tool, then a drawing tool, before the host is idle: one node is made,
        // the second creation queued finds it, and nothing is reported.
        Case{"draw_tool_then_brush_tool",
             {"-batch", "-load", "marquill2", "-command",
              "kwMarquillUtil -draw; kwMarquillUtil -brushTool; "
              "evalDeferred \"print(size(`ls -type kwMarquill`) + \\\"\\n\\\")\""},
             "1\n", "", 0},
        Case{"missing_option_value", {"-batch", "-command"}, "", "-command needs a MEL command", 2}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// A shown interface without a display to show it on: the host's own message and status 2,
// whatever way the display is missing (no platform given, or one naming no server).
TEST(AppNoDisplay, RefusesWithItsMessageAndStatus2) {
  struct Row {
    const char* name;
    const char* display;   // DISPLAY, null: unset
    const char* platform;  // QT_QPA_PLATFORM, null: unset
  };
  const Row rows[] = {
      {"nothing set", nullptr, nullptr},
      {"DISPLAY names no server", ":99", nullptr},
      {"xcb without a server", nullptr, "xcb"},
      {"xcb and DISPLAY naming no server", ":99", "xcb"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QTemporaryDir prefs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(v);
    if (r.display) env.insert("DISPLAY", r.display);
    if (r.platform) env.insert("QT_QPA_PLATFORM", r.platform);
    QProcess p;
    p.setProcessEnvironment(env);
    // Should a display be there after all, the run ends at once instead of waiting.
    p.start(MQHOST_EXE, {"-prefs", prefs.path(), "-command", "quit -f -exitCode 5"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 2) << err.toStdString();
    EXPECT_TRUE(err.contains("mqhost: no display to show the user interface on")) << err.toStdString();
    EXPECT_TRUE(err.contains("use -offscreen or -batch")) << err.toStdString();
    EXPECT_FALSE(err.contains("Reinstalling")) << err.toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
  }
}

struct HostRun {
  std::string out, err;
  int exitCode = -1;
};

HostRun runHost(const QStringList& args, const QByteArray& input) {
  QTemporaryDir prefs;
  QProcess p;
  p.start(MQHOST_EXE, QStringList{"-prefs", prefs.path()} << args);
  p.write(input);
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(60000));
  return HostRun{p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString(), p.exitCode()};
}

// The same statements typed into -prompt through a pipe give exactly what they give as
// -command options, one statement each: printed text, messages, exit status.
TEST(AppPrompt, GivesWhatTheSameLinesGiveAsCommands) {
  struct Case {
    const char* name;
    QStringList mode;
    std::vector<const char*> statements;
  };
  const Case cases[] = {
      {"language_and_messages",
       {"-batch"},
       {"print \"a\\n\";", "global proc int twice(int $x)\n{\n  return $x * 2;\n}", "print (twice(\n  4) + \"\\n\");",
        "warning \"careful\";", "error \"broken\";", "print \"after\\n\";", "ls -ca",
        "catch(`error \"caught\"`); print \"two\nlines\\n\";"}},
      {"quit_in_the_middle", {"-batch"}, {"print 1;", "quit -f -exitCode 3;", "print 2;"}},
      {"all_fine", {"-batch"}, {"int $n = 2;", "print $n;"}},
      {"with_the_interface_offscreen",
       {"-offscreen"},
       {"print(`getPanel -withFocus` + \"\\n\");", "print(`uiQuery -text helpLine1` + \"\\n\");",
        "viewInput -press 20 20;\nviewInput -release;", "viewInput -release;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList commands = c.mode;
    QByteArray typed;
    for (const char* s : c.statements) {
      commands << "-command" << s;
      typed += QByteArray(s) + "\n";
    }
    const HostRun asCommands = runHost(commands, QByteArray());
    const HostRun asTyped = runHost(QStringList(c.mode) << "-prompt", typed);
    EXPECT_EQ(asTyped.out, asCommands.out);
    EXPECT_EQ(asTyped.err, asCommands.err);
    EXPECT_EQ(asTyped.exitCode, asCommands.exitCode);
    EXPECT_FALSE(asCommands.out.empty() && asCommands.err.empty()) << "the case shows nothing to compare";
  }
}

// At a terminal the host prompts for each statement ("   > " for a continued one) and
// shows what each gave back.
TEST(AppPrompt, AtATerminalPromptsAndShowsResults) {
  QTemporaryDir prefs;
  const std::string dir = prefs.path().toStdString();
  // A line-reading terminal that neither echoes the input nor turns "\n" into "\r\n".
  struct termios t;
  std::memset(&t, 0, sizeof t);
  t.c_cflag = CS8 | CREAD;
  t.c_lflag = ICANON;
  t.c_cc[VEOF] = 4;
  t.c_cc[VMIN] = 1;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, &t, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl(MQHOST_EXE, "mqhost", "-prefs", dir.c_str(), "-prompt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const char input[] = "size(\"abc\")\nprint 1;\nproc p() {\n}\n\x04";
  ASSERT_EQ(::write(master, input, sizeof input - 1), static_cast<ssize_t>(sizeof input - 1));
  std::string shown;
  char buf[256];
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) shown.append(buf, static_cast<size_t>(n));
  ::close(master);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(shown, "mel: // Result: 3 //\nmel: 1mel:    > mel: \n");
}

}  // namespace
