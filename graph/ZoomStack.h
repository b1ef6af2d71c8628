#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The X ranges zooming in left behind, oldest first.
class ZoomStack {
 public:
  void Push(double xmin, double xmax) { m_Ranges.push_back({xmin, xmax}); }
  int Pop(double& xmin, double& xmax);
  int32_t GetCount() const { return int32_t(m_Ranges.size()); }
  void RemoveAll() { m_Ranges.clear(); }
  // Level 0 is the first zoom; FALSE outside 0 .. count - 1.
  int GetLevel(int level, double& xmin, double& xmax) const;

 private:
  struct ZoomRange {
    double xmin, xmax;
  };
  std::vector<ZoomRange> m_Ranges;
};
