/*
 * Keeps one shared table of callbacks and tests the link on each forwarded call, so a link may be
 * installed or emptied between calls.
 */
#include "core/ui_links.h"

namespace mq {

// Built on the first call, so static initialisers elsewhere can already use it.
UiLinks& uiLinks() {
  static UiLinks links;
  return links;
}

void refreshTimelineDisplay() {
  if (uiLinks().refreshTimelineDisplay) uiLinks().refreshTimelineDisplay();
}

void setDrawContextActive(bool active) {
  if (uiLinks().setDrawContextActive) uiLinks().setDrawContextActive(active);
}

void clearLayerManagerPanel() {
  if (uiLinks().clearLayerManager) uiLinks().clearLayerManager();
}

void fillLayerManagerPanel(LayerManager& manager) {
  if (uiLinks().fillLayerManager) uiLinks().fillLayerManager(manager);
}

void refreshToolOptions() {
  if (uiLinks().refreshToolOptions) uiLinks().refreshToolOptions();
}

}  // namespace mq
