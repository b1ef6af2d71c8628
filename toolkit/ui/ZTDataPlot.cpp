/*
 * Implements a COM plot control that takes two safe arrays, keeps positions as doubles and values
 * as floats, and draws them as lines, sticks or dots with titles, axes and annotations. Calls
 * change state under the object's lock and mark the layout or just the cached picture stale. The
 * next OnDraw rebuilds what is stale into layer_ and copies it to the painter, with an active
 * rubber band inverted over a copy. The pixel transforms and mouse events use plot_ as the last
 * layout left it. Drawing, point search and annotations share the visible index range from first_
 * up to, but not including, end_.
 */
#include "toolkit/ui/ZTDataPlot.h"

#include "platform/com/ComApi.h"
#include "platform/com/SafeArray.h"
#include "platform/core/Text.h"
#include "toolkit/ui/ChartTextMeasure.h"
#include "toolkit/ui/ControlDispatch.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstddef>
#include <future>
#include <system_error>
#include <type_traits>
#include <cfloat>
#include <cmath>

using korvane::com::Bstr;
using korvane::com::DispatchBuilder;
using korvane::com::DispatchTable;
using korvane::com::Variant;
using korvane::ui::TranslateOleColor;

namespace zt::ui {

namespace {

// An OLE_COLOR with the top bit set holds a system colour index, here 8, rather than an RGB value,
// so it has to pass through TranslateOleColor before it reaches a pen or brush.
constexpr OLE_COLOR kWindowText = 0x80000008;

// The ids are the dispatch ids that afterPut() switches on (2, 6, 10, 14, 32, 51 and 69 are its
// colour cases), so a renumbered property has to change in both places.
const PropertyMapEntry kPropertyMap[] = {
    {"Title Text", 1, &CLSID_TitlePage},
    {"Title Color", 2, &CLSID_StockColorPage},
    {"Title Font Height", 3, &CLSID_TitlePage},
    {"Title Alignment", 4, &CLSID_TitlePage},
    {"First Subtitle Text", 5, &CLSID_TitlePage},
    {"First Subtitle Color", 6, &CLSID_StockColorPage},
    {"First Subtitle Font Height", 7, &CLSID_TitlePage},
    {"First Subtitle Alignment", 8, &CLSID_TitlePage},
    {"Second Subtitle Text", 9, &CLSID_TitlePage},
    {"Second Subtitle Color", 10, &CLSID_StockColorPage},
    {"Second Subtitle Font Height", 11, &CLSID_TitlePage},
    {"Second Subtitle Alignment", 12, &CLSID_TitlePage},
    {"X Axis Label", 13, &CLSID_XAxisPage},
    {"X Axis Color", 14, &CLSID_StockColorPage},
    {"X Axis Font Height", 15, &CLSID_XAxisPage},
    {"X Axis Scale Type", 16, &CLSID_XAxisPage},
    {"X Axis Force Zero", 17, &CLSID_XAxisPage},
    {"X Axis Decimal Places", 18, &CLSID_XAxisPage},
    {"X Axis Auto Tick", 19, &CLSID_XAxisPage},
    {"X Axis Major Tick Count", 20, &CLSID_XAxisPage},
    {"X Axis Major Tick Increment", 21, &CLSID_XAxisPage},
    {"X Axis Minimum Value", 22, &CLSID_XAxisPage},
    {"X Axis Maximum Value", 23, &CLSID_XAxisPage},
    {"X Axis Major Tick Style", 24, &CLSID_XAxisPage},
    {"X Axis Minor Tick Style", 25, &CLSID_XAxisPage},
    {"X Axis Major Tick Length", 26, &CLSID_XAxisPage},
    {"X Axis Minor Tick Length", 27, &CLSID_XAxisPage},
    {"X Axis Minor Tick Count", 28, &CLSID_XAxisPage},
    {"X Axis Range Style", 29, &CLSID_XAxisPage},
    {"Y Axis Label", 31, &CLSID_YAxisPage},
    {"Y Axis Color", 32, &CLSID_StockColorPage},
    {"Y Axis Font Height", 33, &CLSID_YAxisPage},
    {"Y Axis Scale Type", 34, &CLSID_YAxisPage},
    {"Y Axis Force Zero", 35, &CLSID_YAxisPage},
    {"Y Axis Decimal Places", 36, &CLSID_YAxisPage},
    {"Y Axis Auto Tick", 37, &CLSID_YAxisPage},
    {"Y Axis Major Tick Count", 38, &CLSID_YAxisPage},
    {"Y Axis Major Tick Increment", 39, &CLSID_YAxisPage},
    {"Y Axis Minimum Value", 40, &CLSID_YAxisPage},
    {"Y Axis Maximum Value", 41, &CLSID_YAxisPage},
    {"Y Axis Major Tick Style", 42, &CLSID_YAxisPage},
    {"Y Axis Minor Tick Style", 43, &CLSID_YAxisPage},
    {"Y Axis Major Tick Length", 44, &CLSID_YAxisPage},
    {"Y Axis Minor Tick Length", 45, &CLSID_YAxisPage},
    {"Y Axis Minor Tick Count", 46, &CLSID_YAxisPage},
    {"Y Axis Range Style", 47, &CLSID_YAxisPage},
    {"Data Color", 51, &CLSID_StockColorPage},
    {"Background Color", DISPID_BACKCOLOR, &CLSID_StockColorPage},
    {"Border Color", DISPID_BORDERCOLOR, &CLSID_StockColorPage},
    {"Fill Color", DISPID_FILLCOLOR, &CLSID_StockColorPage},
    {"Foreground Color", DISPID_FORECOLOR, &CLSID_StockColorPage},
    {"Selection Color", 69, &CLSID_StockColorPage},
    {"Border Visible", DISPID_BORDERVISIBLE, &CLSID_TitlePage},
    {"Border Width", DISPID_BORDERWIDTH, &CLSID_TitlePage},
};

// Comparison of a put with the stored value: doubles change only when less or greater (a NaN never does).
template <class T>
bool Differs(const T& stored, const T& value) {
  return stored != value;
}
bool Differs(double stored, double value) { return value < stored || value > stored; }

// In and Out let the property macros below treat scalars and strings alike: In turns a put's
// argument into the stored type, Out turns the stored value into a get's answer.
template <class T>
T In(T v) {
  return v;
}
// A null BSTR is COM's empty string. Taking the length from SysStringLen keeps text with embedded
// null characters whole.
std::u16string In(BSTR v) { return v ? std::u16string(v, SysStringLen(v)) : std::u16string(); }
template <class T>
void Out(const T& stored, T* out) {
  *out = stored;
}
// The caller of the get owns the new BSTR and has to free it.
void Out(const std::u16string& stored, BSTR* out) { *out = SysAllocStringLen(stored.data(), stored.size()); }

std::string Narrow(const std::u16string& text) { return Utf16ToCp1252(text); }

// Calls read(elements, count) with the typed elements of a one-dimensional safe array of one of `types`;
// E_INVALIDARG for other shapes and types.
template <class Read>
HRESULT VisitArray(const VARIANT& v, std::initializer_list<VARTYPE> types, Read read) {
  // An argument passed as a reference to another VARIANT is unwrapped once. The array inside may
  // itself be by reference, in which case it is reached through pparray.
  const VARIANT& a = (v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal) ? *v.pvarVal : v;
  if (!(a.vt & VT_ARRAY)) return E_INVALIDARG;
  SAFEARRAY* psa = (a.vt & VT_BYREF) ? (a.pparray ? *a.pparray : nullptr) : a.parray;
  if (!psa) return E_POINTER;
  const VARTYPE element = a.vt & ~(VT_ARRAY | VT_BYREF);
  if (std::find(types.begin(), types.end(), element) == types.end()) return E_INVALIDARG;
  if (SafeArrayGetDim(psa) != 1) return E_INVALIDARG;
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(psa, 1, &lower)) || FAILED(SafeArrayGetUBound(psa, 1, &upper))) return E_INVALIDARG;
  // Safe array bounds are inclusive: 0 to 9 gives 10 elements and 0 to -1 gives none. The sum runs
  // in 64 bits because widely spaced bounds would overflow 32, and the cap keeps every index
  // within the int32_t that the plot uses.
  const int64_t count = int64_t{upper} - lower + 1;
  if (count < 0 || count > INT32_MAX) return E_INVALIDARG;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(psa, &data))) return E_INVALIDARG;
  const auto n = static_cast<size_t>(count);
  // An accessed array stays locked until SafeArrayUnaccessData. The visitors allocate memory, so
  // the out-of-memory path has to unlock as well as the normal one.
  try {
    // A type added to a caller's list needs a case here too; without one, read would not be called
    // and the visit would still succeed.
    switch (element) {
      case VT_I2:
        read(static_cast<const int16_t*>(data), n);
        break;
      case VT_I4:
        read(static_cast<const int32_t*>(data), n);
        break;
      case VT_UI1:
        read(static_cast<const uint8_t*>(data), n);
        break;
      case VT_R4:
        read(static_cast<const float*>(data), n);
        break;
      case VT_R8:
        read(static_cast<const double*>(data), n);
        break;
    }
  } catch (const std::bad_alloc&) {
    SafeArrayUnaccessData(psa);
    return E_OUTOFMEMORY;
  }
  SafeArrayUnaccessData(psa);
  return S_OK;
}

// The elements converted to T.
template <class T>
HRESULT ReadArray(const VARIANT& v, std::initializer_list<VARTYPE> types, std::vector<T>& out) {
  // The new vector is complete before it is assigned, so a failed visit leaves out as it was.
  return VisitArray(v, types, [&](const auto* source, size_t count) { out = std::vector<T>(source, source + count); });
}

float ToFloat(double v) {
  // Beyond float's range the value becomes an infinity rather than undefined behaviour.
  if (v > FLT_MAX) return INFINITY;
  if (v < -FLT_MAX) return -INFINITY;
  // A NaN fails both comparisons above and passes through the cast as a NaN.
  return static_cast<float>(v);
}

// Positions as the doubles the plot keeps, with their extremes and order, in one pass over doubles.
template <class T>
XSummary ReadPositions(const T* source, size_t count, double* out) {
  if constexpr (std::is_same_v<T, double>) {
    return SummarizeX(source, count, out);
  } else {
    // The integers and floats accepted here fit a double exactly, so they are widened first and
    // then summarized in place.
    std::copy(source, source + count, out);
    return SummarizeX(out, count);
  }
}

// Values as the floats the plot keeps, with their extremes and, unless blocks is null, block summaries.
template <class T>
ValueRange ReadValues(const T* source, size_t count, float* out, BlockExtremes* blocks) {
  if constexpr (std::is_same_v<T, double>) {
    return ConvertValues(source, count, out, blocks);
  } else {
    // A float holds integers exactly only up to 16777216, so 16777217 is stored as 16777216. The
    // range and the blocks are taken from the converted values and so agree with what is drawn.
    for (size_t i = 0; i < count; ++i) out[i] = ToFloat(static_cast<double>(source[i]));
    if (blocks) *blocks = BlockExtremes::Of(out, count);
    return ValuesRange(out, count);
  }
}

// Below this many points a second thread costs more than it saves.
constexpr size_t kParallelPoints = size_t{1} << 16;

// Runs a and b, on two threads at once when `parallel` (and a thread can be had), else one after the other.
template <class A, class B>
void RunBoth(A a, B b, bool parallel) {
  std::future<void> other;
  if (parallel) {
    try {
      // std::async with the async policy throws system_error when no thread can be started; the
      // flag is then cleared and a runs on this thread instead.
      other = std::async(std::launch::async, a);
    } catch (const std::system_error&) {
      parallel = false;
    }
  }
  if (!parallel) a();
  b();  // should it throw, the future's destructor still waits for a
  // get() waits for a and rethrows what it threw, so a bad_alloc on the other thread still reaches
  // the handler in VisitArray.
  if (other.valid()) other.get();
}

}  // namespace

// ---- construction ----

CZTDataPlot::CZTDataPlot() : ControlObject(DIID__ZTDataPlotEvents) {
  m_TitleColor = m_SubTitleColor1 = m_SubTitleColor2 = kWindowText;
  m_TitleFontHeight = 10;
  m_SubTitleFontHeight1 = m_SubTitleFontHeight2 = 8;
  m_AxisColorX = m_AxisColorY = kWindowText;
  m_AxisLabelFontHeightX = m_AxisLabelFontHeightY = 8;
  m_AxisTickDecimalPlacesX = m_AxisTickDecimalPlacesY = 2;
  m_AxisAutoTickX = VARIANT_TRUE;
  m_AxisAutoTickY = VARIANT_FALSE;
  // Eleven ticks 10.0 apart run from 0 to 100, which suits the Y axis as it starts: percent range
  // and automatic ticks off. On X automatic ticks are on, so layout() replaces these values with
  // computed ones.
  m_AxisMajorTickCountX = m_AxisMajorTickCountY = 11;
  m_AxisMajorTickIncrementX = m_AxisMajorTickIncrementY = 10.0;
  m_AxisRangeMinimumX = m_AxisRangeMinimumY = 0.0;
  m_AxisRangeMaximumX = m_AxisRangeMaximumY = 100.0;
  m_AxisMajorTickStyleX = m_AxisMajorTickStyleY = Outside;
  m_AxisMinorTickStyleX = m_AxisMinorTickStyleY = None;
  m_AxisMajorTickLengthX = m_AxisMajorTickLengthY = 6;
  m_AxisMinorTickLengthX = m_AxisMinorTickLengthY = 3;
  m_AxisRangeStyleX = Auto;
  m_AxisRangeStyleY = Percent;
  m_EnableRedraw = VARIANT_TRUE;
  m_PlotStyle = Continuous;
  m_DataColorDefault = kWindowText;
  m_AnnotateData = VARIANT_TRUE;
  m_AnnotationDecimals = 2;
  m_DisplayRangeMinimumX = m_DisplayRangeMinimumY = 0;
  m_DisplayRangeMaximumX = m_DisplayRangeMaximumY = 100;
  m_NotifyTraversal = VARIANT_TRUE;
  m_SelectionColor = 0x800000FF;
  m_BackColor = 0x80000005;
  m_BorderColor = m_FillColor = m_ForeColor = kWindowText;
  m_BorderStyle = 1;
  m_BorderWidth = 1;
  m_DrawStyle = 1;
  m_BorderVisible = VARIANT_FALSE;
  // Layout and drawing call through measure_ unconditionally, so it has to hold a measure from
  // construction on.
  measure_ = std::make_shared<ChartTextMeasure>(std::make_shared<chart::TextMeasure>());
}

// The window has to go while this class's members and overrides still exist; once the base
// destructor runs, a paint or mouse call could no longer reach them.
CZTDataPlot::~CZTDataPlot() { DestroyControlWindow(); }

HRESULT CZTDataPlot::FinalConstruct() {
  // The free-threaded marshaler gives other apartments in the process a direct pointer to the
  // object. Calls can therefore arrive on several threads at once, and Lock() is what keeps the
  // state consistent.
  return CoCreateFreeThreadedMarshaler(GetControllingUnknown(), marshaler_.GetAddressOf());
}

HRESULT CZTDataPlot::QueryInterfaceExtra(REFIID riid, void** ppv) {
  if (riid == IID_IMarshal && marshaler_) return marshaler_->QueryInterface(riid, ppv);
  return E_NOINTERFACE;
}

void CZTDataPlot::SetTextMeasure(std::shared_ptr<const TextMeasure> measure) {
  auto lock = Lock();
  measure_ = std::move(measure);
  // Other text sizes move the axes and annotations, so the layout is stale and not just the
  // picture. No repaint is requested here; the next draw picks it up.
  layoutChanged();
}

std::vector<Annotation> CZTDataPlot::annotations() const {
  auto lock = Lock();
  // Returns a copy, which the caller can read without the lock. It reflects the last layout, so
  // changes made since then show only after the next draw.
  return annotations_;
}

std::span<const PropertyMapEntry> CZTDataPlot::PropertyMap() const { return kPropertyMap; }

std::vector<CLSID> CZTDataPlot::Pages() const {
  return {CLSID_TitlePage, CLSID_StockColorPage, CLSID_XAxisPage, CLSID_YAxisPage};
}

const DispatchTable& CZTDataPlot::Dispatch() {
  using D = DispatchBuilder<IZTDataPlot>;
  // Built once, on first use, and shared by all instances, since the entries hold member pointers
  // and no object.
  static const DispatchTable table = [] {
    std::vector<korvane::com::DispatchEntry> e;
// Each row of the property lists becomes two entries under one name and id, a get and a put. #T
// hands over the spelling of the type, because VARIANT_BOOL and SHORT are the same type by the
// time a template sees them.
#define ZT_ENTRY(name, id, T)                                                  \
  e.push_back(TypedProperty(D::PropGet(#name, id, &IZTDataPlot::get_##name), #T)); \
  e.push_back(TypedProperty(D::PropPut(#name, id, &IZTDataPlot::put_##name), #T));
    ZT_STOCK_PROPERTIES(ZT_ENTRY)
    ZT_DATAPLOT_PROPERTIES(ZT_ENTRY)
#undef ZT_ENTRY
    e.push_back(D::PropGet("Window", DISPID_HWND, &IZTDataPlot::get_Window));
    e.push_back(D::Method("SetData", 49, &IZTDataPlot::SetData));
    // Booleans takes zero-based parameter positions: 3 is constrain here, 2 is inside in the two
    // transforms below, and 1 is select in SelectPoint.
    e.push_back(D::Method("RubberBandStart", 55, &IZTDataPlot::RubberBandStart).Booleans({3}));
    e.push_back(D::Method("RubberBandEnd", 56, &IZTDataPlot::RubberBandEnd));
    e.push_back(D::Method("ResetDisplayRangeX", 57, &IZTDataPlot::ResetDisplayRangeX));
    e.push_back(D::Method("ResetDisplayRangeY", 58, &IZTDataPlot::ResetDisplayRangeY));
    e.push_back(D::Method("FindNearestPointX", 64, &IZTDataPlot::FindNearestPointX));
    e.push_back(D::Method("PixelToWorld", 65, &IZTDataPlot::PixelToWorld).Booleans({2}));
    e.push_back(D::Method("WorldToPixel", 66, &IZTDataPlot::WorldToPixel).Booleans({2}));
    e.push_back(D::Method("SetDataColors", 67, &IZTDataPlot::SetDataColors));
    e.push_back(D::Method("SelectPoint", 68, &IZTDataPlot::SelectPoint).Booleans({1}));
    e.push_back(D::Method("ClearSelectedPoints", 70, &IZTDataPlot::ClearSelectedPoints));
    e.push_back(D::Method("SetColorIndices", 71, &IZTDataPlot::SetColorIndices));
    return DispatchTable(std::move(e));
  }();
  return table;
}

// ---- properties ----

void CZTDataPlot::layoutChanged() {
  // A new layout moves things in the picture, so a stale layout also means a stale layer.
  // buildLayer() clears both flags, running layout() before it paints.
  layoutDirty_ = true;
  layerDirty_ = true;
}

// Leaves layoutDirty_ alone, so a change of colour or selection is redrawn without measuring text
// or placing annotations again.
void CZTDataPlot::pictureChanged() { layerDirty_ = true; }

// The effects of a put that changed its value.
void CZTDataPlot::afterPut(DISPID id) {
  // SetData and the two range resets also come through here under their method ids 49, 57 and 58.
  // They take the default case: new layout, repaint if enabled, and marked as modified.
  switch (id) {
    case 48:  // EnableRedraw
      // Turning redraw on shows whatever changed while it was off. Neither this switch nor the
      // next one marks the control modified.
      if (m_EnableRedraw == VARIANT_TRUE) Repaint();
      return;
    case 63:  // NotifyTraversal
      // No point has index -1, so the next move close to a point reports it even if it was the
      // last one reported.
      lastTraversal_ = -1;
      return;
    case 2:
    case 6:
    case 10:
    case 14:
    case 32:
    case 69:
      pictureChanged();
      break;
    case 51:  // DataColorDefault is also entry 0 of the colour table
      // Only an empty table is grown; the other entries of a table given to SetDataColors stay as
      // they are.
      if (colors_.empty()) colors_.resize(1);
      colors_[0] = static_cast<OLE_COLOR>(m_DataColorDefault);
      pictureChanged();
      break;
    case 59:
      // Drawing goes by first_ and end_ and does not compare each position with the range, so the
      // index has to follow the new minimum. Case 60 does the same for the maximum.
      setVisibleFirst();
      layoutChanged();
      break;
    case 60:
      setVisibleEnd();
      layoutChanged();
      break;
    default:
      layoutChanged();
      break;
  }
  // With EnableRedraw off the stale flags still stand, so the change appears at the next paint,
  // whatever causes it.
  if (m_EnableRedraw == VARIANT_TRUE) Repaint();
  SetDirty();
}

// A put converts, compares and stores under the lock, then leaves the consequences to afterPut().
// An equal value returns S_OK without a repaint or a modified mark. Ids 48 and 63 skip the
// comparison, so putting VARIANT_TRUE again still repaints or restarts the traversal.
#define ZT_IMPLEMENT_PROPERTY(name, id, T)                                  \
  HRESULT CZTDataPlot::get_##name(T* pVal) {                                \
    if (!pVal) return E_POINTER;                                            \
    auto lock = Lock();                                                     \
    Out(m_##name, pVal);                                                    \
    return S_OK;                                                            \
  }                                                                         \
  HRESULT CZTDataPlot::put_##name(T newVal) {                               \
    auto lock = Lock();                                                     \
    auto value = In(newVal);                                                \
    if ((id) != 48 && (id) != 63 && !Differs(m_##name, value)) return S_OK; \
    m_##name = std::move(value);                                            \
    afterPut(id);                                                           \
    return S_OK;                                                            \
  }
ZT_DATAPLOT_PROPERTIES(ZT_IMPLEMENT_PROPERTY)
#undef ZT_IMPLEMENT_PROPERTY

// Stock puts store without comparing and repaint whatever EnableRedraw says; the layout waits for its next pass.
#define ZT_IMPLEMENT_STOCK(name, id, T)           \
  HRESULT CZTDataPlot::get_##name(T* pVal) {      \
    if (!pVal) return E_POINTER;                  \
    auto lock = Lock();                           \
    Out(m_##name, pVal);                          \
    return S_OK;                                  \
  }                                               \
  HRESULT CZTDataPlot::put_##name(T newVal) {     \
    auto lock = Lock();                           \
    m_##name = In(newVal);                        \
    pictureChanged();                             \
    SetDirty();                                   \
    Repaint();                                    \
    if (site()) site()->OnControlDataChanged(id); \
    return S_OK;                                  \
  }
ZT_STOCK_PROPERTIES(ZT_IMPLEMENT_STOCK)
#undef ZT_IMPLEMENT_STOCK

HRESULT CZTDataPlot::get_Window(LONG* pHwnd) {
  if (!pHwnd) return E_POINTER;
  *pHwnd = WindowHandle();
  return S_OK;
}

// ---- data ----

HRESULT CZTDataPlot::SetData(VARIANT x, VARIANT y) {
  auto lock = Lock();
  // Both arrays are converted into new storage first: a failure keeps the old data. The two conversions are
  // passes over memory of their own, so a large pair runs them at once. The arrays are opened here, on the
  // caller's thread, which may be passing one array as both.
  Values<double> xs;
  Values<float> ys;
  XSummary xSummary;
  ValueRange yRange;
  BlockExtremes blocks;
  // A log axis keeps the values' logarithms: their block summaries are made after those.
  const bool log = m_AxisScaleStyleY == Log;
  // A visitor returns nothing, so inner carries the result of the Y visit out. An error in X is
  // reported first, then one in Y, and a difference in length last.
  HRESULT inner = S_OK;
  bool sameLength = true;
  const std::initializer_list<VARTYPE> numbers = {VT_I2, VT_I4, VT_R4, VT_R8};
  // The visits are nested so that both arrays stay open while the conversions run. A safe array's
  // lock is a count, so one array passed as both is simply opened twice.
  HRESULT hr = VisitArray(x, numbers, [&](const auto* xSource, size_t xCount) {
    inner = VisitArray(y, numbers, [&](const auto* ySource, size_t yCount) {
      sameLength = xCount == yCount;
      if (!sameLength) return;
      // All storage is sized before a second thread can start, and each conversion writes only its
      // own buffer and summaries, so the two need no locking between them.
      xs = Values<double>(xCount);
      ys = Values<float>(yCount);
      RunBoth([&] { xSummary = ReadPositions(xSource, xCount, xs.data()); },
              [&] { yRange = ReadValues(ySource, yCount, ys.data(), log ? nullptr : &blocks); },
              xCount >= kParallelPoints);
    });
  });
  if (SUCCEEDED(hr)) hr = inner;
  if (SUCCEEDED(hr) && !sameLength) hr = E_INVALIDARG;
  if (FAILED(hr)) return hr;
  if (log) {
    // Only positive values are replaced, 1000 by 3 for example; the rest stay as given. The range
    // and the blocks are then taken from the stored values, since those are what the plot scales.
    for (float& v : ys)
      if (v > 0) v = std::log10(v);
    yRange = ValuesRange(ys.data(), ys.size());
    blocks = BlockExtremes::Of(ys.data(), ys.size());
  }
  // Nothing before this point touches a member, apart from reading the scale style. The extremes
  // and xs_ have to be in place before the resets below, which derive the display range and end_
  // from them.
  xs_ = std::move(xs);
  xsAscending_ = xSummary.ascending;
  ys_ = std::move(ys);
  yBlocks_ = std::move(blocks);
  colorIndex_.clear();  // every point starts at entry 0
  dataXMin_ = xSummary.min;
  dataXMax_ = xSummary.max;
  dataYMin_ = yRange.min;
  dataYMax_ = yRange.max;
  // These calls take the lock again, so it has to be re-entrant. The selection goes too, because
  // its indices refer to the old points.
  ResetDisplayRangeX();
  ResetDisplayRangeY();
  ClearSelectedPoints();
  afterPut(49);
  return S_OK;
}

namespace {

// The display range an axis's range style gives.
Range ResetRange(LONG style, VARIANT_BOOL forceZero, const Range& data, const Range& fixed, const Range& current) {
  switch (style) {
    case Auto:
      // Forcing zero only ever lowers the minimum: data from 5 to 20 displays as 0 to 20 with it
      // and as 5 to 20 without. Data that starts at or below zero keeps its own minimum.
      return Range{data.min > 0 && forceZero == VARIANT_TRUE ? 0.0 : data.min, data.max};
    case Manual:
      return fixed;
    case Percent:
      // The axis then reads 0 to 100, while worldX() and worldY() go on mapping points by the
      // extremes of the data.
      return Range{0, 100};
    default:
      return current;
  }
}

}  // namespace

HRESULT CZTDataPlot::ResetDisplayRangeX() {
  auto lock = Lock();
  const Range r = ResetRange(m_AxisRangeStyleX, m_AxisForceZeroX, {dataXMin_, dataXMax_},
                             {m_AxisRangeMinimumX, m_AxisRangeMaximumX}, displayX());
  m_DisplayRangeMinimumX = r.min;
  m_DisplayRangeMaximumX = r.max;
  // The range is stored directly and not through its puts, so the index range is set here as well,
  // to cover every point.
  first_ = 0;
  end_ = static_cast<int32_t>(xs_.size());
  afterPut(57);
  return S_OK;
}

HRESULT CZTDataPlot::ResetDisplayRangeY() {
  auto lock = Lock();
  const Range r = ResetRange(m_AxisRangeStyleY, m_AxisForceZeroY, {dataYMin_, dataYMax_},
                             {m_AxisRangeMinimumY, m_AxisRangeMaximumY}, displayY());
  m_DisplayRangeMinimumY = r.min;
  m_DisplayRangeMaximumY = r.max;
  afterPut(58);
  return S_OK;
}

// Takes the first point strictly above the minimum. Positions 1, 2, 3 with a minimum of 2 give
// first_ = 2; the line style still starts from the point at 2, because drawData() interpolates
// from the point before first_. If no point lies above the minimum, first_ is 0.
void CZTDataPlot::setVisibleFirst() {
  first_ = 0;
  for (size_t i = 0; i < xs_.size(); ++i)
    if (xs_[i] > m_DisplayRangeMinimumX) {
      first_ = static_cast<int32_t>(i);
      break;
    }
}

// Finds one past the last point strictly below the maximum: positions 1, 2, 3 with a maximum of 3
// give end_ = 2. Testing i before decrementing it lets the unsigned index stop at zero instead of
// wrapping round.
void CZTDataPlot::setVisibleEnd() {
  end_ = static_cast<int32_t>(xs_.size());
  for (size_t i = xs_.size(); i-- > 0;)
    if (xs_[i] < m_DisplayRangeMaximumX) {
      end_ = static_cast<int32_t>(i + 1);
      break;
    }
}

HRESULT CZTDataPlot::SetDataColors(VARIANT colors) {
  std::vector<int32_t> values;
  const HRESULT hr = ReadArray(colors, {VT_I4}, values);
  if (FAILED(hr)) return hr;
  if (values.size() > 32767) return E_INVALIDARG;  // the table's count is 16-bit
  auto lock = Lock();
  // An empty array is accepted; pointColor() then gives every point the default data colour.
  colors_.assign(values.begin(), values.end());
  pictureChanged();
  Repaint();
  SetDirty();
  return S_OK;
}

HRESULT CZTDataPlot::SetColorIndices(VARIANT indices) {
  std::vector<int32_t> values;
  const HRESULT hr = ReadArray(indices, {VT_I2, VT_I4, VT_UI1}, values);
  if (FAILED(hr)) return hr;
  auto lock = Lock();
  // Compared under the lock, because a SetData on another thread can change the number of points.
  if (values.size() != xs_.size()) return E_INVALIDARG;
  try {
    // A failed resize leaves the old indices untouched.
    colorIndex_.resize(values.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Only the low byte is kept, so 257 becomes 1 and -1 becomes 255. This bounds the index to the
  // 256 groups that the dot style sorts points into.
  for (size_t i = 0; i < values.size(); ++i) colorIndex_[i] = static_cast<uint8_t>(values[i] & 0xFF);
  pictureChanged();
  Repaint();
  SetDirty();
  return S_OK;
}

HRESULT CZTDataPlot::SelectPoint(LONG index, VARIANT_BOOL select) {
  auto lock = Lock();
  // Only VARIANT_TRUE, which is -1, selects; any other value, 1 included, deselects.
  const bool on = select == VARIANT_TRUE;
  const auto count = static_cast<LONG>(xs_.size());
  if (index >= count) return E_INVALIDARG;
  // A negative index stands for all points. Selecting all fills the list in ascending order, as
  // the search below requires.
  if (index < 0) {
    const bool wasEmpty = selected_.empty();
    selected_.clear();
    if (on) {
      selected_.resize(static_cast<size_t>(count));
      for (LONG i = 0; i < count; ++i) selected_[static_cast<size_t>(i)] = i;
    }
    if ((on && count > 0) || (!on && !wasEmpty)) {
      pictureChanged();
      Repaint();
      SetDirty();
    }
    return S_OK;
  }
  // selected_ is sorted and free of duplicates, and inserting where lower_bound points keeps it
  // so: with 2, 5 and 9 selected, 7 goes in before 9. Selecting a selected point, or clearing one
  // that is not, changes nothing.
  const auto it = std::lower_bound(selected_.begin(), selected_.end(), index);
  const bool present = it != selected_.end() && *it == index;
  if (on == present) return S_OK;
  if (on)
    selected_.insert(it, index);
  else
    selected_.erase(it);
  // Only that point is redrawn; a selection change does not mark the control modified.
  pictureChanged();
  Repaint();
  return S_OK;
}

HRESULT CZTDataPlot::ClearSelectedPoints() {
  auto lock = Lock();
  if (selected_.empty()) return S_OK;
  selected_.clear();
  pictureChanged();
  Repaint();
  SetDirty();
  return S_OK;
}

// ---- transforms ----

Range CZTDataPlot::worldX() const { return m_AxisRangeStyleX == Percent ? Range{dataXMin_, dataXMax_} : displayX(); }

// On a percent axis the display range serves the labels only, and points are placed by the data's
// extremes: with values from 0 to 250, 125 lies halfway up, level with the label 50. worldX()
// follows the same rule.
Range CZTDataPlot::worldY() const { return m_AxisRangeStyleY == Percent ? Range{dataYMin_, dataYMax_} : displayY(); }

HRESULT CZTDataPlot::FindNearestPointX(LONG x, LONG* index, LONG* distance) {
  if (!index || !distance) return E_POINTER;
  auto lock = Lock();
  const Nearest n =
      zt::ui::FindNearestPointX(plot_, worldX(), worldY(), xs_.data(), ys_.data(), first_, end_, static_cast<int>(x));
  *index = n.index;
  // For a pixel outside the plot, or when no point is found, *distance keeps what the caller put
  // in it.
  if (x >= plot_.left && x <= plot_.right && n.index >= 0) *distance = n.distance;
  return S_OK;
}

HRESULT CZTDataPlot::PixelToWorld(LONG x, LONG y, VARIANT_BOOL* inside, double* wx, double* wy) {
  if (!inside || !wx || !wy) return E_POINTER;
  auto lock = Lock();
  // Answers in the units of the axis labels, so a percent axis gives percent. WorldToPixel takes
  // data values there, and the two undo each other only on axes that are not in percent.
  const WorldPoint w = zt::ui::PixelToWorld(plot_, displayX(), displayY(), static_cast<int>(x), static_cast<int>(y));
  *inside = w.inside ? VARIANT_TRUE : VARIANT_FALSE;
  *wx = w.x;
  *wy = w.y;
  return S_OK;
}

HRESULT CZTDataPlot::WorldToPixel(double wx, double wy, VARIANT_BOOL* inside, LONG* x, LONG* y) {
  if (!inside || !x || !y) return E_POINTER;
  auto lock = Lock();
  const PixelPoint p = zt::ui::WorldToPixel(plot_, worldX(), worldY(), wx, wy);
  *inside = p.inside ? VARIANT_TRUE : VARIANT_FALSE;
  *x = p.x;
  *y = p.y;
  return S_OK;
}

// ---- rubber band ----

HRESULT CZTDataPlot::RubberBandStart(LONG x, LONG y, LONG style, VARIANT_BOOL constrain) {
  auto lock = Lock();
  band_.active = true;
  band_.constrain = constrain == VARIANT_TRUE;
  band_.style = style;
  int bx = static_cast<int>(x), by = static_cast<int>(y);
  if (band_.constrain) {
    // std::clamp requires its upper bound not to be below the lower one. In a very small window
    // the labels can push plot_.left past plot_.right, and the max then narrows the range to one
    // pixel.
    bx = std::clamp(bx, plot_.left, std::max(plot_.left, plot_.right));
    by = std::clamp(by, plot_.top, std::max(plot_.top, plot_.bottom));
  }
  // The band starts without extent. The first corner stays where it is, and OnMouseMove moves the
  // other.
  band_.ax = band_.cx = bx;
  band_.ay = band_.cy = by;
  // The layer is not marked stale: the band is drawn over a copy of it, so a drag does not rebuild
  // the plot.
  Repaint();
  return S_OK;
}

HRESULT CZTDataPlot::RubberBandEnd() {
  auto lock = Lock();
  band_.active = false;
  Repaint();
  return S_OK;
}

void CZTDataPlot::drawBand(QImage& image) const {
  if (!band_.active) return;
  QPainter p(&image);
  // Each pixel of the outline becomes the inverse of the picture beneath; without the band the picture is back.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // White has every colour bit set, so the exclusive or inverts each channel. Width 0 is a pen one
  // pixel wide under any scale.
  p.setPen(QPen(Qt::white, 0));
  const auto line = [&](int x1, int y1, int x2, int y2) { p.drawLine(x1, y1, x2, y2); };
  switch (band_.style) {
    case BandX:
      line(band_.ax, band_.ay, band_.cx, band_.ay);
      line(band_.ax, band_.ay - 5, band_.ax, band_.ay + 5);
      line(band_.cx, band_.ay - 5, band_.cx, band_.ay + 5);
      break;
    case BandY:
      line(band_.ax, band_.ay, band_.ax, band_.cy);
      line(band_.ax - 5, band_.ay, band_.ax + 5, band_.ay);
      line(band_.ax - 5, band_.cy, band_.ax + 5, band_.cy);
      break;
    default:
      // The corners are sorted because a drag can go up or left. A QRect built from two points
      // includes both, and drawRect puts its far edges one pixel beyond the size: 10 to 20 is 11
      // wide, so it is shrunk to 10 for the outline to fall on 10 and 20.
      p.drawRect(QRect(QPoint(std::min(band_.ax, band_.cx), std::min(band_.ay, band_.cy)),
                       QPoint(std::max(band_.ax, band_.cx), std::max(band_.ay, band_.cy)))
                     .adjusted(0, 0, -1, -1));
      break;
  }
}

// ---- mouse ----

// A resize to the size already laid out (a hidden window painted again) keeps the picture.
void CZTDataPlot::OnSize(int width, int height) {
  if (width != width_ || height != height_) layoutChanged();
}

void CZTDataPlot::fireButton(DISPID event, const QPoint& pos) {
  const WorldPoint w = zt::ui::PixelToWorld(plot_, displayX(), displayY(), pos.x(), pos.y());
  // The inside flag goes out as -1 or 0, the two values of a VARIANT_BOOL, and the coordinates are
  // those PixelToWorld would answer.
  Fire(event, {Variant(int32_t(pos.x())), Variant(int32_t(pos.y())), Variant(int16_t(w.inside ? -1 : 0)), Variant(w.x),
               Variant(w.y)});
}

void CZTDataPlot::OnMousePress(QMouseEvent& event) {
  const QPoint pos = event.position().toPoint();
  // Left press and release are events 1 and 2, right press and release 3 and 4. Other buttons fire
  // nothing.
  if (event.button() == Qt::LeftButton) fireButton(1, pos);
  if (event.button() == Qt::RightButton) fireButton(3, pos);
}

void CZTDataPlot::OnMouseRelease(QMouseEvent& event) {
  const QPoint pos = event.position().toPoint();
  if (event.button() == Qt::LeftButton) fireButton(2, pos);
  if (event.button() == Qt::RightButton) fireButton(4, pos);
}

void CZTDataPlot::OnMouseMove(QMouseEvent& event) {
  const QPoint pos = event.position().toPoint();
  if (band_.active) {
    // A move with neither button held ends the band, so one that is still active after its release
    // does not go on following the pointer.
    if (event.buttons() & (Qt::LeftButton | Qt::RightButton)) {
      int x = pos.x(), y = pos.y();
      if (band_.constrain) {
        x = std::clamp(x, plot_.left, std::max(plot_.left, plot_.right));
        y = std::clamp(y, plot_.top, std::max(plot_.top, plot_.bottom));
      }
      // BandX moves only the horizontal end and BandY only the vertical one; other styles follow
      // the pointer both ways.
      if (band_.style != BandY) band_.cx = x;
      if (band_.style != BandX) band_.cy = y;
    } else {
      band_.active = false;
    }
    Repaint();
    return;
  }
  if (m_NotifyTraversal != VARIANT_TRUE) return;
  const Nearest n = zt::ui::FindNearestPointX(plot_, worldX(), worldY(), xs_.data(), ys_.data(), first_, end_, pos.x());
  // A point is reported when the pointer comes within 2 pixels of it, and not again until a
  // different point has been reported or NotifyTraversal is put.
  if (n.index < 0 || n.index == lastTraversal_ || n.distance > 2) return;
  const size_t i = static_cast<size_t>(n.index);
  const PixelPoint p = zt::ui::WorldToPixel(plot_, worldX(), worldY(), xs_[i], ys_[i]);
  // Recorded before the event fires, so a mouse move handled during a listener's call finds this
  // point already reported.
  lastTraversal_ = n.index;
  Fire(5, {Variant(int32_t(p.x)), Variant(int32_t(p.y)), Variant(int32_t(n.index)), Variant(xs_[i]),
           Variant(static_cast<double>(ys_[i]))});
}

// ---- layout and drawing ----

TextExtent CZTDataPlot::measure(std::string_view text, int points) const {
  // Depends on the draw in progress: OnDraw sets dpi_ and buildLayer sets face_ before anything is
  // measured.
  return measure_->Measure(text, face_, points, false, dpi_);
}

OLE_COLOR CZTDataPlot::pointColor(int32_t i) const {
  const uint8_t c = colorIndex_.empty() ? 0 : colorIndex_[static_cast<size_t>(i)];
  // Points without a table, and indices beyond it, draw in the default data colour.
  return c < colors_.size() ? colors_[c] : static_cast<OLE_COLOR>(m_DataColorDefault);
}

// Works inwards from the edges: title lines stack downwards, the X axis is set up from the bottom,
// the Y labels push their axis to the right, and plot_ is what remains. With H = 300, a border of
// 1, ticks of 6 and labels 12 high, xAxisY_ is 300 - 1 - 5 - 6 - 12 = 276 and the plot ends at
// 274. The border's width is kept free even when the border is not visible.
void CZTDataPlot::layout(int W, int H) {
  const int m = static_cast<int>(m_BorderWidth);
  title_ = PixelRect{m + 5, m, W - m - 5, m};
  const std::pair<const std::u16string*, SHORT> lines[] = {{&m_TitleText, m_TitleFontHeight},
                                                           {&m_SubTitleText1, m_SubTitleFontHeight1},
                                                           {&m_SubTitleText2, m_SubTitleFontHeight2}};
  for (const auto& [text, points] : lines)
    if (!text->empty()) title_.bottom += measure(Narrow(*text), points).height;
  const int hX = measure("ABCDE", m_AxisLabelFontHeightX).height;
  xAxisY_ = H - m - 5 - m_AxisMajorTickLengthX - hX;
  // Either end of the range can have the longer label, as the minimum does for -100 to 50, so both
  // are measured.
  const int w =
      std::max(measure(FixedText(m_DisplayRangeMinimumY, m_AxisTickDecimalPlacesY), m_AxisLabelFontHeightY).width,
               measure(FixedText(m_DisplayRangeMaximumY, m_AxisTickDecimalPlacesY), m_AxisLabelFontHeightY).width);
  yAxisX_ = m + 5 + w;
  // Outside ticks stand between the labels and the axis: a length of 6 adds 6 * 3 / 2 = 9 pixels,
  // of which drawYAxis() uses the length plus 2.
  if (m_AxisMajorTickStyleY == Outside) yAxisX_ += m_AxisMajorTickLengthY * 3 / 2;
  plot_.left = yAxisX_ + 2;
  plot_.right = W - m - 5;
  plot_.top = title_.bottom;
  if (!m_AxisLabelY.empty()) plot_.top += measure(Narrow(m_AxisLabelY), m_AxisLabelFontHeightY).height;
  plot_.bottom = xAxisY_ - 2;

  // Computed ticks are written back to the properties, so after a draw the gets answer with the
  // ticks in use. The fields are set directly, since the puts would mark the layout stale while it
  // is being made. When no ticks come out, the last increment stays.
  if (m_AxisAutoTickX == VARIANT_TRUE) {
    const Ticks t = ComputeTicks(m_DisplayRangeMinimumX, m_DisplayRangeMaximumX, m_AxisTickDecimalPlacesX);
    m_AxisMajorTickCountX = static_cast<SHORT>(t.count);
    if (t.count > 0) {
      m_AxisMajorTickIncrementX = t.increment;
      m_AxisMinorTickCountX = t.minorCount;
    }
    firstTickX_ = t.first;
  } else {
    firstTickX_ = m_DisplayRangeMinimumX;
  }
  if (m_AxisAutoTickY == VARIANT_TRUE) {
    const Ticks t = ComputeTicks(m_DisplayRangeMinimumY, m_DisplayRangeMaximumY, m_AxisTickDecimalPlacesY);
    m_AxisMajorTickCountY = static_cast<SHORT>(t.count);
    if (t.count > 0) {
      m_AxisMajorTickIncrementY = t.increment;
      m_AxisMinorTickCountY = t.minorCount;
    }
    firstTickY_ = t.first;
  } else {
    firstTickY_ = m_DisplayRangeMinimumY;
  }

  // Annotations are pixel positions that hold for one layout only, so the list is rebuilt whole;
  // an empty visible range leaves it empty.
  annotations_.clear();
  if (m_AnnotateData == VARIANT_TRUE && !xs_.empty() && first_ < end_) {
    AnnotationInput in;
    in.plot = plot_;
    in.x = worldX();
    in.y = worldY();
    in.xs = xs_.data();
    in.ys = ys_.data();
    in.blocks = &yBlocks_;
    in.first = first_;
    in.end = end_;
    in.ascending = xsAscending_;
    const int points = m_AxisLabelFontHeightY;  // the annotation font has the Y axis font's height
    in.width = [&](std::string_view text) { return measure(text, points).width; };
    if (m_PlotStyle == Dot) {
      in.decimals = m_AnnotationDecimals;
      in.labelHeight = measure(FixedText(in.x.max, in.decimals), points).height;
      in.firstBandLeft = m_AxisLabelY.empty() ? 0 : measure(Narrow(m_AxisLabelY), points).width + 2;
      annotations_ = PlaceDotAnnotations(in);
    } else {
      in.decimals = LabelDecimals(m_AnnotationDecimals, m_AxisMajorTickIncrementX);
      in.labelHeight = measure(FixedText(in.x.max, in.decimals), points).height;
      annotations_ = PlaceColumnAnnotations(in, m_PlotStyle == Continuous);
    }
  }
  layoutDirty_ = false;
}

namespace {

void DrawText(QPainter& p, int left, int top, const std::string& text, const TextExtent& e) {
  // drawText clips to its rectangle. The 4 extra pixels leave room where the extent, scaled from
  // 96 dpi, falls slightly short of the font that is drawn.
  p.drawText(QRect(left, top, std::max(e.width, 1) + 4, std::max(e.height, 1)), Qt::AlignLeft | Qt::AlignTop,
             QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

}  // namespace

void CZTDataPlot::drawTitles(QPainter& p) {
  int y = title_.top;
  const struct {
    const std::u16string& text;
    LONG color;
    SHORT points;
    LONG alignment;
  } lines[] = {{m_TitleText, m_TitleColor, m_TitleFontHeight, m_TitleAlignment},
               {m_SubTitleText1, m_SubTitleColor1, m_SubTitleFontHeight1, m_SubTitleAlignment1},
               {m_SubTitleText2, m_SubTitleColor2, m_SubTitleFontHeight2, m_SubTitleAlignment2}};
  for (const auto& line : lines) {
    // layout() skips the same empty lines when it adds up the heights for title_.bottom; if the
    // two differed, the titles would run into the plot or leave a gap.
    if (line.text.empty()) continue;
    const std::string text = Narrow(line.text);
    const TextExtent e = measure(text, line.points);
    int left = title_.left;
    if (line.alignment == Center) left = (title_.left + title_.right) / 2 - e.width / 2;
    if (line.alignment == Right) left = title_.right - e.width;
    p.setFont(ControlFont(line.points, false, dpi_));
    p.setPen(TranslateOleColor(static_cast<OLE_COLOR>(line.color)));
    DrawText(p, left, y, text, e);
    y += e.height;
  }
}

void CZTDataPlot::drawXAxis(QPainter& p) {
  const QColor color = TranslateOleColor(static_cast<OLE_COLOR>(m_AxisColorX));
  p.setPen(QPen(color, 0));
  p.setFont(ControlFont(m_AxisLabelFontHeightX, false, dpi_));
  int L = 0;
  if (!m_AxisLabelX.empty()) {
    const std::string text = Narrow(m_AxisLabelX);
    const TextExtent e = measure(text, m_AxisLabelFontHeightX);
    // L is the width that the axis label takes at the right end, where tick labels must not reach.
    L = e.width;
    DrawText(p, plot_.right - e.width, xAxisY_ + m_AxisMajorTickLengthX, text, e);
  }
  p.drawLine(plot_.left, xAxisY_, plot_.right, xAxisY_);
  const Range d = displayX();
  if (!d.usable() || m_AxisMajorTickStyleX == None || m_AxisMajorTickCountX <= 0) return;
  const double width = plot_.right - plot_.left;
  // offset is the distance in pixels from the left edge to the first tick, and step that between
  // ticks. For a range of 0 to 50 over 400 pixels, with a first tick at 5 and an increment of 10,
  // they are 40 and 80.
  const double offset = width * (firstTickX_ - d.min) / d.span();
  const double step = m_AxisMajorTickIncrementX * width / d.span();
  // A very small span can push these to infinity, which has no pixel.
  if (!std::isfinite(offset) || !std::isfinite(step)) return;
  const int decimals = LabelDecimals(m_AxisTickDecimalPlacesX, m_AxisMajorTickIncrementX);
  double value = firstTickX_;
  int lastRight = 0;
  const int len = m_AxisMajorTickLengthX;
  for (int i = 0; i < m_AxisMajorTickCountX; ++i, value += m_AxisMajorTickIncrementX) {
    // Computed from i each time, so that rounding to pixels does not add up from tick to tick.
    const int x = plot_.left + RoundPixel(i * step + offset);
    int labelTop;
    if (m_AxisMajorTickStyleX == Inside) {
      p.drawLine(x, xAxisY_, x, xAxisY_ - len);
      labelTop = xAxisY_ + 2;
    } else {
      p.drawLine(x, xAxisY_, x, xAxisY_ + len);
      labelTop = xAxisY_ + len;
    }
    const std::string text = TickLabel(value, decimals);
    const TextExtent e = measure(text, m_AxisLabelFontHeightX);
    const int left = std::max(x - (e.width + 1) / 2, plot_.left + 1);
    const int right = left + e.width;
    const bool overflows = right > plot_.right - L;
    // Labels that would crowd the last one are skipped, and a skipped label does not move
    // lastRight, so a later one can fit. Labels 50 wide on ticks 30 apart ending at 125, 155 and
    // 185 start at 75, 105 and 135: the first and third are drawn.
    const bool draw = !overflows && (i == 0 || left > lastRight + 2);
    if (draw) DrawText(p, left, labelTop, text, e);
    if (i == 0 || overflows || draw) lastRight = right;
  }
}

void CZTDataPlot::drawYAxis(QPainter& p) {
  const QColor color = TranslateOleColor(static_cast<OLE_COLOR>(m_AxisColorY));
  p.setPen(QPen(color, 0));
  p.setFont(ControlFont(m_AxisLabelFontHeightY, false, dpi_));
  int hL = 0;
  const int m = static_cast<int>(m_BorderWidth);
  if (!m_AxisLabelY.empty()) {
    const std::string text = Narrow(m_AxisLabelY);
    const TextExtent e = measure(text, m_AxisLabelFontHeightY);
    hL = e.height;
    DrawText(p, m + 5, title_.bottom, text, e);
  }
  p.drawLine(yAxisX_, plot_.top, yAxisX_, plot_.bottom);
  const Range d = displayY();
  if (!d.usable() || m_AxisMajorTickStyleY == None || m_AxisMajorTickCountY <= 0) return;
  const double height = plot_.bottom - plot_.top;
  const double offset = height * (firstTickY_ - d.min) / d.span();
  const double step = m_AxisMajorTickIncrementY * height / d.span();
  if (!std::isfinite(offset) || !std::isfinite(step)) return;
  const int decimals = LabelDecimals(m_AxisTickDecimalPlacesY, m_AxisMajorTickIncrementY);
  const int len = m_AxisMajorTickLengthY;
  double value = firstTickY_;
  int lastTop = 0;
  for (int i = 0; i < m_AxisMajorTickCountY; ++i, value += m_AxisMajorTickIncrementY) {
    // Pixel rows count downwards while values rise, so the distance is taken off the bottom.
    const int y = plot_.bottom - RoundPixel(i * step + offset);
    int labelRight;
    if (m_AxisMajorTickStyleY == Inside) {
      p.drawLine(yAxisX_, y, yAxisX_ + len, y);
      labelRight = yAxisX_ - 2;
    } else {
      p.drawLine(yAxisX_ - len, y, yAxisX_, y);
      labelRight = yAxisX_ - len - 2;
    }
    // A log axis stores and spaces its values as logarithms, so a tick at 3 is labelled 1000.
    const std::string text = TickLabel(m_AxisScaleStyleY == Log ? std::pow(10.0, value) : value, decimals);
    const TextExtent e = measure(text, m_AxisLabelFontHeightY);
    int bottom = y + e.height / 2;
    // The top label moves below its tick when centring it would bring it up against the axis
    // label. With plot_.top, its tick and both heights at 40, 40 and 12, the bottom moves from 46
    // to 52 and the text starts at 40, where the axis label ends.
    if (i == m_AxisMajorTickCountY - 1 && bottom < plot_.top + hL) bottom = y + e.height;
    // Labels go upwards, so each is checked against the top of the last one drawn: with lastTop at
    // 100, a label ending at 101 is drawn and one ending at 102 is skipped.
    if (i == 0 || bottom < lastTop + 2) {
      DrawText(p, labelRight - e.width, bottom - e.height, text, e);
      lastTop = bottom - e.height;
    }
  }
}

void CZTDataPlot::drawSelected(QPainter& p, int32_t i, OLE_COLOR color) {
  // The selection may hold points that are scrolled out of the visible range.
  if (i < first_ || i >= end_) return;
  const Range wx = worldX(), wy = worldY();
  if (!wx.usable() || !wy.usable()) return;
  const auto px = [&](int32_t k) { return plot_.left + RoundPixel((xs_[k] - wx.min) / wx.span() * plot_.width()); };
  const auto py = [&](int32_t k) {
    return ys_[k] >= wy.max ? plot_.top : plot_.bottom - RoundPixel((ys_[k] - wy.min) / wy.span() * plot_.height());
  };
  p.setPen(QPen(TranslateOleColor(color), 0));
  // A dot or line point above the range gets no mark, whereas a stick still shows, cut off at the
  // top of the plot.
  const bool above = ys_[i] > wy.max;
  switch (m_PlotStyle) {
    case Dot:
      if (!above) p.drawEllipse(QRect(px(i) - 2, py(i) - 2, 4, 4));
      break;
    case Stick:
      p.drawLine(px(i), plot_.bottom, px(i), py(i));
      break;
    default: {
      if (above) break;
      const QPoint here(px(i), py(i));
      // Recolours the line from halfway to the previous point to halfway to the next, so
      // neighbouring points keep their share. Without a visible neighbour that half is left out.
      const QPoint from = i > first_ ? (QPoint(px(i - 1), py(i - 1)) + here) / 2 : here;
      p.drawLine(from, here);
      if (i + 1 < end_) p.drawLine(here, (QPoint(px(i + 1), py(i + 1)) + here) / 2);
      break;
    }
  }
}

void CZTDataPlot::drawData(QPainter& p) {
  if (xs_.empty()) return;
  const Range wx = worldX(), wy = worldY();
  if (!wx.usable() || !wy.usable() || first_ >= end_ || first_ < 0) return;
  const double sx = plot_.width() / wx.span(), sy = plot_.height() / wy.span();
  const auto px = [&](int32_t k) { return plot_.left + RoundPixel((xs_[k] - wx.min) * sx); };
  const auto pyOf = [&](double y) { return plot_.bottom - RoundPixel((y - wy.min) * sy); };
  const auto py = [&](int32_t k) { return ys_[k] >= wy.max ? plot_.top : pyOf(ys_[k]); };
  // Lines of one pen go to the painter together: one call per colour run, not one per line.
  std::vector<QLine> lines;
  const auto flush = [&] {
    if (lines.empty()) return;
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
    lines.clear();
  };
  const auto line = [&](const QPoint& from, const QPoint& to) { lines.emplace_back(from, to); };
  // With one opaque colour for every point the picture is the union of its lines, whatever their order, so a
  // column's vertical stroke (most of the pixels) is written straight into the layer: the pixels a pen gives
  // it, without a stroker per line. Other plots keep every line's order through the painter.
  const QColor only = TranslateOleColor(pointColor(first_));
  // Writing pixels directly bypasses the painter, so each condition rules out something the
  // painter would have applied: another device, blending, a transform, clipping or a different
  // composition mode.
  const bool direct = colorIndex_.empty() && p.device() == &layer_ && only.alpha() == 255 &&
                      p.transform().isIdentity() && !p.hasClipping() &&
                      p.compositionMode() == QPainter::CompositionMode_SourceOver;
  const QRgb ink = only.rgb();
  const auto column = [&](int x, int from, int to) {
    if (!direct) {
      line(QPoint(x, from), QPoint(x, to));
      return;
    }
    // The painter clips to the image by itself; direct writes have to be cut to its bounds here.
    if (x < 0 || x >= layer_.width()) return;
    const int top = std::max(std::min(from, to), 0), bottom = std::min(std::max(from, to), layer_.height() - 1);
    for (int y = top; y <= bottom; ++y) reinterpret_cast<QRgb*>(layer_.scanLine(y))[x] = ink;
  };
  OLE_COLOR penColor = 0;
  bool havePen = false;
  const auto usePen = [&](OLE_COLOR c) {
    // Gathered lines belong to the old pen and are flushed before it changes. havePen is needed
    // because the initial penColor, 0, is a real colour that the first caller may ask for.
    if (havePen && c == penColor) return;
    flush();
    penColor = c;
    havePen = true;
    p.setPen(QPen(TranslateOleColor(c), 0));
  };
  // The end of the run of points from i that fall in pixel column x, found over ascending x from the length of
  // the last run, else one step (the caller walks the points).
  int32_t runLength = 1;
  const auto columnEnd = [&](int32_t i) -> int32_t {
    // Unordered positions give no run to search for, so the answer is a single point and the
    // callers compare neighbours one by one.
    if (!xsAscending_) return i + 1;
    const int32_t e = RunEnd(i, end_, runLength, px);
    runLength = e - i;
    return e;
  };

  switch (m_PlotStyle) {
    case Dot: {
      p.setBrush(TranslateOleColor(static_cast<OLE_COLOR>(m_BackColor)));
      // Grouping by index means the pen changes at most once per group. It also sets the stacking:
      // dots with a higher index cover those with a lower one, whatever their order in the data.
      std::vector<std::vector<int32_t>> byIndex(256);
      for (int32_t i = first_; i < end_; ++i)
        byIndex[colorIndex_.empty() ? 0 : colorIndex_[static_cast<size_t>(i)]].push_back(i);
      for (const auto& points : byIndex) {
        if (points.empty()) continue;
        usePen(pointColor(points.front()));
        for (int32_t i : points) p.drawEllipse(QRect(px(i) - 2, py(i) - 2, 4, 4));
      }
      p.setBrush(Qt::NoBrush);
      break;
    }
    case Stick: {
      int32_t i = first_;
      while (i < end_) {
        const int x = px(i);
        // Sticks in one pixel column overlap from the bottom up, so one stroke to the tallest
        // replaces them all. If ColumnRange gives no range, the loop below handles the points
        // singly.
        if (const int32_t j = columnEnd(i); j > i + 1) {
          // The column's tallest point (the first of equals); its place matters only for a colour index.
          float high, low;
          if (ColumnRange(ys_.data(), yBlocks_, i, j, high, low)) {
            int32_t at = i;
            if (!colorIndex_.empty()) ColumnExtremes(ys_.data(), yBlocks_, i, j, &at, nullptr);
            usePen(pointColor(at));
            column(x, plot_.bottom, high > wy.max ? plot_.top : pyOf(high));
            i = j;
            continue;
          }
        }
        int top = ys_[i] > wy.max ? plot_.top : pyOf(ys_[i]);
        OLE_COLOR color = pointColor(i);
        double highest = ys_[i];
        int32_t j = i + 1;
        for (; j < end_ && px(j) == x; ++j) {
          // Strictly greater, so that among equal values the first point gives the colour, as in
          // the shortcut above.
          if (ys_[j] > highest) {
            highest = ys_[j];
            top = ys_[j] > wy.max ? plot_.top : pyOf(ys_[j]);
            color = pointColor(j);
          }
        }
        usePen(color);
        column(x, plot_.bottom, top);
        i = j;
      }
      break;
    }
    default: {
      QPoint cur;
      // The line enters at the left edge, at the value interpolated from the last hidden point.
      // With points (8, 10) and (12, 30) and a minimum of 10, t is 2 / 4 = 0.5 and the line starts
      // at 20. Equal positions use t = 0 to avoid dividing by zero.
      if (first_ > 0) {
        const int32_t a = first_ - 1, b = first_;
        const double t = (xs_[b] - xs_[a]) != 0 ? (wx.min - xs_[a]) / (xs_[b] - xs_[a]) : 0;
        const double y = ys_[a] + t * (ys_[b] - ys_[a]);
        cur = QPoint(plot_.left, y >= wy.max ? plot_.top : pyOf(y));
      } else {
        cur = QPoint(px(first_), py(first_));
      }
      usePen(pointColor(first_));
      int32_t i = first_;
      while (i < end_) {
        const int x = px(i);
        const QPoint firstPoint(x, py(i));
        // Queued before the pen changes, so the connecting line has the colour left by the column
        // before it.
        line(cur, firstPoint);
        usePen(pointColor(i));
        int hi = firstPoint.y(), lo = firstPoint.y(), last = firstPoint.y();
        int32_t highest = i;
        int32_t j = i + 1;
        float high = 0, low = 0;
        if (const int32_t e = columnEnd(i); e > i + 1 && ColumnRange(ys_.data(), yBlocks_, i, e, high, low)) {
          // Pixel rows fall as values rise, so the column's extreme values give its highest and lowest rows; the
          // colour is the first point's that reaches the highest row.
          j = e;
          const auto rowOf = [&](float v) { return v >= wy.max ? plot_.top : pyOf(v); };
          // Rows count downwards, so hi, the highest place on screen, is the smaller number.
          hi = std::min(rowOf(high), rowOf(low));
          lo = std::max(rowOf(high), rowOf(low));
          last = py(j - 1);
          highest = i;
          // Only a colour table can make that point's colour differ from the others'.
          if (!colors_.empty())
            while (py(highest) != hi) ++highest;
        } else {
          for (; j < end_ && px(j) == x; ++j) {
            const int y = py(j);
            if (y < hi) {
              hi = y;
              highest = j;
            }
            lo = std::max(lo, y);
            last = y;
          }
        }
        if (j > i + 1) {
          // The column's stroke, to its highest point, down to its lowest and on to its last, inks exactly the
          // rows from the highest to the lowest in one pen: one line draws them.
          column(x, hi, lo);
          usePen(pointColor(highest));
        }
        // The next connecting line leaves from the column's last point in data order, not from its
        // highest.
        cur = QPoint(x, last);
        i = j;
      }
      // Mirrors the start: when points follow the visible ones, the line runs on to the right edge
      // at the interpolated value.
      if (end_ < static_cast<int32_t>(xs_.size())) {
        const int32_t a = end_ - 1, b = end_;
        const double t = (xs_[b] - xs_[a]) != 0 ? (wx.max - xs_[a]) / (xs_[b] - xs_[a]) : 0;
        const double y = ys_[a] + t * (ys_[b] - ys_[a]);
        line(cur, QPoint(plot_.right, y >= wy.max ? plot_.top : pyOf(y)));
      }
      break;
    }
  }
  // The remaining lines have to be drawn before the labels below change the pen.
  flush();

  if (!annotations_.empty()) {
    p.setFont(ControlFont(m_AxisLabelFontHeightY, false, dpi_));
    p.setPen(TranslateOleColor(static_cast<OLE_COLOR>(m_DataColorDefault)));
    // The labels all have the annotation font's height; their widths were measured for the placement.
    const int height = measure(annotations_.front().text, m_AxisLabelFontHeightY).height;
    for (const Annotation& a : annotations_) DrawText(p, a.left, a.top, a.text, TextExtent{a.width, height});
  }
  // Drawn last, so that the selection lies on top of the data and the labels.
  for (int32_t i : selected_) drawSelected(p, i, static_cast<OLE_COLOR>(m_SelectionColor));
}

void CZTDataPlot::buildLayer(const QRect& bounds, int dpiX, int dpiY) {
  ++layerBuilds_;
  // The image is reused while the size stays the same, as the fill below covers all of it.
  // drawData() writes QRgb values into its rows, so the format has to remain a 32-bit one.
  if (layer_.size() != bounds.size()) layer_ = QImage(bounds.size(), QImage::Format_RGB32);
  // An inch is 0.0254 metres, so 96 dpi becomes 3780 dots per metre.
  layer_.setDotsPerMeterX(static_cast<int>(std::lround(dpiX / 0.0254)));
  layer_.setDotsPerMeterY(static_cast<int>(std::lround(dpiY / 0.0254)));
  const int W = bounds.width(), H = bounds.height();
  face_ = ControlFace().toStdString();
  if (layoutDirty_) layout(W, H);
  QPainter p(&layer_);
  const QColor back = TranslateOleColor(static_cast<OLE_COLOR>(m_BackColor));
  p.fillRect(0, 0, W, H, back);
  if (m_BorderVisible == VARIANT_TRUE && m_BorderStyle > 0 && m_BorderWidth > 0) {
    // Capped at the longer side, so that a huge width fills the picture and goes no further.
    const int bw = std::min<int>(static_cast<int>(m_BorderWidth), std::max(W, H));
    const QColor border = TranslateOleColor(static_cast<OLE_COLOR>(m_BorderColor));
    p.fillRect(0, 0, W, bw, border);
    p.fillRect(0, H - bw, W, bw, border);
    p.fillRect(0, 0, bw, H, border);
    p.fillRect(W - bw, 0, bw, H, border);
  }
  drawTitles(p);
  drawXAxis(p);
  drawYAxis(p);
  drawData(p);
  layerDirty_ = false;
}

void CZTDataPlot::OnDraw(QPainter& painter, const QRect& bounds) {
  if (bounds.isEmpty()) return;
  const int dpiX = painter.device() ? painter.device()->logicalDpiX() : 96;
  const int dpiY = painter.device() ? painter.device()->logicalDpiY() : 96;
  // A layout is good for one size and one dpi. Drawing to a device with another dpi makes a new
  // one, and so does the next paint back on the screen.
  if (bounds.width() != width_ || bounds.height() != height_ || dpiY != dpi_) {
    width_ = bounds.width();
    height_ = bounds.height();
    dpi_ = dpiY;
    layoutChanged();
  }
  if (layerDirty_ || layoutDirty_ || layer_.isNull()) buildLayer(bounds, dpiX, dpiY);
  if (band_.active) {
    // copy() makes a deep copy, so the inverted band does not touch the cached layer, and the next
    // frame starts from a picture without it.
    QImage frame = layer_.copy();
    drawBand(frame);
    painter.drawImage(bounds.topLeft(), frame);
  } else {
    painter.drawImage(bounds.topLeft(), layer_);
  }
}

}  // namespace zt::ui
