// The layer data object and its two saved forms: identity, shared managers, the exact
// forms of a small manager, save -> open -> save giving the same bytes, names that need
// escaping, and the reading rules the saved forms promise.
// The host fixture comes first: its headers must be read before Qt defines "emit".
#include "support/host_fixture.h"

#include <climits>
#include <memory>
#include <string>

#include <QBuffer>

#include <gtest/gtest.h>

#include <maya/MPxData.h>

#include "data/base_node_layer_data.h"
#include "data/layer_data_codec.h"
#include "data/layer_data_fixture.h"
#include "model/layer_manager.h"
#include "prefs/preferences.h"

namespace {

using mq::BaseNodeLayerData;
using mqtest::AllPixels;
using mqtest::BuildRich;
using mqtest::Bytes;
using mqtest::Describe;
using mqtest::MakeLayer;
using mqtest::Tokens;

// Shared base of the tests below. Preferences and the worker thread count are global state, so
// SetUp and TearDown put them back around each test; without that, one test's settings would leak
// into the next.
class LayerData : public mqtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Assigned after the host fixture is up, so each test starts from default preferences whatever
    // ran before it.
    mq::prefs() = mq::Preferences();
  }
  void TearDown() override {
    // OneThreadAndManyWriteAndReadAlike ends with the count at 1; putting back 0 here keeps later
    // tests from running under that setting.
    mq::layerdata::SetWorkerThreads(0);
    HostTest::TearDown();
  }
  // A data object with a new manager.
  static std::unique_ptr<BaseNodeLayerData> Fresh() {
    // A newly made data object has a null manager, so EnsureManager has to run before a test may
    // dereference Manager().
    auto data = std::make_unique<BaseNodeLayerData>();
    data->EnsureManager();
    return data;
  }
};

// ---- The object ---------------------------------------------------------------------------

// Some other plug-in's data, for copy().
class OtherData : public MPxData {
 public:
  // Does nothing, because this class only ever serves as a source: what matters is that its type
  // and id are not those of BaseNodeLayerData.
  void copy(const MPxData&) override {}
  MTypeId typeId() const override { return MTypeId(0x1234); }
  MString name() const override { return MString("otherData"); }
};

TEST_F(LayerData, IdentityCreatorAndManagerlessWriters) {
  // The test owns what creator() returns, so the unique_ptr frees it. The dynamic_cast then proves
  // the real type behind the base pointer.
  std::unique_ptr<MPxData> made(static_cast<MPxData*>(BaseNodeLayerData::creator()));
  auto* data = dynamic_cast<BaseNodeLayerData*>(made.get());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->typeId().id(), 0x11A887u);
  EXPECT_EQ(std::string(data->name().asChar()), "kwLayerData");
  EXPECT_EQ(data->Manager(), nullptr);

  // Starts as true, so finding false after the first write proves that the writer reported the
  // failure itself.
  bool ok = true;
  // Without a manager the text writer still leaves a token, -1, while the byte writer leaves
  // nothing at all. Both report failure.
  EXPECT_EQ(mqtest::WriteText(*data, &ok), "-1");
  EXPECT_FALSE(ok);
  EXPECT_EQ(mqtest::WriteBytes(*data, &ok), "");
  EXPECT_FALSE(ok);

  data->EnsureManager();
  // Holding this pointer keeps the first manager alive, so a replacement could not turn up at the
  // same address and pass for it. A second EnsureManager must keep the manager, or the layers in
  // it would be lost.
  const auto first = data->Manager();
  ASSERT_NE(first, nullptr);
  data->EnsureManager();
  EXPECT_EQ(data->Manager(), first);
}

// Copying a data object copies the pointer to its manager, not the layers. The test edits through
// each holder in turn and looks through the other.
TEST_F(LayerData, CopySharesOneManager) {
  auto a = Fresh();
  BaseNodeLayerData b;
  b.copy(*a);
  ASSERT_EQ(b.Manager(), a->Manager());
  a->Manager()->InsertLayer("persp", -1, MakeLayer("Sky"));
  EXPECT_EQ(b.Manager()->GetLayerName("persp", 0), "Sky");
  b.Manager()->InsertLayer("persp", -1, MakeLayer("Ground"));
  EXPECT_EQ(a->Manager()->LayerCount("persp"), 2);

  // The manager lives as long as one holder does.
  std::weak_ptr<mq::LayerManager> watch = a->Manager();
  // Drops one of the two holders; b alone must now keep the manager alive.
  a.reset();
  EXPECT_FALSE(watch.expired());
  OtherData other;
  b.copy(other);  // not ours: nothing happens
  EXPECT_EQ(b.Manager(), watch.lock());
  // Copying onto itself must neither drop the manager nor leave an extra reference, which the
  // count on the next line would show.
  b.copy(b);
  EXPECT_EQ(b.Manager().use_count(), 2);  // b and the local copy just made
}

// ---- The forms of a small manager ---------------------------------------------------------

// A master manager whose only layer "Layer" (visible, opacity 1, Anim, no frames) was added
// to persp.
std::unique_ptr<BaseNodeLayerData> OneMasterLayer() {
  auto data = std::make_unique<BaseNodeLayerData>();
  data->EnsureManager();
  // The mark differs from a new manager's, so a reader that dropped it would show up in the
  // comparisons made with this data.
  data->Manager()->SetMaster();
  data->Manager()->AddLayer("persp", 0, "Layer");
  return data;
}

// Pins both forms to the letter. The header is version 1, master 1, current camera and camera
// count 1; then come the camera's name, layer count 1 and active index 0; then the layer's name,
// frame count 0, visible 1, opacity 1 and state 0.
TEST_F(LayerData, OneMasterLayerOnPerspWritesTheTabledForms) {
  auto data = OneMasterLayer();
  ASSERT_EQ(Describe(*data->Manager()), "master=1 current=\"persp\"\npersp active=0: \"Layer\" v 1 Anim []");

  const std::string text = mqtest::WriteText(*data);
  EXPECT_EQ(text, "1 1 \"persp\" 1\n\t\t \"persp\" 1 0\n\t\t \"Layer\" 0 1 1 0\n\t\t");
  const std::string bytes = mqtest::WriteBytes(*data);
  // Integers take four bytes, lowest first, and a string is its length followed by its bytes, so
  // "persp" takes 9. The header is 18 bytes, the camera record 17 and the layer record 22, making
  // 57 in all.
  const std::string expected = Bytes()
                                   .i32(1).u8(1).str("persp").i32(1)
                                   .str("persp").i32(1).i32(0)
                                   .str("Layer").i32(0).u8(1).f32(1.0f).i32(0)
                                   .data();
  EXPECT_TRUE(mqtest::SameBytes(bytes, expected));

  // Each form is read into a manager of its own, since reading adds to what is already there and a
  // shared one would end up with two layers.
  auto fromText = Fresh();
  EXPECT_EQ(mqtest::ReadArgs(*fromText, mqtest::ArgsFromText(text)), MS::kSuccess);
  EXPECT_EQ(Describe(*fromText->Manager()), Describe(*data->Manager()));
  auto fromBytes = Fresh();
  EXPECT_EQ(mqtest::ReadBytes(*fromBytes, bytes), MS::kSuccess);
  EXPECT_EQ(Describe(*fromBytes->Manager()), Describe(*data->Manager()));
  EXPECT_TRUE(errors().empty()) << sink.transcript();
}

// The index is both input and output: the reader starts at it and leaves it just past its own
// tokens, so whoever reads on finds the next argument.
TEST_F(LayerData, ReadASCIIEndsOnePastTheLastTokenRead) {
  const std::string text = mqtest::WriteText(*OneMasterLayer());
  // The value is 12 tokens (4 for the header, 3 for the camera, 5 for the layer). With one word on
  // each side there are 14 arguments, so reading from 1 must end at 13, the place of "after".
  MArgList args = mqtest::ArgsFromText("\"before\" " + text + " \"after\"");
  auto data = Fresh();
  unsigned int index = 1;
  ASSERT_EQ(data->readASCII(args, index), MS::kSuccess);
  EXPECT_EQ(index, args.length() - 1);
}

// ---- Save -> open -> save -------------------------------------------------------------------

struct RoundTripCase {
  // Becomes the suffix of the test's name, so it may hold only letters and digits.
  const char* name;
  // True for the token form, false for the byte form.
  bool text;
  // The camera made current before saving; empty means that none is.
  const char* current;
};

class RoundTrip : public LayerData, public ::testing::WithParamInterface<RoundTripCase> {};

// One body serves both forms: the write and read lambdas pick the form from the parameter, and the
// rest compares the source with what was opened.
TEST_P(RoundTrip, SaveOpenSaveGivesTheSameBytesAndTheSameDrawings) {
  const RoundTripCase& c = GetParam();
  auto source = Fresh();
  BuildRich(*source->Manager(), c.current);
  // Taken from the source before anything is written, so the opened drawings are compared with the
  // state before saving.
  const std::vector<QByteArray> pixels = AllPixels(*source->Manager());

  auto write = [&](BaseNodeLayerData& d) { return c.text ? mqtest::WriteText(d) : mqtest::WriteBytes(d); };
  auto read = [&](BaseNodeLayerData& d, const std::string& saved) {
    // The token form goes through MEL's lexer, as a scene file would.
    return c.text ? mqtest::ReadArgs(d, mqtest::ArgsFromText(saved)) : mqtest::ReadBytes(d, saved);
  };

  const std::string first = write(*source);
  auto opened = Fresh();
  ASSERT_EQ(read(*opened, first), MS::kSuccess) << sink.transcript();
  EXPECT_TRUE(errors().empty()) << sink.transcript();
  EXPECT_TRUE(warnings().empty()) << sink.transcript();
  // Written again before the opened drawings are looked at, so the second save works from frames
  // just as the reader left them.
  EXPECT_TRUE(mqtest::SameBytes(write(*opened), first));

  EXPECT_EQ(Describe(*opened->Manager()), Describe(*source->Manager()));
  EXPECT_EQ(AllPixels(*opened->Manager()), pixels);
  // Names that need escaping come back exactly.
  EXPECT_EQ(opened->Manager()->GetLayerName("persp", 1), QString::fromUtf8("C:\\dir\\n  two  blanks "));
  // The %1 and %2 would be replaced if the name were ever used as a pattern for QString::arg, and
  // the tab and line breaks would split an unescaped token.
  EXPECT_EQ(opened->Manager()->GetLayerName("front", 0), QString::fromUtf8("tab\there\nline\rfeed %1 %2"));
}

// Crosses the two forms with a current camera that is set and one that is empty, since the empty
// name must survive as a token or a zero length too.
INSTANTIATE_TEST_SUITE_P(Forms, RoundTrip,
                         ::testing::Values(RoundTripCase{"Text", true, "top"},
                                           RoundTripCase{"Bytes", false, "top"},
                                           RoundTripCase{"TextNoCurrentCamera", true, ""},
                                           RoundTripCase{"BytesNoCurrentCamera", false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers every byte value, control characters included, and ends in a backslash, which would
// swallow the closing quote if it were written unescaped.
TEST_F(LayerData, ANameOfEveryByteComesBackThroughTheLexer) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  every += "\\\\\"\"\\";  // runs of the escaped characters, ending in a backslash
  auto source = Fresh();
  // Not valid UTF-8 as a whole: the writer's UTF-8 of what the model holds is what counts.
  const QString name = QString::fromUtf8(every.data(), static_cast<int>(every.size()));
  // The name, not the raw bytes, is the reference: decoding has already turned invalid sequences
  // into replacement characters.
  source->Manager()->InsertLayer("persp", -1, MakeLayer(name));
  const std::string text = mqtest::WriteText(*source);
  auto opened = Fresh();
  ASSERT_EQ(mqtest::ReadArgs(*opened, mqtest::ArgsFromText(text)), MS::kSuccess) << sink.transcript();
  EXPECT_EQ(opened->Manager()->GetLayerName("persp", 0), name);
}

// A frame made from PNG bytes must be saved with those very bytes. Encoding it again would give
// the same picture but a different file.
TEST_F(LayerData, WritingUsesTheFramesPngBytesAsTheyAre) {
  // PNG bytes the model's encoder would never write (Qt's, with row filters).
  QByteArray qtPng;
  QBuffer buffer(&qtPng);
  buffer.open(QIODevice::WriteOnly);
  mqtest::Drawing(9).save(&buffer, "PNG", -1);
  // Guards the test itself: if both encoders gave equal bytes, the searches below could not tell a
  // kept PNG from a newly encoded one.
  ASSERT_NE(qtPng, mq::EncodePng(mqtest::Drawing(9)));

  auto data = Fresh();
  auto layer = MakeLayer("L");
  layer->InsertFrame(std::make_unique<mq::Frame>(mq::Frame::FromPng(MTime(3, MTime::uiUnit()), qtPng)));
  data->Manager()->InsertLayer("persp", -1, std::move(layer));
  const std::string bytes = mqtest::WriteBytes(*data);
  const std::string text = mqtest::WriteText(*data);
  EXPECT_NE(bytes.find(qtPng.toStdString()), std::string::npos);
  // The token form carries the PNG as lower-case hex, two digits to a byte, where the byte form
  // holds it raw.
  EXPECT_NE(text.find(qtPng.toHex().toStdString()), std::string::npos);
  // Checked after both writes, to show that neither of them decoded the drawing.
  EXPECT_FALSE(data->Manager()->LayerAt("persp", 0)->FrameAt(0)->IsDecoded());

  // And a loaded frame stays its checked PNG until it is shown.
  auto opened = Fresh();
  ASSERT_EQ(mqtest::ReadBytes(*opened, bytes), MS::kSuccess);
  // The manager owns this frame, so the pointer is good only while opened keeps the layer.
  mq::Frame* frame = opened->Manager()->LayerAt("persp", 0)->FrameAt(0);
  // Must come before the pixel comparison below, which needs the drawing itself.
  EXPECT_FALSE(frame->IsDecoded());
  EXPECT_EQ(frame->CachedPng(), qtPng);
  EXPECT_EQ(mqtest::Pixels(*frame), mqtest::Pixels(*data->Manager()->LayerAt("persp", 0)->FrameAt(0)));
}

// The number of threads may change the speed of saving and loading but not a byte of the result,
// nor the order of the frames.
TEST_F(LayerData, OneThreadAndManyWriteAndReadAlike) {
  // Two equal managers whose drawn frames all need encoding.
  auto one = Fresh();
  // A second manager rather than a second write of the first, so the run with eight threads cannot
  // profit from anything the first run left in the frames.
  auto many = Fresh();
  BuildRich(*one->Manager(), "persp");
  BuildRich(*many->Manager(), "persp");
  // Enough frames that one thread makes the draw data in several batches.
  for (mq::LayerManager* m : {one->Manager().get(), many->Manager().get()}) {
    auto blanks = MakeLayer("blanks");
    for (int f = 0; f < 20; ++f) blanks->InsertFrame(std::make_unique<mq::Frame>(MTime(f, MTime::uiUnit())));
    m->InsertLayer("side", -1, std::move(blanks));
  }
  mq::layerdata::SetWorkerThreads(1);
  const std::string text = mqtest::WriteText(*one);
  const std::string bytes = mqtest::WriteBytes(*one);
  mq::layerdata::SetWorkerThreads(8);
  // The bytes come first here and the text second, the reverse of the run with one thread, so each
  // form is also written from frames not saved before.
  EXPECT_TRUE(mqtest::SameBytes(mqtest::WriteBytes(*many), bytes));
  EXPECT_TRUE(mqtest::SameBytes(mqtest::WriteText(*many), text));

  auto opened1 = Fresh();
  auto opened8 = Fresh();
  // Still at eight threads; the count drops to 1 only for the other reader.
  ASSERT_EQ(mqtest::ReadBytes(*opened8, bytes), MS::kSuccess);
  mq::layerdata::SetWorkerThreads(1);
  ASSERT_EQ(mqtest::ReadBytes(*opened1, bytes), MS::kSuccess);
  EXPECT_TRUE(mqtest::SameBytes(mqtest::WriteBytes(*opened1), mqtest::WriteBytes(*opened8)));
}

TEST_F(LayerData, CamerasWithoutLayersAreNotSaved) {
  auto data = Fresh();
  data->Manager()->InsertLayer("persp", -1, MakeLayer("A"));
  data->Manager()->InsertLayer("side", -1, MakeLayer("B"));
  data->Manager()->TakeLayer("side", 0);  // "side" stays in the map with no layers
  // Makes sure the empty camera really is in the map; otherwise the text below would prove
  // nothing.
  ASSERT_EQ(data->Manager()->Cameras().size(), 2);
  const std::string text = mqtest::WriteText(*data);
  // The camera count in the header is 1, not 2: it must count only the cameras written, or the
  // reader would look for a second record after layer "A".
  EXPECT_EQ(text, "1 0 \"persp\" 1\n\t\t \"persp\" 1 0\n\t\t \"A\" 0 1 1 0\n\t\t");
  auto opened = Fresh();
  ASSERT_EQ(mqtest::ReadArgs(*opened, mqtest::ArgsFromText(text)), MS::kSuccess);
  EXPECT_EQ(mqtest::WriteText(*opened), text);
}

// A stream's default six digits are enough for 999999 and for 1000000, written as 1e+06, but would
// round 1234567 to 1.23457e+06. The blanks in the searched strings make sure a whole token
// matches.
TEST_F(LayerData, FrameTimesAreWrittenSoTheyReadBackExactly) {
  auto data = Fresh();
  auto layer = MakeLayer("L");
  for (int n : {-999, 999999, 1000000, 1234567, INT_MAX})
    layer->InsertFrame(std::make_unique<mq::Frame>(MTime(n, MTime::uiUnit())));
  data->Manager()->InsertLayer("persp", -1, std::move(layer));
  const std::string text = mqtest::WriteText(*data);
  // The stream's own spelling where it is exact, more digits where it is not.
  for (const char* time : {" -999 ", " 999999 ", " 1e+06 ", " 1234567 ", " 2147483647 "})
    EXPECT_NE(text.find(time), std::string::npos) << time << " in " << text;
}

// ---- Reading rules ----------------------------------------------------------------------------

TEST_F(LayerData, UnknownLayerIsSkippedWithAWarningInEitherPosition) {
  const QByteArray png = mqtest::DrawingPng(1);
  // Three layers are announced, but the two named UNKNOWN have a negative count, and such a record
  // ends right there, with no visibility, opacity or state. A reader expecting those would take
  // the next layer's name for a flag.
  const MArgList args = Tokens()
                            .i(1).i(0).s("persp").i(1)
                            .s("persp").i(3).i(1)
                            .s("UNKNOWN").i(-1)
                            .s("Sky").i(1).i(1).d(1.0).i(0).i(5).hex(png)
                            .s("UNKNOWN").i(-7)
                            .args();
  auto data = Fresh();
  // Skipped layers are no failure: the call succeeds and the layer between them is kept with its
  // frame 5.
  EXPECT_EQ(mqtest::ReadArgs(*data, args), MS::kSuccess);
  EXPECT_EQ(warnings(), std::vector<std::string>(2, "[Marquill2] Skipping invalid layer"));
  EXPECT_EQ(Describe(*data->Manager()), "master=0 current=\"persp\"\npersp active=0: \"Sky\" v 1 Anim [5]");
  // The active index 1 named the second saved layer, which is not there.
  EXPECT_EQ(errors(), std::vector<std::string>{"[Marquill2] Invalid layer index: 1"});
}

// The name alone does not make a record invalid. With a count of 0 the record is read in full:
// hidden, opacity 0.25, state 2, which is Locked.
TEST_F(LayerData, AnUnknownNameWithFramesIsAnOrdinaryLayer) {
  const MArgList args = Tokens()
                            .i(1).i(0).s("").i(1)
                            .s("persp").i(1).i(0)
                            .s("UNKNOWN").i(0).i(0).d(0.25).i(2)
                            .args();
  auto data = Fresh();
  EXPECT_EQ(mqtest::ReadArgs(*data, args), MS::kSuccess);
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(Describe(*data->Manager()), "master=0 current=\"\"\npersp active=0: \"UNKNOWN\" h 0.25 Locked []");
}

// The two readers differ on purpose here: the same state value stops the token form but becomes
// Anim in the byte form.
TEST_F(LayerData, StateThreeFailsTheTokenFormAndLoadsAsAnimFromTheByteForm) {
  auto text = Fresh();
  const MArgList args = Tokens().i(1).i(0).s("persp").i(1).s("persp").i(1).i(0)
                            .s("L").i(0).i(1).d(1.0).i(3).args();
  EXPECT_NE(mqtest::ReadArgs(*text, args), MS::kSuccess);
  // The first message gives the cause and the second says where the loss begins. The 11 matches
  // the zero-based place of the state among the twelve tokens; its value is 3.
  EXPECT_EQ(errors(), (std::vector<std::string>{"[Marquill2] Invalid layer state (11)",
                                                 "[Marquill2] Damaged layer data: lost from camera persp, layer \"L\" on; "
                                                 "every layer and frame before it was read whole and is kept"}));
  // The layer with the bad state must not be left half read in the manager.
  EXPECT_EQ(text->Manager()->TotalLayerCount(), 0);

  auto bytes = Fresh();
  const std::string in = Bytes().i32(1).u8(0).str("persp").i32(1).str("persp").i32(1).i32(0)
                             .str("L").i32(0).u8(1).f32(1.0f).i32(3).data();
  EXPECT_EQ(mqtest::ReadBytes(*bytes, in), MS::kSuccess);
  EXPECT_EQ(Describe(*bytes->Manager()), "master=0 current=\"persp\"\npersp active=0: \"L\" v 1 Anim []");
}

TEST_F(LayerData, DamagedDrawDataInOneFrameKeepsTheOthers) {
  const QByteArray png = mqtest::DrawingPng(2);
  std::string damaged = png.toHex().toStdString();
  // Puts a character that is no hex digit into the twenty-first byte of the PNG. The string keeps
  // its length and its quotes, so the reader can still find the frame after it.
  damaged[40] = 'x';
  const MArgList args = Tokens()
                            .i(1).i(0).s("persp").i(1).s("persp").i(1).i(0)
                            .s("Ink").i(3).i(1).d(1.0).i(0)
                            .i(1).hex(png).i(2).s(damaged).i(3).hex(png)
                            .args();
  auto data = Fresh();
  // The damage costs frame 2 alone and the read still succeeds; frames 1 and 3 around it are kept.
  EXPECT_EQ(mqtest::ReadArgs(*data, args), MS::kSuccess);
  EXPECT_EQ(errors(), std::vector<std::string>{"[Marquill2] Failed to load draw data: Ink (1) on camera persp at frame 2"});
  EXPECT_EQ(Describe(*data->Manager()), "master=0 current=\"persp\"\npersp active=0: \"Ink\" v 1 Anim [1 3]");
}

// A saved index of -1 names no layer. For "top", which has layers B and C, it comes back as 0 and
// without an error, unlike an index past the end.
TEST_F(LayerData, ActiveIndexMinusOneComesBackWithTheFirstLayerActive) {
  const MArgList args = Tokens()
                            .i(1).i(0).s("top").i(2)
                            .s("persp").i(1).i(0).s("A").i(0).i(1).d(1.0).i(0)
                            .s("top").i(2).i(-1).s("B").i(0).i(1).d(1.0).i(0).s("C").i(0).i(1).d(1.0).i(0)
                            .args();
  auto data = Fresh();
  EXPECT_EQ(mqtest::ReadArgs(*data, args), MS::kSuccess);
  EXPECT_EQ(data->Manager()->ActiveLayerIndex("top"), 0);
  EXPECT_EQ(data->Manager()->CurrentCamera(), "top");
  EXPECT_TRUE(errors().empty()) << sink.transcript();
}

// Reading does not clear the manager first: the saved layer goes in after "Existing", index 0
// stays active, and the master mark from the saved value is taken over.
TEST_F(LayerData, ReadersAddToTheManagerTheyFind) {
  auto data = Fresh();
  data->Manager()->InsertLayer("persp", -1, MakeLayer("Existing"));
  const std::string bytes = mqtest::WriteBytes(*OneMasterLayer());
  ASSERT_EQ(mqtest::ReadBytes(*data, bytes), MS::kSuccess);
  EXPECT_EQ(Describe(*data->Manager()),
            "master=1 current=\"persp\"\npersp active=0: \"Existing\" v 1 Anim [] \"Layer\" v 1 Anim []");
}

}  // namespace
