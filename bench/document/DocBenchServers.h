// A private registry and settings store for a benchmark run, with the servers the document's commands create.
#pragma once

#include "platform/core/Registry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

inline bool RegisterBenchServers() {
  static const bool done = [] {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("korvane-bench-document-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::atexit([] { std::filesystem::remove_all(dir); });
    setenv("KORVANE_REGISTRY_DIR", dir.c_str(), 1);
    RegistryResetCache();
    for (const char* server : {KORVANE_PARAMLIB, KORVANE_PEAKLIST_SERVER, KORVANE_CALIBRATION_SERVER,
                               KORVANE_SPL_SERVER, KORVANE_TOOLKIT_SERVER}) {
      const std::string command = std::string("'") + KORVANE_REGSVR + "' '" + server + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) return false;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\NQSPL", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return false;
    const char* ini = KORVANE_ELEMENTS_INI;
    RegSetValueExA(key, "ElementalDictionary", 0, REG_SZ, reinterpret_cast<const BYTE*>(ini),
                   static_cast<DWORD>(std::strlen(ini) + 1));
    RegCloseKey(key);
    return true;
  }();
  return done;
}
