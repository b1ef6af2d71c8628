// korvane-regsvr [/u] library...: registers (or with /u unregisters) in-process server libraries in the
// registry store by calling their DllRegisterServer (DllUnregisterServer).
// Exit codes: 0 done, 1 bad arguments, 3 a library could not be loaded, 4 it lacks the entry point, 5 the entry
// point failed.
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/ComError.h"
#include "platform/core/RegistryBatch.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: korvane-regsvr [/u] library...\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  std::vector<std::string> libraries;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "/u" || arg == "/U" || arg == "-u")
      unregister = true;
    else if (!arg.empty() && (arg[0] == '/' || arg[0] == '-') && arg.size() == 2)
      return Usage();
    else
      libraries.push_back(arg);
  }
  if (libraries.empty()) return Usage();

  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  int status = 0;
  for (const std::string& library : libraries) {
    char resolved[PATH_MAX];
    if (!realpath(library.c_str(), resolved)) {
      std::fprintf(stderr, "%s: cannot find %s\n", argv[0], library.c_str());
      status = status ? status : 3;
      continue;
    }
    void* handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      std::fprintf(stderr, "%s: cannot load %s: %s\n", argv[0], resolved, why ? why : "unknown reason");
      status = status ? status : 3;
      continue;
    }
    auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(handle, entry));
    if (!fn) {
      std::fprintf(stderr, "%s: %s has no %s\n", argv[0], resolved, entry);
      status = status ? status : 4;
      continue;
    }
    // One save of each hive the library changes rather than one per value: a server writes hundreds of values.
    RegistryBatch batch;
    const HRESULT hr = fn();
    if (batch.End() != ERROR_SUCCESS) {
      std::fprintf(stderr, "%s: the registry store could not be saved after %s in %s\n", argv[0], entry, resolved);
      status = status ? status : 5;
      continue;
    }
    if (FAILED(hr)) {
      std::fprintf(stderr, "%s: %s in %s failed: 0x%08X (%s)\n", argv[0], entry, resolved, static_cast<unsigned>(hr),
                   korvane::com::MessageText(hr).c_str());
      status = status ? status : 5;
      continue;
    }
    std::printf("%s in %s succeeded.\n", entry, resolved);
  }
  return status;
}
