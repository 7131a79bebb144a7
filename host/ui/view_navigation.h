// Moving a view's camera with the mouse and keys, as animators do in the host:
// Alt + left drag tumbles (perspective cameras; orthographic ones are locked), Alt +
// middle drag tracks, Alt + right drag dollies, the wheel zooms, F frames the selection
// (everything when nothing is selected), A frames everything. The amounts are fixed
// (docs/host.md, "Camera navigation"). The camera's attributes change as the pointer
// moves; when the camera's journalCommand is on, each whole move (press to release, a
// wheel step, a framing) then becomes one undoable camera edit.
#pragma once

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace mqhost::ui {

class View;

// Degrees the camera turns per pixel of a tumble drag.
constexpr double kTumbleDegreesPerPixel = 0.5;
// What the distance to the centre of interest (or the orthographic width) is multiplied
// by per pixel of a dolly drag towards the right or the top, and per wheel step away
// from the user (a step is 120 units of angle delta, a common mouse's notch).
constexpr double kDollyFactorPerPixel = 0.995;
constexpr double kWheelFactorPerStep = 0.9;
// Framing: the box framed is at least this wide around its centre.
constexpr double kFrameMinimumRadius = 1.0;

// Each answers whether the event was the camera's (the tool then does not get it).
bool navigationPress(View& view, QMouseEvent* event);
bool navigationMove(View& view, QMouseEvent* event);
bool navigationRelease(View& view, QMouseEvent* event);
bool navigationWheel(View& view, QWheelEvent* event);
bool navigationKey(View& view, QKeyEvent* event);

}  // namespace mqhost::ui
