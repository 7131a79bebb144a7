#include "bench_session.h"

#include <cstdlib>
#include <filesystem>

#include "core/session.h"

BenchSession::BenchSession(bool withUserInterface) {
  std::string dir = (std::filesystem::temp_directory_path() / "mqbench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return;
  dir_ = dir;
  mqhost::SessionOptions options;
  options.batch = !withUserInterface;
  options.offscreen = withUserInterface;
  options.prefsDir = dir_;
  session_ = std::make_unique<mqhost::Session>(options);
}

BenchSession::~BenchSession() {
  session_.reset();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}
