// The page as a whole: printing, pictures, the clipboard, and the library's start and stop.
#include <QString>

#include "graph/NQPlotView.h"
#include "platform/chart/GraphWidget.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/StringTable.h"

int NQPlotView::PrintPage() { return print() ? 1 : 0; }

int NQPlotView::PrintSetup() { return korvane::ui::PageSetup(this) ? 1 : 0; }

int NQPlotView::SavePageToMeta(const char* name) {
  return exportTo(name ? QString::fromUtf8(name) : QString()) ? 1 : 0;
}

void NQPlotView::CopyPageToClip() { copyToClipboard(); }

namespace {
// Counts starts that have not yet been matched by a stop.
int g_nStarts = 0;
}  // namespace

int VXGraphStart() {
  // The old count is tested, so the strings are registered when it was 0. Two starts and one stop
  // leave 1, and a third start then registers nothing.
  if (g_nStarts++ > 0) return 1;
  korvane::ui::RegisterStrings({
      {28087, "Overlaid Traces"},
      {NQPlotView::kZoomIn, "Zoom in X\nZoom In"},
      {NQPlotView::kZoomOut, "Zoom out to previous X display range before last zoom-in\nZoom Out"},
      {NQPlotView::kFullUnzoom, "Display full X range\nFull Unzoom"},
      {NQPlotView::kOverlay, "Overlay multiple traces\nOverlay Traces"},
      {NQPlotView::kRemoveGraph, "Remove seleted trace from display\nRemove Trace"},
  });
  return 1;
}

int VXGraphStop() {
  // The strings stay registered after the last stop, and the next start hands them over again. The
  // test keeps a surplus stop from taking the count below 0.
  if (g_nStarts > 0) --g_nStarts;
  return 1;
}

// The start and stop results are passed on, and both are 1 here.
int VXGraphEntry(uint32_t reason) {
  switch (reason) {
    case 1:
      return VXGraphStart();
    case 0:
      return VXGraphStop();
    case 2:
    case 3:
      return 1;
    default:
      return 0;
  }
}
