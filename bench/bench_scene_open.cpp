// Peak memory of opening large text scene files, next to each file's size: each open runs
// in a fresh mqhost process, whose peak resident size (less that of the same process
// opening a start-up scene) is the cost of reading the file.
//   ManySmallTokens: one plug-in value of 6 million two-byte tokens (12 MB)
//   LargeValues:     44 plug-in values of 2 MB tokens each (92 MB)
//   ManyStatements:  a million one-word statements (15 MB), each a command of its own
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char kHeader[] =
    "//mqhost ASCII scene\n"
    "requires -nodeType \"probeLocator\" -dataType \"probeBlob\" \"scene_probe\" \"3.1\";\n";

std::string folder() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/mq-bench-open-XXXXXX";
    return std::string(::mkdtemp(tmpl) ? tmpl : "/tmp");
  }();
  return dir;
}

std::string writeSmallTokens() {
  const std::string path = folder() + "/small_tokens.ma";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kHeader << "createNode probeLocator -n \"p\";\n\tsetAttr \".pd\" -type \"probeBlob\" 1 \"t\" \"00\"";
  std::string piece;
  for (int i = 0; i < 1024; ++i) piece += " 1";
  for (int i = 0; i < 6 * 1024; ++i) out << piece;
  out << ";\n";
  return path;
}

std::string writeLargeValues() {
  const std::string path = folder() + "/large_values.ma";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kHeader;
  std::string hex;
  for (int i = 0; i < 2 * 1024 * 1024 / 16; ++i) hex += "0123456789abcdef";
  for (int n = 0; n < 44; ++n)
    out << "createNode probeLocator -n \"p" << n << "\";\n\tsetAttr \".pd\" -type \"probeBlob\" 1 \"t\"\n\t\t\"" << hex
        << "\";\n";
  return path;
}

std::string writeManyStatements() {
  const std::string path = folder() + "/many_statements.ma";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kHeader;
  std::string piece;
  for (int i = 0; i < 1000; ++i) piece += "currentTime 1;\n";
  for (int i = 0; i < 1000; ++i) out << piece;
  return path;
}

std::string writeStartup() {
  const std::string path = folder() + "/startup.ma";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kHeader;
  return path;
}

long long fileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<long long>(in.tellg());
}

// Peak resident kilobytes of mqhost opening the file; -1 when it could not run.
long long peakOpening(const std::string& path) {
  const std::string prefs = folder() + "/prefs", probe = MQ_TEST_PLUGIN_DIR "/scene_probe.so";
  const std::string command = "file -f -open \"" + path + "\"";
  std::vector<std::string> args = {MQHOST_EXE, "-batch", "-prefs", prefs, "-load", probe, "-command", command};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, MQHOST_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  struct rusage usage;
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

void BM_OpenTextScene(benchmark::State& state, std::string (*write)()) {
  const std::string path = write();
  const long long base = peakOpening(writeStartup());
  long long peak = -1;
  for (auto _ : state) peak = peakOpening(path);
  if (peak < 0 || base < 0) {
    state.SkipWithError("mqhost could not open the file");
    return;
  }
  const double fileMB = static_cast<double>(fileSize(path)) / (1024.0 * 1024.0);
  const double openMB = static_cast<double>(peak - base) / 1024.0;
  state.counters["file_MB"] = fileMB;
  state.counters["peak_MB"] = openMB;
  state.counters["peak_per_file_byte"] = openMB / fileMB;
  ::unlink(path.c_str());
}

BENCHMARK_CAPTURE(BM_OpenTextScene, ManySmallTokens, writeSmallTokens)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenTextScene, LargeValues, writeLargeValues)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenTextScene, ManyStatements, writeManyStatements)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
