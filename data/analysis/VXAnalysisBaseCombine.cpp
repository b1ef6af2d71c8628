// The shared services over a run of spectra: extracted-ion chromatograms, combination and the overview bitmap.
#include "data/analysis/AnalysisKernels.h"
#include "data/analysis/VXAnalysisBase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Saves the current spectrum and makes it current again when the operation ends.
class CurrentSpectrumKeeper {
 public:
  // The constructor only notes the index. Declare the keeper before the first SetCurSpectrum call,
  // or it saves a position the operation has already changed.
  explicit CurrentSpectrumKeeper(VXAnalysisBase& analysis) : analysis_(analysis), saved_(analysis.GetSpectrumIndex()) {}
  ~CurrentSpectrumKeeper() { analysis_.SetCurSpectrum(saved_); }

 private:
  VXAnalysisBase& analysis_;
  long saved_;
};

// The buffers grow and never shrink, so their size can exceed the points of the current spectrum;
// use the count from the read, not size(). Growing may move the storage, so take data() again
// afterwards.
void Grow(std::vector<double>& a, std::vector<double>& b, size_t n) {
  if (n > a.size()) a.resize(n);
  if (n > b.size()) b.resize(n);
}

// The flight-time span of the stored x range under an engine: its first bin and its bin count (0 when none).
long TimeSpan(VXAnalysisCalEngine& engine, double low, double high, long& start) {
  // Rounding outward keeps both ends of the range inside a bin: times 100.4 and 200.2 give 100 and
  // 201, which is 102 bins.
  const double t1 = std::floor(engine.MassToTime(low));
  const double t2 = std::ceil(engine.MassToTime(high));
  // The limits are tested while the values are still doubles, because converting an out-of-range
  // double to long is undefined. On this return start is left as the caller set it.
  if (!std::isfinite(t1) || !std::isfinite(t2) || t2 - t1 + 1 > static_cast<double>(LONG_MAX / 2) ||
      t1 < static_cast<double>(LONG_MIN / 4) || t1 > static_cast<double>(LONG_MAX / 4))
    return 0;
  start = static_cast<long>(t1);
  return static_cast<long>(t2) - start + 1;
}

}  // namespace

// Sums the intensities of each mass range in each spectrum. With separate set, out and max need
// one entry per range; otherwise the ranges are added together into out[0] and max[0]. Each out
// array needs GetChroChSize(0) elements. The result is the number of spectra handled, or 0 when
// the input is unusable, a read fails or the progress callback stops the walk.
long VXAnalysisBase::GetXIC(const double* low, const double* high, int ranges, double* const* out, double* max,
                            int separate) {
  const unsigned long length = GetChroChSize(0);
  if (length < 1 || low == nullptr || high == nullptr || out == nullptr || max == nullptr || ranges < 1) return 0;
  CurrentSpectrumKeeper keeper(*this);
  // Switches the axis cache on for this call and empties it on each way out, early returns
  // included. Being declared after the keeper it is destroyed first, so the saved spectrum is
  // restored with the cache already off.
  struct CacheScope {
    TimeAxisCache& cache;
    explicit CacheScope(TimeAxisCache& c) : cache(c) { cache = TimeAxisCache{}, cache.on = true; }
    ~CacheScope() { cache = TimeAxisCache{}; }
  } cacheScope(m_timeAxisCache);
  // Starting from the lowest double lets the first sum become the maximum even when it is zero or
  // negative.
  for (int r = 0; r < (separate ? ranges : 1); ++r) max[r] = -DBL_MAX;

  // With an original calibration and both engines the sums are made on the flight-time axis;
  // otherwise spectra are read and summed as masses.
  const bool timeWay = m_origCalExists && m_acqEngine && m_calEngine;
  std::vector<double> x, y;
  if (timeWay) {
    double lo = 0.0, hi = 0.0;
    GetSpectrumAcqRange(lo, hi);
    long start = 0;
    const long size = TimeSpan(*m_acqEngine, lo, hi, start);
    if (size <= 0) return 0;
    Grow(x, y, static_cast<size_t>(std::min<long>(size, static_cast<long>(kCombineCapacity))));
  }
  std::vector<double> sums(static_cast<size_t>(ranges));
  // Where each range lies on the cached axis, found once for all the spectra on it.
  struct AxisRange {
    // These four values are the key: the found positions hold only while the cached axis, its
    // point count and the range's limits stay the same. StoredTimes raises the generation whenever
    // it stores a new axis.
    unsigned generation = 0;
    unsigned long count = 0;
    double lo = 0.0, hi = 0.0;
    size_t start = 0, end = 0;
  };
  std::vector<AxisRange> onAxis(static_cast<size_t>(ranges));
  long processed = 0;
  bool stopped = false;
  // The dead-time correction is made only for the points summed; the last spectrum read is read again whole at
  // the end, so what a read leaves behind (its base peak) is as after a walk of whole spectra.
  m_timeAxisCache.sumsOnly = timeWay;
  long last = -1;
  // The progress callback is asked about ten times: 95 spectra give a step of 9 and ten calls,
  // while fewer than 20 give a step of 1.
  const unsigned long every = std::max(1ul, length / 10);
  long moved = SetCurSpectrum(0);
  for (unsigned long scan = 0; scan < length; ++scan) {
    if (moved < 0) break;
    const unsigned long n = GetSpectrumSize();
    // A point count beyond what a spectrum can hold comes from a damaged index: the spectrum counts as empty.
    if (n != 0 && n <= kCombineCapacity) {
      Grow(x, y, n);
      unsigned long count = 0;
      // Cleared before each read, since the mass path below does not set it and a value left by an
      // earlier spectrum would start a correction.
      m_timeAxisCache.saturationLeft = false;
      if (timeWay) {
        if (!ReadTimeSpectrum(x.data(), y.data(), &count)) return 0;
        last = moved;
      } else {
        VXAnalysisCalEngine* engine = nullptr;
        if (!ReadSpectrum(x.data(), y.data(), &count, engine)) return 0;
        delete engine;
      }
      // The reported count is held to the buffer size, so the sums below cannot run past x and y.
      count = std::min<unsigned long>(count, x.size());
      int bin = 0;
      double shots = 0.0;
      const bool correct = m_timeAxisCache.saturationLeft && count > 0 && SaturationTerms(bin, shots);
      // A spectrum on the cached rising axis has its intensities still stored: each range converts the points
      // it sums and those its dead-time windows reach back to.
      const bool stored = timeWay && m_timeAxisCache.storedY != nullptr;
      // When the intensities are left stored, ConvertTimeOspreyData returns before writing x or y,
      // so the times must come from the cache and x holds old data.
      const double* t = stored ? m_timeAxisCache.times.data() : x.data();
      for (int r = 0; r < ranges; ++r) {
        // The limits are converted for each spectrum rather than once before the loop; the
        // comparison with the cached range then notices when the conversion gives other times.
        const double lo = timeWay ? m_calEngine->MassToTime(low[r]) : low[r];
        const double hi = timeWay ? m_calEngine->MassToTime(high[r]) : high[r];
        if (stored && count > 0) {
          AxisRange& a = onAxis[static_cast<size_t>(r)];
          if (a.generation != m_timeAxisCache.generation || a.count != count || a.lo != lo || a.hi != hi) {
            a = {m_timeAxisCache.generation, count, lo, hi, static_cast<size_t>(NearestIndex(t, count, lo)), 0};
            // The end is one past the last point not above hi. If the nearest point already lies
            // above hi, end equals start and the window is empty.
            a.end = a.start;
            while (a.end < count && t[a.end] <= hi) ++a.end;
          }
          size_t first = a.start;
          // On a rising axis the first point's window reaches back furthest.
          const double dead = m_tdcDeadTime, top = t[first];
          // Example with a dead time of 5 and times 100, 103, 106, 109: a range starting at 106
          // steps back to 103, which is 3 away, and stops before 100, which is 6 away.
          if (correct && a.end > first)
            while (first > 0 && top - t[first - 1] <= dead) --first;
          // Only the elements from first up to a.end are written. The rest of y still belongs to
          // earlier spectra and must not be read.
          StoredIntensityWindow(first, a.end, y.data());
          sums[static_cast<size_t>(r)] =
              correct ? SumCorrectedFrom(a.start, hi, t, y.data(), count, m_tdcDeadTime, bin, shots, true)
                      : SumIntensityFrom(a.start, hi, t, y.data(), count);
        } else if (!correct)
          sums[static_cast<size_t>(r)] = SumIntensityInRange(lo, hi, t, y.data(), count);
        else
          sums[static_cast<size_t>(r)] = SumCorrectedInRange(lo, hi, t, y.data(), count, m_tdcDeadTime, bin, shots);
      }
    } else {
      // An empty spectrum still gets its chromatogram point, with the value zero, so out stays
      // aligned with the scan numbers.
      std::fill(sums.begin(), sums.end(), 0.0);
    }
    if (separate) {
      for (int r = 0; r < ranges; ++r) {
        out[r][scan] = sums[static_cast<size_t>(r)];
        if (sums[static_cast<size_t>(r)] > max[r]) max[r] = sums[static_cast<size_t>(r)];
      }
    } else {
      double total = 0.0;
      // The ranges are summed independently, so a point lying in two overlapping ranges counts
      // twice in the total.
      for (double s : sums) total += s;
      out[0][scan] = total;
      if (total > max[0]) max[0] = total;
    }
    ++processed;
    if (m_walkProgress && (scan + 1) % every == 0 && !m_walkProgress()) {
      stopped = true;
      break;
    }
    // The walk relies on -1 moving on to the next spectrum; a negative result ends it at the next
    // test.
    moved = SetCurSpectrum(-1);
  }
  // With this flag off, the read below takes the full path of ConvertTimeOspreyData, including the
  // correction of the whole spectrum and RecordBasePeak. The buffers already fit, as this spectrum
  // was read into them before.
  m_timeAxisCache.sumsOnly = false;
  if (last >= 0 && SetCurSpectrum(last) >= 0) {
    unsigned long count = 0;
    ReadTimeSpectrum(x.data(), y.data(), &count);
  }
  return stopped ? 0 : processed;
}

// Reads the current spectrum into buffers it enlarges as needed. It returns false for a spectrum
// without points as well as for a failed read; callers that must tell these apart check
// GetSpectrumSize first, as CombineMassSpectra does.
bool VXAnalysisBase::ReadCurrentSpectrum(std::vector<double>& x, std::vector<double>& y, unsigned long& count) {
  count = 0;
  const unsigned long n = GetSpectrumSize();
  if (n == 0) return false;
  Grow(x, y, n);
  VXAnalysisCalEngine* engine = nullptr;
  const int ok = ReadSpectrum(x.data(), y.data(), &count, engine);
  // ReadSpectrum can hand back an engine through this pointer; it is not needed here and is
  // released even when the read failed.
  delete engine;
  count = std::min<unsigned long>(count, x.size());
  return ok != 0;
}

// Passes each readable spectrum of the ranges that meets the event filter to use, and returns how
// many were passed, which is the divisor for an average. Range ends are inclusive and count from
// zero. Spectra that cannot be reached or read are skipped; -1 means the progress callback stopped
// the walk.
template <class Use>
int VXAnalysisBase::WalkSpectra(const RangeInt* ranges, int count, unsigned long eventFilter, std::vector<double>& x,
                                std::vector<double>& y, Use use) {
  int used = 0;
  long total = 0, walked = 0;
  // A reversed range adds nothing to the total: 10 to 19 and 5 to 4 together give 10.
  for (int r = 0; r < count && ranges; ++r)
    total += std::max(0l, static_cast<long>(ranges[r].last) - ranges[r].first + 1);
  const long every = std::max(1l, total / 10);
  for (int r = 0; r < count && ranges; ++r) {
    for (long s = ranges[r].first; s <= ranges[r].last; ++s) {
      if (m_walkProgress && ++walked % every == 0 && !m_walkProgress()) return -1;
      const long moved = SetCurSpectrum(s);
      if (moved < 0) continue;
      if (!EventPasses(GetChroEventAt(static_cast<unsigned long>(s)), eventFilter)) continue;
      if (GetSpectrumSize() > kCombineCapacity) continue;
      unsigned long read = 0;
      if (!ReadCurrentSpectrum(x, y, read)) continue;
      use(x.data(), y.data(), read);
      ++used;
    }
  }
  return used;
}

// Adds the spectra into bins one time unit wide, averages them unless sumOnly is set, and
// subtracts the background made the same way. On success the caller owns both arrays and must free
// them with delete[]. Centroid data, or data without both engines and an original calibration,
// goes to the point-by-point merge instead.
int VXAnalysisBase::CombineSpectra(double** x, double** y, unsigned long* count, VXAnalysisCalEngine*& engine,
                                   const RangeInt* add, int addRanges, const RangeInt* subtract, int subtractRanges,
                                   int sumOnly, unsigned long eventFilter, double tolerance) {
  if (IsSpectrumCentroid() || !m_origCalExists || !m_acqEngine || !m_calEngine)
    return CombineMassSpectra(x, y, count, engine, add, addRanges, subtract, subtractRanges, sumOnly, eventFilter,
                              tolerance);
  if (x == nullptr || y == nullptr || count == nullptr) return 0;
  double lo = 0.0, hi = 0.0;
  GetSpectrumAcqRange(lo, hi);
  long start = 0;
  const long size = TimeSpan(*m_acqEngine, lo, hi, start);
  *count = 0;
  if (size < 1 || size > static_cast<long>(kCombineCapacity)) return 0;
  // The incoming engine must be null or a heap object the caller gives up. It has already been
  // replaced if the walk is stopped later and 0 is returned.
  delete engine;
  engine = m_calEngine->Copy();

  const size_t bins = static_cast<size_t>(size);
  std::unique_ptr<double[]> outX(new double[bins]), outY(new double[bins]());
  for (size_t b = 0; b < bins; ++b)
    outX[b] = m_calEngine->TimeToMass(static_cast<double>(start + static_cast<long>(b)));
  CurrentSpectrumKeeper keeper(*this);

  std::vector<double> wx, wy;
  auto binInto = [&](double* target) {
    // The target is captured by value because it is a parameter of the outer lambda and would be
    // gone by the time the inner one runs.
    return [&, target](const double* px, const double* py, size_t n) {
      for (size_t i = 0; i < n; ++i) {
        // Adding a half before the cut to an integer rounds positive times to the nearest bin:
        // 1234.6 becomes 1235, which is bin 235 when start is 1000.
        const double t = m_calEngine->MassToTime(px[i]) + 0.5;
        // Written as a negated comparison so that a NaN time is skipped too.
        if (!(std::fabs(t) < 1e15)) continue;
        const long bin = static_cast<long>(t) - start;
        if (bin >= 0 && bin < size) target[bin] += py[i];
      }
    };
  };
  const int added = WalkSpectra(add, addRanges, eventFilter, wx, wy, binInto(outY.get()));
  if (added < 0) return 0;
  // The divisor is the number of spectra really used, not the length of the ranges.
  if (!sumOnly && added > 0)
    for (size_t b = 0; b < bins; ++b) outY[b] /= added;
  std::unique_ptr<double[]> background(new double[bins]());
  const int subtracted = WalkSpectra(subtract, subtractRanges, eventFilter, wx, wy, binInto(background.get()));
  if (subtracted < 0) return 0;
  if (subtracted > 0) {
    for (size_t b = 0; b < bins; ++b) {
      // Example for one bin: four added spectra summing to 40 and two background spectra summing
      // to 6 give 10 - 3 = 7, or 40 - 6 = 34 with sumOnly.
      const double bg = sumOnly ? background[b] : background[b] / subtracted;
      outY[b] -= bg;
      if (outY[b] < 0.0) outY[b] = 0.0;
    }
  }
  *x = outX.release();
  *y = outY.release();
  *count = static_cast<unsigned long>(size);
  return 1;
}

// Merges the spectra as point lists without a fixed bin grid, and leaves engine alone. Even when
// it returns FALSE for an empty result it has handed over two arrays that the caller must free;
// when stopped by the progress callback it leaves the outputs untouched.
int VXAnalysisBase::CombineMassSpectra(double** x, double** y, unsigned long* count, VXAnalysisCalEngine*& engine,
                                       const RangeInt* add, int addRanges, const RangeInt* subtract, int subtractRanges,
                                       int sumOnly, unsigned long eventFilter, double tolerance) {
  if (x == nullptr || y == nullptr || count == nullptr) return 0;
  CurrentSpectrumKeeper keeper(*this);
  // Once a centroid spectrum has been met this stays set, so later merges and the final
  // subtraction use the caller's tolerance instead of 1e-5.
  bool centroidSeen = false;
  std::vector<double> accX, accY, mergeX, mergeY, wx, wy;
  bool stopped = false;
  // Steps the walk progress as WalkSpectra does.
  auto accumulate = [&](const RangeInt* ranges, int n) {
    accX.clear();
    accY.clear();
    int used = 0;
    long total = 0, walked = 0;
    for (int r = 0; r < n && ranges; ++r) total += std::max(0l, static_cast<long>(ranges[r].last) - ranges[r].first + 1);
    const long every = std::max(1l, total / 10);
    for (int r = 0; r < n && ranges; ++r) {
      long moved = SetCurSpectrum(ranges[r].first);
      // The step to the next spectrum sits in the loop header so that a continue for a filtered or
      // oversized spectrum still advances. A break leaves this range and goes on with the next
      // one.
      for (long s = ranges[r].first; s <= ranges[r].last; ++s, moved = SetCurSpectrum(-1)) {
        if (m_walkProgress && ++walked % every == 0 && !m_walkProgress()) {
          stopped = true;
          return used;
        }
        if (moved < 0) break;
        if (!EventPasses(GetChroEventAt(static_cast<unsigned long>(s)), eventFilter)) continue;
        if (IsSpectrumCentroid()) centroidSeen = true;
        // A point count beyond what combining holds comes from a damaged index; reading it would only exhaust memory.
        const unsigned long points = GetSpectrumSize();
        if (points > kCombineCapacity) continue;
        // A spectrum without points is not read but still counts in the average (or the background).
        unsigned long read = 0;
        if (points > 0 && !ReadCurrentSpectrum(wx, wy, read)) break;
        // Room for the points of both lists, cut to the merged number afterwards.
        mergeX.resize(accX.size() + read);
        mergeY.resize(accX.size() + read);
        const size_t merged = AddSpectra(accX.data(), accY.data(), accX.size(), wx.data(), wy.data(), read,
                                         mergeX.data(), mergeY.data(), centroidSeen ? tolerance : 1e-5);
        mergeX.resize(merged);
        mergeY.resize(merged);
        accX.swap(mergeX);
        accY.swap(mergeY);
        ++used;
      }
    }
    return used;
  };

  const int added = accumulate(add, addRanges);
  if (stopped) return 0;
  // The copy is needed because the next accumulate call clears and refills accX and accY with the
  // background.
  std::vector<double> avgX = accX, avgY = accY;
  if (!sumOnly && added > 1)
    for (double& v : avgY) v /= added;
  const int subtracted = accumulate(subtract, subtractRanges);
  if (stopped) return 0;
  if (!sumOnly && subtracted > 1)
    for (double& v : accY) v /= subtracted;

  std::vector<double> resX, resY;
  if (!avgX.empty() && !accX.empty() && subtractRanges > 0) {
    resX.resize(avgX.size());
    resY.resize(avgX.size());
    const size_t n = SubSpectra(avgX.data(), avgY.data(), avgX.size(), accX.data(), accY.data(), accX.size(),
                                resX.data(), resY.data(), centroidSeen ? tolerance : 1e-5);
    resX.resize(n);
    resY.resize(n);
  } else {
    resX.swap(avgX);
    resY.swap(avgY);
  }

  // Drop the zero points that the merge left 1e-11 before their successor.
  const size_t n = resX.size();
  std::unique_ptr<double[]> outX(new double[std::max<size_t>(n, 1)]), outY(new double[std::max<size_t>(n, 1)]);
  size_t kept = 0;
  for (size_t r = 0; r < n; ++r) {
    // A zero between two nonzero or two zero neighbours is dropped, so 5, 0, 7 becomes 5, 7. A
    // zero at the edge of a peak, as in 0, 0, 7, is kept.
    if (r > 0 && r + 1 < n && resX[r] + kTinyValue == resX[r + 1] && resY[r] == 0.0 &&
        ((resY[r - 1] != 0.0 && resY[r + 1] != 0.0) || (resY[r - 1] == 0.0 && resY[r + 1] == 0.0))) {
      ++r;  // the next point takes its place
    }
    outX[kept] = resX[r];
    outY[kept++] = resY[r];
  }
  *count = static_cast<unsigned long>(kept);
  *x = outX.release();
  *y = outY.release();
  return kept > 0 ? TRUE : FALSE;
}

// Gives the bin count and the mass range that CombineSpectra works with on the time axis; both
// pointers are optional. The limit kCombineCapacity is not applied here, so a larger number than
// CombineSpectra accepts can come back.
int VXAnalysisBase::GetCombineSpectraSize(double* low, double* high) {
  if (!m_acqEngine) return 0;
  double lo = 0.0, hi = 0.0;
  GetSpectrumAcqRange(lo, hi);
  if (low) *low = lo;
  if (high) *high = hi;
  long start = 0;
  const long size = TimeSpan(*m_acqEngine, lo, hi, start);
  return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

// Here first and last count from one, unlike the ranges of WalkSpectra, hence the s - 1 below.
// Unreadable spectra are skipped, and the last spectrum visited stays current.
double VXAnalysisBase::GetMaxY(int first, int last) {
  if (first < 1 || last < first) return 0.0;
  double maxY = 0.0;
  std::vector<double> x, y;
  for (long s = first; s <= last; ++s) {
    unsigned long read = 0;
    if (SetCurSpectrum(s - 1) < 0 || !ReadCurrentSpectrum(x, y, read)) continue;
    for (unsigned long i = 0; i < read; ++i) maxY = std::max(maxY, y[i]);
  }
  return maxY;
}

// Builds an image of count rows by width columns, one byte per cell and one row per spectrum,
// which the caller frees with delete[]. first counts from one. A negative maxY asks for the
// maximum of the whole run, zero for that of the rows shown, and a positive one is used as given;
// the value found is handed back.
unsigned char* VXAnalysisBase::GetCombineSpectraBitmap(int first, int count, double xLow, double xHigh, int width,
                                                       int levels, int lowPerMille, int highPerMille, double& maxY) {
  if (width < 1 || !(xHigh >= xLow) || count < 1) return nullptr;
  const long spectra = static_cast<long>(GetNumSpectra());
  const long start = first < 1 ? 1 : first;
  long end = start + count - 1;
  // Only the reading is cut short: with 100 spectra, first 91 and count 20, rows 0 to 9 are filled
  // and the other ten stay zero.
  if (end >= spectra) end = spectra;
  if (end < start) return nullptr;
  if (maxY < 0.0) maxY = GetMaxY(1, static_cast<int>(spectra));
  if (maxY == 0.0) maxY = GetMaxY(static_cast<int>(start), static_cast<int>(end));
  if (!(maxY > 0.0)) return nullptr;
  const size_t total = static_cast<size_t>(count) * static_cast<size_t>(width);
  if (total > (size_t{1} << 31)) return nullptr;
  std::unique_ptr<unsigned char[]> image(new unsigned char[total]());

  const double step = (xHigh - xLow) / width;
  const double lowLevel = lowPerMille * maxY * 0.001;
  const double highLevel = highPerMille * maxY * 0.001;
  // Example with maxY 2000, limits of 10 and 500 per mille and 255 levels: the limits are 20 and
  // 1000, and 510 gives 490 * 255 / 980, cut to 127. Testing the low limit first means the
  // division is not reached when the high limit is not above it.
  auto level = [&](double p) -> unsigned char {
    if (p <= lowLevel) return 0;
    if (p >= highLevel) return static_cast<unsigned char>(levels);
    return static_cast<unsigned char>(static_cast<int>((p - lowLevel) * levels / (highLevel - lowLevel)));
  };
  std::vector<double> x, y;
  for (long s = start; s <= end; ++s) {
    unsigned long read = 0;
    if (SetCurSpectrum(s - 1) < 0 || !ReadCurrentSpectrum(x, y, read)) continue;
    unsigned char* row = image.get() + static_cast<size_t>(s - start) * static_cast<size_t>(width);
    int c = 0;
    double edge = xLow + step, m = 0.0;
    for (unsigned long i = 0; i < read && c < width; ++i) {
      m = std::max(m, y[i]);
      if (x[i] > edge) {
        // Columns jumped over by a gap take the same level as the one being closed. With columns
        // one wide from 0, a point at 0.5 of height 3 and the next at 3.2 of height 8, columns 0
        // to 2 take the level of 8.
        do {
          row[c++] = level(m);
          edge += step;
        } while (edge < x[i] && c < width);
        m = 0.0;
      }
    }
    // The columns after the last point take what is left in m, which is zero when that point
    // closed a column.
    for (; c < width; ++c) row[c] = level(m);
  }
  return image.release();
}
