#include "core/idle_queue.h"

namespace mqhost {

void IdleQueue::push(Item item, Priority p) {
  switch (p) {
    case Priority::Next: normal_.push_front(std::move(item)); break;
    case Priority::Normal: normal_.push_back(std::move(item)); break;
    case Priority::Lowest: lowest_.push_back(std::move(item)); break;
  }
  if (wake_) wake_();
}

bool IdleQueue::pop(Item& out) {
  std::deque<Item>& q = !normal_.empty() ? normal_ : lowest_;
  if (q.empty()) return false;
  out = std::move(q.front());
  q.pop_front();
  return true;
}

const IdleQueue::Item* IdleQueue::front() const {
  if (!normal_.empty()) return &normal_.front();
  return lowest_.empty() ? nullptr : &lowest_.front();
}

std::vector<std::string> IdleQueue::list() const {
  std::vector<std::string> out;
  for (const Item& i : normal_) out.push_back(i.script);
  for (const Item& i : lowest_) out.push_back(i.script);
  return out;
}

}  // namespace mqhost
