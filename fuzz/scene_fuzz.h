// Shared by the scene file fuzz targets: one quiet host session with the scene probe
// plug-in loaded, and the check every input goes through.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/messages.h"
#include "core/session.h"
#include "scene/files.h"

namespace mqfuzz {

class Discard : public mqhost::MessageSink {
 public:
  void write(mqhost::MessageKind, const std::string&) override {}
};

class SceneHarness {
 public:
  SceneHarness() {
    char tmpl[] = "/tmp/mqfuzz-scene-XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    dir_ = tmpl;
    mqhost::SessionOptions o;
    o.batch = true;
    o.prefsDir = dir_ + "/prefs";
    o.sink = &sink_;
    session_ = std::make_unique<mqhost::Session>(o);
    if (session_->plugins().load(MQ_TEST_PLUGIN_DIR "/scene_probe.so").empty()) std::abort();
  }

  // Reads the bytes as a scene file. Whatever was read must then survive the host's own
  // round trip: saved, opened and saved again, the two saves are the same bytes. All in
  // memory: the file system adds nothing here but time.
  void run(const std::string& bytes, const char* ext) {
    mqhost::scene::Scene& s = session_->scene();
    namespace files = mqhost::scene::files;
    const std::string in = dir_ + "/in." + ext, a = dir_ + "/a." + ext;
    files::openSceneBytes(s, in, bytes);
    const bool binary = std::string(ext) == "mb";
    std::string first, second, error;
    const bool saved = binary ? files::writeBinary(s, first, &error) : files::writeAscii(s, first, &error);
    if (!saved) return;  // a probe value made unwritable on purpose; nothing to compare
    if (!files::openSceneBytes(s, a, first)) {
      std::fprintf(stderr, "a scene the host saved does not open again\n");
      std::abort();
    }
    if (binary)
      files::writeBinary(s, second, &error);
    else
      files::writeAscii(s, second, &error);
    if (first != second) {
      std::fprintf(stderr, "save, open, save changed the file:\n--- first\n%s\n--- second\n%s\n", first.c_str(),
                   second.c_str());
      std::abort();
    }
  }

 private:
  Discard sink_;
  std::string dir_;
  std::unique_ptr<mqhost::Session> session_;
};

}  // namespace mqfuzz
