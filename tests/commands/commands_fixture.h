// A host session with the plug-in loaded through loadPlugin, for testing its commands the
// way scripts and panels use them: lines run through the host, undo and redo through its
// queue. Layers read back as "A B* C" (active starred) and frames as "1:A [5:B] 9:."
// (labels in the pixels, the frame shown now in brackets; see model/timeline_fixture.h).
#pragma once

// The host's headers come first: its message class has a member that Qt's keyword
// macros would rewrite.
#include "support/host_fixture.h"

#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QString>

#include <maya/MPxCommand.h>

#include "model/layer_manager.h"
#include "prefs/preferences.h"
#include "viewport/base_node.h"

namespace mqtest {

// What one line did.
struct Outcome {
  bool ok = false;
  int code = 0;                      // the command's own MStatus code (0 success, 1 failure, 3 invalid parameter)
  std::string result;                // the MEL value as text
  mqhost::mel::Type type = mqhost::mel::Type::None;
  std::vector<std::string> errors;   // the plug-in's messages, prefix included
  bool recorded = false;             // the line went onto the undo queue
};

class CommandTest : public HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs one command line of the plug-in and reports what it did.
  Outcome line(const std::string& mel);

  mq::BaseNode* node() const { return mq::findMasterNode(); }
  std::shared_ptr<mq::LayerManager> model() const;
  // "A B* C"; "" for a camera without layers.
  std::string layers(const QString& camera) const;
  // The active layer's frames, "1:A [5:B]"; "-" without an active layer.
  std::string frames(const QString& camera) const;
  // Puts labelled frames ("1:A 5:B") straight into the active layer of `camera`.
  void drawFrames(const QString& camera, const std::string& timeline);
  QString currentCamera() const;

  void setTime(int frame);
  void highlight(int start, int end);  // [start, end) on the time slider
  void clearHighlight();
  void undo();
  void redo();
  std::size_t undoDepth() const { return session->undoQueue().undoCount(); }

  // Draws a pencil line on `camera` the way the draw context does: the drawing gate (which
  // may create the first layer or a frame), a stroke begun on the plug-in's own model
  // with its points, then the stroke command saying what the gate created. The gate's
  // refusal gives an outcome that is not ok, with no command run.
  Outcome stroke(const QString& camera, QPoint from = QPoint(100, 100), QPoint to = QPoint(200, 100));
  // Whether the stroke's middle pixel is drawn in frame `number` of the active layer.
  bool inked(const QString& camera, int number, QPoint at = QPoint(150, 100)) const;

  // The bytes a scene save writes for the drawings (the node's "layerData" value in its
  // binary scene-file form); "no node" or "no data" when there is nothing to write.
  std::string savedBytes() const;

  // A node with layers on `camera` ("A B* C"), made through the commands, queue flushed.
  void makeNodeWithLayers(const QString& camera, const std::string& layers);

  mq::Preferences savedPrefs_;
};

std::string melQuote(const std::string& text);

}  // namespace mqtest
