// One opened data file as the facade and the file tree see it: its path, who acquired it, the sample, the date,
// the channel count and the file's data items. A plain value with a deep copy; never stored.
#pragma once

#include "data/analysis/CDataInfo.h"
#include "platform/core/CObject.h"

#include <cstdint>
#include <list>
#include <string>

class CFileInfo : public fw::CObject {
 public:
  CFileInfo() = default;
  CFileInfo(const CFileInfo& other);
  CFileInfo& operator=(const CFileInfo& other);
  ~CFileInfo() override = default;

  static const char* GetRuntimeClass() { return "CFileInfo"; }

  std::string m_path;
  std::string m_userName;
  std::string m_sampleId;
  std::string m_dateTime;
  int m_channels = 0;
  std::list<CDataInfo> m_items;
  int m_open = 1;  // the file tree's mark: 1 while open, 0 once closed
  uint32_t m_treeItem = 0;
};
