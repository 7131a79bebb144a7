// The pattern languages of MEL's string procedures.
//
// match and substitute take the host's small regular expressions: . * + ^ $ \ [...]
// [^...] and (...) grouping, nothing else ('?', '|', '{' and the rest match themselves).
// The leftmost match wins, and of those the longest, as in POSIX. Matching runs the
// pattern as a state machine over the text once, so its time grows with the text times
// the pattern and no text or pattern can exhaust the stack.
//
// gmatch takes shell patterns: * ? [...] [!...] and \ as an escape, matched against the
// whole text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace mqhost::mel {

class MelRegex {
 public:
  // Compiles pattern; on a malformed one (an unclosed '[' or '(', a stray ')') returns
  // null and says why in *error.
  static std::unique_ptr<MelRegex> compile(const std::string& pattern, std::string* error);
  ~MelRegex();

  // The leftmost-longest match in text: true with its start and length, false if none.
  bool search(const std::string& text, std::size_t& start, std::size_t& length) const;

  struct Program;  // the compiled pattern (mel_regex.cpp)

 private:
  MelRegex();
  std::unique_ptr<Program> p_;
};

bool globMatch(const std::string& text, const std::string& pattern);

}  // namespace mqhost::mel
