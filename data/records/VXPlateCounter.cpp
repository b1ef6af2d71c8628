#include "data/records/VXPlateCounter.h"

#include "platform/core/Crt.h"

namespace {

struct Layout {
  int32_t positions, rows, columns;
};
constexpr Layout kLayouts[8] = {{96, 12, 8},   {100, 10, 10}, {48, 6, 8},    {48, 6, 4},
                                {384, 24, 16}, {96, 8, 12},   {384, 16, 24}, {400, 20, 20}};

// Reads an unsigned decimal number of at most 9 digits; false when there is none.
bool ReadNumber(const char*& p, int32_t& n) {
  if (*p < '0' || *p > '9') return false;
  n = 0;
  for (int digits = 0; *p >= '0' && *p <= '9'; ++p, ++digits) {
    if (digits == 9) return false;
    n = n * 10 + (*p - '0');
  }
  return true;
}

}  // namespace

int VXPlateCounter::SetPlateType(int32_t type) {
  if (type < 0 || type > 7) return FALSE;
  type_ = type;
  position_ = 0;
  return TRUE;
}

int VXPlateCounter::Reset() {
  if (!IsValidPlateType()) return FALSE;
  position_ = 0;
  return TRUE;
}

int VXPlateCounter::Increment() {
  if (!IsValidPlateType() || position_ + 1 >= kLayouts[type_].positions) return FALSE;
  ++position_;
  return TRUE;
}

int VXPlateCounter::GetCurrentPosition(int32_t& pos) const {
  if (!IsValidPlateType()) return FALSE;
  pos = position_;
  return TRUE;
}

int VXPlateCounter::SetCurrentPosition(const int32_t& pos) {
  if (!IsValidPlateType() || pos < 0 || pos >= kLayouts[type_].positions) return FALSE;
  position_ = pos;
  return TRUE;
}

int VXPlateCounter::GetNumberOfPositions(int32_t& n) const {
  if (!IsValidPlateType()) return FALSE;
  n = kLayouts[type_].positions;
  return TRUE;
}

int32_t VXPlateCounter::GetNumberOfPositions() const { return IsValidPlateType() ? kLayouts[type_].positions : -1; }
int32_t VXPlateCounter::GetNumberOfRows() const { return IsValidPlateType() ? kLayouts[type_].rows : -1; }
int32_t VXPlateCounter::GetNumberOfColumns() const { return IsValidPlateType() ? kLayouts[type_].columns : -1; }

std::string VXPlateCounter::LabelOf(int32_t p) const {
  if (!IsValidPlateType() || p < 0 || p >= kLayouts[type_].positions) return {};
  const int32_t c = kLayouts[type_].columns;
  if (type_ == 1) return p + 1 < 100 ? StringPrintf("%02d", p + 1) : "00";
  if (type_ >= 5) return StringPrintf("%d%c", p % c + 1, 'A' + p / c);
  return StringPrintf("%c%d", 'A' + p % c, p / c + 1);
}

int VXPlateCounter::GetCurrentPositionLabel(std::string& label) const {
  if (!IsValidPlateType()) return FALSE;
  label = LabelOf(position_);
  return TRUE;
}

int32_t VXPlateCounter::ConvertLabelToIndex(const char* label) const {
  if (!label || !*label || !IsValidPlateType()) return -1;
  const Layout& l = kLayouts[type_];
  const char* p = label;
  int32_t index = -1;
  if (type_ == 1) {
    int32_t n;
    if (!ReadNumber(p, n) || *p || p - label != 2) return -1;  // labels are two digits
    index = n == 0 ? 99 : n - 1;                               // "00" labels the last position
  } else if (type_ >= 5) {
    int32_t n;
    if (!ReadNumber(p, n) || *p < 'A' || *p > 'Z' || p[1]) return -1;
    index = l.columns * (*p - 'A') + (n - 1);
    if (n < 1 || n > l.columns) return -1;
  } else {
    if (*p < 'A' || *p > 'Z') return -1;
    const int32_t letter = *p++ - 'A';
    int32_t n;
    if (!ReadNumber(p, n) || *p || letter >= l.columns || n < 1) return -1;
    index = l.columns * (n - 1) + letter;
  }
  return index >= 0 && index < l.positions ? index : -1;
}
