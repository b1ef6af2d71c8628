#include "graph/NQPlotSetup.h"

#include "graph/NQPlotGraph.h"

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

double NQPlotSetup::GetAbsYDispMin() const {
  if (!Graph || !Graph->GetDataSet(0)) return 0.0;
  if (ZeroBaseline && AbsYDispMin == YMin) return 0.0;
  return AbsYDispMin;
}

double NQPlotSetup::GetAbsYDispMax() const {
  if (UseMinYUpperBound && MinYUpperBound > AbsYDispMax) return MinYUpperBound;
  return AbsYDispMax;
}

double NQPlotSetup::GetAbsYDispRange() const { return ZeroBaseline ? AbsYDispMax : AbsYDispMax - AbsYDispMin; }
