// The entry points the host looks up in the plug-in library. This file also carries
// the library's MApiVersion marker (from MFnPlugin.h).
#include <maya/MFnPlugin.h>

#include "core/lifecycle.h"

// The host looks the entry points up by their unmangled names and calls them from C++,
// so an MStatus result across the C linkage is the host's own convention, not a fault.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) { return mq::initialize(obj); }

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) { return mq::uninitialize(obj); }

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
