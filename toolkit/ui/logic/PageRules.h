// The rules of the data plot's property pages without a window: what the dialogs show when they open, how typed
// values are read and corrected, which controls are enabled, and the order in which Apply writes to every plot.
// The pages (ZTControls_ui) hand their controls and notifications to these.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/ui/core/Dialog.h"
#include "toolkit/ZTControlInterfaces.h"

#include <functional>
#include <string>
#include <vector>

namespace zt::ui {

// Control ids of the General page (dialog 107).
enum TitlePageId : int {
  IDC_TITLE_TEXT = 201,
  IDC_SUBTITLE1_TEXT = 202,
  IDC_SUBTITLE2_TEXT = 203,
  IDC_TITLE_ALIGN = 204,
  IDC_SUBTITLE1_ALIGN = 205,
  IDC_SUBTITLE2_ALIGN = 206,
  IDC_BORDER_VISIBLE = 227,
  IDC_BORDER_WIDTH = 228,
  IDC_BORDER_WIDTH_SPIN = 229,
  IDC_TITLE_HEIGHT = 233,
  IDC_TITLE_HEIGHT_SPIN = 234,
  IDC_SUBTITLE1_HEIGHT = 235,
  IDC_SUBTITLE1_HEIGHT_SPIN = 236,
  IDC_SUBTITLE2_HEIGHT = 237,
  IDC_SUBTITLE2_HEIGHT_SPIN = 238,
};

// Control ids of the axis pages (dialog 112).
enum AxisPageId : int {
  IDC_AXIS_LABEL = 207,
  IDC_SCALE_LINEAR = 208,
  IDC_SCALE_LOG = 209,
  IDC_DECIMALS = 210,
  IDC_MAJOR_COUNT = 212,
  IDC_MAJOR_STYLE = 213,
  IDC_MINOR_STYLE = 214,
  IDC_MAJOR_LENGTH = 215,
  IDC_MINOR_LENGTH = 216,
  IDC_MINOR_COUNT = 217,
  IDC_RANGE_AUTO = 218,
  IDC_RANGE_MANUAL = 219,
  IDC_RANGE_PERCENT = 220,
  IDC_RANGE_FROM = 221,
  IDC_RANGE_TO = 222,
  IDC_TICKS_AUTO = 223,
  IDC_TICKS_FIXED = 224,
  IDC_INCREMENT = 225,
  IDC_FORCE_ZERO = 230,
  IDC_LABEL_HEIGHT = 231,
  IDC_LABEL_HEIGHT_SPIN = 232,
};

// The signed integer at the start of an edit's text (0 when there is none), saturated to int32.
long ReadSignedInteger(const std::string& text);
// A decimal number from at most 79 characters (0 when unreadable).
double ReadDecimal(const std::string& text);

class TitlePageRules {
 public:
  explicit TitlePageRules(std::function<void(bool)> setDirty) : setDirty_(std::move(setDirty)) {}
  // Fills the controls from the first plot (empty controls without one) and starts clean.
  void Open(korvane::ui::Controls& c, IZTDataPlot* first);
  // A control's notification; true when the rules took it.
  bool Notify(korvane::ui::Controls& c, const korvane::ui::Notification& n);
  // Writes to every plot in the page's order; then clean.
  void Apply(const std::vector<korvane::com::ComPtr<IUnknown>>& objects);
  // Every (id, notification) the rules answer.
  static std::vector<std::pair<int, korvane::ui::Notify>> Notifications();

  std::u16string texts[3];
  LONG alignments[3] = {0, 0, 0};
  bool borderVisible = false;
  LONG borderWidth = 1;
  SHORT heights[3] = {10, 8, 8};

 private:
  std::function<void(bool)> setDirty_;
  bool dirty_ = false;
  void dirty(bool d) {
    dirty_ = d;
    setDirty_(d);
  }
};

class AxisPageRules {
 public:
  AxisPageRules(bool yAxis, std::function<void(bool)> setDirty) : y_(yAxis), setDirty_(std::move(setDirty)) {}
  void Open(korvane::ui::Controls& c, IZTDataPlot* first);
  bool Notify(korvane::ui::Controls& c, const korvane::ui::Notification& n);
  void Apply(const std::vector<korvane::com::ComPtr<IUnknown>>& objects);
  static std::vector<std::pair<int, korvane::ui::Notify>> Notifications();

  // The page's values, with the start values a page shows for an object that is not a plot.
  LONG scaleStyle = Linear, rangeStyle = Auto;
  bool autoTick = true, forceZero = false;
  std::u16string label;
  SHORT labelHeight = 8, majorCount = 10, minorCount = 0, majorLength = 10, minorLength = 5, decimals = 2;
  double increment = 10.0, rangeStart = 0, rangeEnd = 100;
  LONG majorStyle = Outside, minorStyle = None;

 private:
  void showRange(korvane::ui::Controls& c);
  void showTicks(korvane::ui::Controls& c);
  bool y_;
  std::function<void(bool)> setDirty_;
  bool dirty_ = false;
  void dirty(bool d) {
    dirty_ = d;
    setDirty_(d);
  }
};

}  // namespace zt::ui
