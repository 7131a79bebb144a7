// The application with its user interface drawn offscreen.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "support/host_fixture.h"

namespace {

// status is the exit code, or -1 when the pipe could not be opened or the process did not exit
// normally.
struct HostRun {
  int status;
  std::string out;
};

// env: words put before the command by env(1), such as "-u DISPLAY".
HostRun runHost(const std::string& args, const std::string& env = std::string()) {
  mqtest::TempDir prefs;
  const std::string cmd = (env.empty() ? std::string() : "env " + env + " ") + MQHOST_EXE + " -prefs " +
                          prefs.path() + " " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return {-1, ""};
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int st = ::pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

// Single quotes keep the shell from running the backquoted MEL. The exact match on the output also
// fails on any extra text, since stderr is merged in.
TEST(Application, OffscreenRunsCommandsWithTheWholeInterfaceAndExits) {
  HostRun r = runHost("-offscreen -command 'print(`getPanel -withFocus` + \" \" + `about -batch` + \" \" + "
                  "size(`getPanel -type modelPanel`))'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "modelPanel4 0 4");

  // An error still decides the exit status; quit gives its own.
  r = runHost("-offscreen -command 'lookThru noSuchCamera'");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("// Error: line 1: lookThru: No object matches name: noSuchCamera"), std::string::npos) << r.out;
  r = runHost("-offscreen -command 'quit -f -exitCode 7'");
  EXPECT_EQ(r.status, 7) << r.out;
}

// Frames 1 to 2 must give two files, numbered with four digits; only their existence is checked,
// not their pixels.
TEST(Application, PlayblastFromTheCommandLine) {
  mqtest::TempDir out;
  HostRun r = runHost("-offscreen -command 'playblast -format image -filename \"" + out.path() +
                  "/f\" -st 1 -et 2 -wh 40 30 -p 100'");
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* name : {"/f.0001.png", "/f.0002.png"}) {
    FILE* f = std::fopen((out.path() + name).c_str(), "rb");
    EXPECT_NE(f, nullptr) << name;
    if (f) std::fclose(f);
  }
}

// Without an X server the offscreen platform has no OpenGL: asking a panel for the legacy
// renderer says so and why, and the panel keeps Viewport 2.0.
TEST(Application, OffscreenWithoutADisplaySaysALegacyViewHasNoGlContext) {
  HostRun r = runHost("-offscreen -command 'catch(`modelEditor -e -rendererName \"base_OpenGL_Renderer\" "
                      "modelPanel4`); print(`modelEditor -q -rendererName modelPanel4`)'",
                      "-u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("// Error: line 1: modelEditor: no OpenGL context can be had for the legacy renderer in "
                       "modelPanel4: DISPLAY is not set"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 11)), "vp2Renderer") << r.out;
}

}  // namespace
