// The one place that makes and deletes the plug-in's tool windows. Each modeless panel is
// a singleton of the current load, made unshown under the host's main window the first
// time it is asked for; its window geometry lives in the preferences, so it reopens where
// it was after an unload and load. Modal dialogs are run through the launchers here.
//
// A panel or dialog joins by registering its maker from its own source file:
//
//   const mq::PanelRegistration kToolbox(mq::PanelId::Toolbox,
//                                        [](QWidget* parent) -> QDialog* { return new ToolboxDialog(parent); });
//   const mq::DialogRegistration kAbout(mq::DialogId::About, [](QWidget* parent) { AboutDialog d(parent); d.exec(); });
//
// A registration may also bring an install function, run at every load, which sets the
// links the commands and the node reach the panel through (core/ui_links.h).
#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

class QDialog;
class QWidget;

namespace mq {

struct UiLinks;

// In the order a reset and an unload take them down.
enum class PanelId { LayerManager, Toolbox, ToolOptions, ColorPalette, Retiming };
constexpr int kPanelCount = 5;

enum class DialogId { Ghosting, NewLayer, Preferences, About };

using PanelMaker = std::function<QDialog*(QWidget* parent)>;
using DialogLauncher = std::function<void(QWidget* parent)>;
using LayerPropertiesLauncher = std::function<void(const QString& camera, int index, QWidget* parent)>;
using LinkInstaller = std::function<void(UiLinks&)>;

struct PanelRegistration {
  // interactiveOnly: without a user interface the getter answers null.
  PanelRegistration(PanelId id, PanelMaker maker, bool interactiveOnly = false, LinkInstaller install = nullptr);
};
struct DialogRegistration {
  DialogRegistration(DialogId id, DialogLauncher launcher, LinkInstaller install = nullptr);
  DialogRegistration(LayerPropertiesLauncher launcher, LinkInstaller install = nullptr);
};
// Links alone, for a window the commands reach other than through a panel getter or a
// dialog launcher above.
struct LinkRegistration {
  explicit LinkRegistration(LinkInstaller install);
};

// The panel of this load, made unshown under the host's main window on first use; null
// where it cannot be had (not registered, no user interface for an interactive-only
// panel, no main window).
QDialog* panel(PanelId id);
// The panel if it exists; never makes it.
QDialog* existingPanel(PanelId id);

// The saved geometry of a panel, as it is kept in the preferences.
QByteArray& panelGeometry(PanelId id);
void restorePanelGeometry(QWidget& window, PanelId id);
void keepPanelGeometry(const QWidget& window, PanelId id);

// Default window flags less the title bar's context-help button.
void removeContextHelp(QWidget& window);

// Modal launchers; a null parent means the host's main window. Each returns when the
// dialog is closed; nothing is shown when the dialog is not registered.
void showGhostingDialog(QWidget* parent = nullptr);
void showNewLayerDialog(QWidget* parent = nullptr);
void showPreferencesDialog(QWidget* parent = nullptr);
void showAboutDialog(QWidget* parent = nullptr);
void showLayerPropertiesDialog(const QString& camera, int index, QWidget* parent = nullptr);

// Closes and deletes every panel, then forgets their geometry: each opens at its default
// place next time.
void resetPanels();
// Keeps every panel's geometry, then deletes it (unload and quit).
void closeAllPanels();

// Points the commands' and the node's links at the panel manager and at every registered
// panel; run at each load.
void installPanelLinks();

}  // namespace mq
