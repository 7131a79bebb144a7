// The preferences file: whatever bytes "marquill2.ini" holds, loading gives values within
// the load rules (never a crash), and the values loaded save and load back to the same
// file (save -> load -> save).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include "host_session.h"
#include "prefs/preferences.h"

namespace {

QString Folder() {
  static const QString folder = [] {
    char shm[] = "/dev/shm/mq-fuzz-prefs-XXXXXX";
    char tmp[] = "/tmp/mq-fuzz-prefs-XXXXXX";
    const char* dir = ::mkdtemp(shm);
    if (!dir) dir = ::mkdtemp(tmp);
    if (!dir) std::abort();
    return QString::fromLocal8Bit(dir);
  }();
  return folder;
}

QString PathOf(const char* what) { return QStringLiteral("%1/%2.ini").arg(Folder(), QLatin1String(what)); }

// QSettings keeps parsed files by path and trusts an unchanged size and time stamp, which
// two inputs written within one tick could share: every file written gets a time stamp of
// its own (fresh names instead would fill that cache without end).
void Stamp(const QString& path) {
  static qint64 tick = 0;
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite) ||
      !file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + ++tick), QFileDevice::FileModificationTime))
    std::abort();
}

bool Within(int value, int low, int high) { return value >= low && value <= high; }

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  return file.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mqfuzz::startQuietSession();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;  // a preferences file is a few KiB
  const QString input = PathOf("input");
  {
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
      std::abort();
  }
  Stamp(input);

  mq::Preferences p;
  mq::LoadPreferences(p, input);

  // The load rules, whatever the file said.
  const int sizes100[] = {p.pencilSize, p.brushSize, p.eraserSize, p.textSize};
  const int sizes50[] = {p.lineSize, p.arrowSize, p.ellipseSize, p.rectangleSize};
  const int opacities[] = {p.pencilOpacity, p.brushOpacity, p.textOpacity,    p.lineOpacity,
                           p.arrowOpacity,  p.ellipseOpacity, p.rectangleOpacity};
  for (int v : sizes100)
    if (!Within(v, 1, 100)) std::abort();
  for (int v : sizes50)
    if (!Within(v, 1, 50)) std::abort();
  for (int v : opacities)
    if (!Within(v, 1, 100)) std::abort();
  if (!Within(p.ghostPrevCount, 1, 9) || !Within(p.ghostNextCount, 1, 9) || !Within(p.activeTool, 0, 8) ||
      !Within(p.defaultLayerState, 0, 2) || !Within(p.timelineFrameDisplay, 0, 2))
    std::abort();

  // What was loaded is a set of preferences like any other.
  const QString first = PathOf("first");
  const QString second = PathOf("second");
  mq::Preferences again;
  if (!mq::SavePreferences(p, first)) std::abort();
  Stamp(first);
  mq::LoadPreferences(again, first);
  if (!mq::SavePreferences(again, second)) std::abort();
  if (ReadAll(first) != ReadAll(second)) std::abort();
  return 0;
}
