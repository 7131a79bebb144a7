/*
 * Turns typed calls into MEL command lines: arguments are formatted, free text is quoted with
 * melQuoted, and the line goes to runCommand through send or util with a choice of echo and undo.
 * Work that must wait is either queued with executeCommandOnIdle or wrapped in evalDeferred. No
 * drawing or preference is changed directly here, and preferences are read only to work out the
 * new value of the two ghost toggles.
 */
#include "panels/command_bridge.h"

#include <maya/MGlobal.h>
#include <maya/MQtUtil.h>

#include "core/command_names.h"
#include "core/host_interface.h"
#include "prefs/preferences.h"

namespace mq {

namespace {

// Built during static initialisation, so the functions below must not be called from another
// file's static initialiser, where these strings may still be empty.
const QString kNode = QString::fromLatin1(kNodeCommand);
const QString kLayer = QString::fromLatin1(kLayerCommand);
const QString kFrame = QString::fromLatin1(kFrameCommand);
const QString kStroke = QString::fromLatin1(kStrokeCommand);
const QString kUtil = QString::fromLatin1(kUtilCommand);

// Text goes in with one multi-argument arg() call: chained arg() calls would read a "%N"
// inside an inserted name as another placeholder.
QString num(int v) { return QString::number(v); }

// Camera names are node names and cannot hold blanks or quotes, but they reach the
// line as a quoted literal all the same, so no name can ever split the command.
QString cam(const QString& camera) { return melQuoted(camera); }

bool send(const QString& line, bool shown, bool undoable) { return runCommand(line, shown, undoable); }
// `rest` is appended straight to the command name, so it has to begin with a blank.
bool util(const QString& rest, bool shown = false) { return send(kUtil + rest, shown, false); }

}  // namespace

// Flags and their values come first and the camera last, as the command's object: index 2 on persp
// gives -e -active 2 "persp".
void runLayerSetActive(const QString& camera, int index) {
  send(QStringLiteral("%1 -e -active %2 %3").arg(kLayer, num(index), cam(camera)), false, true);
}
void runLayerDelete(const QString& camera, int index) {
  send(QStringLiteral("%1 -delete %2 %3").arg(kLayer, num(index), cam(camera)), false, true);
}
void runLayerMove(const QString& camera, int from, int to) {
  send(QStringLiteral("%1 -move %2 %3 %4").arg(kLayer, num(from), num(to), cam(camera)), false, true);
}
// The trailing object is the camera the layer leaves; the one it goes to is the value of
// -newCamera.
void runLayerMoveToCamera(const QString& camera, int index, const QString& newCamera, int toIndex) {
  send(QStringLiteral("%1 -newCamera %2 -move %3 %4 %5").arg(kLayer, cam(newCamera), num(index), num(toIndex), cam(camera)),
       false, true);
}
// The line reverses the parameters: the target is the value of -moveAll, and the source follows as
// the object.
void runLayerMoveAll(const QString& sourceCamera, const QString& targetCamera) {
  send(QStringLiteral("%1 -moveAll %2 %3").arg(kLayer, cam(targetCamera), cam(sourceCamera)), false, true);
}
// The single arg() call matters most here, as the name is free text: with chained calls, a layer
// called "Take %3" would have its %3 replaced by a later argument.
void runLayerRename(const QString& camera, int index, const QString& name) {
  send(QStringLiteral("%1 -en %2 %3 %4").arg(kLayer, melQuoted(name), num(index), cam(camera)), false, true);
}
void runLayerSetState(const QString& camera, int index, int state) {
  send(QStringLiteral("%1 -es %2 %3 %4").arg(kLayer, num(state), num(index), cam(camera)), false, true);
}
void runLayerSetVisible(const QString& camera, int index, bool visible) {
  send(QStringLiteral("%1 -ev %2 %3 %4").arg(kLayer, num(visible ? 1 : 0), num(index), cam(camera)), false, true);
}

// The line grows piece by piece, and arg() runs only on the literal holding the state, so a "%1"
// in the name is never taken for a placeholder.
void runLayerAdd(const QString& camera, const QString& name, int state) {
  QString line = kLayer + QStringLiteral(" -add");
  if (!name.isEmpty()) line += QStringLiteral(" -n ") + melQuoted(name);
  line += QStringLiteral(" -ls %1 ").arg(state) + cam(camera);
  send(line, false, true);
}
bool runLayerImportSequence(const QString& camera, const QString& path, const QString& name) {
  return send(QStringLiteral("%1 -importReviewdeck %2 %3 %4").arg(kLayer, melQuoted(path), melQuoted(name), cam(camera)),
              true, true);
}

// Returns before the node exists and reports nothing, so a caller cannot count on the node or its
// layer straight after this call.
void queueNodeWithLayer(const QString& camera, const QString& name, int state) {
  QString line = kNode + QStringLiteral(" -l");
  if (!camera.isEmpty()) line += QStringLiteral(" -c ") + cam(camera);
  if (!name.isEmpty()) line += QStringLiteral(" -ln ") + melQuoted(name);
  line += QStringLiteral(" -ls %1").arg(state);
  MGlobal::executeCommandOnIdle(MQtUtil::toMString(line), false);
}
bool runNodeCreate() { return send(kNode, false, true); }

// Chained arg() calls do no harm with integers, which cannot contain a "%". A shift of -2 over
// frames 5 to 9 gives -move -2 5 9.
void runFrameMove(int shift, int first, int last) {
  send(kFrame + QStringLiteral(" -move %1 %2 %3").arg(shift).arg(first).arg(last), false, true);
}
void runFrameInsert() { send(kFrame + QStringLiteral(" -insert"), true, true); }
void runFrameDuplicate() { send(kFrame + QStringLiteral(" -duplicate"), true, true); }
void runFrameDelete() { send(kFrame + QStringLiteral(" -delete"), true, true); }
void runFrameCut() { send(kFrame + QStringLiteral(" -cut"), true, true); }
void runFrameClear() { send(kFrame + QStringLiteral(" -clear"), true, true); }
// Sent with undoable false, unlike the frame edits around it, so a copy puts no step of its own
// between two edits.
void runFrameCopy() { send(kFrame + QStringLiteral(" -copy"), true, false); }
void runNodeCreateWithLayerOnIdle() {
  MGlobal::executeCommandOnIdle(MQtUtil::toMString(QString::fromLatin1(kNodeCommand) + QStringLiteral(" -l -f")));
}
bool runFramePaste() { return send(kFrame + QStringLiteral(" -paste"), true, true); }
// With 2 frames and both options on, the line ends in -relative -moveToNext -retime 2; an option
// that is off is left out, not sent as 0.
void runFrameRetime(int frames, bool relative, bool moveToNext) {
  QString line = kFrame;
  if (relative) line += QStringLiteral(" -relative");
  if (moveToNext) line += QStringLiteral(" -moveToNext");
  line += QStringLiteral(" -retime %1").arg(frames);
  send(line, true, true);
}
void runFrameStepBack() { send(kFrame + QStringLiteral(" -stepBack"), false, true); }
void runFrameStepForward() { send(kFrame + QStringLiteral(" -stepForward"), false, true); }
// A negative layerAdded means no -la flag at all, while 0 is a real value and is sent as -la 0.
void runStrokeCommit(const QString& camera, int layerAdded, bool frameAdded) {
  QString line = kStroke;
  if (layerAdded >= 0) line += QStringLiteral(" -la %1").arg(layerAdded);
  if (frameAdded) line += QStringLiteral(" -fa");
  line += QLatin1Char(' ') + cam(camera);
  send(line, false, true);
}

// The flag goes in unquoted, so it must be finished MEL text; a value typed by the user needs
// melQuoted first.
bool runUtilFlag(const QString& flag) { return send(QStringLiteral("%1 %2").arg(kUtil, flag), false, false); }
bool selectPencilTool() { return runUtilFlag(QStringLiteral("-pencilTool")); }
bool selectBrushTool() { return runUtilFlag(QStringLiteral("-brushTool")); }
bool selectEraserTool() { return runUtilFlag(QStringLiteral("-eraserTool")); }
bool selectTextTool() { return runUtilFlag(QStringLiteral("-textTool")); }
bool selectLineTool() { return runUtilFlag(QStringLiteral("-lineTool")); }
bool selectArrowTool() { return runUtilFlag(QStringLiteral("-arrowTool")); }
bool selectEllipseTool() { return runUtilFlag(QStringLiteral("-ellipseTool")); }
bool selectRectangleTool() { return runUtilFlag(QStringLiteral("-rectangleTool")); }
void runOpenToolbox() { util(QStringLiteral(" -toolbox")); }
void runOpenToolOptions() { util(QStringLiteral(" -toolOptions")); }
void runOpenLayerManager() { util(QStringLiteral(" -layerManager")); }
void runOpenColorPalette() { util(QStringLiteral(" -colorPalette")); }
void runOpenRetimingTool() { util(QStringLiteral(" -retimingTool")); }
void runOpenGhostingSettings() { util(QStringLiteral(" -ghostingSettings")); }
void runOpenNewLayer() { util(QStringLiteral(" -newLayer")); }
void runOpenLayerProperties() { util(QStringLiteral(" -layerProperties")); }
// The whole inner command is quoted because evalDeferred takes it as one string and runs it later.
void runDrawToolDeferred() {
  send(QStringLiteral("evalDeferred(%1)").arg(melQuoted(kUtil + QStringLiteral(" -draw"))), false, false);
}

// An invalid QColor reads as 0 0 0 and would set black, so it is turned away before a line is
// built. A valid one sends components from 0 to 255: pure red is 255 0 0.
bool runSetDrawColor(const QColor& color) {
  if (!color.isValid()) return false;
  return util(QStringLiteral(" -e -drawColor %1 %2 %3").arg(color.red()).arg(color.green()).arg(color.blue()), true);
}
// Sends the opposite of the preference as it stands at this moment: on sends 0, off sends 1.
// Nothing is flipped here, so a second call switches back only once the command has stored the new
// value.
bool runToggleGhostPrevious() {
  return util(QStringLiteral(" -e -ghostPrevious %1").arg(prefs().ghostPrev ? 0 : 1), true);
}
bool runToggleGhostNext() { return util(QStringLiteral(" -e -ghostNext %1").arg(prefs().ghostNext ? 0 : 1), true); }
void runGhostPreviousCount(int count) { util(QStringLiteral(" -e -ghostPreviousCount %1").arg(count)); }
void runGhostNextCount(int count) { util(QStringLiteral(" -e -ghostNextCount %1").arg(count)); }
void runGhostColorOverride(bool on) { util(QStringLiteral(" -e -ghostColorOverride %1").arg(on ? 1 : 0)); }
// Expects a valid colour, as there is no check here: an invalid one would be sent as 0 0 0, which
// is black.
void runGhostColorPrevious(const QColor& c) {
  util(QStringLiteral(" -e -ghostColorPrevious %1 %2 %3").arg(c.red()).arg(c.green()).arg(c.blue()));
}
void runGhostColorNext(const QColor& c) {
  util(QStringLiteral(" -e -ghostColorNext %1 %2 %3").arg(c.red()).arg(c.green()).arg(c.blue()));
}
void runPencilOptions(int size, int opacity, bool pressure) {
  util(QStringLiteral(" -pencilOptions %1 %2 %3").arg(size).arg(opacity).arg(pressure ? 1 : 0));
}
// The values are positional: hardness sits between opacity and pressure, where the pencil's line
// has no such value.
void runBrushOptions(int size, int opacity, int hardness, bool pressure) {
  util(QStringLiteral(" -brushOptions %1 %2 %3 %4").arg(size).arg(opacity).arg(hardness).arg(pressure ? 1 : 0));
}
void runEraserOptions(int size, int opacity, int hardness, bool pressure) {
  util(QStringLiteral(" -eraserOptions %1 %2 %3 %4").arg(size).arg(opacity).arg(hardness).arg(pressure ? 1 : 0));
}
// The font family is put in by the last arg() call, so a "%" in its name is not scanned again.
void runTextOptions(int size, int opacity, const QString& fontFamily) {
  util(QStringLiteral(" -textOptions %1 %2 %3").arg(size).arg(opacity).arg(melQuoted(fontFamily)));
}
void runLineOptions(int size, int opacity) { util(QStringLiteral(" -lineOptions %1 %2").arg(size).arg(opacity)); }
void runArrowOptions(int size, int opacity) { util(QStringLiteral(" -arrowOptions %1 %2").arg(size).arg(opacity)); }
void runEllipseOptions(int size, int opacity) {
  util(QStringLiteral(" -ellipseOptions %1 %2").arg(size).arg(opacity));
}
void runRectangleOptions(int size, int opacity) {
  util(QStringLiteral(" -rectangleOptions %1 %2").arg(size).arg(opacity));
}
void runSetTimelineFrameDisplay(int mode) { util(QStringLiteral(" -e -timelineFrameDisplay %1").arg(mode)); }
void runRefreshTimelineDisplay() { util(QStringLiteral(" -refreshTimelineDisplay")); }
void runRefreshLayerManagerDeferred() {
  send(QStringLiteral("evalDeferred(%1)").arg(melQuoted(kUtil + QStringLiteral(" -rlm"))), false, false);
}

// melCommand is itself a script; quoting makes it one string argument, so its own quotes and
// semicolons do not end this line.
void runColorSliderChangeCommand(const QString& control, const QString& melCommand) {
  send(QStringLiteral("colorSliderGrp -e -changeCommand %1 %2").arg(melQuoted(melCommand), melQuoted(control)), false,
       false);
}
// The slider takes fractions from 0 to 1 rather than 0 to 255: a component of 128 is sent as
// 0.501961. QString::number writes a decimal point in every locale, as MEL needs.
void runColorSliderRgb(const QString& control, const QColor& color) {
  send(QStringLiteral("colorSliderGrp -e -rgbValue %1 %2 %3 %4")
           .arg(QString::number(color.redF()), QString::number(color.greenF()), QString::number(color.blueF()),
                melQuoted(control)),
       false, false);
}

// The quotes are written by hand, which works only while the command name and flag contain no
// quote or backslash.
void runTransformToolDeferred() {
  send(QStringLiteral("evalDeferred(\"%1 -transform\")").arg(kUtil), false, false);
}
// These three lines call MEL procedures rather than a plug-in command, so the script defining them
// must have been loaded by the host first.
void runDeleteActiveLayer() { send(QStringLiteral("kwMqDeleteActiveLayer()"), false, true); }
void runDeleteActiveCameraLayers() { send(QStringLiteral("kwMqDeleteActiveCameraLayers()"), false, true); }
void runDeleteAllNodes() { send(QStringLiteral("kwMqDeleteAllNodes()"), false, true); }

}  // namespace mq
