// Steps through the positions of a sample plate and converts between position indexes and printed labels.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>
#include <string>

class VXPlateCounter {
 public:
  VXPlateCounter() = default;
  explicit VXPlateCounter(int32_t type) { SetPlateType(type); }
  virtual ~VXPlateCounter() = default;

  int SetPlateType(int32_t type);
  int IsValidPlateType() const { return type_ >= 0 && type_ <= 7; }
  int Reset();
  int Increment();
  int GetCurrentPosition(int32_t& pos) const;
  int32_t GetCurrentPosition() const { return IsValidPlateType() ? position_ : -1; }
  int SetCurrentPosition(const int32_t& pos);
  int GetNumberOfPositions(int32_t& n) const;
  int32_t GetNumberOfPositions() const;
  int32_t GetNumberOfRows() const;
  int32_t GetNumberOfColumns() const;
  int GetCurrentPositionLabel(std::string& label) const;
  // The index of a label of this plate's form; -1 for a label of another form, outside the plate, or without a
  // plate type.
  int32_t ConvertLabelToIndex(const char* label) const;
  // The label of any position (empty outside the plate).
  std::string LabelOf(int32_t position) const;

 private:
  int32_t position_ = -1;
  int32_t type_ = -1;
};
