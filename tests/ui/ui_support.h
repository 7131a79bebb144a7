// Helpers of the user-interface tests: image checks that keep what they saw.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>

#include <string>

namespace mqtest {

// The host's flat view background and its ground grid's axis lines.
inline QRgb viewBackground() { return qRgb(161, 161, 161); }
inline QRgb gridAxis() { return qRgb(40, 40, 40); }
inline QRgb gridLine() { return qRgb(118, 118, 118); }

// Saves an image under the test output folder, named after the running test.
inline std::string keepImage(const QImage& image, const std::string& what) {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  QDir().mkpath(MQ_TEST_OUTPUT_DIR);
  const std::string path = std::string(MQ_TEST_OUTPUT_DIR) + "/" + t->test_suite_name() + "." + t->name() + "-" +
                           what + ".png";
  image.save(QString::fromStdString(path));
  return path;
}

// Whether some pixel within `radius` of image position (x, y) has the colour.
inline bool colourNear(const QImage& image, int x, int y, QRgb colour, int radius = 1) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px >= 0 && py >= 0 && px < image.width() && py < image.height() &&
          (image.pixel(px, py) & 0xffffff) == (colour & 0xffffff))
        return true;
    }
  return false;
}

}  // namespace mqtest
