#include "platform/core/File.h"

#include <algorithm>

std::string NativePath(const char* path) {
  std::string p = path ? path : "";
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}
