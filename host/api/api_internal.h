// The data behind the API's opaque classes, and the host's access to it.
#pragma once

#include <string>
#include <vector>

#include <maya/MArgList.h>
#include <maya/MArgParser.h>
#include <maya/MCommandResult.h>
#include <maya/MPxCommand.h>
#include <maya/MSyntax.h>

#include "api/packed_args.h"
#include "mel/value.h"

struct MArgList::Data {
  std::vector<mqhost::mel::Value> items;
  // Arguments after `items`, still as text (a scene file's long value).
  mqhost::PackedArgs tail;
};

struct MCommandResult::Data {
  mqhost::mel::Value value;
};

struct MSyntax::Data {
  struct Flag {
    std::string shortName, longName;
    std::vector<MSyntax::MArgType> args;
    bool multiUse = false;
    bool queryWithFullArgs = false;
  };
  std::vector<Flag> flags;
  std::vector<MSyntax::MArgType> commandArgs;
  MSyntax::MObjectFormat objectFormat = MSyntax::kNone;
  unsigned int minObjects = 0;
  unsigned int maxObjects = ~0u;
  bool useSelection = false;
  bool canQuery = false;
  bool canEdit = false;
  // A handle onto one definition that every copy extends (MPxContextCommand::syntax).
  bool shared = false;

  const Flag* find(const std::string& name) const;
};

struct MArgParser::Data {
  struct Use {
    const MSyntax::Data::Flag* flag;
    std::vector<mqhost::mel::Value> args;
    unsigned int position;  // index of the flag in the argument list
  };
  MSyntax syntax;  // keeps the flag definitions alive
  std::vector<Use> uses;
  std::vector<mqhost::mel::Value> commandArgs;
  std::vector<std::string> objects;
  bool edit = false;
  bool query = false;

  const Use* use(const char* flag, unsigned int index = 0) const;
};

namespace mqhost {

struct ArgAccess {
  static MArgList make(std::vector<mel::Value> items);
  static MArgList make(std::vector<mel::Value> items, PackedArgs tail);
  // Every argument as a Value (a packed tail is unpacked first).
  static const std::vector<mel::Value>& items(const MArgList& a);
  // For the host's own commands, which may move large values out of the list they were
  // given (it is theirs alone).
  static std::vector<mel::Value>& ownItems(const MArgList& a);
  // The arguments before the packed tail, and the tail itself, left packed.
  static std::vector<mel::Value>& ownHead(const MArgList& a);
  static PackedArgs& ownTail(const MArgList& a);
};

struct ResultAccess {
  static void set(MCommandResult& r, const mel::Value& v);
  static const mel::Value& get(const MCommandResult& r);
};

struct SyntaxAccess {
  static const MSyntax::Data& data(const MSyntax& s);
  // From now on s and its copies change one definition instead of copying it on write.
  static void share(MSyntax& s) { s.d->shared = true; }
  // A copy of its own, no longer shared.
  static MSyntax frozen(const MSyntax& s) {
    MSyntax out;
    out.d = std::make_shared<MSyntax::Data>(*s.d);
    out.d->shared = false;
    return out;
  }
};

struct ParserAccess {
  static const MArgParser::Data& data(const MArgParser& p);
};

struct CommandAccess {
  static void prepare(MPxCommand& c, const MSyntax& syntax, const std::string& text) {
    c.syntax_ = syntax;
    c.commandString_ = MString(text.c_str(), static_cast<int>(text.size()));
  }
};

// MEL text of one argument as a command line would show it (strings quoted and escaped).
std::string argumentText(const mel::Value& v);

}  // namespace mqhost
