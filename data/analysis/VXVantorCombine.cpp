// Work across many raw spectra of a MALDI file: combined spectra, the spectra image and extracted-ion
// chromatograms. Every spectrum is converted with an engine made from its own calibration context.
#include "data/analysis/VXVantorAnalysis.h"

#include "data/calibration/VXAnalysisCalEngine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <new>

namespace {

// Limits a combined grid to 33,554,432 points, so the x and y arrays of CombineSpectra take at
// most 256 MiB each.
constexpr uint64_t kMaxCombinePoints = uint64_t{1} << 25;
constexpr uint64_t kMaxImageBytes = uint64_t{1} << 31;

// An index derived from a computed position, clamped into [lo, hi]; NaN gives lo.
long ClampIndex(double v, long lo, long hi) {
  // Both range tests come before the cast because converting a double that does not fit a long is
  // undefined. A value strictly between the limits is truncated, which is why callers that want
  // the nearest index add 0.5 first.
  if (!(v > static_cast<double>(lo))) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<long>(v);
}

using EnginePtr = std::unique_ptr<VXAnalysisCalEngine>;

}  // namespace

// Walks the points once in time order and interpolates linearly at each grid position. (mA, y0)
// and (mP, y1) are the ends of the current segment; yP is the latest intensity seen at mP. With
// points 100 -> 10 and 102 -> 20, grid position 101 gives 20 - 10 * 1 / 2 = 15, emitted when a
// point above 102 arrives. A point whose mass falls below mP is skipped, so the segments run
// upward in mass.
bool VXVantorAnalysis::WalkOntoGrid(unsigned long points, const double* intensities, double startTime, double binSize,
                                    int firstColumn, int lastColumn, double gridStart, double gridStep,
                                    VXAnalysisCalEngine* engine, double* out, bool add, unsigned char* row, double maxY,
                                    bool finishOne) {
  if (!engine || !intensities) return false;
  // Level output divides by maxY and writes to row, so both must be usable when out is null. The
  // negated test also refuses a NaN maxY.
  if (!out && (!(maxY > 0) || !row)) return false;
  double mP = 0, mA = 0, y0 = 0, y1 = 0, yP = 0;
  double g = gridStart;
  long c = firstColumn;
  // The value at grid position g from the segment ending at the previous point.
  auto emit = [&](double value) {
    if (out) {
      out[c] = add ? out[c] + value : value;
    } else {
      // With maxY 200 a value of 50 becomes level 64. A value equal to maxY computes to 256 and is
      // held at 255, as the byte would otherwise wrap to 0.
      const double level = std::floor(value * 256.0 / maxY);
      row[c] = static_cast<unsigned char>(level < 0 ? 0 : level > 255 ? 255 : level);
    }
  };
  auto valueAt = [&](double at) {
    // Exactly on a point, the first and last intensities seen at that mass are averaged. Without a
    // repeated mass the two are equal and the point's own intensity results.
    if (at == mP) return (yP + y1) / 2;
    // The two masses are equal only while both still hold their starting 0; this keeps the
    // interpolation below from dividing by zero.
    if (mP == mA) return y1;
    return y1 - (y1 - y0) * (mP - at) / (mP - mA);
  };
  double t = startTime;
  for (unsigned long i = 0; i < points && c <= lastColumn; ++i, t += binSize) {
    const double m = engine->TimeToMass(t);
    if (m > mP) {
      // Grid positions are filled one point late, once a point of higher mass has arrived.
      for (; g <= mP && c <= lastColumn; ++c, g += gridStep) emit(valueAt(g));
      // The next segment starts from the last intensity of a repeated mass, while y1 keeps the
      // first one seen at the new mass.
      y0 = yP;
      y1 = yP = intensities[i];
      mA = mP;
      mP = m;
    } else if (m == mP) {
      yP = intensities[i];  // a repeated mass replaces the pending intensity
    }
  }
  // No later point arrives to release positions up to the last mass, so at most one more column is
  // filled here when the caller asks for it.
  if (finishOne && c <= lastColumn && g <= mP) emit(valueAt(g));
  return true;
}

// Overwrites the values in out instead of adding, and leaves out the final column step. A negative
// point count is refused because the cast to unsigned would make it huge.
bool VXVantorAnalysis::GetCombineSpecValues(int points, const double* intensities, double startTime, double binSize,
                                            int firstColumn, int lastColumn, double gridStart, double gridStep,
                                            VXAnalysisCalEngine* engine, double* out, unsigned char* row, double maxY) {
  if (points < 0 || firstColumn < 0) return false;
  return WalkOntoGrid(static_cast<unsigned long>(points), intensities, startTime, binSize, firstColumn, lastColumn,
                      gridStart, gridStep, engine, out, false, row, maxY, false);
}

// Collects the layout of a range of spectra and tells whether all of them share one, in which case
// CombineSpectra can add them point by point. A count below 1 selects every spectrum. With 10
// spectra, first 8 and count 5 reduce count to 3. The caller sees the corrected count but not a
// corrected first, which is passed by value.
bool VXVantorAnalysis::FillInCombineSpectraArrays(int first, int& count, std::vector<unsigned long>& sizes,
                                                  std::vector<double>& binSizes, std::vector<double>& startTimes,
                                                  std::vector<unsigned long>& types,
                                                  std::vector<std::string>& calContexts) {
  const long total = static_cast<long>(GetRawSpectraCount());
  if (first < 1) first = 1;
  if (count < 1) {
    first = 1;
    count = static_cast<int>(total);
  } else if (static_cast<long>(first) + count - 1 > total) {
    count = static_cast<int>(std::max<long>(total - first + 1, 0));
  }
  const size_t n = static_cast<size_t>(std::max(count, 0));
  sizes.resize(n);
  binSizes.resize(n);
  startTimes.resize(n);
  types.resize(n);
  calContexts.resize(n);
  bool alike = true;
  for (size_t k = 0; k < n; ++k) {
    SpectrumInfo info;
    info.type = types[k];
    info.cal = calContexts[k];
    // A spectrum that cannot be described is recorded with 0 points, so callers skip it as they do
    // an empty one.
    if (!DescribeSpectrum(static_cast<unsigned long>(first) + k, info)) info.points = 0;
    sizes[k] = info.points;
    binSizes[k] = info.points ? info.binSize : 0.0;
    startTimes[k] = info.points ? info.startTime : 0.0;
    // Type and calibration of a spectrum without points keep what the caller's vectors held
    // before.
    if (info.points) {
      types[k] = info.type;
      calContexts[k] = info.cal;
    }
    // The comparison is exact on purpose: point-by-point sums are valid only when every time axis
    // is identical. An empty spectrum among filled ones also makes the range unlike.
    if (k > 0 && alike)
      alike = sizes[k] == sizes[0] && types[k] == types[0] && binSizes[k] == binSizes[0] &&
              startTimes[k] == startTimes[0] && calContexts[k] == calContexts[0];
  }
  return alike;
}

namespace {

// The first and last mass of each non-empty spectrum, the overall range and the reference grid step.
struct MassLayout {
  std::vector<EnginePtr> engines;
  double low = DBL_MAX;
  double high = 0.0;
  double step = 0.0;
  uint64_t points = 0;
};

}  // namespace

// Computes the range and point count of the resampled grid over all spectra, by the same formula
// as CombineSpectra. One spectrum of 1000 points from mass 500 to 1500 gives a step of 1 and
// floor(1000 / 1 + 2) = 1002 points. The result is 0 when no grid can be made.
int VXVantorAnalysis::GetCombineSpectraSize(double* low, double* high) {
  m_calWarned = false;
  int count = 0;
  std::vector<unsigned long> sizes, types;
  std::vector<double> bins, starts;
  std::vector<std::string> cals;
  FillInCombineSpectraArrays(1, count, sizes, bins, starts, types, cals);
  if (count <= 0) return 0;
  double lo = DBL_MAX, hi = 0.0;
  long ref = -1;
  double refFirst = 0, refLast = 0;
  unsigned long largest = 0;
  for (int k = 0; k < count; ++k) {
    if (sizes[k] == 0) continue;
    EnginePtr e(MakeEngine(cals[k], types[k]));
    if (!e) return 0;
    const double m0 = e->TimeToMass(starts[k]);
    const double m1 = e->TimeToMass(starts[k] + static_cast<double>(sizes[k] - 1) * bins[k]);
    lo = std::min(lo, m0);
    hi = std::max(hi, m1);
    largest = std::max(largest, sizes[k]);
    // The spectrum with the smallest time bin sets the grid step; on a tie the first one stays.
    if (ref < 0 || bins[k] < bins[ref]) {
      ref = k;
      refFirst = m0;
      refLast = m1;
    }
  }
  // GetMaxY and GetCombineSpectraBitmap scan the file for this size only while it is 0, so raising
  // it here can spare them the scan.
  m_maxSpectrumSize = std::max(m_maxSpectrumSize, largest);
  if (ref < 0) return 0;
  const double d = (refLast - refFirst) / static_cast<double>(sizes[ref]);
  // A reference spectrum with a single point has equal first and last masses, hence step 0, and
  // ends here.
  if (!(d > 0)) return 0;
  const double n = std::floor((hi - lo) / d + 2.0);
  if (!(n >= 1) || n > static_cast<double>(kMaxCombinePoints)) return 0;
  if (low) *low = lo;
  if (high) *high = hi;
  return static_cast<int>(n);
}

// Averages the spectra first..last, writing the clamped limits back to the caller. Spectra of
// identical layout are summed on their time axis, which is then calibrated; others are
// interpolated onto a uniform mass grid and engine stays null.
bool VXVantorAnalysis::CombineSpectra(double** x, double** y, unsigned long* n, VXAnalysisCalEngine*& engine,
                                      std::string* /*unused*/, int& first, int& last) {
  m_calWarned = false;
  if (!x || !y || !n) return false;
  *x = *y = nullptr;
  *n = 0;
  engine = nullptr;
  const int total = static_cast<int>(std::min<unsigned long>(GetRawSpectraCount(), 0x7FFFFFFF));
  if (first < 1) first = 1;
  if (last > total) last = total;
  // Past this test the range holds at least one spectrum, which the reads of sizes[0] and cals[0]
  // below depend on.
  if (first > last) return false;
  int count = last - first + 1;
  std::vector<unsigned long> sizes, types;
  std::vector<double> bins, starts;
  std::vector<std::string> cals;
  const bool alike = FillInCombineSpectraArrays(first, count, sizes, bins, starts, types, cals);
  // The divisor counts every spectrum of the range, so empty ones lower the average.
  const double spectra = static_cast<double>(last - first + 1);
  auto fail = [&] {
    delete[] * x;
    delete[] * y;
    *x = *y = nullptr;
    *n = 0;
    return false;
  };
  if (alike) {
    const unsigned long points = sizes[0];
    // When all spectra are empty the call succeeds with null arrays and a count of 0.
    if (points == 0) return true;
    *x = new (std::nothrow) double[points];
    *y = new (std::nothrow) double[points]();
    if (!*x || !*y) return fail();
    double t = starts[0];
    for (unsigned long k = 0; k < points; ++k, t += bins[0]) (*x)[k] = t;
    for (int k = 0; k < count; ++k) {
      if (!ReadRawBlock(static_cast<unsigned long>(first + k), m_block)) return fail();
      // A block shorter than its declared length adds nothing to the remaining points.
      const size_t m = std::min<size_t>(points, m_block.size());
      for (size_t p = 0; p < m; ++p) (*y)[p] += m_block[p];
    }
    for (unsigned long k = 0; k < points; ++k) (*y)[k] /= spectra;
    VXAnalysisCalEngine* e = nullptr;
    if (!CalibrateSpectrumData(cals[0], *x, points, types[0], e, true)) return fail();
    engine = e;
    *n = points;
    return true;
  }
  // Resampling onto a grid with the finest spacing of the range.
  std::vector<EnginePtr> engines(static_cast<size_t>(count));
  // The first pass needs only the end points of each spectrum to find the common range. Its
  // engines are kept for the second pass, which reads the intensities.
  double lo = DBL_MAX, hi = 0.0;
  long ref = -1;
  double refFirst = 0, refLast = 0;
  for (int k = 0; k < count; ++k) {
    if (sizes[k] == 0) continue;
    engines[k].reset(MakeEngine(cals[k], types[k]));
    if (!engines[k]) return fail();
    const double m0 = engines[k]->TimeToMass(starts[k]);
    const double m1 = engines[k]->TimeToMass(starts[k] + static_cast<double>(sizes[k] - 1) * bins[k]);
    lo = std::min(lo, m0);
    hi = std::max(hi, m1);
    if (ref < 0 || bins[k] < bins[ref]) {
      ref = k;
      refFirst = m0;
      refLast = m1;
    }
  }
  // Nothing is allocated up to the grid arrays, so these exits can return without the cleanup in
  // fail.
  if (ref < 0) return false;
  const double d = (refLast - refFirst) / static_cast<double>(sizes[ref]);
  if (!(d > 0)) return false;
  const double grid = std::floor((hi - lo) / d + 2.0);
  if (!(grid >= 1) || grid > static_cast<double>(kMaxCombinePoints)) return false;
  const unsigned long points = static_cast<unsigned long>(grid);
  *x = new (std::nothrow) double[points];
  *y = new (std::nothrow) double[points]();
  if (!*x || !*y) return fail();
  (*x)[0] = lo;
  for (unsigned long k = 1; k < points; ++k) (*x)[k] = (*x)[k - 1] + d;
  for (int k = 0; k < count; ++k) {
    if (sizes[k] == 0) continue;
    if (!ReadRawBlock(static_cast<unsigned long>(first + k), m_block)) return fail();
    // Adds this spectrum to the running sum in y, including the final column step.
    WalkOntoGrid(m_block.size(), m_block.data(), starts[k], bins[k], 0, static_cast<int>(points - 1), lo, d,
                 engines[k].get(), *y, true, nullptr, 0.0, true);
  }
  for (unsigned long k = 0; k < points; ++k) (*y)[k] /= spectra;
  *n = points;
  return true;
}

void VXVantorAnalysis::GetMaxSpectrumSize() {
  unsigned long largest = 0;
  const unsigned long count = GetRawSpectraCount();
  for (unsigned long i = 1; i <= count; ++i) largest = std::max(largest, GetRawSpectrumArrayLength(i));
  m_maxSpectrumSize = largest;
}

// Gives the highest intensity in the range, or 0 when there is none above it. Unreadable spectra
// are passed over, and a last beyond the file stops at its final spectrum.
double VXVantorAnalysis::GetMaxY(int first, int last) {
  if (first < 1 || last < first) return 0.0;
  if (m_maxSpectrumSize == 0) GetMaxSpectrumSize();
  const unsigned long count = GetRawSpectraCount();
  double top = 0.0;
  for (unsigned long i = static_cast<unsigned long>(first); i <= static_cast<unsigned long>(last) && i <= count; ++i) {
    if (!ReadRawBlock(i, m_block)) continue;
    for (double v : m_block) top = std::max(top, v);
  }
  return top;
}

// Draws one row per spectrum and one column per mass step of (high - low) / width, each showing a
// peak intensity as a level. A negative maxY is replaced by the maximum of the whole file and 0 by
// that of the shown range; a positive one is used as given. The image keeps the requested count of
// rows, so rows past the last spectrum stay 0.
unsigned char* VXVantorAnalysis::GetCombineSpectraBitmap(int first, int count, double low, double high, int width,
                                                         int maxLevel, int lowPermille, int highPermille,
                                                         double& maxY) {
  m_calWarned = false;
  if (width <= 0 || !(high >= low) || count < 1) return nullptr;
  if (first < 1) first = 1;
  const long total = static_cast<long>(GetRawSpectraCount());
  const long last = std::min<long>(static_cast<long>(first) + count - 1, total);
  if (first > last) return nullptr;
  if (m_maxSpectrumSize == 0) GetMaxSpectrumSize();
  if (m_maxSpectrumSize == 0) return nullptr;
  if (maxY < 0)
    maxY = GetMaxY(1, static_cast<int>(total));
  else if (maxY == 0)
    maxY = GetMaxY(first, static_cast<int>(last));
  if (!(maxY > 0)) return nullptr;
  // Sized in 64 bits: a large image must not wrap to a small buffer.
  const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(width);
  if (bytes > kMaxImageBytes) return nullptr;
  std::unique_ptr<unsigned char[]> image(new (std::nothrow) unsigned char[bytes]());
  if (!image) return nullptr;
  const double w = (high - low) / width;
  const double lowLevel = lowPermille * maxY * 0.001;
  const double highLevel = highPermille * maxY * 0.001;
  auto levelOf = [&](double v) -> unsigned char {
    double level;
    // With maxY 1000, limits 100 and 900 permille and maxLevel 255, an intensity of 500 gives
    // floor(400 * 255 / 800) = 127. If both limits coincide, these two tests take every ordinary
    // value and the division is not reached.
    if (v <= lowLevel)
      level = 0;
    else if (v >= highLevel)
      level = maxLevel;
    else
      level = std::floor((v - lowLevel) * maxLevel / (highLevel - lowLevel));
    return static_cast<unsigned char>(std::clamp(level, 0.0, 255.0));
  };
  for (long s = first; s <= last; ++s) {
    unsigned char* row = image.get() + static_cast<uint64_t>(s - first) * static_cast<uint64_t>(width);
    SpectrumInfo info;
    // A skipped spectrum leaves its row at the zeros set on allocation, whereas a missing engine
    // below abandons the whole image.
    if (!DescribeSpectrum(static_cast<unsigned long>(s), info) || info.points == 0) continue;
    if (!ReadRawBlock(static_cast<unsigned long>(s), m_block)) continue;
    EnginePtr e(MakeEngine(info.cal, info.type));
    if (!e) return nullptr;
    const double tLow = e->MassToTime(low), tHigh = e->MassToTime(high);
    const long points = static_cast<long>(std::min<size_t>(m_block.size(), m_maxSpectrumSize));
    const double t0 = info.startTime, step = info.binSize;
    if (points == 0 || !(step > 0)) continue;
    const double tEnd = t0 + static_cast<double>(points - 1) * step;
    if (t0 > tHigh || tEnd < tLow) continue;
    long iS = 0;
    if (tLow > t0) {
      iS = ClampIndex((tLow - t0) / step + 0.5, 0, points);
      // Rounding may pick a point just before tLow; this moves on to the first one inside. With t0
      // 1000, step 2 and tLow 1004.6, index 2 lies at 1004, so 3 is used.
      if (static_cast<double>(iS) * step < tLow - t0) ++iS;
    }
    const long iE = ClampIndex((std::min(tEnd, tHigh) - t0) / step, 0, points - 1);
    long col = 0;
    double edge = low + w;
    double top = 0;
    for (long i = iS; i <= iE && col < width; ++i) {
      top = std::max(top, m_block[static_cast<size_t>(i)]);
      const double m = e->TimeToMass(t0 + static_cast<double>(i) * step);
      // The peak is held until a point passes the column's right edge, and that point still counts
      // toward it. Where points are sparse, one level fills several columns: with low 100 and w 1,
      // a step from mass 100.5 to 103.2 fills columns 0 to 2.
      if (edge < m || i == iE) {
        const unsigned char level = levelOf(top);
        for (; col < width && edge < m; ++col, edge += w) row[col] = level;
        // After the last point in range no further edge can be crossed, so its level fills the
        // rest of the row.
        if (i == iE)
          for (; col < width; ++col) row[col] = level;
        top = 0;
      }
    }
  }
  return image.release();
}

// Sums the intensities inside each mass window for every spectrum. Each output array needs room
// for GetRawSpectraCount() values. On a failure part way the result is 0, the arrays are partly
// filled and *maxOut is untouched.
long VXVantorAnalysis::GetXIC(const double* lowMass, const double* highMass, int windows, double* const* out,
                              double* maxOut, int multiple) {
  m_calWarned = false;
  if (windows < 1 || !lowMass || !highMass || !out) return 0;
  const int outputs = multiple ? windows : 1;
  for (int k = 0; k < outputs; ++k)
    if (!out[k]) return 0;
  const unsigned long count = GetRawSpectraCount();
  double top = 0.0;
  std::vector<double> times(2 * static_cast<size_t>(windows));
  for (unsigned long s = 1; s <= count; ++s) {
    // Zeroed before the spectrum is examined, so an empty one still has a defined value in the
    // chromatogram.
    for (int k = 0; k < outputs; ++k) out[k][s - 1] = 0.0;
    SpectrumInfo info;
    if (!DescribeSpectrum(s, info)) return 0;
    if (info.points == 0) continue;
    if (!ReadRawBlock(s, m_block)) return 0;
    EnginePtr e(MakeEngine(info.cal, info.type));
    if (!e) return 0;
    const long points = static_cast<long>(m_block.size());
    const double t0 = info.startTime, step = info.binSize;
    double combined = 0.0;
    for (int w = 0; w < windows; ++w) {
      // Window limits become the nearest point indices, with the upper one excluded. With t0 1000
      // and step 2, times 1004.6 and 1011.2 give 2 and 6, so points 2 to 5 are summed. A low mass
      // of 0 or less starts at the first point; a high mass of 0 or less leaves the window empty.
      const long iL = lowMass[w] <= 0 ? 0 : ClampIndex((e->MassToTime(lowMass[w]) - t0) / step + 0.5, 0, points);
      const long iH = highMass[w] <= 0 ? 0 : ClampIndex((e->MassToTime(highMass[w]) - t0) / step + 0.5, 0, points);
      double sum = 0.0;
      for (long i = iL; i < iH; ++i) sum += m_block[static_cast<size_t>(i)];
      if (multiple) {
        out[w][s - 1] = sum;
        top = std::max(top, sum);
      } else {
        // Windows are summed independently, so a point lying in two overlapping windows counts
        // twice.
        combined += sum;
      }
    }
    if (!multiple) {
      out[0][s - 1] = combined;
      top = std::max(top, combined);
    }
  }
  if (maxOut) *maxOut = top;
  return static_cast<long>(count);
}
