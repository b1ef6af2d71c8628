/*
 * Checks the periodic table control at three depths: pure cell geometry and weight text, the COM
 * object's properties, and the control hosted in a window or painted into an image. The fixture
 * registers class factories for the test's duration, so the hosted control can be created by CLSID
 * without installation. Mouse events sent to the host's widget come back as numbered control
 * events collected in a log, while painting is judged by single pixels at positions read from the
 * object's own layout.
 */
#include "platform/com/ComApi.h"
#include "platform/ui/control/ControlWindow.h"
#include "toolkit/server/ZTClassTable.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTElementIniFile.h"
#include "toolkit/ui/ChartTextMeasure.h"
#include "toolkit/ui/ZTPeriodicTable.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <climits>
#include <gtest/gtest.h>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using korvane::ui::ControlWindow;
using namespace zt::ui;

namespace {

TEST(PeriodicLayoutTest, CellsOfA740By400Table) {
  PeriodicLayout layout;
  layout.Size(740, 400, 10);
  EXPECT_EQ(layout.leftMargin, 10);
  EXPECT_EQ(layout.topMargin, 10);
  // 18 columns of 40 plus two margins of 10 fill the 740 exactly. Nine rows of 41, both margins
  // and the 10 pixel gap above the lanthanides take 399 of the 400.
  EXPECT_EQ(layout.cellWidth, 40);
  EXPECT_EQ(layout.cellHeight, 41);
  struct Case {
    int z, left, top;
  } cases[] = {
      {1, 11, 11},                         // row 0, column 0
      {2, 10 + 17 * 40 + 1, 11},           // column 17
      {5, 10 + 12 * 40 + 1, 10 + 41 + 1},  // boron: row 1, column 12
      {57, 10 + 2 * 40 + 1, 10 + 5 * 41 + 1},
      {58, 10 + 3 * 40 + 1, 10 + 7 * 41 + 10 + 1},  // the lanthanides 10 pixels below the seventh period
      {72, 10 + 3 * 40 + 1, 10 + 5 * 41 + 1},
      {103, 10 + 16 * 40 + 1, 10 + 8 * 41 + 10 + 1},
      {105, 10 + 4 * 40 + 1, 10 + 6 * 41 + 1},
  };
  for (const Case& c : cases) {
    const CellRect& r = layout.cells[static_cast<size_t>(c.z - 1)];
    EXPECT_EQ(r.left, c.left) << c.z;
    EXPECT_EQ(r.top, c.top) << c.z;
    // A cell is inset by one pixel on either side: 40 - 2 = 38. HitTest returns the zero-based
    // index into cells, one less than the atomic number.
    EXPECT_EQ(r.right - r.left, 38) << c.z;
    EXPECT_EQ(layout.HitTest(r.left, r.top), c.z - 1);
  }
  // Half of the 41 pixel height truncates to 20, so the expected anchor is (31, 24).
  EXPECT_EQ(layout.anchors[0], std::make_pair(10 + 20 + 1, 10 + 20 - 5 - 2 + 1));
  EXPECT_EQ(layout.HitTest(5, 5), -1);
  EXPECT_EQ(layout.HitTest(10 + 5 * 40 + 5, 20), -1);  // the gap of the first period

  layout.Size(30000, 30000, 10);  // huge and tiny clients lay out without overflow
  // 29980 / 18 truncates to 1665.
  EXPECT_EQ(layout.cellWidth, (30000 - 20) / 18);
  layout.Size(0, 0, 10);
  EXPECT_EQ(layout.HitTest(0, 0), -1);
}

TEST(PeriodicLayoutTest, WeightTexts) {
  EXPECT_EQ(WeightText(12.011), "  12.011");
  EXPECT_EQ(WeightText(98.0), "   (98)");
  // Being whole is judged with a tolerance: a weight off by 0.0004 still gets the bracketed form
  // without decimals.
  EXPECT_EQ(WeightText(98.0004), "   (98)");
  EXPECT_EQ(WeightText(1.008), "   1.008");
}

class PeriodicTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const CLSID& clsid : {CLSID_ZTElementData, CLSID_ZTPeriodicTable}) {
      ComPtr<IUnknown> factory;
      if (clsid == CLSID_ZTPeriodicTable) {
        ASSERT_EQ(korvane::com::ServerGetClassObject(kServer, clsid, IID_IClassFactory,
                                                     reinterpret_cast<void**>(factory.GetAddressOf()), locks_),
                  S_OK);
      } else {
        ASSERT_EQ(korvane::com::ServerGetClassObject(ZTServerInfo(), clsid, IID_IClassFactory,
                                                     reinterpret_cast<void**>(factory.GetAddressOf()), locks_),
                  S_OK);
      }
      DWORD cookie = 0;
      // The cookie is stored only once registration has succeeded. GoogleTest runs TearDown even
      // after a fatal failure in SetUp, so exactly the classes registered so far are revoked.
      ASSERT_EQ(CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
      cookies_.push_back(cookie);
    }
  }
  void TearDown() override {
    for (DWORD c : cookies_) CoRevokeClassObject(c);
  }
  ComPtr<IZTElementIO> Elements() {
    ComPtr<IZTElementIO> io;
    ZTElementIO::CreateInstance(io.GetAddressOf());
    ComPtr<IZTElementIniFile> ini;
    ZTElementIniFile::CreateInstance(ini.GetAddressOf());
    // EXPECT rather than ASSERT, because the fatal macros need a function returning void. After a
    // failed read the caller still receives the element object.
    EXPECT_EQ(ini->Read(Bstr(ZT_ELEMENTS_INI), Bstr("Element Table"), io.Get()), S_OK);
    return io;
  }
  static inline const korvane::com::ClassEntry kClasses[] = {
      {CLSID_ZTPeriodicTable, &korvane::com::CreateObject<CZTPeriodicTable>, "P.1", "P", "P"}};
  // Must stay below kClasses: the initializer of a static member can only name members already
  // declared.
  static inline const korvane::com::ServerInfo kServer{LIBID_ZTCONTROLSLib, "1.0", nullptr, kClasses};
  // Both class object requests share this counter by reference. It outlives the registrations,
  // since TearDown revokes them before the fixture's members are destroyed.
  std::atomic<LONG> locks_{0};
  std::vector<DWORD> cookies_;
};

TEST_F(PeriodicTableTest, AtomicNumbersAreCheckedAndOnlyMinusOneIsTrue) {
  ComPtr<IZTPeriodicTable> table;
  ASSERT_EQ(CZTPeriodicTable::CreateInstance(table.GetAddressOf()), S_OK);
  VARIANT_BOOL v = 0;
  // The valid range is 1 to 105, so 0 and 106 are its nearest neighbours. INT_MIN would overflow
  // if 1 were subtracted before the range check.
  for (LONG bad : std::vector<LONG>{0, 106, 5000, INT_MIN}) {
    EXPECT_EQ(table->get_ElementSelected(bad, &v), E_INVALIDARG) << bad;
    EXPECT_EQ(table->put_ElementSelected(bad, VARIANT_TRUE), E_INVALIDARG) << bad;
    EXPECT_EQ(table->put_ElementEnabled(bad, VARIANT_TRUE), E_INVALIDARG) << bad;
  }
  // VARIANT_TRUE is -1, so a plain 1 must read back as false.
  table->put_ElementSelected(26, 1);
  table->get_ElementSelected(26, &v);
  EXPECT_EQ(v, VARIANT_FALSE);
  table->put_ElementSelected(26, VARIANT_TRUE);
  table->get_ElementSelected(26, &v);
  EXPECT_EQ(v, VARIANT_TRUE);
  // Nothing has enabled 105 here: elements start enabled, and the last valid number is accepted.
  table->get_ElementEnabled(105, &v);
  EXPECT_EQ(v, VARIANT_TRUE);

  ComPtr<IZTElementIO> io = Elements();
  ComPtr<IDispatch> asDispatch;
  io->QueryInterface(asDispatch.GetAddressOf());
  EXPECT_EQ(table->put_ElementIO(asDispatch.Get()), S_OK);
  IDispatch* back = nullptr;
  table->get_ElementIO(&back);
  EXPECT_NE(back, nullptr);
  // The getter hands its caller a reference, which this raw pointer has to give back. It keeps the
  // old address afterwards, so the null check below passes only if the getter really writes null.
  if (back) back->Release();
  table->put_ElementIO(nullptr);
  table->get_ElementIO(&back);
  EXPECT_EQ(back, nullptr);
}

TEST_F(PeriodicTableTest, PressDragAndReleaseFireInOrderAndDisabledCellsOnlyReportTheRightButton) {
  ControlWindow host;
  ASSERT_EQ(host.Create(CLSID_ZTPeriodicTable, "table", WS_VISIBLE, QRect(0, 0, 740, 400), nullptr, 1), S_OK);
  ComPtr<IZTPeriodicTable> table;
  host.ControlUnknown()->QueryInterface(table.GetAddressOf());
  // The cast down to the implementation gives access to layout(), which the test needs to aim the
  // mouse. It relies on the object living in this process, created by the fixture's own factory.
  auto* object = static_cast<CZTPeriodicTable*>(table.Get());
  std::vector<std::string> log;
  // Indexed by DISPID; the empty entry at 0 lines the names up with ids 1 to 5.
  const char* names[] = {"", "Click", "Activate", "Deactivate", "RDown", "RUp"};
  // The id is captured by value because the loop variable changes and is gone before an event
  // arrives; the log and names outlive the clicks.
  for (DISPID id = 1; id <= 5; ++id)
    host.OnEvent(id, [&log, &names, id](const std::vector<Variant>& a) {
      log.push_back(std::string(names[id]) + " " + a[0].ToString());
    });
  QWidget* w = host.ControlWidget();
  const CellRect carbon = object->layout().cells[5];
  // Carbon's left edge is 10 + 13 * 40 + 1 = 531, so the off point at x = 511 lies in boron's
  // cell. The log then also shows that dragging onto a neighbour does not activate it.
  const QPoint in(carbon.left + 5, carbon.top + 5), off(carbon.left - 20, carbon.top + 5);
  QTest::mousePress(w, Qt::LeftButton, {}, in);
  // Built by hand so that the move carries the held left button in its button state, with no
  // button as its cause. sendEvent delivers it before returning, which keeps the log in step.
  QMouseEvent dragOff(QEvent::MouseMove, off, off, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &dragOff);
  QMouseEvent dragBack(QEvent::MouseMove, in, in, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &dragBack);
  QTest::mouseRelease(w, Qt::LeftButton, {}, in);
  EXPECT_EQ(log, (std::vector<std::string>{"Activate 6", "Deactivate 6", "Activate 6", "Deactivate 6", "Click 6"}));

  log.clear();
  table->put_ElementEnabled(6, VARIANT_FALSE);
  QTest::mousePress(w, Qt::LeftButton, {}, in);
  QTest::mouseRelease(w, Qt::LeftButton, {}, in);
  QTest::mousePress(w, Qt::RightButton, {}, in);
  QTest::mouseRelease(w, Qt::RightButton, {}, in);
  EXPECT_EQ(log, (std::vector<std::string>{"RDown 6", "RUp 6"}));
}

TEST_F(PeriodicTableTest, FirstPaintTakesTheSystemColoursAndCellsAreFramedRaised) {
  ComPtr<IZTPeriodicTable> table;
  ASSERT_EQ(CZTPeriodicTable::CreateInstance(table.GetAddressOf()), S_OK);
  auto* object = static_cast<CZTPeriodicTable*>(table.Get());
  object->SetTextMeasure(std::make_shared<ChartTextMeasure>(std::make_shared<chart::FixedTextMeasure>()));
  table->put_ButtonColor(0x0000FF00);  // before the first paint: the face stays green
  ComPtr<IZTElementIO> io = Elements();
  ComPtr<IDispatch> asDispatch;
  io->QueryInterface(asDispatch.GetAddressOf());
  table->put_ElementIO(asDispatch.Get());
  object->OnSize(740, 400);
  QImage image(740, 400, QImage::Format_RGB32);
  {
    // The inner scope ends the painter before pixels are read from the image.
    QPainter p(&image);
    object->Draw(p, QRect(0, 0, 740, 400));
  }
  const QPalette palette = QApplication::palette();
  // Read only after Draw: the property now reports the palette's colour although green was set,
  // while the face pixel checked below is still green.
  LONG button = 0;
  table->get_ButtonColor(&button);
  EXPECT_EQ(button, static_cast<LONG>(korvane::ui::OleColorFromQColor(palette.color(QPalette::Button))));
  const CellRect c = object->layout().cells[0];
  // right and bottom are exclusive, so the dark edges lie at right - 1 and bottom - 1. The light
  // left edge is sampled one row above the dark bottom one.
  EXPECT_EQ(image.pixel(c.left, c.bottom - 2), palette.color(QPalette::Light).rgb());    // left edge
  EXPECT_EQ(image.pixel(c.left + 10, c.top), palette.color(QPalette::Light).rgb());      // top edge
  EXPECT_EQ(image.pixel(c.right - 1, c.top + 10), palette.color(QPalette::Dark).rgb());  // right edge
  EXPECT_EQ(image.pixel(c.left + 10, c.bottom - 1), palette.color(QPalette::Dark).rgb());
  EXPECT_EQ(image.pixel(c.left + 1, c.bottom - 3), QColor(0, 255, 0).rgb());  // the face

  // A huge client paints and ends.
  QImage big(3000, 3000, QImage::Format_RGB32);
  object->OnSize(30000, 30000);
  // Declared after the image, so the painter is destroyed first.
  QPainter p(&big);
  object->Draw(p, QRect(0, 0, 3000, 3000));
}

}  // namespace
