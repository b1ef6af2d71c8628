/*
 * Serves the spectra of one file to COM clients, with m_file doing the reading and this class
 * turning records into VARIANTs, SAFEARRAYs and parameter sets. Open comes first; the methods that
 * take an index then check it, read that record's header and build their result from it. Interface
 * results are assembled in local smart pointers and handed out once complete, so a failure gives
 * no half-filled set. Close clears the path but leaves the provider and file id of the last file
 * readable.
 */
#include "spectrum_reader/CNQSpectrumFileReader.h"

#include "NQParamLib/INQParameterSet.h"
#include "calibration_mgmt/INQCalibration.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"

#include <cstring>
#include <new>
#include <vector>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

// InsertParameter takes pointers to non-const values, so name and value are copied into locals,
// which are released on return.
HRESULT Insert(INQParameterSet* set, const char* name, const VARIANT& value) {
  Bstr n(name);
  Variant v(value);
  return set->InsertParameter(&n, &v);
}

HRESULT NewParameterSet(INQParameterSet** set) {
  return CoCreateInstance(CLSID_NQParameterSet, nullptr, CLSCTX_ALL, IID_INQParameterSet,
                          reinterpret_cast<void**>(set));
}

// A positive whole number of up to 64 bits as VT_DECIMAL (scale 0, high 32 bits 0).
void SetDecimal(VARIANT* v, uint64_t value) {
  // Frees whatever the VARIANT held, so v must be initialised by the caller.
  VariantClear(v);
  DECIMAL d{};
  d.Lo64 = value;
  v->decVal = d;
  // decVal shares its storage with the whole VARIANT, vt included, so the type has to be set after
  // the value or the assignment would overwrite it.
  v->vt = VT_DECIMAL;
}

// On success out owns the new array. The count is converted to unsigned, so it must not be
// negative: -1 would ask for over four billion elements.
HRESULT PackDoubles(const double* values, int count, VARIANT* out) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(count));
  if (!sa) return E_OUTOFMEMORY;
  void* data = nullptr;
  if (SUCCEEDED(SafeArrayAccessData(sa, &data))) {
    std::copy(values, values + count, static_cast<double*>(data));
    SafeArrayUnaccessData(sa);
  }
  // Cleared after the allocation, so running out of memory leaves out as it was.
  VariantClear(out);
  out->vt = VT_ARRAY | VT_R8;
  out->parray = sa;
  return S_OK;
}

}  // namespace

const korvane::com::DispatchTable& CNQSpectrumFileReader::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQSpectrumFileReader>;
  // Built once, on the first call. Clients may bind by the numbers, so an existing method must
  // keep its number.
  static const korvane::com::DispatchTable table{
      D::Method("Open", 1, &INQSpectrumFileReader::Open),
      D::Method("Close", 2, &INQSpectrumFileReader::Close),
      D::Method("GetSpectrum", 3, &INQSpectrumFileReader::GetSpectrum).Retval(),
      D::PropGet("NumSpectra", 4, &INQSpectrumFileReader::get_NumSpectra),
      D::PropGet("DatabaseProvider", 5, &INQSpectrumFileReader::get_DatabaseProvider),
      D::PropGet("FileID", 6, &INQSpectrumFileReader::get_FileID),
      D::PropGet("SpectrumID", 7, &INQSpectrumFileReader::get_SpectrumID),
      D::Method("GetSpectrumInfo", 8, &INQSpectrumFileReader::GetSpectrumInfo).Retval(),
      D::Method("GetSpectrumCal", 9, &INQSpectrumFileReader::GetSpectrumCal).Retval(),
      D::PropGet("filePath", 10, &INQSpectrumFileReader::get_filePath),
  };
  return table;
}

HRESULT CNQSpectrumFileReader::Open(BSTR* filePath) {
  if (!filePath) return E_POINTER;
  // Refused before anything is changed, so the open file keeps its path, provider and id.
  if (m_file.IsOpen()) return t2d::kAlreadyOpen;
  const Bstr path = Bstr::Copy(*filePath);
  const HRESULT hr = m_file.Open(path.ToAnsi());
  // Provider and file id are taken as soon as header and trailer pass, so a file whose index is damaged still
  // leaves them; a failed open keeps no path, as Close leaves none.
  if (m_file.IdentityRead()) {
    m_provider = Bstr(m_file.Header().provider);
    SetDecimal(&m_fileId, m_file.Header().fileId);
  }
  m_path = SUCCEEDED(hr) ? path : Bstr("");
  return hr;
}

HRESULT CNQSpectrumFileReader::Close() {
  if (!m_file.IsOpen()) return t2d::kNotOpen;
  const HRESULT hr = m_file.Close();
  // The path is cleared even when closing reports an error.
  m_path = Bstr("");
  return hr;
}

HRESULT CNQSpectrumFileReader::GetSpectrum(LONG index, VARIANT* pIntensities, INQParameterSet** ppParams) {
  if (!pIntensities || !ppParams) return E_POINTER;
  // Checked before the outputs are touched, so a bad index leaves the caller's VARIANT unchanged.
  if (!ValidIndex(index)) return E_INVALIDARG;
  *ppParams = nullptr;
  HRESULT hr = VariantClear(pIntensities);
  if (FAILED(hr)) return hr;
  ComPtr<INQParameterSet> set;
  hr = NewParameterSet(&set);
  if (FAILED(hr)) return hr;
  const uint32_t i = static_cast<uint32_t>(index);
  t2d::RecordHeader header;
  hr = m_file.ReadRecordHeader(i, &header);
  if (FAILED(hr)) return hr;
  uint64_t bytes = 0;
  hr = m_file.SampleBytes(i, header, &bytes);  // sizes checked against the file before allocating
  if (FAILED(hr)) return hr;
  // A compressed record is inflated and checked first: its claimed size is known to be true only then.
  std::vector<uint8_t> inflated;
  if (header.compression != 1) {
    hr = m_file.InflateSamples(i, header, &inflated);
    if (FAILED(hr)) return hr;
  }
  static const VARTYPE kTypes[] = {VT_EMPTY, VT_UI2, VT_I4, VT_R4, VT_R8};
  // sampleType is the index into the table and must lie between 1 and 4 by now. For example, type
  // 3 with 1000 samples gives an array of 1000 VT_R4 values, 4000 bytes.
  SAFEARRAY* sa = SafeArrayCreateVector(kTypes[header.sampleType], 0, header.sampleCount);
  if (!sa) return E_OUTOFMEMORY;
  // From here the array belongs to the caller's VARIANT. A later failure returns with it still
  // there, for the caller to clear, while *ppParams stays null.
  pIntensities->vt = VT_ARRAY | kTypes[header.sampleType];
  pIntensities->parray = sa;
  void* data = nullptr;
  hr = SafeArrayAccessData(sa, &data);
  if (FAILED(hr)) return hr;
  if (header.compression != 1)
    std::memcpy(data, inflated.data(), inflated.size());
  else
    hr = m_file.ReadSamples(i, header, static_cast<uint8_t*>(data));
  // Unlocked before the read result is examined, because an array that is still locked cannot be
  // destroyed by the caller.
  SafeArrayUnaccessData(sa);
  if (FAILED(hr)) return hr;
  hr = FillCalibrationParams(header, set.Get());
  if (SUCCEEDED(hr)) hr = FillAcquisitionParams(header, set.Get());
  if (FAILED(hr)) return hr;
  *ppParams = set.Detach();
  return S_OK;
}

// Inserts as it checks, so a failure can leave some entries in the set; the callers here then drop
// the whole set.
HRESULT CNQSpectrumFileReader::FillCalibrationParams(const t2d::RecordHeader& h, INQParameterSet* set) {
  HRESULT hr = Insert(set, "IRCInstrumentSerialNumber", Variant(static_cast<int32_t>(h.serialNumber)));
  if (FAILED(hr)) return hr;
  const int32_t mode = t2d::IonAnalysisMode(h.modeCode);
  // 0 means that the mode code has no analysis mode, and the record is refused.
  if (mode == 0) return t2d::kCalibrationFields;
  hr = Insert(set, "IRCIonAnalysisMode", Variant(mode));
  if (FAILED(hr)) return hr;
  // One equation id is stored for both coefficient lists, so the default and current codes must
  // agree. Code 1 is stored as 10.
  if (h.defaultEquationCode != h.currentEquationCode) return t2d::kCalibrationFields;
  hr = Insert(set, "IRCCalibrationEquationId", Variant(static_cast<int32_t>(h.defaultEquationCode + 9)));
  if (FAILED(hr)) return hr;
  // Must pass before the counts and coefficients are used to build arrays.
  hr = t2d::CheckCalibrationFields(h);
  if (FAILED(hr)) return hr;
  Variant defaults, current;
  hr = PackDoubles(h.defaultCoefficients, h.defaultCount, &defaults);
  if (SUCCEEDED(hr)) hr = Insert(set, "IRCDefaultCalibrationCoefficients", defaults);
  if (SUCCEEDED(hr)) hr = PackDoubles(h.currentCoefficients, h.currentCount, &current);
  if (SUCCEEDED(hr)) hr = Insert(set, "IRCCurrentCalibrationCoefficients", current);
  return hr;
}

HRESULT CNQSpectrumFileReader::FillAcquisitionParams(const t2d::RecordHeader& h, INQParameterSet* set) {
  // Each Variant takes its type from the header field, so changing a field's type also changes
  // what clients receive.
  const std::pair<const char*, Variant> values[] = {
      {"SPCLaserIntensityMin", Variant(h.laserIntensityMin)},
      {"SPCLaserIntensityMax", Variant(h.laserIntensityMax)},
      {"SPCLocationXMin", Variant(h.locationXMin)},
      {"SPCLocationXMax", Variant(h.locationXMax)},
      {"SPCLocationYMin", Variant(h.locationYMin)},
      {"SPCLocationYMax", Variant(h.locationYMax)},
      {"SPCTotalIONCount", Variant(h.totalIonCount)},
      {"SPCBasePeakTimeS", Variant(h.basePeakTimeS)},
      {"SPCBasePeakIntensity", Variant(h.basePeakIntensity)},
      {"SPCTotalShots", Variant(h.totalShots)},
      {"SPCTotalAccumulations", Variant(h.totalAccumulations)},
      {"SPCFlags", Variant(h.flags)},
      {"SPCStartTime", Variant(h.startTime)},
      {"SPCIncrementTime", Variant(h.incrementTime)},
      {"SpecRdrSpecDataPoints", Variant(static_cast<int32_t>(h.sampleCount))}};
  for (const auto& [name, value] : values) {
    const HRESULT hr = Insert(set, name, value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CNQSpectrumFileReader::get_NumSpectra(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = static_cast<LONG>(m_file.RecordCount());
  return S_OK;
}

HRESULT CNQSpectrumFileReader::get_DatabaseProvider(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  // The incoming string is freed, so the caller must pass null or a valid BSTR, not an
  // uninitialised pointer.
  SysFreeString(*pVal);
  *pVal = m_provider.CopyRaw();
  return S_OK;
}

HRESULT CNQSpectrumFileReader::get_filePath(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  SysFreeString(*pVal);
  *pVal = m_path.CopyRaw();
  return S_OK;
}

HRESULT CNQSpectrumFileReader::get_FileID(VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  VariantClear(pVal);
  return VariantCopy(pVal, &m_fileId);
}

HRESULT CNQSpectrumFileReader::get_SpectrumID(LONG index, VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  if (!ValidIndex(index)) return E_INVALIDARG;
  // Cleared before the read, so a failed read leaves the result empty rather than holding an older
  // id.
  VariantClear(pVal);
  t2d::RecordHeader header;
  const HRESULT hr = m_file.ReadRecordHeader(static_cast<uint32_t>(index), &header);
  if (FAILED(hr)) return hr;
  SetDecimal(pVal, header.spectrumId);
  return S_OK;
}

// Shared by GetSpectrumInfo and GetSpectrumCal; acquisition adds the acquisition values.
// Calibration fields are always included, so a record whose calibration is refused yields no info
// either. Callers check the index and null the result first, since out is written on success
// alone.
HRESULT CNQSpectrumFileReader::RecordSet(LONG index, bool acquisition, INQParameterSet** out) {
  t2d::RecordHeader header;
  HRESULT hr = m_file.ReadRecordHeader(static_cast<uint32_t>(index), &header);
  if (FAILED(hr)) return hr;
  ComPtr<INQParameterSet> set;
  hr = NewParameterSet(&set);
  if (SUCCEEDED(hr) && acquisition) hr = FillAcquisitionParams(header, set.Get());
  if (SUCCEEDED(hr)) hr = FillCalibrationParams(header, set.Get());
  if (FAILED(hr)) return hr;
  *out = set.Detach();
  return S_OK;
}

HRESULT CNQSpectrumFileReader::GetSpectrumInfo(LONG index, INQParameterSet** ppInfo) {
  if (!ppInfo) return E_POINTER;
  *ppInfo = nullptr;
  if (!ValidIndex(index)) return E_INVALIDARG;
  return RecordSet(index, true, ppInfo);
}

HRESULT CNQSpectrumFileReader::GetSpectrumCal(LONG index, INQCalibration** pCalibration) {
  if (!pCalibration) return E_POINTER;
  *pCalibration = nullptr;
  if (!ValidIndex(index)) return E_INVALIDARG;
  ComPtr<INQParameterSet> set;
  // Passing false leaves out the acquisition values, so the calibration object is set up from
  // calibration fields alone.
  HRESULT hr = RecordSet(index, false, &set);
  if (FAILED(hr)) return hr;
  ComPtr<INQCalibration> calibration;
  hr = CoCreateInstance(CLSID_NQCalibration, nullptr, CLSCTX_ALL, IID_INQCalibration,
                        reinterpret_cast<void**>(&calibration));
  // The new object is handed out after SetParams accepts the set; otherwise the smart pointer
  // releases it and the caller keeps null.
  if (SUCCEEDED(hr)) hr = calibration->SetParams(set.Get(), nullptr);
  if (FAILED(hr)) return hr;
  *pCalibration = calibration.Detach();
  return S_OK;
}
