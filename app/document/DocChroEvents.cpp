/*
 * Builds the bracketed title text for bits newly added to an event filter, and cuts chromatogram
 * arrays down to the points selected by an event, by an injection's spectrum range, or by both. No
 * state is kept between calls; FilterChroPoints relies on SpectrumRange::Holds for the range test.
 */
#include "app/document/DocChroEvents.h"

#include "platform/core/Crt.h"

#include <cmath>

std::string EventFilterList(DWORD previousFilter, DWORD eventFilter, int injection) {
  // With a previous filter of 0x1 and a new one of 0x04000001, 0x04000000 remains, which is
  // kEventTag1 << 2, so the list reads "[T3]".
  const DWORD added = eventFilter & ~previousFilter;
  if (added == 0 && injection <= 0) return {};
  std::vector<std::string> items;
  if (injection > 0) items.push_back(StringPrintf("INJ%d", injection));
  if (added & kEventNegative) items.push_back("NEG");
  if (added & kEventInSourceCid) items.push_back("CID");
  for (int k = 1; k <= 8; ++k)
    if (added & (kEventTag1 << (k - 1))) items.push_back(StringPrintf("T%d", k));
  std::string list = "[";
  for (size_t i = 0; i < items.size(); ++i) list += (i ? ":" : "") + items[i];
  return list + "]";
}

bool SpectrumRange::Holds(double scan) const {
  if (!std::isfinite(scan)) return false;
  // The fraction is dropped before the comparison, so 5.9 still lies in a range of 1 to 5.
  const double number = std::trunc(scan);
  return number >= static_cast<double>(first) && number <= static_cast<double>(last);
}

ChroPoints FilterChroPoints(const ChroPoints& in, DWORD eventFilter, const std::optional<SpectrumRange>& injection,
                            size_t& kept) {
  kept = 0;
  ChroPoints out;
  const size_t n = in.size();
  if (eventFilter == 0) {
    out = in;
    for (size_t i = 0; i < n; ++i) {
      // Blanked points stay in the arrays, so `kept` may be less than out.size().
      if (!injection || injection->Holds(in.scan[i])) {
        ++kept;
      } else {
        out.y[i] = 0.0;
        out.events[i] = 0;
      }
    }
    return out;
  }
  out.scan.reserve(n);
  out.time.reserve(n);
  out.y.reserve(n);
  out.events.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (!IsSameChroEvent(in.events[i], eventFilter) || (injection && !injection->Holds(in.scan[i]))) continue;
    out.scan.push_back(in.scan[i]);
    out.time.push_back(in.time[i]);
    out.y.push_back(in.y[i]);
    out.events.push_back(in.events[i]);
  }
  kept = out.size();
  return out;
}
