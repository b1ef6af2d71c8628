// Identities and interfaces of the server's transform, fitting, calibration, baseline and correlation classes.
#pragma once

#include "NQSpl/INQRawData.h"
#include "platform/com/OleAuto.h"

// Only pointers to these types appear below, so declarations suffice and the headers stay
// uncoupled. Code that calls methods on them has to include the full definitions.
struct INQParameterSet;
struct INQCalibration;
struct INQPeakList;

// Five class ids follow, each with the id of its interface. They are contract values: edit a
// method list and its interface needs a new id.
inline constexpr CLSID CLSID_NQ2DTransform{
    0x6DF4796E, 0xBF2E, 0x4772, {0xAA, 0x35, 0xFC, 0x34, 0x4D, 0x96, 0x46, 0xFA}};
inline constexpr IID IID_INQ2DTransform{0x4047FBD9, 0x82C7, 0x4C18, {0x99, 0x5F, 0xB1, 0xED, 0x49, 0xE0, 0x0A, 0x33}};
inline constexpr CLSID CLSID_NQFittingTools{
    0x66B9A64E, 0x1BE1, 0x4D37, {0xA7, 0x63, 0x14, 0xEB, 0xB6, 0xC4, 0xB9, 0x5B}};
inline constexpr IID IID_INQFittingTools{0x8B8924FB, 0x4CA1, 0x4C7D, {0xBD, 0x2E, 0x64, 0xE5, 0x22, 0x8D, 0x38, 0xD7}};
inline constexpr CLSID CLSID_NQAutoCalibrate{
    0x5CD14C20, 0xCD3E, 0x4CFE, {0x81, 0x89, 0x41, 0xBC, 0x05, 0x81, 0xB2, 0x9F}};
inline constexpr IID IID_INQAutoCalibrate{0x1912D0E6, 0x6B7E, 0x4FB9, {0xA4, 0xA3, 0xDC, 0xCB, 0x60, 0xA9, 0x08, 0x2D}};
inline constexpr CLSID CLSID_NQBaselineCorrection{
    0x94A6015C, 0x7BA9, 0x447B, {0x88, 0xE0, 0xB6, 0x88, 0xCE, 0xBB, 0x1B, 0x5C}};
inline constexpr IID IID_INQBaselineCorrection{
    0xAAD89046, 0x89F0, 0x4371, {0x88, 0x16, 0x00, 0xB2, 0x81, 0xD0, 0x96, 0x35}};
inline constexpr CLSID CLSID_NQCorrelate{0xB1ACFCC4, 0x462E, 0x41E5, {0x87, 0x91, 0xE0, 0x36, 0x8E, 0x58, 0x5F, 0xB8}};
inline constexpr IID IID_INQCorrelate{0x3BE9729E, 0x0A05, 0x4AF2, {0xB5, 0x46, 0x7D, 0x8C, 0xF6, 0xF0, 0x58, 0x93}};

// The caller passes this choice to AutoCorrelate as a plain LONG, so an implementation can receive
// numbers outside the enum.
enum SPLAutoCorrelateEnum : LONG {
  splNormalAutoCorrelate = 0,
  splBiasedAutoCorrelate = 1,
  splUnBiasedAutoCorrelate = 2,
};
// The one-value enums here reserve a numbered place for the algorithm; a further choice takes the
// next number and leaves 0 as it is.
enum SPLAutoCalMatchingAlgorithmEnum : LONG { splMatchMassTolerances = 0 };
enum SPLAutoCalFitAlgorithmEnum : LONG { splWeightedCalFit = 0 };
// The unit changes the size of a tolerance greatly: at mass 1000, a tolerance of 10 is 10 Da in
// the first unit but 0.01 Da in the second.
enum SPLAutoCalTolUnitsEnum : LONG { splPlusOrMinusDaltons = 0, splPlusOrMinusPPM = 1 };
enum SPLAutoCalWeightsMethodEnum : LONG { splSNWeighted = 0, splEquallyWeighted = 1 };
enum SPLCorrectBaselineAlgorithmEnum : LONG { splMedianBaseline = 0 };

// The object carries state between calls: the point transforms take no coefficients, so these must
// come from what the object holds. Set or fit them before transforming, and do not share one
// instance between users that need different coefficients.
struct INQ2DTransform : IDispatch {
  static constexpr IID iid = IID_INQ2DTransform;
  virtual HRESULT Reset() = 0;
  virtual HRESULT SetTransformCoeffs(VARIANT* pCoeffs) = 0;
  virtual HRESULT GetTransformCoeffs(VARIANT* pCoeffs) = 0;
  // Maps a single point per call, with the results in two separate outputs; ReverseTransform has
  // the same shape for the opposite direction.
  virtual HRESULT ForwardTransform(double x, double y, double* transformedX, double* transformedY) = 0;
  virtual HRESULT ReverseTransform(double x, double y, double* reversedX, double* reversedY) = 0;
  // Takes matched points before and after the transform, so the four arrays must correspond index
  // by index. It returns errors but no coefficients; GetTransformCoeffs is the method here that
  // hands coefficients out.
  virtual HRESULT FitTransform(VARIANT* pPreTransX, VARIANT* pPreTransY, VARIANT* pPostTransX, VARIANT* pPostTransY,
                               VARIANT* pErrors, double* rmsError) = 0;
};

// Each fit gets all of its data as arguments and returns coefficients and covariances together, so
// the signatures require no order of calls.
struct INQFittingTools : IDispatch {
  static constexpr IID iid = IID_INQFittingTools;
  virtual HRESULT FitPolynomial(LONG order, VARIANT* vX, VARIANT* vY, VARIANT* vWeights, VARIANT* vCoeffs,
                                VARIANT* vCovars, double* chiSq) = 0;
  // Adds vZ, the fitted value at each (x, y) pair, so vY is an input coordinate here but the
  // fitted value in FitPolynomial.
  virtual HRESULT FitXYPolynomial(LONG order, VARIANT* vX, VARIANT* vY, VARIANT* vZ, VARIANT* vWeights,
                                  VARIANT* vCoeffs, VARIANT* vCovars, double* chiSq) = 0;
  virtual HRESULT MatrixFit(VARIANT* StandardResponseMatrix, VARIANT* ObservedValuesVector, VARIANT* FitResults,
                            VARIANT* FitCovars) = 0;
};

struct INQAutoCalibrate : IDispatch {
  static constexpr IID iid = IID_INQAutoCalibrate;
  // The source calibration and list are separate from the two result pointers, which the caller
  // releases under COM rules.
  virtual HRESULT AutoCalibrate(INQParameterSet* pParams, INQCalibration* pSrcCal, INQPeakList* pSrcPeakList,
                                INQCalibration** pResultCal, INQPeakList** pResultPeakList) = 0;
  virtual HRESULT ValidateParams(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) = 0;
  // Differs from AutoCalibrate in having no calibration on either side: a list goes in and a list
  // comes out.
  virtual HRESULT AutoCalibrateGeneric(INQParameterSet* pParams, INQPeakList* pSrcPeakList,
                                       INQPeakList** pResultPeakList) = 0;
};

struct INQBaselineCorrection : IDispatch {
  static constexpr IID iid = IID_INQBaselineCorrection;
  // As in the noise tools, the samples are both input and output: neither method has a result
  // argument, so the corrected values can return only through pY.
  virtual HRESULT CorrectBaselineSA(INQParameterSet* pParams, VARIANT* pY) = 0;
  virtual HRESULT CorrectBaseline(INQParameterSet* pParams, INQRawData* pY) = 0;
  virtual HRESULT Validate(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) = 0;
};

struct INQCorrelate : IDispatch {
  static constexpr IID iid = IID_INQCorrelate;
  // Takes a count of lags, whereas the cross-correlations take a signed range, because swapping
  // two different sources mirrors the result while an autocorrelation of real data is symmetric
  // about lag 0.
  virtual HRESULT AutoCorrelate(VARIANT* source, LONG numLags, LONG normalization, VARIANT* result) = 0;
  virtual HRESULT CrossCorrelate(VARIANT* sourceA, VARIANT* sourceB, LONG minLag, LONG maxLag, VARIANT* result) = 0;
  // Each source brings its own x array, since sparse points have no position implied by their
  // index. xBinSize sets the grid on which the two are compared, so it should be positive.
  virtual HRESULT SparseCrossCorrelate(VARIANT* x1, VARIANT* y1, VARIANT* x2, VARIANT* y2, double xBinSize, LONG minLag,
                                       LONG maxLag, VARIANT* result) = 0;
};
