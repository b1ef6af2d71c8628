// The per-step report of an automatic recalibration: one record per fit step, in the order of the steps.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

// One fit step.
struct CalibReportStr {
  enum Column : size_t { kReferenceMass = 0, kNewMass, kError, kPpmError };
  using Row = std::array<double, 4>;

  std::vector<double> constantsBefore;  // the given engine's constants
  std::vector<double> constantsAfter;   // the fitted engine's constants, as many
  std::vector<Row> rows;                // one per matched peak
};

// Owns its records.
class VXCalibReport {
 public:
  VXCalibReport() = default;
  VXCalibReport(const VXCalibReport& other);
  VXCalibReport& operator=(const VXCalibReport& other);
  VXCalibReport(VXCalibReport&&) noexcept = default;
  VXCalibReport& operator=(VXCalibReport&&) noexcept = default;
  ~VXCalibReport() = default;

  // Appends a new empty record and returns it (the report keeps it).
  CalibReportStr* AddRecord();
  size_t GetSize() const { return m_records.size(); }
  bool IsEmpty() const { return m_records.empty(); }
  const CalibReportStr* GetAt(size_t i) const { return i < m_records.size() ? m_records[i].get() : nullptr; }
  CalibReportStr* GetAt(size_t i) { return i < m_records.size() ? m_records[i].get() : nullptr; }
  void RemoveAll() { m_records.clear(); }

 private:
  std::vector<std::unique_ptr<CalibReportStr>> m_records;
};
