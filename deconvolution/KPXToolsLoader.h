#pragma once

#include <string>

namespace kpx {

// The program's binding to the KPX_TOOLS library: opened once by name, each function looked up by name at every
// use. A missing library or function gives null pointers, and the commands that need them do nothing.
class KPXToolsLoader {
 public:
  static constexpr const char* kLibraryName = "libKPX_TOOLS.so";

  // A name with a slash is opened as that path. A bare name is looked for beside the program and in the lib
  // folder next to the program's folder, opened there by its absolute path, and only otherwise on the
  // system's library search path; the current directory is never searched.
  explicit KPXToolsLoader(const std::string& name = kLibraryName);

  // Where a bare name would be opened from: an absolute path, or the name itself when not found nearby.
  static std::string resolve(const std::string& name);
  ~KPXToolsLoader();
  KPXToolsLoader(const KPXToolsLoader&) = delete;
  KPXToolsLoader& operator=(const KPXToolsLoader&) = delete;

  bool isLoaded() const { return handle_ != nullptr; }
  // The loader's error text when opening failed (empty otherwise).
  const std::string& error() const { return error_; }

  void* lookup(const char* name) const;
  template <class Fn>
  Fn function(const char* name) const {
    return reinterpret_cast<Fn>(lookup(name));
  }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace kpx
