/*
 * Describes textures and hands them out by name. A caller fills an MTextureDescription, passes it
 * with a name and pixels to acquireTexture, keeps the returned pointer while drawing, may rewrite
 * pixels through update, and gives the pointer back with releaseTexture. Textures and their
 * manager have private constructors and destructors, so their lifetime stays with the host. The
 * closing block brings the enumerations into the global MHWRender namespace, one name at a time,
 * because naming an unscoped enumeration there does not bring its enumerators along.
 */
#pragma once

#include <maya/MTypes.h>

#include <maya/MStatus.h>
#include <maya/MString.h>

namespace mqhost::ui {
// The one friend of both MTexture and MTextureManager, and so the host's way to their private
// constructors and members.
struct Vp2Access;
}

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

// Pixel formats; the names give the channels in memory order.
enum MRasterFormat {
  // Zero is a depth and stencil format, so a description that was merely zero-filled does not name
  // a colour format.
  kD24S8 = 0,
  kD24X8 = 1,
  kD32_FLOAT = 2,
  kR24G8 = 3,
  kR24X8 = 4,
  // The DXT formats store blocks of 4 x 4 pixels, so one pixel has no whole number of bytes: a
  // DXT1 block takes 8 bytes for 16 pixels, or half a byte each. The _SRGB forms use the same
  // storage but hold colour in the sRGB curve.
  kDXT1_UNORM = 5,
  kDXT1_UNORM_SRGB = 6,
  kDXT2_UNORM = 7,
  kDXT2_UNORM_SRGB = 8,
  kDXT2_UNORM_PREALPHA = 9,
  kDXT3_UNORM = 10,
  kDXT3_UNORM_SRGB = 11,
  kDXT3_UNORM_PREALPHA = 12,
  kDXT4_UNORM = 13,
  kDXT4_SNORM = 14,
  kDXT5_UNORM = 15,
  kDXT5_SNORM = 16,
  // Half-float colour without alpha, in blocks of 4 x 4 pixels and 16 bytes; UF16 is the unsigned
  // form and SF16 the signed one.
  kBC6H_UF16 = 17,
  kBC6H_SF16 = 18,
  kBC7_UNORM = 19,
  kBC7_UNORM_SRGB = 20,
  // Three 9-bit mantissas share one 5-bit exponent: 9 + 9 + 9 + 5 = 32 bits a pixel.
  kR9G9B9E5_FLOAT = 21,
  // One bit a pixel, so eight pixels share a byte.
  kR1_UNORM = 22,
  kA8 = 23,
  // The suffix tells how stored numbers are read. UNORM scales to 0 to 1, so the byte 255 reads as
  // 1.0; SNORM scales to -1 to 1; UINT and SINT stay whole numbers.
  kR8_UNORM = 24,
  kR8_SNORM = 25,
  kR8_UINT = 26,
  kR8_SINT = 27,
  kL8 = 28,
  kR16_FLOAT = 29,
  kR16_UNORM = 30,
  kR16_SNORM = 31,
  kR16_UINT = 32,
  kR16_SINT = 33,
  kL16 = 34,
  kR8G8_UNORM = 35,
  kR8G8_SNORM = 36,
  kR8G8_UINT = 37,
  kR8G8_SINT = 38,
  // Packed into two bytes: 5 + 5 + 5 + 1 = 16 bits here, and 5 + 6 + 5 = 16 in the next format.
  kB5G5R5A1 = 39,
  kB5G6R5 = 40,
  kR32_FLOAT = 41,
  kR32_UINT = 42,
  kR32_SINT = 43,
  kR16G16_FLOAT = 44,
  kR16G16_UNORM = 45,
  kR16G16_SNORM = 46,
  kR16G16_UINT = 47,
  kR16G16_SINT = 48,
  kR8G8B8A8_UNORM = 49,
  kR8G8B8A8_SNORM = 50,
  kR8G8B8A8_UINT = 51,
  kR8G8B8A8_SINT = 52,
  // Packed into four bytes, 10 + 10 + 10 + 2 bits: colour has 1024 steps but alpha only four.
  kR10G10B10A2_UNORM = 53,
  kR10G10B10A2_UINT = 54,
  // The same size as kR8G8B8A8_UNORM with red and blue exchanged, so pixels passed under the wrong
  // one of the two show those colours swapped.
  kB8G8R8A8 = 55,
  // The X byte takes up room but carries no alpha, so a pixel is still four bytes.
  kB8G8R8X8 = 56,
  kR8G8B8X8 = 57,
  kA8B8G8R8 = 58,
  kR32G32_FLOAT = 59,
  kR32G32_UINT = 60,
  kR32G32_SINT = 61,
  // Four half floats of 2 bytes make 8 bytes a pixel.
  kR16G16B16A16_FLOAT = 62,
  kR16G16B16A16_UNORM = 63,
  kR16G16B16A16_SNORM = 64,
  kR16G16B16A16_UINT = 65,
  kR16G16B16A16_SINT = 66,
  // Three channels of 4 bytes make 12 bytes a pixel, with no padding to 16.
  kR32G32B32_FLOAT = 67,
  kR32G32B32_UINT = 68,
  kR32G32B32_SINT = 69,
  // Four channels of 4 bytes make 16 bytes a pixel, so a packed row of 1920 pixels is 30720 bytes.
  kR32G32B32A32_FLOAT = 70,
  kR32G32B32A32_UINT = 71,
  kR32G32B32A32_SINT = 72,
  // A count, not a format: valid values run from 0 to 72. A format added to this list also needs
  // its own using line at the end of the header to be visible in the global MHWRender.
  kNumberOfRasterFormats = 73
};

// Zero is the one-dimensional image, so an ordinary picture has to ask for kImage2D explicitly.
enum MTextureType {
  kImage1D = 0,
  kImage1DArray = 1,
  kImage2D = 2,
  kImage2DArray = 3,
  kCubeMap = 4,
  kVolumeTexture = 5,
  kDepthTexture = 6,
  kNumberOfTextureTypes = 7
};

// Says how an environment is laid out in the image; kEnvNone is what setToDefault2DTexture gives a
// plain picture.
enum MEnvironmentMapType {
  kEnvNone = 0,
  kEnvSphere = 1,
  kEnvHemiSphere = 2,
  kEnvLatLong = 3,
  kEnvCrossVert = 4,
  kEnvCrossHoriz = 5,
  kEnvCubemap = 6,
  kNumberOfEnvMapTypes = 7
};

// What a texture holds: its size, layout and format. A plain structure whose members
// start undefined, as the host's: setToDefault2DTexture gives every member a value.
class MTextureDescription {
 public:
  // 0 x 0, depth 1, one mip level, one slice, 8-bit RGBA, a plain 2-D image.
  void setToDefault2DTexture() {
    // Width and height have no useful default, so the caller sets both after this call.
    fWidth = fHeight = 0;
    fDepth = 1;
    // Zero asks for packed data. With the four-byte format set below, a width of 1920 means 7680
    // bytes per row, and a height of 1080 means 8294400 bytes per slice.
    fBytesPerRow = fBytesPerSlice = 0;
    // One level means the base image alone; zero would ask for the full chain instead.
    fMipmaps = 1;
    fArraySlices = 1;
    fFormat = kR8G8B8A8_UNORM;
    fTextureType = kImage2D;
    fEnvMapType = kEnvNone;
  }

  unsigned int fWidth;
  unsigned int fHeight;
  unsigned int fDepth;
  // Set this when rows carry padding at their end, as the packed size would then start every row
  // after the first at the wrong byte.
  unsigned int fBytesPerRow;    // 0: width x bytes per pixel
  unsigned int fBytesPerSlice;  // 0: height x bytes per row
  // A full chain halves the size down to one pixel: 8 x 8 has the levels 8, 4, 2 and 1, four in
  // all.
  unsigned int fMipmaps;        // 0: the full chain
  unsigned int fArraySlices;
  MRasterFormat fFormat;
  MTextureType fTextureType;
  MEnvironmentMapType fEnvMapType;
};

// The part of a texture an update rewrites: x from fXRangeMin up to (not including)
// fXRangeMax, and likewise for y and z. A new region is empty in x and y and covers the
// one slice of a 2-D texture in z.
class MTextureUpdateRegion {
 public:
  // Set the x and y ranges before use, since equal limits cover nothing. An x range of 10 to 20
  // covers the ten columns 10 to 19.
  MTextureUpdateRegion() : fXRangeMin(0), fXRangeMax(0), fYRangeMin(0), fYRangeMax(0), fZRangeMin(0), fZRangeMax(1) {}

  unsigned int fXRangeMin, fXRangeMax;
  unsigned int fYRangeMin, fYRangeMax;
  unsigned int fZRangeMin, fZRangeMax;
};

// A texture owned by the texture manager. Only the manager makes and frees them.
class MTexture {
 public:
  const MString& name() const { return name_; }
  // Writes into the caller's structure, so that need not be initialised first.
  void textureDescription(MTextureDescription& desc) const;
  unsigned int bytesPerPixel() const;
  // A flag of its own, true at the start; setting it changes neither the pixels nor the format.
  bool hasAlpha() const { return hasAlpha_; }
  void setHasAlpha(bool value) { hasAlpha_ = value; }
  // Rewrites the pixels (all of them, or only region); rows are rowPitch bytes apart
  // (0: packed). Fails for data the texture's format cannot hold.
  MStatus update(const void* pixelData, bool generateMipMaps, unsigned int rowPitch = 0,
                 MTextureUpdateRegion* region = nullptr);

  static const char* className() { return "MTexture"; }

 private:
  friend struct mqhost::ui::Vp2Access;
  MTexture() = default;
  // Private, so deleting a texture from plug-in code does not compile; the pointer goes back
  // through releaseTexture.
  ~MTexture() = default;
  MTexture(const MTexture&) = delete;
  MTexture& operator=(const MTexture&) = delete;
  MString name_;
  bool hasAlpha_ = true;
  // Untyped, so the host's types stay out of this header. The defaulted destructor does not free
  // it, so whoever destroys the texture must deal with the store first.
  void* store_ = nullptr;  // the host's pixels and mip levels
};

// Textures by name. Acquiring a name already held returns that texture and counts one
// more holder; each acquire needs its release.
class MTextureManager {
 public:
  // Mip levels are generated unless the caller says otherwise, whereas MTexture::update has no
  // default and makes the caller choose.
  MTexture* acquireTexture(const MString& textureName, const MTextureDescription& textureDesc, const void* pixelData,
                           bool generateMipMaps = true);
  // Can be const because the manager has no data members; the textures and their holder counts are
  // kept elsewhere.
  void releaseTexture(MTexture* texture) const;

  static const char* className() { return "MTextureManager"; }

 private:
  friend struct mqhost::ui::Vp2Access;
  MTextureManager() = default;
  ~MTextureManager() = default;
  MTextureManager(const MTextureManager&) = delete;
  MTextureManager& operator=(const MTextureManager&) = delete;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE

// The enumerations of this header, where ::MHWRender names them.
namespace MHWRender {
using Autodesk::Maya::OpenMaya20190000::MHWRender::MRasterFormat;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kD24S8;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kD24X8;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kD32_FLOAT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR24G8;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR24X8;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDXT1_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDXT1_UNORM_SRGB;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDXT2_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDXT2_UNORM_SRGB;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDXT2_UNORM_PREALPHA;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDXT3_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDXT3_UNORM_SRGB;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDXT3_UNORM_PREALPHA;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDXT4_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDXT4_SNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDXT5_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDXT5_SNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kBC6H_UF16;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kBC6H_SF16;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kBC7_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kBC7_UNORM_SRGB;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR9G9B9E5_FLOAT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR1_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kA8;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR8_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR8_SNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR8_UINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR8_SINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kL8;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16_FLOAT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16_SNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16_UINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16_SINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kL16;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR8G8_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR8G8_SNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR8G8_UINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR8G8_SINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kB5G5R5A1;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kB5G6R5;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR32_FLOAT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR32_UINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR32_SINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16G16_FLOAT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16G16_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16G16_SNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16G16_UINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16G16_SINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR8G8B8A8_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR8G8B8A8_SNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR8G8B8A8_UINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR8G8B8A8_SINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR10G10B10A2_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR10G10B10A2_UINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kB8G8R8A8;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kB8G8R8X8;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR8G8B8X8;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kA8B8G8R8;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR32G32_FLOAT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR32G32_UINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR32G32_SINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16G16B16A16_FLOAT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16G16B16A16_UNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16G16B16A16_SNORM;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16G16B16A16_UINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR16G16B16A16_SINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR32G32B32_FLOAT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR32G32B32_UINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR32G32B32_SINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR32G32B32A32_FLOAT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR32G32B32A32_UINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kR32G32B32A32_SINT;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kNumberOfRasterFormats;
using Autodesk::Maya::OpenMaya20190000::MHWRender::MTextureType;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kImage1D;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kImage1DArray;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kImage2D;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kImage2DArray;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kCubeMap;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kVolumeTexture;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kDepthTexture;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kNumberOfTextureTypes;
using Autodesk::Maya::OpenMaya20190000::MHWRender::MEnvironmentMapType;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kEnvNone;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kEnvSphere;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kEnvHemiSphere;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kEnvLatLong;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kEnvCrossVert;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kEnvCrossHoriz;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kEnvCubemap;
using Autodesk::Maya::OpenMaya20190000::MHWRender::kNumberOfEnvMapTypes;
}  // namespace MHWRender
