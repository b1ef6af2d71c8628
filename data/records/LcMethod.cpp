#include "data/records/LcMethod.h"

#include <cstring>

LcMethod::LcMethod(const BYTE* image, size_t length) {
  if (!image || length < kEndSize || std::memcmp(image, kEndOfObject, kEndSize) != 0) throw 1;
}

namespace {
template <class T>
std::unique_ptr<T> Copy(const std::unique_ptr<T>& p) {
  return p ? std::make_unique<T>(*p) : nullptr;
}
}  // namespace

LcMethod& LcMethod::operator=(const LcMethod& other) {
  if (this == &other) return *this;
  pump_ = Copy(other.pump_);
  autosampler_ = Copy(other.autosampler_);
  vwd_ = Copy(other.vwd_);
  dad_ = Copy(other.dad_);
  colComp_ = Copy(other.colComp_);
  xfer_.clear();  // the transfer buffer is rebuilt on demand, never shared
  return *this;
}

void LcMethod::GetXferBuffer(const BYTE*& data, unsigned& length) {
  xfer_.assign(kEndOfObject, kEndOfObject + kEndSize);
  data = xfer_.data();
  length = static_cast<unsigned>(xfer_.size());
}
