// The harness of the MEL program tables: a scripted host that records what the
// interpreter shows and offers a few commands, script files for source and auto-source,
// and one row's check.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mel/interpreter.h"

namespace mqhost::mel {
namespace {

namespace fs = std::filesystem;

std::string describeArg(const Value& v) {
  std::string s = std::string(typeName(v.type())) + ":";
  if (!v.isArray()) return s + v.asString();
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + v.element(i).asString();
  return s;
}

// Records what the interpreter shows and offers a few commands:
//   echoArgs ...      returns "type:value" for each argument, so word parsing is visible
//   failCmd           fails through Interpreter::raise (displayed at once)
//   failSilently      throws an unreported MelError (the interpreter must display it)
//   throwStd          throws a std::runtime_error
//   listCmd           returns {"a", "b", "c"}
//   whereAmI          returns the interpreter's location prefix
//   nestedRun TEXT    runs TEXT through the same interpreter, returns "ok|value" or "failed"
//   quitNow           makes quitRequested() true
//   resetNow          forgets every proc and variable (Interpreter::reset) mid-run
class ScriptHost : public CommandHost {
 public:
  std::string out;
  std::vector<std::string> messages;  // "E: ..." and "W: ..."
  std::vector<std::string> path;
  bool quit = false;

  bool hasCommand(const std::string& n) const override {
    static const char* const kNames[] = {"echoArgs", "failCmd", "failSilently", "throwStd", "listCmd",
                                         "whereAmI", "nestedRun", "quitNow", "resetNow"};
    for (const char* k : kNames)
      if (n == k) return true;
    return false;
  }

  Value runCommand(Interpreter& interp, const std::string& n, const std::vector<Value>& args) override {
    if (n == "echoArgs") {
      std::string s;
      for (std::size_t i = 0; i < args.size(); ++i) s += (i ? " " : "") + describeArg(args[i]);
      return Value(s);
    }
    if (n == "failCmd") interp.raise("failCmd failed");
    if (n == "failSilently") throw MelError{"failSilently failed", false};
    if (n == "throwStd") throw std::runtime_error("out of widgets");
    if (n == "listCmd") return Value(std::vector<std::string>{"a", "b", "c"});
    if (n == "whereAmI") return Value(interp.location().prefix());
    if (n == "nestedRun") {
      const Interpreter::Result r = interp.run(args.at(0).asString());
      return Value(r.ok ? "ok|" + r.value.asString() : std::string("failed"));
    }
    if (n == "quitNow") quit = true;
    if (n == "resetNow") interp.reset();
    return Value();
  }

  void print(const std::string& text) override { out += text; }
  void displayWarning(const std::string& text) override { messages.push_back("W: " + text); }
  void displayError(const std::string& text) override { messages.push_back("E: " + text); }
  bool quitRequested() const override { return quit; }
  bool readScript(const std::string& p, std::string& text, std::string&) override {
    std::ifstream f(p, std::ios::binary);
    if (!f || fs::is_directory(p)) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    text = ss.str();
    return true;
  }
  std::vector<std::string> scriptPath() const override { return path; }
};

// Script files for source and auto-source, written once into a fresh temporary folder.
// Rows name it @DIR@.
class ScriptDir {
 public:
  static const std::string& get() {
    static ScriptDir instance;
    return instance.dir_;
  }

 private:
  ScriptDir() {
    static std::atomic<int> n{0};
    const fs::path base = fs::temp_directory_path() /
                          ("mq-mel-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::create_directories(base / "lib");
    fs::create_directories(base / "auto");
    dir_ = base.string();
    write("lib/helper.mel",
          "global proc string helperGreet(string $who) { return \"hello \" + $who; }\n"
          "proc string hidden() { return \"local\"; }\n"
          "global proc string callsHidden() { return hidden(); }\n");
    write("lib/nested.mel", "source \"sibling.mel\";\n");
    write("lib/sibling.mel", "global proc string sibling() { return \"sib\"; }\n");
    write("lib/syntax.mel", "print \"never\\n\";\nint $x = ;\n");
    write("lib/oldmac.mel", "print \"mac\\n\";\rerror \"two\";\r");
    write("lib/where.mel", "\n\nprint(`whereAmI`);\n");
    write("auto/autoProc.mel",
          "print \"sourced autoProc\\n\";\n"
          "global proc int autoProc(int $x) { return $x * 2; }\n");
    write("auto/badAuto.mel", "print \"a\\n\";\nerror \"boom\";\nprint \"b\\n\";\n");
    write("auto/definesNothing.mel", "print \"looked\\n\";\n");
  }
  ~ScriptDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& rel, const std::string& text) {
    std::ofstream(fs::path(dir_) / rel, std::ios::binary) << text;
  }
  std::string dir_;
};

std::string withDir(std::string s) {
  const std::string dir = ScriptDir::get();
  for (std::size_t p; (p = s.find("@DIR@")) != std::string::npos;) s.replace(p, 5, dir);
  return s;
}

struct Program {
  const char* name;
  std::string script;
  std::string out;                    // everything printed
  std::vector<std::string> messages;  // errors and warnings, in order
  bool ok;
  const char* value = nullptr;  // Result::value as text, when the row checks it
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

inline std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Runs p in a fresh interpreter and checks everything it gave.
inline void checkProgram(const Program& p) {
  ScriptHost host;
  host.path = {ScriptDir::get() + "/auto"};
  Interpreter interp(host);
  interp.setGlobal("$gPlayBackSlider", Value("mainTimeSlider"));
  const Interpreter::Result r = interp.run(withDir(p.script));
  EXPECT_EQ(host.out, withDir(p.out));
  std::vector<std::string> expected;
  for (const std::string& m : p.messages) expected.push_back(withDir(m));
  EXPECT_EQ(host.messages, expected);
  EXPECT_EQ(r.ok, p.ok);
  if (!p.ok) {
    EXPECT_FALSE(r.error.empty());
  }
  if (p.value) {
    EXPECT_EQ(r.value.asString(), p.value);
  }
}

}  // namespace
}  // namespace mqhost::mel
