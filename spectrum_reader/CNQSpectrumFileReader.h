// NQSpectrumFileReader: opens a ".t2d" file and hands out its records as sample arrays, parameter sets and
// calibration objects. No call takes a lock and all reads share the file: calls on one reader must not overlap.
// The file is closed by Close or, at the latest, when the last reference is released.
#pragma once

#include "spectrum_reader/INQSpectrumFileReader.h"
#include "spectrum_reader/T2dFile.h"
#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

class CNQSpectrumFileReader : public korvane::com::DispatchObject<CNQSpectrumFileReader, INQSpectrumFileReader> {
 public:
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT Open(BSTR* filePath) override;
  HRESULT Close() override;
  HRESULT GetSpectrum(LONG index, VARIANT* pIntensities, INQParameterSet** ppParams) override;
  HRESULT get_NumSpectra(LONG* pVal) override;
  HRESULT get_DatabaseProvider(BSTR* pVal) override;
  HRESULT get_FileID(VARIANT* pVal) override;
  HRESULT get_SpectrumID(LONG index, VARIANT* pVal) override;
  HRESULT GetSpectrumInfo(LONG index, INQParameterSet** ppInfo) override;
  HRESULT GetSpectrumCal(LONG index, INQCalibration** pCalibration) override;
  HRESULT get_filePath(BSTR* pVal) override;

 private:
  bool ValidIndex(LONG index) const { return index >= 0 && static_cast<uint32_t>(index) < m_file.RecordCount(); }
  // A new parameter set with a record's calibration values, after its acquisition values when asked.
  HRESULT RecordSet(LONG index, bool acquisition, INQParameterSet** out);
  static HRESULT FillCalibrationParams(const t2d::RecordHeader& header, INQParameterSet* set);
  static HRESULT FillAcquisitionParams(const t2d::RecordHeader& header, INQParameterSet* set);

  t2d::T2dFile m_file;
  korvane::com::Variant m_fileId;
  korvane::com::Bstr m_path;
  korvane::com::Bstr m_provider;
};
