/*
 * Lowers the priority of short-lived threads and checks the result from inside and outside each
 * one.
 */
#include "platform/core/ThreadPriority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {

// Linux keeps a nice value per thread, so the thread id, not the process id, is asked about.
int ThreadNice() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); }

// Only the calling thread goes down, by the steps asked and never past the lowest priority.
TEST(ThreadPriority, LowersTheCallingThreadAloneAndStopsAtTheLowest) {
  const int base = ThreadNice();
  const struct {
    int steps, expected;
  } cases[] = {
      {korvane::kBelowNormalNiceSteps, std::min(base + korvane::kBelowNormalNiceSteps, 19)}, {100, 19}, {0, base}};
  for (const auto& c : cases) {
    // Lies outside the nice range, so a value that was never written can't pass for a result.
    int seen = -100;
    bool lowered = false;
    std::thread([&] {
      lowered = korvane::LowerCurrentThreadPriority(c.steps);
      seen = ThreadNice();
    }).join();
    EXPECT_TRUE(lowered) << c.steps;
    EXPECT_EQ(seen, c.expected) << c.steps;
    EXPECT_EQ(ThreadNice(), base) << "the starting thread keeps its priority";
  }
}

}  // namespace
