/*
 * Fills a generated Qt form with the product's constants and runs it as a modal dialog on the
 * stack. Opening it by DialogId goes through the same launch function that other code calls
 * directly.
 */
#include "panels/about_dialog.h"

#include <QLayout>

#include <maya/MQtUtil.h>

#include "core/product.h"
#include "panels/panel_manager.h"
#include "ui_about_dialog.h"

namespace mq {

namespace {

const DialogRegistration kAbout(DialogId::About, [](QWidget* parent) { launchAboutDialog(parent); });

// The form's texts carry this placeholder where the product's name goes, so the name is
// written in one place only.
const QString kPlaceholder = QStringLiteral("Application Name");

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AboutDialog>()) {
  ui_->setupUi(this);
  resize(400, 314);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  removeContextHelp(*this);
  setObjectName(QStringLiteral("kwMqAboutDialog"));

  const QString name = QString::fromUtf8(kDisplayName);
  setWindowTitle(QStringLiteral("About ") + name);
  ui_->titleLabel->setText(ui_->titleLabel->text().replace(kPlaceholder, name.toHtmlEscaped()));
  ui_->versionNumberLabel->setText(QString::fromLatin1(kVersion));
  ui_->authorNameLabel->setText(QString::fromUtf8(kAuthor));
  ui_->authorNameLabel_2->setText(QString::fromUtf8(kWebsite));
  // The swap is done in the HTML, which keeps the form's formatting; escaping keeps an & or < in
  // the name as text.
  ui_->textEdit->setHtml(ui_->textEdit->toHtml().replace(kPlaceholder, name.toHtmlEscaped()));
}

// Defaulted here because unique_ptr needs the complete Ui::AboutDialog to delete it.
AboutDialog::~AboutDialog() = default;

void launchAboutDialog(QWidget* parent) {
  AboutDialog dialog(parent ? parent : MQtUtil::mainWindow());
  dialog.exec();
}

}  // namespace mq
