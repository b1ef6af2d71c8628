// Read-only measurements on traces: resolution, signal-to-noise, the baseline of an x range, the largest value.
#include "app/document/CKorvaneDoc.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/VXWaveletAnalysis.h"
#include "platform/core/Crt.h"

#include <cfloat>
#include <cmath>

// A negative result means failure: -1 for a bad trace index, or the trace's own negative value
// when no peak was found. The second case still shows a result line and records the macro. The
// line shows the percentage cut to a whole number, so 50.5 reads 50, while the macro keeps the
// fraction.
double CKorvaneDoc::CalcResolution(int spec, double mass, double percentHeight) {
  if (!IsTraceIndex(spec)) return -1.0;
  const long r = m_SpecTraces[spec].CalcMassResolution(mass, percentHeight);
  std::string line = r < 0 ? StringPrintf("No peak to resolve at mass %.5g", mass)
                           : StringPrintf("Resolution at mass %.5lf calculated with %d%% centroid is %d", mass,
                                          static_cast<int>(percentHeight), static_cast<int>(r));
  ShowResultLine(line + " for " + GetSpecTraceShortTitle(spec));
  RecordMacroLines({"\t' Set spectrum peak percentage used for resolution calculation",
                    StringPrintf("\tActiveDocument.SpecSetup.ResolutionCalcPercentHeight = %lf", percentHeight),
                    "\t' Spectrum peak resolution calculation",
                    StringPrintf("\tActiveDocument.SpecView.CalcResolution %lf", mass)});
  return static_cast<double>(r);
}

namespace {

// A spectrum number is a whole number: an x or a stored scan value beyond `long` (or NaN, which no peak holds) has
// none, and its conversion would be undefined.
bool Whole(double v) { return std::fabs(v) < 9.2e18; }

// The peak of the trace's current peak table whose bounds hold x strictly, or null.
const VXPeakTableElement* PeakUnder(CTrace& trace, double x) {
  VXPeakTable* table = trace.GetPeakTable(-1);
  if (!table) return nullptr;
  const int32_t nearest = table->GetPeakNearest(x, 0);
  const VXPeakTableElement* peak = nearest >= 0 ? table->GetPeak(nearest) : nullptr;
  // The nearest peak need not cover x, so its bounds are tested too. With bounds 10.0 and 10.4, an
  // x of 10.2 is accepted and 10.0 is not, so a bound shared by two neighbours belongs to neither.
  // Whole(x) is what allows CalcSignalToNoise to convert x to long.
  return peak && peak->leftX < x && x < peak->rightX && Whole(x) ? peak : nullptr;
}

// The noise of the whole trace and the lower of the peak's two bounds.
void EstimateBaseline(const CTrace& trace, const VXPeakTableElement& peak, double& baseline, double& noise) {
  const int n = trace.GetArraySize();
  std::vector<double> y(n);
  for (int k = 0; k < n; ++k) y[k] = trace.GetYVal(k);
  noise = VXWaveletAnalysis::CalcNoiseLevel(y.data(), static_cast<uint32_t>(n));
  // On a trace whose baseline is set to zero, a noise below 0.5 counts as none: 0.3 becomes 0,
  // while 0.7 stays.
  if (trace.IsBaseLineToZero() && noise < 0.5) noise = 0.0;
  // Bounds with heights 120 and 90 give a baseline of 90.
  baseline = peak.rightY < peak.leftY ? peak.rightY : peak.leftY;
}

}  // namespace

// The caller's baseline and noise are used as given unless estimate is set; then both are replaced
// locally, and the caller sees the new values only in the result line. The return is 0 when there
// is no valid trace, peak table or peak under x.
double CKorvaneDoc::CalcSignalToNoise(int kind, int i, double x, double baseline, double noise, BOOL estimate) {
  if (!IsTraceIndex(i)) return 0.0;
  const bool spectrum = kind == 1;
  // Only kind 1 selects a spectrum; any other value selects a chromatogram.
  CTrace& trace = spectrum ? static_cast<CTrace&>(m_SpecTraces[i]) : m_ChroTraces[i];
  if (!trace.GetPeakTable(-1)) return 0.0;
  std::string shortTitle;
  trace.GetShortTitle(shortTitle);

  double ratio = 0.0;
  double time = x;
  long scan = 0;
  if (const VXPeakTableElement* peak = PeakUnder(trace, x)) {
    scan = static_cast<long>(x);
    if (!spectrum) {
      // Without a chromatogram view the apex point gives both the time and the spectrum number.
      ChroViewPort* view = FindChroView();
      const int apex = static_cast<int>(peak->apexIndex);
      const double apexScan = GetChroScanXVal(i, apex);
      // x is in the unit of the view's axis, so only the other quantity has to come from the apex.
      // On a time axis x is the time and the spectrum number is looked up; on a spectrum-number
      // axis x gives the number and the time is looked up.
      if (view && view->IsXAxisTime()) {
        scan = Whole(apexScan) ? static_cast<long>(apexScan) : 0;
      } else if (view) {
        time = GetChroTimeXVal(i, apex);
      } else {
        time = GetChroTimeXVal(i, apex);
        scan = Whole(apexScan) ? static_cast<long>(apexScan) : 0;
      }
    }
    if (estimate) EstimateBaseline(trace, *peak, baseline, noise);
    ratio = peak->DoSigToNoiseOnPeak(baseline, noise);
  }

  // A ratio of 0 doubles as the failure mark, so a calculation that yields exactly 0 is reported
  // as failed, just like a missing peak.
  std::string line;
  if (ratio == 0.0)
    line = StringPrintf(spectrum ? "S/N ratio for %s at spectrum peak %.5f failed"
                                 : "S/N ratio for %s at chromatogram peak %.5f failed",
                        shortTitle.c_str(), x);
  else if (spectrum)
    line = StringPrintf("S/N is: %.1lf to 1 at spectrum peak %.5f, RMS Noise: %.1f, Baseline %.1f", ratio, x, noise,
                        baseline);
  else
    line = StringPrintf("S/N is: %.1lf to 1 at chromatogram peak T-%.5lf, #%ld , RMS Noise: %.1f, Baseline %.1f", ratio,
                        time, scan, noise, baseline);
  ShowResultLine(line);
  return ratio;
}

// Both outputs keep their old values when FALSE is returned, because they are written only after a
// peak has been found.
BOOL CKorvaneDoc::EstimatePeakBaseline(int kind, int i, double x, double& baseline, double& noise) {
  if (!IsTraceIndex(i)) return FALSE;
  CTrace& trace = kind == 1 ? static_cast<CTrace&>(m_SpecTraces[i]) : m_ChroTraces[i];
  const VXPeakTableElement* peak = PeakUnder(trace, x);
  if (!peak) return FALSE;
  EstimateBaseline(trace, *peak, baseline, noise);
  return TRUE;
}

BOOL CKorvaneDoc::ComputeBaseline(int kind, int i, double x1, double x2, int trim, double& baseline, double& noise) {
  // This is set before the index check, so a bad index still leaves -1 in baseline; noise is then
  // left untouched.
  baseline = -1.0;
  if (!IsTraceIndex(i)) return FALSE;
  const CTrace& trace = kind == 1 ? static_cast<const CTrace&>(m_SpecTraces[i]) : m_ChroTraces[i];
  return trace.ComputeBaseline(x1, x2, trim, baseline, noise);
}

double CKorvaneDoc::GetDataMaxInRange(int kind, int i, double x1, double x2) {
  // The lowest finite double lets a caller that keeps a running maximum take in a bad index
  // without changing its result.
  if (!IsTraceIndex(i)) return -DBL_MAX;
  const CTrace& trace = kind == 1 ? static_cast<const CTrace&>(m_SpecTraces[i]) : m_ChroTraces[i];
  return trace.GetDataMaxInRange(x1, x2);
}
