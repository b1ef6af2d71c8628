#include "data/records/VXSubStorage.h"

#include "data/records/StorageNames.h"
#include "data/records/VXStream.h"

namespace {
constexpr DWORD kCreateMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kOpenMode = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kReadMode = STGM_SHARE_EXCLUSIVE | STGM_READ;
}  // namespace

VXSubStorage::VXSubStorage() = default;

VXSubStorage::VXSubStorage(const std::string& name) : VXStorageBase(name) {}

VXSubStorage::~VXSubStorage() { Close(); }

BOOL VXSubStorage::Create(Storage* parent, const std::string& name) {
  if (storage_ || !parent) return FALSE;
  const std::string& use = name.empty() ? name_ : name;
  if (FAILED(parent->CreateStorage(storagenames::toWide(use), kCreateMode, storage_))) return FALSE;
  name_ = use;
  readOnly_ = 0;
  return TRUE;
}

BOOL VXSubStorage::Open(Storage* parent, const std::string& name, int readOnly) {
  if (storage_ || !parent) return FALSE;
  const std::string use = name.empty() ? name_ : name;
  readOnly_ = readOnly;
  if (FAILED(parent->OpenStorage(storagenames::toWide(use), readOnly ? kReadMode : kOpenMode, storage_)))
    return FALSE;
  name_ = use;
  return TRUE;
}

void VXSubStorage::Close() {
  CloseChildren();
  storage_.reset();
}

BOOL VXSubStorage::DeleteObject(const std::string& storageName, const std::string& objectName) {
  if (!storage_ || objectName.empty()) return FALSE;
  if (!storageName.empty() && storageName != name_) {
    VXSubStorage* child = GetSubStorageHandle(storageName);
    if (!child) child = OpenSubStorage(storageName, 0);
    if (!child) return FALSE;
    return child->DeleteObject(std::string(), objectName);
  }
  ReleaseElement(objectName);
  return SUCCEEDED(storage_->DestroyElement(storagenames::toWide(objectName)));
}

BOOL VXSubStorage::FindStream(const std::string& name) { return ScanFor(name, STGTY_STREAM); }

BOOL VXSubStorage::GetNextStream(STATSTG* element) { return NextElement(element); }
