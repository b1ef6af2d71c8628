// NQSellory: how the time-of-flight calibration varies over the sample plate. Clients add calibrated spots (peak
// list, calibration, spot position); the object fits a quadratic source model and a plane plate model over the
// plate coordinates, exchanges both as short texts, and derives corrected instrument parameters from them. Every
// member runs under one re-entrant per-object lock.
#pragma once

#include "NQParamLib/INQParameterSet.h"
#include "calibration_mgmt/INQCalibration.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline constexpr CLSID CLSID_NQSellory{0xE34D77E3, 0xE18B, 0x4D68, {0x96, 0xF5, 0xF4, 0x10, 0xA9, 0x62, 0xC9, 0x20}};
inline constexpr IID IID_INQSellory{0x13D73C9F, 0x39A4, 0x46F6, {0xA3, 0x5D, 0x10, 0x79, 0x5B, 0xCD, 0xE4, 0xE3}};

// Flags of CalcDefaultCalParams.
enum SPLSelloryDefaultCalFlags : LONG {
  splSelloryDetectorPosition = 2,  // IRCDetectorPositionOffsetMM
  splSelloryTOFOffset = 4,         // IRCTOFOffsetNS
  splSelloryBFactor = 8,           // IRCParamBFactor
};

struct INQSellory : IDispatch {
  static constexpr IID iid = IID_INQSellory;
  virtual HRESULT ClearData() = 0;
  virtual HRESULT AddData(INQPeakList* pPeaks, INQCalibration* pCal, INQParameterSet* pSpectrumAndDefaultCalInfo) = 0;
  virtual HRESULT GetNumDataPoints(LONG* numDataPoints) = 0;
  virtual HRESULT get_SourceModelFitTolerancePPM(double* pVal) = 0;
  virtual HRESULT put_SourceModelFitTolerancePPM(double newVal) = 0;
  virtual HRESULT get_PlateModelFitTolerancePPM(double* pVal) = 0;
  virtual HRESULT put_PlateModelFitTolerancePPM(double newVal) = 0;
  virtual HRESULT CalcSourceModel(INQParameterSet* pStatistics) = 0;
  virtual HRESULT SetSourceModel(BSTR sourceModel) = 0;
  virtual HRESULT CalcPlateModel(INQParameterSet* pStatistics) = 0;
  virtual HRESULT SetPlateModel(BSTR plateModel) = 0;
  virtual HRESULT CalcDefaultCalParams(LONG flags, INQParameterSet** pResults) = 0;
  virtual HRESULT GetSourceModel(BSTR* sourceModel) = 0;
  virtual HRESULT GetPlateModel(BSTR* plateModel) = 0;
};

class CNQSellory : public korvane::com::DispatchObject<CNQSellory, INQSellory> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT ClearData() override;
  HRESULT AddData(INQPeakList* pPeaks, INQCalibration* pCal, INQParameterSet* pSpectrumAndDefaultCalInfo) override;
  HRESULT GetNumDataPoints(LONG* numDataPoints) override;
  HRESULT get_SourceModelFitTolerancePPM(double* pVal) override;
  HRESULT put_SourceModelFitTolerancePPM(double newVal) override;
  HRESULT get_PlateModelFitTolerancePPM(double* pVal) override;
  HRESULT put_PlateModelFitTolerancePPM(double newVal) override;
  HRESULT CalcSourceModel(INQParameterSet* pStatistics) override;
  HRESULT SetSourceModel(BSTR sourceModel) override;
  HRESULT CalcPlateModel(INQParameterSet* pStatistics) override;
  HRESULT SetPlateModel(BSTR plateModel) override;
  HRESULT CalcDefaultCalParams(LONG flags, INQParameterSet** pResults) override;
  HRESULT GetSourceModel(BSTR* sourceModel) override;
  HRESULT GetPlateModel(BSTR* plateModel) override;

 private:
  struct DataPoint {
    korvane::com::ComPtr<INQPeakList> peaks;
    korvane::com::ComPtr<INQCalibration> calibration;
    korvane::com::ComPtr<INQParameterSet> params;
    double x = 0, y = 0;
  };
  // Each spot's c1 estimate from its calibrant peaks with c0 and c2 held at their means; with defaults, also
  // each spot's default c1.
  HRESULT SpotEstimates(std::vector<double>* q, std::vector<double>* defaultC1);

  std::recursive_mutex m_lock;
  std::vector<DataPoint> m_points;
  std::array<double, 9> m_source{2, 0, 0, 1, 0, 0, 0, 0, 0};
  std::array<double, 6> m_plate{1, 0, 0, 1, 0, 0};
  double m_sourceTolerance = 25;
  double m_plateTolerance = 50;
};

namespace nqspl {

// A model as text: the order, then "%.15g" fields, comma-separated, C locale.
std::string FormatModel(const double* model, size_t count);
// Reads a model text of `count` fields whose first is the integer `order`: empty pieces dropped, extra pieces
// ignored, each piece read as scanf reads it (leading blanks skipped, trailing text ignored). Nothing on failure.
std::optional<std::vector<double>> ParseModel(const std::string& text, size_t count, long order);
// The model's polynomial about its origin at (x, y); the order is the first value truncated.
double EvaluateModel(const double* model, size_t count, double x, double y);

}  // namespace nqspl
