// What the processing commands of both views share beyond the view itself.
#pragma once

#include "app/document/DocSettings.h"
#include "app/processing/logic/SignalProcessingDlgs.h"

namespace korvane::views {

// The document's baseline-offset settings and the Baseline Offset dialog's block hold the same six values.
inline CBaselineOffsetDlg::Block ToBlock(const BaselineOffsetSettings& s) {
  return CBaselineOffsetDlg::Block{s.BkSubRangeOnly,  s.BaselineMethod,  s.BkSubLBaselineX,
                                   s.BkSubLBaselineY, s.BkSubRBaselineX, s.BkSubRBaselineY};
}
inline void FromBlock(const CBaselineOffsetDlg::Block& b, BaselineOffsetSettings& s) {
  s.BkSubRangeOnly = b.rangeOnly;
  s.BaselineMethod = b.method;
  s.BkSubLBaselineX = b.leftX;
  s.BkSubLBaselineY = b.leftY;
  s.BkSubRBaselineX = b.rightX;
  s.BkSubRBaselineY = b.rightY;
}

}  // namespace korvane::views
