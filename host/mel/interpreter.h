// The MEL interpreter: parses and runs MEL source against a CommandHost that supplies
// the commands, output and message display.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mel/value.h"

namespace mqhost::mel {

class Interpreter;

// Where a command was called from, for messages ("line 3: ").
struct Location {
  std::string file;  // empty for command lines, eval strings and -command text
  int line = 0;
  std::string prefix() const;  // "line 3: " or "file: /p/x.mel line 3: "; "" when line is 0
};

// A MEL error in flight. Thrown by the interpreter and by commands it calls
// (through Interpreter::raise); caught by catch/catchQuiet and at the top of run().
struct MelError {
  std::string message;      // without location
  bool reported = false;    // already shown to the user
};

// Thrown to unwind everything when the host is quitting (quit -f); not catchable by MEL.
struct QuitUnwind {};

// What the interpreter needs from its host.
class CommandHost {
 public:
  virtual ~CommandHost() = default;
  virtual bool hasCommand(const std::string& name) const = 0;
  // Runs a registered command with its evaluated arguments (arrays stay arrays).
  // Reports failure by Interpreter::raise / throwing MelError.
  virtual Value runCommand(Interpreter& interp, const std::string& name,
                           const std::vector<Value>& args) = 0;
  // The same with arguments the command may keep (no copy of a large argument list).
  virtual Value runCommandWith(Interpreter& interp, const std::string& name, std::vector<Value>&& args) {
    return runCommand(interp, name, args);
  }
  // MEL print: text exactly as given.
  virtual void print(const std::string& text) = 0;
  // Host messages; text already carries its location prefix where one applies.
  virtual void displayWarning(const std::string& text) = 0;
  virtual void displayError(const std::string& text) = 0;
  // Checked between statements: true once the host is quitting.
  virtual bool quitRequested() const = 0;
  // Reads a script file for source (true on success). A file that exists but cannot be a
  // script (a folder, a FIFO, a device, unreadable) sets refusal to the reason, so the
  // search stops there with that reason rather than a "cannot find".
  virtual bool readScript(const std::string& path, std::string& text, std::string& refusal) = 0;
  // Directories searched by `source` for relative names and for auto-sourcing NAME.mel
  // when an unknown procedure is called.
  virtual std::vector<std::string> scriptPath() const = 0;
};

class Interpreter {
 public:
  explicit Interpreter(CommandHost& host);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  struct Result {
    bool ok = true;   // false when an error was not caught (already displayed)
    Value value;      // value of the last top-level statement that produced one
    std::string error;  // message of the uncaught error, without location
  };

  // Parses and runs text at global scope. `name` is the file name for messages ("" for
  // command text). Uncaught errors are displayed and stop the text.
  Result run(const std::string& text, const std::string& name = std::string());
  // Reads and runs a file (the `source` command).
  Result sourceFile(const std::string& path);
  // Runs one command with its arguments already made, as a line `line` of file `name`
  // calling it would (errors carry that place): a scene file's plain lines, which need no
  // parse tree however many values they hold.
  Result runCommandAt(const std::string& command, std::vector<Value> args, const std::string& name, int line);
  // Runs `call` as runCommandAt runs its command, for a caller that hands the command its
  // arguments another way.
  Result runAt(const std::string& name, int line, const std::function<Value()>& call);

  // For commands: raise a MEL error at the current location. Displays
  // "// Error: <location>message" unless inside catchQuiet, then throws MelError.
  [[noreturn]] void raise(const std::string& message);
  // A warning at the current location.
  void warn(const std::string& message);
  Location location() const;

  // Global variables (the host's $gMainWindow, $gPlayBackSlider, ...).
  void setGlobal(const std::string& name, const Value& v);  // declares it if needed
  bool getGlobal(const std::string& name, Value& out) const;

  bool procExists(const std::string& name) const;
  // Forgets every procedure and variable (a fresh session).
  void reset();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace mqhost::mel
