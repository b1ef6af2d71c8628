/*
 * Checks what the control wrappers send over IDispatch and what they give back. ControlWrapperTest
 * registers one recording class under the class ids of four controls, so a wrapper that creates
 * its control gets a CRecorder, whose Invoke notes the call and answers from earlier puts. The
 * tests turn recorded calls into text with Describe and compare it with the DISPID, call kind and
 * argument types they expect. The records are static and shared by all recorders, so a test clears
 * the calls before a step whose count matters. The last fixture uses real controls instead.
 */
#include <QApplication>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include "platform/com/ComApi.h"
#include "platform/com/ServerModule.h"
#include "toolkit/ZTControlsIds.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"
#include "toolkit_client/ui/CZTDataPlot.h"
#include "toolkit_client/ui/CZTIsotopeList.h"
#include "toolkit_client/ui/CZTMoleculePlot.h"
#include "toolkit_client/ui/CZTMSSpectrumView.h"
#include "toolkit_client/ui/CZTMSSpectrumWnd.h"
#include "toolkit_client/ui/CZTPeriodicTable.h"
#include "toolkit_client/ui/tests/ServerClasses.h"
#include "platform/com/SafeArray.h"

using korvane::com::ComPtr;
using korvane::com::DispatchException;
using korvane::com::DispatchTable;
using korvane::com::Variant;
using korvane::ui::ControlObject;

namespace {

constexpr IID IID_IRecorder{0x2E11AA01, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr IID DIID_RecorderEvents{0x2E11AA02, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

// Adds no method to IDispatch: it only gives ControlObject an interface type with an iid of its
// own.
struct IRecorder : IDispatch {
  static constexpr IID iid = IID_IRecorder;
};

// One call as the control saw it: arguments in their natural order, the put value last.
struct Call {
  DISPID id;
  // One of the DISPATCH_ flags: 1 for a method, 2 for a get, 4 for a put, 8 for a put-ref.
  WORD kind;
  std::vector<Variant> args;
};

// Records every dispatch call. A put stores its value, a get returns the last value put on that DISPID (with
// its indexes); methods return true; by-reference longs, BOOLs and doubles are filled with 7, 8, ..., TRUE and
// 2.5, 3.5, ...
class CRecorder : public ControlObject<CRecorder, IRecorder> {
 public:
  CRecorder() : ControlObject(DIID_RecorderEvents) {}
  // Static, because recorders are made through the class factory and a test never holds one by its
  // own type. Calls from different controls land in this one list, in the order they came.
  static inline std::vector<Call> calls;
  // SetUp leaves this list alone, so a test that reads it has to clear it first.
  static inline std::vector<const void*> arrayElements;  // where each array argument's elements lay
  // Keyed by DISPID and index text, not by control: two wrappers that use the same DISPID share
  // one value here.
  static inline std::map<std::pair<DISPID, std::string>, Variant> values;
  static const DispatchTable& Dispatch() {
    // Empty, since Invoke below answers by itself and looks nothing up.
    static const DispatchTable table(std::vector<korvane::com::DispatchEntry>{});
    return table;
  }
  void OnDraw(QPainter&, const QRect&) override {}

  // Works in a fixed order: record the arguments, fill the by-reference ones, store or look up a
  // value, then file the call. It returns S_OK whatever the DISPID, so a wrong id shows up only
  // when the call is compared with the expected text.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    Call call{id, kind, {}};
    const UINT named = params->cNamedArgs;
    // An array lent by reference is recorded as its value: the caller's array is gone after the call.
    auto record = [&call](const VARIANT& a) {
      Variant v;
      if ((a.vt & VT_ARRAY) && (a.vt & VT_BYREF))
        VariantCopyInd(&v, &a);
      else
        v = a;
      call.args.push_back(std::move(v));
    };
    // COM passes arguments last to first, with the named put value in front.
    // SetElementSelected(26, TRUE) arrives as rgvarg[0] = TRUE and rgvarg[1] = 26 with one named
    // argument; this loop records 26 and the next one TRUE. Testing before the decrement keeps the
    // unsigned index right for a call without arguments.
    for (UINT i = params->cArgs; i-- > named;) record(params->rgvarg[i]);
    for (UINT i = 0; i < named; ++i) record(params->rgvarg[i]);
    // Reads the raw parameters, because the recorded copies of lent arrays have storage of their
    // own and their addresses would say nothing about lending.
    for (UINT i = params->cArgs; i-- > 0;) {
      const VARIANT& a = params->rgvarg[i];
      if (a.vt & VT_ARRAY) arrayElements.push_back(((a.vt & VT_BYREF) ? *a.pparray : a.parray)->pvData);
    }
    // Both counters run over the arguments in natural order, so FindNearestPointX receives 7 and
    // then 8, and PixelToWorld 2.5 and then 3.5. Different numbers make swapped out-pointers
    // visible.
    LONG nextLong = 7;
    double nextDouble = 2.5;
    for (UINT i = params->cArgs; i-- > 0;) {
      VARIANT& a = params->rgvarg[i];
      if (a.vt == (VT_I4 | VT_BYREF)) *a.plVal = nextLong++;
      if (a.vt == (VT_BOOL | VT_BYREF)) *a.pboolVal = VARIANT_TRUE;
      if (a.vt == (VT_R8 | VT_BYREF)) *a.pdblVal = nextDouble++;
    }
    std::string index;
    // A put keeps its last argument out of the key, as that is the value itself.
    // SetElementSelected(26, TRUE) files TRUE under DISPID 4 and "26,", and GetElementSelected(26)
    // builds the same key to find it.
    const bool put = kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    if (kind != DISPATCH_METHOD)
      for (size_t i = 0; i + (put ? 1 : 0) < call.args.size(); ++i) index += call.args[i].ToString() + ",";
    if (put) values[{id, index}] = call.args.back();
    // With nothing put before, result stays as the wrapper passed it in while the call still
    // succeeds. The count check also keeps operator[] from adding an empty entry.
    if (result && kind == DISPATCH_PROPERTYGET && values.count({id, index})) VariantCopy(result, &values[{id, index}]);
    // The true is what ActiveAtom and ActiveBond are expected to hand back as TRUE.
    if (result && kind == DISPATCH_METHOD) {
      Variant yes(true);
      VariantCopy(result, &yes);
    }
    // Has to be last, because the move empties call, whose arguments the steps above still read.
    calls.push_back(std::move(call));
    return S_OK;
  }
};

// The recorder answers every wrapper's class id while a test runs.
class ControlWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const korvane::com::ClassEntry classes[] = {
        {CLSID_ZTDataPlot, &korvane::com::CreateObject<CRecorder>, "R.1", "R", "R"}};
    static const korvane::com::ServerInfo server{LIBID_ZTCONTROLSLib, "1.0", nullptr, classes};
    ComPtr<IUnknown> factory;
    ASSERT_EQ(korvane::com::ServerGetClassObject(server, CLSID_ZTDataPlot, IID_IClassFactory,
                                                 reinterpret_cast<void**>(factory.GetAddressOf()), locks_),
              S_OK);
    // One factory serves all four ids, and REGCLS_MULTIPLEUSE lets a registration answer more than
    // one creation. The cookies are kept so that TearDown can revoke them.
    for (const CLSID& clsid : {CLSID_ZTDataPlot, CLSID_ZTPeriodicTable, CLSID_ZTIsotopeList, CLSID_ZTMoleculePlot}) {
      DWORD cookie = 0;
      ASSERT_EQ(CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
      cookies_.push_back(cookie);
    }
    // The records outlive the fixture object, so what an earlier test left has to go, or a get
    // could return that test's value.
    CRecorder::calls.clear();
    CRecorder::values.clear();
  }
  void TearDown() override {
    // The registrations do not end with the fixture by themselves; left in place, the recorder
    // could go on answering for these ids in later tests, the one with real controls included.
    for (DWORD c : cookies_) CoRevokeClassObject(c);
  }
  std::atomic<LONG> locks_{0};
  std::vector<DWORD> cookies_;
};

// Writes a call as one line: DISPID, kind, then type and value of each argument.
// SetElementSelected(26, TRUE) reads "4 4 3:26 11:-1". By-reference, array and object arguments
// give their type alone, as they hold pointers, which differ from run to run.
std::string Describe(const Call& c) {
  std::string s = std::to_string(c.id) + " " + std::to_string(c.kind);
  for (const Variant& a : c.args) {
    s += " " + std::to_string(a.vt);
    if (a.vt == VT_BOOL)
      s += ":" + std::to_string(a.boolVal);  // the raw VARIANT_BOOL
    else if (!(a.vt & (VT_BYREF | VT_ARRAY)) && a.vt != VT_DISPATCH)
      s += ":" + a.ToString();
  }
  return s;
}

// Property kinds with the value each test puts and the wire form expected.
enum Kind { kBool, kLong, kShort, kFloat, kDouble, kText };
// Set and get are wrapped as closures without arguments, so that one loop can run through
// properties of different value types.
struct Property {
  DISPID id;
  Kind kind;
  std::function<void()> set;
  std::function<std::string()> get;
};

// The last byte lies outside ASCII, so a text property passes only if the conversion to BSTR and
// back keeps it.
const char kSample[] = "m/Z \xE9";
// Builds the line Describe must give for the put: SetTitleColor(0x123456), with DISPID 2, becomes
// "2 4 3:1193046".
std::string ExpectedPut(const Property& p) {
  const std::string id = std::to_string(p.id) + " " + std::to_string(DISPATCH_PROPERTYPUT) + " ";
  switch (p.kind) {
    case kBool:
      return id + std::to_string(VT_BOOL) + ":-1";  // a non-zero BOOL goes as -1
    case kLong:
      return id + std::to_string(VT_I4) + ":1193046";
    case kShort:
      return id + std::to_string(VT_I2) + ":-7";
    case kFloat:
      return id + std::to_string(VT_R4) + ":2.5";
    case kDouble:
      return id + std::to_string(VT_R8) + ":0.125";
    case kText:
      return id + std::to_string(VT_BSTR) + ":" + kSample;
  }
  return {};
}
// A Boolean is 1 here and not the -1 of ExpectedPut: the getter has turned the VARIANT_BOOL back
// into a BOOL, which is an int and prints as one.
std::string ExpectedGet(const Property& p) {
  switch (p.kind) {
    case kBool:
      return "1";
    case kLong:
      return "1193046";
    case kShort:
      return "-7";
    case kFloat:
      return "2.5";
    case kDouble:
      return "0.125";
    case kText:
      return kSample;
  }
  return {};
}

// Name is pasted into the setter's and the getter's name. Both lambdas capture by reference, so
// the wrapper must outlive the Property; the getter's result goes through Variant to give all
// types one text form.
#define ZT_PROP(w, Name, id, kind, value)                                                    \
  Property {                                                                                 \
    id, kind, [&] { w.Set##Name(value); }, [&] { return Variant(w.Get##Name()).ToString(); } \
  }
// Puts 2 rather than TRUE: a wrapper that merely cast the BOOL, without testing it for non-zero,
// would send 2 instead of -1.
#define B(w, Name, id) ZT_PROP(w, Name, id, kBool, 2)
#define L(w, Name, id) ZT_PROP(w, Name, id, kLong, 0x123456)
#define S(w, Name, id) ZT_PROP(w, Name, id, kShort, -7)
// 2.5 here and 0.125 below are exact in binary, so rounding cannot upset the text comparison.
#define F(w, Name, id) ZT_PROP(w, Name, id, kFloat, 2.5f)
#define D(w, Name, id) ZT_PROP(w, Name, id, kDouble, 0.125)
#define T(w, Name, id) ZT_PROP(w, Name, id, kText, kSample)

// Puts before it gets, since the recorder can only return what was put under that DISPID. A
// property passes when the pair makes one put and one get, in that order, and the value comes back
// unchanged.
void CheckProperties(const std::vector<Property>& properties) {
  for (const Property& p : properties) {
    CRecorder::calls.clear();
    p.set();
    const std::string got = p.get();
    // Stops when the count is off, as the next lines index both calls. ASSERT returns from this
    // helper only, so the calling test goes on with its later steps.
    ASSERT_EQ(CRecorder::calls.size(), 2u) << p.id;
    EXPECT_EQ(Describe(CRecorder::calls[0]), ExpectedPut(p));
    EXPECT_EQ(Describe(CRecorder::calls[1]), std::to_string(p.id) + " " + std::to_string(DISPATCH_PROPERTYGET));
    EXPECT_EQ(got, ExpectedGet(p)) << p.id;
  }
}

TEST_F(ControlWrapperTest, ClassIdsAreTheControlsAlsoBeforeCreation) {
  EXPECT_EQ(CZTDataPlot::GetClsid(), CLSID_ZTDataPlot);
  EXPECT_EQ(CZTPeriodicTable::GetClsid(), CLSID_ZTPeriodicTable);
  EXPECT_EQ(CZTIsotopeList::GetClsid(), CLSID_ZTIsotopeList);
  // This id and the data plot's below are also spelled out as literals, so a change to the
  // constants themselves is noticed, not just a wrapper that returns the wrong one.
  EXPECT_EQ(CZTMoleculePlot::GetClsid(),
            (CLSID{0xEC235660, 0xE935, 0x4AC6, {0xBE, 0x7E, 0xCB, 0x53, 0x89, 0xCE, 0x1C, 0xDC}}));
  EXPECT_EQ(CZTDataPlot::GetClsid(),
            (CLSID{0x2D3B4F2F, 0xDD3A, 0x474F, {0x9D, 0xA6, 0x68, 0x18, 0x6C, 0x2A, 0xFB, 0xEA}}));

  // Without a control every member raises E_UNEXPECTED; so does one after the control is gone.
  auto plot = CZTDataPlot::CreateObject();
  // Create has not run yet, so there is no control to take the put. ADD_FAILURE is needed because
  // a put that silently did nothing would otherwise pass.
  try {
    plot->SetTitleText("x");
    ADD_FAILURE() << "no exception";
  } catch (const DispatchException& e) {
    EXPECT_EQ(e.Scode(), E_UNEXPECTED);
  }
  ASSERT_TRUE(plot->Create("Plot", WS_CHILD | WS_VISIBLE, QRect(0, 0, 200, 100), nullptr, 1001));
  plot->SetTitleText("x");
  plot->Destroy();
  EXPECT_THROW(plot->GetTitleText(), DispatchException);
}

TEST_F(ControlWrapperTest, DataPlotMembersGoByDispidWithTheirWireTypes) {
  CZTDataPlot w;
  // The first overload ignores class name and context; the second passes persistence on (none here).
  ASSERT_TRUE(w.Create("ignored", "Plot", WS_CHILD, QRect(0, 0, 200, 100), nullptr, 7, nullptr));
  EXPECT_EQ(w.id(), 7u);
  // The DISPIDs are written out as numbers, so the list pins the interface itself. Negative ones
  // are the stock ids of OLE controls, positive ones the plot's own.
  CheckProperties({B(w, AutoSize, -500),
                   L(w, BackColor, -501),
                   L(w, BackStyle, -502),
                   L(w, BorderColor, -503),
                   L(w, BorderStyle, -504),
                   L(w, BorderWidth, -505),
                   L(w, DrawMode, -507),
                   L(w, DrawStyle, -508),
                   L(w, DrawWidth, -509),
                   L(w, FillColor, -510),
                   L(w, FillStyle, -511),
                   L(w, ForeColor, -513),
                   B(w, Enabled, -514),
                   B(w, TabStop, -516),
                   T(w, Text, -517),
                   T(w, Caption, -518),
                   B(w, BorderVisible, -519),
                   L(w, Appearance, -520),
                   L(w, MousePointer, -521),
                   B(w, Valid, -524),
                   T(w, TitleText, 1),
                   L(w, TitleColor, 2),
                   S(w, TitleFontHeight, 3),
                   L(w, TitleAlignment, 4),
                   T(w, SubTitleText1, 5),
                   L(w, SubTitleColor1, 6),
                   S(w, SubTitleFontHeight1, 7),
                   L(w, SubTitleAlignment1, 8),
                   T(w, SubTitleText2, 9),
                   L(w, SubTitleColor2, 10),
                   S(w, SubTitleFontHeight2, 11),
                   L(w, SubTitleAlignment2, 12),
                   T(w, AxisLabelX, 13),
                   L(w, AxisColorX, 14),
                   S(w, AxisLabelFontHeightX, 15),
                   L(w, AxisScaleStyleX, 16),
                   B(w, AxisForceZeroX, 17),
                   S(w, AxisTickDecimalPlacesX, 18),
                   B(w, AxisAutoTickX, 19),
                   S(w, AxisMajorTickCountX, 20),
                   D(w, AxisMajorTickIncrementX, 21),
                   D(w, AxisRangeMinimumX, 22),
                   D(w, AxisRangeMaximumX, 23),
                   L(w, AxisMajorTickStyleX, 24),
                   L(w, AxisMinorTickStyleX, 25),
                   S(w, AxisMajorTickLengthX, 26),
                   S(w, AxisMinorTickLengthX, 27),
                   S(w, AxisMinorTickCountX, 28),
                   L(w, AxisRangeStyleX, 29),
                   T(w, AxisLabelY, 31),
                   L(w, AxisColorY, 32),
                   S(w, AxisLabelFontHeightY, 33),
                   L(w, AxisScaleStyleY, 34),
                   B(w, AxisForceZeroY, 35),
                   S(w, AxisTickDecimalPlacesY, 36),
                   B(w, AxisAutoTickY, 37),
                   S(w, AxisMajorTickCountY, 38),
                   D(w, AxisMajorTickIncrementY, 39),
                   D(w, AxisRangeMinimumY, 40),
                   D(w, AxisRangeMaximumY, 41),
                   L(w, AxisMajorTickStyleY, 42),
                   L(w, AxisMinorTickStyleY, 43),
                   S(w, AxisMajorTickLengthY, 44),
                   S(w, AxisMinorTickLengthY, 45),
                   S(w, AxisMinorTickCountY, 46),
                   L(w, AxisRangeStyleY, 47),
                   B(w, EnableRedraw, 48),
                   L(w, PlotStyle, 50),
                   L(w, DataColorDefault, 51),
                   B(w, AnnotateData, 53),
                   S(w, AnnotationDecimals, 54),
                   D(w, DisplayRangeMinimumX, 59),
                   D(w, DisplayRangeMaximumX, 60),
                   D(w, DisplayRangeMinimumY, 61),
                   D(w, DisplayRangeMaximumY, 62),
                   B(w, NotifyTraversal, 63),
                   L(w, SelectionColor, 69)});

  // These are pieces of Describe's text: a space, the kind or type number, and a colon where a
  // value follows. M is " 1", I4 is " 3:" and refL is " 16387", which is 16384 for VT_BYREF plus
  // 3.
  const std::string M = " " + std::to_string(DISPATCH_METHOD);
  const std::string I4 = " " + std::to_string(VT_I4) + ":", R8 = " " + std::to_string(VT_R8) + ":";
  const std::string BOOLT = " " + std::to_string(VT_BOOL) + ":";
  const std::string refL = " " + std::to_string(VT_I4 | VT_BYREF), refB = " " + std::to_string(VT_BOOL | VT_BYREF),
                    refD = " " + std::to_string(VT_R8 | VT_BYREF);
  // Plain scalars are enough here, since SetData passes on the Variants it is given. A double and
  // a float make swapped arguments visible: the right order reads "49 1 5:1.5 4:2.5".
  Variant masses(1.5), intensities(2.5f);
  LONG a = 0, b = 0;
  BOOL inside = FALSE;
  double x = 0, y = 0;
  // Pairs one call with the line it must leave behind. RubberBandStart gets 5 as its flag to see
  // it go out as -1.
  struct Case {
    std::function<void()> call;
    std::string expected;
  } cases[] = {
      {[&] { w.SetData(masses, intensities); }, "49" + M + R8 + "1.5 " + std::to_string(VT_R4) + ":2.5"},
      {[&] { w.RubberBandStart(3, 4, 1, 5); }, "55" + M + I4 + "3" + I4 + "4" + I4 + "1" + BOOLT + "-1"},
      {[&] { w.RubberBandEnd(); }, "56" + M},
      {[&] { w.ResetDisplayRangeX(); }, "57" + M},
      {[&] { w.ResetDisplayRangeY(); }, "58" + M},
      {[&] { w.FindNearestPointX(12, &a, &b); }, "64" + M + I4 + "12" + refL + refL},
      {[&] { w.PixelToWorld(1, 2, &inside, &x, &y); }, "65" + M + I4 + "1" + I4 + "2" + refB + refD + refD},
      {[&] { w.SetDataColors(masses); }, "67" + M + R8 + "1.5"},
      {[&] { w.SelectPoint(9, FALSE); }, "68" + M + I4 + "9" + BOOLT + "0"},
      {[&] { w.ClearSelectedPoints(); }, "70" + M},
      {[&] { w.SetColorIndices(intensities); }, "71" + M + " " + std::to_string(VT_R4) + ":2.5"},
  };
  for (const Case& c : cases) {
    CRecorder::calls.clear();
    c.call();
    ASSERT_EQ(CRecorder::calls.size(), 1u);
    EXPECT_EQ(Describe(CRecorder::calls[0]), c.expected);
  }
  // Out-pointers come back filled.
  w.FindNearestPointX(0, &a, &b);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(LONG{7}, LONG{8}));
  w.PixelToWorld(0, 0, &inside, &x, &y);
  // The recorder wrote VARIANT_TRUE, which is -1; this holds only because PixelToWorld turned it
  // into 1 before storing it.
  EXPECT_EQ(inside, TRUE);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(2.5, 3.5));
  // Reset, so that the TRUE checked after WorldToPixel can only have come from that call.
  inside = FALSE;
  w.WorldToPixel(1.0, 2.0, &inside, &a, &b);
  EXPECT_EQ(Describe(CRecorder::calls.back()), "66" + M + R8 + "1" + R8 + "2" + refB + refL + refL);
  EXPECT_EQ(inside, TRUE);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(LONG{7}, LONG{8}));
  EXPECT_EQ(w.GetWindow(), 0);  // never put: an empty result reads as 0
  EXPECT_EQ(Describe(CRecorder::calls.back()), "-515 " + std::to_string(DISPATCH_PROPERTYGET));

  // Objects: Set is a put, SetRef a put-ref; the font getter's driver owns the object it got.
  ComPtr<IDispatch> font;
  w.Driver().Get()->QueryInterface(font.GetAddressOf());  // any IDispatch stands in for a font
  CRecorder::calls.clear();
  w.SetFont(font.Get());
  w.SetRefFont(font.Get());
  w.SetRefPicture(font.Get());
  w.SetMouseIcon(nullptr);
  // The trailing 9 in the four lines is VT_DISPATCH; the null given to SetMouseIcon is sent with
  // that type too, not as an empty argument.
  ASSERT_EQ(CRecorder::calls.size(), 4u);
  EXPECT_EQ(Describe(CRecorder::calls[0]), "-512 " + std::to_string(DISPATCH_PROPERTYPUT) + " 9");
  EXPECT_EQ(Describe(CRecorder::calls[1]), "-512 " + std::to_string(DISPATCH_PROPERTYPUTREF) + " 9");
  EXPECT_EQ(Describe(CRecorder::calls[2]), "-523 " + std::to_string(DISPATCH_PROPERTYPUTREF) + " 9");
  EXPECT_EQ(Describe(CRecorder::calls[3]), "-522 " + std::to_string(DISPATCH_PROPERTYPUT) + " 9");
  CRecorder::calls.clear();
  {
    // The puts above left the font under -512 and null under -522, and clearing the calls did not
    // touch those values. The braces end the driver, and with it its reference, before font goes
    // out of scope.
    korvane::com::DispatchDriver driver = w.GetFont();
    EXPECT_EQ(driver.Get(), font.Get());
    EXPECT_FALSE(w.GetMouseIcon().Get());
  }
}

TEST_F(ControlWrapperTest, DataArraysAreLentToThePlotNotCopied) {
  CZTDataPlot w;
  ASSERT_TRUE(w.Create("ignored", "Plot", WS_CHILD, QRect(0, 0, 200, 100), nullptr, 7, nullptr));
  // Builds a vector indexed from 0 with the wanted element type. Each double is converted in place
  // unless VT_R8 is asked for, and &cell.llVal points at the start of the VARIANT's value union,
  // where a double, a float and a byte all begin.
  auto vector = [](VARTYPE vt, std::initializer_list<double> values) {
    korvane::com::SafeArray a = korvane::com::SafeArray::Vector(vt, static_cast<ULONG>(values.size()));
    Variant v = Variant::FromArray(a.Detach());
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
      Variant cell(values.begin()[i]);
      if (vt != VT_R8) VariantChangeType(&cell, &cell, 0, vt);
      SafeArrayPutElement(v.parray, &i, &cell.llVal);
    }
    return v;
  };
  const Variant masses = vector(VT_R8, {100.0, 200.0}), intensities = vector(VT_R4, {5.0, 7.0});
  const Variant colors = vector(VT_UI1, {1, 2});
  // The expected addresses are those of the caller's own elements, which the recorder can see only
  // if the array itself was passed. In the texts 8192 is VT_ARRAY, so 8197 is an array of doubles,
  // 8196 of floats and 8209 of bytes.
  struct Case {
    std::function<void()> call;
    std::vector<const void*> expected;
    std::string described;
  } cases[] = {
      {[&] { w.SetData(masses, intensities); }, {masses.parray->pvData, intensities.parray->pvData},
       "49 1 8197 8196"},
      {[&] { w.SetDataColors(colors); }, {colors.parray->pvData}, "67 1 8209"},
      {[&] { w.SetColorIndices(colors); }, {colors.parray->pvData}, "71 1 8209"},
  };
  for (const Case& c : cases) {
    CRecorder::calls.clear();
    // Emptied for each case, because the whole list is compared and leftovers of the case before
    // would count.
    CRecorder::arrayElements.clear();
    c.call();
    EXPECT_EQ(CRecorder::arrayElements, c.expected) << c.described;
    ASSERT_EQ(CRecorder::calls.size(), 1u);
    EXPECT_EQ(Describe(CRecorder::calls[0]), c.described) << "recorded as their values";
  }
  // The caller's arrays are still its own and whole.
  double last = 0.0;
  // Index 1 is the second element; reading 200 from it shows that the call neither freed nor
  // emptied the array it was lent.
  LONG at = 1;
  ASSERT_EQ(SafeArrayGetElement(masses.parray, &at, &last), S_OK);
  EXPECT_EQ(last, 200.0);
}

TEST_F(ControlWrapperTest, PeriodicTableIsotopeListAndMoleculePlotMembers) {
  CZTPeriodicTable table;
  ASSERT_TRUE(table.Create("Table", WS_CHILD, QRect(0, 0, 200, 100), nullptr, 1));
  // Positive ids are counted per control: 2 is ButtonColor here, Title on the molecule plot and
  // AtomicNumber on the isotope list. The recorders share their values, but since CheckProperties
  // puts before it gets, what one control left behind does no harm to the next.
  CheckProperties({B(table, AutoSize, -500), L(table, BackColor, -501), L(table, BackStyle, -502),
                   L(table, BorderColor, -503), L(table, BorderStyle, -504), L(table, BorderWidth, -505),
                   L(table, FillColor, -510), L(table, FillStyle, -511), L(table, ForeColor, -513),
                   B(table, Enabled, -514), B(table, BorderVisible, -519), B(table, Valid, -524),
                   L(table, ButtonColor, 2), L(table, SelectedColor, 3), B(table, AtomicWeightVisible, 6)});

  CZTMoleculePlot mol;
  ASSERT_TRUE(mol.Create("Molecule", WS_CHILD, QRect(0, 0, 200, 100), nullptr, 2));
  CheckProperties({B(mol, AutoSize, -500),       L(mol, BackColor, -501),
                   L(mol, BackStyle, -502),      L(mol, BorderColor, -503),
                   L(mol, BorderStyle, -504),    L(mol, BorderWidth, -505),
                   L(mol, DrawMode, -507),       L(mol, DrawStyle, -508),
                   L(mol, DrawWidth, -509),      L(mol, FillColor, -510),
                   L(mol, FillStyle, -511),      L(mol, ForeColor, -513),
                   B(mol, Enabled, -514),        B(mol, BorderVisible, -519),
                   B(mol, Valid, -524),          T(mol, Title, 2),
                   T(mol, SubTitle1, 3),         T(mol, SubTitle2, 4),
                   L(mol, TitleColor, 5),        L(mol, SubTitleColor1, 6),
                   L(mol, SubTitleColor2, 7),    F(mol, MinimumFontHeight, 8),
                   F(mol, MaximumFontHeight, 9), F(mol, MaximumBondLength, 10),
                   L(mol, HydrogenDisplay, 11),  B(mol, Selectable, 15),
                   B(mol, Selected, 16),         L(mol, SelectionBorderWidth, 17),
                   B(mol, ActiveAtoms, 18),      B(mol, ActiveBonds, 21),
                   B(mol, ActiveChopBonds, 22)});

  CZTIsotopeList list;
  ASSERT_TRUE(list.Create("Isotopes", WS_CHILD, QRect(0, 0, 200, 100), nullptr, 3));
  CheckProperties({L(list, AtomicNumber, 2)});

  ComPtr<IDispatch> object;
  mol.Driver().Get()->QueryInterface(object.GetAddressOf());
  const std::string M = " " + std::to_string(DISPATCH_METHOD), GET = " " + std::to_string(DISPATCH_PROPERTYGET),
                    PUT = " " + std::to_string(DISPATCH_PROPERTYPUT);
  const std::string I4 = " " + std::to_string(VT_I4) + ":", BOOLT = " " + std::to_string(VT_BOOL) + ":";
  const std::string refL = " " + std::to_string(VT_I4 | VT_BYREF), DISP = " " + std::to_string(VT_DISPATCH);
  // Start at -1, so the 7 and 8 checked after the loop can only have been written through the
  // pointers.
  LONG a = -1, b = -1;
  // The order of the cases matters: GetAtomSelectionState(4) is TRUE only because the case before
  // it set atom 4. The loop clears the calls but keeps the values.
  struct Case {
    std::function<void()> call;
    std::string expected;
  } cases[] = {
      {[&] { table.SetElementSelected(26, TRUE); }, "4" + PUT + I4 + "26" + BOOLT + "-1"},
      {[&] { table.GetElementSelected(26); }, "4" + GET + I4 + "26"},
      {[&] { table.SetElementEnabled(5, FALSE); }, "5" + PUT + I4 + "5" + BOOLT + "0"},
      {[&] { table.GetElementEnabled(5); }, "5" + GET + I4 + "5"},
      {[&] { table.SetElementIO(object.Get()); }, "1" + PUT + DISP},
      {[&] {
         // The getter hands the caller a reference, hence the Release. What comes back is the
         // object put by the case before.
         IDispatch* p = table.GetElementIO();
         if (p) p->Release();
       },
       "1" + GET},
      {[&] { list.SetElementIO(nullptr); }, "1" + PUT + DISP},
      {[&] { list.SelectAll(); }, "3" + M},
      {[&] { list.DeselectAll(); }, "4" + M},
      {[&] { list.SelectElement(); }, "5" + M},
      {[&] { list.DeselectElement(); }, "6" + M},
      {[&] { list.SelectIsotope(2); }, "7" + M + I4 + "2"},
      {[&] { list.DeselectIsotope(3); }, "8" + M + I4 + "3"},
      {[&] { list.SetElementRange(0, 20); }, "9" + M + I4 + "0" + I4 + "20"},
      {[&] { list.SetIsotopeRange(1, 2, 3); }, "10" + M + I4 + "1" + I4 + "2" + I4 + "3"},
      {[&] { mol.SetConnectionTable(nullptr); }, "1" + PUT + DISP},
      {[&] { mol.EnableChopDisplay(7, 2); }, "12" + M + BOOLT + "-1" + I4 + "2"},
      {[&] { mol.SetBondCleavage(TRUE, object.Get(), nullptr, 0.5, 0xFF); },
       "13" + M + BOOLT + "-1" + DISP + DISP + " " + std::to_string(VT_R8) + ":0.5" + I4 + "255"},
      {[&] { mol.EnableAtomNumberDisplay(FALSE); }, "14" + M + BOOLT + "0"},
      {[&] { EXPECT_EQ(mol.ActiveAtom(&a), TRUE); }, "19" + M + refL},
      {[&] { mol.SetAtomSelectionState(4, TRUE); }, "20" + PUT + I4 + "4" + BOOLT + "-1"},
      {[&] { EXPECT_EQ(mol.GetAtomSelectionState(4), TRUE); }, "20" + GET + I4 + "4"},
      {[&] { mol.SetBondSelectionState(1, 2, TRUE); }, "23" + PUT + I4 + "1" + I4 + "2" + BOOLT + "-1"},
      {[&] { EXPECT_EQ(mol.GetBondSelectionState(1, 2), TRUE); }, "23" + GET + I4 + "1" + I4 + "2"},
      {[&] { EXPECT_EQ(mol.ActiveBond(&a, &b), TRUE); }, "24" + M + refL + refL},
  };
  for (const Case& c : cases) {
    CRecorder::calls.clear();
    c.call();
    ASSERT_EQ(CRecorder::calls.size(), 1u) << c.expected;
    EXPECT_EQ(Describe(CRecorder::calls[0]), c.expected);
  }
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(LONG{7}, LONG{8}));
  // Put again, because the isotope list and the molecule plot have since put null under DISPID 1,
  // and the recorders hold one value per DISPID and index between them.
  table.SetElementIO(object.Get());
  IDispatch* got = table.GetElementIO();  // the caller's reference
  EXPECT_EQ(got, object.Get());
  if (got) got->Release();
}

// The spectrum displays set their plot up in one batch with redraw off, ending in their colour table.
TEST_F(ControlWrapperTest, SpectrumDisplaysSetUpTheirPlotInOrder) {
  const std::string GET = " " + std::to_string(DISPATCH_PROPERTYGET), PUT = " " + std::to_string(DISPATCH_PROPERTYPUT);
  // Formats a property put the way Describe does: put(48, VT_BOOL, "0") gives "48 4 11:0".
  auto put = [&](DISPID id, VARTYPE vt, const std::string& v) {
    return std::to_string(id) + PUT + " " + std::to_string(vt) + ":" + v;
  };
  // Mirrors CreatePlot call by call, 21 in all, so a reordered or added put there has to be
  // repeated here. DISPID 48, the redraw switch, opens and closes the list, the closing put coming
  // from RedrawOff's destructor. 16711680 is 0xFF0000, 255 is 0x0000FF, and 0 and 100 are the
  // display's initial selection.
  const std::vector<std::string> expected = {
      put(48, VT_BOOL, "0"),
      put(-514, VT_BOOL, "-1"),
      put(1, VT_BSTR, "MS Spectrum"),
      put(2, VT_I4, "16711680"),
      put(13, VT_BSTR, "m/Z"),
      put(31, VT_BSTR, "Count"),
      put(19, VT_BOOL, "-1"),
      put(37, VT_BOOL, "-1"),
      put(29, VT_I4, "1"),
      put(47, VT_I4, "0"),
      put(35, VT_BOOL, "-1"),
      put(36, VT_I2, "0"),
      put(51, VT_I4, "16711680"),
      put(69, VT_I4, "255"),
      put(22, VT_R8, "0"),
      put(23, VT_R8, "100"),
      put(59, VT_R8, "0"),
      put(60, VT_R8, "100"),
      put(50, VT_I4, "1"),
      "67 " + std::to_string(DISPATCH_METHOD) + " " + std::to_string(VT_ARRAY | VT_I4),
      put(48, VT_BOOL, "-1")};
  // Window and view must leave the same calls and differ only in their colour tables. Describe
  // prints no array contents, so the colours are kept here and read back separately.
  struct Case {
    std::function<void()> create;
    std::vector<LONG> colors;
  } cases[] = {
      {[] {
         // Goes away when the lambda returns, before the calls are compared, so a dispatch call
         // made during teardown would show up as an extra entry.
         CZTMSSpectrumWnd wnd;
         ASSERT_TRUE(wnd.Create(nullptr, QRect(0, 0, 300, 200)));
       },
       {0xFF0000, 0x008000, 0x0000FF, 0x00FF00, 0xFF0000}},
      {[] {
         CZTMSSpectrumView view;
         ASSERT_TRUE(view.CreateWindow(nullptr, QRect(0, 0, 300, 200)));
       },
       {0xFF0000, 0x008000}},
  };
  for (const Case& c : cases) {
    CRecorder::calls.clear();
    c.create();
    std::vector<std::string> got;
    for (const Call& call : CRecorder::calls) got.push_back(Describe(call));
    EXPECT_EQ(got, expected);
    // Needed besides the comparison above, which lets the test run on after a failure: calls[19]
    // has to exist.
    ASSERT_EQ(CRecorder::calls.size(), expected.size());
    // Entry 19, counted from 0, is the SetDataColors call, the last one before redraw is switched
    // on again.
    korvane::com::SafeArray table = korvane::com::SafeArray::CopyFrom(CRecorder::calls[19].args[0]);
    EXPECT_EQ(table.LowerBound(), 1);
    std::vector<LONG> colors(table.Count());
    // The table counts from 1, so element i + 1 belongs in colors[i].
    for (LONG i = 0; i < static_cast<LONG>(colors.size()); ++i) table.Get({i + 1}, &colors[static_cast<size_t>(i)]);
    EXPECT_EQ(colors, c.colors);
  }
}

// Against the real periodic table: the put reaches it and a bad atomic number comes back as the control's error.
class ControlWrapperRealTest : public ::testing::Test {
 protected:
  // Held for its lifetime, which spans the test; the test body never names it.
  ServerClasses server_;
};

TEST_F(ControlWrapperRealTest, PeriodicTableSelectsIronAndRefusesZero) {
  CZTElementIO elements;
  // Ends the test when the element data cannot be read, since both controls below are given this
  // object to work with.
  ASSERT_TRUE(CZTElementIniFile::Read(ZT_ELEMENTS_INI, "Element Table", elements));
  CZTPeriodicTable table;
  ASSERT_TRUE(table.Create("Table", WS_CHILD | WS_VISIBLE, QRect(0, 0, 740, 400), nullptr, 1));
  // The conversion hands out a reference of its own, so it is released once the table has been
  // given the object. The isotope list below goes through the same steps.
  IDispatch* io = elements;
  table.SetElementIO(io);
  io->Release();
  // Asked before the put, so that the TRUE afterwards is known to come from it; element 25 then
  // shows that its neighbour was left alone.
  EXPECT_EQ(table.GetElementSelected(26), FALSE);
  table.SetElementSelected(26, TRUE);
  EXPECT_EQ(table.GetElementSelected(26), TRUE);
  EXPECT_EQ(table.GetElementSelected(25), FALSE);
  try {
    // The control's failure code has to arrive as the exception's Scode. Getting as far as
    // ADD_FAILURE means the error was lost on the way.
    table.GetElementSelected(0);
    ADD_FAILURE() << "no exception";
  } catch (const DispatchException& e) {
    EXPECT_EQ(e.Scode(), E_INVALIDARG);
  }

  CZTIsotopeList list;
  ASSERT_TRUE(list.Create("Isotopes", WS_CHILD | WS_VISIBLE, QRect(0, 0, 300, 200), nullptr, 2));
  io = elements;
  list.SetElementIO(io);
  io->Release();
  list.SetAtomicNumber(6);
  EXPECT_EQ(list.GetAtomicNumber(), 6);
  // There is no result to compare: the call passes by raising no DispatchException, which would
  // fail the test.
  list.SetElementRange(0, 20);
}

}  // namespace
