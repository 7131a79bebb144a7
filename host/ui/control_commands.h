// What the MEL UI commands (menus, windows, layouts, controls) share: the registry they act
// on, the host's wording for a name it cannot find, and their boolean flags.
#pragma once

#include <string>

#include "core/builtins.h"
#include "ui/ui_controls.h"

namespace mqhost::ui {

// The control registry, or the command fails as the host does without a user interface.
inline Controls& controlsOrFail(BuiltinCall& c) {
  Controls* r = controls();
  if (!r) c.fail(c.name + ": there is no user interface in batch mode");
  return *r;
}

inline std::string notFound(const std::string& name) { return "Object '" + name + "' not found."; }

inline bool boolFlag(BuiltinCall& c, const char* flag) {
  bool v = false;
  c.db.getFlagArgument(flag, 0, v);
  return v;
}

}  // namespace mqhost::ui
