#pragma once

#include <maya/MTypes.h>

#include <maya/MColor.h>
#include <maya/MPoint.h>
#include <maya/MStateManager.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MVector.h>

namespace mqhost::ui {
struct Vp2Access;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

class MTexture;

// Collects simple drawables (rectangles, lines, circles, text) between beginDrawable and
// endDrawable; the host draws them after the plug-in returns. The 2-D forms take view
// pixels with the origin at the bottom-left; z is ignored.
class MUIDrawManager {
 public:
  enum Selectability { kNonSelectable = 0, kSelectable = 1, kAutomatic = 2 };
  enum TextAlignment { kLeft = 0, kCenter = 1, kRight = 2 };
  enum FontSize { kDefaultFontSize = 12 };

  void beginDrawable(Selectability selectability = kAutomatic, unsigned int selectionName = 0);
  void endDrawable();

  // Drawing state, kept from one drawable to the next within this manager.
  void setColor(const MColor& color);
  void setLineWidth(float value);
  void setFontSize(unsigned int fontSize);
  // The texture of filled rectangles; null draws them in the colour alone.
  void setTexture(MTexture* texture);
  MStatus setTextureSampler(MSamplerState::TextureFilter filter, MSamplerState::TextureAddress address);
  MStatus setTextureMask(MBlendState::ChannelMask mask);

  // A rectangle of half-sizes scaleX (across) and scaleY (along up) about center.
  void rect2d(const MPoint& center, const MVector& up, double scaleX, double scaleY, bool filled = false);
  void line2d(const MPoint& startPoint, const MPoint& endPoint);
  void circle2d(const MPoint& center, double radius, bool filled = false);
  // backgroundSize, when given, is two ints: the width and height of a box drawn behind
  // the text in backgroundColor (transparent when no colour is given).
  void text2d(const MPoint& position, const MString& text, TextAlignment alignment = kLeft,
              const int* backgroundSize = nullptr, const MColor* backgroundColor = nullptr, bool dynamic = false);

  static const char* className() { return "MUIDrawManager"; }

 private:
  friend struct mqhost::ui::Vp2Access;
  MUIDrawManager();
  ~MUIDrawManager();
  MUIDrawManager(const MUIDrawManager&) = delete;
  MUIDrawManager& operator=(const MUIDrawManager&) = delete;
  void* list_ = nullptr;  // the host's list of drawables
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
