// Chromatogram event words and the event and injection filter, as plain functions over arrays.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Event-word bits named in titles.
inline constexpr DWORD kEventNegative = 0x00000001;
inline constexpr DWORD kEventInSourceCid = 0x00000002;
inline constexpr DWORD kEventTag1 = 0x01000000;  // tag k is kEventTag1 << (k - 1), k = 1..8
// Bits 16 to 23 ride along and are never compared.
inline constexpr DWORD kEventCompareMask = 0xFF00FFFF;

inline bool IsSameChroEvent(DWORD a, DWORD b) { return ((a ^ b) & kEventCompareMask) == 0; }

// The bracketed title list of a filter step, "[INJ2:NEG:T3]": the injection when above 0, then the named bits of
// `eventFilter` that `previousFilter` lacked. Empty when the filter did not grow and no injection was asked.
std::string EventFilterList(DWORD previousFilter, DWORD eventFilter, int injection);

// The points of a chromatogram, as parallel arrays.
struct ChroPoints {
  std::vector<double> scan, time, y;
  std::vector<DWORD> events;
  size_t size() const { return y.size(); }
};

// The spectrum numbers (1-based, both ends included) of one injection.
struct SpectrumRange {
  long long first = 0;
  long long last = 0;
  bool Holds(double scan) const;
};

// Filters `in`: with an event filter only the points of that event are kept, compacted (inside `injection` when
// given as well); with an injection alone every point stays and those outside it read intensity 0 and event 0.
// `kept` counts the points selected.
ChroPoints FilterChroPoints(const ChroPoints& in, DWORD eventFilter, const std::optional<SpectrumRange>& injection,
                            size_t& kept);
