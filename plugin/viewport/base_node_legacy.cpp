// The node in the legacy (OpenGL) viewport: fixed-function GL inside the host's context,
// every host state it changes pushed first and restored after.
#include <QImage>
#include <qopengl.h>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>

#include "core/scene_queries.h"
#include "viewport/base_node.h"

namespace mq {

namespace {

// The texture is uploaded as it is, so anything but the canvas' own size and layout
// would be read past its end.
bool isCanvas(const QImage& image) {
  return image.width() == kImageSide && image.height() == kImageSide && image.format() == QImage::Format_RGBA8888;
}

}  // namespace

void BaseNode::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
  MDagPath cameraPath;
  if (!view.getCamera(cameraPath)) return;
  const QImage* image = compose(cameraKey(cameraPath));
  if (!image || !isCanvas(*image)) return;

  if (!textureCreated_) {
    GLuint name = 0;
    glGenTextures(1, &name);
    textureId_ = name;
    glBindTexture(GL_TEXTURE_2D, textureId_);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, kImageSide, kImageSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    textureCreated_ = true;
  }

  updateLegacyMapping(view);
  const float portWidth = static_cast<float>(mapping_.portWidth);
  const float portHeight = static_cast<float>(mapping_.portHeight);

  // 2-D drawing in view pixels over whatever the host set up.
  view.beginGL();
  glPushAttrib(GL_ENABLE_BIT);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, portWidth, 0.0, portHeight, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.375f, 0.375f, 0.0f);  // pixel centres
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);

  // The composite changes with every stroke segment, so it goes up whole at every draw.
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, textureId_);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kImageSide, kImageSide, GL_RGBA, GL_UNSIGNED_BYTE, image->constBits());

  const GLfloat colour[4] = {1.0f, 1.0f, 1.0f, opacity()};
  glColor4fv(colour);

  glPushMatrix();
  const float size = mapping_.displaySize;
  const float x0 = (portWidth - size) * 0.5f - static_cast<float>(mapping_.panOffset.x);
  const float y0 = (portHeight - size) * 0.5f - static_cast<float>(mapping_.panOffset.y);
  // The image's top row is texture row 0: it lands on the square's top edge.
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(x0, y0, 1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(x0 + size, y0, 1.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(x0 + size, y0 + size, 1.0f);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(x0, y0 + size, 1.0f);
  glEnd();
  glPopMatrix();

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  view.endGL();
}

void BaseNode::deleteLegacyTexture() {
  if (!textureCreated_) return;
  const GLuint name = textureId_;
  glDeleteTextures(1, &name);
  textureCreated_ = false;
  textureId_ = 0;
}

}  // namespace mq
