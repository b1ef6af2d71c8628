#include "platform/vba/ProjectFile.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "platform/core/Text.h"
#include "platform/storage/FileStorageDevice.h"
#include "platform/storage/StructuredStorage.h"
#include "platform/vba/Basic.h"

namespace korvane::vba {
namespace {

constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr uint64_t kMaxProjectStream = 1u << 20;
constexpr size_t kMaxModules = 10000;
const char kHeader[] = "KorvaneMacroProject 1";

std::u16string ModuleStream(size_t i) { return u"M" + Utf8ToUtf16(std::to_string(i + 1)); }

HRESULT WriteStream(Storage& parent, const std::u16string& name, const std::string& bytes) {
  std::unique_ptr<Stream> s;
  HRESULT hr = parent.CreateStream(name, kCreate, s);
  if (FAILED(hr)) return hr;
  size_t done = 0;
  while (done < bytes.size()) {
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, 1u << 30));
    ULONG written = 0;
    if (FAILED(hr = s->Write(bytes.data() + done, chunk, &written))) return hr;
    if (written != chunk) return STG_E_WRITEFAULT;
    done += chunk;
  }
  return S_OK;
}

// The stream's bytes; kNotAProjectFile when it is missing or larger than `cap`.
HRESULT ReadStream(Storage& parent, const std::u16string& name, uint64_t cap, std::string& out) {
  std::unique_ptr<Stream> s;
  if (FAILED(parent.OpenStream(name, kRead, s))) return kNotAProjectFile;
  STATSTG st;
  HRESULT hr = s->Stat(st, STATFLAG_NONAME);
  if (FAILED(hr)) return kNotAProjectFile;
  if (st.size > cap) return kNotAProjectFile;
  out.resize(static_cast<size_t>(st.size));
  ULONG got = 0;
  if (!out.empty() && (FAILED(s->Read(out.data(), static_cast<ULONG>(out.size()), &got)) || got != out.size()))
    return kNotAProjectFile;
  return S_OK;
}

bool ValidUtf8(std::string_view s) {
  char32_t cp;
  for (size_t i = 0, n; i < s.size(); i += n)
    if ((n = DecodeUtf8(s, i, &cp)) == 0) return false;
  return true;
}

}  // namespace

HRESULT WriteProjectFile(
    const std::string& path, const ProjectContents& contents,
    const std::function<std::unique_ptr<StorageDevice>(std::unique_ptr<StorageDevice>)>& wrapDevice) {
  std::unique_ptr<FileStorageDevice> device;
  HRESULT hr = FileStorageDevice::createTemporary(path, device, false);
  if (FAILED(hr)) return hr;
  FileStorageDevice* file = device.get();
  std::unique_ptr<StorageDevice> under = std::move(device);
  if (wrapDevice) under = wrapDevice(std::move(under));
  std::unique_ptr<Storage> root;
  if (FAILED(hr = StgCreateOnDevice(std::move(under), 3, root))) return hr;
  if (FAILED(hr = WriteStream(*root, u"Contents", {}))) return hr;
  {
    std::unique_ptr<Storage> apc;
    if (FAILED(hr = root->CreateStorage(u"apc", kCreate, apc))) return hr;
    std::string project = std::string(kHeader) + "\r\nName=" + contents.name + "\r\n";
    for (const auto& m : contents.modules) project += "Module=" + m.first + "\r\n";
    if (FAILED(hr = WriteStream(*apc, u"Project", project))) return hr;
    for (size_t i = 0; i < contents.modules.size(); ++i)
      if (FAILED(hr = WriteStream(*apc, ModuleStream(i), contents.modules[i].second))) return hr;
  }
  if (FAILED(hr = root->Commit(0))) return hr;
  return file->publish();
}

HRESULT ReadProjectFile(const std::string& path, ProjectContents& out) {
  std::unique_ptr<Storage> root;
  HRESULT hr = StgIsStorageFile(path);
  if (hr == STG_E_FILENOTFOUND || hr == STG_E_PATHNOTFOUND) return STG_E_FILENOTFOUND;
  if (hr != STG_OK) return FAILED(hr) && hr != STG_E_READFAULT ? hr : kNotAProjectFile;
  if (FAILED(hr = StgOpenStorage(path, kRead, root))) {
    return hr == STG_E_SHAREVIOLATION || hr == STG_E_ACCESSDENIED || hr == STG_E_LOCKVIOLATION ? hr : kNotAProjectFile;
  }
  std::unique_ptr<Storage> apc;
  if (FAILED(root->OpenStorage(u"apc", kRead, apc))) return kNotAProjectFile;
  // Streams that do not share sectors fit in the file together; a read-only open does not check that they do not,
  // so the texts are refused once they add up to more than the file before the excess is allocated.
  std::error_code ec;
  uint64_t left = std::filesystem::file_size(path, ec);
  if (ec) return kNotAProjectFile;
  std::string project;
  if (FAILED(hr = ReadStream(*apc, u"Project", std::min(kMaxProjectStream, left), project))) return hr;
  left -= project.size();
  if (!ValidUtf8(project)) return kNotAProjectFile;
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < project.size()) {
    const size_t end = project.find("\r\n", pos);
    if (end == std::string::npos) return kNotAProjectFile;  // every line ends in CR LF
    lines.push_back(project.substr(pos, end - pos));
    pos = end + 2;
  }
  if (lines.size() < 2 || lines[0] != kHeader || lines[1].rfind("Name=", 0) != 0) return kNotAProjectFile;
  ProjectContents result;
  result.name = lines[1].substr(5);
  std::unordered_set<std::string> seen;
  for (size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].rfind("Module=", 0) != 0) return kNotAProjectFile;
    std::string name = lines[i].substr(7);
    if (!IsBasicName(name) || !seen.insert(Cp1252Lower(name)).second || result.modules.size() >= kMaxModules)
      return kNotAProjectFile;
    result.modules.emplace_back(std::move(name), std::string());
  }
  for (size_t i = 0; i < result.modules.size(); ++i) {
    std::string& text = result.modules[i].second;
    if (FAILED(hr = ReadStream(*apc, ModuleStream(i), std::min<uint64_t>(kMaxStringChars, left), text))) return hr;
    left -= text.size();
    if (!ValidUtf8(text) || text.find('\0') != std::string::npos) return kNotAProjectFile;
  }
  out = std::move(result);
  return S_OK;
}

}  // namespace korvane::vba
