// Points the registry store at a fresh temporary folder for one test.
#pragma once

#include "platform/core/Registry.h"
#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// "a\a\...\a" with that many levels.
inline std::string NestedKeyPath(size_t levels) {
  // The first level is already there, so the loop adds levels - 1 more: 3 gives "a\a\a".
  std::string path = "a";
  for (size_t i = 1; i < levels; ++i) path += "\\a";
  return path;
}

// The variable is switched before the cache is reset, in SetUp and TearDown alike. In the other
// order a read in between could fill the cache from the old folder again.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* store = std::getenv("KORVANE_REGISTRY_DIR")) processStore_ = store;
    setenv("KORVANE_REGISTRY_DIR", dir_.Path().c_str(), 1);
    RegistryResetCache();
  }
  void TearDown() override {
    setenv("KORVANE_REGISTRY_DIR", processStore_.c_str(), 1);
    RegistryResetCache();
  }

  const TempDir& Dir() const { return dir_; }

  static std::string QueryString(HKEY key, const char* name) {
    char buf[256];
    DWORD size = sizeof buf;
    DWORD type = 0;
    // Any failure gives the same text, including a value larger than the buffer.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
      return "<missing>";
    // Drops the stored terminator; a value of no bytes gives an empty string instead of wrapping
    // size below zero.
    return std::string(buf, size ? size - 1 : 0);
  }
  static DWORD QueryDword(HKEY key, const char* name) {
    // The marker stands for a failed call or a wrong type, so tests should not store this number.
    DWORD v = 0xDEADBEEF, size = 4, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
      return 0xDEADBEEF;
    return v;
  }
  static LONG SetString(HKEY key, const char* name, const std::string& text) {
    // The extra byte stores the terminator that QueryString takes off again.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
  }
  static LONG SetDword(HKEY key, const char* name, DWORD v) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  }

 private:
  TempDir dir_;
  std::string processStore_;  // the test program's own store, restored after the test
};
