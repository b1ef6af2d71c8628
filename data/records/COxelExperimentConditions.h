// The physical conditions of a time-of-flight experiment (object type 5 of the object-directory file).
#pragma once

#include "data/records/COxelFileBaseObj.h"

#include <string>

// Hands out its fields by reference, so callers change them directly and no value is checked here.
// Only the serial number varies in length.
class COxelExperimentConditions : public COxelFileBaseObj {
 public:
  static constexpr uint16_t kType = 5;
  // 16 header bytes, six 4-byte integers (24), 24 doubles (192) and the serial number's offset and
  // length (8) make 240. A new stored field must raise this number.
  static constexpr uint32_t kFixedSize = 240;

  COxelExperimentConditions() : COxelFileBaseObj(kType) { clearData(); }
  void clearData();

  std::string& qrySerialNumber() { return serial_; }
  int32_t& qryInstrumentType() { return instrumentType_; }
  int32_t& qryInstrumentMode() { return instrumentMode_; }
  BOOL& qryNegativePolarity() { return negativePolarity_; }
  BOOL& qryDEInUse() { return deInUse_; }
  double& qryDigitizerDelayTime() { return digitizerDelayTime_; }
  double& qrySamplingTime() { return samplingTime_; }
  int32_t& qryChannelCount() { return channelCount_; }
  int32_t& qryTimeAtAcquire() { return timeAtAcquire_; }
  // The doubles from the effective length on, in stored order.
  double& qryEffectiveLength() { return d_[0]; }
  double& qrySourceVolts() { return d_[1]; }
  double& qryConstantA2() { return d_[2]; }
  double& qryInitialVelocity() { return d_[3]; }
  double& qryReserved1() { return d_[4]; }
  double& qryExtractDistance() { return d_[5]; }
  double& qryAccelDistance() { return d_[6]; }
  double& qryGridPercent() { return d_[7]; }
  double& qryDEPercent() { return d_[8]; }
  double& qryPulseDelay() { return d_[9]; }
  double& qryPulseSwitchDelay() { return d_[10]; }
  double& qryFieldFreeLength() { return d_[11]; }
  double& qryGuideWirePercent() { return d_[12]; }
  double& qryGuideWireCorrection() { return d_[13]; }
  double& qryMirrorLength() { return d_[14]; }
  double& qryMirrorRatio() { return d_[15]; }
  double& qryMultiplierDistance() { return d_[16]; }
  double& qryMultiplierKVolts() { return d_[17]; }
  double& qryDEDecayConstants() { return d_[18]; }
  double& qrySourceFieldRatio() { return d_[19]; }
  double& qrySourceFieldAbsolute() { return d_[20]; }
  double& qryExtractCorrection() { return d_[21]; }

  // A ten-character serial number gives 250. An enclosing object set reserves exactly this room
  // and fails its write if the image turns out longer.
  uint32_t getSize() const override { return static_cast<uint32_t>(kFixedSize + serial_.size()); }
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r) override;

 private:
  std::string serial_;
  int32_t instrumentType_ = 0, instrumentMode_ = 0;
  BOOL negativePolarity_ = 0, deInUse_ = 0;
  double digitizerDelayTime_ = 0, samplingTime_ = 0;
  int32_t channelCount_ = 0, timeAtAcquire_ = 0;
  // One slot for each accessor from qryEffectiveLength (0) to qryExtractCorrection (21). The array
  // is stored in index order, so an index is also a position on disk and must not be reassigned.
  double d_[22] = {};
};
