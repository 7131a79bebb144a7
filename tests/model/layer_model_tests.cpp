// Cameras and layers of the layer model: names, the first-layer and active-layer rules,
// moves, the reported messages, the time update and the panel refresh.
// The host fixture comes first: its headers must be read before Qt defines "emit".
#include "support/host_fixture.h"

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/host_interface.h"
#include "model/layer_manager.h"
#include "model/layer_panel_link.h"
#include "prefs/preferences.h"
#include "model/timeline_fixture.h"

namespace {

using mqtest::AddLayers;
using mqtest::DescribeLayers;

class LayerModel : public mqtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    mq::prefs() = mq::Preferences();
    m = std::make_unique<mq::LayerManager>();
  }
  void TearDown() override {
    m.reset();
    mq::setLayerPanelProvider({});
    HostTest::TearDown();
  }
  std::unique_ptr<mq::LayerManager> m;
};

// ---- Names ------------------------------------------------------------------------------

struct NameCase {
  const char* name;
  const char* persp;  // existing layers of persp
  const char* top;    // existing layers of top
  const char* requested;
  const char* expected;
};

class UniqueNames : public LayerModel, public ::testing::WithParamInterface<NameCase> {};

TEST_P(UniqueNames, CounterGoesOnLayerNotOnTheRequestedName) {
  const NameCase& c = GetParam();
  AddLayers(*m, "persp", c.persp);
  AddLayers(*m, "top", c.top);
  const int index = m->AddLayer("persp", -1, c.requested);
  ASSERT_GE(index, 0);
  EXPECT_EQ(m->GetLayerName("persp", index).toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UniqueNames,
    ::testing::Values(NameCase{"EmptyNameInEmptyManager", "", "", "", "Layer"},
                      NameCase{"FreeName", "Sky", "", "Ground", "Ground"},
                      NameCase{"LayerTaken", "Layer", "", "Layer", "Layer 1"},
                      NameCase{"SkyTaken", "Sky", "", "Sky", "Layer 1"},
                      NameCase{"FirstFreeCounter", "Sky Layer Layer", "", "Sky", "Layer 2"},
                      NameCase{"TakenOnAnotherCamera", "", "Sky", "Sky", "Layer 1"},
                      NameCase{"EmptyNameWhenLayerTaken", "Layer", "", "", "Layer 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever came and went before, the name chosen is the one a walk over every layer's
// name would find: the requested name when free, else the lowest free "Layer N". Names
// that only look like default ones, and layers put back with a name in use, included.
TEST_F(LayerModel, UniqueNamesMatchAWalkOverEveryNameThroughAddsTakesAndRenames) {
  const auto walk = [this](const QString& requested) {
    QStringList names;
    for (const QString& cam : m->Cameras())
      for (const mq::Layer* layer : m->Layers(cam)) names << layer->Name();
    const QString base = requested.isEmpty() ? QStringLiteral("Layer") : requested;
    if (!names.contains(base)) return base;
    for (int n = 1;; ++n)
      if (!names.contains(QStringLiteral("Layer %1").arg(n))) return QStringLiteral("Layer %1").arg(n);
  };
  const QStringList pool{"",         "Layer",    "Sky",      "Layer 1",  "Layer 2",  "Layer 3",
                         "Layer 01", "Layer 0",  "Layer -1", "Layer 2x", "Layer  4", "layer 5",
                         "Layer 9",  "Layer 12", "Layer 99999999999999999999"};
  const QString cams[] = {"persp", "top"};
  std::vector<std::unique_ptr<mq::Layer>> outside;
  std::mt19937 random(11);
  const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
  for (int step = 0; step < 4000; ++step) {
    const QString& cam = cams[pick(2)];
    const int count = m->LayerCount(cam);
    switch (pick(8)) {
      case 0: case 1: case 2: {
        const QString requested = pool[pick(pool.size())];
        const QString expected = walk(requested);
        const int index = m->AddLayer(cam, -1, requested);
        ASSERT_EQ(m->GetLayerName(cam, index), expected) << "step " << step;
        break;
      }
      case 3:
        if (count > 0) outside.push_back(m->TakeLayer(cam, pick(count)));
        break;
      case 4:
        if (!outside.empty()) {  // keeps its name, even one in use
          m->InsertLayer(cam, -1, std::move(outside.back()));
          outside.pop_back();
        }
        break;
      case 5:
        if (count > 0) {
          const int index = pick(count);
          const QString requested = pool[pick(pool.size())];
          const QString old = m->GetLayerName(cam, index);
          const QString expected = requested == old ? old : walk(requested);
          m->RenameLayer(cam, index, requested);
          ASSERT_EQ(m->GetLayerName(cam, index), expected) << "step " << step;
        }
        break;
      case 6: {
        std::vector<std::unique_ptr<mq::Layer>> all;
        if (pick(4) == 0) m->TakeAllLayers(cam, all);
        for (auto& layer : all) outside.push_back(std::move(layer));
        break;
      }
      default:
        if (pick(20) == 0) m->Clear(false);
        break;
    }
    ASSERT_EQ(m->LayerNameExists("Layer"), walk("Layer") != "Layer") << "step " << step;
  }
  EXPECT_GT(m->TotalLayerCount(), 10);  // the walk went through a crowded manager too
}

TEST_F(LayerModel, RenameKeepsOwnNameAndAvoidsOthers) {
  AddLayers(*m, "persp", "Sky Ground");
  m->RenameLayer("persp", 0, "Sky");
  EXPECT_EQ(DescribeLayers(*m, "persp"), "Sky* Ground");
  m->RenameLayer("persp", 0, "Ground");
  EXPECT_EQ(DescribeLayers(*m, "persp"), "Layer 1* Ground");
  m->RenameLayer("persp", 7, "Nope");  // invalid: nothing, no message
  EXPECT_TRUE(errors().empty());
}

// ---- Adding, first layer, taking ---------------------------------------------------------

TEST_F(LayerModel, FirstLayerOfManagerBecomesActiveAndItsCameraCurrent) {
  m->SetCurrentCamera("side");
  EXPECT_EQ(m->AddLayer("persp", -1, "A"), 0);
  EXPECT_EQ(DescribeLayers(*m, "persp"), "A*");
  EXPECT_EQ(m->CurrentCamera(), "persp");
  EXPECT_EQ(m->PreviousCamera(), "side");
  EXPECT_TRUE(m->HasComposite("persp"));

  // The first layer of a second camera is active there, but the camera stays as it was.
  EXPECT_EQ(m->AddLayer("top", -1, "B"), 0);
  EXPECT_EQ(DescribeLayers(*m, "top"), "B*");
  EXPECT_EQ(m->CurrentCamera(), "persp");
  EXPECT_EQ(m->PreviousCamera(), "side");
}

TEST_F(LayerModel, NewLayersTakeTheDefaultState) {
  mq::prefs().defaultLayerState = mq::Static;
  m->AddLayer("persp", -1, "A");
  EXPECT_EQ(m->GetLayerState("persp", 0), mq::Static);
}

TEST_F(LayerModel, InsertOutsideTheListAppends) {
  AddLayers(*m, "persp", "A B");
  for (int index : {-5, 99}) {
    auto layer = std::make_unique<mq::Layer>();
    layer->SetName(QString("at%1").arg(index));
    const int used = m->InsertLayer("persp", index, std::move(layer));
    EXPECT_EQ(used, m->LayerCount("persp") - 1);
  }
  EXPECT_EQ(DescribeLayers(*m, "persp"), "A* B at-5 at99");
  EXPECT_EQ(m->InsertLayer("persp", 0, nullptr), -1);
  EXPECT_EQ(m->LayerCount("persp"), 4);
}

struct TakeCase {
  const char* name;
  const char* layers;
  int take;
  const char* expected;
};

class TakeLayer : public LayerModel, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(TakeLayer, ActiveLayerPassesDown) {
  const TakeCase& c = GetParam();
  AddLayers(*m, "persp", c.layers);
  std::unique_ptr<mq::Layer> taken = m->TakeLayer("persp", c.take);
  ASSERT_TRUE(taken);
  EXPECT_EQ(DescribeLayers(*m, "persp"), c.expected);
  EXPECT_TRUE(m->IsCameraDirty("persp"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TakeLayer,
    ::testing::Values(TakeCase{"ActiveAtTwo", "A B C*", 2, "A B*"},
                      TakeCase{"ActiveAtZero", "A* B C", 0, "B* C"},
                      TakeCase{"ActiveInTheMiddle", "A B* C", 1, "A* C"},
                      TakeCase{"NotActive", "A B* C", 2, "A B*"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerModel, TakingTheLastLayerRemovesTheComposite) {
  AddLayers(*m, "persp", "A");
  ASSERT_TRUE(m->HasComposite("persp"));
  EXPECT_FALSE(m->TakeLayer("persp", 1));  // invalid: null, nothing changes
  EXPECT_TRUE(m->HasComposite("persp"));
  EXPECT_TRUE(m->TakeLayer("persp", 0));
  EXPECT_FALSE(m->HasComposite("persp"));
  EXPECT_EQ(m->ActiveLayerIndex("persp"), -1);
  EXPECT_EQ(m->Cameras(), QStringList{"persp"});  // the camera stays, with no layers
  EXPECT_TRUE(errors().empty());
}

TEST_F(LayerModel, TakeAllHandsOverEveryLayerInOrder) {
  AddLayers(*m, "persp", "A B* C");
  std::vector<std::unique_ptr<mq::Layer>> out;
  out.push_back(std::make_unique<mq::Layer>());  // cleared first
  m->TakeAllLayers("persp", out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0]->Name(), "A");
  EXPECT_EQ(out[2]->Name(), "C");
  EXPECT_EQ(m->LayerCount("persp"), 0);
  EXPECT_FALSE(m->HasComposite("persp"));

  // Giving them back restores the camera; the first-layer rule makes the first active.
  for (auto& layer : out) {
    layer->SetActive(false);
    m->InsertLayer("persp", -1, std::move(layer));
  }
  EXPECT_EQ(DescribeLayers(*m, "persp"), "A* B C");
}

// ---- Moving and activating ---------------------------------------------------------------

struct MoveCase {
  const char* name;
  int from, to;
  int result;
  const char* expected;
};

class MoveLayer : public LayerModel, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveLayer, ClampsTheTargetIndex) {
  const MoveCase& c = GetParam();
  AddLayers(*m, "persp", "A* B C");
  EXPECT_EQ(m->MoveLayer("persp", c.from, c.to), c.result);
  EXPECT_EQ(DescribeLayers(*m, "persp"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, MoveLayer,
                         ::testing::Values(MoveCase{"BottomBeyondTop", 0, 50, 2, "B C A*"},
                                           MoveCase{"TopBelowBottom", 2, -4, 0, "C A* B"},
                                           MoveCase{"OneUp", 0, 1, 1, "B A* C"},
                                           MoveCase{"InPlace", 1, 1, 1, "A* B C"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerModel, MovingAnInvalidLayerIsReported) {
  AddLayers(*m, "persp", "A B");
  EXPECT_EQ(m->MoveLayer("persp", 5, 0), -1);
  EXPECT_EQ(m->MoveLayer("nowhere", 0, 0), -1);
  EXPECT_EQ(errors(), (std::vector<std::string>{"[Marquill2] Invalid layer: persp (5)",
                                                "[Marquill2] Invalid layer: nowhere (0)"}));
  EXPECT_EQ(DescribeLayers(*m, "persp"), "A* B");
}

struct ActiveCase {
  const char* name;
  const char* layers;
  int index;
  bool result;
  const char* message;  // "" for none
};

class SetActive : public LayerModel, public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(SetActive, RejectsIndicesOutsideTheList) {
  const ActiveCase& c = GetParam();
  AddLayers(*m, "persp", c.layers);
  const std::string before = DescribeLayers(*m, "persp");
  EXPECT_EQ(m->SetActiveLayer("persp", c.index, false), c.result);
  const std::vector<std::string> expected =
      *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
  EXPECT_EQ(errors(), expected);
  if (!c.result) {
    EXPECT_EQ(DescribeLayers(*m, "persp"), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetActive,
    ::testing::Values(
        ActiveCase{"NoneWhileLayersExist", "A B", -1, false, "[Marquill2] Invalid layer index: -1"},
        ActiveCase{"OnePastTheEnd", "A B C D", 4, false, "[Marquill2] Invalid layer index: 4"},
        ActiveCase{"NoneOnEmptyCamera", "", -1, true, ""},
        ActiveCase{"Valid", "A B C", 2, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerModel, SetActiveCanMakeTheCameraCurrent) {
  AddLayers(*m, "persp", "A");
  AddLayers(*m, "top", "B C");
  EXPECT_TRUE(m->SetActiveLayer("top", 1, false));
  EXPECT_EQ(m->CurrentCamera(), "persp");
  EXPECT_TRUE(m->SetActiveLayer("top", 1, true));
  EXPECT_EQ(m->CurrentCamera(), "top");
  EXPECT_EQ(m->PreviousCamera(), "persp");
  EXPECT_EQ(DescribeLayers(*m, "top"), "B C*");
}

// A random walk of every change a layer list sees, against the active-layer rules kept
// here by identity: the first layer a camera gets is active; taking the active one makes
// the one below it (or the new bottom) active; a layer put back while still marked is
// active again only if it lands below the active one; a move carries the active layer
// along. After each step exactly that layer is marked and reported.
TEST_F(LayerModel, TheActiveLayerFollowsEveryChangeOfTheList) {
  const QString cams[] = {"persp", "top"};
  std::map<QString, mq::Layer*> expected;  // absent: no active layer
  std::vector<std::unique_ptr<mq::Layer>> outside;
  std::mt19937 random(5);
  const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
  const auto indexOf = [&](const QString& cam, const mq::Layer* layer) {
    const QList<mq::Layer*> layers = m->Layers(cam);
    return static_cast<int>(layers.indexOf(const_cast<mq::Layer*>(layer)));
  };
  const auto activeOf = [&](const QString& cam) -> mq::Layer* {
    const auto it = expected.find(cam);
    return it == expected.end() ? nullptr : it->second;
  };
  const auto inserted = [&](const QString& cam, int index, bool wasMarked) {
    mq::Layer* current = activeOf(cam);
    if (m->LayerCount(cam) == 1 || (wasMarked && (!current || index < indexOf(cam, current))))
      expected[cam] = m->LayerAt(cam, index);
  };
  for (int step = 0; step < 3000; ++step) {
    const QString& cam = cams[pick(2)];
    const int count = m->LayerCount(cam);
    switch (pick(7)) {
      case 0: case 1: {
        const int index = m->AddLayer(cam, pick(count + 2) - 1, QString());
        inserted(cam, index, false);
        break;
      }
      case 2:
        if (count > 0) {
          const int index = pick(count);
          const bool wasActive = activeOf(cam) == m->LayerAt(cam, index);
          outside.push_back(m->TakeLayer(cam, index));
          if (m->LayerCount(cam) == 0)
            expected.erase(cam);
          else if (wasActive)
            expected[cam] = m->LayerAt(cam, std::max(index - 1, 0));
        }
        break;
      case 3:
        if (!outside.empty()) {
          const bool marked = outside.back()->IsActive();
          const int index = m->InsertLayer(cam, pick(count + 2) - 1, std::move(outside.back()));
          outside.pop_back();
          inserted(cam, index, marked);
        }
        break;
      case 4:
        if (count > 0) m->MoveLayer(cam, pick(count), pick(count + 2) - 1);
        break;
      case 5:
        if (count > 0) {
          const int index = pick(count);
          ASSERT_TRUE(m->SetActiveLayer(cam, index, pick(2) == 0));
          expected[cam] = m->LayerAt(cam, index);
        }
        break;
      default:
        if (count > 0) {
          const QString& other = cams[0] == cam ? cams[1] : cams[0];
          const int index = pick(count);
          const bool wasActive = activeOf(cam) == m->LayerAt(cam, index);
          const int reached = m->MoveLayerToCamera(cam, index, other, pick(m->LayerCount(other) + 2) - 1);
          ASSERT_GE(reached, 0);
          if (m->LayerCount(cam) == 0)
            expected.erase(cam);
          else if (wasActive)
            expected[cam] = m->LayerAt(cam, std::max(index - 1, 0));
          inserted(other, reached, false);
        }
        break;
    }
    for (const QString& c : cams) {
      const int want = activeOf(c) ? indexOf(c, activeOf(c)) : -1;
      ASSERT_EQ(m->ActiveLayerIndex(c), want) << "step " << step << " camera " << c.toStdString();
      int marked = 0;
      for (mq::Layer* layer : m->Layers(c)) marked += layer->IsActive() ? 1 : 0;
      ASSERT_EQ(marked, want < 0 ? 0 : 1) << "step " << step << " camera " << c.toStdString();
    }
  }
  EXPECT_GT(m->TotalLayerCount(), 10);
}

TEST_F(LayerModel, MoveToCameraClearsActiveAndChecksTheTarget) {
  AddLayers(*m, "persp", "A B*");
  AddLayers(*m, "top", "X");
  EXPECT_EQ(m->MoveLayerToCamera("persp", 1, "top", 0), 0);
  EXPECT_EQ(DescribeLayers(*m, "top"), "B X*");
  EXPECT_EQ(DescribeLayers(*m, "persp"), "A*");

  EXPECT_EQ(m->MoveLayerToCamera("persp", 0, "nowhere", 0), -1);
  EXPECT_EQ(m->MoveLayerToCamera("persp", 3, "top", 0), -1);
  EXPECT_EQ(errors(), (std::vector<std::string>{"[Marquill2] Camera does not exist: nowhere",
                                                "[Marquill2] Invalid layer: persp (3)"}));
  EXPECT_EQ(DescribeLayers(*m, "persp"), "A*");
}

// ---- Layer fields ------------------------------------------------------------------------

TEST_F(LayerModel, FieldSettersClampAndMarkOnlyRealChanges) {
  AddLayers(*m, "persp", "A");
  mq::Layer* layer = m->LayerAt("persp", 0);
  layer->ImageAt(0);  // reading clears dirty
  ASSERT_FALSE(layer->IsDirty());

  struct {
    float value;
    float stored;
  } opacities[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}};
  for (const auto& o : opacities) {
    m->SetLayerOpacity("persp", 0, o.value);
    EXPECT_EQ(m->GetLayerOpacity("persp", 0), o.stored) << o.value;
  }
  EXPECT_TRUE(layer->IsDirty());

  layer->ImageAt(0);
  m->SetLayerOpacity("persp", 0, 0.5f);  // unchanged
  m->SetLayerVisible("persp", 0, true);  // unchanged
  m->SetLayerState("persp", 0, mq::Locked);
  m->RenameLayer("persp", 0, "Renamed");
  EXPECT_FALSE(layer->IsDirty());
  m->SetLayerVisible("persp", 0, false);
  EXPECT_TRUE(layer->IsDirty());
  EXPECT_EQ(m->GetLayerState("persp", 0), mq::Locked);
}

TEST_F(LayerModel, InvalidQueriesAreNeutralAndSilent) {
  AddLayers(*m, "persp", "A");
  EXPECT_EQ(m->GetLayerName("persp", 1), "");
  EXPECT_EQ(m->GetLayerOpacity("top", 0), 0.0f);
  EXPECT_EQ(m->GetLayerState("persp", -1), 0);
  EXPECT_FALSE(m->IsLayerVisible("persp", 1));
  EXPECT_EQ(m->LayerAt("persp", 1), nullptr);
  EXPECT_EQ(m->ActiveLayer("top"), nullptr);
  EXPECT_EQ(m->LayerCount("top"), 0);
  EXPECT_TRUE(errors().empty());
}

// ---- Time --------------------------------------------------------------------------------

struct TimeCase {
  int frame;
  int index;
};

TEST_F(LayerModel, TimeUpdateShowsTheFrameAtOrBeforeIt) {
  AddLayers(*m, "persp", "A");
  mqtest::AddTimeline(*m->LayerAt("persp", 0), "1:a 5:b 20:c");
  for (const TimeCase& c : {TimeCase{10, 1}, TimeCase{0, -1}, TimeCase{25, 2}, TimeCase{5, 1},
                            TimeCase{1, 0}, TimeCase{4, 0}}) {
    m->UpdateTime(c.frame, false);
    EXPECT_EQ(m->LayerAt("persp", 0)->CurrentIndex(), c.index) << "at " << c.frame;
  }
}

TEST_F(LayerModel, KeepActiveHoldsOnlyTheActiveLayerOfTheCurrentCamera) {
  AddLayers(*m, "persp", "A B*");
  AddLayers(*m, "top", "C");
  for (mq::Layer* layer : {m->LayerAt("persp", 0), m->LayerAt("persp", 1), m->LayerAt("top", 0)})
    mqtest::AddTimeline(*layer, "1:a 5:b");
  m->UpdateTime(1, false);
  m->UpdateTime(7, true);
  EXPECT_EQ(m->LayerAt("persp", 0)->CurrentIndex(), 1);
  EXPECT_EQ(m->LayerAt("persp", 1)->CurrentIndex(), 0);  // held
  EXPECT_EQ(m->LayerAt("top", 0)->CurrentIndex(), 1);
}

// ---- Panel refresh -----------------------------------------------------------------------

class RecordingPanel : public mq::LayerPanelLink {
 public:
  void ClearLayers() override {
    log = "clear;";
    ++refills;
  }
  void AddLayerRow(const QString& camera, const QString& name, bool visible,
                   mq::LayerState state) override {
    log += (camera + "/" + name + (visible ? "" : " hidden") + " " + mq::LayerStateName(state) +
            ";")
               .toStdString();
  }
  void SetCurrentLayer(const QString& camera, int index) override {
    log += "current " + camera.toStdString() + " " + std::to_string(index) + ";";
  }
  std::string log;
  int refills = 0;
};

// A run of changes under a hold refills the panel once, when the last hold ends, with
// the layers as they are then; without a pending change nothing is refilled.
TEST_F(LayerModel, ChangesUnderAHoldRefillThePanelOnceAtTheEnd) {
  RecordingPanel panel;
  mq::setLayerPanelProvider([&panel] { return &panel; });
  m->SetMaster();
  AddLayers(*m, "persp", "A B");
  const int before = panel.refills;
  {
    mq::LayerManager::RefreshHold outer(*m);
    {
      mq::LayerManager::RefreshHold inner(*m);
      for (int i = 0; i < 5; ++i) m->AddLayer("top", -1, QString());
      m->MoveLayerToCamera("persp", 0, "top", 0);
    }
    EXPECT_EQ(panel.refills, before);  // the outer hold still stands
  }
  EXPECT_EQ(panel.refills, before + 1);
  EXPECT_EQ(panel.log, "clear;persp/B Anim;top/A Anim;top/Layer Anim;top/Layer 1 Anim;top/Layer 2 Anim;"
                       "top/Layer 3 Anim;top/Layer 4 Anim;current persp 0;");
  { mq::LayerManager::RefreshHold idle(*m); }
  EXPECT_EQ(panel.refills, before + 1);
}

TEST_F(LayerModel, OnlyTheMasterFillsThePanelInSortedCameraOrder) {
  RecordingPanel panel;
  mq::setLayerPanelProvider([&panel] { return &panel; });
  AddLayers(*m, "top", "T");
  AddLayers(*m, "persp", "A B*");
  m->SetLayerVisible("persp", 0, false);
  EXPECT_EQ(panel.log, "");  // not master yet

  m->SetMaster();
  m->SetLayerState("persp", 1, mq::Static);
  EXPECT_EQ(panel.log,
            "clear;persp/A hidden Anim;persp/B Static;top/T Anim;current top 0;");
  m->SetCurrentCamera("persp");
  EXPECT_EQ(panel.log, "clear;persp/A hidden Anim;persp/B Static;top/T Anim;current persp 1;");
}

TEST_F(LayerModel, WithoutAPanelNothingIsShown) {
  m->SetMaster();
  mq::setLayerPanelProvider([] { return nullptr; });  // batch mode
  AddLayers(*m, "persp", "A");
  EXPECT_EQ(m->LayerCount("persp"), 1);
}

}  // namespace
