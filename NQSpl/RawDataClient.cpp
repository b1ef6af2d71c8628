/*
 * Wraps the calls into the COM raw-data service so that each successful lock or creation is paired
 * with one release of the samples. RawDataService::Open has to succeed first, since the other
 * calls fail without its pointer. RawDataAccess borrows that service by reference, so the service
 * must outlive it, and goes through Lock or Create, CheckAnswer and Unlock, with open_ deciding
 * whether an UnlockData is still owed.
 */
#include "NQSpl/RawDataClient.h"

#include "platform/com/ComApi.h"

namespace nqspl {

HRESULT IsRawDataReadOnly(INQRawData* data, bool* readOnly) {
  if (!data || !readOnly) return E_POINTER;
  // Preset to 0, so an answer that fills only the low 16 bits with 0xFFFF still passes the mask
  // test below.
  BOOL answer = 0;
  const HRESULT hr = data->IsReadOnly(&answer);
  if (FAILED(hr)) return hr;
  *readOnly = (static_cast<unsigned>(answer) & 0xFFFFu) == 0xFFFFu;
  return S_OK;
}

HRESULT RawDataService::Open() {
  tools_.Reset();
  HRESULT hr = CoCreateInstance(CLSID_NQRawDataTools, nullptr, CLSCTX_ALL, IID_INQRawDataTools,
                                reinterpret_cast<void**>(tools_.GetAddressOf()));
  if (FAILED(hr)) {
    tools_.Reset();
    return hr;
  }
  if (!tools_) return E_FAIL;
  hr = tools_->Init(0);
  // A service that failed Init is dropped, so a non-null tools_ means an initialised one.
  if (FAILED(hr)) tools_.Reset();
  return hr;
}

HRESULT RawDataService::CopyAsType(INQRawData* source, LONG type, INQRawData** copy) {
  if (!tools_) return E_FAIL;
  if (!source || !copy) return E_POINTER;
  *copy = nullptr;
  return tools_->CopyAsType(source, type, copy);
}

HRESULT RawDataService::CreateSpectrum(INQParameterSet* info, INQRawData* y, INQCalibration* cal,
                                       INQSpectrum** spectrum) {
  if (!tools_) return E_FAIL;
  if (!spectrum) return E_POINTER;
  *spectrum = nullptr;
  return tools_->CreateSpectrum(info, y, cal, spectrum);
}

RawDataAccess::~RawDataAccess() {
  if (open_) Unlock();
}

HRESULT RawDataAccess::CheckAnswer() {
  if (count_ >= 0 && RawSampleSize(type_) != 0 && (count_ == 0 || samples_)) return S_OK;
  Unlock();  // the access was opened all the same
  return E_FAIL;
}

HRESULT RawDataAccess::Lock(INQRawData* data) {
  if (open_ || !service_.Get()) return E_FAIL;
  if (!data) return E_POINTER;
  LONG extra = 0;
  samples_ = nullptr;
  const HRESULT hr = service_.Get()->LockData(data, &type_, &count_, &start_, &increment_, &extra, &samples_);
  if (FAILED(hr)) return hr;
  data_ = data;
  open_ = true;
  return CheckAnswer();
}

HRESULT RawDataAccess::Create(LONG type, LONG count, double start, double increment, INQRawData** created) {
  if (open_ || !service_.Get()) return E_FAIL;
  if (!created) return E_POINTER;
  *created = nullptr;
  LONG extra = 0;
  samples_ = nullptr;
  INQRawData* data = nullptr;
  const HRESULT hr = service_.Get()->CreateRawData(type, count, start, increment, &data, &extra, &samples_);
  if (FAILED(hr)) {
    if (data) data->Release();
    return hr;
  }
  if (!data) return E_FAIL;
  // Attach takes over the reference the service returned; the AddRef further down makes a separate
  // one for the caller, and a failed check leaves *created null.
  data_.Attach(data);
  open_ = true;
  type_ = type;
  count_ = count;
  start_ = start;
  increment_ = increment;
  const HRESULT checked = CheckAnswer();
  if (FAILED(checked)) return checked;
  data->AddRef();
  *created = data;
  return S_OK;
}

HRESULT RawDataAccess::Unlock() {
  if (!open_) return E_FAIL;
  // Cleared before the call, so a failing UnlockData is not repeated by the destructor.
  open_ = false;
  const HRESULT hr = service_.Get()->UnlockData(data_.Get(), samples_);
  samples_ = nullptr;
  data_.Reset();
  return hr;
}

}  // namespace nqspl
