#include "app/views/ViewTools.h"

#include <algorithm>

namespace korvane::views {

ToolHost::ToolHost(korvane::ui::MessageTarget& owner) : owner_(owner) {
  owner_.on(kReapMessage, [this](const korvane::ui::Message&) -> LRESULT {
    reapPosted_ = false;
    if (sentDepth_ > 0)
      reapWhenUnwound_ = true;  // a modal loop inside a sent message: the sender may be a closed tool
    else
      Reap();
    return 0;
  });
}

ToolHost::~ToolHost() {
  CloseAll();
  owner_.off(kReapMessage);
}

void ToolHost::CloseAll() {
  for (ToolSlot* slot : std::vector<ToolSlot*>(slots_)) slot->Close();
  Reap();
}

int ToolHost::OpenCount() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const ToolSlot* s) { return s->IsOpen(); }));
}

void ToolHost::Unregister(ToolSlot* slot) {
  slots_.erase(std::remove(slots_.begin(), slots_.end(), slot), slots_.end());
}

void ToolHost::Retire(std::unique_ptr<QWidget> window, std::shared_ptr<void> object) {
  retired_.push_back(Retired{std::move(window), std::move(object)});
  RequestReap();
}

void ToolHost::RequestReap() {
  if (sentDepth_ > 0) {
    reapWhenUnwound_ = true;
    return;
  }
  if (reapPosted_ || retired_.empty()) return;
  reapPosted_ = true;
  korvane::ui::post(owner_.handle(), kReapMessage);
}

void ToolHost::Reap() {
  // A tool's destructor may close nothing of ours, but take the list first all the same.
  std::vector<Retired> batch;
  batch.swap(retired_);
  for (Retired& r : batch) {
    r.window.reset();  // the window refers to its tool
    r.object.reset();
  }
}

ToolHost::Delivery::Delivery(ToolHost& host, const korvane::ui::Message& message)
    : host_(host), counted_(!message.posted) {
  if (counted_) ++host_.sentDepth_;
}

ToolHost::Delivery::~Delivery() {
  if (!counted_ || --host_.sentDepth_ > 0) return;
  if (host_.reapWhenUnwound_) {
    host_.reapWhenUnwound_ = false;
    host_.RequestReap();
  }
}

}  // namespace korvane::views
