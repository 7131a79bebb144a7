// The flat button: which mouse gestures make a click, and what its picture looks like
// plain, hovered and tinted.
#include "support/host_fixture.h"

#include <QDir>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include "panels/flat_button.h"

namespace {

class FlatButtonTest : public mqtest::UiHostTest {};

struct Gesture {
  const char* name;
  Qt::MouseButton button;
  QPoint press;
  QPoint release;
  int pressed, released, clicked;
};

TEST_F(FlatButtonTest, ClickOnlyWhenReleasedInside) {
  const Gesture gestures[] = {
      {"inside", Qt::LeftButton, {5, 5}, {20, 25}, 1, 1, 1},
      {"released outside", Qt::LeftButton, {5, 5}, {40, 10}, 1, 1, 0},
      {"released above", Qt::LeftButton, {5, 5}, {5, -1}, 1, 1, 0},
      {"on the last pixel", Qt::LeftButton, {5, 5}, {29, 29}, 1, 1, 1},
      {"right button", Qt::RightButton, {5, 5}, {5, 5}, 0, 0, 0},
  };
  for (const Gesture& g : gestures) {
    mq::FlatButton button;
    QSignalSpy pressed(&button, &mq::FlatButton::pressed);
    QSignalSpy released(&button, &mq::FlatButton::released);
    QSignalSpy clicked(&button, &mq::FlatButton::clicked);
    QTest::mousePress(&button, g.button, Qt::NoModifier, g.press);
    QTest::mouseRelease(&button, g.button, Qt::NoModifier, g.release);
    EXPECT_EQ(pressed.count(), g.pressed) << g.name;
    EXPECT_EQ(released.count(), g.released) << g.name;
    EXPECT_EQ(clicked.count(), g.clicked) << g.name;
  }
}

// Left half opaque red, right half clear: shown 20 x 20 in a 30 x 30 button with inset 10.
QImage halfRed() {
  QImage image(10, 10, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 5; ++x) image.setPixelColor(x, y, Qt::red);
  return image;
}

// The picture the button shows, compared with the left half in `ink` and the right half
// clear; the columns where smoothing blends the edge are left out. Both pictures are
// saved on a mismatch.
void expectPicture(const mq::FlatButton& button, const QColor& ink, const char* name) {
  const QImage actual = button.pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
  QImage expected(20, 20, QImage::Format_ARGB32);
  expected.fill(Qt::transparent);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) expected.setPixelColor(x, y, ink);
  bool same = actual.size() == expected.size();
  for (int y = 0; same && y < 20; ++y)
    for (int x = 0; same && x < 20; ++x)
      if ((x < 8 || x > 11) && actual.pixel(x, y) != expected.pixel(x, y)) same = false;
  if (!same) {
    const QString dir = QStringLiteral(MQ_TEST_OUTPUT_DIR "/flat_button");
    QDir().mkpath(dir);
    actual.save(dir + QStringLiteral("/%1-actual.png").arg(QLatin1String(name)));
    expected.save(dir + QStringLiteral("/%1-expected.png").arg(QLatin1String(name)));
  }
  EXPECT_TRUE(same) << name << ": pictures in " MQ_TEST_OUTPUT_DIR "/flat_button";
}

void hover(mq::FlatButton& button, bool in) {
  QEvent event(in ? QEvent::Enter : QEvent::Leave);
  QApplication::sendEvent(&button, &event);
}

TEST_F(FlatButtonTest, HoverWhitensThePictureUnlessTintedOrDisabled) {
  mq::FlatButton button;
  button.setImage(halfRed(), 10);
  expectPicture(button, Qt::red, "plain");
  hover(button, true);
  expectPicture(button, Qt::white, "hovered");
  hover(button, false);
  expectPicture(button, Qt::red, "left");

  button.setColors(QColor(), Qt::blue);
  expectPicture(button, Qt::blue, "tinted");
  hover(button, true);
  expectPicture(button, Qt::blue, "tinted-hovered");
  hover(button, false);

  mq::FlatButton still;
  still.setImage(halfRed(), 10);
  still.setHoverEnabled(false);
  hover(still, true);
  expectPicture(still, Qt::red, "hover-disabled");
}

TEST_F(FlatButtonTest, ColoursAndStyleSheet) {
  mq::FlatButton button;
  EXPECT_EQ(button.size(), QSize(30, 30));
  const QColor palette = button.palette().color(button.backgroundRole());
  EXPECT_EQ(button.color(), palette);

  button.setColors(QColor(10, 20, 30));
  EXPECT_EQ(button.color(), QColor(10, 20, 30));
  EXPECT_EQ(button.styleSheet().toStdString(),
            "QLabel { background-color : #0a141e; border-radius: 0; border-width: 0; border-color: " +
                palette.name().toStdString() + "; border-style: solid }");

  // An invalid background falls back to the palette's, which a swatch then reports.
  button.setColors(QColor());
  EXPECT_EQ(button.color(), palette);
  EXPECT_TRUE(button.pixmap(Qt::ReturnByValue).isNull());
}

}  // namespace
