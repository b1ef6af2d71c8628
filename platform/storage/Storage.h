// An open storage element (the root of a compound file or a storage inside it). Every element is opened
// exclusively: a second open of an element that is open already is refused with STG_E_ACCESSDENIED. Names are
// matched as the file format matches them (case-insensitively); creating an element replaces one whose name
// differs only in case. Direct mode only: every change goes to the file, Commit makes it durable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/storage/ElementEnumerator.h"
#include "platform/storage/Stream.h"
#include "platform/storage/StorageTypes.h"

class CompoundFile;

class Storage {
 public:
  Storage(std::shared_ptr<CompoundFile> file, uint32_t id, DWORD mode);
  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  // Modes: STGM_SHARE_EXCLUSIVE is required; STGM_CREATE replaces an existing element (of any type).
  HRESULT CreateStream(const std::u16string& name, DWORD mode, std::unique_ptr<Stream>& out);
  HRESULT OpenStream(const std::u16string& name, DWORD mode, std::unique_ptr<Stream>& out);
  HRESULT CreateStorage(const std::u16string& name, DWORD mode, std::unique_ptr<Storage>& out);
  HRESULT OpenStorage(const std::u16string& name, DWORD mode, std::unique_ptr<Storage>& out);
  // Destroys an element with everything inside it; refused while it or anything inside it is open.
  HRESULT DestroyElement(const std::u16string& name);
  HRESULT RenameElement(const std::u16string& oldName, const std::u16string& newName);
  HRESULT EnumElements(std::unique_ptr<ElementEnumerator>& out) const;
  // The element that `name` names, with its name; STG_E_FILENOTFOUND when there is none.
  HRESULT StatElement(const std::u16string& name, STATSTG& out) const;
  HRESULT Stat(STATSTG& out, DWORD flag) const;
  HRESULT SetClass(const CLSID& clsid);
  HRESULT SetStateBits(DWORD bits, DWORD mask);
  HRESULT SetElementTimes(const std::u16string& name, const FILETIME* ctime, const FILETIME* mtime);
  HRESULT Commit(DWORD flags);
  // The root of a file opened for reading becomes the root of the file opened with mode (for writing) without
  // loading the file again; refused as opening the file for writing would be, or when the file changed since it
  // was opened (STG_E_REVERTED). A refused root stays open for reading only.
  HRESULT ReopenForWriting(DWORD mode);
  HRESULT Revert();

  // The sector size of the file (512 for version 3, 4096 for version 4).
  uint32_t SectorSize() const;

 private:
  HRESULT checkChildMode(DWORD mode) const;
  bool writable() const;

  std::shared_ptr<CompoundFile> file_;
  uint32_t id_;
  DWORD mode_;
};
