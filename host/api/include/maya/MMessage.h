/*
 * Declares callback removal, by single id or by array, and the basic callback signature, which
 * receives one untyped client pointer.
 */
#pragma once

#include <maya/MCallbackIdArray.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MMessage {
 public:
  typedef void (*MBasicFunction)(void* clientData);

  static MStatus removeCallback(MCallbackId id);
  static MStatus removeCallbacks(MCallbackIdArray& ids);
  static MCallbackId currentCallbackId(MStatus* ReturnStatus = nullptr);
};

OPENMAYA_NAMESPACE_CLOSE
