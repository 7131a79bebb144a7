// Files the host is given by name (scenes, references, imports, scripts) are read only
// when they are regular files, or links to them: a FIFO would block the host forever, a
// device (/dev/zero) never ends, a folder has no content. What is read is bounded by the
// size the file has when it is opened.
#pragma once

#include <string>

namespace mqhost {

enum class ReadFailure { None, Missing, NotRegular, Other };

// Reads the whole file into out. On failure *error says why in a few words ("No such file
// or directory", "it is a FIFO, not a regular file", "there is not enough memory to read
// its 123 bytes") and the result tells the kind of failure.
ReadFailure readRegularFile(const std::string& path, std::string& out, std::string& error);

// What kind of file mode is when it is not a regular file ("a folder", "a FIFO", ...);
// empty for a regular file.
std::string nonRegularKind(unsigned int mode);

}  // namespace mqhost
