#include "data/records/VXStorageBase.h"

#include <algorithm>

#include "platform/core/Text.h"
#include "data/records/VXStream.h"
#include "data/records/VXSubStorage.h"

VXStorageBase::VXStorageBase() = default;

VXStorageBase::VXStorageBase(const std::string& name) : name_(name) {}

VXStorageBase::~VXStorageBase() = default;

void VXStorageBase::GetName(std::string* name) const {
  if (name) *name = name_;
}

void VXStorageBase::CloseChildren() {
  streams_.clear();
  subStorages_.clear();
  enumerator_.reset();
}

BOOL VXStorageBase::NextElement(STATSTG* element) {
  if (!storage_ || !element) return FALSE;
  if (!enumerator_ && FAILED(storage_->EnumElements(enumerator_))) return FALSE;
  if (enumerator_->Next(*element) == STG_OK) return TRUE;
  enumerator_.reset();
  return FALSE;
}

BOOL VXStorageBase::ScanFor(const std::string& name, DWORD type) {
  enumerator_.reset();
  if (!storage_) return FALSE;
  // Names are unique ignoring case, so the one element the file finds for the name is the only one that can
  // carry it exactly.
  STATSTG st;
  return SUCCEEDED(storage_->StatElement(Cp1252ToUtf16(name), st)) && st.type == type &&
         Utf16ToCp1252(st.name) == name;
}

BOOL VXStorageBase::FindSubStorage(const std::string& name) { return ScanFor(name, STGTY_STORAGE); }

VXSubStorage* VXStorageBase::GetSubStorageHandle(const std::string& name) {
  for (auto& s : subStorages_) {
    std::string n;
    s->GetName(&n);
    if (n == name) return s.get();
  }
  return nullptr;
}

VXStream* VXStorageBase::GetStreamHandle(const std::string& name) {
  for (auto& s : streams_) {
    std::string n;
    s->GetName(&n);
    if (n == name) return s.get();
  }
  return nullptr;
}

VXSubStorage* VXStorageBase::OpenSubStorage(const std::string& name, int readOnly) {
  if (!storage_ || !FindSubStorage(name)) return nullptr;
  if (VXSubStorage* open = GetSubStorageHandle(name)) return open;
  auto sub = std::make_unique<VXSubStorage>(name);
  if (!sub->Open(storage_.get(), name, readOnly)) return nullptr;
  subStorages_.push_back(std::move(sub));
  return subStorages_.back().get();
}

VXSubStorage* VXStorageBase::CreateSubStorage(const std::string& name, int) {
  if (!storage_ || FindSubStorage(name)) return nullptr;
  auto sub = std::make_unique<VXSubStorage>(name);
  if (!sub->Create(storage_.get(), name)) return nullptr;
  subStorages_.push_back(std::move(sub));
  return subStorages_.back().get();
}

VXStream* VXStorageBase::CreateStream(const std::string& name) {
  if (!storage_) return nullptr;
  auto stream = std::make_unique<VXStream>(name);
  if (!stream->Create(storage_.get())) return nullptr;
  streams_.push_back(std::move(stream));
  return streams_.back().get();
}

VXStream* VXStorageBase::OpenStream(const std::string& name, int readOnly) {
  if (!storage_ || !FindStream(name)) return nullptr;
  if (VXStream* open = GetStreamHandle(name)) return open;
  auto stream = std::make_unique<VXStream>(name);
  if (!stream->Open(storage_.get(), readOnly)) return nullptr;
  streams_.push_back(std::move(stream));
  return streams_.back().get();
}

BOOL VXStorageBase::CountOrList(DWORD type, DWORD* count, std::string* names, DWORD capacity, const std::string& name) {
  DWORD local = 0;
  if (!count) count = &local;
  *count = 0;
  if (!storage_) return FALSE;
  VXStorageBase* target = this;
  std::unique_ptr<VXSubStorage> temporary;
  if (!name.empty()) {
    if (!FindSubStorage(name)) return FALSE;
    target = GetSubStorageHandle(name);
    if (!target) {
      // Opened for the count only, in the file's own mode: a read-write open inside a read-only file is
      // refused, and the child would then list as empty.
      temporary = std::make_unique<VXSubStorage>(name);
      if (!temporary->Open(storage_.get(), name, readOnly_)) return TRUE;
      target = temporary.get();
    }
  }
  STATSTG st;
  while (target->GetNextStream(&st)) {
    if (st.name.empty()) break;
    if (st.type != type) continue;
    if (names) {
      if (*count >= capacity) continue;
      names[*count] = Utf16ToCp1252(st.name);
    }
    ++*count;
  }
  target->enumerator_.reset();
  return name.empty() && names ? *count > 0 : TRUE;
}

BOOL VXStorageBase::GetNumSubStorage(DWORD* count, const std::string& name) {
  return CountOrList(STGTY_STORAGE, count, nullptr, 0, name);
}

BOOL VXStorageBase::GetNumStream(DWORD* count, const std::string& name) {
  return CountOrList(STGTY_STREAM, count, nullptr, 0, name);
}

BOOL VXStorageBase::GetSubStorageList(std::string*& names, DWORD capacity, const std::string& name) {
  DWORD count = 0;
  if (!names) return FALSE;
  return CountOrList(STGTY_STORAGE, &count, names, capacity, name);
}

BOOL VXStorageBase::GetStreamList(std::string*& names, DWORD capacity, const std::string& name) {
  DWORD count = 0;
  if (!names) return FALSE;
  BOOL ok = CountOrList(STGTY_STREAM, &count, names, capacity, name);
  return name.empty() ? TRUE : ok;
}

BOOL VXStorageBase::FreeSubStorage(const std::string& name) {
  if (!storage_) return FALSE;
  for (size_t i = 0; i < subStorages_.size(); ++i) {
    std::string n;
    subStorages_[i]->GetName(&n);
    if (n == name) {
      subStorages_.erase(subStorages_.begin() + static_cast<long>(i));
      return TRUE;
    }
    if (subStorages_[i]->FreeSubStorage(name)) return TRUE;
  }
  return FALSE;
}

BOOL VXStorageBase::FreeStream(const std::string& name) {
  if (!storage_) return FALSE;
  for (size_t i = 0; i < streams_.size(); ++i) {
    std::string n;
    streams_[i]->GetName(&n);
    if (n == name) {
      streams_.erase(streams_.begin() + static_cast<long>(i));
      return TRUE;
    }
  }
  return FALSE;
}

void VXStorageBase::ReleaseElement(const std::string& name) {
  if (FindSubStorage(name))
    FreeSubStorage(name);
  else if (FindStream(name))
    FreeStream(name);
}

FILETIME VXStorageBase::GetCreateTime() {
  STATSTG st;
  if (!storage_ || FAILED(storage_->Stat(st, STATFLAG_NONAME))) return FILETIME{};
  return st.ctime;
}
