// Soak of the decoded-canvas budget: seeded random strokes, time changes, layer switches,
// visibility changes, undo, redo, saves and reopenings over a long shot with ghosting on,
// each step followed by the composition a view would make. The same run with a budget
// that keeps next to nothing decoded (so every frame not on show is released, modified
// ones encoded on the worker meanwhile) must save exactly the bytes of the run that keeps
// everything decoded.
//
// MQ_BUDGET_SOAK_SEEDS (default 3) and MQ_BUDGET_SOAK_STEPS (default 150) make longer runs.
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "commands/commands_fixture.h"
#include "model/canvas_budget.h"

namespace {

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

constexpr int kShotLength = 48;
constexpr int kLayers = 3;

class BudgetSoak : public mqtest::CommandTest {
 protected:
  void compose() {
    if (std::shared_ptr<mq::LayerManager> m = model()) m->Compose(QStringLiteral("persp"));
  }

  struct Run {
    std::vector<std::string> snapshots;  // the saved bytes at every save and at the end
    std::string log;
    qint64 decodedAtEnd = 0;  // frames only
  };
  Run run(unsigned seed, int steps, int budgetMB, const QString& dir);
};

BudgetSoak::Run BudgetSoak::run(unsigned seed, int steps, int budgetMB, const QString& dir) {
  Run out;
  std::mt19937 rng(seed);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  ok("file -f -new");
  mq::prefs().decodedCanvasBudgetMB = budgetMB;
  mq::prefs().activeTool = mq::Pencil;
  mq::prefs().ghostPrev = mq::prefs().ghostNext = true;
  mq::prefs().ghostPrevCount = 2;
  mq::prefs().ghostNextCount = 1;
  ok("kwMarquillNode");
  for (int i = 0; i < kLayers; ++i) {
    ok("kwMarquillLayer -add persp");
    highlight(1, kShotLength + 1);
    ok("kwMarquillFrame -insert persp");
  }
  clearHighlight();
  setTime(1);
  const std::string path = (dir + "/soak.mb").toStdString();

  for (int step = 0; step < steps; ++step) {
    const int kind = pick(100);
    if (kind < 30) {
      const int t = 1 + pick(kShotLength);
      out.log += "currentTime " + std::to_string(t) + "\n";
      setTime(t);
    } else if (kind < 62) {
      const int x = 20 + pick(980), y = 20 + pick(980);
      const QPoint from(x, y), to(x + pick(80) - 40, y + pick(80) - 40);
      out.log += "stroke\n";
      stroke(QStringLiteral("persp"), from, to);
    } else if (kind < 74) {
      out.log += "undo\n";
      line("undo");
    } else if (kind < 83) {
      out.log += "redo\n";
      line("redo");
    } else if (kind < 90) {
      const std::string l = "kwMarquillLayer -e -active " + std::to_string(pick(kLayers)) + " persp";
      out.log += l + "\n";
      line(l);
    } else if (kind < 95) {
      const std::string l = "kwMarquillLayer -editVis " + std::to_string(pick(2)) + " " +
                            std::to_string(pick(kLayers)) + " persp";
      out.log += l + "\n";
      line(l);
    } else {
      out.log += "save and reopen\n";
      ok("file -rename \"" + path + "\"");
      ok("file -save -type \"mayaBinary\"");
      out.snapshots.push_back(savedBytes());
      ok("file -force -open \"" + path + "\"");
      out.snapshots.push_back(savedBytes());
    }
    compose();
  }
  mq::CanvasBudget::Instance().Finish();
  out.decodedAtEnd = mq::CanvasBudget::Instance().DecodedBytes() - (model() ? model()->WorkingBytes() : 0);
  out.snapshots.push_back(savedBytes());
  return out;
}

TEST_F(BudgetSoak, ASmallBudgetSavesTheBytesOfAnUnlimitedOne) {
  const int seeds = envInt("MQ_BUDGET_SOAK_SEEDS", 3);
  const int steps = envInt("MQ_BUDGET_SOAK_STEPS", 150);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (int s = 1; s <= seeds; ++s) {
    SCOPED_TRACE("seed " + std::to_string(s));
    const Run unlimited = run(unsigned(s), steps, 0, dir.path());
    const Run small = run(unsigned(s), steps, 1, dir.path());
    ASSERT_EQ(small.log, unlimited.log);
    ASSERT_EQ(small.snapshots.size(), unlimited.snapshots.size());
    for (std::size_t i = 0; i < small.snapshots.size(); ++i)
      ASSERT_TRUE(small.snapshots[i] == unlimited.snapshots[i]) << "snapshot " << i << " differs\n" << small.log;
    // The budget did its work: at most the shown frames (one a layer) and the ghosts
    // (three) of the small run stay decoded.
    EXPECT_LE(small.decodedAtEnd, qint64(kLayers + 3) << 22);
    EXPECT_GT(unlimited.decodedAtEnd, small.decodedAtEnd);
  }
}

}  // namespace
