// The calling thread's scheduling priority. Linux keeps a nice value per thread; a thread may lower its own
// priority, but without privileges it can never raise it again, so only threads that stay low for their whole life
// lower it.
#pragma once

#include <optional>

namespace korvane {

// How many nice steps a below-normal worker lies under the process's priority.
inline constexpr int kBelowNormalNiceSteps = 5;

// The nice values the system knows, from the highest priority to the lowest.
inline constexpr int kHighestNice = -20;
inline constexpr int kLowestNice = 19;

// The nice value the process started with: what a thread that was never changed runs at.
int ProcessNice();

// The calling thread's own nice value, or nothing when the system does not tell it.
std::optional<int> CurrentThreadNice();

// Sets the calling thread's nice value, held to kHighestNice..kLowestNice. False when the system refused (a raise
// without the privilege); the thread then runs on as it was.
bool SetCurrentThreadNice(int nice);

// Raises the calling thread's nice value by `steps`, at most to 19 (the lowest priority). False when the system
// refused; the thread then runs on as it was.
bool LowerCurrentThreadPriority(int steps);

}  // namespace korvane
