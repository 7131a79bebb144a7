#include "panels/panel_manager.h"

#include <array>
#include <utility>
#include <vector>

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <maya/MQtUtil.h>

#include "core/lifecycle.h"
#include "core/ui_links.h"
#include "prefs/preferences.h"

namespace mq {

namespace {

struct PanelEntry {
  PanelMaker maker;
  bool interactiveOnly = false;
  // Guarded: the host's main window deletes its children when it goes first (at quit).
  QPointer<QDialog> instance;
};

// Registrations run during static initialisation, so everything they fill is reached
// through function-local statics.
std::array<PanelEntry, kPanelCount>& panels() {
  static std::array<PanelEntry, kPanelCount> entries;
  return entries;
}

std::array<DialogLauncher, 4>& dialogs() {
  static std::array<DialogLauncher, 4> launchers;
  return launchers;
}

LayerPropertiesLauncher& layerPropertiesLauncher() {
  static LayerPropertiesLauncher launcher;
  return launcher;
}

std::vector<LinkInstaller>& installers() {
  static std::vector<LinkInstaller> list;
  return list;
}

PanelEntry& entry(PanelId id) { return panels()[static_cast<std::size_t>(id)]; }

constexpr PanelId kTeardownOrder[] = {PanelId::LayerManager, PanelId::Toolbox, PanelId::ToolOptions,
                                      PanelId::ColorPalette, PanelId::Retiming};

QWidget* parentOrMainWindow(QWidget* parent) { return parent ? parent : MQtUtil::mainWindow(); }

void launch(DialogId id, QWidget* parent) {
  const DialogLauncher& launcher = dialogs()[static_cast<std::size_t>(id)];
  QWidget* owner = parentOrMainWindow(parent);
  if (launcher && owner) launcher(owner);
}

// Takes a panel out of the window tree and deletes it; `keep` first stores its geometry.
void dispose(PanelId id, bool keep) {
  PanelEntry& e = entry(id);
  QDialog* window = e.instance.data();
  e.instance.clear();
  if (!window) return;
  if (keep)
    keepPanelGeometry(*window, id);
  else
    window->close();
  window->setParent(nullptr);
  delete window;
}

}  // namespace

PanelRegistration::PanelRegistration(PanelId id, PanelMaker maker, bool interactiveOnly, LinkInstaller install) {
  PanelEntry& e = entry(id);
  e.maker = std::move(maker);
  e.interactiveOnly = interactiveOnly;
  if (install) installers().push_back(std::move(install));
}

DialogRegistration::DialogRegistration(DialogId id, DialogLauncher launcher, LinkInstaller install) {
  dialogs()[static_cast<std::size_t>(id)] = std::move(launcher);
  if (install) installers().push_back(std::move(install));
}

DialogRegistration::DialogRegistration(LayerPropertiesLauncher launcher, LinkInstaller install) {
  layerPropertiesLauncher() = std::move(launcher);
  if (install) installers().push_back(std::move(install));
}

LinkRegistration::LinkRegistration(LinkInstaller install) { installers().push_back(std::move(install)); }

QDialog* panel(PanelId id) {
  PanelEntry& e = entry(id);
  if (e.instance) return e.instance.data();
  if (!e.maker || (e.interactiveOnly && !isInteractive())) return nullptr;
  QWidget* mainWindow = MQtUtil::mainWindow();
  if (!mainWindow) return nullptr;
  e.instance = e.maker(mainWindow);
  return e.instance.data();
}

QDialog* existingPanel(PanelId id) { return entry(id).instance.data(); }

QByteArray& panelGeometry(PanelId id) {
  Preferences& p = prefs();
  switch (id) {
    case PanelId::LayerManager: return p.layerManagerGeometry;
    case PanelId::Toolbox: return p.toolboxGeometry;
    case PanelId::ToolOptions: return p.toolOptionsGeometry;
    case PanelId::ColorPalette: return p.colorPaletteGeometry;
    case PanelId::Retiming: break;
  }
  return p.retimingToolGeometry;
}

void restorePanelGeometry(QWidget& window, PanelId id) {
  const QByteArray& saved = panelGeometry(id);
  // An empty array means "never placed": the window keeps the place Qt gives it.
  if (!saved.isEmpty()) window.restoreGeometry(saved);
}

void keepPanelGeometry(const QWidget& window, PanelId id) { panelGeometry(id) = window.saveGeometry(); }

void removeContextHelp(QWidget& window) {
  window.setWindowFlags(window.windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

void showGhostingDialog(QWidget* parent) { launch(DialogId::Ghosting, parent); }
void showNewLayerDialog(QWidget* parent) { launch(DialogId::NewLayer, parent); }
void showPreferencesDialog(QWidget* parent) { launch(DialogId::Preferences, parent); }
void showAboutDialog(QWidget* parent) { launch(DialogId::About, parent); }

void showLayerPropertiesDialog(const QString& camera, int index, QWidget* parent) {
  QWidget* owner = parentOrMainWindow(parent);
  if (layerPropertiesLauncher() && owner) layerPropertiesLauncher()(camera, index, owner);
}

void resetPanels() {
  for (PanelId id : kTeardownOrder) dispose(id, false);
  // Closing stored each window's geometry on the way; a reset forgets it all.
  for (PanelId id : kTeardownOrder) panelGeometry(id).clear();
}

void closeAllPanels() {
  for (PanelId id : kTeardownOrder) dispose(id, true);
}

void installPanelLinks() {
  UiLinks& l = uiLinks();
  l.toolboxDialog = [] { return static_cast<QWidget*>(panel(PanelId::Toolbox)); };
  l.toolOptionsDialog = [] { return static_cast<QWidget*>(panel(PanelId::ToolOptions)); };
  l.layerManagerDialog = [] { return static_cast<QWidget*>(panel(PanelId::LayerManager)); };
  l.colorPaletteDialog = [] { return static_cast<QWidget*>(panel(PanelId::ColorPalette)); };
  l.retimingDialog = [] { return static_cast<QWidget*>(panel(PanelId::Retiming)); };
  // A dialog nobody registered leaves its link empty, so the flag that opens it fails
  // instead of answering success for a dialog never shown.
  auto launcher = [](DialogId id, void (*show)(QWidget*)) -> std::function<void()> {
    if (!dialogs()[static_cast<std::size_t>(id)]) return nullptr;
    return [show] { show(nullptr); };
  };
  l.showGhostingDialog = launcher(DialogId::Ghosting, showGhostingDialog);
  l.showNewLayerDialog = launcher(DialogId::NewLayer, showNewLayerDialog);
  l.showPreferencesDialog = launcher(DialogId::Preferences, showPreferencesDialog);
  l.showAboutDialog = launcher(DialogId::About, showAboutDialog);
  l.showLayerPropertiesDialog = nullptr;
  if (layerPropertiesLauncher())
    l.showLayerPropertiesDialog = [](const QString& camera, int index) { showLayerPropertiesDialog(camera, index); };
  l.resetPanels = resetPanels;
  l.closeAllPanels = closeAllPanels;
  for (const LinkInstaller& install : installers()) install(l);
}

}  // namespace mq
