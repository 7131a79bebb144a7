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
// The workers: one per 48 MiB of the budget (at least one, at most one a core but one),
// started as encodings come and kept. Their encoders' buffers are counted against the
// budget from the start, whether the threads run yet or not: memory a thread allocates
// stays in its own heap and cannot be had from frames released by the main thread, so
// the only encoders that cost nothing new are those the budget already counts. A save
// encodes on them and on the calling thread (SavePngs), which adds no memory of its own.
//
// Everything here but the workers' loop runs on the main thread.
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

class Frame;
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
  // trim adds WorkerScratchBytes() to it.
  qint64 DecodedBytes() const;
  // The budget in bytes from the preference; 0 means no limit.
  static qint64 LimitBytes();
  // What a worker's encoder keeps between encodings, memory the budget itself causes:
  // its two buffers of a canvas's rows (4 MiB each) and, once it has deflated a drawing
  // whole, the 4 MiB the deflate wrote into, which stays in the thread's heap; and the
  // deflate's state.
  static constexpr qint64 kWorkerScratchBytes = qint64(13) << 20;
  // How many workers a budget of `limit` bytes has (0 for no limit), at most `cores` - 1
  // but at least one.
  static int WorkerCount(qint64 limit, int cores);
  // What a trim counts for the workers' buffers under the current limit: all the
  // workers it may have, plus any that run beyond (after the limit was lowered).
  qint64 WorkerScratchBytes() const;
  // Encodings queued or finished and not yet taken back.
  int PendingEncodings() const;

  // The PNG bytes of every frame of `frames`, in their order, for a save. Frames that hold
  // none (modified since last encoded) are encoded: under a limit on the calling thread
  // and the workers (at most `threads` in all), so the save needs no memory the budget
  // does not already count, and the encodings are taken back, so those frames are clean
  // afterwards; without a limit on `threads` threads started for the call. `frames` must
  // be distinct; nothing else may touch them until it returns.
  std::vector<QByteArray> SavePngs(const std::vector<Frame*>& frames, int threads);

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
  // Queues an encoding and starts workers, up to `workers`, while the queue has more
  // jobs than the idle workers can take.
  void Enqueue(qint64 key, QImage image, int workers);
  void TakeBackEncodings();
  void WaitForWorker();
  void Run();
  // Takes the first queued job and encodes it, the lock released meanwhile.
  void EncodeFront(std::unique_lock<std::mutex>& lock);
  // Encodes queued jobs on the calling thread until the queue runs dry.
  void Drain();
  bool AnyStroke() const;
  int Workers() const;

  std::vector<LayerManager*> managers_;
  std::set<qint64> pendingKeys_;  // main thread only

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // the worker: a job or the stop
  std::condition_variable idle_;  // the main thread: the queue ran dry
  std::deque<Job> queue_;
  std::vector<Done> done_;
  int busy_ = 0;  // encodings under way (workers and a draining caller)
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace mq
