/*
 * Names texture filters, address modes and colour channel masks as enumerations scoped inside two
 * classes that serve only as holders for them.
 */
#pragma once

#include <maya/MTypes.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Render states. The stand-in keeps only the enumerations that drawables name; state
// objects themselves are never made.
namespace MHWRender {

class MSamplerState {
 public:
  // The values combine bits: 1 is linear mip, 4 linear magnification and 16 linear minification,
  // so kMinMagMipLinear is 16 + 4 + 1 = 21.
  enum TextureFilter {
    kMinMagMipPoint = 0,
    kMinMagPoint_MipLinear = 1,
    kMinPoint_MagLinear_MipPoint = 4,
    kMinPoint_MagMipLinear = 5,
    kMinLinear_MagMipPoint = 16,
    kMinLinear_MagPoint_MipLinear = 17,
    kMinMagLinear_MipPoint = 20,
    kMinMagMipLinear = 21,
    kAnisotropic = 85
  };
  enum TextureAddress { kTexWrap = 1, kTexMirror = 2, kTexClamp = 3, kTexBorder = 4 };

  static const char* className() { return "MSamplerState"; }

 private:
  MSamplerState() = delete;
};

class MBlendState {
 public:
  // Bit flags that can be joined: red, green and blue give 1 + 2 + 4 = 7, and alpha adds 8 for 15.
  enum ChannelMask {
    kNoChannels = 0,
    kRedChannel = 1,
    kGreenChannel = 2,
    kBlueChannel = 4,
    kAlphaChannel = 8,
    kRGBChannels = 7,
    kRGBAChannels = 15
  };

  static const char* className() { return "MBlendState"; }

 private:
  MBlendState() = delete;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
