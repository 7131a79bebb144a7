// A host session per test, with everything it says captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/session.h"

namespace mqtest {

struct Line {
  mqhost::MessageKind kind;
  std::string text;
};

class CaptureSink : public mqhost::MessageSink {
 public:
  void write(mqhost::MessageKind kind, const std::string& text) override;
  std::vector<Line> lines;
  std::string output;  // everything MEL printed
  void clear() { lines.clear(); output.clear(); }
  std::vector<std::string> of(mqhost::MessageKind kind) const;
  // Every message and print, in order, as a terminal would show them.
  std::string transcript() const;
};

// A temporary folder removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs MEL as a typed command line (undo on).
  mqhost::Session::Exec run(const std::string& mel, bool undoable = true);
  // Runs MEL that must succeed; returns its value.
  mqhost::mel::Value ok(const std::string& mel);
  std::vector<std::string> errors() const { return sink.of(mqhost::MessageKind::Error); }
  std::vector<std::string> warnings() const { return sink.of(mqhost::MessageKind::Warning); }
  std::vector<std::string> infos() const { return sink.of(mqhost::MessageKind::Info); }
  std::string output() const { return sink.output; }
  // Loads the product plug-in through the host's own loadPlugin command.
  void loadMarquill();

  CaptureSink sink;
  std::unique_ptr<TempDir> prefs;
  std::unique_ptr<mqhost::Session> session;
  // Set before SetUp (in a fixture's constructor) for a session with the user interface,
  // drawn offscreen; batch otherwise.
  bool withUserInterface = false;
};

// A host session with its user interface (main window, views, time slider) offscreen.
class UiHostTest : public HostTest {
 protected:
  UiHostTest() { withUserInterface = true; }
};

}  // namespace mqtest
