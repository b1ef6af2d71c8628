// Arrays that are not what their VARIANT's type word says, arrays at the edge of the 32-bit index range, and
// field copies that fail: none may be stored, misread or reported as success.
#include "NQParamLib/RTLogTrace.h"
#include "NQParamLib/tests/ParamTestSupport.h"
#include "platform/com/RecordInfo.h"

#include <climits>
#include <functional>

namespace {

// A VARIANT whose type word claims `claimed` elements for whatever `actual` really holds.
Variant Mislabeled(VARTYPE claimed, SAFEARRAY* actual) {
  Variant v;
  v.vt = VT_ARRAY | claimed;
  v.parray = actual;
  return v;
}

SAFEARRAY* Doubles(ULONG n) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 0, n);
  for (LONG i = 0; i < static_cast<LONG>(n); ++i) {
    double x = 1.5 + i;
    SafeArrayPutElement(psa, &i, &x);
  }
  return psa;
}

// A descriptor that records no element type: 8-byte elements of unknown meaning.
SAFEARRAY* Untyped(ULONG n) {
  SAFEARRAY* psa = nullptr;
  SafeArrayAllocDescriptor(1, &psa);
  psa->cbElements = 8;
  psa->rgsabound[0] = {n, 0};
  SafeArrayAllocData(psa);
  return psa;
}

struct MislabelCase {
  const char* what;
  VARTYPE claimed;
  std::function<SAFEARRAY*()> make;
};

const MislabelCase kMislabels[] = {
    {"strings over doubles", VT_BSTR, [] { return Doubles(3); }},
    {"values over doubles", VT_VARIANT, [] { return Doubles(3); }},
    {"doubles over values", VT_R8, [] { return SafeArrayCreateVector(VT_VARIANT, 0, 3); }},
    {"integers over reals", VT_I4, [] { return SafeArrayCreateVector(VT_R4, 0, 3); }},
    {"strings over an untyped array", VT_BSTR, [] { return Untyped(3); }},
};

TEST(ParameterSetHostileArrays, MislabeledArraysAreNeverStored) {
  for (const MislabelCase& c : kMislabels) {
    SCOPED_TRACE(c.what);
    auto set = NewSet();
    Name name("A");
    Variant bad = Mislabeled(c.claimed, c.make());
    Variant byRef;
    byRef.vt = VT_VARIANT | VT_BYREF;
    byRef.pvarVal = &bad;
    EXPECT_EQ(set->InsertParameter(name, &bad), E_INVALIDARG);
    EXPECT_EQ(set->InsertParameter(name, &byRef), E_INVALIDARG);
    VARIANT_BOOL present = VARIANT_TRUE;
    EXPECT_EQ(set->get_IsPresent(name, &present), S_OK);
    EXPECT_EQ(present, VARIANT_FALSE);

    // A genuine array of the claimed type is taken; a mislabeled one does not replace any of its fields.
    Variant good = Variant::FromArray(SafeArrayCreateVector(c.claimed, 0, 2));
    ASSERT_EQ(set->InsertParameter(name, &good), S_OK);
    EXPECT_EQ(set->put_Value(name, &bad), E_INVALIDARG);
    EXPECT_EQ(set->put_Default(name, &bad), E_INVALIDARG);
    EXPECT_EQ(set->put_Info(name, &bad), E_INVALIDARG);
    Variant value, info;
    ASSERT_EQ(set->get_Value(name, &value), S_OK);
    LONG upper = -1;
    EXPECT_EQ(SafeArrayGetUBound(value.parray, 1, &upper), S_OK);
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(set->get_Info(name, &info), S_PARAMETER_FIELD_EMPTY);

    Variant script;
    const bool scriptable = c.claimed != VT_VARIANT;
    EXPECT_EQ(set->CreateScriptArray(&bad, &script), scriptable ? E_INVALIDARG : E_NOTIMPL);
    EXPECT_EQ(script.vt, VT_EMPTY);
  }
}

TEST(ParameterSetHostileArrays, EnumerationListsMustHoldWhatTheyClaim) {
  auto set = NewSet();
  Name mode("Mode");
  Variant m(int32_t{1}), missing = Variant::Missing();
  ASSERT_EQ(set->InsertParameter(mode, &m), S_OK);
  Variant strings = StringArray({"Off", "On"}), values = ArrayOf<LONG>(VT_I4, {0, 1});
  Variant badStrings = Mislabeled(VT_BSTR, Doubles(2));
  Variant badValues = Mislabeled(VT_I4, SafeArrayCreateVector(VT_R4, 0, 2));
  EXPECT_EQ(set->put_Limits(mode, &missing, &missing, &badStrings, &values), E_INVALIDARG);
  EXPECT_EQ(set->put_Limits(mode, &missing, &missing, &strings, &badValues), E_INVALIDARG);
  Variant outStrings, outValues;
  EXPECT_EQ(set->get_Limits(mode, nullptr, nullptr, &outStrings, &outValues), S_OK);
  EXPECT_EQ(outStrings.vt, VT_EMPTY);
  EXPECT_EQ(set->put_Limits(mode, &missing, &missing, &strings, &values), S_OK);
  EXPECT_EQ(set->get_VariantLimits(mode, nullptr, nullptr, &outStrings, &outValues), S_OK);
  EXPECT_EQ(outStrings.vt, VT_ARRAY | VT_VARIANT);
}

// Script arrays are read straight from the array's data: only a one-dimensional array with data will do.
TEST(ParameterSetHostileArrays, ScriptArraysNeedOneDimensionAndData) {
  auto set = NewSet();
  // Three rows of nothing: dimension 1 claims three elements, the array holds none.
  SAFEARRAYBOUND bounds[2] = {{3, 0}, {0, 0}};
  SAFEARRAY* flat = SafeArrayCreate(VT_R8, 2, bounds);
  ASSERT_NE(flat, nullptr);
  LONG upper = -1;
  if (SUCCEEDED(SafeArrayGetUBound(flat, 1, &upper)) && upper != 2) {
    SafeArrayDestroy(flat);
    std::swap(bounds[0], bounds[1]);
    flat = SafeArrayCreate(VT_R8, 2, bounds);
  }
  ASSERT_EQ(SafeArrayGetUBound(flat, 1, &upper), S_OK);
  ASSERT_EQ(upper, 2);
  SAFEARRAY* bare = nullptr;  // a descriptor of three doubles without any data
  ASSERT_EQ(SafeArrayAllocDescriptorEx(VT_R8, 1, &bare), S_OK);
  bare->rgsabound[0] = {3, 0};
  for (SAFEARRAY* psa : {flat, bare}) {
    Variant source = Mislabeled(VT_R8, psa), script;
    EXPECT_EQ(set->CreateScriptArray(&source, &script), E_INVALIDARG);
    EXPECT_EQ(script.vt, VT_EMPTY);
    EXPECT_EQ(static_cast<unsigned>(psa->cLocks), 0u);
    if (psa == bare) psa->rgsabound[0].cElements = 0;  // freed as the empty array it really is
  }
}

class ParameterSetHostileTrace : public TraceLogTest {};

// A failed put traces the new fields' texts; those must be made safely whatever the arrays hold.
TEST_F(ParameterSetHostileTrace, FailedPutsTraceOddArraysSafely) {
  auto set = NewSet();
  ASSERT_EQ(set->SetRTLogPtr(log.get()), S_OK);
  Name count("Count");
  Variant c(int32_t{1});
  ASSERT_EQ(set->InsertParameter(count, &c), S_OK);

  // The range fails on "abc"; the lists are only traced, one of them an array of doubles posing as VARIANTs.
  Variant abc = BstrValue("abc"), max(int32_t{5}), values = ArrayOf<LONG>(VT_I4, {0, 1});
  Variant posing = Mislabeled(VT_VARIANT, Doubles(3));
  EXPECT_EQ(set->put_Limits(count, &abc, &max, &posing, &values), DISP_E_TYPEMISMATCH);
  // Elements of a type without a text: the first failure ends the walk.
  Variant currencies = Variant::FromArray(SafeArrayCreateVector(VT_CY, 0, 5));
  EXPECT_EQ(set->put_Value(count, &currencies), DISP_E_TYPEMISMATCH);
  // The last index a 32-bit bound allows.
  Variant top = ArrayOf<LONG>(VT_I4, {7, 8}, INT_MAX - 1);
  EXPECT_EQ(set->put_Value(count, &top), DISP_E_TYPEMISMATCH);

  const std::string text = Text();
  for (const char* line : {">Current String List Type:  Empty, New String List Type:  Array of VT_VARIANT\n",
                           "New String List Value:  \nSafeArrayGetElement Failed\n", "New Value List Value:  \n0\n1\n",
                           "New Value Value:  \nSafeArrayGetElement Failed\n", "New Value Value:  \n7\n8\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  size_t failures = 0;
  for (size_t at = text.find(">Message:SafeArrayGetElement Failed"); at != std::string::npos;
       at = text.find(">Message:SafeArrayGetElement Failed", at + 1))
    ++failures;
  EXPECT_EQ(failures, 2u);
}

// Record information whose record copies start failing once a budget is spent, as under memory pressure.
struct Sample {
  double x;
};
const korvane::com::RecordField kSampleFields[] = {{"x", VT_R8, 0}};
constexpr GUID kSampleGuid{0x6a1c0b52, 0x3d4e, 0x4f10, {0x9a, 0x11, 0x52, 0x7e, 0x0c, 0x44, 0x81, 0x3b}};

class RationedRecordInfo : public korvane::com::RecordInfo {
 public:
  RationedRecordInfo() : RecordInfo(kSampleGuid, "Sample", sizeof(Sample), kSampleFields) {}
  HRESULT RecordCreateCopy(void* source, void** dest) override {
    if (copiesLeft-- <= 0) {
      *dest = nullptr;
      return E_OUTOFMEMORY;
    }
    return RecordInfo::RecordCreateCopy(source, dest);
  }
  int copiesLeft = 1000;
};

TEST(ParameterSetHostileArrays, CopyFailsWhenAFieldCannotBeCopied) {
  auto* info = new RationedRecordInfo;
  ComPtr<IRecordInfo> keep(info);
  Variant record;
  record.pvRecord = info->RecordCreate();
  static_cast<Sample*>(record.pvRecord)->x = 4.5;
  record.pRecInfo = info;
  record.vt = VT_RECORD;
  info->AddRef();

  auto set = NewSet();
  Name rec("Rec");
  ASSERT_EQ(set->InsertParameter(rec, &record), S_OK);
  ComPtr<INQParameterSet> copy;
  ASSERT_EQ(set->Copy(&copy), S_OK);
  Variant copied;
  ASSERT_EQ(copy->get_Value(rec, &copied), S_OK);
  EXPECT_EQ(static_cast<Sample*>(copied.pvRecord)->x, 4.5);

  info->copiesLeft = 1;  // the value copies, its default does not
  ComPtr<INQParameterSet> failed;
  EXPECT_EQ(set->Copy(&failed), E_OUTOFMEMORY);
  EXPECT_EQ(failed.Get(), nullptr);
}

}  // namespace
