#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/DispatchDriver.h"
#include "platform/com/ServerModule.h"
#include "platform/ui/control/ControlWindow.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTMOLFileIO.h"
#include "toolkit/ui/ChartTextMeasure.h"
#include "toolkit/ui/ZTMoleculePlot.h"
#include "toolkit/ui/tests/MolText.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::DispatchDriver;
using korvane::com::Variant;
using korvane::ui::ControlWindow;
using namespace zt::ui;

using namespace zt::ui::testing;

namespace {

class MoleculePlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ZTElementIO::CreateInstance(&elements_), S_OK);
    ASSERT_TRUE(static_cast<ZTElementIO*>(elements_.Get())->Table().ReadElementIni(ZT_ELEMENTS_INI, "Element Table"));
    ASSERT_EQ(ZTMOLFileIO::CreateInstance(&reader_), S_OK);
    ComPtr<IUnknown> factory;
    ASSERT_EQ(korvane::com::ServerGetClassObject(kServer, CLSID_ZTMoleculePlot, IID_IClassFactory,
                                                 reinterpret_cast<void**>(factory.GetAddressOf()), locks_),
              S_OK);
    ASSERT_EQ(
        CoRegisterClassObject(CLSID_ZTMoleculePlot, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
        S_OK);
  }
  void TearDown() override { CoRevokeClassObject(cookie_); }
  ComPtr<IZTConnectionTable> Read(const std::vector<AtomSpec>& atoms, const std::vector<BondSpec>& bonds) {
    ComPtr<IZTConnectionTable> table;
    EXPECT_EQ(reader_->ReadConnectionTableFromString(Bstr(Mol(atoms, bonds)), elements_.Get(), &table), S_OK);
    return table;
  }
  static CZTMoleculePlot* Object(IZTMoleculePlot* p) { return static_cast<CZTMoleculePlot*>(p); }
  static inline const korvane::com::ClassEntry kClasses[] = {
      {CLSID_ZTMoleculePlot, &korvane::com::CreateObject<CZTMoleculePlot>, "M.1", "M", "M"}};
  static inline const korvane::com::ServerInfo kServer{LIBID_ZTCONTROLSLib, "1.0", nullptr, kClasses};
  std::atomic<LONG> locks_{0};
  DWORD cookie_ = 0;
  ComPtr<IZTElementIO> elements_;
  ComPtr<IZTMOLFileIO> reader_;
};

// A chain C-C=C-C#C-C along x.
const std::vector<AtomSpec> kChain = {{0, 0, "C"}, {1, 0, "C"}, {2, 0, "C"}, {3, 0, "C"}, {4, 0, "C"}, {5, 0, "C"}};
const std::vector<BondSpec> kChainBonds = {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}, {3, 4, 3}, {4, 5, 1}};

TEST_F(MoleculePlotTest, PropertiesDefaultsAndRefusals) {
  ComPtr<IZTMoleculePlot> plot;
  ASSERT_EQ(CZTMoleculePlot::CreateInstance(plot.GetAddressOf()), S_OK);
  LONG color = 0;
  plot->get_BackColor(&color);
  EXPECT_EQ(color, static_cast<LONG>(0x80000005));
  plot->get_ForeColor(&color);
  EXPECT_EQ(color, static_cast<LONG>(0x80000008));
  plot->get_BorderColor(&color);
  EXPECT_EQ(color, static_cast<LONG>(0x8000000D));
  plot->get_FillColor(&color);
  EXPECT_EQ(color, static_cast<LONG>(0x80000005));
  plot->get_TitleColor(&color);
  EXPECT_EQ(color, static_cast<LONG>(0x80000008));
  FLOAT size = 0;
  plot->get_MaximumBondLength(&size);
  EXPECT_EQ(size, 1.0f);

  struct Case {
    float value;
    HRESULT expected;
  } cases[] = {{0.0f, E_INVALIDARG},
               {-1.0f, E_INVALIDARG},
               {std::numeric_limits<float>::quiet_NaN(), E_INVALIDARG},
               {std::numeric_limits<float>::infinity(), E_INVALIDARG},
               {1e30f, S_OK},
               {0.2f, S_OK}};
  for (const Case& c : cases) {
    EXPECT_EQ(plot->put_MinimumFontHeight(c.value), c.expected) << c.value;
    EXPECT_EQ(plot->put_MaximumBondLength(c.value), c.expected) << c.value;
  }
  plot->get_MinimumFontHeight(&size);
  EXPECT_EQ(size, 0.2f);  // refused values keep the last good one
  EXPECT_EQ(plot->get_HydrogenDisplay(nullptr), E_INVALIDARG);

  ComPtr<IZTConnectionTable> table = Read(kChain, kChainBonds);
  ASSERT_EQ(plot->put_ConnectionTable(table.Get()), S_OK);
  VARIANT_BOOL v = VARIANT_TRUE;
  EXPECT_EQ(plot->get_AtomSelectionState(6, &v), E_INVALIDARG);
  EXPECT_EQ(plot->get_AtomSelectionState(-1, &v), S_OK);
  EXPECT_EQ(v, VARIANT_FALSE);
  EXPECT_EQ(plot->put_AtomSelectionState(2, VARIANT_TRUE), S_OK);
  plot->get_AtomSelectionState(-1, &v);
  EXPECT_EQ(v, VARIANT_TRUE);
  plot->put_AtomSelectionState(-1, VARIANT_FALSE);
  plot->get_AtomSelectionState(2, &v);
  EXPECT_EQ(v, VARIANT_FALSE);
  EXPECT_EQ(plot->get_BondSelectionState(-1, 2, &v), E_INVALIDARG);
  EXPECT_EQ(plot->get_BondSelectionState(0, 5, &v), S_OK);  // not bonded
  EXPECT_EQ(v, VARIANT_FALSE);
  EXPECT_EQ(plot->put_BondSelectionState(2, 1, VARIANT_TRUE), S_OK);
  plot->get_BondSelectionState(1, 2, &v);
  EXPECT_EQ(v, VARIANT_TRUE);
  plot->get_BondSelectionState(-1, -1, &v);
  EXPECT_EQ(v, VARIANT_TRUE);

  // Setting the same table again keeps the records (and their selection) but lays out again.
  ASSERT_EQ(plot->put_ConnectionTable(table.Get()), S_OK);
  plot->get_BondSelectionState(1, 2, &v);
  EXPECT_EQ(v, VARIANT_TRUE);
  ComPtr<IZTConnectionTable> back;
  plot->get_ConnectionTable(&back);
  EXPECT_EQ(back.Get(), table.Get());

  // SetBondCleavage: missing atoms are refused, a bond in either order is found.
  ComPtr<IZTAtom> a1, a2;
  table->get_Atom(1, &a1);
  table->get_Atom(2, &a2);
  EXPECT_EQ(plot->SetBondCleavage(VARIANT_TRUE, nullptr, a2.Get(), 1.0, -1), E_INVALIDARG);
  EXPECT_EQ(plot->SetBondCleavage(VARIANT_TRUE, a2.Get(), a1.Get(), 55.5, 0xFF), S_OK);
  const MolBond& b = Object(plot.Get())->depiction().bonds[1];
  EXPECT_TRUE(b.cleavage);
  EXPECT_EQ(b.value2, 55.5);
  EXPECT_EQ(b.color2, 0xFF);
  // Chop decimals out of range draw without fault.
  for (LONG decimals : {-1L, 400L}) {
    plot->EnableChopDisplay(VARIANT_TRUE, decimals);
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter p(&image);
    Object(plot.Get())->Draw(p, image.rect());
  }
}

// Records the control's events as "name args...".
struct EventLog {
  std::vector<std::string> lines;
  void Watch(ControlWindow& host) {
    const char* names[] = {"",          "MolSelect", "MolOn",   "MolOff",     "AtomSelect",   "AtomActivate",
                           "AtomDeact", "AtomOn",    "AtomOff", "BondSelect", "BondActivate", "BondDeact",
                           "BondOn",    "BondOff"};
    for (DISPID id = 1; id <= 13; ++id)
      host.OnEvent(id, [this, name = std::string(names[id]), id](const std::vector<Variant>& a) {
        std::string s = name;
        // The atom numbers only: positions vary with the layout.
        const size_t numbers = id <= 3 ? 0 : id <= 8 ? 1 : 2;
        for (size_t i = 0; i < numbers && i < a.size(); ++i) s += " " + a[i].ToString();
        lines.push_back(s);
      });
  }
};

TEST_F(MoleculePlotTest, MouseEventsFollowAtomsAndBonds) {
  ControlWindow host;
  ASSERT_EQ(host.Create(CLSID_ZTMoleculePlot, "mol", WS_VISIBLE, QRect(0, 0, 500, 200), nullptr, 1), S_OK);
  ComPtr<IZTMoleculePlot> plot;
  host.ControlUnknown()->QueryInterface(plot.GetAddressOf());
  CZTMoleculePlot* object = Object(plot.Get());
  ComPtr<IZTConnectionTable> table = Read(kChain, kChainBonds);
  plot->put_ConnectionTable(table.Get());
  plot->put_ActiveAtoms(VARIANT_TRUE);
  plot->put_ActiveBonds(VARIANT_TRUE);
  QImage image(500, 200, QImage::Format_RGB32);
  {
    QPainter p(&image);
    object->Draw(p, image.rect());  // lays out
  }
  const MoleculeDepiction& d = object->depiction();
  ASSERT_TRUE(d.valid);
  EventLog log;
  log.Watch(host);

  DispatchDriver driver(host.Driver());
  LONG index = 5;
  Variant ref;
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &index;
  EXPECT_EQ(driver.Invoke(19, DISPATCH_METHOD, {ref}).boolVal, VARIANT_FALSE);
  EXPECT_EQ(index, -1);

  const MolAtom &a0 = d.atoms[0], &a1 = d.atoms[1];
  const MolBond& b01 = d.bonds[0];
  object->MouseMove(d.area.left + 1, d.area.bottom - 1);  // empty space: nothing
  object->MouseMove(a0.px, a0.py);
  object->MouseMove(a0.px + 1, a0.py);  // the same atom: nothing
  object->MouseMove(b01.midX, b01.midY + 1);
  object->MouseMove(a1.px, a1.py);
  EXPECT_EQ(driver.Invoke(19, DISPATCH_METHOD, {ref}).boolVal, VARIANT_TRUE);
  EXPECT_EQ(index, 1);
  object->MouseMove(-50, -50);  // out of the drawing area
  EXPECT_EQ(log.lines, (std::vector<std::string>{"AtomActivate 0", "AtomDeact 0", "BondActivate 0 1", "BondDeact 0 1",
                                                 "AtomActivate 1", "AtomDeact 1"}));

  log.lines.clear();
  object->MouseMove(a1.px, a1.py);
  object->ButtonDown(true, a1.px, a1.py);
  object->ButtonUp(true, a1.px, a1.py);
  object->ButtonUp(false, a1.px, a1.py);
  object->MouseMove(b01.midX, b01.midY);
  LONG from = 0, to = 0;
  Variant rf, rt;
  rf.vt = rt.vt = VT_I4 | VT_BYREF;
  rf.plVal = &from;
  rt.plVal = &to;
  EXPECT_EQ(driver.Invoke(24, DISPATCH_METHOD, {rf, rt}).boolVal, VARIANT_TRUE);
  EXPECT_EQ(std::make_pair(from, to), std::make_pair(LONG{0}, LONG{1}));
  object->ButtonDown(true, b01.midX, b01.midY);
  object->ButtonUp(true, b01.midX, b01.midY);
  object->MouseMove(-50, -50);
  object->ButtonDown(true, 1, 1);
  object->ButtonUp(true, 1, 1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"AtomActivate 1", "AtomOn 1", "AtomOff 1", "MolSelect", "AtomSelect 1",
                                                 "AtomDeact 1", "BondActivate 0 1", "BondOn 0 1", "BondOff 0 1",
                                                 "BondDeact 0 1", "MolOn", "MolOff"}));

  // Hover moves never lay out again.
  const int layouts = d.layouts;
  for (int i = 0; i < 100; ++i) object->MouseMove(a0.px + i % 7, a0.py);
  EXPECT_EQ(d.layouts, layouts);
}

// The host loads another molecule in the event that a hover change fires first: the atom or bond the move had found
// belongs to the old molecule, so nothing of it becomes active in the new one.
TEST_F(MoleculePlotTest, AMoleculeLoadedInAHoverEventLeavesNothingActive) {
  const struct {
    const char* name;
    DISPID loadOn;  // the deactivation event whose handler loads
    bool fromAtom;  // hover atom 0 first, else bond 3
  } cases[] = {{"atom left", 6, true}, {"bond left", 11, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlWindow host;
    ASSERT_EQ(host.Create(CLSID_ZTMoleculePlot, "mol", WS_VISIBLE, QRect(0, 0, 500, 200), nullptr, 1), S_OK);
    ComPtr<IZTMoleculePlot> plot;
    host.ControlUnknown()->QueryInterface(plot.GetAddressOf());
    CZTMoleculePlot* object = Object(plot.Get());
    ComPtr<IZTConnectionTable> table = Read(kChain, kChainBonds);
    ComPtr<IZTConnectionTable> small = Read({{0, 0, "C"}, {1, 0, "O"}}, {{0, 1, 1}});
    plot->put_ConnectionTable(table.Get());
    plot->put_ActiveAtoms(VARIANT_TRUE);
    plot->put_ActiveBonds(VARIANT_TRUE);
    QImage image(500, 200, QImage::Format_RGB32);
    {
      QPainter p(&image);
      object->Draw(p, image.rect());
    }
    const MoleculeDepiction& d = object->depiction();
    ASSERT_TRUE(d.valid);
    const int firstX = c.fromAtom ? d.atoms[0].px : d.bonds[3].midX;
    const int firstY = c.fromAtom ? d.atoms[0].py : d.bonds[3].midY;
    const int lastX = d.bonds[4].midX, lastY = d.bonds[4].midY;
    object->MouseMove(firstX, firstY);
    ASSERT_TRUE(c.fromAtom ? object->activeAtom() == 0 : object->activeBond() == 3);
    host.OnEvent(c.loadOn, [&](const std::vector<Variant>&) { plot->put_ConnectionTable(small.Get()); });
    object->MouseMove(lastX, lastY);
    EXPECT_EQ(object->activeAtom(), -1);
    EXPECT_EQ(object->activeBond(), -1);
    LONG from = 0, to = 0;
    VARIANT_BOOL active = VARIANT_TRUE;
    EXPECT_EQ(object->ActiveBond(&from, &to, &active), S_OK);
    EXPECT_EQ(active, VARIANT_FALSE);
    EXPECT_EQ(from, -1);
  }
}

// A square ring with one double bond, unlabelled and axis-parallel: every bond is a straight run of foreground
// pixels at the layout's positions; a hover outline on then off leaves the picture as it was.
TEST_F(MoleculePlotTest, SquareRingPictureAndHoverOutline) {
  ComPtr<IZTMoleculePlot> plot;
  ASSERT_EQ(CZTMoleculePlot::CreateInstance(plot.GetAddressOf()), S_OK);
  CZTMoleculePlot* object = Object(plot.Get());
  object->SetTextMeasure(std::make_shared<ChartTextMeasure>(std::make_shared<chart::FixedTextMeasure>()));
  plot->put_BackColor(0x00FFFFFF);
  plot->put_FillColor(0x00FFFFFF);
  plot->put_ForeColor(0x00000000);
  plot->put_BorderColor(0x000000FF);
  ComPtr<IZTConnectionTable> ring =
      Read({{0, 0, "C"}, {1, 0, "C"}, {1, 1, "C"}, {0, 1, "C"}}, {{0, 1, 2}, {1, 2, 1}, {2, 3, 1}, {3, 0, 1}});
  plot->put_ConnectionTable(ring.Get());
  plot->put_ActiveBonds(VARIANT_TRUE);
  QImage before(300, 300, QImage::Format_RGB32);
  {
    QPainter p(&before);
    object->Draw(p, before.rect());
  }
  const MoleculeDepiction& d = object->depiction();
  ASSERT_TRUE(d.valid);
  // Expected: the test's own picture of the same lines on white.
  QImage expected(300, 300, QImage::Format_RGB32);
  expected.fill(Qt::white);
  {
    QPainter p(&expected);
    p.setPen(QPen(Qt::black, 1));
    for (const MolBond& b : d.bonds)
      for (int k = 0; k < (b.lines == 2 ? 2 : 1); ++k)
        p.drawLine(b.line[k].x1, b.line[k].y1, b.line[k].x2, b.line[k].y2);
  }
  EXPECT_EQ(before, expected);
  // The two lines of the double bond are both horizontal here.
  EXPECT_EQ(d.bonds[0].line[0].y1, d.bonds[0].line[0].y2);
  EXPECT_EQ(d.bonds[0].line[1].y1, d.bonds[0].line[1].y2);

  object->MouseMove(d.bonds[1].midX, d.bonds[1].midY);
  ASSERT_EQ(object->activeBond(), 1);
  QImage hovered(300, 300, QImage::Format_RGB32);
  {
    QPainter p(&hovered);
    object->Draw(p, hovered.rect());
  }
  EXPECT_NE(hovered, before);
  object->MouseMove(-20, -20);
  QImage after(300, 300, QImage::Format_RGB32);
  {
    QPainter p(&after);
    object->Draw(p, after.rect());
  }
  EXPECT_EQ(after, before);

  // Without a layout room: the square outline.
  QImage tiny(16, 16, QImage::Format_RGB32);
  QPainter p(&tiny);
  object->Draw(p, tiny.rect());
}

// With only ActiveChopBonds on, just the bonds with a cleavage mark follow the mouse, and a click selects the
// molecule but no bond.
TEST_F(MoleculePlotTest, OnlyCleavedBondsFollowTheMouseWithActiveChopBonds) {
  ControlWindow host;
  ASSERT_EQ(host.Create(CLSID_ZTMoleculePlot, "mol", WS_VISIBLE, QRect(0, 0, 500, 200), nullptr, 1), S_OK);
  ComPtr<IZTMoleculePlot> plot;
  host.ControlUnknown()->QueryInterface(plot.GetAddressOf());
  CZTMoleculePlot* object = Object(plot.Get());
  ComPtr<IZTConnectionTable> table = Read(kChain, kChainBonds);
  plot->put_ConnectionTable(table.Get());
  plot->put_ActiveChopBonds(VARIANT_TRUE);
  ComPtr<IZTAtom> a3, a4;
  table->get_Atom(3, &a3);
  table->get_Atom(4, &a4);
  ASSERT_EQ(plot->SetBondCleavage(VARIANT_TRUE, a4.Get(), a3.Get(), 77.0, -1), S_OK);
  QImage image(500, 200, QImage::Format_RGB32);
  {
    QPainter p(&image);
    object->Draw(p, image.rect());
  }
  const MoleculeDepiction& d = object->depiction();
  ASSERT_TRUE(d.valid);
  ASSERT_EQ(d.bonds.size(), 5u);
  ASSERT_TRUE(d.bonds[3].cleavage);
  EventLog log;
  log.Watch(host);
  const MolAtom& a0 = d.atoms[0];
  object->MouseMove(a0.px, a0.py);                              // atoms do not follow
  object->MouseMove(d.bonds[0].midX, d.bonds[0].midY);          // an unmarked bond does not either
  object->MouseMove(d.bonds[3].midX, d.bonds[3].midY);          // the cleaved one does
  object->ButtonDown(false, d.bonds[3].midX, d.bonds[3].midY);  // left: nothing
  object->ButtonUp(false, d.bonds[3].midX, d.bonds[3].midY);
  object->MouseMove(d.bonds[4].midX, d.bonds[4].midY);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"BondActivate 3 4", "MolSelect", "BondDeact 3 4"}));
}

// A chain with a double and a triple bond, unlabelled and along x: the picture is exactly its bond lines (two and
// three parallel runs) on the background.
TEST_F(MoleculePlotTest, ChainPictureWithDoubleAndTripleBonds) {
  ComPtr<IZTMoleculePlot> plot;
  ASSERT_EQ(CZTMoleculePlot::CreateInstance(plot.GetAddressOf()), S_OK);
  CZTMoleculePlot* object = Object(plot.Get());
  object->SetTextMeasure(std::make_shared<ChartTextMeasure>(std::make_shared<chart::FixedTextMeasure>()));
  plot->put_BackColor(0x00FFFFFF);
  plot->put_FillColor(0x00FFFFFF);
  plot->put_ForeColor(0x00000000);
  ComPtr<IZTConnectionTable> chain = Read(kChain, kChainBonds);
  plot->put_ConnectionTable(chain.Get());
  QImage picture(400, 200, QImage::Format_RGB32);
  {
    QPainter p(&picture);
    object->Draw(p, picture.rect());
  }
  const MoleculeDepiction& d = object->depiction();
  ASSERT_TRUE(d.valid);
  ASSERT_EQ(d.bonds.size(), 5u);
  const int expectedLines[] = {1, 2, 1, 3, 1};
  QImage expected(400, 200, QImage::Format_RGB32);
  expected.fill(Qt::white);
  {
    QPainter p(&expected);
    p.setPen(QPen(Qt::black, 1));
    for (size_t i = 0; i < d.bonds.size(); ++i) {
      const MolBond& b = d.bonds[i];
      ASSERT_EQ(b.lines, expectedLines[i]) << i;
      ASSERT_TRUE(b.drawable) << i;
      std::set<int> rows;  // every line of a bond is horizontal, each on its own row
      for (int k = 0; k < b.lines; ++k) {
        EXPECT_EQ(b.line[k].y1, b.line[k].y2) << i;
        rows.insert(b.line[k].y1);
        p.drawLine(b.line[k].x1, b.line[k].y1, b.line[k].x2, b.line[k].y2);
      }
      EXPECT_EQ(static_cast<int>(rows.size()), b.lines) << i;
    }
  }
  EXPECT_EQ(picture, expected);
}

}  // namespace
