/*
 * Checks the ZTDataPlot control through its COM interface, its painted pixels and its saved form.
 * The fixture registers the class in this process, creates one plot per test and can draw it into
 * an image without a window. Painting is also what lays the plot out, so a test paints or grabs
 * before it uses plotRect() or asks for the nearest point. The pixel tests redraw the expected
 * strokes by hand from that rectangle and compare whole images. Mouse, repaint and threading tests
 * host a second plot in a ControlWindow, and the persistence tests carry settings through a
 * PropertyBag and its bytes into a new plot.
 */
#include "platform/com/ComApi.h"
#include "platform/com/SafeArray.h"
#include "platform/ui/control/ControlWindow.h"
#include "toolkit/ui/ChartTextMeasure.h"
#include "toolkit/ui/ZTDataPlot.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::SafeArray;
using korvane::com::SafeArrayData;
using korvane::com::Variant;
using namespace zt::ui;
using korvane::ui::ControlWindow;
using korvane::ui::PropertyBag;

namespace {

// T has to be the C++ type whose size matches vt, such as double for VT_R8 or int16_t for VT_I2,
// because the values are copied in as raw elements of T.
template <class T>
Variant Array(VARTYPE vt, const std::vector<T>& values) {
  // The cast narrows size_t to the ULONG that a SAFEARRAY bound holds, which is ample for the
  // longest array used here, 200001 elements.
  SafeArray a = SafeArray::Vector(vt, static_cast<ULONG>(values.size()), 1);
  {
    // The inner block ends the accessor's life before Detach gives the array away, so no data
    // access is still open on an array that the Variant owns.
    SafeArrayData<T> d(a);
    std::copy(values.begin(), values.end(), d.begin());
  }
  return Variant::FromArray(a.Detach());
}

Variant Doubles(const std::vector<double>& v) { return Array(VT_R8, v); }

// kServer points at this table, so both have static lifetime and outlast each fixture that looks
// up a factory in them.
const korvane::com::ClassEntry kClasses[] = {{CLSID_ZTDataPlot, &korvane::com::CreateObject<CZTDataPlot>,
                                              "ZTControls.ZTDataPlot.1", "ZTControls.ZTDataPlot", "ZTDataPlot Class",
                                              "Both"}};
const korvane::com::ServerInfo kServer{LIBID_ZTCONTROLSLib, "1.0", nullptr, kClasses};

class DataPlotTest : public ::testing::Test {
 protected:
  // Asks the server table for the class factory and registers it with COM for in-process use, so
  // the CLSID resolves in this process without an installed server. The asserts stop the setup at
  // the first failure, because each later step needs the result before it.
  void SetUp() override {
    ComPtr<IUnknown> factory;
    ASSERT_EQ(korvane::com::ServerGetClassObject(kServer, CLSID_ZTDataPlot, IID_IClassFactory,
                                                 reinterpret_cast<void**>(factory.GetAddressOf()), locks_),
              S_OK);
    ASSERT_EQ(
        CoRegisterClassObject(CLSID_ZTDataPlot, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
        S_OK);
    ASSERT_EQ(CZTDataPlot::CreateInstance(plot_.GetAddressOf()), S_OK);
    // Fixed text metrics keep the layout, and with it plotRect(), independent of the fonts on the
    // machine.
    Object(plot_.Get())
        ->SetTextMeasure(std::make_shared<zt::ui::ChartTextMeasure>(std::make_shared<chart::FixedTextMeasure>()));
  }
  // Runs before the fixture's members are destroyed, so the class is withdrawn from COM while
  // plot_ and locks_ still exist.
  void TearDown() override { CoRevokeClassObject(cookie_); }
  // An unchecked downcast: it holds for plots created directly in this process, where the
  // interface pointer is the object itself and not a proxy.
  static CZTDataPlot* Object(IZTDataPlot* p) { return static_cast<CZTDataPlot*>(p); }
  // A new plot loaded from a saved byte form; null when the form or the load is refused.
  static ComPtr<IZTDataPlot> Loaded(const std::vector<uint8_t>& bytes) {
    PropertyBag bag;
    ComPtr<IZTDataPlot> plot;
    ComPtr<IWidgetControl> control;
    // The || chain stops at the first failure, so the bag is parsed before a plot is made, and
    // Load runs only with a valid control pointer. On a refusal the ComPtrs release what was
    // already created.
    if (bag.FromBytes(bytes) != S_OK || CZTDataPlot::CreateInstance(plot.GetAddressOf()) != S_OK ||
        plot->QueryInterface(control.GetAddressOf()) != S_OK || control->Load(bag) != S_OK)
      return nullptr;
    return plot;
  }
  // Paints the control into an image of the given size (the layout follows).
  QImage Paint(IZTDataPlot* p, int w = 200, int h = 100) {
    // QImage leaves its pixels uninitialised, so every image comparison also relies on Draw
    // covering the whole rectangle.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    Object(p)->Draw(painter, QRect(0, 0, w, h));
    return image;
  }
  // A plot with its data layer alone: no texts, no ticks, white ground, black axes.
  IZTDataPlot* BarePlot(LONG style) {
    // The returned pointer is borrowed: plot_ keeps the reference, so callers must not release it
    // or use it after the test.
    IZTDataPlot* p = plot_.Get();
    p->put_PlotStyle(style);
    p->put_AnnotateData(VARIANT_FALSE);
    p->put_AxisMajorTickStyleX(None);
    p->put_AxisMajorTickStyleY(None);
    p->put_BackColor(0x00FFFFFF);
    p->put_AxisColorX(0x00000000);
    p->put_AxisColorY(0x00000000);
    return p;
  }
  // White with the bare plot's axes, laid out as the control placed them.
  static QImage BareAxes(const zt::ui::PixelRect& r) {
    // The size has to equal Paint's default of 200 by 100, or the image comparison fails whatever
    // was drawn.
    QImage expected(200, 100, QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter e(&expected);
    // A pen of width 0 is cosmetic in Qt and draws lines one pixel wide.
    e.setPen(QPen(Qt::black, 0));
    // The axes lie two pixels outside the data rectangle, the x axis below its bottom and the y
    // axis left of its left edge, so data on the border do not cover them.
    e.drawLine(r.left, r.bottom + 2, r.right, r.bottom + 2);
    e.drawLine(r.left - 2, r.top, r.left - 2, r.bottom);
    return expected;
  }
  std::atomic<LONG> locks_{0};
  DWORD cookie_ = 0;
  ComPtr<IZTDataPlot> plot_;
};

TEST_F(DataPlotTest, SetDataAcceptsOneDimensionalNumericArraysAndAFailureKeepsTheOldData) {
  IZTDataPlot* p = plot_.Get();
  // This accepted data set is the baseline: after each refused call below, the minimum must still
  // be 1 and the last index still 2.
  ASSERT_EQ(p->SetData(Doubles({1, 2, 3}), Doubles({10, 20, 30})), S_OK);
  double min = 0;
  p->get_DisplayRangeMinimumX(&min);
  EXPECT_EQ(min, 1);

  // Two by two makes four elements, matched by four y values in its case, so the number of
  // dimensions is the only thing left to refuse.
  SafeArray twoD(VT_R8, {{2, 0}, {2, 0}});
  Variant matrix = Variant::FromArray(twoD.Detach());
  SafeArray texts = SafeArray::Vector(VT_BSTR, 3);
  Variant bstrs = Variant::FromArray(texts.Detach());
  // A raw VARIANT claims to be an array of doubles but carries a null pointer. It stays outside
  // the case table, where an empty Variant() marks the row that uses it.
  VARIANT nullArray;
  nullArray.vt = VT_ARRAY | VT_R8;
  nullArray.parray = nullptr;
  // Lengths are compared for a short and for a long pair, because long arrays are converted on two
  // threads and the mismatch has to be caught there too.
  struct Case {
    const char* what;
    Variant x, y;
    HRESULT expected;
  } cases[] = {
      {"lengths differ", Doubles({1, 2}), Doubles({1, 2, 3}), E_INVALIDARG},
      {"long lengths differ", Doubles(std::vector<double>(200000, 4.0)), Doubles(std::vector<double>(200001, 4.0)),
       E_INVALIDARG},
      {"two dimensions", matrix, Doubles({1, 2, 3, 4}), E_INVALIDARG},
      {"texts", bstrs, Doubles({1, 2, 3}), E_INVALIDARG},
      {"not an array", Variant(1.0), Doubles({1}), E_INVALIDARG},
      {"null array", Variant(), Doubles({1}), E_POINTER},
  };
  for (Case& c : cases) {
    // Swaps the empty marker for the null array. Otherwise x is a plain copy of the VARIANT's
    // fields, and c.x goes on owning the array.
    const VARIANT x = c.x.vt == VT_EMPTY ? nullArray : static_cast<const VARIANT&>(c.x);
    EXPECT_EQ(p->SetData(x, c.y), c.expected) << c.what;
    p->get_DisplayRangeMinimumX(&min);
    EXPECT_EQ(min, 1) << c.what;
    // Neither output may keep its starting -2 unnoticed: the value is no valid index, so a lookup
    // that wrote nothing would fail the check.
    LONG index = -2, distance = -2;
    Paint(p);
    p->FindNearestPointX(Object(p)->plotRect().right, &index, &distance);
    EXPECT_EQ(index, 2) << c.what;  // still three points
  }

  // A long pair is converted on two threads at once; one array may be passed as both.
  std::vector<double> ramp(200000);
  // The ramp runs from 3.0 to 3.0 + 0.5 * 199999 = 100002.5. It rises strictly, so the first point
  // gives the minimum of 3 and the point at the right edge is the last one.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 3.0 + 0.5 * static_cast<double>(i);
  const Variant both = Doubles(ramp);
  ASSERT_EQ(p->SetData(both, both), S_OK);
  p->get_DisplayRangeMinimumX(&min);
  EXPECT_EQ(min, 3.0);
  double top = 0;
  p->get_DisplayRangeMaximumY(&top);
  EXPECT_EQ(top, 100);  // Percent
  LONG index = -2, distance = -2;
  Paint(p);
  p->FindNearestPointX(Object(p)->plotRect().right, &index, &distance);
  // With 200000 points across fewer than 200 pixels, about a thousand or more share a column. The
  // lookup at the right edge must still name the very last of them.
  EXPECT_EQ(index, 199999);
  EXPECT_EQ(distance, 0);
}

TEST_F(DataPlotTest, IntegerXAndLogYAndTheRangesSetDataResets) {
  IZTDataPlot* p = plot_.Get();
  p->put_AxisScaleStyleY(Log);
  // World values on a log axis are logarithms: the point 100 is addressed as 2 in WorldToPixel.
  // The value 0 has no logarithm, yet SetData accepts it.
  ASSERT_EQ(p->SetData(Array<int16_t>(VT_I2, {5, 6}), Doubles({100, 0})), S_OK);
  double v = 0;
  p->get_DisplayRangeMinimumY(&v);
  EXPECT_EQ(v, 0);  // Percent
  p->get_DisplayRangeMaximumY(&v);
  EXPECT_EQ(v, 100);
  VARIANT_BOOL inside = 0;
  LONG x = 0, y = 0;
  Paint(p);
  // The world range of a Percent axis is the data's own: log10(100) = 2 is the top, 0 the bottom.
  p->WorldToPixel(5, 2, &inside, &x, &y);
  EXPECT_EQ(inside, VARIANT_TRUE);
  EXPECT_EQ(y, Object(p)->plotRect().top);
  p->WorldToPixel(6, 0, &inside, &x, &y);
  EXPECT_EQ(y, Object(p)->plotRect().bottom);

  // Set before SetData, because SetData is what recomputes the range: data from 5 to 6 then give a
  // displayed minimum of 0 instead of 5.
  p->put_AxisForceZeroX(VARIANT_TRUE);
  p->SetData(Doubles({5, 6}), Doubles({1, 2}));
  p->get_DisplayRangeMinimumX(&v);
  EXPECT_EQ(v, 0);
  p->put_AxisRangeStyleX(Manual);
  p->put_AxisRangeMinimumX(-10);
  p->get_DisplayRangeMinimumX(&v);
  EXPECT_EQ(v, 0);  // a new range style shows only after a reset
  p->ResetDisplayRangeX();
  p->get_DisplayRangeMinimumX(&v);
  EXPECT_EQ(v, -10);
}

TEST_F(DataPlotTest, PutsCompareAndMarkModifiedAsTheirKindSays) {
  IZTDataPlot* p = plot_.Get();
  ComPtr<IWidgetControl> control;
  ASSERT_EQ(p->QueryInterface(control.GetAddressOf()), S_OK);
  p->put_TitleText(Bstr("Title"));
  EXPECT_EQ(control->IsDirty(), S_OK);
  PropertyBag bag;
  // Passing true clears the modified state along with saving. Without that, the S_FALSE checks
  // below could not tell a put that changes nothing from the earlier title change.
  control->Save(bag, true);
  p->put_TitleText(Bstr("Title"));
  EXPECT_EQ(control->IsDirty(), S_FALSE);  // the same value: nothing happens
  // NaN compares unequal to everything, itself included, so a plain "differs from the stored
  // value" test would take it for a change and store it.
  p->put_AxisMajorTickIncrementX(std::nan(""));
  double inc = 0;
  p->get_AxisMajorTickIncrementX(&inc);
  EXPECT_EQ(inc, 10.0);  // a NaN never replaces a value
  EXPECT_EQ(control->IsDirty(), S_FALSE);
  p->put_EnableRedraw(VARIANT_TRUE);
  p->put_NotifyTraversal(VARIANT_FALSE);
  EXPECT_EQ(control->IsDirty(), S_FALSE);
  p->put_BorderWidth(3);  // stock: stored without comparing, modified
  // The control was still unmodified one check earlier, so the border width alone accounts for
  // S_OK here.
  EXPECT_EQ(control->IsDirty(), S_OK);
}

TEST_F(DataPlotTest, ColoursIndicesAndSelectionCheckTheirArguments) {
  IZTDataPlot* p = plot_.Get();
  p->SetData(Doubles({1, 2, 3, 4, 5}), Doubles({1, 2, 3, 4, 5}));
  // One index per point is required: four for five points are refused. The next call shows that an
  // index as large as 257 passes, and the one after it that doubles are refused even when the
  // count is right.
  EXPECT_EQ(p->SetColorIndices(Array<int32_t>(VT_I4, {0, 1, 2, 3})), E_INVALIDARG);
  EXPECT_EQ(p->SetColorIndices(Array<int32_t>(VT_I4, {0, 1, 2, 3, 257})), S_OK);
  EXPECT_EQ(p->SetColorIndices(Doubles({0, 1, 2, 3, 4})), E_INVALIDARG);
  // 32767 colours are the most the table takes, and one more is refused. The elements have to be
  // 32-bit, so even a single VT_I2 colour fails.
  EXPECT_EQ(p->SetDataColors(Array<int32_t>(VT_I4, std::vector<int32_t>(32767, 0xFF))), S_OK);
  EXPECT_EQ(p->SetDataColors(Array<int32_t>(VT_I4, std::vector<int32_t>(32768, 0xFF))), E_INVALIDARG);
  EXPECT_EQ(p->SetDataColors(Array<int16_t>(VT_I2, {1})), E_INVALIDARG);

  // Five points have the indices 0 to 4, so 5 is the first one out of range, while -1 stands for
  // all points. Selecting point 2 twice is no error.
  EXPECT_EQ(p->SelectPoint(5, VARIANT_TRUE), E_INVALIDARG);
  EXPECT_EQ(p->SelectPoint(2, VARIANT_TRUE), S_OK);
  EXPECT_EQ(p->SelectPoint(2, VARIANT_TRUE), S_OK);
  EXPECT_EQ(p->SelectPoint(-1, VARIANT_TRUE), S_OK);
  EXPECT_EQ(p->SelectPoint(-1, 1), S_OK);  // only -1 is true: deselects all
  EXPECT_EQ(p->ClearSelectedPoints(), S_OK);
}

TEST_F(DataPlotTest, BadValuesPaintWithoutHangingOrCrashing) {
  IZTDataPlot* p = plot_.Get();
  const double nan = std::nan(""), inf = INFINITY;
  // The cases build on each other. Nothing resets the plot between them, so "decimals 400" still
  // paints the unsorted points, and "no data" is really empty only in the first pass, with Dot.
  // Moving a row changes what the later rows test.
  struct Case {
    const char* what;
    std::function<void()> setup;
  } cases[] = {
      {"no data", [] {}},
      {"one point", [&] { p->SetData(Doubles({5}), Doubles({5})); }},
      {"NaN and infinities",
       [&] {
         // Each of the four points has at least one coordinate that is not finite, so no ordinary
         // point is left to take a range from.
         p->SetData(Doubles({nan, 1, inf, -inf}), Doubles({1, nan, inf, 2}));
       }},
      {"unsorted x",
       [&] {
         p->SetData(Doubles({5, 1, 3, 2}), Doubles({1, 2, 3, 4}));
       }},
      {"decimals 400",
       [&] {
         p->put_AxisTickDecimalPlacesX(400);
         p->put_AxisTickDecimalPlacesY(400);
       }},
      {"tick counts 0 and -1",
       [&] {
         p->put_AxisAutoTickY(VARIANT_FALSE);
         p->put_AxisMajorTickCountY(0);
         p->put_AxisMajorTickCountX(-1);
       }},
      {"huge tick lengths",
       [&] {
         p->put_AxisMajorTickLengthX(30000);
         p->put_AxisMajorTickLengthY(-30000);
       }},
      {"zero increment, fixed",
       [&] {
         // Automatic ticks are switched off so that the increment of 0 is the one in force.
         // Stepping from tick to tick by 0 would never reach the end of the axis.
         p->put_AxisAutoTickX(VARIANT_FALSE);
         p->put_AxisMajorTickIncrementX(0);
       }},
      {"reversed display range",
       [&] {
         // The minimum ends up above the maximum, which makes the span 1 - 10 = -9.
         p->put_DisplayRangeMinimumX(10);
         p->put_DisplayRangeMaximumX(1);
       }},
  };
  for (const auto& plotStyle : {Dot, Stick, Continuous}) {
    for (const Case& c : cases) {
      p->put_PlotStyle(plotStyle);
      c.setup();
      const QImage image = Paint(p);
      EXPECT_FALSE(image.isNull()) << c.what;
      LONG index = 0, distance = 0;
      // The lookup must report success in every state above, including an empty plot and a
      // reversed range.
      EXPECT_EQ(p->FindNearestPointX(50, &index, &distance), S_OK) << c.what;
    }
  }
}

// The data layer of a Stick plot pixel for pixel: no texts, no ticks, fixed metrics.
TEST_F(DataPlotTest, StickPlotDrawsOneLinePerColumnFromTheBottomToTheHighestPoint) {
  IZTDataPlot* p = BarePlot(Stick);
  // Colours given to the control hold red in the lowest byte, so 0x000000FF is the red that
  // QColor(255, 0, 0) draws below.
  p->put_DataColorDefault(0x000000FF);
  // Both axes run from 0 to 100, so a data value is also a percentage of the plot's width or
  // height.
  p->SetData(Doubles({0, 25, 25.1, 50, 100}), Doubles({10, 40, 80, 100, 0}));
  const QImage image = Paint(p);
  const zt::ui::PixelRect r = Object(p)->plotRect();

  QImage expected = BareAxes(r);
  {
    QPainter e(&expected);
    // The sticks: y from 0..100 onto the plot height.
    e.setPen(QPen(QColor(255, 0, 0), 0));
    // Rounds to the nearest pixel, halves upwards. At a width of 150, for instance, 25 gives
    // floor(37.5 + 0.5) = 38 and 25.1 gives floor(37.65 + 0.5) = 38, the same column.
    const auto px = [&](double x) { return r.left + static_cast<int>(std::floor(x / 100 * r.width() + 0.5)); };
    // Pixel rows count downwards, so the height is subtracted from the bottom: y = 0 gives
    // r.bottom and y = 100 gives r.top.
    const auto py = [&](double y) { return r.bottom - static_cast<int>(std::floor(y / 100 * r.height() + 0.5)); };
    e.drawLine(px(0), r.bottom, px(0), py(10));
    e.drawLine(px(25), r.bottom, px(25), py(80));  // 25 and 25.1 share a column: the higher point
    e.drawLine(px(50), r.bottom, px(50), r.top);
    // The value 0 makes a stick of no length, which still marks one pixel on the bottom row.
    e.drawLine(px(100), r.bottom, px(100), py(0));
  }
  EXPECT_EQ(image, expected);
}

// Many points to a pixel column: a Continuous plot strokes each column from its first point to its highest, down
// to its lowest and on to its last in the first point's colour, and joins the next column in the highest point's.
TEST_F(DataPlotTest, ContinuousPlotStrokesEachColumnThroughItsExtremes) {
  IZTDataPlot* p = BarePlot(Continuous);
  p->put_AxisForceZeroY(VARIANT_FALSE);  // y runs from 5 to 90
  // Three columns result. The first holds 20, 90, 5, 90, 40: first 20, highest 90, lowest 5, last
  // 40. The second holds 60, 60, 30: first and highest 60, lowest and last 30. The third holds the
  // single 10.
  const std::vector<double> xs = {0, 0.05, 0.1, 0.15, 0.2, 50, 50.05, 50.1, 100};
  const std::vector<double> ys = {20, 90, 5, 90, 40, 60, 60, 30, 10};
  ASSERT_EQ(p->SetData(Doubles(xs), Doubles(ys)), S_OK);
  // Red and green; the first column's two equal highest points are green and blue: the first of them counts.
  ASSERT_EQ(p->SetDataColors(Array<int32_t>(VT_I4, {0x0000FF, 0x00FF00, 0xFF0000})), S_OK);
  // Point 1 is green and point 3 blue, both at 90, and the others are red. The join leaving the
  // first column must therefore be green, while the strokes within that column keep the red of
  // point 0.
  ASSERT_EQ(p->SetColorIndices(Array<int32_t>(VT_I4, {0, 1, 0, 2, 0, 0, 0, 0, 0})), S_OK);
  const QImage image = Paint(p);
  const zt::ui::PixelRect r = Object(p)->plotRect();

  QImage expected = BareAxes(r);
  {
    QPainter e(&expected);
    const auto px = [&](double x) { return r.left + static_cast<int>(std::floor(x / 100 * r.width() + 0.5)); };
    // The y range is 5 to 90, a span of 85, so 5 lands on the bottom and 90 on the top.
    const auto py = [&](double y) { return r.bottom - static_cast<int>(std::floor((y - 5) / 85 * r.height() + 0.5)); };
    const QPen red(QColor(255, 0, 0), 0), green(QColor(0, 255, 0), 0);
    // The strokes below are right only if these points really share a column, so a layout change
    // that separates them stops the test here.
    ASSERT_EQ(px(0), px(0.2));
    ASSERT_EQ(px(50), px(50.1));
    const int a = px(0), b = px(50), c = px(100);
    e.setPen(red);
    // The first point's stroke to itself has no length and marks one pixel, and the later strokes
    // start from there.
    e.drawLine(a, py(20), a, py(20));
    e.drawLine(a, py(20), a, py(90));
    e.drawLine(a, py(90), a, py(5));
    e.drawLine(a, py(5), a, py(40));
    // The order of drawing matters: where the green join meets a red stroke, the colour drawn last
    // stays in the image.
    e.setPen(green);
    e.drawLine(a, py(40), b, py(60));
    e.setPen(red);
    e.drawLine(b, py(60), b, py(60));
    e.drawLine(b, py(60), b, py(30));
    e.drawLine(b, py(30), b, py(30));
    e.drawLine(b, py(30), c, py(10));
  }
  EXPECT_EQ(image, expected);
}

// In one colour the same strokes, also where a column reaches past the plot's bottom and top.
TEST_F(DataPlotTest, OneColourPlotsGiveThePicturesOfTheirStrokes) {
  // Both passes use the same plot_, so each sets every property it depends on again before
  // painting.
  for (const LONG style : {Continuous, Stick}) {
    IZTDataPlot* p = BarePlot(style);
    p->put_DataColorDefault(0x0000FF);
    p->put_AxisForceZeroY(VARIANT_FALSE);
    p->put_AxisRangeStyleY(Manual);
    p->put_AxisRangeMinimumY(5);
    p->put_AxisRangeMaximumY(90);
    // A manual range takes effect only on a reset, so the style and both limits are set first.
    p->ResetDisplayRangeY();
    const std::vector<double> xs = {0, 0.05, 0.1, 0.15, 0.2, 50, 50.05, 50.1, 100};
    // The first column now reaches 95, above the range's 90, and -40, below its 5.
    const std::vector<double> ys = {20, 95, -40, 90, 40, 60, 60, 30, 10};
    ASSERT_EQ(p->SetData(Doubles(xs), Doubles(ys)), S_OK);
    const QImage image = Paint(p);
    const zt::ui::PixelRect r = Object(p)->plotRect();

    QImage expected = BareAxes(r);
    {
      QPainter e(&expected);
      e.setPen(QPen(QColor(255, 0, 0), 0));
      const auto px = [&](double x) { return r.left + static_cast<int>(std::floor(x / 100 * r.width() + 0.5)); };
      const auto py = [&](double y) {
        // The two ends differ. Values from 90 up stop at the top edge, but -40 is not clamped:
        // with a height of 60, (-40 - 5) / 85 * 60 is about -31.8, so the stroke runs 32 pixels
        // past the bottom and over the x axis.
        return y >= 90 ? r.top : r.bottom - static_cast<int>(std::floor((y - 5) / 85 * r.height() + 0.5));
      };
      const int a = px(0), b = px(50), c = px(100);
      if (style == Continuous) {
        e.drawLine(a, py(20), a, py(20));
        e.drawLine(a, py(20), a, py(95));
        e.drawLine(a, py(95), a, py(-40));
        e.drawLine(a, py(-40), a, py(40));
        e.drawLine(a, py(40), b, py(60));
        e.drawLine(b, py(60), b, py(60));
        e.drawLine(b, py(60), b, py(30));
        e.drawLine(b, py(30), b, py(30));
        e.drawLine(b, py(30), c, py(10));
      } else {
        // A stick goes to the highest point of its column, so the -40 in the first column leaves
        // no trace here.
        e.drawLine(a, r.bottom, a, py(95));
        e.drawLine(b, r.bottom, b, py(60));
        e.drawLine(c, r.bottom, c, py(10));
      }
    }
    EXPECT_EQ(image, expected) << style;
  }
}

// New data start every point at the table's first colour again, whatever indices the old data had.
TEST_F(DataPlotTest, NewDataDropTheColourIndicesOfTheOld) {
  IZTDataPlot* p = BarePlot(Stick);
  const std::vector<double> xs = {0, 50, 100}, ys = {30, 60, 90};
  ASSERT_EQ(p->SetDataColors(Array<int32_t>(VT_I4, {0x0000FF, 0x00FF00})), S_OK);
  ASSERT_EQ(p->SetData(Doubles(xs), Doubles(ys)), S_OK);
  const QImage red = Paint(p);
  ASSERT_EQ(p->SetColorIndices(Array<int32_t>(VT_I4, {1, 1, 1})), S_OK);
  // Proves that the indices do change the picture. Without this, the equality after the second
  // SetData would also hold if indices had no effect.
  ASSERT_NE(Paint(p), red);
  ASSERT_EQ(p->SetData(Doubles(xs), Doubles(ys)), S_OK);
  EXPECT_EQ(Paint(p), red);
  // The old indices are gone, but the count is still checked against the new data: two for three
  // points are refused.
  EXPECT_EQ(p->SetColorIndices(Array<int32_t>(VT_I4, {1, 1})), E_INVALIDARG);
}

// Painting a window again at the size it was laid out for reuses the picture, shown or hidden.
TEST_F(DataPlotTest, RepaintingAtTheSameSizeKeepsThePicture) {
  for (const DWORD style : {DWORD{WS_VISIBLE}, DWORD{0}}) {
    ControlWindow host;
    ASSERT_EQ(host.Create(CLSID_ZTDataPlot, "plot", style, QRect(0, 0, 200, 100), nullptr, 1), S_OK);
    auto* plot = static_cast<CZTDataPlot*>(static_cast<IZTDataPlot*>(host.Driver().Get()));
    plot->SetData(Doubles({1, 2, 3}), Doubles({1, 3, 2}));
    const QImage first = host.ControlWidget()->grab().toImage();
    // Read after the first grab, because that grab may build the picture itself. From here a
    // repaint at the same size must leave the counter alone, and the resize to 150 must add
    // exactly one build.
    const int builds = plot->layerBuilds();
    EXPECT_EQ(host.ControlWidget()->grab().toImage(), first) << style;
    EXPECT_EQ(plot->layerBuilds(), builds) << style;
    host.ControlWidget()->resize(150, 100);
    host.ControlWidget()->grab();
    EXPECT_EQ(plot->layerBuilds(), builds + 1) << style;
  }
}

TEST_F(DataPlotTest, TheBandInvertsItsOutlineAndEndingItRestoresEveryPixel) {
  ControlWindow host;
  ASSERT_EQ(host.Create(CLSID_ZTDataPlot, "plot", WS_VISIBLE, QRect(0, 0, 200, 100), nullptr, 1), S_OK);
  auto* plot = static_cast<CZTDataPlot*>(static_cast<IZTDataPlot*>(host.Driver().Get()));
  plot->SetTextMeasure(std::make_shared<zt::ui::ChartTextMeasure>(std::make_shared<chart::FixedTextMeasure>()));
  plot->SetData(Doubles({1, 2, 3}), Doubles({1, 3, 2}));
  // Both sides are converted to one pixel format, since a grabbed image may come in another one
  // and pixel values are compared directly below.
  const QImage before = host.ControlWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int builds = plot->layerBuilds();

  plot->RubberBandStart(50, 20, BandBox, VARIANT_FALSE);
  QTest::mouseMove(host.ControlWidget(), QPoint(80, 60));  // no button: the band ends, nothing drawn
  EXPECT_EQ(host.ControlWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32), before);

  plot->RubberBandStart(50, 20, BandBox, VARIANT_FALSE);
  // Built by hand because the move has to report the left button as held, and the QTest move above
  // reports none and so ends the band.
  QMouseEvent move(QEvent::MouseMove, QPointF(80, 60), QPointF(80, 60), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(host.ControlWidget(), &move);
  const QImage banded = host.ControlWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      // The outline is one pixel wide and includes both corners, (50, 20) and (80, 60). A corner
      // belongs to two sides but must be inverted once, since a second inversion would restore it.
      const bool outline = ((x == 50 || x == 80) && y >= 20 && y <= 60) || ((y == 20 || y == 60) && x >= 50 && x <= 80);
      const QRgb b = before.pixel(x, y);
      // The XOR flips red, green and blue and leaves the top byte as it is, so white turns black.
      ASSERT_EQ(banded.pixel(x, y), outline ? (b ^ 0x00FFFFFF) : b) << x << "," << y;
    }
  plot->RubberBandEnd();
  EXPECT_EQ(host.ControlWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32), before);
  EXPECT_EQ(plot->layerBuilds(), builds);  // the band never rebuilt the picture
}

TEST_F(DataPlotTest, ButtonEventsCarryWorldValuesAndTraversalFiresOncePerPoint) {
  ControlWindow host;
  ASSERT_EQ(host.Create(CLSID_ZTDataPlot, "plot", WS_VISIBLE, QRect(0, 0, 200, 100), nullptr, 1), S_OK);
  auto* plot = static_cast<CZTDataPlot*>(static_cast<IZTDataPlot*>(host.Driver().Get()));
  plot->SetTextMeasure(std::make_shared<zt::ui::ChartTextMeasure>(std::make_shared<chart::FixedTextMeasure>()));
  plot->SetData(Doubles({0, 50, 100}), Doubles({1, 2, 3}));
  host.ControlWidget()->grab();  // lays out
  std::vector<std::string> log;
  // Makes a handler that appends the event's name and its arguments to log as one line. The
  // handler keeps a reference to log and the bare name pointer, so log must outlive the events and
  // name must be a literal.
  const auto record = [&](const char* name) {
    return [&log, name](const std::vector<Variant>& a) {
      std::string line = name;
      for (const Variant& v : a) line += " " + v.ToString();
      log.push_back(line);
    };
  };
  host.OnEvent(1, record("LDown"));
  host.OnEvent(2, record("LUp"));
  host.OnEvent(3, record("RDown"));
  host.OnEvent(5, record("Traverse"));
  const zt::ui::PixelRect r = plot->plotRect();
  // The data's x runs from 0 to 100, so the point at 50 sits at the middle of the plot, give or
  // take a pixel of rounding.
  const int mid = r.left + r.width() / 2;
  QTest::mouseMove(host.ControlWidget(), QPoint(mid + 1, 30));
  QTest::mouseMove(host.ControlWidget(), QPoint(mid + 2, 30));   // the same point again: no second event
  QTest::mouseMove(host.ControlWidget(), QPoint(mid + 20, 30));  // nothing within 2 pixels
  QTest::mouseMove(host.ControlWidget(), QPoint(r.left, 30));
  QTest::mousePress(host.ControlWidget(), Qt::LeftButton, {}, QPoint(r.left, r.bottom));
  QTest::mouseRelease(host.ControlWidget(), Qt::LeftButton, {}, QPoint(r.left, r.bottom));
  QTest::mousePress(host.ControlWidget(), Qt::RightButton, {}, QPoint(1, 1));
  VARIANT_BOOL inside = 0;
  LONG px = 0, py = 0;
  plot->WorldToPixel(50, 2, &inside, &px, &py);
  // Traverse reports the point's own pixel and data, not the mouse position: point 1 is at (50,
  // 2). Point 0 lies on the bottom row with y = 1, as the data's 1 to 3 fill the height, yet a
  // button pressed there reports 0, on the axis's 0 to 100 percent scale. The press at (1, 1) is
  // outside the plot, so its flag is 0 and its values are held at the range's ends, 0 and 100.
  const std::vector<std::string> expected = {
      "Traverse " + std::to_string(px) + " " + std::to_string(py) + " 1 50 2",
      "Traverse " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " 0 0 1",
      "LDown " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " -1 0 0",
      "LUp " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " -1 0 0",
      "RDown 1 1 0 0 100",
  };
  EXPECT_EQ(log, expected);
}

TEST_F(DataPlotTest, DrawIntoAnImageEqualsTheWindowsGrab) {
  ControlWindow host;
  ASSERT_EQ(host.Create(CLSID_ZTDataPlot, "plot", WS_VISIBLE, QRect(0, 0, 240, 160), nullptr, 1), S_OK);
  auto* plot = static_cast<CZTDataPlot*>(static_cast<IZTDataPlot*>(host.Driver().Get()));
  // No fixed text metrics are set here. Both pictures come from the same control, so the fonts may
  // differ between machines without upsetting the comparison.
  plot->SetData(Doubles({1, 2, 3, 4}), Doubles({5, 9, 2, 7}));
  plot->put_TitleText(Bstr("Spectrum"));
  const QImage grabbed = host.ControlWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QImage drawn(240, 160, QImage::Format_RGB32);
  {
    QPainter painter(&drawn);
    host.Control()->Draw(painter, QRect(0, 0, 240, 160));
  }
  EXPECT_EQ(grabbed, drawn);
}

TEST_F(DataPlotTest, SetDataFromAWorkerWhileTheWindowPaints) {
  ControlWindow host;
  ASSERT_EQ(host.Create(CLSID_ZTDataPlot, "plot", WS_VISIBLE, QRect(0, 0, 200, 100), nullptr, 1), S_OK);
  ComPtr<IZTDataPlot> p;
  ASSERT_EQ(host.ControlUnknown()->QueryInterface(p.GetAddressOf()), S_OK);
  std::atomic<bool> done{false};
  // The thread uses p and done by reference. No assertion that returns early may stand between
  // here and join(), since destroying a running std::thread ends the program.
  std::thread worker([&] {
    for (int round = 0; round < 40; ++round) {
      // Each round has 37 points more than the last, so the data change size under the painting
      // thread and not just their values.
      std::vector<double> xs(2000 + round * 37), ys(xs.size());
      for (size_t i = 0; i < xs.size(); ++i) {
        xs[i] = static_cast<double>(i);
        ys[i] = std::sin(i * 0.01) + 1;
      }
      p->SetData(Doubles(xs), Doubles(ys));
    }
    done = true;
  });
  // The window is painted and its events handled on this thread for as long as the worker keeps
  // replacing the data.
  while (!done) {
    host.ControlWidget()->repaint();
    QCoreApplication::processEvents();
  }
  worker.join();
  // Handles events still queued for the window after the worker's last SetData. The repaint below
  // then lays out the final data before plotRect() is read.
  QCoreApplication::processEvents();
  LONG index = -1, distance = 0;
  host.ControlWidget()->repaint();
  p->FindNearestPointX(Object(p.Get())->plotRect().right, &index, &distance);
  // The last round, 39, has 2000 + 39 * 37 = 3443 points, so the right edge is index 3442.
  EXPECT_EQ(index, 2000 + 39 * 37 - 1);
}

TEST_F(DataPlotTest, EveryMappedPropertySurvivesBagAndStreamRoundTrips) {
  IZTDataPlot* p = plot_.Get();
  ComPtr<IWidgetControl> control;
  ASSERT_EQ(p->QueryInterface(control.GetAddressOf()), S_OK);
  ComPtr<IDispatch> dispatch;
  p->QueryInterface(dispatch.GetAddressOf());
  korvane::com::DispatchDriver driver(dispatch.Get());
  // A value off its default for every mapped property.
  int n = 0;
  std::vector<std::pair<DISPID, Variant>> values;
  for (const PropertyMapEntry& e : control->PropertyMap()) {
    const Variant current = driver.Get(e.dispid);
    Variant other;
    // The new value is chosen by the type the property reports, so an added property is covered
    // without a change here. The running number n keeps the texts and doubles distinct, which
    // would reveal two entries swapped on loading.
    switch (current.vt) {
      case VT_BSTR:
        other = Variant("text " + std::to_string(n));
        break;
      case VT_R8:
        other = Variant(0.25 + n);
        break;
      case VT_I2:
        // A stored -1 becomes 0, the three listed ids get 2, and any other number goes up by one.
        // The id 8 is the one saved as "First Subtitle Alignment".
        other = Variant(int16_t(current.iVal == -1                                   ? 0
                                : (e.dispid == 4 || e.dispid == 8 || e.dispid == 12) ? 2
                                                                                     : current.iVal + 1));
        break;
      default:
        // 1 becomes 2 and everything else becomes 1, so the result differs from the current value
        // in each case.
        other = Variant(int32_t(current.ToLong() == 1 ? 2 : 1));
        break;
    }
    driver.Put(e.dispid, other);
    // Keeps what the property returns after the put and not what was sent, so a value the control
    // adjusts is compared in its adjusted form.
    values.emplace_back(e.dispid, driver.Get(e.dispid));
    ++n;
  }
  PropertyBag bag;
  ASSERT_EQ(control->Save(bag, true), S_OK);
  ASSERT_NE(bag.Read("First Subtitle Alignment"), nullptr);
  EXPECT_EQ(bag.Read("First Subtitle Alignment")->ToLong(), driver.Get(8).ToLong());
  std::vector<uint8_t> bytes;
  ASSERT_EQ(bag.ToBytes(bytes), S_OK);
  PropertyBag back;
  ASSERT_EQ(back.FromBytes(bytes), S_OK);

  ComPtr<IZTDataPlot> fresh = Loaded(bytes);
  ASSERT_TRUE(fresh);
  ComPtr<IDispatch> freshDispatch;
  fresh->QueryInterface(freshDispatch.GetAddressOf());
  korvane::com::DispatchDriver freshDriver(freshDispatch.Get());
  // Compared as text, so a property passes if its value survives even where the variant type does
  // not.
  for (const auto& [dispid, value] : values) EXPECT_EQ(freshDriver.Get(dispid).ToString(), value.ToString()) << dispid;

  // A damaged entry refuses the whole bag before any put.
  PropertyBag damaged = back;
  // One numeric entry is replaced by text while the rest of the bag stays valid, including a title
  // the new plot does not have.
  damaged.Write("Y Axis Range Style", Variant("not a number"));
  ComPtr<IZTDataPlot> third;
  CZTDataPlot::CreateInstance(third.GetAddressOf());
  ComPtr<IWidgetControl> thirdControl;
  third->QueryInterface(thirdControl.GetAddressOf());
  EXPECT_EQ(thirdControl->Load(damaged), E_INVALIDARG);
  BSTR title = nullptr;
  third->get_TitleText(&title);
  // An empty title shows that no entry was applied before the refusal. SysStringLen gives 0 for a
  // null BSTR too, so either form of empty passes.
  EXPECT_EQ(SysStringLen(title), 0u);
  SysFreeString(title);
}

// A boolean setting is saved as the 16-bit number the plot holds, as settings saved before were, and loads back
// with that number: only -1 is true to the plot, so a stored 1 stays what it was (not turned into -1), and saving
// the loaded plot writes the same bytes again.
TEST_F(DataPlotTest, SavedBooleansLoadWithTheirOwnNumber) {
  // Ties each saved name to its getter and putter, so one loop can set, check and reload all the
  // settings. X Axis Force Zero holds the telling value, a 1 that must not become -1.
  struct Case {
    const char* name;
    HRESULT (IZTDataPlot::*get)(VARIANT_BOOL*);
    HRESULT (IZTDataPlot::*put)(VARIANT_BOOL);
    VARIANT_BOOL stored;
  };
  const Case cases[] = {
      {"X Axis Auto Tick", &IZTDataPlot::get_AxisAutoTickX, &IZTDataPlot::put_AxisAutoTickX, VARIANT_FALSE},
      {"Y Axis Auto Tick", &IZTDataPlot::get_AxisAutoTickY, &IZTDataPlot::put_AxisAutoTickY, VARIANT_TRUE},
      {"X Axis Force Zero", &IZTDataPlot::get_AxisForceZeroX, &IZTDataPlot::put_AxisForceZeroX, 1},
      {"Y Axis Force Zero", &IZTDataPlot::get_AxisForceZeroY, &IZTDataPlot::put_AxisForceZeroY, VARIANT_TRUE},
      {"Border Visible", &IZTDataPlot::get_BorderVisible, &IZTDataPlot::put_BorderVisible, VARIANT_TRUE},
  };
  IZTDataPlot* p = plot_.Get();
  for (const Case& c : cases) ASSERT_EQ((p->*c.put)(c.stored), S_OK) << c.name;
  ComPtr<IWidgetControl> control;
  ASSERT_EQ(p->QueryInterface(control.GetAddressOf()), S_OK);
  PropertyBag bag;
  ASSERT_EQ(control->Save(bag, true), S_OK);
  for (const Case& c : cases) {
    ASSERT_NE(bag.Read(c.name), nullptr) << c.name;
    EXPECT_EQ(bag.Read(c.name)->vt, VT_I2) << c.name;
    EXPECT_EQ(bag.Read(c.name)->iVal, c.stored) << c.name;
  }
  std::vector<uint8_t> bytes;
  ASSERT_EQ(bag.ToBytes(bytes), S_OK);

  ComPtr<IZTDataPlot> fresh = Loaded(bytes);
  ASSERT_TRUE(fresh);
  ComPtr<IWidgetControl> freshControl;
  fresh->QueryInterface(freshControl.GetAddressOf());
  for (const Case& c : cases) {
    // Starts from a number that no case stores, so a getter that fails to write its result cannot
    // pass.
    VARIANT_BOOL loaded = 0x55;
    ((fresh.Get())->*c.get)(&loaded);
    EXPECT_EQ(loaded, c.stored) << c.name;
  }
  PropertyBag again;
  ASSERT_EQ(freshControl->Save(again, true), S_OK);
  std::vector<uint8_t> againBytes;
  ASSERT_EQ(again.ToBytes(againBytes), S_OK);
  EXPECT_EQ(againBytes, bytes);

  // The Y range forced to zero: the plot behaves as the saved one did.
  fresh->put_AxisRangeStyleY(Auto);
  // Under Auto the range follows the data, 5 to 7, so a low end of 0 can come only from the loaded
  // force-zero setting. A Percent axis shows 0 in any case and would prove nothing.
  fresh->SetData(Doubles({1, 2, 3}), Doubles({5, 6, 7}));
  fresh->ResetDisplayRangeY();
  double low = -1;
  fresh->get_DisplayRangeMinimumY(&low);
  EXPECT_EQ(low, 0.0);
}

TEST_F(DataPlotTest, AnswersTheFreeThreadedMarshalerAndOffersItsPagesInOrder) {
  ComPtr<IUnknown> marshal;
  // COM asks an object for IMarshal when an interface pointer has to cross to another apartment,
  // so the plot must answer for it itself.
  EXPECT_EQ(plot_->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(marshal.GetAddressOf())), S_OK);
  ComPtr<IWidgetControl> control;
  plot_->QueryInterface(control.GetAddressOf());
  std::vector<CLSID> pages;
  control->GetPages(&pages);
  // Comparing vectors checks the order as well as the set of pages.
  EXPECT_EQ(pages, (std::vector<CLSID>{CLSID_TitlePage, CLSID_StockColorPage, CLSID_XAxisPage, CLSID_YAxisPage}));
}

}  // namespace
