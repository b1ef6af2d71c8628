/*
 * Maps sections and entries to registry keys and typed values. Reads open the section without
 * creating it, so asking for a missing entry changes nothing; writes go through GetSectionKey,
 * which creates missing keys. A value of another type than the one asked for counts as absent.
 */
#include "platform/core/Profile.h"

#include <cstring>

AppProfile::AppProfile(std::string company, std::string application)
    : company_(std::move(company)), application_(std::move(application)) {}

HKEY AppProfile::GetAppRegistryKey() const {
  const std::string path = "Software\\" + company_ + "\\" + application_;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

HKEY AppProfile::GetSectionKey(LPCSTR section) const {
  if (!section) return nullptr;
  const HKEY app = GetAppRegistryKey();
  if (!app) return nullptr;
  HKEY key = nullptr;
  const LONG rc =
      RegCreateKeyExA(app, section, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  // The section key is a handle of its own and stays usable after the application key is closed.
  RegCloseKey(app);
  return rc == ERROR_SUCCESS ? key : nullptr;
}

namespace {

// The raw value of an entry, if the section and entry exist.
bool ReadEntry(const AppProfile& profile, LPCSTR section, LPCSTR entry, DWORD* type, std::string* data) {
  if (!section || !entry) return false;
  const std::string path = "Software\\" + profile.Company() + "\\" + profile.Application() + "\\" + section;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  // The first query only fetches the size. If the value grows before the second, that one fails
  // and the entry reads as absent.
  bool ok = RegQueryValueExA(key, entry, nullptr, type, nullptr, &size) == ERROR_SUCCESS;
  data->resize(size);
  ok = ok && RegQueryValueExA(key, entry, nullptr, type, reinterpret_cast<BYTE*>(data->data()), &size) == ERROR_SUCCESS;
  // The value may have shrunk between the queries, so keep only the bytes delivered.
  data->resize(size);
  RegCloseKey(key);
  return ok;
}

// Callers must rule out a null entry, which the registry would take as the key's default value; a
// null section fails in GetSectionKey.
BOOL WriteEntry(const AppProfile& profile, LPCSTR section, LPCSTR entry, DWORD type, const void* data, DWORD size) {
  const HKEY key = profile.GetSectionKey(section);
  if (!key) return FALSE;
  const LONG rc = RegSetValueExA(key, entry, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

std::string AppProfile::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue) const {
  DWORD type = 0;
  std::string data;
  if (!ReadEntry(*this, section, entry, &type, &data) || type != REG_SZ) return defaultValue ? defaultValue : "";
  return std::string(data.c_str());  // up to the terminating NUL
}

UINT AppProfile::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) const {
  DWORD type = 0;
  std::string data;
  // The size check keeps the four-byte copy below within the data.
  if (!ReadEntry(*this, section, entry, &type, &data) || type != REG_DWORD || data.size() != 4)
    return static_cast<UINT>(defaultValue);
  DWORD v;
  std::memcpy(&v, data.data(), 4);
  return v;
}

BOOL AppProfile::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value) {
  if (!section) return FALSE;
  if (!entry) {
    const HKEY app = GetAppRegistryKey();
    if (!app) return FALSE;
    // Deleting a section that does not exist fails, so the caller gets FALSE.
    const LONG rc = RegDeleteTreeA(app, section);
    RegCloseKey(app);
    return rc == ERROR_SUCCESS;
  }
  if (!value) {
    const HKEY key = GetSectionKey(section);
    if (!key) return FALSE;
    const LONG rc = RegDeleteValueA(key, entry);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
  }
  // The terminating NUL is stored too: "abc" takes 4 bytes, and GetProfileString stops at that
  // NUL.
  return WriteEntry(*this, section, entry, REG_SZ, value, static_cast<DWORD>(std::strlen(value) + 1));
}

BOOL AppProfile::WriteProfileInt(LPCSTR section, LPCSTR entry, int value) {
  if (!entry) return FALSE;
  // Negative values survive the round trip: -1 is stored as 0xFFFFFFFF, and GetProfileInt's result
  // cast back to int is -1 again.
  const DWORD v = static_cast<DWORD>(value);
  return WriteEntry(*this, section, entry, REG_DWORD, &v, sizeof v);
}

BOOL AppProfile::GetProfileBinary(LPCSTR section, LPCSTR entry, std::vector<BYTE>* data) const {
  DWORD type = 0;
  std::string raw;
  // Reading into raw first leaves the caller's vector untouched on failure.
  if (!data || !ReadEntry(*this, section, entry, &type, &raw) || type != REG_BINARY) return FALSE;
  data->assign(raw.begin(), raw.end());
  return TRUE;
}

BOOL AppProfile::WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT size) {
  // Null data with size 0 is valid and stores an empty value.
  if (!entry || (!data && size)) return FALSE;
  return WriteEntry(*this, section, entry, REG_BINARY, data, size);
}

namespace {
// Not owned: the profile must outlive its time as the current one, or be replaced before it is
// destroyed.
AppProfile* gCurrent = nullptr;
}

AppProfile* CurrentAppProfile() { return gCurrent; }
void SetCurrentAppProfile(AppProfile* profile) { gCurrent = profile; }
