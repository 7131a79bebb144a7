#pragma once

#include <maya/MTypes.h>

#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Scene file operations and what the host is doing with files right now.
class MFileIO {
 public:
  enum ReferenceMode { kLoadDefault = 0, kLoadAllReferences, kLoadNoReferences };

  static MString currentFile();  // the scene's file name; "" while untitled
  static MStatus setCurrentFile(const MString& fileName);
  static MString fileType();     // "mayaAscii" or "mayaBinary"
  static MStatus getFileTypes(MStringArray& types);

  static MStatus newFile(bool force = false);
  static MStatus open(const MString& fileName, const char* type = nullptr, bool force = false,
                      ReferenceMode refMode = kLoadDefault, bool ignoreVersion = false);
  static MStatus save(bool force = false);
  static MStatus saveAs(const MString& fileName, const char* type = nullptr, bool force = false);
  static MStatus importFile(const MString& fileName, const char* type = nullptr, bool preserveReferences = false,
                            const char* nameSpace = nullptr, bool ignoreVersion = false);
  static MStatus reference(const MString& fileName, bool deferReference = false, bool lockReference = false,
                           const MString& nameSpace = MString());

  // True while the host reads or writes a scene file (and, for the first four, why).
  static bool isOpeningFile();
  static bool isImportingFile();
  static bool isReferencingFile();
  static bool isNewingFile();
  static bool isReadingFile();
  static bool isWritingFile();
};

OPENMAYA_NAMESPACE_CLOSE
