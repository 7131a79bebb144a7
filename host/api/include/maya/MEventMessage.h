/*
 * Ties a function and its clientData to a host event chosen by name, and returns an id for that
 * callback; getEventNames fills an array with event names.
 */
#pragma once

#include <maya/MTypes.h>

#include <maya/MMessage.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Callbacks on the host's named events ("timeChanged", "SelectionChanged", ...).
class MEventMessage : public MMessage {
 public:
  static MCallbackId addEventCallback(const MString& eventName, MMessage::MBasicFunction func,
                                      void* clientData = nullptr, MStatus* ReturnStatus = nullptr);
  static void getEventNames(MStringArray& names);
};

OPENMAYA_NAMESPACE_CLOSE
