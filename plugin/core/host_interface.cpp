#include "core/host_interface.h"

#include <cmath>

#include <QWidget>

#include <maya/MAnimControl.h>
#include <maya/MCommandResult.h>
#include <maya/MGlobal.h>
#include <maya/MQtUtil.h>
#include <maya/MString.h>

#include "core/frame_numbers.h"

namespace mq {

QString melQuoted(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out += QLatin1Char('"');
  for (QChar c : text) {
    switch (c.unicode()) {
      case '"': out += QLatin1String("\\\""); break;
      case '\\': out += QLatin1String("\\\\"); break;
      // A raw line break would end the literal for the MEL reader; the escapes read back
      // as the same characters.
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      case '\t': out += QLatin1String("\\t"); break;
      default: out += c;
    }
  }
  out += QLatin1Char('"');
  return out;
}

namespace {
const char* const kPrefix = "[Marquill2] ";

MString prefixed(const QString& text) { return MQtUtil::toMString(QString::fromLatin1(kPrefix) + text); }
}  // namespace

void logInfo(const QString& text) { MGlobal::displayInfo(prefixed(text)); }
void logWarning(const QString& text) { MGlobal::displayWarning(prefixed(text)); }
void logError(const char* text) { MGlobal::displayError(MString(kPrefix) + MString(text)); }
void logError(const QString& text) { MGlobal::displayError(prefixed(text)); }

bool runCommand(const QString& command, bool display, bool undoable) {
  return MGlobal::executeCommand(MQtUtil::toMString(command), display, undoable) == MS::kSuccess;
}

namespace {
// Runs a command with display and undo off; true only if it succeeded with a result of type t.
bool runTyped(const QString& command, MCommandResult::Type t, MCommandResult& result) {
  if (MGlobal::executeCommand(MQtUtil::toMString(command), result, false, false) != MS::kSuccess) return false;
  return result.resultType() == t;
}
}  // namespace

bool runCommandInt(const QString& command, int& result) {
  MCommandResult r;
  int v = 0;
  if (!runTyped(command, MCommandResult::kInt, r) || !r.getResult(v)) return false;
  result = v;
  return true;
}

bool runCommandString(const QString& command, QString& result) {
  MCommandResult r;
  MString v;
  if (!runTyped(command, MCommandResult::kString, r) || !r.getResult(v)) return false;
  result = MQtUtil::toQString(v);
  return true;
}

bool runCommandDoubleArray(const QString& command, MDoubleArray& result) {
  MCommandResult r;
  MDoubleArray v;
  if (!runTyped(command, MCommandResult::kDoubleArray, r) || !r.getResult(v)) return false;
  result = v;
  return true;
}

bool isBatchMode() {
  int batch = 0;
  return runCommandInt(QStringLiteral("about -batch"), batch) && batch != 0;
}

QString userPrefDir() {
  QString dir;
  return runCommandString(QStringLiteral("internalVar -userPrefDir"), dir) ? dir : QString();
}

MTime currentTime() { return MAnimControl::currentTime(); }
MTime minTime() { return MAnimControl::minTime(); }
MTime maxTime() { return MAnimControl::maxTime(); }

int currentFrame() { return SaturatedFrameNumber(currentTime().asUnits(MTime::uiUnit())); }

void setCurrentFrame(int frame) { MAnimControl::setCurrentTime(MTime(frame, MTime::uiUnit())); }
void setCurrentTime(const MTime& time) { MAnimControl::setCurrentTime(time); }
bool isPlaying() { return MAnimControl::isPlaying(); }

bool isCachedPlaybackEnabled() {
  bool exists = false;
  int value = MGlobal::optionVarIntValue("cachedPlaybackEnable", &exists);
  return exists && value != 0;
}

bool timeSliderRange(MDoubleArray& range) {
  MDoubleArray r;
  if (!runCommandDoubleArray(QStringLiteral("timeControl -q -rangeArray $gPlayBackSlider"), r) || r.length() < 2)
    return false;
  range = r;
  return r[1] != r[0];
}

bool isTimeSliderRangeVisible() {
  int visible = 0;
  return runCommandInt(QStringLiteral("timeControl -q -rangeVisible $gPlayBackSlider"), visible) && visible != 0;
}

bool contextExists(const QString& name) {
  int exists = 0;
  return runCommandInt(QStringLiteral("contextInfo -exists %1").arg(melQuoted(name)), exists) && exists != 0;
}

bool setToolTo(const QString& name) { return runCommand(QStringLiteral("setToolTo %1").arg(melQuoted(name))); }

QWidget* compactColorSliderGrp(const QString& name, int width, int height) {
  QString made;
  if (!runCommandString(QStringLiteral("colorSliderGrp -columnWidth3 0 %1 0 %2").arg(width).arg(melQuoted(name)), made))
    return nullptr;
  QWidget* group = MQtUtil::findControl(MQtUtil::toMString(made.isEmpty() ? name : made));
  if (!group) return nullptr;
  if (QWidget* slider = group->findChild<QWidget*>(QStringLiteral("slider"))) slider->hide();
  group->setFixedWidth(width);
  if (QWidget* port = group->findChild<QWidget*>(QStringLiteral("port"))) port->setFixedHeight(height);
  return group;
}

QColor colorSliderGrpColor(const QString& name) {
  MDoubleArray rgb;
  if (!runCommandDoubleArray(QStringLiteral("colorSliderGrp -q -rgbValue %1").arg(melQuoted(name)), rgb) ||
      rgb.length() < 3)
    return QColor();
  int c[3];
  for (unsigned int i = 0; i < 3; ++i) {
    // Halves round up: 0.5 gives 128.
    const double v = std::floor(rgb[i] * 255.0 + 0.5);
    if (!(v >= 0.0 && v <= 255.0)) return QColor();
    c[i] = static_cast<int>(v);
  }
  return QColor(c[0], c[1], c[2]);
}

}  // namespace mq
