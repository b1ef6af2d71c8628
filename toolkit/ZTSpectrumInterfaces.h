// The dual interfaces of the ZTControls server's spectrum operations, in dispatch-id and slot order. Every
// spectrum argument is a ZTMassSpectrum of this server; two-spectrum methods leave piMS1 alone and write piMS2.
#pragma once

#include "platform/com/OleAuto.h"
#include "toolkit/ZTControls.h"

// Covers combining, reshaping, comparing and interpreting spectra. Simple operations take one
// spectrum and leave their result in it, so a caller who still needs the original copies it first.
// Larger ones, such as comparison, peak detection and cluster targeting, are configured by
// setters, run by one method and then read through getters, in that order. The macro spells out
// the signature shared by the two-spectrum methods; it omits the final semicolon, which the line
// using it supplies.
#define ZT_TWO_SPECTRA(name)                                                                               \
  virtual HRESULT name(VARIANT_BOOL bvToleranceInDa, DOUBLE tolerance, IDispatch* piMS1, IDispatch* piMS2, \
                       LONG* pNOut) = 0

struct IZTMSAdd : IDispatch {
  static constexpr IID iid = IID_IZTMSAdd;
  // The second spectrum is both an input and the place for the result, so the call destroys its
  // earlier content. The point count returned can differ from the count before the call.
  ZT_TWO_SPECTRA(Add);
};

struct IZTMSBoolean : IDispatch {
  static constexpr IID iid = IID_IZTMSBoolean;
  // And, Or and Not have identical signatures in consecutive slots. Exchanging two of these lines
  // would compile and silently swap the operations for existing clients.
  ZT_TWO_SPECTRA(And);
  ZT_TWO_SPECTRA(Or);
  ZT_TWO_SPECTRA(Not);
};

struct IZTMSSubtract : IDispatch {
  static constexpr IID iid = IID_IZTMSSubtract;
  ZT_TWO_SPECTRA(Subtract);
};

#undef ZT_TWO_SPECTRA

struct IZTMSMerge : IDispatch {
  static constexpr IID iid = IID_IZTMSMerge;
  // The flag comes directly before the resolution it qualifies. Points can disappear in a merge,
  // so indices taken earlier may no longer be valid.
  virtual HRESULT Merge(VARIANT_BOOL bvResolutionInDa, DOUBLE resolution, IDispatch* piMS, LONG* pCount) = 0;
};

struct IZTMSNormalize : IDispatch {
  static constexpr IID iid = IID_IZTMSNormalize;
  // Normalize and Scale take the same argument types, but here the number is an intensity, while
  // there it is a factor.
  virtual HRESULT Normalize(FLOAT Intensity, IDispatch* piMS) = 0;
};

struct IZTMSScale : IDispatch {
  static constexpr IID iid = IID_IZTMSScale;
  virtual HRESULT Scale(FLOAT factor, IDispatch* piMS) = 0;
};

struct IZTMSSort : IDispatch {
  static constexpr IID iid = IID_IZTMSSort;
  // Sorting moves points, so an index obtained earlier may name another peak afterwards. Code that
  // relies on ascending mass has to sort back after an intensity sort.
  virtual HRESULT Sort(SortType sType, IDispatch* piMS) = 0;
};

struct IZTMSLargestPeaks : IDispatch {
  static constexpr IID iid = IID_IZTMSLargestPeaks;
  // Count is a request and pNOut is the outcome. Use the latter for later loops, because a
  // spectrum may hold fewer peaks than were asked for.
  virtual HRESULT LargestPeaks(LONG Count, IDispatch* piMS, LONG* pNOut) = 0;
};

struct IZTMSLogMass : IDispatch {
  static constexpr IID iid = IID_IZTMSLogMass;
  // The two directions share a signature, and nothing in these calls records which scale a
  // spectrum is on. The caller has to keep track, since converting twice would transform the
  // masses twice.
  virtual HRESULT ConvertLogToLinear(IDispatch* piMS) = 0;
  virtual HRESULT ConvertLinearToLog(IDispatch* piMS) = 0;
};

struct IZTMSLossConvert : IDispatch {
  static constexpr IID iid = IID_IZTMSLossConvert;
  virtual HRESULT Convert(DOUBLE Mass, IDispatch* piMS) = 0;
};

struct IZTMSMassAdjust : IDispatch {
  static constexpr IID iid = IID_IZTMSMassAdjust;
  // Offset and factor versions take the same types, so the method name carries the difference. The
  // neutral value of a sum is 0 and of a product is 1; using one for the other is not harmless.
  virtual HRESULT OffsetAdjust(DOUBLE offset, DOUBLE lowMass, DOUBLE highMass, IDispatch* piMS) = 0;
  virtual HRESULT FactorAdjust(DOUBLE factor, DOUBLE lowMass, DOUBLE highMass, IDispatch* piMS) = 0;
};

struct IZTMSMassWeight : IDispatch {
  static constexpr IID iid = IID_IZTMSMassWeight;
  virtual HRESULT Weight(IDispatch* piMS) = 0;
};

struct IZTMSPolymerMetrics : IDispatch {
  static constexpr IID iid = IID_IZTMSPolymerMetrics;
  // Seven DOUBLE pointers follow one another, so a misplaced argument compiles and stores a value
  // under the wrong name. The adduct mass must be passed even when the flag before it is false.
  virtual HRESULT PolymerMetrics(IDispatch* piMS, VARIANT_BOOL subtractAdductMass, DOUBLE adductMass, DOUBLE repeatMass,
                                 DOUBLE* pMn, DOUBLE* pMw, DOUBLE* pMz, DOUBLE* pPD, DOUBLE* pDPn, DOUBLE* pDPw,
                                 DOUBLE* pDPz) = 0;
};

struct IZTMSReduce : IDispatch {
  static constexpr IID iid = IID_IZTMSReduce;
  // The peak count and the window width are both LONG and adjacent, with the count first.
  virtual HRESULT Reduce(IDispatch* piMS, VARIANT_BOOL bvMassWeight, LONG nLargestPeaks, LONG iMassWindowWidth,
                         LONG* pNOut) = 0;
};

struct IZTMSCreateContinuum : IDispatch {
  static constexpr IID iid = IID_IZTMSCreateContinuum;
  // Input and output are separate arguments, both typed as IDispatch. Reversing them compiles and
  // would hand the source over as the place for output.
  virtual HRESULT Create(VARIANT_BOOL bvResolutionInDa, DOUBLE resolution, VARIANT_BOOL bvFWHH,
                         VARIANT_BOOL bvRemoveZeroBaseline, IDispatch* piInpSpec, IDispatch* piOutSpec) = 0;
  // This is a setting for Create although it is declared after it. Call it before Create if it is
  // to have an effect on that run.
  virtual HRESULT SetPointsPerGaussian(LONG nPoints) = 0;
};

struct IZTMSCompare : IDispatch {
  static constexpr IID iid = IID_IZTMSCompare;
  // Flag and number are set together, so the pair cannot be left half changed.
  virtual HRESULT SetMassTolerance(VARIANT_BOOL bvToleranceInDa, DOUBLE tolerance) = 0;
  virtual HRESULT GetMassTolerance(VARIANT_BOOL* pbToleranceInDa, DOUBLE* pTolerance) = 0;
  virtual HRESULT get_MassWeightIntensities(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_MassWeightIntensities(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_NormalizeIntensities(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_NormalizeIntensities(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_IgnoreTargetIntensities(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_IgnoreTargetIntensities(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_ColorMatchedPeaks(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_ColorMatchedPeaks(VARIANT_BOOL newVal) = 0;
  // The indices are SHORT, the type used for point colors in IZTMassSpectrum. They can be set but
  // not read back, so a caller who needs them later must remember them.
  virtual HRESULT SetColorIndices(SHORT colorFound, SHORT colorNotFound) = 0;
  virtual HRESULT get_LowMassLimit(DOUBLE* pVal) = 0;
  virtual HRESULT put_LowMassLimit(DOUBLE newVal) = 0;
  virtual HRESULT get_HighMassLimit(DOUBLE* pVal) = 0;
  virtual HRESULT put_HighMassLimit(DOUBLE newVal) = 0;
  // The unknown goes first and the target second, and both are IDispatch, so the compiler does not
  // catch a swap. The call returns no score; the four score properties belong to the latest
  // comparison and should be read before the next one.
  virtual HRESULT Compare(IDispatch* piUnkMS, IDispatch* piTgtMS) = 0;
  virtual HRESULT get_PurityScore(FLOAT* pVal) = 0;
  virtual HRESULT get_MixtureScore(FLOAT* pVal) = 0;
  virtual HRESULT get_ReverseScore(FLOAT* pVal) = 0;
  virtual HRESULT get_MatchedIntensity(FLOAT* pVal) = 0;
};

struct IZTMSPeakInformationItem : IDispatch {
  static constexpr IID iid = IID_IZTMSPeakInformationItem;
  virtual HRESULT get_PeakMass(DOUBLE* pVal) = 0;
  virtual HRESULT get_BaselineStartMass(DOUBLE* pVal) = 0;
  virtual HRESULT get_BaselineEndMass(DOUBLE* pVal) = 0;
  virtual HRESULT get_BaselineStartIntensity(FLOAT* pVal) = 0;
  virtual HRESULT get_BaselineEndIntensity(FLOAT* pVal) = 0;
  virtual HRESULT get_PeakWidthHH(FLOAT* pVal) = 0;
  virtual HRESULT get_PeakHeight(FLOAT* pVal) = 0;
  virtual HRESULT get_PeakArea(FLOAT* pVal) = 0;
  virtual HRESULT get_SignalToNoiseRatio(FLOAT* pVal) = 0;
  virtual HRESULT get_Confidence(FLOAT* pVal) = 0;
};

// The enumerator comes first in this collection and items are returned as a typed interface, while
// IZTElementalResults starts with Count and returns a VARIANT. Copying one declaration over the
// other would misdirect calls.
struct IZTMSPeakInformation : IDispatch {
  static constexpr IID iid = IID_IZTMSPeakInformation;
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
  virtual HRESULT get_Item(LONG index, IZTMSPeakInformationItem** ppVal) = 0;
  virtual HRESULT get_Count(LONG* pVal) = 0;
};

struct IZTMSPeakDetect : IDispatch {
  static constexpr IID iid = IID_IZTMSPeakDetect;
  // There are three ways to state the peak width: in Da, in ppm, or as a width at a given mass. At
  // mass 1000, 10 ppm is 0.01 Da, so a number meant for one setter is far off in another.
  virtual HRESULT SetDaPeakWidth(DOUBLE da) = 0;
  virtual HRESULT SetppmPeakWidth(DOUBLE ppm) = 0;
  virtual HRESULT SetTOFPeakWidth(DOUBLE da, DOUBLE mz) = 0;
  virtual HRESULT SetBaselineWidth(DOUBLE baselineWidthInDa) = 0;
  virtual HRESULT SetPeakCentroidFraction(DOUBLE fraction) = 0;
  virtual HRESULT SetAttenuation(DOUBLE attenuation) = 0;
  virtual HRESULT SetMinimumSignalToNoise(DOUBLE minSN) = 0;
  virtual HRESULT SetCentroidHeightIntensity() = 0;
  virtual HRESULT SetCentroidAreaIntensity() = 0;
  // Detect has to come before the centroid, baseline and peak information calls, which take no
  // source spectrum of their own.
  virtual HRESULT Detect(IZTMassSpectrum* piZTMS) = 0;
  // The spectrum passed in receives the centroids, so create it beforehand. Reusing the one given
  // to Detect would put the result over the raw data.
  virtual HRESULT GetCentroidSpectrum(IZTMassSpectrum* piZTMS) = 0;
  virtual HRESULT GetBaselineSpectrum(IZTMassSpectrum* piZTMS) = 0;
  virtual HRESULT get_PeakInformation(IZTMSPeakInformation** ppVal) = 0;
  virtual HRESULT put_BaselineOption(LONG newVal) = 0;
  virtual HRESULT put_CentroidOption(LONG newVal) = 0;
};

struct IZTMSDeisotope : IDispatch {
  static constexpr IID iid = IID_IZTMSDeisotope;
  virtual HRESULT Deisotope(BSTR adduct, BSTR genericFormula, IDispatch* piMS, DOUBLE daTolerance) = 0;
  virtual HRESULT DeisotopeCharged(BSTR adduct, BSTR genericFormula, LONG chargeState, IDispatch* piMS,
                                   DOUBLE daTolerance, VARIANT_BOOL bvAccountForElectrons) = 0;
  // This signature matches DeisotopeCharged type for type, so exchanging the two declarations
  // would go unnoticed by the compiler. They differ in whether the formula is a generic or a
  // specific one.
  virtual HRESULT DeisotopeExact(BSTR adduct, BSTR Formula, LONG chargeState, IDispatch* piMS, DOUBLE daTolerance,
                                 VARIANT_BOOL bvAccountForElectrons) = 0;
  // Unlike the exact variant, this takes a resolution and a tolerance, each with its own unit flag
  // ahead of it, and has no electron flag.
  virtual HRESULT DeisotopeApproximate(BSTR adduct, BSTR Formula, LONG chargeState, IDispatch* piMS,
                                       VARIANT_BOOL bvResolutionInDa, DOUBLE resolution, VARIANT_BOOL bvToleranceInDa,
                                       DOUBLE tolerance) = 0;
  virtual HRESULT put_ElementData(IDispatch* newVal) = 0;
};

struct IZTMSClusterTarget : IDispatch {
  static constexpr IID iid = IID_IZTMSClusterTarget;
  virtual HRESULT SetResolution(VARIANT_BOOL bvResolutionInDa, DOUBLE resolution) = 0;
  virtual HRESULT SetTolerance(VARIANT_BOOL bvToleranceInDa, DOUBLE tolerance) = 0;
  virtual HRESULT put_ElementIO(IDispatch* newVal) = 0;
  // Resolution, tolerance and element source are not arguments here, so set them first. The
  // formula precedes the adduct, opposite to IZTMSDeisotope.
  virtual HRESULT Target(BSTR Formula, BSTR adduct, LONG chargeState, VARIANT_BOOL bvAccountForElectrons,
                         IDispatch* piMS) = 0;
  // The score and the intensity describe the most recent Target call, so read them before
  // targeting another formula.
  virtual HRESULT get_MatchScore(FLOAT* pVal) = 0;
  virtual HRESULT get_MatchIntensity(FLOAT* pVal) = 0;
};
