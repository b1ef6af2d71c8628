/*
 * Exercises parameter sets in-process through INQParameterSet, with NewSet() creating them
 * directly instead of through the registry. Inserting a parameter fixes its type and seeds its
 * default; values, defaults and range bounds put later are converted to that type. Outputs are
 * often preset to a wrong value, so a method that reports success without writing, or writes when
 * it should not, is caught. The sets are local to a test, but a trace log handed to a set is also
 * reachable through the module, so the trace test uses a fixture that owns the log and reads the
 * text only after its last traced call.
 */
#include "NQParamLib/NQParamLibMessages.h"
#include "NQParamLib/RTLog.h"
#include "NQParamLib/RTLogTrace.h"
#include "NQParamLib/tests/ParamTestSupport.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

TEST(ParameterSet, NewSetIsEmptyAndWritable) {
  auto set = NewSet();
  LONG count = -1;
  EXPECT_EQ(set->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  VARIANT_BOOL readOnly = VARIANT_TRUE;
  EXPECT_EQ(set->get_IsReadOnly(&readOnly), S_OK);
  EXPECT_EQ(readOnly, VARIANT_FALSE);
  EXPECT_TRUE(NamesOf(set).empty());
  // With no parameters there is nothing to restore, and that counts as plain success, unlike the
  // field-empty code given when a parameter lacks a default.
  EXPECT_EQ(set->RestoreDefaults(), S_OK);
  Variant name;
  // Index 0 is already past the end of an empty set, so both ways of reading a name by index fail.
  EXPECT_EQ(set->get_Name(0, &name), E_FAIL);
  BSTR raw = nullptr;
  EXPECT_EQ(set->GetParmName(0, &raw), E_FAIL);
}

TEST(ParameterSet, InsertKeepsValueAndDefaultAndRefusesDuplicates) {
  auto set = NewSet();
  Name gain("Gain");
  Variant v(2.5);
  ASSERT_EQ(set->InsertParameter(gain, &v), S_OK);
  // The 77 in info is a marker: the field-empty code is a success code, so callers must compare
  // the result itself and not rely on the output having been written.
  Variant value, deflt, info(int32_t{77});
  EXPECT_EQ(set->get_Value(gain, &value), S_OK);
  EXPECT_EQ(value.vt, VT_R8);
  EXPECT_EQ(value.dblVal, 2.5);
  EXPECT_EQ(set->get_Item(gain, &value), S_OK);
  EXPECT_EQ(value.dblVal, 2.5);
  // No default was put; insertion stored 2.5 as the default along with the value.
  EXPECT_EQ(set->get_Default(gain, &deflt), S_OK);
  EXPECT_EQ(deflt.vt, VT_R8);
  EXPECT_EQ(deflt.dblVal, 2.5);
  EXPECT_EQ(set->get_Info(gain, &info), S_PARAMETER_FIELD_EMPTY);
  EXPECT_EQ(info.vt, VT_I4);  // untouched
  EXPECT_EQ(info.lVal, 77);

  // Inserting under a name in use is a conflict and must not act as an update: 9.0 is dropped and
  // 2.5 stays. InsertUpdateParameter is the call that overwrites.
  Variant again(9.0);
  EXPECT_EQ(set->InsertParameter(gain, &again), E_PARAMETER_CONFLICT);
  EXPECT_EQ(set->get_Value(gain, &value), S_OK);
  EXPECT_EQ(value.dblVal, 2.5);

  Name missing("Missing");
  EXPECT_EQ(set->get_Value(missing, &value), E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(set->get_Default(missing, &value), E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(set->get_Info(missing, &value), E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(set->put_Value(missing, &v), E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(set->DeleteParameter(missing), E_PARAMETER_NOT_FOUND);
  // The failed delete of "Missing" must not have touched "Gain", which can still be deleted
  // exactly once here.
  EXPECT_EQ(set->DeleteParameter(gain), S_OK);
  VARIANT_BOOL present = VARIANT_TRUE;
  EXPECT_EQ(set->get_IsPresent(gain, &present), S_OK);
  EXPECT_EQ(present, VARIANT_FALSE);
}

TEST(ParameterSet, PutValueConvertsToTheInsertedType) {
  struct Case {
    Variant newValue;
    HRESULT expected;
    double stored;
  };
  // The third column is what the set holds afterwards. The integer 3 becomes 3.0 and "4.5" becomes
  // 4.5, while "no number" cannot be converted, so the inserted 2.5 remains.
  Case cases[] = {{Variant(int32_t{3}), S_OK, 3.0},
                  {BstrValue("4.5"), S_OK, 4.5},
                  {BstrValue("no number"), DISP_E_TYPEMISMATCH, 2.5},
                  {Variant(7.25), S_OK, 7.25}};
  for (Case& c : cases) {
    // A new set for each case keeps 2.5 as the starting value, so the failing case cannot pass on
    // a value left by the case before it.
    auto set = NewSet();
    Name gain("Gain");
    Variant v(2.5);
    ASSERT_EQ(set->InsertParameter(gain, &v), S_OK);
    EXPECT_EQ(set->put_Value(gain, &c.newValue), c.expected);
    Variant value;
    EXPECT_EQ(set->get_Value(gain, &value), S_OK);
    EXPECT_EQ(value.vt, VT_R8);
    EXPECT_EQ(value.dblVal, c.stored);
  }
  // A by-reference value is stored as the value it points at.
  auto set = NewSet();
  Name gain("Gain");
  double target = 1.5;
  Variant byRef;
  byRef.vt = VT_R8 | VT_BYREF;
  byRef.pdblVal = &target;
  ASSERT_EQ(set->InsertParameter(gain, &byRef), S_OK);
  // Changing the variable after the insertion shows that the set kept a copy of 1.5 and not the
  // pointer, which could otherwise dangle once the caller's variable is gone.
  target = 99;
  Variant value;
  EXPECT_EQ(set->get_Value(gain, &value), S_OK);
  EXPECT_EQ(value.vt, VT_R8);
  EXPECT_EQ(value.dblVal, 1.5);
}

TEST(ParameterSet, RangeLimitsAreConvertedToTheValueType) {
  auto set = NewSet();
  Name mode("Mode");
  Variant one(int32_t{1});
  ASSERT_EQ(set->InsertParameter(mode, &one), S_OK);
  // The parameter is VT_I4, so the bounds are stored as integers whatever type they arrive in: 0.4
  // rounds to 0 and the text "7" becomes 7.
  Variant minIn(0.4), maxIn = BstrValue("7");
  EXPECT_EQ(set->put_Limits(mode, &minIn, &maxIn, nullptr, nullptr), S_OK);
  Variant min, max;
  EXPECT_EQ(set->get_Limits(mode, &min, &max, nullptr, nullptr), S_OK);
  EXPECT_EQ(min.vt, VT_I4);
  EXPECT_EQ(min.lVal, 0);
  EXPECT_EQ(max.vt, VT_I4);
  EXPECT_EQ(max.lVal, 7);

  // A null bound is kept as VT_NULL and not converted to the integer type, so a reader of limits
  // must expect a bound whose type differs from the value's.
  Variant nullMin = Variant::Null(), bad = BstrValue("x");
  EXPECT_EQ(set->put_Limits(mode, &nullMin, &maxIn, nullptr, nullptr), S_OK);
  EXPECT_EQ(set->get_Limits(mode, &min, &max, nullptr, nullptr), S_OK);
  EXPECT_EQ(min.vt, VT_NULL);
  // A failed conversion changes nothing; an omitted bound sets no range (and without lists, no enumeration).
  EXPECT_EQ(set->put_Limits(mode, &bad, &maxIn, nullptr, nullptr), DISP_E_TYPEMISMATCH);
  Variant missing = Variant::Missing();
  // Leaving out one bound while giving the other is an error, whereas leaving out all four
  // arguments succeeds and does nothing. The reads below still see the null minimum and the
  // maximum 7 from the earlier call.
  EXPECT_EQ(set->put_Limits(mode, &missing, &minIn, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(set->put_Limits(mode, &missing, &missing, &missing, &missing), S_OK);
  EXPECT_EQ(set->get_Limits(mode, &min, &max, nullptr, nullptr), S_OK);
  EXPECT_EQ(min.vt, VT_NULL);
  EXPECT_EQ(max.lVal, 7);
}

TEST(ParameterSet, EnumerationListsNeedMatchingTypesAndBounds) {
  auto set = NewSet();
  Name mode("Mode");
  Variant one(int32_t{1});
  ASSERT_EQ(set->InsertParameter(mode, &one), S_OK);
  Variant missing = Variant::Missing();
  Variant strings = StringArray({"Linear", "Reflector"});
  Variant values = ArrayOf<LONG>(VT_I4, {1, 2});
  EXPECT_EQ(set->put_Limits(mode, &missing, &missing, &strings, &values), S_OK);

  // Each rejected pair breaks one rule. The doubles do not match the VT_I4 value; the shifted list
  // runs from index 1 to 2 while its strings run from 0 to 1; the last call gives strings without
  // values.
  Variant realValues = ArrayOf<double>(VT_R8, {1, 2});
  Variant shifted = ArrayOf<LONG>(VT_I4, {1, 2}, 1);
  Variant other = StringArray({"A", "B"});
  EXPECT_EQ(set->put_Limits(mode, &missing, &missing, &other, &realValues), E_INVALIDARG);
  EXPECT_EQ(set->put_Limits(mode, &missing, &missing, &other, &shifted), E_INVALIDARG);
  EXPECT_EQ(set->put_Limits(mode, &missing, &missing, &other, nullptr), E_INVALIDARG);

  // The strings must still begin with "Linear": the refused calls brought "A" and "B", and a
  // partly applied put would show up here.
  Variant gotStrings, gotValues;
  EXPECT_EQ(set->get_Limits(mode, nullptr, nullptr, &gotStrings, &gotValues), S_OK);
  ASSERT_EQ(gotStrings.vt, VT_ARRAY | VT_BSTR);
  BSTR first = nullptr;
  LONG index = 0;
  SafeArrayGetElement(gotStrings.parray, &index, &first);
  // SafeArrayGetElement hands out a new copy of the string, so Attach takes it over to free it.
  EXPECT_EQ(korvane::com::Bstr::Attach(first).ToAnsi(), "Linear");
  ASSERT_EQ(gotValues.vt, VT_ARRAY | VT_I4);

  // Outputs: a range without values leaves min and max untouched; nothing at all gives the empty code.
  Variant min(int32_t{-5}), max(int32_t{-6});
  EXPECT_EQ(set->get_Limits(mode, &min, &max, nullptr, nullptr), S_OK);
  EXPECT_EQ(min.lVal, -5);
  EXPECT_EQ(max.lVal, -6);
  Name bare("Bare");
  ASSERT_EQ(set->InsertParameter(bare, &one), S_OK);
  Variant a, b, c, d;
  EXPECT_EQ(set->get_Limits(bare, &a, &b, &c, &d), S_PARAMETER_FIELD_EMPTY);
  // Bounds are asked for as a pair. Both pointers may be null, as in the list query above, but one
  // without the other is refused.
  EXPECT_EQ(set->get_Limits(bare, &a, nullptr, nullptr, nullptr), E_POINTER);
}

TEST(ParameterSet, NamesFollowOrdinalOrder) {
  auto set = NewSet();
  // Inserted out of order on purpose. Names are compared by character code and case matters, so
  // "b" and "B" are two parameters, and capitals sort before small letters: "", "B", "a", "b". The
  // empty string is a valid name.
  for (const char* n : {"b", "B", "a", ""}) {
    Name name(n);
    Variant v(1.0);
    ASSERT_EQ(set->InsertParameter(name, &v), S_OK);
  }
  EXPECT_EQ(NamesOf(set), (std::vector<std::string>{"", "B", "a", "b"}));
  Variant name;
  // Indexes count in sorted order, not in order of insertion: "a" was inserted third and is also
  // third in order, but "b", inserted first, is found at index 3.
  EXPECT_EQ(set->get_Name(2, &name), S_OK);
  EXPECT_EQ(name.vt, VT_BSTR);
  EXPECT_EQ(name.ToString(), "a");
  BSTR raw = nullptr;
  EXPECT_EQ(set->GetParmName(3, &raw), S_OK);
  // The string from GetParmName belongs to the caller; Attach takes ownership so that it is freed.
  EXPECT_EQ(korvane::com::Bstr::Attach(raw).ToAnsi(), "b");
  // Four names make 0 to 3 the valid indexes; one step outside at either end fails.
  EXPECT_EQ(set->get_Name(-1, &name), E_FAIL);
  EXPECT_EQ(set->get_Name(4, &name), E_FAIL);

  // Skip, Reset and Clone: a clone starts where its source stands.
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(set->get__NewEnum(&unknown), S_OK);
  ComPtr<IEnumVARIANT> e = unknown.As<IEnumVARIANT>();
  // Skipping two passes "" and "B", so the clone starts at "a". It is asked for three items but
  // only "a" and "b" remain, hence S_FALSE with a fetched count of 2.
  EXPECT_EQ(e->Skip(2), S_OK);
  ComPtr<IEnumVARIANT> clone;
  ASSERT_EQ(e->Clone(&clone), S_OK);
  Variant items[3];
  ULONG fetched = 0;
  EXPECT_EQ(clone->Next(3, items, &fetched), S_FALSE);  // the items start empty
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(items[0].ToString(), "a");
  // The source still has two names left although its clone ran to the end, as the two keep
  // separate positions. Skipping five runs past the end and gives S_FALSE, and Reset then goes
  // back to the first name, "".
  EXPECT_EQ(e->Skip(5), S_FALSE);
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Next(1, items[0].Out(), nullptr), S_OK);
  EXPECT_EQ(items[0].ToString(), "");

  // A cleared set names no parameter by index, and names those inserted afterwards.
  ASSERT_EQ(set->Clear(), S_OK);
  EXPECT_EQ(set->get_Name(0, &name), E_FAIL);
  EXPECT_EQ(set->GetParmName(0, &raw), E_FAIL);
  Name z("z");
  Variant one(1.0);
  ASSERT_EQ(set->InsertParameter(z, &one), S_OK);
  EXPECT_EQ(set->get_Name(0, &name), S_OK);
  EXPECT_EQ(name.ToString(), "z");
  EXPECT_EQ(set->get_Name(1, &name), E_FAIL);
}

TEST(ParameterSet, ReadOnlySetRefusesChangesAndCopiesWritable) {
  auto set = NewSet();
  Name gain("Gain"), other("Other");
  Variant v(2.5), w(3.0), minV(1.0), maxV(5.0);
  ASSERT_EQ(set->InsertParameter(gain, &v), S_OK);
  ASSERT_EQ(set->put_Limits(gain, &minV, &maxV, nullptr, nullptr), S_OK);
  ASSERT_EQ(set->SetReadOnly(), S_OK);
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  EXPECT_EQ(set->get_IsReadOnly(&readOnly), S_OK);
  EXPECT_EQ(readOnly, VARIANT_TRUE);
  // A second, writable set is needed as the source of the add and merge calls, and as the object
  // on which the To variants are called.
  auto source = NewSet();
  ASSERT_EQ(source->InsertParameter(other, &w), S_OK);
  // The calls run in the order written. In the last two the writable set is the one called, yet
  // they fail too, because it is the target's read-only state that counts.
  const HRESULT results[] = {set->InsertParameter(other, &w),
                             set->put_Value(gain, &w),
                             set->put_Default(gain, &w),
                             set->put_Info(gain, &w),
                             set->put_Limits(gain, &minV, &maxV, nullptr, nullptr),
                             set->Clear(),
                             set->RestoreDefault(gain),
                             set->RestoreDefaults(),
                             set->DeleteParameter(gain),
                             set->AddParameters(source),
                             set->MergeParameters(source),
                             source->AddParametersTo(set),
                             source->MergeParametersTo(set)};
  for (HRESULT hr : results) EXPECT_EQ(hr, E_READ_ONLY);
  // Checking the codes alone would miss a call that changes the set and then reports failure, so
  // value and names are compared as well.
  Variant value;
  EXPECT_EQ(set->get_Value(gain, &value), S_OK);
  EXPECT_EQ(value.dblVal, 2.5);
  EXPECT_EQ(NamesOf(set), std::vector<std::string>{"Gain"});

  // A copy takes over values and limits but not the read-only state, which makes Copy the way to
  // get an editable version of a locked set.
  ComPtr<INQParameterSet> copy;
  ASSERT_EQ(set->Copy(&copy), S_OK);
  EXPECT_EQ(copy->get_IsReadOnly(&readOnly), S_OK);
  EXPECT_EQ(readOnly, VARIANT_FALSE);
  Variant min, max;
  EXPECT_EQ(copy->get_Limits(gain, &min, &max, nullptr, nullptr), S_OK);
  EXPECT_EQ(max.dblVal, 5.0);
  EXPECT_EQ(copy->put_Value(gain, &w), S_OK);
  EXPECT_EQ(set->get_Value(gain, &value), S_OK);
  EXPECT_EQ(value.dblVal, 2.5);  // the copy is independent
}

TEST(ParameterSet, EmptyValueStaysEmpty) {
  auto set = NewSet();
  Name nothing("Nothing");
  Variant empty, v(4.0);
  ASSERT_EQ(set->InsertParameter(nothing, &empty), S_OK);
  // The inserted type is VT_EMPTY, so the put reports S_OK although 4.0 is not kept. A caller who
  // wants a usable parameter must insert it with a typed value.
  EXPECT_EQ(set->put_Value(nothing, &v), S_OK);
  Variant value(int32_t{5});
  EXPECT_EQ(set->get_Value(nothing, &value), S_PARAMETER_FIELD_EMPTY);
  EXPECT_EQ(value.lVal, 5);
  EXPECT_EQ(set->get_Default(nothing, &value), S_PARAMETER_FIELD_EMPTY);
}

TEST(ParameterSet, InsertUpdateAndDefaults) {
  auto set = NewSet();
  Name a("A"), z("Z");
  Variant one(1.0), text = BstrValue("3"), empty;
  EXPECT_EQ(set->InsertUpdateParameter(a, &one), S_OK);
  // S_PARAMETER_OVERWRITTEN is a success code that tells an update from a first insertion. The
  // update converts "3" to 3.0 and leaves the default at 1.0, which RestoreDefaults brings back
  // below.
  EXPECT_EQ(set->InsertUpdateParameter(a, &text), S_PARAMETER_OVERWRITTEN);
  Variant value;
  EXPECT_EQ(set->get_Value(a, &value), S_OK);
  EXPECT_EQ(value.vt, VT_R8);
  EXPECT_EQ(value.dblVal, 3.0);
  // Z is inserted empty so that it has no default to restore.
  ASSERT_EQ(set->InsertParameter(z, &empty), S_OK);

  // RestoreDefaults restores A, then reports that Z, last in order, has no default.
  EXPECT_EQ(set->RestoreDefaults(), S_PARAMETER_FIELD_EMPTY);
  EXPECT_EQ(set->get_Value(a, &value), S_OK);
  EXPECT_EQ(value.dblVal, 1.0);
  EXPECT_EQ(set->RestoreDefault(z), S_PARAMETER_FIELD_EMPTY);

  Variant newDefault = BstrValue("8");
  // A default is converted like a value, so "8" is stored as 8.0. Only RestoreDefault then carries
  // it over into the value.
  EXPECT_EQ(set->put_Default(a, &newDefault), S_OK);
  Variant deflt;
  EXPECT_EQ(set->get_Default(a, &deflt), S_OK);
  EXPECT_EQ(deflt.vt, VT_R8);
  EXPECT_EQ(deflt.dblVal, 8.0);
  EXPECT_EQ(set->RestoreDefault(a), S_OK);
  EXPECT_EQ(set->get_Value(a, &value), S_OK);
  EXPECT_EQ(value.dblVal, 8.0);

  // Info is free of the parameter's type: a text that is no number is accepted on a VT_R8
  // parameter and comes back as it was.
  Variant info = BstrValue("gain of the detector");
  EXPECT_EQ(set->put_Info(a, &info), S_OK);
  Variant got;
  EXPECT_EQ(set->get_Info(a, &got), S_OK);
  EXPECT_EQ(got.ToString(), "gain of the detector");
  EXPECT_EQ(set->Clear(), S_OK);
  LONG count = -1;
  EXPECT_EQ(set->GetSize(&count), S_OK);
  EXPECT_EQ(count, 0);
}

TEST(ParameterSet, NullPointersLeaveTheSetUnchanged) {
  auto set = NewSet();
  Name gain("Gain");
  Variant v(2.5), out;
  ASSERT_EQ(set->InsertParameter(gain, &v), S_OK);
  VARIANT_BOOL flag = 0;
  LONG count = 0;
  // The required pointers are nulled one at a time where a method takes several, so each has its
  // own check. Several of these methods would change the set if they went ahead, so the count and
  // value are read afterwards.
  const HRESULT results[] = {set->get__NewEnum(nullptr),
                             set->get_Count(nullptr),
                             set->GetSize(nullptr),
                             set->Copy(nullptr),
                             set->DeleteParameter(nullptr),
                             set->InsertParameter(nullptr, &v),
                             set->InsertParameter(gain, nullptr),
                             set->get_Value(nullptr, &out),
                             set->get_Value(gain, nullptr),
                             set->put_Value(nullptr, &v),
                             set->put_Value(gain, nullptr),
                             set->put_Default(gain, nullptr),
                             set->put_Info(gain, nullptr),
                             set->get_Info(gain, nullptr),
                             set->get_Default(gain, nullptr),
                             set->get_IsPresent(nullptr, &flag),
                             set->get_IsPresent(gain, nullptr),
                             set->get_IsReadOnly(nullptr),
                             set->RestoreDefault(nullptr),
                             set->get_Limits(nullptr, &out, &out, nullptr, nullptr),
                             set->get_Name(0, nullptr),
                             set->GetParmName(0, nullptr),
                             set->SetRTLogPtr(nullptr)};
  for (HRESULT hr : results) EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(set->GetSize(&count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(set->get_Value(gain, &out), S_OK);
  EXPECT_EQ(out.dblVal, 2.5);
}

// Enumerations walk a snapshot, so another thread may change the set meanwhile.
TEST(ParameterSet, EnumerationIsASnapshotWhileOtherThreadsChangeTheSet) {
  auto set = NewSet();
  // These fifty P names stay in the set for the whole test; the writer touches only Q names, which
  // gives the checks below a fixed lower limit.
  for (int i = 0; i < 50; ++i) {
    Name name(("P" + std::to_string(100 + i)).c_str());
    Variant v(static_cast<double>(i));
    ASSERT_EQ(set->InsertParameter(name, &v), S_OK);
  }
  ComPtr<IUnknown> unknown;
  // This enumerator is created before the writer starts and read after it has ended, so it must
  // know nothing of the Q names.
  ASSERT_EQ(set->get__NewEnum(&unknown), S_OK);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int round = 0; !stop; ++round) {
      Name name(("Q" + std::to_string(round % 20)).c_str());
      Variant v(1.0);
      // The twenty Q names are used in rotation. A name still present makes the insertion fail and
      // is deleted instead, so the set keeps growing and shrinking between 50 and 70 parameters.
      if (set->InsertParameter(name, &v) != S_OK) set->DeleteParameter(name);
    }
  });
  for (int round = 0; round < 200; ++round) {
    Variant name;
    LONG count = 0;
    set->GetSize(&count);
    // The count may be out of date by the time of this call. If it was 51 and the writer then
    // deletes a name, index 50 no longer exists, so E_FAIL is as valid here as S_OK.
    HRESULT hr = set->get_Name(count - 1, &name);
    EXPECT_TRUE(hr == S_OK || hr == E_FAIL);
    EXPECT_GE(NamesOf(set).size(), 50u);
  }
  // The flag must be set before the join, since the writer loops until it sees it.
  stop = true;
  writer.join();
  ComPtr<IEnumVARIANT> e = unknown.As<IEnumVARIANT>();
  Variant item;
  int seen = 0;
  while (e->Next(1, item.Out(), nullptr) == S_OK) ++seen;
  // Exactly the fifty P names: fewer or more would mean the enumerator follows the live set.
  EXPECT_EQ(seen, 50);
}

TEST(ParameterSet, MessageTableTexts) {
  const auto& table = NQParamLibMessages();
  // The argument fills the brackets, and the text ends with CR and LF, which code that shows or
  // joins messages has to allow for.
  EXPECT_EQ(table.Format(E_READ_ONLY, {"Gain"}), "Parameter is read-only [Gain].\r\n");
  EXPECT_EQ(table.Format(S_PARAMETER_FIELD_EMPTY, {"Gain"}), "Parameter field empty [Gain].\r\n");
  EXPECT_EQ(korvane::com::MessageTable::Lookup(E_VARIANT_TYPE_IS_VT_EMPTY, {"X"}),
            "Variant parameter type not specified[X].\r\n");
  // The top bit of an HRESULT marks failure. 0xE0040207 has it set, while 0x20040202 does not, so
  // SUCCEEDED() holds for an overwritten parameter. Callers may compare against these numbers, so
  // they must stay fixed.
  EXPECT_EQ(static_cast<uint32_t>(E_OUTPUT_NOT_INITIALIZED), 0xE0040207u);
  EXPECT_EQ(static_cast<uint32_t>(S_PARAMETER_OVERWRITTEN), 0x20040202u);
}

class ParameterSetTrace : public TraceLogTest {};

TEST_F(ParameterSetTrace, FailuresAreTracedOnceALogIsHandedIn) {
  auto set = NewSet();
  Name gain("Gain"), missing("Missing");
  Variant v(2.5), bad = BstrValue("abc"), out;
  ASSERT_EQ(set->InsertParameter(gain, &v), S_OK);
  EXPECT_EQ(set->get_Value(missing, &out), E_PARAMETER_NOT_FOUND);  // no log yet: nothing written
  // Only a live log object is taken; any other address is refused.
  alignas(RTLog) char notALog[sizeof(RTLog)] = {};
  EXPECT_EQ(set->SetRTLogPtr(reinterpret_cast<RTLog*>(notALog)), E_INVALIDARG);
  ASSERT_EQ(set->SetRTLogPtr(log.get()), S_OK);
  // The same failing call as before the log was handed in; only this one may leave a line.
  EXPECT_EQ(set->get_Value(missing, &out), E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(set->put_Value(gain, &bad), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(set->InsertParameter(gain, &v), E_PARAMETER_CONFLICT);
  EXPECT_EQ(set->SetReadOnly(), S_OK);
  // SetReadOnly has to come after the put and the insertion, which would otherwise fail as
  // read-only and trace other messages. DumpParameters only reads, so it still works.
  EXPECT_EQ(set->Clear(), E_READ_ONLY);
  Name label("lbl");
  EXPECT_EQ(set->DumpParameters(label), S_OK);
  // Text() destroys the log to get everything written out, so the traced calls must all come
  // before it.
  const std::string text = Text();
  EXPECT_EQ(RTLogGetModuleLog(), nullptr);  // a destroyed log is no longer used
  // The order of this list is not checked, only that each piece occurs. The entry ending in " at "
  // stops there, leaving the rest of its line unchecked. In the dump line, 5 is the number of
  // VT_R8.
  const std::string expected[] = {">RTLog initialized for DLL NQParameterSet\n",
                                  ">CNQParameterSet::get_Value() can't find Missing.\n",
                                  ">put_Value() problem with Gain.\n",
                                  ">CNQParameterSet::put_Value> ParameterRep::PutValue failed on param:  Gain\n",
                                  ">Current Value Type:  VT_R8, New Value Type:  VT_BSTR\n",
                                  ">Current Value Value:  2.5, New Value Value:  abc\n",
                                  ">CNQParameterSet::InsertParameter() failed on parameter Gain.\n",
                                  ">Message:CNQParameterSet::Clear>  PSet is READ ONLY !! at ",
                                  ">lbl: (vt-5) Gain = 2.5\n"};
  for (const std::string& line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // First and last position agree only if the message occurs once, which proves that the lookup
  // made before the log was set left no trace.
  EXPECT_EQ(text.find("can't find Missing."), text.rfind("can't find Missing."));
  // 0x80020005 is DISP_E_TYPEMISMATCH, the code from putting "abc" into the VT_R8 parameter.
  EXPECT_NE(text.find(">HRESULT: 0x80020005 at "), std::string::npos);
}

}  // namespace
