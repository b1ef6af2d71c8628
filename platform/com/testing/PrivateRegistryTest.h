// Test base for component servers: a private registry store per test (KORVANE_REGISTRY_DIR), korvane-regsvr runs
// and reads of the HKEY_CLASSES_ROOT layout. The test target defines KORVANE_REGSVR as the tool's path.
#pragma once

#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/core/Registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class PrivateRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registryDir_ = std::filesystem::temp_directory_path() /
                   ("korvane-registry-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(registryDir_);
    if (const char* store = std::getenv("KORVANE_REGISTRY_DIR")) processStore_ = store;
    setenv("KORVANE_REGISTRY_DIR", registryDir_.c_str(), 1);
    RegistryResetCache();
  }
  void TearDown() override {
    setenv("KORVANE_REGISTRY_DIR", processStore_.c_str(), 1);
    RegistryResetCache();
    std::filesystem::remove_all(registryDir_);
  }

#ifdef KORVANE_REGSVR
  // Runs korvane-regsvr with the given (already quoted) arguments; its exit code.
  static int RegSvr(const std::string& arguments) {
    const int status = std::system((std::string("'") + KORVANE_REGSVR + "' " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
#endif

  // A new object of a registered class, checked to have been created.
  template <class I>
  static korvane::com::ComPtr<I> Create(const char* progId) {
    korvane::com::ComPtr<I> object;
    EXPECT_EQ(korvane::com::CoCreateInstance(progId, I::iid, reinterpret_cast<void**>(&object)), S_OK) << progId;
    return object;
  }

  // The default value (or the named value) of a key under HKEY_CLASSES_ROOT; "<missing>" or "<no value>".
  static std::string ClassesValue(const std::string& path, const char* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
    char buf[1024] = {};
    DWORD size = sizeof buf, type = 0;
    const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::string(buf) : "<no value>";
  }

  std::filesystem::path registryDir_;
  std::string processStore_;
};
