#include "app/automation/CAutoSetups.h"

#include "app/automation/CAutoDoc.h"
#include "app/automation/CAutoSample.h"
#include "app/document/CKorvaneDoc.h"
#include "data/calibration/CRefMassFile.h"

#include <cmath>
#include <limits>

namespace korvane::automation {

namespace {

CKorvaneDoc* DocOf(CAutoDoc* parent) { return parent ? parent->Document() : nullptr; }

}  // namespace

IDualAutoApp* ParentApp(CAutoDoc* parent) { return parent ? parent->AppObject() : nullptr; }

float NarrowToFloat(double value) {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

bool ImportReferenceMasses(CAutoRecalSettings& settings, const std::string& fileName) {
  if (fileName.empty()) {
    settings.refFile.clear();
    settings.refMasses.clear();
    return true;
  }
  CRefMassFile file;
  file.m_fileName = fileName;
  if (!file.Import()) return false;
  if (file.m_entries.size() > static_cast<size_t>(CAutoRecalSettings::kMaxRefMasses))
    file.m_entries.resize(CAutoRecalSettings::kMaxRefMasses);
  settings.refFile = fileName;
  settings.refMasses = std::move(file.m_entries);
  return true;
}

const com::DispatchTable& CAutoChroSetup::Dispatch() {
  using D = com::DispatchBuilder<IDualAutoChroSetup>;
  using I = IDualAutoChroSetup;
  static const com::DispatchTable table{
      D::PropGet("SmoothFilterType", 1, &I::get_SmoothFilterType),
      D::PropPut("SmoothFilterType", 1, &I::put_SmoothFilterType),
      D::PropGet("SmoothFilterWidth", 2, &I::get_SmoothFilterWidth),
      D::PropPut("SmoothFilterWidth", 2, &I::put_SmoothFilterWidth),
      D::PropGet("TraceReplaceMode", 3, &I::get_TraceReplaceMode),
      D::PropPut("TraceReplaceMode", 3, &I::put_TraceReplaceMode),
      D::PropGet("NoiseFilterCoefficient", 4, &I::get_NoiseFilterCoefficient),
      D::PropPut("NoiseFilterCoefficient", 4, &I::put_NoiseFilterCoefficient),
      D::PropGet("NoiseReductionStdev", 5, &I::get_NoiseReductionStdev),
      D::PropPut("NoiseReductionStdev", 5, &I::put_NoiseReductionStdev),
      D::PropGet("Parent", 6, &I::get_Parent),
      D::PropGet("Application", 7, &I::get_Application),
      D::PropGet("Name", 8, &I::get_Name),
      D::PropGet("BaselineFitPeakWidth", 9, &I::get_BaselineFitPeakWidth),
      D::PropPut("BaselineFitPeakWidth", 9, &I::put_BaselineFitPeakWidth),
      D::PropGet("BaselineFitFlexibility", 10, &I::get_BaselineFitFlexibility),
      D::PropPut("BaselineFitFlexibility", 10, &I::put_BaselineFitFlexibility),
      D::PropGet("BaselineFitDegree", 11, &I::get_BaselineFitDegree),
      D::PropPut("BaselineFitDegree", 11, &I::put_BaselineFitDegree),
      D::PropGet("XICIndividualTraces", 12, &I::get_XICIndividualTraces).Returns(VT_BOOL),
      D::PropPut("XICIndividualTraces", 12, &I::put_XICIndividualTraces),
  };
  return table;
}

ChroViewSettings* CAutoChroSetup::SettingsOf(CAutoDoc* parent) {
  CKorvaneDoc* document = DocOf(parent);
  return document ? &document->m_ChroSettings : nullptr;
}

std::span<const char* const> CAutoChroSetup::DualOrder() {
  static constexpr const char* kOrder[] = {"put_SmoothFilterType",
                                           "get_SmoothFilterType",
                                           "put_SmoothFilterWidth",
                                           "get_SmoothFilterWidth",
                                           "put_TraceReplaceMode",
                                           "get_TraceReplaceMode",
                                           "put_NoiseFilterCoefficient",
                                           "get_NoiseFilterCoefficient",
                                           "put_NoiseReductionStdev",
                                           "get_NoiseReductionStdev",
                                           "get_Parent",
                                           "get_Application",
                                           "get_Name",
                                           "put_BaselineFitPeakWidth",
                                           "get_BaselineFitPeakWidth",
                                           "put_BaselineFitFlexibility",
                                           "get_BaselineFitFlexibility",
                                           "put_BaselineFitDegree",
                                           "get_BaselineFitDegree",
                                           "put_XICIndividualTraces",
                                           "get_XICIndividualTraces"};
  return kOrder;
}

HRESULT CAutoChroSetup::put_XICIndividualTraces(LONG value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_ChroSettings;
    s.ExMassIon.extractionType = value ? 1 : 0;
  });
}

HRESULT CAutoChroSetup::get_XICIndividualTraces(LONG* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_ChroSettings;
    *retval = s.ExMassIon.extractionType == 1 ? -1 : 0;
  });
}

const com::DispatchTable& CAutoSpecSetup::Dispatch() {
  using D = com::DispatchBuilder<IDualAutoSpecSetup>;
  using I = IDualAutoSpecSetup;
  static const com::DispatchTable table{
      D::PropGet("DeisotopeBaseFormula", 1, &I::get_DeisotopeBaseFormula),
      D::PropPut("DeisotopeBaseFormula", 1, &I::put_DeisotopeBaseFormula),
      D::PropGet("DeisotopeAdductFormula", 2, &I::get_DeisotopeAdductFormula),
      D::PropPut("DeisotopeAdductFormula", 2, &I::put_DeisotopeAdductFormula),
      D::PropGet("SmoothFilterType", 3, &I::get_SmoothFilterType),
      D::PropPut("SmoothFilterType", 3, &I::put_SmoothFilterType),
      D::PropGet("SmoothFilterWidth", 4, &I::get_SmoothFilterWidth),
      D::PropPut("SmoothFilterWidth", 4, &I::put_SmoothFilterWidth),
      D::PropGet("TraceReplaceMode", 5, &I::get_TraceReplaceMode),
      D::PropPut("TraceReplaceMode", 5, &I::put_TraceReplaceMode),
      D::PropGet("NoiseFilterCoefficient", 6, &I::get_NoiseFilterCoefficient),
      D::PropPut("NoiseFilterCoefficient", 6, &I::put_NoiseFilterCoefficient),
      D::PropGet("ResolutionCalcPercentHeight", 7, &I::get_ResolutionCalcPercentHeight),
      D::PropPut("ResolutionCalcPercentHeight", 7, &I::put_ResolutionCalcPercentHeight),
      D::PropGet("ElementCalcMassType", 8, &I::get_ElementCalcMassType),
      D::PropPut("ElementCalcMassType", 8, &I::put_ElementCalcMassType),
      D::PropGet("ElementCalcElectronState", 9, &I::get_ElementCalcElectronState),
      D::PropPut("ElementCalcElectronState", 9, &I::put_ElementCalcElectronState),
      D::PropGet("ElementCalcResultType", 10, &I::get_ElementCalcResultType),
      D::PropPut("ElementCalcResultType", 10, &I::put_ElementCalcResultType),
      D::PropGet("ElementCalcResType", 11, &I::get_ElementCalcResType),
      D::PropPut("ElementCalcResType", 11, &I::put_ElementCalcResType),
      D::PropGet("ElementCalcMinDBE", 12, &I::get_ElementCalcMinDBE),
      D::PropPut("ElementCalcMinDBE", 12, &I::put_ElementCalcMinDBE),
      D::PropGet("ElementCalcMaxDBE", 13, &I::get_ElementCalcMaxDBE),
      D::PropPut("ElementCalcMaxDBE", 13, &I::put_ElementCalcMaxDBE),
      D::PropGet("ElementCalcResolution", 14, &I::get_ElementCalcResolution),
      D::PropPut("ElementCalcResolution", 14, &I::put_ElementCalcResolution),
      D::PropGet("ElementCalcResultMax", 15, &I::get_ElementCalcResultMax),
      D::PropPut("ElementCalcResultMax", 15, &I::put_ElementCalcResultMax),
      D::PropGet("PeakFilterType", 16, &I::get_PeakFilterType),
      D::PropPut("PeakFilterType", 16, &I::put_PeakFilterType),
      D::PropGet("PeakFilterChargeState", 17, &I::get_PeakFilterChargeState),
      D::PropPut("PeakFilterChargeState", 17, &I::put_PeakFilterChargeState),
      D::PropGet("AutoCalMassTolerance", 18, &I::get_AutoCalMassTolerance),
      D::PropPut("AutoCalMassTolerance", 18, &I::put_AutoCalMassTolerance),
      D::PropGet("AutoCalMassTolType", 19, &I::get_AutoCalMassTolType),
      D::PropPut("AutoCalMassTolType", 19, &I::put_AutoCalMassTolType),
      D::PropGet("AutoCalIntenThreshold", 20, &I::get_AutoCalIntenThreshold),
      D::PropPut("AutoCalIntenThreshold", 20, &I::put_AutoCalIntenThreshold),
      D::PropGet("AutoCalIntenType", 21, &I::get_AutoCalIntenType),
      D::PropPut("AutoCalIntenType", 21, &I::put_AutoCalIntenType),
      D::PropGet("AutoCalMinMacthes", 22, &I::get_AutoCalMinMacthes),
      D::PropPut("AutoCalMinMacthes", 22, &I::put_AutoCalMinMacthes),
      D::PropGet("AutoCalOutlierTolerance", 23, &I::get_AutoCalOutlierTolerance),
      D::PropPut("AutoCalOutlierTolerance", 23, &I::put_AutoCalOutlierTolerance),
      D::PropGet("AutoCalWeightType", 24, &I::get_AutoCalWeightType),
      D::PropPut("AutoCalWeightType", 24, &I::put_AutoCalWeightType),
      D::PropGet("AutoCalRefFilename", 25, &I::get_AutoCalRefFilename),
      D::PropPut("AutoCalRefFilename", 25, &I::put_AutoCalRefFilename),
      D::PropGet("NoiseReductionStdev", 26, &I::get_NoiseReductionStdev),
      D::PropPut("NoiseReductionStdev", 26, &I::put_NoiseReductionStdev),
      D::PropGet("Parent", 27, &I::get_Parent),
      D::PropGet("Application", 28, &I::get_Application),
      D::PropGet("Name", 29, &I::get_Name),
      D::PropGet("BaselineFitPeakWidth", 30, &I::get_BaselineFitPeakWidth),
      D::PropPut("BaselineFitPeakWidth", 30, &I::put_BaselineFitPeakWidth),
      D::PropGet("BaselineFitFlexibility", 31, &I::get_BaselineFitFlexibility),
      D::PropPut("BaselineFitFlexibility", 31, &I::put_BaselineFitFlexibility),
      D::PropGet("BaselineFitDegree", 32, &I::get_BaselineFitDegree),
      D::PropPut("BaselineFitDegree", 32, &I::put_BaselineFitDegree),
      D::PropGet("ElementCalcMassPeakResolution", 33, &I::get_ElementCalcMassPeakResolution),
      D::PropPut("ElementCalcMassPeakResolution", 33, &I::put_ElementCalcMassPeakResolution),
      D::PropGet("PeakDeconvolutionLeftWidth", 34, &I::get_PeakDeconvolutionLeftWidth),
      D::PropPut("PeakDeconvolutionLeftWidth", 34, &I::put_PeakDeconvolutionLeftWidth),
      D::PropGet("PeakDeconvolutionLeftShape", 35, &I::get_PeakDeconvolutionLeftShape),
      D::PropPut("PeakDeconvolutionLeftShape", 35, &I::put_PeakDeconvolutionLeftShape),
      D::PropGet("PeakDeconvolutionRightWidth", 36, &I::get_PeakDeconvolutionRightWidth),
      D::PropPut("PeakDeconvolutionRightWidth", 36, &I::put_PeakDeconvolutionRightWidth),
      D::PropGet("PeakDeconvolutionRightShape", 37, &I::get_PeakDeconvolutionRightShape),
      D::PropPut("PeakDeconvolutionRightShape", 37, &I::put_PeakDeconvolutionRightShape),
      D::PropGet("PeakDeconvolutionCenter", 38, &I::get_PeakDeconvolutionCenter),
      D::PropPut("PeakDeconvolutionCenter", 38, &I::put_PeakDeconvolutionCenter),
      D::PropGet("PeakDeconvolutionHeight", 39, &I::get_PeakDeconvolutionHeight),
      D::PropPut("PeakDeconvolutionHeight", 39, &I::put_PeakDeconvolutionHeight),
      D::PropGet("PeakDeconvolutionDegree", 40, &I::get_PeakDeconvolutionDegree),
      D::PropPut("PeakDeconvolutionDegree", 40, &I::put_PeakDeconvolutionDegree),
      D::PropGet("SmoothResolution", 41, &I::get_SmoothResolution),
      D::PropPut("SmoothResolution", 41, &I::put_SmoothResolution),
  };
  return table;
}

SpecViewSettings* CAutoSpecSetup::SettingsOf(CAutoDoc* parent) {
  CKorvaneDoc* document = DocOf(parent);
  return document ? &document->m_SpecSettings : nullptr;
}

std::span<const char* const> CAutoSpecSetup::DualOrder() {
  static constexpr const char* kOrder[] = {"put_DeisotopeBaseFormula",
                                           "get_DeisotopeBaseFormula",
                                           "put_DeisotopeAdductFormula",
                                           "get_DeisotopeAdductFormula",
                                           "put_SmoothFilterType",
                                           "get_SmoothFilterType",
                                           "put_SmoothFilterWidth",
                                           "get_SmoothFilterWidth",
                                           "put_TraceReplaceMode",
                                           "get_TraceReplaceMode",
                                           "put_NoiseFilterCoefficient",
                                           "get_NoiseFilterCoefficient",
                                           "put_ResolutionCalcPercentHeight",
                                           "get_ResolutionCalcPercentHeight",
                                           "put_ElementCalcMassType",
                                           "get_ElementCalcMassType",
                                           "put_ElementCalcElectronState",
                                           "get_ElementCalcElectronState",
                                           "put_ElementCalcResultType",
                                           "get_ElementCalcResultType",
                                           "put_ElementCalcResType",
                                           "get_ElementCalcResType",
                                           "put_ElementCalcMinDBE",
                                           "get_ElementCalcMinDBE",
                                           "put_ElementCalcMaxDBE",
                                           "get_ElementCalcMaxDBE",
                                           "put_ElementCalcResolution",
                                           "get_ElementCalcResolution",
                                           "put_ElementCalcResultMax",
                                           "get_ElementCalcResultMax",
                                           "put_PeakFilterType",
                                           "get_PeakFilterType",
                                           "put_PeakFilterChargeState",
                                           "get_PeakFilterChargeState",
                                           "put_AutoCalMassTolerance",
                                           "get_AutoCalMassTolerance",
                                           "put_AutoCalMassTolType",
                                           "get_AutoCalMassTolType",
                                           "put_AutoCalIntenThreshold",
                                           "get_AutoCalIntenThreshold",
                                           "put_AutoCalIntenType",
                                           "get_AutoCalIntenType",
                                           "put_AutoCalMinMacthes",
                                           "get_AutoCalMinMacthes",
                                           "put_AutoCalOutlierTolerance",
                                           "get_AutoCalOutlierTolerance",
                                           "put_AutoCalWeightType",
                                           "get_AutoCalWeightType",
                                           "put_AutoCalRefFilename",
                                           "get_AutoCalRefFilename",
                                           "put_NoiseReductionStdev",
                                           "get_NoiseReductionStdev",
                                           "get_Parent",
                                           "get_Application",
                                           "get_Name",
                                           "put_BaselineFitPeakWidth",
                                           "get_BaselineFitPeakWidth",
                                           "put_BaselineFitFlexibility",
                                           "get_BaselineFitFlexibility",
                                           "put_BaselineFitDegree",
                                           "get_BaselineFitDegree",
                                           "put_ElementCalcMassPeakResolution",
                                           "get_ElementCalcMassPeakResolution",
                                           "put_PeakDeconvolutionLeftWidth",
                                           "get_PeakDeconvolutionLeftWidth",
                                           "put_PeakDeconvolutionLeftShape",
                                           "get_PeakDeconvolutionLeftShape",
                                           "put_PeakDeconvolutionRightWidth",
                                           "get_PeakDeconvolutionRightWidth",
                                           "put_PeakDeconvolutionRightShape",
                                           "get_PeakDeconvolutionRightShape",
                                           "put_PeakDeconvolutionCenter",
                                           "get_PeakDeconvolutionCenter",
                                           "put_PeakDeconvolutionHeight",
                                           "get_PeakDeconvolutionHeight",
                                           "put_PeakDeconvolutionDegree",
                                           "get_PeakDeconvolutionDegree",
                                           "put_SmoothResolution",
                                           "get_SmoothResolution"};
  return kOrder;
}

HRESULT CAutoSpecSetup::put_DeisotopeBaseFormula(BSTR value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.DeisoRepeatFormula = Narrow(value);
  });
}

HRESULT CAutoSpecSetup::get_DeisotopeBaseFormula(BSTR* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    *retval = NewBstr(document ? document->m_SpecSettings.DeisoRepeatFormula : std::string());
  });
}

HRESULT CAutoSpecSetup::put_DeisotopeAdductFormula(BSTR value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.DeisoAdduct = Narrow(value);
  });
}

HRESULT CAutoSpecSetup::get_DeisotopeAdductFormula(BSTR* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    *retval = NewBstr(document ? document->m_SpecSettings.DeisoAdduct : std::string());
  });
}

HRESULT CAutoSpecSetup::put_ResolutionCalcPercentHeight(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.ResCalcPctHeight = value;
  });
}

HRESULT CAutoSpecSetup::get_ResolutionCalcPercentHeight(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.ResCalcPctHeight);
  });
}

HRESULT CAutoSpecSetup::put_ElementCalcMassType(SHORT value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.ElemComp.massType = value;
  });
}

HRESULT CAutoSpecSetup::get_ElementCalcMassType(SHORT* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<SHORT>(s.ElemComp.massType);
  });
}

HRESULT CAutoSpecSetup::put_ElementCalcElectronState(SHORT value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.ElemComp.elecState = value;
  });
}

HRESULT CAutoSpecSetup::get_ElementCalcElectronState(SHORT* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<SHORT>(s.ElemComp.elecState);
  });
}

HRESULT CAutoSpecSetup::put_ElementCalcResultType(SHORT value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.ElemComp.resultType = value;
  });
}

HRESULT CAutoSpecSetup::get_ElementCalcResultType(SHORT* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<SHORT>(s.ElemComp.resultType);
  });
}

HRESULT CAutoSpecSetup::put_ElementCalcResType(SHORT value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.ElemComp.resUnit = value;
  });
}

HRESULT CAutoSpecSetup::get_ElementCalcResType(SHORT* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<SHORT>(s.ElemComp.resUnit);
  });
}

HRESULT CAutoSpecSetup::put_ElementCalcMinDBE(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.ElemComp.dbeMin = NarrowToFloat(value);
  });
}

HRESULT CAutoSpecSetup::get_ElementCalcMinDBE(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.ElemComp.dbeMin);
  });
}

HRESULT CAutoSpecSetup::put_ElementCalcMaxDBE(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.ElemComp.dbeMax = NarrowToFloat(value);
  });
}

HRESULT CAutoSpecSetup::get_ElementCalcMaxDBE(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.ElemComp.dbeMax);
  });
}

HRESULT CAutoSpecSetup::put_ElementCalcResolution(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    (s.ElemComp.resUnit == 1 ? s.ElemComp.resPPM : s.ElemComp.resDalton) = value;
  });
}

HRESULT CAutoSpecSetup::get_ElementCalcResolution(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>((s.ElemComp.resUnit == 1 ? s.ElemComp.resPPM : s.ElemComp.resDalton));
  });
}

HRESULT CAutoSpecSetup::put_ElementCalcResultMax(LONG value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.ElemComp.maxResult = value;
  });
}

HRESULT CAutoSpecSetup::get_ElementCalcResultMax(LONG* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = s.ElemComp.maxResult;
  });
}

HRESULT CAutoSpecSetup::put_PeakFilterType(LONG value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.PeakFilterType = value;
  });
}

HRESULT CAutoSpecSetup::get_PeakFilterType(LONG* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = s.PeakFilterType;
  });
}

HRESULT CAutoSpecSetup::put_PeakFilterChargeState(LONG value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.PeakFilterChargeState = value;
  });
}

HRESULT CAutoSpecSetup::get_PeakFilterChargeState(LONG* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = s.PeakFilterChargeState;
  });
}

HRESULT CAutoSpecSetup::put_AutoCalMassTolerance(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.AutoRecal.massWindow = value;
  });
}

HRESULT CAutoSpecSetup::get_AutoCalMassTolerance(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.AutoRecal.massWindow);
  });
}

HRESULT CAutoSpecSetup::put_AutoCalMassTolType(SHORT value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.AutoRecal.massWindowType = value;
  });
}

HRESULT CAutoSpecSetup::get_AutoCalMassTolType(SHORT* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<SHORT>(s.AutoRecal.massWindowType);
  });
}

HRESULT CAutoSpecSetup::put_AutoCalIntenThreshold(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.AutoRecal.intenThreshold = value;
  });
}

HRESULT CAutoSpecSetup::get_AutoCalIntenThreshold(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.AutoRecal.intenThreshold);
  });
}

HRESULT CAutoSpecSetup::put_AutoCalIntenType(SHORT value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.AutoRecal.intenThresType = value == 0 ? 1 : 0;
  });
}

HRESULT CAutoSpecSetup::get_AutoCalIntenType(SHORT* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = s.AutoRecal.intenThresType == 1 ? 0 : 1;
  });
}

HRESULT CAutoSpecSetup::put_AutoCalMinMacthes(SHORT value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.AutoRecal.minNumPeaks = value;
  });
}

HRESULT CAutoSpecSetup::get_AutoCalMinMacthes(SHORT* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<SHORT>(s.AutoRecal.minNumPeaks);
  });
}

HRESULT CAutoSpecSetup::put_AutoCalOutlierTolerance(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.AutoRecal.rejectError = value;
  });
}

HRESULT CAutoSpecSetup::get_AutoCalOutlierTolerance(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.AutoRecal.rejectError);
  });
}

HRESULT CAutoSpecSetup::put_AutoCalWeightType(SHORT value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.AutoRecal.weightType = value;
  });
}

HRESULT CAutoSpecSetup::get_AutoCalWeightType(SHORT* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<SHORT>(s.AutoRecal.weightType);
  });
}

HRESULT CAutoSpecSetup::put_AutoCalRefFilename(BSTR value) {
  return Guard([&] {
    CAutomationCallScope scope;
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    ImportReferenceMasses(s.AutoRecal, Narrow(value));
  });
}

HRESULT CAutoSpecSetup::get_AutoCalRefFilename(BSTR* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    *retval = NewBstr(document ? document->m_SpecSettings.AutoRecal.refFile : std::string());
  });
}

HRESULT CAutoSpecSetup::put_ElementCalcMassPeakResolution(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.ElemComp.resolution = value;
  });
}

HRESULT CAutoSpecSetup::get_ElementCalcMassPeakResolution(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.ElemComp.resolution);
  });
}

HRESULT CAutoSpecSetup::put_PeakDeconvolutionLeftWidth(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.PeakModel.leftWidth = NarrowToFloat(value);
  });
}

HRESULT CAutoSpecSetup::get_PeakDeconvolutionLeftWidth(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.PeakModel.leftWidth);
  });
}

HRESULT CAutoSpecSetup::put_PeakDeconvolutionLeftShape(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.PeakModel.leftShape = NarrowToFloat(value);
  });
}

HRESULT CAutoSpecSetup::get_PeakDeconvolutionLeftShape(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.PeakModel.leftShape);
  });
}

HRESULT CAutoSpecSetup::put_PeakDeconvolutionRightWidth(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.PeakModel.rightWidth = NarrowToFloat(value);
  });
}

HRESULT CAutoSpecSetup::get_PeakDeconvolutionRightWidth(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.PeakModel.rightWidth);
  });
}

HRESULT CAutoSpecSetup::put_PeakDeconvolutionRightShape(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.PeakModel.rightShape = NarrowToFloat(value);
  });
}

HRESULT CAutoSpecSetup::get_PeakDeconvolutionRightShape(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.PeakModel.rightShape);
  });
}

HRESULT CAutoSpecSetup::put_PeakDeconvolutionCenter(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.PeakModel.center = NarrowToFloat(value);
  });
}

HRESULT CAutoSpecSetup::get_PeakDeconvolutionCenter(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.PeakModel.center);
  });
}

HRESULT CAutoSpecSetup::put_PeakDeconvolutionHeight(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.PeakModel.height = NarrowToFloat(value);
  });
}

HRESULT CAutoSpecSetup::get_PeakDeconvolutionHeight(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.PeakModel.height);
  });
}

HRESULT CAutoSpecSetup::put_PeakDeconvolutionDegree(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.PeakModel.degree = NarrowToFloat(value);
  });
}

HRESULT CAutoSpecSetup::get_PeakDeconvolutionDegree(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.PeakModel.degree);
  });
}

HRESULT CAutoSpecSetup::put_SmoothResolution(double value) {
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) return;
    auto& s = document->m_SpecSettings;
    s.SmoothResolution = value;
  });
}

HRESULT CAutoSpecSetup::get_SmoothResolution(double* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = DocOf(parent_);
    if (!document) {
      *retval = 0;
      return;
    }
    auto& s = document->m_SpecSettings;
    *retval = static_cast<double>(s.SmoothResolution);
  });
}

}  // namespace korvane::automation
