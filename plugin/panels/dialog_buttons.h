// The OK and Cancel row the layer dialogs end with: OK the default, Cancel never taking
// Return, both named for scripts and pushed to the right.
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QString>

namespace mq {

struct OkCancelRow {
  QPushButton* ok;
  QPushButton* cancel;
  QHBoxLayout* layout;
};

inline OkCancelRow makeOkCancelRow(QDialog* dialog) {
  auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return {ok, cancel, row};
}

}  // namespace mq
