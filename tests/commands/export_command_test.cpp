// kwMarquillExport through the host: the files hold exactly what the view composes (read
// back by Qt's PNG reader and by ours), one layer's own pixels, other sizes framed as the
// render is, and nothing is written (or left half-written) when the export is refused,
// fails or is cancelled.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commands/commands_fixture.h"

#include <maya/MQtUtil.h>

#include "data/layer_data_codec.h"
#include "model/image_compare.h"
#include "model/png_codec.h"
#include "model/sequence_export.h"
#include "support/host_fixture.h"

namespace {

using mqtest::Outcome;
using Errors = std::vector<std::string>;

// A drawing that overlaps the others with soft, half-transparent edges, so composing
// them exercises blending rather than copying.
QImage Drawing(int seed) {
  QImage image = mq::NewCanvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor((seed * 70) % 256, 255 - (seed * 45) % 256, (seed * 110) % 256, 60 + (seed * 37) % 180));
  p.drawEllipse(QRectF(100 + seed * 61 % 400, 80 + seed * 43 % 400, 420.5, 333.25));
  p.setBrush(QColor(20, 40, (seed * 90) % 256, 200));
  p.drawRect(QRectF(300.5, 250 + seed * 17 % 300, 250, 120));
  return image;
}

std::vector<std::string> FilesIn(const QString& dir) {
  std::vector<std::string> out;
  for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    out.push_back(f.toStdString());
  return out;
}

class ExportCommand : public mqtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    out = std::make_unique<mqtest::TempDir>();
    dir = QString::fromStdString(out->path());
    mq::prefs().ghostPrev = false;
    mq::prefs().ghostNext = false;
    // persp: "Under" frames 1 and 4, "Over" frames 2 and 5, "Hidden" (hidden) frame 1.
    makeNodeWithLayers("persp", "Under Over* Hidden");
    put(0, {{1, 1}, {4, 2}});
    put(1, {{2, 3}, {5, 4}});
    put(2, {{1, 5}});
    ok("kwMarquillLayer -ev off 2 persp");
    ok("playbackOptions -min 0 -max 6");
    session->flushUndo();
    sink.clear();
  }
  void TearDown() override {
    mq::layerdata::SetWorkerThreads(0);
    CommandTest::TearDown();
  }
  // Frames of layer `index` of persp: {number, drawing seed}. Seeds above 3 are put in as
  // PNG bytes, the others decoded, so both kinds of frame feed the export.
  void put(int index, std::vector<std::pair<int, int>> frames) {
    mq::Layer* layer = model()->LayerAt("persp", index);
    for (auto [number, seed] : frames) {
      auto frame = std::make_unique<mq::Frame>(MTime(number, MTime::uiUnit()), Drawing(seed));
      if (seed > 3) frame->Compress();
      layer->InsertFrame(std::move(frame));
    }
  }
  // The composite the view shows at `frame`, as the model composes it.
  QImage viewed(int frame) {
    setTime(frame);
    const QImage* composite = model()->Compose("persp");
    return composite ? composite->copy() : QImage();
  }
  QString file(const char* name) const { return dir + "/" + name; }
  std::unique_ptr<mqtest::TempDir> out;
  QString dir;
};

TEST_F(ExportCommand, EveryFileDecodesToTheCompositeTheViewShowsAtItsFrame) {
  std::vector<QImage> expected;
  for (int f = 0; f <= 6; ++f) expected.push_back(viewed(f));
  setTime(3);
  // Ghosts are a drawing aid of the view, never part of what goes out.
  mq::prefs().ghostPrev = true;
  mq::prefs().ghostNext = true;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    mq::layerdata::SetWorkerThreads(threads);
    const Outcome o = line("kwMarquillExport -force -file " + mqtest::melQuote(file("shot").toStdString()) + " persp");
    ASSERT_TRUE(o.ok) << sink.transcript();
    EXPECT_FALSE(o.recorded);
    ASSERT_EQ(o.type, mqhost::mel::Type::StringArray);
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"shot.0000.png", "shot.0001.png", "shot.0002.png", "shot.0003.png",
                                                      "shot.0004.png", "shot.0005.png", "shot.0006.png"}));
    for (int f = 0; f <= 6; ++f) {
      SCOPED_TRACE(f);
      const QString path = mq::ExportFileName(file("shot"), f);
      QImage byQt(path);
      ASSERT_FALSE(byQt.isNull());
      QFile in(path);
      ASSERT_TRUE(in.open(QIODevice::ReadOnly));
      QImage byUs;
      ASSERT_TRUE(mq::DecodePng(in.readAll(), byUs));
      EXPECT_TRUE(mqtest::ImagesMatch(byQt.convertToFormat(QImage::Format_RGBA8888), expected[size_t(f)],
                                      QStringLiteral("export_qt_%1_%2").arg(threads).arg(f)));
      EXPECT_TRUE(mqtest::ImagesMatch(byUs, expected[size_t(f)], QStringLiteral("export_ours_%1_%2").arg(threads).arg(f)));
    }
  }
  // The export changed nothing the user works with.
  EXPECT_EQ(ok("currentTime -q").asFloat(), 3.0);
  EXPECT_EQ(model()->ActiveLayerIndex("persp"), 1);
  EXPECT_EQ(undoDepth(), 0u);
}

TEST_F(ExportCommand, DrawnOnlyAndOneLayerWriteWhereDrawingsStartAndTheLayersOwnPixels) {
  struct Row {
    const char* flags;
    std::vector<std::string> files;
  };
  const Row rows[] = {
      {"-drawnOnly", {"d.0001.png", "d.0002.png", "d.0004.png", "d.0005.png"}},  // the hidden layer's 1 counts as Under's
      {"-do -frameRange 2 4", {"d.0002.png", "d.0004.png"}},
      {"-do -layerIndex 2", {"d.0001.png"}},  // hidden, but asked for by name
      {"-layerIndex 0 -fr 0 2", {"d.0000.png", "d.0001.png", "d.0002.png"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const Outcome o = line(std::string("kwMarquillExport ") + r.flags + " -f " + mqtest::melQuote(file("d").toStdString()) + " persp");
    ASSERT_TRUE(o.ok) << sink.transcript();
    EXPECT_EQ(FilesIn(dir), r.files);
  }
  // One layer: its held drawing as it is, transparent before its first frame.
  const QImage before(file("d.0000.png"));
  EXPECT_TRUE(mqtest::ImagesMatch(before.convertToFormat(QImage::Format_RGBA8888), mq::NewCanvas(), "export_layer_0"));
  for (const char* name : {"d.0001.png", "d.0002.png"}) {
    const QImage held(file(name));
    EXPECT_TRUE(mqtest::ImagesMatch(held.convertToFormat(QImage::Format_RGBA8888), Drawing(1), name));
  }
}

TEST_F(ExportCommand, AnotherSizeSpansItsWidthCentredAsTheRenderFramesTheCanvas) {
  // An opaque block over the canvas's left half, from a quarter to three quarters down.
  ok("kwMarquillLayer -deleteAll persp");
  ok("kwMarquillLayer -add persp");
  QImage block = mq::NewCanvas();
  QPainter(&block).fillRect(QRect(0, 256, 512, 512), QColor(255, 0, 0));
  auto frame = std::make_unique<mq::Frame>(MTime(1, MTime::uiUnit()), block);
  model()->InsertFrame("persp", frame);
  struct Row {
    unsigned w, h;
    std::vector<QPoint> red, clear;
  };
  const Row rows[] = {
      // Wider than tall: the square's top and bottom quarters fall outside.
      {512, 256, {{10, 10}, {128, 128}, {250, 245}}, {{262, 10}, {500, 128}}},
      // Taller than wide: transparent bands above and below the square.
      {256, 512, {{10, 200}, {120, 310}}, {{10, 10}, {10, 500}, {200, 256}, {130, 256}}},
      {1024, 1024, {{0, 256}, {511, 767}}, {{512, 256}, {0, 255}, {0, 768}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.w) + " x " + std::to_string(r.h));
    const Outcome o = line("kwMarquillExport -fo -fr 1 1 -size " + std::to_string(r.w) + " " + std::to_string(r.h) +
                           " -f " + mqtest::melQuote(file("s").toStdString()) + " persp");
    ASSERT_TRUE(o.ok) << sink.transcript();
    const QImage got = QImage(file("s.0001.png")).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(got.size(), QSize(int(r.w), int(r.h)));
    for (QPoint p : r.red) EXPECT_EQ(got.pixelColor(p), QColor(255, 0, 0)) << p.x() << "," << p.y();
    for (QPoint p : r.clear) EXPECT_EQ(got.pixelColor(p).alpha(), 0) << p.x() << "," << p.y();
  }
}

TEST_F(ExportCommand, RefusalsSayWhatIsWrongAndWriteNothing) {
  QFile taken(file("t.0002.png"));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.write("mine");
  taken.close();
  QDir(dir).mkdir("x.0003.png");
  const std::string t = mqtest::melQuote(file("t").toStdString());
  const std::string x = mqtest::melQuote(file("x").toStdString());
  const std::string sub = mqtest::melQuote(file("none/t").toStdString());
  struct Row {
    std::string line;
    std::string error;
  };
  const Row rows[] = {
      {"kwMarquillExport persp", "[Marquill2] Export needs a file name: -file PATH (PATH.0001.png, ... are written)"},
      {"kwMarquillExport -f \"\" persp", "[Marquill2] Export needs a file name: -file PATH (PATH.0001.png, ... are written)"},
      {"kwMarquillExport -f " + sub + " persp", "[Marquill2] Folder does not exist: " + file("none").toStdString()},
      {"kwMarquillExport -f " + t + " persp",
       "[Marquill2] File already exists: " + file("t.0002.png").toStdString() + " (-force overwrites)"},
      {"kwMarquillExport -force -f " + x + " persp", "[Marquill2] Not a file: " + file("x.0003.png").toStdString()},
      {"kwMarquillExport -fr 5 1 -f " + t + " persp", "[Marquill2] Invalid frame range: 5 to 1"},
      {"kwMarquillExport -fr 0 100000 -f " + t + " persp", "[Marquill2] Too many frames to export: 100001 (at most 100000 at once)"},
      {"kwMarquillExport -sz 0 10 -f " + t + " persp", "[Marquill2] Invalid export size: 0 x 10 (1 to 8192 on each side)"},
      {"kwMarquillExport -sz 100 8193 -f " + t + " persp", "[Marquill2] Invalid export size: 100 x 8193 (1 to 8192 on each side)"},
      {"kwMarquillExport -li 3 -f " + t + " persp", "[Marquill2] Layer does not exist for camera (index): persp (3)"},
      {"kwMarquillExport -f " + t + " nowhere", "[Marquill2] Camera does not exist: nowhere"},
      {"kwMarquillExport -f " + t, "[Marquill2] Camera not specified"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    const Outcome o = line(r.line);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.errors, Errors{r.error});
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"t.0002.png", "x.0003.png"}));
  }
  QFile kept(file("t.0002.png"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("mine"));
  // -force replaces it with the frame.
  ASSERT_TRUE(line("kwMarquillExport -force -fr 2 2 -f " + t + " persp").ok) << sink.transcript();
  EXPECT_TRUE(mqtest::ImagesMatch(QImage(file("t.0002.png")).convertToFormat(QImage::Format_RGBA8888), viewed(2), "forced"));
  ok("delete marquill");
  EXPECT_EQ(line("kwMarquillExport -f " + t + " persp").errors, Errors{"[Marquill2] Node not found"});
}

TEST_F(ExportCommand, AFileThatCannotBeWrittenLeavesNoneOfTheSequence) {
  // Where frame 3's file would first be written stands a folder.
  QDir(dir).mkdir("w.0003.png.partial");
  const Outcome o = line("kwMarquillExport -f " + mqtest::melQuote(file("w").toStdString()) + " persp");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.errors, Errors{"[Marquill2] Failed to write file: " + file("w.0003.png").toStdString()});
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"w.0003.png.partial"});
  EXPECT_TRUE(QFileInfo(file("w.0003.png.partial")).isDir());
}

TEST(ExportFileName, NumbersGoWhereThePatternSays) {
  struct Row {
    const char* pattern;
    int number;
    const char* name;
  };
  const Row rows[] = {
      {"/out/shot", 1, "/out/shot.0001.png"},
      {"/out/shot.png", 12, "/out/shot.0012.png"},
      {"/out/shot.PNG", 123456, "/out/shot.123456.PNG"},
      {"/out/shot", -5, "/out/shot.-0005.png"},
      {"/o.ut/b_###.png", 7, "/o.ut/b_007.png"},
      {"/out/#/c.##", 3, "/out/#/c.03.png"},  // only the file name is a pattern
      {"rel/d_#", 42, "rel/d_42.png"},
  };
  for (const Row& r : rows) EXPECT_EQ(mq::ExportFileName(r.pattern, r.number).toStdString(), r.name) << r.pattern;
}

// A cancel part-way, once files have been written: every one of them goes again, and
// none of the names a finished sequence has is left.
TEST(WriteSequence, ACancelAfterSomeFramesRemovesEveryFileWritten) {
  mqtest::TempDir out;
  const QString dir = QString::fromStdString(out.path());
  mq::ExportJob job;
  job.sources.push_back({Drawing(1), QByteArray()});
  job.sources.push_back({QImage(), mq::EncodePng(Drawing(2))});
  for (int n = 1; n <= 60; ++n) job.frames.push_back({n, mq::ExportFileName(dir + "/k", n), {0, 1}});
  job.threads = 3;
  int most = 0;
  std::vector<std::string> seenWhileRunning;
  QString error;
  const mq::ExportOutcome outcome = mq::WriteSequence(
      job,
      [&](int done, int) {
        most = std::max(most, done);
        if (done < 10) return true;
        if (seenWhileRunning.empty()) seenWhileRunning = FilesIn(dir);
        return false;
      },
      error);
  EXPECT_EQ(outcome, mq::ExportOutcome::Cancelled);
  EXPECT_GE(most, 10);
  ASSERT_GE(seenWhileRunning.size(), 10u);  // written, under their temporary names only
  for (const std::string& f : seenWhileRunning) EXPECT_NE(f.find(".png.partial"), std::string::npos) << f;
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{});
  // Not cancelled, the same job ends with every file under its name and nothing else.
  EXPECT_EQ(mq::WriteSequence(job, {}, error), mq::ExportOutcome::Written);
  EXPECT_EQ(FilesIn(dir).size(), 60u);
  for (const std::string& f : FilesIn(dir)) EXPECT_EQ(f.find(".partial"), std::string::npos) << f;
}

// Drawings kept as PNG bytes, as a loaded scene holds them, are decoded by the workers,
// which decode each into a canvas the frame before no longer shows: drawings of three
// layers held for one to three frames and staggered, with damaged bytes among them
// (which show nothing), give every file exactly the composite of its decoded drawings.
TEST(WriteSequence, DrawingsHeldAsPngBytesGiveEachFrameItsOwnComposite) {
  mqtest::TempDir out;
  const QString dir = QString::fromStdString(out.path());
  mq::ExportJob job;
  std::vector<QImage> decoded;
  for (int d = 0; d < 14; ++d) {
    QByteArray png = mq::EncodePng(Drawing(d + 3));
    if (d == 5) png.truncate(png.size() / 2);
    job.sources.push_back({QImage(), png});
    decoded.push_back(d == 5 ? QImage() : Drawing(d + 3));
  }
  const int frames = 16;
  for (int n = 0; n < frames; ++n) {
    std::vector<int> sources;
    for (int layer = 0; layer < 3; ++layer) sources.push_back((n + layer) / (layer + 1) % 14);
    job.frames.push_back({n, mq::ExportFileName(dir + "/h", n), sources});
  }
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    job.threads = threads;
    QString error;
    ASSERT_EQ(mq::WriteSequence(job, {}, error), mq::ExportOutcome::Written) << error.toStdString();
    for (int n = 0; n < frames; ++n) {
      SCOPED_TRACE(n);
      std::vector<QImage> images;
      for (int s : job.frames[size_t(n)].sources) images.push_back(decoded[size_t(s)]);
      const QImage expected = mq::ExportImage(images, true, job.size);
      QImage written(job.frames[size_t(n)].path);
      ASSERT_FALSE(written.isNull());
      EXPECT_TRUE(mqtest::ImagesMatch(written.convertToFormat(QImage::Format_RGBA8888), expected,
                                      QStringLiteral("export_held_%1_%2").arg(threads).arg(n)));
    }
    for (const mq::ExportFrame& frame : job.frames) QFile::remove(frame.path);
  }
}

// With a user interface the export shows the host's progress window; its Cancel stops
// the export and takes back every file written so far.
class ExportCommandUi : public ExportCommand {
 protected:
  ExportCommandUi() { withUserInterface = true; }
};

std::string Quoted(const std::string& mel) {
  std::string out = "\"";
  for (char c : mel) out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

TEST_F(ExportCommandUi, CancelInTheProgressWindowLeavesNoFileThatLooksFinished) {
  mq::layerdata::SetWorkerThreads(2);
  const std::string exportLine = "kwMarquillExport -fr 1 120 -f " + mqtest::melQuote(file("c").toStdString()) + " persp";
  // The driver answers the progress window as soon as it shows: it reads the title, then
  // presses Cancel.
  const std::string steps =
      "global string $gSeen; $gSeen = `uiQuery -windowTitle progressWindow`; uiInput -reject";
  run("uiInput -dialog " + Quoted(steps) + " -run " + Quoted(exportLine));
  EXPECT_NE(sink.transcript().find("[Marquill2] Export cancelled."), std::string::npos) << sink.transcript();
  EXPECT_EQ(ok("$gSeen = $gSeen").asString(), "Export Drawings");
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{});
  EXPECT_EQ(MQtUtil::findWindow("progressWindow"), nullptr);
  // Not cancelled, the same line writes the whole sequence and closes the window.
  ASSERT_TRUE(line(exportLine).ok) << sink.transcript();
  EXPECT_EQ(FilesIn(dir).size(), 120u);
  EXPECT_EQ(MQtUtil::findWindow("progressWindow"), nullptr);
}

}  // namespace
