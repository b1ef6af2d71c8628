// The raw-data and spectrum interfaces that the server's methods take, and the outside raw-data service that
// opens their samples. No part of the system implements them; clients bring the objects and the service.
#pragma once

#include "platform/com/OleAuto.h"

#include <cstddef>

struct INQParameterSet;
struct INQCalibration;

inline constexpr IID IID_INQRawData{0x7DEAA79E, 0x2715, 0x4DA0, {0xAB, 0xD6, 0x56, 0x9D, 0x15, 0x31, 0x3C, 0xF3}};
inline constexpr IID IID_INQSpectrum{0xB0E9FC98, 0x47EE, 0x4582, {0x9C, 0x6F, 0xB7, 0x1D, 0x46, 0x01, 0xF1, 0xEB}};
inline constexpr CLSID CLSID_NQRawDataTools{
    0x8BC5E578, 0x4FBD, 0x4353, {0xAE, 0x0B, 0x7F, 0x41, 0x4B, 0x06, 0x8B, 0x0C}};
inline constexpr IID IID_INQRawDataTools{0xD616B0DA, 0xE799, 0x4B27, {0x87, 0x10, 0x3A, 0xDA, 0x85, 0xFE, 0x5C, 0x66}};

enum NQRawDataType : LONG {
  NQRawDataInvalid = 0,
  NQRawDataUShort = 1,  // unsigned 16-bit
  NQRawDataLong = 2,    // signed 32-bit
  NQRawDataFloat = 3,
  NQRawDataDouble = 4,
};

// Bytes per sample of a raw-data type; 0 for NQRawDataInvalid and unknown types.
inline constexpr size_t RawSampleSize(LONG type) {
  switch (type) {
    case NQRawDataUShort:
      return 2;
    case NQRawDataLong:
    case NQRawDataFloat:
      return 4;
    case NQRawDataDouble:
      return 8;
    default:
      return 0;
  }
}

struct INQRawData : IDispatch {
  static constexpr IID iid = IID_INQRawData;
  virtual HRESULT GetType(NQRawDataType* pType) = 0;
  virtual HRESULT GetParams(LONG* pSizePoints, double* pStartTime, double* pIncrementTime) = 0;
  // Read-only answers VARIANT_TRUE; only the low 16 bits equal to 0xFFFF count as read-only.
  virtual HRESULT IsReadOnly(BOOL* pIsReadOnly) = 0;
  virtual HRESULT GetUniqueIdentifier(LONG* pUniqueIdentifier) = 0;
};

struct INQSpectrum : IDispatch {
  static constexpr IID iid = IID_INQSpectrum;
  virtual HRESULT GetInfo(INQParameterSet** ppInfo) = 0;
  virtual HRESULT SetID(VARIANT* pID) = 0;
  virtual HRESULT GetStatistics(IUnknown* pSML, double* pdStartMassDA, double* pdEndMassDA, double* pdBinSizeNS,
                                LONG* plBinCount, LONG* plNumAccum, LONG* plNumShots) = 0;
  virtual HRESULT SetInfo(INQParameterSet* pInfo) = 0;
  virtual HRESULT GetYData(INQRawData** ppData) = 0;
  virtual HRESULT SetYData(INQRawData* pData) = 0;
  virtual HRESULT GetCalibration(INQCalibration** ppCal) = 0;
  virtual HRESULT SetCalibration(INQCalibration* pCal) = 0;
  virtual HRESULT GetID(VARIANT* pID) = 0;
};

// The six operations the server calls stand in these places; places 2 to 5 are the service's own business.
struct INQRawDataTools : IDispatch {
  static constexpr IID iid = IID_INQRawDataTools;
  virtual HRESULT Init(LONG flags) = 0;
  virtual HRESULT Reserved2() = 0;
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT CreateSpectrum(INQParameterSet* info, INQRawData* yData, INQCalibration* cal,
                                 INQSpectrum** ppSpectrum) = 0;
  // A new writable object of count zero samples, already open: its buffer stays valid until UnlockData.
  virtual HRESULT CreateRawData(LONG type, LONG count, double start, double increment, INQRawData** ppData,
                                LONG* pExtra, void** ppSamples) = 0;
  virtual HRESULT LockData(INQRawData* pData, LONG* pType, LONG* pCount, double* pStart, double* pIncrement,
                           LONG* pExtra, void** ppSamples) = 0;
  virtual HRESULT UnlockData(INQRawData* pData, void* pSamples) = 0;
  virtual HRESULT CopyAsType(INQRawData* pSource, LONG type, INQRawData** ppCopy) = 0;
};
