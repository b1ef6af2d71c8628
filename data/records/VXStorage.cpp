#include "data/records/VXStorage.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/core/Text.h"
#include "data/records/VXStream.h"
#include "data/records/VXSubStorage.h"
#include "platform/storage/StructuredStorage.h"

namespace {
// One stream write moves at most 4 GB - 1 bytes; larger files go in pieces.
size_t gWriteChunk = 1u << 30;
}  // namespace

void VXStorage::setWriteChunkForTesting(size_t bytes) { gWriteChunk = bytes; }

VXStorage::VXStorage() : summary_(std::make_unique<VXSummaryInfo>()) {}

VXStorage::VXStorage(const std::string& path) : VXStorageBase(path), summary_(std::make_unique<VXSummaryInfo>()) {}

VXStorage::~VXStorage() { Close(); }

BOOL VXStorage::Create(const std::string& path) {
  if (storage_) return FALSE;
  if (FAILED(StgCreateDocfile(path, VXStream::kCreateMode, storage_))) return FALSE;
  name_ = path;
  markForDelete_ = 0;
  readOnly_ = 0;
  return TRUE;
}

BOOL VXStorage::Open(const std::string& path, int readOnly, bool writableHandle) {
  if (storage_) return FALSE;
  readOnly_ = readOnly;
  try {
    if (FAILED(StgOpenStorage(path, readOnly ? VXStream::kReadMode : VXStream::kOpenMode, storage_, writableHandle))) {
      // Only a failure asks whether the file is a compound file at all: an open that works has read its header.
      if (StgIsStorageFile(path) != STG_OK) throw 1;
      return FALSE;
    }
    summary_->Load(storage_.get());
  } catch (const std::bad_alloc&) {
    storage_.reset();  // a file too big for memory fails to open like any other
    return FALSE;
  }
  name_ = path;
  markForDelete_ = 0;
  return TRUE;
}

BOOL VXStorage::ReopenForWriting() {
  if (!storage_) return FALSE;
  if (!readOnly_) return TRUE;
  CloseChildren();
  if (FAILED(storage_->ReopenForWriting(VXStream::kOpenMode))) {
    Close();
    return FALSE;
  }
  readOnly_ = 0;
  return TRUE;
}

void VXStorage::Close() {
  CloseChildren();
  if (storage_) {
    SaveSummaryInfo();
    storage_.reset();
    if (markForDelete_) std::remove(name_.c_str());
  }
}

BOOL VXStorage::SaveSummaryInfo() {
  if (!storage_) return FALSE;
  return summary_->Save(storage_.get());
}

DWORD VXStorage::GetNumberOfPages() const {
  return static_cast<DWORD>(std::strtoul(summary_->GetNumberOfPages().c_str(), nullptr, 10));
}

BOOL VXStorage::ConvertToStream(const char* filePath, const char* streamName) {
  if (!filePath || !streamName || !storage_) return FALSE;
  struct stat st {};
  if (::stat(filePath, &st) != 0) return FALSE;
  FILE* f = std::fopen(filePath, "rb");
  if (!f) return FALSE;
  // Writers are kept out while the copy is read.
  ::flock(fileno(f), LOCK_SH);
  std::vector<unsigned char> bytes;
  try {
    bytes.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    return FALSE;
  }
  size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (got != bytes.size()) return FALSE;
  auto stream = std::make_unique<VXStream>(streamName);
  if (!stream->Create(storage_.get())) return FALSE;
  for (size_t done = 0; done < bytes.size();) {
    size_t n = std::min(bytes.size() - done, gWriteChunk);
    if (!stream->Write(bytes.data() + done, static_cast<DWORD>(n))) return FALSE;
    done += n;
  }
  streams_.push_back(std::move(stream));
  return TRUE;
}

BOOL VXStorage::DeleteObject(const std::string& storageName, const std::string& objectName) {
  if (!storage_ || objectName.empty()) return FALSE;
  if (!storageName.empty()) {
    VXSubStorage* child = GetSubStorageHandle(storageName);
    if (!child) child = OpenSubStorage(storageName, 0);
    if (!child || !child->DeleteObject(std::string(), objectName)) return FALSE;
    child->FreeSubStorage(objectName);
    return TRUE;
  }
  return SUCCEEDED(storage_->DestroyElement(Cp1252ToUtf16(objectName)));
}

BOOL VXStorage::FindStream(const std::string& name) { return ScanFor(name, STGTY_STREAM); }

BOOL VXStorage::GetNextStream(STATSTG* element) { return NextElement(element); }
