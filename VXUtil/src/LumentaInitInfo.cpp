/*
 * Opens the base, diagnostics and database registry keys and reads folder settings through them
 * into class-wide buffers. AssignRegistryObjects has to run first for registry values to be used;
 * while a key is not open, its getter succeeds with the text already in the buffer, at first the
 * built-in default. UnassignRegistryObjects deletes the keys, after which a new assignment can
 * open them again.
 */
#include "VXUtil/src/LumentaInitInfo.h"

#include <cstdio>

#include "VXUtil/src/DiagGuard.h"
#include "VXUtil/src/RegValueIO.h"
#include "VXUtil/src/RegistryKey.h"

RegistryKey* LumentaInitInfo::regBaseKeyPtr = nullptr;
RegistryKey* LumentaInitInfo::initDataRegKeyPtr = nullptr;
BOOLTYPE LumentaInitInfo::foundLumentaInit = FALSE;
char LumentaInitInfo::dataDirPath[256] = "c:\\VXFiles";
char LumentaInitInfo::diagnosticDirPath[256] = "c:\\VXDiag";

namespace {
// Reads a text value of key into folder, cut to 255 bytes; false when it cannot be read.
bool ReadFolder(RegistryKey& key, const char* valueName, char (&folder)[256]) {
  HKEY handle = key.GetHandle();
  DWORD size = 0;
  // The size query only tests that the value exists; on failure the folder buffer keeps its
  // earlier text.
  if (!handle || RegQueryValueExA(handle, valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return false;
  std::snprintf(folder, sizeof folder, "%s", RegValueIO::GetText(handle, valueName).c_str());
  return true;
}

// Live diagnostic guards may still hold the key: they let go of it before it is deleted.
void ReleaseDiagnosticsKey() {
  RegistryKey* key = DiagGuard::initDiagRegKeyPtr;
  DiagGuard::ForgetDiagRegKey(key);
  delete key;
}
}  // namespace

BOOLTYPE LumentaInitInfo::AssignRegistryObjects() {
  // While the base key is open, repeated calls open nothing and return the current flag, which a
  // failed folder read may have cleared.
  if (regBaseKeyPtr) return foundLumentaInit;
  regBaseKeyPtr = new RegistryKey("", KEY_ALL_ACCESS, TRUE);
  if (!regBaseKeyPtr->Open()) {
    foundLumentaInit = FALSE;
    delete regBaseKeyPtr;
    // Back to null, so a later call tries the open again.
    regBaseKeyPtr = nullptr;
    return foundLumentaInit;
  }
  foundLumentaInit = TRUE;
  if (!DiagGuard::initDiagRegKeyPtr) {
    DiagGuard::initDiagRegKeyPtr = new RegistryKey("Diagnostics", *regBaseKeyPtr, KEY_READ);
    if (!DiagGuard::initDiagRegKeyPtr->Open()) {
      // A missing diagnostics key makes the result FALSE, yet the base key stays open and the
      // database key is still tried.
      foundLumentaInit = FALSE;
      ReleaseDiagnosticsKey();
    } else {
      DiagGuard::InitDiagFlagValues();
    }
  }
  if (!initDataRegKeyPtr) {
    initDataRegKeyPtr = new RegistryKey("Database", *regBaseKeyPtr, KEY_READ);
    if (!initDataRegKeyPtr->Open()) {
      delete initDataRegKeyPtr;
      // A missing database key does not affect the result; GetDataDirectory then falls back to
      // dataDirPath.
      initDataRegKeyPtr = nullptr;
    }
  }
  return foundLumentaInit;
}

BOOLTYPE LumentaInitInfo::UnassignRegistryObjects() {
  ReleaseDiagnosticsKey();
  delete regBaseKeyPtr;
  regBaseKeyPtr = nullptr;
  delete initDataRegKeyPtr;
  initDataRegKeyPtr = nullptr;
  return TRUE;
}

BOOLTYPE LumentaInitInfo::GetDiagnosticOutputDir(const char** dir) {
  if (DiagGuard::initDiagRegKeyPtr) {
    if (!ReadFolder(*DiagGuard::initDiagRegKeyPtr, "DiagnosticOutputDirectory", diagnosticDirPath)) {
      foundLumentaInit = FALSE;
      return FALSE;
    }
  }
  // The caller gets the shared buffer itself, which a later read overwrites; the std::string form
  // makes a copy.
  if (dir) *dir = diagnosticDirPath;
  return TRUE;
}

BOOLTYPE LumentaInitInfo::GetDiagnosticOutputDir(std::string* dir) {
  const char* text = nullptr;
  if (!GetDiagnosticOutputDir(&text)) return FALSE;
  if (dir) *dir = text;
  return TRUE;
}

BOOLTYPE LumentaInitInfo::GetDataDirectory(std::string* dir) {
  if (initDataRegKeyPtr) {
    if (!ReadFolder(*initDataRegKeyPtr, "DataDirectory", dataDirPath)) {
      foundLumentaInit = FALSE;
      return FALSE;
    }
  }
  if (dir) *dir = dataDirPath;
  return TRUE;
}
