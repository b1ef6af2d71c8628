// The ChroView object's data exchange, processing and file members on the electrospray fixture (three spectra),
// with the SpecView object that gives CombineSpectra its destination.
#include "app/automation/AutoArrays.h"
#include "app/automation/CAutoSpec.h"
#include "app/automation/tests/ChroViewFixture.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/com/Bstr.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <limits>

namespace {

using namespace autotesting;
using korvane::automation::CAutoChro;
using korvane::automation::CAutoDoc;

class ChroViewData : public ChroViewTest {
 protected:
  // The SpecView object gives CombineSpectra its destination.
  void InstallMaker() override { korvane::automation::RegisterViewObjects(); }
  // Gives the active trace these points through the object itself.
  void SetTrace(const std::vector<double>& x, const std::vector<double>& y) {
    ASSERT_TRUE(chro.Call("SetTraceData", {Doubles(x), Doubles(y)}).ToBool());
  }
  // Peaks (apex x, height, area, start, end) as the active trace's current table.
  void SetPeaks(const std::vector<std::array<double, 5>>& peaks) {
    VXPeakTableList list;
    doc->GetChroPeakTableList(chroView.activeTrace, list);
    list.AddPeakTableToList();
    VXPeakTable* table = list.GetPeakTableFromList(-1);
    ASSERT_NE(table, nullptr);
    table->DeleteAllPeaks();
    for (const auto& p : peaks)
      table->AddPeak(p[0], p[1], 0, p[3], 0.0, 0, p[4], 0.0, 0, p[0], p[2], 0.0, 0.0, 0.0, 0.0, 0);
    doc->SetChroPeakTableList(chroView.activeTrace, list);
  }
  LONG RawData(double from, double to, VARIANT& out) { return chro.Call("GetRawData", {from, to, Ref(out)}).ToLong(); }
};

TEST_F(ChroViewData, RawDataRowsHoldXThenY) {
  SetTrace({1.0, 2.0, 3.0, 4.0, 5.0}, {10.0, 20.0, 30.0, 40.0, 50.0});
  EXPECT_EQ(chro.Get("RawDataSize").ToLong(), 5);
  EXPECT_EQ(doc->GetChroTraceTitle(0), "Chro ");
  const struct {
    double from, to;
    std::vector<double> x;
  } cases[] = {
      {2.0, 4.0, {2.0, 3.0, 4.0}},                     // both ends included
      {0.0, 0.0, {1.0, 2.0, 3.0, 4.0, 5.0}},           // the whole trace
      {5.0, 5.0, {1.0, 2.0, 3.0, 4.0, 5.0}},           // equal ends
      {4.0, 2.0, {1.0, 2.0, 3.0, 4.0, 5.0}},           // reversed ends
      {std::nan(""), 3.0, {1.0, 2.0, 3.0, 4.0, 5.0}},  // no number: as reversed
      {-std::numeric_limits<double>::infinity(), 2.5, {1.0, 2.0}},
      {7.0, 9.0, {}},  // no point: an empty array
  };
  for (const auto& c : cases) {
    Variant out;
    EXPECT_EQ(RawData(c.from, c.to, out), static_cast<LONG>(c.x.size())) << c.from << " " << c.to;
    ASSERT_EQ(out.vt, VT_ARRAY | VT_R8);
    ASSERT_EQ(SafeArrayGetDim(out.parray), 2u);
    EXPECT_EQ(Rows(out), c.x.size());
    EXPECT_EQ(Columns(out), 2u);
    EXPECT_EQ(out.parray->rgsabound[0].lLbound, 0);
    EXPECT_EQ(out.parray->rgsabound[1].lLbound, 0);
    for (size_t i = 0; i < c.x.size(); ++i) {
      EXPECT_EQ(At(out, static_cast<LONG>(i), 0), c.x[i]);
      EXPECT_EQ(At(out, static_cast<LONG>(i), 1), c.x[i] * 10.0);
    }
  }
  // A former array in the out VARIANT is released, not leaked.
  Variant out = Doubles({1.0});
  EXPECT_EQ(RawData(0.0, 0.0, out), 5);
  // An empty trace: 0 and no array.
  chroView.activeTrace = 5;
  Variant untouched;
  EXPECT_EQ(RawData(0.0, 0.0, untouched), 0);
  EXPECT_EQ(untouched.vt, VT_EMPTY);
}

TEST_F(ChroViewData, PeakDataColumnsAndOrders) {
  SetTrace({1.0, 2.0, 3.0, 4.0, 5.0}, {10.0, 20.0, 30.0, 40.0, 50.0});
  SetPeaks({{3.0, 50.0, 500.0, 2.5, 3.5}, {1.0, 10.0, 100.0, 0.5, 1.5}, {2.0, 30.0, 300.0, 1.5, 2.5}});
  Variant all;
  ASSERT_EQ(chro.Call("GetPeakData", {int16_t(5), int16_t(1), 0.0, 0.0, Ref(all)}).ToLong(), 3);
  ASSERT_EQ(Columns(all), 5u);
  const double expected[3][5] = {
      {1.0, 10.0, 100.0, 0.5, 1.5}, {2.0, 30.0, 300.0, 1.5, 2.5}, {3.0, 50.0, 500.0, 2.5, 3.5}};
  for (LONG r = 0; r < 3; ++r)
    for (LONG c = 0; c < 5; ++c) EXPECT_EQ(At(all, r, c), expected[r][c]) << r << "," << c;
  // One column; unknown types read apex x and unknown orders sort by x; the range includes both ends.
  const struct {
    int16_t type, sort;
    double from, to;
    std::vector<double> column;
  } cases[] = {{1, 0, 0.0, 0.0, {10.0, 30.0, 50.0}},
               {2, 1, 0.0, 0.0, {100.0, 300.0, 500.0}},
               {3, 0, 1.0, 2.0, {0.5, 1.5}},
               {4, 7, 2.0, 3.0, {2.5, 3.5}},
               {9, 0, 0.0, 0.0, {1.0, 2.0, 3.0}},
               {-1, 0, 5.0, 1.0, {1.0, 2.0, 3.0}},
               {0, 0, 3.5, 9.0, {}}};
  for (const auto& c : cases) {
    Variant out;
    EXPECT_EQ(chro.Call("GetPeakData", {c.type, c.sort, c.from, c.to, Ref(out)}).ToLong(),
              static_cast<LONG>(c.column.size()))
        << c.type;
    ASSERT_EQ(Columns(out), 1u);
    ASSERT_EQ(Rows(out), c.column.size());
    for (size_t i = 0; i < c.column.size(); ++i) EXPECT_EQ(At(out, static_cast<LONG>(i), 0), c.column[i]) << c.type;
  }
}

TEST_F(ChroViewData, ArraysThatCannotBeMadeRaiseOutOfMemory) {
  korvane::automation::SetResultArrayFailure([] { return true; });
  VARIANT out;
  VariantInit(&out);
  LONG count = 0;
  const double a[] = {100.0}, b[] = {450.0};
  (void)a;
  (void)b;
  EXPECT_EQ(dual->GetRawData(0.0, 0.0, &out, &count), korvane::automation::DualErrorCode(1004));
  EXPECT_EQ(dual->GetPeakData(5, 0, 0.0, 0.0, &out, &count), korvane::automation::DualErrorCode(1004));
  Variant masses = Doubles({100.0}), ends = Doubles({450.0});
  EXPECT_EQ(dual->GetMultipleXIC(0, &masses, &ends, 1, &out, &count), korvane::automation::DualErrorCode(1004));
  try {
    chro.Call("GetRawData", {0.0, 0.0, Ref(out)});
    ADD_FAILURE() << "no exception";
  } catch (const korvane::com::DispatchException& e) {
    EXPECT_EQ(e.Code(), 1004);
    EXPECT_EQ(e.Description(), "Out of Memory");
  }
  korvane::automation::SetResultArrayFailure(nullptr);
  EXPECT_EQ(out.vt, VT_EMPTY);
}

// Arrays a client may pass: only one-dimensional doubles, directly or by reference, are read.
TEST_F(ChroViewData, TraceDataTakesOneDimensionalDoublesOnly) {
  SAFEARRAYBOUND square[2] = {{2, 0}, {2, 0}};
  SAFEARRAY* twoD = SafeArrayCreate(VT_R8, 2, square);
  Variant matrix = Variant::FromArray(twoD);
  Variant nullArray;
  nullArray.vt = VT_ARRAY | VT_R8;
  nullArray.parray = nullptr;
  Variant strings = Variant::FromArray(SafeArray::Vector(VT_BSTR, 2).Detach());
  Variant variants = Variant::FromArray(SafeArray::Vector(VT_VARIANT, 2).Detach());
  Variant shorts = Variant::FromArray(SafeArray::Vector(VT_I2, 2).Detach());
  Variant floats = Variant::FromArray(SafeArray::Vector(VT_R4, 2).Detach());
  const Variant y = Doubles({1.0, 2.0});
  const struct {
    const char* name;
    Variant x;
  } refused[] = {{"shorts", shorts},   {"floats", floats},     {"strings", strings},         {"variants", variants},
                 {"two dims", matrix}, {"empty", Doubles({})}, {"empty variant", Variant()}, {"null array", nullArray}};
  const std::string title = doc->GetChroTraceTitle(0);
  for (const auto& c : refused) {
    EXPECT_FALSE(chro.Call("SetTraceData", {c.x, y}).ToBool()) << c.name;
    EXPECT_FALSE(chro.Call("SetTraceData", {y, c.x}).ToBool()) << c.name;
  }
  EXPECT_EQ(doc->GetChroTraceTitle(0), title);
  // Any lower bound; the second array must cover the first one's indexes.
  EXPECT_TRUE(chro.Call("SetTraceData", {Doubles({1.0, 2.0}, -5), Doubles({3.0, 4.0, 5.0}, -6)}).ToBool());
  EXPECT_EQ(doc->GetChroYData(0, nullptr), 0);
  EXPECT_EQ(chro.Get("RawDataSize").ToLong(), 2);
  EXPECT_EQ(doc->ChroTrace(0).GetYVal(0), 4.0);
  EXPECT_TRUE(chro.Call("SetTraceData", {Doubles({1.0, 2.0, 3.0}, INT_MAX - 9), Doubles({1.0, 2.0, 3.0}, INT_MAX - 9)})
                  .ToBool());
  EXPECT_FALSE(chro.Call("SetTraceData", {Doubles({1.0, 2.0}, 1), Doubles({1.0, 2.0}, 0)}).ToBool());
  EXPECT_FALSE(chro.Call("SetTraceData", {Doubles({1.0, 2.0, 3.0}), Doubles({1.0, 2.0})}).ToBool());
  // By reference, as a macro passes its variables.
  Variant x = Doubles({7.0, 8.0, 9.0}), yy = Doubles({1.0, 1.0, 1.0});
  SAFEARRAY* xArray = x.parray;
  Variant xRef;
  xRef.vt = VT_ARRAY | VT_R8 | VT_BYREF;
  xRef.pparray = &xArray;
  EXPECT_TRUE(chro.Call("SetTraceData", {xRef, Ref(yy)}).ToBool());
  EXPECT_EQ(chro.Get("RawDataSize").ToLong(), 3);
}

TEST_F(ChroViewData, ExtractionSizesAreChecked) {
  const Variant a = Doubles({100.0, 199.0}), b = Doubles({450.0, 201.0});
  // Sizes outside 1..the element count, a short second array and wrong types: FALSE, nothing extracted.
  const struct {
    int16_t type, size;
    Variant first, second;
  } refused[] = {{0, -1, a, b},
                 {0, 0, a, b},
                 {0, 3, a, b},
                 {0, 32767, a, b},
                 {3, 1, a, b},
                 {-1, 1, a, b},
                 {0, 2, a, Doubles({450.0})},
                 {0, 1, Longs({100}), b},
                 {0, 1, a, Variant()}};
  for (const auto& c : refused) {
    EXPECT_FALSE(chro.Call("SetExtractedChro", {c.type, Variant(c.first), Variant(c.second), c.size}).ToBool())
        << c.type << " " << c.size;
    Variant out = Variant(int32_t(77));
    EXPECT_FALSE(chro.Call("GetMultipleXIC", {c.type, Variant(c.first), Variant(c.second), c.size, Ref(out)}).ToBool());
    EXPECT_EQ(out.vt, VT_I4);  // left alone
  }
  EXPECT_TRUE(host.macroLines.empty());
  Variant out = Variant(int32_t(77));
  EXPECT_FALSE(chro.Call("GetMultipleXIC", {int16_t(2), a, b, int16_t(2), Ref(out)}).ToBool());
  EXPECT_EQ(out.vt, VT_I4);
}

TEST_F(ChroViewData, ExtractedChromatogramFollowsTheTraceRule) {
  const Variant a = Doubles({100.0, -1.0, 199.0}, 1), b = Doubles({450.0, 5.0, 201.0}, 1);
  // Slot 5 on a view of four traces: the extraction replaces the source.
  chro.Put("DestinationTrace", Variant(int16_t(5)));
  ASSERT_TRUE(chro.Call("SetExtractedChro", {int16_t(0), a, b, int16_t(3)}).ToBool());
  EXPECT_EQ(doc->GetChroTraceTitle(0), "XIC 100.00:450.00 199.00:201.00 ");
  // The pair that is not above 0.0 is left out and the document gets the other two.
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.ChroView.SetExtractedChro kvExtractedIonMass, mass1, mass2, 2");
  chro.Put("DestinationTrace", Variant(int16_t(2)));
  ASSERT_TRUE(chro.Call("SetExtractedChro", {int16_t(1), Doubles({500.0}), Doubles({0.5}), int16_t(1)}).ToBool());
  EXPECT_EQ(chroView.activeTrace, 2);
  EXPECT_EQ(doc->GetChroTraceSize(2), 3);
  // The document refuses (no pair left): the distinct destination is hidden again.
  chroView.calls.clear();
  chro.Put("DestinationTrace", Variant(int16_t(3)));
  EXPECT_FALSE(chro.Call("SetExtractedChro", {int16_t(0), Doubles({-1.0}), Doubles({2.0}), int16_t(1)}).ToBool());
  EXPECT_EQ(chroView.calls, (std::vector<std::string>{"ShowTrace 3", "SetActiveTrace 3", "HideTrace 3"}));
}

TEST_F(ChroViewData, MultipleXICHasOneRowPerSpectrum) {
  const Variant a = Doubles({100.0, 0.0, 199.0}), b = Doubles({450.0, 1.0, 201.0});
  Variant out;
  ASSERT_TRUE(chro.Call("GetMultipleXIC", {int16_t(0), a, b, int16_t(3), Ref(out)}).ToBool());
  ASSERT_EQ(Rows(out), doc->GetNumSpectra(1));
  ASSERT_EQ(Columns(out), 3u);
  // The same values as the document's own extraction; the left-out pair's column holds 0.0.
  const double da[] = {100.0, 199.0}, db[] = {450.0, 201.0};
  std::vector<double> first(3), second(3);
  double* y[] = {first.data(), second.data()};
  ASSERT_TRUE(doc->GetMultipleXIC(TRUE, da, db, 2, y, 3));
  for (LONG i = 0; i < 3; ++i) {
    EXPECT_EQ(At(out, i, 0), first[i]);
    EXPECT_EQ(At(out, i, 1), 0.0);
    EXPECT_EQ(At(out, i, 2), second[i]);
  }
  // A failed extraction stores zeros.
  Variant none;
  EXPECT_FALSE(
      chro.Call("GetMultipleXIC", {int16_t(1), Doubles({-5.0}), Doubles({1.0}), int16_t(1), Ref(none)}).ToBool());
  ASSERT_EQ(none.vt, VT_ARRAY | VT_R8);
  for (LONG i = 0; i < 3; ++i) EXPECT_EQ(At(none, i, 0), 0.0);
  EXPECT_TRUE(host.macroLines.empty());
}

// The chromatogram window closed, the document still open: the extraction members fail without extracting, and
// the client's array is left as it was.
TEST_F(ChroViewData, ExtractionsFailWithTheViewClosed) {
  doc->RemoveView(&chroView);
  const Variant a = Doubles({100.0}), b = Doubles({450.0});
  Variant out = Variant(int32_t(77));
  EXPECT_FALSE(chro.Call("GetMultipleXIC", {int16_t(0), a, b, int16_t(1), Ref(out)}).ToBool());
  EXPECT_EQ(out.vt, VT_I4);
  const std::string title = doc->GetChroTraceTitle(0);
  EXPECT_FALSE(chro.Call("SetExtractedChro", {int16_t(0), a, b, int16_t(1)}).ToBool());
  EXPECT_EQ(doc->GetChroTraceTitle(0), title);
  EXPECT_TRUE(host.macroLines.empty());
}

TEST_F(ChroViewData, CombineSpectraReadsTheClientsRanges) {
  const auto combine = [&](const Variant& sumStart, const Variant& sumEnd, int16_t sumCount, int16_t mode = 1) {
    return chro.Call("CombineSpectra", {sumStart, sumEnd, sumCount, Longs({}), Longs({}), int16_t(0), mode, 0.1})
        .ToBool();
  };
  const struct {
    std::vector<int32_t> start, end;
    LONG lower;
    int16_t count;
    const char* title;
  } cases[] = {
      {{0}, {999999}, 0, 1, "Osprey Spec /1:3"},                 // clamped to the file's spectra
      {{3}, {1}, 0, 1, "Osprey Spec /1:3"},                      // reversed
      {{1, 2, 3}, {1, 2, 3}, 1, 3, "Osprey Spec /1:1/2:2/3:3"},  // declared from 1
      {{2, 3}, {2, 3}, 0, 1, "Osprey Spec /2:2 "},               // only the count given is read
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(combine(Longs(c.start, c.lower), Longs(c.end, c.lower), c.count)) << c.title;
    EXPECT_EQ(doc->GetSpecTraceTitle(0).rfind(c.title, 0), 0u) << doc->GetSpecTraceTitle(0);
  }
  ASSERT_TRUE(combine(Longs({1}), Longs({2}), 1, 0));
  EXPECT_EQ(doc->GetSpecTraceTitle(0).rfind("Osprey Spec +1:2", 0), 0u) << doc->GetSpecTraceTitle(0);
  // Refused: doubles, counts beyond the arrays, a short end array.
  EXPECT_FALSE(combine(Doubles({1.0}), Doubles({2.0}), 1));
  EXPECT_FALSE(combine(Longs({1, 2, 3}), Longs({1, 2, 3}), 5));
  EXPECT_FALSE(combine(Longs({1}), Longs({1}), -1));
  EXPECT_FALSE(combine(Longs({1, 2}), Longs({1}), 1));
  // The SpecView object's destination: slot 2 shown and made active.
  DispatchDriver(DispatchDriver(docObject.Get()).Get("SpecView").pdispVal).Put("DestinationTrace", Variant(int16_t(2)));
  ASSERT_TRUE(combine(Longs({1}), Longs({3}), 1));
  EXPECT_EQ(doc->GetSpecTraceTitle(2).rfind("Osprey Spec /1:3", 0), 0u);
  EXPECT_EQ(specView.shownTraces.back(), (std::pair{2, true}));
}

// A file of 120 spectra: ranges are ordered and clamped to 1..120 before the document combines them.
TEST_F(ChroViewData, CombineSpectraOverManySpectraClampsToTheFile) {
  Reopen(WriteMaldiCompound("many", 120));
  ASSERT_EQ(doc->GetNumSpectra(1), 120u);
  const struct {
    int32_t start, end;
    const char* range;
  } cases[] = {{0, 999999, "/1:120"}, {30, 10, "/10:30"}, {120, 121, "/120:120"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(chro.Call("CombineSpectra", {Longs({c.start}), Longs({c.end}), int16_t(1), Longs({}), Longs({}),
                                             int16_t(0), int16_t(1), 0.1})
                    .ToBool())
        << c.range;
    const std::string title = doc->GetSpecTraceTitle(0);
    EXPECT_NE(title.find(std::string(c.range)), std::string::npos) << title;
  }
}

TEST_F(ChroViewData, CombineSpectraWithoutSpectraRaises) {
  NewDoc();  // no data file: no spectra
  ComPtr<IDualAutoDoc> empty;
  ASSERT_EQ(CAutoDoc::CreateInstance(empty.GetAddressOf(), doc.get()), S_OK);
  DispatchDriver view(DispatchDriver(empty.Get()).Get("ChroView").pdispVal);
  try {
    view.Call("CombineSpectra",
              {Longs({1}), Longs({2}), int16_t(1), Longs({}), Longs({}), int16_t(0), int16_t(1), 0.0});
    ADD_FAILURE() << "no exception";
  } catch (const korvane::com::DispatchException& e) {
    EXPECT_EQ(e.Code(), 1003);
    EXPECT_EQ(e.Description(), "Unexpected Failure in CombineSpectra method");
  }
}

TEST_F(ChroViewData, SignalToNoiseAndBaseline) {
  SetTrace({1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}, {1.0, 2.0, 1.0, 9.0, 1.0, 2.0, 1.0});
  EXPECT_GT(chro.Call("CalcBaseline", {0.5, 7.5}).ToDouble(), 0.0);
  // Mean 17/7 and deviation 2.94: the 9 lies beyond two deviations, the baseline is the mean of the rest, 8/6.
  EXPECT_DOUBLE_EQ(chro.Call("CalcBaseline", {0.5, 7.5}).ToDouble(), 8.0 / 6.0);
  EXPECT_EQ(chro.Call("CalcBaseline", {20.0, 30.0}).ToDouble(), 0.0);
  EXPECT_NE(chro.Call("CalcSignalToNoise", {4.0, 0.0, 0.0}).ToDouble(), -1.0);
  chroView.activeTrace = -1;
  EXPECT_EQ(chro.Call("CalcSignalToNoise", {4.0, 0.0, 0.0}).ToDouble(), 0.0);
  EXPECT_EQ(chro.Call("CalcBaseline", {0.5, 7.5}).ToDouble(), 0.0);
  doc->RemoveView(&chroView);
  EXPECT_EQ(chro.Call("CalcSignalToNoise", {4.0, 0.0, 0.0}).ToDouble(), -1.0);
  EXPECT_EQ(chro.Call("CalcBaseline", {0.5, 7.5}).ToDouble(), -1.0);
}

TEST_F(ChroViewData, SmoothingNeedsMorePointsThanTheFilterWidth) {
  doc->m_ChroSettings.SmoothFilterWidth = 9;
  std::vector<double> x(9), y(9);
  for (int i = 0; i < 9; ++i) x[i] = i, y[i] = (i % 2) * 10.0;
  SetTrace(x, y);
  EXPECT_FALSE(chro.Call("SmoothTrace").ToBool());
  EXPECT_TRUE(host.macroLines.empty());
  x.push_back(9.0);
  y.push_back(10.0);
  SetTrace(x, y);
  EXPECT_TRUE(chro.Call("SmoothTrace").ToBool());
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.ChroView.SmoothTrace");
  // The Gaussian noise filter is the smoothing command and records its lines.
  host.macroLines.clear();
  EXPECT_TRUE(chro.Call("FilterNoise", {int16_t(0)}).ToBool());
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.ChroView.SmoothTrace");
  host.macroLines.clear();
  EXPECT_TRUE(chro.Call("FilterNoise", {int16_t(3)}).ToBool());
  ASSERT_FALSE(host.macroLines.empty());
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.ChroView.FilterNoise kvNoiseRemoval");
  // Without the noise toolkit the KPX filter fails and records nothing.
  host.macroLines.clear();
  EXPECT_FALSE(chro.Call("FilterNoise", {int16_t(1)}).ToBool());
  EXPECT_TRUE(host.macroLines.empty());
}

TEST_F(ChroViewData, FilterNoiseWithoutAnOperationOpensNothing) {
  chroView.newTraceIndex = 3;  // the add mode would open slot 3
  for (int16_t type : {2, 4, -1}) EXPECT_FALSE(chro.Call("FilterNoise", {type}).ToBool()) << type;
  EXPECT_TRUE(chroView.newTraceAsked.empty());
  EXPECT_TRUE(chroView.calls.empty());
}

TEST_F(ChroViewData, DestinationSlotReceivesTheCorrection) {
  std::vector<double> x(20), y(20);
  for (int i = 0; i < 20; ++i) x[i] = i, y[i] = 5.0 + i + (i == 10 ? 50.0 : 0.0);
  SetTrace(x, y);
  chro.Put("DestinationTrace", Variant(int16_t(2)));
  ASSERT_TRUE(chro.Call("CorrectBaseline").ToBool());
  EXPECT_EQ(chroView.activeTrace, 2);
  EXPECT_EQ(doc->GetChroTraceSize(2), 20);
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.ChroView.CorrectBaseline");
  // Beyond the view's traces: in place.
  chro.Put("DestinationTrace", Variant(int16_t(6)));
  chroView.calls.clear();
  ASSERT_TRUE(chro.Call("CorrectBaseline").ToBool());
  EXPECT_EQ(chroView.activeTrace, 2);
  EXPECT_EQ(chroView.calls, std::vector<std::string>{"ShowTrace 6"});
  // -1 after a stored slot keeps the slot.
  chro.Put("DestinationTrace", Variant(int16_t(-1)));
  EXPECT_EQ(chro.Get("DestinationTrace").ToLong(), 6);
}

TEST_F(ChroViewData, EventAndSegmentFilters) {
  EXPECT_EQ(chro.Get("EventFlag").ToLong(), 0);
  chro.Put("EventFlag", Variant(int32_t(4)));
  EXPECT_EQ(chro.Get("EventFlag").ToLong(), 0);
  EXPECT_GE(chro.Get("NumberOfSegments").ToLong(), 0);
  // Filters nothing matches leave the trace as it was.
  const std::string title = doc->GetChroTraceTitle(0);
  EXPECT_FALSE(chro.Call("FilterEvent", {int32_t(-1)}).ToBool());
  EXPECT_FALSE(chro.Call("FilterSegment", {int16_t(-1)}).ToBool());
  EXPECT_EQ(doc->GetChroTraceTitle(0), title);
  doc->RemoveView(&chroView);
  EXPECT_EQ(chro.Get("NumberOfSegments").ToLong(), -1);
  EXPECT_EQ(chro.Get("EventFlag").ToLong(), 0);
}

TEST_F(ChroViewData, ResultsFilesAndLabels) {
  Reopen(Record("esi"));  // a compound file keeps results inside
  const std::string quoted = "a \"b\"";
  korvane::com::Bstr name(quoted);
  LONG done = 0;
  const LONG size = chro.Get("RawDataSize").ToLong();
  ASSERT_GT(size, 1);
  ASSERT_TRUE(chro.Call("SaveAs", {Variant("smoothed")}).ToBool());
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.ChroView.SaveAs \"smoothed\"");
  SetTrace({1.0}, {1.0});
  ASSERT_TRUE(chro.Call("RestoreResult", {Variant("smoothed")}).ToBool());
  EXPECT_EQ(chro.Get("RawDataSize").ToLong(), size);
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.ChroView.RestoreResult \"smoothed\"");
  // A name with quotes is written as a macro literal.
  ASSERT_EQ(dual->SaveAs(name, &done), S_OK);
  if (done) {
    EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.ChroView.SaveAs \"a \"\"b\"\"\"");
  }
  const korvane::com::Bstr huge(std::string(10000, 'n'));
  EXPECT_EQ(dual->SaveAs(huge, &done), S_OK);
  EXPECT_EQ(dual->RestoreResult(huge, &done), S_OK);

  // Export activates the chromatogram view first when another view is active.
  chroView.ranges[0] = {0.0, 10.0};
  const std::string file = dir / "trace.txt";
  ASSERT_TRUE(chro.Call("ExportASCIIChromatogram", {Variant(file)}).ToBool());
  EXPECT_EQ(chroView.calls.back(), "Activate");
  SetTrace({1.0}, {1.0});
  ASSERT_TRUE(chro.Call("ImportASCIIChromatogram", {Variant(file)}).ToBool());
  EXPECT_EQ(chro.Get("RawDataSize").ToLong(), size);
  EXPECT_FALSE(chro.Call("ImportASCIIChromatogram", {Variant(dir / "missing.txt")}).ToBool());

  // A label file that cannot be read leaves the labels as they were.
  VXUserPkLabels* labels = doc->GetChroUserLabels();
  ASSERT_NE(labels, nullptr);
  const std::string labelFile = dir / "labels.txt";
  std::ofstream(labelFile) << "2.0 first\n3.0 second\n";
  const bool loaded = chro.Call("LoadUserPeakLabels", {Variant(labelFile)}).ToBool();
  const int count = labels->GetNumUserLabels();
  if (loaded) {
    EXPECT_TRUE(doc->m_ChroSettings.PeakLblUser);
    EXPECT_EQ(chroView.hints.back(), 0x20000008u);
  }
  EXPECT_FALSE(chro.Call("LoadUserPeakLabels", {Variant(dir / "missing.lbl")}).ToBool());
  EXPECT_EQ(labels->GetNumUserLabels(), count);
}

}  // namespace

namespace {

// A client's script records the lines the user's own commands record.
TEST_F(ChroViewData, AScriptRecordsWhatTheUsersCommandsRecord) {
  std::vector<compoundfixture::Spectrum> run;
  for (int i = 0; i < 3; ++i) run.insert(run.end(), std::begin(compoundfixture::kRun), std::end(compoundfixture::kRun));
  Reopen(Record("script", run));
  DispatchDriver document(docObject.Get());
  DispatchDriver view(document.Get("ChroView").pdispVal);
  EXPECT_TRUE(view.Call("SetChromatogram", {int16_t(0)}).ToBool());
  EXPECT_EQ(chroView.commands, (std::vector<std::pair<UINT, WORD>>{{5029, 0}}));
  const LONG size = view.Get("RawDataSize").ToLong();
  ASSERT_EQ(size, 12);
  Variant points;
  EXPECT_EQ(view.Call("GetRawData", {0.0, 0.0, Ref(points)}).ToLong(), size);
  DispatchDriver(document.Get("ChroSetup").pdispVal).Put("SmoothFilterWidth", Variant(int16_t(5)));
  ASSERT_TRUE(view.Call("SmoothTrace").ToBool());
  ASSERT_TRUE(view.Call("SaveAs", {Variant("smoothed")}).ToBool());
  ASSERT_TRUE(view.Call("RestoreResult", {Variant("smoothed")}).ToBool());
  Variant peaks;
  EXPECT_GE(view.Call("GetPeakData", {int16_t(5), int16_t(0), 0.0, 0.0, Ref(peaks)}).ToLong(), 0);
  const std::vector<std::string> scripted = host.macroLines;

  // The same steps as the user's commands run them on a fresh copy of the file.
  Reopen(Record("user", run));
  doc->m_ChroSettings.SmoothFilterWidth = 5;
  ASSERT_TRUE(doc->SmoothChromatogram(0, 0, doc->m_ChroSettings.SmoothFilterType, 5));
  ASSERT_TRUE(doc->SaveResultChromatogram("smoothed"));
  ASSERT_TRUE(doc->RestoreResultChromatogram("smoothed"));
  EXPECT_EQ(scripted, host.macroLines);
  EXPECT_FALSE(scripted.empty());
}

}  // namespace
