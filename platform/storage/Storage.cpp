#include "platform/storage/Storage.h"

#include "platform/storage/CompoundFile.h"

Storage::Storage(std::shared_ptr<CompoundFile> file, uint32_t id, DWORD mode)
    : file_(std::move(file)), id_(id), mode_(mode) {}

Storage::~Storage() { file_->release(id_); }

bool Storage::writable() const { return (mode_ & 3) != STGM_READ && file_->writable(); }

uint32_t Storage::SectorSize() const { return file_->sectorSize(); }

HRESULT Storage::checkChildMode(DWORD mode) const {
  if (!(mode & STGM_SHARE_EXCLUSIVE) || (mode & 3) == 3) return STG_E_INVALIDFLAG;
  if ((mode & 3) != STGM_READ && !writable()) return STG_E_ACCESSDENIED;
  return STG_OK;
}

HRESULT Storage::CreateStream(const std::u16string& name, DWORD mode, std::unique_ptr<Stream>& out) {
  HRESULT hr = checkChildMode(mode);
  if (FAILED(hr)) return hr;
  if ((mode & 3) == STGM_READ) return STG_E_INVALIDFLAG;
  uint32_t id;
  if (FAILED(hr = file_->createElement(id_, name, STGTY_STREAM, (mode & STGM_CREATE) != 0, id))) return hr;
  file_->acquire(id);
  out = std::make_unique<Stream>(file_, id, mode);
  return STG_OK;
}

HRESULT Storage::OpenStream(const std::u16string& name, DWORD mode, std::unique_ptr<Stream>& out) {
  HRESULT hr = checkChildMode(mode);
  if (FAILED(hr)) return hr;
  uint32_t id;
  if (FAILED(file_->findChild(id_, name, id)) || file_->elementType(id) != STGTY_STREAM) return STG_E_FILENOTFOUND;
  if (FAILED(hr = file_->acquire(id))) return hr;
  if (FAILED(hr = file_->validateStream(id))) {
    file_->release(id);
    return hr;
  }
  out = std::make_unique<Stream>(file_, id, mode);
  return STG_OK;
}

HRESULT Storage::CreateStorage(const std::u16string& name, DWORD mode, std::unique_ptr<Storage>& out) {
  HRESULT hr = checkChildMode(mode);
  if (FAILED(hr)) return hr;
  if ((mode & 3) == STGM_READ) return STG_E_INVALIDFLAG;
  uint32_t id;
  if (FAILED(hr = file_->createElement(id_, name, STGTY_STORAGE, (mode & STGM_CREATE) != 0, id))) return hr;
  file_->acquire(id);
  out = std::make_unique<Storage>(file_, id, mode);
  return STG_OK;
}

HRESULT Storage::OpenStorage(const std::u16string& name, DWORD mode, std::unique_ptr<Storage>& out) {
  HRESULT hr = checkChildMode(mode);
  if (FAILED(hr)) return hr;
  uint32_t id;
  if (FAILED(file_->findChild(id_, name, id)) || file_->elementType(id) != STGTY_STORAGE) return STG_E_FILENOTFOUND;
  if (FAILED(hr = file_->acquire(id))) return hr;
  out = std::make_unique<Storage>(file_, id, mode);
  return STG_OK;
}

HRESULT Storage::DestroyElement(const std::u16string& name) {
  if (!writable()) return STG_E_ACCESSDENIED;
  return file_->destroyElement(id_, name);
}

HRESULT Storage::RenameElement(const std::u16string& oldName, const std::u16string& newName) {
  if (!writable()) return STG_E_ACCESSDENIED;
  return file_->renameElement(id_, oldName, newName);
}

HRESULT Storage::EnumElements(std::unique_ptr<ElementEnumerator>& out) const {
  std::vector<STATSTG> all;
  for (uint32_t id : file_->children(id_)) {
    STATSTG st;
    file_->stat(id, st, true);
    all.push_back(std::move(st));
  }
  out = std::make_unique<ElementEnumerator>(std::move(all));
  return STG_OK;
}

HRESULT Storage::StatElement(const std::u16string& name, STATSTG& out) const {
  uint32_t id;
  if (FAILED(file_->findChild(id_, name, id))) return STG_E_FILENOTFOUND;
  return file_->stat(id, out, true);
}

HRESULT Storage::Stat(STATSTG& out, DWORD flag) const {
  HRESULT hr = file_->stat(id_, out, flag != STATFLAG_NONAME);
  out.mode = mode_;
  return hr;
}

HRESULT Storage::SetClass(const CLSID& clsid) {
  if (!writable()) return STG_E_ACCESSDENIED;
  return file_->setClass(id_, clsid);
}

HRESULT Storage::SetStateBits(DWORD bits, DWORD mask) {
  if (!writable()) return STG_E_ACCESSDENIED;
  return file_->setStateBits(id_, bits, mask);
}

HRESULT Storage::SetElementTimes(const std::u16string& name, const FILETIME* ctime, const FILETIME* mtime) {
  if (!writable()) return STG_E_ACCESSDENIED;
  uint32_t id;
  if (FAILED(file_->findChild(id_, name, id))) return STG_E_FILENOTFOUND;
  return file_->setTimes(id, ctime, mtime);
}

HRESULT Storage::Commit(DWORD) { return file_->commit(); }

HRESULT Storage::ReopenForWriting(DWORD mode) {
  if (id_ != CompoundFile::kRootId || (mode & 3) == STGM_READ || (mode & 3) == 3) return STG_E_INVALIDFLAG;
  HRESULT hr = file_->reopenForWriting();
  if (FAILED(hr)) return hr;
  file_->setDeleteOnRelease((mode & STGM_DELETEONRELEASE) != 0);
  mode_ = mode;
  return STG_OK;
}

HRESULT Storage::Revert() { return STG_OK; }
