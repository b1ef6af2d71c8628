#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "toolkit/server/ZTConnectionTable.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTMOLFileIO.h"
#include "toolkit/ui/logic/MoleculeLayout.h"
#include "toolkit/ui/tests/MolText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using namespace zt::ui;

using namespace zt::ui::testing;

namespace {

// Fixed metrics: a character is 0.6 of the pixel height wide, a line the pixel height high.
class FixedMeasure : public TextMeasure {
 public:
  TextExtent Measure(std::string_view text, std::string_view, int points, bool, int dpi) const override {
    const int px = points * dpi / 72;
    return TextExtent{static_cast<int>(text.size() * px * 6 / 10), px};
  }
};

class MoleculeLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ZTElementIO::CreateInstance(&elements_), S_OK);
    ASSERT_TRUE(static_cast<ZTElementIO*>(elements_.Get())->Table().ReadElementIni(ZT_ELEMENTS_INI, "Element Table"));
    ASSERT_EQ(ZTMOLFileIO::CreateInstance(&reader_), S_OK);
  }
  ComPtr<IZTConnectionTable> Read(const std::vector<AtomSpec>& atoms, const std::vector<BondSpec>& bonds) {
    ComPtr<IZTConnectionTable> table;
    if (atoms.empty()) {
      EXPECT_EQ(ZTConnectionTable::CreateInstance(&table), S_OK);
      return table;
    }
    EXPECT_EQ(reader_->ReadConnectionTableFromString(Bstr(Mol(atoms, bonds)), elements_.Get(), &table), S_OK);
    return table;
  }
  ComPtr<IZTAtom> Atom(IZTConnectionTable* table, LONG i) {
    ComPtr<IZTAtom> atom;
    table->get_Atom(i, &atom);
    return atom;
  }
  bool Lay(MoleculeDepiction& d, const MolOptions& options = {}, PixelRect client = {0, 0, 400, 300}) {
    return d.Layout(client, 96, options, measure_);
  }
  ComPtr<IZTElementIO> elements_;
  ComPtr<IZTMOLFileIO> reader_;
  FixedMeasure measure_;
};

std::vector<std::string> Shown(const MoleculeDepiction& d) {
  std::vector<std::string> out;
  for (const MolAtom& a : d.atoms) out.push_back(a.shown ? a.display : "");
  return out;
}

TEST_F(MoleculeLayoutTest, LabelsFollowTheHydrogenModeChargesAndAtomNumbers) {
  const std::vector<AtomSpec> ethanol = {{0, 0, "C"}, {1.2, 0.5, "C"}, {2.4, 0, "O"}};
  const std::vector<BondSpec> chain = {{0, 1, 1}, {1, 2, 1}};
  MoleculeDepiction d;
  d.Load(Read(ethanol, chain).Get());
  struct Case {
    int mode;
    bool numbers;
    std::vector<std::string> expected;
  } cases[] = {
      {DisplayNone, false, {"", "", "O"}},         {DisplayHetero, false, {"", "", "OH"}},
      {DisplayTerminal, false, {"CH3", "", "OH"}}, {DisplayHeteroAndTerminal, false, {"CH3", "", "OH"}},
      {DisplayAll, false, {"CH3", "CH2", "OH"}},   {77, false, {"", "", "O"}},  // another mode adds nothing
      {DisplayAll, true, {"0", "1", "O2"}},
  };
  for (const Case& c : cases) {
    MolOptions o;
    o.hydrogenDisplay = c.mode;
    o.atomNumbers = c.numbers;
    d.BuildDisplayTexts(o);
    EXPECT_EQ(Shown(d), c.expected) << c.mode << c.numbers;
  }

  // Explicit hydrogens: they and the atoms bonded to them are labelled.
  MoleculeDepiction h;
  h.Load(Read({{0, 0, "C"}, {1.2, 0.5, "C"}, {2.4, 0, "O"}, {3.2, 0.6, "H"}}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}}).Get());
  h.BuildDisplayTexts({});
  EXPECT_EQ(Shown(h), (std::vector<std::string>{"", "", "O", "H"}));

  // Charges: -2 and +1; "R#" becomes R1.
  ComPtr<IZTConnectionTable> ions = Read({{0, 0, "O"}, {1, 0, "N"}, {2, 0, "C"}}, {});
  Atom(ions.Get(), 0)->put_chargeState(-2);
  Atom(ions.Get(), 1)->put_chargeState(1);
  Atom(ions.Get(), 2)->put_chargeState(3);
  MoleculeDepiction charged;
  charged.Load(ions.Get());
  EXPECT_EQ(charged.atoms[0].label, "O-2");
  EXPECT_EQ(charged.atoms[1].label, "N+");
  EXPECT_EQ(charged.atoms[2].label, "C+3");
  EXPECT_TRUE(charged.atoms[2].hetero);
}

TEST_F(MoleculeLayoutTest, BadTablesLayOutOrShowTheOutlineButNeverFault) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<AtomSpec> atoms;
    std::vector<BondSpec> bonds;
    bool valid;
  } cases[] = {
      {"no atoms", {}, {}, false},
      {"one atom", {{3, 4, "C"}}, {}, true},
      {"a salt without bonds", {{0, 0, "Na"}, {2, 0, "Cl"}}, {}, true},
      {"atoms at one point", {{1, 1, "C"}, {1, 1, "C"}}, {{0, 1, 1}}, true},
      {"one x", {{5, 0, "C"}, {5, 2, "C"}}, {{0, 1, 1}}, true},
      {"huge coordinates", {{0, 0, "C"}, {1e30, 1e30, "C"}}, {{0, 1, 1}}, true},
  };
  for (const Case& c : cases) {
    MoleculeDepiction d;
    d.Load(Read(c.atoms, c.bonds).Get());
    EXPECT_EQ(Lay(d), c.valid) << c.name;
    for (const MolAtom& a : d.atoms) {
      EXPECT_GE(a.px, 0) << c.name;
      EXPECT_LE(a.px, 400) << c.name;
    }
  }
  // A salt's label size comes from the maximum bond length, as for one atom: 96 px -> 32/72*96 ~ 43 * 96 * 0.008.
  MoleculeDepiction salt;
  salt.Load(Read({{0, 0, "Na"}, {2, 0, "Cl"}}, {}).Get());
  ASSERT_TRUE(Lay(salt));
  EXPECT_EQ(salt.averageBond, 96);
  EXPECT_EQ(salt.labelHeight, 15);  // clamped to 0.16 inch

  // A single atom is centred.
  MoleculeDepiction one;
  one.Load(Read({{3, 4, "O"}}, {}).Get());
  ASSERT_TRUE(Lay(one));
  EXPECT_NEAR(one.atoms[0].px, 200, 30);

  // Non-finite coordinates are never laid out.
  for (double bad : {nan, inf}) {
    ComPtr<IZTConnectionTable> t = Read({{0, 0, "C"}, {1, 0, "C"}}, {{0, 1, 1}});
    Atom(t.Get(), 1)->SetCoordinates(static_cast<float>(bad), 0, 0);
    MoleculeDepiction d;
    d.Load(t.Get());
    EXPECT_FALSE(Lay(d));
  }

  // A control too small after the margins.
  MoleculeDepiction small;
  small.Load(Read({{0, 0, "C"}, {1, 0, "C"}}, {{0, 1, 1}}).Get());
  EXPECT_FALSE(Lay(small, {}, PixelRect{0, 0, 20, 20}));
  EXPECT_TRUE(Lay(small));
}

TEST_F(MoleculeLayoutTest, IndexesOutsideTheTableAreLeftOut) {
  ComPtr<IZTConnectionTable> t = Read({{0, 0, "C"}, {1, 0, "C"}, {2, 0, "H"}}, {{0, 1, 1}, {1, 2, 1}});
  Atom(t.Get(), 1)->put_index(7);  // renumbered: its bonds now name an atom the records do not have
  MoleculeDepiction d;
  d.Load(t.Get());
  for (const MolBond& b : d.bonds) {
    EXPECT_GE(b.from, 0);
    EXPECT_LT(b.to, 3);
  }
  EXPECT_TRUE(Lay(d));
  Atom(t.Get(), 1)->put_index(-5);
  d.Load(t.Get());
  EXPECT_TRUE(Lay(d));
}

TEST_F(MoleculeLayoutTest, BondLinesHitAreasAndClipping) {
  // A carbonyl: two lines offset symmetrically, the centre line not drawn.
  MoleculeDepiction carbonyl;
  carbonyl.Load(Read({{0, 0, "C"}, {1, 0, "C"}}, {{0, 1, 2}}).Get());
  ASSERT_TRUE(Lay(carbonyl));
  const MolBond& b = carbonyl.bonds[0];
  ASSERT_EQ(b.lines, 2);
  EXPECT_NEAR(b.line[0].y1 + b.line[1].y1, 2 * carbonyl.atoms[0].py, 1);  // each offset truncated
  EXPECT_NE(b.line[0].y1, b.line[1].y1);
  EXPECT_TRUE(carbonyl.BondContains(b, b.midX, b.midY));
  EXPECT_FALSE(carbonyl.BondContains(b, b.midX, b.midY + 100));
  EXPECT_EQ(carbonyl.AtomAt(carbonyl.atoms[1].px, carbonyl.atoms[1].py), 1);
  EXPECT_EQ(carbonyl.AtomAt(0, 0), -1);

  // A square ring with one double bond marked cyclic: the centre line and a shorter line inside the ring.
  ComPtr<IZTConnectionTable> ring =
      Read({{0, 0, "C"}, {1, 0, "C"}, {1, 1, "C"}, {0, 1, "C"}}, {{0, 1, 2}, {1, 2, 1}, {2, 3, 1}, {3, 0, 1}});
  for (LONG i = 0; i < 4; ++i) {
    ComPtr<IZTAtom> a = Atom(ring.Get(), i);
    SHORT n = 0;
    a->BondCount(&n);
    for (SHORT j = 0; j < n; ++j) {
      ComPtr<IZTBond> bond;
      a->Bond(j, &bond);
      bond->put_Cyclic(VARIANT_TRUE);
    }
  }
  MoleculeDepiction square;
  square.Load(ring.Get());
  ASSERT_TRUE(Lay(square));
  const MolBond& dbl = square.bonds[0];
  ASSERT_EQ(dbl.lines, 2);
  const MolLine centre{square.atoms[0].px, square.atoms[0].py, square.atoms[1].px, square.atoms[1].py};
  EXPECT_EQ(dbl.line[0], centre);
  const int inner = dbl.line[1].y1;  // the ring lies below the bond (y grows downwards... mirrored by the load)
  EXPECT_NE(inner, centre.y1);
  EXPECT_TRUE((inner - centre.y1 > 0) == (square.atoms[2].py - centre.y1 > 0));
  EXPECT_LT(dbl.line[1].x2 - dbl.line[1].x1, centre.x2 - centre.x1);

  // Two labelled atoms whose boxes overlap: the bond is not drawn.
  MoleculeDepiction close;
  close.Load(Read({{0, 0, "O"}, {0.01, 0, "O"}, {5, 5, "C"}}, {{0, 1, 1}, {1, 2, 1}}).Get());
  ASSERT_TRUE(Lay(close));
  EXPECT_FALSE(close.bonds[0].drawable);
  // A labelled end is cut at its hit box.
  MoleculeDepiction co;
  co.Load(Read({{0, 0, "C"}, {1, 0, "O"}}, {{0, 1, 1}}).Get());
  ASSERT_TRUE(Lay(co));
  const MolLine l = co.bonds[0].line[0];
  EXPECT_EQ(l.x2, co.atoms[1].hitBox.left);
  EXPECT_EQ(l.x1, co.atoms[0].px);
}

TEST_F(MoleculeLayoutTest, CleavageTextsTurnAlongTheirBond) {
  // Single bonds: across, upright, at a slope, and one of no length, whose text stays unturned.
  MoleculeDepiction chain;
  chain.Load(Read({{0, 0, "C"}, {1, 0, "C"}, {1, 1, "C"}, {2, 2, "C"}, {2, 2, "C"}},
                  {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}})
                 .Get());
  ASSERT_TRUE(Lay(chain));
  ASSERT_EQ(chain.bonds.size(), 4u);
  EXPECT_FLOAT_EQ(chain.bonds[0].angle, 0.0f);
  EXPECT_NEAR(std::fabs(chain.bonds[1].angle), 90.0f, 1e-3);
  EXPECT_NEAR(std::fabs(chain.bonds[2].angle), 45.0f, 1.0);
  EXPECT_FLOAT_EQ(chain.bonds[3].angle, 0.0f);
}

// A table whose bonds are held by one atom only (the reader stores both ways): a bond is taken from the atom with
// the lower index, so a record kept only by the higher one is left out; the records are the pairs found.
TEST_F(MoleculeLayoutTest, BondsStoredOneWayGiveTheRecordsFound) {
  ComPtr<IZTConnectionTable> t =
      Read({{0, 0, "C"}, {1, 0, "C"}, {2, 0, "C"}, {3, 0, "O"}}, {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}});
  // Drop the copy the lower atom holds of 0-1, and the copy the higher atom holds of 1-2.
  const auto dropTo = [&](LONG atom, LONG other) {
    ComPtr<IZTAtom> a = Atom(t.Get(), atom);
    SHORT n = 0;
    a->BondCount(&n);
    for (SHORT j = 0; j < n; ++j) {
      ComPtr<IZTBond> bond;
      ComPtr<IZTAtom> to;
      a->Bond(j, &bond);
      bond->get_ToAtom(&to);
      LONG index = -1;
      to->get_index(&index);
      if (index == other) {
        ASSERT_EQ(a->RemoveBond(bond.Get()), S_OK);
        return;
      }
    }
    FAIL() << "no bond " << atom << "-" << other;
  };
  dropTo(0, 1);
  dropTo(2, 1);
  MoleculeDepiction d;
  d.Load(t.Get());
  ASSERT_EQ(d.bonds.size(), 2u);
  EXPECT_EQ(std::make_pair(d.bonds[0].from, d.bonds[0].to), std::make_pair(1, 2));
  EXPECT_EQ(d.bonds[0].lines, 2);
  EXPECT_EQ(std::make_pair(d.bonds[1].from, d.bonds[1].to), std::make_pair(2, 3));
  ASSERT_TRUE(Lay(d));
  for (const MolBond& b : d.bonds) EXPECT_TRUE(d.BondContains(b, b.midX, b.midY));
}

}  // namespace
