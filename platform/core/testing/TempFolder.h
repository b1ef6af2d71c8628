// A folder of a test's own under the system's temporary folder.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace korvane::testing {

// Makes a new private folder named from `prefix` and returns its path. A folder that cannot be made throws, which
// fails the test (or the fixture being built) with the reason, instead of letting it go on with an empty path.
inline std::string MakeTempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "cannot make " + pattern);
  return pattern;
}

}  // namespace korvane::testing
