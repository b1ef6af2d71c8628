// The heap policy of Korvane's processes, set once at start-up before any large allocation.
#pragma once

#include <cstddef>

namespace korvane {

// Blocks up to this size come from the heap rather than fresh mappings (glibc's largest allowed).
inline constexpr std::size_t kHeapMapThreshold = std::size_t{32} << 20;
// Free memory at the top of a heap up to this size stays with the process.
inline constexpr std::size_t kHeapKeepFree = std::size_t{256} << 20;

// Keeps large freed blocks for reuse instead of returning them to the system. Spectra, traces and transforms
// allocate and free arrays of several megabytes per command; by default glibc maps each afresh or trims the heap
// after it, so every command pays a page fault per 4 KB touched, often more than the work itself. The cost is
// resident memory: up to kHeapKeepFree of freed memory per heap stays mapped. Returns false where the settings
// were refused (another allocator). Call from main before threads start.
bool ConfigureProcessHeap();

}  // namespace korvane
