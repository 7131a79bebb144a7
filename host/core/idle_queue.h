// Work for when the host is next idle: evalDeferred scripts, executeCommandOnIdle lines,
// script job bodies. In batch mode the queue drains after each top-level command or
// script; with a user interface, from the event loop.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace mqhost {

class IdleQueue {
 public:
  enum class Priority { Next, Normal, Lowest };
  struct Item {
    std::string script;
    bool display = false;
    std::string label;  // what produced it, for messages
    // Asked just before it runs; false drops it (a script job killed since it was queued).
    std::function<bool()> stillWanted;
    // Queued while no command ran (from a click's handler, a timer): with a user
    // interface it waits for the event loop, as it would in the host, rather than running
    // at the end of whatever command comes next.
    bool fromOutside = false;
  };

  void push(Item item, Priority p = Priority::Normal);
  bool empty() const { return normal_.empty() && lowest_.empty(); }
  bool pop(Item& out);
  const Item* front() const;  // what pop would take; null when empty
  void clear() { normal_.clear(); lowest_.clear(); }
  std::size_t size() const { return normal_.size() + lowest_.size(); }
  std::vector<std::string> list() const;

  // Set by the user interface so pushes can wake the event loop.
  void setWakeup(std::function<void()> wake) { wake_ = std::move(wake); }

 private:
  std::deque<Item> normal_, lowest_;
  std::function<void()> wake_;
};

}  // namespace mqhost
