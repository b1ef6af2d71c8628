// The modeless processing tools of the spectrum view, each a guarded member of its host.
#pragma once

#include "app/processing/logic/SignalProcessingDlgs.h"
#include "app/processing/logic/SpectrumSelectionDlgs.h"
#include "app/views/ViewTools.h"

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
