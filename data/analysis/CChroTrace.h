// The chromatogram kind of trace: intensity against time or scan number. Both x scales are kept for every point
// so the views can switch the axis without the data file; the base x refers to whichever scale is current.
#pragma once

#include "data/analysis/CTrace.h"

#include <algorithm>
#include <vector>

class CChroTrace : public CTrace {
 public:
  CChroTrace();
  CChroTrace(const std::string& storageTitle, CTraceStorage* storage);
  CChroTrace(const CChroTrace& other);
  CChroTrace& operator=(const CChroTrace& other);
  ~CChroTrace() override;

  int DoPeakDetection(VXUserPkLabels* labels, double factor) override;
  void AppendTitle(const std::string& suffix) override { m_title += suffix; }
  int AdjustTraceBaseline(double x1, double y1, double x2, double y2, int inRange, VXUserPkLabels* labels,
                          double factor) override;
  // Truncation is a spectrum operation.
  int TruncateWidth(double, double) override { return FALSE; }
  double GetMaxYVal() const override { return m_maxY; }
  int SetYdataPointsArr(float* y, int n) override;
  int SetYdataPointsArr(double* y, int n) override;

  int UpdateTraceData(const double* time, const double* scan, const double* y, const DWORD* events, int n, double minY,
                      double maxY, VXUserPkLabels* labels, const std::string& title, unsigned long traceType,
                      int baselineToZero, int inScan, double timeOffset, long scanOffset);
  // The same, taking over the caller's columns (of n points each) instead of copying them.
  int UpdateTraceData(std::vector<double>&& time, std::vector<double>&& scan, std::vector<double>&& y,
                      const DWORD* events, int n, double minY, double maxY, VXUserPkLabels* labels,
                      const std::string& title, unsigned long traceType, int baselineToZero, int inScan,
                      double timeOffset, long scanOffset);
  void ApplyXOffset(double timeOffset, long scanOffset);
  void ChangeXAxisUnits(int inScan, VXUserPkLabels* labels);
  int IsXAxisUnitsInScan() const { return m_xUnits == 1; }
  int ConvertPeakDetectSegments(int toTime);
  double GetMinYVal() const { return m_minY; }
  void CalcMinMax();
  unsigned long GetEvent() const { return m_event; }
  void SetEvent(unsigned long event) { m_event = event; }
  int IsEventAvailable(DWORD code) const;
  int IsChroEvented() const;
  DWORD GetAllChroEvents() const;
  int GetXScanArr(double** out) const;
  int GetXTimeArr(double** out) const;
  int GetEventArr(DWORD** out) const;
  double GetScanXVal(int i) const { return i >= 0 && i < m_count ? m_scan[i] : 0.0; }
  double GetTimeXVal(int i) const { return i >= 0 && i < m_count ? m_time[i] : 0.0; }

 protected:
  template <class>
  friend class CTraceListOf;
  int LoadFromStorage(const std::string& storageTitle, int readOnly) override;
  int SaveToStorage() override;
  void Init() override;

 private:
  void SetPeakDefaults();
  void PointX() { m_x = m_count > 0 ? (m_xUnits == 1 ? m_scan.data() : m_time.data()) : nullptr; }
  template <typename T>
  int SetY(const T* y, int n);

  std::vector<double> m_scan;
  std::vector<double> m_time;
  int m_xUnits = 1;
  double m_minY = 0.0;
  double m_maxY = 0.0;
  // The event of each point. A run's events change only at its segments, so they are held as runs of equal values
  // where that is smaller, and point by point otherwise.
  class EventColumn {
   public:
    void Assign(const DWORD* events, size_t n);  // null: n zeros
    void Clear();
    // The first n events, point by point.
    std::vector<DWORD> Expand(size_t n) const;
    // Whether any of the first n events satisfies the test.
    template <class Test>
    bool Any(size_t n, Test test) const {
      if (runs_.empty()) {
        for (size_t i = 0; i < std::min(n, plain_.size()); ++i)
          if (test(plain_[i])) return true;
        return false;
      }
      for (const Run& r : runs_)
        if (r.first < n && test(r.value)) return true;
      return false;
    }

   private:
    struct Run {
      size_t first;
      DWORD value;
    };
    std::vector<DWORD> plain_;
    std::vector<Run> runs_;  // each from its first point to the next run's
    size_t size_ = 0;
  };

  EventColumn m_events;
  unsigned long m_event = 0;
};
