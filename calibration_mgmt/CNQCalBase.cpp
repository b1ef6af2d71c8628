#include "calibration_mgmt/CNQCalBase.h"

#include "platform/com/HResult.h"

#include <algorithm>

CNQCalBase::CNQCalBase() { ResetValues(); }

void CNQCalBase::ResetValues() {
  generalValues.fill(0.0);
  listValues1.fill(-1.0);
  listValues2.fill(-1.0);
  listValues3.fill(0.0);
  extraValues.fill(0.0);
  m_coefficients.fill(0.0);
}

HRESULT CNQCalBase::AddModelData(uint32_t index, double first, double second, double third, double fourth) {
  // The table has room for 24 regions; anything beyond would write past it.
  if (index >= kModelDataSize || m_modelDataCount >= kModelDataSize) return E_INVALIDARG;
  ++m_modelDataCount;
  m_modelData[index].Set(first, second, third, fourth);
  if (m_modelDataCount > 1)
    for (uint32_t i = 0; i < m_modelDataCount; ++i) m_modelData[i].number = static_cast<int32_t>(i + 1);
  return S_OK;
}

void CNQCalBase::NoteMissing(const std::string& name) {
  auto& missing = m_nameLists[kMissingList];
  if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
}
