// Crash tests of the saves: a save run in a child process that SIGKILL ends once a given number of bytes of it
// has been written (through the save-write probe of WholeFile.h), so a test can look at what every point of the
// save leaves on disk.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/SaveWriteProbe.h"

namespace korvane::testing {

namespace killpoints_detail {
inline uint64_t g_written = 0;
inline uint64_t g_killAt = UINT64_MAX;
// A write that reaches the kill point is cut there, rounded down to a page boundary of the file: the kernel
// copies a write page by page and a kill ends it only between pages.
inline size_t Probe(uint64_t offset, size_t n) {
  const uint64_t room = g_killAt - g_written;
  if (room >= n) {
    g_written += n;
    return n;
  }
  const uint64_t cut = (offset + room) & ~uint64_t{4095};
  const size_t allowed = cut > offset ? static_cast<size_t>(cut - offset) : 0;
  g_written += allowed;
  return allowed;
}
}  // namespace killpoints_detail

// How a save run in a child ended.
struct ChildSave {
  bool killed = false;    // SIGKILL at the kill point
  bool finished = false;  // returned true and exited
  uint64_t written = 0;   // bytes of save writes made (when finished)
};

// Runs `save` in a child that is killed once `killAt` bytes of save writes are made (UINT64_MAX: never).
inline ChildSave RunSaveInChild(const std::function<bool()>& save, uint64_t killAt = UINT64_MAX) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    killpoints_detail::g_written = 0;
    killpoints_detail::g_killAt = killAt;
    SetSaveWriteProbe(&killpoints_detail::Probe);
    const bool ok = save();
    const uint64_t written = killpoints_detail::g_written;
    if (ok && ::write(pipeFds[1], &written, sizeof written) != sizeof written) ::_exit(3);
    ::_exit(ok ? 0 : 2);
  }
  ::close(pipeFds[1]);
  ChildSave result;
  uint64_t written = 0;
  const bool got = ::read(pipeFds[0], &written, sizeof written) == sizeof written;
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  result.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got;
  result.written = written;
  return result;
}

// `count` kill points spread over the bytes a save writes: 0, total / count, ..., ending just before the last
// byte, then the last byte written (a kill before the rename or the final header).
inline std::vector<uint64_t> KillPoints(uint64_t total, int count) {
  std::vector<uint64_t> points;
  for (int i = 0; i < count - 1; ++i) points.push_back(total * static_cast<uint64_t>(i) / static_cast<uint64_t>(count - 1));
  points.push_back(total);
  return points;
}

}  // namespace korvane::testing
