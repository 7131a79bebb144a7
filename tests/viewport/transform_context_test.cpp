// The transform tool in a session with its user interface (drawn offscreen), driven the
// way the views drive it: Viewport 2.0 press, drag and release events with the view's
// draw manager and frame context, and Enter, Backspace and Escape. Pixel results are
// compared with the layer model's own transform rendering (the same stroke parameters
// applied through the model directly) or, for a paste, with the copied pixels laid over
// the original by QPainter; undo must give the original bytes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>

#include <maya/M3dView.h>
#include <maya/MEvent.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MTime.h>

#include "core/tool_contexts.h"
#include "core/ui_links.h"
#include "model/frame.h"
#include "model/image_compare.h"
#include "model/layer.h"
#include "model/layer_manager.h"
#include "model/stroke.h"
#include "prefs/preferences.h"
#include "support/base_node_lookup.h"
#include "support/host_fixture.h"
#include "ui/ui.h"
#include "ui/view.h"
#include "ui/vp2.h"
#include "viewport/base_node.h"
#include "viewport/transform_context.h"

namespace {

using mq::BaseNode;
using mq::TransformContext;
using mqhost::EventAccess;

const QString kCam = QStringLiteral("persp");

using mqtest::baseNodeNamed;

// An opaque pattern whose every pixel differs from its neighbours, so a move, turn, scale
// or flip by even one pixel shows.
QColor patternAt(int x, int y) { return QColor((x * 7) % 256, (y * 13) % 256, (x + 3 * y) % 256, 255); }
const QRect kPainted(200, 240, 560, 500);

// The parameters the transform stroke is expected to carry at commit.
struct StrokeParams {
  QRect selection;
  int offsetX = 0, offsetY = 0;
  float rotation = 0.0f;
  double scaleX = 1.0, scaleY = 1.0;
  bool discard = false, copy = false;
};

class TransformContextTest : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    ASSERT_NE(session->ui(), nullptr);
    mq::Preferences& p = mq::prefs();
    p = mq::Preferences();
    p.ghostPrev = p.ghostNext = false;
    p.defaultLayerState = mq::Anim;
    loadMarquill();
    node = baseNodeNamed(ok("createNode kwMarquill").asString());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->addLayer(kCam, 0, QStringLiteral("Ink")), 0);
    ASSERT_GE(node->addFrame(kCam, MTime(1, MTime::uiUnit())), 0);
    ASSERT_TRUE(node->setActiveLayer(kCam, 0, true));
    QImage& image = node->activeLayer(kCam)->CurrentFrame()->EditImage();
    for (int y = kPainted.top(); y <= kPainted.bottom(); ++y)
      for (int x = kPainted.left(); x <= kPainted.right(); ++x) image.setPixelColor(x, y, patternAt(x, y));
    node->setLayerDirty(kCam, 0);
    original = frameImage();
    utilCommand = ok("exists kwMarquillUtil").asInt() != 0;
    switchToTransformTool();
    ASSERT_NE(tool(), nullptr);
    M3dView view = M3dView::active3dView();
    width = view.portWidth();
    height = view.portHeight();
    ASSERT_GT(width, 200);
    ASSERT_GT(height, 200);
    // The node maps pointer positions with what the active view last drew.
    view.refresh(false, false);
    ok("flushUndo");
  }
  void TearDown() override {
    mq::prefs() = mq::Preferences();
    UiHostTest::TearDown();
  }

  // What the utility command's -transform does; until it is registered the tool is
  // made and switched to here.
  void switchToTransformTool() {
    if (utilCommand) {
      ok("kwMarquillUtil -transform");
    } else {
      const std::string name = ok("kwMqTransformCtx").asString();
      ok("setToolTo " + name);
    }
  }
  // The context's Enter, Backspace and Escape end by asking, at idle, for the tool to
  // start afresh; with the utility command registered that already happened.
  void restart() {
    if (!utilCommand) ok("setToolTo " + session->tools().currentName());
  }
  TransformContext* tool() const { return dynamic_cast<TransformContext*>(session->tools().current()); }

  enum Kind { Press, Drag, Release };
  // A press in a legacy view: no draw manager.
  MStatus legacyPress(int x, int y) {
    MEvent event = EventAccess::make(short(x), short(y), MEvent::kLeftMouse, 0);
    return session->tools().press(event);
  }
  MStatus send(Kind kind, int x, int y, MEvent::MouseButtonType button = MEvent::kLeftMouse, int modifiers = 0) {
    mqhost::ui::View* view = session->ui()->activeView();
    mqhost::ui::ViewFrame frame{view->cameraPath(), view->projection()};
    mqhost::ui::FrameContext context(frame);
    mqhost::ui::Drawables drawables;
    MEvent event = EventAccess::make(short(x), short(y), button, modifiers);
    mqhost::ToolContexts& tools = session->tools();
    MStatus st = kind == Press  ? tools.press(event, drawables.manager(), context)
                 : kind == Drag ? tools.drag(event, drawables.manager(), context)
                                : tools.release(event, drawables.manager(), context);
    drawn = drawables.items();
    return st;
  }
  void select(QPoint from, QPoint to) {
    send(Press, from.x(), from.y());
    send(Drag, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
    send(Drag, to.x(), to.y());
    send(Release, to.x(), to.y());
  }
  void enter() { session->tools().completeAction(); }
  void backspace() { session->tools().deleteAction(); }
  void escape() { session->tools().abortAction(); }
  // A right click at widget position (x, y), y down, as the view's widget gets it.
  void rightClick(int x, int y) {
    QWidget* widget = M3dView::active3dView().widget();
    ASSERT_NE(widget, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, y), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
  }

  QImage frameImage() const {
    mq::Layer* layer = node->activeLayer(kCam);
    mq::Frame* frame = layer ? layer->CurrentFrame() : nullptr;
    return frame ? frame->Image().copy() : QImage();
  }
  mq::Stroke* stroke() const {
    std::shared_ptr<mq::LayerManager> model = node->layerManager();
    return model ? model->CurrentStroke() : nullptr;
  }
  // Image pixels as the node maps the active view (drawn again first: a redraw of every
  // view leaves the mapping of whichever came last).
  QPoint toImage(QPoint viewPoint) const {
    M3dView::active3dView().refresh(false, false);
    return node->viewToImage(viewPoint);
  }
  QRect imageRect(QPoint topLeft, QPoint bottomRight) const { return QRect(toImage(topLeft), toImage(bottomRight)); }
  std::string lastUndoName() { return ok("undoInfo -q -undoName").asString(); }

  // The model's own rendering of a transform with these parameters, on the frame as it is
  // now; the frame is given back untouched.
  QImage oracle(const StrokeParams& p) {
    std::shared_ptr<mq::LayerManager> model = node->layerManager();
    mq::Stroke* s = model->BeginStroke(kCam, true);
    EXPECT_NE(s, nullptr);
    if (!s) return QImage();
    s->kind = mq::kSelectionTransformKind;
    s->selectionRect = p.selection;
    s->offsetX = p.offsetX;
    s->offsetY = p.offsetY;
    s->rotation = p.rotation;
    s->scaleX = p.scaleX;
    s->scaleY = p.scaleY;
    s->discardSelection = p.discard;
    s->copySelection = p.copy;
    QByteArray before;
    EXPECT_TRUE(model->CommitStroke(kCam, before));
    const QImage result = frameImage();
    EXPECT_TRUE(model->SwapActiveImage(kCam, before));
    return result;
  }
  // After a commit by the context: the frame against the oracle, then one undo gives
  // back the original bytes.
  void expectCommittedAsOracle(const StrokeParams& p, const QString& name) {
    const QImage committed = frameImage();
    EXPECT_FALSE(committed == original) << "the transform changed nothing";
    EXPECT_EQ(lastUndoName().rfind("kwMarquillStroke", 0), 0u) << lastUndoName();
    ok("undo");
    EXPECT_TRUE(mqtest::ImagesMatch(frameImage(), original, name + "_undo"));
    EXPECT_TRUE(mqtest::ImagesMatch(committed, oracle(p), name));
    EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 1) << "more than one undoable step";
  }

  QPoint centre() const { return QPoint(width / 2, height / 2); }

  BaseNode* node = nullptr;
  QImage original;
  bool utilCommand = false;
  int width = 0, height = 0;
  std::vector<mqhost::ui::Drawable> drawn;
};

TEST_F(TransformContextTest, ContextCommandMakesTheToolWithItsLookAndHelp) {
  const std::string name = session->tools().currentName();
  EXPECT_EQ(ok("contextInfo -c " + name).asString(), "kwMqTransformCtx");
  EXPECT_EQ(ok("contextInfo -i1 " + name).asString(), ":/icons/transform_context_01.png");
  EXPECT_FALSE(QImage(QStringLiteral(":/icons/transform_context_01.png")).isNull()) << "the icon is not embedded";
  const MPxContext::Data& look = mqhost::ContextAccess::data(*tool());
  EXPECT_EQ(mqhost::CursorAccess::shape(look.cursor), mqhost::CursorAccess::kEdit);
  EXPECT_EQ(look.help, TransformContext::kSelectingHelp);
  enter();
  EXPECT_EQ(look.help, TransformContext::kTransformingHelp);
  EXPECT_EQ(tool()->mode(), TransformContext::Transforming);
}

// Enter with nothing spanned, or after a click, lifts the whole image.
TEST_F(TransformContextTest, EnterWithoutARegionTakesTheWholeImage) {
  for (bool click : {false, true}) {
    SCOPED_TRACE(click ? "after a click" : "no press");
    if (click) {
      send(Press, 150, 120);
      send(Release, 150, 120);
    }
    enter();
    ASSERT_NE(stroke(), nullptr);
    EXPECT_EQ(stroke()->kind, mq::kSelectionTransformKind);
    EXPECT_EQ(stroke()->selectionRect, QRect(0, 0, 1024, 1024));
    backspace();
    EXPECT_EQ(stroke(), nullptr);
    restart();
  }
  // And moved, the whole image goes with the pointer.
  enter();
  const QPoint a = centre(), b = centre() + QPoint(40, -25);
  send(Press, a.x(), a.y());
  send(Drag, b.x(), b.y());
  send(Release, b.x(), b.y());
  StrokeParams p;
  p.selection = QRect(0, 0, 1024, 1024);
  const QPoint offset = toImage(b) - toImage(a);
  p.offsetX = offset.x();
  p.offsetY = offset.y();
  enter();
  expectCommittedAsOracle(p, "whole_image_move");
}

// Whichever corner the drag starts from, the same rectangle is selected and the corners
// come out as top-left, bottom-left, bottom-right, top-right.
TEST_F(TransformContextTest, SelectionIsTheSameWhicheverWayItIsDragged) {
  const QPoint tl = centre() + QPoint(-70, 50), br = centre() + QPoint(30, -40);
  const QPoint tr(br.x(), tl.y()), bl(tl.x(), br.y());
  const struct {
    QPoint from, to;
    const char* name;
  } drags[] = {{tl, br, "top-left to bottom-right"},
               {br, tl, "bottom-right to top-left"},
               {tr, bl, "top-right to bottom-left"},
               {bl, tr, "bottom-left to top-right"}};
  for (const auto& d : drags) {
    SCOPED_TRACE(d.name);
    select(d.from, d.to);
    // The selection outline follows the drag in the view's draw manager: four red lines.
    TransformContext* t = tool();
    EXPECT_EQ(t->corner(0), tl);
    EXPECT_EQ(t->corner(1), bl);
    EXPECT_EQ(t->corner(2), br);
    EXPECT_EQ(t->corner(3), tr);
    EXPECT_TRUE(node->isTransformQuadCamera(kCam));
    enter();
    ASSERT_NE(stroke(), nullptr);
    EXPECT_EQ(stroke()->selectionRect, imageRect(tl, br));
    backspace();
    restart();
  }
  // The box drawn while dragging is four opaque red lines through the corners.
  send(Press, tl.x(), tl.y());
  send(Drag, br.x(), br.y());
  ASSERT_EQ(drawn.size(), 4u);
  const QPoint box[4] = {tl, bl, br, tr};
  for (int i = 0; i < 4; ++i) {
    const mqhost::ui::Drawable& line = drawn[i];
    EXPECT_EQ(line.kind, mqhost::ui::Drawable::Line);
    EXPECT_EQ(line.color, MColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(QPoint(int(line.a.x), int(line.a.y)), box[i]);
    EXPECT_EQ(QPoint(int(line.b.x), int(line.b.y)), box[(i + 1) % 4]);
  }
  send(Release, br.x(), br.y());
}

// A middle drag held to one side keeps scaling at every drag event; with Shift the
// vertical factor follows y; neither goes below 0.1.
TEST_F(TransformContextTest, MiddleDragScalesAtEveryEvent) {
  select(centre() + QPoint(-50, 40), centre() + QPoint(50, -40));
  enter();
  const QPoint p = centre();
  send(Press, p.x(), p.y(), MEvent::kMiddleMouse);
  float sx = 1.0f;
  for (int i = 0; i < 5; ++i) {
    send(Drag, p.x() + 100, p.y(), MEvent::kMiddleMouse);
    // The press remembered x - scale, so each step is (100 + the scale at the press) / 10000.
    sx += (100 + 1.0f) * 0.0001f;
    EXPECT_NEAR(tool()->scaleX(), sx, 1e-5) << "event " << i;
    EXPECT_NEAR(tool()->scaleX(), 1.0 + 0.0101 * (i + 1), 1e-4);
    EXPECT_EQ(tool()->scaleY(), tool()->scaleX());
  }
  send(Release, p.x() + 100, p.y(), MEvent::kMiddleMouse);
  ASSERT_NE(stroke(), nullptr);
  EXPECT_DOUBLE_EQ(stroke()->scaleX, double(tool()->scaleX()));
  EXPECT_DOUBLE_EQ(stroke()->scaleY, double(tool()->scaleY()));

  // Shift: x grows the horizontal factor, y below the press shrinks the vertical one.
  const float startX = tool()->scaleX(), startY = tool()->scaleY();
  send(Press, p.x(), p.y(), MEvent::kMiddleMouse, MEvent::shiftKey);
  send(Drag, p.x() + 100, p.y() - 50, MEvent::kMiddleMouse, MEvent::shiftKey);
  EXPECT_NEAR(tool()->scaleX(), startX + (100 + startX) * 0.0001f, 1e-5);
  EXPECT_NEAR(tool()->scaleY(), startY + (-50 + startY) * 0.0001f, 1e-5);
  send(Release, p.x() + 100, p.y() - 50, MEvent::kMiddleMouse, MEvent::shiftKey);

  // Far to the left and below: both factors stop at 0.1.
  send(Press, p.x(), p.y(), MEvent::kMiddleMouse, MEvent::shiftKey);
  for (int i = 0; i < 8; ++i) send(Drag, p.x() - 2000, p.y() - 2000, MEvent::kMiddleMouse, MEvent::shiftKey);
  EXPECT_FLOAT_EQ(tool()->scaleX(), 0.1f);
  EXPECT_FLOAT_EQ(tool()->scaleY(), 0.1f);
  send(Release, p.x() - 2000, p.y() - 2000, MEvent::kMiddleMouse, MEvent::shiftKey);

  // What is committed is the model's own rendering of that scale.
  StrokeParams params;
  params.selection = imageRect(centre() + QPoint(-50, 40), centre() + QPoint(50, -40));
  params.scaleX = params.scaleY = double(0.1f);
  enter();
  expectCommittedAsOracle(params, "scaled_to_floor");
}

// One degree per view pixel, rightwards positive: 90 pixels turn the selection a quarter.
TEST_F(TransformContextTest, ShiftLeftDragRotates) {
  const QPoint tl = centre() + QPoint(-60, 45), br = centre() + QPoint(40, -35);
  select(tl, br);
  enter();
  const QPoint p = centre();
  send(Press, p.x(), p.y(), MEvent::kLeftMouse, MEvent::shiftKey);
  send(Drag, p.x() + 45, p.y() + 7, MEvent::kLeftMouse, MEvent::shiftKey);
  EXPECT_FLOAT_EQ(tool()->rotation(), 45.0f);
  send(Drag, p.x() + 90, p.y() - 3, MEvent::kLeftMouse, MEvent::shiftKey);
  EXPECT_FLOAT_EQ(tool()->rotation(), 90.0f);
  send(Release, p.x() + 90, p.y() - 3, MEvent::kLeftMouse, MEvent::shiftKey);
  // The outline on the node is the selection turned a quarter about its centre (view y
  // up, so clockwise on screen), shifted by one pixel as the outline is stored.
  MPoint q[4];
  node->transformQuad(q[0], q[1], q[2], q[3]);
  const QPoint c((tl.x() + br.x()) / 2, (tl.y() + br.y()) / 2);
  const QPoint corners[4] = {tl, QPoint(tl.x(), br.y()), br, QPoint(br.x(), tl.y())};
  for (int i = 0; i < 4; ++i) {
    const QPoint d = corners[i] - c;
    const QPoint turned = c + QPoint(d.y(), -d.x()) + QPoint(1, 1);
    EXPECT_EQ(QPoint(int(q[i].x), int(q[i].y)), turned) << "corner " << i;
  }
  StrokeParams params;
  params.selection = imageRect(tl, br);
  params.rotation = 90.0f;
  enter();
  expectCommittedAsOracle(params, "rotated_90");
}

// Transform moves the selection; Transform Copy leaves the selected pixels in place and
// moves a copy. Flips follow through the stroke's negative scales.
TEST_F(TransformContextTest, LeftDragMovesAndFlipsFollow) {
  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "Transform Copy" : "Transform");
    const QPoint tl = centre() + QPoint(-60, 45), br = centre() + QPoint(40, -35);
    select(tl, br);
    if (copy)
      tool()->inputHandler().TransformCopy();
    else
      tool()->inputHandler().Transform();
    ASSERT_EQ(tool()->mode(), TransformContext::Transforming);
    const QPoint a = centre(), b = centre() + QPoint(-33, 21);
    send(Press, a.x(), a.y());
    send(Drag, b.x(), b.y());
    send(Release, b.x(), b.y());
    EXPECT_EQ(tool()->viewOffset(), b - a);
    tool()->inputHandler().FlipHorizontal();
    tool()->inputHandler().FlipVertical();
    tool()->inputHandler().FlipVertical();  // twice is no flip
    ASSERT_NE(stroke(), nullptr);
    EXPECT_LT(stroke()->scaleX, 0.0);
    EXPECT_GT(stroke()->scaleY, 0.0);
    StrokeParams params;
    params.selection = imageRect(tl, br);
    const QPoint offset = toImage(b) - toImage(a);
    params.offsetX = offset.x();
    params.offsetY = offset.y();
    params.scaleX = -1.0;
    params.copy = copy;
    tool()->inputHandler().Apply();
    expectCommittedAsOracle(params, copy ? "copy_moved_flipped" : "moved_flipped");
    // The selected pixels stay only for a copy.
    const QRect lifted = params.selection;
    ok("redo");
    const QImage after = frameImage();
    ok("undo");
    // (The copy moved up and left, so the bottom-right corner is clear of it.)
    EXPECT_EQ(after.pixelColor(lifted.bottomRight()) == original.pixelColor(lifted.bottomRight()), copy);
    restart();
  }
}

// Cut removes the selection at once (one undoable step) and fills the clipboard.
TEST_F(TransformContextTest, CutClearsTheSelectionAndKeepsItForPasting) {
  const QPoint tl = centre() + QPoint(-60, 45), br = centre() + QPoint(20, -25);
  select(tl, br);
  EXPECT_FALSE(tool()->canPaste());
  tool()->inputHandler().Cut();
  const QRect cut = imageRect(tl, br);
  QImage expected = original.copy();
  for (int y = cut.top(); y <= cut.bottom(); ++y)
    for (int x = cut.left(); x <= cut.right(); ++x) expected.setPixelColor(x, y, Qt::transparent);
  EXPECT_TRUE(mqtest::ImagesMatch(frameImage(), expected, "cut"));
  EXPECT_EQ(lastUndoName().rfind("kwMarquillStroke", 0), 0u) << lastUndoName();
  ok("undo");
  EXPECT_TRUE(mqtest::ImagesMatch(frameImage(), original, "cut_undo"));
  EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 1);
  restart();
  EXPECT_TRUE(tool()->canPaste());
}

// Copy, then Paste at a right click: the copy's top-left lands at the click, committed at
// once as one undoable stroke command.
TEST_F(TransformContextTest, CopyThenPasteAtTheRightClick) {
  const QPoint tl = centre() + QPoint(-60, 45), br = centre() + QPoint(20, -25);
  mq::TransformContextInputHandler* handler = nullptr;
  select(tl, br);
  EXPECT_FALSE(tool()->canPaste());
  handler = &tool()->inputHandler();
  handler->Copy();
  // A copy changes nothing and records nothing.
  EXPECT_TRUE(mqtest::ImagesMatch(frameImage(), original, "copy_leaves_image"));
  EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 1);
  EXPECT_EQ(stroke(), nullptr);
  const QRect source = imageRect(tl, br);
  restart();
  ASSERT_TRUE(tool()->canPaste()) << "clip " << tool()->clipRect().width() << "x" << tool()->clipRect().height()
                                  << " clipboard " << node->hasSelectionClip();

  const QPoint click(width / 2 + 45, height / 2 - 60);  // widget position, y down
  rightClick(click.x(), click.y());
  handler = &tool()->inputHandler();
  EXPECT_EQ(handler->menuPos(), click);
  handler->Paste();
  EXPECT_EQ(stroke(), nullptr) << "Paste leaves nothing pending";

  QImage expected = original.copy();
  {
    QPainter painter(&expected);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(toImage(QPoint(click.x(), height - click.y())), original.copy(source));
  }
  const QImage pasted = frameImage();
  EXPECT_TRUE(mqtest::ImagesMatch(pasted, expected, "paste_at_click"));
  EXPECT_EQ(lastUndoName().rfind("kwMarquillStroke", 0), 0u) << lastUndoName();
  ok("undo");
  EXPECT_TRUE(mqtest::ImagesMatch(frameImage(), original, "paste_undo"));
  EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 1) << "more than one undoable step";
}

// Paste and Transform leaves the pasted copy movable: nothing is committed until Enter.
TEST_F(TransformContextTest, PasteAndTransformStaysMovableUntilEnter) {
  const QPoint tl = centre() + QPoint(-60, 45), br = centre() + QPoint(20, -25);
  select(tl, br);
  tool()->inputHandler().Copy();
  restart();
  const QPoint click(width / 2 - 90, height / 2 + 10);
  rightClick(click.x(), click.y());
  tool()->inputHandler().PasteAndTransform();
  TransformContext* t = tool();
  EXPECT_EQ(t->mode(), TransformContext::Transforming);
  ASSERT_NE(stroke(), nullptr);
  EXPECT_TRUE(stroke()->pasteSelection);
  EXPECT_TRUE(node->isTransformQuadCamera(kCam));
  const QPoint a = centre(), b = centre() + QPoint(17, 12);
  send(Press, a.x(), a.y());
  send(Drag, b.x(), b.y());
  send(Release, b.x(), b.y());
  EXPECT_TRUE(mqtest::ImagesMatch(frameImage(), original, "paste_pending"));
  EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 1);
  // Moved once, the copy is drawn as a transformed selection: the oracle pastes the same
  // clipboard with the same parameters.
  ASSERT_NE(stroke(), nullptr);
  EXPECT_FALSE(stroke()->pasteSelection);
  const QRect pasteRect = stroke()->selectionRect;
  const int pasteW = t->clipRect().width(), pasteH = t->clipRect().height();
  EXPECT_EQ(pasteRect, imageRect(QPoint(click.x(), height - click.y()),
                                 QPoint(click.x() + pasteW, height - click.y() - pasteH)));
  const QPoint offset = toImage(b) - toImage(a);
  enter();
  const QImage committed = frameImage();
  EXPECT_FALSE(committed == original);
  ok("undo");
  EXPECT_TRUE(mqtest::ImagesMatch(frameImage(), original, "paste_transform_undo"));
  std::shared_ptr<mq::LayerManager> model = node->layerManager();
  mq::Stroke* s = model->BeginStroke(kCam, true);
  ASSERT_NE(s, nullptr);
  s->kind = mq::kSelectionTransformKind;
  s->selectionRect = pasteRect;
  s->offsetX = offset.x();
  s->offsetY = offset.y();
  s->hasSelection = s->pasteSelection = s->dirty = true;
  model->Compose(kCam);  // lifts: the clipboard becomes the selection
  s->hasSelection = s->pasteSelection = false;
  QByteArray before;
  ASSERT_TRUE(model->CommitStroke(kCam, before));
  EXPECT_TRUE(mqtest::ImagesMatch(committed, frameImage(), "paste_and_transform"));
}

// A time change outside playback ends a pending transform; so does Enter when the view
// has been turned to another camera meanwhile. Either way the image stays as it was.
TEST_F(TransformContextTest, FrameOrCameraChangeWhileTransformingReverts) {
  for (bool timeChange : {true, false}) {
    SCOPED_TRACE(timeChange ? "time change" : "camera change");
    select(centre() + QPoint(-50, 40), centre() + QPoint(50, -40));
    enter();
    send(Press, centre().x(), centre().y());
    send(Drag, centre().x() + 30, centre().y());
    send(Release, centre().x() + 30, centre().y());
    ASSERT_NE(stroke(), nullptr);
    if (timeChange) {
      ok("currentTime 2");
      EXPECT_EQ(stroke(), nullptr);
      EXPECT_FALSE(node->isTransformQuadCamera(kCam));
      ok("currentTime 1");
    } else {
      ok("lookThru top");
      enter();
      EXPECT_EQ(stroke(), nullptr);
      ok("lookThru persp");
    }
    EXPECT_TRUE(mqtest::ImagesMatch(frameImage(), original, timeChange ? "time_change" : "camera_change"));
    EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 1);
    restart();
  }
}

// The host reports the time set again to the frame shown as a time change: the pending
// transform stays and Return applies it. Away to another frame and back, before the tool
// has started again, Return finds nothing left to apply and says nothing.
TEST_F(TransformContextTest, TheTimeSetToTheFrameShownKeepsThePendingTransform) {
  const QPoint tl = centre() + QPoint(-50, 40), br = centre() + QPoint(50, -40);
  auto moveSelection = [&] {
    select(tl, br);
    enter();
    send(Press, centre().x(), centre().y());
    send(Drag, centre().x() + 30, centre().y() - 10);
    send(Release, centre().x() + 30, centre().y() - 10);
    ASSERT_NE(stroke(), nullptr);
  };
  moveSelection();
  ok("currentTime 1");
  ASSERT_NE(stroke(), nullptr);
  ok("viewInput -key Return");
  StrokeParams params;
  params.selection = imageRect(tl, br);
  const QPoint offset = toImage(centre() + QPoint(30, -10)) - toImage(centre());
  params.offsetX = offset.x();
  params.offsetY = offset.y();
  expectCommittedAsOracle(params, "time_set_to_frame_shown");

  moveSelection();
  sink.clear();
  ok("currentTime 2; currentTime 1; viewInput -key Return");
  EXPECT_EQ(stroke(), nullptr);
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 1);
  EXPECT_TRUE(mqtest::ImagesMatch(frameImage(), original, "return_after_frame_change"));
}

// Backspace and Escape both give the image back unchanged with nothing recorded;
// Backspace keeps the transform tool, Escape goes back to the draw tool.
TEST_F(TransformContextTest, BackspaceAndEscapeLeaveTheImageUnchanged) {
  for (bool escapeKey : {false, true}) {
    SCOPED_TRACE(escapeKey ? "Escape" : "Backspace");
    select(centre() + QPoint(-50, 40), centre() + QPoint(50, -40));
    enter();
    send(Press, centre().x(), centre().y(), MEvent::kLeftMouse, MEvent::shiftKey);
    send(Drag, centre().x() + 30, centre().y(), MEvent::kLeftMouse, MEvent::shiftKey);
    send(Release, centre().x() + 30, centre().y(), MEvent::kLeftMouse, MEvent::shiftKey);
    ASSERT_NE(stroke(), nullptr);
    if (escapeKey)
      escape();
    else
      backspace();
    EXPECT_EQ(stroke(), nullptr);
    EXPECT_FALSE(node->isTransformQuadCamera(kCam));
    EXPECT_TRUE(mqtest::ImagesMatch(frameImage(), original, escapeKey ? "escape" : "backspace"));
    EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 1);
    if (!escapeKey) {
      restart();
      ASSERT_NE(tool(), nullptr) << "Backspace keeps the transform tool";
      EXPECT_EQ(tool()->mode(), TransformContext::Selecting);
    }
  }
  if (!utilCommand) GTEST_SKIP() << "kwMarquillUtil is not registered yet: Escape's switch to the draw tool goes "
                                    "through its -draw flag";
  EXPECT_EQ(ok("contextInfo -c `currentCtx`").asString(), "kwMqDrawCtx");
}

// A paste onto a camera without layers goes through the drawing gate, which makes the
// layer and the frame; undoing the paste takes both away again.
TEST_F(TransformContextTest, PasteOntoACameraWithoutLayersUndoesTheGatesLayer) {
  select(centre() + QPoint(-50, 40), centre() + QPoint(50, -40));
  tool()->inputHandler().Copy();
  restart();
  ok("lookThru top");
  M3dView::active3dView().refresh(false, false);
  ASSERT_EQ(node->layerCount(QStringLiteral("top")), 0);
  rightClick(width / 2, height / 2);
  tool()->inputHandler().Paste();
  EXPECT_EQ(node->layerCount(QStringLiteral("top")), 1);
  EXPECT_TRUE(node->activeLayerHasFrame(QStringLiteral("top")));
  EXPECT_NE(lastUndoName().find(" -la 0"), std::string::npos) << lastUndoName();
  ok("undo");
  EXPECT_EQ(node->layerCount(QStringLiteral("top")), 0);
}

// A camera without layers cannot be transformed: the operation is invalid, and Enter
// reverts instead of sending a stroke command that has nothing to commit.
TEST_F(TransformContextTest, ACameraWithoutLayersMakesTheOperationInvalid) {
  ok("lookThru side");
  sink.clear();
  enter();
  EXPECT_TRUE(tool()->isInvalid());
  EXPECT_EQ(stroke(), nullptr);
  enter();
  EXPECT_EQ(node->layerCount(QStringLiteral("side")), 0);
  EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 1);
  for (const std::string& e : errors()) EXPECT_EQ(e.find("kwMarquillStroke"), std::string::npos) << e;
}

// Without a master node the tool does nothing and fails presses.
TEST_F(TransformContextTest, WithoutAMasterNodePressesFailAndEnterChangesNothing) {
  ok("delete " + std::string(MFnDependencyNode(node->thisMObject()).name().asChar()));
  node = nullptr;
  EXPECT_FALSE(legacyPress(100, 100));
  EXPECT_TRUE(send(Press, 100, 100)) << "a Viewport 2.0 press always succeeds";
  enter();
  enter();
  EXPECT_EQ(ok("undoInfo -q -undoQueueEmpty").asInt(), 0);  // the delete
  EXPECT_NE(ok("undoInfo -q -undoName").asString().find("delete"), std::string::npos);
}

// The same tool through the views' own event path (scripted mouse and keys): a selection
// dragged, Return, a move, Return commits what the model renders for those parameters; a
// right click reaches the handler as a widget position.
TEST_F(TransformContextTest, ThroughTheViewsPointerAndKeys) {
  auto line = [](const char* what, QPoint p) {
    return std::string("viewInput -") + what + " " + std::to_string(p.x()) + " " + std::to_string(p.y());
  };
  const QPoint tl = centre() + QPoint(-40, 30), br = centre() + QPoint(35, -45);
  ok(line("press", br));
  ok(line("drag", tl) + " -steps 3");
  ok("viewInput -release");
  ok("viewInput -key Return");
  ASSERT_NE(tool(), nullptr);
  EXPECT_EQ(tool()->mode(), TransformContext::Transforming);
  const QPoint a = centre(), b = centre() + QPoint(25, 18);
  ok(line("press", a));
  ok(line("drag", b) + " -steps 2");
  ok("viewInput -release");
  StrokeParams params;
  params.selection = imageRect(tl, br);
  const QPoint offset = toImage(b) - toImage(a);
  params.offsetX = offset.x();
  params.offsetY = offset.y();
  ok("viewInput -key Return");
  expectCommittedAsOracle(params, "through_the_views");

  // The right press only has to reach the tool; the menu it opens has tests of its own.
  struct Unlink {
    ~Unlink() { mq::uiLinks().showTransformContextMenu = nullptr; }
  } unlink;
  mq::uiLinks().showTransformContextMenu = [](mq::TransformContextInputHandler&) {};
  const QPoint click = centre() + QPoint(12, -34);
  ok(line("press", click) + " -button right");
  ok("viewInput -release");
  ASSERT_NE(tool(), nullptr);
  EXPECT_EQ(tool()->inputHandler().menuPos(), QPoint(click.x(), height - 1 - click.y()));
  // Backslash held keeps the menu back: the click is not taken as the menu's position.
  QKeyEvent backslash(QEvent::KeyPress, Qt::Key_Backslash, Qt::NoModifier, QStringLiteral("\\"));
  QCoreApplication::sendEvent(session->ui()->mainWindow(), &backslash);
  EXPECT_TRUE(tool()->inputHandler().menuSuppressed());
  ok(line("press", centre()) + " -button right");
  ok("viewInput -release");
  EXPECT_EQ(tool()->inputHandler().menuPos(), QPoint(click.x(), height - 1 - click.y()));
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Backslash, Qt::NoModifier, QStringLiteral("\\"));
  QCoreApplication::sendEvent(session->ui()->mainWindow(), &up);
  EXPECT_FALSE(tool()->inputHandler().menuSuppressed());
}

// The right-click menu is reached through its ui link with the handler whose slots its
// items call; the preference and a held backslash keep it back.
TEST_F(TransformContextTest, RightClickOpensTheMenuThroughItsLink) {
  int shown = 0;
  mq::TransformContextInputHandler* seen = nullptr;
  struct Unlink {
    ~Unlink() { mq::uiLinks().showTransformContextMenu = nullptr; }
  } unlink;
  mq::uiLinks().showTransformContextMenu = [&](mq::TransformContextInputHandler& h) {
    ++shown;
    seen = &h;
  };
  rightClick(30, 40);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(seen, &tool()->inputHandler());
  EXPECT_EQ(tool()->inputHandler().menuPos(), QPoint(30, 40));
  mq::prefs().transformToolContextMenu = false;
  rightClick(50, 60);
  EXPECT_EQ(shown, 1);
  mq::prefs().transformToolContextMenu = true;
  QKeyEvent backslash(QEvent::KeyPress, Qt::Key_Backslash, Qt::NoModifier, QStringLiteral("\\"));
  QCoreApplication::sendEvent(session->ui()->mainWindow(), &backslash);
  rightClick(50, 60);
  EXPECT_EQ(shown, 1);
  // Once the tool is switched off its handler watches nothing.
  ok("setToolTo selectSuperContext");
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Backslash, Qt::NoModifier, QStringLiteral("\\"));
  QCoreApplication::sendEvent(session->ui()->mainWindow(), &up);
  rightClick(70, 80);
  EXPECT_EQ(shown, 1);
}

// ---- Registration -------------------------------------------------------------------------

class TransformContextLoad : public mqtest::HostTest {
 protected:
  bool load(const std::string& path) { return run("loadPlugin \"" + path + "\"").status; }
  bool isContextCommand(const char* name) { return session->tools().isContextCommand(name); }
};

// A name taken by another plug-in stops the load at the transform context command, and the
// draw context command registered just before it is taken back; once the clash is gone
// the plug-in loads, makes transform contexts and takes both commands away at unload.
TEST_F(TransformContextLoad, ClashStopsTheLoadAndUnloadRemovesBothContextCommands) {
  ok("optionVar -sv mqProbeCommand kwMqTransformCtx");
  ASSERT_TRUE(load(std::string(MQ_TEST_PLUGIN_DIR) + "/name_probe.so")) << sink.transcript();
  sink.clear();
  EXPECT_FALSE(load(std::string(MQ_PLUGIN_DIR) + "/marquill2.so"));
  const std::vector<std::string> shown = errors();
  EXPECT_NE(std::find(shown.begin(), shown.end(),
                      "Failed to register 'kwMqTransformCtx' contextCommand: Unexpected Internal Failure"),
            shown.end())
      << sink.transcript();
  EXPECT_EQ(session->plugins().find("marquill2"), nullptr);
  EXPECT_FALSE(isContextCommand("kwMqDrawCtx"));
  EXPECT_FALSE(isContextCommand("kwMqTransformCtx"));

  ASSERT_TRUE(run("unloadPlugin name_probe").status) << sink.transcript();
  sink.clear();
  ASSERT_TRUE(load(std::string(MQ_PLUGIN_DIR) + "/marquill2.so")) << sink.transcript();
  EXPECT_TRUE(isContextCommand("kwMqDrawCtx"));
  EXPECT_TRUE(isContextCommand("kwMqTransformCtx"));
  const std::string name = ok("kwMqTransformCtx").asString();
  EXPECT_EQ(name, "kwMqTransformCtx1");
  ok("setToolTo " + name);
  ASSERT_TRUE(run("unloadPlugin marquill2").status) << sink.transcript();
  EXPECT_FALSE(isContextCommand("kwMqDrawCtx"));
  EXPECT_FALSE(isContextCommand("kwMqTransformCtx"));
  EXPECT_EQ(ok("currentCtx").asString(), "selectSuperContext");
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_TRUE(warnings().empty()) << sink.transcript();
}

}  // namespace
