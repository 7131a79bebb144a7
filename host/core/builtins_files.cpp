// The file and environment procedures of MEL: getenv, putenv, filetest, fopen, fclose,
// fprint, fgetline, fgetword, fread, fwrite, feof, fflush, frewind, sysFile.
//
// They take their arguments as given (a text starting with '-' is data, not a flag, for
// fprint and the rest). Files are opened only when they are regular files: a FIFO would
// block the host, a device never ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "core/builtins.h"
#include "core/regular_file.h"

namespace mqhost {

using mel::Value;

class MelFiles {
 public:
  MelFiles() = default;
  MelFiles(const MelFiles&) = delete;
  MelFiles& operator=(const MelFiles&) = delete;
  ~MelFiles() {
    for (auto& kv : files_) std::fclose(kv.second);
  }
  int add(std::FILE* f) {
    files_[next_] = f;
    return next_++;
  }
  std::FILE* find(int id) const {
    auto it = files_.find(id);
    return it == files_.end() ? nullptr : it->second;
  }
  bool close(int id) {
    auto it = files_.find(id);
    if (it == files_.end()) return false;
    std::fclose(it->second);
    files_.erase(it);
    return true;
  }

 private:
  std::map<int, std::FILE*> files_;
  int next_ = 1;
};

MelFiles& Session::melFiles() {
  if (!melFiles_) melFiles_ = std::make_shared<MelFiles>();
  return *melFiles_;
}

namespace {

namespace fs = std::filesystem;

void addRaw(Session& s, const char* name, BuiltinFn fn) {
  CommandEntry e;
  e.name = name;
  e.builtin = std::move(fn);
  e.parsesOwnArguments = true;
  s.commands().add(std::move(e));
}

void arity(const BuiltinCall& c, std::size_t lo, std::size_t hi) {
  if (c.args.size() < lo || c.args.size() > hi) c.fail("Wrong number of arguments on call to " + c.name + ".");
}

std::string text(const BuiltinCall& c, std::size_t i) {
  if (c.args[i].isArray())
    c.fail("Argument " + std::to_string(i + 1) + " of " + c.name + " must not be an array.");
  return c.args[i].asString();
}

std::FILE* fileArg(BuiltinCall& c) {
  const int id = c.args[0].asInt();
  std::FILE* f = c.session.melFiles().find(id);
  if (!f) c.fail(c.name + ": no file is open with the id " + std::to_string(id) + ".");
  return f;
}

// The open(2) flags and stdio mode of an fopen mode ("r", "w", "a", with "+" for both).
bool modeFlags(const std::string& mode, int& flags) {
  std::string m = mode;
  m.erase(std::remove(m.begin(), m.end(), 'b'), m.end());  // binary is the same here
  if (m == "r") flags = O_RDONLY;
  else if (m == "r+") flags = O_RDWR;
  else if (m == "w") flags = O_WRONLY | O_CREAT | O_TRUNC;
  else if (m == "w+") flags = O_RDWR | O_CREAT | O_TRUNC;
  else if (m == "a") flags = O_WRONLY | O_CREAT | O_APPEND;
  else if (m == "a+") flags = O_RDWR | O_CREAT | O_APPEND;
  else return false;
  return true;
}

// Opens path as fopen would, refusing what is not a regular file; null with *why on failure.
std::FILE* openRegular(const std::string& path, const std::string& mode, std::string& why) {
  int flags = 0;
  if (!modeFlags(mode, flags)) {
    why = "\"" + mode + "\" is not a mode (r, w, a, r+, w+ or a+)";
    return nullptr;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    why = "it is " + nonRegularKind(st.st_mode) + ", not a regular file";
    return nullptr;
  }
  // Non-blocking, so a FIFO put there after the look cannot hang the open.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "it is not a regular file";
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string stdioMode = mode;
  stdioMode.erase(std::remove(stdioMode.begin(), stdioMode.end(), 'b'), stdioMode.end());
  std::FILE* f = ::fdopen(fd, stdioMode.c_str());
  if (!f) {
    why = std::strerror(errno);
    ::close(fd);
  }
  return f;
}

// fwrite's and fread's binary forms: ints as 4 bytes, floats as 8 (IEEE doubles, the
// precision MEL floats have), vectors as three floats, all little-endian whatever the
// machine, so a file reads back the same everywhere; strings as their bytes and a NUL.
void putLittle(std::string& out, std::uint64_t bits, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}
void putFloat(std::string& out, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  putLittle(out, bits, 8);
}
// Reads `bytes` bytes as a little-endian number; false (and nothing usable) at the end.
bool getLittle(std::FILE* f, int bytes, std::uint64_t& bits) {
  unsigned char b[8];
  if (std::fread(b, 1, static_cast<std::size_t>(bytes), f) != static_cast<std::size_t>(bytes)) return false;
  bits = 0;
  for (int i = bytes - 1; i >= 0; --i) bits = (bits << 8) | b[i];
  return true;
}
double getFloat(std::FILE* f) {
  std::uint64_t bits = 0;
  if (!getLittle(f, 8, bits)) return 0.0;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// The longest string fread answers; the rest stays for the next read.
constexpr std::size_t kFreadStringLimit = 1024;

bool isRegular(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool existsAsNonRegular(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// filetest's one test (its flag without '-') on path.
int fileTest(char test, const std::string& path) {
  struct stat st, lst;
  const bool there = ::stat(path.c_str(), &st) == 0;
  const bool link = ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
  switch (test) {
    case 'L':
    case 'h':
    case 'l': return link ? 1 : 0;
    case 'e': return there ? 1 : 0;
    case 'f': return there && S_ISREG(st.st_mode) ? 1 : 0;
    case 'd': return there && S_ISDIR(st.st_mode) ? 1 : 0;
    case 'b': return there && S_ISBLK(st.st_mode) ? 1 : 0;
    case 'c': return there && S_ISCHR(st.st_mode) ? 1 : 0;
    case 'p': return there && S_ISFIFO(st.st_mode) ? 1 : 0;
    case 'z': return there && S_ISSOCK(st.st_mode) ? 1 : 0;
    case 'u': return there && (st.st_mode & S_ISUID) ? 1 : 0;
    case 'g': return there && (st.st_mode & S_ISGID) ? 1 : 0;
    case 'k': return there && (st.st_mode & S_ISVTX) ? 1 : 0;
    case 's': return there && st.st_size > 0 ? 1 : 0;
    case 'r': return there && ::access(path.c_str(), R_OK) == 0 ? 1 : 0;
    case 'w': return there && ::access(path.c_str(), W_OK) == 0 ? 1 : 0;
    case 'x': return there && ::access(path.c_str(), X_OK) == 0 ? 1 : 0;
    default: return -1;
  }
}

}  // namespace

void registerFileSystemBuiltins(Session& s) {
  addRaw(s, "getenv", [](BuiltinCall& c) -> Value {
    arity(c, 1, 1);
    const char* v = std::getenv(text(c, 0).c_str());
    return Value(std::string(v ? v : ""));
  });
  addRaw(s, "putenv", [](BuiltinCall& c) -> Value {
    arity(c, 2, 2);
    const std::string name = text(c, 0);
    if (name.empty() || name.find('=') != std::string::npos)
      c.fail("putenv: \"" + name + "\" cannot name an environment variable.");
    ::setenv(name.c_str(), text(c, 1).c_str(), 1);
    return Value();
  });
  addRaw(s, "filetest", [](BuiltinCall& c) -> Value {
    // filetest -FLAG [more flags] PATH: the first flag's test; the others are ignored.
    if (c.args.size() < 2) c.fail("filetest: give a test flag and a file.");
    const std::string flag = text(c, 0);
    const std::string path = text(c, c.args.size() - 1);
    const int r = flag.size() == 2 && flag[0] == '-' ? fileTest(flag[1], path) : -1;
    if (r < 0) {
      c.session.messages().error(c.interp.location().prefix() + "filetest: " + flag + " is not a test.");
      return Value(-1);
    }
    return Value(r);
  });
  addRaw(s, "fopen", [](BuiltinCall& c) -> Value {
    arity(c, 1, 2);
    const std::string path = text(c, 0);
    const std::string mode = c.args.size() == 2 ? text(c, 1) : std::string("w");
    std::string why;
    std::FILE* f = openRegular(path, mode, why);
    if (!f) {
      c.interp.warn("fopen: cannot open " + path + ": " + why);
      return Value(0);
    }
    return Value(c.session.melFiles().add(f));
  });
  addRaw(s, "fclose", [](BuiltinCall& c) -> Value {
    arity(c, 1, 1);
    const int id = c.args[0].asInt();
    if (!c.session.melFiles().close(id)) c.fail("fclose: no file is open with the id " + std::to_string(id) + ".");
    return Value();
  });
  addRaw(s, "fprint", [](BuiltinCall& c) -> Value {
    arity(c, 2, 2);
    std::FILE* f = fileArg(c);
    const std::string t = text(c, 1);
    if (std::fwrite(t.data(), 1, t.size(), f) != t.size()) c.fail("fprint: the write failed: " + std::string(std::strerror(errno)));
    return Value();
  });
  addRaw(s, "fgetline", [](BuiltinCall& c) -> Value {
    arity(c, 1, 1);
    std::FILE* f = fileArg(c);
    std::string line;
    for (int ch; (ch = std::fgetc(f)) != EOF;) {
      line += static_cast<char>(ch);
      if (ch == '\n') break;
    }
    return Value(std::move(line));
  });
  addRaw(s, "fgetword", [](BuiltinCall& c) -> Value {
    arity(c, 1, 2);
    std::FILE* f = fileArg(c);
    const std::string seps = c.args.size() == 2 ? text(c, 1) : std::string(" \t\n\r");
    std::string word;
    int ch;
    while ((ch = std::fgetc(f)) != EOF && seps.find(static_cast<char>(ch)) != std::string::npos) {
    }
    for (; ch != EOF && seps.find(static_cast<char>(ch)) == std::string::npos; ch = std::fgetc(f))
      word += static_cast<char>(ch);
    return Value(std::move(word));
  });
  addRaw(s, "fwrite", [](BuiltinCall& c) -> Value {
    arity(c, 2, 2);
    std::FILE* f = fileArg(c);
    const Value& v = c.args[1];
    std::string bytes;
    switch (v.type()) {
      case mel::Type::Int: putLittle(bytes, static_cast<std::uint32_t>(v.asInt()), 4); break;
      case mel::Type::Float: putFloat(bytes, v.asFloat()); break;
      case mel::Type::Vector:
        for (double d : v.vec()) putFloat(bytes, d);
        break;
      case mel::Type::String:
        bytes = v.text();
        bytes += '\0';
        break;
      default: c.fail("fwrite: cannot write data of type " + std::string(mel::typeName(v.type())) + " (an int, float, string or vector).");
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) c.fail("fwrite: the write failed: " + std::string(std::strerror(errno)));
    return Value();
  });
  addRaw(s, "fread", [](BuiltinCall& c) -> Value {
    // fread ID DUMMY: the next value of the dummy's type (0, 0.0, <<0, 0, 0>> or "" at the end).
    arity(c, 2, 2);
    std::FILE* f = fileArg(c);
    const Value& dummy = c.args[1];
    switch (dummy.type()) {
      case mel::Type::Int: {
        std::uint64_t bits = 0;
        if (!getLittle(f, 4, bits)) return Value(0);
        return Value(static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits))));
      }
      case mel::Type::Float: return Value(getFloat(f));
      case mel::Type::Vector: {
        mel::Vec3 v{};
        for (double& d : v) d = getFloat(f);
        return Value(v);
      }
      case mel::Type::String: {
        std::string text;
        for (int ch; text.size() < kFreadStringLimit && (ch = std::fgetc(f)) != EOF && ch != '\0';) text += static_cast<char>(ch);
        return Value(std::move(text));
      }
      default: c.fail("fread: cannot read data of type " + std::string(mel::typeName(dummy.type())) + " (give an int, float, string or vector).");
    }
  });
  addRaw(s, "feof", [](BuiltinCall& c) -> Value {
    arity(c, 1, 1);
    std::FILE* f = fileArg(c);
    // At the end once nothing is left to read, not only after a read failed there.
    const int ch = std::fgetc(f);
    if (ch == EOF) return Value(1);
    std::ungetc(ch, f);
    return Value(0);
  });
  addRaw(s, "fflush", [](BuiltinCall& c) -> Value {
    arity(c, 1, 1);
    std::fflush(fileArg(c));
    return Value();
  });
  addRaw(s, "frewind", [](BuiltinCall& c) -> Value {
    arity(c, 1, 1);
    std::rewind(fileArg(c));
    return Value();
  });
  addRaw(s, "sysFile", [](BuiltinCall& c) -> Value {
    // sysFile -delete F, -rename NEW OLD, -copy TO FROM, -makeDir D, -removeEmptyDir D:
    // 1 when it was done, 0 otherwise.
    if (c.args.size() < 2) c.fail("sysFile: give an operation and a file.");
    const std::string op = text(c, 0);
    std::error_code ec;
    auto need = [&](std::size_t n) {
      if (c.args.size() != n + 1) c.fail("sysFile: " + op + " takes " + std::to_string(n) + (n == 1 ? " file." : " files."));
    };
    if (op == "-delete" || op == "-del") {
      need(1);
      const std::string p = text(c, 1);
      if (fs::is_directory(fs::symlink_status(p, ec))) return Value(0);
      return Value(fs::remove(p, ec) ? 1 : 0);
    }
    if (op == "-rename" || op == "-ren") {
      need(2);
      fs::rename(text(c, 2), text(c, 1), ec);
      return Value(ec ? 0 : 1);
    }
    if (op == "-copy" || op == "-cp") {
      need(2);
      const std::string to = text(c, 1), from = text(c, 2);
      // Only regular files are copied, and only over one: a FIFO at either end would hang.
      if (!isRegular(from) || existsAsNonRegular(to)) return Value(0);
      fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
      return Value(ec ? 0 : 1);
    }
    if (op == "-makeDir" || op == "-md") {
      need(1);
      const std::string d = text(c, 1);
      fs::create_directories(d, ec);
      return Value(!ec && fs::is_directory(d, ec) ? 1 : 0);
    }
    if (op == "-removeEmptyDir" || op == "-red") {
      need(1);
      const std::string d = text(c, 1);
      if (!fs::is_directory(fs::symlink_status(d, ec)) || !fs::is_empty(d, ec)) return Value(0);
      return Value(fs::remove(d, ec) ? 1 : 0);
    }
    c.fail("sysFile: " + op + " is not an operation (-delete, -rename, -copy, -makeDir, -removeEmptyDir).");
  });
}

}  // namespace mqhost
