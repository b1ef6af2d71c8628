#include "platform/storage/PropertySet.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/serial/ByteReader.h"
#include "platform/serial/ByteWriter.h"

namespace {
void putGuid(serial::ByteWriter& out, const GUID& g) {
  out.u32(g.Data1);
  out.u16(g.Data2);
  out.u16(g.Data3);
  out.bytes(g.Data4, 8);
}
GUID readGuid(serial::ByteReader& in) {
  GUID g;
  g.Data1 = in.u32();
  g.Data2 = in.u16();
  g.Data3 = in.u16();
  in.bytes(g.Data4, 8);
  return g;
}
void pad4(serial::ByteWriter& out) {
  while (out.position() % 4) out.u8(0);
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
  serial::ByteReader in(data, size);
  if (size < 28 || in.u16() != 0xFFFE) return false;
  PropertySet set;
  set.version = in.u16();
  set.systemVersion = in.u32();
  set.clsid = readGuid(in);
  uint32_t count = in.u32();
  if (count == 0 || count > 2 || 28 + 20 * static_cast<size_t>(count) > size) return false;
  for (uint32_t s = 0; s < count; ++s) {
    Section section;
    section.fmtid = readGuid(in);
    size_t base = in.u32();
    if (!in.ok() || base > size || size - base < 8) return false;
    serial::ByteReader sec(data + base, size - base);
    size_t secSize = sec.u32();
    uint32_t props = sec.u32();
    if (secSize < 8 || secSize > size - base || props > (secSize - 8) / 8) return false;
    std::vector<std::pair<uint32_t, uint32_t>> table;  // id, offset
    for (uint32_t i = 0; i < props; ++i) {
      const uint32_t id = sec.u32();
      table.emplace_back(id, sec.u32());
    }
    std::vector<uint32_t> offsets;
    for (auto& t : table) offsets.push_back(t.second);
    std::sort(offsets.begin(), offsets.end());
    for (auto& [id, off] : table) {
      if (off < 8 || off > secSize - 4) return false;
      auto next = std::upper_bound(offsets.begin(), offsets.end(), off);
      // The next offset may be one no value can have (its own check comes later): the section ends every span.
      size_t end = next == offsets.end() ? secSize : std::min<size_t>(*next, secSize);
      // Each value is read within its own span, up to the next value's offset.
      serial::ByteReader p(data + base + off, end - off);
      Property prop;
      prop.id = id;
      Value& v = prop.value;
      if (id == 0) {  // the dictionary has no type word; keep it whole
        const auto whole = p.take(p.size());
        v.raw.assign(whole.begin(), whole.end());
        section.properties.push_back(std::move(prop));
        continue;
      }
      v.type = p.u16();
      p.skip(2);
      switch (v.type) {
        case VT_I2:
        case VT_BOOL:
          v.integer = p.i16();
          break;
        case VT_I4:
        case VT_UI4:
          v.integer = p.i32();
          break;
        case VT_FILETIME:
          v.filetime = p.u64();
          break;
        case VT_LPSTR: {
          const uint32_t n = p.u32();
          const auto bytes = p.take(n);
          const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
          v.text = text.substr(0, text.find('\0'));
          break;
        }
        default: {
          const auto rest = p.take(p.remaining());
          v.raw.assign(rest.begin(), rest.end());
          break;
        }
      }
      if (!p.ok()) return false;
      section.properties.push_back(std::move(prop));
    }
    set.sections.push_back(std::move(section));
  }
  *this = std::move(set);
  return true;
}

std::vector<uint8_t> PropertySet::serialize() const {
  std::vector<uint8_t> bytes;
  serial::ByteWriter out(bytes);
  out.u16(0xFFFE);
  out.u16(version);
  out.u32(systemVersion);
  putGuid(out, clsid);
  out.u32(static_cast<uint32_t>(sections.size()));
  std::vector<size_t> offsetAt;
  for (const auto& s : sections) {
    putGuid(out, s.fmtid);
    offsetAt.push_back(out.position());
    out.u32(0);
  }
  for (size_t si = 0; si < sections.size(); ++si) {
    const Section& s = sections[si];
    const size_t base = out.position();
    out.patch32(offsetAt[si], static_cast<uint32_t>(base));
    out.u32(0);
    out.u32(static_cast<uint32_t>(s.properties.size()));
    const size_t table = out.position();
    out.zeros(8 * s.properties.size());
    for (size_t i = 0; i < s.properties.size(); ++i) {
      const Property& p = s.properties[i];
      out.patch32(table + 8 * i, p.id);
      out.patch32(table + 8 * i + 4, static_cast<uint32_t>(out.position() - base));
      const Value& v = p.value;
      if (p.id == 0) {
        out.bytes(v.raw.data(), v.raw.size());
        pad4(out);
        continue;
      }
      out.u16(v.type);
      out.u16(0);
      switch (v.type) {
        case VT_I2:
        case VT_BOOL:
          out.u16(static_cast<uint16_t>(v.integer));
          break;
        case VT_I4:
        case VT_UI4:
          out.u32(static_cast<uint32_t>(v.integer));
          break;
        case VT_FILETIME:
          out.u64(v.filetime);
          break;
        case VT_LPSTR:
          out.text32(v.text + '\0');
          break;
        default:
          out.bytes(v.raw.data(), v.raw.size());
          break;
      }
      pad4(out);
    }
    out.patch32(base, static_cast<uint32_t>(out.position() - base));
  }
  return bytes;
}
