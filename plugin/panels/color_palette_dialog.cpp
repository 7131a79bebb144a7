/*
 * Shows Qt's custom colours as two rows of buttons and turns a click into a draw-colour command.
 * The buttons hold copies of the colours, so refreshColors has to run again after a change; it
 * does so at the end of construction, on each show and after the user edits the colours. The
 * window's geometry is kept on close and restored on show.
 */
#include "panels/color_palette_dialog.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <maya/MQtUtil.h>

#include "panels/command_bridge.h"
#include "panels/flat_button.h"
#include "panels/panel_manager.h"

namespace mq {

namespace {

constexpr int kSwatches = 16;

const PanelRegistration kRegistration(PanelId::ColorPalette,
                                      [](QWidget* parent) -> QDialog* { return new ColorPaletteDialog(parent); });

}  // namespace

// The cast relies on the registration above, whose factory makes a ColorPaletteDialog for this id;
// a null panel stays null.
ColorPaletteDialog* colorPaletteDialog() { return static_cast<ColorPaletteDialog*>(panel(PanelId::ColorPalette)); }

ColorPaletteDialog::ColorPaletteDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("kwMqColorPaletteDlg"));
  setWindowTitle(QStringLiteral("Color Palette"));
  removeContextHelp(*this);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &ColorPaletteDialog::ShowContextMenu);
  restorePanelGeometry(*this, PanelId::ColorPalette);

  auto* column = new QVBoxLayout(this);
  column->setSizeConstraint(QLayout::SetFixedSize);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);
  QHBoxLayout* rows[2];
  for (QHBoxLayout*& r : rows) {
    r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(2);
    column->addLayout(r);
  }
  // Numbered down the columns, as Qt's colour dialog lays out its custom colours.
  for (int i = 0; i < kSwatches; ++i) {
    auto* swatch = new FlatButton;
    swatch->setObjectName(QStringLiteral("swatch%1Btn").arg(i));
    swatch->setFixedSize(24, 24);
    connect(swatch, &FlatButton::clicked, this, &ColorPaletteDialog::OnColorSelected);
    // Even numbers go to the top row and odd ones below: 0 and 1 make the first column, 2 and 3
    // the second.
    rows[i % 2]->addWidget(swatch);
    swatches_.append(swatch);
  }
  // Has to follow the loop, since it indexes all sixteen entries of swatches_.
  refreshColors();
}

void ColorPaletteDialog::refreshColors() {
  for (int i = 0; i < kSwatches; ++i) swatches_[i]->setColors(QColorDialog::customColor(i), QColor());
}

void ColorPaletteDialog::OnColorSelected() {
  // Called directly instead of by a signal, sender() is null, the cast gives null and no command
  // is sent.
  if (auto* swatch = qobject_cast<FlatButton*>(sender())) runSetDrawColor(swatch->color());
}

void ColorPaletteDialog::ShowContextMenu(const QPoint& pos) {
  QMenu menu(this);
  connect(menu.addAction(QStringLiteral("Customize...")), &QAction::triggered, this,
          &ColorPaletteDialog::CustomizeColors);
  menu.exec(mapToGlobal(pos));
}

// The user edits the custom colours in Qt's own dialog; the colour it returns is not
// what this is about.
void ColorPaletteDialog::CustomizeColors() {
  QColorDialog::getColor(QColorDialog::customColor(0), MQtUtil::mainWindow(),
                         QStringLiteral("Customize Palette Colors"), QColorDialog::DontUseNativeDialog);
  refreshColors();
}

void ColorPaletteDialog::closeEvent(QCloseEvent* event) {
  keepPanelGeometry(*this, PanelId::ColorPalette);
  QDialog::closeEvent(event);
}

void ColorPaletteDialog::showEvent(QShowEvent* event) {
  restorePanelGeometry(*this, PanelId::ColorPalette);
  refreshColors();
  QDialog::showEvent(event);
}

}  // namespace mq
