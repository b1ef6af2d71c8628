/*
 * Converts between flight times and masses through an equation object chosen by its id, and keeps
 * the identity and state of that calibration. SetParams builds the equation from a parameter set;
 * until it has succeeded, conversions, recalibrations, GetParams and Copy fail. ExternalCal and
 * InternalCal pass new data to the equation and mark their kind in m_state, and RevertToDefaultCal
 * sets the state back to 0. BuildOutParSet writes the same names that SetParams reads, and Copy
 * depends on this round trip.
 */
#include "calibration_mgmt/CNQCalibration.h"

#include "calibration_mgmt/CNQCalModelSets.h"
#include "NQParamLib/INQParameterSet.h"
#include "platform/com/CVariantArray.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

HRESULT ReadValue(INQParameterSet* set, const char* name, VARIANT* out) {
  Bstr n(name);
  return set->get_Value(&n, out);
}

HRESULT Insert(INQParameterSet* set, const char* name, const VARIANT& value) {
  Bstr n(name);
  Variant v(value);
  return set->InsertParameter(&n, &v);
}

// Has the same VT_DECIMAL type that ids from callers are converted to, so m_peakListId keeps one
// type whatever its source.
Variant DecimalZero() {
  Variant v;
  v.vt = VT_DECIMAL;
  v.decVal = DECIMAL{};
  v.vt = VT_DECIMAL;  // the DECIMAL overlays the whole VARIANT, its type word included
  return v;
}

}  // namespace

CNQCalibration::CNQCalibration() : m_peakListId(DecimalZero()) {}

const korvane::com::DispatchTable& CNQCalibration::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQCalibration>;
  // Built on the first call and then shared by all objects. Late-bound callers may hold on to
  // these numbers, so an existing entry must keep its id; the getter and setter of PeakListID
  // share 13 because they are one property.
  static const korvane::com::DispatchTable table{
      D::Method("SetParams", 1, &INQCalibration::SetParams).Optional(1),
      D::Method("GetParams", 2, &INQCalibration::GetParams).Retval(),
      D::Method("ExternalCal", 3, &INQCalibration::ExternalCal),
      D::Method("InternalCal", 4, &INQCalibration::InternalCal),
      D::Method("TimeToMass", 5, &INQCalibration::TimeToMass).Retval(),
      D::Method("TimeToMassArray", 6, &INQCalibration::TimeToMassArray).Optional(1),
      D::Method("TimeSeriesToMassArray", 7, &INQCalibration::TimeSeriesToMassArray).Retval(),
      D::Method("MassToTime", 8, &INQCalibration::MassToTime).Retval(),
      D::Method("Copy", 9, &INQCalibration::Copy).Retval(),
      D::Method("MassToTimeArray", 10, &INQCalibration::MassToTimeArray).Optional(1),
      D::Method("RevertToDefaultCal", 11, &INQCalibration::RevertToDefaultCal),
      D::Method("SetReadOnly", 12, &INQCalibration::SetReadOnly),
      D::PropGet("PeakListID", 13, &INQCalibration::get_PeakListID),
      D::PropPut("PeakListID", 13, &INQCalibration::put_PeakListID),
      D::Method("GetCurrentCoeffs", 14, &INQCalibration::GetCurrentCoeffs).Retval(),
      D::Method("GetDefaultCoeffs", 15, &INQCalibration::GetDefaultCoeffs).Retval(),
      D::Method("GetState", 16, &INQCalibration::GetState).Retval(),
      D::Method("GetEquationId", 17, &INQCalibration::GetEquationId).Retval(),
      D::Method("GetInstrumentMode", 18, &INQCalibration::GetInstrumentMode).Retval(),
      D::PropGet("IsReadOnly", 0x60020013, &INQCalibration::get_IsReadOnly).Returns(VT_BOOL),
  };
  return table;
}

// Dropping the equation is what makes the conversions fail afterwards. The peak list id, the
// equation id, the instrument mode and the read-only flag survive.
void CNQCalibration::ResetCalibration() {
  m_equation.reset();
  m_missingNames.clear();
  m_state = 0;
  Variant kept;
  // The conversion goes through a local, so if it fails the id stays as it is.
  if (SUCCEEDED(VariantChangeType(&kept, &m_peakListId, 0, VT_DECIMAL))) m_peakListId = kept;
  m_serialNumber = Bstr();
}

// A null input or the read-only flag is refused before anything changes, so the existing
// calibration survives. Every later failure leaves the object without an equation; the previous
// calibration is not restored.
HRESULT CNQCalibration::SetParams(INQParameterSet* pInSet, INQParameterSet* pErrorOutSet) {
  if (!pInSet) return E_POINTER;
  if (m_readOnly == VARIANT_TRUE) return E_CAL_READ_ONLY;
  if (m_initialised) ResetCalibration();
  m_equation.reset();
  HRESULT hr = ReadCalibrationParams(pInSet, pErrorOutSet);
  if (FAILED(hr)) {
    ResetCalibration();
    return hr;
  }
  // The equation is prepared in a local and moved into the member only when its coefficients have
  // been accepted, so m_equation is either null or ready for use.
  auto equation = nqcal::CreateCalEquation(m_equationId);
  const int count = nqcal::GetCoefficientCount(m_equationId);
  Variant defaults, current;
  if (!equation || count == 0 || FAILED(ReadValue(pInSet, "IRCDefaultCalibrationCoefficients", &defaults))) {
    ResetCalibration();
    return E_FAIL;
  }
  // The current coefficients are optional. The variant is cleared after a failed read, so
  // SetCoeffs gets an empty one in their place.
  if (FAILED(ReadValue(pInSet, "IRCCurrentCalibrationCoefficients", &current))) VariantClear(&current);
  equation->SetCoefficientCount(count);
  hr = equation->SetCoeffs(&defaults, &current);
  if (FAILED(hr)) {
    ResetCalibration();
    return hr;
  }
  m_equation = std::move(equation);
  m_initialised = true;
  return S_OK;
}

// Tries all mandatory names before it gives up, so the caller learns of every gap in one call. The
// result is a failure even when all names were reported successfully.
HRESULT CNQCalibration::ReadCalibrationParams(INQParameterSet* set, INQParameterSet* errorSet) {
  m_missingNames.clear();
  bool failed = false;
  const auto note = [&](const char* name) {
    failed = true;
    if (std::find(m_missingNames.begin(), m_missingNames.end(), name) == m_missingNames.end())
      m_missingNames.push_back(name);
  };
  // Reads a mandatory value and coerces it; a name that fails either way is noted once.
  const auto mandatory = [&](const char* name, VARTYPE vt, Variant* out) {
    if (FAILED(ReadValue(set, name, out))) note(name);
    if (FAILED(VariantChangeType(out, out, 0, vt))) {
      note(name);
      return false;
    }
    return true;
  };
  Variant serial, equation, mode, peakList, state;
  if (mandatory("IRCInstrumentSerialNumber", VT_BSTR, &serial)) m_serialNumber = Bstr::Copy(serial.bstrVal);
  if (mandatory("IRCCalibrationEquationId", VT_I4, &equation)) m_equationId = equation.lVal;
  if (mandatory("IRCIonAnalysisMode", VT_I4, &mode)) m_instrumentMode = mode.lVal;
  // The peak list id is optional, and without it the id falls back to zero. One that cannot become
  // a decimal leaves the id unchanged and is not reported.
  if (SUCCEEDED(ReadValue(set, "IRCCalibrationPeakListID", &peakList))) {
    Variant coerced;
    if (SUCCEEDED(VariantChangeType(&coerced, &peakList, 0, VT_DECIMAL))) m_peakListId = coerced;
  } else {
    m_peakListId = DecimalZero();
  }
  // The state is optional too: a missing one, or one that is not a number, counts as 0.
  m_state = 0;
  if (SUCCEEDED(ReadValue(set, "IRCCalibrationState", &state)) &&
      SUCCEEDED(VariantChangeType(&state, &state, 0, VT_I4)))
    m_state = state.lVal;
  // Only the presence of the coefficients is checked here; SetParams reads them once it knows the
  // equation and how many it takes.
  Bstr defaults("IRCDefaultCalibrationCoefficients");
  VARIANT_BOOL present = VARIANT_FALSE;
  if (FAILED(set->get_IsPresent(&defaults, &present)) || present != VARIANT_TRUE)
    note("IRCDefaultCalibrationCoefficients");
  if (!failed) return S_OK;
  if (!errorSet) return E_FAIL;
  for (const std::string& name : m_missingNames) {
    const HRESULT hr = Insert(errorSet, name.c_str(), Variant());
    if (FAILED(hr)) return hr;
  }
  return E_FAIL;
}

// The set is handed over only when it is complete, so the caller gets either all the values or
// null. Detach passes the reference on, and the caller has to release it.
HRESULT CNQCalibration::GetParams(INQParameterSet** pOutSet) {
  if (!pOutSet) return E_POINTER;
  *pOutSet = nullptr;
  if (!m_equation) return E_FAIL;
  ComPtr<INQParameterSet> set;
  HRESULT hr = CNQCalModelSets::NewSet(&set);
  if (FAILED(hr)) return hr;
  hr = BuildOutParSet(set.Get());
  if (FAILED(hr)) return hr;
  *pOutSet = set.Detach();
  return S_OK;
}

// Entries already in the set are lost. The five names below and the two from AddOutputParamSet are
// the seven that SetParams looks for, so a new parameter has to be added on both sides or Copy
// will lose it.
HRESULT CNQCalibration::BuildOutParSet(INQParameterSet* set) {
  if (!set) return E_POINTER;
  HRESULT hr = set->Clear();
  if (FAILED(hr)) return hr;
  const std::pair<const char*, Variant> values[] = {
      {"IRCInstrumentSerialNumber", Variant(m_serialNumber)},
      {"IRCIonAnalysisMode", Variant(static_cast<int32_t>(m_instrumentMode))},
      {"IRCCalibrationEquationId", Variant(static_cast<int32_t>(m_equationId))},
      {"IRCCalibrationPeakListID", m_peakListId},
      {"IRCCalibrationState", Variant(static_cast<int32_t>(m_state))}};
  for (const auto& [name, value] : values) {
    hr = Insert(set, name, value);
    if (FAILED(hr)) return hr;
  }
  return AddOutputParamSet(set);
}

HRESULT CNQCalibration::AddOutputParamSet(INQParameterSet* set) {
  if (!set) return E_POINTER;
  if (!m_equation) return E_FAIL;
  Variant defaults, current;
  HRESULT hr = m_equation->GetCoeffs(&defaults, &current);
  if (FAILED(hr)) return hr;
  hr = Insert(set, "IRCDefaultCalibrationCoefficients", defaults);
  if (FAILED(hr)) return hr;
  return Insert(set, "IRCCurrentCalibrationCoefficients", current);
}

// Takes coefficients only from a set that belongs to the same instrument, equation and mode. The
// three are checked in that order, each with its own error code, and a missing value counts as a
// mismatch.
HRESULT CNQCalibration::ExternalCal(INQParameterSet* pInSet) {
  if (!pInSet) return E_POINTER;
  if (!m_equation) return E_FAIL;
  Variant serial, equation, mode;
  if (FAILED(ReadValue(pInSet, "IRCInstrumentSerialNumber", &serial)) ||
      FAILED(VariantChangeType(&serial, &serial, 0, VT_BSTR)) ||
      Bstr::Copy(serial.bstrVal).View() != m_serialNumber.View())
    return E_CAL_SERIAL_MISMATCH;
  if (FAILED(ReadValue(pInSet, "IRCCalibrationEquationId", &equation)) ||
      FAILED(VariantChangeType(&equation, &equation, 0, VT_I4)) || equation.lVal != m_equationId)
    return E_CAL_EQUATION_MISMATCH;
  if (FAILED(ReadValue(pInSet, "IRCIonAnalysisMode", &mode)) || FAILED(VariantChangeType(&mode, &mode, 0, VT_I4)) ||
      mode.lVal != m_instrumentMode)
    return E_CAL_MODE_MISMATCH;
  Variant peakList;
  // Without a peak list id the present one stays, unlike in SetParams, where it falls back to
  // zero.
  if (SUCCEEDED(ReadValue(pInSet, "IRCCalibrationPeakListID", &peakList))) {
    Variant coerced;
    const HRESULT hr = VariantChangeType(&coerced, &peakList, 0, VT_DECIMAL);
    if (FAILED(hr)) return hr;
    m_peakListId = coerced;
  }
  Variant defaults, current;
  // Both arrays are mandatory here, while SetParams can do without the current one.
  if (FAILED(ReadValue(pInSet, "IRCDefaultCalibrationCoefficients", &defaults)) ||
      FAILED(ReadValue(pInSet, "IRCCurrentCalibrationCoefficients", &current)))
    return E_FAIL;
  const HRESULT hr = m_equation->ExternalCal(&defaults, &current);
  if (FAILED(hr)) return E_FAIL;
  // The state changes only after the equation has accepted the data: 2 here, 1 after InternalCal
  // and 0 after a revert.
  m_state = 2;
  return hr;
}

HRESULT CNQCalibration::InternalCal(VARIANT* pMassObs, VARIANT* pMassTheo, VARIANT* pWeights) {
  if (!m_equation) return E_FAIL;
  LONG n = 0;
  // The size of the observed masses is the count used to unpack all three arrays.
  if (FAILED(nqcal::CArrayVectorHelper::GetSASize(pMassObs, &n))) return E_FAIL;
  std::vector<double> obs, theo, weights;
  if (FAILED(nqcal::CArrayVectorHelper::UnpackVector(n, &obs, pMassObs)) ||
      FAILED(nqcal::CArrayVectorHelper::UnpackVector(n, &theo, pMassTheo)) ||
      FAILED(nqcal::CArrayVectorHelper::UnpackVector(n, &weights, pWeights)))
    return E_FAIL;
  const HRESULT hr = m_equation->InternalCal(obs, theo, weights);
  if (FAILED(hr)) return E_FAIL;
  m_state = 1;
  return hr;
}

HRESULT CNQCalibration::TimeToMass(double dblTime, double* dblMass) {
  if (!m_equation || !dblMass) return E_FAIL;
  *dblMass = 0.0;
  return m_equation->TimeToMass(dblTime, dblMass);
}

// The output is zeroed before the equation is checked, so without a calibration the caller gets 0
// along with E_FAIL. TimeToMass leaves the output untouched in that case.
HRESULT CNQCalibration::MassToTime(double dblMass, double* dblTime) {
  if (!dblTime) return E_FAIL;
  *dblTime = 0.0;
  if (!m_equation) return E_FAIL;
  return m_equation->MassToTime(dblMass, dblTime);
}

// Works in place on a one-dimensional array of doubles or floats. A pointsToUse of 0 or less means
// the whole array; with 1000 elements, 200 converts the first 200 and leaves the rest, and 1001 is
// refused. The loop ends at the first element that fails, and those before it are already
// converted, so after an error the array can hold both times and masses.
HRESULT CNQCalibration::ConvertArray(VARIANT* values, LONG pointsToUse, bool toMass) {
  if (!values) return E_POINTER;
  if (!m_equation) return E_FAIL;
  CVariantArray array(values);
  unsigned dims = 0;
  LONG n = 0;
  if (FAILED(array.GetDim(&dims)) || dims != 1 || FAILED(array.GetCount(1, &n))) return E_INVALIDARG;
  if (pointsToUse > 0) {
    if (pointsToUse > n) return E_INVALIDARG;
    n = pointsToUse;
  }
  // The mask strips flags such as VT_ARRAY and keeps the element type: VT_ARRAY | VT_R8 is 0x2005,
  // which leaves 5, VT_R8.
  const VARTYPE vt = array.GetVarType() & 0xFFF;
  if (vt != VT_R8 && vt != VT_R4) return E_INVALIDARG;
  // The elements are read and written in place by the claimed size: an array of other elements is refused.
  if (FAILED(array.CheckElementType())) return E_INVALIDARG;
  void* data = nullptr;
  HRESULT hr = array.AccessData(&data);
  if (FAILED(hr)) return hr;
  hr = S_OK;
  for (LONG i = 0; i < n; ++i) {
    // Floats are widened first, so the conversion itself runs in double for both element types.
    const double in = vt == VT_R8 ? static_cast<double*>(data)[i] : static_cast<float*>(data)[i];
    double out = 0.0;
    hr = toMass ? m_equation->TimeToMass(in, &out) : m_equation->MassToTime(in, &out);
    if (FAILED(hr)) return hr;
    if (vt == VT_R8) {
      static_cast<double*>(data)[i] = out;
    } else {
      if (std::fabs(out) > FLT_MAX) return E_FAIL;  // would be stored as an infinity
      static_cast<float*>(data)[i] = static_cast<float>(out);
    }
  }
  return hr;
}

HRESULT CNQCalibration::TimeToMassArray(VARIANT* pValues, LONG pointsToUse) {
  return ConvertArray(pValues, pointsToUse, true);
}

HRESULT CNQCalibration::MassToTimeArray(VARIANT* pValues, LONG pointsToUse) {
  return ConvertArray(pValues, pointsToUse, false);
}

// The caller's variant must be initialised, because its old content is freed first. It stays empty
// on every failure after that, and a count of 0 gives an array without elements, not an error.
HRESULT CNQCalibration::TimeSeriesToMassArray(double dblStartTime, double dblIncrement, LONG lPointsNumber,
                                              VARIANT* pMasses) {
  if (!pMasses) return E_POINTER;
  VariantClear(pMasses);
  if (!m_equation) return E_FAIL;
  if (lPointsNumber < 0) return E_INVALIDARG;
  SAFEARRAY* sa = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(lPointsNumber));
  if (!sa) return E_OUTOFMEMORY;
  void* data = nullptr;
  HRESULT hr = SafeArrayAccessData(sa, &data);
  if (FAILED(hr)) {
    SafeArrayDestroy(sa);
    return hr;
  }
  auto* masses = static_cast<double*>(data);
  // Each time is computed from its index and not by adding up increments, so rounding errors do
  // not build up along the series. With a start of 1000 and an increment of 0.5, point 3 lies at
  // 1001.5.
  for (LONG i = 0; i < lPointsNumber && SUCCEEDED(hr); ++i)
    hr = m_equation->TimeToMass(static_cast<double>(i) * dblIncrement + dblStartTime, &masses[i]);
  // The access has to end before the array can be destroyed, since SafeArrayDestroy refuses a
  // locked array.
  SafeArrayUnaccessData(sa);
  // A time the calibration cannot convert fails the whole series rather than handing out a made-up mass.
  if (FAILED(hr)) {
    SafeArrayDestroy(sa);
    return hr;
  }
  // From here the caller's variant owns the array, and VariantClear on it frees the memory.
  pMasses->vt = VT_ARRAY | VT_R8;
  pMasses->parray = sa;
  return S_OK;
}

// Copies by writing this calibration into a parameter set and letting a new object read it with
// SetParams, so the copy goes through the same checks as any other input. The read-only flag is
// not among the parameters, so the copy of a read-only calibration can be changed.
HRESULT CNQCalibration::Copy(INQCalibration** pCopy) {
  std::lock_guard<std::mutex> lock(m_copyLock);
  if (!pCopy) return E_POINTER;
  *pCopy = nullptr;
  if (!m_equation) return E_FAIL;
  ComPtr<INQCalibration> copy;
  HRESULT hr = CreateInstance(&copy);
  if (FAILED(hr)) return hr;
  ComPtr<INQParameterSet> input, errors;
  hr = CNQCalModelSets::NewSet(&input);
  if (SUCCEEDED(hr)) hr = BuildOutParSet(input.Get());
  if (SUCCEEDED(hr)) hr = CNQCalModelSets::NewSet(&errors);
  if (SUCCEEDED(hr)) hr = copy->SetParams(input.Get(), errors.Get());
  if (FAILED(hr)) return hr;
  *pCopy = copy.Detach();
  return S_OK;
}

HRESULT CNQCalibration::RevertToDefaultCal() {
  if (!m_equation) return E_FAIL;
  const HRESULT hr = m_equation->RevertToDefault();
  if (FAILED(hr)) return E_FAIL;
  m_state = 0;
  return hr;
}

// There is no way back: none of the methods here clears the flag, and ResetCalibration leaves it
// alone. From then on SetParams returns E_CAL_READ_ONLY.
HRESULT CNQCalibration::SetReadOnly() {
  m_readOnly = VARIANT_TRUE;
  return S_OK;
}

// The variant passed in must be initialised, since its content is freed before it receives its own
// copy of the id.
HRESULT CNQCalibration::get_PeakListID(VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  VariantClear(pVal);
  return VariantCopy(pVal, &m_peakListId);
}

// A value that cannot become a decimal leaves the old id in place, and the caller gets the
// conversion's error.
HRESULT CNQCalibration::put_PeakListID(VARIANT* newVal) {
  if (!newVal) return E_POINTER;
  Variant coerced;
  const HRESULT hr = VariantChangeType(&coerced, newVal, 0, VT_DECIMAL);
  if (SUCCEEDED(hr)) m_peakListId = coerced;
  return hr;
}

HRESULT CNQCalibration::GetCurrentCoeffs(VARIANT* pCurCoeffs) {
  if (!m_equation) return E_FAIL;
  if (!pCurCoeffs) return E_POINTER;
  return m_equation->GetCurrentCoeffs(pCurCoeffs);
}

HRESULT CNQCalibration::GetDefaultCoeffs(VARIANT* pDefCoeffs) {
  if (!m_equation) return E_FAIL;
  if (!pDefCoeffs) return E_POINTER;
  return m_equation->GetDefaultCoeffs(pDefCoeffs);
}

// Needs no equation; after a failed intake the state reads 0, because ResetCalibration clears it.
HRESULT CNQCalibration::GetState(LONG* pState) {
  if (!pState) return E_POINTER;
  *pState = m_state;
  return S_OK;
}

// Returns the stored id even when there is no equation, so success here does not mean that a
// conversion would work.
HRESULT CNQCalibration::GetEquationId(LONG* EquationId) {
  if (!EquationId) return E_POINTER;
  *EquationId = m_equationId;
  return S_OK;
}

HRESULT CNQCalibration::GetInstrumentMode(LONG* InstrumentMode) {
  if (!InstrumentMode) return E_POINTER;
  *InstrumentMode = m_instrumentMode;
  return S_OK;
}

// VARIANT_TRUE is -1, so callers should compare with VARIANT_FALSE and not with 1.
HRESULT CNQCalibration::get_IsReadOnly(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_readOnly;
  return S_OK;
}
