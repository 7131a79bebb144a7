#include "prefs/preferences.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariant>

#include "core/host_interface.h"

namespace mq {
namespace {

constexpr const char* kFileName = "marquill2.ini";
constexpr int kFileVersion = 1;

void UnknownTool(int tool) { logError(QStringLiteral("Unknown tool type: %1").arg(tool)); }

// ---- Reading one key --------------------------------------------------------------------
// A key that is missing, or whose value does not read as its type, gives the default:
// a damaged file costs only the values that are damaged.

// QSettings keeps what it is given in a process-wide cache that outlives this library, so
// nothing handed to it may point into the library's own read-only data, as the text of a
// QStringLiteral does: after an unload the cache would read unmapped memory.
QString Key(const char* name) { return QString::fromLatin1(name); }
QString Owned(const QString& text) { return QString(text.constData(), text.size()); }

int ReadInt(const QSettings& s, const char* key, int fallback) {
  const QVariant v = s.value(QLatin1String(key));
  bool ok = false;
  const int value = v.isValid() ? v.toInt(&ok) : 0;
  return ok ? value : fallback;
}

int ReadClamped(const QSettings& s, const char* key, int fallback, int low, int high) {
  return std::clamp(ReadInt(s, key, fallback), low, high);
}

bool ReadBool(const QSettings& s, const char* key, bool fallback) {
  const QVariant v = s.value(QLatin1String(key));
  if (!v.isValid()) return fallback;
  if (v.type() == QVariant::Bool) return v.toBool();
  // QVariant calls any other non-empty text "true"; only the spellings we write count.
  const QString text = v.toString().trimmed().toLower();
  if (text == QLatin1String("true") || text == QLatin1String("1")) return true;
  if (text == QLatin1String("false") || text == QLatin1String("0")) return false;
  return fallback;
}

QString ReadString(const QSettings& s, const char* key, const QString& fallback) {
  const QVariant v = s.value(QLatin1String(key));
  return v.isValid() && v.canConvert<QString>() ? v.toString() : fallback;
}

QByteArray ReadBytes(const QSettings& s, const char* key) {
  const QVariant v = s.value(QLatin1String(key));
  return v.isValid() && v.canConvert<QByteArray>() ? v.toByteArray() : QByteArray();
}

QColor ReadColor(const QSettings& s, const char* key, const QColor& fallback) {
  const QVariant v = s.value(QLatin1String(key));
  if (!v.isValid()) return fallback;
  QColor color;
  if (v.userType() == QMetaType::QColor) {
    // Qt's reader of a stored colour takes its kind byte as it comes, so a damaged file
    // can give a colour of no kind at all, which is not even safe to copy. The kind is
    // read as raw bytes first (it is the object's first field) and such a colour is
    // treated as unreadable.
    static_assert(std::is_standard_layout<QColor>::value && sizeof(QColor::Invalid) == sizeof(int),
                  "a colour's kind is read as the int at its start");
    int kind = QColor::Invalid;
    std::memcpy(&kind, v.constData(), sizeof kind);
    if (kind < QColor::Rgb || kind > QColor::ExtendedRgb) return fallback;
    color = *static_cast<const QColor*>(v.constData());
  } else if (v.canConvert<QString>()) {
    color = QColor(v.toString().trimmed());  // "#rrggbb", "#aarrggbb" or an SVG name
  }
  // An invalid colour would draw as transparent black; the default is what was meant.
  return color.isValid() ? color : fallback;
}

// An enumeration value, taken only if 0 <= value <= max (one unsigned comparison);
// otherwise the current value stays.
int ReadEnum(const QSettings& s, const char* key, int fallback, int current, unsigned max) {
  const QVariant v = s.value(QLatin1String(key));
  if (!v.isValid()) return fallback;
  bool ok = false;
  const int value = v.toInt(&ok);
  return ok && static_cast<unsigned>(value) <= max ? value : current;
}

void ReadAll(Preferences& p, QSettings& s) {
  const Preferences d;  // defaults

  s.beginGroup(Key("main"));
  p.mainMenuName = ReadString(s, "mainMenuName", d.mainMenuName);
  p.toolboxGeometry = ReadBytes(s, "toolboxGeometry");
  p.toolOptionsGeometry = ReadBytes(s, "toolOptionsGeometry");
  p.layerManagerGeometry = ReadBytes(s, "layerManagerGeometry");
  p.colorPaletteGeometry = ReadBytes(s, "colorPaletteGeometry");
  p.retimingToolGeometry = ReadBytes(s, "retimingToolGeometry");
  s.endGroup();

  s.beginGroup(Key("tools"));
  p.activeTool = ReadEnum(s, "activeTool", d.activeTool, p.activeTool, 8);
  p.activeColor = ReadColor(s, "activeColor", d.activeColor);
  p.pencilSize = ReadClamped(s, "pencilSize", d.pencilSize, 1, 100);
  p.pencilOpacity = ReadClamped(s, "pencilOpacity", d.pencilOpacity, 1, 100);
  p.pencilTabletEnabled = ReadBool(s, "pencilTabletEnabled", d.pencilTabletEnabled);
  p.brushSize = ReadClamped(s, "brushSize", d.brushSize, 1, 100);
  p.brushOpacity = ReadClamped(s, "brushOpacity", d.brushOpacity, 1, 100);
  p.brushTabletEnabled = ReadBool(s, "brushTabletEnabled", d.brushTabletEnabled);
  p.eraserSize = ReadClamped(s, "eraserSize", d.eraserSize, 1, 100);
  p.textFontFamily = ReadString(s, "textFontFamily", d.textFontFamily);
  p.textSize = ReadClamped(s, "textSize", d.textSize, 1, 100);
  p.textOpacity = ReadClamped(s, "textOpacity", d.textOpacity, 1, 100);
  p.lineSize = ReadClamped(s, "lineSize", d.lineSize, 1, 50);
  p.lineOpacity = ReadClamped(s, "lineOpacity", d.lineOpacity, 1, 100);
  p.arrowSize = ReadClamped(s, "arrowSize", d.arrowSize, 1, 50);
  p.arrowOpacity = ReadClamped(s, "arrowOpacity", d.arrowOpacity, 1, 100);
  p.ellipseSize = ReadClamped(s, "ellipseSize", d.ellipseSize, 1, 50);
  p.ellipseOpacity = ReadClamped(s, "ellipseOpacity", d.ellipseOpacity, 1, 100);
  p.rectangleSize = ReadClamped(s, "rectangleSize", d.rectangleSize, 1, 50);
  p.rectangleOpacity = ReadClamped(s, "rectangleOpacity", d.rectangleOpacity, 1, 100);
  p.ghostPrev = ReadBool(s, "ghostPrev", d.ghostPrev);
  p.ghostNext = ReadBool(s, "ghostNext", d.ghostNext);
  for (auto [key, field] : {std::pair<const char*, int*>{"ghostPrevCount", &p.ghostPrevCount},
                            std::pair<const char*, int*>{"ghostNextCount", &p.ghostNextCount}}) {
    const int count = ReadInt(s, key, 3);
    *field = count >= 1 && count <= 9 ? count : 3;
  }
  p.ghostColorOverride = ReadBool(s, "ghostColorOverride", d.ghostColorOverride);
  p.ghostColorOverridePrev = ReadColor(s, "ghostColorOverridePrev", d.ghostColorOverridePrev);
  p.ghostColorOverrideNext = ReadColor(s, "ghostColorOverrideNext", d.ghostColorOverrideNext);
  p.retimeMoveToNextFrame = ReadBool(s, "retimeMoveToNextFrame", d.retimeMoveToNextFrame);
  s.endGroup();

  s.beginGroup(Key("preferences"));
  p.drawToolContextMenu = ReadBool(s, "drawToolContextMenu", d.drawToolContextMenu);
  p.transformToolContextMenu =
      ReadBool(s, "transformToolContextMenu", d.transformToolContextMenu);
  p.timelineContextMenu = ReadBool(s, "timelineContextMenu", d.timelineContextMenu);
  p.toolboxDrawToolContextMenu =
      ReadBool(s, "toolboxDrawToolContextMenu", d.toolboxDrawToolContextMenu);
  p.toolboxGhostingContextMenu =
      ReadBool(s, "toolboxGhostingContextMenu", d.toolboxGhostingContextMenu);
  p.showMainMenuInAnimationSet =
      ReadBool(s, "showMainMenuInAnimationSet", d.showMainMenuInAnimationSet);
  p.disableGhostingDuringPlayback =
      ReadBool(s, "disableGhostingDuringPlayback", d.disableGhostingDuringPlayback);
  p.timeControlRangeMoveEnabled =
      ReadBool(s, "timeControlRangeMoveEnabled", d.timeControlRangeMoveEnabled);
  p.ignore2dPanZoom = ReadBool(s, "ignore2dPanZoom", d.ignore2dPanZoom);
  p.defaultLayerState =
      ReadEnum(s, "defaultLayerState", d.defaultLayerState, p.defaultLayerState, 2);
  p.automaticallyAddFirstLayer =
      ReadBool(s, "automaticallyAddFirstLayer", d.automaticallyAddFirstLayer);
  p.alwaysDisplayNewLayerDialog =
      ReadBool(s, "alwaysDisplayNewLayerDialog", d.alwaysDisplayNewLayerDialog);
  p.insertDefaultStaticFrame =
      ReadBool(s, "insertDefaultStaticFrame", d.insertDefaultStaticFrame);
  p.defaultStaticFrameTime = ReadInt(s, "defaultStaticFrameTime", d.defaultStaticFrameTime);
  p.timelineFrameDisplay =
      ReadEnum(s, "timelineFrameDisplay", d.timelineFrameDisplay, p.timelineFrameDisplay, 2);
  p.timelineFrameColor = ReadColor(s, "timelineFrameColor", d.timelineFrameColor);
  p.decodedCanvasBudgetMB =
      ReadClamped(s, "decodedCanvasBudgetMB", d.decodedCanvasBudgetMB, 0, kMaxDecodedCanvasBudgetMB);
  s.endGroup();
}

void WriteAll(const Preferences& p, QSettings& s) {
  s.beginGroup(Key("main"));
  s.setValue(Key("version"), kFileVersion);
  s.setValue(Key("mainMenuName"), Owned(p.mainMenuName));
  s.setValue(Key("toolboxGeometry"), p.toolboxGeometry);
  s.setValue(Key("toolOptionsGeometry"), p.toolOptionsGeometry);
  s.setValue(Key("layerManagerGeometry"), p.layerManagerGeometry);
  s.setValue(Key("colorPaletteGeometry"), p.colorPaletteGeometry);
  s.setValue(Key("retimingToolGeometry"), p.retimingToolGeometry);
  s.endGroup();

  s.beginGroup(Key("tools"));
  s.setValue(Key("activeTool"), p.activeTool);
  s.setValue(Key("activeColor"), p.activeColor);
  s.setValue(Key("pencilSize"), p.pencilSize);
  s.setValue(Key("pencilOpacity"), p.pencilOpacity);
  s.setValue(Key("pencilTabletEnabled"), p.pencilTabletEnabled);
  s.setValue(Key("brushSize"), p.brushSize);
  s.setValue(Key("brushOpacity"), p.brushOpacity);
  s.setValue(Key("brushTabletEnabled"), p.brushTabletEnabled);
  s.setValue(Key("eraserSize"), p.eraserSize);
  s.setValue(Key("textFontFamily"), Owned(p.textFontFamily));
  s.setValue(Key("textSize"), p.textSize);
  s.setValue(Key("textOpacity"), p.textOpacity);
  s.setValue(Key("lineSize"), p.lineSize);
  s.setValue(Key("lineOpacity"), p.lineOpacity);
  s.setValue(Key("arrowSize"), p.arrowSize);
  s.setValue(Key("arrowOpacity"), p.arrowOpacity);
  s.setValue(Key("ellipseSize"), p.ellipseSize);
  s.setValue(Key("ellipseOpacity"), p.ellipseOpacity);
  s.setValue(Key("rectangleSize"), p.rectangleSize);
  s.setValue(Key("rectangleOpacity"), p.rectangleOpacity);
  s.setValue(Key("ghostPrev"), p.ghostPrev);
  s.setValue(Key("ghostNext"), p.ghostNext);
  s.setValue(Key("ghostPrevCount"), p.ghostPrevCount);
  s.setValue(Key("ghostNextCount"), p.ghostNextCount);
  s.setValue(Key("ghostColorOverride"), p.ghostColorOverride);
  s.setValue(Key("ghostColorOverridePrev"), p.ghostColorOverridePrev);
  s.setValue(Key("ghostColorOverrideNext"), p.ghostColorOverrideNext);
  s.setValue(Key("retimeMoveToNextFrame"), p.retimeMoveToNextFrame);
  s.endGroup();

  s.beginGroup(Key("preferences"));
  s.setValue(Key("drawToolContextMenu"), p.drawToolContextMenu);
  s.setValue(Key("transformToolContextMenu"), p.transformToolContextMenu);
  s.setValue(Key("timelineContextMenu"), p.timelineContextMenu);
  s.setValue(Key("toolboxDrawToolContextMenu"), p.toolboxDrawToolContextMenu);
  s.setValue(Key("toolboxGhostingContextMenu"), p.toolboxGhostingContextMenu);
  s.setValue(Key("showMainMenuInAnimationSet"), p.showMainMenuInAnimationSet);
  s.setValue(Key("disableGhostingDuringPlayback"), p.disableGhostingDuringPlayback);
  s.setValue(Key("timeControlRangeMoveEnabled"), p.timeControlRangeMoveEnabled);
  s.setValue(Key("ignore2dPanZoom"), p.ignore2dPanZoom);
  s.setValue(Key("defaultLayerState"), p.defaultLayerState);
  s.setValue(Key("automaticallyAddFirstLayer"), p.automaticallyAddFirstLayer);
  s.setValue(Key("alwaysDisplayNewLayerDialog"), p.alwaysDisplayNewLayerDialog);
  s.setValue(Key("insertDefaultStaticFrame"), p.insertDefaultStaticFrame);
  s.setValue(Key("defaultStaticFrameTime"), p.defaultStaticFrameTime);
  s.setValue(Key("timelineFrameDisplay"), p.timelineFrameDisplay);
  s.setValue(Key("timelineFrameColor"), p.timelineFrameColor);
  s.setValue(Key("decodedCanvasBudgetMB"), p.decodedCanvasBudgetMB);
  s.endGroup();
}

}  // namespace

// ---- Per-tool accessors -----------------------------------------------------------------

int Preferences::GetToolSize(int tool) const {
  switch (tool) {
    case 0: return pencilSize;
    case 1: return brushSize;
    case 2: return eraserSize;
    case 3: return textSize;
    case 4: return lineSize;
    case 5: return arrowSize;
    case 6: return ellipseSize;
    case 7: return rectangleSize;
    default: UnknownTool(tool); return pencilSize;
  }
}

int Preferences::GetToolOpacity(int tool) const {
  switch (tool) {
    case 0: return pencilOpacity;
    case 1: return brushOpacity;
    case 2: return eraserOpacity;
    case 3: return textOpacity;
    case 4: return lineOpacity;
    case 5: return arrowOpacity;
    case 6: return ellipseOpacity;
    case 7: return rectangleOpacity;
    default: UnknownTool(tool); return pencilOpacity;
  }
}

int Preferences::GetToolHardness(int tool) const {
  switch (tool) {
    case 1: return brushHardness;
    case 2: return eraserHardness;
    default: return 100;
  }
}

bool Preferences::IsToolTabletEnabled(int tool) const {
  switch (tool) {
    case 0: return pencilTabletEnabled;
    case 1: return brushTabletEnabled;
    case 2: return eraserTabletEnabled;
    default: return false;
  }
}

void Preferences::SetToolSize(int tool, int value) {
  int* fields[] = {&pencilSize, &brushSize, &eraserSize, &textSize,
                   &lineSize,   &arrowSize, &ellipseSize, &rectangleSize};
  if (tool < 0 || tool > 7) {
    UnknownTool(tool);
    return;
  }
  *fields[tool] = std::clamp(value, 1, tool <= 3 ? 100 : 50);
}

void Preferences::SetToolOpacity(int tool, int value) {
  int* fields[] = {&pencilOpacity, &brushOpacity, &eraserOpacity, &textOpacity,
                   &lineOpacity,   &arrowOpacity, &ellipseOpacity, &rectangleOpacity};
  if (tool < 0 || tool > 7) {
    UnknownTool(tool);
    return;
  }
  *fields[tool] = std::clamp(value, 1, 100);
}

void Preferences::SetToolHardness(int tool, int value) {
  if (tool == 1)
    brushHardness = value < 0 ? 10 : std::min(value, 100);
  else if (tool == 2)
    eraserHardness = value < 0 ? 0 : std::min(value, 100);
}

// ---- The file ---------------------------------------------------------------------------

Preferences& prefs() {
  static Preferences instance;
  return instance;
}

QString PreferencesPath() {
  const QString dir = userPrefDir();
  if (dir.isEmpty()) {
    logError("Failed to retrieve Maya prefs directory");
    return QString();
  }
  return QFileInfo(dir + QLatin1Char('/') + QLatin1String(kFileName)).absoluteFilePath();
}

void LoadPreferences() {
  const QString path = PreferencesPath();
  if (!path.isEmpty()) LoadPreferences(prefs(), path);
}

void SavePreferences() {
  const QString path = PreferencesPath();
  if (path.isEmpty()) return;
  SavePreferencesReporting(prefs(), path);
}

bool SavePreferencesReporting(const Preferences& p, const QString& path) {
  // The host's quit saves and the unload that follows saves again: a save failing twice
  // for the same reason is one problem, told once, until a save succeeds.
  static QString lastReported;
  QString reason;
  if (SavePreferences(p, path, &reason)) {
    lastReported.clear();
    return true;
  }
  const QString message = QStringLiteral("Failed to save preferences: %1 (%2)").arg(path, reason);
  if (message != lastReported) logError(message);
  lastReported = message;
  return false;
}

namespace {

// The elements of a line's value as QSettings splits and unescapes them, loosely: the
// text after the first '=' (keys escape theirs), split at commas outside double quotes,
// the quotes dropped, "\\x40", "\\100" and "\\@" all giving '@', a backslash before a line
// break joining the lines. Looser than QSettings only ever looks at more, not less.
QStringList ValueElements(const QByteArray& line) {
  QStringList elements;
  const int equals = line.indexOf('=');
  if (equals < 0) return elements;
  const auto hexValue = [](char h) {
    if (h >= '0' && h <= '9') return h - '0';
    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
    return -1;
  };
  QString current;
  bool quoted = false;
  for (int i = equals + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      elements << current;
      current.clear();
    } else if (c != '\\' || i + 1 >= line.size()) {
      current += QChar(static_cast<uchar>(c));
    } else {
      const char e = line[++i];
      if (e == 'x') {
        uint value = 0;
        while (i + 1 < line.size() && hexValue(line[i + 1]) >= 0)
          value = ((value << 4) | static_cast<uint>(hexValue(line[++i]))) & 0xffffu;
        current += QChar(static_cast<ushort>(value));
      } else if (e >= '0' && e <= '7') {
        uint value = static_cast<uint>(e - '0');
        for (int k = 0; k < 2 && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '7'; ++k)
          value = value * 8 + static_cast<uint>(line[++i] - '0');
        current += QChar(static_cast<ushort>(value));
      } else if (e != '\n' && e != '\r') {
        current += QChar(static_cast<uchar>(e));
      }
    }
  }
  elements << current;
  return elements;
}

// True if the line holds a stored value of any kind but a colour. QSettings rebuilds a
// value written "@Variant(...)" from the bytes inside as whatever kind of object those
// bytes name, as soon as it reads the file: a list or an image from a damaged file can
// ask for memory without end. The plug-in stores only colours that way, and a colour's
// bytes have a fixed small size, so every other kind is refused unread. (A string that
// merely holds the text is saved as "@String(...)" and is no stored value.)
bool HoldsForeignValue(const QByteArray& line) {
  static const QString variant = QStringLiteral("@Variant(");
  static const QString colour =
      QString(QChar(0)) + QChar(0) + QChar(0) + QChar(static_cast<ushort>(QMetaType::QColor));
  if (!line.contains("Variant") && !line.contains('\\')) return false;  // the common case, at once
  for (const QString& element : ValueElements(line)) {
    const QString text = element.trimmed();
    if (text.startsWith(variant) && text.midRef(variant.size(), colour.size()) != colour) return true;
  }
  return false;
}

// The file without the lines (lines continued with a backslash count as one) that hold
// foreign stored values; false when there are none.
bool WithoutForeignValues(const QByteArray& content, QByteArray& kept) {
  bool dropped = false;
  int start = 0;
  while (start < content.size()) {
    int end = start;
    // A logical line runs to a line break not escaped by a backslash.
    while (end < content.size()) {
      const int brk = content.indexOf('\n', end);
      if (brk < 0) {
        end = content.size();
        break;
      }
      int slash = brk - 1;
      if (slash >= start && content[slash] == '\r') --slash;
      end = brk + 1;
      if (slash < start || content[slash] != '\\') break;
    }
    const QByteArray line = content.mid(start, end - start);
    if (HoldsForeignValue(line))
      dropped = true;
    else
      kept += line;
    start = end;
  }
  return dropped;
}

}  // namespace

void LoadPreferences(Preferences& p, const QString& path) {
  // QSettings reads a missing or unreadable file as empty and keeps whatever lines of a
  // damaged one it can parse, so every key falls back to its default on its own. Lines
  // it must not even parse are left out of a copy it reads instead.
  QFile file(path);
  QByteArray content;
  if (file.open(QIODevice::ReadOnly)) content = file.readAll();
  file.close();
  QByteArray kept;
  if (!WithoutForeignValues(content, kept)) {
    QSettings settings(path, QSettings::IniFormat);
    ReadAll(p, settings);
    return;
  }
  QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/marquill2.XXXXXX.ini"));
  if (!copy.open() || copy.write(kept) != kept.size() || !copy.flush()) return;  // nothing safe to read
  copy.close();
  QSettings settings(copy.fileName(), QSettings::IniFormat);
  ReadAll(p, settings);
}

bool SavePreferences(const Preferences& p, const QString& path, QString* error) {
  const auto fail = [error](const QString& reason) {
    if (error) *error = reason;
    return false;
  };
  // QSettings writes its file at the path it is given, so it writes a temporary file
  // beside the real one, and the real one is replaced by a rename only once that file
  // is complete and on disk: a crash at any point leaves the old file or the new one.
  const QFileInfo target(path);
  if (!QDir().mkpath(target.absolutePath()))
    return fail(QStringLiteral("cannot create the folder %1").arg(target.absolutePath()));

  QTemporaryFile scratch(target.absoluteFilePath() + QStringLiteral(".XXXXXX.tmp"));
  if (!scratch.open()) return fail(scratch.errorString());
  scratch.close();
  {
    QSettings settings(scratch.fileName(), QSettings::IniFormat);
    settings.clear();
    WriteAll(p, settings);
    settings.sync();
    if (settings.status() == QSettings::AccessError) return fail(QStringLiteral("the settings could not be written"));
    if (settings.status() != QSettings::NoError) return fail(QStringLiteral("the settings could not be encoded"));
  }
  QFile written(scratch.fileName());
  if (!written.open(QIODevice::ReadOnly)) return fail(written.errorString());
  const QByteArray content = written.readAll();
  written.close();
  if (content.isEmpty()) return fail(QStringLiteral("the settings came out empty"));

  // QSaveFile writes next to the target, flushes it to disk and renames it over the
  // target on commit; until then the old file is untouched.
  QSaveFile out(target.absoluteFilePath());
  if (!out.open(QIODevice::WriteOnly)) return fail(out.errorString());
  if (out.write(content) != content.size()) {
    const QString reason = out.errorString();
    out.cancelWriting();
    return fail(reason);
  }
  if (!out.commit()) return fail(out.errorString());
  return true;
}

}  // namespace mq
