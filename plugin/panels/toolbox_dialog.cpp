#include "panels/toolbox_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "core/command_names.h"
#include "core/host_interface.h"
#include "core/ui_links.h"
#include "model/stroke.h"
#include "panels/command_bridge.h"
#include "panels/flat_button.h"
#include "panels/panel_manager.h"
#include "panels/tool_options_dialog.h"
#include "prefs/preferences.h"
#include "viewport/base_node.h"

namespace mq {

namespace {

const char* const kColorControl = "kwMqToolboxColorPickerBtn";

struct ToolboxButton {
  const char* image;
  const char* toolTip;
  const char* objectName;
  int size;
  int inset;
  void (ToolboxDialog::*slot)();
};

// Tools in ToolType order, two to a row.
const ToolboxButton kTools[] = {
    {":/icons/pencil.png", "Pencil", "pencilBtn", 38, 12, &ToolboxDialog::SetPencilTool},
    {":/icons/brush.png", "Brush", "brushBtn", 38, 12, &ToolboxDialog::SetBrushTool},
    {":/icons/eraser.png", "Eraser", "eraserBtn", 38, 10, &ToolboxDialog::SetEraserTool},
    {":/icons/text.png", "Text", "textBtn", 38, 16, &ToolboxDialog::SetTextTool},
    {":/icons/line.png", "Line", "lineBtn", 38, 16, &ToolboxDialog::SetLineTool},
    {":/icons/arrow.png", "Arrow", "arrowBtn", 38, 18, &ToolboxDialog::SetArrowTool},
    {":/icons/ellipse.png", "Ellipse", "ellipseBtn", 38, 16, &ToolboxDialog::SetEllipseTool},
    {":/icons/rectangle.png", "Rectangle", "rectangleBtn", 38, 16, &ToolboxDialog::SetRectangleTool},
};
const ToolboxButton kGhosts[] = {
    {":/icons/ghost_prev.png", "Ghost Previous", "ghostPreviousBtn", 38, 8, &ToolboxDialog::ToggleGhostPrevious},
    {":/icons/ghost_next.png", "Ghost Next", "ghostNextBtn", 38, 8, &ToolboxDialog::ToggleGhostNext},
};
const ToolboxButton kFrames[] = {
    {":/icons/insert.png", "Insert Frame(s)", "insertFrameBtn", 24, 6, &ToolboxDialog::InsertKey},
    {":/icons/duplicate.png", "Duplicate Key", "duplicateFrameBtn", 24, 6, &ToolboxDialog::DuplicateKey},
    {":/icons/delete.png", "Delete Frame(s)", "deleteFrameBtn", 24, 6, &ToolboxDialog::DeleteKey},
    {":/icons/cut.png", "Cut Frame(s)", "cutFrameBtn", 24, 6, &ToolboxDialog::CutKey},
    {":/icons/copy.png", "Copy Frame(s)", "copyFrameBtn", 24, 6, &ToolboxDialog::CopyKey},
    {":/icons/paste.png", "Paste Frame(s)", "pasteFrameBtn", 24, 6, &ToolboxDialog::PasteKey},
};

QHBoxLayout* row(QVBoxLayout* column) {
  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  column->addLayout(layout);
  return layout;
}

QLabel* separator() {
  auto* label = new QLabel(QStringLiteral("------"));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

void refreshIfShown(void (ToolboxDialog::*refresh)()) {
  if (auto* toolbox = static_cast<ToolboxDialog*>(existingPanel(PanelId::Toolbox))) (toolbox->*refresh)();
}

const PanelRegistration kRegistration(
    PanelId::Toolbox, [](QWidget* parent) -> QDialog* { return new ToolboxDialog(parent); }, false,
    [](UiLinks& links) {
      links.refreshToolbox = [] { refreshIfShown(&ToolboxDialog::refresh); };
      links.refreshToolboxOptions = [] { refreshIfShown(&ToolboxDialog::refreshOptions); };
    });

}  // namespace

ToolboxDialog* toolboxDialog() { return static_cast<ToolboxDialog*>(panel(PanelId::Toolbox)); }

ToolboxDialog::ToolboxDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("kwMqToolboxDlg"));
  baseColor_ = palette().color(QPalette::Window);
  highlightColor_ = palette().color(QPalette::Highlight);
  removeContextHelp(*this);
  setWindowTitle(QStringLiteral(" "));
  popup_ = new ToolOptionsDialog(true, Pencil, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);
  column->setSizeConstraint(QLayout::SetFixedSize);

  auto make = [this](const ToolboxButton& b, QHBoxLayout* into) {
    auto* button = new FlatButton;
    button->setObjectName(QLatin1String(b.objectName));
    button->setFixedSize(b.size, b.size);
    button->setImage(QImage(QLatin1String(b.image)), b.inset);
    button->setToolTip(QLatin1String(b.toolTip));
    connect(button, &FlatButton::clicked, this, b.slot);
    into->addWidget(button);
    return button;
  };
  QHBoxLayout* current = nullptr;
  for (int i = 0; i < 8; ++i) {
    if (i % 2 == 0) current = row(column);
    tools_[i] = make(kTools[i], current);
  }

  // The draw colour is a host colour control, so picking a colour there is the host's
  // own colour editor; its change command hands the colour back to the utility command.
  QHBoxLayout* colorRow = row(column);
  colorControl_ = compactColorSliderGrp(QLatin1String(kColorControl), 76, 28);
  if (colorControl_) {
    colorRow->addWidget(colorControl_);
    runColorSliderChangeCommand(QLatin1String(kColorControl),
                                QString::fromLatin1(kUtilCommand) + QStringLiteral(" -rtb"));
  }
  column->addWidget(separator());
  QHBoxLayout* ghosts = row(column);
  ghostPrev_ = make(kGhosts[0], ghosts);
  ghostNext_ = make(kGhosts[1], ghosts);
  column->addWidget(separator());
  for (int i = 0; i < 6; ++i) {
    if (i % 3 == 0) current = row(column);
    make(kFrames[i], current);
  }

  refresh();
  restorePanelGeometry(*this, PanelId::Toolbox);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &ToolboxDialog::ShowContextMenu);
}

void ToolboxDialog::refresh() {
  const Preferences& p = prefs();
  for (int i = 0; i < 8; ++i) tools_[i]->setColors(p.activeTool == i ? highlightColor_ : baseColor_, QColor());
  if (colorControl_) runColorSliderRgb(QLatin1String(kColorControl), p.activeColor);
  ghostPrev_->setColors(p.ghostPrev ? highlightColor_ : baseColor_, QColor());
  ghostNext_->setColors(p.ghostNext ? highlightColor_ : baseColor_, QColor());
}

void ToolboxDialog::refreshOptions() {
  if (popup_->isVisible()) popup_->refresh();
}

void ToolboxDialog::SetPencilTool() { selectPencilTool(); }
void ToolboxDialog::SetBrushTool() { selectBrushTool(); }
void ToolboxDialog::SetEraserTool() { selectEraserTool(); }
void ToolboxDialog::SetTextTool() { selectTextTool(); }
void ToolboxDialog::SetLineTool() { selectLineTool(); }
void ToolboxDialog::SetArrowTool() { selectArrowTool(); }
void ToolboxDialog::SetEllipseTool() { selectEllipseTool(); }
void ToolboxDialog::SetRectangleTool() { selectRectangleTool(); }
void ToolboxDialog::ToggleGhostPrevious() { runToggleGhostPrevious(); }
void ToolboxDialog::ToggleGhostNext() { runToggleGhostNext(); }

void ToolboxDialog::InsertKey() {
  if (!findMasterNode())
    runNodeCreateWithLayerOnIdle();
  else
    runFrameInsert();
}

void ToolboxDialog::DuplicateKey() { runFrameDuplicate(); }
void ToolboxDialog::DeleteKey() { runFrameDelete(); }
void ToolboxDialog::CutKey() { runFrameCut(); }
void ToolboxDialog::CopyKey() { runFrameCopy(); }
void ToolboxDialog::PasteKey() { runFramePaste(); }

void ToolboxDialog::SetGhostPreviousCount() {
  if (auto* action = qobject_cast<QAction*>(sender())) runGhostPreviousCount(action->data().toInt());
}

void ToolboxDialog::SetGhostNextCount() {
  if (auto* action = qobject_cast<QAction*>(sender())) runGhostNextCount(action->data().toInt());
}

void ToolboxDialog::ShowGhostingSettings() { runOpenGhostingSettings(); }

// The button is the one the request's position falls on: the same as the one under the
// mouse for a right click, and also right for a request that no pointer move preceded
// (a scripted click, a remote session).
static bool isAt(const QWidget& button, const QWidget& toolbox, const QPoint& pos) {
  return button.isVisible() && button.rect().contains(button.mapFrom(&toolbox, pos));
}

void ToolboxDialog::ShowContextMenu(const QPoint& pos) {
  const Preferences& p = prefs();
  for (int i = 0; i < 8; ++i) {
    if (!isAt(*tools_[i], *this, pos)) continue;
    if (!p.toolboxDrawToolContextMenu) return;
    popup_->setTool(i);
    // Just right of the button column, level with the button.
    popup_->move(tools_[i]->mapToGlobal(QPoint(0, 0)) + QPoint(2 + tools_[Pencil]->width(), 2));
    popup_->show();
    setFocus(Qt::PopupFocusReason);
    return;
  }
  if (!p.toolboxGhostingContextMenu) return;
  const bool previous = isAt(*ghostPrev_, *this, pos);
  if (!previous && !isAt(*ghostNext_, *this, pos)) return;

  QMenu menu(this);
  menu.setObjectName(QStringLiteral("ghostCountMenu"));
  const int count = previous ? p.ghostPrevCount : p.ghostNextCount;
  for (int n = 1; n <= 5; ++n) {
    QAction* action = menu.addAction(QStringLiteral("%1").arg(n));
    action->setCheckable(true);
    action->setChecked(n == count);
    action->setData(n);
    connect(action, &QAction::triggered, this,
            previous ? &ToolboxDialog::SetGhostPreviousCount : &ToolboxDialog::SetGhostNextCount);
  }
  menu.addSeparator();
  connect(menu.addAction(QStringLiteral("Settings...")), &QAction::triggered, this,
          &ToolboxDialog::ShowGhostingSettings);
  menu.exec(mapToGlobal(pos));
}

void ToolboxDialog::closeEvent(QCloseEvent* event) {
  keepPanelGeometry(*this, PanelId::Toolbox);
  QDialog::closeEvent(event);
}

void ToolboxDialog::showEvent(QShowEvent* event) {
  restorePanelGeometry(*this, PanelId::Toolbox);
  QDialog::showEvent(event);
}

}  // namespace mq
