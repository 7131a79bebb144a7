// A host session with a fresh layer manager, the current time at frame 1 and the default
// preferences, for tests that drive the model directly (composition, the canvas budget).
#pragma once

// The host fixture comes first: its headers must be read before Qt defines "emit".
#include "support/host_fixture.h"

#include <memory>

#include "core/host_interface.h"
#include "model/layer_manager.h"
#include "prefs/preferences.h"

namespace mqtest {

class ManagerTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    mq::prefs() = mq::Preferences();
    mq::setCurrentFrame(1);
    m = std::make_unique<mq::LayerManager>();
  }
  void TearDown() override {
    m.reset();
    mq::prefs() = mq::Preferences();
    HostTest::TearDown();
  }
  std::unique_ptr<mq::LayerManager> m;
};

}  // namespace mqtest
