// Model-based undo and redo soak. Seeded random sequences of layer, frame and stroke
// commands (valid and invalid, on four cameras) run through the host, interleaved with
// time changes, range highlights, undo and redo. The scene's saved drawing data (the
// node's "layerData" value in its binary scene-file form) is the model: every recorded
// command keeps the bytes from before and after it; an undo must give back the bytes
// from before the undone command, a redo those after it, a failing or unrecorded command
// must change nothing; in the end undoing everything gives the first bytes and redoing
// everything the last.
//
// MQ_SOAK_SEEDS (seeds per shard, default 25, eight shards), MQ_SOAK_STEPS (default 50)
// and MQ_SOAK_FIRST_SEED make longer runs; a failure names its seed and the lines that led
// to it, so `MQ_SOAK_FIRST_SEED=<seed> MQ_SOAK_SEEDS=1` replays it in shard 0.
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "commands/commands_fixture.h"

namespace {

using mqtest::Outcome;

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

const char* const kCameras[] = {"persp", "top", "front", "side"};
constexpr int kShards = 8;

class UndoSoak : public mqtest::CommandTest, public ::testing::WithParamInterface<int> {
 protected:
  struct Recorded {
    std::string line, before, after;
  };

  // One seed: returns an empty string, or what went wrong and the lines before it.
  std::string runSeed(unsigned seed, int steps);

  std::mt19937 rng;
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(int percent) { return pick(100) < percent; }
  std::string camera() { return chance(3) ? "nowhere" : kCameras[pick(4)]; }
  std::string index() { return std::to_string(pick(4)); }
  std::string randomLine(bool& gesture, std::string& gestureCamera);
};

std::string UndoSoak::randomLine(bool& gesture, std::string& gestureCamera) {
  gesture = false;
  const std::string cam = camera();
  switch (pick(24)) {
    case 0: case 1: return "kwMarquillLayer -add -n " + std::string(chance(50) ? "L" : "Layer") + " " + cam;
    case 2: return "kwMarquillLayer -insert " + std::to_string(pick(5) - 1) + " " + cam;
    case 3: return "kwMarquillLayer -delete " + index() + " " + cam;
    case 4: return chance(30) ? "kwMarquillLayer -deleteAll " + cam : "kwMarquillLayer -count " + cam;
    case 5:
      return (chance(50) ? "kwMarquillLayer -newCamera " + camera() + " " : std::string("kwMarquillLayer ")) +
             "-move " + index() + " " + std::to_string(pick(6) - 1) + " " + cam;
    case 6: return "kwMarquillLayer -moveAll " + camera() + " " + cam;
    case 7: return "kwMarquillLayer -e -active " + index() + " " + cam;
    case 8: return "kwMarquillLayer -editName " + std::string(chance(50) ? "N" : "L") + " " + index() + " " + cam;
    case 9: return "kwMarquillLayer -editVis " + std::to_string(pick(2)) + " " + index() + " " + cam;
    case 10: return "kwMarquillLayer -editOpacity " + std::to_string(pick(5) * 0.3) + " " + index() + " " + cam;
    case 11: return "kwMarquillLayer -editState " + std::to_string(pick(4)) + " " + index() + " " + cam;
    case 12: case 13: return "kwMarquillFrame -insert " + cam;
    case 14: return "kwMarquillFrame -duplicate " + cam;
    case 15: {
      static const char* const edits[] = {"-delete", "-cut", "-copy", "-paste", "-clear"};
      return std::string("kwMarquillFrame ") + edits[pick(5)] + " " + cam;
    }
    case 16: return std::string("kwMarquillFrame ") + (chance(50) ? "-stepForward " : "-stepBack ") + cam;
    case 17:
      return std::string("kwMarquillFrame ") + (chance(50) ? "-relative " : "") + (chance(30) ? "-moveToNext " : "") +
             "-retime " + std::to_string(pick(5)) + " " + cam;
    case 18: {
      const int first = pick(12);
      return "kwMarquillFrame -move " + std::to_string(pick(9) - 4) + " " + std::to_string(first) + " " +
             std::to_string(first + pick(4)) + " " + cam;
    }
    default:
      gesture = true;
      gestureCamera = kCameras[pick(4)];
      return "";
  }
}

std::string UndoSoak::runSeed(unsigned seed, int steps) {
  rng.seed(seed);
  run("file -f -new");
  ok("kwMarquillNode");
  mq::prefs().activeTool = mq::Pencil;
  // A scene to start from: a few layers with runs of frames, some drawn on.
  for (int i = 0, n = 1 + pick(4); i < n; ++i) {
    const std::string cam = kCameras[pick(4)];
    run("kwMarquillLayer -add " + cam);
    const int start = pick(8);
    highlight(start, start + 1 + pick(5));
    run("kwMarquillFrame -insert " + cam);
    setTime(start);
    stroke(QString::fromStdString(cam));
  }
  clearHighlight();
  setTime(1);
  session->flushUndo();

  std::vector<Recorded> history;
  std::size_t done = 0;
  std::string log;
  std::string bytes = savedBytes();
  const std::string initial = bytes;
  auto fail = [&](const std::string& what) {
    return "seed " + std::to_string(seed) + ": " + what + "\nlines:\n" + log + sink.transcript();
  };

  for (int step = 0; step < steps; ++step) {
    const int kind = pick(100);
    if (kind < 8) {
      const int t = pick(13) - 1;
      log += "currentTime " + std::to_string(t) + "\n";
      setTime(t);
    } else if (kind < 14) {
      const int start = pick(12);
      if (chance(25)) {
        log += "(no highlight)\n";
        clearHighlight();
      } else {
        log += "(highlight " + std::to_string(start) + " " + std::to_string(start + 1 + pick(4)) + ")\n";
        highlight(start, start + 1 + pick(4));
      }
    } else if (kind < 32) {
      const bool canUndo = done > 0;
      log += "undo\n";
      sink.clear();
      run("undo");
      if (!errors().empty()) return fail("undo reported an error");
      if (canUndo) --done;
      const std::string now = savedBytes();
      if (canUndo && now != history[done].before) return fail("undo of `" + history[done].line + "` left other bytes");
      bytes = now;
    } else if (kind < 42) {
      const bool canRedo = done < history.size();
      log += "redo\n";
      sink.clear();
      run("redo");
      if (!errors().empty()) return fail("redo reported an error");
      const std::string now = savedBytes();
      if (canRedo && now != history[done].after) return fail("redo of `" + history[done].line + "` left other bytes");
      if (canRedo) ++done;
      bytes = now;
    } else {
      bool gesture = false;
      std::string gestureCamera;
      std::string mel = randomLine(gesture, gestureCamera);
      Outcome o;
      const QString cam = QString::fromStdString(gestureCamera);
      if (gesture) {
        // A first layer drawn on the camera that is already current cannot tell the
        // camera it replaced from an older one (see the stroke command); not drawn here.
        if (node()->layerCount(cam) == 0 && node()->currentCamera() == cam) continue;
        const int x = 20 + pick(900), y = 20 + pick(900);
        o = stroke(cam, QPoint(x, y), QPoint(x + 1 + pick(60), y + pick(30)));
        mel = "(stroke on " + gestureCamera + ")";
      } else {
        o = line(mel);
      }
      log += mel + (o.ok ? "" : "   -> failed") + (o.recorded ? "   (recorded)" : "") + "\n";
      const std::string now = savedBytes();
      if (o.recorded) {
        history.resize(done);
        history.push_back({mel, bytes, now});
        ++done;
      } else if (now != bytes) {
        return fail("`" + mel + "` changed the drawings without being recorded");
      }
      bytes = now;
    }
  }

  log += "(undo everything)\n";
  while (done > 0) {
    sink.clear();
    run("undo");
    if (!errors().empty()) return fail("undo reported an error");
    --done;
  }
  if (savedBytes() != initial) return fail("undoing everything did not give the first bytes back");
  log += "(redo everything)\n";
  while (done < history.size()) {
    run("redo");
    ++done;
  }
  if (!history.empty() && savedBytes() != history.back().after)
    return fail("redoing everything did not give the last bytes");
  return std::string();
}

TEST_P(UndoSoak, UndoAndRedoGiveBackTheSavedBytes) {
  const int seeds = envInt("MQ_SOAK_SEEDS", 25);
  const int steps = envInt("MQ_SOAK_STEPS", 50);
  const int first = envInt("MQ_SOAK_FIRST_SEED", 1) + GetParam() * seeds;
  for (int s = first; s < first + seeds; ++s) {
    const std::string problem = runSeed(static_cast<unsigned>(s), steps);
    ASSERT_TRUE(problem.empty()) << problem;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, UndoSoak, ::testing::Range(0, kShards));

}  // namespace
