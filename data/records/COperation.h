// Instrument operations as electrospray control objects: an operation names a parameter and carries zero to
// three typed arguments; a sequencer holds an ordered list of operations and flattens them as one image.
#pragma once

#include "data/records/VXESIObjectBase.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// One typed argument: an 8-byte value field and a type tag (0 bool, 1 int, 2 long, 3 double, 4 text of up to
// 8 characters).
class CTypedData {
 public:
  enum Tag : uint32_t { kBool = 0, kInt = 1, kLong = 2, kDouble = 3, kText = 4 };
  static constexpr uint32_t kSize = 12;

  void SetData(bool v);
  void SetData(int32_t v);  // int
  void SetLong(int32_t v);  // long: 32 bits as well, tagged apart
  void SetData(double v);
  // Keeps the first 8 characters.
  void SetData(const char* text);
  BOOL GetData(bool& v) const;
  BOOL GetData(int32_t& v) const;
  // Takes an int as well.
  BOOL GetLong(int32_t& v) const;
  BOOL GetData(double& v) const;
  // Always a whole text of at most 8 characters, also when all 8 stored bytes are used.
  BOOL GetData(std::string& text) const;
  uint32_t GetTag() const { return tag_; }
  const std::array<uint8_t, 8>& Raw() const { return value_; }

  int GetObjSize() const { return kSize; }
  BYTE* Flatten(BYTE* p, size_t size) const;
  const BYTE* UnFlatten(const BYTE* p, size_t size);
  bool write(serial::ByteWriter& w) const;
  bool read(serial::ByteReader& r);

 private:
  std::array<uint8_t, 8> value_{};
  uint32_t tag_ = kBool;
};

class COperation : public VXESIObjectBase {
 public:
  static constexpr uint32_t kFixedSize = 18;

  COperation(uint32_t id, bool flag, uint32_t kind, int arguments);
  uint8_t IsSetOp() const { return setOp_; }
  uint8_t& QryStatus() { return status_; }
  int ArgumentCount() const { return static_cast<int>(args_.size()); }
  // The argument at index (0-based); the caller keeps within the count.
  CTypedData& QryParam(int index) { return args_.at(static_cast<size_t>(index)); }

  int GetObjSize() override;
  bool write(serial::ByteWriter& w) override;
  bool read(serial::ByteReader& r, int depth = 0) override;

 protected:
  // A step that does not fit answers with the pointer it was given.
  bool failsInPlace() const override { return true; }

 private:
  uint8_t setOp_ = 1;
  uint8_t status_ = 1;
  std::vector<CTypedData> args_;
};

#define VX_PARAM_OP(Name, Kind, Args)                                  \
  class Name : public COperation {                                     \
   public:                                                             \
    static constexpr uint32_t kKind = Kind;                            \
    Name() : COperation(0, true, Kind, Args) {}                        \
    Name(uint32_t id, bool flag) : COperation(id, flag, Kind, Args) {} \
  };
VX_PARAM_OP(C0ParamOp, 17, 0)
VX_PARAM_OP(C1ParamOp, 18, 1)
VX_PARAM_OP(C2ParamOp, 19, 2)
VX_PARAM_OP(C3ParamOp, 20, 3)
#undef VX_PARAM_OP

class CSequencer : public VXESIObjectBase {
 public:
  static constexpr uint32_t kKind = 21;
  static constexpr uint32_t kDefaultId = 9401;
  static constexpr uint32_t kFixedSize = 20;

  CSequencer() : CSequencer(kDefaultId) {}
  explicit CSequencer(uint32_t id) : VXESIObjectBase(id) { objType_ = kKind; }

  void Add(COperation* op) { ops_.emplace_back(op); }
  void Add(std::unique_ptr<COperation> op) { ops_.push_back(std::move(op)); }
  COperation* GetAt(int index) const { return ops_.at(static_cast<size_t>(index)).get(); }
  void DeleteAt(int index) { ops_.erase(ops_.begin() + index); }
  void DeleteAll() { ops_.clear(); }
  int GetSize() const { return static_cast<int>(ops_.size()); }

  int GetObjSize() override;
  bool write(serial::ByteWriter& w) override;
  // Appends the stored operations; kinds 17..20 are read, others skipped by their size word.
  bool read(serial::ByteReader& r, int depth = 0) override;

 private:
  std::vector<std::unique_ptr<COperation>> ops_;
};

// The operation class of a stored kind (17..20), or null.
std::unique_ptr<COperation> CreateOperation(uint32_t kind);
