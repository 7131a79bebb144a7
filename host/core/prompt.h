// MEL typed a line at a time: from a terminal or a pipe (mqhost -prompt), and the text the
// script editor and the command line show for what a typed line gave back.
#pragma once

#include <cstdio>
#include <istream>
#include <string>

#include "mel/value.h"

namespace mqhost {

class Session;

// True when the text stops short of a whole MEL statement: it ends inside a block,
// parentheses, a string or a comment, or before an operand or the body of an if, while,
// for or proc. Text with a syntax error before its end is whole (running it reports the
// error), and so is text without any statement.
bool melNeedsMoreInput(const std::string& text);

// A result as the host shows it after a typed line: "// Result: TEXT //", array
// elements separated by blanks. Empty for a line that gave nothing back.
std::string formatResult(const mel::Value& value);

// Reads MEL from `in` a line at a time; once the lines gathered make whole statements
// they run as one typed line does (not echoed, undoable). Ends at the end of the input
// or when a quit is asked for. Interactive (a person at a terminal): a "mel: " prompt
// before each statement (and "   > " before a continuation line) and each result go to
// `out`; otherwise the output is exactly what the same lines give as -command options.
// False when any statement ended in an uncaught MEL error.
bool runPrompt(Session& session, std::istream& in, std::FILE* out, bool interactive);

}  // namespace mqhost
