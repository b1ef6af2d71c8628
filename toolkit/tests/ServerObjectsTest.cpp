/*
 * Creates the server classes directly, without a factory or registry, and pins down the status
 * codes, limits and side effects a COM client sees. Make supplies objects, B and Text carry
 * strings in and out, and ArrayVariant builds array arguments. The Server fixture fills one
 * element table, which the record lookups, ini files, formula parser, composition search and
 * isotope cluster then take as input. ForeignElementIO and Progress play the client's side, as a
 * table of another kind and as a callback.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "toolkit/server/ZTElementData.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTElementIniFile.h"
#include "toolkit/server/ZTElementalComposition.h"
#include "toolkit/server/ZTElementalParameters.h"
#include "toolkit/server/ZTFormulaData.h"
#include "toolkit/server/ZTFormulaParser.h"
#include "toolkit/server/ZTIsoCluster.h"
#include "toolkit/server/ZTMassSpectrum.h"
#include "toolkit/server/ZTSuperatomIniFile.h"
#include "toolkit/tests/TestTables.h"

using korvane::com::ComPtr;

namespace {

// A BSTR owned for the length of a test statement.
struct B {
  explicit B(const char* s) {
    std::u16string w = korvane::com::AnsiToWide(s);
    b = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  }
  // A temporary B dies at the end of the full expression, so its string is valid during the call
  // it is passed to and no longer.
  ~B() { SysFreeString(b); }
  // Lends the pointer and keeps ownership, so the receiver must not free it.
  operator BSTR() const { return b; }
  BSTR b;
};

// Takes ownership of a string returned by a getter and frees it after copying. The caller's
// pointer is dead afterwards.
std::string Text(BSTR b) {
  std::string s = zt::ToAnsi(b);
  SysFreeString(b);
  return s;
}

// A new object of server class T, one reference held.
template <class I, class T>
ComPtr<I> Make() {
  I* raw = nullptr;
  EXPECT_EQ(T::CreateInstance(&raw), S_OK);
  ComPtr<I> p;
  // Attach takes over the reference from CreateInstance. Adding another here would keep the object
  // alive after its last ComPtr is gone.
  p.Attach(raw);
  return p;
}

// An element table of another implementation: every member fails.
class ForeignElementIO : public zt::ZTObject<ForeignElementIO, IZTElementIO> {
 public:
  // Because the members fail, a success reported for this table cannot rest on data read from it.
  // The ini reader and the parser answer S_OK for it, while the isotope cluster refuses it.
  HRESULT Clear() override { return E_NOTIMPL; }
  HRESULT ClearElements() override { return E_NOTIMPL; }
  HRESULT ClearSuperatoms() override { return E_NOTIMPL; }
  HRESULT SetElement(BSTR, BSTR, LONG, LONG, VARIANT, VARIANT) override { return E_NOTIMPL; }
  HRESULT get_ElementCount(LONG*) override { return E_NOTIMPL; }
  HRESULT GetElement(LONG, IDispatch*) override { return E_NOTIMPL; }
  HRESULT GetElementBySymbol(BSTR, IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_IsotopeCount(LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT GetIsotope(LONG, LONG, IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_SuperatomCount(LONG*) override { return E_NOTIMPL; }
  HRESULT GetSuperatom(BSTR, IDispatch*) override { return E_NOTIMPL; }
  HRESULT GetSuperatomByIndex(LONG, IDispatch*) override { return E_NOTIMPL; }
  HRESULT SetSuperatom(BSTR, BSTR, BSTR, LONG) override { return E_NOTIMPL; }
};

// Builds a one-dimensional array with lower bound 1. The size must be the element size of vt:
// three VT_R8 values at 8 bytes copy 24 bytes. The caller owns the result and frees it with
// VariantClear.
VARIANT ArrayVariant(VARTYPE vt, const void* values, ULONG n, size_t size) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | vt;
  v.parray = SafeArrayCreateVector(vt, 1, n);
  void* data = nullptr;
  SafeArrayAccessData(v.parray, &data);
  std::memcpy(data, values, n * size);
  // Must pair with SafeArrayAccessData, since a locked array cannot be destroyed by VariantClear.
  SafeArrayUnaccessData(v.parray);
  return v;
}

class Server : public ::testing::Test {
 protected:
  void SetUp() override {
    io.Attach(Make<IZTElementIO, ZTElementIO>().Detach());
    // The downcast is valid because the line above created this very class. It gives access to the
    // native table, which is filled without going through the COM methods.
    LoadShippedTable(static_cast<ZTElementIO*>(io.Get())->Table());
  }
  ComPtr<IZTElementIO> io;
};

TEST_F(Server, ElementDataPutRulesAndBooleans) {
  ComPtr<IZTElementData> d = Make<IZTElementData, ZTElementData>();
  // The highest atomic number a record takes is 108. The table is wider: SetElement accepts 150 in
  // a later test.
  EXPECT_EQ(d->put_AtomicNumber(109), E_INVALIDARG);
  EXPECT_EQ(d->put_AtomicNumber(108), S_OK);
  EXPECT_EQ(d->put_Abundance(100.5), E_INVALIDARG);
  EXPECT_EQ(d->put_Abundance(100), S_OK);
  EXPECT_EQ(d->put_MonoisotopicMass(-1), E_INVALIDARG);
  // NaN compares false with every number, so a plain test for values below zero would let it
  // through.
  EXPECT_EQ(d->put_MonoisotopicMass(NAN), E_INVALIDARG);
  EXPECT_EQ(d->put_Valence(-1), E_INVALIDARG);
  EXPECT_EQ(d->get_Valence(nullptr), E_POINTER);
  ASSERT_EQ(d->put_IsIsotope(1), S_OK);  // any non-zero value stores true
  VARIANT_BOOL b = 0;
  ASSERT_EQ(d->get_IsIsotope(&b), S_OK);
  EXPECT_EQ(b, 1);  // and reads back as 1, not -1
  // A null BSTR counts as an empty string in COM, so it is stored and not refused as a null
  // pointer.
  ASSERT_EQ(d->put_Name(nullptr), S_OK);
  BSTR name = nullptr;
  ASSERT_EQ(d->get_Name(&name), S_OK);
  EXPECT_EQ(Text(name), "");

  ComPtr<IZTElementData> copy = Make<IZTElementData, ZTElementData>();
  EXPECT_EQ(copy->SetEqualTo(nullptr), E_POINTER);
  // The table is a valid object but not an element record, hence E_NOINTERFACE, while null gives
  // E_POINTER.
  EXPECT_EQ(copy->SetEqualTo(io.As<IDispatch>()), E_NOINTERFACE);
  ASSERT_EQ(copy->SetEqualTo(d.As<IDispatch>()), S_OK);
  LONG z = 0;
  copy->get_AtomicNumber(&z);
  EXPECT_EQ(z, 108);
}

TEST_F(Server, ElementTableLookupsFillTheRecord) {
  ComPtr<IZTElementData> d = Make<IZTElementData, ZTElementData>();
  // A second interface on the same record: the lookups fill it through dd and the getters read it
  // through d.
  ComPtr<IDispatch> dd = d.As<IDispatch>();
  // The leading mass number selects an isotope. The record is then flagged as one, and its symbol
  // is "C" without the 13.
  ASSERT_EQ(io->GetElementBySymbol(B("13C"), dd), S_OK);
  VARIANT_BOOL iso = 0;
  d->get_IsIsotope(&iso);
  EXPECT_EQ(iso, 1);
  BSTR s = nullptr;
  d->get_Symbol(&s);
  EXPECT_EQ(Text(s), "C");
  EXPECT_EQ(io->GetElement(6, dd), S_OK);
  EXPECT_EQ(io->GetElement(200, dd), E_INVALIDARG);
  EXPECT_EQ(io->GetElement(6, nullptr), E_POINTER);
  EXPECT_EQ(io->GetElement(6, io.As<IDispatch>()), E_NOINTERFACE);
  EXPECT_EQ(io->GetIsotope(6, 1, dd), S_OK);
  EXPECT_EQ(io->GetSuperatom(B("gly"), dd), S_OK);
  EXPECT_EQ(io->GetSuperatomByIndex(999, dd), E_INVALIDARG);
  LONG n = 0;
  ASSERT_EQ(io->get_IsotopeCount(6, &n), S_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(io->get_ElementCount(nullptr), E_POINTER);
}

TEST_F(Server, SetElementArraysAndRefusals) {
  double m[2] = {1.0, 2.0};
  float a[2] = {50.0f, 50.0f};
  // Masses must be doubles and abundances floats, and both arrays need the same length. shortA has
  // one value against two masses.
  VARIANT vm = ArrayVariant(VT_R8, m, 2, 8), va = ArrayVariant(VT_R4, a, 2, 4), shortA = ArrayVariant(VT_R4, a, 1, 4);
  VARIANT empty;
  VariantInit(&empty);
  EXPECT_EQ(io->SetElement(B("Qq"), B("Q"), 150, 1, vm, va), S_OK);
  // A VARIANT without an array gives E_POINTER; a wrong element type or length gives E_INVALIDARG.
  EXPECT_EQ(io->SetElement(B("Qq"), B("Q"), 150, 1, empty, va), E_POINTER);
  EXPECT_EQ(io->SetElement(B("Qq"), B("Q"), 150, 1, va, vm), E_INVALIDARG);  // element types swapped
  EXPECT_EQ(io->SetElement(B("Qq"), B("Q"), 150, 1, vm, shortA), E_INVALIDARG);
  EXPECT_EQ(io->SetElement(B(""), B("Q"), 150, 1, vm, va), E_INVALIDARG);  // refused: a failure code
  // Fill the table to its 119 elements: the 120th is refused.
  ComPtr<IZTElementIO> full = Make<IZTElementIO, ZTElementIO>();
  // Each pass uses a new symbol, E1 to E119, so each adds an entry.
  for (int z = 1; z <= 119; ++z)
    ASSERT_EQ(full->SetElement(B(("E" + std::to_string(z)).c_str()), B(""), z, 1, vm, va), S_OK);
  EXPECT_EQ(full->SetElement(B("E120"), B(""), 120, 1, vm, va), E_INVALIDARG);
  EXPECT_EQ(io->SetSuperatom(B(""), B(""), B("C"), 1), E_INVALIDARG);
  EXPECT_EQ(io->SetSuperatom(B("X"), B(""), B("C"), 1), S_OK);
  // The arrays remain the test's property after the calls, so they are freed here.
  VariantClear(&vm);
  VariantClear(&va);
  VariantClear(&shortA);
}

TEST_F(Server, IniFilesThroughTheTable) {
  TempDir dir;
  std::string path = dir.File("z.ini");
  ComPtr<IZTElementIniFile> e = Make<IZTElementIniFile, ZTElementIniFile>();
  ComPtr<IZTSuperatomIniFile> s = Make<IZTSuperatomIniFile, ZTSuperatomIniFile>();
  EXPECT_EQ(e->Write(B(path.c_str()), B("Element Table"), io), S_OK);
  // Both writers use one file with different sections, so this write must leave the element
  // section intact for the reads below.
  EXPECT_EQ(s->Write(B(path.c_str()), B("Amino Acids"), io), S_OK);
  ComPtr<IZTElementIO> back = Make<IZTElementIO, ZTElementIO>();
  EXPECT_EQ(e->Read(B(path.c_str()), B("Element Table"), back), S_OK);
  // Fills the same table as the read before it. The 109 elements counted afterwards show that
  // loading superatoms does not clear them.
  EXPECT_EQ(s->Read(B(path.c_str()), B("Amino Acids"), back), S_OK);
  LONG n = 0;
  back->get_ElementCount(&n);
  EXPECT_EQ(n, 109);
  back->get_SuperatomCount(&n);
  EXPECT_EQ(n, 27);
  EXPECT_EQ(e->Read(B(path.c_str()), B("Missing"), back), E_INVALIDARG);
  EXPECT_EQ(e->Read(B(""), B("Element Table"), back), E_INVALIDARG);
  EXPECT_EQ(e->Read(nullptr, B("Element Table"), back), E_POINTER);
  EXPECT_EQ(e->Read(B(path.c_str()), B("Element Table"), nullptr), E_POINTER);
  IZTElementIO* foreign = nullptr;
  ASSERT_EQ(ForeignElementIO::CreateInstance(&foreign), S_OK);
  EXPECT_EQ(e->Read(B(path.c_str()), B("Element Table"), foreign), S_OK);  // another implementation: nothing
  foreign->Release();
}

TEST_F(Server, FormulaParserAndData) {
  ComPtr<IZTFormulaParser> p = Make<IZTFormulaParser, ZTFormulaParser>();
  ComPtr<IZTFormulaData> f = Make<IZTFormulaData, ZTFormulaData>();
  ComPtr<IDispatch> fd = f.As<IDispatch>(), iod = io.As<IDispatch>();
  // The bar serves as both opening and closing delimiter of a superatom, and the count follows it.
  // C2H4 plus two Gly of C2H3NO gives C 2+4, H 4+6, N 2 and O 2, so C6H10N2O2.
  ASSERT_EQ(p->Parse(iod, B("C2H4|Gly|2"), '|', '|', fd), S_OK);
  BSTR s = nullptr;
  ASSERT_EQ(f->get_StandardFormula(&s), S_OK);
  EXPECT_EQ(Text(s), "C6H10N2O2");
  // A null output gives E_INVALIDARG here, unlike the E_POINTER of GetSymbolData below.
  EXPECT_EQ(f->get_StandardFormula(nullptr), E_INVALIDARG);
  EXPECT_EQ(p->Parse(iod, B("Xy2"), 0, 0, fd), E_INVALIDARG);
  EXPECT_EQ(p->Parse(nullptr, B("C"), 0, 0, fd), E_POINTER);
  IZTElementIO* foreign = nullptr;
  ASSERT_EQ(ForeignElementIO::CreateInstance(&foreign), S_OK);
  EXPECT_EQ(p->Parse(foreign, B("C"), 0, 0, fd), S_OK);
  foreign->Release();

  ASSERT_EQ(p->Parse(iod, B("CH3COOH"), 0, 0, fd), S_OK);
  LONG count = 0, z = 0;
  BSTR sym = nullptr;
  // Symbols are indexed from 0. CH3COOH holds C, H and O, so index 1 is H with 3+1 = 4 atoms, and
  // index 3 is past the end.
  ASSERT_EQ(f->GetSymbolData(1, &count, &z, &sym), S_OK);
  EXPECT_EQ(Text(sym), "H");
  EXPECT_EQ(count, 4);
  EXPECT_EQ(f->GetSymbolData(3, &count, &z, &sym), E_INVALIDARG);
  EXPECT_EQ(f->GetSymbolData(0, nullptr, &z, &sym), E_POINTER);
  EXPECT_EQ(f->put_SymbolCount(100), E_INVALIDARG);
  // Five symbols make 0 to 4 the valid indexes, so 4 is accepted below and 5 refused.
  ASSERT_EQ(f->put_SymbolCount(5), S_OK);
  EXPECT_EQ(f->SetSymbolData(4, 2, 8, B("O")), S_OK);
  EXPECT_EQ(f->SetSymbolData(5, 2, 8, B("O")), E_INVALIDARG);
  EXPECT_EQ(f->put_StandardFormula(B(std::string(1024, 'C').c_str())), E_INVALIDARG);
}

TEST_F(Server, ParametersDefaultsAndRules) {
  ComPtr<IZTElementalParameters> p = Make<IZTElementalParameters, ZTElementalParameters>();
  LONG max = 0;
  p->get_MaximumResults(&max);
  EXPECT_EQ(max, 100);
  EXPECT_EQ(p->put_Mass(0), E_INVALIDARG);
  // The cast forces in a value the setter must reject at run time.
  EXPECT_EQ(p->put_MassMode(static_cast<MassModeT>(3)), E_INVALIDARG);
  EXPECT_EQ(p->put_tolerance(-1), E_INVALIDARG);
  ASSERT_EQ(p->put_ToleranceInDa(1), S_OK);  // only -1 is true
  // Starts true so that the false read back must have been written by the getter.
  VARIANT_BOOL b = VARIANT_TRUE;
  p->get_ToleranceInDa(&b);
  EXPECT_EQ(b, VARIANT_FALSE);
  ASSERT_EQ(p->SetElement(B("C"), 0, 10), S_OK);
  LONG lo = -1, hi = -1;
  EXPECT_EQ(p->GetElement(B("C"), &lo, &hi), S_OK);
  EXPECT_EQ(hi, 10);
  // The range set for element C is not found as a superatom, so lookups keep the kinds apart.
  // S_FALSE is a success code, so a caller must compare it explicitly to notice a missing range.
  EXPECT_EQ(p->GetSuperatom(B("C"), &lo, &hi), S_FALSE);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(p->GetElement(B("C"), nullptr, &hi), E_POINTER);
  p->ClearSuperatoms();  // removes ranges of both kinds
  EXPECT_EQ(p->GetElement(B("C"), &lo, &hi), S_FALSE);
}

// Progress callback answering from a script of answers.
class Progress : public zt::ZTObject<Progress, IZTProgressCallback> {
 public:
  // Records the try count of each call and returns the preset answer; VARIANT_FALSE asks the
  // search to stop.
  HRESULT Call(LONG tries, LONG, VARIANT_BOOL* goOn) override {
    calls.push_back(tries);
    *goOn = answer;
    return S_OK;
  }
  std::vector<LONG> calls;
  VARIANT_BOOL answer = VARIANT_TRUE;
};

TEST_F(Server, CompositionResultsCollectionAndProgress) {
  ComPtr<IZTElementalComposition> c = Make<IZTElementalComposition, ZTElementalComposition>();
  ComPtr<IZTElementalParameters> p = Make<IZTElementalParameters, ZTElementalParameters>();
  VARIANT v;
  VariantInit(&v);
  // A type other than empty, so that the check below proves the call reset it.
  v.vt = VT_I4;
  EXPECT_EQ(c->get_Results(&v), S_FALSE);
  EXPECT_EQ(v.vt, VT_EMPTY);
  // Close to C6H12O6: 72 + 12 x 1.007825 + 6 x 15.994915 = 180.0634. That formula is expected as
  // the first result.
  p->put_Mass(180.0634);
  p->put_ToleranceInDa(VARIANT_FALSE);
  p->put_tolerance(5);
  p->SetElement(B("C"), 0, 20);
  p->SetElement(B("H"), 0, 40);
  p->SetElement(B("O"), 0, 10);
  ASSERT_EQ(c->Compute(io.As<IDispatch>(), p.As<IDispatch>()), S_OK);
  LONG count = 0;
  c->get_ResultCount(&count);
  ASSERT_GE(count, 1);
  ASSERT_EQ(c->get_Results(&v), S_OK);
  ASSERT_EQ(v.vt, VT_DISPATCH);
  ComPtr<IZTElementalResults> results;
  v.pdispVal->QueryInterface(results.GetAddressOf());
  // The variant holds a reference of its own. QueryInterface has already given results another, so
  // clearing the variant does not destroy the collection.
  VariantClear(&v);
  LONG n = 0;
  results->get_Count(&n);
  EXPECT_EQ(n, count);
  // The collection counts from 1, unlike the 0-based indexes of formula symbols and spectrum
  // points: 0 and n + 1 are refused, 1 and n are accepted.
  EXPECT_EQ(results->get_Item(0, &v), E_INVALIDARG);
  EXPECT_EQ(results->get_Item(n + 1, &v), E_INVALIDARG);
  ASSERT_EQ(results->get_Item(1, &v), S_OK);
  ComPtr<IZTElementalResult> first;
  v.pdispVal->QueryInterface(first.GetAddressOf());
  VariantClear(&v);
  BSTR f = nullptr;
  first->get_Formula(&f);
  EXPECT_EQ(Text(f), "C6 H12 O6");
  ASSERT_EQ(results->get_Item(n, &v), S_OK);
  VariantClear(&v);
  ComPtr<IUnknown> unk;
  ASSERT_EQ(results->get__NewEnum(&unk), S_OK);
  ComPtr<IEnumVARIANT> e = unk.As<IEnumVARIANT>();
  ASSERT_TRUE(e);
  // One slot more than there are results makes Next reach the end, so it returns S_FALSE and
  // reports n items.
  std::vector<VARIANT> items(static_cast<size_t>(n) + 1);
  ULONG fetched = 0;
  EXPECT_EQ(e->Next(static_cast<ULONG>(n) + 1, items.data(), &fetched), S_FALSE);
  EXPECT_EQ(fetched, static_cast<ULONG>(n));
  // Each fetched item carries a reference the caller has to release. The spare slot was not filled
  // and is left out.
  for (ULONG i = 0; i < fetched; ++i) VariantClear(&items[i]);

  // A table without carbon: the search does not run, and that is a failure with nothing kept.
  ComPtr<IZTElementIO> noCarbon = Make<IZTElementIO, ZTElementIO>();
  EXPECT_EQ(c->Compute(noCarbon.As<IDispatch>(), p.As<IDispatch>()), E_FAIL);
  c->get_ResultCount(&count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(c->get_Results(&v), S_FALSE);
  EXPECT_EQ(c->Compute(nullptr, p.As<IDispatch>()), E_POINTER);

  // The progress object gets every 100000th try and stops the search.
  IZTProgressCallback* progress = nullptr;
  // This reference belongs to the test. With the AddRef below there are two, one for the
  // composition object and one for the final Release.
  ASSERT_EQ(Progress::CreateInstance(&progress), S_OK);
  auto* prog = static_cast<Progress*>(progress);
  prog->answer = VARIANT_FALSE;
  progress->AddRef();  // the reference the composition object takes over
  ASSERT_EQ(c->put_ProgressCallback(progress), S_OK);
  // The larger mass and the seven element ranges make the search long enough to reach the first
  // progress call.
  p->put_Mass(1500);
  p->SetElement(B("C"), 0, 100);
  p->SetElement(B("H"), 0, 200);
  p->SetElement(B("N"), 0, 20);
  p->SetElement(B("O"), 0, 30);
  p->SetElement(B("S"), 0, 4);
  p->SetElement(B("P"), 0, 4);
  p->SetElement(B("Cl"), 0, 4);
  ASSERT_EQ(c->Compute(io.As<IDispatch>(), p.As<IDispatch>()), S_OK);
  LONG tries = 0;
  c->get_TotalTries(&tries);
  // The callback refuses at its first call, so the search ends at exactly 100000 tries. Compute
  // still returns S_OK, so stopping is not an error.
  EXPECT_EQ(tries, 100000);
  EXPECT_EQ(prog->calls, std::vector<LONG>{100000});
  c = nullptr;  // releases the handed-over reference
  // Release returns the remaining count. Zero shows that the composition object gave back its
  // reference.
  EXPECT_EQ(progress->Release(), 0u);
}

TEST_F(Server, IsoClusterIntoASpectrum) {
  ComPtr<IZTIsoCluster> c = Make<IZTIsoCluster, ZTIsoCluster>();
  ComPtr<IZTMassSpectrum> ms = Make<IZTMassSpectrum, ZTMassSpectrum>();
  ComPtr<IDispatch> msd = ms.As<IDispatch>();
  LONG peaks = -1;
  EXPECT_EQ(c->Compute(B("C"), 0, VARIANT_TRUE, 0.01, msd, &peaks), E_POINTER);  // no table yet
  EXPECT_EQ(c->put_ElementData(nullptr), E_POINTER);
  IZTElementIO* foreign = nullptr;
  ASSERT_EQ(ForeignElementIO::CreateInstance(&foreign), S_OK);
  // The object does implement the interface but is not the server's own class, so the answer is
  // E_INVALIDARG and not E_NOINTERFACE.
  EXPECT_EQ(c->put_ElementData(foreign), E_INVALIDARG);
  foreign->Release();
  ASSERT_EQ(c->put_ElementData(io.As<IDispatch>()), S_OK);
  io = nullptr;  // the cluster keeps the table alive
  ASSERT_EQ(c->Compute(B("C"), 0, VARIANT_TRUE, 0.01, msd, &peaks), S_OK);
  // Carbon has two isotopes in the table, and the lighter one, at exactly 12, comes first in the
  // spectrum.
  EXPECT_EQ(peaks, 2);
  LONG count = 0;
  ms->get_Count(&count);
  EXPECT_EQ(count, 2);
  DOUBLE m = 0;
  ms->get_Mass(0, &m);
  EXPECT_DOUBLE_EQ(m, 12.0);
  // 1 is not VARIANT_TRUE: the resolution of 1 is then 1 ppm, and the two carbon isotopes stay apart.
  ASSERT_EQ(c->Compute(B("C"), 0, 1, 1.0, msd, &peaks), S_OK);
  EXPECT_EQ(peaks, 2);
  EXPECT_EQ(c->Compute(B("Xy"), 0, VARIANT_TRUE, 0.01, msd, &peaks), E_INVALIDARG);
  // The count was 2 before the call, so a failed computation resets it.
  EXPECT_EQ(peaks, 0);
  EXPECT_EQ(c->Compute(B("C"), 0, VARIANT_TRUE, 0.01, nullptr, &peaks), E_POINTER);
  EXPECT_EQ(c->Compute(B("C"), 0, VARIANT_TRUE, 0.01, c.As<IDispatch>(), &peaks), E_NOINTERFACE);
  ASSERT_EQ(c->ComputeCharged(B("C6H12O6"), 0, VARIANT_TRUE, 0.01, msd, B("H"), 1, &peaks, VARIANT_TRUE), S_OK);
  ms->get_Mass(0, &m);
  // The mass of C6H12O6 plus one H, less one electron: 180.063388 + 1.007825 - 0.000549 =
  // 181.070664. The tolerance of 0.00001 is far below the electron's share, so leaving that out
  // would fail.
  EXPECT_NEAR(m, 181.070665, 1e-5);
  // ComputeFormulae works on the formulas added beforehand, so the list is emptied to start from a
  // known state.
  ASSERT_EQ(c->ClearFormulae(), S_OK);
  ASSERT_EQ(c->AddFormula(B("C6H12O6"), B(""), 0, 100), S_OK);
  ASSERT_EQ(c->ComputeFormulae(0, VARIANT_TRUE, 0.01, msd, &peaks, VARIANT_FALSE), S_OK);
  EXPECT_GT(peaks, 1);
}

TEST(ServerSpectrum, CountArraysAndCopies) {
  ComPtr<IZTMassSpectrum> ms = Make<IZTMassSpectrum, ZTMassSpectrum>();
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(ms->get_MassArray(&v), E_OUTOFMEMORY);  // no points yet
  double m[3] = {100, 200, 300};
  VARIANT vm = ArrayVariant(VT_R8, m, 3, 8);
  // Without points a put fails with E_OUTOFMEMORY as well. Once points exist, a length mismatch
  // gives E_INVALIDARG.
  EXPECT_EQ(ms->put_MassArray(vm), E_OUTOFMEMORY);
  EXPECT_EQ(ms->put_Count(-1), E_INVALIDARG);
  ASSERT_EQ(ms->put_Count(3), S_OK);
  ASSERT_EQ(ms->put_MassArray(vm), S_OK);
  ASSERT_EQ(ms->put_Count(2), S_OK);
  EXPECT_EQ(ms->put_MassArray(vm), E_INVALIDARG);  // three values for two points
  ASSERT_EQ(ms->get_MassArray(&v), S_OK);
  LONG lo = 0;
  SafeArrayGetLBound(v.parray, 1, &lo);
  // Returned arrays start at index 1, while get_Mass counts from 0.
  EXPECT_EQ(lo, 1);
  VariantClear(&v);
  // Shrinking to two points dropped the 300, so growing again must give a zero and not the old
  // value.
  ASSERT_EQ(ms->put_Count(3), S_OK);
  DOUBLE x = -1;
  ms->get_Mass(2, &x);
  EXPECT_EQ(x, 0.0);  // a new point starts at zero
  EXPECT_EQ(ms->get_Mass(3, &x), E_INVALIDARG);
  ComPtr<IZTMassSpectrum> copy = Make<IZTMassSpectrum, ZTMassSpectrum>();
  ASSERT_EQ(copy->SetEqualTo(ms.As<IDispatch>()), S_OK);
  copy->get_Mass(1, &x);
  EXPECT_EQ(x, 200.0);
  VariantClear(&vm);

  // Masses and intensities may come as any numeric element type; others are refused.
  int32_t whole[3] = {150, 250, 350};
  VARIANT vi = ArrayVariant(VT_I4, whole, 3, 4);
  // The integers are converted one by one: 350 is read back as 350.0.
  ASSERT_EQ(ms->put_MassArray(vi), S_OK);
  ms->get_Mass(2, &x);
  EXPECT_EQ(x, 350.0);
  uint8_t small[3] = {1, 2, 3};
  VARIANT vb = ArrayVariant(VT_UI1, small, 3, 1);
  ASSERT_EQ(ms->put_IntensityArray(vb), S_OK);
  FLOAT y = 0;
  ms->get_Intensity(1, &y);
  EXPECT_EQ(y, 2.0f);
  int64_t wide[3] = {1, 2, 3};
  VARIANT vl = ArrayVariant(VT_I8, wide, 3, 8);
  // The array has the right length and its elements are as wide as a double, so the refusal comes
  // from the element type alone.
  EXPECT_EQ(ms->put_MassArray(vl), E_INVALIDARG);
  VariantClear(&vi);
  VariantClear(&vb);
  VariantClear(&vl);

  // The element type named by the VARIANT must be the array's own: a byte array tagged as doubles, or as
  // 32-bit flags, would be read past its end.
  VARIANT bytes = ArrayVariant(VT_UI1, small, 3, 1);
  // Only the tag changes; the array still holds 3 bytes. Read as doubles it would take 24 bytes,
  // and as 32-bit values 12.
  bytes.vt = VT_ARRAY | VT_R8;
  EXPECT_EQ(ms->put_MassArray(bytes), E_INVALIDARG);
  bytes.vt = VT_ARRAY | VT_I4;
  EXPECT_EQ(ms->put_FlagsArray(bytes), E_INVALIDARG);
  EXPECT_EQ(ms->put_AttachedDataArray(bytes), E_INVALIDARG);
  VARIANT_BOOL uses = VARIANT_TRUE;
  // Starts true so that the false must come from the getter.
  ms->get_UsesFlags(&uses);
  EXPECT_EQ(uses, VARIANT_FALSE);  // a refused put creates no array
  // The true type is put back before clearing, so that the tag and the array agree when it is
  // freed.
  bytes.vt = VT_ARRAY | VT_UI1;
  VariantClear(&bytes);
  VARIANT none;
  VariantInit(&none);
  // The tag promises an array of doubles, but none was supplied.
  none.vt = VT_ARRAY | VT_R8;
  EXPECT_EQ(ms->put_MassArray(none), E_POINTER);
  // A refused put leaves the values as they were.
  float two[2] = {7, 8};
  VARIANT short2 = ArrayVariant(VT_R4, two, 2, 4);
  // Two values for three points. Intensity 1 must stay 2 and not become 8, so lengths are checked
  // before anything is written.
  EXPECT_EQ(ms->put_IntensityArray(short2), E_INVALIDARG);
  ms->get_Intensity(1, &y);
  EXPECT_EQ(y, 2.0f);
  VariantClear(&short2);

  // Copying a spectrum onto itself changes nothing; the polarity stores any value.
  ASSERT_EQ(ms->put_Polarity(static_cast<MSPolarity>(7)), S_OK);
  // Source and target are one object here, so emptying the target before copying would lose the
  // points. Count, mass and polarity are all checked afterwards.
  ASSERT_EQ(ms->SetEqualTo(ms.As<IDispatch>()), S_OK);
  LONG count = 0;
  ms->get_Count(&count);
  EXPECT_EQ(count, 3);
  ms->get_Mass(2, &x);
  EXPECT_EQ(x, 350.0);
  MSPolarity polarity = PolarityPositive;
  ms->get_Polarity(&polarity);
  EXPECT_EQ(static_cast<int>(polarity), 7);
}

}  // namespace
