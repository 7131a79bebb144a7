// Where the 1024 x 1024 drawing sits in a view that looks through its camera, and which
// image pixel a view pixel falls on. The arithmetic works on plain values so it can be
// checked without a view; BaseNode reads the host's camera, view and render settings and
// hands them in.
//
// View pixels: origin bottom-left, y up. Image pixels: origin top-left, y down.
#pragma once

#include <QPoint>

#include <maya/MPoint.h>

namespace mq {

constexpr int kImageSide = 1024;

// What the resolution gate depends on.
struct CameraGate {
  int filmFit = 1;             // MFnCamera::FilmFit value; unknown values fit horizontally
  bool ortho = false;
  double overscan = 1.0;
  double cameraAspect = 1.5;   // film aperture width / height
  double imageAspect = 16.0 / 9.0;  // render resolution width / height
};

// The mapping of the view last drawn or drawn into. Sizes and the centre are in view
// pixels; the float members are computed in single precision, as the legacy display's
// quad is, so both displays and the contexts agree to the pixel.
struct ViewMapping {
  int portWidth = 1024;
  int portHeight = 1024;
  int gateSize = 1024;     // side the image covers before 2-D zoom
  float halfGate = 1.0f;   // half the displayed side after 2-D zoom
  MPoint imageCentre;      // view position of the image centre
  bool panZoomActive = false;
  MPoint panOffset;        // shift from the view centre to the projected film centre
  float displaySize = 1.0f;
  int currentFrame = 0;    // the host's frame at the last display update
};

// The side of the square spanning the camera's resolution gate in a view of this size,
// truncated toward zero (computed in double precision).
int gateSize(const CameraGate& camera, int portWidth, int portHeight);

// Stores the view size and gate, centres the image on the view and applies the 2-D zoom
// when `panZoom` is on (a zoom of 0 or less, or not a number, counts as 0.001). The pan
// offset is left for panTo / clearPan.
void fitView(ViewMapping& mapping, int gate, int portWidth, int portHeight, bool panZoom, double zoom);

// Without 2-D pan the image stays on the view centre.
void clearPan(ViewMapping& mapping);
// Moves the image centre to where the camera's film centre projects, (x, y) in view
// pixels, keeping the shift from the view centre in panOffset.
void panTo(ViewMapping& mapping, double x, double y);

// The image pixel under view pixel (x, y), single precision, rounded to the nearest
// with halves going up. Pixels outside the image come back as they fall.
QPoint viewToImage(const ViewMapping& mapping, int x, int y);
// The size in view pixels of one image pixel.
float imageScale(const ViewMapping& mapping);

// Nearest integer with halves going up, also below zero (-2.5 gives -2); saturates at
// the int range, and not-a-number gives 0.
int nearestHalfUp(double value);

}  // namespace mq
