/*
 * Keeps a graph's Y display limits in two forms, percentages and absolute values, and stores or
 * loads the whole set of settings. The absolute limits are kept, not computed on reading, so they
 * must be refreshed when the data range or a percentage changes. The getters then adjust them for
 * the zero baseline and the minimum upper bound without altering the stored values. Storing and
 * loading share one sequence of calls, so its order is the stream format.
 */
#include "graph/NQPlotSetup.h"

#include "graph/NQPlotGraph.h"

// The negated range test also turns away NaN, which fails every comparison. The share is taken of
// YMax: 25 percent of 200 gives 50. The result is 0 when nothing changed.
int NQPlotSetup::SetDispPctYMin(double percent) {
  if (!(percent >= 0.0 && percent <= 100.0) || percent == PctYDispMin) return 0;
  PctYDispMin = percent;
  AbsYDispMin = percent * 0.01 * YMax;
  return 1;
}

int NQPlotSetup::SetDispPctYMax(double percent) {
  if (!(percent >= 0.0 && percent <= 100.0) || percent == PctYDispMax) return 0;
  PctYDispMax = percent;
  AbsYDispMax = percent * 0.01 * YMax;
  return 1;
}

void NQPlotSetup::UpdateAbsYDispRange() {
  AbsYDispMin = YMin + (YMax - YMin) * PctYDispMin * 0.01;
  AbsYDispMax = PctYDispMax * 0.01 * YMax;
}

// With ZeroBaseline, a lower limit still equal to YMin is reported as zero: 20 with YMin 20 gives
// 0, while a limit raised to 30 stays 30.
double NQPlotSetup::GetAbsYDispMin() const {
  if (!Graph || !Graph->GetDataSet(0)) return 0.0;
  if (ZeroBaseline && AbsYDispMin == YMin) return 0.0;
  return AbsYDispMin;
}

// The bound only raises the limit: with a bound of 50, a limit of 12 becomes 50 and one of 80
// stays 80.
double NQPlotSetup::GetAbsYDispMax() const {
  if (UseMinYUpperBound && MinYUpperBound > AbsYDispMax) return MinYUpperBound;
  return AbsYDispMax;
}

// With ZeroBaseline the span counts from zero, so limits of 20 and 80 give 80 instead of 60.
double NQPlotSetup::GetAbsYDispRange() const { return ZeroBaseline ? AbsYDispMax : AbsYDispMax - AbsYDispMin; }

const serial::ArchiveClass NQPlotSetup::kArchiveClass{
    "NQPlotSetup", 100, [] { return static_cast<serial::ArchiveObject*>(new NQPlotSetup); }};

void NQPlotSetup::Serialize(serial::Archive& ar) {
  if (ar.IsLoading()) ar.Register(NQPlotGraph::kArchiveClass);
  // Loading reads into a copy, taken over only when the whole stream read.
  NQPlotSetupFields f = *this;
  NQPlotGraph* graph = Graph;
  ar.F64(f.PlotAreaX1);
  ar.F64(f.PlotAreaX2);
  ar.F64(f.PlotAreaY1);
  ar.F64(f.PlotAreaY2);
  ar.U16(f.PlotMode);
  ar.F64(f.YMax);
  ar.F64(f.YMin);
  ar.F64(f.PctYDispMin);
  ar.F64(f.PctYDispMax);
  ar.F64(f.ZoomFactor);
  ar.U16(f.SelMode);
  ar.U16(f.AutoScaleMode);
  ar.F64(f.XMin);
  ar.F64(f.XMax);
  // Two colours stand twice in this list; dropping the repeats would shift each later item in the
  // stream.
  for (uint16_t* v : {&f.GraphBckgrnd, &f.PlotBckgrnd, &f.AxisColor, &f.GraphTitleColor, &f.PeakSelectColor,
                      &f.PeakTextColor, &f.AxisLabelColor, &f.AxisTitleColor, &f.PlotType, &f.PlotColor, &f.PlotStyle,
                      &f.AxisLabelColor, &f.AxisTitleColor})
    ar.U16(*v);
  for (int32_t* v : {&f.XAxisOn, &f.LeftYAxisOn, &f.RightYAxisOn, &f.PlotTitleOn, &f.HighlightOn, &f.SelBoxOn,
                     &f.PeakLabelOn, &f.GridOn, &f.DataCursorOn, &f.ZeroBaseline, &f.UseMinYUpperBound})
    ar.I32(*v);
  ar.F64(f.MinYUpperBound);
  ar.I32(f.AxisLabelsOn);
  ar.U16(f.FocusedColor);
  ar.U16(f.NotFocusedColor);
  ar.U16(f.AxisLabelSetColor);
  ar.I32(f.SameSettings);
  auto font = [&](std::string& face, uint16_t& size, int32_t& bold, int32_t& italic, int32_t& underline) {
    ar.String(face);
    ar.U16(size);
    ar.I32(bold);
    ar.I32(italic);
    ar.I32(underline);
  };
  font(f.GraphTitleFont, f.GraphTitleSize, f.GraphTitleBold, f.GraphTitleItal, f.GraphTitleUnder);
  ar.U16(f.PlotWidth);
  font(f.AxisLabelFont, f.AxisLabelSize, f.AxisLabelBold, f.AxisLabelItal, f.AxisLabelUnder);
  ar.U16(f.AxisWidth);
  font(f.AxisTickLabelFont, f.AxisTickLabelSize, f.AxisTickLabelBold, f.AxisTickLabelItal, f.AxisTickLabelUnder);
  ar.I32(f.LinkMode);
  ar.I32(f.PeakLabelBold);  // the peak-label style stands before its face and size
  ar.I32(f.PeakLabelItal);
  ar.I32(f.PeakLabelUnder);
  ar.String(f.PeakLabelFont);
  ar.U16(f.PeakLabelSize);
  font(f.GrAnnotationFont, f.GrAnnotationSize, f.GrAnnotationBold, f.GrAnnotationItal, f.GrAnnotationUnder);
  ar.U16(f.GrAnnotationTextColor);
  ar.Reference(graph);
  ar.F64(f.PctYDispMin);
  ar.F64(f.PctYDispMax);
  ar.F64(f.AbsYDispMin);
  ar.F64(f.AbsYDispMax);
  ar.U16(f.CompressionMode);
  ar.U16(f.OverlayScaling);
  ar.I32(f.PeakLabelMode);
  ar.I32(f.OverlayAutoColor);
  for (uint16_t* v : {&f.DataCursorType, &f.DataCursorYLabel, &f.DataCursorXXLabel, &f.DataCursorWidth,
                      &f.DataCursorStyle, &f.DataCursorColor})
    ar.U16(*v);
  font(f.DataCursorFont, f.DataCursorSize, f.DataCursorBold, f.DataCursorItal, f.DataCursorUnder);
  ar.U16(f.DataCursorLabelPrecision);
  ar.I32(f.PeakBoundsOn);
  ar.U16(f.PeakLabelStyle);
  // A failed load leaves both settings and Graph untouched. RoundXAxis is not in the stream and
  // keeps its present value, because f began as a copy of this object.
  if (ar.IsLoading() && ar.ok()) {
    static_cast<NQPlotSetupFields&>(*this) = f;
    Graph = graph;
  }
}
