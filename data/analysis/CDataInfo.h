// One data item of an opened file as the file tree lists it: a spectrum or chromatogram set with its point
// count, value range, sample period and axis labels. A plain value; never stored.
#pragma once

#include "platform/core/CObject.h"

#include <cstdint>
#include <string>

class CDataInfo : public fw::CObject {
 public:
  CDataInfo() = default;
  CDataInfo(const CDataInfo&) = default;
  CDataInfo& operator=(const CDataInfo&) = default;
  ~CDataInfo() override = default;

  std::string m_name;
  int m_kind = 1;  // picks one of the tree's two item pictures
  int m_word = 0;
  int m_points = 0;
  double m_max = 0.0;
  double m_min = 0.0;
  float m_samplePeriod = 0.0f;
  std::string m_xLabel;
  std::string m_yLabel;
  uint32_t m_treeItem = 0;
};
