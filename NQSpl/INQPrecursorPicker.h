// The precursor pickers' identities and interfaces, as clients of the signal-processing server see them.
#pragma once

#include "NQParamLib/INQParameterSet.h"
#include "calibration_mgmt/INQCalibration.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/OleAuto.h"

// Three pickers are declared here, each with its own class and interface id. An interface id has
// to change whenever its method list does, since clients rely on the id to know the vtable.
inline constexpr CLSID CLSID_NQPrecursorPicker{
    0xBA3EEE5D, 0x1291, 0x4BE4, {0xB7, 0xAA, 0x0F, 0xFD, 0x43, 0x27, 0x63, 0xFC}};
inline constexpr IID IID_INQPrecursorPicker{
    0x5A05C537, 0xDB38, 0x44A5, {0x8D, 0x5C, 0xEA, 0x76, 0x9E, 0x6C, 0x07, 0xCA}};

// Zero names a real algorithm here, unlike the multi-list enum further down, where 0 means not
// set.
enum SPLPrecPickAlgorithmEnum : LONG { splPrePickIncludeListPlusGreatestAreas = 0 };

struct INQPrecursorPicker : IDispatch {
  static constexpr IID iid = IID_INQPrecursorPicker;
  // One call carries all the input: parameters, one peak list and its calibration. The selected
  // masses come back in the VARIANT, so the signature needs no earlier call.
  virtual HRESULT SelectMasses(INQParameterSet* pParams, INQPeakList* pPeakList, INQCalibration* pCal,
                               VARIANT* masses) = 0;
  virtual HRESULT ValidateSelectMasses(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) = 0;
};

// A forward declaration is enough because the interfaces only pass a pointer; implementers that
// use the log need its full definition.
class RTLog;

inline constexpr CLSID CLSID_NQLCMSPrecursorPicker{
    0xCD8797F5, 0x13FE, 0x4545, {0x80, 0xA0, 0x44, 0xB4, 0x35, 0x36, 0x4F, 0x72}};
inline constexpr IID IID_INQLCMSPrecursorPicker{
    0xAE8A8AB3, 0x89E9, 0x48C1, {0xAA, 0x52, 0x2E, 0xA3, 0x3C, 0x27, 0xFC, 0xC5}};

// A zeroed value means that nothing was chosen, so code that switches on this enum has to handle 0
// apart from the two algorithms.
enum SPLPrecPickMultiPkListsAlgorithmEnum : LONG { splNotSet = 0, splPrecPickWithODE = 1, splICATPrecPickWithODE = 2 };

// Works over several calls. Selection takes no peak list, so the lists must already have been
// given through AddData, one list with its calibration per call, and ClearData separates one batch
// from the next.
struct INQLCMSPrecursorPicker : IDispatch {
  static constexpr IID iid = IID_INQLCMSPrecursorPicker;
  virtual HRESULT AddData(INQParameterSet* pParams, INQPeakList* pPeakList, INQCalibration* pCal) = 0;
  // Two results come back: the mass data in the VARIANT and a parameter set through the pointer.
  // Under COM rules the caller releases that set.
  virtual HRESULT SelectPrecursorMassData(INQParameterSet* pParams, VARIANT* pPrecMassesDataVar,
                                          INQParameterSet** ppOutParams) = 0;
  virtual HRESULT ClearData() = 0;
  virtual HRESULT ValidateParams(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) = 0;
  // In-process hosts only (not reachable through IDispatch): the module's run-time log, which must be a live one.
  virtual HRESULT SetRTLogPtr(RTLog* pRTLog) = 0;
};

inline constexpr CLSID CLSID_NQPrecursorPickerMultiPkLists{
    0x2C0D8A89, 0x3952, 0x45F3, {0x86, 0x1A, 0xA0, 0x24, 0x51, 0x6A, 0xB4, 0x01}};
inline constexpr IID IID_INQPrecursorPickerMultiPkLists{
    0xA5A80818, 0x265A, 0x4B14, {0xBA, 0x64, 0x30, 0xF2, 0x98, 0x97, 0x3D, 0x39}};

// Has the same methods in the same order as INQLCMSPrecursorPicker, yet the two are unrelated
// types with different ids. A pointer to one has to be obtained by querying for it, not by casting
// from the other.
struct INQPrecursorPickerMultiPkLists : IDispatch {
  static constexpr IID iid = IID_INQPrecursorPickerMultiPkLists;
  virtual HRESULT AddData(INQParameterSet* pParams, INQPeakList* pPeakList, INQCalibration* pCal) = 0;
  virtual HRESULT SelectPrecursorMassData(INQParameterSet* pParams, VARIANT* pPrecMassesDataVar,
                                          INQParameterSet** ppOutParams) = 0;
  // Takes no arguments, so it drops the whole batch; a single list cannot be named for removal.
  virtual HRESULT ClearData() = 0;
  virtual HRESULT ValidateParams(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) = 0;
  // In-process hosts only (not reachable through IDispatch): the module's run-time log, which must be a live one.
  virtual HRESULT SetRTLogPtr(RTLog* pRTLog) = 0;
};
