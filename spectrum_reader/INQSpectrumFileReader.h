// The tandem-TOF spectrum reader's interface and identity, as clients of NQSpectrumReader see them.
#pragma once

#include "platform/com/OleAuto.h"

// Declared only, because this interface passes both types by pointer; code that calls into them
// needs their own headers.
struct INQParameterSet;
struct INQCalibration;

inline constexpr CLSID CLSID_NQSpectrumFileReader{
    0xE0DEED7E, 0xA612, 0x4DFD, {0xAB, 0xE7, 0x4D, 0x41, 0x27, 0xF5, 0x1C, 0x51}};
inline constexpr IID IID_INQSpectrumFileReader{
    0xE1573622, 0x5A66, 0x4E89, {0x97, 0x29, 0xA9, 0x91, 0x27, 0xC2, 0xE5, 0x1E}};
inline constexpr GUID LIBID_NQSPECTRUMREADERLib{
    0x43872752, 0x647A, 0x439D, {0x83, 0x9A, 0x9C, 0xF1, 0x5E, 0x75, 0x6A, 0xDD}};

// Clients bind to these methods by position in the vtable after the IDispatch ones, so reordering
// or inserting a method breaks compiled callers. Results come back through the pointer parameters
// and the HRESULT tells whether they count. The index is a signed LONG, so an implementation has
// to refuse negative values too.
struct INQSpectrumFileReader : IDispatch {
  static constexpr IID iid = IID_INQSpectrumFileReader;
  virtual HRESULT Open(BSTR* filePath) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT GetSpectrum(LONG index, VARIANT* pIntensities, INQParameterSet** ppParams) = 0;
  virtual HRESULT get_NumSpectra(LONG* pVal) = 0;
  virtual HRESULT get_DatabaseProvider(BSTR* pVal) = 0;
  virtual HRESULT get_FileID(VARIANT* pVal) = 0;
  virtual HRESULT get_SpectrumID(LONG index, VARIANT* pVal) = 0;
  virtual HRESULT GetSpectrumInfo(LONG index, INQParameterSet** ppInfo) = 0;
  virtual HRESULT GetSpectrumCal(LONG index, INQCalibration** pCalibration) = 0;
  virtual HRESULT get_filePath(BSTR* pVal) = 0;
};
