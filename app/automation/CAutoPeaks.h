// The ChroPeaks and SpecPeaks objects a view object hands out as its PeakSettings: they carry the names of the
// peak preferences but hold none; every peak property reads a constant and ignores what is written. Only Parent,
// Application and Name lead anywhere, through a weak link the view object clears when it goes.
#pragma once

#include "app/automation/AutoObject.h"

#include <string>

namespace korvane::automation {

// What a peak-settings object asks its view object (the view objects implement it).
class PeakSettingsParent {
 public:
  virtual ~PeakSettingsParent() = default;
  // The view object's IDispatch; no reference added.
  virtual IDispatch* ParentDispatch() = 0;
  // The view object's Name.
  virtual std::string ParentName() = 0;
  // The Application object its Document object leads to, or null; no reference added.
  virtual IDualAutoApp* AppObject() = 0;
};

class CAutoChroPeak : public AutoObject<CAutoChroPeak, IDualAutoChroPeak> {
 public:
  static const com::DispatchTable& Dispatch();
  static std::span<const char* const> DualOrder();
  void SetParent(PeakSettingsParent* parent) { parent_ = parent; }

  HRESULT put_PeakLabelPrecision(double) override {
    return Guard([] {});
  }
  HRESULT get_PeakLabelPrecision(double* retval) override { return ReadConstant(retval, 0.0); }
  HRESULT put_PeakThresholdPercent(double) override {
    return Guard([] {});
  }
  HRESULT get_PeakThresholdPercent(double* retval) override { return ReadConstant(retval, 0.0); }
  HRESULT put_PeakFilterWidth(LONG) override {
    return Guard([] {});
  }
  HRESULT get_PeakFilterWidth(LONG* retval) override { return ReadConstant(retval, LONG(0)); }
  HRESULT put_PeakMinPoints(SHORT) override {
    return Guard([] {});
  }
  HRESULT get_PeakMinPoints(SHORT* retval) override { return ReadConstant(retval, SHORT(0)); }
  HRESULT put_PeakMaxPoints(SHORT) override {
    return Guard([] {});
  }
  HRESULT get_PeakMaxPoints(SHORT* retval) override { return ReadConstant(retval, SHORT(0)); }
  HRESULT put_PeakIntegration(SHORT) override {
    return Guard([] {});
  }
  HRESULT get_PeakIntegration(SHORT* retval) override { return ReadConstant(retval, SHORT(0)); }
  HRESULT put_PeakSettingsGlobal(LONG) override {
    return Guard([] {});
  }
  HRESULT get_PeakSettingsGlobal(LONG* retval) override { return ReadConstant(retval, LONG(1)); }
  HRESULT put_PeakWidthMode(SHORT) override {
    return Guard([] {});
  }
  HRESULT get_PeakWidthMode(SHORT* retval) override { return ReadConstant(retval, SHORT(0)); }
  HRESULT put_PeakLabelsEnabled(LONG) override {
    return Guard([] {});
  }
  HRESULT get_PeakLabelsEnabled(LONG* retval) override { return ReadConstant(retval, LONG(1)); }
  HRESULT put_PeakLabelAttributes(SHORT) override {
    return Guard([] {});
  }
  HRESULT get_PeakLabelAttributes(SHORT* retval) override { return ReadConstant(retval, SHORT(0)); }
  HRESULT get_Parent(IDualAutoChro** retval) override;
  HRESULT get_Application(IDualAutoApp** retval) override;
  HRESULT get_Name(BSTR* retval) override;

 private:
  template <class T>
  HRESULT ReadConstant(T* retval, T value) {
    if (!retval) return E_POINTER;
    return Guard([&] { *retval = value; });
  }
  PeakSettingsParent* parent_ = nullptr;
};

class CAutoSpecPeak : public AutoObject<CAutoSpecPeak, IDualAutoSpecPeak> {
 public:
  static const com::DispatchTable& Dispatch();
  static std::span<const char* const> DualOrder();
  void SetParent(PeakSettingsParent* parent) { parent_ = parent; }

  HRESULT put_PeakLabelPrecision(double) override {
    return Guard([] {});
  }
  HRESULT get_PeakLabelPrecision(double* retval) override { return ReadConstant(retval, 0.0); }
  HRESULT put_PeakThresholdPercent(double) override {
    return Guard([] {});
  }
  HRESULT get_PeakThresholdPercent(double* retval) override { return ReadConstant(retval, 0.0); }
  HRESULT put_PeakFilterWidth(LONG) override {
    return Guard([] {});
  }
  HRESULT get_PeakFilterWidth(LONG* retval) override { return ReadConstant(retval, LONG(0)); }
  HRESULT put_PeakMinPoints(SHORT) override {
    return Guard([] {});
  }
  HRESULT get_PeakMinPoints(SHORT* retval) override { return ReadConstant(retval, SHORT(0)); }
  HRESULT put_PeakMaxPoints(SHORT) override {
    return Guard([] {});
  }
  HRESULT get_PeakMaxPoints(SHORT* retval) override { return ReadConstant(retval, SHORT(0)); }
  HRESULT put_PeakIntegration(SHORT) override {
    return Guard([] {});
  }
  HRESULT get_PeakIntegration(SHORT* retval) override { return ReadConstant(retval, SHORT(0)); }
  HRESULT put_PeakSettingsGlobal(LONG) override {
    return Guard([] {});
  }
  HRESULT get_PeakSettingsGlobal(LONG* retval) override { return ReadConstant(retval, LONG(1)); }
  HRESULT put_PeakWidthMode(SHORT) override {
    return Guard([] {});
  }
  HRESULT get_PeakWidthMode(SHORT* retval) override { return ReadConstant(retval, SHORT(0)); }
  HRESULT put_PeakLabelThreshold(double) override {
    return Guard([] {});
  }
  HRESULT get_PeakLabelThreshold(double* retval) override { return ReadConstant(retval, 0.0); }
  HRESULT put_PeakLabelsEnabled(LONG) override {
    return Guard([] {});
  }
  HRESULT get_PeakLabelsEnabled(LONG* retval) override { return ReadConstant(retval, LONG(1)); }
  HRESULT put_PeakLabelAttributes(SHORT) override {
    return Guard([] {});
  }
  HRESULT get_PeakLabelAttributes(SHORT* retval) override { return ReadConstant(retval, SHORT(0)); }
  HRESULT put_PeakLabelType(SHORT) override {
    return Guard([] {});
  }
  HRESULT get_PeakLabelType(SHORT* retval) override { return ReadConstant(retval, SHORT(0)); }
  HRESULT get_Parent(IDualAutoSpec** retval) override;
  HRESULT get_Application(IDualAutoApp** retval) override;
  HRESULT get_Name(BSTR* retval) override;

 private:
  template <class T>
  HRESULT ReadConstant(T* retval, T value) {
    if (!retval) return E_POINTER;
    return Guard([&] { *retval = value; });
  }
  PeakSettingsParent* parent_ = nullptr;
};

}  // namespace korvane::automation
