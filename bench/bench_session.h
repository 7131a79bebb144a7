// A batch host session with a throwaway preferences folder: the plug-in's code always runs
// inside a host, and benchmarks measure it there.
#pragma once

#include <memory>
#include <string>

namespace mqhost {
class Session;
}

class BenchSession {
 public:
  BenchSession();
  ~BenchSession();
  BenchSession(const BenchSession&) = delete;
  BenchSession& operator=(const BenchSession&) = delete;

  bool ok() const { return session_ != nullptr; }

 private:
  std::string dir_;
  std::unique_ptr<mqhost::Session> session_;
};
