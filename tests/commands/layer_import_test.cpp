// kwMarquillLayer -importReviewdeck through the host: an image sequence on disk becomes
// one new layer, a frame per file at its number, each image fitted into the canvas; one
// undo takes it away, redo brings back the same frames; a bad sequence is refused with a
// message and changes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "commands/commands_fixture.h"
#include "core/ui_links.h"
#include "model/frame.h"
#include "model/image_compare.h"
#include "model/layer.h"

namespace {

using mqtest::Outcome;

class LayerImport : public mqtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    dir = std::make_unique<mqtest::TempDir>();
  }
  void TearDown() override {
    mq::uiLinks().importProgress = nullptr;
    CommandTest::TearDown();
  }
  QString path(const QString& name) const { return QString::fromStdString(dir->path()) + "/" + name; }
  void save(const QImage& image, const QString& name, const char* format = nullptr, int quality = -1) {
    ASSERT_TRUE(image.save(path(name), format, quality)) << name.toStdString();
  }
  void write(const QString& name, const QByteArray& bytes) {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray read(const QString& name) {
    QFile f(path(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  Outcome import(const QString& file, const std::string& name, const std::string& camera = "persp") {
    return line("kwMarquillLayer -importReviewdeck " + mqtest::melQuote(path(file).toStdString()) + " " +
                mqtest::melQuote(name) + " " + camera);
  }
  // The frame numbers of layer `index` of persp, "3 4 10".
  std::string numbers(int index) {
    mq::Layer* l = node()->layer("persp", index);
    if (!l) return "-";
    std::string out;
    for (int i = 0; i < l->FrameCount(); ++i) out += (i ? " " : "") + std::to_string(l->FrameAt(i)->FrameNumber());
    return out;
  }
  QImage pixels(int index, int frame) {
    mq::Layer* l = node()->layer("persp", index);
    if (!l || l->IndexOfFrame(frame) < 0) return QImage();
    return l->FrameAt(l->IndexOfFrame(frame))->Image();
  }
  std::unique_ptr<mqtest::TempDir> dir;
};

QImage solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_RGBA8888);
  img.fill(c);
  return img;
}

// A full canvas with a pattern in every channel, alpha included, so any change of the
// bytes on the way in shows.
QImage pattern() {
  QImage img(1024, 1024, QImage::Format_RGBA8888);
  for (int y = 0; y < 1024; ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < 1024; ++x) {
      row[4 * x + 0] = uchar(x);
      row[4 * x + 1] = uchar(y);
      row[4 * x + 2] = uchar(x ^ y);
      row[4 * x + 3] = uchar(255 - ((x + y) & 127));
    }
  }
  return img;
}

// What a fitted image should give: transparent, with `c` over the rectangle it fills.
QImage fitted(QRect area, QColor c) {
  QImage img(1024, 1024, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) img.setPixelColor(x, y, c);
  return img;
}

uint32_t crc32(const QByteArray& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) {
    c ^= uint8_t(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

QByteArray chunk(const char* type, const QByteArray& data) {
  QByteArray body = QByteArray(type, 4) + data;
  QByteArray out;
  const uint32_t n = uint32_t(data.size()), crc = crc32(body);
  for (int s = 24; s >= 0; s -= 8) out += char((n >> s) & 0xFF);
  out += body;
  for (int s = 24; s >= 0; s -= 8) out += char((crc >> s) & 0xFF);
  return out;
}

// A well-formed PNG header claiming 40000 x 40000 RGBA, with a token of data: what a
// decompression bomb looks like to anything that trusts the header.
QByteArray hugePngHeader() {
  QByteArray ihdr;
  for (uint32_t v : {40000u, 40000u})
    for (int s = 24; s >= 0; s -= 8) ihdr += char((v >> s) & 0xFF);
  ihdr += QByteArray("\x08\x06\x00\x00\x00", 5);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray("\x78\x9c\x03\x00", 4)) +
         chunk("IEND", QByteArray());
}

TEST_F(LayerImport, ASequenceBecomesOneLayerWithAFramePerFileFittedIntoTheCanvas) {
  makeNodeWithLayers("persp", "A*");
  save(pattern(), "shot.0003.png");
  save(solid(512, 256, QColor(255, 0, 0)), "shot.0004.png");  // wide: fills the width
  save(solid(128, 512, QColor(0, 0, 255, 128)), "shot.0010.png");  // tall, half transparent
  // Not of the sequence: another base, another kind, no number, not a number.
  save(solid(8, 8, Qt::green), "other.0005.png");
  save(solid(8, 8, Qt::green), "shot.0007.jpg");
  save(solid(8, 8, Qt::green), "shot.png");
  save(solid(8, 8, Qt::green), "shot.x7.png");
  setTime(5);

  Outcome o = import("shot.0004.png", "Review");
  ASSERT_TRUE(o.ok) << sink.transcript();
  EXPECT_EQ(o.result, "1");
  EXPECT_TRUE(o.recorded);
  EXPECT_EQ(layers("persp"), "A Review*");
  EXPECT_EQ(numbers(1), "3 4 10");
  EXPECT_EQ(node()->layer("persp", 1)->CurrentIndex(), 1);  // frame 4 is shown at 5

  EXPECT_TRUE(mqtest::ImagesMatch(pixels(1, 3), pattern(), "import_full_canvas"));
  EXPECT_TRUE(mqtest::ImagesMatch(pixels(1, 4), fitted(QRect(0, 256, 1024, 512), QColor(255, 0, 0)), "import_wide"));
  EXPECT_TRUE(mqtest::ImagesMatch(pixels(1, 10), fitted(QRect(384, 0, 256, 1024), QColor(0, 0, 255, 128)),
                                  "import_tall"));

  // One undo takes the whole layer away and makes A active again; redo brings back the
  // very same pixels without reading the files (they are gone by then).
  undo();
  EXPECT_EQ(layers("persp"), "A*");
  QDir(QString::fromStdString(dir->path())).removeRecursively();
  redo();
  EXPECT_EQ(layers("persp"), "A Review*");
  EXPECT_EQ(numbers(1), "3 4 10");
  EXPECT_TRUE(mqtest::ImagesMatch(pixels(1, 3), pattern(), "import_redo"));
}

TEST_F(LayerImport, AFileWithoutANumberIsOneFrameAtTheCurrentTimeAndJpegIsRead) {
  makeNodeWithLayers("persp", "A*");
  save(solid(300, 300, QColor(200, 40, 90)), "still.jpg", "JPEG", 95);
  setTime(12);
  ASSERT_TRUE(import("still.jpg", "Still").ok) << sink.transcript();
  EXPECT_EQ(numbers(1), "12");
  const QImage img = pixels(1, 12);
  // JPEG is lossy: a flat colour comes back within a few steps; the canvas is filled.
  const QColor c = img.pixelColor(512, 512);
  EXPECT_NEAR(c.red(), 200, 4);
  EXPECT_NEAR(c.green(), 40, 4);
  EXPECT_NEAR(c.blue(), 90, 4);
  EXPECT_EQ(img.pixelColor(0, 0).alpha(), 255);

  // A name already taken gets the model's unique name.
  save(solid(300, 300, QColor(200, 40, 90)), "again.0001.jpeg", "JPEG", 95);
  Outcome o = import("again.0001.jpeg", "A");
  ASSERT_TRUE(o.ok) << sink.transcript();
  EXPECT_EQ(layers("persp"), "A Still Layer 1*");
}

TEST_F(LayerImport, AHostileOrBrokenSequenceIsRefusedAndNothingChanges) {
  makeNodeWithLayers("persp", "A*");
  drawFrames("persp", "1:A 5:B");
  const QByteArray good = [&] {
    save(solid(64, 64, Qt::red), "probe.png");
    return read("probe.png");
  }();
  QByteArray jpeg;
  {
    save(solid(256, 256, Qt::red), "probe.jpg", "JPEG", 90);
    jpeg = read("probe.jpg");
  }
  write("bomb.0001.png", hugePngHeader());
  write("cut.0001.png", good.left(good.size() / 2));
  write("cutjpeg.jpg", jpeg.left(jpeg.size() - 40));
  write("fake.0001.jpg", good);  // a PNG under a JPEG name
  write("notes.0001.txt", "frame notes");
  write("empty.png", QByteArray());
  write("seq.0001.png", good);
  write("seq.0002.png", good.left(good.size() - 20));  // one bad file late in a good sequence
  write("seq.0003.png", good);
  write("dup.1.png", good);
  write("dup.01.png", good);

  struct Row {
    const char* name;
    QString file;
    std::string message;
  };
  const std::string p = "[Marquill2] ";
  auto at = [&](const char* f) { return path(QString::fromLatin1(f)).toStdString(); };
  const Row rows[] = {
      {"missing", "none.0001.png", p + "File does not exist: " + at("none.0001.png")},
      {"40000 x 40000 header", "bomb.0001.png",
       p + "Image too large to import (40000 x 40000, at most 8192 x 8192): " + at("bomb.0001.png")},
      {"truncated PNG", "cut.0001.png", p + "Failed to read image: " + at("cut.0001.png")},
      {"truncated JPEG", "cutjpeg.jpg", p + "Failed to read image: " + at("cutjpeg.jpg")},
      {"PNG data under a JPEG name", "fake.0001.jpg", p + "Not a JPEG image: " + at("fake.0001.jpg")},
      {"not an image name", "notes.0001.txt", p + "Not a PNG or JPEG file: " + at("notes.0001.txt")},
      {"empty file", "empty.png", p + "Not a PNG image: " + at("empty.png")},
      {"bad file inside a sequence", "seq.0003.png", p + "Failed to read image: " + at("seq.0002.png")},
      {"two files with one number", "dup.1.png",
       p + "Two files of the sequence have frame number 1: " + at("dup.01.png") + ", " + at("dup.1.png")},
  };
  const std::size_t depth = undoDepth();
  for (const Row& r : rows) {
    sink.clear();
    Outcome o = import(r.file, "Bad");
    EXPECT_FALSE(o.ok) << r.name;
    EXPECT_EQ(o.code, 1) << r.name;
    EXPECT_EQ(o.errors, std::vector<std::string>{r.message}) << r.name;
    EXPECT_FALSE(o.recorded) << r.name;
    EXPECT_EQ(layers("persp"), "A*") << r.name;
    EXPECT_EQ(frames("persp"), "[1:A] 5:B") << r.name;
    EXPECT_EQ(undoDepth(), depth) << r.name;
  }
}

TEST_F(LayerImport, NeedsTheNodeAndStopsWhenTheProgressIsCancelled) {
  save(solid(16, 16, Qt::red), "a.0001.png");
  Outcome o = import("a.0001.png", "L");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.errors, std::vector<std::string>{"[Marquill2] Node not found"});

  makeNodeWithLayers("persp", "A*");
  for (int n = 2; n <= 6; ++n) save(solid(16, 16, Qt::red), QStringLiteral("a.%1.png").arg(n, 4, 10, QLatin1Char('0')));
  std::vector<std::pair<int, int>> calls;
  mq::uiLinks().importProgress = [&](int done, int total) {
    calls.emplace_back(done, total);
    return false;  // the user pressed Cancel
  };
  o = import("a.0001.png", "L");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.errors, std::vector<std::string>{"[Marquill2] Import cancelled."});
  EXPECT_EQ(layers("persp"), "A*");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), std::make_pair(6, 6));  // told that the import ended

  calls.clear();
  mq::uiLinks().importProgress = [&](int done, int total) {
    calls.emplace_back(done, total);
    return true;
  };
  ASSERT_TRUE(import("a.0001.png", "L").ok) << sink.transcript();
  EXPECT_EQ(numbers(1), "1 2 3 4 5 6");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), std::make_pair(6, 6));
  for (const auto& c : calls) EXPECT_LE(c.first, c.second);
}

}  // namespace
