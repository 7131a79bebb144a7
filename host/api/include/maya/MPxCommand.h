/*
 * Serves as the base of plug-in commands: a derived class does its work in doIt and answers
 * isUndoable, undoIt and redoIt to take part in undo. Each instance carries its own text, history
 * flag and syntax. The MEL result is handled by static calls instead, with setResult giving a
 * whole result and appendToResult extending it.
 */
#pragma once

#include <maya/MTypes.h>

#include <maya/MArgList.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

namespace mqhost {
struct CommandAccess;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxCommand {
 public:
  enum MResultType { kLong, kDouble, kString, kNoArg };

  MPxCommand();
  virtual ~MPxCommand();

  // The one pure virtual method, so a derived class must define it before it can be instantiated.
  virtual MStatus doIt(const MArgList& args) = 0;
  virtual MStatus undoIt();
  virtual MStatus redoIt();
  virtual bool isUndoable() const;
  virtual bool hasSyntax() const;

  MSyntax syntax() const;
  bool isHistoryOn() const;
  MString commandString() const;
  MStatus setHistoryOn(bool state);
  MStatus setCommandString(const MString& text);

  // The MEL result of the command being run.
  static void clearResult();
  static void setResult(bool result);
  static void setResult(int result);
  static void setResult(double result);
  // Catches string literals, which would otherwise convert to bool in preference to MString.
  static void setResult(const char* result);
  static void setResult(const MString& result);
  static void setResult(const MIntArray& result);
  static void setResult(const MDoubleArray& result);
  static void setResult(const MStringArray& result);
  static void appendToResult(bool result);
  static void appendToResult(int result);
  static void appendToResult(double result);
  static void appendToResult(const char* result);
  static void appendToResult(const MString& result);
  // Int and double arrays have no append overload, so their elements are appended one at a time.
  static void appendToResult(const MStringArray& result);
  static MResultType currentResultType();
  static int currentIntResult(MStatus* ReturnStatus = nullptr);
  static double currentDoubleResult(MStatus* ReturnStatus = nullptr);
  static MString currentStringResult(MStatus* ReturnStatus = nullptr);

  static void displayInfo(const MString& text, bool showLineNumber = false);
  static void displayWarning(const MString& text, bool showLineNumber = false);
  static void displayError(const MString& text, bool showLineNumber = false);

 private:
  friend struct mqhost::CommandAccess;
  MString commandString_;
  bool historyOn_ = true;
  MSyntax syntax_;
};

OPENMAYA_NAMESPACE_CLOSE
