#include "data/analysis/VXCalibReport.h"

VXCalibReport::VXCalibReport(const VXCalibReport& other) { *this = other; }

VXCalibReport& VXCalibReport::operator=(const VXCalibReport& other) {
  if (this == &other) return *this;
  std::vector<std::unique_ptr<CalibReportStr>> copy;
  copy.reserve(other.m_records.size());
  for (const auto& record : other.m_records) copy.push_back(std::make_unique<CalibReportStr>(*record));
  m_records = std::move(copy);
  return *this;
}

CalibReportStr* VXCalibReport::AddRecord() {
  m_records.push_back(std::make_unique<CalibReportStr>());
  return m_records.back().get();
}
