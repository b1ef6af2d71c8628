// One value carried to or from the instrument (type 15): 8 value bytes and a request word.
#pragma once

#include "data/records/VXESIObjectBase.h"

class VXTransaction : public VXESIObjectBase {
 public:
  static constexpr uint32_t kSize = 28;

  VXTransaction() : value_(1) { objType_ = kTransaction; }
  VXTransaction(uint32_t id, uint32_t dataType);

  // The value, first word in the low half.
  uint64_t& QryValue() { return value_; }
  uint32_t& QryRequest() { return request_; }

  int GetObjSize() override { return static_cast<int>(objSize_ = kSize); }
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r, int depth = 0) override;

 private:
  // Only 64-bit values use the second word.
  bool wide() const { return dataType_ == 11 || dataType_ == 17; }

  uint64_t value_ = 0;
  uint32_t request_ = 0;
};
