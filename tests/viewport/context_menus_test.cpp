// The right-click menus of the draw and transform tools, opened by real right clicks in the
// host's views and on its time slider: what they list, and that their items do what the
// same action does from the keyboard or a command.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include <maya/M3dView.h>

#include "core/session.h"
#include "model/frame.h"
#include "model/layer.h"
#include "model/png_codec.h"
#include "prefs/preferences.h"
#include "support/base_node_lookup.h"
#include "support/host_fixture.h"
#include "ui/ui.h"
#include "ui/ui_support.h"
#include "viewport/base_node.h"
#include "viewport/context_menus.h"
#include "viewport/draw_context.h"
#include "viewport/transform_context.h"

namespace {

using Lines = std::vector<std::string>;

// Every entry of a menu as "text", "text [checked]", "text [disabled]", "---" for a
// separator, and "Sub> item" for a submenu's entries.
Lines entries(QMenu& menu, const std::string& prefix = "") {
  Lines out;
  for (QAction* a : menu.actions()) {
    if (a->isSeparator()) {
      out.push_back(prefix + "---");
      continue;
    }
    std::string text = prefix + a->text().toStdString();
    if (a->isChecked()) text += " [checked]";
    if (!a->isEnabled()) text += " [disabled]";
    out.push_back(text);
    if (a->menu()) {
      const Lines sub = entries(*a->menu(), prefix + a->text().toStdString() + "> ");
      out.insert(out.end(), sub.begin(), sub.end());
    }
  }
  return out;
}

QAction* find(QMenu& menu, const std::string& path) {
  const auto bar = path.find('|');
  for (QAction* a : menu.actions()) {
    if (bar == std::string::npos && a->text().toStdString() == path) return a;
    if (bar != std::string::npos && a->menu() && a->text().toStdString() == path.substr(0, bar))
      return find(*a->menu(), path.substr(bar + 1));
  }
  return nullptr;
}

class MenuTest : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    mq::prefs() = mq::Preferences();
    loadMarquill();
  }
  void TearDown() override {
    mq::prefs() = mq::Preferences();
    UiHostTest::TearDown();
  }
  // What a right click opens: its entries, and the item at `choose` (if given) triggered.
  Lines popupOf(const std::function<void()>& click, const std::string& choose = "") {
    Lines seen;
    bool opened = false;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      opened = true;
      seen = entries(*menu);
      QAction* action = choose.empty() ? nullptr : find(*menu, choose);
      menu->close();
      if (!choose.empty()) {
        EXPECT_NE(action, nullptr) << choose;
        if (action) action->trigger();
      }
    });
    click();
    EXPECT_TRUE(opened);
    return seen;
  }
  void rightClickView(int x = 100, int y = 100) {
    ok("viewInput -press " + std::to_string(x) + " " + std::to_string(y) + " -button right; viewInput -release");
  }
  void layersOn(const char* camera, std::initializer_list<const char*> names) {
    if (!mq::findMasterNode()) ok("kwMarquillNode");
    for (const char* n : names) ok(std::string("kwMarquillLayer -add -n ") + n + " " + camera);
  }
  mq::BaseNode* master() { return mq::findMasterNode(); }
};

TEST_F(MenuTest, TheDrawToolMenuStartsWithTransformWithoutAMasterNode) {
  // The draw tool makes a node once the host is idle; it is deleted again.
  ok("kwMarquillUtil -draw");
  ok("string $mqNodes[] = `ls -type kwMarquill`; string $mqParents[] = `listRelatives -parent $mqNodes[0]`;"
     "delete $mqParents[0]");
  ASSERT_EQ(master(), nullptr);
  mq::prefs().activeTool = 4;
  mq::prefs().ghostNext = true;
  mq::prefs().timelineFrameDisplay = 1;
  const Lines expected = {
      "Transform", "---", "Draw Tool", "Draw Tool> Pencil", "Draw Tool> Brush", "Draw Tool> Eraser",
      "Draw Tool> Text", "Draw Tool> Line [checked]", "Draw Tool> Arrow", "Draw Tool> Ellipse",
      "Draw Tool> Rectangle", "---", "Layer", "Layer> New Layer...", "Layer> Layer Properties...", "Frame",
      "Frame> Insert Frame(s)", "Frame> Duplicate Frame", "Frame> Delete Frame(s)", "Frame> ---",
      "Frame> Cut Frame(s)", "Frame> Copy Frame(s)", "Frame> Paste Frame(s)", "Frame> ---",
      "Frame> Clear Frame(s)", "Frame> ---", "Frame> Step Forward", "Frame> Step Back", "Ghosting",
      "Ghosting> Ghost Previous", "Ghosting> Ghost Next [checked]", "Ghosting> ---", "Ghosting> Settings...",
      "---", "Toolbox...", "Tool Options...", "Layer Manager...", "Retiming Tool...", "---",
      "Display Timeline Frames", "Display Timeline Frames> Always",
      "Display Timeline Frames> Selection/Context Active [checked]", "Display Timeline Frames> Off", "---",
      "Cleanup", "Cleanup> Delete Active Layer", "Cleanup> Delete Active Camera Layers", "Cleanup> ---",
      "Cleanup> Clear All"};
  EXPECT_EQ(popupOf([&] { rightClickView(); }), expected);
}

TEST_F(MenuTest, TheDrawToolMenuListsTheViewsLayersTopFirstWithTheActiveOneMarked) {
  layersOn("persp", {"Bg", "Ink"});
  layersOn("top", {"Plan"});
  ok("kwMarquillLayer -e -active 1 persp; kwMarquillUtil -draw; flushUndo");
  Lines seen = popupOf([&] { rightClickView(); }, "Bg");
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(Lines(seen.begin(), seen.begin() + 4), (Lines{"Ink (active)", "Bg", "---", "Transform"}));
  // Choosing Bg made it the active layer of that camera, with one undoable command.
  EXPECT_EQ(master()->activeLayerIndex("persp"), 0);
  sink.clear();
  ok("print(`undoInfo -q -undoName`)");
  EXPECT_EQ(output(), "kwMarquillLayer -e -active 0 \"persp\"");

  // In a view of another camera nothing is marked active: persp is the drawing camera.
  mqhost::ui::Ui& ui = *session->ui();
  ui.setActiveView(ui.findPanel("modelPanel1"));
  auto* draw = dynamic_cast<mq::DrawContext*>(session->tools().current());
  ASSERT_NE(draw, nullptr);
  draw->inputHandler().installOnActiveView();
  seen = popupOf([&] { ok("viewInput -panel modelPanel1 -press 50 50 -button right; viewInput -release"); });
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(Lines(seen.begin(), seen.begin() + 2), (Lines{"Plan", "---"}));
}

// The right-click filter reads the keyboard's modifiers, not the event's: a scripted
// Alt + right drag holds Alt as a keyboard would, so it dollies the camera and opens no
// menu, and the next plain right click opens the menu again.
TEST_F(MenuTest, AnAltRightDragDolliesInsteadOfOpeningTheDrawToolMenu) {
  ok("kwMarquillUtil -draw");
  const double before = ok("getAttr perspShape.coi").asFloat();
  bool opened = false;
  QTimer::singleShot(0, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      opened = true;
      menu->close();
    }
  });
  ok("viewInput -press 100 100 -alt -button right; viewInput -drag 160 100 -steps 3; viewInput -release");
  QCoreApplication::processEvents();
  EXPECT_FALSE(opened);
  EXPECT_LT(ok("getAttr perspShape.coi").asFloat(), before);
  EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
  EXPECT_FALSE(popupOf([&] { rightClickView(); }).empty());
}

TEST_F(MenuTest, TheTimeSlidersMenuOffersTheFrameEditsAndInsertsAtTheCurrentFrame) {
  layersOn("persp", {"Ink"});
  ok("kwMarquillUtil -draw; currentTime 12; flushUndo");
  const Lines seen =
      popupOf([&] { ok("timeSliderInput -press 50 -button right; timeSliderInput -release"); }, "Insert Frame(s)");
  const Lines expected = {"Marquill 2 [disabled]", "---", "Insert Frame(s)", "Duplicate Frame",
                          "Delete Frame(s)", "---", "Cut Frame(s)", "Copy Frame(s)", "Paste Frame(s)",
                          "---", "Clear Frame(s)"};
  EXPECT_EQ(seen, expected);
  // The right click did not move the time; the insert made a frame at 12.
  EXPECT_EQ(session->time().current().value(), 12);
  QList<int> frames;
  master()->layerManager()->FrameNumbers("persp", frames);
  EXPECT_EQ(frames, QList<int>{12});
  ok("undo");
  frames.clear();
  master()->layerManager()->FrameNumbers("persp", frames);
  EXPECT_TRUE(frames.isEmpty());
}

// ---- Transform tool ---------------------------------------------------------------------

class TransformMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    layersOn("persp", {"Ink"});
    ok("currentTime 1; kwMarquillFrame -insert persp");
    mq::BaseNode* node = master();
    QImage& image = node->activeLayer("persp")->CurrentFrame()->EditImage();
    for (int y = 300; y < 500; ++y)
      for (int x = 350; x < 600; ++x) image.setPixelColor(x, y, QColor(x % 256, y % 256, (x * y) % 256, 255));
    node->setLayerDirty("persp", 0);
    ok("flushUndo; kwMarquillUtil -transform");
    M3dView::active3dView().refresh(false, false);
    ASSERT_NE(tool(), nullptr);
  }
  mq::TransformContext* tool() { return dynamic_cast<mq::TransformContext*>(session->tools().current()); }
  QImage frame() { return master()->activeLayer("persp")->CurrentFrame()->Image(); }
  // A region spanned across the drawing's middle.
  void select() {
    M3dView view = M3dView::active3dView();
    const int cx = view.portWidth() / 2, cy = view.portHeight() / 2;
    ok("viewInput -press " + std::to_string(cx - 60) + " " + std::to_string(cy + 40) + "; viewInput -drag " +
       std::to_string(cx + 50) + " " + std::to_string(cy - 30) + " -steps 3; viewInput -release");
  }
  void menu(const std::string& item) { popupOf([&] { rightClickView(); }, item); }
};

TEST_F(TransformMenuTest, PasteIsDisabledUntilACutOrCopy) {
  select();
  Lines seen = popupOf([&] { rightClickView(); });
  EXPECT_EQ(seen, (Lines{"Transform", "Transform Copy", "---", "Cut", "Copy", "Paste [disabled]",
                         "Paste and Transform [disabled]", "---", "Cancel"}));
  select();
  menu("Copy");
  seen = popupOf([&] { rightClickView(); });
  EXPECT_EQ(seen, (Lines{"Transform", "Transform Copy", "---", "Cut", "Copy", "Paste", "Paste and Transform",
                         "---", "Cancel"}));
  select();
  menu("Transform");
  EXPECT_EQ(tool()->mode(), mq::TransformContext::Transforming);
  seen = popupOf([&] { rightClickView(); }, "Revert Transform");
  EXPECT_EQ(seen, (Lines{"Apply Transform", "Revert Transform", "---", "Flip Horizontal", "Flip Vertical", "---",
                         "Cancel"}));
}

// Each row: the menu items chosen in turn after a selection, and the same action by keys
// (Return, Backspace, Escape) or by the tool's own operation; both must leave the same pixels.
TEST_F(TransformMenuTest, EachMenuActionGivesThePixelsOfTheSameActionByKeyOrCommand) {
  struct Case {
    const char* name;
    std::vector<std::string> items;
    std::function<void(mq::TransformContext&)> direct;
  };
  const auto key = [this](const char* k) { ok(std::string("viewInput -key ") + k); };
  const Case cases[] = {
      {"transform then apply", {"Transform", "Apply Transform"}, [&](mq::TransformContext&) {
         key("Return");
         key("Return");
       }},
      {"flip horizontal", {"Transform", "Flip Horizontal", "Apply Transform"}, [&](mq::TransformContext& t) {
         key("Return");
         t.FlipHorizontal();
         key("Return");
       }},
      {"flip vertical", {"Transform", "Flip Vertical", "Apply Transform"}, [&](mq::TransformContext& t) {
         key("Return");
         t.FlipVertical();
         key("Return");
       }},
      {"revert", {"Transform", "Flip Vertical", "Revert Transform"}, [&](mq::TransformContext& t) {
         key("Return");
         t.FlipVertical();
         key("Backspace");
       }},
      {"cut", {"Cut"}, [&](mq::TransformContext& t) { t.Cut(); }},
      {"cut then paste", {"Cut", "Paste"}, [&](mq::TransformContext& t) {
         t.Cut();
         t.Paste(t.inputHandler().menuPos());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage before = frame();
    select();
    for (const std::string& item : c.items) menu(item);
    const QImage byMenu = frame();
    // Back to the start, the same selection, the same action without the menu.
    while (frame() != before && ok("undoInfo -q -undoQueueEmpty").asInt() == 0) ok("undo");
    ASSERT_TRUE(frame() == before);
    ok("kwMarquillUtil -transform");
    select();
    c.direct(*tool());
    const QImage direct = frame();
    if (byMenu != direct) {
      mqtest::keepImage(byMenu, std::string(c.name) + "-actual");
      mqtest::keepImage(direct, std::string(c.name) + "-expected");
    }
    EXPECT_TRUE(byMenu == direct);
    while (frame() != before && ok("undoInfo -q -undoQueueEmpty").asInt() == 0) ok("undo");
    ok("kwMarquillUtil -transform");
  }
}

}  // namespace
