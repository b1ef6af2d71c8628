// One parameter of an electrospray instrument: identifier, data type, the instrument's label and units, six
// values (minimum, maximum, set, query, get, read) held in the data type's own width, and the flags that say
// which of them are valid. Reads convert into the caller's type, writes convert from it with range checks.
#pragma once

#include "data/records/COxelFileBaseObj.h"
#include "data/records/OspreyDefs.h"

#include <cstdint>
#include <string>

class CEsiExprParam : public COxelFileBaseObj {
 public:
  // Flag bits.
  static constexpr uint32_t kHasValue = 0x01;
  static constexpr uint32_t kCanBeRead = 0x02;
  static constexpr uint32_t kCanBeSet = 0x04;
  static constexpr uint32_t kHasBeenSet = 0x08;
  static constexpr uint32_t kSetValid = 0x10;
  static constexpr uint32_t kQueryValid = 0x20;
  static constexpr uint32_t kGetValid = 0x40;
  static constexpr uint32_t kReadValid = 0x80;

  static constexpr int32_t kMissing32 = INT32_MIN;  // 0x80000000
  static constexpr int64_t kMissing64 = INT64_MIN;  // 0x8000000000000000
  static constexpr uint32_t kFixedSize = 92;

  CEsiExprParam() = default;
  CEsiExprParam(uint32_t id, uint32_t dataType);
  CEsiExprParam(const CEsiExprParam& other) : COxelFileBaseObj() { *this = other; }
  // Copies everything but the object header.
  CEsiExprParam& operator=(const CEsiExprParam& other);

  uint32_t GetParmID() const { return id_; }
  uint32_t GetInstrumentDataType() const { return dataType_; }
  uint32_t GetLogicalDataType() const { return logicalType_; }
  std::string& GetName() { return name_; }
  std::string& GetUnits() { return units_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetUnits() const { return units_; }
  BOOL HasValue() const { return flag(kHasValue); }
  BOOL CanBeRead() const { return flag(kCanBeRead); }
  BOOL CanBeSet() const { return flag(kCanBeSet); }
  BOOL HasBeenSet() const { return flag(kHasBeenSet); }
  BOOL QueryFromSet() { return TRUE; }

  // What the configuration fills in when it builds or updates a parameter.
  void SetLogicalDataType(uint32_t kind) { logicalType_ = kind; }
  void SetInstrumentDataType(uint32_t type) { dataType_ = type; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  void SetFlag(uint32_t bits, bool on) { flags_ = on ? (flags_ | bits) : (flags_ & ~bits); }
  // All 8 stored bytes of a value, little-endian.
  uint64_t GetRawValue(uint32_t valueClass) const { return values_[clampClass(valueClass)]; }
  void SetRawValue(uint32_t valueClass, uint64_t raw) { values_[clampClass(valueClass)] = raw; }
  // Stores a value into the low bytes of its width (the bytes above keep what they held).
  void StoreInt(uint32_t valueClass, uint64_t bits);
  void StoreFloat(uint32_t valueClass, double value);

  // Reads: TRUE with the converted value, or FALSE with the out-type's missing value.
#define VX_PARAM_ACCESSORS(Name, cls)                                 \
  BOOL Name(std::string* out) const { return AccessValue(out, cls); } \
  BOOL Name(int32_t* out) const { return AccessValue(out, cls); }     \
  BOOL Name(int64_t* out) const { return AccessValue(out, cls); }     \
  BOOL Name(double* out) const { return AccessValue(out, cls); }
  VX_PARAM_ACCESSORS(MinValue, OSPREY_PARAM_CLASS_MIN)
  VX_PARAM_ACCESSORS(MaxValue, OSPREY_PARAM_CLASS_MAX)
  VX_PARAM_ACCESSORS(SetValueRetrieve, OSPREY_PARAM_CLASS_SET)
  VX_PARAM_ACCESSORS(QueryValue, OSPREY_PARAM_CLASS_QUERY)
  VX_PARAM_ACCESSORS(GetValue, OSPREY_PARAM_CLASS_GET)
  VX_PARAM_ACCESSORS(ReadValue, OSPREY_PARAM_CLASS_READ)
#undef VX_PARAM_ACCESSORS

  // Writes into the set value with the data type's and the parameter's own range checks.
  BOOL SetValue(int32_t value);
  BOOL SetValue(int64_t value);
  BOOL SetValue(double value);
  BOOL SetValue(const std::string& text);
  BOOL SetByIncrements(int n);

  BOOL GetParamState(int32_t& state) const;
  BOOL GetParamValue(double& value) const;

  // The display line "label<tabs>value\n" of the settings text; FALSE without a usable label.
  BOOL BuildParamConfigDispString(std::string& line, int32_t precision) const;

  uint32_t getSize() const override;
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r) override;

  BOOL AccessValue(std::string* out, uint32_t valueClass) const;
  BOOL AccessValue(int32_t* out, uint32_t valueClass) const;
  BOOL AccessValue(int64_t* out, uint32_t valueClass) const;
  BOOL AccessValue(double* out, uint32_t valueClass) const;
  BOOL Validity(uint32_t valueClass) const;

 private:
  static uint32_t clampClass(uint32_t c) { return c > 5 ? 5 : c; }
  BOOL flag(uint32_t bit) const { return (flags_ & bit) ? -1 : 0; }
  void beginSet() { flags_ &= ~(kHasBeenSet | kSetValid); }
  BOOL acceptSet() {
    flags_ |= kHasBeenSet | kSetValid;
    return TRUE;
  }
  BOOL setSigned(int64_t v);
  BOOL setUnsigned(uint64_t v);
  BOOL setFloating(double v);

  uint32_t id_ = 0;
  uint32_t dataType_ = 0;
  uint32_t logicalType_ = 0;
  std::string name_;
  std::string units_;
  uint32_t flags_ = 0;
  uint64_t values_[6] = {};
};
