// An n-state control with its state range; always written as type 13, so the physical state controls come
// back from a collection as this class.
#pragma once

#include "data/records/VXControl.h"

class VXLogicState : public VXControl {
 public:
  VXLogicState() { dataType_ = 7; }
  explicit VXLogicState(uint32_t id) : VXControl(id) {
    objType_ = kLogicState;
    dataType_ = 7;
  }

  int32_t& QryRangeMax() { return rangeMax_; }
  int32_t& QryRangeMin() { return rangeMin_; }

  int GetObjSize() override { return static_cast<int>(objSize_ = controlSize() + 8); }
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r, int depth = 0) override;

 protected:
  bool failsInPlace() const override { return false; }

 private:
  int32_t rangeMax_ = 0;
  int32_t rangeMin_ = 0;
};
