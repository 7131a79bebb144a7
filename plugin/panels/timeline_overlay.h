// The marks of drawn frames on the host's time slider: one transparent child widget laid
// over the slider, marking each frame of the active layer with a box, and watching the user
// drag a highlighted range there while the draw tool is on. When such a drag ends, the
// drawn frames of the range move by as many frames as the range did, with one undoable
// kwMarquillFrame -move line; while it goes on, the marks of those frames follow the range.
//
// The overlay only watches: every press, drag and release is ignored so that it reaches
// the slider below, which does the selecting and moving itself.
#pragma once

#include <QList>
#include <QWidget>

#include <maya/MDoubleArray.h>

namespace mq {

class TimeControlOverlay : public QWidget {
  Q_OBJECT

 public:
  explicit TimeControlOverlay(QWidget* parent);
  ~TimeControlOverlay() override;

  void setFrames(const QList<int>& frames);
  void clearFrames();
  const QList<int>& frames() const { return frames_; }
  void setDrawContextActive(bool active);
  void resetRangeMove();
  // At every host time change: follows the highlighted range while it is dragged.
  void trackRangeMove();
  // At the release (and to capture the range): sends the move, or the refresh.
  void finishRangeMove();
  bool isPreviewingRangeMove() const;
  int rangeMoveShift() const;
  MDoubleArray savedRange() const { return savedRange_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<int> frames_;
  bool pressed_ = false;
  bool dragged_ = false;
  bool moveInProgress_ = false;
  MDoubleArray savedRange_;
  int shift_ = 0;
  bool drawContextActive_ = false;
};

// The host's time slider widget, found once per load; null (with the message "Failed to
// get time control name" when the MEL query fails) when there is none.
QWidget* findTimeSliderWidget();
// The overlay of this load; null in batch mode or without a time slider.
TimeControlOverlay* timelineOverlay();
// Fills the ui links the node and the draw tool reach the overlay through; done once when
// the plug-in's code is loaded (tests that stand in for the overlay replace them).
void installTimelineOverlayLinks();

}  // namespace mq
