// One hive of the registry store in memory (a tree of keys with typed values) and its text file form:
//
//   ; Korvane registry hive HKEY_CURRENT_USER
//   ; generation 42
//   []
//   "OnTheRoot"="value of the hive's root key"
//   [Software\Company\Application]
//   @="default value"
//   "Name"="text with \"quotes\", \\ and \x01"
//   "Path"=expand:"%HOME%\x"
//   "Count"=dword:0000000a
//   "Blob"=hex:01,02,ff
//   "Other"=hex(7):41,00,00,00
//   ; end
//
// The generation counts the saves, so a reader tells a changed file even when its size and time are unchanged.
// Text is UTF-8 in the file and cp1252 in memory. Names compare case-insensitively and keep their case.
#pragma once

#include "platform/core/WinTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Limits of the platform's registry: a key name's length (cp1252 bytes) and the levels of keys below a hive.
inline constexpr size_t kRegistryMaxKeyNameLength = 255;
inline constexpr size_t kRegistryMaxKeyDepth = 512;
inline constexpr size_t kRegistryHeadBytes = 256;

struct RegistryValue {
  std::string name;
  std::string folded;  // upper-cased name, the sort and lookup key
  DWORD type = 0;
  std::string data;  // raw bytes as stored
};

struct RegistryKey {
  std::string name;
  std::string folded;
  std::vector<std::unique_ptr<RegistryKey>> children;  // sorted by folded name
  std::vector<RegistryValue> values;                   // sorted by folded name

  RegistryKey* FindChild(std::string_view folded) const;
  // The existing child of that name, or a new one.
  RegistryKey* AddChild(std::string_view name, bool* created = nullptr);
  bool RemoveChild(std::string_view folded);
  const RegistryValue* FindValue(std::string_view folded) const;
  void SetValue(std::string_view name, DWORD type, std::string data);
  bool RemoveValue(std::string_view folded);
  void Clear();
};

class RegistryHive {
 public:
  RegistryHive();
  RegistryKey& Root() { return *root_; }
  const RegistryKey& Root() const { return *root_; }

  // Reads a hive file's text. Lines that cannot be read are skipped and described in *problems
  // ("line 7: bad dword value"), so whatever is valid still loads.
  static RegistryHive Parse(std::string_view text, std::vector<std::string>* problems);
  std::string Serialize(std::string_view hiveName, uint64_t generation) const;

  // The generation in the heading comment lines at the start of a file's text (kRegistryHeadBytes are enough);
  // 0 when there is none.
  static uint64_t Generation(std::string_view text);

 private:
  std::unique_ptr<RegistryKey> root_;
};

// The upper-cased (cp1252) form names are compared by.
std::string RegistryFold(std::string_view name);
