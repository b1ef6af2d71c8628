/*
 * Exercises the peak list in process through its INQPeakList interface, without registration. The
 * helpers turn short specs into the record variants and safe arrays the interface takes, and turn
 * its outputs back into plain vectors and structs. Most cases build a list with NewList, make one
 * call and read the state back through Count, Peak or Centroids. SetData sorts by centroid, so an
 * index in these tests means a position in centroid order, not in the spec list. Refused calls are
 * mostly followed by a check that the list or the output is in its defined state.
 */
#include "peaklist/CNQPeakList.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/RecordInfo.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

// Only the centroid is required. The tests fill fields by position, so the order of the members
// matters: {1, 5, 0, 0, 2} is centroid 1, height 5 and charge 2.
struct PeakSpec {
  float centroid;
  float height = 1;
  float clusterArea = 0;
  LONG isotopic = 0;
  LONG charge = 0;
  const char* label = nullptr;
};

ComPtr<IRecordInfo> Info(REFGUID guid) {
  ComPtr<IRecordInfo> info;
  EXPECT_EQ(GetPeakListRecordInfo(guid, &info), S_OK);
  return info;
}

// Overwrites the fields without freeing an earlier label, so it is meant for freshly created
// records. The label string is detached from its wrapper and from then on belongs to the record; a
// spec without a label leaves a null pointer, not an empty string.
void Fill(NQPeakListPeakStr* p, const PeakSpec& s) {
  p->centroidCoordinate = s.centroid;
  p->apexCoordinate = s.centroid + 0.01f;
  p->height = s.height;
  p->clusterArea = s.clusterArea;
  p->isotopicFlag = s.isotopic;
  p->chargeState = s.charge;
  p->label = s.label ? Bstr(s.label).Detach() : nullptr;
}

Variant PeakRecord(const PeakSpec& s) {
  ComPtr<IRecordInfo> info = Info(GUID_NQPeakListPeakStr);
  auto* p = static_cast<NQPeakListPeakStr*>(info->RecordCreate());
  Fill(p, s);
  Variant v;
  v.vt = VT_RECORD;
  v.pvRecord = p;
  // Detach passes the reference on to the variant. Without it, info would release the record
  // information on return while the variant still points to it.
  v.pRecInfo = info.Detach();
  return v;
}

Variant PeakArray(const std::vector<PeakSpec>& specs) {
  ComPtr<IRecordInfo> info = Info(GUID_NQPeakListPeakStr);
  // An array of records needs the record information at creation, since it gives the element size
  // and tells how to clear the strings inside each element.
  SAFEARRAY* psa = SafeArrayCreateVectorEx(VT_RECORD, 0, static_cast<ULONG>(specs.size()), info.Get());
  NQPeakListPeakStr* data = nullptr;
  SafeArrayAccessData(psa, reinterpret_cast<void**>(&data));
  for (size_t i = 0; i < specs.size(); ++i) Fill(&data[i], specs[i]);
  // The array is locked while data is in use and has to be unlocked before it is handed on,
  // because a locked safe array cannot be destroyed.
  SafeArrayUnaccessData(psa);
  Variant v;
  v.vt = VT_ARRAY | VT_RECORD;
  v.parray = psa;
  return v;
}

struct LabelSpec {
  float mass, tolerance;
  std::string text;
};

Variant LabelArray(const std::vector<LabelSpec>& specs) {
  ComPtr<IRecordInfo> info = Info(GUID_NQPeakLabelMassToleranceStr);
  SAFEARRAY* psa = SafeArrayCreateVectorEx(VT_RECORD, 0, static_cast<ULONG>(specs.size()), info.Get());
  NQPeakLabelMassToleranceStr* data = nullptr;
  SafeArrayAccessData(psa, reinterpret_cast<void**>(&data));
  // Each temporary string gives up its text through Detach, so the array element owns it and the
  // end of the statement does not free it.
  for (size_t i = 0; i < specs.size(); ++i) data[i] = {specs[i].mass, specs[i].tolerance, Bstr(specs[i].text).Detach()};
  SafeArrayUnaccessData(psa);
  Variant v;
  v.vt = VT_ARRAY | VT_RECORD;
  v.parray = psa;
  return v;
}

// Builds a zero-based array of 32-bit indices. An empty vector gives a real array with no
// elements, which GetData treats differently from a null or missing argument.
Variant IndexArray(const std::vector<LONG>& indices) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(indices.size()));
  for (LONG i = 0; i < static_cast<LONG>(indices.size()); ++i)
    SafeArrayPutElement(psa, &i, const_cast<LONG*>(&indices[i]));
  return Variant::FromArray(psa);
}

std::vector<LONG> Indices(const VARIANT& v) {
  EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
  std::vector<LONG> out;
  // EXPECT_EQ only records the failure and carries on, so this return keeps parray from being read
  // when the variant holds something else.
  if (v.vt != (VT_ARRAY | VT_I4)) return out;
  // Starting upper below lower makes the loop run zero times if the bounds cannot be read, just as
  // it does for an empty array.
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(v.parray, 1, &lower);
  SafeArrayGetUBound(v.parray, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    LONG x = 0;
    SafeArrayGetElement(v.parray, &i, &x);
    out.push_back(x);
  }
  return out;
}

// Without peaks SetData is not called at all, so the caller gets the list exactly as created.
ComPtr<INQPeakList> NewList(const std::vector<PeakSpec>& peaks = {}) {
  ComPtr<INQPeakList> list;
  EXPECT_EQ(CNQPeakList::CreateInstance(&list), S_OK);
  if (!peaks.empty()) {
    Variant data = PeakArray(peaks);
    EXPECT_EQ(list->SetData(&data), S_OK);
  }
  return list;
}

LONG Count(INQPeakList* list) {
  // A count of -1 cannot be mistaken for an empty list if the call fails.
  LONG n = -1;
  EXPECT_EQ(list->GetPeakCount(&n), S_OK);
  return n;
}

// Returns the peak by value. The text of the label is available only through the optional string
// argument, where a null label reads as "<null>" to tell it from an empty one.
NQPeakListPeakStr Peak(INQPeakList* list, LONG index, std::string* label = nullptr) {
  Variant v;
  EXPECT_EQ(list->GetPeak(index, &v), S_OK);
  EXPECT_EQ(v.vt, VT_RECORD);
  NQPeakListPeakStr p = *static_cast<NQPeakListPeakStr*>(v.pvRecord);
  if (label) *label = p.label ? Bstr::Copy(p.label).ToAnsi() : "<null>";
  // The variant v frees the record's string when it goes out of scope, so the returned copy must
  // not carry the pointer along.
  p.label = nullptr;
  return p;
}

std::vector<float> Centroids(INQPeakList* list) {
  std::vector<float> out;
  for (LONG i = 0; i < Count(list); ++i) out.push_back(Peak(list, i).centroidCoordinate);
  return out;
}

TEST(PeakList, NewListStartsEmpty) {
  auto list = NewList();
  EXPECT_EQ(Count(list), 0);
  Variant id;
  EXPECT_EQ(list->get_PeakListId(&id), S_OK);
  EXPECT_EQ(id.vt, VT_DECIMAL);
  EXPECT_EQ(id.ToLong(), 0);
  LONG value = -1;
  EXPECT_EQ(list->get_CalType(&value), S_OK);
  EXPECT_EQ(value, 0);
  // The output starts with a number in it, so the VT_EMPTY below shows that GetCalibration
  // replaces old content even when there is nothing to return.
  Variant calibration(1.0);
  EXPECT_EQ(list->GetCalibration(&calibration), S_OK);
  EXPECT_EQ(calibration.vt, VT_EMPTY);
  ComPtr<ISupportErrorInfo> support = list.As<ISupportErrorInfo>();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_INQPeakList), S_OK);
  // Error information is announced for the list's own interface only; asking about IDispatch gives
  // S_FALSE, which is still a success code.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_EQ(list->GetPeakCount(nullptr), E_INVALIDARG);
  EXPECT_EQ(list->get_CalType(nullptr), E_INVALIDARG);
  EXPECT_EQ(list->get_PeakListId(nullptr), E_INVALIDARG);
  EXPECT_EQ(list->GetCalibration(nullptr), E_INVALIDARG);
}

TEST(PeakList, AddPeakKeepsCentroidOrderWithEqualsInArrivalOrder) {
  auto list = NewList();
  const PeakSpec peaks[] = {{5, 1}, {3, 2}, {4, 3}, {3, 4}};
  for (const PeakSpec& s : peaks) {
    Variant v = PeakRecord(s);
    ASSERT_EQ(list->AddPeak(&v), S_OK);
  }
  ASSERT_EQ(Count(list), 4);
  // Heights serve as tags for the order of arrival. The centroids 5, 3, 4, 3 carry heights 1, 2,
  // 3, 4, so sorting gives 3, 3, 4, 5 with heights 2, 4, 3, 1: the second 3 is placed after the
  // first.
  const float heights[] = {2, 4, 3, 1};
  for (LONG i = 0; i < 4; ++i) EXPECT_EQ(Peak(list, i).height, heights[i]) << i;
  Variant notRecord(1.0);
  EXPECT_EQ(list->AddPeak(&notRecord), E_INVALIDARG);
  EXPECT_EQ(list->AddPeak(nullptr), E_INVALIDARG);
  EXPECT_EQ(Count(list), 4);
}

TEST(PeakList, GetPeakCopiesAndRefusesBadIndices) {
  auto list = NewList({{10, 1, 0, 0, 0, "ten"}, {20}});
  for (LONG bad : {2, -1}) {
    // The output holds an integer before each call. A refused index must still clear it, so a
    // caller never sees a stale value.
    Variant out(int32_t{5});
    EXPECT_EQ(list->GetPeak(bad, &out), E_INVALIDARG);
    EXPECT_EQ(out.vt, VT_EMPTY);
  }
  EXPECT_EQ(list->GetPeak(0, nullptr), E_INVALIDARG);
  std::string label;
  EXPECT_EQ(Peak(list, 0, &label).centroidCoordinate, 10);
  EXPECT_EQ(label, "ten");
  // An output that holds a peak record already is reused.
  Variant out = PeakRecord({99, 1, 0, 0, 0, "old"});
  // Remembering the address shows that the second call fills the existing record in place. The old
  // label must go as well: the peak at index 1 has none, so the reused record ends with a null
  // label.
  void* record = out.pvRecord;
  ASSERT_EQ(list->GetPeak(1, &out), S_OK);
  EXPECT_EQ(out.pvRecord, record);
  EXPECT_EQ(static_cast<NQPeakListPeakStr*>(out.pvRecord)->centroidCoordinate, 20);
  EXPECT_EQ(static_cast<NQPeakListPeakStr*>(out.pvRecord)->label, nullptr);
}

TEST(PeakList, DeleteAndPutPeak) {
  auto list = NewList({{1}, {2}, {3}});
  // Both ends of the range are included, so (1, 1) removes exactly one peak. Two peaks are left,
  // which makes (0, 2) run past the end; a negative start and an end before the start are refused
  // too.
  EXPECT_EQ(list->DeletePeak(1, 1), S_OK);
  EXPECT_EQ(Centroids(list), (std::vector<float>{1, 3}));
  for (auto [start, end] : {std::pair{0, 2}, std::pair{-1, 0}, std::pair{1, 0}})
    EXPECT_EQ(list->DeletePeak(start, end), E_INVALIDARG);
  Variant replacement = PeakRecord({0.5, 7});
  EXPECT_EQ(list->PutPeak(1, &replacement), S_OK);
  EXPECT_EQ(Centroids(list), (std::vector<float>{1, 0.5}));  // not reordered
  EXPECT_EQ(list->PutPeak(2, &replacement), E_INVALIDARG);
  EXPECT_EQ(list->PutPeak(-1, &replacement), E_INVALIDARG);
  Variant notRecord(int32_t{1});
  EXPECT_EQ(list->PutPeak(0, &notRecord), E_INVALIDARG);
  EXPECT_EQ(list->DeleteAllPeaks(), S_OK);
  EXPECT_EQ(Count(list), 0);
}

TEST(PeakList, SetDataReplacesAndSorts) {
  auto list = NewList({{9}, {8}, {7}, {6}, {5}});
  // Replaces five peaks with three, so leftovers of a longer list would show. The label has to
  // move with its peak: "twenty" is given at index 2 and is found at index 1 after sorting.
  Variant three = PeakArray({{30}, {10}, {20, 1, 0, 0, 0, "twenty"}});
  ASSERT_EQ(list->SetData(&three), S_OK);
  EXPECT_EQ(Centroids(list), (std::vector<float>{10, 20, 30}));
  std::string label;
  Peak(list, 1, &label);
  EXPECT_EQ(label, "twenty");
  Variant five = PeakArray({{5}, {4}, {3}, {2}, {1}});
  SAFEARRAY* psa = five.parray;
  // This variant only points at the array, which five still owns. SetData has to follow the extra
  // level of indirection that VT_BYREF adds.
  Variant byRef;
  byRef.vt = VT_ARRAY | VT_RECORD | VT_BYREF;
  byRef.pparray = &psa;
  ASSERT_EQ(list->SetData(&byRef), S_OK);
  byRef.vt = VT_EMPTY;
  EXPECT_EQ(Centroids(list), (std::vector<float>{1, 2, 3, 4, 5}));
}

// Record arrays of another record type are refused instead of being read with the peak layout.
TEST(PeakList, RecordArraysOfAnotherTypeAreRefused) {
  auto list = NewList({{1}, {2}});
  Variant labels = LabelArray({{1000, 0.5f, "x"}});
  EXPECT_EQ(list->SetData(&labels), E_INVALIDARG);
  // Same size and field layout, but another record identity.
  ComPtr<IRecordInfo> lookalike;
  const korvane::com::RecordField fields[] = {{"centroidCoordinate", VT_R4, 0}};
  ASSERT_EQ(korvane::com::RecordInfo::Create(GUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}, "Other",
                                             sizeof(NQPeakListPeakStr), fields, &lookalike),
            S_OK);
  Variant other;
  other.vt = VT_ARRAY | VT_RECORD;
  // The element type is VT_RECORD and the element size equals that of a peak, so neither can tell
  // this array apart; the record's GUID has to be compared.
  other.parray = SafeArrayCreateVectorEx(VT_RECORD, 0, 3, lookalike.Get());
  EXPECT_EQ(list->SetData(&other), E_INVALIDARG);
  // The check applies in the other direction too: SetPeakLabels refuses peak records, although the
  // centroid 999.8 could be read as a mass.
  Variant peaks = PeakArray({{999.8f}});
  EXPECT_EQ(list->SetPeakLabels(&peaks, VARIANT_FALSE), E_INVALIDARG);
  Variant numbers = IndexArray({1, 2});
  EXPECT_EQ(list->SetData(&numbers), E_INVALIDARG);
  EXPECT_EQ(list->SetData(nullptr), E_INVALIDARG);
  EXPECT_EQ(list->SetPeakLabels(nullptr, VARIANT_FALSE), E_INVALIDARG);
  // None of the refused calls may have changed the list, so both peaks are still there and no
  // label was written.
  EXPECT_EQ(Centroids(list), (std::vector<float>{1, 2}));
  std::string label;
  Peak(list, 0, &label);
  EXPECT_EQ(label, "<null>");
}

TEST(PeakList, GetDataByIndices) {
  auto list = NewList({{1}, {2, 1, 0, 0, 0, "two"}, {3}});
  // The output follows the order of the index array, not the list: {2, 0} returns centroid 3 first
  // and then centroid 1.
  Variant indices = IndexArray({2, 0}), out;
  ASSERT_EQ(list->GetData(&indices, &out), S_OK);
  ASSERT_EQ(out.vt, VT_ARRAY | VT_RECORD);
  NQPeakListPeakStr* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(out.parray, reinterpret_cast<void**>(&data)), S_OK);
  EXPECT_EQ(data[0].centroidCoordinate, 3);
  EXPECT_EQ(data[1].centroidCoordinate, 1);
  SafeArrayUnaccessData(out.parray);

  Variant all;
  ASSERT_EQ(list->GetData(nullptr, &all), S_OK);
  ASSERT_EQ(SafeArrayAccessData(all.parray, reinterpret_cast<void**>(&data)), S_OK);
  EXPECT_EQ(Bstr::Copy(data[1].label).ToAnsi(), "two");
  SafeArrayUnaccessData(all.parray);
  // An optional argument left out by a caller arrives as a "missing" variant and means all peaks,
  // the same as a null pointer.
  Variant missing = Variant::Missing();
  ASSERT_EQ(list->GetData(&missing, &all), S_OK);

  // One bad index refuses the whole request. The output still holds the array from the first call,
  // so VT_EMPTY shows that it was cleared.
  Variant bad = IndexArray({0, -1});
  EXPECT_EQ(list->GetData(&bad, &out), E_INVALIDARG);
  EXPECT_EQ(out.vt, VT_EMPTY);
  // An empty index array selects nothing and is not read as "all peaks". The result is a record
  // array without elements, whose upper bound is one below its lower bound of 0, hence -1.
  Variant none = IndexArray({}), empty;
  ASSERT_EQ(list->GetData(&none, &empty), S_OK);
  EXPECT_EQ(empty.vt, VT_ARRAY | VT_RECORD);
  LONG upper = 0;
  SafeArrayGetUBound(empty.parray, 1, &upper);
  EXPECT_EQ(upper, -1);
  EXPECT_EQ(list->GetData(nullptr, nullptr), E_POINTER);
}

// A bare index-array descriptor that claims elements but carries no data, as a careless or hostile caller may
// hand in: refused without reading, without sizing anything by its count, and left unlocked.
TEST(PeakList, IndexArraysWithoutDataAreRefusedAndLeftUnlocked) {
  auto list = NewList({{1}, {2}, {3}});
  // The count 3 equals the number of peaks, so comparing counts would not catch it. The larger one
  // would ask for about 8 GB of 4-byte indices if anything were allocated by it.
  for (ULONG count : {3u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(count);
    SAFEARRAY* psa = nullptr;
    ASSERT_EQ(SafeArrayAllocDescriptorEx(VT_I4, 1, &psa), S_OK);
    psa->rgsabound[0] = {count, 0};
    Variant indices;
    indices.vt = VT_ARRAY | VT_I4;
    indices.parray = psa;
    Variant out, sorted, selected;
    EXPECT_EQ(list->GetData(&indices, &out), E_INVALIDARG);
    EXPECT_EQ(out.vt, VT_EMPTY);
    EXPECT_EQ(list->SortPeakIndices(plCentroidCoordinate, plAscending, &indices, &sorted), E_INVALIDARG);
    // A lock taken while trying to read the data must be undone on the refusal path as well, or
    // the caller could no longer destroy its own array.
    EXPECT_EQ(static_cast<unsigned>(psa->cLocks), 0u);
    psa->rgsabound[0].cElements = 0;  // so the descriptor is freed as the empty array it really is
  }
}

TEST(PeakList, SortPeakIndicesFollowsTheMergeProcedure) {
  auto list = NewList({{1, 10}, {2, 30}, {3, 20}});
  Variant sorted;
  ASSERT_EQ(list->SortPeakIndices(plHeight, plDescending, nullptr, &sorted), S_OK);
  // The result lists peak indices, not heights: 30, 20 and 10 sit at indices 1, 2 and 0.
  EXPECT_EQ(Indices(sorted), (std::vector<LONG>{1, 2, 0}));
  ASSERT_EQ(list->SortPeakIndices(plHeight, plAscending, nullptr, &sorted), S_OK);
  EXPECT_EQ(Indices(sorted), (std::vector<LONG>{0, 2, 1}));
  // An unknown sort field is not an error; the indices come back in the order in which they went
  // in.
  ASSERT_EQ(list->SortPeakIndices(static_cast<NQPeakListPeakEnum>(99), plAscending, nullptr, &sorted), S_OK);
  EXPECT_EQ(Indices(sorted), (std::vector<LONG>{0, 1, 2}));
  // Only the given indices are sorted, and they keep their meaning as positions in the whole list:
  // heights 20 and 10 give {2, 0}.
  Variant subset = IndexArray({2, 0});
  ASSERT_EQ(list->SortPeakIndices(plHeight, plDescending, &subset, &sorted), S_OK);
  EXPECT_EQ(Indices(sorted), (std::vector<LONG>{2, 0}));
  // Equal keys come out in the order the merge procedure gives.
  auto ties = NewList({{1, 5, 0, 0, 2}, {2, 5, 0, 0, 2}, {3, 5, 0, 0, 2}, {4, 5, 0, 0, 2}});
  ASSERT_EQ(ties->SortPeakIndices(plChargeState, plAscending, nullptr, &sorted), S_OK);
  // The sort is not stable, and this exact order is part of the tested behaviour. Replacing it
  // with a stable sort would give 0, 1, 2, 3 and fail here.
  EXPECT_EQ(Indices(sorted), (std::vector<LONG>{3, 2, 0, 1}));
  Variant bad = IndexArray({3});
  EXPECT_EQ(list->SortPeakIndices(plHeight, plAscending, &bad, &sorted), E_INVALIDARG);
  EXPECT_EQ(list->SortPeakIndices(plHeight, plAscending, nullptr, nullptr), E_POINTER);
}

TEST(PeakList, SelectPeakIndices) {
  auto list = NewList({{1, 1, 3.9f, 0, 1}, {2, 1, 4.0f, 1, 2}, {3, 1, 5.5f, 1, 2}});
  struct Case {
    NQPeakListPeakEnum field;
    Variant value;
    NQPeakListSelectEnum op;
    std::vector<LONG> expected;
  };
  // The expected result fits a comparison of whole numbers: 2.7 is rounded to 3 and the areas 3.9,
  // 4.0 and 5.5 are cut to 3, 4 and 5. So the first peak is not selected, although 3.9 is greater
  // than 2.7.
  Case cases[] = {{plClusterArea, Variant(2.7), plGreaterThan, {1, 2}},
                  {plChargeState, Variant(int32_t{2}), plEqual, {1, 2}},
                  {plIsotopicFlag, Variant("1"), plLessThan, {0}},
                  {plCentroidCoordinate, Variant(2.0), plEqualOrGreaterThan, {1, 2}},
                  {plCentroidCoordinate, Variant(2.0), plLessThanOrEqual, {0, 1}},
                  {plCentroidCoordinate, Variant(2.0), static_cast<NQPeakListSelectEnum>(7), {}},
                  {static_cast<NQPeakListPeakEnum>(40), Variant(2.0), plEqual, {}}};
  for (Case& c : cases) {
    Variant out;
    ASSERT_EQ(list->SelectPeakIndices(c.field, c.value, c.op, nullptr, &out), S_OK);
    EXPECT_EQ(Indices(out), c.expected) << c.field << " " << c.op;
  }
  Variant out;
  // The value is converted before any peak is compared: 5e9 does not fit a 32-bit integer, and
  // "abc" is no number. Each failure keeps its own error code.
  EXPECT_EQ(list->SelectPeakIndices(plHeight, Variant(5e9), plEqual, nullptr, &out), DISP_E_OVERFLOW);
  EXPECT_EQ(list->SelectPeakIndices(plHeight, Variant("abc"), plEqual, nullptr, &out), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(list->SelectPeakIndices(plHeight, Variant(1.0), plEqual, nullptr, nullptr), E_POINTER);
}

TEST(PeakList, GetPeaksInRangeUsesTheCentroidOrder) {
  auto list = NewList({{50}, {100}, {150}, {200}, {250}});
  Variant out;
  LONG count = -1;
  // Both limits belong to the range, so the peaks at exactly 100 and 200 count.
  ASSERT_EQ(list->GetPeaksInRange(100.0, 200.0, &out, nullptr, &count), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Indices(out), (std::vector<LONG>{1, 2, 3}));
  ASSERT_EQ(list->GetPeaksInRange(201.0, 249.0, &out, nullptr, &count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(out.vt, VT_EMPTY);
  // The subset is given as 4, 3, 1 but the result is 1, 3. The peak at 250 falls outside the
  // range, and the rest come in list order, not in the order of the subset.
  Variant subset = IndexArray({4, 3, 1});
  ASSERT_EQ(list->GetPeaksInRange(100.0, 200.0, &out, &subset, &count), S_OK);
  EXPECT_EQ(Indices(out), (std::vector<LONG>{1, 3}));
  ASSERT_EQ(NewList()->GetPeaksInRange(0.0, 1e9, &out, nullptr, &count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list->GetPeaksInRange(0, 1, nullptr, nullptr, &count), E_POINTER);
  EXPECT_EQ(list->GetPeaksInRange(0, 1, &out, nullptr, nullptr), E_POINTER);
}

TEST(PeakList, SetPeakLabelsPicksTheHighestCandidate) {
  struct Case {
    float height1, height2;
    std::string label1, label2;
  };
  // The label covers 999.5 to 1000.5, so the first two peaks compete and the one at 1001.0 is out
  // despite its height of 100. With equal heights the earlier peak wins; otherwise the higher one
  // does.
  const Case cases[] = {{10, 10, "A", "<null>"}, {10, 20, "<null>", "A"}};
  for (const Case& c : cases) {
    auto list = NewList({{999.6f, c.height1}, {1000.4f, c.height2}, {1001.0f, 100}});
    Variant labels = LabelArray({{1000, 0.5f, "A"}});
    EXPECT_EQ(list->SetPeakLabels(&labels, VARIANT_FALSE), S_OK);
    std::string l1, l2, l3;
    Peak(list, 0, &l1);
    Peak(list, 1, &l2);
    Peak(list, 2, &l3);
    EXPECT_EQ(l1, c.label1);
    EXPECT_EQ(l2, c.label2);
    EXPECT_EQ(l3, "<null>");
  }
  // Monoisotopic only; labels accumulate; long labels are refused.
  auto list = NewList({{500, 50, 0, 0}, {500.2f, 10, 0, 1}});
  Variant labels = LabelArray({{500, 0.5f, "M"}});
  EXPECT_EQ(list->SetPeakLabels(&labels, VARIANT_TRUE), S_OK);
  // A second run appends to the label that is there, with a comma between, instead of replacing
  // it.
  EXPECT_EQ(list->SetPeakLabels(&labels, VARIANT_TRUE), S_OK);
  std::string label;
  Peak(list, 1, &label);
  EXPECT_EQ(label, "M,M");
  Peak(list, 0, &label);
  EXPECT_EQ(label, "<null>");
  EXPECT_EQ(list->ClearPeakLabels(), S_OK);

  auto lengths = NewList({{100}, {200}, {300}});
  // A label may reach 127 characters, separators included. The first text uses that up exactly,
  // while the second leaves 70 characters at the peak at 300, one of them for the comma.
  Variant fits = LabelArray({{100, 0.1f, std::string(127, 'a')}, {300, 0.1f, std::string(57, 'c')}});
  EXPECT_EQ(lengths->SetPeakLabels(&fits, VARIANT_FALSE), S_OK);
  // Labels are judged one by one. The 128 characters are refused, then 57 + 1 + 70 = 128 is
  // refused, and 57 + 1 + 69 = 127 fits and is stored. S_FALSE reports that some were left out
  // while the others were applied.
  Variant tooLong = LabelArray(
      {{200, 0.1f, std::string(128, 'b')}, {300, 0.1f, std::string(70, 'd')}, {300, 0.1f, std::string(69, 'e')}});
  EXPECT_EQ(lengths->SetPeakLabels(&tooLong, VARIANT_FALSE), S_FALSE);
  Peak(lengths, 0, &label);
  EXPECT_EQ(label.size(), 127u);
  Peak(lengths, 1, &label);
  EXPECT_EQ(label, "<null>");
  Peak(lengths, 2, &label);
  EXPECT_EQ(label, std::string(57, 'c') + "," + std::string(69, 'e'));
}

TEST(PeakList, CalibrationHoldsUpToTenCoefficients) {
  auto list = NewList();
  // The array starts at 1 instead of 0, and GetCalibration must return the same bounds. The tenth
  // value is 10 * 0.5 = 5.0, which is read back below.
  SAFEARRAY* ten = SafeArrayCreateVector(VT_R8, 1, 10);
  for (LONG i = 1; i <= 10; ++i) {
    double x = i * 0.5;
    SafeArrayPutElement(ten, &i, &x);
  }
  Variant tenV = Variant::FromArray(ten);
  EXPECT_EQ(list->PutCalibration(&tenV), S_OK);
  Variant got;
  ASSERT_EQ(list->GetCalibration(&got), S_OK);
  ASSERT_EQ(got.vt, VT_ARRAY | VT_R8);
  LONG lower = 0, upper = 0, at = 10;
  SafeArrayGetLBound(got.parray, 1, &lower);
  SafeArrayGetUBound(got.parray, 1, &upper);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 10);
  double x = 0;
  SafeArrayGetElement(got.parray, &at, &x);
  EXPECT_EQ(x, 5.0);
  Variant eleven = Variant::FromArray(SafeArrayCreateVector(VT_R8, 0, 11));
  Variant floats = Variant::FromArray(SafeArrayCreateVector(VT_R4, 0, 2));
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  Variant square = Variant::FromArray(SafeArrayCreate(VT_R8, 2, bounds));
  Variant scalar(1.0);
  // Refused in turn: more than ten coefficients, elements that are not doubles, two dimensions,
  // and a value that is no array.
  for (Variant* bad : {&eleven, &floats, &square, &scalar}) EXPECT_EQ(list->PutCalibration(bad), E_INVALIDARG);
  EXPECT_EQ(list->PutCalibration(nullptr), E_INVALIDARG);
  // The ten coefficients stored earlier must survive the refused calls.
  ASSERT_EQ(list->GetCalibration(&got), S_OK);
  SafeArrayGetUBound(got.parray, 1, &upper);
  EXPECT_EQ(upper, 10);
  // No coefficients at all is a valid calibration.
  Variant none = Variant::FromArray(SafeArrayCreateVector(VT_R8, 0, 0));
  EXPECT_EQ(list->PutCalibration(&none), S_OK);
}

// Every id put reports a failed conversion, and the stored id stays.
TEST(PeakList, IdsAreDecimalsAndFailedConversionsAreReported) {
  auto list = NewList();
  using Put = HRESULT (INQPeakList::*)(VARIANT*);
  using Get = HRESULT (INQPeakList::*)(VARIANT*);
  // Pairs of member pointers run the same checks on all five ids, so an id that handles errors
  // differently from the others shows up here.
  const std::pair<Get, Put> ids[] = {{&INQPeakList::get_PeakListId, &INQPeakList::put_PeakListId},
                                     {&INQPeakList::get_JobRunItemId, &INQPeakList::put_JobRunItemId},
                                     {&INQPeakList::get_SpectrumId, &INQPeakList::put_SpectrumId},
                                     {&INQPeakList::get_SourceCalPeakListId, &INQPeakList::put_SourceCalPeakListId},
                                     {&INQPeakList::get_SourcePeakListId, &INQPeakList::put_SourcePeakListId}};
  for (const auto& [get, put] : ids) {
    Variant value(int32_t{42}), text("no number"), got;
    EXPECT_EQ((list.Get()->*put)(&value), S_OK);
    // The failed put comes after a good one, so reading 42 below shows that the conversion is
    // finished before the stored id is touched.
    EXPECT_EQ((list.Get()->*put)(&text), DISP_E_TYPEMISMATCH);
    EXPECT_EQ((list.Get()->*put)(nullptr), E_INVALIDARG);
    ASSERT_EQ((list.Get()->*get)(&got), S_OK);
    EXPECT_EQ(got.vt, VT_DECIMAL);
    EXPECT_EQ(got.ToLong(), 42);
  }
}

TEST(PeakList, CopyPkListAttribsCopiesTheSevenAttributesOnly) {
  auto source = NewList({{1}, {2}});
  // Different values make a mix-up between two ids visible, such as the two source list ids, 14
  // and 15.
  Variant ids[] = {Variant(int32_t{11}), Variant(int32_t{12}), Variant(int32_t{13}), Variant(int32_t{14}),
                   Variant(int32_t{15})};
  ASSERT_EQ(source->put_PeakListId(&ids[0]), S_OK);
  ASSERT_EQ(source->put_JobRunItemId(&ids[1]), S_OK);
  ASSERT_EQ(source->put_SpectrumId(&ids[2]), S_OK);
  ASSERT_EQ(source->put_SourceCalPeakListId(&ids[3]), S_OK);
  ASSERT_EQ(source->put_SourcePeakListId(&ids[4]), S_OK);
  ASSERT_EQ(source->put_CalType(3), S_OK);
  ASSERT_EQ(source->put_SpectrumDataFileIndex(4), S_OK);
  Variant calibration = Variant::FromArray(SafeArrayCreateVector(VT_R8, 0, 3));
  ASSERT_EQ(source->PutCalibration(&calibration), S_OK);

  auto dest = NewList();
  ASSERT_EQ(dest->CopyPkListAttribs(source), S_OK);
  Variant got;
  ASSERT_EQ(dest->get_SourceCalPeakListId(&got), S_OK);
  EXPECT_EQ(got.ToLong(), 14);
  ASSERT_EQ(dest->get_SourcePeakListId(&got), S_OK);
  EXPECT_EQ(got.ToLong(), 15);
  ASSERT_EQ(dest->get_PeakListId(&got), S_OK);
  EXPECT_EQ(got.ToLong(), 11);
  LONG n = 0;
  ASSERT_EQ(dest->get_CalType(&n), S_OK);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(dest->get_SpectrumDataFileIndex(&n), S_OK);
  EXPECT_EQ(n, 4);
  // Only the five ids, the calibration type and the data file index are copied. The source also
  // has two peaks and a calibration, and neither may appear in the destination.
  EXPECT_EQ(Count(dest), 0);
  ASSERT_EQ(dest->GetCalibration(&got), S_OK);
  EXPECT_EQ(got.vt, VT_EMPTY);
  EXPECT_EQ(dest->CopyPkListAttribs(nullptr), E_POINTER);
}

}  // namespace
