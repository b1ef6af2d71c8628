// The Sample and InstrumentSettings objects: read-only faces of a document's sample record and instrument
// parameters. Each reaches its Document object through a weak link the Document object clears when it goes.
#pragma once

#include "app/automation/AutoObject.h"

namespace korvane::automation {

class CAutoDoc;

class CAutoSample : public AutoObject<CAutoSample, IDualAutoSample> {
 public:
  static const com::DispatchTable& Dispatch();
  static std::span<const char* const> DualOrder();
  void SetParent(CAutoDoc* parent) { parent_ = parent; }

  HRESULT get_Application(IDualAutoApp** retval) override;
  HRESULT get_Parent(IDualAutoDoc** retval) override;
  HRESULT get_Name(BSTR* retval) override;
  HRESULT get_ID(BSTR* retval) override;
  HRESULT get_Type(SHORT* retval) override;
  HRESULT get_InjectionVolume(double* retval) override;
  HRESULT get_Amount(double* retval) override;
  HRESULT get_InternalStdAmount(double* retval) override;
  HRESULT get_DilutionFactor(double* retval) override;
  HRESULT get_Comments(BSTR* retval) override;
  HRESULT get_VialNumber(BSTR* retval) override;
  HRESULT get_RackNumber(BSTR* retval) override;

 private:
  CAutoDoc* parent_ = nullptr;
};

class CAutoInstrumentSettings : public AutoObject<CAutoInstrumentSettings, IDualAutoInstrumentSettings> {
 public:
  static const com::DispatchTable& Dispatch();
  static std::span<const char* const> DualOrder();
  void SetParent(CAutoDoc* parent) { parent_ = parent; }

  HRESULT get_Application(IDualAutoApp** retval) override;
  HRESULT get_Parent(IDualAutoDoc** retval) override;
  HRESULT get_Name(BSTR* retval) override;
  HRESULT GetState(LONG paramId, LONG specNum, LONG* state, LONG* retval) override;
  HRESULT GetSetting(LONG paramId, LONG specNum, double* setting, LONG* retval) override;
  HRESULT GetStringParam(LONG paramId, LONG specNum, BSTR* text, LONG* retval) override;

 private:
  CAutoDoc* parent_ = nullptr;
};

// The name of a Document object's companion: "<title> - <what>", or <what> alone without a document.
std::string CompanionName(CAutoDoc* parent, const char* what);

}  // namespace korvane::automation
