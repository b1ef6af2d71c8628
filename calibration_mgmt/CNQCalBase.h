// The common part of the instrument calibration models: their value arrays, the names of the parameters those
// values come from, the table of flight-path regions and the identity the model reports.
#pragma once

#include "calibration_mgmt/CNQModelData.h"
#include "platform/com/OleAuto.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CNQCalBase {
 public:
  static constexpr int kModelDataSize = 24;
  static constexpr int kMissingList = 6;  // name list that collects missing parameter names

  virtual ~CNQCalBase() = default;

  void SetTOFHardwareConfigurationId(int32_t id) { m_tofHardwareConfigurationId = id; }
  void SetCalibrationModelId(int32_t id) { m_calibrationModelId = id; }
  void SetIonAnalysisMode(int32_t mode) { m_ionAnalysisMode = mode; }
  void SetModelValue(int32_t value) { m_modelValue = value; }
  void SetInstrumentSerialNumber(const std::u16string& serial) { m_serialNumber = serial; }
  int32_t GetTOFHardwareConfigurationId() const { return m_tofHardwareConfigurationId; }
  int32_t GetCalibrationModelId() const { return m_calibrationModelId; }
  int32_t GetCalibrationEquationId() const { return m_equationId; }
  int32_t GetIonAnalysisMode() const { return m_ionAnalysisMode; }
  int32_t GetCoefficientCount() const { return m_coefficientCount; }
  const std::u16string& GetInstrumentSerialNumber() const { return m_serialNumber; }

  void ResetValues();
  // Stores region `index` (numbered 1..n once more than one region exists). An index outside the table is
  // refused with E_INVALIDARG and changes nothing.
  HRESULT AddModelData(uint32_t index, double first, double second, double third, double fourth);

  const CNQModelData& ModelData(int index) const { return m_modelData[index]; }
  uint32_t ModelDataCount() const { return m_modelDataCount; }
  const std::vector<std::string>& NameList(int list) const { return m_nameLists[list]; }
  // Adds a parameter name to the list of missing ones (once).
  void NoteMissing(const std::string& name);
  const double* Coefficients() const { return m_coefficients.data(); }

  std::array<double, 48> generalValues{};
  std::array<double, 48> listValues1{};
  std::array<double, 48> listValues2{};
  std::array<double, 24> listValues3{};
  std::array<double, 24> extraValues{};

 protected:
  CNQCalBase();

  std::u16string m_serialNumber;
  int32_t m_tofHardwareConfigurationId = 1;
  int32_t m_calibrationModelId = 1;
  int32_t m_equationId = 0;
  int32_t m_coefficientCount = 0;
  int32_t m_modelValue = 0;
  int32_t m_ionAnalysisMode = 1;
  uint32_t m_modelDataCount = 0;
  std::array<double, 24> m_coefficients{};
  std::array<CNQModelData, kModelDataSize> m_modelData{};
  std::array<std::vector<std::string>, 8> m_nameLists;
};
