// An analog control with a range and a unit; always written as type 12, so the physical analog controls come
// back from a collection as this class.
#pragma once

#include "data/records/VXControl.h"

class VXLogicAnalog : public VXControl {
 public:
  VXLogicAnalog() { dataType_ = 17; }
  explicit VXLogicAnalog(uint32_t id) : VXControl(id) {
    objType_ = kLogicAnalog;
    dataType_ = 17;
  }

  double& QryRangeMax() { return rangeMax_; }
  double& QryRangeMin() { return rangeMin_; }
  std::string& QryUnit() { return unit_; }

  int GetObjSize() override {
    return static_cast<int>(objSize_ = static_cast<uint32_t>(controlSize() + 20 + unit_.size()));
  }
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r, int depth = 0) override;

 protected:
  bool failsInPlace() const override { return false; }

 private:
  double rangeMax_ = 0;
  double rangeMin_ = 0;
  std::string unit_;
};
