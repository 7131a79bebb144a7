// The host's UI toolkit (controls, layouts, dialogs) driven from MEL: each script in
// toolkit/ runs in a fresh session with the user interface offscreen (a script whose name
// ends in "_batch" in batch mode), and what it prints and reports, in order, must be
// exactly its .out file. The scripts click, type and move sliders with the UI driver, so
// the callbacks run as a person's input runs them.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <maya/MQtUtil.h>

#include "core/messages.h"
#include "core/session.h"
#include "support/host_fixture.h"
#include "ui/ui_support.h"

namespace {

namespace fs = std::filesystem;

// Messages and prints interleaved, as a terminal shows them.
class TranscriptSink : public mqhost::MessageSink {
 public:
  void write(mqhost::MessageKind kind, const std::string& text) override {
    if (kind == mqhost::MessageKind::Output)
      out += text;
    else
      out += mqhost::formatMessage(kind, text) + "\n";
  }
  std::string out;
};

std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> scripts() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(MQ_SOURCE_DIR) / "tests/ui/toolkit"))
    if (e.path().extension() == ".mel") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ToolkitScript : public ::testing::TestWithParam<std::string> {};

TEST_P(ToolkitScript, PrintsExactlyWhatItsOutFileSays) {
  const fs::path dir = fs::path(MQ_SOURCE_DIR) / "tests/ui/toolkit";
  const std::string name = GetParam();
  const bool batch = name.size() > 6 && name.compare(name.size() - 6, 6, "_batch") == 0;
  mqtest::TempDir prefs;
  TranscriptSink sink;
  mqhost::SessionOptions o;
  o.batch = batch;
  o.offscreen = !batch;
  o.prefsDir = prefs.path();
  o.sink = &sink;
  auto session = std::make_unique<mqhost::Session>(o);
  // The script's scratch files (grabs) go to the session's own folder.
  session->execute("global string $gToolkitTmp = \"" + prefs.path() + "\";", false, false);
  const mqhost::Session::Exec r = session->sourceFile((dir / (name + ".mel")).string(), true);
  session.reset();
  // Messages name the script by its path; the folder is this checkout's.
  const std::string folder = dir.string() + "/";
  for (size_t at = sink.out.find(folder); at != std::string::npos; at = sink.out.find(folder, at))
    sink.out.erase(at, folder.size());
  // MQ_WRITE_EXPECTED=1 writes what the scripts printed as their .out files, to be read
  // through before they are committed.
  if (std::getenv("MQ_WRITE_EXPECTED")) std::ofstream(dir / (name + ".out"), std::ios::binary) << sink.out;
  const std::string expected = readFile(dir / (name + ".out"));
  EXPECT_TRUE(r.status) << name << " failed:\n" << sink.out;
  EXPECT_EQ(sink.out, expected) << name << ".mel printed:\n" << sink.out;
}

INSTANTIATE_TEST_SUITE_P(Toolkit, ToolkitScript, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// What a test cannot read from MEL: the pixels of a control given a background colour, and
// the widgets' own state behind the registry's answers.
class ToolkitPixels : public mqtest::UiHostTest {};

TEST_F(ToolkitPixels, ABackgroundColourFillsTheControlAndAHiddenOneLeavesNoGap) {
  ok("window -wh 200 120 pixWin; columnLayout -adj true col;"
     "text -l \"\" -h 20 -bgc 1 0 0 red; text -l \"\" -h 20 -bgc 0 0 1 blue; showWindow pixWin");
  const std::string file = prefs->path() + "/pix.png";
  ok("uiGrab col \"" + file + "\"");
  QImage shot(QString::fromStdString(file));
  ASSERT_FALSE(shot.isNull());
  QImage expected(shot.size(), QImage::Format_RGB32);
  expected.fill(shot.pixel(0, shot.height() - 1));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < shot.width(); ++x) expected.setPixel(x, y, qRgb(255, 0, 0));
  for (int y = 20; y < 40; ++y)
    for (int x = 0; x < shot.width(); ++x) expected.setPixel(x, y, qRgb(0, 0, 255));
  const QImage actual = shot.convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(actual == expected) << mqtest::keepImage(actual, "actual") << " " << mqtest::keepImage(expected, "expected");

  // Hidden, the red one leaves its place to the blue one.
  ok("text -e -vis false red");
  ok("uiGrab col \"" + file + "\"");
  QImage after = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
  QImage moved = expected;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < moved.width(); ++x) moved.setPixel(x, y, y < 20 ? qRgb(0, 0, 255) : expected.pixel(0, expected.height() - 1));
  EXPECT_TRUE(after == moved) << mqtest::keepImage(after, "actual-hidden") << " " << mqtest::keepImage(moved, "expected-hidden");
}

}  // namespace
