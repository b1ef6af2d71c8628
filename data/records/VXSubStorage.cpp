#include "data/records/VXSubStorage.h"

#include "platform/core/Text.h"
#include "data/records/VXStream.h"

VXSubStorage::VXSubStorage() = default;

VXSubStorage::VXSubStorage(const std::string& name) : VXStorageBase(name) {}

VXSubStorage::~VXSubStorage() { Close(); }

BOOL VXSubStorage::Create(Storage* parent, const std::string& name) {
  if (storage_ || !parent) return FALSE;
  const std::string& use = name.empty() ? name_ : name;
  if (FAILED(parent->CreateStorage(Cp1252ToUtf16(use), VXStream::kCreateMode, storage_))) return FALSE;
  name_ = use;
  readOnly_ = 0;
  return TRUE;
}

BOOL VXSubStorage::Open(Storage* parent, const std::string& name, int readOnly) {
  if (storage_ || !parent) return FALSE;
  const std::string use = name.empty() ? name_ : name;
  readOnly_ = readOnly;
  if (FAILED(parent->OpenStorage(Cp1252ToUtf16(use), readOnly ? VXStream::kReadMode : VXStream::kOpenMode, storage_)))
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
  return SUCCEEDED(storage_->DestroyElement(Cp1252ToUtf16(objectName)));
}

BOOL VXSubStorage::FindStream(const std::string& name) { return ScanFor(name, STGTY_STREAM); }

BOOL VXSubStorage::GetNextStream(STATSTG* element) { return NextElement(element); }
