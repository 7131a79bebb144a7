#include "model/canvas_budget.h"

#include <algorithm>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "model/frame.h"
#include "model/layer_manager.h"
#include "model/parallel_for.h"
#include "model/png_codec.h"
#include "prefs/preferences.h"

namespace mq {
namespace {

// How far past the budget the decoded total may run, while the worker catches up, before
// a trim outside a stroke waits for it: one canvas.
constexpr qint64 kSlackBytes = qint64(4) << 20;
// Budget bytes per worker: about a quarter of the budget goes to encoders' buffers
// (docs/architecture.md weighs this against the time of a save).
constexpr qint64 kBytesPerWorker = qint64(48) << 20;

bool alive = false;  // the instance exists (managers may outlive it at exit)

}  // namespace

CanvasBudget& CanvasBudget::Instance() {
  static CanvasBudget instance;
  alive = true;
  return instance;
}

CanvasBudget* CanvasBudget::IfAlive() { return alive ? &Instance() : nullptr; }

CanvasBudget::~CanvasBudget() {
  alive = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void CanvasBudget::Add(LayerManager* manager) { managers_.push_back(manager); }

void CanvasBudget::Remove(LayerManager* manager) {
  managers_.erase(std::remove(managers_.begin(), managers_.end(), manager), managers_.end());
}

qint64 CanvasBudget::LimitBytes() {
  const int mb = prefs().decodedCanvasBudgetMB;
  return mb > 0 ? qint64(mb) << 20 : 0;
}

qint64 CanvasBudget::DecodedBytes() const {
  qint64 total = 0;
  for (LayerManager* m : managers_) total += m->WorkingBytes();
  std::vector<Frame*> frames;
  for (LayerManager* m : managers_) m->DecodedFrames(frames);
  for (Frame* f : frames) total += f->DecodedBytes();
  return total;
}

int CanvasBudget::WorkerCount(qint64 limit, int cores) {
  if (limit <= 0) return 0;
  return int(std::max<qint64>(1, std::min<qint64>(limit / kBytesPerWorker, cores - 1)));
}

int CanvasBudget::Workers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return int(workers_.size());
}

qint64 CanvasBudget::WorkerScratchBytes() const {
  return qint64(std::max(WorkerCount(LimitBytes(), CoreCount()), Workers())) * kWorkerScratchBytes;
}

int CanvasBudget::PendingEncodings() const { return int(pendingKeys_.size()); }

bool CanvasBudget::AnyStroke() const {
  for (LayerManager* m : managers_)
    if (m->CurrentStroke()) return true;
  return false;
}

void CanvasBudget::Enqueue(qint64 key, QImage image, int workers) {
  pendingKeys_.insert(key);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({key, std::move(image)});
    // A worker for each job the running ones cannot take now, up to the count.
    if (int(workers_.size()) < workers && int(queue_.size()) + busy_ > int(workers_.size())) {
      try {
        workers_.emplace_back([this] { Run(); });
      } catch (const std::system_error&) {
        // No thread to be had: the running workers, or a waiting caller, take the job.
        if (workers_.empty()) {
          queue_.pop_back();
          pendingKeys_.erase(key);
        }
      }
    }
  }
  wake_.notify_one();
}

void CanvasBudget::EncodeFront(std::unique_lock<std::mutex>& lock) {
  Job job = std::move(queue_.front());
  queue_.pop_front();
  ++busy_;
  lock.unlock();
  Done done{job.key, EncodePng(job.image)};
  job.image = QImage();  // the shared reference goes before the result is handed over
  lock.lock();
  done_.push_back(std::move(done));
  --busy_;
  if (queue_.empty() && busy_ == 0) idle_.notify_all();
}

void CanvasBudget::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    EncodeFront(lock);
  }
}

void CanvasBudget::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!queue_.empty()) EncodeFront(lock);
}

void CanvasBudget::WaitForWorker() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
}

void CanvasBudget::TakeBackEncodings() {
  std::vector<Done> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done.swap(done_);
  }
  if (done.empty()) return;
  std::unordered_map<qint64, QByteArray> byKey;
  for (Done& d : done) {
    pendingKeys_.erase(d.key);
    byKey.emplace(d.key, std::move(d.png));
  }
  std::vector<Frame*> frames;
  for (LayerManager* m : managers_) m->DecodedFrames(frames);
  for (Frame* f : frames) {
    if (!f->NeedsEncoding()) continue;
    const auto it = byKey.find(f->PixelKey());
    // A frame written to since has another key: its old encoding is simply dropped.
    if (it != byKey.end()) f->AdoptPng(it->first, it->second);
  }
}

void CanvasBudget::Trim() {
  TakeBackEncodings();
  const qint64 limit = LimitBytes();
  if (limit <= 0) return;

  std::vector<Frame*> decoded;
  for (LayerManager* m : managers_) m->DecodedFrames(decoded);
  qint64 total = WorkerScratchBytes();
  for (LayerManager* m : managers_) total += m->WorkingBytes();
  for (Frame* f : decoded) total += f->DecodedBytes();
  if (total <= limit) return;

  std::vector<const Frame*> neededList;
  for (LayerManager* m : managers_) m->NeededFrames(neededList);
  const std::unordered_set<const Frame*> needed(neededList.begin(), neededList.end());
  std::vector<Frame*> candidates;
  for (Frame* f : decoded)
    if (!needed.count(f)) candidates.push_back(f);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Frame* a, const Frame* b) { return a->LastUse() < b->LastUse(); });

  // `total` counts what will be left once the queued encodings are taken back; `held`
  // what is decoded right now.
  qint64 held = total;
  auto pass = [&] {
    for (Frame* f : candidates) {
      if (total <= limit) break;
      const qint64 bytes = f->DecodedBytes();
      if (bytes == 0) continue;
      if (f->ReleaseDecoded()) {
        total -= bytes;
        held -= bytes;
        continue;
      }
      if (!f->NeedsEncoding()) continue;
      qint64 key = 0;
      QImage pixels = f->PixelsForEncoding(key);
      if (!pendingKeys_.count(key)) Enqueue(key, std::move(pixels), WorkerCount(limit, CoreCount()));
      total -= bytes;
    }
  };
  pass();
  if (held - limit <= kSlackBytes || AnyStroke()) return;
  WaitForWorker();
  TakeBackEncodings();
  total = held;
  pass();
}

std::vector<QByteArray> CanvasBudget::SavePngs(const std::vector<Frame*>& frames, int threads) {
  TakeBackEncodings();
  std::vector<QByteArray> pngs(frames.size());
  std::vector<std::size_t> todo;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i]->NeedsEncoding())
      todo.push_back(i);
    else
      pngs[i] = frames[i]->Png();  // the cache, or a blank canvas's bytes
  }
  if (todo.empty()) return pngs;
  const qint64 limit = LimitBytes();
  if (limit <= 0) {
    // Without a limit, on threads of its own, as many as it is given.
    ParallelFor(todo.size(), threads, [&](std::size_t j) { pngs[todo[j]] = frames[todo[j]]->Png(); });
    return pngs;
  }
  // The workers the budget counts, and this thread: a new thread's buffers would come
  // on top of the budget, whatever frames are released to make room.
  const int workers = std::min(WorkerCount(limit, CoreCount()), std::max(1, threads) - 1);
  if (workers > 0) {
    for (std::size_t i : todo) {
      qint64 key = 0;
      QImage pixels = frames[i]->PixelsForEncoding(key);
      if (!pendingKeys_.count(key)) Enqueue(key, std::move(pixels), workers);
    }
    Drain();
    WaitForWorker();
    TakeBackEncodings();
  }
  // Taken back, these are the caches; what none took (a frame outside every manager, a
  // failed encoding) is encoded here.
  for (std::size_t i : todo) pngs[i] = frames[i]->Png();
  return pngs;
}

void CanvasBudget::Finish() {
  WaitForWorker();
  Trim();
  WaitForWorker();
  TakeBackEncodings();
  Trim();
}

}  // namespace mq
