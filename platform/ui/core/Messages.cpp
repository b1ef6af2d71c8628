/*
 * Routes messages to targets by handle, either at once through `send` or later through `post` and
 * `drain`. Both paths look the handle up in the registry and hand the live target to `Deliver`,
 * which runs its handler and frees it if it was destroyed meanwhile. The registry and the queue
 * each have their own mutex, and neither is held while a handler runs, so handlers may send, post,
 * or create and destroy targets.
 */
#include "platform/ui/core/Messages.h"

#include <deque>
#include <mutex>

namespace korvane::ui {

namespace {

struct Posted {
  TargetHandle target;
  UINT id;
  WPARAM wParam;
  LPARAM lParam;
};

// Live targets by handle. Handles come from a counter and are never reused.
struct Registry {
  std::mutex mutex;
  std::unordered_map<uint64_t, MessageTarget*> targets;
  uint64_t next = 1;
};

Registry& registry() {
  static Registry* r = new Registry;  // outlives static targets destroyed at exit
  return *r;
}

struct Queue {
  std::mutex mutex;
  std::deque<Posted> messages;
  std::function<void()> wakeup;
};

Queue& queue() {
  static Queue* q = new Queue;
  return *q;
}

std::atomic<uint64_t> g_dropped{0};

}  // namespace

MessageTarget::MessageTarget() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Counting starts at 1, which leaves 0 to mean no target.
  handle_.value = r.next++;
  r.targets.emplace(handle_.value, this);
}

MessageTarget::~MessageTarget() { unregister(); }

void MessageTarget::unregister() {
  // The handle keeps its value after `destroy`, so the destructor comes here a second time;
  // erasing a missing key does nothing.
  if (!handle_) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.targets.erase(handle_.value);
}

LRESULT MessageTarget::handleMessage(const Message& message) {
  auto it = handlers_.find(message.id);
  return it == handlers_.end() ? 0 : it->second(message);
}

void MessageTarget::destroy() {
  if (!alive_) return;
  alive_ = false;
  // Unregistering comes before `onDestroy`, so a message sent to this target from that hook is
  // dropped.
  unregister();
  onDestroy();
  if (depth_ > 0)
    pendingDelete_ = true;
  else
    delete this;
}

LRESULT Deliver(MessageTarget* target, const Message& message) {
  // Depth counts nested deliveries. If a handler sends to its own target, depth reaches 2; a
  // `destroy` in the inner call only sets the flag, the inner return lowers depth to 1, and the
  // outer return reaches 0 and deletes. The result is kept in a local because the target may be
  // gone by then.
  ++target->depth_;
  LRESULT result = target->handleMessage(message);
  if (--target->depth_ == 0 && target->pendingDelete_) delete target;
  return result;
}

MessageTarget* Resolve(TargetHandle target) {
  if (!target) return nullptr;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.targets.find(target.value);
  return it == r.targets.end() ? nullptr : it->second;
}

LRESULT sendRef(TargetHandle target, UINT id, WPARAM wParam, MessageRef ref) {
  MessageTarget* t = Resolve(target);
  if (!t) {
    ++g_dropped;
    return 0;
  }
  Message m{id, wParam, 0, ref, false};
  return Deliver(t, m);
}

LRESULT send(TargetHandle target, UINT id, WPARAM wParam, LPARAM lParam) {
  MessageTarget* t = Resolve(target);
  if (!t) {
    ++g_dropped;
    return 0;
  }
  Message m{id, wParam, lParam, {}, false};
  return Deliver(t, m);
}

bool post(TargetHandle target, UINT id, WPARAM wParam, LPARAM lParam) {
  Queue& q = queue();
  std::function<void()> wake;
  {
    std::lock_guard lock(q.mutex);
    const bool wasEmpty = q.messages.empty();
    q.messages.push_back(Posted{target, id, wParam, lParam});
    // Copied under the lock but called after it is released, so the callback can itself post or
    // drain without deadlock. Three posts to an empty queue with no drain between them wake the
    // loop once.
    if (wasEmpty) wake = q.wakeup;
  }
  if (wake) wake();
  return true;
}

size_t drain(size_t limit) {
  Queue& q = queue();
  size_t taken = 0;
  while (taken < limit) {
    Posted p;
    {
      std::lock_guard lock(q.mutex);
      if (q.messages.empty()) break;
      p = q.messages.front();
      q.messages.pop_front();
    }
    // Counted before the lookup, so messages to dead targets also use up the limit.
    ++taken;
    MessageTarget* t = Resolve(p.target);
    if (!t) {
      ++g_dropped;
      continue;
    }
    Deliver(t, Message{p.id, p.wParam, p.lParam, {}, true});
  }
  return taken;
}

size_t pendingMessages() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return q.messages.size();
}

uint64_t droppedMessages() { return g_dropped.load(); }

void setPostWakeup(std::function<void()> wakeup) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.wakeup = std::move(wakeup);
}

}  // namespace korvane::ui
