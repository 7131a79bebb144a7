// confirmDialog and promptDialog: the host's modal questions. With a user interface they
// are real modal dialogs ("confirmDialog", "promptDialog") that the UI driver answers like
// any other (uiInput -dialog steps: -choose a button by its label, -accept for the default
// button, -reject for the cancel button, -close for the window's close box). Without one
// (batch mode) nobody can answer: the command says what it asked and answers as the
// default button would, else as a dismissal.
#include <QDialog>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/builtins.h"
#include "core/session.h"
#include "ui/control_commands.h"
#include "ui/ui.h"
#include "ui/ui_controls.h"

namespace mqhost {

using mel::Value;
using ui::Control;
using ui::ControlKind;
using ui::boolFlag;
using ui::qs;

namespace {

// What the two commands share: title, message, buttons and how each way out answers.
struct Question {
  std::string title, message, align = "center", icon;
  std::vector<std::string> buttons, annotations;
  std::string defaultButton, cancelButton, dismissString = "dismiss";
  std::string parent;
};

Question readQuestion(BuiltinCall& c, const char* defaultTitle, const char* defaultButton) {
  const MArgDatabase& db = c.db;
  Question q;
  q.title = db.isFlagSet("-t") ? c.flagString("-t") : defaultTitle;
  if (db.isFlagSet("-m")) q.message = c.flagString("-m");
  if (db.isFlagSet("-ma")) {
    q.align = c.flagString("-ma");
    if (q.align != "left" && q.align != "center" && q.align != "right")
      c.fail(c.name + ": unknown alignment '" + q.align + "' (left, center or right)");
  }
  if (db.isFlagSet("-icn")) q.icon = c.flagString("-icn");
  for (unsigned i = 0; i < db.numberOfFlagUses("-b"); ++i) {
    MArgList args;
    db.getFlagArgumentList("-b", i, args);
    q.buttons.push_back(args.asString(0).asChar());
  }
  for (unsigned i = 0; i < db.numberOfFlagUses("-ann"); ++i) {
    MArgList args;
    db.getFlagArgumentList("-ann", i, args);
    q.annotations.push_back(args.asString(0).asChar());
  }
  // With no buttons the dialog still has one, so it can be answered.
  if (q.buttons.empty()) q.buttons.push_back(defaultButton);
  if (db.isFlagSet("-db")) q.defaultButton = c.flagString("-db");
  if (db.isFlagSet("-cb")) q.cancelButton = c.flagString("-cb");
  if (db.isFlagSet("-ds")) q.dismissString = c.flagString("-ds");
  if (db.isFlagSet("-p")) q.parent = c.flagString("-p");
  return q;
}

// The answer when nobody can be asked.
std::string batchAnswer(Session& s, const std::string& command, const Question& q) {
  const std::string answer = q.defaultButton.empty() ? q.dismissString : q.defaultButton;
  s.messages().info(command + ": \"" + q.title + "\": " + q.message + " (answered \"" + answer + "\")");
  return answer;
}

// The modal dialog both commands show: the message, an optional field, the buttons in the
// order given. Enter presses the default button, Escape the cancel button; closing it, or
// Escape without a cancel button, answers the dismiss string.
class QuestionDialog : public QDialog {
 public:
  QuestionDialog(QWidget* parent, const Question& q, const char* objectName) : QDialog(parent), q_(q) {
    setObjectName(objectName);
    setWindowTitle(qs(q.title));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxInformation,
                                            QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical};
    const char* iconNames[] = {"question", "information", "warning", "critical"};
    for (int i = 0; i < 4; ++i)
      if (q.icon == iconNames[i]) {
        auto* icon = new QLabel(this);
        icon->setPixmap(style()->standardIcon(icons[i]).pixmap(32, 32));
        top->addWidget(icon, 0, Qt::AlignTop);
      }
    auto* message = new QLabel(qs(q.message), this);
    message->setObjectName("message");
    message->setWordWrap(true);
    message->setAlignment(q.align == "left" ? Qt::AlignLeft : q.align == "right" ? Qt::AlignRight : Qt::AlignHCenter);
    top->addWidget(message, 1);
    col->addLayout(top);
    body_ = col;
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    for (size_t i = 0; i < q.buttons.size(); ++i) {
      auto* b = new QPushButton(qs(q.buttons[i]), this);
      b->setAutoDefault(false);
      if (i < q.annotations.size()) b->setToolTip(qs(q.annotations[i]));
      if (q.buttons[i] == q.defaultButton) b->setDefault(true);
      const std::string label = q.buttons[i];
      connect(b, &QPushButton::clicked, this, [this, label] { finish(label); });
      row->addWidget(b);
    }
    col->addLayout(row);
  }
  QVBoxLayout* body() const { return body_; }
  const std::string& answer() const { return answer_; }

  // The driver's -accept and -reject, when no button says so: the default and cancel
  // buttons, else a dismissal.
  void accept() override { finish(q_.defaultButton.empty() ? q_.dismissString : q_.defaultButton); }
  void reject() override { finish(q_.cancelButton.empty() ? q_.dismissString : q_.cancelButton); }

 protected:
  void closeEvent(QCloseEvent*) override { finish(q_.dismissString); }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) {
      reject();
      return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !q_.defaultButton.empty()) {
      finish(q_.defaultButton);
      return;
    }
    QDialog::keyPressEvent(e);
  }

 private:
  void finish(const std::string& answer) {
    answer_ = answer;
    done(0);
  }
  Question q_;
  QVBoxLayout* body_;
  std::string answer_;
};

QWidget* dialogParent(BuiltinCall& c, ui::Ui& ui, const Question& q) {
  if (!q.parent.empty()) {
    ui::Controls& reg = *ui::controls();
    Control* w = reg.find(q.parent, {ControlKind::Window});
    if (!w || !w->widget()) c.fail(c.name + ": " + ui::notFound(q.parent));
    return w->widget();
  }
  return ui.mainWindow();
}

MSyntax questionSyntax() {
  MSyntax sx;
  sx.addFlag("-t", "-title", MSyntax::kString);
  sx.addFlag("-m", "-message", MSyntax::kString);
  sx.addFlag("-ma", "-messageAlign", MSyntax::kString);
  sx.addFlag("-b", "-button", MSyntax::kString);
  sx.makeFlagMultiUse("-b");
  sx.addFlag("-db", "-defaultButton", MSyntax::kString);
  sx.addFlag("-cb", "-cancelButton", MSyntax::kString);
  sx.addFlag("-ds", "-dismissString", MSyntax::kString);
  sx.addFlag("-p", "-parent", MSyntax::kString);
  sx.addFlag("-bgc", "-backgroundColor", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
  return sx;
}

Value confirmDialogCmd(BuiltinCall& c) {
  const Question q = readQuestion(c, "Confirm", "Confirm");
  ui::Ui* ui = c.session.ui();
  if (!ui) return Value(batchAnswer(c.session, "confirmDialog", q));
  QuestionDialog d(dialogParent(c, *ui, q), q, "confirmDialog");
  if (ui->offscreen()) d.setAttribute(Qt::WA_DontShowOnScreen);
  d.exec();
  return Value(d.answer());
}

// The text of the last prompt, for promptDialog -q -text.
std::string& lastPromptText() {
  static std::string text;
  return text;
}

Value promptDialogCmd(BuiltinCall& c) {
  const MArgDatabase& db = c.db;
  if (db.isQuery()) {
    if (db.isFlagSet("-tx")) return Value(lastPromptText());
    c.fail("promptDialog: only -text can be queried");
  }
  const Question q = readQuestion(c, "Prompt", "OK");
  const std::string initial = db.isFlagSet("-tx") ? c.flagString("-tx") : std::string();
  std::string style = "text";
  if (db.isFlagSet("-st")) {
    style = c.flagString("-st");
    if (style != "text" && style != "integer" && style != "float")
      c.fail("promptDialog: unknown style '" + style + "' (text, integer or float)");
  }
  ui::Ui* ui = c.session.ui();
  if (!ui) {
    lastPromptText() = initial;
    return Value(batchAnswer(c.session, "promptDialog", q));
  }
  QuestionDialog d(dialogParent(c, *ui, q), q, "promptDialog");
  if (ui->offscreen()) d.setAttribute(Qt::WA_DontShowOnScreen);
  QPointer<QLineEdit> line;
  QPointer<QPlainTextEdit> area;
  if (db.isFlagSet("-sf") && boolFlag(c, "-sf")) {
    area = new QPlainTextEdit(qs(initial), &d);
    area->setObjectName("promptDialogText");
    d.body()->insertWidget(1, area);
    area->setFocus();
  } else {
    line = new QLineEdit(qs(initial), &d);
    line->setObjectName("promptDialogText");
    if (style == "integer") line->setValidator(new QIntValidator(line));
    if (style == "float") line->setValidator(new QDoubleValidator(line));
    d.body()->insertWidget(1, line);
    line->selectAll();
    line->setFocus();
  }
  d.exec();
  lastPromptText() = line ? line->text().toStdString() : area ? area->toPlainText().toStdString() : initial;
  return Value(d.answer());
}

}  // namespace

void registerDialogBuiltins(Session& s) {
  {
    MSyntax sx = questionSyntax();
    sx.addFlag("-icn", "-icon", MSyntax::kString);
    sx.addFlag("-ann", "-annotation", MSyntax::kString);
    sx.makeFlagMultiUse("-ann");
    addBuiltin(s, "confirmDialog", sx, confirmDialogCmd);
  }
  {
    MSyntax sx = questionSyntax();
    sx.enableQuery();
    sx.addFlag("-tx", "-text", MSyntax::kString);
    sx.addFlag("-st", "-style", MSyntax::kString);
    sx.addFlag("-sf", "-scrollableField", MSyntax::kBoolean);
    addBuiltin(s, "promptDialog", sx, promptDialogCmd);
  }
}

}  // namespace mqhost
