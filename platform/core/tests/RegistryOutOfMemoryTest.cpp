// Runs registry changes with an allocation failing at every step in turn. The program replaces the global
// operator new, so it is kept apart from the other core tests.
#include "platform/core/Registry.h"
#include "platform/core/tests/RegistryTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations left before the injected failure; negative when none is armed.
std::atomic<long> gAllocationsLeft{-1};
std::atomic<bool> gInjected{false};

// Whether another holder could take the hive's lock file right now.
bool LockIsFree(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

}  // namespace

void* operator new(size_t size) {
  if (gAllocationsLeft.load() >= 0 && gAllocationsLeft.fetch_sub(1) == 0) {
    gInjected = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The pair above and below is malloc/free underneath, which the compiler cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

TEST_F(RegistryTest, FailedAllocationsNeitherLeakTheLockNorDesyncTheCache) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Oom", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "V", 0), ERROR_SUCCESS);
  const std::string lockPath = Dir() / "HKEY_CURRENT_USER.lock";
  int outOfMemory = 0;
  std::string finalValue;
  for (long failAt = 0; failAt < 100000; ++failAt) {
    const std::string value(40, static_cast<char>('a' + failAt % 26));  // allocated before arming
    gInjected = false;
    gAllocationsLeft = failAt;
    LONG rc = ERROR_SUCCESS;
    try {
      rc = SetString(key, "V", value);
    } catch (const std::bad_alloc&) {
      rc = -1;  // failed before the change was under way: nothing to check there
    }
    gAllocationsLeft = -1;
    if (!gInjected) {
      EXPECT_EQ(rc, ERROR_SUCCESS);
      finalValue = value;
      break;
    }
    ASSERT_TRUE(rc == ERROR_OUTOFMEMORY || rc == ERROR_SUCCESS || rc == -1) << rc << " at " << failAt;
    outOfMemory += rc == ERROR_OUTOFMEMORY;
    ASSERT_TRUE(LockIsFree(lockPath)) << "lock leaked at allocation " << failAt;
    // What this process sees is what the file holds.
    const std::string seen = QueryString(key, "V");
    RegistryResetCache();
    EXPECT_EQ(QueryString(key, "V"), seen) << "at allocation " << failAt;
    ASSERT_EQ(SetDword(key, "After", static_cast<DWORD>(failAt)), ERROR_SUCCESS);
  }
  EXPECT_GT(outOfMemory, 0);
  RegistryResetCache();
  EXPECT_EQ(QueryString(key, "V"), finalValue);
  RegCloseKey(key);
}
