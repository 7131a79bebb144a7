// The preferences store: load rules per key, the exact key set written, damaged files,
// the per-tool accessors and their message, and saving that survives being killed.
// The host fixture comes first: its headers must be read before Qt defines "emit".
#include "support/host_fixture.h"

#include <csignal>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include "prefs/preferences.h"

namespace {

void WriteFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(content);
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PrefsTest : public mqtest::HostTest {
 protected:
  QString Path(const char* name = "marquill2.ini") const {
    return QString::fromStdString(prefs->path()) + "/" + name;
  }
  // The saved form of a Preferences: two equal files mean equal stored values.
  QByteArray Saved(const mq::Preferences& p) {
    const QString path = Path("compare.ini");
    EXPECT_TRUE(mq::SavePreferences(p, path));
    return ReadFile(path);
  }
};

// ---- Load rules --------------------------------------------------------------------------

struct LoadCase {
  const char* name;
  const char* ini;
  std::function<int(const mq::Preferences&)> field;
  int expected;
};

class LoadRule : public PrefsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadRule, Applies) {
  const LoadCase& c = GetParam();
  WriteFile(Path(), c.ini);
  mq::Preferences p;
  p.activeTool = 4;  // "the current value stays" shows as 4
  p.defaultLayerState = 1;
  p.timelineFrameDisplay = 1;
  mq::LoadPreferences(p, Path());
  EXPECT_EQ(c.field(p), c.expected);
}

int Tool(const mq::Preferences& p) { return p.activeTool; }
int Rgb(QColor c) { return static_cast<int>(c.rgba() & 0xffffffu); }

INSTANTIATE_TEST_SUITE_P(
    Table, LoadRule,
    ::testing::Values(
        LoadCase{"SizeZeroBecomesOne", "[tools]\npencilSize=0\n", [](auto& p) { return p.pencilSize; }, 1},
        LoadCase{"Size250Becomes100", "[tools]\npencilSize=250\n", [](auto& p) { return p.pencilSize; }, 100},
        LoadCase{"ShapeSizeCapsAt50", "[tools]\nlineSize=80\n", [](auto& p) { return p.lineSize; }, 50},
        LoadCase{"OpacityZeroBecomesOne", "[tools]\nrectangleOpacity=0\n", [](auto& p) { return p.rectangleOpacity; }, 1},
        LoadCase{"GhostCountZeroBecomesThree", "[tools]\nghostPrevCount=0\n", [](auto& p) { return p.ghostPrevCount; }, 3},
        LoadCase{"GhostCountTwelveBecomesThree", "[tools]\nghostNextCount=12\n", [](auto& p) { return p.ghostNextCount; }, 3},
        LoadCase{"GhostCountNineStays", "[tools]\nghostPrevCount=9\n", [](auto& p) { return p.ghostPrevCount; }, 9},
        LoadCase{"ActiveToolNineIgnored", "[tools]\nactiveTool=9\n", Tool, 4},
        LoadCase{"ActiveToolMinusOneIgnored", "[tools]\nactiveTool=-1\n", Tool, 4},
        LoadCase{"ActiveToolEightAccepted", "[tools]\nactiveTool=8\n", Tool, 8},
        LoadCase{"ActiveToolMissingIsDefault", "[tools]\n", Tool, 1},
        LoadCase{"LayerStateThreeIgnored", "[preferences]\ndefaultLayerState=3\n", [](auto& p) { return p.defaultLayerState; }, 1},
        LoadCase{"LayerStateTwoAccepted", "[preferences]\ndefaultLayerState=2\n", [](auto& p) { return p.defaultLayerState; }, 2},
        LoadCase{"FrameDisplayThreeIgnored", "[preferences]\ntimelineFrameDisplay=3\n", [](auto& p) { return p.timelineFrameDisplay; }, 1},
        LoadCase{"CanvasBudgetZeroMeansNoLimit", "[preferences]\ndecodedCanvasBudgetMB=0\n", [](auto& p) { return p.decodedCanvasBudgetMB; }, 0},
        LoadCase{"CanvasBudgetNegativeBecomesZero", "[preferences]\ndecodedCanvasBudgetMB=-7\n", [](auto& p) { return p.decodedCanvasBudgetMB; }, 0},
        LoadCase{"CanvasBudgetTooLargeIsCapped", "[preferences]\ndecodedCanvasBudgetMB=99999999\n", [](auto& p) { return p.decodedCanvasBudgetMB; }, 1 << 20},
        LoadCase{"CanvasBudgetMissingIsDefault", "[preferences]\n", [](auto& p) { return p.decodedCanvasBudgetMB; }, 512},
        LoadCase{"StaticFrameTimeAnyValue", "[preferences]\ndefaultStaticFrameTime=-5000\n", [](auto& p) { return p.defaultStaticFrameTime; }, -5000},
        LoadCase{"BoolFalse", "[preferences]\ndrawToolContextMenu=false\n", [](auto& p) { return int(p.drawToolContextMenu); }, 0},
        LoadCase{"ColourByName", "[tools]\nactiveColor=#ff8000\n", [](auto& p) { return Rgb(p.activeColor); }, 0xff8000},
        // Damaged values cost only themselves: each falls back to its default.
        LoadCase{"SizeNotANumber", "[tools]\nbrushSize=big\n", [](auto& p) { return p.brushSize; }, 6},
        LoadCase{"BoolNotABool", "[tools]\nbrushTabletEnabled=maybe\n", [](auto& p) { return int(p.brushTabletEnabled); }, 1},
        LoadCase{"ColourNotAColour", "[tools]\nactiveColor=notacolour\n", [](auto& p) { return Rgb(p.activeColor); }, 0x00ffff},
        // A stored colour whose kind byte (41) names no kind of colour.
        LoadCase{"ColourOfNoKind", "[tools]\nactiveColor=@Variant(\\0\\0\\0\\x43)\\xff\\xff\\0\\0\\xff\\xff\\xff\\xff\\0\\0)\n",
                 [](auto& p) { return Rgb(p.activeColor); }, 0x00ffff},
        // Stored values of any kind but a colour are left unread, however they are
        // written (a list of 2^31 strings here); the lines around them still count.
        LoadCase{"StoredListIsNotRead",
                 "[tools]\nghostPrevCount=@Variant(\\0\\0\\0\\xb\\x7f\\xff\\xff\\xff)\npencilSize=9\n",
                 [](auto& p) { return p.pencilSize * 10 + p.ghostPrevCount; }, 93},
        LoadCase{"DisguisedStoredListIsNotRead",
                 "[tools]\nghostPrevCount=\\x40Var\\151ant(\\0\\0\\0\\xb\\x7f\\xff\\xff\\xff)\npencilSize=9\n",
                 [](auto& p) { return p.pencilSize; }, 9},
        LoadCase{"KeyInTheWrongGroup", "[main]\npencilSize=50\n", [](auto& p) { return p.pencilSize; }, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, FileWithoutToolsGroupLeavesEveryToolOptionAtItsDefault) {
  WriteFile(Path(), "[main]\nmainMenuName=Sketch\n[preferences]\nignore2dPanZoom=true\n");
  mq::Preferences loaded;
  mq::LoadPreferences(loaded, Path());
  EXPECT_EQ(loaded.mainMenuName, "Sketch");
  EXPECT_TRUE(loaded.ignore2dPanZoom);
  mq::Preferences expected;
  expected.mainMenuName = "Sketch";
  expected.ignore2dPanZoom = true;
  EXPECT_EQ(Saved(loaded), Saved(expected));
}

// ---- Saving ------------------------------------------------------------------------------

TEST_F(PrefsTest, SaveWritesExactlyTheKeysOfTheTablesAndVersionOne) {
  ASSERT_TRUE(mq::SavePreferences(mq::Preferences(), Path()));
  QSettings s(Path(), QSettings::IniFormat);
  QStringList keys = s.allKeys();
  keys.sort();
  QStringList expected{
      "main/version", "main/mainMenuName", "main/toolboxGeometry", "main/toolOptionsGeometry",
      "main/layerManagerGeometry", "main/colorPaletteGeometry", "main/retimingToolGeometry",
      "tools/activeTool", "tools/activeColor", "tools/pencilSize", "tools/pencilOpacity",
      "tools/pencilTabletEnabled", "tools/brushSize", "tools/brushOpacity",
      "tools/brushTabletEnabled", "tools/eraserSize", "tools/textFontFamily", "tools/textSize",
      "tools/textOpacity", "tools/lineSize", "tools/lineOpacity", "tools/arrowSize",
      "tools/arrowOpacity", "tools/ellipseSize", "tools/ellipseOpacity", "tools/rectangleSize",
      "tools/rectangleOpacity", "tools/ghostPrev", "tools/ghostNext", "tools/ghostPrevCount",
      "tools/ghostNextCount", "tools/ghostColorOverride", "tools/ghostColorOverridePrev",
      "tools/ghostColorOverrideNext", "tools/retimeMoveToNextFrame",
      "preferences/drawToolContextMenu", "preferences/transformToolContextMenu",
      "preferences/timelineContextMenu", "preferences/toolboxDrawToolContextMenu",
      "preferences/toolboxGhostingContextMenu", "preferences/showMainMenuInAnimationSet",
      "preferences/disableGhostingDuringPlayback", "preferences/timeControlRangeMoveEnabled",
      "preferences/ignore2dPanZoom", "preferences/defaultLayerState",
      "preferences/automaticallyAddFirstLayer", "preferences/alwaysDisplayNewLayerDialog",
      "preferences/insertDefaultStaticFrame", "preferences/defaultStaticFrameTime",
      "preferences/timelineFrameDisplay", "preferences/timelineFrameColor",
      "preferences/decodedCanvasBudgetMB"};
  expected.sort();
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(s.value("main/version").toInt(), 1);
  // Nothing but the ini file is left behind.
  EXPECT_EQ(QDir(QString::fromStdString(prefs->path())).entryList(QDir::Files),
            QStringList{"marquill2.ini"});
}

TEST_F(PrefsTest, SaveThenLoadGivesBackEveryValue) {
  mq::Preferences p;
  p.mainMenuName = "Draw";
  p.toolboxGeometry = QByteArray("\x01\x02\x00\xff", 4);
  p.activeTool = 8;
  p.activeColor = QColor(12, 34, 56, 78);
  p.pencilSize = 99;
  p.textFontFamily = "Liberation Serif";
  p.ghostPrevCount = 9;
  p.ghostColorOverrideNext = QColor(Qt::blue);
  p.defaultLayerState = 2;
  p.defaultStaticFrameTime = 17;
  p.timelineFrameDisplay = 2;
  p.decodedCanvasBudgetMB = 48;
  p.brushTabletEnabled = false;
  p.eraserHardness = 3;  // memory only: not saved
  ASSERT_TRUE(mq::SavePreferences(p, Path()));
  mq::Preferences loaded;
  mq::LoadPreferences(loaded, Path());
  EXPECT_EQ(loaded.toolboxGeometry, p.toolboxGeometry);
  EXPECT_EQ(loaded.activeColor, p.activeColor);
  EXPECT_EQ(loaded.eraserHardness, 100);
  p.eraserHardness = 100;
  EXPECT_EQ(Saved(loaded), Saved(p));
}

// Text that only looks like a stored value is a string like any other.
TEST_F(PrefsTest, AStringHoldingTheTextOfAStoredValueSavesAndLoadsBack) {
  mq::Preferences p;
  p.mainMenuName = QStringLiteral("@Variant(") + QChar(0) + QChar(0) + QChar(0) + QChar(11) + QStringLiteral(", ,@Variant(x");
  p.textFontFamily = QStringLiteral("a, @Variant(b");
  ASSERT_TRUE(mq::SavePreferences(p, Path()));
  mq::Preferences loaded;
  mq::LoadPreferences(loaded, Path());
  EXPECT_EQ(loaded.mainMenuName, p.mainMenuName);
  EXPECT_EQ(loaded.textFontFamily, p.textFontFamily);
}

TEST_F(PrefsTest, DamagedFilesLoadWhatTheyCan) {
  struct {
    const char* name;
    QByteArray content;
  } files[] = {
      {"binary", QByteArray("\x00\xff\xfe\x01[tools\x00\n\x80\x81", 14)},
      {"valid lines among garbage", "garbage ][ line\n[tools]\n=novalue\npencilSize=42\n\x01\x02\n"},
      {"truncated mid-line", "[tools]\npencilSize=42\nbrushSi"},
  };
  for (const auto& f : files) {
    WriteFile(Path(), f.content);
    mq::Preferences p;
    mq::LoadPreferences(p, Path());
    EXPECT_EQ(p.brushSize, 6) << f.name;
    EXPECT_EQ(p.mainMenuName, "MQ2") << f.name;
    if (f.content.contains("pencilSize=42")) {
      EXPECT_EQ(p.pencilSize, 42) << f.name;
    }
  }

  // A folder where the file should be: nothing can be read, everything stays default.
  QDir().mkpath(Path("folder.ini"));
  mq::Preferences p;
  mq::LoadPreferences(p, Path("folder.ini"));
  EXPECT_EQ(Saved(p), Saved(mq::Preferences()));
  EXPECT_FALSE(mq::SavePreferences(p, Path("folder.ini")));
}

// The process is killed at random moments while it saves over and over: whenever it
// dies, the file on disk is a complete one, old or new, never a torn one.
TEST_F(PrefsTest, KilledWhileSavingLeavesAWholeFile) {
  mq::Preferences first;
  first.pencilSize = 11;
  ASSERT_TRUE(mq::SavePreferences(first, Path()));
  const QStringList keys = QSettings(Path(), QSettings::IniFormat).allKeys();

  std::mt19937 rng(3);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      mq::Preferences p;
      for (int i = 0;; ++i) {
        p.pencilSize = 1 + i % 100;
        p.mainMenuName = QString(200 + i % 300, QChar('a' + i % 26));
        mq::SavePreferences(p, Path());
      }
    }
    usleep(2000 + rng() % 20000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    QSettings s(Path(), QSettings::IniFormat);
    EXPECT_EQ(s.status(), QSettings::NoError) << "round " << round;
    EXPECT_EQ(s.allKeys().size(), keys.size()) << "round " << round;
    EXPECT_EQ(s.value("main/version").toInt(), 1) << "round " << round;
    const QString name = s.value("main/mainMenuName").toString();
    EXPECT_TRUE(name == "MQ2" || (name.size() >= 200 && name.count(name[0]) == name.size()))
        << "round " << round;
  }
}

// ---- Through the host --------------------------------------------------------------------

TEST_F(PrefsTest, TheFileLivesInTheHostsPreferencesFolder) {
  EXPECT_EQ(mq::PreferencesPath(), Path());
  mq::prefs() = mq::Preferences();
  mq::prefs().arrowSize = 33;
  mq::SavePreferences();
  mq::prefs() = mq::Preferences();
  mq::LoadPreferences();
  EXPECT_EQ(mq::prefs().arrowSize, 33);
  mq::prefs() = mq::Preferences();
  EXPECT_TRUE(errors().empty());
}

// ---- Per-tool accessors ------------------------------------------------------------------

struct ToolCase {
  const char* name;
  std::function<void(mq::Preferences&)> set;
  std::function<int(const mq::Preferences&)> get;
  int expected;
  const char* message;  // "" for none
};

class ToolOptions : public PrefsTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ToolOptions, ClampAndReport) {
  const ToolCase& c = GetParam();
  mq::Preferences p;
  p.pencilSize = 7;
  p.pencilOpacity = 55;
  p.brushHardness = 60;
  c.set(p);
  EXPECT_EQ(c.get(p), c.expected);
  const std::vector<std::string> expected =
      *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
  EXPECT_EQ(errors(), expected);
}

void Nothing(mq::Preferences&) {}

INSTANTIATE_TEST_SUITE_P(
    Table, ToolOptions,
    ::testing::Values(
        ToolCase{"LineSizeCapsAt50", [](auto& p) { p.SetToolSize(4, 70); }, [](auto& p) { return p.lineSize; }, 50, ""},
        ToolCase{"TextSizeCapsAt100", [](auto& p) { p.SetToolSize(3, 170); }, [](auto& p) { return p.textSize; }, 100, ""},
        ToolCase{"PencilSizeAtLeastOne", [](auto& p) { p.SetToolSize(0, 0); }, [](auto& p) { return p.pencilSize; }, 1, ""},
        ToolCase{"RectangleOpacityCaps", [](auto& p) { p.SetToolOpacity(7, 150); }, [](auto& p) { return p.rectangleOpacity; }, 100, ""},
        ToolCase{"EraserOpacityIsMemoryOnly", [](auto& p) { p.SetToolOpacity(2, 40); }, [](auto& p) { return p.GetToolOpacity(2); }, 40, ""},
        ToolCase{"BrushHardnessNegative", [](auto& p) { p.SetToolHardness(1, -5); }, [](auto& p) { return p.brushHardness; }, 10, ""},
        ToolCase{"EraserHardnessNegative", [](auto& p) { p.SetToolHardness(2, -5); }, [](auto& p) { return p.eraserHardness; }, 0, ""},
        ToolCase{"BrushHardnessCaps", [](auto& p) { p.SetToolHardness(1, 300); }, [](auto& p) { return p.GetToolHardness(1); }, 100, ""},
        ToolCase{"PencilHasNoHardness", [](auto& p) { p.SetToolHardness(0, 50); }, [](auto& p) { return p.GetToolHardness(0); }, 100, ""},
        ToolCase{"SizeOfUnknownTool", Nothing, [](auto& p) { return p.GetToolSize(9); }, 7, "[Marquill2] Unknown tool type: 9"},
        ToolCase{"OpacityOfUnknownTool", Nothing, [](auto& p) { return p.GetToolOpacity(-1); }, 55, "[Marquill2] Unknown tool type: -1"},
        ToolCase{"SetSizeOfUnknownTool", [](auto& p) { p.SetToolSize(8, 30); }, [](auto& p) { return p.pencilSize; }, 7, "[Marquill2] Unknown tool type: 8"},
        ToolCase{"TabletOfShapeTool", Nothing, [](auto& p) { return int(p.IsToolTabletEnabled(4)); }, 0, ""},
        ToolCase{"TabletOfBrush", Nothing, [](auto& p) { return int(p.IsToolTabletEnabled(1)); }, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
