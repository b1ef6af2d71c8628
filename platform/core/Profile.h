// Application-profile access as the framework gives programs: sections and entries stored under
// HKEY_CURRENT_USER\Software\<company>\<application>\<section> in the registry store.
#pragma once

#include "platform/core/Registry.h"
#include "platform/core/WinTypes.h"

#include <string>
#include <vector>

class AppProfile {
 public:
  AppProfile(std::string company, std::string application);

  const std::string& Company() const { return company_; }
  const std::string& Application() const { return application_; }
  // Changes the company part of the root, as SetRegistryKey does.
  void SetRegistryKey(const std::string& company) { company_ = company; }

  // The entry's text, or `defaultValue` when the entry is absent or not a string.
  std::string GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = "") const;
  // The entry's REG_DWORD, or `defaultValue` when it is absent or of another type.
  UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) const;
  // A null entry deletes the whole section; a null value deletes the entry.
  BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
  BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
  BOOL GetProfileBinary(LPCSTR section, LPCSTR entry, std::vector<BYTE>* data) const;
  BOOL WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT size);

  // Open (creating) HKCU\Software\<company>\<application>[\<section>]; the caller closes the key. Null on failure.
  HKEY GetAppRegistryKey() const;
  HKEY GetSectionKey(LPCSTR section) const;

 private:
  std::string company_;
  std::string application_;
};

// The profile of the running application; null when there is none (libraries then keep their defaults).
AppProfile* CurrentAppProfile();
void SetCurrentAppProfile(AppProfile* profile);
