/*
 * Reads and sets a camera's lens, film, clipping and pan/zoom values, and derives its eye point,
 * directions and fields of view. A caller attaches it to a camera by constructor or setObject, or
 * makes a new camera with create, before using the rest. Naming, plugs and DAG queries come from
 * MFnDagNode.
 */
#pragma once

#include <maya/MTypes.h>

#include <maya/MFnDagNode.h>
#include <maya/MPoint.h>
#include <maya/MSpace.h>
#include <maya/MVector.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Works on camera shapes (a camera's transform is accepted too: the function set then
// works on its camera shape). Values are the shape's camera attributes.
class MFnCamera : public MFnDagNode {
 public:
  // kInvalid is 4 here, not 0 as in MFn::Type. Zero is kFillFilmFit, so testing a FilmFit for zero
  // doesn't detect an invalid one.
  enum FilmFit { kFillFilmFit = 0, kHorizontalFilmFit, kVerticalFilmFit, kOverscanFilmFit, kInvalid };

  MFnCamera();
  MFnCamera(MObject& object, MStatus* ReturnStatus = nullptr);
  MFnCamera(const MObject& object, MStatus* ReturnStatus = nullptr);
  MFnCamera(const MDagPath& path, MStatus* ReturnStatus = nullptr);
  ~MFnCamera() override;
  MFn::Type type() const override { return MFn::kCamera; }
  MStatus setObject(MObject& object) override;

  // A camera shape under a new transform; returns the transform.
  MObject create(MStatus* ReturnStatus = nullptr);
  // The two create forms hide those of MFnDagNode, so the ones taking a type id or type name can
  // be called on a camera set only by naming the base class.
  MObject create(MObject& parent, MStatus* ReturnStatus = nullptr);

  // With the default kObject the result is in the camera's own space, as for the directions below;
  // a caller that needs scene coordinates must ask for world space.
  MPoint eyePoint(MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = nullptr) const;
  MVector viewDirection(MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = nullptr) const;
  MVector upDirection(MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = nullptr) const;
  MVector rightDirection(MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = nullptr) const;
  MPoint centerOfInterestPoint(MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = nullptr) const;

  bool isOrtho(MStatus* ReturnStatus = nullptr) const;
  MStatus setIsOrtho(bool orthoState);
  double orthoWidth(MStatus* ReturnStatus = nullptr) const;
  MStatus setOrthoWidth(double orthoWidth);
  FilmFit filmFit(MStatus* ReturnStatus = nullptr) const;
  MStatus setFilmFit(FilmFit filmFit);
  double overscan(MStatus* ReturnStatus = nullptr) const;
  MStatus setOverscan(double overscan);
  double aspectRatio(MStatus* ReturnStatus = nullptr) const;  // film aperture width / height
  MStatus setAspectRatio(double aspectRatio);
  double focalLength(MStatus* ReturnStatus = nullptr) const;
  MStatus setFocalLength(double focalLength);
  // Maya keeps film apertures in inches but focal length in millimetres, so combining them takes a
  // factor of 25.4: a 1 inch aperture at 12.7 mm spans 2 * atan(25.4 / (2 * 12.7)) = 90 degrees.
  double horizontalFilmAperture(MStatus* ReturnStatus = nullptr) const;
  MStatus setHorizontalFilmAperture(double value);
  double verticalFilmAperture(MStatus* ReturnStatus = nullptr) const;
  MStatus setVerticalFilmAperture(double value);
  double horizontalFilmOffset(MStatus* ReturnStatus = nullptr) const;
  MStatus setHorizontalFilmOffset(double value);
  double verticalFilmOffset(MStatus* ReturnStatus = nullptr) const;
  MStatus setVerticalFilmOffset(double value);
  double nearClippingPlane(MStatus* ReturnStatus = nullptr) const;
  MStatus setNearClippingPlane(double value);
  double farClippingPlane(MStatus* ReturnStatus = nullptr) const;
  MStatus setFarClippingPlane(double value);
  double centerOfInterest(MStatus* ReturnStatus = nullptr) const;
  MStatus setCenterOfInterest(double value);

  bool panZoomEnabled(MStatus* ReturnStatus = nullptr) const;
  MStatus setPanZoomEnabled(bool enabled);
  double zoom(MStatus* ReturnStatus = nullptr) const;
  MStatus setZoom(double zoom);
  double horizontalPan(MStatus* ReturnStatus = nullptr) const;
  MStatus setHorizontalPan(double pan);
  double verticalPan(MStatus* ReturnStatus = nullptr) const;
  MStatus setVerticalPan(double pan);

  // Field of view of a view port of this size under the camera's film fit, in radians.
  MStatus getPortFieldOfView(int width, int height, double& horizontalFOV, double& verticalFOV) const;
  // Takes no port size, unlike getPortFieldOfView, so it can't account for the shape of a
  // particular view.
  double horizontalFieldOfView(MStatus* ReturnStatus = nullptr) const;
  double verticalFieldOfView(MStatus* ReturnStatus = nullptr) const;

 private:
  // The attribute is named by a plain string, so the compiler can't catch a misspelt name here or
  // in put.
  double get(const char* attr, MStatus* st) const;
  MStatus put(const char* attr, double v);
};

OPENMAYA_NAMESPACE_CLOSE
