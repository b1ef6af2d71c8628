// The modeless tools a plot view or the main frame owns. Each tool is a guarded member (`Tool<T>`): a command makes
// it only while the member is empty; closing it hides its window, detaches it from the owner, clears the member and
// hands the objects to the owner's `ToolHost`, which deletes them (window first) once no message sent to the owner
// is running: a tool that asked to be closed by sending a message is still on the stack when the owner closes it.
// The owner closes every tool before it goes, and no message reaches it afterwards.
#pragma once

#include "platform/ui/core/Dialog.h"
#include "platform/ui/core/Messages.h"
#include "platform/ui/core/PropertySheet.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace korvane::views {

class ToolHost;

// What the host knows of each of its tools.
class ToolSlot {
 public:
  virtual ~ToolSlot() = default;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
};

class ToolHost {
 public:
  // Posted to the owner to delete the tools closed meanwhile.
  static constexpr UINT kReapMessage = 0xBF00;

  // Registers its handler of kReapMessage on the owner.
  explicit ToolHost(korvane::ui::MessageTarget& owner);
  // Deletes what is still waiting; the owner calls CloseAll before.
  ~ToolHost();
  ToolHost(const ToolHost&) = delete;
  ToolHost& operator=(const ToolHost&) = delete;

  // Closes every open tool in the order the members were declared and deletes them at once. For the owner's
  // destructor (no tool can be running then).
  void CloseAll();
  // Tools open now.
  int OpenCount() const;
  // Closed tools not yet deleted.
  size_t RetiredCount() const { return retired_.size(); }

  // Counts a message delivery to the owner while it is alive; the owner wraps its handleMessage in one.
  class Delivery {
   public:
    Delivery(ToolHost& host, const korvane::ui::Message& message);
    ~Delivery();
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

   private:
    ToolHost& host_;
    bool counted_;
  };

  // For Tool<T>.
  void Register(ToolSlot* slot) { slots_.push_back(slot); }
  void Unregister(ToolSlot* slot);
  void Retire(std::unique_ptr<QWidget> window, std::shared_ptr<void> object);

 private:
  void Reap();
  void RequestReap();

  korvane::ui::MessageTarget& owner_;
  std::vector<ToolSlot*> slots_;
  struct Retired {
    std::unique_ptr<QWidget> window;
    std::shared_ptr<void> object;
  };
  std::vector<Retired> retired_;
  int sentDepth_ = 0;
  bool reapPosted_ = false;
  bool reapWhenUnwound_ = false;
};

// One guarded tool member.
template <class T>
class Tool final : public ToolSlot {
 public:
  explicit Tool(ToolHost& host) : host_(host) { host_.Register(this); }
  ~Tool() override {
    Close();
    host_.Unregister(this);
  }
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  T* get() const { return object_.get(); }
  T* operator->() const { return object_.get(); }
  explicit operator bool() const { return object_ != nullptr; }
  bool IsOpen() const override { return object_ != nullptr; }
  QWidget* window() const { return window_.get(); }

  // Takes a new tool and its window (none when headless) while the member is empty; returns it, or null (and
  // both are deleted) when a tool is open already.
  T* Adopt(std::unique_ptr<T> object, std::unique_ptr<QWidget> window = nullptr) {
    if (object_) return nullptr;
    object_ = std::move(object);
    window_ = std::move(window);
    return object_.get();
  }
  // Opens a tool made by `make` only while the member is empty, then runs `create` (the tool's modeless creation);
  // a failed creation closes it again. Returns the new tool, or null when one was open or creation failed.
  template <class Make, class Create>
  T* OpenIfEmpty(Make&& make, Create&& create) {
    if (object_) return nullptr;
    auto [object, window] = make();
    T* tool = Adopt(std::move(object), std::move(window));
    if (!tool) return nullptr;
    if (!create(*tool)) {
      Close();
      return nullptr;
    }
    return object_.get() == tool ? tool : nullptr;
  }
  // Shows an open tool's window in front.
  void BringForward() {
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->activateWindow();
  }
  // Hides the window, detaches the tool from its owner and clears the member; the host deletes both later.
  void Close() override {
    if (!object_) return;
    std::unique_ptr<T> object = std::move(object_);
    std::unique_ptr<QWidget> window = std::move(window_);
    if constexpr (std::is_base_of_v<korvane::ui::DialogBase, T>) {
      if (object->hasWindow()) object->DestroyWindow();
    }
    if (window) window->hide();
    if constexpr (std::is_base_of_v<korvane::ui::DialogBase, T> || std::is_base_of_v<korvane::ui::PropertySheet, T>) {
      object->setOwner(korvane::ui::TargetHandle{});
    }
    host_.Retire(std::move(window), std::shared_ptr<void>(std::move(object)));
  }

 private:
  ToolHost& host_;
  std::unique_ptr<T> object_;
  std::unique_ptr<QWidget> window_;
};

// Opens a dialog tool in `tool` while it is empty: its window W (when tool windows are on) under `parent`, then its
// modeless creation with `owner` as the receiver of its messages. Returns the tool, or null when one was open or
// creation failed.
template <class W, class T>
T* OpenDialogTool(Tool<T>& tool, std::unique_ptr<T> dialog, QWidget* parent, korvane::ui::TargetHandle owner,
                  bool windows) {
  return tool.OpenIfEmpty(
      [&] {
        std::unique_ptr<QWidget> window;
        if (windows) window = std::make_unique<W>(*dialog, parent);
        return std::pair{std::move(dialog), std::move(window)};
      },
      [&](T& d) { return d.Create(owner) != FALSE; });
}

}  // namespace korvane::views
