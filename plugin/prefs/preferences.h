// The process-wide user settings: tool options, the active tool and colour, ghosting,
// interface options and saved panel geometries, persisted in "marquill2.ini" (QSettings
// INI) in the host's user preferences folder. Everyone reads the fields directly.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

namespace mq {

constexpr int kMaxDecodedCanvasBudgetMB = 1 << 20;

struct Preferences {
  // Group "main" ("version" is written as 1 and never read).
  QString mainMenuName = QStringLiteral("MQ2");
  QByteArray toolboxGeometry;
  QByteArray toolOptionsGeometry;
  QByteArray layerManagerGeometry;
  QByteArray colorPaletteGeometry;
  QByteArray retimingToolGeometry;

  // Group "tools".
  int activeTool = 1;  // ToolType; 8 is accepted too
  QColor activeColor = QColor(Qt::cyan);
  int pencilSize = 6;
  int pencilOpacity = 100;
  bool pencilTabletEnabled = false;
  int brushSize = 6;
  int brushOpacity = 100;
  bool brushTabletEnabled = true;
  int eraserSize = 40;
  QString textFontFamily = QStringLiteral("Arial");
  int textSize = 20;
  int textOpacity = 100;
  int lineSize = 6;
  int lineOpacity = 100;
  int arrowSize = 6;
  int arrowOpacity = 100;
  int ellipseSize = 6;
  int ellipseOpacity = 100;
  int rectangleSize = 6;
  int rectangleOpacity = 100;
  bool ghostPrev = false;
  bool ghostNext = false;
  int ghostPrevCount = 3;
  int ghostNextCount = 3;
  bool ghostColorOverride = false;
  QColor ghostColorOverridePrev = QColor(Qt::darkGreen);
  QColor ghostColorOverrideNext = QColor(Qt::darkRed);
  bool retimeMoveToNextFrame = false;

  // Group "preferences".
  bool drawToolContextMenu = true;
  bool transformToolContextMenu = true;
  bool timelineContextMenu = true;
  bool toolboxDrawToolContextMenu = true;
  bool toolboxGhostingContextMenu = true;
  bool showMainMenuInAnimationSet = false;
  bool disableGhostingDuringPlayback = true;
  bool timeControlRangeMoveEnabled = true;
  bool ignore2dPanZoom = false;
  int defaultLayerState = 0;  // LayerState
  bool automaticallyAddFirstLayer = true;
  bool alwaysDisplayNewLayerDialog = false;
  bool insertDefaultStaticFrame = true;
  int defaultStaticFrameTime = -999;
  int timelineFrameDisplay = 0;  // TimelineFrameDisplay
  QColor timelineFrameColor = QColor(143, 193, 207);
  // Decoded canvases (4 MiB each) kept beyond what the display needs, in MiB; 0 keeps
  // every canvas decoded once shown. Read as 0 to kMaxDecodedCanvasBudgetMB.
  int decodedCanvasBudgetMB = 512;

  // Kept in memory only; every session starts with these.
  int eraserOpacity = 100;
  int brushHardness = 100;
  int eraserHardness = 100;
  bool eraserTabletEnabled = false;

  // Per-tool options by ToolType (0 to 7). An unknown tool is reported ("Unknown tool
  // type: %1") by the size and opacity accessors, which then fall back to the pencil.
  int GetToolSize(int tool) const;
  int GetToolOpacity(int tool) const;
  int GetToolHardness(int tool) const;  // 100 for tools without hardness
  bool IsToolTabletEnabled(int tool) const;
  void SetToolSize(int tool, int value);
  void SetToolOpacity(int tool, int value);
  void SetToolHardness(int tool, int value);  // brush and eraser only
};

// The process-wide instance.
Preferences& prefs();

// Absolute path of the preferences file; empty (with a message) when the host gives no
// user preferences folder.
QString PreferencesPath();
// Loads / saves the process-wide instance at PreferencesPath(); nothing for an empty path.
void LoadPreferences();
void SavePreferences();

// The same on any instance and file. Loading applies the load rules to every key found;
// a key that is missing or whose value does not read as its type gets its default (an
// enumeration value that is unreadable or out of range keeps the current value instead),
// so a missing, damaged or unreadable file costs only what cannot be read. Saving replaces
// the file in one step (the old file stays whole if saving fails or the process dies);
// false on failure, with the reason in `error` when given.
void LoadPreferences(Preferences& p, const QString& path);
bool SavePreferences(const Preferences& p, const QString& path, QString* error = nullptr);
// "Failed to save preferences: PATH (REASON)" when saving fails (not again for the same
// failure until a save succeeds); true on success.
bool SavePreferencesReporting(const Preferences& p, const QString& path);

}  // namespace mq
