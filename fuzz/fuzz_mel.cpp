// MEL text from outside (scene files are MEL, so are scripts people share): whatever the
// bytes, the interpreter must end with a result or an error, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mel/interpreter.h"

namespace {

// Offers one command that echoes its arguments, so command syntax, backquotes and
// argument evaluation are exercised without a host behind them.
class QuietHost : public mqhost::mel::CommandHost {
 public:
  bool hasCommand(const std::string& name) const override { return name == "echoArgs"; }
  mqhost::mel::Value runCommand(mqhost::mel::Interpreter&, const std::string&,
                                const std::vector<mqhost::mel::Value>& args) override {
    std::vector<std::string> out;
    for (const auto& a : args) out.push_back(a.asString());
    return mqhost::mel::Value(out);
  }
  void print(const std::string&) override {}
  void displayWarning(const std::string&) override {}
  void displayError(const std::string&) override {}
  // The interpreter asks between statements: a budget of statements keeps looping inputs
  // from running forever, the way a user's quit would stop them.
  bool quitRequested() const override { return ++statements_ > 20000; }
  bool readScript(const std::string&, std::string&, std::string&) override { return false; }
  std::vector<std::string> scriptPath() const override { return {}; }

 private:
  mutable int statements_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;  // longer texts add nothing but time
  std::string text(reinterpret_cast<const char*>(data), size);
  QuietHost host;
  mqhost::mel::Interpreter interp(host);
  interp.run(text);
  return 0;
}
