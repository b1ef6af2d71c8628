// Gives a test process a registry store and XDG folders of its own, so nothing a user has registered or
// configured on the machine changes a test's outcome. Every test program's main makes one before anything reads
// the environment; child processes inherit it.
#pragma once

#include "platform/core/testing/TempFolder.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace korvane::testing {

class TestHome {
 public:
  // Throws when a folder cannot be made: a test program that went on would read and write the user's own
  // registry store and settings.
  TestHome() : dir_(MakeTempFolder("korvane-test")) {
    const std::filesystem::path root(dir_);
    struct Folder {
      const char* variable;
      const char* name;
    };
    for (const Folder& f : {Folder{"KORVANE_REGISTRY_DIR", "registry"}, Folder{"XDG_CONFIG_HOME", "config"},
                            Folder{"XDG_CACHE_HOME", "cache"}, Folder{"XDG_DATA_HOME", "data"},
                            Folder{"XDG_STATE_HOME", "state"}, Folder{"XDG_RUNTIME_DIR", "runtime"}}) {
      const std::filesystem::path folder = root / f.name;
      std::error_code ec;
      std::filesystem::create_directory(folder, ec);
      // The runtime folder must be private to the user, as the session's own is.
      if (!ec) std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
      if (ec) {
        std::filesystem::remove_all(root, ec);
        throw std::runtime_error("cannot make " + folder.string());
      }
      setenv(f.variable, folder.c_str(), 1);
    }
  }
  ~TestHome() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::string& path() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace korvane::testing
