// A plug-in for the legacy view tests: a locator that draws itself in OpenGL through
// MPxLocatorNode::draw and reports every call.
//
//   glProbe (locator, id 0x7f202, no draw override), attributes:
//     half          half the side of the square it draws around its local origin, in its
//                   local XY plane (default 1)
//     red, green, blue   the square's colour through M3dView::setDrawColor (default 1, 0, 0)
//
// Each draw is reported as an info message "glProbe: draw NODE style S status T
// context C mode M camera CAM", C being 1 when a GL context is current between beginGL and
// endGL, M 1 when the model-view matrix is the current one.
#include <string>

#include <QOpenGLContext>
#include <qopengl.h>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxLocatorNode.h>

namespace {

void report(const std::string& line) { MGlobal::displayInfo(MString(("glProbe: " + line).c_str())); }

class GlProbe : public MPxLocatorNode {
 public:
  static const MTypeId id;
  static void* creator() { return new GlProbe; }
  static MStatus initialize() {
    MFnNumericAttribute n;
    const struct {
      const char *longName, *shortName;
      double value;
    } attrs[] = {{"half", "hf", 1.0}, {"red", "rd", 1.0}, {"green", "gr", 0.0}, {"blue", "bl", 0.0}};
    for (const auto& a : attrs) {
      MObject attr = n.create(a.longName, a.shortName, MFnNumericData::kDouble, a.value);
      addAttribute(attr);
    }
    return MS::kSuccess;
  }

  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style, M3dView::DisplayStatus status) override {
    MFnDependencyNode fn(thisMObject());
    auto number = [&](const char* name) { return fn.findPlug(name, false).asDouble(); };
    const double h = number("half");
    MDagPath camera;
    view.getCamera(camera);
    const bool began = view.beginGL() == MS::kSuccess;
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    const bool current = began && QOpenGLContext::currentContext() != nullptr;
    view.setDrawColor(MColor(static_cast<float>(number("red")), static_cast<float>(number("green")),
                             static_cast<float>(number("blue"))));
    glBegin(GL_QUADS);
    glVertex3d(-h, -h, 0.0);
    glVertex3d(h, -h, 0.0);
    glVertex3d(h, h, 0.0);
    glVertex3d(-h, h, 0.0);
    glEnd();
    const bool ended = view.endGL() == MS::kSuccess;
    report("draw " + std::string(path.partialPathName().asChar()) + " style " + std::to_string(style) + " status " +
           std::to_string(status) + " context " + std::to_string(current && ended ? 1 : 0) + " mode " +
           std::to_string(mode == GL_MODELVIEW ? 1 : 0) + " camera " + camera.partialPathName().asChar());
  }
};

const MTypeId GlProbe::id(0x7f202);

}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
  MFnPlugin plugin(obj, "Marquill tests", "1.0");
  return plugin.registerNode("glProbe", GlProbe::id, GlProbe::creator, GlProbe::initialize, MPxNode::kLocatorNode);
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
  MFnPlugin plugin(obj);
  return plugin.deregisterNode(GlProbe::id);
}
