#include "platform/storage/PropertySet.h"

#include <algorithm>
#include <cstring>

namespace {
uint32_t rd32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void putGuid(std::vector<uint8_t>& out, const GUID& g) {
  put32(out, g.Data1);
  put16(out, g.Data2);
  put16(out, g.Data3);
  out.insert(out.end(), g.Data4, g.Data4 + 8);
}
GUID readGuid(const uint8_t* p) {
  GUID g;
  g.Data1 = rd32(p);
  g.Data2 = rd16(p + 4);
  g.Data3 = rd16(p + 6);
  std::memcpy(g.Data4, p + 8, 8);
  return g;
}
void pad4(std::vector<uint8_t>& out) {
  while (out.size() % 4) out.push_back(0);
}
}  // namespace

const PropertySet::Value* PropertySet::Section::find(uint32_t id) const {
  for (const auto& p : properties)
    if (p.id == id) return &p.value;
  return nullptr;
}

PropertySet::Value* PropertySet::Section::find(uint32_t id) {
  for (auto& p : properties)
    if (p.id == id) return &p.value;
  return nullptr;
}

void PropertySet::Section::set(uint32_t id, const Value& value) {
  if (Value* v = find(id))
    *v = value;
  else
    properties.push_back({id, value});
}

PropertySet::Section* PropertySet::section(const GUID& fmtid) {
  for (auto& s : sections)
    if (s.fmtid == fmtid) return &s;
  return nullptr;
}

PropertySet::Value PropertySet::integer(uint16_t type, int32_t v) {
  Value value;
  value.type = type;
  value.integer = v;
  return value;
}

PropertySet::Value PropertySet::text(const std::string& s) {
  Value value;
  value.type = VT_LPSTR;
  value.text = s;
  return value;
}

PropertySet::Value PropertySet::filetime(uint64_t t) {
  Value value;
  value.type = VT_FILETIME;
  value.filetime = t;
  return value;
}

bool PropertySet::parse(const uint8_t* data, size_t size) {
  if (size < 28 || rd16(data) != 0xFFFE) return false;
  PropertySet set;
  set.version = rd16(data + 2);
  set.systemVersion = rd32(data + 4);
  set.clsid = readGuid(data + 8);
  uint32_t count = rd32(data + 24);
  if (count == 0 || count > 2 || 28 + 20 * static_cast<size_t>(count) > size) return false;
  for (uint32_t s = 0; s < count; ++s) {
    const uint8_t* entry = data + 28 + 20 * s;
    Section section;
    section.fmtid = readGuid(entry);
    size_t base = rd32(entry + 16);
    if (base > size || size - base < 8) return false;
    size_t secSize = rd32(data + base);
    uint32_t props = rd32(data + base + 4);
    if (secSize < 8 || secSize > size - base || props > (secSize - 8) / 8) return false;
    const uint8_t* sec = data + base;
    std::vector<std::pair<uint32_t, uint32_t>> table;  // id, offset
    for (uint32_t i = 0; i < props; ++i) table.emplace_back(rd32(sec + 8 + 8 * i), rd32(sec + 12 + 8 * i));
    std::vector<uint32_t> offsets;
    for (auto& t : table) offsets.push_back(t.second);
    std::sort(offsets.begin(), offsets.end());
    for (auto& [id, off] : table) {
      if (off < 8 || off > secSize - 4) return false;
      auto next = std::upper_bound(offsets.begin(), offsets.end(), off);
      size_t end = next == offsets.end() ? secSize : *next;
      const uint8_t* p = sec + off;
      size_t avail = end - off;
      Property prop;
      prop.id = id;
      Value& v = prop.value;
      v.type = rd16(p);
      if (id == 0) {  // the dictionary has no type word; keep it whole
        v.type = 0;
        v.raw.assign(p, p + avail);
        section.properties.push_back(std::move(prop));
        continue;
      }
      switch (v.type) {
        case VT_I2:
        case VT_BOOL:
          if (avail < 6) return false;
          v.integer = static_cast<int16_t>(rd16(p + 4));
          break;
        case VT_I4:
        case VT_UI4:
          if (avail < 8) return false;
          v.integer = static_cast<int32_t>(rd32(p + 4));
          break;
        case VT_FILETIME:
          if (avail < 12) return false;
          v.filetime = rd32(p + 4) | (static_cast<uint64_t>(rd32(p + 8)) << 32);
          break;
        case VT_LPSTR: {
          if (avail < 8) return false;
          uint32_t n = rd32(p + 4);
          if (n > avail - 8) return false;
          const char* s = reinterpret_cast<const char*>(p + 8);
          v.text.assign(s, strnlen(s, n));
          break;
        }
        default:
          v.raw.assign(p + 4, p + avail);
          break;
      }
      section.properties.push_back(std::move(prop));
    }
    set.sections.push_back(std::move(section));
  }
  *this = std::move(set);
  return true;
}

std::vector<uint8_t> PropertySet::serialize() const {
  std::vector<uint8_t> out;
  put16(out, 0xFFFE);
  put16(out, version);
  put32(out, systemVersion);
  putGuid(out, clsid);
  put32(out, static_cast<uint32_t>(sections.size()));
  std::vector<size_t> offsetAt;
  for (const auto& s : sections) {
    putGuid(out, s.fmtid);
    offsetAt.push_back(out.size());
    put32(out, 0);
  }
  for (size_t si = 0; si < sections.size(); ++si) {
    const Section& s = sections[si];
    size_t base = out.size();
    set32(out, offsetAt[si], static_cast<uint32_t>(base));
    put32(out, 0);
    put32(out, static_cast<uint32_t>(s.properties.size()));
    size_t table = out.size();
    out.resize(out.size() + 8 * s.properties.size(), 0);
    for (size_t i = 0; i < s.properties.size(); ++i) {
      const Property& p = s.properties[i];
      set32(out, table + 8 * i, p.id);
      set32(out, table + 8 * i + 4, static_cast<uint32_t>(out.size() - base));
      const Value& v = p.value;
      if (p.id == 0) {
        out.insert(out.end(), v.raw.begin(), v.raw.end());
        pad4(out);
        continue;
      }
      put16(out, v.type);
      put16(out, 0);
      switch (v.type) {
        case VT_I2:
        case VT_BOOL:
          put16(out, static_cast<uint16_t>(v.integer));
          break;
        case VT_I4:
        case VT_UI4:
          put32(out, static_cast<uint32_t>(v.integer));
          break;
        case VT_FILETIME:
          put32(out, static_cast<uint32_t>(v.filetime));
          put32(out, static_cast<uint32_t>(v.filetime >> 32));
          break;
        case VT_LPSTR:
          put32(out, static_cast<uint32_t>(v.text.size() + 1));
          out.insert(out.end(), v.text.begin(), v.text.end());
          out.push_back(0);
          break;
        default:
          out.insert(out.end(), v.raw.begin(), v.raw.end());
          break;
      }
      pad4(out);
    }
    set32(out, base, static_cast<uint32_t>(out.size() - base));
  }
  return out;
}
