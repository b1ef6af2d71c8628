// The modeless tools of the chromatogram view, each a guarded member of its host.
#pragma once

#include "app/processing/logic/ChroProcessingDlgs.h"
#include "app/processing/logic/PeakLabelDlgs.h"
#include "app/processing/logic/SignalProcessingDlgs.h"
#include "app/processing/logic/SpectrumSelectionDlgs.h"
#include "app/views/ViewTools.h"
#include "peakutil/ui/logic/CChroPkDetectSetupDlg.h"
#include "peakutil/ui/logic/VXCentroidCalcDlg.h"
#include "peakutil/ui/logic/VXSigToNoiseDlg.h"
#include "peakutil/ui/logic/VXUserLabelListDlg.h"

// All tools are bound to the one host. The view's command handlers test a tool to see whether its
// dialog is open, read the dialog through get() and end it with Close().
struct ChroViewTools {
  // Members are initialized in the order they are declared, whatever the order of this list, so
  // the two are kept the same. A new tool needs a member and an entry here to receive the host.
  explicit ChroViewTools(korvane::views::ToolHost& host)
      : smoothing(host),
        baselineOffset(host),
        noiseFilter(host),
        advBaseline(host),
        eventFilter(host),
        uvOffset(host),
        addSubtract(host),
        peakDetect(host),
        sigToNoise(host),
        insertPeak(host),
        peakLabel(host),
        userLabels(host),
        extractedIon(host),
        extractedAbsorbance(host) {}
  // Destruction runs the other way round, from extractedAbsorbance back to smoothing, which
  // matters if one tool's dialog ever comes to depend on another's.
  korvane::views::Tool<CSmoothingDlg> smoothing;
  korvane::views::Tool<CBaselineOffsetDlg> baselineOffset;
  korvane::views::Tool<CNoiseFilterDlg> noiseFilter;
  korvane::views::Tool<CAdvBaselineDlg> advBaseline;
  korvane::views::Tool<CChroEventFilterDlg> eventFilter;
  korvane::views::Tool<CUVTraceOffsetDlg> uvOffset;
  korvane::views::Tool<CAddSubtractSpectraDlg> addSubtract;
  korvane::views::Tool<CChroPkDetectSetupDlg> peakDetect;
  korvane::views::Tool<VXSigToNoiseDlg> sigToNoise;
  korvane::views::Tool<VXCentroidCalcDlg> insertPeak;
  korvane::views::Tool<CChroPeakLabelDlg> peakLabel;
  korvane::views::Tool<VXUserLabelListDlg> userLabels;
  korvane::views::Tool<CExtractedIonDlg> extractedIon;
  korvane::views::Tool<CExtractedAbsorbanceDlg> extractedAbsorbance;
  // The trace a pick chose for the signal-to-noise calculator; -1: the active one.
  int sigToNoiseTrace = -1;
};
