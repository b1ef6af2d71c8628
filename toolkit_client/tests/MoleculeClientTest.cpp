// Molecule clients through the registered server (the registry environment is set up in ClientTest.cpp).
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "toolkit_client/CZTAtom.h"
#include "toolkit_client/CZTBond.h"
#include "toolkit_client/CZTCanonicalizer.h"
#include "toolkit_client/CZTConnectionTable.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"
#include "toolkit_client/CZTFragment.h"
#include "toolkit_client/CZTFragmenter.h"
#include "toolkit_client/CZTFragments.h"
#include "toolkit_client/CZTMOLFileIO.h"
#include "toolkit_client/CZTRingFinder.h"

namespace {

// A V2000 molfile for the chain C-C-O with no hydrogens listed. The bond lines count atoms from 1,
// while the clients count from 0, so the bond written as 2 3 is GetBond(1, 2) and the oxygen is
// atom 2.
const char* kEthanol =
    "ethanol\n  test\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.4000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0  0  0  0\n  2  3  1  0  0  0  0\nM  END\n";

// The ASSERT macros return without a value, so a helper that returns the table has to use EXPECT.
// After a failed read the test is marked failed but still goes on with the table as the read left
// it.
std::unique_ptr<CZTElementIO> Elements() {
  auto elements = std::make_unique<CZTElementIO>();
  EXPECT_TRUE(CZTElementIniFile::Read(ZT_ELEMENTS_INI, "Element Table", *elements));
  return elements;
}

}  // namespace

TEST(MoleculeClients, ReadAtomsBondsAndTable) {
  auto elements = Elements();
  // The readers, GetAtom, GetBond and the bond's end getters return a new client that the caller
  // must delete, hence the unique_ptr around each result.
  std::unique_ptr<CZTConnectionTable> table(CZTMOLFileIO::ReadConnectionTableFromString(kEthanol, *elements));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetAtomCount(), 3);
  EXPECT_EQ(table->GetBondCount(), 2);
  // The six hydrogens are implied by the open valences, CH3 + CH2 + OH = 3 + 2 + 1.
  EXPECT_EQ(table->GetFormula(), "C2H6O");
  std::unique_ptr<CZTAtom> oxygen(table->GetAtom(2));
  ASSERT_NE(oxygen, nullptr);
  EXPECT_EQ(oxygen->GetSymbol(), "O");
  EXPECT_EQ(oxygen->GetAtomicNumber(), 8);
  EXPECT_EQ(oxygen->GetHydrogenCount(), 1);
  // A refused number leaves the atom as it was: the copy made further down still reads "O".
  EXPECT_FALSE(oxygen->SetAtomicNumber(104));
  EXPECT_TRUE(oxygen->SetChargeState(-1));
  EXPECT_EQ(oxygen->GetChargeState(), -1);
  // The -1 start values make sure that a call which returns true without writing x is noticed.
  float x = -1, y = -1, z = -1;
  EXPECT_TRUE(oxygen->GetCoordinates(x, y, z));
  EXPECT_FLOAT_EQ(x, 2.4f);

  EXPECT_EQ(table->GetBond(0, 2), nullptr);  // not bonded: null, never an empty client
  std::unique_ptr<CZTBond> bond(table->GetBond(1, 2));
  ASSERT_NE(bond, nullptr);
  EXPECT_EQ(bond->GetType(), 1);
  std::unique_ptr<CZTAtom> from(bond->GetFromAtom()), to(bond->GetToAtom());
  ASSERT_NE(from, nullptr);
  EXPECT_EQ(from->GetIndex(), 1);
  // Both sides are dereferenced because comparing the pointers would only compare two client
  // objects. These are separate clients, and they are equal because they stand for the same atom.
  EXPECT_TRUE(*to == *oxygen);
  std::unique_ptr<CZTAtom> c1(table->GetAtom(0));
  EXPECT_FALSE(*c1 == *oxygen);
  EXPECT_TRUE(from->IsConnectedTo(oxygen.get()));
  EXPECT_FALSE(c1->IsConnectedTo(oxygen.get()));
  EXPECT_FALSE(c1->IsConnectedTo(nullptr));
  EXPECT_FALSE(bond->SetFromAtom(nullptr));

  CZTAtom copy;
  copy = *oxygen;
  EXPECT_EQ(copy.GetSymbol(), "O");
  EXPECT_TRUE(copy.SetSymbol("N"));
  EXPECT_EQ(oxygen->GetSymbol(), "O");  // the copy is its own atom
}

TEST(MoleculeClients, TableTextsAreSetAndReadBack) {
  auto elements = Elements();
  std::unique_ptr<CZTConnectionTable> table(CZTMOLFileIO::ReadConnectionTableFromString(kEthanol, *elements));
  ASSERT_NE(table, nullptr);
  // Each row pairs a setter with the getter that must return its text, so a further text property
  // needs only a further row.
  const struct {
    bool (CZTConnectionTable::*set)(const char*);
    std::string (CZTConnectionTable::*get)();
    const char* text;
  } cases[] = {{&CZTConnectionTable::SetMemberName, &CZTConnectionTable::GetMemberName, "ethyl alcohol"},
               {&CZTConnectionTable::SetMemberTag, &CZTConnectionTable::GetMemberTag, "E-7"},
               {&CZTConnectionTable::SetFormula, &CZTConnectionTable::GetFormula, "C2H5OH"}};
  for (const auto& c : cases) {
    // unique_ptr has no ->* operator, so the member pointers are applied to the raw pointer.
    EXPECT_TRUE((table.get()->*c.set)(c.text)) << c.text;
    // The formula comes back as written: "C2H5OH" is not rearranged into the "C2H6O" that the
    // reader produced.
    EXPECT_EQ((table.get()->*c.get)(), c.text);
    // No text: refused, the text kept.
    EXPECT_FALSE((table.get()->*c.set)(nullptr)) << c.text;
    EXPECT_EQ((table.get()->*c.get)(), c.text);
  }
}

TEST(MoleculeClients, RingsCanonicalRanksAndFragments) {
  auto elements = Elements();
  std::unique_ptr<CZTConnectionTable> table(CZTMOLFileIO::ReadConnectionTableFromString(kEthanol, *elements));
  ASSERT_NE(table, nullptr);
  // Ethanol has no ring, so true means that the search ran, not that a ring was found.
  EXPECT_TRUE(CZTRingFinder::FindRings(table.get()));
  EXPECT_FALSE(CZTRingFinder::FindRings(nullptr));

  CZTFragmenter fragmenter;
  EXPECT_EQ(fragmenter.Fragments(), nullptr);
  ASSERT_TRUE(fragmenter.Fragment(*elements, table.get()));
  // The collection is owned here, but the entries from At and FindFragment are used as plain
  // pointers and never deleted, so keep the collection alive while they are in use.
  std::unique_ptr<CZTFragments> fragments(fragmenter.Fragments());
  ASSERT_NE(fragments, nullptr);
  // Five fits one entry for the whole molecule plus one for each side of the two bonds, 1 + 2 x 2.
  ASSERT_EQ(fragments->Size(), 5u);
  ASSERT_NE(fragments->At(0), nullptr);
  EXPECT_EQ(fragments->At(0)->Formula(), "CH3");

  // The whole-molecule entry has atom 0 on its left and nothing on its right.
  std::unique_ptr<CZTAtom> c1(table->GetAtom(0)), c2(table->GetAtom(1));
  CZTFragment* whole = fragments->FindFragment(c1.get(), nullptr);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->RightAtom(), nullptr);
  EXPECT_EQ(whole->Formula(), "C2H6O");
  // The left atom is on the side that is kept and the right atom on the side cut away, so (C1, C2)
  // is the methyl group.
  CZTFragment* methyl = fragments->FindFragment(c1.get(), c2.get());
  ASSERT_NE(methyl, nullptr);
  EXPECT_EQ(methyl->Formula(), "CH3");
  // Null has a meaning only on the right; a null left atom finds no entry.
  EXPECT_EQ(fragments->FindFragment(nullptr, c2.get()), nullptr);

  EXPECT_TRUE(CZTCanonicalizer::Canonicalize(table.get()));
  std::unique_ptr<CZTAtom> last(table->GetAtom(2));
  // Rank 3 for the atom at index 2 shows that a rank is not an index: among three atoms the
  // highest rank here equals the atom count.
  EXPECT_EQ(last->GetRank(), 3);
  CZTConnectionTable empty;
  EXPECT_FALSE(CZTCanonicalizer::Canonicalize(&empty));
}

TEST(MoleculeClients, ReaderArguments) {
  auto elements = Elements();
  EXPECT_EQ(CZTMOLFileIO::ReadConnectionTableFromFile("", *elements), nullptr);
  EXPECT_EQ(CZTMOLFileIO::ReadConnectionTableFromFile(nullptr, *elements), nullptr);
  EXPECT_EQ(CZTMOLFileIO::ReadConnectionTableFromString("no counts line\n", *elements), nullptr);
  // The process id keeps test processes that run at the same time from overwriting or removing
  // each other's file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("client-ethanol-" + std::to_string(::getpid()) + ".mol")).string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the reader opens it.
  std::ofstream(path) << kEthanol;
  std::unique_ptr<CZTConnectionTable> table(CZTMOLFileIO::ReadConnectionTableFromFile(path.c_str(), *elements));
  // Removed before the assertion, since a failing ASSERT returns at once and would leave the file
  // behind.
  std::filesystem::remove(path);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetAtomCount(), 3);
}

TEST(MoleculeClients, RemoveBondSucceedsWhetherOrNotTheRecordWasThere) {
  auto elements = Elements();
  std::unique_ptr<CZTConnectionTable> table(CZTMOLFileIO::ReadConnectionTableFromString(kEthanol, *elements));
  ASSERT_NE(table, nullptr);
  std::unique_ptr<CZTAtom> c1(table->GetAtom(0)), oxygen(table->GetAtom(2));
  std::unique_ptr<CZTBond> bond(table->GetBond(0, 1));  // the record in C1's list
  ASSERT_NE(bond, nullptr);
  EXPECT_TRUE(oxygen->RemoveBond(bond.get()));  // not in the oxygen's list: the toolkit answers S_FALSE
  EXPECT_EQ(oxygen->GetBondCount(), 1);
  EXPECT_TRUE(c1->RemoveBond(bond.get()));
  // Only the bond count tells whether a record was removed, because RemoveBond returned true both
  // times.
  EXPECT_EQ(c1->GetBondCount(), 0);
  EXPECT_FALSE(c1->RemoveBond(nullptr));
}

namespace {

// A client made from an interface pointer takes a reference of its own: after it is gone, the pointer still
// holds exactly the references it had before.
template <class I, class Client>
void ExpectOwnReference(const Client& first) {
  // The conversion hands out a reference that the receiver must release. With `first` holding one,
  // the count goes to 2 here, to 3 with the QueryInterface and back to 2 once `d` is released.
  IDispatch* d = first;
  ASSERT_NE(d, nullptr);
  I* p = nullptr;
  ASSERT_EQ(d->QueryInterface(I::iid, reinterpret_cast<void**>(&p)), S_OK);
  d->Release();
  { Client second(p); }
  // Release returns the references that remain. A client that took over the pointer's reference
  // instead of adding its own would already have used it up, and the result would not be 1.
  EXPECT_EQ(p->Release(), 1u);  // only `first`'s reference is left
}

}  // namespace

TEST(MoleculeClients, ClientFromAPointerAddsAReference) {
  CZTAtom atom;
  CZTBond bond;
  CZTConnectionTable table;
  ExpectOwnReference<IZTAtom>(atom);
  ExpectOwnReference<IZTBond>(bond);
  ExpectOwnReference<IZTConnectionTable>(table);
  // The cast selects the constructor that takes an interface pointer. A client without an atom
  // answers -1 as its index.
  CZTAtom none(static_cast<IZTAtom*>(nullptr));
  EXPECT_EQ(none.GetIndex(), -1);
}
