// The exported C interface. Each export checks its arguments, runs its routine and turns any failure into the
// library's result codes; nothing escapes to the host, and no export ends the process or opens a window.
#include "deconvolution/KPXTools.h"

#include <algorithm>
#include <cfloat>
#include <new>
#include <span>
#include <vector>

#include "deconvolution/KPXBaselineFit.h"
#include "deconvolution/KPXDeconvolver.h"
#include "deconvolution/KPXDiagnostics.h"
#include "deconvolution/KPXFailure.h"
#include "deconvolution/KPXNoise.h"
#include "deconvolution/KPXNoiseConstants.h"
#include "deconvolution/KPXPeakFit.h"
#include "deconvolution/KPXPeakModel.h"
#include "deconvolution/KPXValleyBaseline.h"
#include "deconvolution/KPXVersionParser.h"

#ifndef KPX_TOOLS_PRODUCT_VERSION
#error "KPX_TOOLS_PRODUCT_VERSION must name the library's product version"
#endif

using namespace kpx;

namespace {

// The body's return value becomes the result code. A KPXFailure passes its own code through
// unchanged, exhausted memory becomes KPX_NO_MEMORY, and any other exception becomes the fallback
// code.
template <class Body>
int32_t guarded(Body&& body, int32_t unexpected = KPX_FAILED) {
  try {
    return body();
  } catch (const KPXFailure& failure) {
    return failure.code;
  } catch (const std::bad_alloc&) {
    return KPX_NO_MEMORY;
  } catch (...) {
    return unexpected;
  }
}

// A negative count gives an empty span; converted directly it would become a huge size.
std::span<const float> samples(const float* data, int32_t count) {
  return {data, count > 0 ? static_cast<std::size_t>(count) : 0u};
}

// NaN fails both comparisons, so callers that test the negation refuse it too.
bool inRange(float v, float lo, float hi) { return v >= lo && v <= hi; }

}  // namespace

extern "C" {

// The checks rely on their order: the pointers and the count are tested before allFinite reads the
// samples. The shortest accepted signal has 30 samples, and both limits of each range are allowed.
int32_t KPX_Base(const float* data, int32_t count, float featureWidth, float flexibility, float* baseline,
                 int32_t /*reserved*/, CancelQueryProc cancel, int32_t maxIterations, float degree) {
  // An infinite feature width is no width at all.
  if (!data || !baseline || count < 30 || !inRange(featureWidth, 0.1f, FLT_MAX) || !inRange(flexibility, 0, 1) ||
      !inRange(degree, 0, 4) || !KPXNoise::allFinite(samples(data, count)))
    return KPX_BAD_ARGUMENT;
  return guarded([&]() -> int32_t {
    KPXBaselineFit::fit(samples(data, count), {featureWidth, flexibility, degree, maxIterations, cancel},
                        {baseline, static_cast<std::size_t>(count)});
    return KPX_OK;
  });
}

// The output array comes first here, unlike in KPX_Base. The feature width may be as large as the
// sample count but no larger, while peakWidth is handed on without a check.
int32_t KPX_Baseline3(float* baseline, const float* data, int32_t count, float peakWidth, float featureWidth,
                      float offsetFactor) {
  if (!inRange(offsetFactor, 0, 2) || !inRange(featureWidth, 0, static_cast<float>(count)) || count < 10 || !data ||
      !baseline)
    return KPX_BAD_ARGUMENT;
  return guarded([&]() -> int32_t {
    KPXValleyBaseline::compute(samples(data, count), peakWidth, featureWidth, offsetFactor,
                               {baseline, static_cast<std::size_t>(count)});
    return KPX_OK;
  });
}

int32_t KPX_Clean(float* data, int32_t count, int32_t passes, float strength) {
  // -2 is the one value outside 0..1 that is let through, and clean receives it as it is.
  if (strength != -2.0f && !inRange(strength, 0, 1)) return KPX_BAD_ARGUMENT;
  if (!data || count < 2 || passes < 1) return KPX_BAD_ARGUMENT;
  return guarded([&]() -> int32_t {
    // The caller's array changes only once every step succeeded.
    std::vector<float> work(data, data + count);
    KPXNoise::clean(work, passes, strength);
    std::copy(work.begin(), work.end(), data);
    return KPX_OK;
  });
}

// Packs the flat argument list into a request and leaves the checking of arrays and numbers to
// KPXDeconvolver::run, whose return value is the result code. The shape is filled by position, so
// the order of its six values must match PeakShapeModel.
int32_t KPX_Deconvolve(const float* data, const float* model, int32_t count, float* result, float* fit,
                       float* residuals, float degree, uint32_t /*unused*/, float leftWidth, float leftShape,
                       float rightWidth, float rightShape, float centre, float height, StatusTextProc status,
                       UpdateProc update, CancelQueryProc cancel, IterationTextProc iterationText, PeaksProc peaks) {
  KPXDeconvolver::Request request;
  request.data = data;
  request.model = model;
  request.count = count;
  request.result = result;
  request.fit = fit;
  request.residuals = residuals;
  request.degree = degree;
  request.shape = {leftWidth, leftShape, rightWidth, rightShape, centre, height};
  // A callback is wrapped only when the host supplied one, because the wrapper calls the pointer
  // without testing it.
  if (status) request.status = [status](const char* text) { status(text); };
  if (iterationText) request.iterationText = [iterationText](const char* text) { iterationText(text); };
  // The C callback takes no arguments, so the two spans are dropped; the host looks at its own
  // arrays instead.
  if (update) request.update = [update](std::span<const double>, std::span<const double>) { update(); };
  if (cancel) request.cancelled = [cancel] { return cancel() != 0; };
  request.peaks = peaks;
  return guarded([&]() -> int32_t { return KPXDeconvolver::run(request); });
}

// Runs the deconvolver on zero-padded copies and hands back only the fitted curve, cut to the
// caller's length. With a progress callback, out is also written during the run, so after a
// cancelled or failed call it can hold an intermediate fit.
int32_t KPX_EnhanceSN(const float* data, const float* model, int32_t count, float* out, UpdateProc onUpdate,
                      CancelQueryProc isCancelled) {
  if (!data || !model || !out || count <= 0) return KPX_BAD_ARGUMENT;
  return guarded([&]() -> int32_t {
    const std::size_t n = static_cast<std::size_t>(count);
    const std::size_t padded = KPXDeconvolver::paddedLength(n);
    std::vector<float> dataCopy, modelCopy, fit;
    try {
      dataCopy.assign(padded, 0.0f);
      modelCopy.assign(padded, 0.0f);
      fit.assign(padded, 0.0f);
    } catch (const std::bad_alloc&) {
      return KPX_NO_MEMORY;
    }
    // Only the first n entries are filled; the zeros from assign remain as the padding behind
    // them.
    std::copy(data, data + n, dataCopy.begin());
    std::copy(model, model + n, modelCopy.begin());
    // Copies the first n values, so the span it receives must hold at least that many.
    auto copyFit = [out, n](std::span<const double> values) {
      std::transform(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), out,
                     [](double v) { return static_cast<float>(v); });
    };

    KPXDeconvolver::Request request;
    request.data = dataCopy.data();
    request.model = modelCopy.data();
    request.count = static_cast<int32_t>(padded);
    request.fit = fit.data();
    if (onUpdate)
      request.update = [&](std::span<const double>, std::span<const double> current) {
        // The copy precedes the callback so that the host finds the current fit in out when it is
        // notified.
        copyFit(current);
        onUpdate();
      };
    if (isCancelled) request.cancelled = [isCancelled] { return isCancelled() != 0; };
    const int32_t code = KPXDeconvolver::run(request);
    // The final fit replaces any intermediate one only on success, and the padding is left behind.
    if (code == KPX_OK) std::copy(fit.begin(), fit.begin() + static_cast<std::ptrdiff_t>(n), out);
    return code;
  });
}

// The count is not checked here: zero or less reaches the estimate as an empty span.
int32_t KPX_EstimateNoise(const float* data, int32_t count, float* noise) {
  if (!data || !noise) return KPX_BAD_ARGUMENT;
  return guarded([&]() -> int32_t {
    *noise = static_cast<float>(KPXNoise::estimate(samples(data, count)));
    return KPX_OK;
  });
}

int32_t KPX_MeasureNoise(float* noise, const float* data, int32_t count) {
  if (!data || !noise) return KPX_BAD_ARGUMENT;
  return guarded([&]() -> int32_t {
    const float value = static_cast<float>(KPXNoise::measure(samples(data, count)));
    *noise = value;
    // The value is stored before this test, so the caller can read it even when the call reports
    // KPX_FAILED. Exactly 1 counts as failure, and so does NaN.
    return value > 1.0f ? KPX_OK : KPX_FAILED;
  });
}

// Has its own handlers instead of guarded because failures are also reported to the diagnostics.
// The caller's model is written only after the fit has succeeded.
int32_t KPX_ModelPeak(const float* data, int32_t count, PeakShapeModel* model) {
  if (!data || !model) return KPX_BAD_ARGUMENT;
  try {
    const KPXPeakModel::Parameters p = KPXPeakFit::fit(samples(data, count));
    *model = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
              static_cast<float>(p[3]), static_cast<float>(p[4]), static_cast<float>(p[5])};
    return KPX_OK;
  } catch (const KPXFailure& failure) {
    // Data without a positive sum is an ordinary outcome for the caller to handle, so that code is
    // returned without a report.
    if (failure.code != KPX_NO_PEAK) KPXDiagnostics::report("Exception in KPX_ModelPeak : %d\n", failure.code);
    return failure.code;
  } catch (const std::bad_alloc&) {
    KPXDiagnostics::report("Exception in KPX_ModelPeak : %d\n", KPX_NO_MEMORY);
    return KPX_NO_MEMORY;
  } catch (...) {
    KPXDiagnostics::report("Exception in KPX_ModelPeak : Unknown\n");
    // An unknown exception gives 1 here, not the KPX_FAILED that guarded would return.
    return 1;
  }
}

int32_t KPX_NoiseScale(float* scale, const float* data, int32_t count, float additive, float multiplier) {
  // A refused call leaves the process-wide constants as they were.
  if (!scale || !data || !KPXNoise::allFinite(samples(data, count))) return KPX_BAD_ARGUMENT;
  // The new constants take effect before the scaling runs, and nothing here restores them if the
  // scaling then fails.
  if (!KPXNoiseConstants::set(additive, multiplier)) return KPX_BAD_ARGUMENT;
  return guarded([&]() -> int32_t {
    const std::vector<double> values = KPXNoise::scale(samples(data, count));
    std::transform(values.begin(), values.end(), scale, [](double v) { return static_cast<float>(v); });
    return KPX_OK;
  });
}

// Samples the model at 0..count-1; at least five samples are required. A centre beyond count is
// refused, but a negative one passes and yields just the right-hand tail. With centre 10, left
// width 2 and height 8, out[8] is 4 for every shape.
int32_t KPX_PeakShape(const PeakShapeModel* model, float* out, int32_t count) {
  if (!model || !out || count <= 4 || static_cast<float>(count) < model->centre) return KPX_BAD_ARGUMENT;
  const KPXPeakModel::Parameters p{model->leftWidth,  model->leftShape, model->rightWidth,
                                   model->rightShape, model->centre,    model->height};
  for (int32_t j = 0; j < count; ++j) out[j] = static_cast<float>(KPXPeakModel::value(p, static_cast<double>(j)));
  return KPX_OK;
}

int32_t KPX_Version(int32_t* major, int32_t* minor, int32_t* build) {
  // Null pointers give KPX_FAILED here, where the other exports answer KPX_BAD_ARGUMENT.
  if (!major || !minor || !build) return KPX_FAILED;
  *major = *minor = *build = 0;
  // The outputs are already zero at this point, so a version text that cannot be parsed leaves 0,
  // 0, 0.
  return guarded([&]() -> int32_t {
    const KPXVersionParser::Version v = KPXVersionParser::parse(KPX_TOOLS_PRODUCT_VERSION);
    *major = v.major;
    *minor = v.minor;
    *build = v.build;
    return KPX_OK;
  });
}

}  // extern "C"
