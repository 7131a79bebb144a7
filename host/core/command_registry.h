// Every command MEL can call: the host's built-ins and the commands plug-ins register.
// Both kinds parse their arguments with the same MSyntax/MArgDatabase rules.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <maya/MArgDatabase.h>
#include <maya/MSyntax.h>

#include "mel/interpreter.h"

namespace mqhost {

class Session;
struct PluginRecord;

// What a built-in command gets: its parsed arguments and the host.
struct BuiltinCall {
  Session& session;
  mel::Interpreter& interp;
  const std::vector<mel::Value>& args;  // as evaluated, before parsing
  const MArgDatabase& db;               // parsed against the command's syntax
  const std::string& name;
  [[noreturn]] void fail(const std::string& message) const { interp.raise(message); }
  // Objects (words after the flags) as strings.
  std::vector<std::string> objects() const;
  std::string flagString(const char* flag, unsigned i = 0) const;
  double flagDouble(const char* flag, unsigned i = 0) const;
  int flagInt(const char* flag, unsigned i = 0) const;
};
using BuiltinFn = std::function<mel::Value(BuiltinCall&)>;

// The same shapes as the API's MCreatorFunction and MCreateSyntaxFunction.
using CommandCreator = void* (*)();
using SyntaxCreator = MSyntax (*)();

struct CommandEntry {
  std::string name;
  // A built-in: its syntax and body.
  BuiltinFn builtin;
  MSyntax syntax;
  // A plug-in command: its creator and syntax function, and who registered it.
  CommandCreator creator = nullptr;
  SyntaxCreator syntaxFn = nullptr;
  PluginRecord* owner = nullptr;
  // A built-in body that parses the arguments itself (a context command, whose syntax
  // depends on the plug-in): it gets an empty database.
  bool parsesOwnArguments = false;
  bool isBuiltin() const { return static_cast<bool>(builtin); }
};

class CommandRegistry {
 public:
  bool add(CommandEntry e);  // false if the name is taken
  bool remove(const std::string& name);
  const CommandEntry* find(const std::string& name) const;
  std::vector<std::string> ownedBy(const PluginRecord* owner) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, CommandEntry> entries_;
};

}  // namespace mqhost
