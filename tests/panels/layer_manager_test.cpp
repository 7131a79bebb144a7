// The Layer Manager panel through the real plug-in: the layer model feeds it after every
// layer command, it lists cameras in name order with the highest layer on top, and its
// buttons, rows and menus send the layer lines they should (or none).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "panels/flat_button.h"
#include "panels/layer_manager_dialog.h"
#include "panels/panel_fixture.h"
#include "viewport/base_node.h"

namespace {

using Lines = std::vector<std::string>;

class LayerManagerPanel : public mqtest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // A camera whose name sorts before the lower-case ones.
    ok("createNode transform -n Zcam; createNode camera -p Zcam");
    ok("kwMarquillNode");
    for (const char* line : {"kwMarquillLayer -add -n Sky top", "kwMarquillLayer -add -n Ink top",
                             "kwMarquillLayer -add -n Bg persp", "kwMarquillLayer -add -n Mid persp",
                             "kwMarquillLayer -add -n Top persp", "kwMarquillLayer -add -n Notes Zcam",
                             "kwMarquillLayer -e -active 1 persp"})
      ok(line);
    ok("flushUndo");
    sentLines();
  }
  mq::LayerManagerDialog& dialog() { return *mq::layerManagerDialog(); }
  // "camera: top row, next row, ..." for every camera list, top to bottom; the active row
  // starred.
  std::string listing() {
    std::string out;
    for (mq::CameraLayerList* list : dialog().cameraList()->cameraLists()) {
      if (!out.empty()) out += " | ";
      out += list->camera().toStdString() + ":";
      for (int i = 0; i < list->rowCount(); ++i) {
        mq::LayerItem* row = list->rowAt(i);
        out += " " + row->name().toStdString() + (row->isSelected() ? "*" : "");
      }
    }
    return out;
  }
  mq::LayerItem* row(const char* camera, int index) {
    mq::CameraLayerList* list = dialog().cameraList()->find(camera);
    return list ? list->rowAt(list->rowCount() - 1 - index) : nullptr;
  }
  void click(const char* tip) {
    for (mq::FlatButton* b : dialog().findChildren<mq::FlatButton*>())
      if (b->toolTip() == tip) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
    ADD_FAILURE() << "no button " << tip;
  }
  // The texts of the popup menu a call opens, and of its submenus ("Sub > Item").
  Lines popupTexts(const std::function<void()>& open) {
    Lines texts;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        texts.push_back(a->text().toStdString());
        if (a->menu())
          for (QAction* sub : a->menu()->actions()) texts.push_back(a->text().toStdString() + "> " + sub->text().toStdString());
      }
      menu->close();
    });
    open();
    return texts;
  }
};

TEST_F(LayerManagerPanel, CamerasInNameOrderWithTheHighestLayerOnTopAndTheActiveOneMarked) {
  EXPECT_EQ(listing(), "Zcam: Notes | persp: Top Mid* Bg | top: Ink Sky");
  EXPECT_EQ(dialog().activeCamera(), "persp");
  EXPECT_EQ(dialog().activeIndex(), 1);
  EXPECT_EQ(dialog().windowTitle(), "Layer Manager");
  EXPECT_EQ(dialog().minimumSize(), QSize(200, 180));
  // Every layer command feeds it again: the rows follow the model.
  ok("kwMarquillLayer -move 0 2 persp");
  EXPECT_EQ(listing(), "Zcam: Notes | persp: Bg Top Mid* | top: Ink Sky");
  ok("undo");
  EXPECT_EQ(listing(), "Zcam: Notes | persp: Top Mid* Bg | top: Ink Sky");
}

// A refill shows the layers in the rows already there: one more layer is one more row,
// and no row waits for deletion behind the panel (a script adding layers runs no event
// loop in between, so each refill's discarded rows used to pile up, thousands deep).
TEST_F(LayerManagerPanel, AnotherLayerAddsOneRowAndKeepsTheRowsThere) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // what set-up left behind
  mq::LayerItem* sky = row("top", 0);
  mq::LayerItem* notes = row("Zcam", 0);
  const int before = dialog().findChildren<mq::LayerItem*>().size();
  ASSERT_EQ(before, 6);
  for (int i = 0; i < 20; ++i) ok("kwMarquillLayer -add top");
  EXPECT_EQ(dialog().findChildren<mq::LayerItem*>().size(), before + 20);
  EXPECT_EQ(row("top", 0), sky);
  EXPECT_EQ(row("Zcam", 0), notes);
  EXPECT_EQ(dialog().cameraList()->layerCount("top"), 22);
  EXPECT_EQ(row("top", 21)->name(), "Layer 19");
  EXPECT_EQ(row("top", 21)->index(), 21);
  // The layer added last is the active one, and the only row marked.
  EXPECT_EQ(listing().substr(0, 49), "Zcam: Notes | persp: Top Mid Bg | top: Layer 19* ");
  EXPECT_EQ(listing().find('*'), listing().rfind('*'));
}

TEST_F(LayerManagerPanel, ButtonsSendNothingWithoutAnActiveLayerOrPastTheEnds) {
  struct Case {
    const char* name;
    int active;  // in persp; -1: the panel shows no active layer
    const char* button;
    Lines sent;
  };
  const Case cases[] = {
      {"delete without active", -1, "Delete Layer", {}},
      {"up without active", -1, "Move Up", {}},
      {"down without active", -1, "Move Down", {}},
      {"up from the bottom", 0, "Move Up", {}},
      {"down from the top", 2, "Move Down", {}},
      {"down from the bottom", 0, "Move Down", {"kwMarquillLayer -move 0 1 \"persp\""}},
      {"up from the top", 2, "Move Up", {"kwMarquillLayer -move 2 1 \"persp\""}},
      {"delete", 1, "Delete Layer", {"kwMarquillLayer -delete 1 \"persp\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.active < 0) {
      dialog().setActiveLayer(QString(), -1);
    } else {
      dialog().setActiveLayer("persp", c.active);
    }
    sentLines();
    click(c.button);
    EXPECT_EQ(sentLines(), c.sent);
    if (!c.sent.empty()) ok("undo");
  }
}

TEST_F(LayerManagerPanel, VisibilityAndStateButtonsCycleAsTheyShow) {
  struct Case {
    const char* set;  // how the layer is made to be
    bool stateButton;
    const char* before;
    const char* line;
    const char* after;
  };
  const Case cases[] = {
      {"kwMarquillLayer -es 0 0 top", true, "", "kwMarquillLayer -es 1 0 \"top\"", "S"},
      {"kwMarquillLayer -es 1 0 top", true, "S", "kwMarquillLayer -es 2 0 \"top\"", "L"},
      {"kwMarquillLayer -es 2 0 top", true, "L", "kwMarquillLayer -es 0 0 \"top\"", ""},
      {"kwMarquillLayer -ev 1 0 top", false, "V", "kwMarquillLayer -ev 0 0 \"top\"", ""},
      {"kwMarquillLayer -ev 0 0 top", false, "", "kwMarquillLayer -ev 1 0 \"top\"", "V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    ok(c.set);
    QPushButton* button = c.stateButton ? row("top", 0)->stateButton() : row("top", 0)->visibilityButton();
    EXPECT_EQ(button->text().toStdString(), c.before);
    sentLines();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(sentLines(), Lines{c.line});
    mq::LayerItem* rebuilt = row("top", 0);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ((c.stateButton ? rebuilt->stateButton() : rebuilt->visibilityButton())->text().toStdString(), c.after);
  }
  // A click on a row's button only toggles; it does not make the layer active.
  EXPECT_EQ(dialog().activeCamera(), "persp");

  // A state the panel does not know shows nothing, and a click on it asks for Static.
  dialog().clear();
  dialog().addLayer("top", "Odd", true, 5);
  QPushButton* odd = row("top", 0)->stateButton();
  EXPECT_EQ(odd->text(), "");
  sentLines();
  QTest::mouseClick(odd, Qt::LeftButton);
  EXPECT_EQ(sentLines(), Lines{"kwMarquillLayer -es 1 0 \"top\""});
}

TEST_F(LayerManagerPanel, APressOnARowActivatesItsLayerAndSwitchesToTheDrawToolOnceIdle) {
  ok("setToolTo selectSuperContext");
  sentLines();
  // The click comes from outside any command, so the host is idle as soon as it is handled.
  QTest::mousePress(row("top", 1), Qt::LeftButton, Qt::NoModifier, QPoint(60, 8));
  QTest::mouseRelease(row("top", 1), Qt::LeftButton, Qt::NoModifier, QPoint(60, 8));
  EXPECT_EQ(sentLines(), (Lines{"kwMarquillLayer -e -active 1 \"top\"", "kwMarquillUtil -draw"}));
  EXPECT_EQ(listing(), "Zcam: Notes | persp: Top Mid Bg | top: Ink* Sky");
  sink.clear();
  ok("string $mqTool = `currentCtx`; print(`contextInfo -c $mqTool`)");
  EXPECT_EQ(output(), "kwMqDrawCtx");
}

TEST_F(LayerManagerPanel, MoveLayerToNeverListsTheRowsOwnCamera) {
  const Lines rowMenu = popupTexts([&] { row("persp", 0)->ShowContextMenu(QPoint(5, 5)); });
  const Lines expected = {"Bg...",
                          "Move layer to         ",
                          "Move layer to         > top",
                          "Move layer to         > front",
                          "Move layer to         > side",
                          "Move layer to         > Zcam"};
  EXPECT_EQ(rowMenu, expected);
  mq::CameraLayerList* zcam = dialog().cameraList()->find("Zcam");
  const Lines headerMenu = popupTexts([&] { zcam->ShowContextMenu(QPoint(5, 5)); });
  const Lines expectedHeader = {"Move all layers to         ", "Move all layers to         > persp",
                                "Move all layers to         > top", "Move all layers to         > front",
                                "Move all layers to         > side"};
  EXPECT_EQ(headerMenu, expectedHeader);
  EXPECT_TRUE(sentLines().empty());
}

TEST_F(LayerManagerPanel, WithoutAMasterNodeTheRefreshEmptiesThePanel) {
  ok("string $mqNodes[] = `ls -type kwMarquill`; string $mqParents[] = `listRelatives -parent $mqNodes[0]`;"
     "delete $mqParents[0]");
  click("Refresh");
  EXPECT_EQ(sentLines(), Lines{"kwMarquillUtil -rlm"});
  EXPECT_EQ(listing(), "");
  EXPECT_EQ(dialog().activeIndex(), -1);
  click("Delete Layer");
  click("Move Up");
  EXPECT_TRUE(sentLines().empty());
}

// The panel's New Layer in a scene without the drawing node: the dialog's OK queues the
// node with its layer, and nothing is made until the host is idle; then the node holds
// that one layer, without frames, and the panel lists it.
class LayerManagerWithoutANode : public mqtest::PanelTest {};

TEST_F(LayerManagerWithoutANode, NewLayerCreatesNodeAndLayerOnlyOnceIdle) {
  ok("kwMarquillUtil -layerManager");
  mq::LayerManagerDialog* panel = mq::layerManagerDialog();
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(mq::findMasterNode(), nullptr);
  sentLines();
  bool shown = false, nodeAtOk = true;
  Lines sentAtOk;
  std::vector<std::string> queuedAtOk;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    shown = dialog && dialog->objectName() == "kwMqNewLayerDialog";
    if (!dialog) return;
    if (shown) {
      auto* name = dialog->findChild<QLineEdit*>("nameLineEdit");
      auto* camera = dialog->findChild<QComboBox*>("cameraComboBox");
      auto* still = dialog->findChild<QRadioButton*>("staticRadioButton");
      auto* okButton = dialog->findChild<QPushButton*>("okButton");
      if (name && camera && still && okButton) {
        name->setText("Ink");
        camera->setCurrentIndex(camera->findText("front"));
        QTest::mouseClick(still, Qt::LeftButton);
        QTest::mouseClick(okButton, Qt::LeftButton);
        nodeAtOk = mq::findMasterNode() != nullptr;
        sentAtOk = sentLines();
        queuedAtOk = session->idle().list();
      }
    }
    if (QApplication::activeModalWidget() == dialog) dialog->reject();
  });
  for (mq::FlatButton* b : panel->findChildren<mq::FlatButton*>())
    if (b->toolTip() == "New Layer") QTest::mouseClick(b, Qt::LeftButton);
  ASSERT_TRUE(shown) << "the New Layer dialog did not open";
  EXPECT_FALSE(nodeAtOk);
  EXPECT_EQ(sentAtOk, Lines{});
  EXPECT_NE(std::find(queuedAtOk.begin(), queuedAtOk.end(), "kwMarquillNode -l -c \"front\" -ln \"Ink\" -ls 1"),
            queuedAtOk.end())
      << ::testing::PrintToString(queuedAtOk);

  session->runIdle();
  const Lines sent = sentLines();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), "kwMarquillNode -l -c \"front\" -ln \"Ink\" -ls 1");
  mq::BaseNode* node = mq::findMasterNode();
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->layerCount("front"), 1);
  EXPECT_EQ(node->layer("front", 0)->Name(), "Ink");
  EXPECT_EQ(node->layer("front", 0)->State(), mq::Static);
  EXPECT_EQ(node->layer("front", 0)->FrameCount(), 0);
  EXPECT_EQ(node->totalLayerCount(), 1);
  mq::CameraLayerList* list = panel->cameraList()->find("front");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->rowCount(), 1);
  EXPECT_EQ(list->rowAt(0)->name(), "Ink");
}

}  // namespace
