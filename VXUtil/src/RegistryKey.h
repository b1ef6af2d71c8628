// A registry key: opened (never created) on Open or on first use of its handle, closed on Close or destruction.
#pragma once

#include "VXUtil/src/RegistryEntry.h"

class RegistryKey : public RegistryEntry {
 public:
  RegistryKey() = default;
  RegistryKey(const char* name, ULONG access, BOOLTYPE useDefaultPath);
  RegistryKey(HKEY hive, const char* name, ULONG access, BOOLTYPE useDefaultPath);
  RegistryKey(const char* name, RegistryKey& parent, ULONG access);
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() override;

  BOOLTYPE Open();
  BOOLTYPE Close();
  // Opens the key on first use; null when it cannot be opened.
  HKEY GetHandle();

  // Enumeration: the platform's result (0 success, 259 at the end); index moves on, or is 0 after a failure.
  LONG GetStartSubkey(unsigned int* index, char* name, unsigned int size);
  LONG GetNextSubkey(unsigned int* index, char* name, unsigned int size);
  LONG GetStartValue(unsigned int* index, char* name, unsigned int size);
  LONG GetNextValue(unsigned int* index, char* name, unsigned int size);
  LONG GetStartSubkey(unsigned int* index, std::string* name);
  LONG GetNextSubkey(unsigned int* index, std::string* name);
  LONG GetStartValue(unsigned int* index, std::string* name);
  LONG GetNextValue(unsigned int* index, std::string* name);

  friend class RegistryEntry;

 private:
  LONG Enumerate(bool values, unsigned int* index, char* name, unsigned int size);
  LONG Enumerate(bool values, unsigned int* index, std::string* name);

  HKEY handle_ = nullptr;
  ULONG access_ = KEY_READ;
};
