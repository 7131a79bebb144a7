/*
 * Gives plug-ins static entry points into the host session: messages, MEL commands, option
 * variables, the active selection and the undo state. No instance is needed, and results come back
 * by reference, by return value or through an optional status pointer. In executeCommand the type
 * of the second argument decides which form of result the caller receives.
 */
#pragma once

#include <maya/MTypes.h>

#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MCommandResult;
class MObject;
class MSelectionList;

class MGlobal {
 public:
  enum MMayaState { kInteractive = 0, kBatch = 1, kLibraryApp = 2, kBaseUIMode = 3 };
  // Values count up from 0, so kAddToHeadOfList is 4. The default differs by method:
  // setActiveSelectionList replaces the selection, while selectByName and select add to it.
  enum ListAdjustment { kReplaceList = 0, kXORWithList, kAddToList, kRemoveFromList, kAddToHeadOfList };

  static MMayaState mayaState(MStatus* ReturnStatus = nullptr);

  static void displayInfo(const MString& text);
  static void displayWarning(const MString& text);
  static void displayError(const MString& text);

  // Discards the command's result. A bool or the literal 1 as second argument lands here as
  // displayEnabled, but an int variable binds to the int& overload and is taken as the place for a
  // result.
  static MStatus executeCommand(const MString& command, bool displayEnabled = false, bool undoEnabled = false);
  static MStatus executeCommand(const MString& command, MCommandResult& result, bool displayEnabled = false,
                                bool undoEnabled = false);
  static MStatus executeCommand(const MString& command, int& result, bool displayEnabled = false,
                                bool undoEnabled = false);
  static MStatus executeCommand(const MString& command, MIntArray& result, bool displayEnabled = false,
                                bool undoEnabled = false);
  static MStatus executeCommand(const MString& command, double& result, bool displayEnabled = false,
                                bool undoEnabled = false);
  static MStatus executeCommand(const MString& command, MDoubleArray& result, bool displayEnabled = false,
                                bool undoEnabled = false);
  static MStatus executeCommand(const MString& command, MString& result, bool displayEnabled = false,
                                bool undoEnabled = false);
  static MStatus executeCommand(const MString& command, MStringArray& result, bool displayEnabled = false,
                                bool undoEnabled = false);
  static MString executeCommandStringResult(const MString& command, bool displayEnabled = false,
                                            bool undoEnabled = false, MStatus* ReturnStatus = nullptr);
  // The command runs later, when the host is idle, so there is no result argument and the returned
  // status cannot tell how the command itself went.
  static MStatus executeCommandOnIdle(const MString& command, bool displayEnabled = false);

  static int optionVarIntValue(const MString& name, bool* exists = nullptr);
  static double optionVarDoubleValue(const MString& name, bool* exists = nullptr);
  static MString optionVarStringValue(const MString& name, bool* exists = nullptr);
  static bool optionVarExists(const MString& name);
  // The argument's type picks the stored type: a bool promotes to int and a float to double.
  static bool setOptionVarValue(const MString& name, int value);
  static bool setOptionVarValue(const MString& name, double value);
  static bool setOptionVarValue(const MString& name, const MString& value);
  static void removeOptionVar(const MString& name);

  // The active selection. Changing it fires "SelectionChanged"; none of these is undoable.
  static MStatus getActiveSelectionList(MSelectionList& dest, bool orderedSelectionIfAvailable = false);
  static MStatus setActiveSelectionList(const MSelectionList& src, ListAdjustment listAdjustment = kReplaceList);
  static MStatus clearSelectionList();
  static MStatus selectByName(const MString& name, ListAdjustment listAdjustment = kAddToList);
  static MStatus select(const MObject& object, ListAdjustment listAdjustment = kAddToList);
  static MStatus getSelectionListByName(const MString& name, MSelectionList& list);

  static bool isUndoing();
  static bool isRedoing();
};

OPENMAYA_NAMESPACE_CLOSE
