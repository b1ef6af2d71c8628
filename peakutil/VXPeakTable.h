// A trace's peaks, owned and ordered, with look-ups by x, filtered iteration, user-label matching, the list
// calculators, a text dump and the peak-finding kernels that fill it.
#pragma once

#include "peakutil/VXPeakTableElement.h"
#include "peakutil/tagVXPeakFilterStruct.h"
#include "platform/core/WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class VXUserPkLabels;
class ResCalcPeakCalc;
class SNPeakCalc;

class VXPeakTable : public serial::ArchiveObject {
 public:
  static const serial::ArchiveClass kArchiveClass;  // no schema of its own

  VXPeakTable() = default;
  VXPeakTable(const VXPeakTable& other);
  VXPeakTable& operator=(const VXPeakTable& other);
  ~VXPeakTable() override;

  // The stored form: the peaks as the framework's object array. A loaded table's order is not known.
  const serial::ArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
  void Serialize(serial::Archive& ar) override;

  int32_t GetNumPeaks() const { return static_cast<int32_t>(m_peaks.size()); }
  VXPeakTableElement* GetPeak(int32_t index) const;
  BOOL GetPeakApex(double* x, double* y, int32_t index) const;
  void AddPeak(const VXPeakTableElement& element);
  void AddPeak(VXPeakTableElement* element);  // the table takes ownership
  void AddPeak(double apexX, double apexY, uint32_t apexIndex, double leftX, double leftY, uint32_t leftIndex,
               double rightX, double rightY, uint32_t rightIndex, double centroidX, double area, double centroidLeftX,
               double centroidLeftY, double centroidRightX, double centroidRightY, int32_t charge);
  void SetPeak(double apexX, double apexY, uint32_t apexIndex, double leftX, double leftY, uint32_t leftIndex,
               double rightX, double rightY, uint32_t rightIndex, double centroidX, double area, double centroidLeftX,
               double centroidLeftY, double centroidRightX, double centroidRightY, int32_t charge, int32_t index);
  VXPeakTableElement* RemovePeak(int32_t index);  // the caller owns the result
  BOOL DeletePeak(int32_t index);
  void DeleteAllPeaks();

  void SortPeakTable(int method);
  int GetSortMethod() const { return m_sortMethod; }
  int32_t GetPeakNearest(double value, int useCentroid);
  VXPeakTableElement* GetPeakInRange(double x1, double x2, uint32_t filterFlags, const tagVXPeakFilterStruct* filter,
                                     int useCentroid);
  void GetAllPeaksInRange(std::vector<VXPeakTableElement*>& peaks, double x1, double x2, uint32_t filterFlags,
                          const tagVXPeakFilterStruct* filter, int useCentroid);
  void RestartFilteredPeak() { m_filterCursor = 0; }
  VXPeakTableElement* GetNextFilteredPeak(uint32_t filterFlags, const tagVXPeakFilterStruct* filter);
  bool IsPeakInRegion(double x1, double x2) const;
  void RemoveDuplicatedPeaks();
  void MatchUserPeakLabels(VXUserPkLabels* labels, int useCentroid, uint32_t filterFlags,
                           const tagVXPeakFilterStruct* filter);
  void ClearUserPeakLabels();
  BOOL DoResCalcOnList(const double* x, const double* y, ResCalcPeakCalc* calc);
  int DoSignalToNoiseOnList(const double* x, const double* y, uint32_t n, SNPeakCalc* calc);
  void DumpToFile(const char* path) const;
  void CopyPeakTable(const VXPeakTable* other);

  // Profile kernel: scans a window mean along the data and brackets each peak between two valley points.
  int32_t FindPeaks(const double* x, const double* y, uint32_t n, double areaScale, double threshold, int filterType,
                    int filterWidth, int filterIncrement, double areaThreshold, int minWidth, int maxWidth,
                    double noiseThreshold, double centroidPercent, int integrationMethod, int massProcessing,
                    int maxCharge, int maxIsotopes, double relMin, double relMax, int lastSegment, double x1, double x2,
                    int gaussFit);
  // Centroided data: every point at or above the threshold is a peak.
  int32_t BuildCentroidPeakTable(const double* x, const double* y, uint32_t n, double threshold, int maxCharge,
                                 int maxIsotopes, double relMin, double relMax, int lastSegment, double x1, double x2);
  // Divisor kernel: maxima in windows whose width grows with the index.
  int32_t FindPeaks(const double* x, const double* y, uint32_t n, double threshold, double divisor,
                    double centroidPercent, int integrationMethod, int massProcessing, int maxCharge, int maxIsotopes,
                    double relMin, double relMax, int lastSegment, double x1, double x2, int gaussFit);
  // Float x with unsigned 32-bit intensities, whole trace, no segments.
  int32_t FindPeaks(const float* x, const uint32_t* y, uint32_t n, double areaScale, double threshold, int filterType,
                    int filterWidth, int filterIncrement, double areaThreshold, int minWidth, int maxWidth,
                    double noiseThreshold, double centroidPercent, int integrationMethod);
  void CentroidPeaks(const float* x, const uint32_t* y, uint32_t n, double centroidPercent);

 protected:
  void SwapPeaks(int32_t i, int32_t j);
  void Sort3Peaks(int32_t i, int32_t j, int32_t k);
  void Swap3Peaks(int32_t i, int32_t j, int32_t k);
  void QuickSort(int32_t start, int32_t count);

  int32_t CentroidFindPeaks(const double* x, const double* y, uint32_t n, double x1, double x2, double threshold,
                            double divisor, double centroidPercent);
  BOOL FindMaxIndex(const double* y, uint32_t n, int32_t start, int32_t end, int32_t mode, int32_t& index,
                    double threshold) const;
  int32_t ComputeCentroid(const double* x, const double* y, uint32_t n, double percent, int32_t start, int32_t end,
                          double& leftX, double& rightX, double& leftLevel, double& rightLevel, double& centroid,
                          double& fractionalIndex) const;
  int32_t gLXToTime(const double* x, int32_t n, double value, double& index) const;
  void CentroidPeaks(const double* x, const double* y, uint32_t n, double centroidPercent);
  void ProcessMassPeak(int maxCharge, int maxIsotopes, double relMin, double relMax);
  void IntegratePeaks(const double* x, const double* y, int method);
  int32_t FindPeaksSlidingWindow(const double* x, const double* y, uint32_t n, double x1, double x2, double areaScale,
                                 double threshold, int filterType, int filterWidth, int filterIncrement,
                                 double areaThreshold, int integrationMethod, int minWidth, int maxWidth,
                                 double noiseThreshold);
  int32_t FindPeaksSlidingWindow(const float* x, const uint32_t* y, uint32_t n, double x1, double x2, double areaScale,
                                 double threshold, int filterType, int filterWidth, int filterIncrement,
                                 double areaThreshold, int integrationMethod, int minWidth, int maxWidth,
                                 double noiseThreshold);

  // Every kernel appends its peaks after the table's earlier ones; finishing merges them in by apex x so that the
  // look-ups by x stay valid, and a peak found again (same apex x) replaces its earlier copy.
  struct KernelMark {
    size_t start;
    bool earlierSorted;
  };
  KernelMark BeginKernel() const;
  void FinishKernel(const KernelMark& mark);
  template <typename X, typename Y>
  void ScanRange(const X* x, const Y* y, uint32_t n, int64_t s, int64_t e, double areaScale, double threshold,
                 int filterType, int filterWidth, int filterIncrement, double areaThreshold, int integrationMethod,
                 int maxWidth, double noiseThreshold);

 private:
  double Key(int32_t i) const;
  int32_t ResolveIndex(int32_t index) const;

  std::vector<std::unique_ptr<VXPeakTableElement>> m_peaks;
  int m_sortMethod = 0;
  int32_t m_filterCursor = 0;
};
