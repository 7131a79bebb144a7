/*
 * Gives each test its own host session with a fresh preferences folder, and collects what that
 * session reports in a sink the fixture owns. The setup hook builds the folder, then the session
 * that uses it, and teardown undoes them in reverse. The helpers run MEL through that session and
 * attach the captured text to failures.
 */
#include "support/host_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace mqtest {

void CaptureSink::write(mqhost::MessageKind kind, const std::string& text) {
  if (kind == mqhost::MessageKind::Output) {
    output += text;
    return;
  }
  lines.push_back({kind, text});
}

std::vector<std::string> CaptureSink::of(mqhost::MessageKind kind) const {
  std::vector<std::string> out;
  for (const Line& l : lines)
    if (l.kind == kind) out.push_back(l.text);
  return out;
}

// Messages come first and printed output last, whatever order they arrived in.
std::string CaptureSink::transcript() const {
  std::string out;
  for (const Line& l : lines) out += mqhost::formatMessage(l.kind, l.text) + "\n";
  return out + output;
}

TempDir::TempDir() {
  // mkdtemp overwrites the X characters in place, so it needs this writable buffer.
  std::string tmpl = (std::filesystem::temp_directory_path() / "mqtest-XXXXXX").string();
  char* p = ::mkdtemp(tmpl.data());
  if (!p) std::abort();
  path_ = p;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void HostTest::SetUp() {
  prefs = std::make_unique<TempDir>();
  mqhost::SessionOptions o;
  o.batch = !withUserInterface;
  o.offscreen = withUserInterface;
  o.prefsDir = prefs->path();
  o.sink = &sink;
  session = std::make_unique<mqhost::Session>(o);
}

void HostTest::TearDown() {
  session.reset();
  prefs.reset();
}

mqhost::Session::Exec HostTest::run(const std::string& mel, bool undoable) {
  return session->execute(mel, false, undoable);
}

mqhost::mel::Value HostTest::ok(const std::string& mel) {
  mqhost::Session::Exec e = run(mel);
  EXPECT_TRUE(e.status) << "MEL failed: " << mel << "\n" << sink.transcript();
  return e.value;
}

void HostTest::loadMarquill() {
  ASSERT_TRUE(run(std::string("loadPlugin \"") + MQ_PLUGIN_DIR + "/marquill2.so\"").status) << sink.transcript();
}

}  // namespace mqtest
