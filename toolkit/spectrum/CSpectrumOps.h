// In-place spectrum operations: arithmetic of two spectra, merging close points, intensity and mass-axis
// transforms, sorting, window reduction and polymer averages. Inputs are expected sorted by ascending mass;
// every operation that can disturb the order sorts again. Two-spectrum operations leave s1 alone and write s2.
#pragma once

#include <cstdint>

#include "toolkit/core/CMassSpectrum.h"

enum class SpectrumSort : int {
  AscendingMass = 0,
  DescendingMass = 1,
  AscendingIntensity = 2,
  DescendingIntensity = 3
};

struct PolymerAverages {
  double mn = 0, mw = 0, mz = 0, pd = 0, dpn = 0, dpw = 0, dpz = 0;
};

class CSpectrumOps {
 public:
  static constexpr float kFloatMax = 3.4028235e38f;
  static constexpr float kFloatMin = 1.1754944e-38f;

  // Groups neighbouring points within half the resolution (Da, or ppm of the running centroid) into their
  // intensity-weighted centroid; groups whose summed intensity is not above 0 are dropped. Returns the new count.
  static int32_t MergePoints(bool byDa, double resolution, CMassSpectrum& s);
  // Re-inserts the zero-intensity points a sparse profile leaves out between peaks. Returns the new count.
  static int32_t FillProfileGaps(CMassSpectrum& s);

  static int32_t AddSpectra(bool byDa, double tolerance, const CMassSpectrum& s1, CMassSpectrum& s2);
  static int32_t AndSpectra(bool byDa, double tolerance, const CMassSpectrum& s1, CMassSpectrum& s2);
  static int32_t SubtractSpectra(bool byDa, double tolerance, const CMassSpectrum& s1, CMassSpectrum& s2);
  static int32_t NotSpectra(bool byDa, double tolerance, const CMassSpectrum& s1, CMassSpectrum& s2);

  static bool NormalizeSpectrum(float maximum, CMassSpectrum& s);
  static bool ScaleSpectrum(float factor, CMassSpectrum& s);
  static bool MassWeight(CMassSpectrum& s);
  static bool SortSpectrum(int sortType, CMassSpectrum& s);
  static int32_t KeepLargestPeaks(int32_t n, CMassSpectrum& s);
  static void LogToLinear(CMassSpectrum& s);
  static void LinearToLog(CMassSpectrum& s);
  static bool ConvertToLoss(double mass, CMassSpectrum& s);
  static bool OffsetMasses(double offset, double low, double high, CMassSpectrum& s);
  static bool ScaleMasses(double factor, double low, double high, CMassSpectrum& s);
  static void RemoveLeadingNonPositive(CMassSpectrum& s);
  // Keeps at most n points (the most intense, or mass-weighted) in every window of `width` Da.
  static int32_t ReduceByWindow(bool massWeight, int32_t n, int32_t width, CMassSpectrum& s);
  static bool ComputePolymerAverages(const CMassSpectrum& s, bool subtractAdduct, double adduct, double repeat,
                                     PolymerAverages& out);
  static bool KeepAboveThreshold(bool percent, double value, CMassSpectrum& s);
  static int32_t RemoveNearZero(CMassSpectrum& s);

  // Fills `to` with the masses and intensities in use of `from` and its centroid flag: a work copy that
  // carries no optional arrays, so no client handle is duplicated or destroyed for it.
  static bool CopyPoints(const CMassSpectrum& from, CMassSpectrum& to);

  // Keeps the points for which keep(index) is true, in order, with all their arrays; a dropped point's handle
  // goes to the destroy callback. Returns the new count.
  template <class Keep>
  static int32_t Compact(CMassSpectrum& s, Keep keep) {
    int32_t out = 0;
    for (int32_t i = 0; i < s.GetCount(); ++i) {
      if (!keep(i)) {
        s.DestroyHandle(i);
        continue;
      }
      if (out != i) s.MovePoint(i, out);
      ++out;
    }
    s.SetCount(out);
    return out;
  }
};
