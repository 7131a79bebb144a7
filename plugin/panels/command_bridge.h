// The one place that builds the command lines panels, menus and contexts send. Every
// change to the drawings goes through the plug-in's own commands, so undo, scripting and
// echo treat a click the same as a typed command. Functions that return bool report
// whether the host ran the line; the others leave reporting to the commands.
#pragma once

#include <QColor>
#include <QString>

#include "core/host_interface.h"

namespace mq {

// Layer command (undoable, not echoed).
void runLayerSetActive(const QString& camera, int index);
void runLayerDelete(const QString& camera, int index);
void runLayerMove(const QString& camera, int from, int to);
void runLayerMoveToCamera(const QString& camera, int index, const QString& newCamera, int toIndex);
void runLayerMoveAll(const QString& sourceCamera, const QString& targetCamera);
void runLayerRename(const QString& camera, int index, const QString& name);
void runLayerSetState(const QString& camera, int index, int state);
void runLayerSetVisible(const QString& camera, int index, bool visible);
// A new active layer at the end of the camera's list; no -name for an empty name.
void runLayerAdd(const QString& camera, const QString& name, int state);
// An image sequence as a new layer (one undoable step); true if the command succeeded.
bool runLayerImportSequence(const QString& camera, const QString& path, const QString& name);

// Node command: the node and its first layer, created when the host is next idle (a
// dialog asking for the layer may still be on screen). No -c for an empty camera, no
// -ln for an empty name.
void queueNodeWithLayer(const QString& camera, const QString& name, int state);
// The node alone, at once (undoable); true if it was created.
bool runNodeCreate();

// Frame and stroke commands.
void runFrameMove(int shift, int first, int last);
// The frame edits of the panels and menus: echoed, undoable (copy is not undoable).
void runFrameInsert();
void runFrameDuplicate();
void runFrameDelete();
void runFrameCut();
void runFrameCopy();
void runFrameClear();
// A new node with a first layer and frame, queued until the host is idle.
void runNodeCreateWithLayerOnIdle();
bool runFramePaste();
void runFrameRetime(int frames, bool relative, bool moveToNext);
void runFrameStepBack();
void runFrameStepForward();
void runStrokeCommit(const QString& camera, int layerAdded, bool frameAdded);

// Utility command (never undoable).
bool runUtilFlag(const QString& flag);
bool selectPencilTool();
bool selectBrushTool();
bool selectEraserTool();
bool selectTextTool();
bool selectLineTool();
bool selectArrowTool();
bool selectEllipseTool();
bool selectRectangleTool();
void runOpenToolbox();
void runOpenToolOptions();
void runOpenLayerManager();
void runOpenColorPalette();
void runOpenRetimingTool();
void runOpenGhostingSettings();
void runOpenNewLayer();
void runOpenLayerProperties();
// The draw tool made current once the host is idle.
void runDrawToolDeferred();
bool runSetDrawColor(const QColor& color);  // sends nothing for an invalid colour
bool runToggleGhostPrevious();              // the inverse of the stored preference
bool runToggleGhostNext();
void runGhostPreviousCount(int count);
void runGhostNextCount(int count);
void runGhostColorOverride(bool on);
void runGhostColorPrevious(const QColor& color);
void runGhostColorNext(const QColor& color);
void runPencilOptions(int size, int opacity, bool pressure);
void runBrushOptions(int size, int opacity, int hardness, bool pressure);
void runEraserOptions(int size, int opacity, int hardness, bool pressure);
void runTextOptions(int size, int opacity, const QString& fontFamily);
void runLineOptions(int size, int opacity);
void runArrowOptions(int size, int opacity);
void runEllipseOptions(int size, int opacity);
void runRectangleOptions(int size, int opacity);
void runSetTimelineFrameDisplay(int mode);
void runRefreshTimelineDisplay();
void runRefreshLayerManagerDeferred();
// The transform tool once the host is idle (a menu's item is still running now).
void runTransformToolDeferred();
// The menu script's clean-up procedures (undoable, not echoed).
void runDeleteActiveLayer();
void runDeleteActiveCameraLayers();
void runDeleteAllNodes();

// The host colour slider embedded in the toolbox.
void runColorSliderChangeCommand(const QString& control, const QString& melCommand);
void runColorSliderRgb(const QString& control, const QColor& color);

}  // namespace mq
