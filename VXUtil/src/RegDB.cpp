/*
 * Each call opens a key, transfers one value and closes the key again, so no handle outlives a
 * call. The writers check the requested type, turn the value into bytes and go through SetValue,
 * which creates a missing key. The readers go through QueryValue and then check the stored type.
 * If the key cannot be opened, they leave all outputs as they were.
 */
#include "VXUtil/src/RegDB.h"

#include <cstring>
#include <vector>

#include "VXUtil/src/RegValueIO.h"

namespace {

int SetValue(const std::string& keyPath, const std::string& valueName, const char* keyClass, DWORD type,
             const BYTE* data, DWORD size, HKEY root) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // The class parameter is a non-const char pointer, so the literal is copied into writable
  // storage.
  std::string cls = keyClass;
  if (RegCreateKeyExA(root, keyPath.c_str(), 0, cls.data(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      &disposition) != ERROR_SUCCESS)
    return FALSE;
  const LONG written = RegSetValueExA(key, valueName.c_str(), 0, type, data, size);
  RegCloseKey(key);
  return written == ERROR_SUCCESS ? TRUE : FALSE;
}

// Opens for reading only: a query needs no more rights.
LONG QueryValue(const std::string& keyPath, const std::string& valueName, DWORD* type, BYTE* data, DWORD* size,
                HKEY root, bool* opened) {
  HKEY key = nullptr;
  *opened = RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
  // The separate flag is needed because a missing value in an existing key can give this same
  // error code.
  if (!*opened) return ERROR_FILE_NOT_FOUND;
  const LONG result = RegQueryValueExA(key, valueName.c_str(), nullptr, type, data, size);
  RegCloseKey(key);
  return result;
}

}  // namespace

int SetRegDB(std::string& keyPath, std::string& valueName, ULONG type, std::string& value, HKEY root) {
  if (type != REG_SZ && type != REG_EXPAND_SZ) return FALSE;
  // The size includes the terminating zero, so "abc" is stored as 4 bytes.
  return SetValue(keyPath, valueName, type == REG_SZ ? "REG_SZ" : "REG_EXPAND_SZ", type,
                  reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1), root);
}

int SetRegDB(std::string& keyPath, std::string& valueName, ULONG type, ULONG& value, HKEY root) {
  if (type != REG_DWORD) return FALSE;
  BYTE bytes[4];
  RegValueIO::PackDword(value, bytes);
  return SetValue(keyPath, valueName, "REG_DWORD", type, bytes, sizeof bytes, root);
}

int qryRegDB(std::string& keyPath, std::string& valueName, std::string& value, ULONG* type, ULONG* size, HKEY root) {
  std::vector<BYTE> buffer(1025, 0);
  DWORD storedType = 0;
  DWORD length = 1024;
  bool opened = false;
  const LONG result = QueryValue(keyPath, valueName, &storedType, buffer.data(), &length, root, &opened);
  if (!opened) return FALSE;
  if (type) *type = storedType;
  if (result != ERROR_SUCCESS) {
    // After a read failure value keeps its old content, unlike the wrong-type case below.
    if (size) *size = static_cast<ULONG>(result);
    return FALSE;
  }
  if (storedType != REG_SZ && storedType != REG_EXPAND_SZ) {
    value.clear();
    if (size) *size = 0;
    return FALSE;
  }
  // Stored text need not end in a zero, so the scan stops at the bytes read. For "abc" stored with
  // its zero, value gets 3 characters and size reports 4.
  value.assign(reinterpret_cast<const char*>(buffer.data()),
               strnlen(reinterpret_cast<const char*>(buffer.data()), length));
  if (size) *size = length;
  return TRUE;
}

int qryRegDB(std::string& keyPath, std::string& valueName, ULONG* value, ULONG* type, ULONG* size, HKEY root) {
  BYTE bytes[4] = {};
  DWORD storedType = 0;
  DWORD length = sizeof bytes;
  bool opened = false;
  const LONG result = QueryValue(keyPath, valueName, &storedType, bytes, &length, root, &opened);
  if (!opened) return FALSE;
  if (type) *type = storedType;
  if (result != ERROR_SUCCESS) {
    if (size) *size = static_cast<ULONG>(result);
    return FALSE;
  }
  if (storedType != REG_DWORD) {
    if (value) *value = 0;
    if (size) *size = 0;
    return FALSE;
  }
  if (value) *value = RegValueIO::UnpackDword(bytes);
  if (size) *size = length;
  return TRUE;
}

int qryRegDB(std::string& keyPath, std::string& valueName, unsigned char* data, ULONG* type, ULONG* size, HKEY root) {
  // Here size is both input and output, so it is required, while the other readers accept null.
  if (!size || *size == 0 || !data) return FALSE;
  DWORD storedType = 0;
  DWORD length = *size;
  bool opened = false;
  const LONG result = QueryValue(keyPath, valueName, &storedType, data, &length, root, &opened);
  if (!opened) return FALSE;
  if (type) *type = storedType;
  // From here size no longer holds the room: a buffer that is too small leaves 234
  // (ERROR_MORE_DATA) in it, so a caller must set it again before a retry.
  if (result != ERROR_SUCCESS) {
    *size = static_cast<ULONG>(result);
    return FALSE;
  }
  if (storedType != REG_BINARY) {
    // The query succeeded, so length is at most the room given and the clearing stays inside data.
    std::memset(data, 0, length);
    *size = 0;
    return FALSE;
  }
  *size = length;
  return TRUE;
}
