#include "core/lifecycle.h"

#include <string>
#include <utility>
#include <vector>

#include <QFile>
#include <QString>

#include <maya/MCallbackIdArray.h>
#include <maya/MDrawRegistry.h>
#include <maya/MEventMessage.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MMessage.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <maya/MQtUtil.h>
#include <maya/MTypeId.h>

#include "commands/commands.h"
#include "commands/util_command.h"
#include "core/command_names.h"
#include "core/host_interface.h"
#include "core/product.h"
#include "core/ui_links.h"
#include "data/base_node_layer_data.h"
#include "panels/panel_manager.h"
#include "prefs/preferences.h"
#include "viewport/base_node.h"
#include "viewport/base_node_draw_override.h"
#include "viewport/draw_context.h"
#include "viewport/transform_context.h"

namespace mq {

namespace {

const char* const kRequiredApi = "Any";

// The menu script and the procedures it defines.
const char* const kMenuScript = ":/scripts/Marquill.mel";
const char* const kCreateMainMenu = "kwMqCreateMainMenu";
const char* const kDeleteMainMenu = "kwMqDeleteMainMenu";
const char* const kUpdateMainMenu = "kwMqUpdateMainMenu";

// One set per load. The library may stay mapped between loads (anything else linking
// the plug-in's code keeps it), so every load starts from a fresh one.
struct PluginState {
  bool interactive = false;
  // Found at load: when the host quits it may no longer answer the MEL that finds it.
  QString preferencesPath;
  bool menuBuilt = false;  // the menu script ran and the main menu was asked for
  bool menuCreated = false;  // ... and made
  MCallbackIdArray callbacks;
  int playbackJob = -1;
  // What this load registered, in order: a failed load takes back exactly these, and an
  // unload that stopped half-way can be repeated.
  std::vector<std::string> commands;
  std::vector<std::string> contextCommands;
  bool dataRegistered = false;
  bool nodeRegistered = false;
  bool drawOverrideRegistered = false;
};
PluginState g_state;

void showError(const MString& text) { MGlobal::displayError(text); }

// ---- Event callbacks ----------------------------------------------------------------------

// Without a user interface there is no layer manager panel to keep in step.
void syncLayerManagerPanel() {
  if (!g_state.interactive) return;
  BaseNode* master = findMasterNode();
  std::shared_ptr<LayerManager> manager = master ? master->layerManager() : nullptr;
  if (manager)
    fillLayerManagerPanel(*manager);
  else
    clearLayerManagerPanel();
}

void onSelectionChanged(void*) {
  refreshTimelineDisplay();
  if (g_state.interactive && !findMasterNode()) clearLayerManagerPanel();
}

void onTimeChanged(void*) { pushTimeToAllNodes(); }

void onTimeUnitChanged(void*) { refreshTimelineDisplay(); }

void onSceneOpened(void*) {
  pushTimeToAllNodes();
  refreshTimelineDisplay();
  syncLayerManagerPanel();
}

void onQuit(void*) { shutdownCleanup(); }

void onUndoOrRedo(void*) {
  refreshTimelineDisplay();
  syncLayerManagerPanel();
}

struct EventHook {
  const char* event;
  MMessage::MBasicFunction callback;
};
const EventHook kEventHooks[] = {
    {"SelectionChanged", onSelectionChanged}, {"timeChanged", onTimeChanged}, {"timeUnitChanged", onTimeUnitChanged},
    {"SceneOpened", onSceneOpened},           {"quitApplication", onQuit},    {"Undo", onUndoOrRedo},
    {"Redo", onUndoOrRedo},
};

// ---- Menu ---------------------------------------------------------------------------------

bool sourceMenuScript() {
  QFile file(QString::fromLatin1(kMenuScript));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QString text = QString::fromLatin1(file.readAll());
  // The title comes from the preferences file and goes between the quotes of a MEL
  // string; escaped, no title can end the string and run MEL of its own.
  const QString quotedTitle = melQuoted(prefs().mainMenuName);
  const std::pair<const char*, QString> placeholders[] = {
      {"{MAIN_MENU_NAME}", quotedTitle.mid(1, quotedTitle.size() - 2)},
      {"{NODE_CMD}", QString::fromLatin1(kNodeCommand)},
      {"{LAYER_CMD}", QString::fromLatin1(kLayerCommand)},
      {"{FRAME_CMD}", QString::fromLatin1(kFrameCommand)},
      {"{UTIL_CMD}", QString::fromLatin1(kUtilCommand)},
      {"{EXPORT_CMD}", QString::fromLatin1(kExportCommand)},
      {"{FUNC_CREATE_MAIN_MENU}", QString::fromLatin1(kCreateMainMenu)},
      {"{FUNC_DELETE_MAIN_MENU}", QString::fromLatin1(kDeleteMainMenu)},
      {"{FUNC_UPDATE_MAIN_MENU}", QString::fromLatin1(kUpdateMainMenu)},
      {"{FUNC_CREATE_FLOATING_VIEWPORT}", QStringLiteral("kwMqCreateFloatingViewport")},
      {"{FUNC_VIEWPORT_LOOK_THROUGH}", QStringLiteral("kwMqViewportLookThrough")},
      {"{FUNC_VIEWPORT_CREATE_CAMERA}", QStringLiteral("kwMqViewportCreateCamera")},
      {"{FUNC_DELETE_ACTIVE_LAYER}", QStringLiteral("kwMqDeleteActiveLayer")},
      {"{FUNC_DELETE_ACTIVE_CAMERA_LAYERS}", QStringLiteral("kwMqDeleteActiveCameraLayers")},
      {"{FUNC_DELETE_ALL_NODES}", QStringLiteral("kwMqDeleteAllNodes")},
      {"{FUNC_EXPORT_DRAWINGS}", QStringLiteral("kwMqExportDrawings")},
      {"{NODE_TYPE_NAME}", QString::fromLatin1(BaseNode::kTypeName)},
  };
  for (const auto& p : placeholders) text.replace(QLatin1String(p.first), p.second, Qt::CaseSensitive);
  return runCommand(text, false, false);
}

bool sendMenuUpdate() {
  const Preferences& p = prefs();
  return runCommand(QStringLiteral("%1(%2, %3, %4, %5)")
                        .arg(QLatin1String(kUpdateMainMenu))
                        .arg(p.activeTool)
                        .arg(p.ghostPrev ? 1 : 0)
                        .arg(p.ghostNext ? 1 : 0)
                        .arg(p.timelineFrameDisplay));
}

// Sources the menu script and, with a user interface, builds the main menu from it.
void buildMenu() {
  if (!sourceMenuScript()) {
    showError("Failed to source scripts");
    return;
  }
  if (!g_state.interactive) return;
  g_state.menuBuilt = true;
  const Preferences& p = prefs();
  g_state.menuCreated =
      runCommand(QStringLiteral("%1(%2)").arg(QLatin1String(kCreateMainMenu)).arg(p.showMainMenuInAnimationSet ? 1 : 0));
  if (!g_state.menuCreated) showError("Failed to create main menu");
  if (!sendMenuUpdate()) showError("Failed to update main menu");
}

// True when there was no menu or it was deleted.
bool deleteMenu() {
  if (!g_state.menuBuilt) return true;
  g_state.menuBuilt = false;
  g_state.menuCreated = false;
  return runCommand(QString::fromLatin1(kDeleteMainMenu));
}

// ---- Registration -------------------------------------------------------------------------

struct ContextCommandInfo {
  const char* name;
  MCreatorFunction creator;
};
// Registered in this order, and deregistered in the same order.
const ContextCommandInfo kContextCommands[] = {
    {DrawContextCommand::kName, DrawContextCommand::creator},
    {TransformContextCommand::kName, TransformContextCommand::creator},
};

MStatus registerAll(MFnPlugin& fn) {
  MStatus st;
  for (const CommandInfo& c : pluginCommands()) {
    st = fn.registerCommand(c.name, c.creator, c.syntax);
    if (!st) {
      showError(MString("Failed to register '") + c.name + "' command: " + st.errorString());
      return st;
    }
    g_state.commands.push_back(c.name);
  }
  for (const ContextCommandInfo& c : kContextCommands) {
    st = fn.registerContextCommand(c.name, c.creator);
    if (!st) {
      showError(MString("Failed to register '") + c.name + "' contextCommand: " + st.errorString());
      return st;
    }
    g_state.contextCommands.push_back(c.name);
  }

  st = fn.registerData(BaseNodeLayerData::kTypeName, MTypeId(BaseNodeLayerData::kTypeIdValue),
                       BaseNodeLayerData::creator, MPxData::kData);
  if (!st) {
    showError(MString("Could not register '") + BaseNodeLayerData::kTypeName);
    return st;
  }
  g_state.dataRegistered = true;

  st = fn.registerNode(BaseNode::kTypeName, BaseNode::kId, BaseNode::creator, BaseNode::initialize,
                       MPxNode::kLocatorNode, &BaseNode::kClassification);
  if (!st) {
    showError("Failed to register base node");
    return st;
  }
  g_state.nodeRegistered = true;

  st = MHWRender::MDrawRegistry::registerDrawOverrideCreator(BaseNode::kClassification, BaseNode::kRegistrantId,
                                                              BaseNodeDrawOverride::creator);
  if (!st) {
    showError("Failed to register draw node override");
    return st;
  }
  g_state.drawOverrideRegistered = true;
  return MS::kSuccess;
}

MStatus installHooks() {
  for (const EventHook& hook : kEventHooks) {
    MStatus st;
    const MCallbackId id = MEventMessage::addEventCallback(hook.event, hook.callback, nullptr, &st);
    if (!st) {
      showError(MString("Failed to add '") + hook.event + "' callback: " + st.errorString());
      return st;
    }
    g_state.callbacks.append(id);
  }
  int job = -1;
  const QString line = QStringLiteral("scriptJob -cf \"playingBack\" \"%1 -rg\"").arg(QLatin1String(kNodeCommand));
  g_state.playbackJob = runCommandInt(line, job) ? job : -1;
  return MS::kSuccess;
}

void killPlaybackJob() {
  if (g_state.playbackJob < 0) return;
  runCommand(QStringLiteral("scriptJob -f -k %1").arg(g_state.playbackJob));
  g_state.playbackJob = -1;
}

void forgetNodeType() {
  g_state.nodeRegistered = false;
  // The attribute objects belong to the type just removed.
  BaseNode::aLayerData = MObject();
  BaseNode::aOpacity = MObject();
}

// Takes back what a failed load did, quietly: the load's own failure message says what
// went wrong, and every step here only removes what this load itself added.
void rollBack(MFnPlugin& fn) {
  MMessage::removeCallbacks(g_state.callbacks);
  g_state.callbacks.clear();
  killPlaybackJob();
  if (g_state.drawOverrideRegistered &&
      MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(BaseNode::kClassification, BaseNode::kRegistrantId))
    g_state.drawOverrideRegistered = false;
  if (g_state.nodeRegistered && fn.deregisterNode(BaseNode::kId)) forgetNodeType();
  // The node type's initialisation may have made the overlay even if registering failed.
  if (g_state.interactive && uiLinks().deleteTimelineOverlay) uiLinks().deleteTimelineOverlay();
  if (g_state.dataRegistered && fn.deregisterData(MTypeId(BaseNodeLayerData::kTypeIdValue)))
    g_state.dataRegistered = false;
  for (const std::string& name : g_state.contextCommands) fn.deregisterContextCommand(name.c_str());
  g_state.contextCommands.clear();
  for (auto it = g_state.commands.rbegin(); it != g_state.commands.rend(); ++it)
    fn.deregisterCommand(it->c_str());
  g_state.commands.clear();
  deleteMenu();
}

}  // namespace

bool isInteractive() { return g_state.interactive; }

void updateMainMenu() {
  if (g_state.menuCreated) sendMenuUpdate();
}

void shutdownCleanup() {
  if (uiLinks().deleteTimelineOverlay) uiLinks().deleteTimelineOverlay();
  if (uiLinks().closeAllPanels) uiLinks().closeAllPanels();
  const QString& path = g_state.preferencesPath;
  if (!path.isEmpty()) SavePreferencesReporting(prefs(), path);
}

MStatus initialize(MObject plugin) {
  MStatus status;
  MFnPlugin fn(plugin, kVendor, kVersion, kRequiredApi, &status);
  if (!status) {
    showError(MString("Failed to initialize plugin: ") + status.errorString());
    return status;
  }
  g_state = PluginState();
  BaseNodeDrawOverride::resetTextureNames();
  UtilCommand::forgetContexts();
  g_state.interactive = !isBatchMode();
  installPanelLinks();
  g_state.preferencesPath = PreferencesPath();
  if (!g_state.preferencesPath.isEmpty()) LoadPreferences(prefs(), g_state.preferencesPath);
  buildMenu();

  status = registerAll(fn);
  if (status) status = installHooks();
  if (!status) {
    rollBack(fn);
    return status;
  }
  return MS::kSuccess;
}

MStatus uninitialize(MObject plugin) {
  if (!deleteMenu()) showError("Failed to delete main menu");
  killPlaybackJob();
  MStatus status = MMessage::removeCallbacks(g_state.callbacks);
  if (!status) {
    showError("Failed to remove callbacks");
    return status;
  }
  g_state.callbacks.clear();

  MFnPlugin fn(plugin, kVendor, kVersion, kRequiredApi, &status);
  if (!status) {
    showError(MString("Failed to uninitialize plugin: ") + status.errorString());
    return status;
  }
  if (g_state.drawOverrideRegistered) {
    status = MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(BaseNode::kClassification,
                                                                     BaseNode::kRegistrantId);
    if (!status) {
      showError("Failed to deregister base node draw override");
      return status;
    }
    g_state.drawOverrideRegistered = false;
  }
  if (g_state.nodeRegistered) {
    status = fn.deregisterNode(BaseNode::kId);
    if (!status) {
      showError("Failed to deregister base node");
      return status;
    }
    forgetNodeType();
    shutdownCleanup();
  }
  if (g_state.dataRegistered) {
    status = fn.deregisterData(MTypeId(BaseNodeLayerData::kTypeIdValue));
    if (!status) {
      showError(MString("Could not deregister ") + BaseNodeLayerData::kTypeName);
      return status;
    }
    g_state.dataRegistered = false;
  }
  while (!g_state.contextCommands.empty()) {
    const std::string& name = g_state.contextCommands.front();
    status = fn.deregisterContextCommand(name.c_str());
    if (!status) {
      showError(MString("Failed to deregister '") + name.c_str() + "' contextCommand: " + status.errorString());
      return status;
    }
    g_state.contextCommands.erase(g_state.contextCommands.begin());
  }
  while (!g_state.commands.empty()) {
    const std::string& name = g_state.commands.back();
    status = fn.deregisterCommand(name.c_str());
    if (!status) {
      showError(MString("Failed to deregister '") + name.c_str() + "' command: " + status.errorString());
      return status;
    }
    g_state.commands.pop_back();
  }
  return MS::kSuccess;
}

}  // namespace mq
