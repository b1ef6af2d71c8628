// Owner of a pair of parallel double arrays with a capacity and a size in use.
#pragma once

#include <cstdint>

class VXXYData {
 public:
  VXXYData() = default;
  VXXYData(const VXXYData&) = delete;
  VXXYData& operator=(const VXXYData&) = delete;
  virtual ~VXXYData() { Empty(); }

  bool AllocateData(int32_t n);
  bool SetDataSize(int32_t n);
  int32_t GetDataSize() const { return m_size; }
  int32_t GetCapacity() const { return m_capacity; }
  bool IsEmpty() const { return m_capacity == 0; }
  void GetXYRefs(double*& x, double*& y) {
    x = m_x;
    y = m_y;
  }
  void ClearData();
  void Empty();

 private:
  int32_t m_capacity = 0;
  int32_t m_size = 0;
  double* m_x = nullptr;
  double* m_y = nullptr;
};
