// Host queries about the scene's cameras, and the selection nudge. Camera names are
// transform node names, never shape names; they key the layer model.
#pragma once

#include <QString>
#include <QStringList>

#include <maya/MDagPath.h>
#include <maya/MObject.h>

namespace mq {

// The camera key of a camera path: the name of its transform (for a camera shape, the
// shape's parent); empty when the path has none.
QString cameraKey(const MDagPath& cameraPath);
// True if `name` is one of the scene's camera transform names (case-sensitive).
bool cameraExists(const QString& name);
// The camera transform of the active 3-D view; empty without an active view or camera.
QString activeCameraName();
// Clears `names`, then appends every camera transform name in scene iteration order;
// cameras without a DAG path are skipped.
void allCameraNames(QStringList& names);
// Makes the host emit two "SelectionChanged" events and end with the selection it had:
// an empty selection selects `object` alone and is emptied again, any other is cleared
// and restored.
void pulseSelection(const MObject& object);

}  // namespace mq
