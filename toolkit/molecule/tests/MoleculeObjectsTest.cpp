/*
 * Exercises the COM-style objects that wrap the molecule model, checking result codes, argument
 * limits and whether a change reaches the table or only a copy. Most cases read the ethanol text
 * into a table and work on it through the interfaces, so atoms 0 and 1 are the carbons and atom 2
 * is the oxygen until something reorders them. The later cases replace and drop atoms, read a file
 * without end, and run short of memory in a child process.
 */
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "toolkit/server/ZTAtom.h"
#include "toolkit/server/ZTBond.h"
#include "toolkit/server/ZTCanonicalizer.h"
#include "toolkit/server/ZTConnectionTable.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTFragmenter.h"
#include "toolkit/server/ZTMOLFileIO.h"
#include "toolkit/server/ZTRingFinder.h"
#include "toolkit/molecule/tests/MoleculeBuilder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

using molecule_test::kEthanol;

// GoogleTest builds a new fixture for each test, so changes made to a table or reader do not carry
// over. A failed ASSERT in SetUp keeps the test body from running.
class MoleculeObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ZTElementIO::CreateInstance(&m_elements), S_OK);
    // The cast reaches the implementation class, because the element data is loaded through its
    // Table().
    ASSERT_TRUE(static_cast<ZTElementIO*>(m_elements.Get())->Table().ReadElementIni(ZT_ELEMENTS_INI, "Element Table"));
    ASSERT_EQ(ZTMOLFileIO::CreateInstance(&m_reader), S_OK);
  }

  // EXPECT is used because ASSERT needs a function returning void. A failed read therefore comes
  // back as an empty pointer, which callers check before using the table.
  ComPtr<IZTConnectionTable> Read(const std::string& text) {
    ComPtr<IZTConnectionTable> table;
    BSTR b = nullptr;
    zt::ToBstr(text, &b);
    EXPECT_EQ(m_reader->ReadConnectionTableFromString(b, m_elements.Get(), &table), S_OK);
    SysFreeString(b);
    return table;
  }

  ComPtr<IZTElementIO> m_elements;
  ComPtr<IZTMOLFileIO> m_reader;
};

// Takes over the string: it is freed here after conversion, so the caller must not use or free it
// again.
std::string Text(BSTR b) {
  std::string s = zt::ToAnsi(b);
  SysFreeString(b);
  return s;
}

}  // namespace

TEST_F(MoleculeObjects, AtomPropertiesAndTheirRanges) {
  auto table = Read(kEthanol);
  ASSERT_TRUE(table);
  ComPtr<IZTAtom> atom;
  ASSERT_EQ(table->get_Atom(2, &atom), S_OK);
  BSTR symbol = nullptr;
  ASSERT_EQ(atom->get_Symbol(&symbol), S_OK);
  EXPECT_EQ(Text(symbol), "O");
  EXPECT_EQ(atom->put_AtomicNumber(0), E_INVALIDARG);
  EXPECT_EQ(atom->put_AtomicNumber(104), E_INVALIDARG);
  // The limits are -20 and 20 inclusive, so 21 is the first value refused and -20 the last one
  // taken.
  EXPECT_EQ(atom->put_isotope(21), E_INVALIDARG);
  EXPECT_EQ(atom->put_isotope(-20), S_OK);
  EXPECT_EQ(atom->put_StereoParity(4), E_INVALIDARG);
  EXPECT_EQ(atom->put_HydrogenCount(-1), E_INVALIDARG);
  SHORT h = 0;
  ASSERT_EQ(atom->get_HydrogenCount(&h), S_OK);
  // Oxygen's two minus the single bond to carbon leaves one. It also shows that the refused calls
  // above changed neither the element nor the count.
  EXPECT_EQ(h, 1);
  ASSERT_EQ(atom->put_y(2.5f), S_OK);
  FLOAT x = -1, y = -1, z = -1;
  ASSERT_EQ(atom->GetCoordinates(&x, &y, &z), S_OK);
  EXPECT_FLOAT_EQ(x, 2.4f);
  EXPECT_FLOAT_EQ(y, 2.5f);
  // A single null pointer fails the whole call before any coordinate is written.
  EXPECT_EQ(atom->GetCoordinates(&x, nullptr, &z), E_POINTER);

  // Writes through the atom object change the table's atom.
  ComPtr<IZTAtom> again;
  ASSERT_EQ(table->get_Atom(2, &again), S_OK);
  ASSERT_EQ(again->get_y(&y), S_OK);
  EXPECT_FLOAT_EQ(y, 2.5f);

  // An atom object of the class factory refers to no atom until SetEqualTo gives it a copy of its own.
  ComPtr<IZTAtom> loose;
  ASSERT_EQ(ZTAtom::CreateInstance(&loose), S_OK);
  LONG index = 0;
  EXPECT_EQ(loose->get_index(&index), E_FAIL);
  ASSERT_EQ(loose->SetEqualTo(atom.Get()), S_OK);
  // The write goes to the private copy, so the table's atom still reads 2.5 below.
  ASSERT_EQ(loose->put_y(9.0f), S_OK);
  ASSERT_EQ(atom->get_y(&y), S_OK);
  EXPECT_FLOAT_EQ(y, 2.5f);

  VARIANT_BOOL connected = VARIANT_TRUE;
  ComPtr<IZTAtom> c2;
  ASSERT_EQ(table->get_Atom(1, &c2), S_OK);
  ASSERT_EQ(atom->IsConnectedTo(c2.Get(), &connected), S_OK);
  EXPECT_EQ(connected, VARIANT_TRUE);
  EXPECT_EQ(atom->IsConnectedTo(nullptr, &connected), E_POINTER);
}

TEST_F(MoleculeObjects, TableBondsAndFlags) {
  auto table = Read(kEthanol);
  ASSERT_TRUE(table);
  LONG count = 0;
  ASSERT_EQ(table->BondCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  ComPtr<IZTBond> bond;
  // S_FALSE is a success code, so SUCCEEDED would not tell that atoms 0 and 2 are unbonded; the
  // empty pointer does.
  EXPECT_EQ(table->Bond(0, 2, &bond), S_FALSE);
  EXPECT_FALSE(bond);
  ASSERT_EQ(table->Bond(0, 1, &bond), S_OK);
  EXPECT_EQ(bond->put_Type(8), E_INVALIDARG);
  EXPECT_EQ(bond->put_Order(2.5f), E_INVALIDARG);
  EXPECT_EQ(bond->put_Topology(3), E_INVALIDARG);
  ComPtr<IZTAtom> a0, a1;
  table->get_Atom(0, &a0);
  table->get_Atom(1, &a1);
  VARIANT_BOOL between = VARIANT_FALSE;
  // The atoms are passed against the direction of the record, 1 before 0, and still match.
  ASSERT_EQ(bond->get_IsBetween(a1.Get(), a0.Get(), &between), S_OK);
  EXPECT_EQ(between, VARIANT_TRUE);

  // RemoveBond takes out the very record; a copy added by AddBond is another record.
  SHORT before = 0, after = 0;
  a0->BondCount(&before);
  // The atom now holds two equal records, while the bond object still refers to the first.
  ASSERT_EQ(a0->AddBond(bond.Get()), S_OK);
  a0->BondCount(&after);
  EXPECT_EQ(after, before + 1);
  ASSERT_EQ(a0->RemoveBond(bond.Get()), S_OK);
  // The added copy is still in the list, but records are matched by address, so the second removal
  // finds nothing.
  EXPECT_EQ(a0->RemoveBond(bond.Get()), S_FALSE);
  SHORT type = 0;
  EXPECT_EQ(bond->get_Type(&type), S_OK);  // still valid after its removal

  EXPECT_EQ(table->put_Chiral(1), S_OK);
  VARIANT_BOOL chiral = VARIANT_TRUE;
  table->get_Chiral(&chiral);
  EXPECT_EQ(chiral, VARIANT_FALSE);  // only -1 is true
  VARIANT_BOOL enabled = VARIANT_FALSE;
  table->get_Enabled(&enabled);
  EXPECT_EQ(enabled, VARIANT_TRUE);
  EXPECT_EQ(table->put_MonoisotopicMass(-1.0), E_INVALIDARG);
  EXPECT_EQ(table->put_AtomCount(-1), E_INVALIDARG);
  ComPtr<IZTAtom> none;
  // An attachment point that was never set gives the same code as the atom index out of range
  // below.
  EXPECT_EQ(table->get_AttachmentPoint(0, &none), E_INVALIDARG);
  EXPECT_EQ(table->get_Atom(7, &none), E_INVALIDARG);
}

TEST_F(MoleculeObjects, CanonicalizeRingsAndFragments) {
  ComPtr<IZTConnectionTable> empty;
  ASSERT_EQ(ZTConnectionTable::CreateInstance(&empty), S_OK);
  ComPtr<IZTCanonicalizer> canonicalizer;
  ASSERT_EQ(ZTCanonicalizer::CreateInstance(&canonicalizer), S_OK);
  EXPECT_EQ(canonicalizer->Canonicalize(empty.Get()), E_INVALIDARG);
  EXPECT_EQ(canonicalizer->Canonicalize(nullptr), E_POINTER);

  auto table = Read(kEthanol);
  ASSERT_TRUE(table);
  ComPtr<IZTRingFinder> rings;
  ASSERT_EQ(ZTRingFinder::CreateInstance(&rings), S_OK);
  ASSERT_EQ(rings->FindRings(table.Get()), S_OK);

  ComPtr<IZTFragmenter> fragmenter;
  ASSERT_EQ(ZTFragmenter::CreateInstance(&fragmenter), S_OK);
  Variant fragments;
  // Before the first Fragment call there is no result, which is reported as a success code with an
  // empty variant.
  EXPECT_EQ(fragmenter->get_Fragments(&fragments), S_FALSE);
  EXPECT_EQ(fragments.vt, VT_EMPTY);
  ASSERT_EQ(fragmenter->Fragment(m_elements.Get(), table.Get()), S_OK);
  ASSERT_EQ(fragmenter->get_Fragments(&fragments), S_OK);
  ASSERT_EQ(fragments.vt, VT_DISPATCH);
  ComPtr<IZTFragments> list;
  ASSERT_EQ(fragments.pdispVal->QueryInterface(IZTFragments::iid, reinterpret_cast<void**>(&list)), S_OK);
  LONG count = 0;
  ASSERT_EQ(list->get_Count(&count), S_OK);
  // Cutting C-C gives CH3 and CH2OH, cutting C-O gives C2H5 and OH, and the uncut molecule makes
  // five.
  EXPECT_EQ(count, 5);
  Variant item;
  // Items are numbered from 1 to the count, so 0 and count + 1 are both refused. A refusal leaves
  // a null object pointer in the variant, so the next call can overwrite it without losing a
  // reference.
  EXPECT_EQ(list->get_Item(0, &item), E_INVALIDARG);
  EXPECT_EQ(item.vt, VT_UNKNOWN);
  EXPECT_EQ(item.punkVal, nullptr);
  EXPECT_EQ(list->get_Item(count + 1, &item), E_INVALIDARG);
  ASSERT_EQ(list->get_Item(1, &item), S_OK);
  ComPtr<IZTFragment> lightest;
  ASSERT_EQ(item.pdispVal->QueryInterface(IZTFragment::iid, reinterpret_cast<void**>(&lightest)), S_OK);
  BSTR formula = nullptr;
  ASSERT_EQ(lightest->get_Formula(&formula), S_OK);
  // The list runs from light to heavy, and CH3 at about 15 comes before OH at about 17.
  EXPECT_EQ(Text(formula), "CH3");
  ComPtr<IZTAtom> right;
  EXPECT_EQ(lightest->get_RightAtom(&right), S_OK);
  item.Clear();                                   // an out VARIANT is overwritten, not cleared, by the callee
  ASSERT_EQ(list->get_Item(count, &item), S_OK);  // the whole molecule, heaviest
  ComPtr<IZTFragment> whole;
  ASSERT_EQ(item.pdispVal->QueryInterface(IZTFragment::iid, reinterpret_cast<void**>(&whole)), S_OK);
  ComPtr<IZTAtom> noAtom;
  // The uncut molecule has no atom on the far side of a cut, so the call succeeds with S_FALSE and
  // an empty pointer.
  EXPECT_EQ(whole->get_RightAtom(&noAtom), S_FALSE);
  EXPECT_FALSE(noAtom);
  ComPtr<IUnknown> enumerator;
  ASSERT_EQ(list->get__NewEnum(&enumerator), S_OK);

  // Ranking comes after the fragment checks because it may move atoms to other slots. Ranks start
  // at 1 and follow slot order, so the last of three slots holds rank 3.
  ASSERT_EQ(canonicalizer->Canonicalize(table.Get()), S_OK);
  ComPtr<IZTAtom> last;
  ASSERT_EQ(table->get_Atom(2, &last), S_OK);
  LONG rank = 0;
  last->get_Rank(&rank);
  EXPECT_EQ(rank, 3);
}

TEST_F(MoleculeObjects, ReaderArguments) {
  ComPtr<IZTConnectionTable> table;
  BSTR text = nullptr;
  zt::ToBstr("no counts line here\n", &text);
  // Text without a table gives E_OUTOFMEMORY, whereas E_INVALIDARG marks a missing argument. A
  // caller cannot take the first code as proof that memory ran out.
  EXPECT_EQ(m_reader->ReadConnectionTableFromString(text, m_elements.Get(), &table), E_OUTOFMEMORY);
  EXPECT_EQ(m_reader->ReadConnectionTableFromString(text, nullptr, &table), E_INVALIDARG);
  EXPECT_EQ(m_reader->ReadConnectionTableFromString(text, m_elements.Get(), nullptr), E_POINTER);
  SysFreeString(text);
  // By COM convention a null BSTR stands for an empty string.
  BSTR empty = nullptr;
  EXPECT_EQ(m_reader->ReadConnectionTableFromString(empty, m_elements.Get(), &table), E_INVALIDARG);

  // The process id keeps test runs on the same machine from sharing a file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("ethanol-" + std::to_string(::getpid()) + ".mol")).string();
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the reader opens it.
  std::ofstream(path) << kEthanol;
  BSTR name = nullptr;
  zt::ToBstr(path, &name);
  ASSERT_EQ(m_reader->ReadConnectionTableFromFile(name, m_elements.Get(), &table), S_OK);
  SysFreeString(name);
  std::remove(path.c_str());
  LONG atoms = 0;
  table->get_AtomCount(&atoms);
  EXPECT_EQ(atoms, 3);
  BSTR missing = nullptr;
  zt::ToBstr("/nonexistent/x.mol", &missing);
  EXPECT_EQ(m_reader->ReadConnectionTableFromFile(missing, m_elements.Get(), &table), E_INVALIDARG);
  SysFreeString(missing);
}

// The sequence that used to read freed memory: a table atom replaced (here by a copy of its neighbour, whose
// records point back at the replaced atom), then every algorithm run; then the table shrunk below its
// attachment and connection points.
TEST_F(MoleculeObjects, ReplacedAndDroppedAtomsLeaveNothingDangling) {
  auto table = Read(kEthanol);
  ASSERT_TRUE(table);
  ComPtr<IZTAtom> middle, replacement, oxygen;
  ASSERT_EQ(table->get_Atom(1, &middle), S_OK);
  ASSERT_EQ(ZTAtom::CreateInstance(&replacement), S_OK);
  // The replacement owns a copy of atom 1, including a record that leads to atom 0, the very atom
  // it is about to replace.
  ASSERT_EQ(replacement->SetEqualTo(middle.Get()), S_OK);
  ASSERT_EQ(table->put_Atom(0, replacement.Get()), S_OK);
  LONG n = 0;
  ASSERT_EQ(table->get_AtomCount(&n), S_OK);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(table->BondCount(&n), S_OK);
  EXPECT_EQ(n, 1);  // C2-O stays; C1-C2 went with C1
  SHORT records = 0;
  ASSERT_EQ(middle->BondCount(&records), S_OK);
  // The middle carbon itself was not replaced, so its object stays usable; it lost the record to
  // the old atom 0 and kept the one to oxygen.
  EXPECT_EQ(records, 1);

  ComPtr<IZTRingFinder> rings;
  ComPtr<IZTCanonicalizer> canonicalizer;
  ComPtr<IZTFragmenter> fragmenter;
  ASSERT_EQ(ZTRingFinder::CreateInstance(&rings), S_OK);
  ASSERT_EQ(ZTCanonicalizer::CreateInstance(&canonicalizer), S_OK);
  ASSERT_EQ(ZTFragmenter::CreateInstance(&fragmenter), S_OK);
  EXPECT_EQ(rings->FindRings(table.Get()), S_OK);
  EXPECT_EQ(fragmenter->Fragment(m_elements.Get(), table.Get()), S_OK);
  EXPECT_EQ(canonicalizer->Canonicalize(table.Get()), S_OK);

  // Shrinking empties the points that named the dropped atom.
  ASSERT_EQ(table->get_Atom(2, &oxygen), S_OK);
  // Ranking may have moved atoms, so slot 2 was fetched afresh above: it is the slot the shrink
  // drops, whatever element it holds.
  ASSERT_EQ(table->put_AttachmentPoint(1, oxygen.Get()), S_OK);
  ASSERT_EQ(table->put_ConnectionPointCount(1), S_OK);
  ASSERT_EQ(table->put_ConnectionPoint(0, oxygen.Get()), S_OK);
  // These objects only borrow table atoms, so they are let go before the shrink destroys the atom
  // in slot 2.
  oxygen.Reset();
  middle.Reset();
  ASSERT_EQ(table->put_AtomCount(2), S_OK);
  ComPtr<IZTAtom> point;
  // A point emptied by the shrink reads like one that was never set.
  EXPECT_EQ(table->get_AttachmentPoint(1, &point), E_INVALIDARG);
  EXPECT_EQ(table->get_ConnectionPoint(0, &point), E_INVALIDARG);
  ASSERT_EQ(table->BondCount(&n), S_OK);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(rings->FindRings(table.Get()), S_OK);
  EXPECT_EQ(fragmenter->Fragment(m_elements.Get(), table.Get()), S_OK);
  EXPECT_EQ(canonicalizer->Canonicalize(table.Get()), S_OK);
}

// A device that never ends is read no further than the size cap and fails like text without a table.
TEST_F(MoleculeObjects, EndlessFileIsRefused) {
  ComPtr<IZTConnectionTable> table;
  BSTR name = nullptr;
  zt::ToBstr("/dev/zero", &name);
  EXPECT_EQ(m_reader->ReadConnectionTableFromFile(name, m_elements.Get(), &table), E_OUTOFMEMORY);
  SysFreeString(name);
  EXPECT_FALSE(table);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC predefines __SANITIZE_ADDRESS__ when AddressSanitizer is on; the test below then skips
// itself.
#define KORVANE_ASAN_ALLOCATOR 1
#endif

// With the address space held small, a count too large for memory and a file read that cannot grow fail with
// E_OUTOFMEMORY, and the table keeps what it had.
TEST_F(MoleculeObjects, AllocationFailureIsReportedNotThrown) {
#ifdef KORVANE_ASAN_ALLOCATOR
  GTEST_SKIP() << "the sanitizer's allocator aborts on failure instead of throwing";
#else
  auto table = Read(kEthanol);
  ASSERT_TRUE(table);
  // Runs in the child process of EXPECT_EXIT, because the lowered limit and _Exit would ruin the
  // remaining tests. Exit code 0 means every check held, 1 that one failed, and 2 that the limit
  // could not be set up.
  const auto run = [&] {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      // The first number in statm is the total program size in pages.
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    // The cap is the present size plus 32 MiB: 50,000 pages of 4096 bytes make 204,800,000, and
    // adding 33,554,432 gives 238,354,432 bytes.
    const rlim_t cap = static_cast<rlim_t>(pages) * 4096 + (rlim_t{32} << 20);
    const rlimit limit{cap, cap};
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    LONG atoms = -1, points = -1;
    // That is 2,147,483,647 slots; at one 8-byte pointer each they would need about 16 GiB, far
    // above the cap.
    bool ok = table->put_AtomCount(0x7fffffff) == E_OUTOFMEMORY;
    // The failed resize must leave the three atoms in place, and likewise the connection point
    // count at 0 below.
    ok = ok && table->get_AtomCount(&atoms) == S_OK && atoms == 3;
    ok = ok && table->put_ConnectionPointCount(0x7fffffff) == E_OUTOFMEMORY;
    ok = ok && table->get_ConnectionPointCount(&points) == S_OK && points == 0;
    ComPtr<IZTConnectionTable> read;
    BSTR name = nullptr;
    zt::ToBstr("/dev/zero", &name);
    ok = ok && m_reader->ReadConnectionTableFromFile(name, m_elements.Get(), &read) == E_OUTOFMEMORY;
    // _Exit skips destructors and exit handlers, so the child ends without running any of the test
    // program's teardown.
    std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
#endif
}
