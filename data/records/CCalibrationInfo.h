// The calibration in force during an acquisition (object type 16): equation type, parameter count, centroid,
// ten parameters and a comment.
#pragma once

#include "data/records/COxelFileBaseObj.h"

#include <string>

class CCalibrationInfo : public COxelFileBaseObj {
 public:
  static constexpr uint16_t kType = 16;
  static constexpr uint32_t kFixedSize = 120;

  CCalibrationInfo() : COxelFileBaseObj(kType) {}
  void clearData();

  uint32_t& qryCalEqType() { return eqType_; }
  uint32_t& qryNumParams() { return numParams_; }
  double& qryCentroid() { return centroid_; }
  std::string& qryCalComment() { return comment_; }
  BOOL qryCalParm(double& value, unsigned index) const;
  // Writable access to a parameter (index below 10).
  double& calParm(unsigned index) { return params_[index % 10]; }

  uint32_t getSize() const override { return static_cast<uint32_t>(kFixedSize + comment_.size()); }
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r) override;

 private:
  uint32_t eqType_ = 0;
  uint32_t numParams_ = 0;
  double centroid_ = 0;
  double params_[10] = {};
  std::string comment_;
};
