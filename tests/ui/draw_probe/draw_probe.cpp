// A plug-in for the Viewport 2.0 tests: a locator drawn through a draw override, and a
// report of every call the host makes on it.
//
//   drawProbe (locator, id 0x7f201, "drawdb/geometry/drawProbe"), attributes:
//     posX, posY   where it draws, in view pixels (default 64, 48)
//     useWorld     draw at the node's world position (worldToViewport) instead
//     half         half the side of the textured square (default 2: the 4 x 4 texture 1:1)
//     alpha        the alpha of the square's colour (default 1)
//     shapes       what to draw: 1 the textured square, 2 a line below it, 4 a circle
//                  around it, 8 its outline, 16 a text (default 7)
//     keepData     the user data is kept between draws (default on; off: deleteAfterUse)
//   drawProbeCtl -deregister | -register | -leak | -keepCreatorAtUnload
//
// Every call is reported as an info message starting "drawProbe: ", so a test still sees
// what happened after the library is gone.
#include <string>

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MViewport2Renderer.h>
#include <maya/MSyntax.h>
#include <maya/MTextureManager.h>
#include <maya/MUIDrawManager.h>
#include <maya/MUserData.h>

namespace {

// The node type and the draw override are tied together only by this string, so both registrations
// must use the same one.
const MString kClassification("drawdb/geometry/drawProbe");
// Deregistering has to name the same classification and registrant pair that was registered.
const MString kRegistrant("drawProbePlugin");
// Set by drawProbeCtl and read at unload; no code here sets it back to false.
bool g_keepCreatorAtUnload = false;
// Serial numbers for overrides and user data. They only count up from 0, so a report with a new
// number means a new object, not a reused one.
int g_overrides = 0, g_data = 0;

void report(const std::string& line) { MGlobal::displayInfo(MString(("drawProbe: " + line).c_str())); }

std::string nodeName(const MObject& node) { return MFnDependencyNode(node).name().asChar(); }

// Reads any of the probe's attributes as a double; a boolean comes back as 0.0 or 1.0, which is
// why callers compare with 0.0.
double number(const MObject& node, const char* attr) {
  return MFnDependencyNode(node).findPlug(attr, false).asDouble();
}

// The probe's 4 x 4 texture, top row first: red rises to the right, green downwards,
// blue falls along both; the top-right texel is fully transparent.
const unsigned char* probeTexels() {
  // Static, so the returned pointer stays valid after the call; each call refills it with the same
  // values.
  static unsigned char px[4 * 4 * 4];
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      // Four bytes a texel, rows packed without padding: i = 2, j = 1 starts at byte (4 + 2) * 4 =
      // 24.
      unsigned char* p = px + (j * 4 + i) * 4;
      p[0] = static_cast<unsigned char>(20 + 60 * i);
      p[1] = static_cast<unsigned char>(20 + 60 * j);
      // Stays within a byte: 255 at the top left, 255 - 40 * 6 = 15 at the bottom right. Red and
      // green run 20, 80, 140, 200.
      p[2] = static_cast<unsigned char>(255 - 40 * (i + j));
      p[3] = (i == 3 && j == 0) ? 0 : 255;
    }
  return px;
}

class ProbeNode : public MPxLocatorNode {
 public:
  static const MTypeId id;
  static void* creator() { return new ProbeNode; }
  static MStatus initialize() {
    MFnNumericAttribute n;
    struct A {
      const char *longName, *shortName;
      MFnNumericData::Type type;
      double value;
    };
    // One double carries the default for every type, so 1.0 turns a boolean on and 7.0 becomes the
    // integer 7.
    const A attrs[] = {{"posX", "px", MFnNumericData::kDouble, 64.0},   {"posY", "py", MFnNumericData::kDouble, 48.0},
                       {"useWorld", "uw", MFnNumericData::kBoolean, 0.0}, {"half", "hf", MFnNumericData::kDouble, 2.0},
                       {"alpha", "al", MFnNumericData::kDouble, 1.0},    {"shapes", "sh", MFnNumericData::kInt, 7.0},
                       {"keepData", "kd", MFnNumericData::kBoolean, 1.0}};
    for (const A& a : attrs) {
      MObject attr = n.create(a.longName, a.shortName, a.type, a.value);
      // The first attribute that fails ends the setup and its status goes back to the caller.
      MStatus st = addAttribute(attr);
      if (!st) return st;
    }
    return MS::kSuccess;
  }
};
const MTypeId ProbeNode::id(0x7f201);

// Carries the attribute values from prepareForDraw to addUIDrawables. The destructor reports the
// serial, so a test can see when the data is freed.
struct ProbeData : MUserData {
  explicit ProbeData(bool deleteAfterUse) : MUserData(deleteAfterUse), serial(g_data++) {}
  ~ProbeData() override { report("data deleted #" + std::to_string(serial)); }
  int serial;
  double x = 0.0, y = 0.0, half = 0.0, alpha = 1.0;
  int shapes = 0;
};

// One override per node: prepareForDraw reads the node into ProbeData, then addUIDrawables draws
// from that data alone. The texture is acquired on the first draw that gets that far and kept
// until the destructor. The base class gets no draw callback, so everything visible comes from
// addUIDrawables.
class ProbeOverride : public MHWRender::MPxDrawOverride {
 public:
  explicit ProbeOverride(const MObject& obj)
      : MPxDrawOverride(obj, nullptr), node_(obj), serial_(g_overrides++),
        textureName_(("drawProbeTexture" + std::to_string(serial_)).c_str()) {
    report("create " + nodeName(obj) + " #" + std::to_string(serial_));
  }
  ~ProbeOverride() override {
    report("destroy #" + std::to_string(serial_));
    // An override that never acquired its texture has nothing to release and reports no release.
    if (texture_) {
      MHWRender::MRenderer* r = MHWRender::MRenderer::theRenderer();
      if (r && r->getTextureManager()) r->getTextureManager()->releaseTexture(texture_);
      report("release " + std::string(textureName_.asChar()));
    }
  }
  static MHWRender::MPxDrawOverride* creator(const MObject& obj) { return new ProbeOverride(obj); }

  MHWRender::DrawAPI supportedDrawAPIs() const override { return MHWRender::kAllDevices; }
  // Must be true for the host to call addUIDrawables.
  bool hasUIDrawables() const override { return true; }
  // With no bounds the host does not cull the probe by its box, which matters because posX and
  // posY can draw it far from the node's own place.
  bool isBounded(const MDagPath&, const MDagPath&) const override { return false; }

  MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                            const MHWRender::MFrameContext& frameContext, MUserData* oldData) override {
    auto* data = dynamic_cast<ProbeData*>(oldData);
    const bool keep = number(node_, "keepData") != 0.0;
    // New data is made only when the host passes none back. With keepData on, the same serial
    // therefore returns draw after draw.
    if (!data) data = new ProbeData(!keep);
    // Set again on reused data too, so a change of keepData takes effect at the next prepare.
    data->setDeleteAfterUse(!keep);
    // The starting values -1, -1 and 0 x 0 would show up in the report if the call filled nothing
    // in.
    int ox = -1, oy = -1, w = 0, h = 0;
    frameContext.getViewportDimensions(ox, oy, w, h);
    report("prepare " + std::string(objPath.partialPathName().asChar()) + " #" + std::to_string(serial_) +
           " old=" + (oldData ? "#" + std::to_string(static_cast<ProbeData*>(oldData)->serial) : std::string("none")) +
           " camera=" + cameraPath.partialPathName().asChar() + " current=" +
           frameContext.getCurrentCameraPath().partialPathName().asChar() + " port=" + std::to_string(ox) + "," +
           std::to_string(oy) + "," + std::to_string(w) + "x" + std::to_string(h));
    if (number(node_, "useWorld") != 0.0) {
      // The origin taken through the node's full matrix is its world position; worldToViewport
      // then turns that into pixels.
      MPoint p = MPoint(0.0, 0.0, 0.0) * objPath.inclusiveMatrix();
      frameContext.worldToViewport(p, data->x, data->y);
    } else {
      data->x = number(node_, "posX");
      data->y = number(node_, "posY");
    }
    data->half = number(node_, "half");
    data->alpha = number(node_, "alpha");
    data->shapes = static_cast<int>(number(node_, "shapes"));
    return data;
  }

  // Works from the prepared data and does not read the node. Without data, a renderer or a texture
  // manager it draws nothing, but the draw report has already been made.
  void addUIDrawables(const MDagPath& objPath, MHWRender::MUIDrawManager& dm, const MHWRender::MFrameContext&,
                      const MUserData* userData) override {
    const auto* data = dynamic_cast<const ProbeData*>(userData);
    report("draw " + std::string(objPath.partialPathName().asChar()) + " #" + std::to_string(serial_) +
           " data=" + (data ? "#" + std::to_string(data->serial) : std::string("none")));
    if (!data) return;
    MHWRender::MRenderer* r = MHWRender::MRenderer::theRenderer();
    MHWRender::MTextureManager* tm = r ? r->getTextureManager() : nullptr;
    if (!tm) return;
    // A failed acquire leaves the pointer null, so the next draw tries again. The name contains
    // the serial, which keeps each override's texture separate.
    if (!texture_) {
      MHWRender::MTextureDescription desc;
      desc.setToDefault2DTexture();
      desc.fWidth = desc.fHeight = 4;
      desc.fMipmaps = 0;
      desc.fFormat = MHWRender::kR8G8B8A8_UNORM;
      texture_ = tm->acquireTexture(textureName_, desc, probeTexels(), true);
      report("acquire " + std::string(textureName_.asChar()) + (texture_ ? "" : " failed"));
    }
    // Uploads the texels on every draw, including the one that has just acquired the texture.
    if (texture_) texture_->update(probeTexels(), true, 0, nullptr);
    const MPoint c(data->x, data->y);
    const double h = data->half;
    dm.beginDrawable(MHWRender::MUIDrawManager::kAutomatic, 0);
    // shapes is a set of bits: the default 7 is 1 + 2 + 4, so square, line and circle are drawn
    // but not outline or text.
    if (data->shapes & 1) {
      dm.setTexture(texture_);
      dm.setTextureSampler(MHWRender::MSamplerState::kMinMagMipLinear, MHWRender::MSamplerState::kTexClamp);
      dm.setTextureMask(MHWRender::MBlendState::kRGBAChannels);
      dm.setColor(MColor(1.0f, 1.0f, 1.0f, static_cast<float>(data->alpha)));
      // h is half the side, so half = 2 covers 4 pixels each way around the centre.
      dm.rect2d(c, MVector(0.0, 1.0, 0.0), h, h, true);
      // Unbinds the texture so that the shapes after it are drawn in their plain colours.
      dm.setTexture(nullptr);
    }
    dm.setLineWidth(1.0f);
    if (data->shapes & 2) {
      dm.setColor(MColor(0.0f, 1.0f, 0.0f, 1.0f));
      // With the defaults (centre 64, 48 and half 2) this runs from x = 62 to 66 at y = 43, three
      // pixels below the square.
      dm.line2d(MPoint(c.x - h, c.y - h - 3), MPoint(c.x + h, c.y - h - 3));
    }
    if (data->shapes & 4) {
      dm.setColor(MColor(0.0f, 0.0f, 1.0f, 1.0f));
      dm.circle2d(c, h + 6, false);
    }
    if (data->shapes & 8) {
      dm.setColor(MColor(1.0f, 0.0f, 0.0f, 1.0f));
      // One pixel larger than the square on each side, so the outline does not cover its edge.
      dm.rect2d(c, MVector(0.0, 1.0, 0.0), h + 1, h + 1, false);
    }
    if (data->shapes & 16) {
      dm.setColor(MColor(1.0f, 1.0f, 0.0f, 1.0f));
      dm.text2d(MPoint(c.x, c.y + h + 12), "Probe", MHWRender::MUIDrawManager::kCenter);
    }
    dm.endDrawable();
  }

 private:
  MObject node_;
  // Must stay declared before textureName_, whose initialiser reads it.
  int serial_;
  MString textureName_;
  // Null until a draw acquires it; this object then holds it and releases it in its destructor.
  MHWRender::MTexture* texture_ = nullptr;
};

// Flags are handled one after another, not as alternatives: with both -deregister and -register,
// the creator is removed and then added again. Whether each step worked is told only in the
// report; the command itself fails only when its arguments do not parse.
class ProbeCtl : public MPxCommand {
 public:
  static void* creator() { return new ProbeCtl; }
  static MSyntax syntax() {
    MSyntax s;
    s.addFlag("-d", "-deregister");
    s.addFlag("-r", "-register");
    s.addFlag("-l", "-leak");
    s.addFlag("-k", "-keepCreatorAtUnload");
    return s;
  }
  MStatus doIt(const MArgList& args) override {
    MStatus st;
    MArgDatabase db(syntax(), args, &st);
    if (!st) return st;
    if (db.isFlagSet("-d")) {
      st = MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(kClassification, kRegistrant);
      report(std::string("deregistered ") + (st ? "ok" : "failed"));
    }
    if (db.isFlagSet("-r")) {
      st = MHWRender::MDrawRegistry::registerDrawOverrideCreator(kClassification, kRegistrant, ProbeOverride::creator);
      report(std::string("registered ") + (st ? "ok" : "failed"));
    }
    if (db.isFlagSet("-l")) {
      MHWRender::MTextureDescription desc;
      desc.setToDefault2DTexture();
      desc.fWidth = desc.fHeight = 4;
      // The pointer is local and no release follows, so the texture is still held when the command
      // returns.
      MHWRender::MTexture* t = MHWRender::MRenderer::theRenderer()->getTextureManager()->acquireTexture(
          "drawProbeLeak", desc, probeTexels(), false);
      report(std::string("leak ") + (t ? "acquired" : "failed"));
    }
    // Only records the wish; uninitializePlugin acts on it.
    if (db.isFlagSet("-k")) g_keepCreatorAtUnload = true;
    return MS::kSuccess;
  }
};

}  // namespace

// Registers node, draw override and command in that order, and stops at the first failure with its
// status.
PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
  MFnPlugin plugin(obj, "Marquill tests", "1.0");
  MStatus st = plugin.registerNode("drawProbe", ProbeNode::id, ProbeNode::creator, ProbeNode::initialize,
                                   MPxNode::kLocatorNode, &kClassification);
  if (!st) return st;
  st = MHWRender::MDrawRegistry::registerDrawOverrideCreator(kClassification, kRegistrant, ProbeOverride::creator);
  if (!st) return st;
  return plugin.registerCommand("drawProbeCtl", ProbeCtl::creator, ProbeCtl::syntax);
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
  MFnPlugin plugin(obj);
  plugin.deregisterCommand("drawProbeCtl");
  // Skipped after -keepCreatorAtUnload, which leaves the creator registered when the plug-in
  // unloads.
  if (!g_keepCreatorAtUnload) MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(kClassification, kRegistrant);
  return plugin.deregisterNode(ProbeNode::id);
}
