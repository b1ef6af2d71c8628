// The LC method as the acquisition records carry it: a transfer image of its sections followed by the 12 bytes
// "ENDOFOBJECT" and a NUL. This is the part the sample records need (the method without sections); the sections
// themselves, their files and texts complete the class elsewhere.
#pragma once

#include "data/records/LcMethodSection.h"
#include "platform/core/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class LcMethod {
 public:
  static constexpr char kEndOfObject[] = "ENDOFOBJECT";  // its NUL belongs to the image
  static constexpr unsigned kEndSize = sizeof kEndOfObject;

  LcMethod() = default;
  // Reads a transfer image; throws the int 1 when the image cannot be read.
  LcMethod(const BYTE* image, size_t length);
  LcMethod(const LcMethod& other) { *this = other; }
  LcMethod& operator=(const LcMethod& other);
  virtual ~LcMethod() = default;

  unsigned GetSize() const { return getSize(); }
  // The five sections; null where the method has none.
  const PumpMethodSection* Pump() const { return pump_.get(); }
  const ASMethodSection* Autosampler() const { return autosampler_.get(); }
  const VWDMethodSection* Vwd() const { return vwd_.get(); }
  const DADMethodSection* Dad() const { return dad_.get(); }
  const ColCompMethodSection* ColComp() const { return colComp_.get(); }
  // The method's image in a buffer the method owns (replaced at the next call); its length equals GetSize().
  void GetXferBuffer(const BYTE*& data, unsigned& length);

 private:
  unsigned getSize() const { return kEndSize; }

  std::unique_ptr<PumpMethodSection> pump_;
  std::unique_ptr<ASMethodSection> autosampler_;
  std::unique_ptr<VWDMethodSection> vwd_;
  std::unique_ptr<DADMethodSection> dad_;
  std::unique_ptr<ColCompMethodSection> colComp_;
  std::vector<uint8_t> xfer_;
};
