// currentTime, playbackOptions, currentUnit, timeControl, play, isTrue.
#include <QEventLoop>
#include <QTimer>

#include <cmath>

#include "core/builtins.h"

namespace mqhost {

using mel::Value;

namespace {

// The host's one time slider control.
const char* const kTimeControl = "timeControl1";

// A time given as a plain number (in the UI unit) or with a unit suffix ("2sec", "10film").
bool parseTime(const std::string& text, MTime::Unit ui, MTime& out) {
  size_t i = 0;
  while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.' ||
                             text[i] == '-' || text[i] == '+' || text[i] == 'e' || text[i] == 'E')) {
    if ((text[i] == 'e' || text[i] == 'E') && (i + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1]))))
      break;
    ++i;
  }
  bool ok = false;
  double v = mel::parseFloat(text.substr(0, i), &ok);
  if (!ok || !std::isfinite(v)) return false;
  MTime::Unit u = ui;
  if (i < text.size()) {
    u = timeUnitFromName(text.substr(i));
    if (u == MTime::kInvalid) return false;
  }
  out = MTime(v, u);
  return true;
}

}  // namespace

void registerTimeBuiltins(Session& s) {
  {
    MSyntax sx = withObjects(0, 1);
    sx.enableQuery();
    sx.enableEdit();
    sx.addFlag("-u", "-update", MSyntax::kBoolean);
    addBuiltin(s, "currentTime", sx, [](BuiltinCall& c) -> Value {
      TimeState& t = c.session.time();
      if (c.db.isQuery()) return Value(t.current().as(t.uiUnit()));
      std::vector<std::string> objs = c.objects();
      if (objs.empty()) c.fail("currentTime: give the time to go to");
      MTime to;
      if (!parseTime(objs[0], t.uiUnit(), to)) c.fail("currentTime: invalid time '" + objs[0] + "'");
      t.setCurrent(to);
      return Value(t.current().as(t.uiUnit()));
    });
  }
  {
    MSyntax sx;
    sx.enableQuery();
    sx.enableEdit();
    sx.addFlag("-min", "-minTime", MSyntax::kTime);
    sx.addFlag("-max", "-maxTime", MSyntax::kTime);
    sx.addFlag("-ast", "-animationStartTime", MSyntax::kTime);
    sx.addFlag("-aet", "-animationEndTime", MSyntax::kTime);
    sx.addFlag("-by", "-by", MSyntax::kDouble);
    sx.addFlag("-fps", "-framesPerSecond");
    sx.addFlag("-l", "-loop", MSyntax::kString);
    addBuiltin(s, "playbackOptions", sx, [](BuiltinCall& c) -> Value {
      TimeState& t = c.session.time();
      const MTime::Unit u = t.uiUnit();
      if (c.db.isQuery()) {
        if (c.db.isFlagSet("-min")) return Value(t.minTime().as(u));
        if (c.db.isFlagSet("-max")) return Value(t.maxTime().as(u));
        if (c.db.isFlagSet("-ast")) return Value(t.animStart().as(u));
        if (c.db.isFlagSet("-aet")) return Value(t.animEnd().as(u));
        if (c.db.isFlagSet("-by")) return Value(t.by());
        if (c.db.isFlagSet("-l")) {
          switch (t.loop()) {
            case TimeState::Loop::Once: return Value("once");
            case TimeState::Loop::Continuous: return Value("continuous");
            case TimeState::Loop::Oscillate: return Value("oscillate");
          }
        }
        if (c.db.isFlagSet("-fps")) return Value(MTime(1.0, MTime::kSeconds).as(u));
        c.fail("playbackOptions: nothing to query");
      }
      MTime mn = t.minTime(), mx = t.maxTime(), as = t.animStart(), ae = t.animEnd();
      if (c.db.isFlagSet("-min")) mn = MTime(c.flagDouble("-min"), u);
      if (c.db.isFlagSet("-max")) mx = MTime(c.flagDouble("-max"), u);
      if (c.db.isFlagSet("-ast")) as = MTime(c.flagDouble("-ast"), u);
      if (c.db.isFlagSet("-aet")) ae = MTime(c.flagDouble("-aet"), u);
      TimeState::Loop loop = t.loop();
      if (c.db.isFlagSet("-l")) {
        const std::string l = c.flagString("-l");
        if (l == "once") {
          loop = TimeState::Loop::Once;
        } else if (l == "continuous") {
          loop = TimeState::Loop::Continuous;
        } else if (l == "oscillate") {
          loop = TimeState::Loop::Oscillate;
        } else {
          c.fail("playbackOptions: Invalid loop mode: " + l + " (once, continuous or oscillate)");
        }
      }
      double by = t.by();
      if (c.db.isFlagSet("-by")) {
        by = c.flagDouble("-by");
        if (!(by > 0.0) || !std::isfinite(by)) c.fail("playbackOptions: -by must be greater than 0");
      }
      if (mx < mn) c.fail("playbackOptions: the maximum time is before the minimum time");
      if (ae < as) c.fail("playbackOptions: the animation end is before its start");
      // The playback range lies within the animation range; widen that to fit.
      if (mn < as) as = mn;
      if (mx > ae) ae = mx;
      t.setLoop(loop);
      t.setBy(by);
      t.setAnimRange(as, ae);
      t.setRange(mn, mx);
      return Value();
    });
  }
  {
    MSyntax sx;
    sx.enableQuery();
    sx.addFlag("-t", "-time", MSyntax::kString);
    sx.addFlag("-l", "-linear", MSyntax::kString);
    sx.addFlag("-a", "-angle", MSyntax::kString);
    sx.addFlag("-ua", "-updateAnimation", MSyntax::kBoolean);
    addBuiltin(s, "currentUnit", sx, [](BuiltinCall& c) -> Value {
      TimeState& t = c.session.time();
      if (c.db.isQuery()) {
        if (c.db.isFlagSet("-t")) return Value(timeUnitName(t.uiUnit()));
        if (c.db.isFlagSet("-l")) return Value("cm");
        if (c.db.isFlagSet("-a")) return Value("deg");
        c.fail("currentUnit: nothing to query");
      }
      if (c.db.isFlagSet("-l") && c.flagString("-l") != "cm" && c.flagString("-l") != "centimeter")
        c.fail("currentUnit: only centimetres are supported as the linear unit");
      if (c.db.isFlagSet("-a") && c.flagString("-a") != "deg" && c.flagString("-a") != "degree")
        c.fail("currentUnit: only degrees are supported as the angular unit");
      if (c.db.isFlagSet("-t")) {
        const std::string name = c.flagString("-t");
        MTime::Unit u = timeUnitFromName(name);
        if (u == MTime::kInvalid || u == MTime::kHours || u == MTime::kMinutes || u == MTime::kMilliseconds)
          c.fail("Invalid time unit: " + name);
        t.setUiUnit(u);
        return Value(timeUnitName(u));
      }
      return Value();
    });
  }
  {
    MSyntax sx = withObjects(0, 1);
    sx.enableQuery();
    sx.enableEdit();
    sx.addFlag("-ra", "-rangeArray", MSyntax::kDouble, MSyntax::kDouble);
    sx.addFlag("-rv", "-rangeVisible", MSyntax::kBoolean);
    sx.addFlag("-ex", "-exists");
    sx.addFlag("-fr", "-forceRedraw");
    addBuiltin(s, "timeControl", sx, [](BuiltinCall& c) -> Value {
      std::vector<std::string> objs = c.objects();
      if (c.db.isFlagSet("-ex")) return Value(!objs.empty() && objs[0] == kTimeControl ? 1 : 0);
      if (objs.empty()) c.fail("timeControl: name the time control ($gPlayBackSlider)");
      if (objs[0] != kTimeControl) c.fail("timeControl: object '" + objs[0] + "' not found");
      TimeState& t = c.session.time();
      if (c.db.isQuery()) {
        if (c.db.isFlagSet("-ra")) {
          if (auto h = t.highlight()) return Value(std::vector<double>{h->first, h->second});
          double cur = t.current().as(t.uiUnit());
          return Value(std::vector<double>{cur, cur + 1.0});
        }
        if (c.db.isFlagSet("-rv")) return Value(t.highlight() ? 1 : 0);
        c.fail("timeControl: nothing to query");
      }
      if (c.db.isEdit()) {
        if (c.db.isFlagSet("-ra")) {
          double a = c.flagDouble("-ra", 0), b = c.flagDouble("-ra", 1);
          if (b < a) c.fail("timeControl: the range end is before its start");
          t.setHighlight(a, b);
        }
        if (c.db.isFlagSet("-rv")) {
          bool on = false;
          c.db.getFlagArgument("-rv", 0, on);
          if (!on) {
            t.clearHighlight();
          } else if (!t.highlight()) {
            double cur = t.current().as(t.uiUnit());
            t.setHighlight(cur, cur + 1.0);
          }
        }
      }
      return Value(kTimeControl);
    });
  }
  {
    MSyntax sx;
    sx.enableQuery();
    sx.addFlag("-st", "-state", MSyntax::kBoolean);
    sx.addFlag("-f", "-forward", MSyntax::kBoolean);
    sx.addFlag("-w", "-wait");
    sx.addFlag("-ps", "-playSound", MSyntax::kBoolean);
    addBuiltin(s, "play", sx, [](BuiltinCall& c) -> Value {
      TimeState& t = c.session.time();
      if (c.db.isQuery()) {
        if (c.db.isFlagSet("-f")) return Value(t.forward() ? 1 : 0);
        if (c.db.isFlagSet("-ps")) return Value(0);
        return Value(t.playing() ? 1 : 0);
      }
      bool on = true;
      if (c.db.isFlagSet("-st")) c.db.getFlagArgument("-st", 0, on);
      if (!on) {
        t.setPlaying(false);
        return Value();
      }
      bool forward = true;
      if (c.db.isFlagSet("-f")) c.db.getFlagArgument("-f", 0, forward);
      if (!c.db.isFlagSet("-w")) {
        t.play(forward);
        return Value();
      }
      // -wait: once through to the end of the range (the start when backward), stepping at
      // the scene's rate, then back to the loop the user chose.
      const TimeState::Loop loop = t.loop();
      t.setLoop(TimeState::Loop::Once);
      t.play(forward);
      QEventLoop wait;
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!t.playing() || c.session.quitRequested()) wait.quit();
      });
      poll.start(1);
      wait.exec();
      t.setPlaying(false);
      t.setLoop(loop);
      return Value();
    });
  }
  addBuiltin(s, "isTrue", withObjects(1, 1), [](BuiltinCall& c) -> Value {
    const std::string cond = c.objects()[0];
    if (cond == "playingBack") return Value(c.session.time().playing() ? 1 : 0);
    c.fail("isTrue: unknown condition \"" + cond + "\"");
  });
}

}  // namespace mqhost
