// Window messages between the program's objects. Targets are reached through weak handles: a message to a
// destroyed target is dropped and counted, never delivered to freed memory. `send` runs the handler at once;
// `post` queues it from any thread, and the UI thread delivers the queue in order (`drain`, or the Qt event loop).
#pragma once

#include "platform/core/WinTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <typeinfo>
#include <unordered_map>

namespace korvane::ui {

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

// A weak reference to a message target. Handles are never reused, so a stale one stays dead.
struct TargetHandle {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const TargetHandle&) const = default;
};

// A window handle carried in an lParam: resolved again on delivery, so a closed window reads as dead.
inline LPARAM ToLParam(TargetHandle h) { return static_cast<LPARAM>(h.value); }
inline TargetHandle HandleFromLParam(LPARAM l) { return TargetHandle{static_cast<uint64_t>(l)}; }

// A typed reference that only `send` carries; valid for the duration of the call.
class MessageRef {
 public:
  MessageRef() = default;
  template <class T>
  explicit MessageRef(T& object) : type_(&typeid(T)), address_(const_cast<void*>(static_cast<const void*>(&object))) {}
  // The referenced object when it is of type T, otherwise null.
  template <class T>
  T* get() const {
    return type_ && *type_ == typeid(T) ? static_cast<T*>(address_) : nullptr;
  }
  explicit operator bool() const { return address_ != nullptr; }

 private:
  const std::type_info* type_ = nullptr;
  void* address_ = nullptr;
};

struct Message {
  UINT id = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  MessageRef ref;  // empty for posted messages
  bool posted = false;
};

// Something that receives messages. Handlers are registered per id with `on`, or `handleMessage` is overridden.
class MessageTarget {
 public:
  using Handler = std::function<LRESULT(const Message&)>;

  MessageTarget();
  virtual ~MessageTarget();
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  TargetHandle handle() const { return handle_; }
  // False once `destroy` ran; the handle is then dead even while a handler of this target is still running.
  bool alive() const { return alive_; }

  void on(UINT id, Handler handler) { handlers_[id] = std::move(handler); }
  void off(UINT id) { handlers_.erase(id); }
  // The message's handler: the one registered for its id, else 0.
  virtual LRESULT handleMessage(const Message& message);

  // Ends a heap-allocated target: dead at once, deleted when its outermost running handler returns (at once if none
  // runs). Only for targets created with new that nobody else owns.
  void destroy();

 protected:
  // Called when the target dies through `destroy`, before it is freed.
  virtual void onDestroy() {}

 private:
  friend LRESULT Deliver(MessageTarget*, const Message&);
  void unregister();

  TargetHandle handle_;
  bool alive_ = true;
  bool pendingDelete_ = false;
  int depth_ = 0;
  std::unordered_map<UINT, Handler> handlers_;
};

// The live target behind a handle, or null. UI thread only.
MessageTarget* Resolve(TargetHandle target);

// Runs the target's handler now and returns its result; 0 (and counted as dropped) when the target is dead.
LRESULT send(TargetHandle target, UINT id, WPARAM wParam = 0, LPARAM lParam = 0);
// As above, with a typed reference valid for the call.
template <class T>
LRESULT send(TargetHandle target, UINT id, WPARAM wParam, T& object);
LRESULT sendRef(TargetHandle target, UINT id, WPARAM wParam, MessageRef ref);

template <class T>
LRESULT send(TargetHandle target, UINT id, WPARAM wParam, T& object) {
  return sendRef(target, id, wParam, MessageRef(object));
}

// Queues the message; callable from any thread. Delivery happens on the UI thread after the current handler returns.
// The queue is never shut down, so this always returns true (callers may still test it, as for a window's queue).
bool post(TargetHandle target, UINT id, WPARAM wParam = 0, LPARAM lParam = 0);
// A posted message outlives the caller's stack, so it may not carry an address.
template <class T>
bool post(TargetHandle, UINT, WPARAM, T*) = delete;

// Delivers queued messages in order on the calling (UI) thread, including those posted meanwhile, up to `limit`.
// Returns how many were taken from the queue (delivered or dropped).
size_t drain(size_t limit = SIZE_MAX);
// Messages waiting in the queue.
size_t pendingMessages();
// Messages addressed to dead targets since start (sent or posted).
uint64_t droppedMessages();

// Called (from the posting thread) when the queue goes from empty to non-empty, so an event loop can schedule a
// drain. The Qt application installs one; headless programs call `drain` themselves.
void setPostWakeup(std::function<void()> wakeup);

}  // namespace korvane::ui
