#include "viewport/input_worker.h"

#include <cmath>

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include "model/layer_manager.h"
#include "model/stroke.h"
#include "prefs/preferences.h"
#include "viewport/base_node.h"

namespace mq {

namespace {

constexpr int kMaxWindow = 5;
constexpr unsigned long kSamplePeriodMs = 8;
constexpr unsigned long kShutdownWaitMs = 250;

std::atomic<InputWorker::CursorSource> g_cursorSource{nullptr};

// 21 bits a field: screen positions from -1 048 576 to 1 048 575, heights up to 2 097 151.
constexpr int kFieldBits = 21;
constexpr std::uint64_t kFieldMask = (std::uint64_t(1) << kFieldBits) - 1;

std::uint64_t packField(int v) { return std::uint64_t(std::int64_t(v)) & kFieldMask; }
int unpackField(std::uint64_t bits) {
  const std::int64_t v = std::int64_t(bits & kFieldMask);
  return int(v >= (std::int64_t(1) << (kFieldBits - 1)) ? v - (std::int64_t(1) << kFieldBits) : v);
}
int unpackUnsignedField(std::uint64_t bits) { return int(bits & kFieldMask); }

// Nearest integer, halves up (also below zero), in single precision.
int roundHalfUp(float v) { return int(std::floor(v + 0.5f)); }

}  // namespace

// ---- WidgetGeometry -------------------------------------------------------------------------

void WidgetGeometry::set(const QPoint& screenTopLeft, int height) {
  packed_.store(packField(screenTopLeft.x()) | (packField(screenTopLeft.y()) << kFieldBits) |
                    (packField(height) << (2 * kFieldBits)),
                std::memory_order_relaxed);
}

void WidgetGeometry::get(QPoint& screenTopLeft, int& height) const {
  const std::uint64_t v = packed_.load(std::memory_order_relaxed);
  screenTopLeft = QPoint(unpackField(v), unpackField(v >> kFieldBits));
  height = unpackUnsignedField(v >> (2 * kFieldBits));
}

SamplingOptions samplingOptionsFor(int tool) {
  const Preferences& p = prefs();
  SamplingOptions o;
  o.width = p.GetToolSize(tool);
  o.opacity = float(p.GetToolOpacity(tool)) / 100.0f;
  o.hardness = float(p.GetToolHardness(tool)) / 100.0f;
  o.tabletEnabled = (tool == Pencil || tool == Brush || tool == Eraser) && p.IsToolTabletEnabled(tool);
  return o;
}

// ---- InputWorker ----------------------------------------------------------------------------

InputWorker::InputWorker(QWidget* widget, int tool, const SamplingOptions& options,
                         std::shared_ptr<const WidgetGeometry> geometry)
    : widget_(widget), tool_(tool), options_(options), geometry_(std::move(geometry)) {}

void InputWorker::setCursorSource(CursorSource source) { g_cursorSource.store(source); }

void InputWorker::Run() {
  running_ = true;
  width_ = options_.width;
  opacity_ = options_.opacity;
  hardness_ = options_.hardness;
  tabletEnabled_ = options_.tabletEnabled;
  while (running_) {
    // A queued Shutdown runs here.
    QCoreApplication::processEvents();
    sample();
    QThread::msleep(kSamplePeriodMs);
  }
}

void InputWorker::Shutdown() {
  running_ = false;
  QThread::currentThread()->exit(0);
}

void InputWorker::sample() {
  if (!widget_ || !geometry_) return;
  float o = opacity_;
  if (tabletEnabled_) o *= tabletPressure();

  const CursorSource source = g_cursorSource.load();
  const QPoint cursor = source ? source() : QCursor::pos();
  QPoint topLeft;
  int height = 0;
  geometry_->get(topLeft, height);
  const QPoint local = cursor - topLeft;
  const QPoint p(local.x() + 1, height + 1 - local.y());

  if (last_ == QPoint(2147483647, 2147483647)) {
    // Two opening samples a pixel apart: even a click without movement makes a segment.
    last_ = p;
    emit MousePositionChanged(QPoint(p.x() - 1, p.y()), width_, o, hardness_);
    emit MousePositionChanged(last_, width_, o, hardness_);
    return;
  }
  if (p == last_) return;
  last_ = p;
  emit MousePositionChanged(last_, width_, o, hardness_);
}

// ---- ThreadManager --------------------------------------------------------------------------

ThreadManager& ThreadManager::instance() {
  static ThreadManager manager;
  return manager;
}

// At process exit a thread may still run (a stroke left open, a retired worker): its
// objects are left to the process's end rather than destroyed under it.
ThreadManager::~ThreadManager() = default;

void ThreadManager::takeGeometry() {
  if (!widget_ || !geometry_) return;
  geometry_->set(widget_->mapToGlobal(QPoint(0, 0)), widget_->height());
}

void ThreadManager::watchWidget(QWidget* widget) {
  widget_ = widget;
  window_ = widget ? widget->window() : nullptr;
  if (widget_) widget_->installEventFilter(this);
  if (window_ && window_ != widget_) window_->installEventFilter(this);
}

void ThreadManager::unwatchWidget() {
  if (widget_) widget_->removeEventFilter(this);
  if (window_) window_->removeEventFilter(this);
  widget_ = nullptr;
  window_ = nullptr;
}

bool ThreadManager::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && (watched == widget_ || watched == window_))
    takeGeometry();
  return QObject::eventFilter(watched, event);
}

void ThreadManager::reapRetired(bool wait) {
  for (auto it = retired_.begin(); it != retired_.end();) {
    // The finished signal comes from inside the thread's last steps; wait() sees it out.
    if (it->thread->isFinished() || (wait && it->thread->wait())) {
      delete it->worker;
      delete it->thread;
      it = retired_.erase(it);
    } else {
      ++it;
    }
  }
}

void ThreadManager::start(QWidget* widget, BaseNode* node, Stroke* stroke) {
  // A press whose release never came (the host lost it) leaves a worker behind.
  if (thread_) stop();
  reapRetired(false);
  recentPositions_.clear();
  recentOpacities_.clear();
  if (!node || !stroke) return;

  node_ = node;
  stroke_ = stroke;
  stroke->kind = isEraserEndInUse() ? int(Eraser) : prefs().activeTool;
  stroke->color = prefs().activeColor;

  ++generation_;
  geometry_ = std::make_shared<WidgetGeometry>();
  watchWidget(widget);
  takeGeometry();

  thread_ = new QThread();
  worker_ = new InputWorker(widget, stroke->kind, samplingOptionsFor(stroke->kind), geometry_);
  connect(this, &ThreadManager::RunInputWorker, worker_, &InputWorker::Run, Qt::AutoConnection);
  connect(this, &ThreadManager::ShutdownInputWorker, worker_, &InputWorker::Shutdown, Qt::AutoConnection);
  const unsigned generation = generation_;
  connect(worker_, &InputWorker::MousePositionChanged, this,
          [this, generation](const QPoint& p, int width, float opacity, float hardness) {
            if (generation == generation_) OnMousePositionChanged(p, width, opacity, hardness);
          },
          Qt::AutoConnection);
  worker_->moveToThread(thread_);
  thread_->start(QThread::InheritPriority);

  running_ = true;
  emit RunInputWorker();
}

void ThreadManager::stop() {
  running_ = false;
  if (thread_) {
    emit ShutdownInputWorker();
    // Later signals go to the next stroke's worker only.
    disconnect(this, nullptr, worker_, nullptr);
    if (thread_->wait(kShutdownWaitMs)) {
      delete worker_;
      delete thread_;
    } else {
      disconnect(worker_, nullptr, this, nullptr);
      connect(thread_, &QThread::finished, this, [this] { reapRetired(true); }, Qt::QueuedConnection);
      retired_.push_back({thread_, worker_});
    }
    worker_ = nullptr;
    thread_ = nullptr;
  }
  ++generation_;
  unwatchWidget();
  geometry_.reset();
  node_ = nullptr;
  stroke_ = nullptr;
}

void ThreadManager::OnMousePositionChanged(const QPoint& p, int width, float opacity, float hardness) {
  if (!running_ || !node_ || !stroke_) return;
  // The model may have let go of the stroke (a scene replaced while drawing).
  std::shared_ptr<LayerManager> model = node_->layerManager();
  if (!model || model->CurrentStroke() != stroke_) return;

  Stroke& s = *stroke_;
  const QPoint q = node_->viewToImage(p);
  auto record = [&](const QPoint& pos, float o) {
    StrokePoint* point = new StrokePoint;
    point->width = width;
    point->opacity = o;
    point->hardness = hardness;
    point->pos = pos;
    return point;
  };

  if (s.kind == Pencil || s.kind == Brush || s.kind == Eraser) {
    const int n = s.points.size();
    if (n >= 2 && q == s.points.last()->pos) return;
    if (recentPositions_.size() >= kMaxWindow) {
      recentPositions_.removeLast();
      recentOpacities_.removeLast();
    }
    recentPositions_.prepend(q);
    recentOpacities_.prepend(opacity);

    const int m = recentPositions_.size();
    long long sumX = 0, sumY = 0;
    float sumO = 0.0f;
    for (int i = 0; i < m; ++i) {
      const int w = m - i;
      sumX += (long long)recentPositions_[i].x() * w;
      sumY += (long long)recentPositions_[i].y() * w;
      sumO += recentOpacities_[i] * float(w);
    }
    const float total = float(m * (m + 1) / 2);
    const QPoint smoothed(roundHalfUp(float(sumX) / total), roundHalfUp(float(sumY) / total));
    const float smoothedOpacity = sumO / total;

    if (n >= 2) {
      const QPoint d = smoothed - s.points.last()->pos;
      const float distance = std::sqrt(float(d.x()) * float(d.x()) + float(d.y()) * float(d.y()));
      if (distance < float(width) * 0.1f) {
        recentPositions_.removeFirst();
        recentOpacities_.removeFirst();
        return;
      }
    }
    s.points.append(record(smoothed, smoothedOpacity));
    if (s.points.size() == 2) node_->refreshActiveView();
  } else if (s.kind >= Line && s.kind <= Rectangle) {
    // Point 0 stays at the press, point 1 follows the pointer.
    if (s.points.size() >= 2) {
      delete s.points[1];
      s.points[1] = record(q, opacity);
    } else if (s.points.size() == 1) {
      s.points.insert(0, record(q, opacity));
    } else {
      s.points.append(record(q, opacity));
    }
  } else if (s.kind == Text) {
    // The anchor follows the pointer until release.
    s.fontFamily = prefs().textFontFamily;
    if (!s.points.isEmpty()) {
      delete s.points[0];
      s.points[0] = record(q, opacity);
    } else {
      s.points.append(record(q, opacity));
    }
  }
  s.dirty = true;
}

}  // namespace mq
