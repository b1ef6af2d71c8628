/* The plain C interface of the KPX_TOOLS library: noise measures, noise filter, baselines, peak-shape model
   and deconvolution of one-dimensional float signals. Clients open the library with dlopen and look each
   function up by name; the *Fn typedefs give the pointer types. */
#ifndef KORVANE_KPX_TOOLS_H
#define KORVANE_KPX_TOOLS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KPX_TOOLS_BUILDING)
/* Keeps the exports visible to dlsym even when the library is built with hidden symbols by
   default. Clients do not define KPX_TOOLS_BUILDING and get an empty macro. */
#define KPX_EXPORT __attribute__((visibility("default")))
#else
#define KPX_EXPORT
#endif

/* Failure codes raised inside the library are passed on as they are, and KPX_ModelPeak can also
   return 1, so clients should compare with KPX_OK and not expect just these values. */
enum { KPX_OK = 0, KPX_BAD_ARGUMENT = 100, KPX_NO_MEMORY = 200, KPX_NO_PEAK = 300, KPX_FAILED = 400 };

/* One asymmetric peak: half widths at half height and shape exponents per side, centre (0-based sample
   position) and height. */
typedef struct PeakShapeModel {
  /* The order of the fields is part of the binary interface, and the library also fills the struct
     by position. Widths are in samples, and the peak model ignores the sign of widths and shapes. */
  float leftWidth;
  float leftShape;
  float rightWidth;
  float rightShape;
  float centre;
  float height;
} PeakShapeModel;

/* One peak found by KPX_Deconvolve. */
typedef struct DeconvolvedPeak {
  /* Centre of gravity in samples, counted from 0, so it usually falls between two samples. */
  float position;
  /* Plain sum of the peak's samples, where a minimum shared with a neighbour counts half on each
     side. */
  float area;
  float positionUncertainty;
  float areaUncertainty;
  /* The area divided by its uncertainty, or -1 when the position uncertainty exceeds the model's
     full width. */
  float signalToNoise;
  /* Both reserved fields are set to zero. */
  float reserved1;
  float reserved2;
} DeconvolvedPeak;

typedef void (*StatusTextProc)(const char* text);
typedef void (*IterationTextProc)(const char* text);
typedef void (*UpdateProc)(void);
/* Any nonzero answer asks the running routine to stop. */
typedef int (*CancelQueryProc)(void);
typedef void (*PeaksProc)(int count, const DeconvolvedPeak* peaks);

KPX_EXPORT int32_t KPX_Base(const float* data, int32_t count, float featureWidth, float flexibility, float* baseline,
                            int32_t reserved, CancelQueryProc cancel, int32_t maxIterations, float degree);
KPX_EXPORT int32_t KPX_Baseline3(float* baseline, const float* data, int32_t count, float peakWidth, float featureWidth,
                                 float offsetFactor);
KPX_EXPORT int32_t KPX_Clean(float* data, int32_t count, int32_t passes, float strength);
/* The unused argument is ignored but keeps its place in the call. Each callback may be null. */
KPX_EXPORT int32_t KPX_Deconvolve(const float* data, const float* model, int32_t count, float* result, float* fit,
                                  float* residuals, float degree, uint32_t unused, float leftWidth, float leftShape,
                                  float rightWidth, float rightShape, float centre, float height, StatusTextProc status,
                                  UpdateProc update, CancelQueryProc cancel, IterationTextProc iterationText,
                                  PeaksProc peaks);
KPX_EXPORT int32_t KPX_EnhanceSN(const float* data, const float* model, int32_t count, float* out, UpdateProc onUpdate,
                                 CancelQueryProc isCancelled);
KPX_EXPORT int32_t KPX_EstimateNoise(const float* data, int32_t count, float* noise);
/* The output comes first here but last in KPX_EstimateNoise, so the two calls are not
   interchangeable. */
KPX_EXPORT int32_t KPX_MeasureNoise(float* noise, const float* data, int32_t count);
KPX_EXPORT int32_t KPX_ModelPeak(const float* data, int32_t count, PeakShapeModel* model);
KPX_EXPORT int32_t KPX_NoiseScale(float* scale, const float* data, int32_t count, float additive, float multiplier);
KPX_EXPORT int32_t KPX_PeakShape(const PeakShapeModel* model, float* out, int32_t count);
KPX_EXPORT int32_t KPX_Version(int32_t* major, int32_t* minor, int32_t* build);

/* These types must be kept in step with the declarations above by hand: a pointer obtained from
   dlsym is cast, so the compiler cannot notice a mismatch. */
typedef int32_t (*KPX_BaseFn)(const float*, int32_t, float, float, float*, int32_t, CancelQueryProc, int32_t, float);
typedef int32_t (*KPX_Baseline3Fn)(float*, const float*, int32_t, float, float, float);
typedef int32_t (*KPX_CleanFn)(float*, int32_t, int32_t, float);
typedef int32_t (*KPX_DeconvolveFn)(const float*, const float*, int32_t, float*, float*, float*, float, uint32_t, float,
                                    float, float, float, float, float, StatusTextProc, UpdateProc, CancelQueryProc,
                                    IterationTextProc, PeaksProc);
typedef int32_t (*KPX_EnhanceSNFn)(const float*, const float*, int32_t, float*, UpdateProc, CancelQueryProc);
typedef int32_t (*KPX_EstimateNoiseFn)(const float*, int32_t, float*);
typedef int32_t (*KPX_MeasureNoiseFn)(float*, const float*, int32_t);
typedef int32_t (*KPX_ModelPeakFn)(const float*, int32_t, PeakShapeModel*);
typedef int32_t (*KPX_NoiseScaleFn)(float*, const float*, int32_t, float, float);
typedef int32_t (*KPX_PeakShapeFn)(const PeakShapeModel*, float*, int32_t);
typedef int32_t (*KPX_VersionFn)(int32_t*, int32_t*, int32_t*);

#ifdef __cplusplus
}
#endif

#endif
