// The common part of the root storage of a compound file (VXStorage) and of a storage inside one
// (VXSubStorage): the streams and sub-storages it has handed out, which it owns and keeps open until they are
// freed or it closes, and the element scans. Names are compared exactly, case included, although the file
// format itself treats names case-insensitively.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/WinTypes.h"
#include "platform/storage/Storage.h"
#include "platform/storage/StorageTypes.h"

class VXStream;
class VXSubStorage;

class VXStorageBase {
 public:
  VXStorageBase();
  explicit VXStorageBase(const std::string& name);
  virtual ~VXStorageBase();
  VXStorageBase(const VXStorageBase&) = delete;
  VXStorageBase& operator=(const VXStorageBase&) = delete;

  virtual void Close() = 0;
  virtual BOOL DeleteObject(const std::string& storageName, const std::string& objectName) = 0;
  virtual BOOL FindStream(const std::string& name) = 0;
  virtual BOOL GetNextStream(STATSTG* element) = 0;

  BOOL IsOpen() const { return storage_ != nullptr; }
  void GetName(std::string* name) const;
  VXSubStorage* OpenSubStorage(const std::string& name, int readOnly);
  VXSubStorage* CreateSubStorage(const std::string& name, int reserved);
  VXStream* CreateStream(const std::string& name);
  VXStream* OpenStream(const std::string& name, int readOnly);
  BOOL GetNumSubStorage(DWORD* count, const std::string& name);
  BOOL GetNumStream(DWORD* count, const std::string& name);
  BOOL GetSubStorageList(std::string*& names, DWORD capacity, const std::string& name);
  BOOL GetStreamList(std::string*& names, DWORD capacity, const std::string& name);
  BOOL FreeSubStorage(const std::string& name);
  // Closes and forgets the first open stream object of that name; the element stays in the file.
  BOOL FreeStream(const std::string& name);
  FILETIME GetCreateTime();

  // The platform storage, for code that writes into it directly (the summary information).
  Storage* GetStorage() const { return storage_.get(); }

 protected:
  BOOL FindSubStorage(const std::string& name);
  VXSubStorage* GetSubStorageHandle(const std::string& name);
  VXStream* GetStreamHandle(const std::string& name);

  // The element scan shared by both kinds of storage.
  BOOL NextElement(STATSTG* element);
  BOOL ScanFor(const std::string& name, DWORD type);
  // Destroys the open streams, then the open sub-storages, in list order.
  void CloseChildren();
  // Counts or lists the direct elements of one type, here or in the named direct child.
  BOOL CountOrList(DWORD type, DWORD* count, std::string* names, DWORD capacity, const std::string& name);
  // Releases the open objects of a direct element before it is destroyed.
  void ReleaseElement(const std::string& name);

  std::string name_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<ElementEnumerator> enumerator_;
  int readOnly_ = 0;
  std::vector<std::unique_ptr<VXStream>> streams_;
  std::vector<std::unique_ptr<VXSubStorage>> subStorages_;
};
