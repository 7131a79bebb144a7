#include "core/prompt.h"

#include "core/session.h"
#include "mel/parser.h"

namespace mqhost {

bool melNeedsMoreInput(const std::string& text) {
  mel::StackGuard guard;
  guard.base = MQ_MEL_STACK_HERE();
  try {
    mel::Parser parser(text, guard);
    parser.parseProgram();
  } catch (const mel::ParseError& e) {
    // Only a reading that ran out of text can be finished by more lines; the end token
    // and an unterminated string or comment are found at the text's end.
    return e.pos >= text.size();
  }
  return false;
}

std::string formatResult(const mel::Value& value) {
  if (value.isNone()) return std::string();
  std::string text;
  if (value.isArray()) {
    if (value.size() == 0) return std::string();
    for (std::size_t i = 0; i < value.size(); ++i) text += (i ? " " : "") + value.element(i).asString();
  } else {
    text = value.asString();
  }
  return "// Result: " + text + " //";
}

namespace {

void show(std::FILE* out, const std::string& text) {
  if (!out) return;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

bool runPrompt(Session& session, std::istream& in, std::FILE* out, bool interactive) {
  bool ok = true;
  std::string pending;
  std::string line;
  auto run = [&] {
    const std::string text = std::move(pending);
    pending.clear();
    if (blank(text)) return;
    Session::Exec e = session.execute(text, false, true);
    if (!e.status) ok = false;
    if (interactive) {
      const std::string result = formatResult(e.value);
      if (!result.empty()) show(out, result + "\n");
    }
  };
  while (!session.quitRequested()) {
    if (interactive) show(out, pending.empty() ? "mel: " : "   > ");
    if (!std::getline(in, line)) break;
    pending += line;
    pending += '\n';
    if (!melNeedsMoreInput(pending)) run();
  }
  // What the input left unfinished still runs, so its syntax error is reported.
  if (!session.quitRequested()) {
    if (interactive) show(out, "\n");  // the shell's prompt starts on a line of its own
    run();
  }
  return ok;
}

}  // namespace mqhost
