/*
 * Draws a scene node in a Viewport 2.0 view in two steps per redraw. The preparation step resolves
 * the node, updates its camera mapping, has it compose the camera's image, and copies the results
 * into a user data object. The drawing step works from that object alone: it brings one texture up
 * to date and queues the square and the outline. The texture, and the record of which composition
 * it holds, stay in the override between redraws, which lets an upload be skipped or cut down to
 * the changed area.
 */
#include "viewport/base_node_draw_override.h"

#include <QImage>

#include <maya/MColor.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFrameContext.h>
#include <maya/MPxDrawOverride.h>  // with MRenderer
#include <maya/MStateManager.h>
#include <maya/MTextureManager.h>
#include <maya/MUIDrawManager.h>
#include <maya/MVector.h>

#include "core/scene_queries.h"
#include "viewport/base_node.h"

namespace mq {

namespace {

// Counts overrides made since the plug-in loaded; each takes the next number for its
// texture, so two nodes never share one.
int g_textureCounter = 0;

// Null when the node cannot be read or its user node is of another class, so callers must check
// the result.
BaseNode* baseNodeAt(const MDagPath& path) {
  MStatus st;
  MFnDependencyNode fn(path.node(), &st);
  if (!st) return nullptr;
  return dynamic_cast<BaseNode*>(fn.userNode());
}

// The texture is uploaded as it is, so anything but the canvas' own size and layout
// would be read past its end.
bool isCanvas(const QImage& image) {
  return image.width() == kImageSide && image.height() == kImageSide && image.format() == QImage::Format_RGBA8888;
}

}  // namespace

// The false tells the host not to delete the object after a draw; that is why it can come back to
// prepareForDraw as oldData.
BaseNodeUserData::BaseNodeUserData() : MUserData(false) {}
BaseNodeUserData::~BaseNodeUserData() = default;

const char* const BaseNodeDrawOverride::kTexturePrefix = "mqpVP2Texture";

MHWRender::MPxDrawOverride* BaseNodeDrawOverride::creator(const MObject& object) {
  return new BaseNodeDrawOverride(object);
}

// Names are just the prefix and a number, so restarting the count while overrides still exist
// would give out names already in use.
void BaseNodeDrawOverride::resetTextureNames() { g_textureCounter = 0; }

// No geometry callback, and always dirty: the composed image can change at any redraw.
BaseNodeDrawOverride::BaseNodeDrawOverride(const MObject& object)
    : MHWRender::MPxDrawOverride(object, nullptr, true), textureName_(kTexturePrefix) {
  textureName_ += static_cast<double>(g_textureCounter);
  ++g_textureCounter;
}

BaseNodeDrawOverride::~BaseNodeDrawOverride() {
  // Gives back the reference that addUIDrawables acquired. An override that never drew an image
  // holds none.
  if (!texture_) return;
  if (MHWRender::MRenderer* renderer = MHWRender::MRenderer::theRenderer(true))
    if (const MHWRender::MTextureManager* textures = renderer->getTextureManager())
      textures->releaseTexture(texture_);
  texture_ = nullptr;
}

MHWRender::DrawAPI BaseNodeDrawOverride::supportedDrawAPIs() const {
  return MHWRender::kAllDevices;  // OpenGL, DirectX 11 and the OpenGL core profile
}

// Without true here the host would not call addUIDrawables, and nothing would show.
bool BaseNodeDrawOverride::hasUIDrawables() const { return true; }

// The square is placed in view pixels, so the node's position in the world says nothing about its
// visibility; unbounded keeps the host from culling it.
bool BaseNodeDrawOverride::isBounded(const MDagPath&, const MDagPath&) const { return false; }

MBoundingBox BaseNodeDrawOverride::boundingBox(const MDagPath&, const MDagPath&) const {
  return MBoundingBox(MPoint(0, 0, 0), MPoint(0, 0, 0));
}

// Refills the old data object, or makes one when the host passes none. If no node is found, a new
// object still has a null image, which addUIDrawables takes as nothing to draw.
MUserData* BaseNodeDrawOverride::prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                                                const MHWRender::MFrameContext& frameContext, MUserData* oldData) {
  auto* data = dynamic_cast<BaseNodeUserData*>(oldData);
  if (!data) data = new BaseNodeUserData;
  BaseNode* node = baseNodeAt(objPath);
  if (!node) return data;

  int originX = 0, originY = 0, width = 0, height = 0;
  frameContext.getViewportDimensions(originX, originY, width, height);
  // The order matters: updatePanOffset starts from the image centre and pan state that
  // updateViewMapping has just set, and the centre read below is final only after both.
  node->updateViewMapping(cameraPath, width, height);
  node->updatePanOffset(cameraPath, frameContext);
  data->centre = node->viewMapping().imageCentre;
  data->halfSize = node->viewMapping().halfGate;

  const QString camera = cameraKey(cameraPath);
  // Must come before lastComposition, which describes the latest compose for this camera.
  data->image = node->compose(camera);
  data->camera = camera;
  data->composition = node->lastComposition(camera);
  data->opacity = node->opacity();
  data->showQuad = node->isTransformQuadCamera(camera);
  if (data->showQuad) node->transformQuad(data->corners[0], data->corners[1], data->corners[2], data->corners[3]);
  return data;
}

// Expects texture_ to exist and the image to have passed isCanvas; addUIDrawables checks both.
void BaseNodeDrawOverride::upload(const BaseNodeUserData& data) {
  const QImage& image = *data.image;
  const LayerManager::Composition& c = data.composition;
  // Compared before the two fields are overwritten below. A matching serial counts only for the
  // same image and the same camera.
  const bool sameImage = uploadedImage_ == &image && uploadedCamera_ == data.camera;
  uploadedImage_ = &image;
  uploadedCamera_ = data.camera;
  // Already holding this composition (a redraw with nothing drawn since): nothing to do.
  if (sameImage && c.serial != 0 && uploadedSerial_ == c.serial) return;
  // Holding the one before: only what this one changed goes up (a stroke segment's area).
  if (sameImage && c.previous != 0 && uploadedSerial_ == c.previous) {
    // Set before the empty test, so a composition that changed nothing inside the image still
    // counts as held. If the partial update fails, the full upload below sets the serial again.
    uploadedSerial_ = c.serial;
    const QRect area = c.changed & image.rect();
    if (area.isEmpty()) return;
    MHWRender::MTextureUpdateRegion region;
    region.fXRangeMin = static_cast<unsigned int>(area.left());
    // QRect's right() is the last column inside the area, so one is added to get the end: columns
    // 10 to 14 are passed as 10 and 15.
    region.fXRangeMax = static_cast<unsigned int>(area.right() + 1);
    region.fYRangeMin = static_cast<unsigned int>(area.top());
    region.fYRangeMax = static_cast<unsigned int>(area.bottom() + 1);
    // Points at the area's first pixel, at 4 bytes per pixel, while the row pitch stays that of
    // the whole image. With rows of 4096 bytes, an area starting at (10, 2) begins 2 * 4096 + 10 *
    // 4 = 8232 bytes in.
    const uchar* first = image.constScanLine(area.top()) + area.left() * 4;
    if (texture_->update(first, true, static_cast<unsigned int>(image.bytesPerLine()), &region)) return;
  }
  // Anything else (another camera, a new image, compositions missed): the whole image.
  uploadedSerial_ = texture_->update(image.constBits(), true, 0, nullptr) ? c.serial : 0;
}

void BaseNodeDrawOverride::addUIDrawables(const MDagPath&, MHWRender::MUIDrawManager& drawManager,
                                          const MHWRender::MFrameContext&, const MUserData* userData) {
  const auto* data = dynamic_cast<const BaseNodeUserData*>(userData);
  if (!data || !data->image || !isCanvas(*data->image)) return;
  MHWRender::MRenderer* renderer = MHWRender::MRenderer::theRenderer(true);
  if (!renderer) return;
  MHWRender::MTextureManager* textures = renderer->getTextureManager();
  if (!textures) return;

  const QImage& image = *data->image;
  if (!texture_) {
    MHWRender::MTextureDescription desc;
    desc.setToDefault2DTexture();
    desc.fWidth = kImageSide;
    desc.fHeight = kImageSide;
    desc.fDepth = 1;
    desc.fBytesPerRow = 0;
    desc.fBytesPerSlice = 0;
    desc.fMipmaps = 0;
    desc.fArraySlices = 1;
    desc.fFormat = MHWRender::kR8G8B8A8_UNORM;
    desc.fTextureType = MHWRender::kImage2D;
    desc.fEnvMapType = MHWRender::kEnvNone;
    texture_ = textures->acquireTexture(textureName_, desc, image.constBits(), true);
    if (!texture_) return;
    // The texture was created with this image's pixels, so it is recorded as uploaded; the next
    // redraw can then skip or narrow its upload.
    uploadedImage_ = &image;
    uploadedCamera_ = data->camera;
    uploadedSerial_ = data->composition.serial;
  } else {
    upload(*data);
  }

  drawManager.beginDrawable(MHWRender::MUIDrawManager::kAutomatic, 0);
  drawManager.setTexture(texture_);
  drawManager.setTextureSampler(MHWRender::MSamplerState::kMinMagMipLinear, MHWRender::MSamplerState::kTexClamp);
  drawManager.setTextureMask(MHWRender::MBlendState::kRGBAChannels);
  // White keeps the image's colours; the alpha scales the image's own.
  drawManager.setColor(MColor(1.0f, 1.0f, 1.0f, data->opacity));
  // The sizes are half extents around the centre: a halfSize of 300 gives a square 600 pixels
  // wide.
  drawManager.rect2d(data->centre, MVector(0.0, 1.0, 0.0), data->halfSize, data->halfSize, true);
  if (data->showQuad) {
    drawManager.setLineWidth(1.0f);
    drawManager.setColor(MColor(1.0f, 0.0f, 0.0f, 1.0f));
    // The modulo closes the outline: corner 3 is joined to corner 0.
    for (int i = 0; i < 4; ++i) drawManager.line2d(data->corners[i], data->corners[(i + 1) % 4]);
  }
  drawManager.endDrawable();
}

}  // namespace mq
