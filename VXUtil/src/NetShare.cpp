/*
 * Keeps shares as registry keys, one for each share name, and checks its arguments before touching
 * them. Add and Delete first require a known account, then validate the name, and Add also
 * requires a local server and an existing folder. Each later outcome is stored in lastResult_,
 * from which TRUE or FALSE is derived. IsShared needs no account and compares the stored name and
 * folder with its arguments.
 */
#include "VXUtil/src/NetShare.h"

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/Registry.h"
#include "platform/core/Text.h"
#include "VXUtil/src/RegValueIO.h"
#include "VXUtil/src/VXConsole.h"

namespace {

constexpr const char* kSharesKey = "SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares";

bool IsLocal(const char* server) {
  if (!server || !*server) return true;
  // Leading backslashes are dropped, so a server given as \\box is compared as box.
  std::string name = server;
  while (!name.empty() && name[0] == '\\') name.erase(0, 1);
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return EqualsNoCase(name, host) || EqualsNoCase(name, "localhost");
}

bool ValidShareName(const std::string& name) {
  // The name becomes one component of a key path: a backslash would reach into a nested key, and
  // an empty name would address the parent of all shares, which Delete must not remove.
  return !name.empty() && name.size() <= 80 && name.find_first_of("\\/") == std::string::npos;
}

// Add stores the cut path and IsShared cuts its argument the same way, so a path over 260 bytes
// still compares equal.
std::string Cut260(const char* text) {
  std::string s = text ? text : "";
  if (s.size() > 260) s.resize(260);
  return s;
}

}  // namespace

bool NetShare::LookUpAccount(const char* account) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // getpwnam_r also returns 0 when no such user exists, leaving found null, so both have to be
  // tested.
  if (account && *account && ::getpwnam_r(account, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return true;
  VXConsole::Printf("LookupAccountName error! (rc=%lu)\n", static_cast<unsigned long>(ERROR_NONE_MAPPED));
  return false;
}

int NetShare::Add(const char* path, const char* shareName, const char* account) {
  // A rejected account returns before any share step, so lastResult_ keeps its previous value.
  if (!LookUpAccount(account)) return FALSE;
  const std::string folder = Cut260(path);
  const std::string name = Cut260(shareName);
  if (!IsLocal(server_)) {
    lastResult_ = ERROR_BAD_NETPATH;
  } else if (!ValidShareName(name)) {
    lastResult_ = ERROR_INVALID_NAME;
  } else {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    // The invalid value has all bits set and would pass the directory test, so it is checked on
    // its own.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      lastResult_ = NERR_UnknownDevDir;
    } else {
      const std::string keyPath = std::string(kSharesKey) + "\\" + name;
      HKEY key = nullptr;
      DWORD disposition = 0;
      // Creating the key also detects duplicates: the disposition tells whether it already
      // existed, with no gap between a check and the creation. An existing share is left
      // unchanged.
      if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          &disposition) != ERROR_SUCCESS) {
        lastResult_ = ERROR_ACCESS_DENIED;
      } else if (disposition == REG_OPENED_EXISTING_KEY) {
        RegCloseKey(key);
        lastResult_ = NERR_DuplicateShare;
      } else {
        RegValueIO::SetText(key, "NetName", name);
        RegValueIO::SetText(key, "Path", folder);
        RegValueIO::SetText(key, "Remark", Cut260(remark_));
        RegValueIO::SetText(key, "Account", Cut260(account));
        RegValueIO::SetDword(key, "Type", 0);
        RegValueIO::SetDword(key, "Permissions", 127);
        RegValueIO::SetDword(key, "MaxUses", 0xFFFFFFFFu);
        RegValueIO::SetDword(key, "AccessMask", GENERIC_ALL);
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
    // The whole key goes with its values; any failure to delete it is reported as a share that was
    // not found.
    lastResult_ =
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, keyPath.c_str()) == ERROR_SUCCESS ? NERR_Success : NERR_NetNameNotFound;
  }
  return lastResult_ == NERR_Success ? TRUE : FALSE;
}

int NetShare::IsShared(const char* path, const char* shareName) {
  const std::string name = Cut260(shareName);
  HKEY key = nullptr;
  if (!IsLocal(server_)) {
    lastResult_ = ERROR_BAD_NETPATH;
  } else if (!ValidShareName(name) || RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kSharesKey) + "\\" + name).c_str(),
                                                    0, KEY_READ, &key) != ERROR_SUCCESS) {
    lastResult_ = NERR_NetNameNotFound;
  } else {
    lastResult_ = NERR_Success;
  }
  if (lastResult_ != NERR_Success) return FALSE;  // no information came back: nothing to read
  const std::string storedName = RegValueIO::GetText(key, "NetName");
  const std::string storedPath = RegValueIO::GetText(key, "Path");
  RegCloseKey(key);
  // A share that exists for another folder gives FALSE while lastResult_ stays NERR_Success, which
  // tells it apart from a missing share.
  return storedName == name && storedPath == Cut260(path) ? TRUE : FALSE;
}
