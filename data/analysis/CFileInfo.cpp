#include "data/analysis/CFileInfo.h"

CFileInfo::CFileInfo(const CFileInfo& other) { *this = other; }

CFileInfo& CFileInfo::operator=(const CFileInfo& other) {
  if (this == &other) return *this;
  m_path = other.m_path;
  m_userName = other.m_userName;
  m_sampleId = other.m_sampleId;
  m_dateTime = other.m_dateTime;
  m_channels = other.m_channels;
  m_items = other.m_items;
  m_open = other.m_open;
  m_treeItem = other.m_treeItem;
  return *this;
}
