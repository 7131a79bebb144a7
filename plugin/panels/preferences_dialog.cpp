#include "panels/preferences_dialog.h"

#include <QCheckBox>
#include <QColorDialog>

#include <maya/MQtUtil.h>

#include "core/ui_links.h"
#include "model/layer.h"
#include "panels/flat_button.h"
#include "panels/panel_manager.h"
#include "prefs/preferences.h"
#include "ui_preferences_dialog.h"
#include "viewport/base_node.h"

namespace mq {

namespace {

const DialogRegistration kPreferences(DialogId::Preferences, [](QWidget* parent) { launchPreferencesDialog(parent); });

const QColor kDefaultTimelineColor(143, 193, 207, 255);

// Each option box and the preference it shows, in the order they are written.
struct Option {
  QCheckBox* Ui::PreferencesDialog::*box;
  bool Preferences::*value;
};
const Option kOptions[] = {
    {&Ui::PreferencesDialog::disableGhostingDuringPlaybackCB, &Preferences::disableGhostingDuringPlayback},
    {&Ui::PreferencesDialog::drawToolContextMenuCB, &Preferences::drawToolContextMenu},
    {&Ui::PreferencesDialog::transformToolContextMenuCB, &Preferences::transformToolContextMenu},
    {&Ui::PreferencesDialog::timelineContextMenuCB, &Preferences::timelineContextMenu},
    {&Ui::PreferencesDialog::toolboxDrawToolContextMenuCB, &Preferences::toolboxDrawToolContextMenu},
    {&Ui::PreferencesDialog::toolboxGhostingContextMenuCB, &Preferences::toolboxGhostingContextMenu},
    {&Ui::PreferencesDialog::timeControlRangeMoveEnabledCB, &Preferences::timeControlRangeMoveEnabled},
    {&Ui::PreferencesDialog::ignore2dPanZoomCB, &Preferences::ignore2dPanZoom},
    {&Ui::PreferencesDialog::mainMenuInAnimationSetCB, &Preferences::showMainMenuInAnimationSet},
    {&Ui::PreferencesDialog::automaticallyAddFirstLayerOnDrawCB, &Preferences::automaticallyAddFirstLayer},
    {&Ui::PreferencesDialog::alwaysDisplayNewLayerDialogCB, &Preferences::alwaysDisplayNewLayerDialog},
    {&Ui::PreferencesDialog::insertDefaultStaticFrameCB, &Preferences::insertDefaultStaticFrame},
};

}  // namespace

PreferencesDialog::PreferencesDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PreferencesDialog>()) {
  ui_->setupUi(this);
  removeContextHelp(*this);
  setObjectName(QStringLiteral("kwMqPreferencesDialog"));
  connect(ui_->timelineFrameColorBtn, &FlatButton::clicked, this, &PreferencesDialog::SelectTimelineFrameColor);
  connect(ui_->timelineFrameColorDefaultBtn, &QPushButton::clicked, this,
          &PreferencesDialog::SetDefaultTimelineFrameColor);
  ui_->menuListWdg->setCurrentRow(0);

  const Preferences& p = prefs();
  ui_->timelineFrameColorBtn->setColors(p.timelineFrameColor, QColor());
  for (const Option& o : kOptions) ((*ui_).*o.box)->setChecked(p.*o.value);
  (p.defaultLayerState == Static ? ui_->staticLayerTypeRB : ui_->animLayerTypeRB)->setChecked(true);
  ui_->defaultStaticFrameTimeSB->setValue(p.defaultStaticFrameTime);
  ui_->decodedCanvasBudgetSB->setValue(p.decodedCanvasBudgetMB);
}

PreferencesDialog::~PreferencesDialog() = default;

void PreferencesDialog::setTimelineColor(const QColor& color) {
  ui_->timelineFrameColorBtn->setColors(color, QColor());
  prefs().timelineFrameColor = ui_->timelineFrameColorBtn->color();
  refreshTimelineDisplay();
}

void PreferencesDialog::SelectTimelineFrameColor() {
  const QColor color = QColorDialog::getColor(ui_->timelineFrameColorBtn->color(), this,
                                              QStringLiteral("Timeline Frame Color"),
                                              QColorDialog::DontUseNativeDialog);
  if (color.isValid()) setTimelineColor(color);
}

void PreferencesDialog::SetDefaultTimelineFrameColor() { setTimelineColor(kDefaultTimelineColor); }

void PreferencesDialog::apply() {
  Preferences& p = prefs();
  const bool ignoredPanZoom = p.ignore2dPanZoom;
  p.timelineFrameColor = ui_->timelineFrameColorBtn->color();
  for (const Option& o : kOptions) p.*o.value = ((*ui_).*o.box)->isChecked();
  p.defaultLayerState = ui_->staticLayerTypeRB->isChecked() ? Static : Anim;
  p.defaultStaticFrameTime = ui_->defaultStaticFrameTimeSB->value();
  p.decodedCanvasBudgetMB = ui_->decodedCanvasBudgetSB->value();
  SavePreferences();
  if (p.ignore2dPanZoom != ignoredPanZoom) {
    if (BaseNode* node = findMasterNode()) node->markDirty();
  }
}

void launchPreferencesDialog(QWidget* parent) {
  const QColor opening = prefs().timelineFrameColor;
  PreferencesDialog dialog(parent ? parent : MQtUtil::mainWindow());
  if (dialog.exec() == QDialog::Accepted)
    dialog.apply();
  else
    prefs().timelineFrameColor = opening;
  refreshTimelineDisplay();
}

}  // namespace mq
