// Default and fitted values of two calibration constants with their changes (object type 8, 64 bytes).
#pragma once

#include "data/records/COxelFileBaseObj.h"

class COxelCalibrationError : public COxelFileBaseObj {
 public:
  static constexpr uint16_t kType = 8;
  static constexpr uint32_t kSize = 64;

  COxelCalibrationError() : COxelFileBaseObj(kType) {}

  double& qryA1Default() { return v_[0]; }
  double& qryA2Default() { return v_[1]; }
  double& qryA1Fit() { return v_[2]; }
  double& qryA2Fit() { return v_[3]; }
  double& qryA1FractionalChange() { return v_[4]; }
  double& qryA2Change() { return v_[5]; }

  uint32_t getSize() const override { return kSize; }
  bool write(serial::ByteWriter& w) override {
    writeHeader(w);
    for (double v : v_) w.f64(v);
    return w.ok();
  }
  // An image of another type is stepped over after its header, leaving the values as they were.
  bool read(serial::ByteReader& r) override {
    Header h;
    if (!peekHeader(r, h) || !r.check(r.has(kSize - kHeaderSize) || h.type != kType)) return false;
    takeHeader(h);
    if (h.type != kType) return true;
    for (double& v : v_) v = r.f64();
    return r.ok();
  }

 private:
  double v_[6] = {};
};
