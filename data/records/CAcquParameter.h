// The parameters of one acquisition job (object type 0, 264 bytes with empty texts): duration and delay,
// acquisition type and count per file, contact lines, target folder and file, the client's clock and time zone
// (carried as their 16 and 172 bytes), plate position and type.
#pragma once

#include "data/records/COxelFileBaseObj.h"

#include <array>
#include <string>

class CAcquParameter : public COxelFileBaseObj {
 public:
  static constexpr uint32_t kDefaultContact = 69;
  static constexpr uint32_t kFixedSize = 16 + 40 + 188;

  CAcquParameter() = default;

  float& qryDuration() { return duration_; }
  float& qryStartDelay() { return startDelay_; }
  uint32_t& qryFlag() { return flag_; }
  uint32_t& qryAcquisitionType() { return acquisitionType_; }
  uint32_t& qryAcquisitionPerFile() { return acquisitionPerFile_; }
  uint32_t& getAcqStartContact() { return acqStartContact_; }
  uint32_t& getEndOfPlateContact() { return endOfPlateContact_; }
  std::string& qryDirectory() { return texts_[0]; }
  std::string& qryFileName() { return texts_[1]; }
  std::string& qryComment() { return texts_[2]; }
  std::string& gryExpDirectoryName() { return texts_[3]; }
  std::string& qryLcCntlSvrName() { return texts_[4]; }
  std::array<uint8_t, 172>& getClientTimezoneInfo() { return timeZone_; }
  std::array<uint8_t, 16>& getClientTime() { return clientTime_; }
  uint32_t& qryPlatePosition() { return platePosition_; }
  uint32_t& gryWellPlateType() { return wellPlateType_; }
  int32_t& qryMsMethodRunForever() { return runForever_; }

  uint32_t getSize() const override;
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r) override;

 private:
  float duration_ = 0, startDelay_ = 0;
  uint32_t flag_ = 0, acquisitionType_ = 0, acquisitionPerFile_ = 0;
  uint32_t acqStartContact_ = kDefaultContact, endOfPlateContact_ = kDefaultContact;
  std::string texts_[5];
  std::array<uint8_t, 172> timeZone_{};
  std::array<uint8_t, 16> clientTime_{};
  uint32_t platePosition_ = 0, wellPlateType_ = 0;
  int32_t runForever_ = 0;
};
