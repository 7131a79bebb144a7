// Scene files: the text form (a MEL script the host runs to rebuild the scene) and the
// binary form (chunks of our own), the operations `file` and MFileIO offer, and the
// reading state the scene commands consult while a file is read.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "scene/scene.h"

namespace mqhost::scene::files {

enum class Form { None, Ascii, Binary };

// Which form the bytes are; None for anything that is not a scene file.
Form detect(const std::string& bytes);
const char* formName(Form f);  // "mayaAscii", "mayaBinary", ""
Form formFromName(const std::string& name);

// The whole file of the scene as it is now. False (with *error) when a value could not
// be written; the rest is written regardless.
bool writeAscii(Scene& s, std::string& out, std::string* error);
bool writeBinary(Scene& s, std::string& out, std::string* error);

// What one node saves after its createNode line (text: its setAttr lines; binary: its
// ATTR and FLAG chunks), as the whole-file writers write it. False (with *error) when a
// value could not be written; the rest is written regardless.
bool writeNodeValues(Scene& s, Node& n, Form form, std::string& out, std::string* error);
// What a plug-in data value saves in that form (its writeASCII or writeBinary); false if
// its plug-in could not write it.
bool writeDataValue(Scene& s, DataObject& d, Form form, std::string& out);
// The plug-in data types of the values a node saves.
std::vector<std::string> pluginDataTypesOf(Node& n);

// Reads a file's content into the scene (the caller sets the file state). Every problem
// is reported as it is met and counted in ctx; reading goes on where it can.
void readAscii(Scene& s, const std::string& text, FileReadContext& ctx);
void readBinary(Scene& s, const std::string& bytes, FileReadContext& ctx);

// The operations. Each reports what went wrong (naming the file) and returns false.
bool newScene(Scene& s, bool force);
bool openScene(Scene& s, const std::string& path, const std::string& type, bool force);
// As openScene with -force, for bytes already in memory (tools and fuzzers): the scene is
// named path, which need not exist. False when the bytes are no scene file or were read
// with errors.
bool openSceneBytes(Scene& s, const std::string& path, const std::string& bytes);
// Adds a file's nodes to the scene; a reference marks them and is saved as a reference.
bool importScene(Scene& s, const std::string& path, const std::string& type, bool asReference);
// Saves to the scene's name, in the form asked for (or chosen by the name's extension).
bool saveScene(Scene& s, const std::string& type, bool force);
void renameScene(Scene& s, const std::string& path);
// The form a save writes: the explicit type, else the name's extension, else the form
// the scene was read in, else text.
std::string saveType(Scene& s, const std::string& explicitType);

// Writes bytes to path through a temporary file renamed over it, so a failed save never
// damages the previous file. False with *error; *replaced then tells that the new file did
// take the old one's place, but its folder could not be synced, so it may not last a crash.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error,
                         bool* replaced = nullptr);

// The system calls that write, sync and close a save's file. Tests put failing ones in
// their place to reach what a full disk or a failing device makes the kernel answer;
// nothing else changes them.
struct SaveCalls {
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
};
SaveCalls& saveCalls();
const SaveCalls& systemSaveCalls();

}  // namespace mqhost::scene::files
