// Points the registry store (and so every profile) at a fresh temporary folder while in scope, so tests never
// touch the user's settings.
#pragma once

#include "platform/core/Registry.h"
#include "platform/core/testing/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace korvane::ui::testing {

class TempRegistry {
 public:
  // Throws when the folder cannot be made, before the store is pointed anywhere.
  TempRegistry() : dir_(korvane::testing::MakeTempFolder("korvane-ui-registry")) {
    if (const char* old = std::getenv("KORVANE_REGISTRY_DIR")) previous_ = old;
    setenv("KORVANE_REGISTRY_DIR", dir_.c_str(), 1);
    RegistryResetCache();
  }
  ~TempRegistry() {
    RegistryResetCache();
    if (previous_.empty())
      unsetenv("KORVANE_REGISTRY_DIR");
    else
      setenv("KORVANE_REGISTRY_DIR", previous_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempRegistry(const TempRegistry&) = delete;
  TempRegistry& operator=(const TempRegistry&) = delete;
  const std::string& path() const { return dir_; }

 private:
  std::string dir_;
  std::string previous_;
};

}  // namespace korvane::ui::testing
