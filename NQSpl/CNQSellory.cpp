/*
 * Stores calibrated spots with their positions, fits how calibration coefficient 1 varies over
 * those positions, and derives default calibration parameters from what remains. AddData keeps its
 * own copy of a spot's parameters, calibration and peaks; ClearData drops the spots but leaves
 * models and tolerances as they are. CalcSourceModel fits a quadratic surface and chooses its
 * origin, and CalcPlateModel then fits a tilt about that origin, so the source model has to be in
 * place first. CalcDefaultCalParams applies the product of both models at each spot and averages
 * the differences left between measured and default coefficients. Models also go in and out as
 * comma-separated text, and one recursive lock guards spots, models and tolerances.
 */
#include "NQSpl/CNQSellory.h"

#include "NQSpl/INQSplAnalysis.h"
#include "NQSpl/INQSpl.h"
#include "NQSpl/SplNamedParams.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/Variant.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

namespace nqspl {

namespace {

// The six blanks are listed outright rather than asked of the runtime, so reading a model does not
// depend on the current locale.
bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && IsCSpace(*p)) ++p;
  return p;
}

// "%ld": blanks, an optional sign, decimal digits; the rest of the piece is ignored.
bool ScanLong(const std::string& piece, long* out) {
  const char* p = SkipBlanks(piece.data(), piece.data() + piece.size());
  const char* end = piece.data() + piece.size();
  bool negative = false;
  // The sign is taken by hand because from_chars accepts no plus sign, and no minus sign for an
  // unsigned type. A second sign, as in "+-2", therefore fails as not a number.
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  unsigned long magnitude = 0;
  const auto r = std::from_chars(p, end, magnitude);
  if (r.ec == std::errc::invalid_argument) return false;
  // An out-of-range number still counts as read; it can never be a valid order.
  *out = r.ec == std::errc() && magnitude <= 0x7FFFFFFFul ? static_cast<long>(magnitude) * (negative ? -1 : 1) : -1;
  return true;
}

// "%lf": blanks, an optional sign, then a decimal or hexadecimal number, an infinity or a NaN; too large reads
// as an infinity, too small as zero, as the runtime gives them.
bool ScanDouble(const std::string& piece, double* out) {
  CNumberRules rules;
  rules.hex = true;
  return ParseCNumber(piece, *out, rules) != nullptr;
}

}  // namespace

// The order goes out as an integer, the origin and coefficients with 15 significant digits: {1, 0,
// 0, 1, 0, 0} gives "1,0,0,1,0,0". Fifteen digits do not carry every double exactly, so a model
// written and read back may differ in its last bits.
std::string FormatModel(const double* model, size_t count) {
  std::string text = StringPrintf("%ld,", static_cast<long>(model[0]));
  for (size_t i = 1; i < count; ++i) text += StringPrintf(i + 1 < count ? "%.15g," : "%.15g", model[i]);
  return text;
}

// Accepts text with at least count non-empty pieces whose first is the expected order. Empty
// pieces are skipped, so "1,,0,0,1,0,0" reads like "1,0,0,1,0,0", and text after the last needed
// piece is ignored.
std::optional<std::vector<double>> ParseModel(const std::string& text, size_t count, long order) {
  std::vector<std::string> pieces;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t comma = text.find(',', begin);
    if (comma == std::string::npos) comma = text.size();
    if (comma > begin) pieces.emplace_back(text, begin, comma - begin);
    if (pieces.size() == count) break;
    // When no comma is left, comma equals the text size, so begin moves one past it and the loop
    // ends.
    begin = comma + 1;
  }
  if (pieces.size() < count) return std::nullopt;
  long readOrder = 0;
  if (!ScanLong(pieces[0], &readOrder) || readOrder != order) return std::nullopt;
  std::vector<double> model(count);
  model[0] = static_cast<double>(order);
  for (size_t i = 1; i < count; ++i)
    if (!ScanDouble(pieces[i], &model[i])) return std::nullopt;
  return model;
}

// The layout is order, origin x, origin y, then coefficients by rising degree: 1, dx, dy, dx²,
// dx·dy, dy². Order 1 thus needs 3 + 3 = 6 values and order 2 needs 3 + 6 = 9. At the origin only
// the constant counts, since pow(0, 0) is 1, and the result is model[3].
double EvaluateModel(const double* model, size_t count, double x, double y) {
  const double dx = x - model[1], dy = y - model[2];
  const long order = static_cast<long>(model[0]);
  double sum = 0;
  size_t k = 3;
  for (long d = 0; d <= order && k < count; ++d)
    for (long j = 0; j <= d && k < count; ++j) sum += model[k++] * std::pow(dx, d - j) * std::pow(dy, j);
  return sum;
}

namespace {

// A reference handed back with success must be there.
template <class I>
HRESULT Got(HRESULT hr, const ComPtr<I>& p) {
  // Callers pass the creating call and its pointer in one expression. The pointer comes by
  // reference, so this test sees it after the call has filled it.
  if (FAILED(hr)) return hr;
  return p ? hr : E_POINTER;
}

// The first three values of a coefficient vector.
HRESULT ReadCoeffs(HRESULT got, const VARIANT& v, std::array<double, 3>* c) {
  if (FAILED(got)) return got;
  if (v.vt != (VT_ARRAY | VT_R8) || !v.parray || SafeArrayGetDim(v.parray) != 1) return E_FAIL;
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(v.parray, 1, &lo);
  SafeArrayGetUBound(v.parray, 1, &hi);
  // The bounds are inclusive, so 0 to 2 is three values; an empty array has its upper bound one
  // below the lower and fails here.
  if (hi - lo + 1 < 3) return E_FAIL;
  double* data = nullptr;
  HRESULT hr = SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&data));
  if (FAILED(hr)) return hr;
  std::copy(data, data + 3, c->begin());
  SafeArrayUnaccessData(v.parray);
  return S_OK;
}

HRESULT CurrentCoeffs(INQCalibration* cal, std::array<double, 3>* c) {
  Variant v;
  return ReadCoeffs(cal->GetCurrentCoeffs(&v), v, c);
}
HRESULT DefaultCoeffs(INQCalibration* cal, std::array<double, 3>* c) {
  Variant v;
  return ReadCoeffs(cal->GetDefaultCoeffs(&v), v, c);
}

// All peak records of a list, open for reading while the object lives.
class PeakRecords {
 public:
  // The destructor body runs before data_ is destroyed. That order matters because an array still
  // locked by SafeArrayAccessData cannot be destroyed.
  ~PeakRecords() {
    if (records_) SafeArrayUnaccessData(data_.parray);
  }
  HRESULT Read(INQPeakList* list) {
    HRESULT hr = list->GetData(nullptr, data_.Out());
    if (FAILED(hr)) return hr;
    // The element size must match the structure exactly, because the records are then walked with
    // plain pointer steps of that size.
    if (data_.vt != (VT_ARRAY | VT_RECORD) || !data_.parray || SafeArrayGetDim(data_.parray) != 1 ||
        SafeArrayGetElemsize(data_.parray) != sizeof(NQPeakListPeakStr))
      return E_FAIL;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(data_.parray, 1, &lo);
    SafeArrayGetUBound(data_.parray, 1, &hi);
    if (FAILED(hr = SafeArrayAccessData(data_.parray, reinterpret_cast<void**>(&records_)))) return hr;
    count_ = std::max<LONG>(0, hi - lo + 1);
    return S_OK;
  }
  const NQPeakListPeakStr* Records() const { return records_; }
  LONG Count() const { return count_; }

 private:
  Variant data_;
  // Stays null until the array has been opened, which is how the destructor knows whether there is
  // access to end. Call Read once per object, as a second call would overwrite the array while it
  // is still locked.
  NQPeakListPeakStr* records_ = nullptr;
  LONG count_ = 0;
};

// Replaces the parameter when the set has it, else adds it.
HRESULT WriteParam(INQParameterSet* set, const char* name, double value) {
  Bstr n(name);
  Variant v(value);
  VARIANT_BOOL present = VARIANT_FALSE;
  HRESULT hr = set->get_IsPresent(&n, &present);
  if (FAILED(hr)) return hr;
  return present == VARIANT_TRUE ? set->put_Value(&n, &v) : set->InsertParameter(&n, &v);
}

// Adds without looking for an existing value, unlike WriteParam. It serves the newly created
// result set, where each name is inserted at most once per call.
HRESULT InsertParam(INQParameterSet* set, const char* name, double value) {
  Bstr n(name);
  Variant v(value);
  return set->InsertParameter(&n, &v);
}

Variant Vector(const std::vector<double>& values) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
  if (!sa) return Variant();
  double* data = nullptr;
  if (SUCCEEDED(SafeArrayAccessData(sa, reinterpret_cast<void**>(&data)))) {
    std::copy(values.begin(), values.end(), data);
    SafeArrayUnaccessData(sa);
  }
  return Variant::FromArray(sa);
}

// One unweighted least-squares surface of the given order through the fitting tools.
HRESULT FitSurface(INQFittingTools* tools, LONG order, const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<double>& z, std::vector<double>* coeffs, double* chiSq) {
  Variant vx = Vector(x), vy = Vector(y), vz = Vector(z), vw = Vector(std::vector<double>(x.size(), 1.0));
  if (!vx.parray || !vy.parray || !vz.parray || !vw.parray) return E_OUTOFMEMORY;
  Variant vc, vcov;
  HRESULT hr = tools->FitXYPolynomial(order, &vx, &vy, &vz, &vw, &vc, &vcov, chiSq);
  if (FAILED(hr)) return hr;
  // A full polynomial in x and y has (order + 1)(order + 2) / 2 terms: 3 for a plane, 6 for a
  // quadratic. A shorter answer is refused and a longer one is cut to this length.
  const size_t terms = static_cast<size_t>((order + 1) * (order + 2) / 2);
  if (vc.vt != (VT_ARRAY | VT_R8) || !vc.parray) return E_FAIL;
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(vc.parray, 1, &lo);
  SafeArrayGetUBound(vc.parray, 1, &hi);
  if (static_cast<size_t>(std::max<LONG>(0, hi - lo + 1)) < terms) return E_FAIL;
  double* data = nullptr;
  if (FAILED(hr = SafeArrayAccessData(vc.parray, reinterpret_cast<void**>(&data)))) return hr;
  coeffs->assign(data, data + terms);
  SafeArrayUnaccessData(vc.parray);
  return S_OK;
}

HRESULT CreateFittingTools(ComPtr<INQFittingTools>& tools) {
  return Got(CoCreateInstance(CLSID_NQFittingTools, nullptr, CLSCTX_ALL, IID_INQFittingTools,
                              tools.ReleaseAndGetVoidAddress()),
             tools);
}

// The default coefficients of the instrument model built from a spot's parameters.
HRESULT InstrumentDefaults(INQParameterSet* params, std::array<double, 3>* d) {
  // A new model object is made for each call, so nothing set for one spot or one search step
  // carries over to the next. The parameters have to be set before the calibration object is
  // requested.
  ComPtr<INQInstrCalib> model;
  HRESULT hr = Got(
      CoCreateInstance(CLSID_NQInstrCalib, nullptr, CLSCTX_ALL, IID_INQInstrCalib, reinterpret_cast<void**>(&model)),
      model);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = model->SetParams(params, nullptr))) return hr;
  ComPtr<INQCalibration> cal;
  if (FAILED(hr = Got(model->GetCalObject(&cal), cal))) return hr;
  return DefaultCoeffs(cal, d);
}

bool AllFinite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

}  // namespace nqspl

const korvane::com::DispatchTable& CNQSellory::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQSellory>;
  // The numbers are the dispatch ids that late-bound callers use, so an id must not be changed or
  // given to another method. A property's getter and setter share one id, because the invocation
  // flags tell them apart.
  static const korvane::com::DispatchTable table{
      D::Method("ClearData", 1, &INQSellory::ClearData),
      D::Method("AddData", 2, &INQSellory::AddData).Params({"pPeaks", "pCal", "pSpectrumAndDefaultCalInfo"}),
      D::Method("GetNumDataPoints", 3, &INQSellory::GetNumDataPoints).Retval(),
      D::PropGet("SourceModelFitTolerancePPM", 11, &INQSellory::get_SourceModelFitTolerancePPM),
      D::PropPut("SourceModelFitTolerancePPM", 11, &INQSellory::put_SourceModelFitTolerancePPM),
      D::PropGet("PlateModelFitTolerancePPM", 12, &INQSellory::get_PlateModelFitTolerancePPM),
      D::PropPut("PlateModelFitTolerancePPM", 12, &INQSellory::put_PlateModelFitTolerancePPM),
      D::Method("CalcSourceModel", 4, &INQSellory::CalcSourceModel).Optional(0).Params({"pStatistics"}),
      D::Method("SetSourceModel", 5, &INQSellory::SetSourceModel).Params({"sourceModel"}),
      D::Method("CalcPlateModel", 6, &INQSellory::CalcPlateModel).Optional(0).Params({"pStatistics"}),
      D::Method("SetPlateModel", 7, &INQSellory::SetPlateModel).Params({"plateModel"}),
      D::Method("CalcDefaultCalParams", 8, &INQSellory::CalcDefaultCalParams).Retval().Params({"flags"}),
      D::Method("GetSourceModel", 9, &INQSellory::GetSourceModel).Retval(),
      D::Method("GetPlateModel", 10, &INQSellory::GetPlateModel).Retval(),
  };
  return table;
}

HRESULT CNQSellory::ClearData() {
  std::lock_guard lock(m_lock);
  m_points.clear();
  return S_OK;
}

// Returns S_FALSE, which still counts as success, when the list has no peaks or none with a
// reference mass; the spot is then not stored. The point is built completely before it joins
// m_points, so a failure on the way leaves the earlier spots unchanged.
HRESULT CNQSellory::AddData(INQPeakList* pPeaks, INQCalibration* pCal, INQParameterSet* pSpectrumAndDefaultCalInfo) {
  using namespace nqspl;
  if (!pPeaks || !pCal || !pSpectrumAndDefaultCalInfo) return E_POINTER;
  LONG count = 0;
  HRESULT hr = pPeaks->GetPeakCount(&count);
  if (FAILED(hr)) return hr;
  if (count < 1) return S_FALSE;
  {
    // The braces end the read access to this array before the list is asked for its data again
    // below.
    PeakRecords peaks;
    if (FAILED(hr = peaks.Read(pPeaks))) return hr;
    const NQPeakListPeakStr* r = peaks.Records();
    // SpotEstimates divides by the number of peaks with a reference mass, so a spot without one
    // must not get in.
    if (std::none_of(r, r + std::min(count, peaks.Count()), [](const auto& p) { return p.referenceMass > 0; }))
      return S_FALSE;
  }

  std::lock_guard lock(m_lock);
  double bounds[4];
  const char* names[4] = {"SPCLocationXMin", "SPCLocationXMax", "SPCLocationYMin", "SPCLocationYMax"};
  for (int i = 0; i < 4; ++i)
    if (FAILED(hr = ReadDouble(pSpectrumAndDefaultCalInfo, names[i], &bounds[i]))) return hr;
  DataPoint point;
  // The spot's position is the middle of its location range: limits of 10 and 14 give 12.
  point.x = (bounds[0] + bounds[1]) * 0.5;
  point.y = (bounds[2] + bounds[3]) * 0.5;
  if (FAILED(hr = Got(pSpectrumAndDefaultCalInfo->Copy(&point.params), point.params))) return hr;
  if (FAILED(hr = Got(pCal->Copy(&point.calibration), point.calibration))) return hr;
  Variant records;
  if (FAILED(hr = pPeaks->GetData(nullptr, &records))) return hr;
  if (FAILED(hr = Got(CoCreateInstance(CLSID_NQPeakList, nullptr, CLSCTX_ALL, IID_INQPeakList,
                                       reinterpret_cast<void**>(&point.peaks)),
                      point.peaks)))
    return hr;
  if (FAILED(hr = point.peaks->SetData(&records))) return hr;
  try {
    // An allocation failure is turned into a result code here, as a C++ exception must not leave a
    // COM method.
    m_points.push_back(std::move(point));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CNQSellory::GetNumDataPoints(LONG* numDataPoints) {
  if (!numDataPoints) return E_POINTER;
  std::lock_guard lock(m_lock);
  *numDataPoints = static_cast<LONG>(m_points.size());
  return S_OK;
}

namespace {

// The tolerance comes by reference so that it is read after the lock is taken; passed by value, it
// would be read in the caller without the lock.
HRESULT ReadTolerance(std::recursive_mutex& lock, const double& tolerance, double* out) {
  if (!out) return E_POINTER;
  std::lock_guard guard(lock);
  *out = tolerance;
  return S_OK;
}

// Only a positive number will do (NaN is not greater than 0).
HRESULT WriteTolerance(std::recursive_mutex& lock, double* tolerance, double value) {
  // Infinity passes this test and switches the limit off, though a fit whose deviation is not
  // finite is still rejected.
  if (!(value > 0)) return E_INVALIDARG;
  std::lock_guard guard(lock);
  *tolerance = value;
  return S_OK;
}

}  // namespace

HRESULT CNQSellory::get_SourceModelFitTolerancePPM(double* pVal) {
  return ReadTolerance(m_lock, m_sourceTolerance, pVal);
}
HRESULT CNQSellory::put_SourceModelFitTolerancePPM(double newVal) {
  return WriteTolerance(m_lock, &m_sourceTolerance, newVal);
}
HRESULT CNQSellory::get_PlateModelFitTolerancePPM(double* pVal) {
  return ReadTolerance(m_lock, m_plateTolerance, pVal);
}
HRESULT CNQSellory::put_PlateModelFitTolerancePPM(double newVal) {
  return WriteTolerance(m_lock, &m_plateTolerance, newVal);
}

// Gives one estimate of calibration coefficient 1 per spot, in the order of m_points, and on
// request each calibration's default for it. The first pass averages coefficients 0 and 2 over all
// spots; the second uses these shared values, so that differences between spots end up in
// coefficient 1. The caller must hold the lock and have at least one spot.
HRESULT CNQSellory::SpotEstimates(std::vector<double>* q, std::vector<double>* defaultC1) {
  using namespace nqspl;
  const size_t n = m_points.size();
  double sumC0 = 0, sumC2 = 0;
  HRESULT hr = S_OK;
  for (const DataPoint& p : m_points) {
    ComPtr<INQParameterSet> params;
    if (FAILED(hr = Got(p.calibration->GetParams(&params), params))) return hr;
    LONG equation = 0;
    if (FAILED(hr = ReadLong(params, "IRCCalibrationEquationId", &equation))) return hr;
    // The formula in the second pass fits this one equation, so a single spot with a different one
    // fails the whole calculation.
    if (equation != 10) return E_INVALIDARG;
    std::array<double, 3> c{};
    if (FAILED(hr = CurrentCoeffs(p.calibration, &c))) return hr;
    sumC0 += c[0];
    sumC2 += c[2];
    if (defaultC1) {
      std::array<double, 3> d{};
      if (FAILED(hr = DefaultCoeffs(p.calibration, &d))) return hr;
      defaultC1->push_back(d[1]);
    }
  }
  const double c0 = sumC0 / static_cast<double>(n), c2 = sumC2 / static_cast<double>(n);
  for (const DataPoint& p : m_points) {
    LONG count = 0;
    if (FAILED(hr = p.peaks->GetPeakCount(&count))) return hr;
    PeakRecords peaks;
    if (FAILED(hr = peaks.Read(p.peaks))) return hr;
    double sum = 0;
    long calibrants = 0;
    const NQPeakListPeakStr* r = peaks.Records();
    for (LONG i = 0; i < std::min(count, peaks.Count()); ++i) {
      if (!(r[i].referenceMass > 0)) continue;
      const double root = std::sqrt(static_cast<double>(r[i].referenceMass));
      double t = 0;
      // The spot's own calibration turns the measured mass back into a time, which removes that
      // calibration's effect before the shared coefficients are applied.
      if (FAILED(hr = p.calibration->MassToTime(r[i].centroidCoordinate, &t))) return hr;
      // Solves t = c0 + root · (1 - c2 · root) / s for s, and the square of the mean s is the
      // estimate. With c0 = c2 = 0, reference mass 10000 and t = 50, root is 100, s is 2 and the
      // estimate 4.
      sum += root * (1.0 - c2 * root) / (t - c0);
      ++calibrants;
    }
    const double mean = sum / static_cast<double>(calibrants);
    q->push_back(mean * mean);
  }
  return S_OK;
}

// Replaces the source model only when all checks have passed; after a failure both models are as
// before. At least 32 spots are required for the six coefficients.
HRESULT CNQSellory::CalcSourceModel(INQParameterSet* pStatistics) {
  using namespace nqspl;
  std::lock_guard lock(m_lock);
  const size_t n = m_points.size();
  if (n < 32) return SPL_E_SELLORY_TOO_FEW_POINTS;
  std::vector<double> z;
  HRESULT hr = SpotEstimates(&z, nullptr);
  if (FAILED(hr)) return hr;

  double minX = m_points[0].x, maxX = minX, minY = m_points[0].y, maxY = minY;
  for (const DataPoint& p : m_points) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  // The first fit is made about the middle of the spots' bounding box, which keeps x and y within
  // half the span and the squared terms small.
  double originX = (minX + maxX) * 0.5, originY = (minY + maxY) * 0.5;

  ComPtr<INQFittingTools> tools;
  if (FAILED(hr = CreateFittingTools(tools))) return hr;
  std::vector<double> x(n), y(n);
  // Recomputes both vectors from the stored positions instead of shifting them, so a second call
  // does not add to the first.
  const auto center = [&](double ox, double oy) {
    for (size_t i = 0; i < n; ++i) x[i] = m_points[i].x - ox, y[i] = m_points[i].y - oy;
  };
  center(originX, originY);
  std::vector<double> c;
  double chiSq = 0;
  if (FAILED(hr = FitSurface(tools, 2, x, y, z, &c, &chiSq))) return hr;

  // Setting both slopes of the surface to zero gives two linear equations with this determinant. A
  // positive value means a true peak or valley; a saddle gives a negative one. With c[1] = 4, c[3]
  // = c[5] = -1 and the rest zero, det is 4 and the peak lies at x = 2 from the origin.
  const double det = 4 * c[3] * c[5] - c[4] * c[4];
  if (det > 0) {
    const double xs = originX + (c[2] * c[4] - 2 * c[1] * c[5]) / det;
    const double ys = originY + (c[1] * c[4] - 2 * c[2] * c[3]) / det;
    // An extremum outside the area covered by spots would be extrapolated, so the centre of the
    // box then remains the origin.
    if (minX <= xs && xs <= maxX && minY <= ys && ys <= maxY) {
      center(xs, ys);
      std::vector<double> c2;
      double chiSq2 = 0;
      if (FAILED(hr = FitSurface(tools, 2, x, y, z, &c2, &chiSq2))) return hr;
      // A full quadratic is the same surface about any origin: the two chi-squares differ by rounding only.
      double sumZ2 = 0;
      // The sum of squares gives the comparison a margin on the scale of the data. For a nearly
      // perfect fit chiSq is close to zero, and a purely relative margin would let rounding
      // decide.
      for (double v : z) sumZ2 += v * v;
      if (chiSq2 <= chiSq * (1 + 1e-9) + 1e-12 * sumZ2) {
        c = std::move(c2);
        chiSq = chiSq2;
        originX = xs, originY = ys;
      }
    }
  }

  // The residual spread in parts per million of the value at the origin, with n - 6 degrees of
  // freedom. For 32 spots, chiSq = 2.6e-11 and c[0] = 1 it is sqrt(1e-12) · 1e6 = 1.
  const double sigma = std::sqrt(chiSq / static_cast<double>(n - 6)) * 1e6 / c[0];
  // Written before the tolerance test, so the caller can see the deviation of a rejected fit too.
  // A failure to write it does not fail the calculation.
  if (pStatistics) WriteParam(pStatistics, "SPLSellorySourceModelPPMStdev", sigma);
  // A fit that is not a number in any part would poison every later default calibration.
  if (!std::isfinite(sigma) || !AllFinite(c) || !std::isfinite(originX) || !std::isfinite(originY) ||
      sigma > m_sourceTolerance)
    return SPL_E_SELLORY_FIT_TOLERANCE;
  std::array<double, 9> model{2, originX, originY};
  // Dividing by the constant term makes the model a pure factor that is 1 at its origin. The
  // result is tested again because a very small c[0] can make finite coefficients overflow.
  for (size_t k = 0; k < 6; ++k) model[3 + k] = c[k] / c[0];
  if (!std::all_of(model.begin(), model.end(), [](double v) { return std::isfinite(v); }))
    return SPL_E_SELLORY_FIT_TOLERANCE;
  m_source = model;
  // The old plate tilt belonged to the previous source model, so it is reset to a factor of 1
  // everywhere. SetSourceModel, by contrast, leaves the plate model alone.
  m_plate = {1, 0, 0, 1, 0, 0};
  return S_OK;
}

// Fits a plane to the ratio of measured to default coefficient 1, about the origin of the current
// source model. A failed fit leaves the present plate model in force.
HRESULT CNQSellory::CalcPlateModel(INQParameterSet* pStatistics) {
  using namespace nqspl;
  std::lock_guard lock(m_lock);
  const size_t n = m_points.size();
  if (n < 4) return SPL_E_SELLORY_TOO_FEW_POINTS;
  const double originX = m_source[1], originY = m_source[2];
  std::vector<double> z, d1;
  HRESULT hr = SpotEstimates(&z, &d1);
  if (FAILED(hr)) return hr;
  for (size_t i = 0; i < n; ++i) z[i] /= d1[i];

  ComPtr<INQFittingTools> tools;
  if (FAILED(hr = CreateFittingTools(tools))) return hr;
  std::vector<double> x(n), y(n);
  for (size_t i = 0; i < n; ++i) x[i] = m_points[i].x - originX, y[i] = m_points[i].y - originY;
  std::vector<double> b;
  double chiSq = 0;
  if (FAILED(hr = FitSurface(tools, 1, x, y, z, &b, &chiSq))) return hr;

  // No division by the constant term is needed here, since the fitted values are already ratios.
  const double sigma = std::sqrt(chiSq / static_cast<double>(n - 1)) * 1e6;
  if (pStatistics) WriteParam(pStatistics, "SPLSelloryPlateModelPPMStdev", sigma);
  if (!std::isfinite(sigma) || !AllFinite(b) || sigma > m_plateTolerance) return SPL_E_SELLORY_FIT_TOLERANCE;
  // The fitted constant b[0] is replaced by 1, so only the tilt is kept. With b[1] = 3e-6, a spot
  // 10 units along x from the origin gets the factor 1.00003.
  m_plate = {1, originX, originY, 1, b[1], b[2]};
  return S_OK;
}

// The flags are bits that can be combined, each adding one parameter to the result. Every value
// returned is a complete new setting, not a correction, and starts from the first spot's
// parameters. On failure the caller's pointer stays null.
HRESULT CNQSellory::CalcDefaultCalParams(LONG flags, INQParameterSet** pResults) {
  using namespace nqspl;
  if (!pResults) return E_POINTER;
  *pResults = nullptr;
  std::lock_guard lock(m_lock);
  ComPtr<INQParameterSet> results;
  HRESULT hr = Got(CoCreateInstance(CLSID_NQParameterSet, nullptr, CLSCTX_ALL, IID_INQParameterSet,
                                    reinterpret_cast<void**>(&results)),
                   results);
  if (FAILED(hr)) return hr;
  LONG count = 0;
  // This takes the lock a second time on the same thread, which works because the mutex is
  // recursive.
  GetNumDataPoints(&count);
  if (count < 1) return SPL_E_SELLORY_TOO_FEW_POINTS;
  const std::array<double, 9> source = m_source;
  const std::array<double, 6> plate = m_plate;

  std::vector<ComPtr<INQParameterSet>> copies;
  double sumDelta0 = 0, sumRho1 = 0, sumRho2 = 0, firstD1 = 0;
  // A ratio over a default of zero (or not a number) is meaningless for the flag that needs it.
  bool badD1 = false, badD2 = false;
  for (size_t i = 0; i < m_points.size(); ++i) {
    const DataPoint& p = m_points[i];
    ComPtr<INQParameterSet> copy;
    // The factor and the trial offsets below are written to this copy, so the stored spot is
    // unchanged and the calculation can be repeated.
    if (FAILED(hr = Got(p.params->Copy(&copy), copy))) return hr;
    copies.push_back(copy);
    const double a =
        EvaluateModel(source.data(), source.size(), p.x, p.y) * EvaluateModel(plate.data(), plate.size(), p.x, p.y);
    // The factor goes in before the defaults are computed, so they already include the influence
    // of position and the averages hold what is common to the spots.
    if (FAILED(hr = WriteParam(copy, "IRCCalAFactor", a))) return hr;
    std::array<double, 3> d{}, c{};
    if (FAILED(hr = InstrumentDefaults(copy, &d))) return hr;
    if (FAILED(hr = CurrentCoeffs(p.calibration, &c))) return hr;
    badD1 |= !(d[1] != 0 && std::isfinite(d[1]));
    badD2 |= !(d[2] != 0 && std::isfinite(d[2]));
    // Coefficient 0 is compared by difference, coefficients 1 and 2 by ratio. Ratios of 1.01 and
    // 1.03 at two spots, for example, make rho1 = 1.02.
    sumDelta0 += c[0] - d[0];
    sumRho1 += c[1] / d[1];
    sumRho2 += c[2] / d[2];
    if (i == 0) firstD1 = d[1];
  }
  const double n = static_cast<double>(m_points.size());
  const double delta0 = sumDelta0 / n, rho1 = sumRho1 / n, rho2 = sumRho2 / n;
  INQParameterSet* first = copies[0];

  if (flags & splSelloryDetectorPosition) {
    if (badD1) return E_FAIL;
    constexpr const char* kOffset = "IRCDetectorPositionOffsetMM";
    // There is no direct formula from coefficient 1 to the offset, so the offset is searched with
    // the secant method until the model's default for the first spot comes within 1e-6 of the
    // target. If it already does, the present offset is returned.
    const double target = rho1 * firstD1;
    double xPrev = 0, yPrev = firstD1, step = 1.0;
    if (FAILED(hr = ReadDouble(first, kOffset, &xPrev))) return hr;
    for (int tries = 0; std::fabs(yPrev - target) > std::fabs(target) * 1e-6;) {
      // The search also stops after 32 trials or when the next step is 0.001 or less, and the last
      // offset tried is then the answer.
      if (std::fabs(step) <= 0.001 || tries >= 32) break;
      const double xNew = xPrev + step;
      Bstr name(kOffset);
      Variant value(xNew);
      if (FAILED(hr = first->put_Value(&name, &value))) return hr;
      std::array<double, 3> d{};
      if (FAILED(hr = InstrumentDefaults(first, &d))) return hr;
      const double yNew = d[1];
      // Draws a line through the last two trials and steps to where it meets the target. From
      // offset 0 with y = 100 to offset 1 with y = 102, a target of 103 lies at 1.5, so the next
      // step is 0.5.
      const double next = xPrev + (target - yPrev) * (xNew - xPrev) / (yNew - yPrev) - xNew;
      xPrev = xNew, yPrev = yNew, ++tries;
      // A model that does not react (or answers no number) ends the search at the last value tried.
      if (!std::isfinite(next)) break;
      // The limit of 10 either way keeps a nearly flat stretch of the model from throwing the
      // search far off.
      step = std::clamp(next, -10.0, 10.0);
    }
    if (FAILED(hr = InsertParam(results, kOffset, xPrev))) return hr;
  }
  if (flags & splSelloryTOFOffset) {
    double v = 0;
    if (FAILED(hr = ReadDouble(first, "IRCTOFOffsetNS", &v))) return hr;
    // The mean difference is added to the present offset: 12.5 with a mean of -0.3 becomes 12.2.
    if (FAILED(hr = InsertParam(results, "IRCTOFOffsetNS", v + delta0))) return hr;
  }
  if (flags & splSelloryBFactor) {
    if (badD2) return E_FAIL;
    double v = 0;
    if (FAILED(hr = ReadDouble(first, "IRCParamBFactor", &v))) return hr;
    if (FAILED(hr = InsertParam(results, "IRCParamBFactor", v * rho2))) return hr;
  }
  *pResults = results.Detach();
  return S_OK;
}

namespace {

// The array's length fixes how many numbers are written, 9 for the source and 6 for the plate
// model. Formatting happens under the lock, so the text cannot mix values from two models.
template <size_t N>
HRESULT WriteModel(std::recursive_mutex& lock, const std::array<double, N>& model, BSTR* out) {
  if (!out) return E_POINTER;
  try {
    std::lock_guard guard(lock);
    *out = Bstr(nqspl::FormatModel(model.data(), N)).Detach();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The text is parsed completely before the lock is taken and anything is copied, so a text that is
// refused leaves the old model whole.
template <size_t N>
HRESULT ReadModel(std::recursive_mutex& lock, BSTR text, long order, std::array<double, N>* model) {
  try {
    const auto read = nqspl::ParseModel(Bstr::Copy(text).ToAnsi(), N, order);
    if (!read) return E_INVALIDARG;
    std::lock_guard guard(lock);
    std::copy(read->begin(), read->end(), model->begin());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

// The order passed here must fit the array: 2 goes with nine values, and 1 with the six of the
// plate model.
HRESULT CNQSellory::SetSourceModel(BSTR sourceModel) { return ReadModel(m_lock, sourceModel, 2, &m_source); }
HRESULT CNQSellory::SetPlateModel(BSTR plateModel) { return ReadModel(m_lock, plateModel, 1, &m_plate); }
HRESULT CNQSellory::GetSourceModel(BSTR* sourceModel) { return WriteModel(m_lock, m_source, sourceModel); }
HRESULT CNQSellory::GetPlateModel(BSTR* plateModel) { return WriteModel(m_lock, m_plate, plateModel); }
