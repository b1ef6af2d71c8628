#include "VXUtil/src/NetShare.h"

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/Registry.h"
#include "platform/core/Text.h"
#include "VXUtil/src/VXConsole.h"

namespace {

constexpr const char* kSharesKey = "SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares";

bool IsLocal(const char* server) {
  if (!server || !*server) return true;
  std::string name = server;
  while (!name.empty() && name[0] == '\\') name.erase(0, 1);
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return EqualsNoCase(name, host) || EqualsNoCase(name, "localhost");
}

bool ValidShareName(const std::string& name) {
  return !name.empty() && name.size() <= 80 && name.find_first_of("\\/") == std::string::npos;
}

std::string Cut260(const char* text) {
  std::string s = text ? text : "";
  if (s.size() > 260) s.resize(260);
  return s;
}

void SetText(HKEY key, const char* name, const std::string& value) {
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
}

void SetDword(HKEY key, const char* name, DWORD value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  RegSetValueExA(key, name, 0, REG_DWORD, bytes, 4);
}

std::string GetText(HKEY key, const char* name) {
  std::vector<char> buffer(1024, '\0');
  DWORD size = static_cast<DWORD>(buffer.size() - 1);
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
    return {};
  return buffer.data();
}

}  // namespace

bool NetShare::LookUpAccount(const char* account) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (account && *account &&
      ::getpwnam_r(account, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return true;
  VXConsole::Printf("LookupAccountName error! (rc=%lu)\n", static_cast<unsigned long>(ERROR_NONE_MAPPED));
  return false;
}

int NetShare::Add(const char* path, const char* shareName, const char* account) {
  if (!LookUpAccount(account)) return FALSE;
  const std::string folder = Cut260(path);
  const std::string name = Cut260(shareName);
  if (!IsLocal(server_)) {
    lastResult_ = ERROR_BAD_NETPATH;
  } else if (!ValidShareName(name)) {
    lastResult_ = ERROR_INVALID_NAME;
  } else {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      lastResult_ = NERR_UnknownDevDir;
    } else {
      const std::string keyPath = std::string(kSharesKey) + "\\" + name;
      HKEY key = nullptr;
      DWORD disposition = 0;
      if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          &disposition) != ERROR_SUCCESS) {
        lastResult_ = ERROR_ACCESS_DENIED;
      } else if (disposition == REG_OPENED_EXISTING_KEY) {
        RegCloseKey(key);
        lastResult_ = NERR_DuplicateShare;
      } else {
        SetText(key, "NetName", name);
        SetText(key, "Path", folder);
        SetText(key, "Remark", Cut260(remark_));
        SetText(key, "Account", Cut260(account));
        SetDword(key, "Type", 0);
        SetDword(key, "Permissions", 127);
        SetDword(key, "MaxUses", 0xFFFFFFFFu);
        SetDword(key, "AccessMask", GENERIC_ALL);
        RegCloseKey(key);
        lastResult_ = NERR_Success;
      }
    }
  }
  return lastResult_ == NERR_Success ? TRUE : FALSE;
}

int NetShare::Delete(const char* shareName, const char* account) {
  if (!LookUpAccount(account)) return FALSE;
  const std::string name = Cut260(shareName);
  if (!ValidShareName(name)) {
    lastResult_ = ERROR_INVALID_NAME;
  } else {
    const std::string keyPath = std::string(kSharesKey) + "\\" + name;
    lastResult_ = RegDeleteTreeA(HKEY_LOCAL_MACHINE, keyPath.c_str()) == ERROR_SUCCESS ? NERR_Success
                                                                                       : NERR_NetNameNotFound;
  }
  return lastResult_ == NERR_Success ? TRUE : FALSE;
}

int NetShare::IsShared(const char* path, const char* shareName) {
  const std::string name = Cut260(shareName);
  HKEY key = nullptr;
  if (!IsLocal(server_)) {
    lastResult_ = ERROR_BAD_NETPATH;
  } else if (!ValidShareName(name) ||
             RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kSharesKey) + "\\" + name).c_str(), 0, KEY_READ, &key) !=
                 ERROR_SUCCESS) {
    lastResult_ = NERR_NetNameNotFound;
  } else {
    lastResult_ = NERR_Success;
  }
  if (lastResult_ != NERR_Success) return FALSE;  // no information came back: nothing to read
  const std::string storedName = GetText(key, "NetName");
  const std::string storedPath = GetText(key, "Path");
  RegCloseKey(key);
  return storedName == name && storedPath == Cut260(path) ? TRUE : FALSE;
}
