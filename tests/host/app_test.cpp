// mqhost as a user runs it: options, output streams and exit status.
#include <QProcess>
#include <QTemporaryDir>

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

}  // namespace
