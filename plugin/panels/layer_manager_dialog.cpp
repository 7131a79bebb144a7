#include "panels/layer_manager_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

#include <maya/MQtUtil.h>

#include "core/command_names.h"
#include "core/host_interface.h"
#include "core/scene_queries.h"
#include "core/ui_links.h"
#include "model/layer_manager.h"
#include "panels/command_bridge.h"
#include "panels/flat_button.h"
#include "panels/panel_manager.h"

namespace mq {

namespace {

// The host main window's palette: the panels take their colours from it.
QPalette hostPalette() {
  QWidget* main = MQtUtil::mainWindow();
  return main ? main->palette() : QPalette();
}

void setRole(QPalette& palette, QPalette::ColorRole role, const QBrush& brush) {
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setBrush(group, role, brush);
}

// The scene's cameras but one, as the actions of a "Move ... to" submenu.
void addCameraActions(QMenu& submenu, const QString& except, QObject* receiver, const char* slot) {
  QStringList cameras;
  allCameraNames(cameras);
  for (const QString& camera : cameras) {
    if (camera == except) continue;
    QAction* action = submenu.addAction(camera);
    QObject::connect(action, SIGNAL(triggered()), receiver, slot);
  }
}

// Rows and lists are rebuilt by the command a click of theirs sends, while that click's
// slot is still running: they leave at once but are deleted when control is back in the
// event loop.
void retire(QWidget* widget) {
  widget->hide();
  if (QWidget* parent = widget->parentWidget())
    if (QLayout* layout = parent->layout()) layout->removeWidget(widget);
  widget->deleteLater();
}

}  // namespace

// ---- LayerItem ------------------------------------------------------------------------

LayerItem::LayerItem(const QString& camera, int index, const QString& name, bool visible, int state,
                     QWidget* parent)
    : QWidget(parent) {
  setAutoFillBackground(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &LayerItem::ShowContextMenu);
  visibility_ = new QPushButton(this);
  visibility_->setFixedSize(20, 14);
  state_ = new QPushButton(this);
  state_->setFixedSize(20, 14);
  name_ = new QLabel(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(5);
  row->addWidget(visibility_);
  row->addWidget(state_);
  row->addWidget(name_);
  connect(visibility_, &QPushButton::clicked, this, &LayerItem::OnVisibilityBtnClicked);
  connect(state_, &QPushButton::clicked, this, &LayerItem::OnStateBtnClicked);
  setSelected(false);
  setLayer(camera, index, name, visible, state);
}

void LayerItem::setLayer(const QString& camera, int index, const QString& name, bool visible, int state) {
  camera_ = camera;
  index_ = index;
  // Only what changed: setting a text, even the same one, lays the row out again.
  auto show = [](auto* widget, const QString& text) {
    if (widget->text() != text) widget->setText(text);
  };
  show(visibility_, visible ? QStringLiteral("V") : QString());
  switch (state) {
    case 1: show(state_, QStringLiteral("S")); break;
    case 2: show(state_, QStringLiteral("L")); break;
    default: show(state_, QString()); break;  // Anim, and an unknown state, show nothing
  }
  show(name_, name);
}

QString LayerItem::name() const { return name_->text(); }

void LayerItem::setSelected(bool selected) {
  selected_ = selected;
  const QPalette host = hostPalette();
  QPalette p = palette();
  if (selected) {
    setRole(p, QPalette::Button, host.brush(QPalette::Highlight));
    setRole(p, QPalette::Window, host.brush(QPalette::Highlight));
    setRole(p, QPalette::WindowText, host.brush(QPalette::HighlightedText));
    setRole(p, QPalette::ButtonText, host.brush(QPalette::HighlightedText));
  } else {
    setRole(p, QPalette::Button, host.brush(QPalette::Mid));
    setRole(p, QPalette::Window, host.brush(QPalette::Mid));
  }
  setPalette(p);
}

void LayerItem::OnVisibilityBtnClicked() {
  runLayerSetVisible(camera_, index_, visibility_->text() != QLatin1String("V"));
}

void LayerItem::OnStateBtnClicked() {
  // Anim -> Static -> Locked -> Anim, read from what the button shows.
  const QString text = state_->text();
  const int next = text.isEmpty() ? 1 : text == QLatin1String("S") ? 2 : 0;
  runLayerSetState(camera_, index_, next);
}

void LayerItem::ShowContextMenu(const QPoint& pos) {
  QMenu menu;
  QAction* properties = menu.addAction(QStringLiteral("%1...").arg(name_->text()));
  connect(properties, &QAction::triggered, this, &LayerItem::ShowLayerPropertiesDialog);
  menu.addSeparator();
  QMenu* move = menu.addMenu(QStringLiteral("Move layer to         "));
  addCameraActions(*move, camera_, this, SLOT(SwitchCamera()));
  menu.exec(mapToGlobal(pos));
}

void LayerItem::SwitchCamera() {
  auto* action = qobject_cast<QAction*>(sender());
  if (!action) return;
  runLayerMoveToCamera(camera_, index_, action->text(), -1);
}

void LayerItem::ShowLayerPropertiesDialog() {
  QWidget* parent = parentWidget();
  for (int i = 0; i < 2 && parent; ++i) parent = parent->parentWidget();
  showLayerPropertiesDialog(camera_, index_, parent ? parent : MQtUtil::mainWindow());
}

void LayerItem::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QString camera = camera_;
  const int index = index_;
  runLayerSetActive(camera, index);
  // The draw tool once the host is idle, so the layer just chosen can be drawn on.
  runCommand(QStringLiteral("evalDeferred(\"%1 -draw\")").arg(QLatin1String(kUtilCommand)));
}

void LayerItem::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  ShowLayerPropertiesDialog();
}

// ---- CameraLayerList -------------------------------------------------------------------

CameraLayerList::CameraLayerList(QWidget* parent) : QWidget(parent) {
  header_ = new QLabel(this);
  header_->setFixedHeight(20);
  header_->setAutoFillBackground(true);
  QPalette p = header_->palette();
  setRole(p, QPalette::Window, p.brush(QPalette::Midlight));
  header_->setPalette(p);
  header_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header_, &QWidget::customContextMenuRequested, this, &CameraLayerList::ShowContextMenu);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(header_);
  rows_ = new QVBoxLayout();
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  outer->addLayout(rows_);
  setCamera(camera_);
}

void CameraLayerList::setCamera(const QString& camera) {
  if (camera == camera_ && !header_->text().isEmpty()) return;
  camera_ = camera;
  header_->setText(QStringLiteral("<b>%1</b>").arg(camera.toHtmlEscaped()));
}

int CameraLayerList::rowCount() const { return rows_->count(); }

LayerItem* CameraLayerList::rowAt(int position) const {
  if (position < 0 || position >= rows_->count()) return nullptr;
  return qobject_cast<LayerItem*>(rows_->itemAt(position)->widget());
}

void CameraLayerList::addRow(const QString& name, bool visible, int state) {
  // Each new row goes on top: the highest layer index is shown first.
  rows_->insertWidget(0, new LayerItem(camera_, rows_->count(), name, visible, state, this));
}

void CameraLayerList::fillRow(const QString& name, bool visible, int state) {
  const int index = filled_++;
  const int count = rows_->count();
  if (index >= count) return addRow(name, visible, state);
  if (LayerItem* row = rowAt(count - 1 - index)) row->setLayer(camera_, index, name, visible, state);
}

void CameraLayerList::endFill() {
  // The rows past the refill are the highest indices, on top.
  while (rows_->count() > filled_) {
    QWidget* top = rows_->itemAt(0)->widget();
    rows_->removeWidget(top);
    retire(top);
  }
}

void CameraLayerList::ShowContextMenu(const QPoint& pos) {
  QMenu menu;
  QMenu* move = menu.addMenu(QStringLiteral("Move all layers to         "));
  addCameraActions(*move, camera_, this, SLOT(SwitchCamera()));
  menu.exec(header_->mapToGlobal(pos));
}

void CameraLayerList::SwitchCamera() {
  auto* action = qobject_cast<QAction*>(sender());
  if (!action) return;
  runLayerMoveAll(camera_, action->text());
}

// ---- CameraList ------------------------------------------------------------------------

CameraList::CameraList(QWidget* parent) : QWidget(parent) {
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  content_ = new QWidget();
  content_->setGeometry(0, 0, 1000, 1000);
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  column_->setAlignment(Qt::AlignTop);
  scroll_->setWidget(content_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
  QPalette p = hostPalette();
  setRole(p, QPalette::Window, p.brush(QPalette::Mid));
  setRole(p, QPalette::Highlight, p.brush(QPalette::Midlight));
  setPalette(p);
}

void CameraList::clear() {
  for (CameraLayerList* list : lists_) retire(list);
  lists_.clear();
  used_ = 0;
}

void CameraList::beginFill() { used_ = 0; }

void CameraList::endFill() {
  for (int i = 0; i < lists_.size(); ++i) {
    if (i < used_)
      lists_[i]->endFill();
    else
      retire(lists_[i]);
  }
  while (lists_.size() > used_) lists_.removeLast();
}

CameraLayerList* CameraList::find(const QString& camera) const {
  for (CameraLayerList* list : lists_)
    if (list->camera() == camera) return list;
  return nullptr;
}

void CameraList::addLayer(const QString& camera, const QString& name, bool visible, int state) {
  CameraLayerList* list = used_ > 0 && lists_[used_ - 1]->camera() == camera ? lists_[used_ - 1] : nullptr;
  if (!list && used_ < lists_.size()) {
    list = lists_[used_++];
    list->setCamera(camera);
    list->beginFill();
  }
  if (!list) {
    list = new CameraLayerList(content_);
    list->setCamera(camera);
    column_->addWidget(list);
    lists_.append(list);
    ++used_;
  }
  list->fillRow(name, visible, state);
}

int CameraList::layerCount(const QString& camera) const {
  const CameraLayerList* list = find(camera);
  return list ? list->rowCount() : 0;
}

// ---- LayerManagerDialog ----------------------------------------------------------------

LayerManagerDialog::LayerManagerDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Layer Manager"));
  setObjectName(QStringLiteral("kwMqLayerManagerDlg"));
  setMinimumSize(200, 180);
  removeContextHelp(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(0);

  auto button = [this](const char* image, int inset, const char* tip, void (LayerManagerDialog::*slot)()) {
    auto* b = new FlatButton(this);
    b->setFixedSize(24, 24);
    b->setHoverEnabled(false);
    // A picture missing from the resources leaves only the flat background.
    b->setImage(QImage(QString::fromLatin1(image)), inset);
    b->setToolTip(QString::fromLatin1(tip));
    connect(b, &FlatButton::clicked, this, slot);
    return b;
  };
  auto* top = new QHBoxLayout();
  top->addStretch();
  top->addWidget(button(":/icons/refresh.png", 10, "Refresh", &LayerManagerDialog::RefreshUi));
  column->addLayout(top);

  cameras_ = new CameraList(this);
  column->addWidget(cameras_, 1);

  auto* bottom = new QHBoxLayout();
  bottom->addWidget(button(":/moveLayerUp.png", 0, "Move Up", &LayerManagerDialog::MoveLayerUp));
  bottom->addWidget(button(":/moveLayerDown.png", 0, "Move Down", &LayerManagerDialog::MoveLayerDown));
  bottom->addStretch();
  bottom->addWidget(button(":/newLayerEmpty.png", 0, "New Layer", &LayerManagerDialog::NewLayer));
  bottom->addWidget(button(":/icons/delete_layer.png", 0, "Delete Layer", &LayerManagerDialog::DeleteLayer));
  column->addLayout(bottom);

  restorePanelGeometry(*this, PanelId::LayerManager);
}

void LayerManagerDialog::clear() {
  cameras_->clear();
  activeCamera_.clear();
  activeIndex_ = -1;
}

void LayerManagerDialog::ClearLayers() {
  cameras_->beginFill();
  activeCamera_.clear();
  activeIndex_ = -1;
}

void LayerManagerDialog::SetCurrentLayer(const QString& camera, int activeLayerIndex) {
  cameras_->endFill();
  setActiveLayer(camera, activeLayerIndex);
}

void LayerManagerDialog::addLayer(const QString& camera, const QString& name, bool visible, int state) {
  cameras_->addLayer(camera, name, visible, state);
}

void LayerManagerDialog::setActiveLayer(const QString& camera, int index) {
  activeCamera_ = camera;
  activeIndex_ = index;
  LayerItem* row = nullptr;
  if (CameraLayerList* list = camera.isEmpty() || index < 0 ? nullptr : cameras_->find(camera))
    row = list->rowAt(list->rowCount() - 1 - index);
  if (selected_ && selected_ != row) selected_->setSelected(false);
  if (row && !row->isSelected()) row->setSelected(true);
  selected_ = row;
}

void LayerManagerDialog::NewLayer() { showNewLayerDialog(this); }

void LayerManagerDialog::DeleteLayer() {
  if (activeCamera_.isEmpty() || activeIndex_ < 0) return;
  runLayerDelete(activeCamera_, activeIndex_);
}

void LayerManagerDialog::MoveLayerUp() {
  if (activeCamera_.isEmpty() || activeIndex_ < 1) return;
  runLayerMove(activeCamera_, activeIndex_, activeIndex_ - 1);
}

void LayerManagerDialog::MoveLayerDown() {
  if (activeCamera_.isEmpty() || activeIndex_ < 0 || activeIndex_ + 1 >= cameras_->layerCount(activeCamera_)) return;
  runLayerMove(activeCamera_, activeIndex_, activeIndex_ + 1);
}

void LayerManagerDialog::RefreshUi() { runRefreshLayerManagerDeferred(); }

void LayerManagerDialog::closeEvent(QCloseEvent* event) {
  keepPanelGeometry(*this, PanelId::LayerManager);
  QDialog::closeEvent(event);
}

void LayerManagerDialog::showEvent(QShowEvent* event) { QDialog::showEvent(event); }

LayerManagerDialog* layerManagerDialog() { return qobject_cast<LayerManagerDialog*>(panel(PanelId::LayerManager)); }

namespace {

const PanelRegistration kLayerManager(
    PanelId::LayerManager, [](QWidget* parent) -> QDialog* { return new LayerManagerDialog(parent); },
    /*interactiveOnly=*/true, [](UiLinks& links) {
      // The layer model feeds the panel (making it, unshown, the first time).
      setLayerPanelProvider([]() -> LayerPanelLink* { return layerManagerDialog(); });
      links.clearLayerManager = [] {
        if (LayerManagerDialog* dialog = layerManagerDialog()) dialog->clear();
      };
      links.fillLayerManager = [](LayerManager& manager) { manager.RefreshUi(); };
    });

}  // namespace

}  // namespace mq
