/*
 * Maps trace names and value keys onto a compound file: a kind storage below the root, a
 * sub-storage per trace and a stream per value. The underlying storage is either owned, after
 * Open, or borrowed, after OpenStorage; m_storage points to the one in use. Calls that take only a
 * key work on the current trace, which OpenTrace must have selected, while those that also take a
 * trace name look up its sub-storage themselves. Both forms end in the same static stream helpers,
 * which accept a null container and report failure, so the lookups need no check of their own.
 */
#include "data/analysis/CTraceStorage.h"

#include "data/records/VXStream.h"
#include "platform/core/File.h"
#include "platform/core/Text.h"
#include "platform/storage/StructuredStorage.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

namespace {

bool Empty(const char* s) { return s == nullptr || *s == '\0'; }

}  // namespace

// The current trace is released through m_storage, so this has to happen before the owned storage
// is destroyed.
CTraceVXStorage::~CTraceVXStorage() {
  Init();
  m_owned.reset();
}

void CTraceVXStorage::Init() {
  m_fileName.clear();
  CloseTrace();
}

std::string CTraceStorage::GenerateStorageFileName(const char* dataFilePath) {
  if (dataFilePath == nullptr) return {};
  std::string path = dataFilePath;
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  // Only a dot after the last separator starts an extension: for spectra "dir/run.5.dat" becomes
  // "dir/run.5.sts", and "dir.v1/run" becomes "dir.v1/run.sts".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  return path + GetDefaultExtension();
}

std::string CTraceStorage::GetDefaultFolder() {
  char buffer[260] = {};
  const DWORD n = GetTempPathA(sizeof buffer, buffer);
  // GetTempPathA returns 0 on failure and the needed size when the buffer is too small, so a
  // length outside the buffer gives an empty string.
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

int CTraceVXStorage::Open(const char* dataFilePath, int readOnly) {
  if (dataFilePath == nullptr) return FALSE;
  if (m_storage != m_owned.get()) m_storage = nullptr;  // a borrowed storage is only forgotten
  if (!m_owned) m_owned = std::make_unique<VXStorage>();
  m_storage = m_owned.get();
  if (IsOpen()) Close();
  m_fileName = GenerateStorageFileName(dataFilePath);
  BOOL result = FALSE;
  bool storageFile = true;
  try {
    result = m_storage->Open(m_fileName, readOnly);
  } catch (int) {
    storageFile = false;  // absent, or not a compound file
  }
  struct stat st {};
  // stat tells an absent file from one that exists but could not be opened as a storage; only the
  // absent one is created, so existing data is not overwritten.
  if (!storageFile && !readOnly && stat(m_fileName.c_str(), &st) != 0) result = m_storage->Create(m_fileName);
  // The kind storage is required: a read-only open of a file without it fails, while a writable
  // open creates it.
  if (result && CreateRootTraceStorage(readOnly) == nullptr) result = FALSE;
  if (!result) Init();
  return result;
}

// The caller keeps ownership of the storage and must keep it alive while it is in use here. It
// must already be open.
int CTraceVXStorage::OpenStorage(VXStorage* storage, int readOnly) {
  if (storage == nullptr) return FALSE;
  // The old storage is closed while m_storage still points to it, because releasing the current
  // trace goes through that pointer.
  if (IsOpen()) Close();
  m_owned.reset();
  m_storage = storage;
  if (!storage->IsOpen()) {
    Init();
    return FALSE;
  }
  // The result is not needed for success: a storage read without its kind storage is accepted, and
  // listing its traces then gives FALSE and counting them -1.
  CreateRootTraceStorage(readOnly);
  return TRUE;
}

VXSubStorage* CTraceVXStorage::GetRootTraceStorage(int readOnly) {
  const std::string name = GetRootTraceStorageName(0);
  if (!IsOpen() || name.empty()) return nullptr;
  return m_storage->OpenSubStorage(name, readOnly);
}

VXSubStorage* CTraceVXStorage::CreateRootTraceStorage(int readOnly) {
  if (!IsOpen()) return nullptr;
  const std::string name = GetRootTraceStorageName(0);
  if (VXSubStorage* root = m_storage->OpenSubStorage(name, readOnly)) return root;
  return readOnly ? nullptr : m_storage->CreateSubStorage(name, 0);
}

VXSubStorage* CTraceVXStorage::GetWritableOrReadRoot() {
  // A read-only file opens its kind storage read-only.
  if (VXSubStorage* root = GetRootTraceStorage(0)) return root;
  return GetRootTraceStorage(1);
}

VXSubStorage* CTraceVXStorage::GetTraceStorage(const char* trace, int readOnly) {
  if (Empty(trace)) return nullptr;
  VXSubStorage* root = GetWritableOrReadRoot();
  return root != nullptr ? root->OpenSubStorage(trace, readOnly) : nullptr;
}

VXSubStorage* CTraceVXStorage::CreateTraceStorage(const char* trace, int readOnly) {
  if (Empty(trace)) return nullptr;
  VXSubStorage* root = GetWritableOrReadRoot();
  if (root == nullptr) return nullptr;
  if (VXSubStorage* sub = root->OpenSubStorage(trace, readOnly)) return sub;
  return root->CreateSubStorage(trace, 0);
}

// Appends to out and leaves it untouched on failure, since the names are gathered in a local
// vector first. A kind storage without traces gives TRUE and adds nothing.
int CTraceVXStorage::GetListStoredTraces(std::vector<std::string>* out, int readOnly) {
  if (out == nullptr) return FALSE;
  VXSubStorage* root = GetRootTraceStorage(readOnly);
  if (root == nullptr) return FALSE;
  DWORD count = 0;
  if (!root->GetNumSubStorage(&count, "")) return FALSE;
  if (count == 0) return TRUE;
  std::vector<std::string> names(count);
  std::string* p = names.data();
  if (!root->GetSubStorageList(p, count, "")) return FALSE;
  out->insert(out->end(), names.begin(), names.end());
  return TRUE;
}

int CTraceVXStorage::GetNumStoredTraces(int readOnly) {
  VXSubStorage* root = GetRootTraceStorage(readOnly);
  DWORD count = 0;
  // -1 keeps a failure apart from a store that holds 0 traces.
  if (root == nullptr || !root->GetNumSubStorage(&count, "")) return -1;
  return static_cast<int>(count);
}

int CTraceVXStorage::IsStoredTrace(const char* trace) {
  return trace != nullptr && GetTraceStorage(trace, 0) != nullptr;
}

int CTraceVXStorage::OpenTrace(const char* trace, int readOnly) {
  if (trace == nullptr) return FALSE;
  // Opening the current trace again is a no-op, so its open streams are kept and readOnly is not
  // looked at.
  if (m_current != nullptr && m_currentName == trace) return TRUE;
  VXSubStorage* sub = CreateTraceStorage(trace, readOnly);
  if (sub == nullptr) return FALSE;
  m_current = sub;
  m_currentName = trace;
  return TRUE;
}

void CTraceVXStorage::CloseTrace() {
  // The trace's streams stay open while it is written; releasing them together commits the file once.
  if (m_current != nullptr && IsOpen())
    if (VXSubStorage* root = GetWritableOrReadRoot()) root->FreeSubStorage(m_currentName);
  m_current = nullptr;
  m_currentName.clear();
}

// Gives 0 both for an absent stream and for an empty one.
DWORD CTraceVXStorage::StreamSize(VXSubStorage* container, const char* key) {
  if (container == nullptr || Empty(key)) return 0;
  VXStream* stream = container->OpenStream(key, 1);
  if (stream == nullptr) return 0;
  const DWORD size = stream->GetSize();
  container->FreeStream(key);
  return size;
}

int CTraceVXStorage::ReadStream(VXSubStorage* container, const char* key, void* buffer, DWORD size) {
  if (container == nullptr || Empty(key) || (buffer == nullptr && size > 0)) return FALSE;
  VXStream* stream = container->OpenStream(key, 1);
  if (stream == nullptr) return FALSE;
  // The stored size must match exactly: asking for 4 bytes of an 8-byte stream fails and leaves
  // the buffer as it was.
  BOOL result = stream->GetSize() == size;
  if (result && size > 0) result = stream->SetFilePointer(0, STREAM_SEEK_SET) == 0 && stream->Read(buffer, size);
  container->FreeStream(key);
  return result;
}

int CTraceVXStorage::WriteStream(VXSubStorage* container, const char* key, const void* buffer, DWORD size,
                                 bool keepOpen) {
  if (container == nullptr || Empty(key) || (buffer == nullptr && size > 0)) return FALSE;
  VXStream* stream = container->OpenStream(key, 0);
  if (stream == nullptr) stream = container->CreateStream(key);
  if (stream == nullptr) return FALSE;
  BOOL result = stream->SetFilePointer(0, STREAM_SEEK_SET) == 0;
  if (result && size > 0) result = stream->Write(buffer, size);
  // Writing does not shorten a stream: 10 bytes written over an old value of 25 would keep 15
  // stale bytes. Cutting it to size also keeps the exact size check in ReadStream working.
  if (result) result = stream->SetSize(size);
  if (!keepOpen) container->FreeStream(key);
  return result;
}

DWORD CTraceVXStorage::GetSize(const char* key, int) { return StreamSize(m_current, key); }
DWORD CTraceVXStorage::GetSize(const char* trace, const char* key, int readOnly) {
  return StreamSize(GetTraceStorage(trace, readOnly), key);
}
int CTraceVXStorage::Read(const char* key, void* buffer, DWORD size, int) {
  return ReadStream(m_current, key, buffer, size);
}
int CTraceVXStorage::Read(const char* trace, const char* key, void* buffer, DWORD size, int readOnly) {
  return ReadStream(GetTraceStorage(trace, readOnly), key, buffer, size);
}
int CTraceVXStorage::Write(const char* key, const void* buffer, DWORD size) {
  // Streams of the current trace stay open until CloseTrace, whereas a write by trace name
  // releases its stream at once.
  return WriteStream(m_current, key, buffer, size, true);
}
int CTraceVXStorage::Write(const char* trace, const char* key, const void* buffer, DWORD size) {
  return WriteStream(CreateTraceStorage(trace, 0), key, buffer, size, false);
}

int CTraceVXStorage::Delete(const char* key) {
  if (m_current == nullptr || Empty(key)) return FALSE;
  // The open stream is released before its element is deleted from the storage.
  m_current->FreeStream(key);
  return m_current->DeleteObject("", key);
}

// A null key deletes the whole trace, and an empty key is refused, so the two must not be mixed
// up.
int CTraceVXStorage::Delete(const char* trace, const char* key) {
  if (Empty(trace) || (key != nullptr && *key == '\0') || !IsOpen()) return FALSE;
  if (key != nullptr) {
    VXSubStorage* sub = GetTraceStorage(trace, 0);
    if (sub == nullptr) return FALSE;
    sub->FreeStream(key);
    return sub->DeleteObject("", key);
  }
  VXSubStorage* root = GetRootTraceStorage(0);
  if (root == nullptr) return FALSE;
  // Without this, m_current would still point to the sub-storage that is freed next.
  if (m_currentName == trace) CloseTrace();
  root->FreeSubStorage(trace);
  return root->DeleteObject("", trace);
}

int CTraceVXStorage::Rename(const char* trace, const char* newName) {
  if (Empty(trace) || Empty(newName) || !IsOpen()) return FALSE;
  VXSubStorage* root = GetRootTraceStorage(0);
  if (root == nullptr) return FALSE;
  // The names are copied because CloseTrace clears m_currentName, which a caller's pointer may
  // refer to.
  const std::string from = trace, to = newName;
  const bool current = m_current != nullptr && m_currentName == from;
  if (current) CloseTrace();
  bool renamed = false;
  if (GetTraceStorage(from.c_str(), 1) != nullptr) {
    // The check above opened the sub-storage, and an element must not be open while it is renamed.
    root->FreeSubStorage(from);
    // Renaming to the same name skips this check, since the trace would otherwise count as its own
    // conflict.
    const bool taken = from != to && GetTraceStorage(to.c_str(), 1) != nullptr;
    if (taken) root->FreeSubStorage(to);
    renamed = !taken && SUCCEEDED(root->GetStorage()->RenameElement(Cp1252ToUtf16(from), Cp1252ToUtf16(to)));
  }
  // A trace that was current becomes current again, under the new name or, if the rename failed,
  // under the old one.
  if (current) OpenTrace(renamed ? to.c_str() : from.c_str(), 0);
  return renamed ? TRUE : FALSE;
}

int CTraceVXStorage::Rename(const char* newName) {
  if (m_current == nullptr) return FALSE;
  // Passes a copy, as the other overload closes the current trace on the way.
  const std::string trace = m_currentName;
  return Rename(trace.c_str(), newName);
}

// Reads from the current trace. An absent or empty stream gives false, while one that starts with
// a NUL byte gives true and an empty text.
bool ReadTraceText(CTraceStorage& storage, const char* key, std::string& text, int readOnly) {
  text.clear();
  const DWORD size = storage.GetSize(key, readOnly);
  if (size == 0) return false;
  std::vector<char> bytes(size);
  if (!storage.Read(key, bytes.data(), size, readOnly)) return false;
  // strnlen stops at the stream's end when no NUL is stored: the 8 bytes "Run 1" plus three NULs
  // give 5 characters, and 8 bytes without a NUL give 8.
  text.assign(bytes.data(), strnlen(bytes.data(), size));
  return true;
}
