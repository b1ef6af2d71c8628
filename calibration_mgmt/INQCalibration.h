// The calibration object's and the instrument calibration's interfaces, identities and result codes, as clients
// of NQCalibrationMgmt see them.
#pragma once

#include "platform/com/OleAuto.h"

// A forward declaration is enough, because the interfaces below only pass pointers to it.
struct INQParameterSet;

// The class and interface identities are a binary contract: clients create and query objects by
// these values, so changing one cuts off clients built against it.
inline constexpr CLSID CLSID_NQCalibration{
    0xAADD6242, 0x93E2, 0x43F7, {0x88, 0xAF, 0x3F, 0x48, 0x71, 0xAE, 0x15, 0x94}};
inline constexpr IID IID_INQCalibration{0x6326C083, 0x01D3, 0x40BF, {0xA6, 0xF3, 0x4A, 0x3A, 0x8A, 0x9B, 0x42, 0x20}};
inline constexpr CLSID CLSID_NQInstrCalib{0x34F43C06, 0xF4B3, 0x409B, {0x9F, 0x4C, 0xF9, 0x7C, 0xB7, 0x87, 0x5F, 0x46}};
inline constexpr IID IID_INQInstrCalib{0xBE16BA6F, 0x6275, 0x4435, {0x8E, 0x75, 0x6D, 0xF4, 0x65, 0xFB, 0xCF, 0xCB}};
inline constexpr GUID LIBID_NQCALIBRATIONMGMTLib{
    0x3C0CDFF5, 0xDDB4, 0x4A6A, {0x89, 0xA7, 0x92, 0x34, 0x4A, 0x2E, 0x08, 0x27}};

// The E_ codes have the top bit set, so FAILED is true for them.
inline constexpr HRESULT E_CAL_READ_ONLY = static_cast<HRESULT>(0xE0041C00u);
inline constexpr HRESULT E_CAL_MANDATORY_MISSING = static_cast<HRESULT>(0xE0041C01u);
// The top bit is clear here, so SUCCEEDED is true for this code. A caller that has to notice it
// must compare the value itself.
inline constexpr HRESULT S_CAL_OPTIONAL_MISSING = static_cast<HRESULT>(0x20041C02u);
inline constexpr HRESULT E_CAL_MODE_MISMATCH = static_cast<HRESULT>(0xE0041C03u);
inline constexpr HRESULT E_CAL_SERIAL_MISMATCH = static_cast<HRESULT>(0xE0041C04u);
inline constexpr HRESULT E_CAL_NOT_VALID = static_cast<HRESULT>(0xE0041C05u);
inline constexpr HRESULT E_CAL_COMPUTATION_FAILED = static_cast<HRESULT>(0xE0041C06u);
inline constexpr HRESULT E_CAL_EQUATION_MISMATCH = static_cast<HRESULT>(0x80042010u);

// The order of the methods fixes their slots in the virtual table after those of IDispatch.
// Moving, inserting or removing one breaks clients that were compiled against the old layout, so
// signatures and order have to stay as they are.
struct INQCalibration : IDispatch {
  static constexpr IID iid = IID_INQCalibration;
  virtual HRESULT SetParams(INQParameterSet* pInSet, INQParameterSet* pErrorOutSet) = 0;
  virtual HRESULT GetParams(INQParameterSet** pOutSet) = 0;
  virtual HRESULT ExternalCal(INQParameterSet* pInSet) = 0;
  virtual HRESULT InternalCal(VARIANT* pMassObs, VARIANT* pMassTheo, VARIANT* pWeights) = 0;
  virtual HRESULT TimeToMass(double dblTime, double* dblMass) = 0;
  virtual HRESULT TimeToMassArray(VARIANT* pValues, LONG pointsToUse) = 0;
  virtual HRESULT TimeSeriesToMassArray(double dblStartTime, double dblIncrement, LONG lPointsNumber,
                                        VARIANT* pMasses) = 0;
  virtual HRESULT MassToTime(double dblMass, double* dblTime) = 0;
  virtual HRESULT Copy(INQCalibration** pCopy) = 0;
  virtual HRESULT MassToTimeArray(VARIANT* pValues, LONG pointsToUse) = 0;
  virtual HRESULT RevertToDefaultCal() = 0;
  virtual HRESULT SetReadOnly() = 0;
  virtual HRESULT get_PeakListID(VARIANT* pVal) = 0;
  virtual HRESULT put_PeakListID(VARIANT* newVal) = 0;
  virtual HRESULT GetCurrentCoeffs(VARIANT* pCurCoeffs) = 0;
  virtual HRESULT GetDefaultCoeffs(VARIANT* pDefCoeffs) = 0;
  virtual HRESULT GetState(LONG* pState) = 0;
  virtual HRESULT GetEquationId(LONG* EquationId) = 0;
  virtual HRESULT GetInstrumentMode(LONG* InstrumentMode) = 0;
  virtual HRESULT get_IsReadOnly(VARIANT_BOOL* pVal) = 0;
};

// The same layout rule holds here. Either SetParams or SetParams2 has to succeed before the calls
// that return results, since these need a computed model; SetReadOnly then makes both setters fail
// with E_CAL_READ_ONLY. Returned objects belong to the caller, who must release them.
struct INQInstrCalib : IDispatch {
  static constexpr IID iid = IID_INQInstrCalib;
  virtual HRESULT SetParams(INQParameterSet* pInSet, INQParameterSet* pErrorOutSet) = 0;
  virtual HRESULT GetParams(INQParameterSet** pOutSet) = 0;
  virtual HRESULT GetDelayTimes(INQParameterSet** pOutSet) = 0;
  virtual HRESULT GetCalObject(INQCalibration** pOutCalibLight) = 0;
  virtual HRESULT Copy(INQInstrCalib** pCopy) = 0;
  virtual HRESULT GetCoefficients(INQParameterSet** pOutSet) = 0;
  virtual HRESULT SetReadOnly() = 0;
  virtual HRESULT get_IsReadOnly(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT GetInterimParamSet(INQParameterSet** pOutSet) = 0;
  virtual HRESULT SetParams2(INQParameterSet* pInSet) = 0;
};
