// The plug-in loaded in a host session with its user interface offscreen, and a record
// of every line of the plug-in's utility, frame, node and layer commands that runs: each is
// still performed by the plug-in's own command, so the panels see the model answer.
#pragma once

#include "support/host_fixture.h"

#include <string>
#include <vector>

#include <QString>

#include "prefs/preferences.h"

class QWidget;

namespace mqtest {

class PanelTest : public UiHostTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The lines run since the last call, as the host's command line shows them
  // ("kwMarquillUtil -e -ghostNextCount 4"), then forgotten.
  std::vector<std::string> sentLines();
  // Unloads and loads the plug-in again; the record goes on.
  void reload();
  // Named widget (object name or |-path), as the host's driver finds it.
  QWidget* widget(const std::string& name) const;

 private:
  void spyOnCommands();
  mq::Preferences savedPrefs_;
};

}  // namespace mqtest
