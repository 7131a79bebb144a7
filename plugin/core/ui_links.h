// Where the node and the commands reach parts of the plug-in that live above them (the
// timeline overlay, the layer manager panel, the views, the transform context). Each
// link is empty until its part exists and installs it, so a call through an empty link
// changes nothing: that is the whole behaviour in batch mode.
#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace mq {

class LayerManager;
class TransformContextInputHandler;
class DrawContextInputHandler;

struct UiLinks {
  // Timeline overlay. create makes it, hidden, over the host's time slider and answers
  // false when there is no time slider widget; delete detaches and deletes it (nothing
  // when there is none).
  std::function<bool()> createTimelineOverlay;
  std::function<void()> deleteTimelineOverlay;
  std::function<void()> refreshTimelineDisplay;
  std::function<void(bool)> setDrawContextActive;
  // Lets the overlay follow a range drag at a time change; true while it previews a move.
  std::function<bool()> followRangeDrag;
  // Layer manager panel.
  std::function<void()> clearLayerManager;
  std::function<void(LayerManager&)> fillLayerManager;
  // Every open panel: its geometry kept for the preferences, then closed and deleted.
  std::function<void()> closeAllPanels;
  // Views: redraw the active view now (current view only, not forced).
  std::function<void()> refreshActiveView;
  // The transform context, while it is the current tool: the host's time changed outside
  // playback (its pending transform ends if the frame did).
  std::function<void()> transformContextDeleteAction;
  // The transform tool's right-click menu, built on the handler whose slots its items
  // call (the handler holds the click position). While empty the click reaches the host.
  std::function<void(TransformContextInputHandler&)> showTransformContextMenu;
  // Right-click menus of the draw context, built on the input handler whose slots their
  // items call: the draw-tool menu over a view (at the cursor) and the frame menu over the
  // time slider. A menu whose link is empty is not shown and the click goes on to the host.
  std::function<void(DrawContextInputHandler& handler, QWidget* view)> showDrawToolMenu;
  std::function<void(DrawContextInputHandler& handler)> showTimelineFrameMenu;
  // The tool options panel reads the tool options again (after a size or opacity drag).
  std::function<void()> refreshToolOptions;
  // The modeless panels' getters: the panel, made unshown under the host's main window on
  // first use; null where there is none. The utility command shows and raises them.
  std::function<QWidget*()> toolboxDialog;
  std::function<QWidget*()> toolOptionsDialog;
  std::function<QWidget*()> layerManagerDialog;
  std::function<QWidget*()> colorPaletteDialog;
  std::function<QWidget*()> retimingDialog;
  // The toolbox reads the active tool, the draw colour and the ghosting switches again, or
  // the tools' options; nothing while it does not exist.
  std::function<void()> refreshToolbox;
  std::function<void()> refreshToolboxOptions;
  // Modal dialogs under the host's main window; each returns once the dialog is closed.
  std::function<void()> showNewLayerDialog;
  std::function<void()> showGhostingDialog;
  std::function<void()> showPreferencesDialog;
  std::function<void()> showAboutDialog;
  std::function<void(const QString& camera, int index)> showLayerPropertiesDialog;
  std::function<void()> showImportDialog;
  // Closes and deletes every panel and forgets their saved geometry.
  std::function<void()> resetPanels;
  // An image sequence import reports how many of its files are read, and done == total
  // once it ends, whatever the outcome; answering false cancels it (the import then
  // changes nothing).
  std::function<bool(int done, int total)> importProgress;
};

UiLinks& uiLinks();

// Calls through the links, doing nothing while a link is empty.
void refreshTimelineDisplay();
void setDrawContextActive(bool active);
void clearLayerManagerPanel();
void fillLayerManagerPanel(LayerManager& manager);
void refreshToolOptions();

}  // namespace mq
