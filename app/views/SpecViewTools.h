// The modeless processing tools of the spectrum view, each a guarded member of its host.
#pragma once

#include "app/processing/logic/SignalProcessingDlgs.h"
#include "app/processing/logic/SpectrumSelectionDlgs.h"
#include "app/processing/logic/ChargeStateDlgs.h"
#include "app/processing/logic/ElemCompDlgs.h"
#include "app/processing/logic/ElemTargetDlg.h"
#include "app/processing/logic/IsotopeDlgs.h"
#include "app/processing/logic/PeakLabelDlgs.h"
#include "app/processing/logic/PeakModelDlgs.h"
#include "app/views/ViewTools.h"
#include "data/calculators/ui/logic/CIonFragmCalcDlg.h"
#include "peakutil/ui/logic/VXCentroidCalcDlg.h"
#include "peakutil/ui/logic/VXResCalcDlg.h"
#include "peakutil/ui/logic/VXSigToNoiseDlg.h"
#include "peakutil/ui/logic/VXUserLabelListDlg.h"

struct SpecProcessingTools {
  explicit SpecProcessingTools(korvane::views::ToolHost& host)
      : smoothing(host),
        baselineOffset(host),
        noiseFilter(host),
        truncate(host),
        addSubtract(host),
        advBaseline(host) {}
  korvane::views::Tool<CSmoothingDlg> smoothing;
  korvane::views::Tool<CBaselineOffsetDlg> baselineOffset;
  korvane::views::Tool<CNoiseFilterDlg> noiseFilter;
  korvane::views::Tool<CTruncateSpectrumDlg> truncate;
  korvane::views::Tool<CAddSubtractSpectraDlg> addSubtract;
  korvane::views::Tool<CAdvBaselineDlg> advBaseline;
};

// The spectrum view's peak tools and calculators.
struct SpecPeakTools {
  explicit SpecPeakTools(korvane::views::ToolHost& host)
      : peakLabel(host),
        userLabels(host),
        peakFilter(host),
        resolution(host),
        sigToNoise(host),
        insertPeak(host),
        ionFragm(host) {}
  korvane::views::Tool<CSpecPeakLabelDlg> peakLabel;
  korvane::views::Tool<VXUserLabelListDlg> userLabels;
  korvane::views::Tool<CPeakListFilterDlg> peakFilter;
  korvane::views::Tool<VXResCalcDlg> resolution;
  korvane::views::Tool<VXSigToNoiseDlg> sigToNoise;
  korvane::views::Tool<VXCentroidCalcDlg> insertPeak;
  korvane::views::Tool<CIonFragmCalcDlg> ionFragm;
  // The trace a pick chose for the signal-to-noise calculator; -1: the active one.
  int sigToNoiseTrace = -1;
};

// The spectrum view's elemental tools.
struct SpecElemTools {
  explicit SpecElemTools(korvane::views::ToolHost& host) : elemComp(host), elemTarget(host) {}
  korvane::views::Tool<CElemCompCalcDlg> elemComp;
  korvane::views::Tool<CElemTargetDlg> elemTarget;
};

// The spectrum view's isotope, charge-state and peak-model tools.
struct SpecChargeTools {
  explicit SpecChargeTools(korvane::views::ToolHost& host)
      : isotope(host),
        zeroCharge(host),
        multiCharge(host),
        deisotoping(host),
        singleCharge(host),
        peakModeling(host) {}
  korvane::views::Tool<CIsotopeCalcDlg> isotope;
  korvane::views::Tool<CZeroChargeDlg> zeroCharge;
  korvane::views::Tool<CMultiChargeDeconvDlg> multiCharge;
  korvane::views::Tool<CDeisotopingDlg> deisotoping;
  korvane::views::Tool<CSingleChargeDlg> singleCharge;
  korvane::views::Tool<CPeakModelingDlg> peakModeling;
  // The model Peak Modeling fits when it has no window (a window brings its own control).
  std::unique_ptr<IPeakModel> modelFit;
};
