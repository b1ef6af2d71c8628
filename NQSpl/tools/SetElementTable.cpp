// nqspl-elements <file>: names the element file of peak characterisation in the registry store
// (HKEY_LOCAL_MACHINE\SOFTWARE\Dunmere\NQSPL, "ElementalDictionary") unless a value is there already.
// Exit codes: 0 set or already present, 1 usage, 2 the store refused the write.
#include "platform/core/Registry.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: nqspl-elements <element file>\n");
    return 1;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\NQSPL", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return 2;
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExA(key, "ElementalDictionary", nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS)
    rc = RegSetValueExA(key, "ElementalDictionary", 0, REG_SZ, reinterpret_cast<const BYTE*>(argv[1]),
                        static_cast<DWORD>(std::strlen(argv[1]) + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : 2;
}
