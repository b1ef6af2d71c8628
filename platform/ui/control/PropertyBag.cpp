/*
 * Turns named values into bytes and back, and keeps those bytes in a plain file or in one stream
 * of a compound file. Saving goes through ToBytes and loading through FromBytes, so both kinds of
 * file hold the same form. WriteValue and ReadValue are a pair: a type added to one needs the same
 * layout in the other. Both conversions build their result aside and hand it over only when it is
 * complete.
 */
#include "platform/ui/control/PropertyBag.h"

#include "platform/core/WholeFile.h"
#include "platform/serial/ByteReader.h"
#include "platform/serial/ByteWriter.h"
#include "platform/storage/StructuredStorage.h"

namespace korvane::ui {
namespace {

constexpr uint16_t kVersion = 1;
// Far above any control's properties; bounds what a damaged file can make us allocate or read.
constexpr size_t kMaxBytes = 16u << 20;
constexpr char16_t kContents[] = u"Contents";

bool WriteValue(serial::ByteWriter& w, const VARIANT& v) {
  w.u16(v.vt);
  switch (v.vt) {
    // Both types share the 16-bit slot of the VARIANT's union; the type word tells them apart on
    // reading.
    case VT_I2:
    case VT_BOOL:
      return w.i16(v.iVal);
    case VT_UI1:
      return w.u8(v.bVal);
    // An unsigned value passes through lVal with its bits kept: 4294967295 is written as -1 and
    // read back by u32 as 4294967295.
    case VT_I4:
    case VT_UI4:
      return w.i32(v.lVal);
    case VT_R4:
      return w.f32(v.fltVal);
    case VT_R8:
      return w.f64(v.dblVal);
    case VT_BSTR: {
      // A null BSTR is written as length 0 and comes back as an empty text.
      const UINT n = v.bstrVal ? SysStringLen(v.bstrVal) : 0;
      w.u32(n);
      for (UINT i = 0; i < n; ++i) w.u16(v.bstrVal[i]);
      return w.ok();
    }
    default:
      return false;
  }
}

bool ReadValue(serial::ByteReader& r, com::Variant& v) {
  const VARTYPE vt = r.u16();
  if (!r) return false;
  switch (vt) {
    case VT_I2:
      v = com::Variant(r.i16());
      break;
    case VT_BOOL:
      v = com::Variant(r.i16() != 0);
      break;
    case VT_UI1:
      v = com::Variant(r.u8());
      break;
    case VT_I4:
      v = com::Variant(r.i32());
      break;
    case VT_UI4:
      v = com::Variant(r.u32());
      break;
    case VT_R4:
      v = com::Variant(r.f32());
      break;
    case VT_R8:
      v = com::Variant(r.f64());
      break;
    case VT_BSTR: {
      const uint32_t n = r.u32();
      // The length is checked against the bytes left before the string is allocated. Widening
      // first keeps a count such as 0x80000001 from wrapping to 2 where size_t has 64 bits.
      if (!r.has(size_t{n} * 2)) return false;
      std::u16string text(n, u'\0');
      for (auto& c : text) c = r.u16();
      v = com::Variant(com::Bstr(std::u16string_view(text)));
      break;
    }
    default:
      return false;
  }
  return r.ok();
}

}  // namespace

void PropertyBag::Write(std::string_view name, const com::Variant& value) {
  for (auto& [n, v] : entries_)
    if (n == name) {
      v = value;
      return;
    }
  entries_.emplace_back(std::string(name), value);
}

// The pointer leads into entries_, so a later Write, FromBytes or clear can make it invalid.
const com::Variant* PropertyBag::Read(std::string_view name) const {
  for (const auto& [n, v] : entries_)
    if (n == name) return &v;
  return nullptr;
}

HRESULT PropertyBag::ToBytes(std::vector<uint8_t>& out) const {
  std::vector<uint8_t> bytes;
  serial::ByteWriter w(bytes);
  // One VT_I4 entry named A takes 17 bytes: 2 for the version, 4 for the count, 4 + 1 for the name
  // and 2 + 4 for the value.
  w.u16(kVersion);
  w.u32(static_cast<uint32_t>(entries_.size()));
  for (const auto& [name, value] : entries_) {
    w.text32(name);
    if (!WriteValue(w, value)) return E_INVALIDARG;
  }
  if (!w.ok()) return E_OUTOFMEMORY;
  out = std::move(bytes);
  return S_OK;
}

HRESULT PropertyBag::FromBytes(std::span<const uint8_t> bytes) {
  serial::ByteReader r(bytes);
  if (r.u16() != kVersion || !r) return E_INVALIDARG;
  // With 20 bytes left, 20 / 6 allows 3 entries, so a count of 4 is refused before the reserve.
  const uint32_t count = r.u32();
  // Each entry takes at least a name count and a type word.
  if (!r || count > r.remaining() / 6) return E_INVALIDARG;
  std::vector<std::pair<std::string, com::Variant>> entries;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t length = r.u32();
    if (!r.has(length)) return E_INVALIDARG;
    std::string name = r.text(length);
    com::Variant value;
    if (!ReadValue(r, value)) return E_INVALIDARG;
    entries.emplace_back(std::move(name), std::move(value));
  }
  // Bytes after the last entry are an error too. Only past this test is entries_ replaced.
  if (!r.ok() || r.remaining() != 0) return E_INVALIDARG;
  entries_ = std::move(entries);
  return S_OK;
}

HRESULT PropertyBag::SaveTo(Storage& storage) const {
  std::vector<uint8_t> bytes;
  HRESULT hr = ToBytes(bytes);
  if (FAILED(hr)) return hr;
  std::unique_ptr<Stream> stream;
  hr = storage.CreateStream(kContents, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stream);
  if (FAILED(hr)) return hr;
  ULONG written = 0;
  hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(hr)) return hr;
  return written == bytes.size() ? S_OK : STG_E_WRITEFAULT;
}

HRESULT PropertyBag::LoadFrom(Storage& storage) {
  std::unique_ptr<Stream> stream;
  HRESULT hr = storage.OpenStream(kContents, STGM_READ | STGM_SHARE_EXCLUSIVE, stream);
  if (FAILED(hr)) return hr;
  STATSTG stat;
  hr = stream->Stat(stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  // The size comes from the file, so it is bounded before the buffer is allocated; this also keeps
  // the cast to ULONG exact.
  if (stat.size > kMaxBytes) return E_INVALIDARG;
  std::vector<uint8_t> bytes(stat.size);
  ULONG read = 0;
  hr = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  if (FAILED(hr)) return hr;
  if (read != bytes.size()) return STG_E_READFAULT;
  return FromBytes(bytes);
}

HRESULT PropertyBag::SaveToFile(const std::string& path, bool storage) const {
  if (storage) {
    std::unique_ptr<Storage> root;
    HRESULT hr = StgCreateDocfile(path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, root);
    if (FAILED(hr)) return hr;
    hr = SaveTo(*root);
    if (FAILED(hr)) return hr;
    return root->Commit(STGC_DEFAULT);
  }
  // The bytes are complete before the file is touched, so a value that cannot be written leaves
  // the old file in place.
  std::vector<uint8_t> bytes;
  const HRESULT hr = ToBytes(bytes);
  if (FAILED(hr)) return hr;
  const FileResult result =
      WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return result.Ok() ? S_OK : STG_E_WRITEFAULT;
}

HRESULT PropertyBag::LoadFromFile(const std::string& path, bool storage) {
  if (storage) {
    std::unique_ptr<Storage> root;
    const HRESULT hr = StgOpenStorage(path, STGM_READ | STGM_SHARE_EXCLUSIVE, root);
    if (FAILED(hr)) return hr;
    return LoadFrom(*root);
  }
  std::string data;
  const FileResult result = ReadRegularFile(path, kMaxBytes, data);
  if (!result.Ok()) return result.status == FileStatus::OpenFailed ? STG_E_FILENOTFOUND : E_INVALIDARG;
  return FromBytes(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

}  // namespace korvane::ui
