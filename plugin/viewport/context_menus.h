// The right-click menus of the draw and transform tools: the draw-tool menu over a view
// (layers of the view's camera, tools, frames, ghosting, panels, the timeline display,
// clean-up), the frame menu over the time slider, and the transform menu. Built anew at
// every click, shown at the cursor until an item is chosen or the menu is closed; every
// item calls a slot of the tool's input handler, which calls the tool or sends its line
// through the command bridge.
#pragma once

class QMenu;

namespace mq {

class DrawContextInputHandler;
class TransformContextInputHandler;

// Fill `menu` for the handler; the draw-tool menu also stores the handler's menu camera.
void buildDrawToolMenu(QMenu& menu, DrawContextInputHandler& handler);
void buildTimelineFrameMenu(QMenu& menu, DrawContextInputHandler& handler);
void buildTransformMenu(QMenu& menu, TransformContextInputHandler& handler);

}  // namespace mq
