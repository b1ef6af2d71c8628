// A storage element inside another storage.
#pragma once

#include "data/records/VXStorageBase.h"

class VXSubStorage : public VXStorageBase {
 public:
  VXSubStorage();
  explicit VXSubStorage(const std::string& name);
  ~VXSubStorage() override;

  // An empty name means the object's own name.
  BOOL Create(Storage* parent, const std::string& name);
  BOOL Open(Storage* parent, const std::string& name, int readOnly);
  void Close() override;
  BOOL DeleteObject(const std::string& storageName, const std::string& objectName) override;
  BOOL FindStream(const std::string& name) override;
  BOOL GetNextStream(STATSTG* element) override;
};
