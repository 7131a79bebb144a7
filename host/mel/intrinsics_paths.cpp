// The host's path and folder procedures (basename, dirname, fileExtension, getFileList),
// and the shell procedures this host refuses (system, popen, pclose).
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "mel/intrinsics_args.h"
#include "mel/mel_regex.h"

namespace mqhost::mel {

namespace {

void stripTrailingSlashes(std::string& p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
}

// The last component of a path: what follows its last '/', trailing '/'s aside.
std::string lastComponent(std::string p) {
  stripTrailingSlashes(p);
  if (p == "/") return std::string();
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

struct Interpreter::Impl::PathBuiltins : Args {
  // basename(path, suffix): the path without its folders (trailing '/'s stripped first),
  // then without the suffix when it ends with it and is not all of it.
  static Value basename(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    std::string name = lastComponent(str(in, c, 0));
    const std::string suffix = str(in, c, 1);
    if (!suffix.empty() && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      name.erase(name.size() - suffix.size());
    return Value(std::move(name));
  }

  // dirname(path): the path without its last component and the '/' before it; "/" for a
  // file at the root, "" for a name with no folder.
  static Value dirname(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    std::string p = str(in, c, 0);
    stripTrailingSlashes(p);
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) return Value(std::string());
    if (slash == 0) return Value(std::string("/"));
    p.erase(slash);
    stripTrailingSlashes(p);
    return Value(std::move(p));
  }

  // fileExtension(file): what follows the last '.' of the file's name (its last path
  // component), "" when the name has no '.'.
  static Value fileExtension(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    const std::string name = lastComponent(str(in, c, 0));
    const std::size_t dot = name.rfind('.');
    return Value(dot == std::string::npos ? std::string() : name.substr(dot + 1));
  }

  // getFileList [-folder DIR] [-filespec PATTERN]: the names (no folder) of the entries of
  // DIR (the current folder when none is given) that the shell pattern matches (all when
  // none is given), sorted by their bytes. A pattern with a '/' names its own folder,
  // below DIR when both are given. A folder that is not there, or is no folder, gives an
  // empty array. Nothing is opened but the folder itself.
  static Value getFileList(Impl& in, const CallExpr& c) {
    std::string folder, filespec;
    for (std::size_t i = 0; i < c.args.size(); ++i) {
      const std::string a = str(in, c, i);
      const bool isFolder = a == "-folder" || a == "-fld";
      const bool isFilespec = a == "-filespec" || a == "-fs";
      if (!isFolder && !isFilespec) {
        if (a.size() > 1 && a[0] == '-') in.raise("Invalid flag: " + a);
        in.raise("Too many objects or values.");
      }
      if (i + 1 >= c.args.size()) in.raise("Missing argument for flag " + a + ": expected string");
      (isFolder ? folder : filespec) = str(in, c, ++i);
    }
    std::string pattern = filespec.empty() ? std::string("*") : filespec;
    const std::size_t slash = pattern.rfind('/');
    if (slash != std::string::npos) {
      const std::string filespecFolder = pattern.substr(0, slash + 1);
      folder = folder.empty() || filespecFolder[0] == '/' ? filespecFolder : folder + "/" + filespecFolder;
      pattern.erase(0, slash + 1);
      if (pattern.empty()) pattern = "*";  // "-filespec dir/": all of dir
    }
    if (folder.empty()) folder = ".";
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return Value(std::move(names));
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (globMatch(name, pattern)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return Value(std::move(names));
  }

  // A scene file's script nodes and any line of text reach MEL here, so nothing a script
  // says is ever handed to a shell: these say so instead of running anything.
  static Value noShell(Impl& in, const CallExpr& c) {
    in.raise(c.name + ": this host runs no shell commands.");
  }
};

void Interpreter::Impl::addPathIntrinsics(IntrinsicTable& t) {
  using B = PathBuiltins;
  t["basename"] = &B::basename;
  t["dirname"] = &B::dirname;
  t["fileExtension"] = &B::fileExtension;
  t["getFileList"] = &B::getFileList;
  t["system"] = &B::noShell;
  t["popen"] = &B::noShell;
  t["pclose"] = &B::noShell;
}

}  // namespace mqhost::mel
