// The server's side of the outside raw-data service: one service instance per method call, created by class id
// and initialised once, and sample accesses that are each ended by exactly one UnlockData on every path.
#pragma once

#include "NQSpl/INQRawData.h"
#include "platform/com/ComPtr.h"

#include <cstddef>

namespace nqspl {

// Asks the object; read-only only when the low 16 bits of its answer are 0xFFFF (VARIANT_TRUE), so an answer of
// 1 counts as writable. A failed question is returned.
HRESULT IsRawDataReadOnly(INQRawData* data, bool* readOnly);

class RawDataService {
 public:
  // Creates the service and calls Init(0); the failure of either is returned.
  HRESULT Open();
  INQRawDataTools* Get() const { return tools_.Get(); }
  // CopyAsType through the service.
  HRESULT CopyAsType(INQRawData* source, LONG type, INQRawData** copy);
  HRESULT CreateSpectrum(INQParameterSet* info, INQRawData* y, INQCalibration* cal, INQSpectrum** spectrum);

 private:
  korvane::com::ComPtr<INQRawDataTools> tools_;
};

// One open access to a raw-data object's samples. The destructor ends an access still open; Unlock ends it
// earlier and returns UnlockData's result, which a method passes on as its own.
class RawDataAccess {
 public:
  explicit RawDataAccess(RawDataService& service) : service_(service) {}
  ~RawDataAccess();
  RawDataAccess(const RawDataAccess&) = delete;
  RawDataAccess& operator=(const RawDataAccess&) = delete;

  // LockData. The service's answer is checked: a known type, a count of 0 or more, a buffer when there are
  // samples; a bad answer ends the access again and gives E_FAIL.
  HRESULT Lock(INQRawData* data);
  // CreateRawData: a new writable object of count zero samples, open for access; *created gets a reference.
  HRESULT Create(LONG type, LONG count, double start, double increment, INQRawData** created);
  HRESULT Unlock();

  bool IsOpen() const { return open_; }
  LONG Type() const { return type_; }
  LONG Count() const { return count_; }
  double Start() const { return start_; }
  double Increment() const { return increment_; }
  void* Samples() const { return samples_; }
  template <class T>
  T* SamplesAs() const {
    return static_cast<T*>(samples_);
  }

 private:
  HRESULT CheckAnswer();

  RawDataService& service_;
  korvane::com::ComPtr<INQRawData> data_;
  bool open_ = false;
  LONG type_ = NQRawDataInvalid;
  LONG count_ = 0;
  double start_ = 0.0;
  double increment_ = 0.0;
  void* samples_ = nullptr;
};

}  // namespace nqspl
