#include "commands/util_command.h"

#include <functional>

#include <QColor>
#include <QInputDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <maya/MArgDatabase.h>
#include <maya/MIntArray.h>
#include <maya/MQtUtil.h>
#include <maya/MString.h>

#include "commands/command_support.h"
#include "core/host_interface.h"
#include "core/lifecycle.h"
#include "core/scene_queries.h"
#include "core/ui_links.h"
#include "model/layer_manager.h"
#include "model/stroke.h"
#include "panels/command_bridge.h"
#include "prefs/preferences.h"
#include "viewport/base_node.h"

namespace mq {

namespace {

// The contexts this command made in this load; empty until the first switch to them.
QString g_drawContext;
QString g_transformContext;

const char* const kCreateFloatingViewport = "kwMqCreateFloatingViewport";
const char* const kToolboxColorControl = "kwMqToolboxColorPickerBtn";

enum class Op {
  Draw, Transform, DrawColor,
  PencilTool, BrushTool, EraserTool, LineTool, ArrowTool, EllipseTool, RectangleTool, TextTool,
  PencilOptions, BrushOptions, EraserOptions, TextOptions, LineOptions, ArrowOptions, EllipseOptions,
  RectangleOptions,
  GhostPrevious, GhostNext, GhostPreviousCount, GhostNextCount, GhostColorOverride, GhostColorPrevious,
  GhostColorNext,
  TimelineFrameDisplay, RefreshTimelineDisplay,
  FloatingViewport, FloatingViewportMove,
  LayerManager, RefreshLayerManager, Toolbox, ToolOptions, RefreshToolbox, ColorPalette, RetimingTool,
  NewLayer, LayerProperties, GhostingSettings, ReviewdeckImport, ResetUI, Preferences, About,
};

// An operation flag: plain flags act; the others are set with -e and read with -q.
struct FlagInfo {
  Op op;
  const char* shortName;
  const char* longName;
  bool editOrQuery;
  MSyntax::MArgType args[4];
};

constexpr MSyntax::MArgType U = MSyntax::kUnsigned;
constexpr MSyntax::MArgType I = MSyntax::kLong;
constexpr MSyntax::MArgType S = MSyntax::kString;

// In the order the flags are tested: the first one given is performed.
const FlagInfo kFlags[] = {
    {Op::Draw, "-d", "-draw", false, {}},
    {Op::Transform, "-t", "-transform", false, {}},
    {Op::DrawColor, "-dc", "-drawColor", true, {U, U, U}},
    {Op::PencilTool, "-pt", "-pencilTool", false, {}},
    {Op::BrushTool, "-bt", "-brushTool", false, {}},
    {Op::EraserTool, "-et", "-eraserTool", false, {}},
    {Op::LineTool, "-lt", "-lineTool", false, {}},
    {Op::ArrowTool, "-at", "-arrowTool", false, {}},
    {Op::EllipseTool, "-elt", "-ellipseTool", false, {}},
    {Op::RectangleTool, "-rt", "-rectangleTool", false, {}},
    {Op::TextTool, "-tt", "-textTool", false, {}},
    {Op::PencilOptions, "-po", "-pencilOptions", false, {U, U, U}},
    {Op::BrushOptions, "-bo", "-brushOptions", false, {U, U, U, U}},
    {Op::EraserOptions, "-eo", "-eraserOptions", false, {U, U, U, U}},
    {Op::TextOptions, "-txo", "-textOptions", false, {U, U, S}},
    {Op::LineOptions, "-lo", "-lineOptions", false, {U, U}},
    {Op::ArrowOptions, "-ao", "-arrowOptions", false, {U, U}},
    {Op::EllipseOptions, "-elo", "-ellipseOptions", false, {U, U}},
    {Op::RectangleOptions, "-ro", "-rectangleOptions", false, {U, U}},
    {Op::GhostPrevious, "-gp", "-ghostPrevious", true, {I}},
    {Op::GhostNext, "-gn", "-ghostNext", true, {I}},
    {Op::GhostPreviousCount, "-gpc", "-ghostPreviousCount", true, {U}},
    {Op::GhostNextCount, "-gnc", "-ghostNextCount", true, {U}},
    {Op::GhostColorOverride, "-gco", "-ghostColorOverride", true, {U}},
    {Op::GhostColorPrevious, "-gcp", "-ghostColorPrevious", true, {U, U, U}},
    {Op::GhostColorNext, "-gcn", "-ghostColorNext", true, {U, U, U}},
    {Op::TimelineFrameDisplay, "-tfd", "-timelineFrameDisplay", true, {U}},
    {Op::RefreshTimelineDisplay, "-rtd", "-refreshTimelineDisplay", false, {}},
    {Op::FloatingViewport, "-fv", "-floatingViewport", false, {}},
    {Op::FloatingViewportMove, "-fvm", "-floatingViewportMove", false, {S}},
    {Op::LayerManager, "-lm", "-layerManager", false, {}},
    {Op::RefreshLayerManager, "-rlm", "-refreshLayerManager", false, {}},
    {Op::Toolbox, "-tb", "-toolbox", false, {}},
    {Op::ToolOptions, "-to", "-toolOptions", false, {}},
    {Op::RefreshToolbox, "-rtb", "-refreshToolbox", false, {}},
    {Op::ColorPalette, "-cp", "-colorPalette", false, {}},
    {Op::RetimingTool, "-rtt", "-retimingTool", false, {}},
    {Op::NewLayer, "-nl", "-newLayer", false, {}},
    {Op::LayerProperties, "-lp", "-layerProperties", false, {}},
    {Op::GhostingSettings, "-gs", "-ghostingSettings", false, {}},
    {Op::ReviewdeckImport, "-rdi", "-reviewdeckImport", false, {}},
    {Op::ResetUI, "-rui", "-resetUI", false, {}},
    {Op::Preferences, "-pr", "-preferences", false, {}},
    {Op::About, "-ab", "-about", false, {}},
};

MSyntax::MArgType argOrNone(MSyntax::MArgType t) { return t == MSyntax::kInvalidArgType ? MSyntax::kNoArg : t; }

// An unsigned argument as an int; every value beyond int is out of range for what it sets.
int unsignedArg(const MArgDatabase& db, const char* flag, unsigned int position) {
  return readIndex(db, flag, position);
}

int intArg(const MArgDatabase& db, const char* flag, unsigned int position) {
  int value = 0;
  db.getFlagArgument(flag, position, value);
  return value;
}

QString stringArg(const MArgDatabase& db, const char* flag, unsigned int position) {
  MString value;
  db.getFlagArgument(flag, position, value);
  return toQString(value);
}

// Three colour components, each below 256; false (with the message) otherwise.
bool readColor(const MArgDatabase& db, const char* flag, QColor& color) {
  unsigned int c[3] = {0, 0, 0};
  for (unsigned int i = 0; i < 3; ++i) db.getFlagArgument(flag, i, c[i]);
  if (c[0] > 255 || c[1] > 255 || c[2] > 255) {
    logError("Color values must be in the range of 0-255.");
    return false;
  }
  color = QColor(static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2]));
  return true;
}

MIntArray colorResult(const QColor& color) {
  MIntArray rgb;
  rgb.append(color.red());
  rgb.append(color.green());
  rgb.append(color.blue());
  return rgb;
}

// Switches to one of the plug-in's tools, making its context first when this load has
// none (or the one it made is gone).
MStatus activateContext(const char* contextCommand, QString& stored) {
  if (stored.isEmpty() || !contextExists(stored)) {
    QString made;
    if (!runCommandString(QString::fromLatin1(contextCommand), made) || made.isEmpty()) return MS::kFailure;
    stored = made;
  }
  return setToolTo(stored) ? MS::kSuccess : MS::kFailure;
}

// ---- Panels ------------------------------------------------------------------------------
//
// Without a user interface there is no main window to hold a panel or a dialog and nobody
// to answer one, so nothing here reaches for a panel in batch mode: refreshes are skipped,
// and the flags that show a panel or a dialog fail.

// The panel through its getter (made unshown on first use); null without one.
QWidget* panel(const std::function<QWidget*()>& getter) {
  if (!isInteractive() || !getter) return nullptr;
  return getter();
}

void call(const std::function<void()>& link) {
  if (isInteractive() && link) link();
}

MStatus showPanel(const std::function<QWidget*()>& getter) {
  QWidget* p = panel(getter);
  if (!p) return MS::kFailure;
  if (!p->isVisible()) {
    p->show();
  } else {
    p->activateWindow();
    p->raise();
  }
  return MS::kSuccess;
}

MStatus showDialog(const std::function<void()>& launcher) {
  if (!isInteractive() || !launcher) return MS::kFailure;
  launcher();
  return MS::kSuccess;
}

// After the active tool changed: the menu's radio item, then the toolbox and the tool
// options panel, made if they do not exist yet so they show the new tool when opened.
void toolChanged() {
  updateMainMenu();
  const UiLinks& links = uiLinks();
  panel(links.toolboxDialog);
  call(links.refreshToolbox);
  panel(links.toolOptionsDialog);
  call(links.refreshToolOptions);
}

void toolOptionsChanged() {
  call(uiLinks().refreshToolOptions);
  call(uiLinks().refreshToolboxOptions);
}

// After a ghosting setting changed: the current camera's ghosts are rebuilt at the next
// redraw, and the menu and the toolbox show the new switches.
void ghostingChanged() {
  if (BaseNode* master = findMasterNode()) master->invalidateCurrentCamera();
  updateMainMenu();
  call(uiLinks().refreshToolbox);
}

MStatus openFloatingView(const QString& camera) {
  const QString line = QStringLiteral("%1(%2)").arg(QLatin1String(kCreateFloatingViewport), melQuoted(camera));
  return runCommand(line, false, true) ? MS::kSuccess : MS::kFailure;
}

MStatus moveToFloatingView(const QString& camera) {
  QStringList cameras;
  allCameraNames(cameras);
  if (!camera.isEmpty()) return openFloatingView(cameras.contains(camera) ? camera : QString());
  BaseNode* master = findMasterNode();
  if (!master) return openFloatingView(QString());
  QWidget* mainWindow = MQtUtil::mainWindow();
  if (!mainWindow) {
    // Nobody to ask which camera: a script has to name it.
    logError("Camera not specified");
    return MS::kFailure;
  }
  bool accepted = false;
  const QString choice = QInputDialog::getItem(
      mainWindow, QStringLiteral("Move Layers to View"),
      QStringLiteral("Select camera to move layers from:") + QString(17, QLatin1Char(' ')), cameras,
      cameras.indexOf(master->currentCamera()), false, &accepted, Qt::Tool);
  if (!accepted || choice.isEmpty()) return MS::kSuccess;
  return openFloatingView(choice);
}

MStatus resetUserInterface() {
  QWidget* mainWindow = MQtUtil::mainWindow();
  if (!mainWindow) return MS::kFailure;
  const QMessageBox::StandardButton answer =
      QMessageBox::question(mainWindow, QStringLiteral("Reset UI"), QStringLiteral("Reset user interface elements?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
  if (answer == QMessageBox::Yes && uiLinks().resetPanels) uiLinks().resetPanels();
  return MS::kSuccess;
}

MStatus showLayerProperties() {
  BaseNode* master = findMasterNode();
  if (!master) return MS::kFailure;
  const QString camera = master->currentCamera();
  const int index = camera.isEmpty() ? -1 : master->activeLayerIndex(camera);
  if (index < 0) return MS::kFailure;
  const std::function<void(const QString&, int)>& launcher = uiLinks().showLayerPropertiesDialog;
  if (!isInteractive() || !launcher) return MS::kFailure;
  launcher(camera, index);
  return MS::kSuccess;
}

MStatus refreshLayerManager() {
  if (!isInteractive()) return MS::kSuccess;
  BaseNode* master = findMasterNode();
  std::shared_ptr<LayerManager> model = master ? master->layerManager() : nullptr;
  if (model)
    fillLayerManagerPanel(*model);
  else
    clearLayerManagerPanel();
  return MS::kSuccess;
}

// The toolbox's colour control changed: its colour becomes the draw colour, through the
// command line, so the change is echoed like one typed.
MStatus takeToolboxColor() {
  if (!isInteractive()) return MS::kSuccess;
  panel(uiLinks().toolboxDialog);
  runSetDrawColor(colorSliderGrpColor(QString::fromLatin1(kToolboxColorControl)));
  return MS::kSuccess;
}

MStatus runEdit(const MArgDatabase& db, const FlagInfo& f) {
  const char* flag = f.shortName;
  Preferences& p = prefs();
  switch (f.op) {
    case Op::DrawColor: {
      QColor color;
      if (!readColor(db, flag, color)) return MS::kFailure;
      p.activeColor = color;
      call(uiLinks().refreshToolbox);
      return MS::kSuccess;
    }
    case Op::GhostPrevious: {
      const int v = intArg(db, flag, 0);
      p.ghostPrev = v < 0 ? !p.ghostPrev : v != 0;
      break;
    }
    case Op::GhostNext: {
      const int v = intArg(db, flag, 0);
      p.ghostNext = v < 0 ? !p.ghostNext : v != 0;
      break;
    }
    case Op::GhostPreviousCount:
      p.ghostPrevCount = qBound(1, unsignedArg(db, flag, 0), 9);
      break;
    case Op::GhostNextCount:
      p.ghostNextCount = qBound(1, unsignedArg(db, flag, 0), 9);
      break;
    case Op::GhostColorOverride:
      p.ghostColorOverride = unsignedArg(db, flag, 0) != 0;
      break;
    case Op::GhostColorPrevious:
    case Op::GhostColorNext: {
      QColor color;
      if (!readColor(db, flag, color)) return MS::kFailure;
      (f.op == Op::GhostColorPrevious ? p.ghostColorOverridePrev : p.ghostColorOverrideNext) = color;
      break;
    }
    case Op::TimelineFrameDisplay: {
      const int mode = unsignedArg(db, flag, 0);
      if (mode > 2) {
        logError("Invalid timeline frame display option.");
        return MS::kFailure;
      }
      p.timelineFrameDisplay = mode;
      refreshTimelineDisplay();
      updateMainMenu();
      return MS::kSuccess;
    }
    default:
      return MS::kFailure;
  }
  ghostingChanged();
  return MS::kSuccess;
}

MStatus runQuery(const FlagInfo& f) {
  const Preferences& p = prefs();
  switch (f.op) {
    case Op::DrawColor: MPxCommand::setResult(colorResult(p.activeColor)); break;
    case Op::GhostPrevious: MPxCommand::setResult(p.ghostPrev ? 1 : 0); break;
    case Op::GhostNext: MPxCommand::setResult(p.ghostNext ? 1 : 0); break;
    case Op::GhostPreviousCount: MPxCommand::setResult(p.ghostPrevCount); break;
    case Op::GhostNextCount: MPxCommand::setResult(p.ghostNextCount); break;
    case Op::GhostColorOverride: MPxCommand::setResult(p.ghostColorOverride); break;
    case Op::GhostColorPrevious: MPxCommand::setResult(colorResult(p.ghostColorOverridePrev)); break;
    case Op::GhostColorNext: MPxCommand::setResult(colorResult(p.ghostColorOverrideNext)); break;
    case Op::TimelineFrameDisplay: MPxCommand::setResult(p.timelineFrameDisplay); break;
    default: return MS::kFailure;
  }
  return MS::kSuccess;
}

MStatus runPlain(const MArgDatabase& db, const FlagInfo& f) {
  const char* flag = f.shortName;
  Preferences& p = prefs();
  const UiLinks& links = uiLinks();
  const Op op = f.op;
  switch (op) {
    case Op::Draw: return activateContext(kDrawContext, g_drawContext);
    case Op::Transform: return activateContext(kTransformContext, g_transformContext);

    case Op::PencilTool:
    case Op::BrushTool:
    case Op::EraserTool:
    case Op::LineTool:
    case Op::ArrowTool:
    case Op::EllipseTool:
    case Op::RectangleTool:
    case Op::TextTool: {
      static const std::pair<Op, ToolType> kTools[] = {
          {Op::PencilTool, Pencil}, {Op::BrushTool, Brush},     {Op::EraserTool, Eraser},
          {Op::LineTool, Line},     {Op::ArrowTool, Arrow},     {Op::EllipseTool, Ellipse},
          {Op::RectangleTool, Rectangle}, {Op::TextTool, Text},
      };
      const MStatus status = activateContext(kDrawContext, g_drawContext);
      if (!status) return status;
      for (const auto& [o, tool] : kTools)
        if (o == op) p.activeTool = tool;
      toolChanged();
      return MS::kSuccess;
    }

    case Op::PencilOptions:
    case Op::BrushOptions:
    case Op::EraserOptions:
    case Op::TextOptions:
    case Op::LineOptions:
    case Op::ArrowOptions:
    case Op::EllipseOptions:
    case Op::RectangleOptions: {
      static const std::pair<Op, ToolType> kTools[] = {
          {Op::PencilOptions, Pencil}, {Op::BrushOptions, Brush},     {Op::EraserOptions, Eraser},
          {Op::TextOptions, Text},     {Op::LineOptions, Line},       {Op::ArrowOptions, Arrow},
          {Op::EllipseOptions, Ellipse}, {Op::RectangleOptions, Rectangle},
      };
      ToolType tool = Pencil;
      for (const auto& [o, t] : kTools)
        if (o == op) tool = t;
      p.SetToolSize(tool, unsignedArg(db, flag, 0));
      p.SetToolOpacity(tool, unsignedArg(db, flag, 1));
      switch (tool) {
        case Pencil: p.pencilTabletEnabled = unsignedArg(db, flag, 2) != 0; break;
        case Brush:
          p.SetToolHardness(tool, unsignedArg(db, flag, 2));
          p.brushTabletEnabled = unsignedArg(db, flag, 3) != 0;
          break;
        case Eraser:
          p.SetToolHardness(tool, unsignedArg(db, flag, 2));
          p.eraserTabletEnabled = unsignedArg(db, flag, 3) != 0;
          break;
        case Text: p.textFontFamily = stringArg(db, flag, 2); break;
        default: break;
      }
      toolOptionsChanged();
      return MS::kSuccess;
    }

    case Op::RefreshTimelineDisplay: refreshTimelineDisplay(); return MS::kSuccess;
    case Op::FloatingViewport: return openFloatingView(QString());
    case Op::FloatingViewportMove: return moveToFloatingView(stringArg(db, flag, 0));

    case Op::LayerManager: return showPanel(links.layerManagerDialog);
    case Op::Toolbox: return showPanel(links.toolboxDialog);
    case Op::ToolOptions: return showPanel(links.toolOptionsDialog);
    case Op::ColorPalette: return showPanel(links.colorPaletteDialog);
    case Op::RetimingTool: return showPanel(links.retimingDialog);
    case Op::RefreshLayerManager: return refreshLayerManager();
    case Op::RefreshToolbox: return takeToolboxColor();

    case Op::NewLayer: return showDialog(links.showNewLayerDialog);
    case Op::GhostingSettings: return showDialog(links.showGhostingDialog);
    case Op::Preferences: return showDialog(links.showPreferencesDialog);
    case Op::About: return showDialog(links.showAboutDialog);
    case Op::LayerProperties: return showLayerProperties();
    case Op::ResetUI: return resetUserInterface();
    case Op::ReviewdeckImport:
      // Without a user interface there is nothing to open; the flag still succeeds.
      if (isInteractive() && links.showImportDialog) links.showImportDialog();
      return MS::kSuccess;
    default: return MS::kFailure;
  }
}

}  // namespace

void* UtilCommand::creator() { return new UtilCommand; }

MSyntax UtilCommand::newSyntax() {
  MSyntax s;
  s.enableEdit(true);
  s.enableQuery(true);
  for (const FlagInfo& f : kFlags)
    s.addFlag(f.shortName, f.longName, argOrNone(f.args[0]), argOrNone(f.args[1]), argOrNone(f.args[2]),
              argOrNone(f.args[3]));
  return s;
}

UtilCommand::UtilCommand() = default;
UtilCommand::~UtilCommand() = default;

bool UtilCommand::isUndoable() const { return false; }

void UtilCommand::forgetContexts() {
  g_drawContext.clear();
  g_transformContext.clear();
}

MStatus UtilCommand::doIt(const MArgList& args) {
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  if (!status) return status;
  const bool edit = db.isEdit();
  const bool query = db.isQuery();
  for (const FlagInfo& f : kFlags) {
    if (!db.isFlagSet(f.shortName)) continue;
    if (f.editOrQuery != (edit || query)) break;
    if (query) return runQuery(f);
    return edit ? runEdit(db, f) : runPlain(db, f);
  }
  logError("Invalid command parameters");
  return MS::kInvalidParameter;
}

}  // namespace mq
