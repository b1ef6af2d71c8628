#include "app/automation/CAutoPeaks.h"

namespace korvane::automation {

const com::DispatchTable& CAutoChroPeak::Dispatch() {
  using D = com::DispatchBuilder<IDualAutoChroPeak>;
  using I = IDualAutoChroPeak;
  // The peak properties are left out of the published description but answer late-bound calls by name.
  static const com::DispatchTable table{
      D::PropGet("PeakLabelPrecision", 1, &I::get_PeakLabelPrecision).Hidden(),
      D::PropPut("PeakLabelPrecision", 1, &I::put_PeakLabelPrecision).Hidden(),
      D::PropGet("PeakThresholdPercent", 2, &I::get_PeakThresholdPercent).Hidden(),
      D::PropPut("PeakThresholdPercent", 2, &I::put_PeakThresholdPercent).Hidden(),
      D::PropGet("PeakFilterWidth", 3, &I::get_PeakFilterWidth).Hidden(),
      D::PropPut("PeakFilterWidth", 3, &I::put_PeakFilterWidth).Hidden(),
      D::PropGet("PeakMinPoints", 4, &I::get_PeakMinPoints).Hidden(),
      D::PropPut("PeakMinPoints", 4, &I::put_PeakMinPoints).Hidden(),
      D::PropGet("PeakMaxPoints", 5, &I::get_PeakMaxPoints).Hidden(),
      D::PropPut("PeakMaxPoints", 5, &I::put_PeakMaxPoints).Hidden(),
      D::PropGet("PeakIntegration", 6, &I::get_PeakIntegration).Hidden(),
      D::PropPut("PeakIntegration", 6, &I::put_PeakIntegration).Hidden(),
      D::PropGet("PeakSettingsGlobal", 7, &I::get_PeakSettingsGlobal).Returns(VT_BOOL).Hidden(),
      D::PropPut("PeakSettingsGlobal", 7, &I::put_PeakSettingsGlobal).Hidden(),
      D::PropGet("PeakWidthMode", 8, &I::get_PeakWidthMode).Hidden(),
      D::PropPut("PeakWidthMode", 8, &I::put_PeakWidthMode).Hidden(),
      D::PropGet("PeakLabelsEnabled", 9, &I::get_PeakLabelsEnabled).Returns(VT_BOOL).Hidden(),
      D::PropPut("PeakLabelsEnabled", 9, &I::put_PeakLabelsEnabled).Hidden(),
      D::PropGet("PeakLabelAttributes", 10, &I::get_PeakLabelAttributes).Hidden(),
      D::PropPut("PeakLabelAttributes", 10, &I::put_PeakLabelAttributes).Hidden(),
      D::PropGet("Parent", 11, &I::get_Parent),
      D::PropGet("Application", 12, &I::get_Application),
      D::PropGet("Name", 13, &I::get_Name),
  };
  return table;
}

std::span<const char* const> CAutoChroPeak::DualOrder() {
  static constexpr const char* kOrder[] = {"put_PeakLabelPrecision",
                                           "get_PeakLabelPrecision",
                                           "put_PeakThresholdPercent",
                                           "get_PeakThresholdPercent",
                                           "put_PeakFilterWidth",
                                           "get_PeakFilterWidth",
                                           "put_PeakMinPoints",
                                           "get_PeakMinPoints",
                                           "put_PeakMaxPoints",
                                           "get_PeakMaxPoints",
                                           "put_PeakIntegration",
                                           "get_PeakIntegration",
                                           "put_PeakSettingsGlobal",
                                           "get_PeakSettingsGlobal",
                                           "put_PeakWidthMode",
                                           "get_PeakWidthMode",
                                           "put_PeakLabelsEnabled",
                                           "get_PeakLabelsEnabled",
                                           "put_PeakLabelAttributes",
                                           "get_PeakLabelAttributes",
                                           "get_Parent",
                                           "get_Application",
                                           "get_Name"};
  return kOrder;
}

HRESULT CAutoChroPeak::get_Parent(IDualAutoChro** retval) {
  if (!retval) return E_POINTER;
  *retval = nullptr;
  return Guard([&] {
    if (IDispatch* view = parent_ ? parent_->ParentDispatch() : nullptr)
      com::ComCheck(view->QueryInterface(IID_IDualAutoChro, reinterpret_cast<void**>(retval)));
  });
}

HRESULT CAutoChroPeak::get_Application(IDualAutoApp** retval) {
  if (!retval) return E_POINTER;
  return Guard([&] { Out<IDualAutoApp>(parent_ ? parent_->AppObject() : nullptr, retval); });
}

HRESULT CAutoChroPeak::get_Name(BSTR* retval) {
  if (!retval) return E_POINTER;
  return Guard(
      [&] { *retval = NewBstr(parent_ ? parent_->ParentName() + " Peak Settings" : std::string("Peak Settings")); });
}

const com::DispatchTable& CAutoSpecPeak::Dispatch() {
  using D = com::DispatchBuilder<IDualAutoSpecPeak>;
  using I = IDualAutoSpecPeak;
  // The peak properties are left out of the published description but answer late-bound calls by name.
  static const com::DispatchTable table{
      D::PropGet("PeakLabelPrecision", 1, &I::get_PeakLabelPrecision).Hidden(),
      D::PropPut("PeakLabelPrecision", 1, &I::put_PeakLabelPrecision).Hidden(),
      D::PropGet("PeakThresholdPercent", 2, &I::get_PeakThresholdPercent).Hidden(),
      D::PropPut("PeakThresholdPercent", 2, &I::put_PeakThresholdPercent).Hidden(),
      D::PropGet("PeakFilterWidth", 3, &I::get_PeakFilterWidth).Hidden(),
      D::PropPut("PeakFilterWidth", 3, &I::put_PeakFilterWidth).Hidden(),
      D::PropGet("PeakMinPoints", 4, &I::get_PeakMinPoints).Hidden(),
      D::PropPut("PeakMinPoints", 4, &I::put_PeakMinPoints).Hidden(),
      D::PropGet("PeakMaxPoints", 5, &I::get_PeakMaxPoints).Hidden(),
      D::PropPut("PeakMaxPoints", 5, &I::put_PeakMaxPoints).Hidden(),
      D::PropGet("PeakIntegration", 6, &I::get_PeakIntegration).Hidden(),
      D::PropPut("PeakIntegration", 6, &I::put_PeakIntegration).Hidden(),
      D::PropGet("PeakSettingsGlobal", 7, &I::get_PeakSettingsGlobal).Returns(VT_BOOL).Hidden(),
      D::PropPut("PeakSettingsGlobal", 7, &I::put_PeakSettingsGlobal).Hidden(),
      D::PropGet("PeakWidthMode", 8, &I::get_PeakWidthMode).Hidden(),
      D::PropPut("PeakWidthMode", 8, &I::put_PeakWidthMode).Hidden(),
      D::PropGet("PeakLabelThreshold", 9, &I::get_PeakLabelThreshold).Hidden(),
      D::PropPut("PeakLabelThreshold", 9, &I::put_PeakLabelThreshold).Hidden(),
      D::PropGet("PeakLabelsEnabled", 10, &I::get_PeakLabelsEnabled).Returns(VT_BOOL).Hidden(),
      D::PropPut("PeakLabelsEnabled", 10, &I::put_PeakLabelsEnabled).Hidden(),
      D::PropGet("PeakLabelAttributes", 11, &I::get_PeakLabelAttributes).Hidden(),
      D::PropPut("PeakLabelAttributes", 11, &I::put_PeakLabelAttributes).Hidden(),
      D::PropGet("PeakLabelType", 12, &I::get_PeakLabelType).Hidden(),
      D::PropPut("PeakLabelType", 12, &I::put_PeakLabelType).Hidden(),
      D::PropGet("Parent", 13, &I::get_Parent),
      D::PropGet("Application", 14, &I::get_Application),
      D::PropGet("Name", 15, &I::get_Name),
  };
  return table;
}

std::span<const char* const> CAutoSpecPeak::DualOrder() {
  static constexpr const char* kOrder[] = {"put_PeakLabelPrecision",
                                           "get_PeakLabelPrecision",
                                           "put_PeakThresholdPercent",
                                           "get_PeakThresholdPercent",
                                           "put_PeakFilterWidth",
                                           "get_PeakFilterWidth",
                                           "put_PeakMinPoints",
                                           "get_PeakMinPoints",
                                           "put_PeakMaxPoints",
                                           "get_PeakMaxPoints",
                                           "put_PeakIntegration",
                                           "get_PeakIntegration",
                                           "put_PeakSettingsGlobal",
                                           "get_PeakSettingsGlobal",
                                           "put_PeakWidthMode",
                                           "get_PeakWidthMode",
                                           "put_PeakLabelThreshold",
                                           "get_PeakLabelThreshold",
                                           "put_PeakLabelsEnabled",
                                           "get_PeakLabelsEnabled",
                                           "put_PeakLabelAttributes",
                                           "get_PeakLabelAttributes",
                                           "put_PeakLabelType",
                                           "get_PeakLabelType",
                                           "get_Parent",
                                           "get_Application",
                                           "get_Name"};
  return kOrder;
}

HRESULT CAutoSpecPeak::get_Parent(IDualAutoSpec** retval) {
  if (!retval) return E_POINTER;
  *retval = nullptr;
  return Guard([&] {
    if (IDispatch* view = parent_ ? parent_->ParentDispatch() : nullptr)
      com::ComCheck(view->QueryInterface(IID_IDualAutoSpec, reinterpret_cast<void**>(retval)));
  });
}

HRESULT CAutoSpecPeak::get_Application(IDualAutoApp** retval) {
  if (!retval) return E_POINTER;
  return Guard([&] { Out<IDualAutoApp>(parent_ ? parent_->AppObject() : nullptr, retval); });
}

HRESULT CAutoSpecPeak::get_Name(BSTR* retval) {
  if (!retval) return E_POINTER;
  return Guard(
      [&] { *retval = NewBstr(parent_ ? parent_->ParentName() + " Peak Settings" : std::string("Peak Settings")); });
}

}  // namespace korvane::automation
