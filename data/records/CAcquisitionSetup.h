// The setup of a MALDI time-of-flight acquisition (object type 14): mass range, digitizer, laser, gating,
// automatic options and the calibration in force. Its texts are stored behind a directory of offsets and
// lengths.
#pragma once

#include "data/records/CCalibrationInfo.h"
#include "data/records/COxelFileBaseObj.h"

#include <string>

// Holds the fixed fields in one array per stored type, so that write and read can loop over them.
// An array index is therefore a position in the file, while the order of the accessors below has
// no effect on the image.
class CAcquisitionSetup : public COxelFileBaseObj {
 public:
  // read rejects an image whose header carries another type.
  static constexpr uint16_t kType = 14;
  // Header and fixed fields before the calibration image; the directory follows it.
  static constexpr uint32_t kFixedSize = 259;
  // Six texts, each with a 4-byte offset and a 4-byte length: 6 * 8 = 48.
  static constexpr uint32_t kDirectorySize = 48;

  CAcquisitionSetup() : COxelFileBaseObj(kType) { clearData(); }
  void clearData();

  uint16_t& qrySetupVersion() { return setupVersion_; }
// Each accessor returns a reference into the storage, so callers read and assign through the same
// call, with no range check.
#define VX_FIELD(Type, Name, Storage) \
  Type& qry##Name() { return Storage; }
  // Renumbering an index moves that field in the file. Enlarging an array also changes the image,
  // so kFixedSize must grow by the same number of bytes.
  VX_FIELD(uint8_t, MassRangeMode, u8_[0])
  VX_FIELD(uint8_t, AMacro, u8_[1])
  VX_FIELD(uint8_t, MatrixType, u8_[2])
  VX_FIELD(uint8_t, DigitizerType, u8_[3])
  VX_FIELD(uint8_t, LowMassGate, u8_[4])
  VX_FIELD(uint8_t, DeflectorGateEnable, u8_[5])
  VX_FIELD(uint8_t, NegativeIons, u8_[6])
  VX_FIELD(uint8_t, AutoHardCopy, u8_[7])
  VX_FIELD(uint8_t, LaserOption, u8_[8])
  VX_FIELD(uint8_t, AutoPeakDetect, u8_[9])
  VX_FIELD(uint8_t, PulseSourceEnable, u8_[10])
  VX_FIELD(int16_t, AutoPreScan, i16_[0])
  VX_FIELD(int16_t, AutoSaveMode, i16_[1])
  VX_FIELD(int16_t, AutoUseSNRatio, i16_[2])
  VX_FIELD(int32_t, InstrumentType, i32a_[0])
  VX_FIELD(int32_t, InstrumentMode, i32a_[1])
  VX_FIELD(int32_t, OldTimeWindow, i32a_[2])
  VX_FIELD(int32_t, LaserStepSize, i32a_[3])
  VX_FIELD(int32_t, DigiAutoYOffset, i32a_[4])
  VX_FIELD(int32_t, MinPeakHeight, i32a_[5])
  VX_FIELD(uint32_t, ScansToAverage, scansToAverage_)
  VX_FIELD(uint32_t, PulseDelay, pulseDelay_)
  VX_FIELD(std::string, SetupName, texts_[0])
  VX_FIELD(std::string, Descriptor, texts_[1])
  VX_FIELD(std::string, CalFileName, texts_[2])
  VX_FIELD(std::string, LaserType, texts_[3])
  VX_FIELD(std::string, GramsMacro, texts_[4])
  VX_FIELD(std::string, SearchPattern, texts_[5])
  VX_FIELD(uint32_t, Channels, channels_)
  VX_FIELD(int32_t, MinIntensity, i32b_[0])
  VX_FIELD(int32_t, MaxIntensity, i32b_[1])
  VX_FIELD(int32_t, MinLaserPosition, i32b_[2])
  VX_FIELD(int32_t, MaxLaserPosition, i32b_[3])
  VX_FIELD(float, DigiVerScale, f32_[0])
  VX_FIELD(float, DigiVerOffset, f32_[1])
  VX_FIELD(float, DigiInputBandwidth, f32_[2])
  VX_FIELD(double, StartMass, f64_[0])
  VX_FIELD(double, EndMass, f64_[1])
  VX_FIELD(double, StartCtrlMass, f64_[2])
  VX_FIELD(double, EndCtrlMass, f64_[3])
  VX_FIELD(double, LowMassStart, f64_[4])
  VX_FIELD(double, DeflectorGateMass, f64_[5])
  VX_FIELD(double, AcceleratingVoltage, f64_[6])
  VX_FIELD(double, GridRatio, f64_[7])
  VX_FIELD(double, GuideWireRatio, f64_[8])
  VX_FIELD(double, MSMSMirrorRatio, f64_[9])
  VX_FIELD(double, DigiDelayMass, f64_[10])
  VX_FIELD(double, MSMS_C1, f64_[11])
  VX_FIELD(double, MSMS_C2, f64_[12])
  VX_FIELD(double, MSMS_C3, f64_[13])
  VX_FIELD(double, MSMS_C4, f64_[14])
  VX_FIELD(double, Grid2Ratio, f64_[15])
  VX_FIELD(double, DigiDelayTime, f64_[16])
  VX_FIELD(double, TimeWindow, f64_[17])
  VX_FIELD(double, AutoSNRatio, f64_[18])
  VX_FIELD(double, MatrixVelocity, f64_[19])
#undef VX_FIELD

  uint32_t getSize() const override;
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r) override;

 private:
  // With the 16-byte header, the stored fields add up to kFixedSize: 16 + 2 + 11 + 6 + 24 + 12 +
  // 16 + 12 + 160 = 259, where the second 12 is the floats and the first the three unsigned
  // values.
  uint16_t setupVersion_ = 0;
  uint8_t u8_[11] = {};
  int16_t i16_[3] = {};
  // Kept apart from i32b_ because three unsigned values lie between the two groups in the image.
  int32_t i32a_[6] = {};
  uint32_t scansToAverage_ = 0, pulseDelay_ = 0;
  std::string texts_[6];
  // Stored directly after pulseDelay_, although the texts are declared in between.
  uint32_t channels_ = 0;
  int32_t i32b_[4] = {};
  float f32_[3] = {};
  double f64_[20] = {};
  // Its image grows with its comment, which shifts the directory and every text offset behind it.
  CCalibrationInfo calibration_;
};
