// The peak detector's working steps over one intensity array: noise windows and levels, the peak width model and
// its segments, segment smoothing, the first-derivative peak scan, centroid, area and half-height positions.
// Positions are sample indices until the detector converts them. Nothing here outlives one detection call.
#pragma once

#include "NQParamLib/INQParameterSet.h"
#include "NQSpl/CNoiseFilterEngine.h"
#include "NQSpl/INQPeakDetect.h"

#include <cstdint>
#include <vector>

struct INQCalibration;

namespace nqspl {

struct NoiseWindow {
  double xStart;
  double xEnd;
  double xMid;
  LONG iStart;
  LONG iEnd;  // inclusive
  LONG iMid;
};

struct WidthModelPoint {
  double boundary;
  double param;  // half-width in samples, or resolving power
};

class WidthSegment {
 public:
  WidthSegment() = default;
  WidthSegment(LONG w, LONG s, LONG e) : halfWidth(w), iStart(s), iEnd(e) {}
  virtual ~WidthSegment() = default;
  LONG halfWidth = 0;
  LONG iStart = 0;
  LONG iEnd = 0;  // inclusive
};

class DetectedPeak {
 public:
  virtual ~DetectedPeak() = default;
  float centroid = 0;
  float height = 0;
  float baseline = 0;
  float area = 0;
  float leftHalf = 0;
  float rightHalf = 0;
  float signalToNoise = 0;
  float apex = 0;
  float leftEdge = 0;
  float leftEdgeY = 0;
  float rightEdge = 0;
  float rightEdgeY = 0;
};

using NoiseWindows = std::vector<NoiseWindow>;
using NoiseLevels = std::vector<double>;
using WidthModel = std::vector<WidthModelPoint>;
using WidthSegments = std::vector<WidthSegment>;
using DetectedPeaks = std::vector<DetectedPeak>;

// Working arrays of a detection, kept per thread between calls so that repeated detections do not pay for fresh
// memory each time; slot k of type T holds at least n elements. What a call leaves in them is not used again.
// Arrays over kKeptScratchBytes are let go when the outermost ScratchCall of the thread ends, so one large
// spectrum does not leave its working memory behind for the life of the thread.
template <class T>
T* ScratchArray(int slot, size_t n);
constexpr size_t kKeptScratchBytes = size_t{1} << 20;

// Marks a detection call on this thread; nested calls share the outermost one's scratch.
class ScratchCall {
 public:
  ScratchCall();
  ~ScratchCall();
  ScratchCall(const ScratchCall&) = delete;
  ScratchCall& operator=(const ScratchCall&) = delete;
};

// Bytes the calling thread's scratch arrays hold.
size_t ScratchBytesHeld();

// Widths are held within what the filters take and what the data can use.
LONG WidthCap(LONG n);

// Noise windows: consecutive runs of at least 1025 samples (unless the remainder is shorter) whose X spans the
// width; a width <= 0 gives one window over all samples. X ascending.
template <class X>
HRESULT BuildNoiseWindows(const X* x, LONG n, double width, NoiseWindows& windows);
HRESULT BuildNoiseWindowsRawData(INQCalibration* cal, double startTime, double increment, LONG n, double widthMass,
                                 NoiseWindows& windows);

// The first index among samples 0..n-2 whose X is not below v (lo) or above v (up); n - 1 when there is none.
template <class X>
LONG LowerIndex(const X* x, LONG n, double v);
template <class X>
LONG UpperIndex(const X* x, LONG n, double v);

// Noise levels of the three threshold types; the windows and one level per window. The samples are the
// unsmoothed copy. X arrays give X (xs, X's element type) or a calibrated time series (cal, start, increment).
struct NoiseSource {
  const void* x = nullptr;  // X array, or null for raw data
  bool xIsDouble = true;
  INQCalibration* cal = nullptr;
  double startTime = 0.0;
  double increment = 0.0;
};
template <class T>
HRESULT NoiseLevelsFor(INQParameterSet* params, const T* y, LONG n, const NoiseSource& source, double minNoise,
                       LONG thresholdType, NoiseWindows& windows, NoiseLevels& levels);

// Reads the model and its points (sorted by boundary; of equal neighbouring params only the first kept).
HRESULT ReadWidthModel(INQParameterSet* params, LONG* model, WidthModel& points);

// Width segments over an X array and over a calibrated time series; both end with FinishSegments.
template <class X>
HRESULT BuildWidthSegments(const X* x, LONG n, LONG model, WidthModel& points, WidthSegments& segments);
HRESULT BuildWidthSegmentsRawData(INQCalibration* cal, LONG n, double startTime, double increment, LONG model,
                                  WidthModel& points, WidthSegments& segments);
// The rules every segment list ends with: cover 0..n-1 in order, no empty run, neighbours differ in half-width,
// half-widths within WidthCap(n).
void FinishSegments(WidthSegments& segments, LONG n);

// Smooths y in place, run by run, with a Savitzky-Golay filter of the run's half-width.
template <class T>
HRESULT SmoothSegments(T* y, LONG n, const WidthSegments& segments);

// Savitzky-Golay first derivative following the segments (half the run's half-width, at least 3 per side).
// The 16-bit members hold their derivative as signed 16-bit values.
template <class T>
struct DerivativeOf {
  using type = T;
};
template <>
struct DerivativeOf<uint16_t> {
  using type = int16_t;
};
template <class T>
HRESULT FirstDerivative(const T* y, typename DerivativeOf<T>::type* d, LONG n, const WidthSegments& segments);

// The first largest value of y[0..n-1] and its index.
template <class T>
HRESULT FindMaximum(const T* y, LONG n, T* value, ULONG* index);

// The weighted noise line of window k: level at index i = slope * i + intercept.
void LocalNoiseLine(double* slope, double* intercept, size_t k, const NoiseWindows& windows, const NoiseLevels& levels);

// Peak scan on the smoothed samples: candidates cut at the derivative's sign changes, kept above the S/N
// threshold, then centroid and area by the set's centroid parameters.
template <class T>
HRESULT FindPeaks(INQParameterSet* params, const T* y, LONG n, double snThreshold, const NoiseWindows& windows,
                  const NoiseLevels& levels, const WidthSegments& segments, DetectedPeaks& peaks);
template <class T>
HRESULT CentroidAndArea(const T* y, LONG n, double percent, LONG areaMode, DetectedPeaks& peaks);
// Half-height crossings on the unsmoothed samples.
template <class T>
void HalfHeightWidth(const T* y, LONG n, DetectedPeaks& peaks);

}  // namespace nqspl
