/*
 * Exercises the operations that act on a whole INQParameterSet: adding, merging and comparing
 * sets, the name checksum, range-checked setters, script arrays and text export. Each test builds
 * its sets through NewSet, calls the interface and reads the outcome back through the getters, so
 * both the returned code and the stored state are checked. Exact HRESULTs matter, because several
 * success codes say more than S_OK does. The export tests share a fixture with a temporary
 * directory per test, and compare written bytes, file modes and the number of directory entries.
 */
#include "NQParamLib/tests/ParamTestSupport.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A source with Gain (value, other default, range), Mode (enumeration) and Note (info).
ComPtr<INQParameterSet> RichSource() {
  auto set = NewSet();
  Name gain("Gain"), mode("Mode"), note("Note");
  // Passing missing for both bounds of Mode leaves it with the two lists and no range. Gain gets
  // the opposite: bounds, with null pointers in place of the lists.
  Variant v(2.5), d(1.5), minV(0.0), maxV(10.0), m(int32_t{1}), missing = Variant::Missing();
  Variant strings = StringArray({"Off", "On"}), values = ArrayOf<LONG>(VT_I4, {0, 1});
  Variant text = BstrValue("hello"), info = BstrValue("some info");
  // The checks here are EXPECT and not ASSERT because a failing ASSERT does a plain return, which
  // does not compile in a function that returns a value.
  EXPECT_EQ(set->InsertParameter(gain, &v), S_OK);
  EXPECT_EQ(set->put_Default(gain, &d), S_OK);
  EXPECT_EQ(set->put_Limits(gain, &minV, &maxV, nullptr, nullptr), S_OK);
  EXPECT_EQ(set->InsertParameter(mode, &m), S_OK);
  EXPECT_EQ(set->put_Limits(mode, &missing, &missing, &strings, &values), S_OK);
  EXPECT_EQ(set->InsertParameter(note, &text), S_OK);
  EXPECT_EQ(set->put_Info(note, &info), S_OK);
  return set;
}

LONG SizeOf(INQParameterSet* set) {
  // Starts at -1, a size no set can have, so a GetSize that fails without writing cannot pass for
  // an empty set.
  LONG n = -1;
  EXPECT_EQ(set->GetSize(&n), S_OK);
  return n;
}

TEST(ParameterSetWhole, AddParametersCopiesValuesDefaultsAndLimitsButNotInfo) {
  auto dest = NewSet();
  EXPECT_EQ(dest->AddParameters(NewSet()), S_OK);
  auto source = RichSource();
  // S_FALSE is still a success code, and all three parameters arrive. A check with SUCCEEDED alone
  // would not tell it from the S_OK that the empty source gave above.
  EXPECT_EQ(dest->AddParameters(source), S_FALSE);
  EXPECT_EQ(NamesOf(dest), (std::vector<std::string>{"Gain", "Mode", "Note"}));
  Name gain("Gain"), mode("Mode"), note("Note");
  Variant value, deflt, min, max, strings, values, info;
  EXPECT_EQ(dest->get_Value(gain, &value), S_OK);
  EXPECT_EQ(value.dblVal, 2.5);
  EXPECT_EQ(dest->get_Default(gain, &deflt), S_OK);
  EXPECT_EQ(deflt.dblVal, 1.5);
  EXPECT_EQ(dest->get_Limits(gain, &min, &max, nullptr, nullptr), S_OK);
  EXPECT_EQ(max.dblVal, 10.0);
  EXPECT_EQ(dest->get_Limits(mode, nullptr, nullptr, &strings, &values), S_OK);
  EXPECT_EQ(strings.vt, VT_ARRAY | VT_BSTR);
  // The value of Note was copied but its info was not, so the getter finds the parameter and
  // reports only the field as empty.
  EXPECT_EQ(dest->get_Info(note, &info), S_PARAMETER_FIELD_EMPTY);

  // A conflict anywhere changes nothing, in either direction.
  auto partial = NewSet();
  // Zeta is new to dest while Mode is already there. If the copy ran parameter by parameter
  // without looking for conflicts first, Zeta could slip in before Mode fails and the size would
  // become 4 instead of staying 3.
  Name zeta("Zeta");
  Variant z(0.0);
  ASSERT_EQ(partial->InsertParameter(zeta, &z), S_OK);
  ASSERT_EQ(partial->InsertParameter(mode, &z), S_OK);
  EXPECT_EQ(dest->AddParameters(partial), E_PARAMETER_CONFLICT);
  EXPECT_EQ(SizeOf(dest), 3);
  EXPECT_EQ(partial->AddParametersTo(dest), E_PARAMETER_CONFLICT);
  EXPECT_EQ(SizeOf(dest), 3);
  auto fresh = NewSet();
  // The same source gives S_OK in this direction, where AddParameters gave S_FALSE, so the two
  // calls are not interchangeable for a caller that compares codes.
  EXPECT_EQ(source->AddParametersTo(fresh), S_OK);
  EXPECT_EQ(SizeOf(fresh), 3);
  EXPECT_EQ(NewSet()->AddParametersTo(fresh), S_OK);
  EXPECT_EQ(dest->AddParameters(nullptr), E_POINTER);
  EXPECT_EQ(dest->AddParametersTo(nullptr), E_POINTER);
}

TEST(ParameterSetWhole, MergeKeepsTheDestinationTypeAndCarriesOnlyTheRange) {
  auto dest = NewSet();
  Name gain("Gain");
  // The types differ on purpose. The merge converts the incoming int32 4 to the type dest already
  // has, so Gain ends as the double 4.0 and not as a VT_I4.
  Variant r8(1.0), i4(int32_t{4});
  ASSERT_EQ(dest->InsertParameter(gain, &r8), S_OK);
  auto source = NewSet();
  ASSERT_EQ(source->InsertParameter(gain, &i4), S_OK);
  EXPECT_EQ(dest->MergeParameters(source), S_PARAMETER_OVERWRITTEN);
  Variant value;
  EXPECT_EQ(dest->get_Value(gain, &value), S_OK);
  EXPECT_EQ(value.vt, VT_R8);
  EXPECT_EQ(value.dblVal, 4.0);
  EXPECT_EQ(dest->MergeParameters(NewSet()), S_OK);

  // A parameter with a range and an enumeration brings only its range.
  auto both = NewSet();
  Name mode("Mode");
  Variant m(int32_t{1}), lo(int32_t{0}), hi(int32_t{3}), missing = Variant::Missing();
  Variant strings = StringArray({"A", "B"}), values = ArrayOf<LONG>(VT_I4, {1, 2});
  ASSERT_EQ(both->InsertParameter(mode, &m), S_OK);
  ASSERT_EQ(both->put_Limits(mode, &lo, &hi, nullptr, nullptr), S_OK);
  // Missing bounds leave the range from the call before in place, so Mode now holds 0 to 3 as well
  // as the two lists.
  ASSERT_EQ(both->put_Limits(mode, &missing, &missing, &strings, &values), S_OK);
  auto target = NewSet();
  // The code is S_PARAMETER_OVERWRITTEN even though target was empty and had no Mode to replace.
  // Only the merge from an empty set, above, gives S_OK.
  EXPECT_EQ(both->MergeParametersTo(target), S_PARAMETER_OVERWRITTEN);
  // c and d are filled beforehand so that an untouched output can be told from a written one: had
  // the string list arrived, c would have become an array instead of keeping its VT_I4.
  Variant a, b, c(int32_t{9}), d(int32_t{9});
  EXPECT_EQ(target->get_Limits(mode, &a, &b, &c, &d), S_OK);
  EXPECT_EQ(b.lVal, 3);
  EXPECT_EQ(c.vt, VT_I4);  // untouched: no lists arrived
  EXPECT_EQ(both->MergeParametersTo(nullptr), E_POINTER);
}

TEST(ParameterSetWhole, ComparisonsUseTheStrictEqualityRule) {
  auto a = NewSet(), b = NewSet();
  // Get() yields plain pointers for the loop only; a and b keep their references, so the sets
  // outlive it.
  for (auto* set : {a.Get(), b.Get()}) {
    Name gain("Gain"), text("Text");
    Variant g(2.5), t = BstrValue("abc");
    ASSERT_EQ(set->InsertParameter(gain, &g), S_OK);
    ASSERT_EQ(set->InsertParameter(text, &t), S_OK);
  }
  VARIANT_BOOL equal = VARIANT_FALSE;
  EXPECT_EQ(a->SetIsEqual(b, &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);
  EXPECT_EQ(a->SubsetIsEqual(b, &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);

  // Identical arrays or dates never compare equal.
  for (VARTYPE vt : {VT_DATE, VT_ARRAY}) {
    auto c = NewSet(), d = NewSet();
    for (auto* set : {c.Get(), d.Get()}) {
      Name x("X");
      Variant v = vt == VT_DATE ? Variant(40000.0, VT_DATE) : ArrayOf<double>(VT_R8, {1, 2});
      ASSERT_EQ(set->InsertParameter(x, &v), S_OK);
    }
    // Set to the opposite of the expected answer, so the check passes only if the call really
    // writes its result.
    equal = VARIANT_TRUE;
    EXPECT_EQ(c->SetIsEqual(d, &equal), S_OK);
    EXPECT_EQ(equal, VARIANT_FALSE) << vt;
  }

  Name extra("Extra");
  Variant e(1.0);
  ASSERT_EQ(b->InsertParameter(extra, &e), S_OK);
  equal = VARIANT_TRUE;
  EXPECT_EQ(a->SetIsEqual(b, &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_FALSE);
  // The argument is the smaller set: its parameters are looked up in the set the method is called
  // on. b holds Gain, Text and Extra, so it covers a, but a has no Extra and cannot cover b.
  EXPECT_EQ(b->SubsetIsEqual(a, &equal), S_OK);  // a is a subset of b
  EXPECT_EQ(equal, VARIANT_TRUE);
  EXPECT_EQ(a->SubsetIsEqual(b, &equal), S_OK);  // b has more than a
  EXPECT_EQ(equal, VARIANT_FALSE);

  // Intersecting: agree on the names of the third set; exclusion: on all names of this set outside it.
  auto only = NewSet();
  Name gain("Gain"), text("Text");
  // Gain is 0.0 in this set and 2.5 in the two compared ones. They still match, which shows that
  // the third set supplies names and that its values play no part.
  Variant any(0.0);
  ASSERT_EQ(only->InsertParameter(gain, &any), S_OK);
  EXPECT_EQ(a->IntersectingSetIsEqual(b, only, &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);
  Variant other = BstrValue("changed");
  // Text now differs between a and b. The intersecting comparison looks at Gain alone and stays
  // true, while the exclusion comparison skips Gain, meets Text and turns false.
  ASSERT_EQ(b->put_Value(text, &other), S_OK);
  EXPECT_EQ(a->IntersectingSetIsEqual(b, only, &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);
  EXPECT_EQ(a->ExclusionSetIsEqual(b, only, &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_FALSE);
  // With both names of a excluded nothing is left to compare, and the answer is true. Extra exists
  // in b alone and does not count, since the names come from the set the method is called on.
  ASSERT_EQ(only->InsertParameter(text, &any), S_OK);
  EXPECT_EQ(a->ExclusionSetIsEqual(b, only, &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);

  // Starts as true to show that the failing call still resets its output: a caller that ignores
  // E_POINTER reads "not equal".
  equal = VARIANT_TRUE;
  EXPECT_EQ(a->SetIsEqual(nullptr, &equal), E_POINTER);
  EXPECT_EQ(equal, VARIANT_FALSE);
  EXPECT_EQ(a->SubsetIsEqual(b, nullptr), E_POINTER);
}

TEST(ParameterSetWhole, ChecksumCoversNamesOnly) {
  auto set = NewSet();
  Name checksum("INQPSCheckSum");
  // The checksum is itself a parameter of the set, so before the first SetChecksum there is
  // nothing to check against.
  EXPECT_EQ(set->CheckChecksum(), E_PARAMETER_NOT_FOUND);
  Name a("A"), accented("\xE9");  // one byte, negative as a signed char
  Variant v(1.0);
  ASSERT_EQ(set->InsertParameter(a, &v), S_OK);
  ASSERT_EQ(set->InsertParameter(accented, &v), S_OK);
  EXPECT_EQ(set->SetChecksum(), S_OK);
  Variant stored;
  ASSERT_EQ(set->get_Value(checksum, &stored), S_OK);
  EXPECT_EQ(stored.vt, VT_I4);
  // Each name byte is added as a signed char, and the cast keeps that so where plain char is
  // unsigned. 'A' is 65 and 0xE9 counts as -23, giving 42. The checksum's own name takes part too
  // and adds 1182, so 1224 is stored.
  LONG expected = 'A' + static_cast<signed char>('\xE9');
  for (char c : std::string("INQPSCheckSum")) expected += c;
  EXPECT_EQ(stored.lVal, expected);
  EXPECT_EQ(set->CheckChecksum(), S_OK);
  // Changing a value leaves the sum as it was, so the check still passes.
  Variant changed(7.0);
  ASSERT_EQ(set->put_Value(a, &changed), S_OK);
  EXPECT_EQ(set->CheckChecksum(), S_OK);
  EXPECT_EQ(set->SetChecksum(), S_OK);  // the parameter exists already: refreshed
  Name b("B");
  // The new name adds 66 to the sum, which no longer matches the stored one until SetChecksum runs
  // again.
  ASSERT_EQ(set->InsertParameter(b, &v), S_OK);
  EXPECT_EQ(set->CheckChecksum(), E_FAIL);
}

TEST(ParameterSetWhole, ValidationAndSafeSetters) {
  auto set = NewSet();
  Name gain("Gain"), unlimited("Free");
  Variant v(2.0), lo(1.0), hi(5.0);
  ASSERT_EQ(set->InsertParameter(gain, &v), S_OK);
  ASSERT_EQ(set->put_Limits(gain, &lo, &hi, nullptr, nullptr), S_OK);
  ASSERT_EQ(set->InsertParameter(unlimited, &v), S_OK);

  struct Case {
    Variant candidate;
    VARIANT_BOOL inRange;
  };
  // Both ends belong to the range for a double: 1.0 and 5.0 pass. An int32 is treated differently
  // at the upper end, where 5 is refused although 3 passes. The expected flag is 1 and not
  // VARIANT_TRUE, which is -1, so callers should test it against VARIANT_FALSE.
  Case cases[] = {{Variant(5.0), 1},        {Variant(1.0), 1}, {Variant(3.0), 1}, {Variant(int32_t{5}), 0},
                  {Variant(int32_t{3}), 1}, {Variant(5.5), 0}, {Variant(0.5), 0}};
  for (Case& c : cases) {
    // 77 is neither of the two expected answers, so a flag left unwritten fails in every case.
    VARIANT_BOOL r = 77;
    Variant min, max, current;
    EXPECT_EQ(set->ValidateParamValue(gain, &c.candidate, &r, &min, &max, &current), S_OK);
    EXPECT_EQ(r, c.inRange) << c.candidate.ToString();
    EXPECT_EQ(min.dblVal, 1.0);
    EXPECT_EQ(max.dblVal, 5.0);
    EXPECT_EQ(current.dblVal, 2.0);
  }
  VARIANT_BOOL r = 0;
  Variant big(1e9);
  EXPECT_EQ(set->ValidateParamValue(unlimited, &big, &r, nullptr, nullptr, nullptr), S_PARAMETER_FIELD_EMPTY);
  EXPECT_NE(r, 0);  // no limits: any value

  // SafeSetParamValue stores only what passed validation.
  Variant outside(9.0), inside(4.0), value;
  // A refused value is not an error: the call returns S_OK and only the flag tells that nothing
  // was stored. A caller that looks at the HRESULT alone would take 9.0 as accepted.
  EXPECT_EQ(set->SafeSetParamValue(gain, &outside, &r, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(r, VARIANT_FALSE);
  EXPECT_EQ(set->get_Value(gain, &value), S_OK);
  EXPECT_EQ(value.dblVal, 2.0);
  EXPECT_EQ(set->SafeSetParamValue(gain, &inside, &r, nullptr, nullptr, nullptr), S_OK);
  EXPECT_NE(r, VARIANT_FALSE);
  EXPECT_EQ(set->get_Value(gain, &value), S_OK);
  EXPECT_EQ(value.dblVal, 4.0);

  // SafeCoerceParamValue converts the new value to the parameter's type, then validates and stores it.
  struct CoerceCase {
    Variant candidate;
    VARIANT_BOOL stored;
    double after;
  };
  // The cases run in order on one set, so each "after" builds on the one before. "3" becomes 3.0,
  // and int32 5 becomes 5.0 before validation and passes, unlike in the uncoerced check above. "9"
  // converts but lies outside 1 to 5, and "abc" does not convert; both leave 5.0 and still return
  // S_OK.
  CoerceCase coerce[] = {
      {BstrValue("3"), 1, 3.0}, {Variant(int32_t{5}), 1, 5.0}, {BstrValue("9"), 0, 5.0}, {BstrValue("abc"), 0, 5.0}};
  for (CoerceCase& c : coerce) {
    EXPECT_EQ(set->SafeCoerceParamValue(gain, &c.candidate, &r, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(r != VARIANT_FALSE, c.stored != 0) << c.candidate.ToString();
    EXPECT_EQ(set->get_Value(gain, &value), S_OK);
    EXPECT_EQ(value.vt, VT_R8);
    EXPECT_EQ(value.dblVal, c.after);
  }
  Name missing("Missing");
  EXPECT_EQ(set->SafeSetParamValue(missing, &inside, &r, nullptr, nullptr, nullptr), E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(r, VARIANT_FALSE);
  EXPECT_EQ(set->ValidateParamValue(gain, &inside, nullptr, nullptr, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(set->SafeCoerceParamValue(gain, nullptr, &r, nullptr, nullptr, nullptr), E_POINTER);
}

TEST(ParameterSetWhole, ScriptArraysAndVariantLimits) {
  auto set = NewSet();
  // The last argument is the lower bound, so the source runs from 3 to 5. The script array must
  // start at 0 whatever the source does, which moves 3.5 from index 5 to index 2.
  Variant source = ArrayOf<double>(VT_R8, {1.5, 2.5, 3.5}, 3), script;
  ASSERT_EQ(set->CreateScriptArray(&source, &script), S_OK);
  ASSERT_EQ(script.vt, VT_ARRAY | VT_VARIANT);
  SafeArray view(script.parray);
  EXPECT_EQ(view.LowerBound(), 0);
  EXPECT_EQ(view.UpperBound(), 2);
  Variant element;
  LONG i = 2;
  ASSERT_EQ(SafeArrayGetElement(script.parray, &i, &element), S_OK);
  EXPECT_EQ(element.vt, VT_R8);
  EXPECT_EQ(element.dblVal, 3.5);
  // script still owns the array, so view has to let go of it before both go out of scope.
  view.Detach();

  // Three inputs that cannot be converted, each with its own code: no elements, an element type
  // that is not handled, and no array at all.
  Variant empty = Variant::FromArray(SafeArrayCreateVector(VT_R8, 0, 0));
  Variant dates = ArrayOf<double>(VT_DATE, {1.0});
  Variant scalar(1.0);
  EXPECT_EQ(set->CreateScriptArray(&empty, &script), E_FAIL);
  EXPECT_EQ(set->CreateScriptArray(&dates, &script), E_NOTIMPL);
  EXPECT_EQ(set->CreateScriptArray(&scalar, &script), E_INVALIDARG);  // a plain value has no array to read
  EXPECT_EQ(set->CreateScriptArray(&source, nullptr), E_POINTER);

  auto rich = [] {
    auto s = NewSet();
    Name mode("Mode");
    Variant m(int32_t{1}), missing = Variant::Missing();
    Variant strings = StringArray({"Off", "On"}), values = ArrayOf<LONG>(VT_I4, {0, 1});
    EXPECT_EQ(s->InsertParameter(mode, &m), S_OK);
    EXPECT_EQ(s->put_Limits(mode, &missing, &missing, &strings, &values), S_OK);
    return s;
  }();
  Name mode("Mode");
  Variant strings, values;
  ASSERT_EQ(rich->get_VariantLimits(mode, nullptr, nullptr, &strings, &values), S_OK);
  ASSERT_EQ(strings.vt, VT_ARRAY | VT_VARIANT);
  i = 1;
  ASSERT_EQ(SafeArrayGetElement(strings.parray, &i, element.Out()), S_OK);
  EXPECT_EQ(element.ToString(), "On");
  ASSERT_EQ(SafeArrayGetElement(values.parray, &i, element.Out()), S_OK);
  EXPECT_EQ(element.vt, VT_I4);
  EXPECT_EQ(element.lVal, 1);
  Name plain("Plain");
  Variant p(1.0);
  // Plain was never given limits, and here that is the failure E_NOTIMPL, not the success code
  // S_PARAMETER_FIELD_EMPTY that ValidateParamValue returns for a parameter without them.
  ASSERT_EQ(rich->InsertParameter(plain, &p), S_OK);
  EXPECT_EQ(rich->get_VariantLimits(plain, nullptr, nullptr, &strings, &values), E_NOTIMPL);
}

class ParameterSetExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/paramexportXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  static std::string Read(const std::filesystem::path& p) {
    // Binary mode keeps each CR LF as it is on disk, which the exact comparisons need.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path dir;
};

TEST_F(ParameterSetExport, WritesTheTextFormatWithCrLf) {
  auto set = NewSet();
  Name gain("Gain"), modes("Modes"), flags("Flags"), words("Words");
  // The number after "vt-" in the output is the VARTYPE: 5 for VT_R8, 3 for VT_I4, 11 for VT_BOOL
  // and 8 for VT_BSTR. For an array it is the element type, without the VT_ARRAY flag.
  Variant g(2.5), m = ArrayOf<LONG>(VT_I4, {1, 2}),
                  f = ArrayOf<VARIANT_BOOL>(VT_BOOL, {VARIANT_TRUE, VARIANT_FALSE}, 4);
  Variant w = StringArray({"x"});
  ASSERT_EQ(set->InsertParameter(gain, &g), S_OK);
  ASSERT_EQ(set->InsertParameter(modes, &m), S_OK);
  const std::string path = (dir / "params.txt").string();
  Name file(path.c_str());
  EXPECT_EQ(set->FileExportParameters(file), S_OK);
  EXPECT_EQ(Read(path), "(vt-5) Gain = 2.5\r\n(vt-3) Modes Array 0 to 1\r\n  [0] = 1\r\n  [1] = 2\r\n");

  ASSERT_EQ(set->InsertParameter(flags, &f), S_OK);
  ASSERT_EQ(set->InsertParameter(words, &w), S_OK);
  EXPECT_EQ(set->FileExportParameters(file), S_OK);
  // The lines come in name order, so Flags is first although it was inserted third. Array indexes
  // keep their real bounds, 4 to 5, and VARIANT_TRUE prints as -1. The second export replaces the
  // earlier text instead of adding to it.
  EXPECT_EQ(Read(path),
            "(vt-11) Flags Array 4 to 5\r\n  [4] = -1\r\n  [5] = 0\r\n(vt-5) Gain = 2.5\r\n"
            "(vt-3) Modes Array 0 to 1\r\n  [0] = 1\r\n  [1] = 2\r\n(vt-8) Words Array 0 to 0\r\n"
            "  [0] = Unsupported Array Type\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left behind

  Name unreachable((dir / "no" / "such" / "dir.txt").string().c_str());
  EXPECT_EQ(set->FileExportParameters(unreachable), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
  EXPECT_EQ(set->FileImportParameters(file), E_NOTIMPL);
  EXPECT_EQ(set->FileExportParameters(nullptr), E_POINTER);
  Name label("lbl");
  EXPECT_EQ(set->DumpParameters(label), S_OK);  // no trace log: nothing written
}

// The export as a user who cannot override file modes sees it; run as such a user when the tests run as root.
HRESULT ExportUnprivileged(INQParameterSet* set, const std::string& path) {
  Name file(path.c_str());
  // Root passes the permission checks on file modes, so a read-only file would not stop it. Any
  // other user can run the export directly.
  if (::geteuid() != 0) return set->FileExportParameters(file);
  int fds[2];
  if (::pipe(fds) != 0) return E_UNEXPECTED;
  const pid_t child = ::fork();
  if (child == 0) {
    HRESULT hr = E_UNEXPECTED;
    // The group is dropped before the user, because once the user id is no longer root the process
    // may not change its group any more. If either step fails, the child reports E_UNEXPECTED and
    // exports nothing.
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) hr = set->FileExportParameters(file);
    // The child works on its own copy of the memory, so the result has to travel back through the
    // pipe. _exit then ends it without running the exit handlers or flushing the buffers inherited
    // from the test program.
    const ssize_t written = ::write(fds[1], &hr, sizeof hr);
    ::_exit(written == sizeof hr ? 0 : 1);
  }
  ::close(fds[1]);
  HRESULT hr = E_UNEXPECTED;
  // The parent has closed its write end by now, so a child that dies without writing gives end of
  // file here and not an endless wait. That becomes E_UNEXPECTED, which the caller cannot mistake
  // for the E_FAIL it expects.
  if (child < 0 || ::read(fds[0], &hr, sizeof hr) != sizeof hr) hr = E_UNEXPECTED;
  ::close(fds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return hr;
}

mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  // Drops the file type bits and keeps the permissions with the set-id and sticky bits, so the
  // result compares directly with values such as 0600.
  return st.st_mode & 07777;
}

TEST_F(ParameterSetExport, ReplacesOnlyWhatOpeningTheFileForWritingWould) {
  auto set = NewSet();
  Name gain("Gain");
  Variant g(2.5);
  ASSERT_EQ(set->InsertParameter(gain, &g), S_OK);
  const std::string expected = "(vt-5) Gain = 2.5\r\n";
  auto write = [](const std::filesystem::path& p, const char* text, mode_t mode) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // chmod, and a mode without write permission can still be given to the file. chmod also makes
    // the mode independent of the umask.
    std::ofstream(p, std::ios::binary) << text;
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
  };

  // A link is followed: the file it names gets the export and keeps its mode, the link stays a link.
  write(dir / "real.txt", "old", 0600);
  // The link target is relative and counts from the directory of the link, not from the current
  // directory of the process.
  std::filesystem::create_symlink("real.txt", dir / "link.txt");
  EXPECT_EQ(set->FileExportParameters(Name((dir / "link.txt").c_str())), S_OK);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
  EXPECT_EQ(Read(dir / "real.txt"), expected);
  EXPECT_EQ(ModeOf(dir / "real.txt"), 0600u);
  // A link to a file not there yet creates that file.
  std::filesystem::create_symlink("later.txt", dir / "pending.txt");
  EXPECT_EQ(set->FileExportParameters(Name((dir / "pending.txt").c_str())), S_OK);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "pending.txt"));
  EXPECT_EQ(Read(dir / "later.txt"), expected);
  EXPECT_EQ(ModeOf(dir / "later.txt"), 0644u);

  // A file its user may not write stays as it was, and so does anything that is no regular file.
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  // mkdtemp makes the directory accessible to its owner only, hence the 0777 above. It also lets
  // the other user create and rename files here, so an export that swapped in a new file without
  // checking the old one's mode would succeed and lose "keep".
  write(dir / "locked.txt", "keep", 0444);
  EXPECT_EQ(ExportUnprivileged(set.Get(), (dir / "locked.txt").string()), E_FAIL);
  EXPECT_EQ(Read(dir / "locked.txt"), "keep");
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(set->FileExportParameters(Name((dir / "folder").c_str())), E_FAIL);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  // The six are real.txt, link.txt, later.txt, pending.txt, locked.txt and folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 6);  // no temporary left behind
}

TEST_F(ParameterSetExport, ArraysReachingTheLastIndexEnd) {
  auto set = NewSet();
  Name top("Top");
  // The indexes are 2147483646 and 2147483647, the largest int. A loop that steps a 32-bit index
  // past the upper bound before it stops would overflow here and might never end.
  Variant t = ArrayOf<LONG>(VT_I4, {7, 8}, INT_MAX - 1);
  ASSERT_EQ(set->InsertParameter(top, &t), S_OK);
  const std::string path = (dir / "top.txt").string();
  ASSERT_EQ(set->FileExportParameters(Name(path.c_str())), S_OK);
  EXPECT_EQ(Read(path), "(vt-3) Top Array 2147483646 to 2147483647\r\n  [2147483646] = 7\r\n  [2147483647] = 8\r\n");
}

}  // namespace
