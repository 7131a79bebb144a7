// modelEditor: the 3-D editor of a model panel (named as its panel, as modelPanel
// -q -modelEditor answers), its camera and its renderer.
#include <string>
#include <vector>

#include "core/builtins.h"
#include "scene/scene.h"
#include "ui/legacy_gl.h"
#include "ui/ui.h"

namespace mqhost {

using mel::Value;

namespace {

// Lets MEL ask for and change the camera and the renderer of a model view. The -exists test is
// answered first and never fails. Any other call must be a query or an edit; its view is then
// found by panel name or, with no name, taken as the active one. The code after each failed check
// relies on c.fail not returning. A query answers one flag, and an edit answers the panel's name.
ui::View& editorOrFail(BuiltinCall& c) {
  ui::Ui* ui = c.session.ui();
  if (!ui) c.fail("modelEditor: there are no views in batch mode");
  std::vector<std::string> objs = c.objects();
  ui::View* v = objs.empty() ? ui->activeView() : ui->findPanel(objs[0]);
  if (!v) c.fail(objs.empty() ? std::string("modelEditor: there is no active view")
                              : "modelEditor: '" + objs[0] + "' is not a model editor");
  return *v;
}

std::string rendererName(const ui::View& v) {
  return v.renderer() == ui::View::Renderer::Legacy ? ui::kLegacyRendererName : ui::kVp2RendererName;
}

Value modelEditor(BuiltinCall& c) {
  const MArgDatabase& db = c.db;
  // This comes before editorOrFail, which would turn a missing panel or batch mode into an error;
  // here both give 0, as does a call with no name.
  if (db.isFlagSet("-ex")) {
    std::vector<std::string> objs = c.objects();
    ui::Ui* ui = c.session.ui();
    return Value(!objs.empty() && ui && ui->findPanel(objs[0]) ? 1 : 0);
  }
  if (!db.isQuery() && !db.isEdit())
    c.fail("modelEditor: this host makes model editors only with their panels (modelPanel); use -query or -edit");
  ui::View& v = editorOrFail(c);
  if (db.isQuery()) {
    // The first flag matched here is the only one answered: with -rnm and -cam both set, the
    // renderer's name is returned.
    if (db.isFlagSet("-rnm")) return Value(rendererName(v));
    if (db.isFlagSet("-rl")) return strings({ui::kLegacyRendererName, ui::kVp2RendererName});
    if (db.isFlagSet("-cam")) return Value(v.cameraName());
    if (db.isFlagSet("-pnl")) return Value(v.panelName());
    c.fail("modelEditor: nothing to query");
  }
  if (db.isFlagSet("-rl")) c.fail("modelEditor: -rendererList can only be queried");
  if (db.isFlagSet("-pnl")) c.fail("modelEditor: -panel can only be queried in this host");
  if (db.isFlagSet("-cam")) {
    const std::string camera = c.flagString("-cam");
    scene::NodePtr n = c.session.scene().find(camera);
    if (!n) c.fail("modelEditor: No object matches name: " + camera);
    if (!v.lookThrough(n.get())) c.fail("modelEditor: '" + camera + "' is not a camera");
  }
  if (db.isFlagSet("-rnm")) {
    const std::string name = c.flagString("-rnm");
    ui::View::Renderer r = ui::View::Renderer::Vp2;
    // Names must match exactly, case included; an unknown one fails before setRenderer is reached.
    if (name == ui::kLegacyRendererName) {
      r = ui::View::Renderer::Legacy;
    } else if (name == ui::kVp2RendererName) {
      r = ui::View::Renderer::Vp2;
    } else {
      c.fail("modelEditor: unknown renderer '" + name + "'; this host has " + ui::kLegacyRendererName + " and " +
             ui::kVp2RendererName);
    }
    // Filled by setRenderer when it returns false, and used only in the error text.
    std::string why;
    if (!v.setRenderer(r, &why))
      c.fail("modelEditor: no OpenGL context can be had for the legacy renderer in " + v.panelName() + ": " + why);
  }
  return Value(v.panelName());
}

}  // namespace

void registerModelEditorBuiltin(Session& s) {
  MSyntax sx = withObjects(0, 1);
  sx.enableQuery();
  sx.enableEdit();
  sx.addFlag("-ex", "-exists");
  sx.addFlag("-rnm", "-rendererName", MSyntax::kString);
  sx.addFlag("-rl", "-rendererList");
  sx.addFlag("-cam", "-camera", MSyntax::kString);
  sx.addFlag("-pnl", "-panel", MSyntax::kString);
  addBuiltin(s, "modelEditor", sx, modelEditor);
}

}  // namespace mqhost
