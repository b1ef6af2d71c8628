/*
 * Checks the plain C++ molecule model without the COM layer: which values the setters take, what
 * atoms derive from their symbol and bonds, and who owns bond records. Tables come from Build,
 * where one bond is normally a pair of opposite records, so record counts per atom and bond counts
 * per table differ. The last case replaces and drops atoms, then runs ring search and ranking on
 * what is left, since stale pointers would show there.
 */
#include "toolkit/molecule/CCanonicalRanker.h"
#include "toolkit/molecule/CConnectionTable.h"
#include "toolkit/molecule/CRingFinder.h"
#include "toolkit/molecule/tests/MoleculeBuilder.h"

#include <gtest/gtest.h>

#include <set>

using namespace molecule_test;

TEST(MoleculeModel, BondSettersAcceptOnlyTheirValues) {
  CBond bond;
  // The rows run in order on one bond, so a refused row expects what the row before it stored:
  // types 8 and 0 both leave the order 2.0 set by type 7.
  const struct {
    int16_t type;
    bool ok;
    float order;
  } types[] = {{1, true, 1.0f}, {2, true, 2.0f}, {3, true, 3.0f},  {4, true, 1.5f}, {5, true, 1.0f},
               {6, true, 1.0f}, {7, true, 2.0f}, {8, false, 2.0f}, {0, false, 2.0f}};
  for (auto c : types) {
    EXPECT_EQ(bond.SetType(c.type), c.ok) << c.type;
    EXPECT_EQ(bond.GetOrder(), c.order) << c.type;
  }
  // Near values are snapped to an accepted order, 1.55 to 1.5 and 1.05 to 1.0. A refused value
  // such as 2.5 keeps the 1.0 stored just before it.
  const struct {
    float order;
    bool ok;
    float stored;
  } orders[] = {{1.0f, true, 1.0f}, {1.55f, true, 1.5f}, {1.05f, true, 1.0f}, {2.5f, false, 1.0f},
                {3.0f, true, 3.0f}, {0.5f, false, 3.0f}, {3.5f, false, 3.0f}};
  for (auto c : orders) {
    EXPECT_EQ(bond.SetOrder(c.order), c.ok) << c.order;
    EXPECT_EQ(bond.GetOrder(), c.stored) << c.order;
  }
  EXPECT_EQ(bond.GetType(), 7);  // the order alone leaves the type
  EXPECT_FALSE(bond.SetTopology(3));
  EXPECT_TRUE(bond.SetTopology(2));
}

TEST(MoleculeModel, AtomsDeriveNumbersFromSymbolAndBonds) {
  CAtom deuterium;
  deuterium.SetSymbol("2H");
  EXPECT_EQ(deuterium.GetAtomicNumber(), 1);
  EXPECT_EQ(deuterium.GetValence(), 1);
  EXPECT_EQ(deuterium.GetHydrogenCount(), -1);  // a new atom's -1 stands until a count is stored

  // symbol, charge, bond types, expected implicit hydrogens
  const struct {
    const char* symbol;
    int16_t charge;
    std::vector<int16_t> bonds;
    int16_t hydrogens;
  } cases[] = {{"C", 0, {1, 1, 2}, 0}, {"C", 0, {4, 4}, 1}, {"S", 0, {2, 2}, 0}, {"N", 1, {1, 1, 1}, 1},
               {"C", 0, {1}, 3},       {"R#", 0, {1}, 1},   {"O", 0, {}, 2}};
  for (const auto& c : cases) {
    // Declared before the atom so that it is destroyed after it: the atom's bond records point
    // here until they go.
    CAtom other;
    CAtom atom;
    atom.SetSymbol(c.symbol);
    atom.SetCharge(c.charge);
    // Without this the count would stay at -1. The carbon rows then expect what four minus the
    // summed bond orders leaves: 1+1+2 gives 0, 1.5+1.5 gives 1, and one single bond gives 3.
    atom.SetHydrogenCount(0);
    for (int16_t type : c.bonds) {
      auto bond = std::make_unique<CBond>(&atom, &other);
      bond->SetType(type);
      atom.AddBond(std::move(bond));
    }
    EXPECT_EQ(atom.GetHydrogenCount(), c.hydrogens) << c.symbol;
  }
  CAtom rgroup;
  rgroup.SetSymbol("R#");
  EXPECT_EQ(rgroup.GetAtomicNumber(), 0);
  EXPECT_EQ(rgroup.GetValence(), 0);
  EXPECT_FALSE(rgroup.SetAtomicNumber(104));
  EXPECT_FALSE(rgroup.SetStereoParity(4));
}

TEST(MoleculeModel, AtomCopyOwnsCopiesOfItsBonds) {
  auto table = Build({"C", "O"}, {{0, 1, 2}});
  // The copied record is a different object, yet its far end is still the table's own atom 1:
  // copying an atom does not copy its neighbours.
  CAtom copy(*table->GetAtom(0));
  ASSERT_EQ(copy.BondCount(), 1);
  EXPECT_NE(copy.GetBond(0), table->GetAtom(0)->GetBond(0));
  EXPECT_EQ(copy.GetBond(0)->GetToAtom(), table->GetAtom(1));
  EXPECT_EQ(copy.GetBond(0)->GetType(), 2);
  // The same record added twice stays once.
  CBond* own = copy.GetBond(0);
  // The pointer is already owned by the atom, so AddBond has to recognise it and give up the
  // second ownership; otherwise the record would be deleted twice.
  copy.AddBond(std::unique_ptr<CBond>(own));
  EXPECT_EQ(copy.BondCount(), 1);
  EXPECT_TRUE(copy.RemoveBond(own));
  EXPECT_FALSE(copy.RemoveBond(own));
  EXPECT_EQ(copy.GetBond(0), nullptr);
}

TEST(MoleculeModel, TableCountsAndSlots) {
  CConnectionTable empty;
  // Setting the count makes slots, not atoms: all three stay null until SetAtom fills them, and an
  // index past the end also reads as null.
  empty.SetAtomCount(3);
  EXPECT_EQ(empty.GetAtomCount(), 3);
  EXPECT_EQ(empty.GetBondCount(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(empty.GetAtom(i), nullptr);
  EXPECT_EQ(empty.GetAtom(3), nullptr);

  EXPECT_EQ(Build({"C", "C"}, {{0, 1}})->GetBondCount(), 1);
  // A record in one direction only does not count as a bond, while the pair in the line above
  // counts as one.
  EXPECT_EQ(Build({"C", "C"}, {{0, 1}}, false)->GetBondCount(), 0);

  auto table = Build({"C", "C", "O"}, {{0, 1}, {1, 2}});
  // Ranks 3, 1, 2 put the old atoms 1, 2, 0 into slots 0, 1, 2, so the oxygen ends up in slot 1.
  table->GetAtom(0)->SetRank(3);
  table->GetAtom(1)->SetRank(1);
  table->GetAtom(2)->SetRank(2);
  table->SortAtomsByRank();
  for (int k = 0; k < 3; ++k) {
    CAtom* atom = table->GetAtom(k);
    // Sorting also renumbers the atoms to match their slots and orders each atom's records by the
    // index of the neighbour.
    EXPECT_EQ(atom->GetIndex(), k);
    EXPECT_EQ(atom->GetRank(), k + 1);
    for (int b = 1; b < atom->BondCount(); ++b)
      EXPECT_LE(atom->GetBond(b - 1)->GetToAtom()->GetIndex(), atom->GetBond(b)->GetToAtom()->GetIndex());
  }
  EXPECT_EQ(table->GetAtom(1)->GetSymbol(), "O");

  table->SetMemberName("Leucine");
  EXPECT_EQ(table->GetMemberTag(), "");
  table->SetMemberTag("Leu");
  EXPECT_EQ(table->GetMemberName(), "Leu");  // the two properties share one text
}

namespace {

// True when every record of every atom starts and ends at an atom the table still holds.
bool RecordsStayInTable(CConnectionTable& table) {
  // The ends of a record are only compared with this set and never dereferenced, so a stale end is
  // found without touching freed memory.
  std::set<const CAtom*> live;
  for (int i = 0; i < table.GetAtomCount(); ++i) live.insert(table.GetAtom(i));
  for (int i = 0; i < table.GetAtomCount(); ++i) {
    const CAtom* atom = table.GetAtom(i);
    if (!atom) continue;
    for (int k = 0; k < atom->BondCount(); ++k)
      if (!live.count(atom->GetBond(k)->GetFromAtom()) || !live.count(atom->GetBond(k)->GetToAtom())) return false;
  }
  return true;
}

}  // namespace

TEST(MoleculeModel, DestroyedAtomsLeaveNoReferencesBehind) {
  auto table = Build({"C", "C", "O", "N"}, {{0, 1}, {1, 2}, {2, 3}});
  // The connection point list is sized before its slots are filled.
  table->SetConnectionPointCount(2);
  table->SetConnectionPoint(0, table->GetAtom(3));
  table->SetConnectionPoint(1, table->GetAtom(0));
  table->SetAttachmentPoint(0, table->GetAtom(3));
  table->SetAttachmentPoint(1, table->GetAtom(1));

  // Atom 1 replaced by a copy of its neighbour: the copy's own record back to atom 1 goes as well.
  auto copy = std::make_unique<CAtom>(*table->GetAtom(2));
  // The copy still carries index 2 from its source, so it is given the index of the slot it will
  // fill.
  copy->SetIndex(1);
  ASSERT_TRUE(table->SetAtom(1, std::move(copy)));
  EXPECT_TRUE(RecordsStayInTable(*table));
  // Atom 0 had only the record to the old atom 1. The copy keeps its record to atom 3 and atom 2
  // keeps its own to atom 3. The table still counts one bond, 2-3, because atom 3 has no record
  // back to the copy.
  EXPECT_EQ(table->GetAtom(0)->BondCount(), 0);
  EXPECT_EQ(table->GetAtom(1)->BondCount(), 1);
  EXPECT_EQ(table->GetAtom(2)->BondCount(), 1);
  EXPECT_EQ(table->GetAttachmentPoint(1), nullptr);
  EXPECT_EQ(table->GetAttachmentPoint(0), table->GetAtom(3));
  EXPECT_EQ(table->GetBondCount(), 1);

  // Shrinking drops the last two atoms and everything that named them; atom 0 stays a connection point.
  table->SetAtomCount(2);
  EXPECT_TRUE(RecordsStayInTable(*table));
  // The copy's last record led to atom 3, which is now gone.
  EXPECT_EQ(table->GetAtom(1)->BondCount(), 0);
  EXPECT_EQ(table->GetConnectionPoint(0), nullptr);
  EXPECT_EQ(table->GetConnectionPoint(1), table->GetAtom(0));
  EXPECT_EQ(table->GetAttachmentPoint(0), nullptr);
  EXPECT_EQ(table->GetBondCount(), 0);
  // Both algorithms have to accept two atoms with no bond between them.
  EXPECT_TRUE(CRingFinder::FindRings(table.get()));
  EXPECT_TRUE(CCanonicalRanker::Canonicalize(table.get()));
}
