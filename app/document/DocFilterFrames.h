// Which steps of the processing frame each filter command takes: the one table the commands run by and the tests
// check against.
#pragma once

#include <string>
#include <vector>

enum class FilterCommand {
  kSmoothSpectrum,
  kSmoothChromatogram,
  kResolutionSmoothSpectrum,
  kReduceSpecNoise,
  kReduceChroNoise,
  kOffsetSpecBaseline,
  kOffsetChroBaseline,
  kCorrectSpecBaseline,
  kCorrectChroBaseline,
  kNotchFilterSpectrum,
  kNotchFilterChromatogram,
  kDerivativeSpectrum,
  kGaussFitPeaks,
  kTruncateSpectrum,
  kCentroidSpectrum,
};

struct FilterFrame {
  enum class Title {
    kAppend,            // the suffix appended to the destination's title
    kByTrace,           // the trace operation sets the title itself
    kSourceShortTitle,  // the source's short title followed by the suffix (a template for spectra)
  };
  enum class Redetect {
    kNone,
    kDocument,  // the document's detection of the trace kind
    kTraceOwn,  // the trace's own detection with the chromatogram user labels, factor 1.0
  };

  FilterCommand command;
  bool spectrum;
  bool messageOnBadIndex;  // "Invalid trace" box, else silent
  bool waitCursor;
  Title title;
  const char* suffix;  // printf template filled with the command's arguments
  Redetect redetect;
  bool redetectAfterFailure;
  bool copyXRange;
  bool history;
  bool macroBeforeIndexTest;       // recorded even when the command then fails
  std::vector<std::string> macro;  // printf templates filled with the command's arguments
};

const FilterFrame& GetFilterFrame(FilterCommand command);
