// Waiting for another thread to block, rather than sleeping and hoping it has: a test that needs a thread inside a
// wait (before it signals, pulses or closes what the thread waits on) waits until the system shows the thread
// asleep, however busy the machine is.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace korvane::testing {

// The calling thread's id as the system knows it (for ThreadAsleep).
inline pid_t CurrentThreadSystemId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Whether thread `tid` of this process is blocked (state S: waiting on something), from /proc.
inline bool ThreadAsleep(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  char buffer[512] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  // "tid (name) S ...": the state follows the last ')' (a thread's name may hold one).
  const std::string stat(buffer, n);
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

// Waits until the thread that stored its id in `tid` (0 until then) is blocked. A thread in the call under test
// blocks there only, so once it is asleep it waits where the test wants it.
inline void WaitUntilAsleep(const std::atomic<pid_t>& tid) {
  while (tid.load() == 0) std::this_thread::yield();
  while (!ThreadAsleep(tid.load())) std::this_thread::yield();
}

}  // namespace korvane::testing
