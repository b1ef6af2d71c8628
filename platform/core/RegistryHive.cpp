/*
 * Turns a hive's key tree into its text form and back, and keeps the sorted lists that tree is
 * made of. Children and values are found by binary search on the folded name, so whatever adds an
 * entry inserts it at the position the search returns. Saving walks the tree depth first and
 * writes one path line per key, then its values. Loading reads line by line, remembers the key the
 * last path line selected and adds values to it. What is skipped on loading is reported rather
 * than fatal. Text is converted between cp1252 and UTF-8 on the way.
 */
#include "platform/core/RegistryHive.h"

#include "platform/core/Registry.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <cstdio>

namespace {

// Gives the first item whose folded name is not below the one sought, or the end. It finds nothing
// reliable unless the items are sorted by that name. Callers must still test for equality; when
// the test fails, the result is where a new item belongs.
template <typename Vec, typename Proj>
auto LowerBound(Vec& items, std::string_view folded, Proj proj) {
  return std::lower_bound(items.begin(), items.end(), folded,
                          [&](const auto& item, std::string_view f) { return proj(item) < f; });
}

const std::string& ChildFolded(const std::unique_ptr<RegistryKey>& k) { return k->folded; }
const std::string& ValueFolded(const RegistryValue& v) { return v.folded; }

// It begins with ';', so Parse must test for it before it skips comment lines.
constexpr std::string_view kEndMarker = "; end";
constexpr std::string_view kGenerationPrefix = "; generation ";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes two digits even for small values (0x0a gives "0a"), because the readers take exactly two
// per byte.
void AppendHexByte(std::string& out, unsigned char b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += kDigits[b >> 4];
  out += kDigits[b & 15];
}

// Quoted text: cp1252 in, UTF-8 out; quotes, backslashes and control bytes escaped.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  size_t plainStart = 0;
  // Plain bytes gather from plainStart and are converted as one run when an escape or the end of
  // the text comes up.
  auto flushPlain = [&](size_t end) { AppendCp1252AsUtf8(out, text.substr(plainStart, end - plainStart)); };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const char* esc = nullptr;
    switch (c) {
      case '"':
        esc = "\\\"";
        break;
      case '\\':
        esc = "\\\\";
        break;
      case '\n':
        esc = "\\n";
        break;
      case '\r':
        esc = "\\r";
        break;
      case '\t':
        esc = "\\t";
        break;
      default:
        break;
    }
    // Bytes from 0x80 up count as plain and go through the conversion; a control byte without a
    // short escape, such as 0x01, becomes \x01.
    if (!esc && c >= 0x20 && c != 0x7F) continue;
    flushPlain(i);
    if (esc) {
      out += esc;
    } else {
      out += "\\x";
      AppendHexByte(out, c);
    }
    plainStart = i + 1;
  }
  flushPlain(text.size());
  out += '"';
}

// Key path components escape '%' and control bytes as %XX.
void AppendPathPart(std::string& out, std::string_view name) {
  size_t plainStart = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x20 && c != 0x7F && c != '%') continue;
    AppendCp1252AsUtf8(out, name.substr(plainStart, i - plainStart));
    out += '%';
    AppendHexByte(out, c);
    plainStart = i + 1;
  }
  AppendCp1252AsUtf8(out, name.substr(plainStart));
}

// The path argument is this key's path, already escaped, in one buffer shared by the whole walk;
// it is empty only for the root. A key without values still gets its line, or it would vanish on
// the next load.
void SerializeKey(const RegistryKey& key, std::string& path, std::string& out) {
  // The root's own values get the empty section "[]"; a root without values writes no line, as before.
  if (!path.empty() || !key.values.empty()) {
    out += '[';
    out += path;
    out += "]\n";
  }
  for (const RegistryValue& v : key.values) {
    if (v.name.empty()) {
      out += '@';
    } else {
      AppendQuoted(out, v.name);
    }
    out += '=';
    // The quoted form drops the terminating NUL and Parse puts it back, so it fits only data with
    // a single NUL at the very end. Other text is written as bytes to come back exactly: "ab"
    // without its NUL becomes hex(1):61,62.
    const bool oneNul = !v.data.empty() && v.data.back() == '\0' && v.data.find('\0') == v.data.size() - 1;
    if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && oneNul) {
      if (v.type == REG_EXPAND_SZ) out += "expand:";
      AppendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
      char buf[16];
      const auto* b = reinterpret_cast<const unsigned char*>(v.data.data());
      // The stored bytes are little-endian: 0a 00 00 00 is written as dword:0000000a. The top byte
      // is made unsigned first, as shifting it as an int could reach the sign bit.
      std::snprintf(buf, sizeof buf, "dword:%08x", unsigned(b[0] | b[1] << 8 | b[2] << 16 | unsigned(b[3]) << 24));
      out += buf;
    } else {
      if (v.type == REG_BINARY) {
        out += "hex:";
      } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", unsigned(v.type));
        out += buf;
      }
      // Empty data writes nothing after the colon, which HexBytes reads back as empty.
      for (size_t i = 0; i < v.data.size(); ++i) {
        if (i) out += ',';
        AppendHexByte(out, static_cast<unsigned char>(v.data[i]));
      }
    }
    out += '\n';
  }
  for (const auto& child : key.children) {
    const size_t mark = path.size();
    if (!path.empty()) path += '\\';
    AppendPathPart(path, child->name);
    SerializeKey(*child, path, out);
    // Cuts the child's name off again so that the next sibling starts from this key's path.
    path.resize(mark);
  }
}

// A cursor over one line of the file, with the small grammar of value lines.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : s_(line) {}
  bool AtEnd() const { return i_ >= s_.size(); }
  bool Take(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool TakeWord(std::string_view w) {
    // Nothing is consumed on a mismatch, so Parse can try one prefix after another at the same
    // place.
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  // A quoted string, unescaped to cp1252; false with *error set when malformed.
  bool Quoted(std::string* out, const char** error) {
    if (!Take('"')) {
      *error = "expected a quoted text";
      return false;
    }
    size_t plain = i_;
    while (true) {
      if (i_ >= s_.size()) {
        *error = "unterminated quoted text";
        return false;
      }
      const char c = s_[i_];
      // Only the raw runs between escapes are converted from UTF-8. A \x escape already stands for
      // a cp1252 byte and is appended unconverted. Splitting at these two characters cannot cut a
      // UTF-8 sequence, whose bytes are all 0x80 or above.
      if (c == '"' || c == '\\') {
        *out += Utf8ToCp1252(s_.substr(plain, i_ - plain));
        ++i_;
        if (c == '"') return true;
        if (i_ >= s_.size()) {
          *error = "unterminated quoted text";
          return false;
        }
        const char e = s_[i_++];
        switch (e) {
          case '"':
            *out += '"';
            break;
          case '\\':
            *out += '\\';
            break;
          case 'n':
            *out += '\n';
            break;
          case 'r':
            *out += '\r';
            break;
          case 't':
            *out += '\t';
            break;
          case 'x': {
            const int h = i_ + 1 < s_.size() ? HexDigit(s_[i_]) : -1;
            const int l = h >= 0 ? HexDigit(s_[i_ + 1]) : -1;
            if (l < 0) {
              *error = "bad \\x escape";
              return false;
            }
            *out += static_cast<char>(h << 4 | l);
            i_ += 2;
            break;
          }
          default:
            *error = "unknown escape in quoted text";
            return false;
        }
        plain = i_;
        continue;
      }
      ++i_;
    }
  }
  // Hex number of 1..8 digits.
  bool HexNumber(uint32_t* value) {
    size_t n = 0;
    uint32_t v = 0;
    // Reads up to nine digits so that a number that is too long is refused below instead of being
    // taken as its first eight digits.
    while (i_ < s_.size() && HexDigit(s_[i_]) >= 0 && n < 9) {
      v = v << 4 | static_cast<uint32_t>(HexDigit(s_[i_]));
      ++i_;
      ++n;
    }
    *value = v;
    return n >= 1 && n <= 8;
  }
  // "xx,xx,..." (possibly empty) up to the end of the line.
  bool HexBytes(std::string* out) {
    while (!AtEnd()) {
      // A non-empty output means that a byte came before, so the string must be empty on entry. A
      // trailing comma, as in "01,", fails on the next check.
      if (!out->empty() && !Take(',')) return false;
      if (i_ + 2 > s_.size()) return false;
      const int h = HexDigit(s_[i_]);
      const int l = HexDigit(s_[i_ + 1]);
      if (h < 0 || l < 0) return false;
      *out += static_cast<char>(h << 4 | l);
      i_ += 2;
    }
    return true;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

// Decodes a key path line's component: %XX escapes, UTF-8 text.
bool DecodePathPart(std::string_view part, std::string* out) {
  std::string raw;
  size_t plain = 0;
  for (size_t i = 0; i < part.size(); ++i) {
    if (part[i] != '%') continue;
    raw += Utf8ToCp1252(part.substr(plain, i - plain));
    // Both digits must lie inside this component: in "50%25" the '%' is at index 2 and the last
    // digit at 4, of size 5, giving "50%".
    if (i + 2 >= part.size()) return false;
    const int h = HexDigit(part[i + 1]);
    const int l = HexDigit(part[i + 2]);
    if (h < 0 || l < 0) return false;
    raw += static_cast<char>(h << 4 | l);
    i += 2;
    plain = i + 1;
  }
  raw += Utf8ToCp1252(part.substr(std::min(plain, part.size())));
  // A backslash separates key names: escaped into one, it would be written back as a separator.
  if (raw.find('\\') != std::string::npos) return false;
  *out = std::move(raw);
  // An empty component is refused, so doubled, leading or trailing backslashes make the whole path
  // malformed.
  return !out->empty();
}

}  // namespace

std::string RegistryFold(std::string_view name) { return Cp1252Upper(name); }

// The find and remove methods expect a name already passed through RegistryFold; AddChild and
// SetValue take it as written and fold it themselves. The child is a separate heap object, so the
// pointer stays valid while siblings come and go, until the child itself is removed.
RegistryKey* RegistryKey::FindChild(std::string_view f) const {
  auto it = LowerBound(children, f, ChildFolded);
  return (it != children.end() && (*it)->folded == f) ? it->get() : nullptr;
}

RegistryKey* RegistryKey::AddChild(std::string_view childName, bool* created) {
  const std::string f = RegistryFold(childName);
  auto it = LowerBound(children, f, ChildFolded);
  // An existing child keeps its first spelling, whatever case is asked for now.
  if (it != children.end() && (*it)->folded == f) {
    if (created) *created = false;
    return it->get();
  }
  auto child = std::make_unique<RegistryKey>();
  child->name = std::string(childName);
  child->folded = f;
  if (created) *created = true;
  return children.insert(it, std::move(child))->get();
}

bool RegistryKey::RemoveChild(std::string_view f) {
  auto it = LowerBound(children, f, ChildFolded);
  if (it == children.end() || (*it)->folded != f) return false;
  // Destroys the child's whole subtree, so pointers to keys below it become invalid too.
  children.erase(it);
  return true;
}

// The result points into the vector itself: adding or removing a value of this key can make it
// invalid.
const RegistryValue* RegistryKey::FindValue(std::string_view f) const {
  auto it = LowerBound(values, f, ValueFolded);
  return (it != values.end() && it->folded == f) ? &*it : nullptr;
}

void RegistryKey::SetValue(std::string_view valueName, DWORD type, std::string data) {
  std::string f = RegistryFold(valueName);
  auto it = LowerBound(values, f, ValueFolded);
  if (it != values.end() && it->folded == f) {
    it->type = type;
    it->data = std::move(data);  // the first spelling of the name stays, as the platform keeps it
    return;
  }
  values.insert(it, RegistryValue{std::string(valueName), std::move(f), type, std::move(data)});
}

bool RegistryKey::RemoveValue(std::string_view f) {
  auto it = LowerBound(values, f, ValueFolded);
  if (it == values.end() || it->folded != f) return false;
  values.erase(it);
  return true;
}

// The key's own name stays, so it keeps its place in its parent's list.
void RegistryKey::Clear() {
  children.clear();
  values.clear();
}

// The root is a heap object, so its address survives a move of the hive.
RegistryHive::RegistryHive() : root_(std::make_unique<RegistryKey>()) {}

std::string RegistryHive::Serialize(std::string_view hiveName, uint64_t generation) const {
  std::string out = "; Korvane registry hive ";
  out += hiveName;
  out += '\n';
  // This line must lie whole within the first kRegistryHeadBytes and before the first line that is
  // not a comment, or Generation will not find it.
  out += kGenerationPrefix;
  out += std::to_string(generation);
  out += "\n; one [key path] line per key, then its values; written whole on every change\n";
  std::string path;
  SerializeKey(*root_, path, out);
  out += kEndMarker;
  out += '\n';
  return out;
}

uint64_t RegistryHive::Generation(std::string_view text) {
  text = text.substr(0, kRegistryHeadBytes);
  for (size_t pos = 0; pos < text.size() && text[pos] == ';';) {
    const size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) break;  // cut off: not a whole line
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.substr(0, kGenerationPrefix.size()) != kGenerationPrefix) continue;
    line.remove_prefix(kGenerationPrefix.size());
    uint64_t value = 0;
    for (char c : line) {
      // The bound is tested before multiplying, so value * 10 + 9 still fits in 64 bits. A
      // character that is not a digit makes the result 0, the same as no generation.
      if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10) return 0;
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
  }
  return 0;
}

RegistryHive RegistryHive::Parse(std::string_view text, std::vector<std::string>* problems) {
  RegistryHive hive;
  auto problem = [&](size_t line, const std::string& what) {
    if (problems) problems->push_back("line " + std::to_string(line) + ": " + what);
  };
  // A last line without its line end was cut short: nothing in it can be trusted.
  size_t usable = text.size();
  if (!text.empty() && text.back() != '\n') {
    usable = text.rfind('\n');
    usable = usable == std::string_view::npos ? 0 : usable + 1;
  }
  // Values above the first key line belong to the root (files from before the root had its "[]" line).
  RegistryKey* current = &hive.Root();
  bool sawEnd = false;
  size_t lineNo = 0;
  for (size_t pos = 0; pos < usable;) {
    // A line end is always found, because usable stops just after one or is 0.
    size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (line == kEndMarker) {
      sawEnd = true;
      continue;
    }
    // Anything but a blank line after the marker, even a comment, cancels it: the marker must come
    // last.
    sawEnd = false;
    if (line.front() == ';' || line.front() == '#') continue;
    if (line.find('\0') != std::string_view::npos) {
      problem(lineNo, "NUL byte in line, line skipped");
      // With no current key, the values that follow are reported and skipped until the next good
      // key line, rather than landing in the key before.
      current = nullptr;
      continue;
    }
    if (line.front() == '[') {
      current = nullptr;
      if (line.back() != ']' || line.size() < 2) {
        problem(lineNo, "malformed key line, key and its values skipped");
        continue;
      }
      // Only the last bracket closes the path, so "[a]b]" names the key "a]b".
      std::string_view path = line.substr(1, line.size() - 2);
      if (path.empty()) {
        current = &hive.Root();
        continue;
      }
      std::vector<std::string> parts;
      bool ok = true;
      const char* what = "malformed key path";
      // The test is <= so that a path ending in a backslash yields one more, empty part, which is
      // refused.
      for (size_t s = 0; ok && s <= path.size();) {
        size_t e = path.find('\\', s);
        if (e == std::string_view::npos) e = path.size();
        std::string part;
        ok = DecodePathPart(path.substr(s, e - s), &part);
        if (ok && part.size() > kRegistryMaxKeyNameLength) {
          ok = false;
          what = "key name too long";
        }
        parts.push_back(std::move(part));
        s = e + 1;
        // Deeper trees than the platform allows would only recurse without end in the code that walks them.
        if (ok && parts.size() > kRegistryMaxKeyDepth) {
          ok = false;
          what = "key path too deep";
        }
      }
      // The whole path is checked before a key is added, so a bad path leaves no half-made parents
      // behind.
      if (!ok) {
        problem(lineNo, std::string(what) + ", key and its values skipped");
        continue;
      }
      current = &hive.Root();
      // Missing parents are created on the way, and a key listed twice is merged into one.
      for (const std::string& part : parts) current = current->AddChild(part);
      continue;
    }
    if (!current) {
      problem(lineNo, "value outside a valid key, skipped");
      continue;
    }
    LineReader r(line);
    std::string name;
    const char* error = nullptr;
    // '@' leaves the name empty, which marks the default value.
    if (!r.Take('@') && !r.Quoted(&name, &error)) {
      problem(lineNo, std::string(error ? error : "bad value name") + ", value skipped");
      continue;
    }
    if (!r.Take('=')) {
      problem(lineNo, "expected '=', value skipped");
      continue;
    }
    DWORD type = REG_SZ;
    std::string data;
    bool ok = true;
    const char* what = "bad value data";
    if (r.TakeWord("dword:")) {
      uint32_t v = 0;
      ok = r.HexNumber(&v) && r.AtEnd();
      what = "bad dword value";
      type = REG_DWORD;
      // Lays the number out as little-endian bytes, the reverse of SerializeKey.
      for (int i = 0; i < 4; ++i) data += static_cast<char>(v >> (8 * i));
    } else if (r.TakeWord("hex:")) {
      type = REG_BINARY;
      ok = r.HexBytes(&data);
      what = "bad hex bytes";
    } else if (r.TakeWord("hex(")) {
      uint32_t t = 0;
      // "hex(7):41,00,00,00" gives type 7 and four bytes. HexBytes reads to the end of the line,
      // so AtEnd need not be checked.
      ok = r.HexNumber(&t) && r.Take(')') && r.Take(':') && r.HexBytes(&data);
      type = t;
      what = "bad hex value";
    } else {
      if (r.TakeWord("expand:")) type = REG_EXPAND_SZ;
      ok = r.Quoted(&data, &error) && r.AtEnd();
      // The error stays null when the quoted text is sound but something follows it; the general
      // message then applies.
      if (error) what = error;
      // Restores the NUL that SerializeKey left out, so "" becomes a single NUL byte.
      data += '\0';
    }
    if (!ok) {
      problem(lineNo, std::string(what) + ", value skipped");
      continue;
    }
    // The test comes before SetValue, which would hide the duplicate. Names differing only in case
    // count as the same; the first spelling stays with the later data.
    if (current->FindValue(RegistryFold(name))) problem(lineNo, "value given twice, the later one kept");
    current->SetValue(name, type, std::move(data));
  }
  // A file cut exactly at a line end looks whole here, and only the missing end marker gives it
  // away. Empty text reports neither problem.
  if (usable < text.size())
    problem(lineNo + 1, "file cut short in this line, line skipped");
  else if (!text.empty() && !sawEnd)
    problem(lineNo, "end marker missing, later keys may be lost");
  return hive;
}
