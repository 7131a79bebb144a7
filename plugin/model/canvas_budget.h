// The decoded-canvas budget. A decoded frame costs 4 MiB, so a long shot cannot keep every
// frame it ever showed decoded. Once the decoded total of all layer managers (their frames
// and the images composition works in) passes the "decodedCanvasBudgetMB" preference, the frames the display does not need (see
// LayerManager::NeededFrames) give their pixels back, least recently used first:
//  - a clean frame drops its decoded image at once and keeps its PNG bytes;
//  - a modified frame is encoded first, on a worker thread, from a shared copy of its
//    image (implicitly shared, so nothing is copied unless the frame is written to
//    meanwhile, which detaches its own image and leaves the copy alone). The encoding is
//    handed back on the main thread and taken only while the frame still holds the
//    pixels it was made from; then the frame is clean and is released as above.
// Nothing is ever lost: a released frame decodes again to the same bytes.
//
// Everything here but the worker's loop runs on the main thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QImage>

namespace mq {

class LayerManager;

class CanvasBudget {
 public:
  static CanvasBudget& Instance();
  // The instance, or null once it is gone (at the end of the process a manager may still
  // be destroyed after it).
  static CanvasBudget* IfAlive();
  ~CanvasBudget();
  CanvasBudget(const CanvasBudget&) = delete;
  CanvasBudget& operator=(const CanvasBudget&) = delete;

  void Add(LayerManager* manager);
  void Remove(LayerManager* manager);

  // Takes back finished encodings, then releases what the budget asks for. Never waits
  // while a stroke is being drawn; otherwise, when far over the budget because the
  // worker lags behind, waits for it rather than let memory grow.
  void Trim();
  // Waits until every queued encoding is done, takes them back and trims.
  void Finish();

  // The decoded total of all layer managers (frames and working images), in bytes; a
  // trim adds kWorkerScratchBytes to it once the worker runs.
  qint64 DecodedBytes() const;
  // The budget in bytes from the preference; 0 means no limit.
  static qint64 LimitBytes();
  // What the worker's encoder keeps between encodings (its rows and output buffers),
  // counted against the budget once the worker runs: memory the budget itself causes.
  static constexpr qint64 kWorkerScratchBytes = qint64(8) << 20;
  // Encodings queued or finished and not yet taken back.
  int PendingEncodings() const;

 private:
  CanvasBudget() = default;
  struct Job {
    qint64 key;
    QImage image;
  };
  struct Done {
    qint64 key;
    QByteArray png;
  };
  void Enqueue(qint64 key, QImage image);
  void TakeBackEncodings();
  void WaitForWorker();
  void Run();
  bool AnyStroke() const;
  qint64 WorkerScratch() const;

  std::vector<LayerManager*> managers_;
  std::set<qint64> pendingKeys_;  // main thread only

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // the worker: a job or the stop
  std::condition_variable idle_;  // the main thread: the queue ran dry
  std::deque<Job> queue_;
  std::vector<Done> done_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace mq
