#include "panels/timeline_overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

#include <maya/MQtUtil.h>
#include <maya/MString.h>

#include "core/host_interface.h"
#include "core/ui_links.h"
#include "model/layer_manager.h"
#include "panels/command_bridge.h"
#include "prefs/preferences.h"
#include "viewport/base_node.h"

namespace mq {

namespace {

// One set per load (installTimelineOverlayLinks starts it afresh).
struct OverlayState {
  QPointer<TimeControlOverlay> overlay;
  QPointer<QWidget> timeSlider;
  bool drawContextActive = false;
};
OverlayState g_overlay;

bool rangeMoveEnabled() { return prefs().timeControlRangeMoveEnabled; }

int truncated(double v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

// ---- The widget ---------------------------------------------------------------------------

// The overlay covers the slider and follows its size at once: a slider that grows (the
// script editor undocked, the window widened) would otherwise be painted once with the
// marks clipped to its old width.
TimeControlOverlay::TimeControlOverlay(QWidget* parent) : QWidget(parent) {
  if (!parent) return;
  setGeometry(parent->rect());
  parent->installEventFilter(this);
}

bool TimeControlOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

TimeControlOverlay::~TimeControlOverlay() = default;

void TimeControlOverlay::setFrames(const QList<int>& frames) {
  frames_ = frames;
  update();
}

void TimeControlOverlay::clearFrames() {
  frames_.clear();
  update();
}

void TimeControlOverlay::setDrawContextActive(bool active) {
  drawContextActive_ = active;
  resetRangeMove();
  // Captures the range highlighted now; no move is in progress, so nothing is sent.
  if (active) finishRangeMove();
}

void TimeControlOverlay::resetRangeMove() {
  pressed_ = dragged_ = moveInProgress_ = false;
  shift_ = 0;
  savedRange_.clear();
}

void TimeControlOverlay::trackRangeMove() {
  if (!rangeMoveEnabled() || !dragged_ || !drawContextActive_) return;
  if (!isTimeSliderRangeVisible()) {
    resetRangeMove();
    return;
  }
  MDoubleArray current;
  timeSliderRange(current);
  // Only a range that kept its length has moved; a resized one keeps the shift it had.
  if (current.length() == 2 && savedRange_.length() == 2 &&
      current[0] - savedRange_[0] == current[1] - savedRange_[1])
    shift_ = truncated(current[0]) - truncated(savedRange_[0]);
  moveInProgress_ = true;
}

void TimeControlOverlay::finishRangeMove() {
  if (!rangeMoveEnabled() || !drawContextActive_) return;
  int s = 0, first = 0, last = 0;
  if (moveInProgress_) {
    if (savedRange_.length() == 2) {
      s = shift_;
      first = truncated(savedRange_[0]);
      const int end = truncated(savedRange_[1]);
      last = end > first ? end - 1 : end;
    } else {
      moveInProgress_ = false;
    }
  }
  savedRange_.clear();
  if (isTimeSliderRangeVisible()) timeSliderRange(savedRange_);
  shift_ = 0;
  pressed_ = dragged_ = false;
  if (moveInProgress_) {
    moveInProgress_ = false;
    // The frame command refreshes the marks itself, which then show the real frames again.
    if (s != 0)
      runFrameMove(s, first, last);
    else
      runRefreshTimelineDisplay();
  }
}

bool TimeControlOverlay::isPreviewingRangeMove() const { return rangeMoveEnabled() && dragged_ && drawContextActive_; }

int TimeControlOverlay::rangeMoveShift() const { return rangeMoveEnabled() ? shift_ : 0; }

void TimeControlOverlay::mousePressEvent(QMouseEvent* event) {
  if (rangeMoveEnabled() && drawContextActive_) {
    moveInProgress_ = false;
    pressed_ = isTimeSliderRangeVisible();
  }
  event->ignore();
}

void TimeControlOverlay::mouseMoveEvent(QMouseEvent* event) {
  if (rangeMoveEnabled() && drawContextActive_ && pressed_) dragged_ = true;
  event->ignore();
}

void TimeControlOverlay::mouseReleaseEvent(QMouseEvent* event) {
  finishRangeMove();
  event->ignore();
}

void TimeControlOverlay::showEvent(QShowEvent*) {
  resetRangeMove();
  finishRangeMove();
}

void TimeControlOverlay::hideEvent(QHideEvent*) { resetRangeMove(); }

void TimeControlOverlay::paintEvent(QPaintEvent*) {
  QWidget* slider = parentWidget();
  if (!slider) return;
  const float w = float(slider->width()), h = float(slider->height());
  const float start = float(minTime().value());
  const float span = float(maxTime().value()) - start + 1.0f;
  if (!(span >= 1.0f)) return;
  const float offsetX = w * 0.005f;
  const float step = w * 0.99f / span;
  const int boxW = int(std::trunc(step));
  int boxH = 0, top = 0;
  if (isCachedPlaybackEnabled()) {
    // Ends 5 pixels above the bottom, clear of the host's cache bar.
    boxH = 1 + int(std::trunc(0.2f * (h - 5.0f)));
    top = int(h) - 5 - boxH;
  } else {
    boxH = int(std::trunc(h * 0.333f));
    top = int(h) + 2 - boxH;
  }
  const QColor colour = prefs().timelineFrameColor;
  QColor fill = colour;
  fill.setAlpha(63);

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPen outline = painter.pen();
  outline.setWidth(1);
  outline.setColor(colour);
  painter.setPen(outline);
  painter.setBrush(Qt::NoBrush);
  for (int f : frames_) {
    const int x = int(std::trunc((float(f) - start) * step + offsetX + 0.5f));
    // While a range is previewed to the right, a frame listed twice is a moved frame landing
    // on one that stays.
    const bool collision = shift_ > 0 && frames_.count(f) > 1;
    painter.fillRect(x, top, boxW, boxH, collision ? QColor(0, 0, 0) : fill);
    painter.drawRect(x, top, boxW, boxH);
  }
}

// ---- The module ---------------------------------------------------------------------------

QWidget* findTimeSliderWidget() {
  if (g_overlay.timeSlider) return g_overlay.timeSlider;
  QString name;
  if (!runCommandString(QStringLiteral("$tempVar = $gPlayBackSlider"), name)) {
    logError("Failed to get time control name");
    return nullptr;
  }
  if (name.isEmpty()) return nullptr;
  g_overlay.timeSlider = MQtUtil::findControl(MQtUtil::toMString(name));
  return g_overlay.timeSlider;
}

TimeControlOverlay* timelineOverlay() { return g_overlay.overlay; }

namespace {

bool createOverlay() {
  // A new load: no draw tool on yet (the slider found by an earlier load is kept only while
  // that widget lives).
  g_overlay.drawContextActive = false;
  QWidget* slider = findTimeSliderWidget();
  if (!slider) return false;
  delete g_overlay.overlay.data();
  g_overlay.overlay = new TimeControlOverlay(slider);
  g_overlay.overlay->hide();
  return true;
}

void deleteOverlay() {
  TimeControlOverlay* overlay = g_overlay.overlay;
  if (!overlay) return;
  overlay->setParent(nullptr);
  delete overlay;
  g_overlay.overlay = nullptr;
}

void hideOverlay() {
  TimeControlOverlay* overlay = g_overlay.overlay;
  if (overlay && overlay->isVisible()) {
    overlay->clearFrames();
    overlay->hide();
  }
}

void refreshDisplay() {
  BaseNode* master = findMasterNode();
  const int display = prefs().timelineFrameDisplay;
  if (!master || display == 2) return hideOverlay();
  if (display != 0 && !g_overlay.drawContextActive) {
    BaseNode* selected = findSelectedNode();
    if (!selected || !selected->isMaster()) return hideOverlay();
  }
  QList<int> frames;
  if (std::shared_ptr<LayerManager> manager = master->layerManager()) {
    QList<int> numbers;
    manager->FrameNumbers(manager->CurrentCamera(), numbers);
    for (int n : numbers)
      if (!frames.contains(n)) frames.append(n);
  }
  TimeControlOverlay* overlay = g_overlay.overlay;
  if (!overlay) return;
  if (overlay->isPreviewingRangeMove() && overlay->rangeMoveShift() != 0) {
    const MDoubleArray saved = overlay->savedRange();
    if (saved.length() == 2) {
      const int shift = overlay->rangeMoveShift();
      for (int& f : frames)
        if (double(f) >= saved[0] && saved[1] > double(f)) f += shift;
    }
  }
  overlay->setFrames(frames);
  if (overlay->isHidden()) overlay->show();
}

void setDrawContextFlag(bool active) {
  if (active == g_overlay.drawContextActive) return;
  g_overlay.drawContextActive = active;
  if (g_overlay.overlay) g_overlay.overlay->setDrawContextActive(active);
  if (prefs().timelineFrameDisplay == 1) refreshDisplay();
}

bool followRangeDrag() {
  TimeControlOverlay* overlay = g_overlay.overlay;
  if (!overlay) return false;
  overlay->trackRangeMove();
  return overlay->isPreviewingRangeMove();
}

}  // namespace

void installTimelineOverlayLinks() {
  UiLinks& links = uiLinks();
  links.createTimelineOverlay = createOverlay;
  links.deleteTimelineOverlay = deleteOverlay;
  links.refreshTimelineDisplay = refreshDisplay;
  links.setDrawContextActive = setDrawContextFlag;
  links.followRangeDrag = followRangeDrag;
}

namespace {
// The links are there as soon as the plug-in's code is: every load uses them.
const bool g_linksInstalled = (installTimelineOverlayLinks(), true);
}  // namespace

}  // namespace mq
