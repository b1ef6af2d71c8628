// The controls' text extents over the chart kit's measure (Qt's fonts, or fixed metrics in tests). Chart
// measures are for the 96 dpi screen; other devices scale them.
#pragma once

#include "platform/chart/TextMeasure.h"
#include "toolkit/ui/logic/PlotLogic.h"

#include <QFont>
#include <memory>

namespace zt::ui {

class ChartTextMeasure : public TextMeasure {
 public:
  explicit ChartTextMeasure(std::shared_ptr<const chart::TextMeasure> measure) : measure_(std::move(measure)) {}
  TextExtent Measure(std::string_view text, std::string_view face, int points, bool bold, int dpi) const override;

 private:
  std::shared_ptr<const chart::TextMeasure> measure_;
};

// The face that stands in for the controls' dialog face: the application font's family.
QString ControlFace();
// A font of points at the device's dpi, matching what ChartTextMeasure measures.
QFont ControlFont(int points, bool bold, int dpi);

}  // namespace zt::ui
