/*
 * Opens a shared library once, preferring a copy near the program's own binary, and serves its
 * symbols until the destructor closes it; pointers from lookup must not be used after that.
 */
#include "deconvolution/KPXToolsLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace kpx {

std::string KPXToolsLoader::resolve(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return name;
  const std::filesystem::path folder = program.parent_path();
  // For a program /opt/a/bin/prog this tries /opt/a/bin first, then /opt/a/lib.
  for (const auto& candidate : {folder / name, folder.parent_path() / "lib" / name})
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
  return name;
}

KPXToolsLoader::KPXToolsLoader(const std::string& name) {
  // RTLD_NOW binds every undefined function here, so an unresolvable one fails the open instead of
  // a later call.
  handle_ = dlopen(resolve(name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* text = dlerror();
    error_ = text ? text : "cannot open " + name;
  }
}

KPXToolsLoader::~KPXToolsLoader() {
  if (handle_) dlclose(handle_);
}

void* KPXToolsLoader::lookup(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return dlsym(handle_, name);
}

}  // namespace kpx
