// An owner view for the processing dialog tests: records every message it gets, in order.
#pragma once

#include "platform/ui/core/Messages.h"

#include <functional>
#include <vector>

namespace proctest {

struct RecordingOwner : korvane::ui::MessageTarget {
  struct Got {
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
    bool posted;
  };
  std::vector<Got> got;
  std::function<void(const korvane::ui::Message&)> onMessage;

  explicit RecordingOwner(UINT messageId) {
    on(messageId, [this](const korvane::ui::Message& m) {
      got.push_back({m.id, m.wParam, m.lParam, m.posted});
      if (onMessage) onMessage(m);
      return LRESULT{0};
    });
  }
  std::vector<WPARAM> codes() const {
    std::vector<WPARAM> out;
    for (const Got& g : got) out.push_back(g.wParam);
    return out;
  }
};

}  // namespace proctest
