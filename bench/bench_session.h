// A host session with a throwaway preferences folder: the plug-in's code always runs
// inside a host, and benchmarks measure it there. Batch unless a user interface is asked
// for, which is then drawn offscreen.
#pragma once

#include <memory>
#include <string>

namespace mqhost {
class Session;
}

class BenchSession {
 public:
  explicit BenchSession(bool withUserInterface = false);
  ~BenchSession();
  BenchSession(const BenchSession&) = delete;
  BenchSession& operator=(const BenchSession&) = delete;

  bool ok() const { return session_ != nullptr; }

 private:
  std::string dir_;
  std::unique_ptr<mqhost::Session> session_;
};
