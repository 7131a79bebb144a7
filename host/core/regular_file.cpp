#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace mqhost {

std::string nonRegularKind(unsigned int mode) {
  if (S_ISREG(mode)) return std::string();
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

namespace {

std::string notRegular(unsigned int mode) {
  const std::string kind = nonRegularKind(mode);
  return kind == "not a regular file" ? "it is not a regular file" : "it is " + kind + ", not a regular file";
}

}  // namespace

ReadFailure readRegularFile(const std::string& path, std::string& out, std::string& error) {
  // Looked at before it is opened: opening some devices already does something.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return errno == ENOENT || errno == ENOTDIR ? ReadFailure::Missing : ReadFailure::Other;
  }
  if (!S_ISREG(st.st_mode)) {
    error = notRegular(st.st_mode);
    return ReadFailure::NotRegular;
  }
  // Non-blocking, so a file swapped for a FIFO after the look cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return ReadFailure::Other;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    return ReadFailure::Other;
  }
  if (!S_ISREG(st.st_mode)) {
    error = notRegular(st.st_mode);
    return ReadFailure::NotRegular;
  }
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  try {
    out.clear();
    out.resize(size);
  } catch (const std::exception&) {
    out = std::string();
    error = "there is not enough memory to read its " + std::to_string(size) + " bytes";
    return ReadFailure::Other;
  }
  // A file that grows while it is read is read as it was when opened.
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, &out[got], size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      out = std::string();
      return ReadFailure::Other;
    }
    if (n == 0) break;  // it shrank
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return ReadFailure::None;
}

}  // namespace mqhost
