// The scripted UI driver: uiInput, uiQuery and uiGrab on real widgets of an offscreen
// session, the dialogs and popups they open answered by steps given beforehand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include <maya/MQtUtil.h>

#include "support/host_fixture.h"
#include "ui/ui_support.h"

namespace {

// Writes down the pointer events it gets, as "press 10 20 left" and the like.
class EventLog : public QWidget {
 public:
  explicit EventLog(QWidget* parent) : QWidget(parent) {
    setObjectName("drvLog");
    setMinimumSize(120, 60);
  }
  std::vector<std::string> events;

 protected:
  static std::string where(const QPoint& p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); }
  static std::string button(Qt::MouseButton b) {
    return b == Qt::LeftButton ? "left" : b == Qt::RightButton ? "right" : b == Qt::MiddleButton ? "middle" : "none";
  }
  // The keyboard's modifiers as the application sees them, which handlers may read
  // instead of the event's.
  static std::string held() {
    const Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
    std::string out;
    if (m & Qt::ShiftModifier) out += " shift";
    if (m & Qt::ControlModifier) out += " ctrl";
    if (m & Qt::AltModifier) out += " alt";
    return out.empty() ? out : " held" + out;
  }
  void mousePressEvent(QMouseEvent* e) override {
    events.push_back("press " + where(e->pos()) + " " + button(e->button()) + held());
  }
  void mouseReleaseEvent(QMouseEvent* e) override { events.push_back("release " + where(e->pos())); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { events.push_back("double " + where(e->pos())); }
  void contextMenuEvent(QContextMenuEvent* e) override { events.push_back("menu " + where(e->pos())); }
};

class UiDriverTest : public mqtest::UiHostTest {
 protected:
  void SetUp() override {
    UiHostTest::SetUp();
    window = std::make_unique<QWidget>(MQtUtil::mainWindow(), Qt::Window);
    window->setObjectName("drvWin");
    window->setWindowTitle("Driver Window");
    window->setAttribute(Qt::WA_DontShowOnScreen);
    auto* col = new QVBoxLayout(window.get());
    button = add<QPushButton>("drvBtn", col);
    button->setText("&Press Me");
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    add<QPushButton>("drvOff", col)->setEnabled(false);
    edit = add<QLineEdit>("drvEdit", col);
    check = add<QCheckBox>("drvCheck", col);
    spin = add<QSpinBox>("drvSpin", col);
    spin->setRange(0, 100);
    combo = add<QComboBox>("drvCombo", col);
    combo->addItems({"Alpha", "Beta", "Gamma"});
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), [this](int i) { activated.push_back(i); });
    list = add<QListWidget>("drvList", col);
    list->addItems({"one", "two", "three"});
    log = new EventLog(window.get());
    col->addWidget(log);
    // Opens a modal dialog with a text field and OK / Cancel, as a panel's dialogs do.
    auto* open = add<QPushButton>("drvOpen", col);
    QObject::connect(open, &QPushButton::clicked, [this] {
      QDialog d(window.get());
      d.setObjectName("drvDialog");
      d.setWindowTitle("Question");
      auto* l = new QVBoxLayout(&d);
      auto* e = new QLineEdit(&d);
      e->setObjectName("drvDialogEdit");
      l->addWidget(e);
      auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
      QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
      QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
      l->addWidget(box);
      dialogResults.push_back(d.exec());
      dialogTexts.push_back(e->text().toStdString());
    });
    // A context menu run with exec(), as the views' right-click menus are.
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* ctx = add<QPushButton>("drvMenuBtn", col);
    ctx->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(ctx, &QWidget::customContextMenuRequested, [this, ctx](const QPoint& p) {
      QMenu m;
      m.addAction("Copy");
      m.addSeparator();
      QMenu* more = m.addMenu("&More");
      more->addAction("Deep");
      more->addAction("Dimmed")->setEnabled(false);
      QAction* chosen = m.exec(ctx->mapToGlobal(p));
      menuChoices.push_back(chosen ? chosen->text().toStdString() : std::string("(none)"));
    });
    auto* ask = add<QPushButton>("drvAsk", col);
    QObject::connect(ask, &QPushButton::clicked, [this] {
      answers.push_back(QMessageBox::question(window.get(), "Reset", "Really?", QMessageBox::Yes | QMessageBox::No));
    });
    window->show();
  }
  void TearDown() override {
    window.reset();
    UiHostTest::TearDown();
  }
  template <class W>
  W* add(const char* name, QVBoxLayout* col) {
    auto* w = new W(window.get());
    w->setObjectName(name);
    col->addWidget(w);
    return w;
  }
  std::string failure(const std::string& mel) {
    sink.clear();
    EXPECT_FALSE(run(mel).status) << mel;
    const std::vector<std::string> e = errors();
    return e.empty() ? std::string() : e.back();
  }

  std::unique_ptr<QWidget> window;
  QPushButton* button = nullptr;
  QLineEdit* edit = nullptr;
  QCheckBox* check = nullptr;
  QSpinBox* spin = nullptr;
  QComboBox* combo = nullptr;
  QListWidget* list = nullptr;
  EventLog* log = nullptr;
  int clicks = 0;
  std::vector<int> activated, dialogResults;
  std::vector<std::string> dialogTexts, menuChoices;
  std::vector<int> answers;
};

TEST_F(UiDriverTest, PointerEventsArriveWhereAndAsAMouseMakesThem) {
  ok("uiInput -click drvLog");
  const QPoint c = log->rect().center();
  const std::string centre = std::to_string(c.x()) + " " + std::to_string(c.y());
  ok("uiInput -click -at 5 7 -button middle drvWin|drvLog");
  ok("uiInput -doubleClick -at 3 4 drvLog");
  ok("uiInput -rightClick -at 9 2 drvLog");
  EXPECT_EQ(log->events, (std::vector<std::string>{"press " + centre + " left", "release " + centre, "press 5 7 middle",
                                                   "release 5 7", "press 3 4 left", "release 3 4", "double 3 4",
                                                   "release 3 4", "press 9 2 right", "release 9 2", "menu 9 2"}));
  ok("uiInput -click drvBtn");
  EXPECT_EQ(clicks, 1);
  // Modifiers are held on the keyboard while the click is delivered, and only then.
  log->events.clear();
  ok("uiInput -click -at 5 7 -shift -alt drvLog");
  ok("uiInput -click -at 6 8 drvLog");
  EXPECT_EQ(log->events, (std::vector<std::string>{"press 5 7 left held shift alt", "release 5 7", "press 6 8 left",
                                                   "release 6 8"}));
  EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
}

TEST_F(UiDriverTest, TypingKeysAndChoosingChangeTheWidgetsAsAPersonWould) {
  ok("uiInput -type \"Hello\" drvEdit");
  ok("uiInput -key Backspace drvEdit");
  EXPECT_EQ(edit->text().toStdString(), "Hell");
  ok("uiInput -click drvCheck");
  EXPECT_TRUE(check->isChecked());
  spin->setValue(7);
  ok("uiInput -key \"Ctrl+A\" drvSpin; uiInput -type \"42\" drvSpin; uiInput -key Return drvSpin");
  EXPECT_EQ(spin->value(), 42);
  ok("uiInput -choose \"Beta\" drvCombo");
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(activated, std::vector<int>{1});
  ok("uiInput -choose \"three\" drvList");
  EXPECT_EQ(list->currentRow(), 2);

  EXPECT_EQ(ok("uiQuery -text drvEdit").asString(), "Hell");
  EXPECT_EQ(ok("uiQuery -text drvBtn").asString(), "Press Me");
  EXPECT_EQ(ok("uiQuery -checked drvCheck").asInt(), 1);
  EXPECT_EQ(ok("uiQuery -value drvSpin").asFloat(), 42.0);
  EXPECT_EQ(ok("uiQuery -value drvCombo").asFloat(), 1.0);
  EXPECT_EQ(ok("uiQuery -items drvCombo").strings(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(ok("uiQuery -enabled drvOff").asInt(), 0);
  EXPECT_EQ(ok("uiQuery -visible drvBtn").asInt(), 1);
  EXPECT_EQ(ok("uiQuery -windowTitle drvBtn").asString(), "Driver Window");
  EXPECT_EQ(ok("uiQuery -exists drvNothing").asInt(), 0);
  const QRect g(button->pos(), button->size());
  EXPECT_EQ(ok("uiQuery -geometry drvBtn").ints(), (std::vector<int>{g.x(), g.y(), g.width(), g.height()}));
  EXPECT_EQ(ok("uiQuery -children drvWin").strings(),
            (std::vector<std::string>{"drvBtn", "drvOff", "drvEdit", "drvCheck", "drvSpin", "drvCombo", "drvList",
                                      "drvLog", "drvOpen", "drvMenuBtn", "drvAsk"}));
}

TEST_F(UiDriverTest, RefusalsSayWhatIsWrongAndChangeNothing) {
  const struct {
    const char* mel;
    const char* error;
  } cases[] = {
      {"uiInput -click drvNothing", "uiInput: no widget named 'drvNothing'"},
      {"uiInput -click drvOff", "uiInput: 'drvOff' is not enabled"},
      {"uiInput -click -at 5000 5 drvBtn", "is outside 'drvBtn'"},
      {"uiInput -choose \"Zeta\" drvCombo", "the combo box has no item 'Zeta' (it has: Alpha, Beta, Gamma)"},
      {"uiInput -choose \"four\" drvList", "the list has no item 'four'"},
      {"uiInput -choose \"x\" drvBtn", "is not a menu, combo box or list"},
      {"uiInput -key Hyper drvEdit", "unknown key 'Hyper'"},
      {"uiInput drvBtn", "give one action"},
      {"uiInput -click -accept drvBtn", "give one action"},
      {"uiInput -accept", "uiInput: no dialog is open to accept"},
      {"uiInput -dialog \"uiInput -accept\" -click drvBtn", "uiInput: no dialog opened"},
      {"uiQuery -value drvEdit", "'drvEdit' has no value"},
      {"uiQuery drvEdit", "give what to read"},
      {"uiGrab drvNothing \"/tmp/x.png\"", "no widget named 'drvNothing'"},
  };
  for (const auto& t : cases) {
    const std::string e = failure(t.mel);
    EXPECT_NE(e.find(t.error), std::string::npos) << t.mel << " gave: " << e;
  }
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_EQ(clicks, 1) << "the click whose dialog never came still happened";
}

TEST_F(UiDriverTest, StepsAnswerTheModalDialogsAndPopupsAnActionOpens) {
  ok("uiInput -dialog \"uiInput -type \\\"abc\\\" drvDialogEdit; uiInput -accept\" -click drvOpen");
  ok("uiInput -dialog \"uiInput -type \\\"zzz\\\" drvDialogEdit; uiInput -reject\" -click drvOpen");
  EXPECT_EQ(dialogResults, (std::vector<int>{QDialog::Accepted, QDialog::Rejected}));
  EXPECT_EQ(dialogTexts, (std::vector<std::string>{"abc", "zzz"}));

  ok("uiInput -dialog \"uiInput -choose \\\"More|Deep\\\"\" -rightClick drvMenuBtn");
  ok("uiInput -dialog \"uiInput -choose Copy\" -rightClick drvMenuBtn");
  EXPECT_EQ(menuChoices, (std::vector<std::string>{"Deep", "Copy"}));

  ok("uiInput -dialog \"uiInput -accept\" -click drvAsk");
  ok("uiInput -dialog \"uiInput -reject\" -click drvAsk");
  EXPECT_EQ(answers, (std::vector<int>{QMessageBox::Yes, QMessageBox::No}));

  // Steps that leave the dialog open, or fail, are reported; the dialog is closed either way.
  EXPECT_NE(failure("uiInput -dialog \"print 1\" -click drvOpen").find("left 'drvDialog' (\"Question\") open; it was closed"),
            std::string::npos);
  EXPECT_NE(failure("uiInput -dialog \"uiInput -choose \\\"More|Dimmed\\\"\" -rightClick drvMenuBtn")
                .find("the steps for"),
            std::string::npos);
  EXPECT_EQ(dialogResults.back(), QDialog::Rejected);
  EXPECT_EQ(menuChoices.back(), "(none)");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(UiDriverTest, MenuBarPathsTriggerTheItemThroughItsMenus) {
  auto* bar = static_cast<QMainWindow*>(MQtUtil::mainWindow())->menuBar();
  QMenu* top = bar->addMenu("&Test");
  QMenu* sub = top->addMenu("Sub");
  int triggered = 0, shown = 0;
  QObject::connect(sub->addAction("Item(s)..."), &QAction::triggered, [&] { ++triggered; });
  sub->addAction("Off")->setEnabled(false);
  QObject::connect(sub, &QMenu::aboutToShow, [&] { ++shown; });
  ok("uiInput -menuPath \"Test|Sub|Item(s)...\"");
  EXPECT_EQ(triggered, 1);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(top->isVisible());
  EXPECT_FALSE(sub->isVisible());
  EXPECT_NE(failure("uiInput -menuPath \"Test|Nope\"").find("the menu has no item 'Nope' (it has: Sub)"),
            std::string::npos);
  EXPECT_NE(failure("uiInput -menuPath \"Test|Sub|Off\"").find("'Off' is not enabled"), std::string::npos);
  EXPECT_NE(failure("uiInput -menuPath \"Test|Sub\"").find("is a submenu"), std::string::npos);
  EXPECT_NE(failure("uiInput -menuPath \"Nope|Item\"").find("the menu bar has no menu 'Nope'"), std::string::npos);
  EXPECT_EQ(triggered, 1);
  delete top;
}

TEST_F(UiDriverTest, GrabWritesTheWidgetAsDrawn) {
  button->setStyleSheet("background: rgb(10, 200, 30); border: none;");
  const std::string file = prefs->path() + "/grabs/button.png";
  ok("uiGrab drvBtn \"" + file + "\"");
  QImage got(QString::fromStdString(file));
  ASSERT_FALSE(got.isNull());
  const QImage expected = button->grab().toImage();
  EXPECT_EQ(got.size(), expected.size());
  if (got.convertToFormat(QImage::Format_RGB32) != expected.convertToFormat(QImage::Format_RGB32)) {
    ADD_FAILURE() << "the grab differs: " << mqtest::keepImage(got, "actual") << " "
                  << mqtest::keepImage(expected, "expected");
  }
  EXPECT_EQ(got.pixel(got.width() / 2, 2) & 0xffffff, qRgb(10, 200, 30) & 0xffffffu);
}

class UiDriverBatchTest : public mqtest::HostTest {};

TEST_F(UiDriverBatchTest, BatchModeHasNothingToDrive) {
  for (const char* mel : {"uiInput -click x", "uiQuery -text x", "uiGrab x \"/tmp/x.png\""}) {
    sink.clear();
    EXPECT_FALSE(run(mel).status);
    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors().back().find("there is no user interface in batch mode"), std::string::npos) << mel;
  }
  EXPECT_EQ(ok("uiQuery -exists x").asInt(), 0);
}

}  // namespace
