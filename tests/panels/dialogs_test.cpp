// The retiming tool, the layer dialogs, the preferences, the About box and the import
// dialog, opened by the plug-in's own utility command in a host session with its user
// interface offscreen and driven with real events, mostly from MEL through uiInput: each
// click sends its line to the plug-in's commands, which change the drawings.
#include "commands/commands_fixture.h"

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <maya/MQtUtil.h>

#include "core/ui_links.h"
#include "model/layer.h"
#include "panels/panel_manager.h"

namespace {

using Lines = std::vector<std::string>;

class Dialogs : public mqtest::CommandTest {
 protected:
  Dialogs() { withUserInterface = true; }

  // The echoed lines of one command since the last clear, ";" dropped.
  Lines echoed(const std::string& command) const {
    Lines out;
    for (std::string line : sink.of(mqhost::MessageKind::Echo)) {
      if (line.rfind(command + " ", 0) != 0) continue;
      if (!line.empty() && line.back() == ';') line.pop_back();
      out.push_back(line);
    }
    return out;
  }
  // The lines on the undo queue, oldest first (read by undoing them all, then redoing).
  Lines undoable() {
    Lines out;
    while (session->undoQueue().canUndo()) {
      out.insert(out.begin(), session->undoQueue().undoTop()->text);
      EXPECT_TRUE(session->undo());
    }
    while (session->undoQueue().canRedo()) EXPECT_TRUE(session->redo());
    return out;
  }
  void undoAll() {
    while (session->undoQueue().canUndo()) session->undo();
    session->flushUndo();
  }
  // `mel` opens a modal dialog; `steps` run in it once it shows.
  void inDialog(const std::string& steps, const std::string& mel) {
    ok("uiInput -dialog " + mqtest::melQuote(steps) + " -run " + mqtest::melQuote(mel));
  }
  // The same from C++: `steps` get the dialog in front; whatever they leave open is
  // rejected, so a failing test cannot hang.
  void withModal(const std::function<void()>& launch, const std::function<void(QDialog&)>& steps) {
    bool reached = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      reached = dialog != nullptr;
      if (!dialog) return;
      steps(*dialog);
      if (QApplication::activeModalWidget() == dialog) dialog->reject();
    });
    launch();
    EXPECT_TRUE(reached) << "no modal dialog was shown";
  }
  // What the steps of a dialog wrote down in the global $mqSeen, comma-separated.
  std::string seen() {
    std::string out;
    const int n = std::stoi(ok("global string $mqSeen[]; size($mqSeen)").asString());
    for (int i = 0; i < n; ++i)
      out += (i ? "," : "") + ok("global string $mqSeen[]; $mqSeen[" + std::to_string(i) + "]").asString();
    return out;
  }
};

TEST_F(Dialogs, RetimingButtonsSendTheirValueWithRelativeAndMoveToNext) {
  makeNodeWithLayers("persp", "A*");
  mq::prefs().retimeMoveToNextFrame = false;
  ok("kwMarquillUtil -retimingTool");
  struct Row {
    const char* button;
    bool moveToNext;
    const char* line;
  };
  const Row rows[] = {
      {"retime3fBtn", false, "kwMarquillFrame -retime 3"},
      {"retime1fBtn", false, "kwMarquillFrame -retime 1"},
      {"retime6fBtn", false, "kwMarquillFrame -retime 6"},
      {"retimeMinus1fBtn", false, "kwMarquillFrame -relative -retime -1"},
      {"retimeMinus2fBtn", false, "kwMarquillFrame -relative -retime -2"},
      {"retimePlus2fBtn", false, "kwMarquillFrame -relative -retime 2"},
      {"retime4fBtn", true, "kwMarquillFrame -moveToNext -retime 4"},
      {"retimePlus1fBtn", true, "kwMarquillFrame -relative -moveToNext -retime 1"},
      {"retimeMinus2fBtn", true, "kwMarquillFrame -relative -moveToNext -retime -2"},
  };
  for (const Row& r : rows) {
    if (mq::prefs().retimeMoveToNextFrame != r.moveToNext) {
      // Ticking the box is a setting, not a command.
      sink.clear();
      const std::size_t depth = undoDepth();
      ok("uiInput -click moveToNextFrameCB");
      EXPECT_EQ(mq::prefs().retimeMoveToNextFrame, r.moveToNext);
      EXPECT_EQ(echoed("kwMarquillFrame"), Lines{});
      EXPECT_EQ(undoDepth(), depth);
    }
    sink.clear();
    ok(std::string("uiInput -click ") + r.button);
    EXPECT_EQ(echoed("kwMarquillFrame"), Lines{r.line}) << r.button;
  }
}

TEST_F(Dialogs, RetimingRetimesTheFrameFollowsThePreferenceAndCannotBeResized) {
  makeNodeWithLayers("persp", "A*");
  drawFrames("persp", "1:A 3:B 4:C");
  setTime(1);
  mq::prefs().retimeMoveToNextFrame = true;
  ok("kwMarquillUtil -retimingTool");
  EXPECT_EQ(ok("uiQuery -checked moveToNextFrameCB").asString(), "1");
  EXPECT_EQ(ok("uiQuery -windowTitle moveToNextFrameCB").asString(), "Retiming Tool");
  ok("uiInput -click retime4fBtn");
  EXPECT_EQ(frames("persp"), "1:A [5:B] 6:C");
  undo();
  EXPECT_EQ(frames("persp"), "[1:A] 3:B 4:C");

  QDialog* panel = mq::existingPanel(mq::PanelId::Retiming);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->minimumSize(), panel->maximumSize());
  EXPECT_FALSE(panel->windowFlags() & Qt::WindowContextHelpButtonHint);
  // The box is read from the preference each time the panel is shown.
  panel->close();
  mq::prefs().retimeMoveToNextFrame = false;
  ok("kwMarquillUtil -retimingTool");
  EXPECT_EQ(ok("uiQuery -checked moveToNextFrameCB").asString(), "0");
}

TEST_F(Dialogs, LayerPropertiesSendsOnlyWhatChangedInOrder) {
  struct Row {
    const char* name;
    const char* steps;
    Lines sent;
    const char* persp;
    const char* top;
    bool visible;  // of the edited layer, wherever it ended
    int state;
  };
  const Row rows[] = {
      {"nothing changed", "", {}, "A B*", "", true, mq::Anim},
      {"name cleared", "uiInput -key Ctrl+A nameLineEdit; uiInput -key Backspace nameLineEdit;", {}, "A B*", "", true,
       mq::Anim},
      {"the same name typed", "uiInput -key Ctrl+A nameLineEdit; uiInput -type B nameLineEdit;", {}, "A B*", "", true,
       mq::Anim},
      {"state only", "uiInput -click lockedRadioButton;", {"kwMarquillLayer -es 2 1 \"persp\""}, "A B*", "", true,
       mq::Locked},
      {"everything",
       "uiInput -key Ctrl+A nameLineEdit; uiInput -type \"Ink \\\"2\\\"\" nameLineEdit; "
       "uiInput -click visibleCheckBox; uiInput -click staticRadioButton; uiInput -choose top cameraComboBox;",
       {"kwMarquillLayer -en \"Ink \\\"2\\\"\" 1 \"persp\"", "kwMarquillLayer -ev 0 1 \"persp\"",
        "kwMarquillLayer -es 1 1 \"persp\"", "kwMarquillLayer -newCamera \"top\" -move 1 -1 \"persp\""},
       "A*",
       "Ink \"2\"*",
       false,
       mq::Static},
  };
  makeNodeWithLayers("persp", "A B*");
  for (const Row& r : rows) {
    inDialog(std::string(r.steps) + " uiInput -click okButton", "kwMarquillUtil -layerProperties");
    EXPECT_EQ(undoable(), r.sent) << r.name;
    EXPECT_EQ(layers("persp"), r.persp) << r.name;
    EXPECT_EQ(layers("top"), r.top) << r.name;
    mq::Layer* edited = node()->layerCount("top") ? node()->layer("top", 0) : node()->layer("persp", 1);
    ASSERT_NE(edited, nullptr) << r.name;
    EXPECT_EQ(edited->IsVisible(), r.visible) << r.name;
    EXPECT_EQ(int(edited->State()), r.state) << r.name;
    undoAll();
    ASSERT_EQ(layers("persp"), "A B*") << r.name;
  }
}

TEST_F(Dialogs, LayerPropertiesOpensOnTheLayerAndCancelSendsNothing) {
  makeNodeWithLayers("persp", "A B*");
  ok("kwMarquillLayer -ev 0 1 persp; kwMarquillLayer -es 2 1 persp");
  session->flushUndo();
  ok("global string $mqSeen[]; clear $mqSeen;");
  inDialog(
      "global string $mqSeen[]; $mqSeen = {`uiQuery -text nameLineEdit`, `uiQuery -text cameraComboBox`, "
      "`uiQuery -checked visibleCheckBox`, `uiQuery -checked lockedRadioButton`}; "
      "uiInput -click staticRadioButton; uiInput -click cancelButton",
      "kwMarquillUtil -layerProperties");
  EXPECT_EQ(seen(), "B,persp,0,1");
  EXPECT_EQ(undoable(), Lines{});
  // A layer that is not there: a warning, and no dialog (it would wait in exec()).
  mq::showLayerPropertiesDialog("persp", 5);
  EXPECT_EQ(warnings(), Lines{"[Marquill2] Active layer not found."});
}

TEST_F(Dialogs, NewLayerAddsTheLayerThenTheDrawToolComesUp) {
  makeNodeWithLayers("top", "A*");
  ok("global string $mqSeen[]; clear $mqSeen;");
  inDialog(
      "global string $mqSeen[]; $mqSeen = {`uiQuery -text nameLineEdit`, `uiQuery -text cameraComboBox`, "
      "`uiQuery -checked animRadioButton`}; "
      "uiInput -type \"Clean up\" nameLineEdit; uiInput -choose side cameraComboBox; "
      "uiInput -click staticRadioButton; uiInput -click okButton",
      "kwMarquillUtil -newLayer");
  // "Layer" was shown selected, so typing replaced it.
  EXPECT_EQ(seen(), "Layer,top,1");
  EXPECT_EQ(undoable(), Lines{"kwMarquillLayer -add -n \"Clean up\" -ls 1 \"side\""});
  EXPECT_EQ(layers("side"), "Clean up*");
  EXPECT_EQ(node()->layerState("side", 0), mq::Static);
  EXPECT_EQ(ok("currentCtx").asString().rfind("kwMqDrawCtx", 0), 0u) << ok("currentCtx").asString();
}

TEST_F(Dialogs, NewLayerWithoutTheNodeMakesItWithTheLayerOnceTheHostIsIdle) {
  mq::prefs().defaultLayerState = 2;  // not a state New Layer offers: Anim is ticked
  ok("global string $mqSeen[]; clear $mqSeen;");
  // The steps still run inside the command that opened the dialog, before the host is idle.
  inDialog(
      "global string $mqSeen[]; $mqSeen = {`uiQuery -checked animRadioButton`, `uiQuery -value cameraComboBox`}; "
      "uiInput -choose front cameraComboBox; uiInput -click okButton; $mqSeen[2] = `kwMarquillNode -exists`;",
      "kwMarquillUtil -newLayer");
  EXPECT_EQ(seen(), "1,0,0");
  ASSERT_NE(node(), nullptr);
  EXPECT_EQ(layers("front"), "Layer*");
  EXPECT_EQ(node()->layer("front", 0)->FrameCount(), 0);

  mq::prefs().defaultLayerState = 1;
  ok("clear $mqSeen;");
  inDialog("global string $mqSeen[]; $mqSeen[0] = `uiQuery -checked staticRadioButton`; uiInput -click cancelButton",
           "kwMarquillUtil -newLayer");
  EXPECT_EQ(seen(), "1");
  EXPECT_EQ(layers("front"), "Layer*");
}

TEST_F(Dialogs, NewLayerSelectsNoCameraWhenTheCurrentOneIsGone) {
  const std::string made = ok("camera").asString();
  const std::string cam = made.substr(0, made.find(' '));
  makeNodeWithLayers(QString::fromStdString(cam), "A*");
  ok("delete " + cam);
  session->flushUndo();
  ASSERT_EQ(currentCamera().toStdString(), cam);
  ok("global string $mqSeen[]; clear $mqSeen;");
  inDialog("global string $mqSeen[]; $mqSeen[0] = `uiQuery -value cameraComboBox`; uiInput -click okButton",
           "kwMarquillUtil -newLayer");
  EXPECT_EQ(seen(), "-1");
  // The layer command is told an empty camera, and refuses it.
  EXPECT_NE(sink.transcript().find("[Marquill2] Camera does not exist: \n"), std::string::npos) << sink.transcript();
  EXPECT_EQ(undoable(), Lines{});
}

TEST_F(Dialogs, PreferencesCancelAfterPickingAColourPutsItBack) {
  const QColor opening(10, 20, 30);
  mq::prefs().timelineFrameColor = opening;
  int repaints = 0;
  mq::uiLinks().refreshTimelineDisplay = [&] { ++repaints; };
  QColor previewed;
  withModal([] { mq::showPreferencesDialog(); },
            [&](QDialog& d) {
              auto* swatch = d.findChild<QLabel*>("timelineFrameColorBtn");
              ASSERT_NE(swatch, nullptr);
              // The colour dialog opens inside the click; pick a colour there.
              QTimer::singleShot(0, [] {
                auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
                if (!picker) return;
                picker->setCurrentColor(QColor(200, 100, 50));
                picker->accept();
              });
              QTest::mouseClick(swatch, Qt::LeftButton);
              previewed = mq::prefs().timelineFrameColor;
              QTest::mouseClick(d.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
            });
  EXPECT_EQ(previewed, QColor(200, 100, 50));  // shown on the time slider at once
  EXPECT_EQ(mq::prefs().timelineFrameColor, opening);
  EXPECT_EQ(repaints, 2);  // the preview, then the colour put back
  mq::uiLinks().refreshTimelineDisplay = nullptr;
}

TEST_F(Dialogs, PreferencesOkAppliesAndSavesCancelKeepsEverything) {
  mq::Preferences& p = mq::prefs();
  p.timelineFrameColor = QColor(1, 2, 3);
  p.ignore2dPanZoom = false;
  p.drawToolContextMenu = true;
  p.defaultLayerState = 0;
  p.defaultStaticFrameTime = -999;
  p.decodedCanvasBudgetMB = 512;
  const std::string edits =
      "uiInput -click ignore2dPanZoomCB; uiInput -click drawToolContextMenuCB; uiInput -choose Layers menuListWdg; "
      "uiInput -click staticLayerTypeRB; uiInput -key Ctrl+A defaultStaticFrameTimeSB; "
      "uiInput -type \"-12000\" defaultStaticFrameTimeSB; "
      "uiInput -key Ctrl+A decodedCanvasBudgetSB; uiInput -type \"96\" decodedCanvasBudgetSB;";

  inDialog(edits + " uiInput -click cancelButton", "kwMarquillUtil -preferences");
  EXPECT_FALSE(p.ignore2dPanZoom);
  EXPECT_TRUE(p.drawToolContextMenu);
  EXPECT_EQ(p.defaultLayerState, 0);
  EXPECT_EQ(p.defaultStaticFrameTime, -999);
  EXPECT_EQ(p.decodedCanvasBudgetMB, 512);
  EXPECT_FALSE(QFile::exists(mq::PreferencesPath()));

  inDialog(edits + " uiInput -choose General menuListWdg; uiInput -click timelineFrameColorDefaultBtn; "
                   "uiInput -click okButton",
           "kwMarquillUtil -preferences");
  EXPECT_TRUE(p.ignore2dPanZoom);
  EXPECT_FALSE(p.drawToolContextMenu);
  EXPECT_EQ(p.defaultLayerState, 1);
  EXPECT_EQ(p.defaultStaticFrameTime, -1200);  // the spin box stops at 4 digits
  EXPECT_EQ(p.decodedCanvasBudgetMB, 96);
  EXPECT_EQ(p.timelineFrameColor, QColor(143, 193, 207));
  // Written to the file at once, not only at unload.
  mq::Preferences saved;
  mq::LoadPreferences(saved, mq::PreferencesPath());
  EXPECT_TRUE(saved.ignore2dPanZoom);
  EXPECT_FALSE(saved.drawToolContextMenu);
  EXPECT_EQ(saved.defaultLayerState, 1);
  EXPECT_EQ(saved.defaultStaticFrameTime, -1200);
  EXPECT_EQ(saved.decodedCanvasBudgetMB, 96);
  EXPECT_EQ(saved.timelineFrameColor, QColor(143, 193, 207));
}

TEST_F(Dialogs, TheAboutBoxShowsTheDisplayNameAndCannotBeResized) {
  withModal([] { mq::showAboutDialog(); },
            [&](QDialog& d) {
              EXPECT_EQ(d.windowTitle(), "About Marquill 2");
              const QString title = d.findChild<QLabel*>("titleLabel")->text();
              EXPECT_TRUE(title.contains("Marquill 2")) << title.toStdString();
              EXPECT_FALSE(title.contains("Application Name"));
              auto* notice = d.findChild<QTextEdit*>("textEdit");
              EXPECT_TRUE(notice->toPlainText().startsWith("Marquill 2")) << notice->toPlainText().toStdString();
              EXPECT_TRUE(notice->isReadOnly());
              EXPECT_EQ(d.findChild<QLabel*>("versionNumberLabel")->text().toStdString(),
                        ok("pluginInfo -q -version marquill2").asString());
              const QSize before = d.size();
              EXPECT_EQ(d.minimumSize(), d.maximumSize());
              d.resize(before + QSize(120, 80));
              QApplication::processEvents();
              EXPECT_EQ(d.size(), before);
              EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
              QTest::mouseClick(d.findChild<QPushButton*>("okButton"), Qt::LeftButton);
              EXPECT_EQ(d.result(), QDialog::Accepted);
            });
  // The utility command's flag opens it (the driver fails without a dialog).
  inDialog("uiInput -accept", "kwMarquillUtil -about");
}

TEST_F(Dialogs, TheImportDialogImportsTheSequenceOrStaysOpenSayingWhy) {
  mqtest::TempDir folder;
  const std::string dir = folder.path();
  QImage img(64, 32, QImage::Format_RGBA8888);
  img.fill(Qt::red);
  for (int n : {1, 2, 5}) ASSERT_TRUE(img.save(QString::fromStdString(dir + "/plate.000" + std::to_string(n) + ".png")));
  QFile bad(QString::fromStdString(dir + "/broken.0001.png"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("\x89PNG\r\n\x1a\n", 8);
  bad.close();

  // No node yet: the import makes it, and a refused import takes it back.
  ok("global string $mqSeen[]; clear $mqSeen;");
  inDialog("uiInput -type " + mqtest::melQuote(dir + "/broken.0001.png") +
               " pathLineEdit; uiInput -click importButton; global string $mqSeen[]; "
               "$mqSeen[0] = `uiQuery -text sequenceLabel`; uiInput -reject",
           "kwMarquillUtil -reviewdeckImport");
  EXPECT_EQ(ok("global string $mqSeen[]; $mqSeen[0]").asString(),
            "The images were not imported: the Script Editor says why.");
  EXPECT_EQ(node(), nullptr);
  EXPECT_NE(sink.transcript().find("Failed to read image: " + dir + "/broken.0001.png"), std::string::npos);

  inDialog("uiInput -type " + mqtest::melQuote(dir + "/plate.0002.png") +
               " pathLineEdit; global string $mqSeen[]; $mqSeen = {`uiQuery -text sequenceLabel`, "
               "`uiQuery -text nameLineEdit`}; uiInput -choose top cameraComboBox; uiInput -click importButton",
           "kwMarquillUtil -reviewdeckImport");
  EXPECT_EQ(seen(),
            "3 images, frames 1 to 5,plate");
  ASSERT_NE(node(), nullptr);
  EXPECT_EQ(layers("top"), "plate*");
  mq::Layer* plate = node()->layer("top", 0);
  ASSERT_EQ(plate->FrameCount(), 3);
  EXPECT_EQ(plate->FrameAt(2)->FrameNumber(), 5);
  EXPECT_EQ(plate->FrameAt(0)->Image().pixelColor(512, 512), QColor(Qt::red));
  EXPECT_EQ(plate->FrameAt(0)->Image().pixelColor(512, 100).alpha(), 0);  // above the fitted picture
}

TEST_F(Dialogs, AnImportShowsItsProgressInAWindowWhoseCancelStopsIt) {
  const std::function<bool(int, int)> progress = mq::uiLinks().importProgress;
  ASSERT_TRUE(progress) << "the plug-in installs the progress window at load";
  auto window = [] { return MQtUtil::mainWindow()->findChild<QProgressDialog*>("kwMqImportProgress"); };
  EXPECT_TRUE(progress(0, 40));
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(window()->maximum(), 40);
  EXPECT_TRUE(progress(12, 40));
  EXPECT_EQ(window()->value(), 12);
  window()->cancel();  // what its Cancel button does
  EXPECT_FALSE(progress(13, 40));
  EXPECT_TRUE(progress(40, 40));  // the end, whatever the outcome, takes it away
  EXPECT_EQ(window(), nullptr);
}

}  // namespace
