// mqhost: the stand-in host application.
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>

#include "core/prompt.h"
#include "core/session.h"
#include "scene/files.h"

namespace {

void usage(FILE* to) {
  std::fputs(
      "usage: mqhost [options] [scene-file]\n"
      "  -batch            no user interface\n"
      "  -offscreen        the full user interface, drawn offscreen and never shown\n"
      "  -command \"MEL\"    run MEL after start-up (repeatable; runs in order with -script)\n"
      "  -script FILE      source a MEL file after start-up (repeatable)\n"
      "  -prefs DIR        the user preferences folder\n"
      "  -load PATH        load a plug-in at start-up (repeatable)\n"
      "  -prompt           then read MEL from standard input, a statement at a time (no user\n"
      "                    interface unless -offscreen is given too)\n"
      "  -help             this text\n",
      to);
}

struct Step {
  enum Kind { Command, Script } kind;
  std::string text;
};

}  // namespace

int main(int argc, char** argv) {
  mqhost::SessionOptions options;
  options.batch = false;
  std::vector<Step> steps;
  std::vector<std::string> loads;
  std::string scene;
  bool prompt = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "mqhost: %s needs %s\n", a.c_str(), what);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "-batch") {
      options.batch = true;
    } else if (a == "-offscreen") {
      options.offscreen = true;
    } else if (a == "-command") {
      steps.push_back({Step::Command, value("a MEL command")});
    } else if (a == "-script") {
      steps.push_back({Step::Script, value("a file")});
    } else if (a == "-prefs") {
      options.prefsDir = value("a folder");
    } else if (a == "-prompt") {
      prompt = true;
    } else if (a == "-load") {
      loads.push_back(value("a plug-in path"));
    } else if (a == "-help" || a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "mqhost: unknown option %s\n", a.c_str());
      usage(stderr);
      return 2;
    } else if (scene.empty()) {
      scene = a;
    } else {
      std::fprintf(stderr, "mqhost: only one scene file can be opened (got %s and %s)\n", scene.c_str(), a.c_str());
      return 2;
    }
  }
  // Read from a terminal the host is a batch host, as the host's own prompt mode is; with
  // -offscreen the interface is there for the lines to drive.
  if (prompt && !options.offscreen) options.batch = true;
  const bool interactive = !options.batch && !options.offscreen;
  if (interactive && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fputs("mqhost: no display to show the user interface on; use -offscreen or -batch\n", stderr);
    return 2;
  }
  mqhost::Session session(options);
  bool ok = true;
  for (const std::string& p : loads)
    if (session.plugins().load(p).empty()) ok = false;
  // The scene opens before the -command and -script steps, which then work on it. Whatever
  // a step runs into (memory running out included) is reported and ends that step only.
  auto guarded = [&](const std::string& what, auto&& step) {
    try {
      if (!step()) ok = false;
    } catch (const std::exception& e) {
      const bool memory = dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e);
      session.messages().error(what + ": " + (memory ? std::string("there was not enough memory") : e.what()));
      ok = false;
    }
  };
  if (!scene.empty())
    guarded(scene, [&] { return mqhost::scene::files::openScene(session.scene(), scene, std::string(), true); });
  for (const Step& s : steps) {
    if (session.quitRequested()) break;
    guarded(s.text, [&] {
      mqhost::Session::Exec e = s.kind == Step::Command ? session.execute(s.text, false, true)
                                                        : session.sourceFile(s.text, true);
      return static_cast<bool>(e.status);
    });
  }
  if (prompt && !session.quitRequested())
    guarded("standard input", [&] { return mqhost::runPrompt(session, std::cin, stdout, ::isatty(0) == 1); });
  session.runIdle();
  if (session.idleFailures() != 0) ok = false;
  if (session.quitRequested()) return session.exitCode();
  // A shown interface stays until the user quits (the quit command or closing the window);
  // the steps' outcome then no longer decides the exit status.
  if (interactive) {
    const int status = QCoreApplication::exec();
    if (session.quitRequested()) return session.exitCode();
    session.requestQuit(status);
    return session.exitCode();
  }
  session.requestQuit(ok ? 0 : 1);
  return session.exitCode();
}
