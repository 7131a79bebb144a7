#include "viewport/context_menus.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include "core/scene_queries.h"
#include "core/ui_links.h"
#include "model/layer.h"
#include "panels/command_bridge.h"
#include "prefs/preferences.h"
#include "viewport/base_node.h"
#include "viewport/draw_context.h"
#include "viewport/transform_context.h"

namespace mq {

namespace {

QAction* item(QMenu& menu, const char* text, QObject* receiver, const char* slot) {
  QAction* action = menu.addAction(QString::fromLatin1(text));
  QObject::connect(action, SIGNAL(triggered()), receiver, slot);
  return action;
}

// The entry naming the current choice is the one checked (the others are plain items).
void checkIf(QAction* action, bool on) {
  if (!on) return;
  action->setCheckable(true);
  action->setChecked(true);
}

void addFrameItems(QMenu& menu, DrawContextInputHandler& h, bool withSteps) {
  item(menu, "Insert Frame(s)", &h, SLOT(InsertFrame()));
  item(menu, "Duplicate Frame", &h, SLOT(DuplicateFrame()));
  item(menu, "Delete Frame(s)", &h, SLOT(DeleteFrame()));
  menu.addSeparator();
  item(menu, "Cut Frame(s)", &h, SLOT(CutFrame()));
  item(menu, "Copy Frame(s)", &h, SLOT(CopyFrame()));
  item(menu, "Paste Frame(s)", &h, SLOT(PasteFrame()));
  menu.addSeparator();
  item(menu, "Clear Frame(s)", &h, SLOT(ClearFrame()));
  if (!withSteps) return;
  menu.addSeparator();
  item(menu, "Step Forward", &h, SLOT(StepForward()));
  item(menu, "Step Back", &h, SLOT(StepBack()));
}

}  // namespace

void buildDrawToolMenu(QMenu& menu, DrawContextInputHandler& h) {
  const QString camera = activeCameraName();
  h.setMenuCamera(camera);
  QList<Layer*> layers;
  bool current = false;
  if (BaseNode* master = findMasterNode()) {
    layers = master->layers(camera);
    current = master->currentCamera() == camera;
  }
  for (int i = layers.size() - 1; i >= 0; --i) {
    const Layer* layer = layers[i];
    const QString text = current && layer->IsActive() ? QStringLiteral("%1 (active)").arg(layer->Name()) : layer->Name();
    QAction* action = menu.addAction(text);
    action->setData(i);
    QObject::connect(action, &QAction::triggered, &h, &DrawContextInputHandler::SetActiveLayer);
  }
  if (!layers.isEmpty()) menu.addSeparator();
  item(menu, "Transform", &h, SLOT(TransformTool()));
  menu.addSeparator();

  QMenu* tools = menu.addMenu(QStringLiteral("Draw Tool"));
  const char* const toolSlots[] = {SLOT(SetPencilTool()), SLOT(SetBrushTool()),   SLOT(SetEraserTool()),
                                   SLOT(SetTextTool()),   SLOT(SetLineTool()),    SLOT(SetArrowTool()),
                                   SLOT(SetEllipseTool()), SLOT(SetRectangleTool())};
  const char* const toolNames[] = {"Pencil", "Brush", "Eraser", "Text", "Line", "Arrow", "Ellipse", "Rectangle"};
  for (int t = 0; t < 8; ++t) checkIf(item(*tools, toolNames[t], &h, toolSlots[t]), prefs().activeTool == t);
  menu.addSeparator();

  QMenu* layer = menu.addMenu(QStringLiteral("Layer"));
  item(*layer, "New Layer...", &h, SLOT(NewLayer()));
  item(*layer, "Layer Properties...", &h, SLOT(LayerProperties()));
  QMenu* frame = menu.addMenu(QStringLiteral("Frame"));
  addFrameItems(*frame, h, true);
  QMenu* ghosting = menu.addMenu(QStringLiteral("Ghosting"));
  QAction* previous = item(*ghosting, "Ghost Previous", &h, SLOT(ToggleGhostPrevious()));
  previous->setCheckable(true);
  previous->setChecked(prefs().ghostPrev);
  QAction* next = item(*ghosting, "Ghost Next", &h, SLOT(ToggleGhostNext()));
  next->setCheckable(true);
  next->setChecked(prefs().ghostNext);
  ghosting->addSeparator();
  item(*ghosting, "Settings...", &h, SLOT(GhostingSettings()));
  menu.addSeparator();

  item(menu, "Toolbox...", &h, SLOT(ShowToolbox()));
  item(menu, "Tool Options...", &h, SLOT(ShowToolOptions()));
  item(menu, "Layer Manager...", &h, SLOT(ShowLayerManager()));
  item(menu, "Retiming Tool...", &h, SLOT(ShowRetimingTool()));
  menu.addSeparator();

  QMenu* display = menu.addMenu(QStringLiteral("Display Timeline Frames"));
  const int mode = prefs().timelineFrameDisplay;
  checkIf(item(*display, "Always", &h, SLOT(SetTimelineDisplayOn())), mode == 0);
  checkIf(item(*display, "Selection/Context Active", &h, SLOT(SetTimelineDisplaySelectionContext())), mode == 1);
  checkIf(item(*display, "Off", &h, SLOT(SetTimelineDisplayOff())), mode == 2);
  menu.addSeparator();

  QMenu* cleanup = menu.addMenu(QStringLiteral("Cleanup"));
  item(*cleanup, "Delete Active Layer", &h, SLOT(DeleteActiveLayer()));
  item(*cleanup, "Delete Active Camera Layers", &h, SLOT(DeleteActiveCameraLayers()));
  cleanup->addSeparator();
  item(*cleanup, "Clear All", &h, SLOT(ClearAll()));
}

void buildTimelineFrameMenu(QMenu& menu, DrawContextInputHandler& h) {
  QAction* title = menu.addAction(QStringLiteral("Marquill 2"));
  title->setEnabled(false);
  menu.addSeparator();
  addFrameItems(menu, h, false);
}

void buildTransformMenu(QMenu& menu, TransformContextInputHandler& h) {
  TransformContext* context = h.context();
  if (!context || context->mode() == TransformContext::Selecting) {
    item(menu, "Transform", &h, SLOT(Transform()));
    item(menu, "Transform Copy", &h, SLOT(TransformCopy()));
    menu.addSeparator();
    item(menu, "Cut", &h, SLOT(Cut()));
    item(menu, "Copy", &h, SLOT(Copy()));
    const bool canPaste = context && context->canPaste();
    item(menu, "Paste", &h, SLOT(Paste()))->setEnabled(canPaste);
    item(menu, "Paste and Transform", &h, SLOT(PasteAndTransform()))->setEnabled(canPaste);
  } else {
    item(menu, "Apply Transform", &h, SLOT(Apply()));
    item(menu, "Revert Transform", &h, SLOT(Revert()));
    menu.addSeparator();
    item(menu, "Flip Horizontal", &h, SLOT(FlipHorizontal()));
    item(menu, "Flip Vertical", &h, SLOT(FlipVertical()));
  }
  menu.addSeparator();
  item(menu, "Cancel", &h, SLOT(Cancel()));
}

// ---- The draw tool's menu items ---------------------------------------------------------

void DrawContextInputHandler::SetActiveLayer() {
  auto* action = qobject_cast<QAction*>(sender());
  if (!action) return;
  runLayerSetActive(menuCamera_, action->data().toInt());
}
void DrawContextInputHandler::TransformTool() { runTransformToolDeferred(); }
void DrawContextInputHandler::SetPencilTool() { selectPencilTool(); }
void DrawContextInputHandler::SetBrushTool() { selectBrushTool(); }
void DrawContextInputHandler::SetEraserTool() { selectEraserTool(); }
void DrawContextInputHandler::SetTextTool() { selectTextTool(); }
void DrawContextInputHandler::SetLineTool() { selectLineTool(); }
void DrawContextInputHandler::SetArrowTool() { selectArrowTool(); }
void DrawContextInputHandler::SetEllipseTool() { selectEllipseTool(); }
void DrawContextInputHandler::SetRectangleTool() { selectRectangleTool(); }
void DrawContextInputHandler::NewLayer() { runOpenNewLayer(); }
void DrawContextInputHandler::LayerProperties() { runOpenLayerProperties(); }
void DrawContextInputHandler::InsertFrame() { runFrameInsert(); }
void DrawContextInputHandler::DuplicateFrame() { runFrameDuplicate(); }
void DrawContextInputHandler::DeleteFrame() { runFrameDelete(); }
void DrawContextInputHandler::CutFrame() { runFrameCut(); }
void DrawContextInputHandler::CopyFrame() { runFrameCopy(); }
void DrawContextInputHandler::PasteFrame() { runFramePaste(); }
void DrawContextInputHandler::ClearFrame() { runFrameClear(); }
void DrawContextInputHandler::StepForward() { runFrameStepForward(); }
void DrawContextInputHandler::StepBack() { runFrameStepBack(); }
void DrawContextInputHandler::ToggleGhostPrevious() { runToggleGhostPrevious(); }
void DrawContextInputHandler::ToggleGhostNext() { runToggleGhostNext(); }
void DrawContextInputHandler::GhostingSettings() { runOpenGhostingSettings(); }
void DrawContextInputHandler::ShowToolbox() { runOpenToolbox(); }
void DrawContextInputHandler::ShowToolOptions() { runOpenToolOptions(); }
void DrawContextInputHandler::ShowLayerManager() { runOpenLayerManager(); }
void DrawContextInputHandler::ShowRetimingTool() { runOpenRetimingTool(); }
void DrawContextInputHandler::ShowColorPalette() { runOpenColorPalette(); }
void DrawContextInputHandler::SetTimelineDisplayOn() { runSetTimelineFrameDisplay(0); }
void DrawContextInputHandler::SetTimelineDisplaySelectionContext() { runSetTimelineFrameDisplay(1); }
void DrawContextInputHandler::SetTimelineDisplayOff() { runSetTimelineFrameDisplay(2); }
void DrawContextInputHandler::DeleteActiveLayer() { runDeleteActiveLayer(); }
void DrawContextInputHandler::DeleteActiveCameraLayers() { runDeleteActiveCameraLayers(); }
void DrawContextInputHandler::ClearAll() { runDeleteAllNodes(); }

// ---- Links ------------------------------------------------------------------------------

namespace {

// Each menu has a name a script can find it by (the user guide's pictures are taken so).
template <typename Handler>
void showAtCursor(void (*build)(QMenu&, Handler&), Handler& handler, const char* name) {
  QMenu menu;
  menu.setObjectName(QLatin1String(name));
  build(menu, handler);
  menu.exec(QCursor::pos());
}

void installMenuLinks() {
  UiLinks& links = uiLinks();
  links.showDrawToolMenu = [](DrawContextInputHandler& h, QWidget*) {
    showAtCursor(buildDrawToolMenu, h, "kwMqDrawToolMenu");
  };
  links.showTimelineFrameMenu = [](DrawContextInputHandler& h) {
    showAtCursor(buildTimelineFrameMenu, h, "kwMqTimelineFrameMenu");
  };
  links.showTransformContextMenu = [](TransformContextInputHandler& h) {
    showAtCursor(buildTransformMenu, h, "kwMqTransformMenu");
  };
}

// The links are there as soon as the plug-in's code is.
const bool g_menuLinks = (installMenuLinks(), true);

}  // namespace

}  // namespace mq
