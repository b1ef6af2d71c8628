// The record of one injected sample (object type 0): identifiers and position, injection and quantitation
// numbers, and the injection's LC method, MS method stream and instrument-configuration stream. 88 bytes when
// empty.
#pragma once

#include "data/records/COxelFileBaseObj.h"
#include "data/records/LcMethod.h"

#include <memory>
#include <string>
#include <vector>

using tagLCMODULEMASK = uint32_t;  // bit 0x10: the diode-array detector

class AcqSampleInfo : public COxelFileBaseObj {
 public:
  static constexpr uint32_t kEmptySize = 88;

  AcqSampleInfo() = default;
  AcqSampleInfo(const AcqSampleInfo& other) : COxelFileBaseObj() { *this = other; }
  AcqSampleInfo& operator=(const AcqSampleInfo& other);
  ~AcqSampleInfo() override = default;

  std::string& qrySpcSegmentID() { return texts_[0]; }
  std::string& qrySampID() { return texts_[1]; }
  std::string& qryExpMethod() { return texts_[2]; }
  std::string& qryProcMethod() { return texts_[3]; }
  std::string& qryVialNumber() { return texts_[4]; }
  std::string& qryRackNumber() { return texts_[5]; }
  uint32_t& qrySampleType() { return sampleType_; }
  float& qryInjectVol() { return injectVol_; }
  int32_t& qryInjectNum() { return injectNum_; }
  int32_t& qryCalibLevel() { return calibLevel_; }
  float& qryDiluteFactor() { return diluteFactor_; }
  float& qrySampleAmount() { return sampleAmount_; }
  float& qryISTDAmount() { return istdAmount_; }
  tagLCMODULEMASK& qryLcModulesInUse() { return lcModules_; }
  // The LC method, created empty when there is none (the flag stays as it was).
  LcMethod& qryLcMethod();
  int HasLcMethod() const { return hasLcMethod_; }
  int HasMsMethod() const { return hasMsMethod_; }

  void SetInstrBICStream(const BYTE* data, DWORD length) { setStream(bic_, data, length); }
  void SetMSMethodStream(const BYTE* data, DWORD length) { setStream(ms_, data, length); }
  // The held buffer (still the record's) and its length; null and 0 when none is held.
  void GetInstrBICStream(BYTE*& data, DWORD& length) { getStream(bic_, data, length); }
  void GetMSMethodStream(BYTE*& data, DWORD& length) { getStream(ms_, data, length); }

  uint32_t getSize() const override;
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r) override;

 private:
  using Stream = std::unique_ptr<std::vector<uint8_t>>;
  static void setStream(Stream& s, const BYTE* data, DWORD length);
  static void getStream(Stream& s, BYTE*& data, DWORD& length);

  std::string texts_[6];
  uint32_t sampleType_ = 0;
  float injectVol_ = 0;
  int32_t injectNum_ = 0, calibLevel_ = 0;
  float diluteFactor_ = 0, sampleAmount_ = 0, istdAmount_ = 0;
  std::unique_ptr<LcMethod> lcMethod_;
  int32_t hasLcMethod_ = 0;
  Stream bic_, ms_;
  int32_t hasMsMethod_ = 0;
  tagLCMODULEMASK lcModules_ = 0;
};
