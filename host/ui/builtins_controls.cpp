// button, text, separator, checkBox, textField, intField, floatField, floatSliderGrp,
// intSliderGrp, radioButtonGrp, optionMenu and the generic control command: the host's
// controls as real widgets under the control registry. Their callbacks run as MEL lines
// with the control's values in place of #1, #2, ..., only when a person (or the UI driver)
// changes them; an edit from MEL runs none.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include "core/builtins.h"
#include "ui/control_commands.h"
#include "ui/ui_controls.h"

namespace mqhost {

using mel::Value;
using ui::Control;
using ui::ControlKind;
using ui::Controls;
using ui::boolArgument;
using ui::boolFlag;
using ui::controlsOrFail;
using ui::notFound;
using ui::objectName;
using ui::qs;
using ui::ss;
using ui::takeString;
using ui::runControlCommand;

namespace {

// A number as MEL prints it, for the #1 of a callback.
std::string numberText(double v) { return Value(v).asString(); }

template <class W>
Value controlCommand(BuiltinCall& c, const char* type, const std::function<W*()>& make,
                     const std::function<void(W*, Control*, bool create)>& apply,
                     const std::function<bool(W*, Control*, Value&)>& query) {
  return ui::widgetCommand<W>(c, ControlKind::Control, type, make, apply, query);
}

// ---- button ------------------------------------------------------------------------------------

class MelButton : public QPushButton {
 public:
  MelButton() {
    connect(this, &QPushButton::pressed, this, [this] {
      if (actOnPress) runControlCommand(command);
    });
    connect(this, &QPushButton::clicked, this, [this] {
      if (!actOnPress) runControlCommand(command);
    });
  }
  std::string command;
  bool actOnPress = false;
};

Value buttonCmd(BuiltinCall& c) {
  return controlCommand<MelButton>(
      c, "button", [] { return new MelButton(); },
      [&c](MelButton* b, Control* ctl, bool create) {
        if (c.db.isFlagSet("-l"))
          b->setText(qs(c.flagString("-l")));
        else if (create)
          b->setText(qs(ctl->name));
        takeString(c, "-c", b->command);
        if (c.db.isFlagSet("-aop")) b->actOnPress = boolFlag(c, "-aop");
      },
      [&c](MelButton* b, Control*, Value& out) {
        if (c.db.isFlagSet("-l")) out = Value(ss(b->text()));
        else if (c.db.isFlagSet("-c")) out = Value(b->command);
        else if (c.db.isFlagSet("-aop")) out = Value(b->actOnPress ? 1 : 0);
        else return false;
        return true;
      });
}

// ---- text ------------------------------------------------------------------------------------

bool alignmentOf(const std::string& name, Qt::Alignment& out) {
  if (name == "left") out = Qt::AlignLeft | Qt::AlignVCenter;
  else if (name == "right") out = Qt::AlignRight | Qt::AlignVCenter;
  else if (name == "center") out = Qt::AlignCenter;
  else return false;
  return true;
}

std::string alignmentName(Qt::Alignment a) {
  if (a & Qt::AlignLeft) return "left";
  if (a & Qt::AlignRight) return "right";
  return "center";
}

// The host's named label fonts, as far as a plain Qt font shows them.
void applyFont(QWidget* w, const std::string& name) {
  QFont f = w->font();
  f.setBold(name.find("bold") != std::string::npos || name.find("Bold") != std::string::npos);
  f.setItalic(name.find("oblique") != std::string::npos || name.find("Oblique") != std::string::npos);
  if (name.find("small") != std::string::npos) f.setPointSizeF(QFont().pointSizeF() * 0.85);
  w->setFont(f);
  w->setProperty("mqFont", qs(name));
}

std::string fontName(const QWidget* w) {
  const QString f = w->property("mqFont").toString();
  return f.isEmpty() ? std::string("plainLabelFont") : ss(f);
}

Value textCmd(BuiltinCall& c) {
  return controlCommand<QLabel>(
      c, "text",
      [] {
        auto* l = new QLabel();
        l->setAlignment(Qt::AlignCenter);
        return l;
      },
      [&c](QLabel* l, Control* ctl, bool create) {
        if (c.db.isFlagSet("-l"))
          l->setText(qs(c.flagString("-l")));
        else if (create)
          l->setText(qs(ctl->name));
        if (c.db.isFlagSet("-al")) {
          Qt::Alignment a;
          if (!alignmentOf(c.flagString("-al"), a))
            c.fail("text: unknown alignment '" + c.flagString("-al") + "' (left, right or center)");
          l->setAlignment(a);
        }
        if (c.db.isFlagSet("-ww")) l->setWordWrap(boolFlag(c, "-ww"));
        if (c.db.isFlagSet("-fn")) applyFont(l, c.flagString("-fn"));
      },
      [&c](QLabel* l, Control*, Value& out) {
        if (c.db.isFlagSet("-l")) out = Value(ss(l->text()));
        else if (c.db.isFlagSet("-al")) out = Value(alignmentName(l->alignment()));
        else if (c.db.isFlagSet("-ww")) out = Value(l->wordWrap() ? 1 : 0);
        else if (c.db.isFlagSet("-fn")) out = Value(fontName(l));
        else return false;
        return true;
      });
}

// ---- separator -------------------------------------------------------------------------------

class Separator : public QFrame {
 public:
  Separator() { setStyle("in", true); }
  void setStyle(const std::string& style, bool horizontal) {
    style_ = style;
    horizontal_ = horizontal;
    if (style == "none") {
      setFrameShape(QFrame::NoFrame);
    } else {
      setFrameShape(horizontal ? QFrame::HLine : QFrame::VLine);
      setFrameShadow(style == "in" || style == "shelf" ? QFrame::Sunken
                     : style == "out"                  ? QFrame::Raised
                                                       : QFrame::Plain);
      setLineWidth(style == "double" || style == "doubleDash" ? 2 : 1);
    }
    if (horizontal) {
      setMinimumSize(0, 2);
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
      setMinimumSize(2, 0);
      setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
  }
  QSize sizeHint() const override { return horizontal_ ? QSize(20, 8) : QSize(8, 20); }
  const std::string& style() const { return style_; }
  bool horizontal() const { return horizontal_; }

 private:
  std::string style_;
  bool horizontal_ = true;
};

Value separatorCmd(BuiltinCall& c) {
  static const char* const kStyles[] = {"none", "single", "double", "singleDash", "doubleDash", "in", "out", "shelf",
                                        "menu"};
  return controlCommand<Separator>(
      c, "separator", [] { return new Separator(); },
      [&c](Separator* s, Control*, bool) {
        std::string style = s->style();
        bool horizontal = s->horizontal();
        if (c.db.isFlagSet("-st")) {
          style = c.flagString("-st");
          if (std::find_if(std::begin(kStyles), std::end(kStyles), [&](const char* k) { return style == k; }) ==
              std::end(kStyles))
            c.fail("separator: unknown style '" + style +
                   "' (none, single, double, singleDash, doubleDash, in, out, shelf or menu)");
        }
        if (c.db.isFlagSet("-hr")) horizontal = boolFlag(c, "-hr");
        s->setStyle(style, horizontal);
      },
      [&c](Separator* s, Control*, Value& out) {
        if (c.db.isFlagSet("-st")) out = Value(s->style());
        else if (c.db.isFlagSet("-hr")) out = Value(s->horizontal() ? 1 : 0);
        else return false;
        return true;
      });
}

// ---- checkBox --------------------------------------------------------------------------------

class MelCheckBox : public QCheckBox {
 public:
  MelCheckBox() {
    connect(this, &QCheckBox::clicked, this, [this](bool on) {
      runControlCommand(changeCommand, {boolArgument(on)});
      runControlCommand(on ? onCommand : offCommand, {boolArgument(on)});
    });
  }
  void setEditable(bool e) {
    editable_ = e;
    setAttribute(Qt::WA_TransparentForMouseEvents, !e);
    setFocusPolicy(e ? Qt::StrongFocus : Qt::NoFocus);
  }
  bool editable() const { return editable_; }
  std::string changeCommand, onCommand, offCommand;

 private:
  bool editable_ = true;
};

Value checkBoxCmd(BuiltinCall& c) {
  return controlCommand<MelCheckBox>(
      c, "checkBox", [] { return new MelCheckBox(); },
      [&c](MelCheckBox* b, Control* ctl, bool create) {
        if (c.db.isFlagSet("-l"))
          b->setText(qs(c.flagString("-l")));
        else if (create)
          b->setText(qs(ctl->name));
        if (c.db.isFlagSet("-v")) b->setChecked(boolFlag(c, "-v"));
        takeString(c, "-cc", b->changeCommand);
        takeString(c, "-onc", b->onCommand);
        takeString(c, "-ofc", b->offCommand);
        if (c.db.isFlagSet("-ed")) b->setEditable(boolFlag(c, "-ed"));
      },
      [&c](MelCheckBox* b, Control*, Value& out) {
        if (c.db.isFlagSet("-l")) out = Value(ss(b->text()));
        else if (c.db.isFlagSet("-v")) out = Value(b->isChecked() ? 1 : 0);
        else if (c.db.isFlagSet("-cc")) out = Value(b->changeCommand);
        else if (c.db.isFlagSet("-onc")) out = Value(b->onCommand);
        else if (c.db.isFlagSet("-ofc")) out = Value(b->offCommand);
        else if (c.db.isFlagSet("-ed")) out = Value(b->editable() ? 1 : 0);
        else return false;
        return true;
      });
}

// ---- textField -------------------------------------------------------------------------------

// The change command runs when an edit is finished (Return, or the focus leaving) and the
// text differs from what it was; the text changed command at every edit.
class MelTextField : public QLineEdit {
 public:
  MelTextField() {
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { runControlCommand(textChangedCommand, {ss(t)}); });
    connect(this, &QLineEdit::editingFinished, this, [this] {
      if (text() == committed_) return;
      committed_ = text();
      runControlCommand(changeCommand, {ss(committed_)});
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { runControlCommand(enterCommand, {ss(text())}); });
  }
  void setValue(const QString& t) {
    const QSignalBlocker quiet(this);
    setText(t);
    committed_ = t;
  }
  std::string changeCommand, enterCommand, textChangedCommand;

 private:
  QString committed_;
};

Value textFieldCmd(BuiltinCall& c) {
  return controlCommand<MelTextField>(
      c, "textField", [] { return new MelTextField(); },
      [&c](MelTextField* f, Control*, bool) {
        if (c.db.isFlagSet("-tx")) f->setValue(qs(c.flagString("-tx")));
        if (c.db.isFlagSet("-it")) {
          const QSignalBlocker quiet(f);
          f->insert(qs(c.flagString("-it")));
          f->setValue(f->text());
        }
        if (c.db.isFlagSet("-ip")) {
          const int p = c.flagInt("-ip");
          f->setCursorPosition(p <= 0 ? f->text().size() : p - 1);
        }
        takeString(c, "-cc", f->changeCommand);
        takeString(c, "-ec", f->enterCommand);
        takeString(c, "-tcc", f->textChangedCommand);
        if (c.db.isFlagSet("-ed")) f->setReadOnly(!boolFlag(c, "-ed"));
        if (c.db.isFlagSet("-pht")) f->setPlaceholderText(qs(c.flagString("-pht")));
        if (c.db.isFlagSet("-fn")) applyFont(f, c.flagString("-fn"));
      },
      [&c](MelTextField* f, Control*, Value& out) {
        if (c.db.isFlagSet("-tx")) out = Value(ss(f->text()));
        else if (c.db.isFlagSet("-cc")) out = Value(f->changeCommand);
        else if (c.db.isFlagSet("-ec")) out = Value(f->enterCommand);
        else if (c.db.isFlagSet("-tcc")) out = Value(f->textChangedCommand);
        else if (c.db.isFlagSet("-ed")) out = Value(f->isReadOnly() ? 0 : 1);
        else if (c.db.isFlagSet("-pht")) out = Value(ss(f->placeholderText()));
        else if (c.db.isFlagSet("-ip")) out = Value(f->cursorPosition() + 1);
        else return false;
        return true;
      });
}

// ---- intField, floatField --------------------------------------------------------------------

// A number field: typing and Return (or leaving the field) commit the value, the arrow keys
// step it; each commit that changes the value runs the change command.
template <class Base>
class NumberField : public Base {
 public:
  NumberField() {
    this->setButtonSymbols(QAbstractSpinBox::NoButtons);
    this->setKeyboardTracking(false);
    this->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  }
  QSize sizeHint() const override { return QSize(std::min(Base::sizeHint().width(), 80), Base::sizeHint().height()); }
  std::string changeCommand, dragCommand, enterCommand;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    Base::keyPressEvent(e);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
      runControlCommand(enterCommand, {this->text().toStdString()});
  }
};

class IntField : public NumberField<QSpinBox> {
 public:
  IntField() {
    setRange(INT_MIN, INT_MAX);
    connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { runControlCommand(changeCommand, {std::to_string(v)}); });
  }
  void setQuietly(int v) {
    const QSignalBlocker quiet(this);
    setValue(v);
  }
};

class FloatField : public NumberField<QDoubleSpinBox> {
 public:
  FloatField() {
    setDecimals(3);
    setRange(-1e12, 1e12);
    setSingleStep(0.1);
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double v) {
      exact_ = v;
      runControlCommand(changeCommand, {numberText(v)});
    });
  }
  // The field shows the value to its precision; MEL gets back the value it set.
  void setQuietly(double v) {
    const QSignalBlocker quiet(this);
    setValue(v);
    exact_ = std::min(maximum(), std::max(minimum(), v));
  }
  double exact() const { return exact_; }

 private:
  double exact_ = 0;
};

template <class F>
bool queryField(BuiltinCall& c, F* f, Value& out) {
  if (c.db.isFlagSet("-cc")) out = Value(f->changeCommand);
  else if (c.db.isFlagSet("-dc")) out = Value(f->dragCommand);
  else if (c.db.isFlagSet("-ec")) out = Value(f->enterCommand);
  else if (c.db.isFlagSet("-ed")) out = Value(f->isReadOnly() ? 0 : 1);
  else return false;
  return true;
}

template <class F>
void applyField(BuiltinCall& c, F* f) {
  takeString(c, "-cc", f->changeCommand);
  takeString(c, "-dc", f->dragCommand);
  takeString(c, "-ec", f->enterCommand);
  if (c.db.isFlagSet("-ed")) f->setReadOnly(!boolFlag(c, "-ed"));
}

Value intFieldCmd(BuiltinCall& c) {
  return controlCommand<IntField>(
      c, "intField", [] { return new IntField(); },
      [&c](IntField* f, Control*, bool) {
        const QSignalBlocker quiet(f);
        if (c.db.isFlagSet("-min")) f->setMinimum(c.flagInt("-min"));
        if (c.db.isFlagSet("-max")) f->setMaximum(c.flagInt("-max"));
        if (c.db.isFlagSet("-s")) f->setSingleStep(std::max(1, c.flagInt("-s")));
        if (c.db.isFlagSet("-v")) f->setQuietly(c.flagInt("-v"));
        applyField(c, f);
      },
      [&c](IntField* f, Control*, Value& out) {
        if (c.db.isFlagSet("-v")) out = Value(f->value());
        else if (c.db.isFlagSet("-min")) out = Value(f->minimum());
        else if (c.db.isFlagSet("-max")) out = Value(f->maximum());
        else if (c.db.isFlagSet("-s")) out = Value(f->singleStep());
        else return queryField(c, f, out);
        return true;
      });
}

Value floatFieldCmd(BuiltinCall& c) {
  return controlCommand<FloatField>(
      c, "floatField", [] { return new FloatField(); },
      [&c](FloatField* f, Control*, bool) {
        const QSignalBlocker quiet(f);
        const double before = f->exact();
        if (c.db.isFlagSet("-pre")) f->setDecimals(std::min(15, std::max(0, c.flagInt("-pre"))));
        if (c.db.isFlagSet("-min")) f->setMinimum(c.flagDouble("-min"));
        if (c.db.isFlagSet("-max")) f->setMaximum(c.flagDouble("-max"));
        if (c.db.isFlagSet("-s")) f->setSingleStep(c.flagDouble("-s"));
        f->setQuietly(c.db.isFlagSet("-v") ? c.flagDouble("-v") : before);
        applyField(c, f);
      },
      [&c](FloatField* f, Control*, Value& out) {
        if (c.db.isFlagSet("-v")) out = Value(f->exact());
        else if (c.db.isFlagSet("-min")) out = Value(f->minimum());
        else if (c.db.isFlagSet("-max")) out = Value(f->maximum());
        else if (c.db.isFlagSet("-s")) out = Value(f->singleStep());
        else if (c.db.isFlagSet("-pre")) out = Value(f->decimals());
        else return queryField(c, f, out);
        return true;
      });
}

// ---- groups: a label and its controls in columns -----------------------------------------------

// The columns of a group command (floatSliderGrp, radioButtonGrp, optionMenu): column 1 is
// the label, the others the controls after it. Widths of 0 leave a column at its natural
// width; one column may be adjustable (it takes the space left).
class Group : public QWidget {
 public:
  Group() {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(4);
    label_ = new QLabel(this);
    label_->setObjectName("label");
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  QLabel* label() const { return label_; }
  void setColumns(std::vector<QWidget*> columns) {
    columns_.clear();
    for (QWidget* w : columns) columns_.push_back(w);
    arrange();
  }
  void setColumnWidth(int column, int width) {
    if (column < 1) return;
    if (static_cast<int>(widths_.size()) < column) widths_.resize(column, 0);
    widths_[column - 1] = std::max(0, width);
    arrange();
  }
  void setAdjustable(int column) {
    adjustable_ = column;
    arrange();
  }
  // A script's choice, which the group keeps when its columns change.
  void chooseAdjustable(int column) {
    adjustableGiven_ = true;
    setAdjustable(column);
  }
  bool adjustableGiven() const { return adjustableGiven_; }
  void setColumnAlign(int column, Qt::Alignment a) {
    if (column < 1) return;
    if (static_cast<int>(aligns_.size()) < column) aligns_.resize(column, Qt::Alignment());
    aligns_[column - 1] = a;
    if (column == 1) label_->setAlignment(a);
    arrange();
  }
  int columnWidth(int column) const {
    return column >= 1 && column <= static_cast<int>(widths_.size()) ? widths_[column - 1] : 0;
  }
  int adjustable() const { return adjustable_; }
  int columnCount() const { return static_cast<int>(columns_.size()); }

 private:
  void arrange() {
    while (row_->count() > 0) delete row_->takeAt(0);
    bool stretched = false;
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
      QWidget* w = columns_[i];
      if (!w) continue;
      const int width = columnWidth(i + 1);
      const bool adjust = adjustable_ == i + 1;
      if (width > 0 && !adjust) {
        w->setFixedWidth(width);
        w->setProperty("mqColumnFixed", true);
      } else if (width > 0 || w->property("mqColumnFixed").toBool()) {
        w->setMinimumWidth(width);
        w->setMaximumWidth(QWIDGETSIZE_MAX);
        w->setProperty("mqColumnFixed", width > 0);
      }
      stretched = stretched || adjust;
      const Qt::Alignment a = i < static_cast<int>(aligns_.size()) ? aligns_[i] : Qt::Alignment();
      row_->addWidget(w, adjust ? 1 : 0, w == label_ ? Qt::Alignment() : a);
    }
    if (!stretched) row_->addStretch(1);
  }
  QHBoxLayout* row_;
  QLabel* label_;
  std::vector<QPointer<QWidget>> columns_;
  std::vector<int> widths_;
  std::vector<Qt::Alignment> aligns_;
  int adjustable_ = 0;
  bool adjustableGiven_ = false;
};

// The column flags every group command takes.
void addGroupFlags(MSyntax& sx) {
  sx.addFlag("-l", "-label", MSyntax::kString);
  sx.addFlag("-cw", "-columnWidth", MSyntax::kLong, MSyntax::kLong);
  sx.makeFlagMultiUse("-cw");
  sx.addFlag("-cw1", "-columnWidth1", MSyntax::kLong);
  sx.addFlag("-cw2", "-columnWidth2", MSyntax::kLong, MSyntax::kLong);
  sx.addFlag("-cw3", "-columnWidth3", MSyntax::kLong, MSyntax::kLong, MSyntax::kLong);
  sx.addFlag("-cw4", "-columnWidth4", MSyntax::kLong, MSyntax::kLong, MSyntax::kLong, MSyntax::kLong);
  sx.addFlag("-cw5", "-columnWidth5", MSyntax::kLong, MSyntax::kLong, MSyntax::kLong, MSyntax::kLong, MSyntax::kLong);
  sx.addFlag("-adj", "-adjustableColumn", MSyntax::kLong);
  sx.addFlag("-ad2", "-adjustableColumn2", MSyntax::kLong);
  sx.addFlag("-ad3", "-adjustableColumn3", MSyntax::kLong);
  sx.addFlag("-ad4", "-adjustableColumn4", MSyntax::kLong);
  sx.addFlag("-ad5", "-adjustableColumn5", MSyntax::kLong);
  sx.addFlag("-cal", "-columnAlign", MSyntax::kLong, MSyntax::kString);
  sx.makeFlagMultiUse("-cal");
  sx.addFlag("-cl2", "-columnAlign2", MSyntax::kString, MSyntax::kString);
  sx.addFlag("-cl3", "-columnAlign3", MSyntax::kString, MSyntax::kString, MSyntax::kString);
  sx.addFlag("-cl4", "-columnAlign4", MSyntax::kString, MSyntax::kString, MSyntax::kString, MSyntax::kString);
  // Attachments and offsets of the columns are read and have no effect: the columns sit
  // side by side with the group's own spacing.
  sx.addFlag("-cat", "-columnAttach", MSyntax::kLong, MSyntax::kString, MSyntax::kLong);
  sx.makeFlagMultiUse("-cat");
  sx.addFlag("-ct2", "-columnAttach2", MSyntax::kString, MSyntax::kString);
  sx.addFlag("-ct3", "-columnAttach3", MSyntax::kString, MSyntax::kString, MSyntax::kString);
  sx.addFlag("-ct4", "-columnAttach4", MSyntax::kString, MSyntax::kString, MSyntax::kString, MSyntax::kString);
  sx.addFlag("-co2", "-columnOffset2", MSyntax::kLong, MSyntax::kLong);
  sx.addFlag("-co3", "-columnOffset3", MSyntax::kLong, MSyntax::kLong, MSyntax::kLong);
  sx.addFlag("-co4", "-columnOffset4", MSyntax::kLong, MSyntax::kLong, MSyntax::kLong, MSyntax::kLong);
  sx.addFlag("-rat", "-rowAttach", MSyntax::kLong, MSyntax::kString, MSyntax::kLong);
  sx.makeFlagMultiUse("-rat");
}

void applyGroupFlags(BuiltinCall& c, Group* g) {
  const MArgDatabase& db = c.db;
  if (db.isFlagSet("-l")) g->label()->setText(qs(c.flagString("-l")));
  for (unsigned i = 0; i < db.numberOfFlagUses("-cw"); ++i) {
    MArgList args;
    db.getFlagArgumentList("-cw", i, args);
    g->setColumnWidth(args.asInt(0), args.asInt(1));
  }
  const char* widths[] = {"-cw1", "-cw2", "-cw3", "-cw4", "-cw5"};
  for (int n = 0; n < 5; ++n)
    if (db.isFlagSet(widths[n]))
      for (int k = 0; k <= n; ++k) g->setColumnWidth(k + 1, c.flagInt(widths[n], static_cast<unsigned>(k)));
  for (const char* f : {"-adj", "-ad2", "-ad3", "-ad4", "-ad5"})
    if (db.isFlagSet(f)) g->chooseAdjustable(c.flagInt(f));
  auto align = [&](int column, const std::string& name) {
    Qt::Alignment a;
    if (!alignmentOf(name, a)) c.fail(c.name + ": unknown alignment '" + name + "' (left, right or center)");
    g->setColumnAlign(column, a);
  };
  for (unsigned i = 0; i < db.numberOfFlagUses("-cal"); ++i) {
    MArgList args;
    db.getFlagArgumentList("-cal", i, args);
    align(args.asInt(0), args.asString(1).asChar());
  }
  const char* aligns[] = {"-cl2", "-cl3", "-cl4"};
  for (int n = 0; n < 3; ++n)
    if (db.isFlagSet(aligns[n]))
      for (int k = 0; k <= n + 1; ++k) align(k + 1, c.flagString(aligns[n], static_cast<unsigned>(k)));
}

bool queryGroupFlags(BuiltinCall& c, Group* g, Value& out) {
  if (c.db.isFlagSet("-l")) {
    out = Value(ss(g->label()->text()));
    return true;
  }
  if (c.db.isFlagSet("-adj")) {
    out = Value(g->adjustable());
    return true;
  }
  return false;
}

// ---- floatSliderGrp, intSliderGrp --------------------------------------------------------------

// A label, an optional field and a slider (child widgets "label", "field", "slider"), and an
// optional extra label after them. The value is kept as set; the slider shows it within its
// range, the field within the field's range (which the slider's range is part of).
class SliderGroup : public Group {
 public:
  explicit SliderGroup(bool integer) : integer_(integer) {
    field_ = new QDoubleSpinBox(this);
    field_->setObjectName("field");
    field_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field_->setKeyboardTracking(false);
    field_->setFixedWidth(60);
    field_->hide();
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName("slider");
    slider_->setMinimumWidth(60);
    extra_ = new QLabel(this);
    extra_->setObjectName("extraLabel");
    extra_->hide();
    setPrecision(integer ? 0 : 3);
    setRange(0, 10);
    arrangeColumns();
    connect(slider_, &QSlider::valueChanged, this, [this](int pos) { sliderMoved(pos); });
    connect(slider_, &QSlider::sliderReleased, this, [this] { runControlCommand(changeCommand, {valueText()}); });
    connect(field_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double v) {
      setValue(v);
      runControlCommand(changeCommand, {valueText()});
    });
  }
  void setField(bool on) {
    hasField_ = on;
    field_->setVisible(on);
    arrangeColumns();
  }
  bool hasField() const { return hasField_; }
  void setExtraLabel(const QString& text) {
    extra_->setText(text);
    extra_->setVisible(!text.isEmpty());
    arrangeColumns();
  }
  QString extraLabel() const { return extra_->text(); }
  void setRange(double lo, double hi) {
    min_ = lo;
    max_ = std::max(lo, hi);
    fieldMin_ = std::min(fieldMin_, min_);
    fieldMax_ = std::max(fieldMax_, max_);
    if (!fieldRangeSet_) {
      fieldMin_ = min_;
      fieldMax_ = max_;
    }
    update();
  }
  void setFieldRange(double lo, double hi) {
    fieldRangeSet_ = true;
    fieldMin_ = std::min(lo, min_);
    fieldMax_ = std::max(hi, max_);
    update();
  }
  void setPrecision(int p) {
    precision_ = integer_ ? 0 : std::min(15, std::max(0, p));
    update();
  }
  void setSliderStep(double s) {
    sliderStep_ = s;
    update();
  }
  void setValue(double v) {
    value_ = std::min(fieldMax_, std::max(fieldMin_, integer_ ? std::round(v) : v));
    update();
  }
  double value() const { return value_; }
  double minimum() const { return min_; }
  double maximum() const { return max_; }
  double fieldMinimum() const { return fieldMin_; }
  double fieldMaximum() const { return fieldMax_; }
  int precision() const { return precision_; }
  double sliderStep() const { return sliderStep_; }
  std::string valueText() const { return integer_ ? std::to_string(static_cast<int>(value_)) : numberText(value_); }
  std::string changeCommand, dragCommand;

 private:
  static constexpr int kSteps = 1000;
  int positionOf(double v) const {
    if (integer_) return static_cast<int>(std::lround(v));
    if (max_ <= min_) return 0;
    return static_cast<int>(std::lround((std::min(max_, std::max(min_, v)) - min_) / (max_ - min_) * kSteps));
  }
  void update() {
    const QSignalBlocker quietSlider(slider_);
    const QSignalBlocker quietField(field_);
    if (integer_) {
      slider_->setRange(static_cast<int>(min_), static_cast<int>(max_));
      slider_->setSingleStep(1);
      slider_->setPageStep(sliderStep_ > 0 ? std::max(1, static_cast<int>(sliderStep_))
                                           : std::max(1, static_cast<int>((max_ - min_) / 10)));
    } else {
      slider_->setRange(0, kSteps);
      slider_->setSingleStep(kSteps / 100);
      slider_->setPageStep(sliderStep_ > 0 && max_ > min_ ? std::max(1, static_cast<int>(std::lround(sliderStep_ / (max_ - min_) * kSteps)))
                                                          : kSteps / 10);
    }
    slider_->setValue(positionOf(value_));
    field_->setDecimals(precision_);
    field_->setRange(fieldMin_, fieldMax_);
    field_->setValue(value_);
  }
  void sliderMoved(int pos) {
    double v = integer_ ? pos : min_ + (max_ - min_) * pos / kSteps;
    if (!integer_) {
      const double scale = std::pow(10.0, precision_);
      v = std::round(v * scale) / scale;
    }
    value_ = v;
    {
      const QSignalBlocker quiet(field_);
      field_->setValue(value_);
    }
    runControlCommand(dragCommand, {valueText()});
    // Keys and clicks on the groove change it at once; a drag when it is let go.
    if (!slider_->isSliderDown()) runControlCommand(changeCommand, {valueText()});
  }
  void arrangeColumns() {
    std::vector<QWidget*> cols{label()};
    if (hasField_) cols.push_back(field_);
    cols.push_back(slider_);
    if (!extra_->text().isEmpty()) cols.push_back(extra_);
    setColumns(cols);
    // The slider takes the space left unless the script chose another column.
    if (!adjustableGiven()) setAdjustable(static_cast<int>(cols.size()) - (extra_->text().isEmpty() ? 0 : 1));
  }
  bool integer_;
  QDoubleSpinBox* field_;
  QSlider* slider_;
  QLabel* extra_;
  bool hasField_ = false;
  bool fieldRangeSet_ = false;
  double min_ = 0, max_ = 10, fieldMin_ = 0, fieldMax_ = 10, value_ = 0, sliderStep_ = 0;
  int precision_ = 3;
};

Value sliderGrpCmd(BuiltinCall& c, bool integer) {
  const char* type = integer ? "intSliderGrp" : "floatSliderGrp";
  return controlCommand<SliderGroup>(
      c, type, [integer] { return new SliderGroup(integer); },
      [&c](SliderGroup* g, Control*, bool create) {
        const MArgDatabase& db = c.db;
        if (db.isFlagSet("-f")) {
          if (!create) c.fail(c.name + ": -field can only be given when the group is made");
          g->setField(boolFlag(c, "-f"));
        }
        if (db.isFlagSet("-pre")) g->setPrecision(c.flagInt("-pre"));
        if (db.isFlagSet("-min") || db.isFlagSet("-max"))
          g->setRange(db.isFlagSet("-min") ? c.flagDouble("-min") : g->minimum(),
                      db.isFlagSet("-max") ? c.flagDouble("-max") : g->maximum());
        if (db.isFlagSet("-fmn") || db.isFlagSet("-fmx"))
          g->setFieldRange(db.isFlagSet("-fmn") ? c.flagDouble("-fmn") : g->fieldMinimum(),
                           db.isFlagSet("-fmx") ? c.flagDouble("-fmx") : g->fieldMaximum());
        if (db.isFlagSet("-ss")) g->setSliderStep(c.flagDouble("-ss"));
        if (db.isFlagSet("-v")) g->setValue(c.flagDouble("-v"));
        if (db.isFlagSet("-el")) g->setExtraLabel(qs(c.flagString("-el")));
        takeString(c, "-cc", g->changeCommand);
        takeString(c, "-dc", g->dragCommand);
        applyGroupFlags(c, g);
      },
      [&c, integer](SliderGroup* g, Control*, Value& out) {
        const MArgDatabase& db = c.db;
        auto num = [integer](double v) { return integer ? Value(static_cast<int>(v)) : Value(v); };
        if (db.isFlagSet("-v")) out = num(g->value());
        else if (db.isFlagSet("-min")) out = num(g->minimum());
        else if (db.isFlagSet("-max")) out = num(g->maximum());
        else if (db.isFlagSet("-fmn")) out = num(g->fieldMinimum());
        else if (db.isFlagSet("-fmx")) out = num(g->fieldMaximum());
        else if (db.isFlagSet("-f")) out = Value(g->hasField() ? 1 : 0);
        else if (db.isFlagSet("-pre")) out = Value(g->precision());
        else if (db.isFlagSet("-ss")) out = num(g->sliderStep());
        else if (db.isFlagSet("-el")) out = Value(ss(g->extraLabel()));
        else if (db.isFlagSet("-cc")) out = Value(g->changeCommand);
        else if (db.isFlagSet("-dc")) out = Value(g->dragCommand);
        else return queryGroupFlags(c, g, out);
        return true;
      });
}

// ---- radioButtonGrp --------------------------------------------------------------------------

// A label and one to four radio buttons (child widgets "radio1" ... "radio4"), exclusive.
// Choosing a button runs the off commands of the one it replaces, then its own on and change
// commands; a button's own commands (-onCommand2, ...) run after the group's.
class RadioGroup : public Group {
 public:
  explicit RadioGroup(int count) {
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    std::vector<QWidget*> cols{label()};
    for (int i = 0; i < count; ++i) {
      auto* b = new QRadioButton(this);
      b->setObjectName(QString("radio%1").arg(i + 1));
      group_->addButton(b, i + 1);
      buttons_.push_back(b);
      cols.push_back(b);
    }
    setColumns(cols);
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { chosen(id); });
  }
  int count() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* button(int i) const { return i >= 1 && i <= count() ? buttons_[i - 1] : nullptr; }
  int selected() const { return group_->checkedId() > 0 ? group_->checkedId() : 0; }
  void select(int i) {
    if (i == 0) {
      group_->setExclusive(false);
      for (QRadioButton* b : buttons_) b->setChecked(false);
      group_->setExclusive(true);
    } else if (QRadioButton* b = button(i)) {
      b->setChecked(true);
    }
    last_ = selected();
  }
  void setVertical(bool v) {
    vertical_ = v;
    // Stacked, the buttons share one column under the label's row.
    for (QRadioButton* b : buttons_) b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (v) {
      auto* box = new QWidget(this);
      box->setObjectName("buttons");
      auto* col = new QVBoxLayout(box);
      col->setContentsMargins(0, 0, 0, 0);
      for (QRadioButton* b : buttons_) col->addWidget(b);
      setColumns({label(), box});
    }
  }
  bool vertical() const { return vertical_; }
  std::string changeCommand, onCommand, offCommand;
  std::string changeCommands[4], onCommands[4], offCommands[4];

 private:
  void chosen(int id) {
    if (id == last_) return;
    const int previous = last_;
    last_ = id;
    if (previous > 0) {
      runControlCommand(offCommand, {"false"});
      runControlCommand(offCommands[previous - 1], {"false"});
      runControlCommand(changeCommands[previous - 1], {"false"});
    }
    runControlCommand(onCommand, {"true"});
    runControlCommand(onCommands[id - 1], {"true"});
    runControlCommand(changeCommand, {"true"});
    runControlCommand(changeCommands[id - 1], {"true"});
  }
  QButtonGroup* group_;
  std::vector<QRadioButton*> buttons_;
  int last_ = 0;
  bool vertical_ = false;
};

Value radioButtonGrpCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  (void)reg;
  int count = 1;
  if (!c.db.isQuery() && !c.db.isEdit() && c.db.isFlagSet("-nrb")) {
    count = c.flagInt("-nrb");
    if (count < 1 || count > 4) c.fail("radioButtonGrp: -numberOfRadioButtons must be 1 to 4");
  }
  return controlCommand<RadioGroup>(
      c, "radioButtonGrp", [count] { return new RadioGroup(count); },
      [&c](RadioGroup* g, Control*, bool create) {
        const MArgDatabase& db = c.db;
        if (db.isFlagSet("-nrb") && !create) c.fail("radioButtonGrp: -numberOfRadioButtons can only be given when the group is made");
        const char* arrays[] = {"-la2", "-la3", "-la4"};
        for (int n = 0; n < 3; ++n)
          if (db.isFlagSet(arrays[n])) {
            if (g->count() != n + 2)
              c.fail("radioButtonGrp: " + std::string(arrays[n]) + " names " + std::to_string(n + 2) +
                     " buttons; the group has " + std::to_string(g->count()));
            for (int k = 0; k < n + 2; ++k) g->button(k + 1)->setText(qs(c.flagString(arrays[n], static_cast<unsigned>(k))));
          }
        for (int i = 1; i <= 4; ++i) {
          const std::string n = std::to_string(i);
          auto flag = [&](const char* base) { return std::string(base) + n; };
          for (const char* base : {"-l", "-en", "-cc", "-onc", "-ofc"}) {
            const std::string f = flag(base);
            if (!db.isFlagSet(f.c_str())) continue;
            QRadioButton* b = g->button(i);
            if (!b) c.fail("radioButtonGrp: the group has no button " + n);
            if (std::string(base) == "-l") b->setText(qs(c.flagString(f.c_str())));
            else if (std::string(base) == "-en") b->setEnabled(boolFlag(c, f.c_str()));
            else if (std::string(base) == "-cc") g->changeCommands[i - 1] = c.flagString(f.c_str());
            else if (std::string(base) == "-onc") g->onCommands[i - 1] = c.flagString(f.c_str());
            else g->offCommands[i - 1] = c.flagString(f.c_str());
          }
        }
        if (db.isFlagSet("-sl")) {
          const int s = c.flagInt("-sl");
          if (s < 0 || s > g->count())
            c.fail("radioButtonGrp: -select must be 0 to " + std::to_string(g->count()));
          g->select(s);
        }
        if (db.isFlagSet("-vr")) {
          if (!create) c.fail("radioButtonGrp: -vertical can only be given when the group is made");
          g->setVertical(true);
        }
        takeString(c, "-cc", g->changeCommand);
        takeString(c, "-onc", g->onCommand);
        takeString(c, "-ofc", g->offCommand);
        applyGroupFlags(c, g);
      },
      [&c](RadioGroup* g, Control*, Value& out) {
        const MArgDatabase& db = c.db;
        if (db.isFlagSet("-sl")) {
          out = Value(g->selected());
          return true;
        }
        if (db.isFlagSet("-nrb")) {
          out = Value(g->count());
          return true;
        }
        if (db.isFlagSet("-vr")) {
          out = Value(g->vertical() ? 1 : 0);
          return true;
        }
        const char* arrays[] = {"-la2", "-la3", "-la4"};
        for (int n = 0; n < 3; ++n)
          if (db.isFlagSet(arrays[n])) {
            std::vector<std::string> labels;
            for (int k = 1; k <= std::min(n + 2, g->count()); ++k) labels.push_back(ss(g->button(k)->text()));
            out = Value(labels);
            return true;
          }
        for (int i = 1; i <= 4; ++i) {
          const std::string n = std::to_string(i);
          QRadioButton* b = g->button(i);
          if (db.isFlagSet(("-l" + n).c_str()) || db.isFlagSet(("-en" + n).c_str()) ||
              db.isFlagSet(("-cc" + n).c_str()) || db.isFlagSet(("-onc" + n).c_str()) ||
              db.isFlagSet(("-ofc" + n).c_str())) {
            if (!b) c.fail("radioButtonGrp: the group has no button " + n);
            if (db.isFlagSet(("-l" + n).c_str())) out = Value(ss(b->text()));
            else if (db.isFlagSet(("-en" + n).c_str())) out = Value(b->isEnabled() ? 1 : 0);
            else if (db.isFlagSet(("-cc" + n).c_str())) out = Value(g->changeCommands[i - 1]);
            else if (db.isFlagSet(("-onc" + n).c_str())) out = Value(g->onCommands[i - 1]);
            else out = Value(g->offCommands[i - 1]);
            return true;
          }
        }
        if (db.isFlagSet("-cc")) out = Value(g->changeCommand);
        else if (db.isFlagSet("-onc")) out = Value(g->onCommand);
        else if (db.isFlagSet("-ofc")) out = Value(g->offCommand);
        else return queryGroupFlags(c, g, out);
        return true;
      });
}

// ---- optionMenu ------------------------------------------------------------------------------

// A label and a drop-down list (child widget "menu") whose items are the menuItems made in
// it: each item an action of the menu, so menuItem -q, -e and deleteUI work on it as on any
// item; the list follows its actions. Choosing an item runs its own command, then the
// menu's change command with the item's label as #1.
class OptionMenu : public Group {
 public:
  OptionMenu() {
    combo_ = new QComboBox(this);
    combo_->setObjectName("menu");
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    label()->hide();
    setColumns({label(), combo_});
    connect(combo_, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
      if (i < 0 || i >= static_cast<int>(items_.size()) || !items_[i]) return;
      const bool changed = i != shown_;
      shown_ = i;
      QPointer<QAction> a = items_[i];
      a->trigger();
      // The item chosen again changes nothing, unless the menu is to hear of every choice.
      if (a && (changed || alwaysCallChangeCommand)) runControlCommand(changeCommand, {ss(a->text())});
    });
  }
  void setLabelText(const QString& t) {
    label()->setText(t);
    label()->setVisible(!t.isEmpty());
  }
  void add(QAction* a) {
    items_.push_back(a);
    connect(a, &QAction::changed, this, [this] { refresh(); });
    connect(a, &QObject::destroyed, this, [this, a] {
      items_.erase(std::remove_if(items_.begin(), items_.end(), [a](const QPointer<QAction>& p) { return !p || p == a; }),
                   items_.end());
      refresh();
    });
    refresh();
  }
  std::vector<QAction*> items() const {
    std::vector<QAction*> out;
    for (const auto& a : items_)
      if (a) out.push_back(a);
    return out;
  }
  // 1-based, 0 when empty.
  int selected() const { return combo_->currentIndex() + 1; }
  void select(int i) {
    const QSignalBlocker quiet(combo_);
    combo_->setCurrentIndex(i - 1);
    shown_ = combo_->currentIndex();
  }
  QString value() const { return combo_->currentText(); }
  ~OptionMenu() override {
    // The items go with the widget after this part of it; they must not call back into it.
    for (auto& a : items_)
      if (a) disconnect(a, nullptr, this, nullptr);
  }
  std::string changeCommand;
  bool alwaysCallChangeCommand = false;

 private:
  void refresh() {
    const QSignalBlocker quiet(combo_);
    const int current = combo_->currentIndex();
    combo_->clear();
    for (QAction* a : items()) {
      combo_->addItem(a->text());
      const int row = combo_->count() - 1;
      combo_->setItemData(row, a->isEnabled() ? QVariant() : QVariant(0), Qt::UserRole - 1);
    }
    if (combo_->count() > 0) combo_->setCurrentIndex(std::min(std::max(current, 0), combo_->count() - 1));
    shown_ = combo_->currentIndex();
  }
  QComboBox* combo_;
  int shown_ = -1;  // the item shown before the last choice
  std::vector<QPointer<QAction>> items_;
};

Value optionMenuCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  const bool creating = !c.db.isQuery() && !c.db.isEdit() && !c.db.isFlagSet("-ex");
  Value made = controlCommand<OptionMenu>(
      c, "optionMenu", [] { return new OptionMenu(); },
      [&c](OptionMenu* m, Control* ctl, bool) {
        const MArgDatabase& db = c.db;
        if (db.isFlagSet("-l")) m->setLabelText(qs(c.flagString("-l")));
        takeString(c, "-cc", m->changeCommand);
        if (db.isFlagSet("-acc")) m->alwaysCallChangeCommand = boolFlag(c, "-acc");
        if (db.isFlagSet("-sl")) {
          const int s = c.flagInt("-sl");
          if (s < 1 || s > static_cast<int>(m->items().size()))
            c.fail("optionMenu: -select must be 1 to the number of items (" + std::to_string(m->items().size()) + ")");
          m->select(s);
        }
        if (db.isFlagSet("-v")) {
          const QString v = qs(c.flagString("-v"));
          const std::vector<QAction*> items = m->items();
          auto it = std::find_if(items.begin(), items.end(), [&](QAction* a) { return a->text() == v; });
          if (it == items.end()) c.fail("optionMenu: '" + ss(v) + "' is not an item of " + ctl->name);
          m->select(static_cast<int>(it - items.begin()) + 1);
        }
      },
      [&c, &reg](OptionMenu* m, Control* ctl, Value& out) {
        const MArgDatabase& db = c.db;
        if (db.isFlagSet("-l")) {
          out = Value(ss(m->label()->text()));
        } else if (db.isFlagSet("-sl")) {
          out = Value(m->selected());
        } else if (db.isFlagSet("-v")) {
          out = Value(ss(m->value()));
        } else if (db.isFlagSet("-ni")) {
          out = Value(static_cast<int>(m->items().size()));
        } else if (db.isFlagSet("-ill") || db.isFlagSet("-ils")) {
          std::vector<std::string> names;
          for (QAction* a : m->items())
            if (Control* item = reg.of(a)) names.push_back(db.isFlagSet("-ill") ? item->path() : item->name);
          out = Value(names);
        } else if (db.isFlagSet("-cc")) {
          out = Value(m->changeCommand);
        } else if (db.isFlagSet("-acc")) {
          out = Value(m->alwaysCallChangeCommand ? 1 : 0);
        } else {
          (void)ctl;
          return false;
        }
        return true;
      });
  // The menu items made next go into it, as into a menu.
  if (creating)
    if (Control* m = reg.find(made.asString(), {ControlKind::Control})) reg.setCurrentMenu(m);
  return made;
}

// ---- control: what every control answers --------------------------------------------------

Value controlCmd(BuiltinCall& c) {
  Controls& reg = controlsOrFail(c);
  const std::vector<ControlKind> kinds{ControlKind::Control, ControlKind::Layout, ControlKind::Panel};
  if (c.db.isFlagSet("-ex")) return Value(reg.find(objectName(c), kinds) ? 1 : 0);
  if (!c.db.isQuery() && !c.db.isEdit()) c.fail("control: name a control to query or edit (-q or -e)");
  Control* ctl = ui::findForEdit(c, reg, {}, kinds);
  QWidget* w = ctl->widget();
  if (c.db.isQuery()) {
    Value out;
    if (c.db.isFlagSet("-typ")) return Value(ctl->type);
    if (ui::queryCommonFlag(c, ctl, w, out)) return out;
    c.fail("control: nothing to query");
  }
  if (c.db.isFlagSet("-typ")) c.fail("control: -type can only be queried");
  ui::applyCommonFlags(c, ctl, w);
  return Value(ctl->path());
}

}  // namespace

namespace ui {

Value addOptionMenuItem(BuiltinCall& c, Controls& reg, Control* optionMenu) {
  auto* m = static_cast<OptionMenu*>(optionMenu->widget().data());
  if (!m) c.fail("menuItem: " + notFound(optionMenu->name));
  const std::string name = objectName(c);
  if (c.db.isFlagSet("-sm") && boolFlag(c, "-sm")) c.fail("menuItem: an option menu holds no submenus");
  auto* a = new QAction(m);
  std::string error;
  Control* item = reg.create(ControlKind::MenuItem, "menuItem", name, optionMenu, a, &error);
  if (!item) {
    delete a;
    c.fail("menuItem: " + error);
  }
  a->setText(qs(c.db.isFlagSet("-l") ? c.flagString("-l") : item->name));
  if (c.db.isFlagSet("-en")) a->setEnabled(boolFlag(c, "-en"));
  if (c.db.isFlagSet("-c")) item->command = c.flagString("-c");
  QObject::connect(a, &QAction::triggered, a, [item] { runControlCommand(item->command); });
  m->add(a);
  return Value(item->path());
}

}  // namespace ui

void registerControlBuiltins(Session& s) {
  {
    MSyntax sx = ui::controlSyntax();
    sx.addFlag("-l", "-label", MSyntax::kString);
    sx.addFlag("-c", "-command", MSyntax::kString);
    sx.addFlag("-aop", "-actOnPress", MSyntax::kBoolean);
    sx.addFlag("-rs", "-recomputeSize", MSyntax::kBoolean);
    addBuiltin(s, "button", sx, buttonCmd);
  }
  {
    MSyntax sx = ui::controlSyntax();
    sx.addFlag("-l", "-label", MSyntax::kString);
    sx.addFlag("-al", "-align", MSyntax::kString);
    sx.addFlag("-ww", "-wordWrap", MSyntax::kBoolean);
    sx.addFlag("-fn", "-font", MSyntax::kString);
    sx.addFlag("-rs", "-recomputeSize", MSyntax::kBoolean);
    addBuiltin(s, "text", sx, textCmd);
  }
  {
    MSyntax sx = ui::controlSyntax();
    sx.addFlag("-st", "-style", MSyntax::kString);
    sx.addFlag("-hr", "-horizontal", MSyntax::kBoolean);
    addBuiltin(s, "separator", sx, separatorCmd);
  }
  {
    MSyntax sx = ui::controlSyntax();
    sx.addFlag("-l", "-label", MSyntax::kString);
    sx.addFlag("-v", "-value", MSyntax::kBoolean);
    sx.addFlag("-cc", "-changeCommand", MSyntax::kString);
    sx.addFlag("-onc", "-onCommand", MSyntax::kString);
    sx.addFlag("-ofc", "-offCommand", MSyntax::kString);
    sx.addFlag("-ed", "-editable", MSyntax::kBoolean);
    sx.addFlag("-al", "-align", MSyntax::kString);
    sx.addFlag("-rs", "-recomputeSize", MSyntax::kBoolean);
    addBuiltin(s, "checkBox", sx, checkBoxCmd);
  }
  {
    MSyntax sx = ui::controlSyntax();
    sx.addFlag("-tx", "-text", MSyntax::kString);
    sx.addFlag("-it", "-insertText", MSyntax::kString);
    sx.addFlag("-ip", "-insertionPosition", MSyntax::kLong);
    sx.addFlag("-cc", "-changeCommand", MSyntax::kString);
    sx.addFlag("-ec", "-enterCommand", MSyntax::kString);
    sx.addFlag("-tcc", "-textChangedCommand", MSyntax::kString);
    sx.addFlag("-aie", "-alwaysInvokeEnterCommandOnReturn", MSyntax::kBoolean);
    sx.addFlag("-ed", "-editable", MSyntax::kBoolean);
    sx.addFlag("-pht", "-placeholderText", MSyntax::kString);
    sx.addFlag("-fn", "-font", MSyntax::kString);
    addBuiltin(s, "textField", sx, textFieldCmd);
  }
  for (bool integer : {true, false}) {
    MSyntax sx = ui::controlSyntax();
    const MSyntax::MArgType number = integer ? MSyntax::kLong : MSyntax::kDouble;
    sx.addFlag("-v", "-value", number);
    sx.addFlag("-min", "-minValue", number);
    sx.addFlag("-max", "-maxValue", number);
    sx.addFlag("-s", "-step", number);
    if (!integer) sx.addFlag("-pre", "-precision", MSyntax::kLong);
    sx.addFlag("-cc", "-changeCommand", MSyntax::kString);
    sx.addFlag("-dc", "-dragCommand", MSyntax::kString);
    sx.addFlag("-ec", "-enterCommand", MSyntax::kString);
    sx.addFlag("-rcc", "-receiveFocusCommand", MSyntax::kString);
    sx.addFlag("-ed", "-editable", MSyntax::kBoolean);
    addBuiltin(s, integer ? "intField" : "floatField", sx, integer ? intFieldCmd : floatFieldCmd);
  }
  for (bool integer : {true, false}) {
    MSyntax sx = ui::controlSyntax();
    const MSyntax::MArgType number = integer ? MSyntax::kLong : MSyntax::kDouble;
    addGroupFlags(sx);
    sx.addFlag("-f", "-field", MSyntax::kBoolean);
    sx.addFlag("-v", "-value", number);
    sx.addFlag("-min", "-minValue", number);
    sx.addFlag("-max", "-maxValue", number);
    sx.addFlag("-fmn", "-fieldMinValue", number);
    sx.addFlag("-fmx", "-fieldMaxValue", number);
    sx.addFlag("-fs", "-fieldStep", number);
    sx.addFlag("-ss", "-sliderStep", number);
    sx.addFlag("-s", "-step", number);
    if (!integer) sx.addFlag("-pre", "-precision", MSyntax::kLong);
    sx.addFlag("-el", "-extraLabel", MSyntax::kString);
    sx.addFlag("-cc", "-changeCommand", MSyntax::kString);
    sx.addFlag("-dc", "-dragCommand", MSyntax::kString);
    BuiltinFn fn = [integer](BuiltinCall& c) { return sliderGrpCmd(c, integer); };
    addBuiltin(s, integer ? "intSliderGrp" : "floatSliderGrp", sx, fn);
  }
  {
    MSyntax sx = ui::controlSyntax();
    addGroupFlags(sx);
    sx.addFlag("-nrb", "-numberOfRadioButtons", MSyntax::kLong);
    sx.addFlag("-la2", "-labelArray2", MSyntax::kString, MSyntax::kString);
    sx.addFlag("-la3", "-labelArray3", MSyntax::kString, MSyntax::kString, MSyntax::kString);
    sx.addFlag("-la4", "-labelArray4", MSyntax::kString, MSyntax::kString, MSyntax::kString, MSyntax::kString);
    for (int i = 1; i <= 4; ++i) {
      const std::string n = std::to_string(i);
      sx.addFlag(("-l" + n).c_str(), ("-label" + n).c_str(), MSyntax::kString);
      sx.addFlag(("-en" + n).c_str(), ("-enable" + n).c_str(), MSyntax::kBoolean);
      sx.addFlag(("-cc" + n).c_str(), ("-changeCommand" + n).c_str(), MSyntax::kString);
      sx.addFlag(("-onc" + n).c_str(), ("-onCommand" + n).c_str(), MSyntax::kString);
      sx.addFlag(("-ofc" + n).c_str(), ("-offCommand" + n).c_str(), MSyntax::kString);
    }
    sx.addFlag("-sl", "-select", MSyntax::kLong);
    sx.addFlag("-vr", "-vertical");
    sx.addFlag("-cc", "-changeCommand", MSyntax::kString);
    sx.addFlag("-onc", "-onCommand", MSyntax::kString);
    sx.addFlag("-ofc", "-offCommand", MSyntax::kString);
    addBuiltin(s, "radioButtonGrp", sx, radioButtonGrpCmd);
  }
  {
    MSyntax sx = ui::controlSyntax();
    sx.addFlag("-l", "-label", MSyntax::kString);
    sx.addFlag("-cc", "-changeCommand", MSyntax::kString);
    sx.addFlag("-sl", "-select", MSyntax::kLong);
    sx.addFlag("-v", "-value", MSyntax::kString);
    sx.addFlag("-ni", "-numberOfItems");
    sx.addFlag("-ill", "-itemListLong");
    sx.addFlag("-ils", "-itemListShort");
    sx.addFlag("-acc", "-alwaysCallChangeCommand", MSyntax::kBoolean);
    addBuiltin(s, "optionMenu", sx, optionMenuCmd);
  }
  {
    MSyntax sx = ui::controlSyntax();
    sx.addFlag("-typ", "-type");
    addBuiltin(s, "control", sx, controlCmd);
  }
}

}  // namespace mqhost
