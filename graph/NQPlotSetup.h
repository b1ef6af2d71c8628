#pragma once

#include "platform/serial/Archive.h"

#include <cstdint>
#include <string>

class NQPlotGraph;

// The settings of a graph, copied as a whole.
struct NQPlotSetupFields {
  double PlotAreaX1 = 0.1;
  double PlotAreaX2 = 0.92;
  double PlotAreaY1 = 0.14;
  double PlotAreaY2 = 0.8;
  double YMin = 0.0;
  double YMax = 100.0;
  double XMin = 0.0;
  double XMax = 1000.0;
  double ZoomFactor = 0.1;
  uint16_t PlotMode = 0;
  uint16_t SelMode = 0;
  uint16_t AutoScaleMode = 1;
  uint16_t GraphBckgrnd = 0;
  uint16_t PlotBckgrnd = 0;
  uint16_t AxisColor = 18;
  uint16_t GraphTitleColor = 10;
  uint16_t PeakSelectColor = 15;
  uint16_t PeakTextColor = 14;
  uint16_t PlotType = 3;
  uint16_t PlotColor = 14;
  uint16_t PlotStyle = 0;
  uint16_t AxisLabelColor = 14;
  uint16_t AxisTitleColor = 10;
  int32_t XAxisOn = 1;
  int32_t LeftYAxisOn = 1;
  int32_t RightYAxisOn = 1;
  int32_t PeakLabelOn = 0;
  int32_t HighlightOn = 1;
  int32_t SelBoxOn = 0;
  int32_t DataCursorOn = 0;
  int32_t GridOn = 0;
  int32_t PlotTitleOn = 0;
  int32_t AxisLabelsOn = 1;
  uint16_t FocusedColor = 10;
  uint16_t NotFocusedColor = 18;
  int32_t ZeroBaseline = 1;
  int32_t UseMinYUpperBound = 0;
  double MinYUpperBound = 0.0;
  uint16_t AxisLabelSetColor = 14;
  int32_t SameSettings = 1;
  std::string GraphTitleFont = "Arial";
  uint16_t GraphTitleSize = 10;
  int32_t GraphTitleBold = 1, GraphTitleItal = 0, GraphTitleUnder = 0;
  uint16_t PlotWidth = 0;
  std::string AxisLabelFont = "Arial";
  uint16_t AxisLabelSize = 10;
  int32_t AxisLabelBold = 1, AxisLabelItal = 0, AxisLabelUnder = 0;
  uint16_t AxisWidth = 0;
  std::string AxisTickLabelFont = "Arial";
  uint16_t AxisTickLabelSize = 9;
  int32_t AxisTickLabelBold = 1, AxisTickLabelItal = 0, AxisTickLabelUnder = 0;
  int32_t LinkMode = 0;
  int32_t PeakLabelBold = 0, PeakLabelItal = 0, PeakLabelUnder = 0;
  std::string PeakLabelFont = "Arial";
  uint16_t PeakLabelSize = 10;
  int32_t RoundXAxis = 1;
  std::string GrAnnotationFont = "Arial";
  uint16_t GrAnnotationSize = 10;
  int32_t GrAnnotationBold = 0, GrAnnotationItal = 0, GrAnnotationUnder = 0;
  uint16_t GrAnnotationTextColor = 14;
  uint16_t CompressionMode = 1;
  uint16_t OverlayScaling = 0;
  int32_t PeakLabelMode = 0;
  int32_t OverlayAutoColor = 0;
  uint16_t DataCursorType = 2;
  uint16_t DataCursorYLabel = 0;
  uint16_t DataCursorXXLabel = 0;
  uint16_t DataCursorWidth = 1;
  uint16_t DataCursorStyle = 2;
  uint16_t DataCursorColor = 18;
  std::string DataCursorFont = "Arial";
  uint16_t DataCursorSize = 10;
  int32_t DataCursorBold = 0, DataCursorItal = 0, DataCursorUnder = 0;
  uint16_t DataCursorLabelPrecision = 1;
  int32_t PeakBoundsOn = 0;
  uint16_t PeakLabelStyle = 0;
  double PctYDispMin = 0.0;
  double PctYDispMax = 100.0;
  double AbsYDispMin = 0.0;
  double AbsYDispMax = 100.0;
};

// Every display setting of one graph, and the graph that owns it. Graph operations read and write the fields
// directly.
class NQPlotSetup : public NQPlotSetupFields, public serial::ArchiveObject {
 public:
  static const serial::ArchiveClass kArchiveClass;

  NQPlotSetup() = default;
  // A copy belongs to no graph until a graph takes it.
  NQPlotSetup(const NQPlotSetup& other) : NQPlotSetupFields(other) {}
  NQPlotSetup& operator=(const NQPlotSetup& other) {
    copy(*this, other);
    return *this;
  }
  // Copies every setting except the owning graph.
  static void copy(NQPlotSetup& target, const NQPlotSetup& source) { static_cast<NQPlotSetupFields&>(target) = source; }

  double GetPctYDispMin() const { return PctYDispMin; }
  double GetPctYDispMax() const { return PctYDispMax; }
  double GetPctYDispRange() const { return PctYDispMax - PctYDispMin; }
  // Accepts 0 <= percent <= 100 when it differs from the current value.
  int SetDispPctYMin(double percent);
  int SetDispPctYMax(double percent);
  void SetAbsYDispRange(double min, double max) {
    AbsYDispMin = min;
    AbsYDispMax = max;
  }
  void UpdateAbsYDispRange();
  double GetAbsYDispMin() const;
  double GetAbsYDispMax() const;
  double GetAbsYDispRange() const;

  // The stored form: 96 items in a fixed order (a few of them twice, the later reading winning; RoundXAxis not
  // at all) with the owning graph as an object reference. A loaded reference to a graph stored with the setup
  // names a new, empty graph that the archive keeps (ReleaseObjects hands it over).
  const serial::ArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
  void Serialize(serial::Archive& ar) override;

  NQPlotGraph* Graph = nullptr;  // not owned
};
