/*
 * Hands back saved X ranges, the newest by Pop or a chosen one by GetLevel, leaving the outputs
 * untouched on failure.
 */
#include "graph/ZoomStack.h"

int ZoomStack::Pop(double& xmin, double& xmax) {
  if (m_Ranges.empty()) return 0;
  xmin = m_Ranges.back().xmin;
  xmax = m_Ranges.back().xmax;
  m_Ranges.pop_back();
  return 1;
}

int ZoomStack::GetLevel(int level, double& xmin, double& xmax) const {
  if (level < 0 || size_t(level) >= m_Ranges.size()) return 0;
  xmin = m_Ranges[size_t(level)].xmin;
  xmax = m_Ranges[size_t(level)].xmax;
  return 1;
}
