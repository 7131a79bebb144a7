// Scene files under hostile and exhausted conditions: saves that fail in every way leave
// the previous file as it was, a scene file only builds a scene, memory running out while
// reading leaves the host working, and files that are no regular files are refused.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <maya/MFileIO.h>

#include "scene/failing_alloc.h"
#include "scene/scene_fixture.h"

namespace {

using mqtest::SceneTest;
using V = std::vector<std::string>;
namespace files = mqhost::scene::files;
namespace failing = mqtest::failing_alloc;

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

bool anyContains(const V& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (contains(l, part)) return true;
  return false;
}

V folderEntries(const std::string& dir) {
  V out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") out.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct AppRun {
  int status;  // exit status, or 128 + signal
  std::string err;
};

// The application run by the shell (so ulimit and timeout apply), its standard error kept.
AppRun app(const std::string& args, const std::string& shellPrefix = "") {
  const std::string cmd = shellPrefix + "timeout 20 " + MQHOST_EXE + " -batch " + args + " 2>&1 >/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  AppRun r{-1, ""};
  if (!p) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) r.err += buf;
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

class Reliability : public SceneTest {
 protected:
  void buildScene() {
    loadProbe();
    ok("createNode transform -n keep; setAttr keep.t 1 2 3");
    ok("createNode transform -n holder; createNode probeLocator -n holderShape -p holder");
    ok("probeSetBlob holderShape \"drawn\" \"00ff10\"");
  }
  std::string quoted(const std::string& file) const { return "\"" + path(file) + "\""; }
};

// ---------------------------------------------------------------------------------------
// Saves

TEST_F(Reliability, EveryAllocationFailureOfASaveLeavesThePreviousFileOrSavesItAll) {
  buildScene();
  for (const char* ext : {"ma", "mb"}) {
    SCOPED_TRACE(ext);
    const std::string file = std::string("scene.") + ext;
    ok("file -rename " + quoted(file) + "; file -save");
    const std::string before = readFile(path(file));
    ok("setAttr keep.tx 7; probeSetBlob holderShape \"drawn again\" \"0102\"");
    // What the save writes when memory suffices.
    ok("file -rename " + quoted(std::string("whole.") + ext) + "; file -save; file -rename " + quoted(file));
    const std::string whole = readFile(path(std::string("whole.") + ext));
    ::unlink(path(std::string("whole.") + ext).c_str());
    ok("setAttr keep.tx 7");  // modified again, to the same scene
    const V entries = folderEntries(files->path());
    long n = 1;
    for (;; ++n) {
      sink.clear();
      failing::FailAt(n);
      const bool saved = files::saveScene(scene(), std::string(), false);
      const bool hit = failing::Disarm();
      const std::string now = readFile(path(file));
      if (saved) {
        // A failure the save could survive (in a listener, say) must still leave the whole file.
        EXPECT_EQ(now, whole) << "allocation " << n;
        EXPECT_EQ(ok("file -q -mf").asInt(), 0);
        if (!hit) break;
        ok("setAttr keep.tx 7");
        writeFile(path(file), before);
        continue;
      }
      ASSERT_TRUE(hit) << "the save failed without running out of memory\n" << sink.transcript();
      EXPECT_EQ(now, before) << "allocation " << n;
      EXPECT_EQ(folderEntries(files->path()), entries) << "allocation " << n;
      EXPECT_EQ(ok("file -q -mf").asInt(), 1) << "allocation " << n;
      EXPECT_TRUE(anyContains(errors(), "could not save " + path(file))) << "allocation " << n << sink.transcript();
      if (HasFailure()) break;
    }
    EXPECT_GT(n, 20) << "the save made suspiciously few allocations";
    writeFile(path(file), whole);
  }
}

TEST_F(Reliability, AValueThatCannotBeWrittenFailsTheWholeSave) {
  buildScene();
  for (const char* ext : {"ma", "mb"}) {
    SCOPED_TRACE(ext);
    const std::string file = std::string("scene.") + ext;
    ok("probeSetBlob holderShape \"drawn\" \"00\"; file -rename " + quoted(file) + "; file -save");
    const std::string before = readFile(path(file));
    const V entries = folderEntries(files->path());
    ok("probeSetBlob holderShape \"unwritable\" \"00\"");
    sink.clear();
    EXPECT_FALSE(run("file -save").status);
    EXPECT_EQ(errors().at(0), "line 1: file: could not save " + path(file) +
                                  ": the probeBlob value of 'holderShape.probeData' could not be written; " + path(file) +
                                  " is unchanged");
    EXPECT_EQ(readFile(path(file)), before);
    EXPECT_EQ(folderEntries(files->path()), entries);
    EXPECT_EQ(ok("file -q -mf").asInt(), 1);
  }
}

TEST_F(Reliability, TheFileSizeLimitStopsTheSaveWithoutATrace) {
  // The save runs into the limit (SIGXFSZ, then EFBIG) in a child: the old file stays whole.
  buildScene();
  ok("probeSetBlob holderShape \"big\" \"" + std::string(20000, 'a') + "\"");
  ok("file -rename " + quoted("big.ma") + "; file -save");
  const std::string small = "//mqhost ASCII scene\ncreateNode transform -n \"small\";\n";
  writeFile(path("target.ma"), small);
  const AppRun r = app("-prefs " + path("prefs") + " -load " MQ_TEST_PLUGIN_DIR "/scene_probe.so " + path("big.ma") +
                        " -command 'file -rename \"" + path("target.ma") + "\"; file -save'",
                    "ulimit -f 8; ");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "could not save " + path("target.ma") + ": the file size limit was reached")) << r.err;
  EXPECT_EQ(readFile(path("target.ma")), small);
  EXPECT_EQ(folderEntries(files->path()), (V{"big.ma", "prefs", "target.ma"}));
}

// What the kernel answers a save that runs out of room or meets a failing device, put in
// place of the writer's own calls. The first `okWrites` writes go through (the first of
// them only half, as a short write), then write, sync or close fails with `error`.
namespace failingCalls {
int okWrites = 0;
int error = 0;
bool halfFirst = false;
int failing = 0;  // 0 write, 1 sync, 2 close, 3 the folder's sync (the second one)
int syncs = 0;

ssize_t write(int fd, const void* data, size_t size) {
  if (failing == 0 && okWrites-- <= 0) {
    if (error == 0) return 0;  // no progress, and no reason given
    errno = error;
    return -1;
  }
  if (halfFirst) {
    halfFirst = false;
    size = size / 2;
  }
  return files::systemSaveCalls().write(fd, data, size);
}
int fsync(int fd) {
  ++syncs;
  if (failing != 1 && !(failing == 3 && syncs == 2)) return files::systemSaveCalls().fsync(fd);
  errno = error;
  return -1;
}
int close(int fd) {
  const int r = files::systemSaveCalls().close(fd);  // the descriptor is gone either way
  if (failing != 2) return r;
  errno = error;
  return -1;
}

struct Installed {
  Installed() {
    syncs = 0;
    files::saveCalls() = files::SaveCalls{write, fsync, close};
  }
  ~Installed() { files::saveCalls() = files::systemSaveCalls(); }
};
}  // namespace failingCalls

TEST_F(Reliability, AFullDiskOrAFailingDeviceFailsTheSaveAndKeepsThePreviousFile) {
  buildScene();
  struct Case {
    const char* label;
    int failing, okWrites;
    bool halfFirst;
    int error;
    const char* reason;
  };
  const Case cases[] = {
      {"disk full at the first write", 0, 0, false, ENOSPC, "No space left on device"},
      {"disk full after half the file", 0, 1, true, ENOSPC, "No space left on device"},
      {"a device error while writing", 0, 0, false, EIO, "Input/output error"},
      {"a write that makes no progress", 0, 0, false, 0, "nothing more could be written"},
      {"the quota reached when syncing", 1, 1, false, EDQUOT, "Disk quota exceeded"},
      {"a write error reported at close", 2, 1, false, EIO, "Input/output error"},
  };
  for (const char* ext : {"ma", "mb"}) {
    const std::string file = std::string("scene.") + ext;
    ok("file -rename " + quoted(file) + "; file -save");
    const std::string before = readFile(path(file));
    const V entries = folderEntries(files->path());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + " ." + ext);
      ok("setAttr keep.tx 9");
      sink.clear();
      bool saved;
      {
        failingCalls::Installed installed;
        failingCalls::failing = c.failing;
        failingCalls::okWrites = c.okWrites;
        failingCalls::halfFirst = c.halfFirst;
        failingCalls::error = c.error;
        saved = run("file -save").status;
      }
      EXPECT_FALSE(saved);
      EXPECT_EQ(readFile(path(file)), before);
      EXPECT_EQ(folderEntries(files->path()), entries);
      EXPECT_EQ(ok("file -q -mf").asInt(), 1);
      ASSERT_EQ(errors().size(), 1u) << sink.transcript();
      EXPECT_EQ(errors()[0], "line 1: file: could not save " + path(file) + ": " + c.reason + "; " + path(file) +
                                 " is unchanged");
      ok("setAttr keep.tx 1");
    }
    // The same scene saves once the calls are the system's again.
    EXPECT_TRUE(run("file -save").status) << sink.transcript();
    EXPECT_EQ(ok("file -q -mf").asInt(), 0);
  }
}

// Calls that send the process `signal` in the middle of a save's writing (the file then
// written half a piece at a time) or at its sync.
void signalDuringSave(int signal, bool atSync) {
  static int pending = 0;
  static bool whenSyncing = false;
  pending = signal;
  whenSyncing = atSync;
  files::saveCalls() = files::SaveCalls{[](int fd, const void* data, size_t size) -> ssize_t {
                                          if (!whenSyncing) ::kill(::getpid(), pending);
                                          return files::systemSaveCalls().write(fd, data, size / 2 + 1);
                                        },
                                        [](int fd) {
                                          if (whenSyncing) ::kill(::getpid(), pending);
                                          return files::systemSaveCalls().fsync(fd);
                                        },
                                        files::systemSaveCalls().close};
}

// The file took the old one's place but its folder could not be synced: the save failed
// (the new name may not last a crash), the scene stays modified, and the message says the
// old file is gone rather than that it is unchanged.
TEST_F(Reliability, AFolderThatCannotBeSyncedFailsTheSaveAndSaysTheFileWasReplaced) {
  buildScene();
  ok("file -rename " + quoted("scene.ma") + "; file -save; setAttr keep.tx 4");
  const V entries = folderEntries(files->path());
  sink.clear();
  {
    failingCalls::Installed installed;
    failingCalls::failing = 3;
    failingCalls::error = EIO;
    EXPECT_FALSE(run("file -save").status);
  }
  EXPECT_TRUE(contains(readFile(path("scene.ma")), "setAttr \".t\" -type \"double3\" 4 2 3")) << readFile(path("scene.ma"));
  EXPECT_EQ(folderEntries(files->path()), entries);
  EXPECT_EQ(ok("file -q -mf").asInt(), 1);
  ASSERT_EQ(errors().size(), 1u) << sink.transcript();
  EXPECT_EQ(errors()[0], "line 1: file: could not save " + path("scene.ma") +
                             ": the folder could not be synced: Input/output error; the new file has replaced the old "
                             "one but may not be on disk yet");
}

// A termination request or an interrupt that arrives while a save writes or syncs stops
// the save, takes its temporary file away, and then ends the process as it would have.
TEST_F(Reliability, ASignalThatEndsTheProcessDuringASaveLeavesThePreviousFile) {
  buildScene();
  ok("file -rename " + quoted("scene.ma") + "; file -save");
  const std::string before = readFile(path("scene.ma"));
  const V entries = folderEntries(files->path());
  ok("setAttr keep.tx 5");
  struct Case {
    int signal;
    bool atSync;  // else in the middle of the write
  };
  for (const Case& c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, true}, Case{SIGTERM, true}}) {
    SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.atSync ? " at the sync" : " while writing"));
    EXPECT_EXIT(
        {
          signalDuringSave(c.signal, c.atSync);
          files::saveScene(scene(), std::string(), false);
          std::fprintf(stderr, "the process outlived the signal\n");
          std::_Exit(0);
        },
        ::testing::KilledBySignal(c.signal), "");
    EXPECT_EQ(readFile(path("scene.ma")), before);
    EXPECT_EQ(folderEntries(files->path()), entries);
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define MQ_ADDRESS_LIMIT_WORKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MQ_ADDRESS_LIMIT_WORKS 0
#endif
#endif
#ifndef MQ_ADDRESS_LIMIT_WORKS
#define MQ_ADDRESS_LIMIT_WORKS 1
#endif

// The application opens a 32 MB scene and saves it over a small text file under an
// address-space limit. Whatever the limit, the target is afterwards either the whole new
// file or the old one byte for byte, with nothing left beside it; and the highest limit
// at which the run fails (found by halving) fails in the save, saying so and naming the
// file, as the text form needs more room to save than the byte form to open.
TEST_F(Reliability, AnAddressSpaceLimitFailsTheSaveAndKeepsThePreviousFile) {
  if (!MQ_ADDRESS_LIMIT_WORKS)
    GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory up front, so no address-space limit can "
                    "be set under it";
  loadProbe();
  const std::string hex = [] {
    std::string h;
    for (int i = 0; i < (8 << 20) / 16; ++i) h += "0123456789abcdef";
    return h;
  }();
  for (int k = 0; k < 8; ++k) {
    const std::string n = std::to_string(k);
    ok("createNode transform -n h" + n + "; createNode probeLocator -n s" + n + " -p h" + n);
    ok("probeSetBlob s" + n + " \"v" + n + "\" \"" + hex + "\"");
  }
  ok("file -rename " + quoted("big.mb") + "; file -save; file -rename " + quoted("whole.ma") + "; file -save");
  const std::string whole = readFile(path("whole.ma"));
  ::unlink(path("whole.ma").c_str());
  ok("file -f -new");
  const std::string small = "//mqhost ASCII scene\ncreateNode transform -n \"small\";\n";
  const std::string target = path("target.ma");
  const V entries{"big.mb", "prefs", "target.ma"};
  auto attempt = [&](long kilobytes) {
    writeFile(target, small);
    const AppRun r = app("-prefs " + path("prefs") + " -load " MQ_TEST_PLUGIN_DIR "/scene_probe.so " +
                             path("big.mb") + " -command 'file -rename \"" + target + "\"; file -save'",
                         "ulimit -v " + std::to_string(kilobytes) + "; ");
    const std::string now = readFile(target);
    EXPECT_TRUE(now == whole || now == small) << kilobytes << " KiB: " << now.size() << " bytes\n" << r.err;
    EXPECT_EQ(folderEntries(files->path()), entries) << kilobytes << " KiB";
    EXPECT_NE(r.status, 134) << kilobytes << " KiB\n" << r.err;  // never an abort
    if (now == whole) {
      EXPECT_EQ(r.status, 0) << kilobytes << " KiB\n" << r.err;
    }
    return std::make_pair(now == whole, r);
  };
  long failing = 0, saving = 8L << 20;  // KiB: nothing runs in none, all in 8 GiB
  ASSERT_TRUE(attempt(saving).first);
  AppRun lastFailure{0, ""};
  while (saving - failing > 4096 && !HasFailure()) {
    const long middle = failing + (saving - failing) / 2;
    const auto [saved, result] = attempt(middle);
    if (saved) {
      saving = middle;
    } else {
      failing = middle;
      lastFailure = result;
    }
  }
  SCOPED_TRACE("the highest failing limit: " + std::to_string(failing) + " KiB");
  EXPECT_EQ(lastFailure.status, 1) << lastFailure.err;
  EXPECT_TRUE(contains(lastFailure.err, "could not save " + target + ": there was not enough memory")) << lastFailure.err;
  EXPECT_TRUE(contains(lastFailure.err, target + " is unchanged")) << lastFailure.err;
}

TEST_F(Reliability, SavesGoThroughLinksAndKeepModeOwnerAndGroup) {
  ok("createNode transform -n saved");
  struct Case {
    const char* label;
    std::function<std::string()> make;  // makes what the scene is saved to; returns the name
    const char* refusal;                // null: the save succeeds
  };
  const Case cases[] = {
      {"a link to a file",
       [&] {
         writeFile(path("real.ma"), "old");
         ::symlink("real.ma", path("link.ma").c_str());
         return path("link.ma");
       },
       nullptr},
      {"a link whose target is not there yet",
       [&] {
         ::symlink("later.ma", path("dangling.ma").c_str());
         return path("dangling.ma");
       },
       nullptr},
      {"a file of another owner, group and mode",
       [&] {
         writeFile(path("theirs.ma"), "old");
         ::chmod(path("theirs.ma").c_str(), 0640);
         if (::geteuid() == 0) {
           EXPECT_EQ(::chown(path("theirs.ma").c_str(), 4321, 8765), 0);
         }
         return path("theirs.ma");
       },
       nullptr},
      {"a read-only file",
       [&] {
         writeFile(path("ro.ma"), "old");
         ::chmod(path("ro.ma").c_str(), 0444);
         return path("ro.ma");
       },
       "the file is read-only"},
      {"a folder", [&] { ::mkdir(path("folder.ma").c_str(), 0755); return path("folder.ma"); },
       "it is a folder, not a regular file"},
      {"a FIFO", [&] { ::mkfifo(path("fifo.ma").c_str(), 0644); return path("fifo.ma"); },
       "it is a FIFO, not a regular file"},
      {"a device",
       [&] {
         // A device node of our own where one may be made; the system's null device otherwise.
         const std::string node = path("device.ma");
         return ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? node : std::string("/dev/null");
       },
       "it is a device, not a regular file"},
      {"a link to a device",
       [&] {
         ::symlink("/dev/null", path("devlink.ma").c_str());
         return path("devlink.ma");
       },
       "it is a device, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = c.make();
    struct stat before, lbefore;
    const bool existed = ::stat(name.c_str(), &before) == 0;
    ::lstat(name.c_str(), &lbefore);
    const V entries = folderEntries(files->path());
    sink.clear();
    const bool saved = run("file -rename \"" + name + "\"; file -save").status;
    struct stat after, lafter;
    const bool exists = ::stat(name.c_str(), &after) == 0;
    ::lstat(name.c_str(), &lafter);
    if (!c.refusal) {
      ASSERT_TRUE(saved) << sink.transcript();
      ASSERT_TRUE(exists);
      EXPECT_TRUE(contains(readFile(name), "createNode transform -n \"saved\""));
      EXPECT_EQ(S_ISLNK(lafter.st_mode), S_ISLNK(lbefore.st_mode)) << "a link stays a link";
      if (existed) {
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
      }
      EXPECT_EQ(ok("file -q -mf").asInt(), 0);
    } else {
      EXPECT_FALSE(saved);
      EXPECT_TRUE(anyContains(errors(), "could not save " + name + ": " + c.refusal)) << sink.transcript();
      EXPECT_EQ(after.st_mode, before.st_mode);
      if (S_ISREG(after.st_mode)) {
        EXPECT_EQ(readFile(name), "old");
      }
      EXPECT_EQ(folderEntries(files->path()), entries) << "nothing left behind";
    }
    ok("setAttr saved.tx 1");  // modified again for the next case
  }
}

TEST_F(Reliability, SavingOverAFileThatOpenedWithErrorsWarnsOrAsks) {
  buildScene();
  ok("file -rename " + quoted("damaged.ma") + "; file -save");
  const std::string good = readFile(path("damaged.ma"));
  const std::string damaged = good.substr(0, good.find("\tsetAttr \".pd\"") + 20);  // cut inside the value
  writeFile(path("damaged.ma"), damaged);
  EXPECT_FALSE(run("file -f -open " + quoted("damaged.ma")).status);

  // Somebody to ask who says no: nothing is written.
  V asked;
  session->askUser = [&](const std::string&, const std::string& question) {
    asked.push_back(question);
    return false;
  };
  sink.clear();
  EXPECT_FALSE(run("file -save").status);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(contains(asked[0], path("damaged.ma") + " was opened with errors (the file ends inside the statement"));
  EXPECT_TRUE(anyContains(errors(), "the save was cancelled; " + path("damaged.ma") + " is unchanged"));
  EXPECT_EQ(readFile(path("damaged.ma")), damaged);
  // Saving elsewhere loses nothing, so it does not ask.
  ok("file -rename " + quoted("elsewhere.ma") + "; file -save; file -rename " + quoted("damaged.ma"));
  EXPECT_EQ(asked.size(), 1u);

  // Nobody to ask (batch): a warning naming what is lost, then the save.
  session->askUser = nullptr;
  sink.clear();
  ASSERT_TRUE(run("file -save").status) << sink.transcript();
  EXPECT_TRUE(anyContains(warnings(), path("damaged.ma") + " was opened with errors (the file ends inside the statement"))
      << sink.transcript();
  EXPECT_TRUE(anyContains(warnings(), "saving over it loses what could not be read"));
  // Once saved over, there is nothing more to lose.
  sink.clear();
  ok("setAttr keep.tx 3; file -save");
  EXPECT_TRUE(warnings().empty()) << sink.transcript();

  // -force saves over a damaged file without asking.
  writeFile(path("damaged.ma"), damaged);
  EXPECT_FALSE(run("file -f -open " + quoted("damaged.ma")).status);
  session->askUser = [&](const std::string&, const std::string& question) {
    asked.push_back(question);
    return false;
  };
  ASSERT_TRUE(run("file -save -force").status) << sink.transcript();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_NE(readFile(path("damaged.ma")), damaged);
}

// ---------------------------------------------------------------------------------------
// Reading builds a scene, nothing else

TEST_F(Reliability, AFileBeingReadCannotRenameSaveOrOpen) {
  const std::string victim = path("victim.ma");
  writeFile(victim, "keep me");
  const std::string other = path("other.ma");
  writeFile(other, "//mqhost ASCII scene\ncreateNode transform -n \"fromOther\";\n");
  const std::pair<const char*, std::string> lines[] = {
      {"rename with a reference", "file -r -rn \"" + victim + "\" \"" + other + "\";"},
      {"rename alone", "file -rn \"" + victim + "\";"},
      {"save with a reference", "file -r -s \"" + other + "\";"},
      {"open with a reference", "file -r -o -f \"" + other + "\";"},
      {"new with a reference", "file -r -new -f \"" + other + "\";"},
      {"import with a reference", "file -r -i \"" + other + "\";"},
      {"a plug-in load", "loadPlugin \"" MQ_TEST_PLUGIN_DIR "/undo_probe.so\";"},
      {"quitting", "quit -f;"},
  };
  for (const auto& [label, line] : lines) {
    SCOPED_TRACE(label);
    ok("file -f -new");
    const std::string file = path("hostile.ma");
    writeFile(file, "//mqhost ASCII scene\n" + line + "\ncreateNode transform -n \"after\";\n");
    sink.clear();
    run("file -f -open \"" + file + "\"");
    EXPECT_FALSE(session->quitRequested());
    EXPECT_EQ(ok("file -q -sn").asString(), file);
    EXPECT_EQ(ok("objExists after").asInt(), 1);
    EXPECT_EQ(ok("objExists fromOther").asInt(), 0);
    EXPECT_EQ(ok("pluginInfo -q -loaded undo_probe").asInt(), 0);
    EXPECT_FALSE(errors().empty() && warnings().empty()) << "the refused line is reported";
    ok("file -save");
    EXPECT_EQ(readFile(victim), "keep me");
  }
}

TEST_F(Reliability, CommandsThatReachBeyondTheSceneAreRefusedWhileAFileIsRead) {
  // Code that runs during a read (here a selection listener, as a plug-in's might) cannot
  // load plug-ins, quit, or save.
  ok("file -rename " + quoted("first.ma") + "; file -save");
  writeFile(path("read.ma"), "//mqhost ASCII scene\ncreateNode transform -n \"a\";\ncurrentTime 5;\n");
  V outcomes;
  session->callbacks().addEvent("timeChanged", [&] {
    if (!MFileIO::isReadingFile()) return;
    for (const char* mel : {"loadPlugin \"" MQ_TEST_PLUGIN_DIR "/undo_probe.so\"", "quit -f", "file -save"})
      outcomes.push_back(std::string(mel) + (session->execute(mel, false, false).status ? ": ran" : ": refused"));
  });
  ASSERT_TRUE(run("file -f -open " + quoted("read.ma")).status) << sink.transcript();
  ASSERT_FALSE(outcomes.empty());
  for (const std::string& o : outcomes) EXPECT_TRUE(contains(o, ": refused")) << o;
  EXPECT_TRUE(anyContains(errors(), "quit: cannot run while a scene file is being read"));
  EXPECT_FALSE(session->quitRequested());
  EXPECT_EQ(ok("pluginInfo -q -loaded undo_probe").asInt(), 0);
}

// ---------------------------------------------------------------------------------------
// Memory running out while reading

TEST_F(Reliability, RunningOutOfMemoryWhileOpeningLeavesAWorkingHost) {
  buildScene();
  ok("file -rename " + quoted("scene.ma") + "; file -save");
  ok("file -rename " + quoted("scene.mb") + "; file -save");
  for (const char* ext : {"ma", "mb"}) {
    SCOPED_TRACE(ext);
    const std::string file = path(std::string("scene.") + ext);
    const std::string bytes = readFile(file);
    ASSERT_TRUE(files::openScene(scene(), file, std::string(), true));
    const std::string full = snapshot();
    // Every allocation for the first two hundred, then a spread over the rest of the open.
    ok("file -f -new");
    const std::string startup = snapshot();
    for (long n = 1;; n += n < 200 ? 1 : n / 4) {
      ok("file -f -new; file -rename " + quoted("previous.ma"));
      ASSERT_EQ(snapshot(), startup) << "after allocation " << n - 1 << " failed, a new scene is not the start-up scene";
      sink.clear();
      failing::FailAt(n);
      const bool opened = files::openScene(scene(), file, std::string(), true);
      const bool hit = failing::Disarm();
      EXPECT_FALSE(MFileIO::isReadingFile()) << n;
      EXPECT_FALSE(MFileIO::isOpeningFile()) << n;
      EXPECT_EQ(ok("undoInfo -q -state").asInt(), 1) << n;
      // An open that says it worked read everything.
      if (opened) {
        EXPECT_EQ(snapshot(), full) << n << sink.transcript();
      }
      if (!opened && hit) {
        EXPECT_FALSE(errors().empty()) << n;
        // Never under the previous scene's name; and never silently over the file.
        const std::string name = ok("file -q -sn").asString();
        EXPECT_TRUE(name == file || name == path("previous.ma")) << n << " " << name;
        if (name == file) {
          sink.clear();
          ok("createNode transform -n changed; file -save");
          EXPECT_TRUE(anyContains(warnings(), "was opened with errors")) << n << sink.transcript();
          writeFile(file, bytes);
        }
      }
      // The host goes on working: commands record undo, and saving elsewhere works.
      ok("createNode transform -n afterwards; undo");
      EXPECT_EQ(ok("objExists afterwards").asInt(), 0) << n;
      ok("file -rename " + quoted("elsewhere.ma") + "; file -save");
      if (HasFailure() || !hit) break;
    }
    EXPECT_TRUE(files::openScene(scene(), file, std::string(), true)) << sink.transcript();
    EXPECT_EQ(ok("objExists holderShape").asInt(), 1);
  }
}

// ---------------------------------------------------------------------------------------
// Files that are no regular files

TEST_F(Reliability, FifosDevicesAndFoldersAreRefusedAtOnceWhereverAFileIsRead) {
  ::mkfifo(path("fifo").c_str(), 0644);
  ::mkdir(path("folder").c_str(), 0755);
  const std::pair<std::string, const char*> specials[] = {
      {path("fifo"), "it is a FIFO, not a regular file"},
      {"/dev/zero", "it is a device, not a regular file"},
      {path("folder"), "it is a folder, not a regular file"},
  };
  const std::pair<const char*, const char*> uses[] = {
      {"open", "file -f -open \"@\""},
      {"import", "file -import \"@\""},
      {"reference", "file -reference \"@\""},
      {"script", "source \"@\""},
  };
  ok("createNode transform -n mine; file -rename " + quoted("mine.ma"));
  for (const auto& [file, reason] : specials)
    for (const auto& [label, mel] : uses) {
      SCOPED_TRACE(std::string(label) + " " + file);
      std::string line = mel;
      line.replace(line.find('@'), 1, file);
      sink.clear();
      EXPECT_FALSE(run(line).status);
      EXPECT_TRUE(anyContains(errors(), file + (std::string(label) == "script" ? " cannot be read: " : ": ") + reason))
          << sink.transcript();
      EXPECT_EQ(ok("objExists mine").asInt(), 1);
      EXPECT_EQ(ok("file -q -sn").asString(), path("mine.ma"));
    }
  // A reference line inside a scene file too.
  writeFile(path("refs.ma"), "//mqhost ASCII scene\nfile -r \"" + path("fifo") + "\";\ncreateNode transform -n \"b\";\n");
  sink.clear();
  EXPECT_FALSE(run("file -f -open " + quoted("refs.ma")).status);
  EXPECT_TRUE(anyContains(errors(), "the reference " + path("fifo") + " cannot be read: it is a FIFO")) << sink.transcript();
  EXPECT_EQ(ok("objExists b").asInt(), 1);
}

TEST_F(Reliability, StartUpFilesThatCannotBeReadEndTheRunWithAnError) {
  ::mkfifo(path("fifo").c_str(), 0644);
  ::mkdir(path("folder").c_str(), 0755);
  const std::string prefs = "-prefs " + path("prefs") + " ";
  const std::pair<std::string, const char*> cases[] = {
      {"/dev/zero", "file: cannot read /dev/zero: it is a device, not a regular file"},
      {"-script /dev/zero", "source: /dev/zero cannot be read: it is a device, not a regular file"},
      {path("fifo"), "it is a FIFO, not a regular file"},
      {"-script " + path("fifo"), "it is a FIFO, not a regular file"},
      {path("folder"), "it is a folder, not a regular file"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    const AppRun r = app(prefs + args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, message)) << r.err;
  }
}

}  // namespace
