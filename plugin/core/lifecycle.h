// Loading and unloading the plug-in: what initializePlugin and uninitializePlugin do.
#pragma once

#include <maya/MObject.h>
#include <maya/MStatus.h>

namespace mq {

// The load sequence. A registration that fails stops it with that status, after taking
// back everything this load had registered and installed, so a later load can succeed.
MStatus initialize(MObject plugin);
// The unload sequence; the first step that fails stops it and its status is returned.
MStatus uninitialize(MObject plugin);

// True when the host runs with a user interface (set at load).
bool isInteractive();

// Brings the main menu's tool, ghosting and time slider items in line with the
// preferences; nothing when this load made no main menu (batch mode, or its creation failed).
void updateMainMenu();

// What runs at unload and when the host quits: the timeline overlay deleted, the panels
// closed (their geometry kept), the preferences saved. Safe to run any number of times.
void shutdownCleanup();

}  // namespace mq
