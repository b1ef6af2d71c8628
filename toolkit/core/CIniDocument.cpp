/*
 * Turns ini text into a CIniDocument and back into text. ForEachLine cuts the text into lines, and
 * an IniReader gathers them into one section at a time, which goes into the document when a
 * further header or the end of the text arrives. Sections and entries lie in vectors, with maps
 * from upper-cased names to vector positions beside them, so both must change together. A section
 * read under a name already held replaces the old one whole; their entries are not merged.
 */
#include "toolkit/core/CIniDocument.h"

#include "platform/core/WholeFile.h"

namespace {

// Element and superatom tables are kilobytes; anything near this is no table, and a device such as /dev/zero
// would otherwise be read until memory runs out.
constexpr size_t kMaxIniBytes = 64u << 20;

bool IsIniSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsIniSpace(s[b])) ++b;
  while (e > b && IsIniSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Trimmed key with every inner run of white space replaced by one blank.
std::string NormaliseKey(const std::string& raw) {
  std::string t = Trim(raw), out;
  out.reserve(t.size());
  bool inSpace = false;
  for (char c : t) {
    if (IsIniSpace(c)) {
      inSpace = true;
      continue;
    }
    if (inSpace) out.push_back(' ');
    inSpace = false;
    out.push_back(c);
  }
  return out;
}

// The reader state of one pass over the lines of a file.
struct IniReader {
  CIniDocument& doc;
  CIniSection current;
  // Comment lines wait here until an entry follows, so one that stands above a header goes to the
  // section below it. With ";x" between the last entry of [A] and "[B]", x joins B at B's first
  // entry.
  std::vector<std::string> pending;

  void Line(const std::string& raw) {
    // Trimming also takes off the line end, "\r\n" included, and makes the comment column count
    // from the first non-blank character.
    std::string line = Trim(raw);
    if (line.empty()) return;
    if (line[0] == '[') {
      size_t close = line.find(']', 1);
      if (close == std::string::npos) return;
      // A header "[]" ends the section before it but names nothing itself.
      if (!current.Name().empty()) {
        doc.StoreSection(std::move(current));
        // Moving from current leaves its members in an unspecified state, so it must be cleared
        // before it gathers the next section.
        current.Clear();
      }
      current.SetName(line.substr(1, close - 1));
      return;
    }
    if (line[0] == ';') {
      pending.push_back(line.substr(1));
      return;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    std::string key = NormaliseKey(line.substr(0, eq));
    size_t semi = line.find(';', eq + 1);
    // In "A = 1 ;x" eq is 2 and semi is 6, so the three characters " 1 " between them are trimmed
    // to "1".
    std::string value = Trim(line.substr(eq + 1, semi == std::string::npos ? std::string::npos : semi - eq - 1));
    std::string comment;
    int32_t column = -1;
    if (semi != std::string::npos) {
      comment = line.substr(semi + 1);
      column = static_cast<int32_t>(semi);
    }
    current.SetEntry(key, value, comment, column);
    for (auto& c : pending) current.AddComment(c);
    pending.clear();
  }

  void Finish() {
    if (current.Name().empty()) return;
    for (auto& c : pending) current.AddComment(c);
    pending.clear();
    doc.StoreSection(std::move(current));
  }
};

// Splits text into lines the way fgets with a 4096-byte buffer does: a longer line arrives in pieces.
template <typename F>
void ForEachLine(const std::string& text, F&& f) {
  // A line of 5000 bytes, newline included, gives pieces of 4095 and 905, and the reader takes the
  // second as a line of its own.
  constexpr size_t kPiece = 4095;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    while (pos < end) {
      size_t n = std::min(kPiece, end - pos);
      f(text.substr(pos, n));
      pos += n;
    }
  }
}

}  // namespace

namespace {
// ASCII folding only, so the index never depends on the user's locale.
char IniUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool IniNamesEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (IniUpper(a[i]) != IniUpper(b[i])) return false;
  return true;
}

std::string IniNameKey(const std::string& name) {
  std::string key(name);
  for (char& c : key) c = IniUpper(c);
  return key;
}

void CIniSection::SetEntry(const std::string& key, const std::string& value, const std::string& comment,
                           int32_t column) {
  // The position stored for a new key is the size before the append, which is the index the entry
  // then gets. For a known key try_emplace changes nothing and returns the old position.
  auto [it, added] = m_entryByKey.try_emplace(IniNameKey(key), m_entries.size());
  if (added)
    m_entries.emplace_back(key, value, comment, column);
  else
    m_entries[it->second] = CIniEntry(key, value, comment, column);
}

void CIniSection::Clear() {
  m_name.clear();
  m_entries.clear();
  m_entryByKey.clear();
  m_comments.clear();
}

const CIniSection* CIniDocument::FindSection(const std::string& name) const {
  auto it = m_sectionByName.find(IniNameKey(name));
  return it == m_sectionByName.end() ? nullptr : &m_sections[it->second];
}

bool CIniDocument::FindSection(const std::string& name, CIniSection& section) const {
  const CIniSection* found = FindSection(name);
  if (found) section = *found;
  return found != nullptr;
}

bool CIniDocument::StoreSection(const CIniSection& section) { return StoreSection(CIniSection(section)); }

bool CIniDocument::StoreSection(CIniSection&& section) {
  // The key is made from the name before the section is moved from; afterwards the name would be
  // unspecified.
  auto [it, added] = m_sectionByName.try_emplace(IniNameKey(section.Name()), m_sections.size());
  if (added)
    m_sections.push_back(std::move(section));
  else
    m_sections[it->second] = std::move(section);
  return true;
}

void ParseIniText(const std::string& text, CIniDocument& document) {
  IniReader reader{document, {}, {}};
  ForEachLine(text, [&](const std::string& line) { reader.Line(line); });
  reader.Finish();
}

bool ReadIniFile(const std::string& path, CIniDocument& document) {
  std::string text;
  // A failed read returns before parsing, so the document stays as it was.
  if (!ReadRegularFile(path, kMaxIniBytes, text).Ok()) return false;
  ParseIniText(text, document);
  return true;
}

std::string FormatIniText(const CIniDocument& document) {
  std::string out;
  for (const auto& s : document.Sections()) {
    out += "\n[" + s.Name() + "]\n";
    for (const auto& c : s.Comments()) out += ";" + c + "\n";
    for (const auto& e : s.Entries()) {
      std::string line = e.Key() + "=" + e.Value();
      if (!e.Comment().empty()) {
        size_t col = e.CommentColumn() > 0 ? static_cast<size_t>(e.CommentColumn()) : 0;
        // For "A=1" with column 6, three blanks put the ';' back where it was read; text that
        // already reaches the column gets one blank.
        line.append(line.size() < col ? col - line.size() : 1, ' ');
        line += ";" + e.Comment();
      }
      out += line + "\n";
    }
  }
  return out;
}

bool WriteIniFile(const std::string& path, const CIniDocument& document) {
  return WriteFileAtomically(path, FormatIniText(document)).Ok();
}
