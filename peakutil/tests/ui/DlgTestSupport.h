// A recording owner window and small helpers for the peak dialog tests.
#pragma once

#include "peakutil/VXPeakTableList.h"
#include "platform/ui/core/Messages.h"

#include <functional>
#include <utility>
#include <vector>

namespace dlgtest {

// Receives WM_USER + 11 .. + 27 and records message id and wParam in order.
struct RecordingOwner : korvane::ui::MessageTarget {
  struct Got {
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
    bool posted;
  };
  std::vector<Got> got;
  std::function<void(const korvane::ui::Message&)> onMessage;

  RecordingOwner() {
    for (UINT id = korvane::ui::WM_USER + 11; id <= korvane::ui::WM_USER + 27; ++id)
      on(id, [this](const korvane::ui::Message& m) {
        got.push_back({m.id, m.wParam, m.lParam, m.posted});
        if (onMessage) onMessage(m);
        return LRESULT{0};
      });
  }
  // The wParams of message `id`, in order.
  std::vector<WPARAM> codes(UINT id) const {
    std::vector<WPARAM> out;
    for (const Got& g : got)
      if (g.id == id) out.push_back(g.wParam);
    return out;
  }
};

using Bounds = std::vector<std::pair<double, double>>;

// A list with one peak table (holding one peak) and the given ranges.
inline VXPeakTableList ListWith(const Bounds& ranges) {
  VXPeakTableList list;
  list.AddPeakTableToList();
  for (size_t i = 0; i < ranges.size(); ++i) {
    list.AddDetectionSetting(-1);
    list.SetDetectionRange(static_cast<int32_t>(i), ranges[i].first, ranges[i].second);
  }
  list.ForceSettingChange(FALSE);
  return list;
}

inline Bounds RangesOf(const VXPeakTableList& list) {
  Bounds b;
  for (int32_t i = 0; i < list.GetNumDetectionSettings(); ++i) {
    double s = 0, e = 0;
    list.GetDetectionRange(i, s, e);
    b.emplace_back(s, e);
  }
  return b;
}

}  // namespace dlgtest
