#include "api/packed_args.h"

#include "mel/lexer.h"

namespace mqhost {

namespace {
constexpr char kWord = 'w', kString = 's';
}

mel::Value PackedArgs::wordValue(const std::string& word) {
  mel::Token num;
  if (!mel::Lexer::numberWord(word, num)) return mel::Value(word);
  return num.kind == mel::Tok::Int ? mel::Value(static_cast<int>(num.ival)) : mel::Value(num.fval);
}

void PackedArgs::reserve(std::size_t args, std::size_t bytes) {
  ends_.reserve(args);
  text_.reserve(bytes < kMaxBytes ? bytes : kMaxBytes);
}

bool PackedArgs::add(char kind, std::string_view text) {
  if (text.size() + 1 > kMaxBytes - text_.size()) return false;
  text_ += kind;
  text_.append(text.data(), text.size());
  ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  return true;
}

bool PackedArgs::addWord(std::string_view word) { return add(kWord, word); }
bool PackedArgs::addString(std::string_view text) { return add(kString, text); }

std::string_view PackedArgs::raw(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(text_).substr(begin, ends_[i] - begin);
}

mel::Value PackedArgs::value(std::size_t i) const {
  if (i >= ends_.size()) return mel::Value();
  const std::string_view r = raw(i);
  std::string text(r.substr(1));
  return r[0] == kString ? mel::Value(std::move(text)) : wordValue(text);
}

bool PackedArgs::stringText(std::size_t i, std::string_view& out) const {
  if (i >= ends_.size()) return false;
  const std::string_view r = raw(i);
  if (r[0] != kString) return false;
  out = r.substr(1);
  return true;
}

void PackedArgs::unpackInto(std::vector<mel::Value>& out) {
  out.reserve(out.size() + ends_.size());
  for (std::size_t i = 0; i < ends_.size(); ++i) out.push_back(value(i));
  std::string().swap(text_);
  std::vector<std::uint32_t>().swap(ends_);
}

}  // namespace mqhost
