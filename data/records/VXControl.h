// A control object with a name and a subsystem (type 14), the base of the analog and n-state controls.
#pragma once

#include "data/records/VXESIObjectBase.h"

#include <string>

class VXControl : public VXESIObjectBase {
 public:
  static constexpr uint32_t kFixedSize = 32;

  VXControl() { objType_ = kControl; }
  explicit VXControl(uint32_t id) : VXESIObjectBase(id) { objType_ = kControl; }

  int32_t& QryActive() { return active_; }
  uint32_t& QryRdWrtType() { return rdWrtType_; }
  uint32_t& QrySubsystem() { return subsystem_; }
  std::string& QryName() { return name_; }

  virtual void ApplySetting(int) {}
  virtual void UpdateSetting(int) {}

  int GetObjSize() override { return static_cast<int>(objSize_ = controlSize()); }
  bool write(serial::ByteWriter& w) override { return writeControl(w, objType_); }
  bool read(serial::ByteReader& r, int depth = 0) override;

 protected:
  uint32_t controlSize() const { return static_cast<uint32_t>(kFixedSize + name_.size()); }
  bool writeControl(serial::ByteWriter& w, uint32_t type);
  // Reads the control's part of an image whose size word must be at least minimumSize plus the name.
  bool readControl(serial::ByteReader& r, uint32_t extraSize, serial::ByteReader& body);
  bool failsInPlace() const override { return true; }

  int32_t active_ = 0;
  uint32_t rdWrtType_ = 0;
  uint32_t subsystem_ = 0;
  std::string name_;
};
