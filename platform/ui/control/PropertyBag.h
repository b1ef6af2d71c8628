// A control's persisted properties: an ordered list of names with values, and its byte form (a version word,
// then the entries through serial::ByteWriter; read back with bounded reads). With a storage, the byte form is
// the compound file's stream "Contents".
#pragma once

#include "platform/com/Variant.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

class Storage;

namespace korvane::ui {

class PropertyBag {
 public:
  // Replaces the value of an existing name (kept at its place) or appends it.
  void Write(std::string_view name, const com::Variant& value);
  // Null when the bag has no such name.
  const com::Variant* Read(std::string_view name) const;
  const std::vector<std::pair<std::string, com::Variant>>& Entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }

  // The byte form. Values of types other than integers, reals, booleans and texts are refused (E_INVALIDARG).
  HRESULT ToBytes(std::vector<uint8_t>& out) const;
  // A damaged or foreign form gives E_INVALIDARG and leaves the bag as it was.
  HRESULT FromBytes(std::span<const uint8_t> bytes);

  // Stream "Contents" of a storage.
  HRESULT SaveTo(Storage& storage) const;
  HRESULT LoadFrom(Storage& storage);
  // A file: the byte form itself, or (storage) a compound file holding it. Saves replace the file whole.
  HRESULT SaveToFile(const std::string& path, bool storage) const;
  HRESULT LoadFromFile(const std::string& path, bool storage);

 private:
  std::vector<std::pair<std::string, com::Variant>> entries_;
};

}  // namespace korvane::ui
