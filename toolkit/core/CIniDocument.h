// In-memory document of a classic ini file: sections of key/value entries plus comment lines.
// The element and superatom tables are read from and written to "ZTElements.ini" through it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One "key=value ;comment" line. Keys are stored with inner white space collapsed to one blank.
class CIniEntry {
 public:
  CIniEntry() = default;
  CIniEntry(std::string key, std::string value, std::string comment, int32_t column)
      : m_key(std::move(key)), m_value(std::move(value)), m_comment(std::move(comment)), m_column(column) {}

  const std::string& Key() const { return m_key; }
  const std::string& Value() const { return m_value; }
  const std::string& Comment() const { return m_comment; }
  int32_t CommentColumn() const { return m_column; }
  // The value, or `def` when the value is empty.
  std::string GetValue(const std::string& def) const { return m_value.empty() ? def : m_value; }

 private:
  friend class CIniSection;
  std::string m_key;
  std::string m_value;
  std::string m_comment;
  int32_t m_column = -1;
};

// Upper-case comparison of two names; a prefix is a different name.
bool IniNamesEqual(const std::string& a, const std::string& b);
// The form two names equal under IniNamesEqual share: the index key of sections and entries.
std::string IniNameKey(const std::string& name);

class CIniSection {
 public:
  const std::string& Name() const { return m_name; }
  void SetName(const std::string& name) { m_name = name; }
  void AddComment(const std::string& text) { m_comments.push_back(text); }
  // Replaces the entry with an equal key (case ignored) in place, else appends.
  void SetEntry(const std::string& key, const std::string& value, const std::string& comment = std::string(),
                int32_t column = -1);
  void Clear();
  const std::vector<CIniEntry>& Entries() const { return m_entries; }
  const std::vector<std::string>& Comments() const { return m_comments; }

 private:
  std::string m_name;
  std::vector<CIniEntry> m_entries;  // in file order
  std::unordered_map<std::string, size_t> m_entryByKey;
  std::vector<std::string> m_comments;
};

class CIniDocument {
 public:
  // Copies the section of that name (case ignored) into `section`.
  bool FindSection(const std::string& name, CIniSection& section) const;
  // The section of that name (case ignored), or null; valid until the document changes.
  const CIniSection* FindSection(const std::string& name) const;
  // Replaces the section with an equal name in place, else appends it.
  bool StoreSection(const CIniSection& section);
  bool StoreSection(CIniSection&& section);
  const std::vector<CIniSection>& Sections() const { return m_sections; }

 private:
  std::vector<CIniSection> m_sections;  // in file order
  std::unordered_map<std::string, size_t> m_sectionByName;
};

// Reads the file into `document` (sections are stored into what it already holds). False when the file cannot
// be opened or read, is no regular file, or is larger than any table (64 MB).
bool ReadIniFile(const std::string& path, CIniDocument& document);
// Parses ini text as ReadIniFile does.
void ParseIniText(const std::string& text, CIniDocument& document);
// Writes the whole document through a temporary file that replaces `path` only once all of it is on disk.
bool WriteIniFile(const std::string& path, const CIniDocument& document);
// The text WriteIniFile writes.
std::string FormatIniText(const CIniDocument& document);
