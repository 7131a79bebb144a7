// Command arguments kept as their text. A scene file's setAttr line can hold millions of
// small values (a plug-in's data written as tokens), and as mel::Value objects each would
// cost over a hundred bytes, several times the file. Packed, an argument costs its text,
// one kind byte and a four-byte end offset, and reads back as exactly the Value the MEL
// parser makes of the same word or string literal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mel/value.h"

namespace mqhost {

class PackedArgs {
 public:
  // The most text one list holds (the offsets are 32-bit).
  static constexpr std::size_t kMaxBytes = 0xFFFFFFF0u;

  // A bare word of command syntax as the parser reads it: an int or float when the whole
  // word is a number, otherwise a string.
  static mel::Value wordValue(const std::string& word);

  void reserve(std::size_t args, std::size_t bytes);
  // False, adding nothing, once the list would pass kMaxBytes.
  bool addWord(std::string_view word);
  bool addString(std::string_view text);

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  mel::Value value(std::size_t i) const;
  // A string literal's text, without a copy; false for a bare word.
  bool stringText(std::size_t i, std::string_view& out) const;
  // Appends every argument, in order, as Values, and empties this list.
  void unpackInto(std::vector<mel::Value>& out);

 private:
  bool add(char kind, std::string_view text);
  std::string_view raw(std::size_t i) const;  // kind byte then text

  std::string text_;
  std::vector<std::uint32_t> ends_;
};

}  // namespace mqhost
