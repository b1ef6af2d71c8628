// nqspl-elements <file>: names the element file of peak characterisation in the registry store
// (HKEY_LOCAL_MACHINE\SOFTWARE\Dunmere\NQSPL, "ElementalDictionary") unless the value there already names a file
// that exists. A value naming a file that is gone (a build folder that moved) or that is no file name at all is
// replaced, as the objects that read it could not be created with it.
// Exit codes: 0 set or already good, 1 usage, 2 the store refused the write.
#include "platform/core/Registry.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The value names a regular file that is there.
bool NamesAFile(HKEY key) {
  char buffer[4096] = {};
  DWORD type = 0, size = sizeof buffer - 1;
  if (RegQueryValueExA(key, "ElementalDictionary", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  const std::string path(buffer, strnlen(buffer, size));
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: nqspl-elements <element file>\n");
    return 1;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\NQSPL", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return 2;
  LONG rc = ERROR_SUCCESS;
  if (!NamesAFile(key))
    rc = RegSetValueExA(key, "ElementalDictionary", 0, REG_SZ, reinterpret_cast<const BYTE*>(argv[1]),
                        static_cast<DWORD>(std::strlen(argv[1]) + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : 2;
}
