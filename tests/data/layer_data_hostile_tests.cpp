// Damaged and hostile saved data, one table: every row says what the reader must make of
// it (success or failure, the messages in order, what ends up in the manager). None may
// crash, and none may cost memory out of proportion to its size.
// The host fixture comes first: its headers must be read before Qt defines "emit".
#include "support/host_fixture.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/alloc_meter.h"
#include "data/base_node_layer_data.h"
#include "data/layer_data_codec.h"
#include "data/layer_data_fixture.h"
#include "model/png_codec.h"
#include "prefs/preferences.h"

namespace {

using mq::BaseNodeLayerData;
using mqtest::Bytes;
using mqtest::Tokens;

// ---- Damaged PNGs ---------------------------------------------------------------------------

std::uint32_t Crc32(const char* data, std::size_t size) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<unsigned char>(data[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBE(QByteArray& png, int at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// A valid canvas PNG whose header now declares another size, with a correct CRC, so only
// the size gives it away.
QByteArray PngDeclaring(std::uint32_t width, std::uint32_t height) {
  QByteArray png = mqtest::DrawingPng(1);
  PutBE(png, 16, width);  // IHDR data starts after the signature (8), length and type (8)
  PutBE(png, 20, height);
  PutBE(png, 29, Crc32(png.constData() + 12, 17));
  return png;
}

QByteArray PngOfSize(int width, int height) {
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(Qt::red);
  return mq::EncodePng(image);
}

QByteArray TruncatedPng() { return mqtest::DrawingPng(1).left(mqtest::DrawingPng(1).size() / 2); }

QByteArray PngWithBadCrc() {
  QByteArray png = mqtest::DrawingPng(1);
  png[60] = static_cast<char>(png[60] ^ 0x55);  // inside the IDAT data
  return png;
}

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// ---- Inputs ---------------------------------------------------------------------------------

struct Input {
  MArgList args;      // token form
  std::string bytes;  // byte form
  long long length = -1;  // what the host says the byte form's length is; -1: its size
};

Input Text(const Tokens& t) { return Input{t.args(), {}, -1}; }
Input Binary(const Bytes& b, long long length = -1) { return Input{{}, b.data(), length}; }

// The token form up to the first frame's draw data, for one camera "persp" with one layer
// "A" (hidden) of one frame at 5.
Tokens TextUpToTime(int frames = 1) {
  return Tokens().i(1).i(0).s("persp").i(1).s("persp").i(1).i(0).s("A").i(frames).i(0).d(0.5).i(1);
}
Tokens TextUpToDrawData(int frames = 1) { return TextUpToTime(frames).i(5); }
Input TextWithDrawData(const std::string& hex) { return Text(TextUpToDrawData().s(hex)); }
Input TextWithPng(const QByteArray& png) { return Text(TextUpToDrawData().hex(png)); }

Bytes BytesUpToPng() {
  return Bytes().i32(1).u8(0).str("persp").i32(1).str("persp").i32(1).i32(0)
      .str("A").i32(1).u8(0).f32(0.5f).i32(1).i32(5);
}
Input BytesWithPng(const QByteArray& png) { return Binary(BytesUpToPng().png(png)); }

// The reference token form: one camera, layers "A" (one frame) and "B"; index: token.
//  0 version  1 master  2 current  3 cameras  4 camera  5 layers  6 active
//  7 name A  8 frames  9 visible  10 opacity  11 state  12 time  13 draw data
//  14 name B  15 frames  16 visible  17 opacity  18 state
std::vector<std::function<void(Tokens&)>> ReferenceTokens() {
  const QByteArray png = mqtest::DrawingPng(1);
  return {
      [](Tokens& t) { t.i(1); }, [](Tokens& t) { t.i(0); }, [](Tokens& t) { t.s("persp"); },
      [](Tokens& t) { t.i(1); }, [](Tokens& t) { t.s("persp"); }, [](Tokens& t) { t.i(2); },
      [](Tokens& t) { t.i(0); }, [](Tokens& t) { t.s("A"); }, [](Tokens& t) { t.i(1); },
      [](Tokens& t) { t.i(1); }, [](Tokens& t) { t.d(0.5); }, [](Tokens& t) { t.i(1); },
      [](Tokens& t) { t.i(5); }, [png](Tokens& t) { t.hex(png); }, [](Tokens& t) { t.s("B"); },
      [](Tokens& t) { t.i(0); }, [](Tokens& t) { t.i(0); }, [](Tokens& t) { t.d(1.0); },
      [](Tokens& t) { t.i(2); },
  };
}

Input TextTruncatedTo(std::size_t tokens) {
  Tokens t;
  const auto all = ReferenceTokens();
  for (std::size_t i = 0; i < tokens && i < all.size(); ++i) all[i](t);
  return Text(t);
}

// ---- The table ------------------------------------------------------------------------------

struct Hostile {
  const char* name;
  std::function<Input()> make;
  bool ok;                            // the read succeeds
  std::vector<std::string> messages;  // errors and warnings in order, without the prefix
  const char* loaded;                 // Describe() of the manager afterwards
};

const char* const kNothing = "master=0 current=\"\"";
const char* const kLayerA = "master=0 current=\"persp\"\npersp active=0: \"A\" h 0.5 Static []";
const char* const kLayerA5 = "master=0 current=\"persp\"\npersp active=0: \"A\" h 0.5 Static [5]";
const char* const kLayerA5Text = "master=0 current=\"persp\"\npersp active=0: \"A\" v 0.5 Static [5]";
const char* const kLayerAText = "master=0 current=\"persp\"\npersp active=0: \"A\" v 0.5 Static []";
const char* const kBoth =
    "master=0 current=\"persp\"\npersp active=0: \"A\" v 0.5 Static [5] \"B\" h 1 Locked []";

// The one message of a read that stopped early, naming where the loss begins.
std::string Lost(const std::string& from) {
  return "Damaged layer data: lost from " + from + " on; every layer and frame before it was read whole and is kept";
}
const char* const kNoneRead = "Damaged layer data: none of its cameras, layers and frames could be read";

std::vector<Hostile> Table() {
  const std::string drop = "Failed to load draw data: A (0) on camera persp at frame 5";
  return {
      // Token form: every field missing in turn.
      {"TextEmpty", [] { return TextTruncatedTo(0); }, false, {}, kNothing},
      {"TextNoMaster", [] { return TextTruncatedTo(1); }, false, {"Failed to get master (1)"}, kNothing},
      {"TextNoCurrentCamera", [] { return TextTruncatedTo(2); }, false, {"Invalid layer count (2)", kNoneRead}, kNothing},
      {"TextNoCameraCount", [] { return TextTruncatedTo(3); }, false, {"Invalid layer count (3)", kNoneRead}, kNothing},
      {"TextNoCameraName", [] { return TextTruncatedTo(4); }, false, {"Invalid camera name (4)", Lost("the first camera")}, kNothing},
      {"TextNoLayerCount", [] { return TextTruncatedTo(5); }, false, {"Invalid layer count (5)", Lost("camera persp")}, kNothing},
      {"TextNoActiveIndex", [] { return TextTruncatedTo(6); }, false, {"Invalid active layer index (6)", Lost("camera persp")}, kNothing},
      {"TextNoLayerName", [] { return TextTruncatedTo(7); }, false, {"Invalid layer name (7)", Lost("camera persp, its first layer")}, kNothing},
      {"TextNoFrameCount", [] { return TextTruncatedTo(8); }, false, {"Invalid frame count (8)", Lost("camera persp, layer \"A\"")}, kNothing},
      {"TextNoVisibility", [] { return TextTruncatedTo(9); }, false, {"Invalid layer visibility (9)", Lost("camera persp, layer \"A\"")}, kNothing},
      {"TextNoOpacity", [] { return TextTruncatedTo(10); }, false, {"Invalid opacity (10)", Lost("camera persp, layer \"A\"")}, kNothing},
      {"TextNoState", [] { return TextTruncatedTo(11); }, false, {"Invalid layer state (11)", Lost("camera persp, layer \"A\"")}, kNothing},
      {"TextNoFrameTime", [] { return TextTruncatedTo(12); }, false, {"Invalid frame time (12)", Lost("camera persp, layer \"A\", its first frame")}, kLayerAText},
      {"TextNoDrawData", [] { return TextTruncatedTo(13); }, false, {"Invalid draw data (13)", Lost("camera persp, layer \"A\", frame 5")}, kLayerAText},
      {"TextNoSecondLayerName", [] { return TextTruncatedTo(14); }, false, {"Invalid layer name (14)", Lost("camera persp, the layer after \"A\"")}, kLayerA5Text},
      {"TextNoSecondFrameCount", [] { return TextTruncatedTo(15); }, false, {"Invalid frame count (15)", Lost("camera persp, layer \"B\"")}, kLayerA5Text},
      {"TextNoSecondVisibility", [] { return TextTruncatedTo(16); }, false, {"Invalid layer visibility (16)", Lost("camera persp, layer \"B\"")}, kLayerA5Text},
      {"TextNoSecondOpacity", [] { return TextTruncatedTo(17); }, false, {"Invalid opacity (17)", Lost("camera persp, layer \"B\"")}, kLayerA5Text},
      {"TextNoSecondState", [] { return TextTruncatedTo(18); }, false, {"Invalid layer state (18)", Lost("camera persp, layer \"B\"")}, kLayerA5Text},
      {"TextComplete", [] { return TextTruncatedTo(19); }, true, {}, kBoth},

      // Token form: values out of range.
      {"TextVersionZero", [] { return Text(Tokens().i(0).i(1).s("persp").i(0)); }, false, {"Invalid version"}, kNothing},
      {"TextVersionNegative", [] { return Text(Tokens().i(-4)); }, false, {"Invalid version"}, kNothing},
      {"TextHugeCameraCount", [] { return Text(Tokens().i(1).i(0).s("").i(INT_MAX).s("persp").i(0).i(-1)); },
       false, {"Invalid camera name (7)", Lost("the camera after persp")}, kNothing},
      {"TextNegativeCameraCount", [] { return Text(Tokens().i(1).i(1).s("").i(-5)); }, true, {}, "master=1 current=\"\""},
      {"TextHugeLayerCount", [] { return Text(Tokens().i(1).i(0).s("").i(1).s("persp").i(INT_MAX).i(0)); },
       false, {"Invalid layer name (7)", Lost("camera persp, its first layer")}, kNothing},
      {"TextHugeFrameCount", [] { return Text(TextUpToDrawData(INT_MAX).s("")); }, false,
       {drop, "Invalid frame time (14)", Lost("camera persp, layer \"A\", the frame after frame 5")},
       "master=0 current=\"persp\"\npersp active=0: \"A\" h 0.5 Static []"},
      {"TextNegativeFrameCount",
       [] { return Text(Tokens().i(1).i(0).s("persp").i(1).s("persp").i(1).i(0).s("A").i(-3).i(0).d(0.5).i(1)); },
       true, {}, kLayerA},
      {"TextStateThree", [] { return Text(Tokens().i(1).i(0).s("").i(1).s("persp").i(1).i(0).s("A").i(0).i(1).d(1).i(3)); },
       false, {"Invalid layer state (11)", Lost("camera persp, layer \"A\"")}, kNothing},
      {"TextStateNegative", [] { return Text(Tokens().i(1).i(0).s("").i(1).s("persp").i(1).i(0).s("A").i(0).i(1).d(1).i(-1)); },
       false, {"Invalid layer state (11)", Lost("camera persp, layer \"A\"")}, kNothing},
      {"TextOpacityOutOfRange",
       [] { return Text(Tokens().i(1).i(0).s("").i(1).s("persp").i(3).i(0)
                            .s("A").i(0).i(1).d(7.5).i(0).s("B").i(0).i(1).d(-3).i(0).s("C").i(0).i(1).d(NAN).i(0)); },
       true, {}, "master=0 current=\"\"\npersp active=0: \"A\" v 1 Anim [] \"B\" v 0 Anim [] \"C\" v 0 Anim []"},
      {"TextTimeNotANumber", [] { return Text(TextUpToTime().d(NAN).hex(mqtest::DrawingPng(1))); }, false,
       {"Invalid frame time (12)", Lost("camera persp, layer \"A\", its first frame")}, kLayerA},
      {"TextTimeBeyondFrameNumbers", [] { return Text(TextUpToTime().d(1e300).hex(mqtest::DrawingPng(1))); },
       false, {"Invalid frame time (12)", Lost("camera persp, layer \"A\", its first frame")}, kLayerA},
      {"TextActiveIndexBeyond", [] { return Text(Tokens().i(1).i(0).s("persp").i(1).s("persp").i(1).i(7)
                                         .s("A").i(0).i(0).d(0.5).i(1)); },
       true, {"Invalid layer index: 7"}, kLayerA},
      {"TextDuplicateFrameNumbers",
       [] { return Text(TextUpToDrawData(2).hex(mqtest::DrawingPng(1)).i(5).hex(mqtest::DrawingPng(2))); },
       true, {"Duplicate frame dropped: A (1) on camera persp at frame 5"}, kLayerA5},
      {"TextNonUtf8Names",
       [] { return Text(Tokens().i(1).i(0).s("\xff").i(1).s("\xff").i(1).i(0).s("a\xc3(").i(0).i(1).d(1).i(0)); }, true, {},
       nullptr},

      // Token form: draw data that is not a canvas PNG drops the frame, with the message.
      {"TextOddLengthHex", [] { return TextWithDrawData(mqtest::DrawingPng(1).toHex().toStdString() + "0"); }, true, {drop}, kLayerA},
      {"TextNonHexDigits", [] {
         std::string hex = mqtest::DrawingPng(1).toHex().toStdString();
         hex[10] = 'g';
         return TextWithDrawData(hex);
       }, true, {drop}, kLayerA},
      {"TextBlanksInHex", [] { return TextWithDrawData("89 50 4e 47"); }, true, {drop}, kLayerA},
      {"TextEmptyDrawData", [] { return TextWithDrawData(""); }, true, {drop}, kLayerA},
      {"TextNotAPng", [] { return TextWithDrawData(QByteArray("hello").toHex().toStdString()); }, true, {drop}, kLayerA},
      {"TextTruncatedPng", [] { return TextWithPng(TruncatedPng()); }, true, {drop}, kLayerA},
      {"TextPngBadCrc", [] { return TextWithPng(PngWithBadCrc()); }, true, {drop}, kLayerA},
      {"TextPng40000Square", [] { return TextWithPng(PngDeclaring(40000, 40000)); }, true, {drop}, kLayerA},
      {"TextPng1023x1025", [] { return TextWithPng(PngOfSize(1023, 1025)); }, true, {drop}, kLayerA},
      {"TextPngUpperCaseHex", [] { return TextWithDrawData(mqtest::DrawingPng(1).toHex().toUpper().toStdString()); },
       true, {}, kLayerA5},

      // Byte form: counts and lengths that do not fit the bytes there are.
      {"BytesLengthZero", [] { return Binary(BytesUpToPng().png(mqtest::DrawingPng(1)), 0); }, false, {}, kNothing},
      {"BytesNegativeCameraCount", [] { return Binary(Bytes().i32(1).u8(0).str("").i32(-1)); }, false,
       {Lost("the first camera")}, kNothing},
      {"BytesHugeCameraCount", [] { return Binary(Bytes().i32(1).u8(0).str("").i32(INT_MAX).str("persp").i32(0).i32(-1)); },
       false, {Lost("the first camera")}, kNothing},
      {"BytesNegativeLayerCount", [] { return Binary(Bytes().i32(1).u8(0).str("").i32(1).str("persp").i32(-2).i32(0)); },
       false, {Lost("camera persp")}, kNothing},
      {"BytesHugeLayerCount", [] { return Binary(Bytes().i32(1).u8(0).str("").i32(1).str("persp").i32(100000000).i32(0)); },
       false, {Lost("camera persp")}, kNothing},
      {"BytesNegativeFrameCount", [] { return Binary(Bytes().i32(1).u8(0).str("persp").i32(1).str("persp").i32(1).i32(0)
                                           .str("A").i32(-1).u8(0).f32(0.5f).i32(1)); },
       false, {Lost("camera persp, layer \"A\", its first frame")}, kLayerA},
      {"BytesHugeFrameCount", [] { return Binary(Bytes().i32(1).u8(0).str("persp").i32(1).str("persp").i32(1).i32(0)
                                       .str("A").i32(INT_MAX).u8(0).f32(0.5f).i32(1).i32(5).i32(0)); },
       false, {Lost("camera persp, layer \"A\", its first frame")}, kLayerA},
      {"BytesNegativeNameLength", [] { return Binary(Bytes().i32(1).u8(0).i32(-8).i32(0)); }, false, {kNoneRead}, kNothing},
      {"BytesNameLengthPastTheEnd", [] { return Binary(Bytes().i32(1).u8(0).i32(INT_MAX).i32(0)); }, false, {kNoneRead}, kNothing},
      {"BytesNegativePngLength", [] { return Binary(BytesUpToPng().i32(-1)); }, false, {Lost("camera persp, layer \"A\", frame 5")}, kLayerA},
      {"BytesPngLengthPastTheEnd", [] { return Binary(BytesUpToPng().i32(INT_MAX).raw("\x89PNG")); }, false, {Lost("camera persp, layer \"A\", frame 5")}, kLayerA},
      {"BytesLengthBeyondTheStream", [] {
         Bytes b = BytesUpToPng().png(mqtest::DrawingPng(1));
         return Binary(b, static_cast<long long>(b.data().size()) + 1000);
       }, false, {}, kLayerA5},
      {"BytesLengthShortOfTheData", [] {
         Bytes b = BytesUpToPng().png(mqtest::DrawingPng(1));
         return Binary(b, static_cast<long long>(b.data().size()) - 1);
       }, false, {Lost("camera persp, layer \"A\", frame 5")}, kLayerA},
      {"BytesTrailingBytesWithinTheLength", [] { return Binary(BytesUpToPng().png(mqtest::DrawingPng(1)).raw("junk")); },
       true, {}, kLayerA5},

      // Byte form: values out of range are mended, damaged PNGs dropped with the message.
      {"BytesVersionIsNotTested", [] { return Binary(Bytes().i32(0).u8(3).str("").i32(0)); }, true, {}, "master=1 current=\"\""},
      {"BytesStatesOutOfRangeLoadAsAnim", [] {
         return Binary(Bytes().i32(1).u8(0).str("").i32(1).str("persp").i32(3).i32(0)
                           .str("A").i32(0).u8(1).f32(1).i32(3).str("B").i32(0).u8(1).f32(1).i32(-1)
                           .str("C").i32(0).u8(1).f32(NAN).i32(INT_MAX));
       }, true, {}, "master=0 current=\"\"\npersp active=0: \"A\" v 1 Anim [] \"B\" v 1 Anim [] \"C\" v 0 Anim []"},
      {"BytesEmptyPng", [] { return BytesWithPng(QByteArray()); }, true, {drop}, kLayerA},
      {"BytesNotAPng", [] { return BytesWithPng("hello"); }, true, {drop}, kLayerA},
      {"BytesTruncatedPng", [] { return BytesWithPng(TruncatedPng()); }, true, {drop}, kLayerA},
      {"BytesPngBadCrc", [] { return BytesWithPng(PngWithBadCrc()); }, true, {drop}, kLayerA},
      {"BytesPng40000Square", [] { return BytesWithPng(PngDeclaring(40000, 40000)); }, true, {drop}, kLayerA},
      {"BytesPng1023x1025", [] { return BytesWithPng(PngOfSize(1023, 1025)); }, true, {drop}, kLayerA},
      {"BytesNonUtf8Names", [] {
         return Binary(Bytes().i32(1).u8(0).str("\xff").i32(1).str("\xff").i32(1).i32(0)
                           .str("a\xc3(").i32(0).u8(1).f32(1).i32(0));
       }, true, {}, nullptr},
  };
}

void PrintTo(const Hostile& row, std::ostream* os) { *os << row.name; }

class HostileInput : public mqtest::HostTest, public ::testing::WithParamInterface<Hostile> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    mq::prefs() = mq::Preferences();
  }
  void TearDown() override {
    mq::layerdata::SetWorkerThreads(0);
    HostTest::TearDown();
  }

  // Reads the row's input into a fresh object; the status.
  MStatus Read(const Input& input, BaseNodeLayerData& data) {
    if (input.bytes.empty() && input.length < 0) {
      unsigned int index = 0;
      return data.readASCII(input.args, index);
    }
    std::istringstream in(input.bytes);
    const long long length = input.length < 0 ? static_cast<long long>(input.bytes.size()) : input.length;
    const MStatus st = data.readBinary(in, static_cast<unsigned int>(length));
    // Never a byte past what the host said belongs to the value.
    const long long at = in.tellg() < 0 ? static_cast<long long>(input.bytes.size())
                                        : static_cast<long long>(in.tellg());
    EXPECT_LE(at, length);
    return st;
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    const std::string prefix = "[Marquill2] ";
    for (const mqtest::Line& l : sink.lines) {
      std::string text = l.text;
      if (text.compare(0, prefix.size(), prefix) == 0) text = text.substr(prefix.size());
      out.push_back(text);
    }
    return out;
  }
};

TEST_P(HostileInput, FailsCleanlyOrDropsTheFrame) {
  const Hostile& row = GetParam();
  const Input input = row.make();
  BaseNodeLayerData data;
  data.EnsureManager();
  const MStatus st = Read(input, data);
  EXPECT_EQ(st == MS::kSuccess, row.ok);
  EXPECT_EQ(Messages(), row.messages) << sink.transcript();
  if (row.loaded) {
    EXPECT_EQ(mqtest::Describe(*data.Manager()), row.loaded);
  }
}

TEST_P(HostileInput, CostsMemoryInProportionToItsSize) {
  if (!mqtest::alloc::Available())
    GTEST_SKIP() << "heap use is measured by replacing malloc, which sanitizer builds own";
  const Hostile& row = GetParam();
  const Input input = row.make();
  BaseNodeLayerData data;
  data.EnsureManager();
  mq::layerdata::SetWorkerThreads(1);
  mqtest::alloc::Start();
  Read(input, data);
  const std::size_t peak = mqtest::alloc::PeakAboveStart();
  const std::size_t largest = mqtest::alloc::LargestBlock();
  // Checking one PNG needs one decoded canvas and the decoder's row buffer (4 MiB each);
  // everything else is a small multiple of the input.
  std::size_t inputSize = input.bytes.size();
  for (unsigned int i = 0; i < input.args.length(); ++i) inputSize += input.args.asString(i).length() + 8;
  EXPECT_LE(peak, 4 * inputSize + (12u << 20)) << "peak heap above the start";
  EXPECT_LE(largest, (6u << 20)) << "largest single block";
}

// The measurement above is only worth something if the meter sees the heap at all.
TEST(AllocationMeter, SeesABlockAsItIsMade) {
  if (!mqtest::alloc::Available())
    GTEST_SKIP() << "heap use is measured by replacing malloc, which sanitizer builds own";
  mqtest::alloc::Start();
  { QByteArray block(8 << 20, 'x'); }
  EXPECT_GE(mqtest::alloc::PeakAboveStart(), std::size_t{8} << 20);
  EXPECT_GE(mqtest::alloc::LargestBlock(), std::size_t{8} << 20);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, ::testing::ValuesIn(Table()),
                         [](const auto& info) { return std::string(info.param.name); });

class LayerDataInput : public mqtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    mq::prefs() = mq::Preferences();
  }
};

// Names that are not UTF-8 come back with U+FFFD in place of each bad sequence.
TEST_F(LayerDataInput, NonUtf8NamesReadAsReplacementCharacters) {
  for (const Hostile& row : Table()) {
    if (std::string(row.name).find("NonUtf8") == std::string::npos) continue;
    SCOPED_TRACE(row.name);
    Input input = row.make();
    BaseNodeLayerData data;
    data.EnsureManager();
    unsigned int index = 0;
    std::istringstream in(input.bytes);
    const MStatus st = input.bytes.empty() ? data.readASCII(input.args, index)
                                           : data.readBinary(in, static_cast<unsigned int>(input.bytes.size()));
    ASSERT_EQ(st, MS::kSuccess);
    const QString camera = QString::fromUtf8(kReplacement.c_str());
    EXPECT_EQ(data.Manager()->GetLayerName(camera, 0).toStdString(), "a" + kReplacement + "(");
    EXPECT_EQ(data.Manager()->CurrentCamera(), camera);
  }
}

// Cut anywhere, the byte form fails: whether the host says the value is shorter or the
// stream simply ends. (The frame's bytes are not a PNG: what matters here is the layout.)
TEST_F(LayerDataInput, ByteFormTruncatedAtEveryByteFails) {
  const std::string full =
      Bytes().i32(1).u8(1).str("persp").i32(1).str("persp").i32(2).i32(1)
          .str("A").i32(1).u8(1).f32(0.5f).i32(1).i32(5).png("not a PNG file")
          .str("B").i32(0).u8(0).f32(1).i32(2)
          .data();
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    {
      BaseNodeLayerData data;
      std::istringstream in(full);
      EXPECT_NE(data.readBinary(in, static_cast<unsigned int>(cut)), MS::kSuccess);
      EXPECT_LE(static_cast<std::size_t>(in.tellg()), cut);
    }
    {
      BaseNodeLayerData data;
      std::istringstream in(full.substr(0, cut));
      EXPECT_NE(data.readBinary(in, static_cast<unsigned int>(full.size())), MS::kSuccess);
    }
  }
  BaseNodeLayerData data;
  std::istringstream in(full);
  EXPECT_EQ(data.readBinary(in, static_cast<unsigned int>(full.size())), MS::kSuccess);
  EXPECT_EQ(mqtest::Describe(*data.Manager()),
            "master=1 current=\"persp\"\npersp active=1: \"A\" v 0.5 Static [] \"B\" h 1 Locked []");
}

}  // namespace
