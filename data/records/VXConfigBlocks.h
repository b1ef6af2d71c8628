// The three fixed configuration blocks of the control objects (injector, syringe pump, wash), carried as raw
// values in their order. Small enough to share one header.
#pragma once

#include "data/records/VXESIObjectBase.h"

#include <array>

// Type 22, object id 9501: eight 8-byte values (80 bytes).
class CInjectorCfgT : public VXESIObjectBase {
 public:
  CInjectorCfgT() : VXESIObjectBase(9501) { objType_ = kInjectorCfg; }
  std::array<uint64_t, 8> values{};
  int GetObjSize() override { return static_cast<int>(objSize_ = 80); }
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r, int depth = 0) override;

 protected:
  bool failsInPlace() const override { return true; }
};

// Type 23, object id 9502: nine 4-byte values (52 bytes).
class CSyrPumpCfgT : public VXESIObjectBase {
 public:
  CSyrPumpCfgT() : VXESIObjectBase(9502) { objType_ = kSyrPumpCfg; }
  std::array<uint32_t, 9> values{};
  int GetObjSize() override { return static_cast<int>(objSize_ = 52); }
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r, int depth = 0) override;

 protected:
  bool failsInPlace() const override { return true; }
};

// Type 24, object id 9503: four 8-byte values and one 4-byte value (52 bytes).
class CWashCfgT : public VXESIObjectBase {
 public:
  CWashCfgT() : VXESIObjectBase(9503) { objType_ = kWashCfg; }
  std::array<uint64_t, 4> values{};
  uint32_t last = 0;
  int GetObjSize() override { return static_cast<int>(objSize_ = 52); }
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r, int depth = 0) override;

 protected:
  bool failsInPlace() const override { return true; }
};
