// The registry store's hive text: read, written back, and read again to the same text.
#include "platform/core/RegistryHive.h"

#include <cstdlib>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> problems;
  const RegistryHive hive = RegistryHive::Parse(korvane::fuzz::AsText(data, size), &problems);
  const std::string text = hive.Serialize("HKEY_CURRENT_USER", RegistryHive::Generation(korvane::fuzz::AsText(data, size)));
  std::vector<std::string> again;
  if (RegistryHive::Parse(text, &again).Serialize("HKEY_CURRENT_USER", RegistryHive::Generation(text)) != text)
    std::abort();  // what the store writes must read back unchanged
  if (!again.empty()) std::abort();
  return 0;
}
