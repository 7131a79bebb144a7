/*
 * Paints the playback range and turns left-button drags into changes of the session's current time
 * and highlight. Painting and mouse handling share one mapping between frames and pixels, so what
 * is drawn under the pointer is what a press picks. Time, range and highlight live in the session;
 * the widget keeps only the state of the drag in progress. A press chooses the drag's mode and
 * records where things stood, moves apply that mode from those records, and the release ends it.
 * Frame numbers are in the session's UI time unit.
 */
#include "ui/time_slider.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "core/session.h"
#include "ui/ui.h"

namespace mqhost::ui {

namespace {

// Cached playback's bar along the slider's bottom edge, drawn while the option is on.
constexpr int kCacheBarHeight = 4;

// An option that was never set counts as off.
bool cachedPlaybackOn(Session& s) {
  const mel::Value* v = s.optionVars().find("cachedPlaybackEnable");
  return v && v->asInt() != 0;
}

}  // namespace

TimeSlider::TimeSlider(Session& s, QWidget* parent) : QWidget(parent), session_(s) {
  setObjectName(kTimeSliderName);
  setFixedHeight(36);
}

// Read afresh on each call, so a new range or time unit needs no more than a repaint.
void TimeSlider::range(double& lo, double& hi) const {
  const TimeState& t = session_.time();
  lo = t.minTime().as(t.uiUnit());
  hi = t.maxTime().as(t.uiUnit());
}

double TimeSlider::frameStep() const {
  double lo = 0, hi = 0;
  range(lo, hi);
  // The + 1 gives the last frame a cell of its own: frames 1 to 24 on 1000 pixels make 24 cells of
  // 41.25. The floor of 1 keeps the divisor positive.
  return width() * 0.99 / std::max(1.0, hi - lo + 1.0);
}

double TimeSlider::frameX(double f) const {
  double lo = 0, hi = 0;
  range(lo, hi);
  return width() * 0.005 + (f - lo) * frameStep();
}

double TimeSlider::frameAt(double x) const {
  double lo = 0, hi = 0;
  range(lo, hi);
  // Inverse of frameX. With those 24 cells, x = 50 gives 1 + 45 / 41.25 = 2.09, so frame 2. The
  // clamp below assigns the margins to the end frames.
  const double f = std::floor(lo + (x - width() * 0.005) / frameStep());
  return std::min(hi, std::max(lo, f));
}

bool TimeSlider::frameCentre(double f, int& x) const {
  double lo = 0, hi = 0;
  range(lo, hi);
  // Written as a negated test so that NaN is refused too.
  if (!(f >= lo && f <= hi) || f != std::floor(f)) return false;
  x = static_cast<int>(std::floor(frameX(f) + frameStep() * 0.5));
  // The round trip detects cells too narrow for a whole pixel of their own. By then x has been
  // written, so callers must heed the result.
  return frameAt(x) == f;
}

void TimeSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(68, 68, 68));
  const TimeState& t = session_.time();
  const MTime::Unit u = t.uiUnit();
  double lo = 0, hi = 0;
  range(lo, hi);
  const double step = frameStep();
  const int h = height();
  const bool cache = cachedPlaybackOn(session_);
  // Leaves a one-pixel gap above the cache bar.
  const int bottom = cache ? h - kCacheBarHeight - 1 : h;

  // The highlight's end is exclusive: range->second is the first frame after it, so x1 is the
  // right edge of the last highlighted cell.
  if (auto range = t.highlight()) {
    const double x0 = frameX(range->first), x1 = frameX(range->second);
    p.fillRect(QRectF(x0, 0, x1 - x0, bottom), QColor(170, 60, 60));
    // The handles: the range's first and last frames can be dragged to resize it.
    p.fillRect(QRectF(x0, 0, std::min(step, x1 - x0), 3), QColor(230, 120, 120));
    p.fillRect(QRectF(std::max(x0, x1 - step), 0, std::min(step, x1 - x0), 3), QColor(230, 120, 120));
  }

  // A short tick for every frame where they are at least 3 pixels apart, a long one with its
  // number every label step.
  p.setPen(QColor(190, 190, 190));
  const double span = std::max(1.0, hi - lo + 1.0);
  const double pixelsPerLabel = 40.0;
  double labelStep = 1;
  // Takes the first step whose labels are at least 40 pixels apart. With cells of 9.9 pixels, 1
  // and 2 give 9.9 and 19.8, and 5 gives 49.5, so every fifth frame is numbered.
  for (double s : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0}) {
    labelStep = s;
    if (s * step >= pixelsPerLabel) break;
  }
  if (step >= 3.0) {
    for (double f = std::ceil(lo); f <= hi; f += 1.0) {
      // The half pixel centres the one-pixel line on a pixel column.
      const double x = std::floor(frameX(f)) + 0.5;
      p.drawLine(QPointF(x, bottom - 4), QPointF(x, bottom));
    }
  }
  // Labels fall on multiples of the step, not on offsets from the start: a range from 1 with step
  // 5 begins at 5.
  for (double f = std::ceil(lo / labelStep) * labelStep; f <= hi && span > 0; f += labelStep) {
    const double x = std::floor(frameX(f)) + 0.5;
    p.drawLine(QPointF(x, bottom - 9), QPointF(x, bottom));
    p.drawText(QPointF(x + 2, bottom - 11), QString::number(f));
  }

  if (cache) p.fillRect(QRectF(frameX(lo), h - kCacheBarHeight, frameX(hi + 1) - frameX(lo), kCacheBarHeight),
                        QColor(52, 70, 92));

  const double cur = t.current().as(u);
  if (cur >= lo && cur <= hi) {
    // A fractional time marks the cell it falls in. The marker is translucent and drawn last, so
    // highlight and ticks show through.
    const double x = frameX(std::floor(cur));
    p.fillRect(QRectF(x, 0, std::max(2.0, step), bottom), QColor(220, 220, 220, 150));
  }
}

void TimeSlider::seek(double frame) {
  TimeState& t = session_.time();
  // Pointer moves within one cell do not set the same time again.
  if (frame != t.current().as(t.uiUnit())) t.setCurrent(MTime(frame, t.uiUnit()));
}

void TimeSlider::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  TimeState& t = session_.time();
  const double f = frameAt(e->pos().x());
  anchor_ = f;
  moved_ = false;
  startTime_ = t.current().as(t.uiUnit());
  // Tested before the highlight, so Shift inside an existing range starts a new selection instead
  // of moving the old one.
  if (e->modifiers() & Qt::ShiftModifier) {
    drag_ = Drag::Select;
    t.setHighlight(f, f + 1);
    seek(f);
    update();
    return;
  }
  if (auto range = t.highlight()) {
    rangeStart_ = range->first;
    rangeEnd_ = range->second;
    if (f >= rangeStart_ && f < rangeEnd_) {
      // The ends are handles when the range leaves room to move it between them.
      const bool handles = rangeEnd_ - rangeStart_ >= 3;
      // For the range 10 to 13, end exclusive, frame 10 resizes the start, 12 the end, and 11
      // moves it. A two-frame range can only be moved.
      drag_ = !handles ? Drag::Move : f == rangeStart_ ? Drag::ResizeStart : f == rangeEnd_ - 1 ? Drag::ResizeEnd
                                                                                              : Drag::Move;
      // Time and highlight stay as they are until the pointer moves or the release proves it a
      // click.
      return;
    }
  }
  drag_ = Drag::Scrub;
  t.clearHighlight();
  seek(f);
  update();
}

void TimeSlider::dragTo(double f) {
  TimeState& t = session_.time();
  switch (drag_) {
    case Drag::None: return;
    case Drag::Scrub: seek(f); break;
    case Drag::Select:
      // Both the pressed frame and the pointer's frame are included in either direction: anchor 10
      // dragged to 7 highlights 7 up to, not including, 11.
      t.setHighlight(std::min(anchor_, f), std::max(anchor_, f) + 1);
      seek(f);
      break;
    case Drag::Move: {
      // Measured from the press, not the previous event, so steps cannot accumulate errors.
      // Pressing 11 in the range 10 to 13 and dragging to 14 gives 13 to 16.
      const double delta = f - anchor_;
      auto now = t.highlight();
      // Stops if the highlight has been cleared meanwhile, or already stands where this move would
      // put it.
      if (!now || now->first == rangeStart_ + delta) break;
      // The range first, then the time: whoever listens to the time change sees it moved.
      t.setHighlight(rangeStart_ + delta, rangeEnd_ + delta);
      seek(startTime_ + delta);
      break;
    }
    case Drag::ResizeStart: {
      // Keeps at least one frame when the start is dragged past the end.
      const double start = std::min(f, rangeEnd_ - 1);
      t.setHighlight(start, rangeEnd_);
      seek(start);
      break;
    }
    case Drag::ResizeEnd: {
      const double end = std::max(f + 1, rangeStart_ + 1);
      t.setHighlight(rangeStart_, end);
      // The end is exclusive, so the last highlighted frame is one before it.
      seek(end - 1);
      break;
    }
  }
  update();
}

void TimeSlider::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton) || drag_ == Drag::None) return;
  const double f = frameAt(e->pos().x());
  // Stays set even if the pointer returns to the pressed frame, so such a drag is not taken for a
  // click.
  if (f != anchor_) moved_ = true;
  dragTo(f);
}

void TimeSlider::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const Drag drag = drag_;
  // Cleared before the session is changed below, so a mouse move handled during those calls finds
  // no drag.
  drag_ = Drag::None;
  // A press inside the range that never left its frame is a plain click.
  if (!moved_ && (drag == Drag::Move || drag == Drag::ResizeStart || drag == Drag::ResizeEnd)) {
    session_.time().clearHighlight();
    seek(frameAt(e->pos().x()));
    update();
  }
}

TimeSliderPane::TimeSliderPane(Session& s, QWidget* parent) : QWidget(parent) {
  setObjectName("timeSliderPane");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  slider_ = new TimeSlider(s, this);
  // The stretch gives the slider all the width the fixed-size buttons leave.
  row->addWidget(slider_, 1);
  // The buttons run the play command as a typed line would, so script jobs and the
  // "playingBack" condition see it the same way.
  struct Button {
    const char* name;
    const char* text;
    const char* tip;
    bool forward;
  };
  for (const Button& b : {Button{"playBackwardButton", "\u25c0", "Play backwards", false},
                          Button{"playForwardButton", "\u25b6", "Play forwards", true}}) {
    auto* button = new QToolButton(this);
    button->setObjectName(b.name);
    button->setText(QString::fromUtf8(b.text));
    button->setToolTip(b.tip);
    button->setFixedSize(28, 36);
    // Copied because b refers to a list that is gone once the loop ends. The session is captured
    // by reference and must outlive the buttons.
    const bool forward = b.forward;
    QObject::connect(button, &QToolButton::clicked, [&s, forward] {
      // The playback state is read at each click. While playing forwards, the forward button sends
      // the stop command and the backward button sends play -forward false.
      TimeState& t = s.time();
      // A play button stops playback that runs its way, and turns playback the other way round.
      const bool stop = t.playing() && t.forward() == forward;
      s.execute(stop ? "play -state off" : forward ? "play -forward true" : "play -forward false", false, false);
    });
    row->addWidget(button);
  }
}

}  // namespace mqhost::ui
