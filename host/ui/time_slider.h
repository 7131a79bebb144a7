// The host's time slider ($gPlayBackSlider, "timeControl1") and the playback buttons
// beside it.
//
// The playback range's frames share the slider's width between margins of half a percent
// on each side: frame f's cell begins at W * 0.005 + (f - start) * W * 0.99 / span, span
// being the number of frames in the range. Overlays that mark frames on the slider use the
// same arithmetic.
//
// With the left button: a click or drag sets the current time and clears the highlighted
// range; Shift + click or drag highlights the frames from the press to the pointer (the
// current time follows the pointer); a drag that starts inside the highlighted range moves
// the range along, the current time moving by the same frames at each step, and a drag
// that starts on its first or last frame moves that end. Pressing inside the range and
// releasing without moving is a plain click. The other buttons do nothing here; event
// filters installed on the slider see every press first (the plug-ins' menus).
#pragma once

#include <QWidget>

namespace mqhost {
class Session;
}

namespace mqhost::ui {

class TimeSlider : public QWidget {
 public:
  TimeSlider(Session& s, QWidget* parent);

  // Left edge of frame f's cell, in widget pixels; the width of one cell.
  double frameX(double f) const;
  double frameStep() const;
  // The frame whose cell holds widget x, clamped to the playback range.
  double frameAt(double x) const;
  // Widget x at the middle of frame f's cell; false when f is outside the playback range or
  // its cell cannot be told from its neighbours' at this width.
  bool frameCentre(double f, int& x) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  enum class Drag { None, Scrub, Select, Move, ResizeStart, ResizeEnd };
  void range(double& lo, double& hi) const;
  void seek(double frame);
  void dragTo(double frame);

  Session& session_;
  Drag drag_ = Drag::None;
  double anchor_ = 0;            // the frame pressed
  double rangeStart_ = 0, rangeEnd_ = 0;  // the highlight when the drag began
  double startTime_ = 0;         // the current time when the drag began
  bool moved_ = false;           // the drag reached another frame
};

// The slider with the playback buttons at its right. The slider sits at the pane's top-left
// corner, so a child laid over it can take the slider's geometry as its own.
class TimeSliderPane : public QWidget {
 public:
  TimeSliderPane(Session& s, QWidget* parent);
  TimeSlider* slider() const { return slider_; }

 private:
  TimeSlider* slider_ = nullptr;
};

}  // namespace mqhost::ui
