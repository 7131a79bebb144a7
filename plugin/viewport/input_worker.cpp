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

bool isFreehand(int kind) { return kind == Pencil || kind == Brush || kind == Eraser; }

// The cursor in the view's pixels, y up, through the snapshot of the view's place on the
// screen: the worker's reading, also taken on the main thread at release.
QPoint readPointer(const WidgetGeometry& geometry) {
  const InputWorker::CursorSource source = g_cursorSource.load();
  const QPoint cursor = source ? source() : QCursor::pos();
  QPoint topLeft;
  int height = 0;
  geometry.get(topLeft, height);
  const QPoint local = cursor - topLeft;
  return QPoint(local.x() + 1, height + 1 - local.y());
}

StrokePoint* newPoint(int width, float opacity, float hardness, const QPoint& pos) {
  StrokePoint* point = new StrokePoint;
  point->width = width;
  point->opacity = opacity;
  point->hardness = hardness;
  point->pos = pos;
  return point;
}

// The weighted mean of the windows, newest weighing most: integer products, the rest in
// single precision, positions rounded halves up.
void smoothed(const QList<QPoint>& positions, const QList<float>& opacities, QPoint& pos, float& opacity) {
  const int m = positions.size();
  long long sumX = 0, sumY = 0;
  float sumO = 0.0f;
  for (int i = 0; i < m; ++i) {
    const int w = m - i;
    sumX += (long long)positions[i].x() * w;
    sumY += (long long)positions[i].y() * w;
    sumO += opacities[i] * float(w);
  }
  const float total = float(m * (m + 1) / 2);
  pos = QPoint(roundHalfUp(float(sumX) / total), roundHalfUp(float(sumY) / total));
  opacity = sumO / total;
}

bool closerThanSpacing(const QPoint& a, const QPoint& b, int width) {
  const QPoint d = a - b;
  return std::sqrt(float(d.x()) * float(d.x()) + float(d.y()) * float(d.y())) < float(width) * 0.1f;
}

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

  const QPoint p = readPointer(*geometry_);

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
  options_ = samplingOptionsFor(stroke->kind);

  thread_ = new QThread();
  worker_ = new InputWorker(widget, stroke->kind, options_, geometry_);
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

void ThreadManager::finish() {
  std::shared_ptr<LayerManager> model = running_ && node_ ? node_->layerManager() : nullptr;
  if (model && stroke_ && model->CurrentStroke() == stroke_ && widget_ && geometry_) {
    const QPoint p = readPointer(*geometry_);
    float o = options_.opacity;
    if (options_.tabletEnabled) o *= tabletPressure();
    const int width = options_.width;
    const float hardness = options_.hardness;
    Stroke& s = *stroke_;
    // Released before the worker's first sample arrived: its opening pair, here.
    if (s.points.isEmpty()) {
      take(QPoint(p.x() - 1, p.y()), width, o, hardness);
      take(p, width, o, hardness);
    }
    const QPoint q = node_->viewToImage(p);
    if (isFreehand(s.kind)) {
      settleAt(q, width, o, hardness);
      s.dirty = true;
    } else if (s.kind >= Line && s.kind <= Rectangle) {
      // Back on the press point the shape keeps the extent it has rather than none.
      if (s.points.size() < 2 || q != s.points[0]->pos) take(p, width, o, hardness);
    } else {
      take(p, width, o, hardness);
    }
  }
  stop();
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
  take(p, width, opacity, hardness);
}

void ThreadManager::take(const QPoint& p, int width, float opacity, float hardness) {
  Stroke& s = *stroke_;
  const QPoint q = node_->viewToImage(p);

  if (isFreehand(s.kind)) {
    const int n = s.points.size();
    if (n >= 2 && q == s.points.last()->pos) return;
    if (recentPositions_.size() >= kMaxWindow) {
      recentPositions_.removeLast();
      recentOpacities_.removeLast();
    }
    recentPositions_.prepend(q);
    recentOpacities_.prepend(opacity);
    QPoint pos;
    float o = 0.0f;
    smoothed(recentPositions_, recentOpacities_, pos, o);
    if (n >= 2 && closerThanSpacing(pos, s.points.last()->pos, width)) {
      recentPositions_.removeFirst();
      recentOpacities_.removeFirst();
      return;
    }
    s.points.append(newPoint(width, o, hardness, pos));
    if (s.points.size() == 2) node_->refreshActiveView();
  } else if (s.kind >= Line && s.kind <= Rectangle) {
    // Point 0 stays at the press, point 1 follows the pointer.
    if (s.points.size() >= 2) {
      delete s.points[1];
      s.points[1] = newPoint(width, opacity, hardness, q);
    } else if (s.points.size() == 1) {
      s.points.insert(0, newPoint(width, opacity, hardness, q));
    } else {
      s.points.append(newPoint(width, opacity, hardness, q));
    }
  } else if (s.kind == Text) {
    // The anchor follows the pointer until release.
    s.fontFamily = prefs().textFontFamily;
    if (!s.points.isEmpty()) {
      delete s.points[0];
      s.points[0] = newPoint(width, opacity, hardness, q);
    } else {
      s.points.append(newPoint(width, opacity, hardness, q));
    }
  }
  s.dirty = true;
}

void ThreadManager::settleAt(const QPoint& q, int width, float opacity, float hardness) {
  Stroke& s = *stroke_;
  if (s.points.isEmpty()) return;
  // As if the pointer had been held there for a window's length: every sample enters the
  // window (none is taken back), the points it smooths to are thinned as always, and the
  // last window, all q, smooths to q itself.
  float settledOpacity = opacity;
  for (int i = 0; i < kMaxWindow; ++i) {
    if (recentPositions_.size() >= kMaxWindow) {
      recentPositions_.removeLast();
      recentOpacities_.removeLast();
    }
    recentPositions_.prepend(q);
    recentOpacities_.prepend(opacity);
    QPoint pos;
    smoothed(recentPositions_, recentOpacities_, pos, settledOpacity);
    const QPoint last = s.points.last()->pos;
    if (pos == last || (s.points.size() >= 2 && closerThanSpacing(pos, last, width))) continue;
    s.points.append(newPoint(width, settledOpacity, hardness, pos));
  }
  // Nearer the last point than the spacing, the end still counts.
  if (s.points.last()->pos != q) s.points.append(newPoint(width, settledOpacity, hardness, q));
}

}  // namespace mq
