/*
 * Assembles registry paths from a hive, a parent path and a local name, and translates between
 * hive handles and their names. The constructors fix these parts, and each path is built once and
 * then cached, so a later change to a part would not show in it. The default hive and parent path
 * are read at construction and so affect only entries made afterwards.
 */
#include "VXUtil/src/RegistryEntry.h"

#include <strings.h>

#include "VXUtil/src/DiagDumpContext.h"
#include "VXUtil/src/RegistryKey.h"

HKEY RegistryEntry::defaultBaseHive = HKEY_LOCAL_MACHINE;
std::string RegistryEntry::defaultParentKeyPath;
// Both limits leave out the terminating zero; the code that sizes buffers from them adds 1.
int RegistryEntry::regStringMaxLength = 255;
int RegistryEntry::regEntryNameDefaultMaxLength = 255;

namespace {
// The handle is kept as an integer because a cast to a pointer is not allowed in a constexpr
// table.
struct HiveName {
  const char* name;
  uintptr_t handle;
};
constexpr HiveName kHives[] = {
    {"HKEY_CLASSES_ROOT", 0x80000000u}, {"HKEY_CURRENT_USER", 0x80000001u},   {"HKEY_LOCAL_MACHINE", 0x80000002u},
    {"HKEY_USERS", 0x80000003u},        {"HKEY_CURRENT_CONFIG", 0x80000005u}, {"HKEY_DYN_DATA", 0x80000006u},
};
}  // namespace

RegistryEntry::RegistryEntry() : baseHive_(HKEY_LOCAL_MACHINE) {}

RegistryEntry::RegistryEntry(const char* name, BOOLTYPE useDefaultPath)
    : RegistryEntry(defaultBaseHive, name, useDefaultPath) {}

RegistryEntry::RegistryEntry(HKEY hive, const char* name, BOOLTYPE useDefaultPath)
    : localName_(name ? name : ""), baseHive_(hive) {
  if (useDefaultPath == TRUE && !defaultParentKeyPath.empty()) parentKeyPath_ = defaultParentKeyPath;
}

// The parent's path is copied now, but the pointer is kept as well, so the parent must outlive any
// use made of it.
RegistryEntry::RegistryEntry(const char* name, RegistryKey& parent)
    : parentKey_(&parent),
      localName_(name ? name : ""),
      baseHive_(parent.GetBaseHiveHandle()),
      parentKeyPath_(parent.GetFullPath()) {}

const std::string& RegistryEntry::GetFullPath() {
  if (!fullPathBuilt_) {
    // "Software" and "App" give "Software\App"; an empty part adds no stray backslash.
    if (parentKeyPath_.empty())
      fullPath_ = localName_;
    else if (localName_.empty())
      fullPath_ = parentKeyPath_;
    else
      fullPath_ = parentKeyPath_ + "\\" + localName_;
    fullPathBuilt_ = true;
  }
  return fullPath_;
}

const std::string& RegistryEntry::GetFullPathWithBase() {
  if (!fullPathWithBaseBuilt_) {
    // A hive outside the table has no name, so the path then starts with the backslash.
    const char* hive = EquivalentBaseHiveString(baseHive_);
    fullPathWithBase_ = std::string(hive ? hive : "") + "\\" + GetFullPath();
    fullPathWithBaseBuilt_ = true;
  }
  return fullPathWithBase_;
}

void RegistryEntry::Dump(DiagDumpContext& dc) { dc << GetFullPathWithBase().c_str(); }

BOOLTYPE RegistryEntry::SetRegistryDefaults(const char* parentPath, HKEY hive, int stringMax, int nameMax) {
  if (parentPath) {
    if (std::string(parentPath).size() >= 255) return FALSE;
    defaultParentKeyPath = parentPath;
  }
  if (hive) defaultBaseHive = hive;
  if (stringMax) regStringMaxLength = stringMax;
  if (nameMax) regEntryNameDefaultMaxLength = nameMax;
  return TRUE;
}

// Case is ignored, so "hkey_users" gives 0x80000003; a name not in the table, such as "HKLM",
// gives null.
HKEY RegistryEntry::EquivalentBaseHiveHandle(const char* name) {
  if (!name) return nullptr;
  for (const HiveName& hive : kHives)
    if (strcasecmp(hive.name, name) == 0) return reinterpret_cast<HKEY>(hive.handle);
  return nullptr;
}

const char* RegistryEntry::EquivalentBaseHiveString(HKEY const& hive) {
  for (const HiveName& h : kHives)
    if (reinterpret_cast<uintptr_t>(hive) == h.handle) return h.name;
  return nullptr;
}
