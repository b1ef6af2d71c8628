/*
 * Builds a detection setting from its full argument list and compares two settings field by field.
 * The constructor stores the values unchecked, so a value outside the allowed range is kept as it
 * was given.
 */
#include "peakutil/VXPeakDetectSetting.h"

// The initialisers follow the order of the members, not that of the arguments: filterWidth comes
// before filterInc in the call but after it in the class. Both are int, so a swapped pair compiles
// without a word. m_divisor has no argument and keeps its initial value from the header.
VXPeakDetectSetting::VXPeakDetectSetting(double x1, double x2, double relThreshold, double absThreshold, int filterType,
                                         int filterWidth, int filterInc, double minPeakArea, double pctPeakArea,
                                         int minPeakWidth, int maxPeakWidth, int autoPeakWidth, double noiseThreshold,
                                         int integrationMethod, double pctCentroid, int maxCharge, int maxIsotope,
                                         double relMinIntensity, double relMaxIntensity)
    : m_relThreshold(relThreshold),
      m_absThreshold(absThreshold),
      m_pctCentroid(pctCentroid),
      m_filterType(filterType),
      m_filterInc(filterInc),
      m_filterWidth(filterWidth),
      m_minPeakArea(minPeakArea),
      m_pctPeakArea(pctPeakArea),
      m_minPeakWidth(minPeakWidth),
      m_maxPeakWidth(maxPeakWidth),
      m_autoPeakWidth(autoPeakWidth),
      m_noiseThreshold(noiseThreshold),
      m_integrationMethod(integrationMethod),
      m_rangeX1(x1),
      m_rangeX2(x2),
      m_maxCharge(maxCharge),
      m_maxIsotope(maxIsotope),
      m_relMinIntensity(relMinIntensity),
      m_relMaxIntensity(relMaxIntensity) {}

bool VXPeakDetectSetting::SameValues(const VXPeakDetectSetting& o) const {
  // Compares all twenty members. A member added to the class must be added here too, or two
  // settings that differ in it alone would pass as equal.
  return m_relThreshold == o.m_relThreshold && m_absThreshold == o.m_absThreshold && m_divisor == o.m_divisor &&
         m_pctCentroid == o.m_pctCentroid && m_filterType == o.m_filterType && m_filterInc == o.m_filterInc &&
         m_filterWidth == o.m_filterWidth && m_minPeakArea == o.m_minPeakArea && m_pctPeakArea == o.m_pctPeakArea &&
         m_minPeakWidth == o.m_minPeakWidth && m_maxPeakWidth == o.m_maxPeakWidth &&
         m_autoPeakWidth == o.m_autoPeakWidth && m_noiseThreshold == o.m_noiseThreshold &&
         m_integrationMethod == o.m_integrationMethod && m_rangeX1 == o.m_rangeX1 && m_rangeX2 == o.m_rangeX2 &&
         m_maxCharge == o.m_maxCharge && m_maxIsotope == o.m_maxIsotope && m_relMinIntensity == o.m_relMinIntensity &&
         m_relMaxIntensity == o.m_relMaxIntensity;
}
