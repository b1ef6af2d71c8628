// The sample records of one run, in order; positions count from 1.
#pragma once

#include "data/records/AcqSampleInfo.h"

#include <memory>
#include <vector>

class AcqSampleTable {
 public:
  AcqSampleTable() = default;
  AcqSampleTable(const AcqSampleTable& other);
  AcqSampleTable& operator=(const AcqSampleTable&) = delete;
  virtual ~AcqSampleTable() = default;

  int Add(AcqSampleInfo& record);
  AcqSampleInfo* Get(unsigned int index) const;
  unsigned GetCount() const { return static_cast<unsigned>(records_.size()); }
  void Clear() { records_.clear(); }

  uint32_t getSize() const;
  // The end of the image, or null when it does not fit.
  BYTE* flatten(BYTE* p, size_t size);
  // Appends the records read; null (and nothing appended) when any part cannot be read.
  const BYTE* unflatten(const BYTE* p, size_t size);

 private:
  std::vector<std::unique_ptr<AcqSampleInfo>> records_;
};
