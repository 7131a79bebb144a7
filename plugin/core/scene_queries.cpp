/*
 * Answers camera questions by asking the host afresh on each call and keeping nothing, so a
 * renamed camera goes by its new name at once; cameraKey supplies the names for the other lookups.
 */
#include "core/scene_queries.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MQtUtil.h>
#include <maya/MSelectionList.h>

namespace mq {

QString cameraKey(const MDagPath& cameraPath) {
  MStatus st;
  MObject transform = cameraPath.transform(&st);
  if (!st) return QString();
  MFnDependencyNode fn(transform, &st);
  if (!st) return QString();
  return MQtUtil::toQString(fn.name());
}

// Batch mode has no views, so the active view fails and the answer is empty.
QString activeCameraName() {
  MStatus st;
  M3dView view = M3dView::active3dView(&st);
  if (!st) return QString();
  MDagPath camera;
  if (!view.getCamera(camera)) return QString();
  return cameraKey(camera);
}

void allCameraNames(QStringList& names) {
  names.clear();
  for (MItDependencyNodes it(MFn::kCamera); !it.isDone(); it.next()) {
    MDagPath path;
    // An instanced camera is listed once, under the transform of the one path the host returns.
    if (!MDagPath::getAPathTo(it.thisNode(), path)) continue;
    const QString key = cameraKey(path);
    if (!key.isEmpty()) names.append(key);
  }
}

bool cameraExists(const QString& name) {
  QStringList names;
  allCameraNames(names);
  return names.contains(name, Qt::CaseSensitive);
}

void pulseSelection(const MObject& object) {
  MSelectionList saved;
  MGlobal::getActiveSelectionList(saved);
  // Clearing an empty selection would change nothing, so `object` is selected first; otherwise
  // `saved` already holds the selection that the clear removes.
  if (saved.isEmpty()) {
    MSelectionList only;
    only.add(object);
    MGlobal::setActiveSelectionList(only);
    MGlobal::clearSelectionList();
  } else {
    MGlobal::clearSelectionList();
    MGlobal::setActiveSelectionList(saved);
  }
}

}  // namespace mq
