/*
 * Holds the values behind a plot's title and axis property pages and carries them between controls
 * and plot objects. Open reads one plot into members and fills the controls, Notify follows the
 * user's input, and Apply writes the members to each plot in the list. Typing merely sets the
 * dirty flag; an edit's text reaches its member when the edit loses focus. Apply never reads the
 * controls, so what has not reached a member is not written. One axis class serves both axes, with
 * y_ choosing the X or Y accessor of each property.
 */
#include "toolkit/ui/logic/PageRules.h"

#include "platform/core/Crt.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

using korvane::com::ComPtr;
using korvane::ui::Controls;
using korvane::ui::Notification;
using NotifyCode = korvane::ui::Notify;

namespace zt::ui {
namespace {

// The position in each list is the property's numeric value: Open selects by it and Notify stores
// the selected index back. Reordering the texts would change what gets stored.
const char* const kAlignments[] = {"Left", "Center", "Right"};
const char* const kTickStyles[] = {"None", "Outside", "Inside"};

// Takes ownership: the string is freed here, so the caller must not use it again. Null gives an
// empty text, and going by the stored length keeps embedded zero characters.
std::u16string Take(BSTR b) {
  std::u16string text = b ? std::u16string(b, SysStringLen(b)) : std::u16string();
  SysFreeString(b);
  return text;
}

// The caller owns the result and has to free it.
BSTR Give(const std::u16string& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

// Limits instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536.
SHORT Saturate16(long v) { return static_cast<SHORT>(std::clamp<long>(v, INT16_MIN, INT16_MAX)); }

// Clearing first keeps a reopened page from listing its items twice. A value without an item, such
// as 5 in a list of 3, is passed on as -1.
void Fill(Controls& c, int id, const char* const* items, int count, LONG selected) {
  c.clearItems(id);
  for (int i = 0; i < count; ++i) c.insertItem(id, -1, items[i]);
  c.setCurSel(id, selected >= 0 && selected < count ? static_cast<int>(selected) : -1);
}

// Null for a null object and for one without the plot interface, which lets the Apply loops pass
// over foreign objects.
ComPtr<IZTDataPlot> PlotOf(IUnknown* object) {
  ComPtr<IZTDataPlot> plot;
  if (object) object->QueryInterface(plot.GetAddressOf());
  return plot;
}

// A spin's step on its buddy edit: refused (handled, nothing changes) when it would leave lo .. hi.
void Step(Controls& c, const Notification& n, int buddy, long lo, long hi) {
  // With 99 in the edit and a step of 1, the sum 100 exceeds the limit and the text stays. An
  // empty edit reads as 0, so one step up gives 1. Just the text changes here; the member follows
  // when the edit loses focus.
  const long value = ReadSignedInteger(c.text(buddy)) + n.delta;
  n.handled = true;
  if (value < lo || value > hi) return;
  c.setText(buddy, StringPrintf("%ld", value));
}

}  // namespace

// Reads the leading number and ignores the rest: "12abc" gives 12 and "abc" gives 0. Too long a
// number saturates in strtoll and is then limited to 32 bits, so "99999999999" gives 2147483647.
long ReadSignedInteger(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str()) return 0;
  return static_cast<long>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Looks at no more than the first 79 characters; text that does not parse counts as 0.
double ReadDecimal(const std::string& text) {
  const std::string head = text.substr(0, 79);
  double v = 0.0;
  return ParseCNumber(head, v) ? v : 0.0;
}

// ---- General page ----

void TitlePageRules::Open(Controls& c, IZTDataPlot* first) {
  // Without a plot the members and controls stay as they are, and just the dirty flag is reset.
  if (first) {
    BSTR b = nullptr;
    first->get_TitleText(&b);
    texts[0] = Take(b);
    // Take has freed the previous string, so the pointer is cleared; a getter that fails without
    // writing would otherwise leave it to be freed a second time.
    b = nullptr;
    first->get_SubTitleText1(&b);
    texts[1] = Take(b);
    b = nullptr;
    first->get_SubTitleText2(&b);
    texts[2] = Take(b);
    first->get_TitleAlignment(&alignments[0]);
    first->get_SubTitleAlignment1(&alignments[1]);
    first->get_SubTitleAlignment2(&alignments[2]);
    VARIANT_BOOL visible = 0;
    first->get_BorderVisible(&visible);
    borderVisible = visible == VARIANT_TRUE;
    first->get_BorderWidth(&borderWidth);
    first->get_TitleFontHeight(&heights[0]);
    first->get_SubTitleFontHeight1(&heights[1]);
    first->get_SubTitleFontHeight2(&heights[2]);
    const int textIds[] = {IDC_TITLE_TEXT, IDC_SUBTITLE1_TEXT, IDC_SUBTITLE2_TEXT};
    const int alignIds[] = {IDC_TITLE_ALIGN, IDC_SUBTITLE1_ALIGN, IDC_SUBTITLE2_ALIGN};
    const int heightIds[] = {IDC_TITLE_HEIGHT, IDC_SUBTITLE1_HEIGHT, IDC_SUBTITLE2_HEIGHT};
    // The three id arrays run parallel to the member arrays: 0 is the title, 1 and 2 are the
    // subtitles.
    for (int i = 0; i < 3; ++i) {
      c.setText(textIds[i], Utf16ToCp1252(texts[i]));
      Fill(c, alignIds[i], kAlignments, 3, alignments[i]);
      c.setText(heightIds[i], StringPrintf("%d", heights[i]));
    }
    c.setCheck(IDC_BORDER_VISIBLE, borderVisible ? 1 : 0);
    c.setText(IDC_BORDER_WIDTH, StringPrintf("%ld", static_cast<long>(borderWidth)));
    c.enable(IDC_BORDER_WIDTH, borderVisible);
    c.enable(IDC_BORDER_WIDTH_SPIN, borderVisible);
  }
  // Comes last so that change notifications raised by filling the controls cannot leave the page
  // marked as edited.
  dirty(false);
}

// Lists the control and event pairs that Notify acts on. An edit needs both of its entries, one to
// mark the page dirty and one to read the text, so this list and the cases in Notify have to be
// kept in step.
std::vector<std::pair<int, NotifyCode>> TitlePageRules::Notifications() {
  std::vector<std::pair<int, NotifyCode>> list;
  for (int id : {IDC_TITLE_TEXT, IDC_SUBTITLE1_TEXT, IDC_SUBTITLE2_TEXT, IDC_BORDER_WIDTH, IDC_TITLE_HEIGHT,
                 IDC_SUBTITLE1_HEIGHT, IDC_SUBTITLE2_HEIGHT}) {
    list.emplace_back(id, NotifyCode::changed);
    list.emplace_back(id, NotifyCode::killFocus);
  }
  for (int id : {IDC_TITLE_ALIGN, IDC_SUBTITLE1_ALIGN, IDC_SUBTITLE2_ALIGN})
    list.emplace_back(id, NotifyCode::selChange);
  list.emplace_back(IDC_BORDER_VISIBLE, NotifyCode::clicked);
  for (int id : {IDC_BORDER_WIDTH_SPIN, IDC_TITLE_HEIGHT_SPIN, IDC_SUBTITLE1_HEIGHT_SPIN, IDC_SUBTITLE2_HEIGHT_SPIN})
    list.emplace_back(id, NotifyCode::deltaPos);
  return list;
}

// The result tells whether the kind of event is known, not whether anything changed: an unrelated
// id with a known code still returns true.
bool TitlePageRules::Notify(Controls& c, const Notification& n) {
  const int textIds[] = {IDC_TITLE_TEXT, IDC_SUBTITLE1_TEXT, IDC_SUBTITLE2_TEXT};
  const int alignIds[] = {IDC_TITLE_ALIGN, IDC_SUBTITLE1_ALIGN, IDC_SUBTITLE2_ALIGN};
  const int heightIds[] = {IDC_TITLE_HEIGHT, IDC_SUBTITLE1_HEIGHT, IDC_SUBTITLE2_HEIGHT};
  switch (n.code) {
    case NotifyCode::changed:
      // Half-typed text is not read here, so a limit is not forced on the user in the middle of a
      // number.
      dirty(true);
      return true;
    case NotifyCode::killFocus:
      // Moving through the edits of an unchanged page reads nothing back and so leaves the loaded
      // values alone.
      if (!dirty_) return true;
      for (int i = 0; i < 3; ++i) {
        if (n.id == textIds[i]) texts[i] = Cp1252ToUtf16(c.text(n.id));
        if (n.id == heightIds[i]) {
          // The limited value is written back so that the edit shows what was accepted: "150"
          // becomes 99, and "abc" reads as 0 and becomes 1.
          const long v = std::clamp<long>(ReadSignedInteger(c.text(n.id)), 1, 99);
          c.setText(n.id, StringPrintf("%ld", v));
          heights[i] = static_cast<SHORT>(v);
        }
      }
      if (n.id == IDC_BORDER_WIDTH) {
        // The width has its own range, so "20" becomes 15. The spin below uses the same bounds.
        const long v = std::clamp<long>(ReadSignedInteger(c.text(n.id)), 1, 15);
        c.setText(n.id, StringPrintf("%ld", v));
        borderWidth = v;
      }
      return true;
    case NotifyCode::selChange:
      for (int i = 0; i < 3; ++i)
        if (n.id == alignIds[i]) alignments[i] = c.curSel(n.id);
      dirty(true);
      return true;
    case NotifyCode::clicked:
      // Taken from the check box itself, then passed on to the width edit and its spin, which are
      // usable just while the border is shown.
      borderVisible = c.check(IDC_BORDER_VISIBLE) == 1;
      c.enable(IDC_BORDER_WIDTH, borderVisible);
      c.enable(IDC_BORDER_WIDTH_SPIN, borderVisible);
      dirty(true);
      return true;
    case NotifyCode::deltaPos:
      if (n.id == IDC_BORDER_WIDTH_SPIN) Step(c, n, IDC_BORDER_WIDTH, 1, 15);
      if (n.id == IDC_TITLE_HEIGHT_SPIN) Step(c, n, IDC_TITLE_HEIGHT, 1, 99);
      if (n.id == IDC_SUBTITLE1_HEIGHT_SPIN) Step(c, n, IDC_SUBTITLE1_HEIGHT, 1, 99);
      if (n.id == IDC_SUBTITLE2_HEIGHT_SPIN) Step(c, n, IDC_SUBTITLE2_HEIGHT, 1, 99);
      return true;
    default:
      return false;
  }
}

// The same members go to each plot, so after applying to several they share these titles,
// alignments, heights and border settings. The page counts as unedited afterwards, even if no
// object was a plot.
void TitlePageRules::Apply(const std::vector<ComPtr<IUnknown>>& objects) {
  for (const auto& object : objects) {
    const ComPtr<IZTDataPlot> p = PlotOf(object.Get());
    if (!p) continue;
    // Results of the puts are not examined.
    for (int i = 0; i < 3; ++i) {
      // This loop allocates the string for each put and frees it after the call, so the plot is
      // not handed ownership.
      BSTR b = Give(texts[i]);
      if (i == 0) p->put_TitleText(b);
      if (i == 1) p->put_SubTitleText1(b);
      if (i == 2) p->put_SubTitleText2(b);
      SysFreeString(b);
    }
    p->put_TitleAlignment(alignments[0]);
    p->put_SubTitleAlignment1(alignments[1]);
    p->put_SubTitleAlignment2(alignments[2]);
    p->put_BorderVisible(borderVisible ? VARIANT_TRUE : VARIANT_FALSE);
    p->put_BorderWidth(borderWidth);
    p->put_TitleFontHeight(heights[0]);
    p->put_SubTitleFontHeight1(heights[1]);
    p->put_SubTitleFontHeight2(heights[2]);
  }
  dirty(false);
}

// ---- axis pages ----

#define ZT_AXIS(name) (y_ ? &IZTDataPlot::name##Y : &IZTDataPlot::name##X)

// Unlike the title page, the controls are filled even without a plot, from the values the members
// already hold.
void AxisPageRules::Open(Controls& c, IZTDataPlot* p) {
  if (p) {
    (p->*ZT_AXIS(get_AxisScaleStyle))(&scaleStyle);
    (p->*ZT_AXIS(get_AxisRangeStyle))(&rangeStyle);
    // One variable serves both flags, as each is turned into a bool before the next call.
    VARIANT_BOOL b = 0;
    (p->*ZT_AXIS(get_AxisAutoTick))(&b);
    autoTick = b == VARIANT_TRUE;
    (p->*ZT_AXIS(get_AxisForceZero))(&b);
    forceZero = b == VARIANT_TRUE;
    BSTR text = nullptr;
    (p->*ZT_AXIS(get_AxisLabel))(&text);
    label = Take(text);
    (p->*ZT_AXIS(get_AxisLabelFontHeight))(&labelHeight);
    (p->*ZT_AXIS(get_AxisMajorTickCount))(&majorCount);
    (p->*ZT_AXIS(get_AxisMinorTickCount))(&minorCount);
    (p->*ZT_AXIS(get_AxisMajorTickLength))(&majorLength);
    (p->*ZT_AXIS(get_AxisMinorTickLength))(&minorLength);
    (p->*ZT_AXIS(get_AxisTickDecimalPlaces))(&decimals);
    (p->*ZT_AXIS(get_AxisMajorTickIncrement))(&increment);
    (p->*ZT_AXIS(get_AxisRangeMinimum))(&rangeStart);
    (p->*ZT_AXIS(get_AxisRangeMaximum))(&rangeEnd);
    (p->*ZT_AXIS(get_AxisMajorTickStyle))(&majorStyle);
    (p->*ZT_AXIS(get_AxisMinorTickStyle))(&minorStyle);
  }
  c.setText(IDC_AXIS_LABEL, Utf16ToCp1252(label));
  c.setText(IDC_LABEL_HEIGHT, StringPrintf("%d", labelHeight));
  c.setText(IDC_MAJOR_COUNT, StringPrintf("%d", majorCount));
  c.setText(IDC_MINOR_COUNT, StringPrintf("%d", minorCount));
  c.setText(IDC_MAJOR_LENGTH, StringPrintf("%d", majorLength));
  c.setText(IDC_MINOR_LENGTH, StringPrintf("%d", minorLength));
  c.setText(IDC_DECIMALS, StringPrintf("%d", decimals));
  // The edits show three decimals while the members keep the full value: 1.23456 appears as 1.235
  // and is replaced once the edit is read back.
  c.setText(IDC_RANGE_FROM, StringPrintf("%.3f", rangeStart));
  c.setText(IDC_RANGE_TO, StringPrintf("%.3f", rangeEnd));
  c.setText(IDC_INCREMENT, StringPrintf("%.3f", increment));
  Fill(c, IDC_MAJOR_STYLE, kTickStyles, 3, majorStyle);
  Fill(c, IDC_MINOR_STYLE, kTickStyles, 3, minorStyle);
  showRange(c);
  c.setCheck(IDC_SCALE_LINEAR, scaleStyle == Linear ? 1 : 0);
  c.setCheck(IDC_SCALE_LOG, scaleStyle == Log ? 1 : 0);
  showTicks(c);
  c.setCheck(IDC_FORCE_ZERO, forceZero ? 1 : 0);
  dirty(false);
}

// Keeps the three range buttons exclusive and enables what fits the choice: force zero for Auto,
// the two limits for Manual, and neither for Percent.
void AxisPageRules::showRange(Controls& c) {
  c.setCheck(IDC_RANGE_AUTO, rangeStyle == Auto ? 1 : 0);
  c.setCheck(IDC_RANGE_MANUAL, rangeStyle == Manual ? 1 : 0);
  c.setCheck(IDC_RANGE_PERCENT, rangeStyle == Percent ? 1 : 0);
  c.enable(IDC_FORCE_ZERO, rangeStyle == Auto);
  c.enable(IDC_RANGE_FROM, rangeStyle == Manual);
  c.enable(IDC_RANGE_TO, rangeStyle == Manual);
}

// Counts and increment can be edited just with fixed ticks. Tick lengths and styles apply either
// way and are left enabled.
void AxisPageRules::showTicks(Controls& c) {
  c.setCheck(IDC_TICKS_AUTO, autoTick ? 1 : 0);
  c.setCheck(IDC_TICKS_FIXED, autoTick ? 0 : 1);
  c.enable(IDC_MAJOR_COUNT, !autoTick);
  c.enable(IDC_MINOR_COUNT, !autoTick);
  c.enable(IDC_INCREMENT, !autoTick);
}

std::vector<std::pair<int, NotifyCode>> AxisPageRules::Notifications() {
  std::vector<std::pair<int, NotifyCode>> list;
  for (int id : {IDC_AXIS_LABEL, IDC_DECIMALS, IDC_MAJOR_COUNT, IDC_MAJOR_LENGTH, IDC_MINOR_LENGTH, IDC_MINOR_COUNT,
                 IDC_RANGE_FROM, IDC_RANGE_TO, IDC_INCREMENT, IDC_LABEL_HEIGHT}) {
    list.emplace_back(id, NotifyCode::changed);
    list.emplace_back(id, NotifyCode::killFocus);
  }
  for (int id : {IDC_SCALE_LINEAR, IDC_SCALE_LOG, IDC_RANGE_AUTO, IDC_RANGE_MANUAL, IDC_RANGE_PERCENT, IDC_TICKS_AUTO,
                 IDC_TICKS_FIXED, IDC_FORCE_ZERO})
    list.emplace_back(id, NotifyCode::clicked);
  list.emplace_back(IDC_MAJOR_STYLE, NotifyCode::selChange);
  list.emplace_back(IDC_MINOR_STYLE, NotifyCode::selChange);
  list.emplace_back(IDC_LABEL_HEIGHT_SPIN, NotifyCode::deltaPos);
  return list;
}

// Choices take effect on the members at once, while edits wait for the loss of focus.
bool AxisPageRules::Notify(Controls& c, const Notification& n) {
  switch (n.code) {
    case NotifyCode::changed:
      dirty(true);
      return true;
    case NotifyCode::killFocus: {
      if (!dirty_) return true;
      const std::string text = c.text(n.id);
      switch (n.id) {
        case IDC_AXIS_LABEL:
          label = Cp1252ToUtf16(text);
          break;
        case IDC_LABEL_HEIGHT: {
          // The one number on this page with a range of its own, shown again after limiting. The
          // other whole numbers are merely kept within 16 bits and their edits are not rewritten.
          const long v = std::clamp<long>(ReadSignedInteger(text), 1, 99);
          c.setText(n.id, StringPrintf("%ld", v));
          labelHeight = static_cast<SHORT>(v);
          break;
        }
        case IDC_DECIMALS:
          decimals = Saturate16(ReadSignedInteger(text));
          break;
        case IDC_MAJOR_COUNT:
          majorCount = Saturate16(ReadSignedInteger(text));
          break;
        case IDC_MINOR_COUNT:
          minorCount = Saturate16(ReadSignedInteger(text));
          break;
        case IDC_MAJOR_LENGTH:
          majorLength = Saturate16(ReadSignedInteger(text));
          break;
        case IDC_MINOR_LENGTH:
          minorLength = Saturate16(ReadSignedInteger(text));
          break;
        case IDC_RANGE_FROM:
          // Unreadable text counts as 0 here, and likewise for the upper limit and the increment.
          rangeStart = ReadDecimal(text);
          break;
        case IDC_RANGE_TO:
          rangeEnd = ReadDecimal(text);
          break;
        case IDC_INCREMENT:
          increment = ReadDecimal(text);
          break;
      }
      return true;
    }
    case NotifyCode::clicked:
      switch (n.id) {
        case IDC_SCALE_LINEAR:
        case IDC_SCALE_LOG:
          scaleStyle = n.id == IDC_SCALE_LOG ? Log : Linear;
          // Both buttons are set from the member, so exactly one is checked whichever was clicked.
          c.setCheck(IDC_SCALE_LINEAR, scaleStyle == Linear ? 1 : 0);
          c.setCheck(IDC_SCALE_LOG, scaleStyle == Log ? 1 : 0);
          break;
        case IDC_RANGE_AUTO:
        case IDC_RANGE_MANUAL:
        case IDC_RANGE_PERCENT:
          rangeStyle = n.id == IDC_RANGE_AUTO ? Auto : n.id == IDC_RANGE_MANUAL ? Manual : Percent;
          // Run after the member is set, because it reads rangeStyle to decide what to check and
          // enable.
          showRange(c);
          break;
        case IDC_TICKS_AUTO:
        case IDC_TICKS_FIXED:
          autoTick = n.id == IDC_TICKS_AUTO;
          showTicks(c);
          break;
        case IDC_FORCE_ZERO:
          // An independent check box, so its state is read from the control rather than derived
          // from the id.
          forceZero = c.check(IDC_FORCE_ZERO) == 1;
          break;
      }
      dirty(true);
      return true;
    case NotifyCode::selChange:
      if (n.id == IDC_MAJOR_STYLE) majorStyle = c.curSel(n.id);
      if (n.id == IDC_MINOR_STYLE) minorStyle = c.curSel(n.id);
      dirty(true);
      return true;
    case NotifyCode::deltaPos:
      // No id test is needed, since the label height's is the single spin this page registers.
      Step(c, n, IDC_LABEL_HEIGHT, 1, 99);
      return true;
    default:
      return false;
  }
}

// Writes the whole set to the axis chosen by y_ on each plot, not just the edited values. The
// other axis is left untouched.
void AxisPageRules::Apply(const std::vector<ComPtr<IUnknown>>& objects) {
  for (const auto& object : objects) {
    const ComPtr<IZTDataPlot> p = PlotOf(object.Get());
    if (!p) continue;  // not a plot: skipped
    // A plain pointer, because the calls below go through member pointers with ->*.
    IZTDataPlot* q = p.Get();
    (q->*ZT_AXIS(put_AxisScaleStyle))(scaleStyle);
    (q->*ZT_AXIS(put_AxisRangeStyle))(rangeStyle);
    (q->*ZT_AXIS(put_AxisAutoTick))(autoTick ? VARIANT_TRUE : VARIANT_FALSE);
    (q->*ZT_AXIS(put_AxisForceZero))(forceZero ? VARIANT_TRUE : VARIANT_FALSE);
    // Allocated anew for each plot and freed right after the put, like the title strings.
    BSTR text = Give(label);
    (q->*ZT_AXIS(put_AxisLabel))(text);
    SysFreeString(text);
    (q->*ZT_AXIS(put_AxisLabelFontHeight))(labelHeight);
    (q->*ZT_AXIS(put_AxisMajorTickCount))(majorCount);
    (q->*ZT_AXIS(put_AxisMinorTickCount))(minorCount);
    (q->*ZT_AXIS(put_AxisMajorTickLength))(majorLength);
    (q->*ZT_AXIS(put_AxisMinorTickLength))(minorLength);
    (q->*ZT_AXIS(put_AxisTickDecimalPlaces))(decimals);
    (q->*ZT_AXIS(put_AxisMajorTickIncrement))(increment);
    (q->*ZT_AXIS(put_AxisRangeMinimum))(rangeStart);
    (q->*ZT_AXIS(put_AxisRangeMaximum))(rangeEnd);
    (q->*ZT_AXIS(put_AxisMajorTickStyle))(majorStyle);
    (q->*ZT_AXIS(put_AxisMinorTickStyle))(minorStyle);
  }
  dirty(false);
}

#undef ZT_AXIS

}  // namespace zt::ui
