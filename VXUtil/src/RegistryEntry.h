// A registry entry addressed by a hive, a parent key path and a local name, or through a parent key.
#pragma once

#include <string>

#include "platform/core/Registry.h"
#include "VXUtil/src/VXUtilDefs.h"

class DiagDumpContext;
class RegistryKey;

class RegistryEntry {
 public:
  RegistryEntry();
  RegistryEntry(const char* name, BOOLTYPE useDefaultPath);
  RegistryEntry(HKEY hive, const char* name, BOOLTYPE useDefaultPath);
  RegistryEntry(const char* name, RegistryKey& parent);
  RegistryEntry(const RegistryEntry&) = default;
  RegistryEntry& operator=(const RegistryEntry&) = default;
  virtual ~RegistryEntry() = default;

  // Writes the full path with base.
  virtual void Dump(DiagDumpContext& dc);

  HKEY GetBaseHiveHandle() const { return baseHive_; }
  const std::string& GetLocalName() const { return localName_; }
  const std::string& GetParentKeyPath() const { return parentKeyPath_; }

  // FALSE (nothing changed) for a parent path of 255 characters or more; null/0 arguments keep a setting.
  static BOOLTYPE SetRegistryDefaults(const char* parentPath, HKEY hive, int stringMax, int nameMax);
  static HKEY EquivalentBaseHiveHandle(const char* name);
  static const char* EquivalentBaseHiveString(HKEY const& hive);

  static HKEY defaultBaseHive;
  static std::string defaultParentKeyPath;
  static int regStringMaxLength;
  static int regEntryNameDefaultMaxLength;
  static constexpr HKEY HANDLE_NOT_AVAIL = nullptr;

 protected:
  // Built on first request and kept.
  const std::string& GetFullPath();
  const std::string& GetFullPathWithBase();

  RegistryKey* parentKey_ = nullptr;
  std::string localName_;
  HKEY baseHive_;
  std::string parentKeyPath_;

 private:
  std::string fullPath_;
  bool fullPathBuilt_ = false;
  std::string fullPathWithBase_;
  bool fullPathWithBaseBuilt_ = false;
};
