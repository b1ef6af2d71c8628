// The calling thread's scheduling priority. Linux keeps a nice value per thread; a thread may lower its own
// priority, but without privileges it can never raise it again, so only threads that stay low for their whole life
// lower it.
#pragma once

namespace korvane {

// How many nice steps a below-normal worker lies under the process's priority.
inline constexpr int kBelowNormalNiceSteps = 5;

// Raises the calling thread's nice value by `steps`, at most to 19 (the lowest priority). False when the system
// refused; the thread then runs on as it was.
bool LowerCurrentThreadPriority(int steps);

}  // namespace korvane
