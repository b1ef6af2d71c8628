// The ChroSetup and SpecSetup objects: read and write one document's chromatogram and spectrum processing
// preferences in place. Each reaches its Document object through a weak link the Document object clears at Detach
// and when it goes; without a document reads give 0, 0.0 or "" and writes change nothing.
#pragma once

#include "app/automation/AutoObject.h"
#include "app/automation/CAutoSample.h"
#include "app/document/DocSettings.h"

#include <string>

class CAutoRecalSettings;

namespace korvane::automation {

class CAutoDoc;

// Single precision for a float field: a value beyond the float range becomes an infinity of its sign.
float NarrowToFloat(double value);
// The Application object of a Document object, or null (none or no parent).
IDualAutoApp* ParentApp(CAutoDoc* parent);

// What the two setup objects share: the parent link and the accessors of the settings both kinds of view hold
// alike. Derived gives `static Settings* SettingsOf(CAutoDoc* parent)` (null without a document) and kName.
template <class Derived, class Dual, class Settings>
class AutoSetupBase : public AutoObject<Derived, Dual> {
 public:
  void SetParent(CAutoDoc* parent) { parent_ = parent; }

  HRESULT put_SmoothFilterType(SHORT value) override {
    return Write([&](Settings& s) {
      // Only the Gaussian filter can be set from a macro; any other value is ignored without an error.
      if (value == 0) s.SmoothFilterType = value;
    });
  }
  HRESULT get_SmoothFilterType(SHORT* retval) override {
    return Read(retval, [](const Settings& s) { return s.SmoothFilterType; });
  }
  HRESULT put_SmoothFilterWidth(SHORT value) override {
    return Write([&](Settings& s) {
      if (value % 2 != 0 && value >= 3 && value <= 2001) s.SmoothFilterWidth = value;
    });
  }
  HRESULT get_SmoothFilterWidth(SHORT* retval) override {
    return Read(retval, [](const Settings& s) { return s.SmoothFilterWidth; });
  }
  HRESULT put_TraceReplaceMode(SHORT value) override {
    return Write([&](Settings& s) { s.TraceReplaceMode = value; });
  }
  HRESULT get_TraceReplaceMode(SHORT* retval) override {
    return Read(retval, [](const Settings& s) { return s.TraceReplaceMode; });
  }
  HRESULT put_NoiseFilterCoefficient(double value) override {
    return Write([&](Settings& s) { s.KPXCoeffFactor = NarrowToFloat(value); });
  }
  HRESULT get_NoiseFilterCoefficient(double* retval) override {
    return Read(retval, [](const Settings& s) { return s.KPXCoeffFactor; });
  }
  HRESULT put_NoiseReductionStdev(double value) override {
    return Write([&](Settings& s) { s.NoiseReductionStdev = NarrowToFloat(value); });
  }
  HRESULT get_NoiseReductionStdev(double* retval) override {
    return Read(retval, [](const Settings& s) { return s.NoiseReductionStdev; });
  }
  HRESULT put_BaselineFitPeakWidth(LONG value) override {
    return Write([&](Settings& s) { s.KPXBaselinePeakWidth = value; });
  }
  HRESULT get_BaselineFitPeakWidth(LONG* retval) override {
    return Read(retval, [](const Settings& s) { return s.KPXBaselinePeakWidth; });
  }
  HRESULT put_BaselineFitFlexibility(double value) override {
    return Write([&](Settings& s) { s.KPXBaselineFlex = NarrowToFloat(value); });
  }
  HRESULT get_BaselineFitFlexibility(double* retval) override {
    return Read(retval, [](const Settings& s) { return s.KPXBaselineFlex; });
  }
  HRESULT put_BaselineFitDegree(double value) override {
    return Write([&](Settings& s) { s.KPXBaselineDegree = NarrowToFloat(value); });
  }
  HRESULT get_BaselineFitDegree(double* retval) override {
    return Read(retval, [](const Settings& s) { return s.KPXBaselineDegree; });
  }
  HRESULT get_Parent(IDualAutoDoc** retval) override {
    if (!retval) return E_POINTER;
    return this->Guard([&] { this->template Out<IDualAutoDoc>(parent_, retval); });
  }
  HRESULT get_Application(IDualAutoApp** retval) override {
    if (!retval) return E_POINTER;
    return this->Guard([&] { this->template Out<IDualAutoApp>(ParentApp(parent_), retval); });
  }
  HRESULT get_Name(BSTR* retval) override {
    if (!retval) return E_POINTER;
    return this->Guard([&] { *retval = NewBstr(CompanionName(parent_, Derived::kName)); });
  }

 protected:
  // A change of the document's settings; nothing without a document.
  template <class Change>
  HRESULT Write(Change&& change) {
    return this->Guard([&] {
      if (Settings* s = Derived::SettingsOf(parent_)) change(*s);
    });
  }
  // A value of the document's settings as the member's type; 0 without a document.
  template <class T, class Get>
  HRESULT Read(T* retval, Get&& get) {
    if (!retval) return E_POINTER;
    return this->Guard([&] {
      const Settings* s = Derived::SettingsOf(parent_);
      *retval = s ? static_cast<T>(get(*s)) : T(0);
    });
  }

  CAutoDoc* parent_ = nullptr;
};

class CAutoChroSetup : public AutoSetupBase<CAutoChroSetup, IDualAutoChroSetup, ChroViewSettings> {
 public:
  static constexpr const char* kName = "ChroView Preferences";
  static const com::DispatchTable& Dispatch();
  static std::span<const char* const> DualOrder();
  static ChroViewSettings* SettingsOf(CAutoDoc* parent);

  HRESULT put_XICIndividualTraces(LONG value) override;
  HRESULT get_XICIndividualTraces(LONG* retval) override;
};

class CAutoSpecSetup : public AutoSetupBase<CAutoSpecSetup, IDualAutoSpecSetup, SpecViewSettings> {
 public:
  static constexpr const char* kName = "SpecView Preferences";
  static const com::DispatchTable& Dispatch();
  static std::span<const char* const> DualOrder();
  static SpecViewSettings* SettingsOf(CAutoDoc* parent);

  HRESULT put_DeisotopeBaseFormula(BSTR value) override;
  HRESULT get_DeisotopeBaseFormula(BSTR* retval) override;
  HRESULT put_DeisotopeAdductFormula(BSTR value) override;
  HRESULT get_DeisotopeAdductFormula(BSTR* retval) override;
  HRESULT put_ResolutionCalcPercentHeight(double value) override;
  HRESULT get_ResolutionCalcPercentHeight(double* retval) override;
  HRESULT put_ElementCalcMassType(SHORT value) override;
  HRESULT get_ElementCalcMassType(SHORT* retval) override;
  HRESULT put_ElementCalcElectronState(SHORT value) override;
  HRESULT get_ElementCalcElectronState(SHORT* retval) override;
  HRESULT put_ElementCalcResultType(SHORT value) override;
  HRESULT get_ElementCalcResultType(SHORT* retval) override;
  HRESULT put_ElementCalcResType(SHORT value) override;
  HRESULT get_ElementCalcResType(SHORT* retval) override;
  HRESULT put_ElementCalcMinDBE(double value) override;
  HRESULT get_ElementCalcMinDBE(double* retval) override;
  HRESULT put_ElementCalcMaxDBE(double value) override;
  HRESULT get_ElementCalcMaxDBE(double* retval) override;
  HRESULT put_ElementCalcResolution(double value) override;
  HRESULT get_ElementCalcResolution(double* retval) override;
  HRESULT put_ElementCalcResultMax(LONG value) override;
  HRESULT get_ElementCalcResultMax(LONG* retval) override;
  HRESULT put_PeakFilterType(LONG value) override;
  HRESULT get_PeakFilterType(LONG* retval) override;
  HRESULT put_PeakFilterChargeState(LONG value) override;
  HRESULT get_PeakFilterChargeState(LONG* retval) override;
  HRESULT put_AutoCalMassTolerance(double value) override;
  HRESULT get_AutoCalMassTolerance(double* retval) override;
  HRESULT put_AutoCalMassTolType(SHORT value) override;
  HRESULT get_AutoCalMassTolType(SHORT* retval) override;
  HRESULT put_AutoCalIntenThreshold(double value) override;
  HRESULT get_AutoCalIntenThreshold(double* retval) override;
  HRESULT put_AutoCalIntenType(SHORT value) override;
  HRESULT get_AutoCalIntenType(SHORT* retval) override;
  HRESULT put_AutoCalMinMacthes(SHORT value) override;
  HRESULT get_AutoCalMinMacthes(SHORT* retval) override;
  HRESULT put_AutoCalOutlierTolerance(double value) override;
  HRESULT get_AutoCalOutlierTolerance(double* retval) override;
  HRESULT put_AutoCalWeightType(SHORT value) override;
  HRESULT get_AutoCalWeightType(SHORT* retval) override;
  HRESULT put_AutoCalRefFilename(BSTR value) override;
  HRESULT get_AutoCalRefFilename(BSTR* retval) override;
  HRESULT put_ElementCalcMassPeakResolution(double value) override;
  HRESULT get_ElementCalcMassPeakResolution(double* retval) override;
  HRESULT put_PeakDeconvolutionLeftWidth(double value) override;
  HRESULT get_PeakDeconvolutionLeftWidth(double* retval) override;
  HRESULT put_PeakDeconvolutionLeftShape(double value) override;
  HRESULT get_PeakDeconvolutionLeftShape(double* retval) override;
  HRESULT put_PeakDeconvolutionRightWidth(double value) override;
  HRESULT get_PeakDeconvolutionRightWidth(double* retval) override;
  HRESULT put_PeakDeconvolutionRightShape(double value) override;
  HRESULT get_PeakDeconvolutionRightShape(double* retval) override;
  HRESULT put_PeakDeconvolutionCenter(double value) override;
  HRESULT get_PeakDeconvolutionCenter(double* retval) override;
  HRESULT put_PeakDeconvolutionHeight(double value) override;
  HRESULT get_PeakDeconvolutionHeight(double* retval) override;
  HRESULT put_PeakDeconvolutionDegree(double value) override;
  HRESULT get_PeakDeconvolutionDegree(double* retval) override;
  HRESULT put_SmoothResolution(double value) override;
  HRESULT get_SmoothResolution(double* retval) override;
};

// Takes a reference-mass file's first ten masses (ascending) and its name; an empty name empties both. A file that
// cannot be read leaves name and masses as they were, so the name always names the masses in use.
bool ImportReferenceMasses(CAutoRecalSettings& settings, const std::string& fileName);

}  // namespace korvane::automation
