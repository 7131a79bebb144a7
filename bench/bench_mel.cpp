// The MEL interpreter on its own: loops of scalar, vector and matrix arithmetic, and the
// pattern procedures over texts of growing length (their time should grow with the text,
// not faster, whatever the pattern).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "mel/interpreter.h"

namespace {

using mqhost::mel::CommandHost;
using mqhost::mel::Interpreter;
using mqhost::mel::Value;

class QuietHost : public CommandHost {
 public:
  bool hasCommand(const std::string&) const override { return false; }
  Value runCommand(Interpreter&, const std::string&, const std::vector<Value>&) override { return Value(); }
  void print(const std::string&) override {}
  void displayWarning(const std::string&) override {}
  void displayError(const std::string& text) override { lastError = text; }
  bool quitRequested() const override { return false; }
  bool readScript(const std::string&, std::string&, std::string&) override { return false; }
  std::vector<std::string> scriptPath() const override { return {}; }
  std::string lastError;
};

void runOrFail(benchmark::State& state, Interpreter& interp, QuietHost& host, const std::string& text) {
  if (!interp.run(text).ok) state.SkipWithError(host.lastError.c_str());
}

// 10,000 iterations of a loop body of each kind.
void BM_Loop(benchmark::State& state, const char* body) {
  QuietHost host;
  Interpreter interp(host);
  const std::string text = std::string("proc f() { for ($i = 0; $i < 10000; $i++) { ") + body + " } } f();";
  for (auto _ : state) runOrFail(state, interp, host, text);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK_CAPTURE(BM_Loop, Floats, "float $x = $i * 0.5 + 1.0; $x = $x / 3.0 - $i;");
BENCHMARK_CAPTURE(BM_Loop, Vectors, "vector $v = <<$i, 1, 2>>; $v = ($v + <<1, 1, 1>>) ^ <<0, 0, 1>>; float $d = $v * $v;");
BENCHMARK_CAPTURE(BM_Loop, Matrices, "matrix $m[3][3] = <<$i, 1, 0; 0, 1, 0; 0, 0, 1>>; $m = $m * $m;");
BENCHMARK_CAPTURE(BM_Loop, Strings, "string $s = \"node\" + $i; $s = substituteAllString($s, \"o\", \"0\");");

// match over a text of range(0) bytes with a pattern that backtracking engines take
// quadratic (or exponential) time on; here the cost per byte stays flat.
void BM_MatchLongText(benchmark::State& state, const char* pattern) {
  QuietHost host;
  Interpreter interp(host);
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  interp.setGlobal("$gText", Value(std::string(n, 'a')));
  const std::string text = std::string("global string $gText; match(\"") + pattern + "\", $gText);";
  for (auto _ : state) runOrFail(state, interp, host, text);
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(n));
}
BENCHMARK_CAPTURE(BM_MatchLongText, TailAnchored, "a*b$")->Range(1 << 10, 1 << 20);
BENCHMARK_CAPTURE(BM_MatchLongText, NestedStars, "(a*)*b")->Range(1 << 10, 1 << 20);

}  // namespace

BENCHMARK_MAIN();
