// The plug-in's one door to the host: messages to the script editor, MEL command runners
// and the host state the rest of the plug-in asks for. Every query turns a host failure
// into a neutral result (false, empty, 0) rather than an error, unless it says otherwise.
#pragma once

#include <QColor>
#include <QString>

#include <maya/MDoubleArray.h>
#include <maya/MTime.h>

class QWidget;

namespace mq {

// Messages, each prefixed "[Marquill2] ".
void logInfo(const QString& text);
void logWarning(const QString& text);
void logError(const char* text);
void logError(const QString& text);

// A MEL string literal holding text exactly: quoted, with backslash escapes for the
// characters MEL would otherwise read differently. Every line built from a name goes
// through it, so no name can change what the line does.
QString melQuoted(const QString& text);

// MEL through MGlobal::executeCommand. The typed runners succeed only when the command
// succeeds and its result has exactly the asked type; otherwise they return false and
// leave the out value untouched.
bool runCommand(const QString& command, bool display = false, bool undoable = false);
bool runCommandInt(const QString& command, int& result);
bool runCommandString(const QString& command, QString& result);
bool runCommandDoubleArray(const QString& command, MDoubleArray& result);

// Host state.
bool isBatchMode();         // false if the query fails
QString userPrefDir();      // empty on failure
MTime currentTime();
MTime minTime();
MTime maxTime();
int currentFrame();         // current time in the UI unit, truncated toward zero; saturated at the int range
void setCurrentFrame(int frame);
void setCurrentTime(const MTime& time);
bool isPlaying();
bool isCachedPlaybackEnabled();
// The highlighted time slider range [start, end); false if the query failed or end == start.
bool timeSliderRange(MDoubleArray& range);
bool isTimeSliderRangeVisible();

// Tool contexts. The name reaches the MEL line as a quoted string, so whatever it holds it
// can only ever name a context.
bool contextExists(const QString& name);  // false if the query fails
bool setToolTo(const QString& name);      // true if the host switched to it

// Host colour slider groups.
// A group reduced to its colour swatch: `width` wide, the swatch `height` high. It is
// made under the host's current parent; the caller places the widget where it belongs.
// Null if the group could not be made or its widget is not found.
QWidget* compactColorSliderGrp(const QString& name, int width, int height);
// The group's colour, opaque; invalid when the group cannot be read.
QColor colorSliderGrpColor(const QString& name);

}  // namespace mq
