// An OLE property set in its published stream form: a header with a class id and one or more sections, each a
// format id with typed properties. Values of the types in use (2-byte and 4-byte integers, narrow strings, file
// times) are decoded; any other value is kept as its raw bytes, so that reading and writing a set loses nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/WinTypes.h"

class PropertySet {
 public:
  static constexpr uint16_t VT_I2 = 2, VT_I4 = 3, VT_BOOL = 11, VT_UI4 = 19, VT_LPSTR = 30, VT_LPWSTR = 31,
                            VT_FILETIME = 64;

  struct Value {
    uint16_t type = 0;
    int32_t integer = 0;       // VT_I2, VT_I4, VT_UI4, VT_BOOL
    uint64_t filetime = 0;     // VT_FILETIME
    std::string text;          // VT_LPSTR, without the terminator
    std::vector<uint8_t> raw;  // any other type: the value bytes after the type word
  };
  struct Property {
    uint32_t id = 0;
    Value value;
  };
  struct Section {
    GUID fmtid;
    std::vector<Property> properties;  // in the order they are written
    const Value* find(uint32_t id) const;
    Value* find(uint32_t id);
    void set(uint32_t id, const Value& value);
  };

  uint16_t version = 0;
  uint32_t systemVersion = 0;
  CLSID clsid;
  std::vector<Section> sections;

  Section* section(const GUID& fmtid);
  // Parses a property-set stream; false (and the set unchanged) when it is malformed.
  bool parse(const uint8_t* data, size_t size);
  std::vector<uint8_t> serialize() const;

  static Value integer(uint16_t type, int32_t v);
  static Value text(const std::string& s);
  static Value filetime(uint64_t t);
};
