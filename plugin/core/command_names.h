// The names the plug-in registers with the host; scripts and saved scenes use them.
#pragma once

namespace mq {

constexpr const char* kNodeCommand = "kwMarquillNode";
constexpr const char* kLayerCommand = "kwMarquillLayer";
constexpr const char* kFrameCommand = "kwMarquillFrame";
constexpr const char* kStrokeCommand = "kwMarquillStroke";
constexpr const char* kUtilCommand = "kwMarquillUtil";
constexpr const char* kExportCommand = "kwMarquillExport";

// Context commands.
constexpr const char* kDrawContext = "kwMqDrawCtx";
constexpr const char* kTransformContext = "kwMqTransformCtx";

}  // namespace mq
