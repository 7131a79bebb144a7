// lookThru, getPanel, modelPanel, playblast: the views from MEL.
#include <unistd.h>

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <cstdlib>

#include <maya/MArgList.h>

#include "core/builtins.h"
#include "scene/scene.h"
#include "ui/ui.h"

namespace mqhost {

using mel::Value;

namespace {

// Gives MEL its commands for pointing views at cameras, asking about panels and writing a view's
// frames to image files. The small helpers turn a missing user interface, panel, active view or
// camera into an error under the calling command's name, so the handlers can work with plain
// references; this relies on c.fail not returning. The playblast handler settles its options and
// file names first, then steps the session's time through the frames and puts it back. The
// registration function at the end calls those of the other command groups before adding the
// commands handled here.
ui::Ui& uiOrFail(BuiltinCall& c) {
  ui::Ui* ui = c.session.ui();
  if (!ui) c.fail(c.name + ": there are no views in batch mode");
  return *ui;
}

// Goes through uiOrFail first, so batch mode is reported as having no views rather than as an
// unknown panel.
ui::View& panelOrFail(BuiltinCall& c, const std::string& name) {
  ui::View* v = uiOrFail(c).findPanel(name);
  if (!v) c.fail(c.name + ": '" + name + "' is not a model panel");
  return *v;
}

// The fallback for commands that were given no panel; a user interface with no active view is an
// error of its own.
ui::View& activeOrFail(BuiltinCall& c) {
  ui::View* v = uiOrFail(c).activeView();
  if (!v) c.fail(c.name + ": there is no active view");
  return *v;
}

// Points a view at a camera given by the name of its transform or shape.
void lookThroughOrFail(BuiltinCall& c, ui::View& view, const std::string& camera) {
  scene::NodePtr n = c.session.scene().find(camera);
  if (!n) c.fail(c.name + ": No object matches name: " + camera);
  // A false result means the node exists but cannot be looked through, which is kept apart from a
  // name that matches nothing.
  if (!view.lookThrough(n.get())) c.fail(c.name + ": '" + camera + "' is not a camera");
}

// A frame's number as it goes into a file name: whole, padded with zeros.
std::string frameText(double frame, int padding) {
  // Halves round away from zero, so 12.5 becomes 13. The sign is set aside and put back after
  // padding: with padding 4, 7 gives 0007 and -7 gives -0007, one character longer.
  const long long n = std::llround(frame);
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Padding is a minimum width: 12345 with padding 4 stays whole. The test also keeps the unsigned
  // subtraction from wrapping round when the digits are already wide enough.
  if (static_cast<int>(digits.size()) < padding) digits.insert(0, padding - digits.size(), '0');
  return (n < 0 ? "-" : "") + digits;
}

std::string defaultPlayblastBase(Session& s) {
  // The user id in the path gives each user of the machine a separate folder.
  std::string dir = QDir::tempPath().toStdString() + "/mqhost-" + std::to_string(::getuid()) + "/playblasts";
  std::string scene = s.scene().sceneName;
  // The folder is cut off before the extension, so a dot in a folder name does no harm:
  // /proj.v2/shot gives shot. Only the last extension goes, so a.b.ma gives a.b.
  auto slash = scene.rfind('/');
  if (slash != std::string::npos) scene = scene.substr(slash + 1);
  auto dot = scene.rfind('.');
  if (dot != std::string::npos) scene.resize(dot);
  return dir + "/" + (scene.empty() ? "untitled" : scene);
}

// Every option is checked and every file name built before the time or the disk is touched, so a
// refused call leaves both as they were. The result is the name pattern, not a list of files.
Value playblast(BuiltinCall& c) {
  const MArgDatabase& db = c.db;
  if (!c.session.ui()) c.fail("playblast: there is no view to playblast in batch mode");
  ui::Ui& ui = *c.session.ui();
  ui::View* view = nullptr;
  if (db.isFlagSet("-epn")) {
    view = &panelOrFail(c, c.flagString("-epn"));
  } else {
    view = &activeOrFail(c);
  }
  // Answers which panel would be used, the one from -epn included, and renders nothing.
  if (db.isFlagSet("-ae")) return Value(view->panelName());

  const std::string format = db.isFlagSet("-fmt") ? c.flagString("-fmt") : std::string("image");
  if (format != "image") c.fail("playblast: format '" + format + "' is not supported; this host writes images (-format image)");
  std::string compression = db.isFlagSet("-c") ? c.flagString("-c") : std::string("png");
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF. Lowering comes before the jpeg test, so JPEG also ends up as jpg, which then
  // serves as the file extension.
  for (char& ch : compression) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (compression == "jpeg") compression = "jpg";
  if (compression != "png" && compression != "jpg" && compression != "bmp")
    c.fail("playblast: image compression '" + compression + "' is not supported (png, jpg or bmp)");

  const int percent = db.isFlagSet("-p") ? c.flagInt("-p") : 50;
  if (percent < 1 || percent > 100) c.fail("playblast: -percent must be between 1 and 100");
  const int padding = db.isFlagSet("-fp") ? c.flagInt("-fp") : 4;
  if (padding < 0 || padding > 16) c.fail("playblast: -framePadding must be between 0 and 16");
  int width = 0, height = 0;
  if (db.isFlagSet("-wh")) {
    width = c.flagInt("-wh", 0);
    height = c.flagInt("-wh", 1);
  }
  // The single flags are read after -wh and override its parts: -wh 640 480 with -w 800 gives 800
  // by 480.
  if (db.isFlagSet("-w")) width = c.flagInt("-w");
  if (db.isFlagSet("-h")) height = c.flagInt("-h");
  if (width < 0 || height < 0 || width > 16384 || height > 16384)
    c.fail("playblast: the image size must be between 0 (the view's size) and 16384");
  // Zero, given or left as the default, stands for the view's own size on that side alone.
  if (width == 0) width = view->portWidth();
  if (height == 0) height = view->portHeight();
  // The percentage applies to explicit sizes too: 640 at the default 50 gives 320. The lower bound
  // of 1 matters for tiny sizes, as 1 at 25 percent would round to 0.
  width = std::max(1, static_cast<int>(std::lround(width * percent / 100.0)));
  height = std::max(1, static_cast<int>(std::lround(height * percent / 100.0)));
  bool ornaments = true;
  if (db.isFlagSet("-orn")) db.getFlagArgument("-orn", 0, ornaments);

  TimeState& time = c.session.time();
  // Frame numbers are held as plain doubles in this unit, and the render loop must build its times
  // with the same one.
  const MTime::Unit unit = time.uiUnit();
  std::vector<double> frames;
  // Any -frame replaces the whole range, so -startTime and -endTime are not looked at. Frames keep
  // the order in which they were given.
  if (db.isFlagSet("-fr")) {
    for (unsigned i = 0; i < db.numberOfFlagUses("-fr"); ++i) {
      MArgList list;
      db.getFlagArgumentList("-fr", i, list);
      frames.push_back(list.asDouble(0));
    }
  } else {
    const double start = db.isFlagSet("-st") ? c.flagDouble("-st") : time.minTime().as(unit);
    const double end = db.isFlagSet("-et") ? c.flagDouble("-et") : time.maxTime().as(unit);
    if (end < start) c.fail("playblast: the end time is before the start time");
    if (end - start > 100000) c.fail("playblast: more than 100000 frames asked for");
    // The small tolerance keeps the end frame in spite of rounding. Steps are whole units from the
    // start: 1 to 3.5 gives 1, 2 and 3, while 0.5 to 3 gives 0.5, 1.5 and 2.5. The span check
    // above bounds the list.
    for (double f = start; f <= end + 1e-9; f += 1.0) frames.push_back(f);
  }

  // The flag wins over the object argument, and an empty name counts as none given, falling
  // through to the next choice.
  std::string base = db.isFlagSet("-f") ? c.flagString("-f") : std::string();
  if (base.empty() && !c.objects().empty()) base = c.objects()[0];
  if (base.empty()) base = defaultPlayblastBase(c.session);
  // One # per padded digit, and at least one even when padding is 0. With base /tmp/a and padding
  // 4 this is /tmp/a.####.png, while frame 7 is written to /tmp/a.0007.png.
  const std::string pattern = base + "." + std::string(static_cast<size_t>(padding > 0 ? padding : 1), '#') + "." + compression;
  std::vector<std::string> files;
  for (double f : frames) files.push_back(base + "." + frameText(f, padding) + "." + compression);

  // Nothing is written unless every file may be.
  if (!db.isFlagSet("-fo"))
    for (const std::string& f : files)
      if (QFileInfo::exists(QString::fromStdString(f)))
        c.fail("playblast: " + f + " exists; use -forceOverwrite to replace it");
  // A relative base is resolved against the process's current directory. The folder is made after
  // the overwrite check, so a refusal there leaves no new folder behind.
  const QString dir = QFileInfo(QString::fromStdString(base)).absolutePath();
  if (!QDir().mkpath(dir)) c.fail("playblast: cannot make the folder " + dir.toStdString());

  const MTime original = time.current();
  // A write error is kept here instead of failing inside the loop, so the original time is
  // restored and the hold on redraws ended before the command reports it.
  std::string failure;
  {
    ui::Ui::HoldRedraws hold(ui);
    for (size_t i = 0; i < frames.size(); ++i) {
      time.setCurrent(MTime(frames[i], unit));
      // RGB32 carries no alpha, so the saved images are opaque in all three formats.
      QImage image = view->renderAt(width, height, ornaments).convertToFormat(QImage::Format_RGB32);
      const QByteArray kind = compression == "jpg" ? "JPG" : compression == "bmp" ? "BMP" : "PNG";
      if (!image.save(QString::fromStdString(files[i]), kind.constData())) {
        failure = "playblast: cannot write " + files[i];
        // Later frames are not tried, and files already written stay on disk.
        break;
      }
    }
    time.setCurrent(original);
  }
  if (!failure.empty()) c.fail(failure);
  return Value(pattern);
}

}  // namespace

// These are declared by hand, so a change to the parameters at a definition must be repeated here,
// or linking fails.
void registerViewInputBuiltin(Session& s);   // view_input.cpp
void registerScriptEditorBuiltins(Session& s);  // script_editor.cpp
void registerUiDriverBuiltins(Session& s);   // ui_driver.cpp
void registerMenuBuiltins(Session& s);       // builtins_menus.cpp
void registerWindowBuiltins(Session& s);     // builtins_windows.cpp
void registerControlBuiltins(Session& s);    // builtins_controls.cpp
void registerLayoutBuiltins(Session& s);     // builtins_layouts.cpp
void registerDialogBuiltins(Session& s);     // builtins_dialogs.cpp
Value makeModelPanelFromMel(BuiltinCall& c, const std::string& name);  // builtins_windows.cpp
void registerTimeSliderInputBuiltin(Session& s);  // time_slider_input.cpp
void registerProgressBuiltins(Session& s);        // builtins_progress.cpp
void registerModelEditorBuiltin(Session& s);      // builtins_model_editor.cpp
void registerLsUIBuiltin(Session& s);             // builtins_lsui.cpp

void registerUiBuiltins(Session& s) {
  registerViewInputBuiltin(s);
  registerScriptEditorBuiltins(s);
  registerUiDriverBuiltins(s);
  registerMenuBuiltins(s);
  registerWindowBuiltins(s);
  registerControlBuiltins(s);
  registerLayoutBuiltins(s);
  registerDialogBuiltins(s);
  registerTimeSliderInputBuiltin(s);
  registerProgressBuiltins(s);
  registerModelEditorBuiltin(s);
  registerLsUIBuiltin(s);
  {
    MSyntax sx = withObjects(0, 2);
    sx.enableQuery();
    // Clip planes for a camera made to look through another kind of object; this host
    // looks through cameras only, whose own planes these never change.
    sx.addFlag("-nc", "-nearClip", MSyntax::kDouble);
    sx.addFlag("-fc", "-farClip", MSyntax::kDouble);
    addBuiltin(s, "lookThru", sx, [](BuiltinCall& c) -> Value {
      std::vector<std::string> objs = c.objects();
      // The panel may come first or last, as the host takes it.
      ui::Ui* ui = c.session.ui();
      // Swaps only when the first name alone is a panel: modelPanel4 persp becomes persp
      // modelPanel4. If both or neither are panels, the order stays camera first.
      if (objs.size() == 2 && ui && ui->findPanel(objs[0]) && !ui->findPanel(objs[1])) std::swap(objs[0], objs[1]);
      if (c.db.isQuery()) {
        if (objs.size() > 1) c.fail("lookThru: give at most the panel to query");
        // In a query a lone name is the panel, whereas without -query a lone name is the camera
        // and the active view is used.
        ui::View& v = objs.empty() ? activeOrFail(c) : panelOrFail(c, objs[0]);
        return Value(v.cameraName());
      }
      if (objs.empty()) c.fail("lookThru: name the camera to look through");
      ui::View& v = objs.size() > 1 ? panelOrFail(c, objs[1]) : activeOrFail(c);
      lookThroughOrFail(c, v, objs[0]);
      return Value();
    });
  }
  // The host's script procedure, camera first: the core of what lookThru does.
  addBuiltin(s, "lookThroughModelPanel", withObjects(2, 2), [](BuiltinCall& c) -> Value {
    std::vector<std::string> objs = c.objects();
    // Unlike lookThru, this takes the order as given: camera, then panel, both required by the
    // syntax.
    lookThroughOrFail(c, panelOrFail(c, objs[1]), objs[0]);
    return Value();
  });
  {
    MSyntax sx;
    sx.addFlag("-wf", "-withFocus");
    sx.addFlag("-typ", "-type", MSyntax::kString);
    sx.addFlag("-all", "-allPanels");
    sx.addFlag("-inv", "-invisiblePanels");
    sx.addFlag("-vis", "-visiblePanels");
    sx.addFlag("-to", "-typeOf", MSyntax::kString);
    sx.addFlag("-up", "-underPointer");
    addBuiltin(s, "getPanel", sx, [](BuiltinCall& c) -> Value {
      ui::Ui* ui = c.session.ui();
      // Stays empty without a user interface, so in batch mode the queries below answer with empty
      // results instead of failing. When several flags are given, the first one tested decides.
      std::vector<std::string> names;
      if (ui)
        for (const auto& v : ui->views()) names.push_back(v->panelName());
      if (c.db.isFlagSet("-wf")) {
        ui::View* v = ui ? ui->activeView() : nullptr;
        return Value(v ? v->panelName() : std::string());
      }
      if (c.db.isFlagSet("-up")) {
        if (ui)
          for (const auto& v : ui->views()) {
            QWidget* w = v->widget();
            // The pointer is mapped into the widget's own coordinates because rect() starts at 0,0
            // there. A hidden widget still has a rectangle, hence the visibility test. The first
            // view that matches wins.
            if (w && w->isVisible() && w->rect().contains(w->mapFromGlobal(QCursor::pos())))
              return Value(v->panelName());
          }
        return Value(std::string());
      }
      if (c.db.isFlagSet("-to")) {
        const std::string p = c.flagString("-to");
        return Value(ui && ui->findPanel(p) ? std::string("modelPanel") : std::string());
      }
      if (c.db.isFlagSet("-typ")) {
        // Another type name is not an error; it simply has no panels.
        if (c.flagString("-typ") != "modelPanel") names.clear();
        return strings(names);
      }
      if (c.db.isFlagSet("-all") || c.db.isFlagSet("-vis")) return strings(names);
      if (c.db.isFlagSet("-inv")) return strings({});  // the four panels are always shown
      c.fail("getPanel: give one of -withFocus, -underPointer, -type, -typeOf, -allPanels, -visiblePanels, -invisiblePanels");
    });
  }
  {
    MSyntax sx = withObjects(0, 1);
    sx.enableQuery();
    sx.enableEdit();
    sx.addFlag("-cam", "-camera", MSyntax::kString);
    sx.addFlag("-l", "-label", MSyntax::kString);
    sx.addFlag("-ex", "-exists");
    sx.addFlag("-me", "-modelEditor");
    sx.addFlag("-p", "-parent", MSyntax::kString);
    sx.addFlag("-mbv", "-menuBarVisible", MSyntax::kBoolean);
    addBuiltin(s, "modelPanel", sx, [](BuiltinCall& c) -> Value {
      std::vector<std::string> objs = c.objects();
      ui::Ui* ui = c.session.ui();
      // Must come before the creation branch: -exists is normally given without -query or -edit
      // and would otherwise make a panel.
      if (c.db.isFlagSet("-ex")) return Value(!objs.empty() && ui && ui->findPanel(objs[0]) ? 1 : 0);
      if (!c.db.isQuery() && !c.db.isEdit()) {
        if (!ui) c.fail("modelPanel: there are no views in batch mode");
        return makeModelPanelFromMel(c, objs.empty() ? std::string() : objs[0]);
      }
      if (objs.empty()) c.fail("modelPanel: name the model panel");
      ui::View& v = panelOrFail(c, objs[0]);
      if (c.db.isQuery()) {
        if (c.db.isFlagSet("-cam")) return Value(v.cameraName());
        if (c.db.isFlagSet("-l")) return Value(v.label());
        if (c.db.isFlagSet("-me")) return Value(v.panelName());
        c.fail("modelPanel: nothing to query");
      }
      // Refused before the camera is handled, so an edit giving both flags changes nothing.
      if (c.db.isFlagSet("-l")) c.fail("modelPanel: the host's panel labels cannot be changed");
      if (c.db.isFlagSet("-cam")) lookThroughOrFail(c, v, c.flagString("-cam"));
      return Value(v.panelName());
    });
  }
  {
    // The optional object is the base file name, used when -filename is absent or empty.
    MSyntax sx = withObjects(0, 1);
    sx.addFlag("-fmt", "-format", MSyntax::kString);
    sx.addFlag("-c", "-compression", MSyntax::kString);
    sx.addFlag("-f", "-filename", MSyntax::kString);
    sx.addFlag("-st", "-startTime", MSyntax::kTime);
    sx.addFlag("-et", "-endTime", MSyntax::kTime);
    sx.addFlag("-fr", "-frame", MSyntax::kTime);
    // Lets -frame be repeated, one frame per use, which the handler collects by counting the uses.
    sx.makeFlagMultiUse("-fr");
    sx.addFlag("-fp", "-framePadding", MSyntax::kLong);
    sx.addFlag("-wh", "-widthHeight", MSyntax::kLong, MSyntax::kLong);
    sx.addFlag("-w", "-width", MSyntax::kLong);
    sx.addFlag("-h", "-height", MSyntax::kLong);
    sx.addFlag("-p", "-percent", MSyntax::kLong);
    sx.addFlag("-v", "-viewer", MSyntax::kBoolean);
    sx.addFlag("-orn", "-showOrnaments", MSyntax::kBoolean);
    sx.addFlag("-fo", "-forceOverwrite");
    sx.addFlag("-os", "-offScreen");
    sx.addFlag("-ae", "-activeEditor");
    sx.addFlag("-epn", "-editorPanelName", MSyntax::kString);
    addBuiltin(s, "playblast", sx, playblast);
  }
}

}  // namespace mqhost
