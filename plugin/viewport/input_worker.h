// Pointer sampling while a stroke is drawn. The host delivers drag events as often as it
// likes; strokes want an even rate, so a worker thread reads the cursor about every 8 ms
// and hands each new position to the main thread, which maps, smooths, thins and appends
// it to the stroke in progress. Only the main thread touches the stroke and the model.
//
// Decisions where the platform differs from the one the tool was first written for:
//
// - Timer resolution. There is no multimedia timer to raise here: the sleeps of Qt's
//   QThread::msleep go to the kernel's high-resolution timers, which honour 8 ms without
//   help. The sampling loop sleeps 8 ms after every sample and relies on nothing else.
// - A worker that has not ended 250 ms after it was told to stop is never deleted while
//   it runs: its thread and worker are kept aside, cut off from the manager (whatever it
//   still sends is dropped), and deleted on the main thread once the thread has finished.
// - The worker never touches the view's widget, which belongs to the main thread. The
//   manager takes a snapshot of the widget's screen position and height at start and
//   refreshes it whenever the widget or its window moves or resizes; the worker reads the
//   snapshot as one atomic value.
// - The tool's options are read from the preferences by the manager at start, on the main
//   thread, and handed to the worker with it, so the worker reads no shared settings but
//   the tablet pressure and the eraser flag (both atomics, see model/stroke.h).
// - A sample is taken for the stroke it was sampled for only: samples of a worker from an
//   earlier stroke, and samples arriving after the model let go of the stroke (a scene
//   replaced mid-stroke), are dropped.
// - The release is part of the stroke. Samples stop arriving when the pointer stops, so the
//   smoothed points trail the pointer by up to a window's worth of movement; at release the
//   pointer's position is read once more, on the main thread through the same snapshot,
//   and the stroke is carried on to it: the smoothing window fills with the release
//   position (interior points still thinned) and the stroke ends exactly there. A press
//   released before any sample arrived gets the two opening samples there first, so a tap
//   leaves a dot and a text click its anchor.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QThread;
class QWidget;

namespace mq {

class BaseNode;
struct Stroke;

// Where the view's widget sits on the screen and how tall it is, written by the main thread
// and read by the worker, always as a whole.
class WidgetGeometry {
 public:
  void set(const QPoint& screenTopLeft, int height);
  void get(QPoint& screenTopLeft, int& height) const;

 private:
  std::atomic<std::uint64_t> packed_{0};
};

// The tool options a stroke samples with, read once when it starts.
struct SamplingOptions {
  int width = 0;
  float opacity = 1.0f;
  float hardness = 1.0f;
  bool tabletEnabled = false;
};
// The options of a tool (a ToolType) from the preferences: size, opacity / 100, hardness
// / 100 (1 for tools without one), tablet pressure (pencil, brush and eraser only).
SamplingOptions samplingOptionsFor(int tool);

// Lives on the worker thread; made by the manager for one stroke.
class InputWorker : public QObject {
  Q_OBJECT

 public:
  // Where the worker reads the cursor (screen pixels). The default is QCursor::pos().
  using CursorSource = QPoint (*)();

  InputWorker(QWidget* widget, int tool, const SamplingOptions& options,
              std::shared_ptr<const WidgetGeometry> geometry);

  static void setCursorSource(CursorSource source);  // null: QCursor::pos()

  // One sample, as Run takes them (the loop calls it; also callable on its own).
  void sample();

 signals:
  void MousePositionChanged(const QPoint& p, int width, float opacity, float hardness);

 public slots:
  void Run();
  void Shutdown();

 private:
  bool running_ = false;
  QWidget* widget_;  // never dereferenced here; null means there is nothing to sample
  QPoint last_{2147483647, 2147483647};
  int tool_;
  int width_ = 0;
  float opacity_ = 1.0f;
  float hardness_ = 1.0f;
  bool tabletEnabled_ = false;
  SamplingOptions options_;
  std::shared_ptr<const WidgetGeometry> geometry_;
};

// The main thread's side: owns the worker and its thread for the stroke being drawn and
// turns samples into stroke points. One per process.
class ThreadManager : public QObject {
  Q_OBJECT

 public:
  static ThreadManager& instance();

  // At a left press: the stroke takes its kind and colour, and sampling starts on the
  // widget (nothing is sampled when node or stroke is null).
  void start(QWidget* widget, BaseNode* node, Stroke* stroke);
  // At release: the pointer's position now ends the stroke, then sampling stops.
  void finish();
  // Sampling stops without a last reading (the press that follows a lost release, a tool
  // switched off): queued samples are ignored from here on, the worker ends.
  void stop();

  bool isRunning() const { return running_; }
  // Thread and worker pairs still waiting for their thread to end.
  int retiredCount() const { return int(retired_.size()); }

 signals:
  void RunInputWorker();
  void ShutdownInputWorker();

 public slots:
  void OnMousePositionChanged(const QPoint& p, int width, float opacity, float hardness);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ThreadManager() = default;
  ~ThreadManager() override;
  void takeGeometry();
  void watchWidget(QWidget* widget);
  void unwatchWidget();
  void reapRetired(bool wait);
  // One sample as the worker sends them, turned into stroke points.
  void take(const QPoint& p, int width, float opacity, float hardness);
  // A freehand stroke carried on to image position q: the smoothing settles there.
  void settleAt(const QPoint& q, int width, float opacity, float hardness);

  QThread* thread_ = nullptr;
  InputWorker* worker_ = nullptr;
  bool running_ = false;
  BaseNode* node_ = nullptr;
  Stroke* stroke_ = nullptr;
  QList<QPoint> recentPositions_;
  QList<float> recentOpacities_;

  unsigned generation_ = 0;  // counts strokes; a sample carries the one it was taken for
  QPointer<QWidget> widget_;
  QPointer<QWidget> window_;
  std::shared_ptr<WidgetGeometry> geometry_;
  SamplingOptions options_;  // the stroke's, for the release reading
  struct Retired {
    QThread* thread;
    InputWorker* worker;
  };
  std::vector<Retired> retired_;
};

}  // namespace mq
