#include "platform/com/ComApi.h"
#include "platform/core/WholeFile.h"
#include "platform/com/ServerModule.h"
#include "platform/storage/StructuredStorage.h"
#include "platform/ui/control/ControlWindow.h"
#include "platform/ui/control/PropertyFrame.h"
#include "platform/ui/testing/DesktopInput.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QPainter>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using namespace korvane::ui;
using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::DispatchBuilder;
using korvane::com::DispatchTable;
using korvane::com::Variant;

namespace {

constexpr IID IID_ITestControl{0x1F00AA01, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr IID DIID_TestEvents{0x1F00AA02, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr CLSID CLSID_TestControl{0x1F00AA03, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr CLSID CLSID_TestPage{0x1F00AA04, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

struct ITestControl : IDispatch {
  static constexpr IID iid = IID_ITestControl;
  virtual HRESULT get_Title(BSTR* v) = 0;
  virtual HRESULT put_Title(BSTR v) = 0;
  virtual HRESULT get_Size(SHORT* v) = 0;
  virtual HRESULT put_Size(SHORT v) = 0;
  virtual HRESULT get_Ink(LONG* v) = 0;
  virtual HRESULT put_Ink(LONG v) = 0;
  virtual HRESULT get_BackColor(LONG* v) = 0;
  virtual HRESULT put_BackColor(LONG v) = 0;
  virtual HRESULT get_Window(LONG* v) = 0;
};

const PropertyMapEntry kMap[] = {
    {"Size", 2, &CLSID_TestPage},
    {"Title", 1, &CLSID_TestPage},
    {"Ink", 3, &CLSID_StockColorPage},
    {"Background Color", DISPID_BACKCOLOR, &CLSID_StockColorPage},
};

// A small control: fills its area with its background, draws a bar in its ink and fires event 1 (x, y) on a
// press. Records the order of its puts.
class CTestControl : public ControlObject<CTestControl, ITestControl> {
 public:
  CTestControl() : ControlObject(DIID_TestEvents) { PutStock(DISPID_BACKCOLOR, Variant(int32_t{0x00FFFFFF})); }
  static inline std::vector<std::string> puts;
  static const DispatchTable& Dispatch() {
    using D = DispatchBuilder<ITestControl>;
    static const DispatchTable table{
        D::PropGet("Title", 1, &ITestControl::get_Title),
        D::PropPut("Title", 1, &ITestControl::put_Title),
        D::PropGet("Size", 2, &ITestControl::get_Size),
        D::PropPut("Size", 2, &ITestControl::put_Size),
        D::PropGet("Ink", 3, &ITestControl::get_Ink),
        D::PropPut("Ink", 3, &ITestControl::put_Ink),
        D::PropGet("BackColor", DISPID_BACKCOLOR, &ITestControl::get_BackColor),
        D::PropPut("BackColor", DISPID_BACKCOLOR, &ITestControl::put_BackColor),
        D::PropGet("Window", DISPID_HWND, &ITestControl::get_Window),
    };
    return table;
  }
  std::span<const PropertyMapEntry> PropertyMap() const override { return kMap; }
  std::vector<CLSID> Pages() const override { return {CLSID_StockColorPage}; }

  HRESULT get_Title(BSTR* v) override {
    auto lock = Lock();
    *v = Bstr(title_).Detach();
    return S_OK;
  }
  HRESULT put_Title(BSTR v) override {
    auto lock = Lock();
    title_ = Variant(Bstr::Copy(v)).ToString();
    puts.push_back("Title");
    SetDirty();
    return S_OK;
  }
  HRESULT get_Size(SHORT* v) override {
    *v = size_;
    return S_OK;
  }
  HRESULT put_Size(SHORT v) override {
    size_ = v;
    puts.push_back("Size");
    SetDirty();
    return S_OK;
  }
  HRESULT get_Ink(LONG* v) override {
    *v = static_cast<LONG>(ink_);
    return S_OK;
  }
  HRESULT put_Ink(LONG v) override {
    ink_ = static_cast<OLE_COLOR>(v);
    puts.push_back("Ink");
    SetDirty();
    Repaint();
    return S_OK;
  }
  HRESULT get_BackColor(LONG* v) override {
    *v = StockLong(DISPID_BACKCOLOR);
    return S_OK;
  }
  HRESULT put_BackColor(LONG v) override {
    puts.push_back("BackColor");
    return PutStock(DISPID_BACKCOLOR, Variant(int32_t{v}));
  }
  HRESULT get_Window(LONG* v) override {
    *v = WindowHandle();
    return S_OK;
  }

  void OnDraw(QPainter& painter, const QRect& bounds) override {
    ++paints;
    painter.fillRect(bounds, TranslateOleColor(static_cast<OLE_COLOR>(StockLong(DISPID_BACKCOLOR))));
    painter.fillRect(QRect(bounds.left() + 2, bounds.top() + 2, 5, bounds.height() - 4), TranslateOleColor(ink_));
  }
  void OnMousePress(QMouseEvent& event) override {
    Fire(1, {Variant(int32_t(event.position().x())), Variant(int32_t(event.position().y()))});
  }
  void OnInitNew() override { ink_ = 0x000000FF; }

  std::string title_;
  SHORT size_ = 8;
  OLE_COLOR ink_ = 0;
  std::atomic<int> paints{0};
};

const korvane::com::ClassEntry kClasses[] = {
    {CLSID_TestControl, &korvane::com::CreateObject<CTestControl>, "Test.Control.1", "Test.Control", "Test"}};
const korvane::com::ServerInfo kServer{CLSID_TestControl, "1.0", nullptr, kClasses};

// The test class is created by class id through the runtime, as hosts create every control.
class ControlFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ComPtr<IUnknown> factory;
    ASSERT_EQ(korvane::com::ServerGetClassObject(kServer, CLSID_TestControl, IID_IClassFactory,
                                                 reinterpret_cast<void**>(factory.GetAddressOf()), locks_),
              S_OK);
    ASSERT_EQ(
        CoRegisterClassObject(CLSID_TestControl, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
        S_OK);
    CTestControl::puts.clear();
    dir_ = std::filesystem::temp_directory_path() / ("ctl-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    CoRevokeClassObject(cookie_);
    std::filesystem::remove_all(dir_);
  }
  CTestControl* Object(ControlWindow& host) {
    return static_cast<CTestControl*>(static_cast<ITestControl*>(host.Driver().Get()));
  }
  std::atomic<LONG> locks_{0};
  DWORD cookie_ = 0;
  std::filesystem::path dir_;
};

TEST(OleColorTest, TranslatesPlainAndPaletteColours) {
  QPalette palette;
  palette.setColor(QPalette::Active, QPalette::Text, QColor(1, 2, 3));
  palette.setColor(QPalette::Active, QPalette::Base, QColor(4, 5, 6));
  palette.setColor(QPalette::Active, QPalette::Highlight, QColor(7, 8, 9));
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(10, 11, 12));
  palette.setColor(QPalette::Active, QPalette::Button, QColor(13, 14, 15));
  struct Case {
    OLE_COLOR color;
    QColor expected;
  } cases[] = {
      {0x00332211, QColor(0x11, 0x22, 0x33)},  // 0x00BBGGRR
      {0x80000008, QColor(1, 2, 3)},           // Text
      {0x80000005, QColor(4, 5, 6)},           // Base
      {0x80000002, QColor(7, 8, 9)},           // Highlight
      {0x8000000D, QColor(7, 8, 9)},           // Highlight
      {0x80000011, QColor(10, 11, 12)},        // disabled Text
      {0x8000000F, QColor(13, 14, 15)},        // Button
      {0x800000FF, QColor(0xFF, 0, 0)},        // no such system colour: its low 24 bits
      {0x80000007, QColor(7, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(TranslateOleColor(c.color, palette), c.expected) << std::hex << c.color;
}

TEST(PropertyBagTest, ByteFormRoundTripsAndDamagedFormsAreRefusedWhole) {
  PropertyBag bag;
  bag.Write("_cx", Variant(int32_t{5080}));
  bag.Write("Title", Variant("Spectrum \xE9"));
  bag.Write("Height", Variant(int16_t{-7}));
  bag.Write("Force", Variant(true));
  bag.Write("Increment", Variant(0.0025));
  bag.Write("Ratio", Variant(1.5f));
  bag.Write("Height", Variant(int16_t{9}));  // replaced in place
  std::vector<uint8_t> bytes;
  ASSERT_EQ(bag.ToBytes(bytes), S_OK);
  PropertyBag back;
  ASSERT_EQ(back.FromBytes(bytes), S_OK);
  ASSERT_EQ(back.size(), 6u);
  EXPECT_EQ(back.Entries()[2].first, "Height");
  EXPECT_EQ(back.Read("Height")->iVal, 9);
  EXPECT_EQ(back.Read("Title")->ToString(), "Spectrum \xE9");
  EXPECT_EQ(back.Read("Force")->vt, VT_BOOL);
  EXPECT_EQ(back.Read("Increment")->dblVal, 0.0025);
  EXPECT_EQ(back.Read("Ratio")->fltVal, 1.5f);

  // Every truncation, a wrong version and an absurd count leave the bag as it was.
  PropertyBag keep;
  keep.Write("Kept", Variant(int32_t{1}));
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_EQ(keep.FromBytes(std::span(bytes.data(), n)), E_INVALIDARG) << n;
  }
  std::vector<uint8_t> bad = bytes;
  bad[0] = 9;
  EXPECT_EQ(keep.FromBytes(bad), E_INVALIDARG);
  bad = bytes;
  bad[2] = bad[3] = bad[4] = bad[5] = 0xFF;
  EXPECT_EQ(keep.FromBytes(bad), E_INVALIDARG);
  bad = bytes;
  bad.push_back(0);
  EXPECT_EQ(keep.FromBytes(bad), E_INVALIDARG);
  ASSERT_EQ(keep.size(), 1u);
  EXPECT_NE(keep.Read("Kept"), nullptr);

  PropertyBag withObject;
  withObject.Write("Object", Variant(static_cast<IDispatch*>(nullptr)));
  EXPECT_EQ(withObject.ToBytes(bytes), E_INVALIDARG);
}

TEST_F(ControlFrameTest, FilesInBothFormsRoundTripAndAFileThatIsNotACompoundFileIsRefused) {
  PropertyBag bag;
  bag.Write("Title", Variant("t"));
  for (bool storage : {false, true}) {
    const std::string path = (dir_ / (storage ? "c.stg" : "c.bin")).string();
    ASSERT_EQ(bag.SaveToFile(path, storage), S_OK);
    PropertyBag back;
    ASSERT_EQ(back.LoadFromFile(path, storage), S_OK);
    EXPECT_EQ(back.Read("Title")->ToString(), "t");
  }
  PropertyBag back;
  EXPECT_TRUE(FAILED(back.LoadFromFile((dir_ / "c.bin").string(), true)));
  EXPECT_TRUE(FAILED(back.LoadFromFile((dir_ / "missing").string(), false)));
}

TEST_F(ControlFrameTest, LoadConvertsEverythingFirstThenPutsInMapOrder) {
  ComPtr<IWidgetControl> control;
  ASSERT_EQ(CTestControl::CreateInstance(nullptr, IID_IWidgetControl, reinterpret_cast<void**>(control.GetAddressOf())),
            S_OK);
  auto* object = static_cast<CTestControl*>(control.Get());

  PropertyBag damaged;
  damaged.Write("Title", Variant("new"));
  damaged.Write("Size", Variant("not a number"));
  EXPECT_EQ(control->Load(damaged), E_INVALIDARG);
  EXPECT_TRUE(CTestControl::puts.empty());
  EXPECT_EQ(object->title_, "");

  PropertyBag bag;
  bag.Write("Title", Variant("new"));
  bag.Write("Ink", Variant(int32_t{0x00FF00}));
  bag.Write("Size", Variant("12"));  // text converts to the put's type
  bag.Write("_cx", Variant(int32_t{1000}));
  bag.Write("_cy", Variant(int32_t{500}));
  ASSERT_EQ(control->Load(bag), S_OK);
  EXPECT_EQ(CTestControl::puts, (std::vector<std::string>{"Size", "Title", "Ink"}));
  EXPECT_EQ(object->size_, 12);
  LONG cx = 0, cy = 0;
  control->GetExtent(&cx, &cy);
  EXPECT_EQ(cx, 1000);
  EXPECT_EQ(cy, 500);
  EXPECT_EQ(control->IsDirty(), S_FALSE);

  object->put_Size(3);
  EXPECT_EQ(control->IsDirty(), S_OK);
  PropertyBag saved;
  ASSERT_EQ(control->Save(saved, true), S_OK);
  EXPECT_EQ(control->IsDirty(), S_FALSE);
  ASSERT_EQ(saved.size(), 6u);
  EXPECT_EQ(saved.Entries()[0].first, "_cx");
  EXPECT_EQ(saved.Entries()[1].first, "_cy");
  EXPECT_EQ(saved.Read("Size")->iVal, 3);
  EXPECT_EQ(saved.Read("Title")->ToString(), "new");
}

TEST_F(ControlFrameTest, HostCreatesSitesAndSinksTheControlAndDestroyReleasesIt) {
  QWidget parent;
  parent.resize(300, 200);
  ControlWindow host;
  ASSERT_EQ(host.Create(CLSID_TestControl, "test", WS_VISIBLE | WS_BORDER, QRect(10, 10, 120, 80), &parent, 7), S_OK);
  EXPECT_EQ(host.id(), 7u);
  EXPECT_EQ(host.parentWidget(), &parent);
  parent.show();
  ASSERT_NE(host.ControlWidget(), nullptr);
  EXPECT_EQ(host.ControlWidget()->geometry(), QRect(1, 1, 118, 78));  // inside the 1-pixel frame
  EXPECT_EQ(host.Driver().Get(DISPID_BACKCOLOR).ToLong(), 0x00FFFFFF);
  EXPECT_EQ(Object(host)->ink_, 0x000000FFu);  // started new

  // Ambient colours come from the host's palette.
  QPalette palette = host.palette();
  palette.setColor(QPalette::Window, QColor(0x10, 0x20, 0x30));
  host.setPalette(palette);
  EXPECT_EQ(Object(host)->Ambient(DISPID_AMBIENT_BACKCOLOR).ToLong(), 0x302010);
  EXPECT_TRUE(Object(host)->Ambient(-705).IsEmpty());

  // Stock Window maps back to the control's window.
  const LONG number = host.Driver().Get(DISPID_HWND).ToLong();
  EXPECT_NE(number, 0);
  EXPECT_EQ(WindowFromNumber(static_cast<uint32_t>(number)), host.ControlWidget());

  std::vector<std::pair<LONG, LONG>> clicks;
  host.OnEvent(1, [&](const std::vector<Variant>& args) { clicks.emplace_back(args[0].ToLong(), args[1].ToLong()); });
  QTest::mousePress(host.ControlWidget(), Qt::LeftButton, {}, QPoint(5, 6));
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], std::make_pair(LONG{5}, LONG{6}));

  // Resizing the host keeps the control filling it and its extent in 0.01 mm.
  host.resize(200, 100);
  EXPECT_EQ(host.ControlWidget()->size(), QSize(198, 98));
  LONG cx = 0, cy = 0;
  host.Control()->GetExtent(&cx, &cy);
  EXPECT_EQ(cx, 198 * 2540 / host.logicalDpiX());

  ComPtr<IUnknown> keep(host.ControlUnknown());
  host.Destroy();
  EXPECT_FALSE(host.HasControl());
  // The kept control has no window, no site and no sink: firing reaches nobody.
  ComPtr<IWidgetControl> control;
  ASSERT_EQ(keep->QueryInterface(control.GetAddressOf()), S_OK);
  EXPECT_EQ(control->GetWindow(), nullptr);
  static_cast<CTestControl*>(control.Get())->Fire(1, {Variant(int32_t{0}), Variant(int32_t{0})});
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(ControlFrameTest, DrawIntoAnImageEqualsTheWindowsGrab) {
  ControlWindow host;
  ASSERT_EQ(host.Create(CLSID_TestControl, "test", WS_VISIBLE, QRect(0, 0, 60, 40), nullptr, 1), S_OK);
  QImage drawn(60, 40, QImage::Format_RGB32);
  {
    QPainter painter(&drawn);
    host.Control()->Draw(painter, QRect(0, 0, 60, 40));
  }
  const QImage grabbed = host.ControlWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(grabbed, drawn);
  EXPECT_EQ(drawn.pixelColor(3, 10), QColor(255, 0, 0));
  EXPECT_EQ(drawn.pixelColor(30, 10), QColor(255, 255, 255));
}

TEST_F(ControlFrameTest, PutsFromAWorkerRepaintOnTheGuiThread) {
  ControlWindow host;
  ASSERT_EQ(host.Create(CLSID_TestControl, "test", WS_VISIBLE, QRect(0, 0, 60, 40), nullptr, 1), S_OK);
  host.ControlWidget()->repaint();
  CTestControl* object = Object(host);
  const int before = object->paints;
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) object->put_Ink(i);
  });
  worker.join();
  EXPECT_TRUE(QTest::qWaitFor([&] { return object->paints > before; })) << "no repaint came";
}

TEST_F(ControlFrameTest, CreateLoadsFromAPersistenceFileInBothFormsAndRefusesADamagedOne) {
  for (bool storage : {false, true}) {
    PropertyBag bag;
    bag.Write("Title", Variant("from file"));
    bag.Write("Size", Variant(int16_t{42}));
    const std::string path = (dir_ / "p").string();
    ASSERT_EQ(bag.SaveToFile(path, storage), S_OK);
    ControlWindow host;
    ASSERT_EQ(host.Create(CLSID_TestControl, "t", 0, QRect(0, 0, 50, 50), nullptr, 1, &path, storage), S_OK);
    EXPECT_EQ(host.Driver().Get(1).ToString(), "from file");
    EXPECT_EQ(host.Driver().Get(2).ToLong(), 42);

    host.Driver().Put(1, Variant("saved"));
    ASSERT_EQ(host.Save(path, storage), S_OK);
    ControlWindow again;
    ASSERT_EQ(again.Create(CLSID_TestControl, "t", 0, QRect(0, 0, 50, 50), nullptr, 1, &path, storage), S_OK);
    EXPECT_EQ(again.Driver().Get(1).ToString(), "saved");
  }
  const std::string damaged = (dir_ / "damaged").string();
  ASSERT_TRUE(WriteFileAtomically(damaged, std::string("\x01\x00\xFF\xFF", 4)).Ok());
  ControlWindow host;
  EXPECT_EQ(host.Create(CLSID_TestControl, "t", 0, QRect(0, 0, 50, 50), nullptr, 1, &damaged, false), E_INVALIDARG);
  EXPECT_FALSE(host.HasControl());
}

TEST_F(ControlFrameTest, StockColourPageListsTheColoursByNameAndAppliesChangesByDispid) {
  ControlWindow a, b;
  ASSERT_EQ(a.Create(CLSID_TestControl, "a", 0, QRect(0, 0, 50, 50), nullptr, 1), S_OK);
  ASSERT_EQ(b.Create(CLSID_TestControl, "b", 0, QRect(0, 0, 50, 50), nullptr, 2), S_OK);
  IUnknown* objects[] = {a.ControlUnknown(), b.ControlUnknown()};
  std::vector<CLSID> pages;
  a.Control()->GetPages(&pages);
  PropertyFrame frame(nullptr, "Properties");
  ASSERT_EQ(frame.Init(objects, pages), S_OK);
  ASSERT_EQ(frame.pageCount(), 1);
  ASSERT_TRUE(frame.sheet().Create(TargetHandle{}));
  auto* page = static_cast<StockColorPage*>(frame.page(0));
  ASSERT_EQ(page->propertyCount(), 2);
  EXPECT_EQ(page->propertyName(0), "Ink");
  EXPECT_EQ(page->propertyName(1), "Background Color");
  EXPECT_EQ(page->color(0), 0x000000FFu);
  EXPECT_EQ(frame.page(0)->IsPageDirty(), S_FALSE);
  EXPECT_FALSE(frame.window().applyButton()->isEnabled());

  CTestControl::puts.clear();
  page->SetColor(1, 0x00123456);
  EXPECT_EQ(frame.page(0)->IsPageDirty(), S_OK);
  EXPECT_TRUE(frame.window().applyButton()->isEnabled());
  frame.window().applyButton()->click();
  EXPECT_EQ(frame.page(0)->IsPageDirty(), S_FALSE);
  EXPECT_EQ(CTestControl::puts, (std::vector<std::string>{"BackColor", "BackColor"}));  // the changed one, each object
  EXPECT_EQ(b.Driver().Get(DISPID_BACKCOLOR).ToLong(), 0x123456);
  EXPECT_EQ(a.Driver().Get(3).ToLong(), 0x0000FF);
  frame.window().okButton()->click();
}

// A control's page hears its field left once however the person leaves the page: a click on Apply, on another tab,
// or Enter (which presses OK while the focus stays in the field).
TEST(ControlPageTest, APageHearsItsFieldLeftOnceWhenThePageIsLeft) {
  constexpr int kField = 11;
  struct FieldPage : ControlPageCore {
    int leaves = 0, applies = 0;
    explicit FieldPage(const char* caption) : ControlPageCore(0, caption) {
      onNotify(kField, Notify::killFocus, [this](const Notification&) { ++leaves; });
      onNotify(kField, Notify::changed, [this](const Notification&) {
        SetDirty(true);
        SetModified(true);
      });
    }
    HRESULT ApplyObjects() override {
      ++applies;
      SetDirty(false);
      return S_OK;
    }
  };
  enum class Act { apply, otherTab, enter };
  const struct {
    const char* name;
    Act act;
  } cases[] = {{"a click on Apply", Act::apply}, {"a click on the other tab", Act::otherTab}, {"Enter", Act::enter}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FieldPage first("General"), second("X Axis");
    PropertySheet sheet("Properties");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    SheetWindow window(sheet);
    for (FieldPage* page : {&first, &second})
      window.setPageBuilder(page, [](DialogWindow& w) { w.add(kField, new QLineEdit(&w)); });
    ASSERT_TRUE(sheet.Create(TargetHandle{}));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* field = static_cast<QLineEdit*>(window.pageWindow(&first)->control(kField));
    korvane::ui::testing::PressOn(field);
    korvane::ui::testing::ReleaseOn(field);
    QTest::keyClicks(field, "12");
    switch (c.act) {
      case Act::apply:
        korvane::ui::testing::PressOn(window.applyButton());
        korvane::ui::testing::ReleaseOn(window.applyButton());
        break;
      case Act::otherTab: {
        QTabBar* bar = window.tabs()->tabBar();
        korvane::ui::testing::PressOn(bar, bar->tabRect(1).center());
        korvane::ui::testing::ReleaseOn(bar, bar->tabRect(1).center());
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        break;
      }
      case Act::enter:
        QTest::keyPress(field, Qt::Key_Return);
        QTest::keyRelease(field, Qt::Key_Return);
        EXPECT_EQ(sheet.endCode(), IDOK);
        break;
    }
    QApplication::processEvents();
    EXPECT_EQ(first.leaves, 1);
    EXPECT_EQ(first.applies, c.act == Act::otherTab ? 0 : 1);
    if (!sheet.ended()) sheet.PressCancel();
  }
}

}  // namespace
