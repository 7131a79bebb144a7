// The toolbox, the tool options, the ghosting settings and the colour palette in the
// loaded plug-in with the offscreen user interface: what each shows after the model
// changed by any path, and exactly which command lines each control sends.
#include "panels/panel_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "core/host_interface.h"
#include "model/stroke.h"
#include "panels/color_palette_dialog.h"
#include "panels/command_bridge.h"
#include "panels/flat_button.h"
#include "panels/panel_manager.h"
#include "panels/tool_options_dialog.h"
#include "panels/toolbox_dialog.h"
#include "resources/panel_icons.h"
#include "viewport/base_node.h"

namespace {

using Lines = std::vector<std::string>;

// Opens panels through the plug-in's own command and finds them by object name, as a user's script
// would. Opening a panel is itself a recorded line, so tests call sentLines() afterwards to drop
// it before they check what a control sends.
class Panels : public mqtest::PanelTest {
 protected:
  mq::ToolboxDialog* toolbox() {
    ok("kwMarquillUtil -toolbox");
    auto* t = qobject_cast<mq::ToolboxDialog*>(widget("kwMqToolboxDlg"));
    EXPECT_TRUE(t && t->isVisible());
    return t;
  }
  mq::ToolOptionsDialog* toolOptions() {
    ok("kwMarquillUtil -toolOptions");
    auto* d = qobject_cast<mq::ToolOptionsDialog*>(widget("kwMqToolOptionsDlg"));
    EXPECT_TRUE(d && d->isVisible());
    return d;
  }
  // Which tool buttons carry the highlight, as "01000000"; then the two ghost buttons.
  static std::string highlights(const mq::ToolboxDialog& t) {
    // Compares each button's colour with the highlight colour. With the fifth tool active and only
    // ghost previous on, the result is "00001000 10".
    std::string out;
    for (int i = 0; i < 8; ++i) out += t.toolButton(i)->color() == t.highlightColor() ? '1' : '0';
    out += ' ';
    out += t.ghostPreviousButton()->color() == t.highlightColor() ? '1' : '0';
    out += t.ghostNextButton()->color() == t.highlightColor() ? '1' : '0';
    return out;
  }
};

// Each way of changing a tool or a ghosting switch must update the highlights and leave exactly
// its own line in the record. A toolbox that sent a command while merely refreshing itself would
// add a second line and fail here.
TEST_F(Panels, ToolboxFollowsTheActiveToolAndGhostingWhoeverChangedThem) {
  ok("kwMarquillNode -l -f");  // else choosing a tool asks for a node when idle
  mq::ToolboxDialog* t = toolbox();
  ASSERT_TRUE(t);
  // If the two colours were equal, highlights() would read 1 at each position and tell nothing.
  ASSERT_NE(t->baseColor(), t->highlightColor());
  sentLines();
  EXPECT_EQ(highlights(*t), "01000000 00");  // the brush is the first active tool

  struct Path {
    const char* name;
    std::function<void()> act;
    std::string shown;
    Lines sent;
  };
  // The rows build on each other, so their order matters. Ghost previous goes on, ghost next joins
  // it, then ghost previous goes off, which reads "10", "11" and "01" while the arrow stays
  // highlighted.
  const Path paths[] = {
      {"a script", [&] { ok("kwMarquillUtil -lineTool"); }, "00001000 00", {"kwMarquillUtil -lineTool"}},
      {"the eraser button", [&] { QTest::mouseClick(t->toolButton(mq::Eraser), Qt::LeftButton); },
       "00100000 00", {"kwMarquillUtil -eraserTool"}},
      {"the driver's click", [&] { ok("uiInput -click rectangleBtn"); }, "00000001 00",
       {"kwMarquillUtil -rectangleTool"}},
      {"a menu's bridge call", [&] { mq::selectArrowTool(); }, "00000100 00", {"kwMarquillUtil -arrowTool"}},
      {"the ghost previous button", [&] { ok("uiInput -click ghostPreviousBtn"); }, "00000100 10",
       {"kwMarquillUtil -e -ghostPrevious 1"}},
      {"a ghosting script", [&] { ok("kwMarquillUtil -e -ghostNext -1"); }, "00000100 11",
       {"kwMarquillUtil -e -ghostNext -1"}},
      {"the ghost previous button again", [&] { ok("uiInput -click ghostPreviousBtn"); }, "00000100 01",
       {"kwMarquillUtil -e -ghostPrevious 0"}},
      {"the main menu", [&] { ok("uiInput -menuPath \"MQ2|Draw Tool|Ellipse\""); }, "00000010 01",
       {"kwMarquillUtil -ellipseTool"}},
  };
  for (const Path& p : paths) {
    p.act();
    EXPECT_EQ(highlights(*t), p.shown) << p.name;
    EXPECT_EQ(sentLines(), p.sent) << p.name;
  }
}

TEST_F(Panels, EveryToolboxButtonShowsItsPictureInsideItsInset) {
  mq::ToolboxDialog* t = toolbox();
  ASSERT_TRUE(t);
  struct Button {
    const char* name;
    int size, inset;
  };
  // The inset is the total taken off each side length, so the pencil's picture is 38 - 12 = 26
  // pixels square.
  const Button buttons[] = {{"pencilBtn", 38, 12}, {"eraserBtn", 38, 10}, {"arrowBtn", 38, 18},
                            {"ghostNextBtn", 38, 8}, {"pasteFrameBtn", 24, 6}};
  for (const Button& b : buttons) {
    QWidget* w = widget(std::string("kwMqToolboxDlg|") + b.name);
    ASSERT_TRUE(w) << b.name;
    EXPECT_EQ(w->size(), QSize(b.size, b.size)) << b.name;
    // The static_cast checks nothing, so each name in the table has to belong to a FlatButton.
    const QPixmap pixmap = static_cast<mq::FlatButton*>(w)->pixmap(Qt::ReturnByValue);
    EXPECT_EQ(pixmap.size(), QSize(b.size - b.inset, b.size - b.inset)) << b.name;
    const QImage image = pixmap.toImage();
    // The size check alone would accept a blank picture, so nearly solid pixels are counted too,
    // and more than ten are required.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 200;
    EXPECT_GT(opaque, 10) << b.name;
  }
}

TEST_F(Panels, ToolboxFrameButtonsSendTheFrameEdits) {
  ok("kwMarquillNode -l -f");
  toolbox();
  sentLines();
  struct Press {
    const char* before;  // where the time is, so that the edit can be made
    const char* button;
    std::string line;
    bool undoable;
  };
  // The rows share one scene and run in order: the copy and the cut come before the paste, and the
  // duplicate and delete are made at time 5 instead of 1.
  const Press presses[] = {
      {"currentTime 1", "copyFrameBtn", "kwMarquillFrame -copy", false},
      {"currentTime 1", "cutFrameBtn", "kwMarquillFrame -cut", true},
      {"currentTime 1", "pasteFrameBtn", "kwMarquillFrame -paste", true},
      {"currentTime 1", "insertFrameBtn", "kwMarquillFrame -insert", true},
      {"currentTime 5", "duplicateFrameBtn", "kwMarquillFrame -duplicate", true},
      {"currentTime 5", "deleteFrameBtn", "kwMarquillFrame -delete", true},
  };
  for (const Press& p : presses) {
    ok(p.before);
    // Emptied after the time change and before the click, so that the queue and the sink hold only
    // what this press adds: one undo entry for an edit, none for the copy.
    session->flushUndo();
    sink.clear();
    ok(std::string("uiInput -click ") + p.button);
    EXPECT_EQ(sentLines(), Lines{p.line}) << p.button;
    // Every frame edit is echoed in the script editor; all but the copy can be undone.
    EXPECT_EQ(sink.of(mqhost::MessageKind::Echo).size(), 1u) << p.button << sink.transcript();
    EXPECT_EQ(session->undoQueue().size(), p.undoable ? 1u : 0u) << p.button << sink.transcript();
  }
}

TEST_F(Panels, ToolboxInsertWithoutANodeMakesOneWhenIdle) {
  toolbox();
  sentLines();
  ok("uiInput -click insertFrameBtn");
  // The node is made from idle work, so the idle queue has to run before the record is read.
  session->runIdle();
  const Lines sent = sentLines();
  ASSERT_FALSE(sent.empty());
  // Only the first line is pinned: the node has to come before anything else that is sent.
  EXPECT_EQ(sent.front(), "kwMarquillNode -l -f");
  EXPECT_NE(mq::findMasterNode(), nullptr);
}

// The menu a right click on a ghost button opens: its entries, which one is ticked, and
// the line the chosen one sends.
TEST_F(Panels, GhostCountMenuOffersOneToFive) {
  mq::ToolboxDialog* t = toolbox();
  ASSERT_TRUE(t);
  struct Case {
    const char* button;
    const char* setCount;
    const char* choose;
    std::string ticked;  // "" when none is
    Lines sent;
  };
  // Three is on the menu and gets the tick. Seven is a valid count but lies outside the menu's one
  // to five, so no entry is ticked, yet choosing 1 still sends its line.
  const Case cases[] = {
      {"ghostPreviousBtn", "kwMarquillUtil -e -ghostPreviousCount 3", "4", "3",
       {"kwMarquillUtil -e -ghostPreviousCount 4"}},
      {"ghostNextBtn", "kwMarquillUtil -e -ghostNextCount 7", "1", "", {"kwMarquillUtil -e -ghostNextCount 1"}},
  };
  for (const Case& c : cases) {
    ok(c.setCount);
    sentLines();
    std::string items, ticked;
    // Scheduled before the click because the menu can only be read while it is open, and by the
    // time ok returns the choice has been made. If no popup is found, the items stay empty and the
    // comparison below fails.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* a : menu->actions()) {
        items += (a->isSeparator() ? std::string("|") : a->text().toStdString()) + " ";
        if (a->isChecked()) ticked += a->text().toStdString();
      }
    });
    ok(std::string("uiInput -rightClick -dialog \"uiInput -choose ") + c.choose + "\" " + c.button);
    EXPECT_EQ(items, "1 2 3 4 5 | Settings... ") << c.button;
    EXPECT_EQ(ticked, c.ticked) << c.button;
    EXPECT_EQ(sentLines(), c.sent) << c.button;
  }

  // Switched off in the preferences, a right click opens nothing.
  mq::prefs().toolboxGhostingContextMenu = false;
  // Uses run and not ok, because here the command is expected to fail when no menu appears.
  EXPECT_FALSE(run("uiInput -rightClick -dialog \"uiInput -choose 2\" ghostNextBtn").status);
  EXPECT_TRUE(sentLines().empty());
}

TEST_F(Panels, ToolButtonRightClickShowsThatToolsOptions) {
  mq::ToolboxDialog* t = toolbox();
  ASSERT_TRUE(t);
  sentLines();
  ok("uiInput -rightClick lineBtn");
  // The popup belongs to the toolbox and is a separate dialog from the one -toolOptions opens, so
  // it can show the line tool without making that tool active.
  mq::ToolOptionsDialog* popup = t->optionsPopup();
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->windowTitle().toStdString(), "Line Options");
  EXPECT_EQ(popup->tool(), mq::Line);
  // While it is open it follows the tool's options, wherever they were changed.
  ok("kwMarquillUtil -lineOptions 21 40");
  EXPECT_EQ(popup->findChild<QSpinBox*>(QStringLiteral("sizeSB"))->value(), 21);
  EXPECT_EQ(popup->findChild<QSlider*>(QStringLiteral("opacitySlider"))->value(), 40);
  // and sends what is changed in it for its own tool, whatever the active one is.
  sentLines();
  // Only the size moves, yet the line carries both values: the opacity of 40 comes from the script
  // above.
  popup->findChild<QSlider*>(QStringLiteral("sizeSlider"))->setValue(22);
  EXPECT_EQ(sentLines(), Lines{"kwMarquillUtil -lineOptions 22 40"});
  // Hidden here so that the visibility check below can only be about the pencil click.
  popup->hide();

  mq::prefs().toolboxDrawToolContextMenu = false;
  ok("uiInput -rightClick pencilBtn");
  EXPECT_FALSE(popup->isVisible());
  // The popup still being on the line tool shows that the pencil click never reached it, not
  // merely that it stayed hidden.
  EXPECT_EQ(popup->tool(), mq::Line);
  EXPECT_TRUE(sentLines().empty());
}

// What the tool options panel shows for a tool, read from its controls.
struct Shown {
  // The maximum is kept because the size range differs by tool: 50 for the line and rectangle, 100
  // for the others tested.
  std::string title;
  int size, sizeMax, opacity;
  bool opacityShown, pressureShown, fontShown;
};
// Also checks that the size slider and spin box agree in value and range, so each use of it covers
// both controls. It asks isHidden and not isVisible, since the latter also depends on whether the
// parent window is showing.
Shown shown(mq::ToolOptionsDialog& d) {
  auto* size = d.findChild<QSpinBox*>(QStringLiteral("sizeSB"));
  auto* slider = d.findChild<QSlider*>(QStringLiteral("sizeSlider"));
  auto* opacity = d.findChild<QSpinBox*>(QStringLiteral("opacitySB"));
  EXPECT_EQ(size->value(), slider->value());
  EXPECT_EQ(size->maximum(), slider->maximum());
  return {d.windowTitle().toStdString(), size->value(), size->maximum(), opacity->value(),
          !opacity->isHidden(), !d.findChild<QWidget*>(QStringLiteral("tabletPressureCB"))->isHidden(),
          !d.findChild<QWidget*>(QStringLiteral("fontFamilyCB"))->isHidden()};
}
// EXPECT_EQ needs this to compare two panels. A field added to Shown has to be added here as well,
// or differences in it go unnoticed.
bool operator==(const Shown& a, const Shown& b) {
  return a.title == b.title && a.size == b.size && a.sizeMax == b.sizeMax && a.opacity == b.opacity &&
         a.opacityShown == b.opacityShown && a.pressureShown == b.pressureShown && a.fontShown == b.fontShown;
}
// Lets a failed comparison print a readable line, such as "Line Options size 50/50 opacity 70",
// where the test library would otherwise dump raw bytes.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << s.title << " size " << s.size << "/" << s.sizeMax << " opacity " << s.opacity << (s.opacityShown ? "" : " (hidden)")
            << (s.pressureShown ? " pressure" : "") << (s.fontShown ? " font" : "");
}

// Loading another tool's values into the controls changes them just as a user's edit would. The
// record must nevertheless hold only the line that chose the tool.
TEST_F(Panels, ToolOptionsFollowTheActiveToolAndSendNothingForWhatTheyOnlyShow) {
  ok("kwMarquillUtil -lineOptions 50 70");
  ok("kwMarquillUtil -pencilOptions 80 90 0");
  ok("kwMarquillUtil -eraserOptions 30 100 100 0");
  ok("kwMarquillUtil -lineTool");
  mq::ToolOptionsDialog* d = toolOptions();
  ASSERT_TRUE(d);
  sentLines();
  struct Step {
    const char* tool;
    Shown expected;
  };
  // The order makes the size range shrink and grow. Going from the pencil at 80 to the rectangle,
  // whose maximum is 50, forces the spin box and slider down, and that forced change must not be
  // sent as an edit.
  const Step steps[] = {
      {"-pencilTool", {"Pencil Options", 80, 100, 90, true, true, false}},        // from Line at 50
      {"-rectangleTool", {"Rectangle Options", 6, 50, 100, true, false, false}},  // from Pencil at 80
      {"-lineTool", {"Line Options", 50, 50, 70, true, false, false}},
      {"-eraserTool", {"Eraser Options", 30, 100, 100, false, false, false}},
      {"-textTool", {"Text Options", 20, 100, 100, true, false, true}},
      {"-brushTool", {"Brush Options", 6, 100, 100, true, true, false}},
  };
  for (const Step& s : steps) {
    ok(std::string("kwMarquillUtil ") + s.tool);
    EXPECT_EQ(shown(*d), s.expected) << s.tool;
    EXPECT_EQ(sentLines(), Lines{std::string("kwMarquillUtil ") + s.tool}) << s.tool;
  }
}

// Both a control and its twin change on one edit, as the slider and spin box do for the size, but
// only one line may go out. Each line carries the tool's full set of values, so the pencil goes
// from 12 90 0 to 31 90 0, then 31 45 0, then 31 45 1.
TEST_F(Panels, ToolOptionsSendOneLinePerRealChange) {
  ok("kwMarquillUtil -pencilOptions 12 90 0");
  ok("kwMarquillUtil -pencilTool");
  mq::ToolOptionsDialog* d = toolOptions();
  ASSERT_TRUE(d);
  sentLines();

  // An edit that leaves the number as it was.
  ok("uiInput -type 12 kwMqToolOptionsDlg|sizeSB");
  ok("uiInput -key Return kwMqToolOptionsDlg|sizeSB");
  EXPECT_TRUE(sentLines().empty());

  auto* size = d->findChild<QSpinBox*>(QStringLiteral("sizeSB"));
  // Selected first so that the typed 31 replaces the 12 already in the box.
  size->selectAll();
  ok("uiInput -type 31 kwMqToolOptionsDlg|sizeSB");
  ok("uiInput -key Return kwMqToolOptionsDlg|sizeSB");
  EXPECT_EQ(sentLines(), Lines{"kwMarquillUtil -pencilOptions 31 90 0"});
  EXPECT_EQ(mq::prefs().pencilSize, 31);
  // The slider has followed the spin box, and the single line above shows that its move was not
  // sent again.
  EXPECT_EQ(d->findChild<QSlider*>(QStringLiteral("sizeSlider"))->value(), 31);

  d->findChild<QSlider*>(QStringLiteral("opacitySlider"))->setValue(45);
  EXPECT_EQ(sentLines(), Lines{"kwMarquillUtil -pencilOptions 31 45 0"});
  EXPECT_EQ(d->findChild<QSpinBox*>(QStringLiteral("opacitySB"))->value(), 45);

  ok("uiInput -click kwMqToolOptionsDlg|tabletPressureCB");
  EXPECT_EQ(sentLines(), Lines{"kwMarquillUtil -pencilOptions 31 45 1"});
  EXPECT_TRUE(mq::prefs().pencilTabletEnabled);

  // The brush sends its hardness along, unchanged.
  ok("kwMarquillUtil -brushTool");
  sentLines();
  d->findChild<QSlider*>(QStringLiteral("sizeSlider"))->setValue(9);
  // Only the 9 is new; the other three values are the brush's stored ones, sent back as they were.
  EXPECT_EQ(sentLines(), Lines{"kwMarquillUtil -brushOptions 9 100 100 1"});

  // The text tool's font: each edit that differs from the stored family is sent, quoted.
  ok("kwMarquillUtil -textTool");
  sentLines();
  auto* font = d->findChild<QComboBox*>(QStringLiteral("fontFamilyCB"));
  font->setEditText(QStringLiteral("My \"Font\""));
  // Inside the command's string each quote gets a backslash, and the C++ literal escapes both once
  // more. The preference checked next holds the name without any backslashes.
  EXPECT_EQ(sentLines(), Lines{"kwMarquillUtil -textOptions 20 100 \"My \\\"Font\\\"\""});
  EXPECT_EQ(mq::prefs().textFontFamily.toStdString(), "My \"Font\"");
  // An emptied box sends nothing and leaves the stored family alone, so putting the same name back
  // is no change either.
  font->setEditText(QString());
  font->setEditText(QStringLiteral("My \"Font\""));
  EXPECT_TRUE(sentLines().empty());
}

// OK sends the five lines whatever changed; Cancel sends none.
TEST_F(Panels, GhostingSettingsSendEverythingOnOkAndNothingOnCancel) {
  ok("kwMarquillUtil -e -ghostPreviousCount 2");
  ok("kwMarquillUtil -e -ghostColorPrevious 10 20 30");
  sentLines();
  // The commands after -dialog act on the settings dialog while the -run command is still busy
  // showing it. The record therefore starts with the line that opened the dialog, followed by the
  // five that OK sends.
  ok("uiInput -run \"kwMarquillUtil -ghostingSettings\" -dialog \"uiInput -click okButton\"");
  EXPECT_EQ(sentLines(), (Lines{"kwMarquillUtil -ghostingSettings", "kwMarquillUtil -e -ghostPreviousCount 2",
                                "kwMarquillUtil -e -ghostNextCount 3", "kwMarquillUtil -e -ghostColorOverride 0",
                                "kwMarquillUtil -e -ghostColorPrevious 10 20 30",
                                "kwMarquillUtil -e -ghostColorNext 128 0 0"}));

  ok("uiInput -run \"kwMarquillUtil -ghostingSettings\" -dialog \"uiInput -type 5 nextCountSB; uiInput -click "
     "colorOverrideCB; uiInput -click cancelButton\"");
  // The count and the check box were both altered before Cancel, so the single opening line shows
  // that the edits stay in the dialog until OK.
  EXPECT_EQ(sentLines(), Lines{"kwMarquillUtil -ghostingSettings"});
  EXPECT_EQ(mq::prefs().ghostNextCount, 3);
  EXPECT_FALSE(mq::prefs().ghostColorOverride);

  ok("uiInput -run \"kwMarquillUtil -ghostingSettings\" -dialog \"uiInput -click colorOverrideCB; uiInput -click "
     "okButton\"");
  const Lines sent = sentLines();
  // An assertion and not an expectation, because the indexing below needs all six lines. Index 0
  // is the opening line and 1 and 2 are the counts, which puts the override at 3.
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[3], "kwMarquillUtil -e -ghostColorOverride 1");
  EXPECT_TRUE(mq::prefs().ghostColorOverride);
}

TEST_F(Panels, GhostCountBoxesHoldOneToNine) {
  // Starting from zero, both checks fail if the box is never found.
  int minimum = 0, maximum = 0;
  // Queued before the dialog opens, since ok returns only after it has been rejected. The callback
  // runs while the dialog is up and its spin box can be looked up.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QSpinBox*>(widget("kwMqGhostingSettingsDlg|previousCountSB"))) {
      minimum = box->minimum();
      maximum = box->maximum();
    }
  });
  ok("uiInput -run \"kwMarquillUtil -ghostingSettings\" -dialog \"uiInput -reject\"");
  EXPECT_EQ(minimum, 1);
  EXPECT_EQ(maximum, 9);
}

TEST_F(Panels, PaletteSwatchesShowTheCustomColoursAndSetTheDrawColour) {
  // Custom colours are kept by Qt for the whole application and not by the palette, so they are
  // set before it opens. The two indices get different colours to show that a swatch uses its own
  // number.
  QColorDialog::setCustomColor(0, QColor(200, 10, 10));
  QColorDialog::setCustomColor(5, QColor(1, 2, 3));
  ok("kwMarquillUtil -colorPalette");
  auto* palette = qobject_cast<mq::ColorPaletteDialog*>(widget("kwMqColorPaletteDlg"));
  ASSERT_TRUE(palette);
  ASSERT_EQ(palette->swatches().size(), 16);
  // Two rows of eight, numbered down the columns.
  EXPECT_EQ(palette->swatches()[0]->y(), palette->swatches()[2]->y());
  // Swatch 1 sits below swatch 0 and swatch 2 beside it, so the numbers run down each pair before
  // moving right.
  EXPECT_LT(palette->swatches()[0]->y(), palette->swatches()[1]->y());
  EXPECT_EQ(palette->swatches()[0]->x(), palette->swatches()[1]->x());
  sentLines();
  sink.clear();

  ok("uiInput -click swatch5Btn");
  EXPECT_EQ(sentLines(), Lines{"kwMarquillUtil -e -drawColor 1 2 3"});
  EXPECT_EQ(sink.of(mqhost::MessageKind::Echo).size(), 1u);
  EXPECT_EQ(mq::prefs().activeColor, QColor(1, 2, 3));
  ok("uiInput -click swatch0Btn");
  EXPECT_EQ(sentLines(), Lines{"kwMarquillUtil -e -drawColor 200 10 10"});
}

// A host colour control's colour, as the host answers a query of it.
QColor controlColour(const char* name) {
  MDoubleArray rgb;
  // Three components are required; a failed query or any other length gives an invalid colour,
  // which equals none of the colours the tests expect.
  if (!mq::runCommandDoubleArray(QStringLiteral("colorSliderGrp -q -rgbValue %1").arg(QLatin1String(name)), rgb) ||
      rgb.length() != 3)
    return QColor();
  // The host answers in fractions of one, so 1 0 0 becomes QColor(255, 0, 0).
  return QColor::fromRgbF(rgb[0], rgb[1], rgb[2]).toRgb();
}

// The draw colour lives in a host colour control inside the toolbox: it shows the stored
// colour, and a colour picked there comes back as a draw colour line, echoed.
TEST_F(Panels, ToolboxColourControlShowsAndSetsTheDrawColour) {
  // Set before the toolbox exists, to check the colour the control starts with. The blue further
  // down checks that an open toolbox follows a later change.
  ok("kwMarquillUtil -e -drawColor 255 0 0");
  toolbox();
  QWidget* control = widget("kwMqToolboxDlg|kwMqToolboxColorPickerBtn");
  ASSERT_TRUE(control) << sink.transcript();
  EXPECT_EQ(control->width(), 76);
  EXPECT_TRUE(control->findChild<QWidget*>(QStringLiteral("slider"))->isHidden());
  EXPECT_EQ(control->findChild<QWidget*>(QStringLiteral("port"))->height(), 28);
  EXPECT_EQ(controlColour("kwMqToolboxColorPickerBtn"), QColor(255, 0, 0));
  EXPECT_EQ(ok("colorSliderGrp -q -changeCommand kwMqToolboxColorPickerBtn").asString(), "kwMarquillUtil -rtb");

  ok("kwMarquillUtil -e -drawColor 0 0 255");
  EXPECT_EQ(controlColour("kwMqToolboxColorPickerBtn"), QColor(0, 0, 255));

  // What the host does once the user picked a colour in the control.
  ok("colorSliderGrp -e -rgbValue 0 0.5 1 kwMqToolboxColorPickerBtn");
  // Drops the line and messages from the setup, so that what follows comes from the change command
  // alone.
  sentLines();
  sink.clear();
  ok("eval(`colorSliderGrp -q -changeCommand kwMqToolboxColorPickerBtn`)");
  // The spy records a line before running it, so the outer -rtb comes first and the draw colour
  // line it causes second. The picked 0.5 becomes 0.5 * 255 = 127.5, rounded to 128.
  EXPECT_EQ(sentLines(), (Lines{"kwMarquillUtil -rtb", "kwMarquillUtil -e -drawColor 0 128 255"}));
  EXPECT_EQ(sink.of(mqhost::MessageKind::Echo).size(), 1u) << sink.transcript();
  EXPECT_EQ(mq::prefs().activeColor, QColor(0, 128, 255));

  // A toolbox made again after a reset has its control again.
  ok("uiInput -run \"kwMarquillUtil -resetUI\" -dialog \"uiInput -accept\"");
  toolbox();
  EXPECT_TRUE(widget("kwMqToolboxDlg|kwMqToolboxColorPickerBtn")) << sink.transcript();
  // The new control takes its colour from the stored draw colour, which the reset has left alone.
  EXPECT_EQ(controlColour("kwMqToolboxColorPickerBtn"), QColor(0, 128, 255));
}

TEST_F(Panels, GhostingSettingsSendTheColoursOfItsControls) {
  ok("kwMarquillUtil -e -ghostColorNext 0 0 255");
  sentLines();
  // Changes only the previous colour, through the host control itself. The next colour has to come
  // back as the blue stored above, which shows that its control was filled when the dialog opened.
  ok("uiInput -run \"kwMarquillUtil -ghostingSettings\" -dialog \"colorSliderGrp -e -rgbValue 0 1 0 "
     "kwGhostPrevOverrideColorBtn; uiInput -click okButton\"");
  const Lines sent = sentLines();
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[4], "kwMarquillUtil -e -ghostColorPrevious 0 255 0");
  EXPECT_EQ(sent[5], "kwMarquillUtil -e -ghostColorNext 0 0 255");
  // Made again each time the dialog opens.
  ok("uiInput -run \"kwMarquillUtil -ghostingSettings\" -dialog \"uiInput -click okButton\"");
  const Lines again = sentLines();
  ASSERT_EQ(again.size(), 6u);
  // Nothing was edited this time, so the green can only have come from the stored preference
  // through a freshly made control.
  EXPECT_EQ(again[4], "kwMarquillUtil -e -ghostColorPrevious 0 255 0");
}

// ---- Panel manager --------------------------------------------------------------------------

TEST_F(Panels, PanelsReopenWhereTheyWereAfterReloadAndAtTheirDefaultsAfterReset) {
  const char* const panels[][2] = {{"-toolbox", "kwMqToolboxDlg"},
                                   {"-toolOptions", "kwMqToolOptionsDlg"},
                                   {"-colorPalette", "kwMqColorPaletteDlg"}};
  // Default positions are noted before each panel is moved by (37, 21), so a remembered place and
  // a default one can be told apart later.
  std::vector<QPoint> defaults;
  for (const auto& p : panels) {
    ok(std::string("kwMarquillUtil ") + p[0]);
    QWidget* w = widget(p[1]);
    ASSERT_TRUE(w) << p[1];
    defaults.push_back(w->pos());
    w->move(w->pos() + QPoint(37, 21));
  }
  // Showing a panel that is already shown raises it where it is.
  ok("kwMarquillUtil -toolbox");
  // Showing it again must neither move the panel back to its default nor shift it further.
  EXPECT_EQ(widget("kwMqToolboxDlg")->pos(), defaults[0] + QPoint(37, 21));

  // Widgets are looked up by name after this and no pointer is carried across, because the panels
  // do not survive the unloading.
  reload();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(widget(panels[i][1]), nullptr) << "made before it was asked for: " << panels[i][1];
    ok(std::string("kwMarquillUtil ") + panels[i][0]);
    ASSERT_TRUE(widget(panels[i][1]));
    EXPECT_EQ(widget(panels[i][1])->pos(), defaults[i] + QPoint(37, 21)) << panels[i][1];
  }

  // A reset the user declines changes nothing.
  ok("uiInput -run \"kwMarquillUtil -resetUI\" -dialog \"uiInput -reject\"");
  EXPECT_TRUE(widget("kwMqToolboxDlg") && widget("kwMqToolboxDlg")->isVisible());

  ok("uiInput -run \"kwMarquillUtil -resetUI\" -dialog \"uiInput -accept\"");
  // Accepting the reset removes the panels themselves and not just their saved places, so a
  // pointer taken earlier must not be used after it.
  for (const auto& p : panels) EXPECT_EQ(widget(p[1]), nullptr) << p[1];
  for (std::size_t i = 0; i < 3; ++i) {
    ok(std::string("kwMarquillUtil ") + panels[i][0]);
    EXPECT_EQ(widget(panels[i][1])->pos(), defaults[i]) << panels[i][1];
  }
  EXPECT_TRUE(mq::prefs().retimingToolGeometry.isEmpty());
}

TEST_F(Panels, ClosingAPanelHidesItAndKeepsItsPlace) {
  mq::ToolboxDialog* t = toolbox();
  ASSERT_TRUE(t);
  t->move(t->pos() + QPoint(11, 13));
  // Read back from the widget, so the later comparison uses the position it really took.
  const QPoint moved = t->pos();
  t->close();
  EXPECT_FALSE(t->isVisible());
  // The place is stored on closing, without waiting for the plug-in to unload.
  EXPECT_FALSE(mq::prefs().toolboxGeometry.isEmpty());
  // Getting the same pointer back shows that closing only hid the dialog; opening it again makes
  // no second one.
  EXPECT_EQ(toolbox(), t);
  EXPECT_EQ(t->pos(), moved);
}

TEST_F(Panels, NoPanelsInBatchMode) {
  // The same flags in a session without a user interface fail without making anything.
  TearDown();
  // The test library has already run SetUp with a user interface, so the fixture is taken down,
  // switched over and set up again. The usual TearDown at the end then belongs to this second
  // session.
  withUserInterface = false;
  PanelTest::SetUp();
  for (const char* flag : {"-toolbox", "-toolOptions", "-colorPalette", "-ghostingSettings"}) {
    EXPECT_FALSE(run(std::string("kwMarquillUtil ") + flag).status) << flag;
  }
  // Asks the panel manager directly, since it is the one that would hold a panel made by a failed
  // command.
  EXPECT_EQ(mq::existingPanel(mq::PanelId::Toolbox), nullptr);
}

}  // namespace

namespace {

// The committed pictures are what the drawing code makes, each large enough for the
// biggest button it goes on at twice the screen density.
TEST(PanelIcons, ResourcesAreTheDrawingsAtFourTimesTheGrid) {
  for (const mqicons::Icon& icon : mqicons::panelIcons()) {
    const QString path = QStringLiteral(":/icons/%1.png").arg(QLatin1String(icon.name));
    // Converted because comparing images takes the pixel format into account as well as the
    // pixels. A path missing from the resources gives a null image, which stops the test.
    const QImage stored = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(stored.isNull()) << icon.name;
    EXPECT_GE(stored.width(), 2 * 30) << icon.name;  // the ghost buttons show 30 pixels
    // Drawn at the stored picture's own width, so the comparison is about content and not scale.
    const QImage drawn = mqicons::render(icon, stored.width());
    if (stored != drawn) {
      const QString dir = QStringLiteral(MQ_TEST_OUTPUT_DIR "/icons");
      QDir().mkpath(dir);
      // In the names, actual is the committed resource and expected is what the drawing code makes
      // now.
      stored.save(QStringLiteral("%1/%2-actual.png").arg(dir, QLatin1String(icon.name)));
      drawn.save(QStringLiteral("%1/%2-expected.png").arg(dir, QLatin1String(icon.name)));
      // Does not end the test, so one run reports and saves each icon that differs.
      ADD_FAILURE() << icon.name << " differs from its drawing; run ./mq icons (pictures in " << dir.toStdString() << ")";
    }
  }
}

}  // namespace
