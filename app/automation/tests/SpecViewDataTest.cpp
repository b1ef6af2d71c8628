// The SpecView object's data access, processing, measurement, calibration and worker members on documents of the
// data layer's fixture files, and a client's script against the user's own commands.
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/vba/MacroRuntime.h"
#include "platform/vba/testing/FakeDispatch.h"
#include "app/automation/AutoArrays.h"
#include "app/automation/tests/SpecViewFixture.h"
#include "app/document/DocWorkers.h"
#include "app/document/testing/WorkerTesting.h"
#include "deconvolution/KPXToolsLoader.h"
#include "app/processing/settings/ISuperatomSets.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/com/SafeArray.h"
#include "toolkit_client/CZTElementIO.h"

#include <cerrno>
#include <cstring>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>

namespace {

using namespace autotesting;
using korvane::com::DispatchException;

// Drives a spectrum view's automation object as a client would and checks each call from two
// sides: the returned value or array, and what the call left in the document, such as trace data,
// settings, run flags and recorded macro lines. The fixtures build on one another: the first opens
// a small file and adds helpers that fill a trace, a peak table or a typed array, the next plugs a
// fake chemistry and a message window into the host, and the last, built when KORVANE_KPX_TOOLS is
// defined, adds the deconvolution tools. Arrays come back through a by-reference variant and are
// read by row and column. The later tests reach the same objects from macro source run by the
// macro runtime. Tests that start a worker depend on the tear-down order, which frees held
// searches before it joins the worker.
class SpecViewData : public SpecViewTest {
 protected:
  // A MALDI file of three spectra of 50 points, each with a peak in its middle.
  void SetUp() override {
    SpecViewTest::SetUp();
    ReopenSpec(WriteMaldiCompound("maldi", 3));
  }
  // The data goes in through the automation member itself, so this helper depends on SetTraceData.
  // A failed assertion here leaves the helper but not the calling test, which then goes on with
  // the old trace.
  void SetTrace(const std::vector<double>& x, const std::vector<double>& y) {
    ASSERT_TRUE(Ok("SetTraceData", {Doubles(x), Doubles(y)}));
  }
  // Peaks (mass, height, centroid, area, charge, start, end, S/N, quality, resolution, cluster area) as the
  // active trace's current table.
  void SetPeaks(const std::vector<std::array<double, 11>>& peaks) {
    VXPeakTableList list;
    // The table has to be in the list before index -1 can resolve to it in the loop below.
    list.AddPeakTableToList();
    for (const auto& p : peaks) {
      // The constructor's order is not the array's: start (p[5]) and end (p[6]) come before
      // centroid (p[2]) and area (p[3]), and the charge is cut to an integer. Nearly all
      // parameters are numbers, so two swapped ones would still compile and show up only as a
      // wrong column in the peak tests.
      VXPeakTableElement e(p[0], p[1], 0, p[5], 0.0, 0, p[6], 0.0, 0, p[2], p[3], 0.0, 0.0, 0.0, 0.0,
                           static_cast<int32_t>(p[4]), p[7], p[8], p[9], p[10]);
      list.GetPeakTableFromList(-1)->AddPeak(e);
    }
    doc->SetSpecPeakTableList(specView.activeTrace, list);
  }
  // The column of a result, top to bottom.
  static std::vector<double> Column(const VARIANT& v, LONG column) {
    // A result without rows gives an empty vector, so a comparison with {} also proves that no row
    // came back.
    std::vector<double> out;
    for (ULONG r = 0; r < Rows(v); ++r) out.push_back(At(v, static_cast<LONG>(r), column));
    return out;
  }
  // An array of one element type from index `lower`.
  template <class T>
  static Variant ArrayOf(VARTYPE vt, const std::vector<T>& values, LONG lower = 0) {
    // Put receives a bare pointer to T, so T must have exactly the size and layout that vt names,
    // for example int16_t with VT_I2. Indexes run from lower to lower + size - 1, which lets a
    // test imitate a script's 1-based array.
    SafeArray a = SafeArray::Vector(vt, static_cast<ULONG>(values.size()), lower);
    for (size_t i = 0; i < values.size(); ++i) {
      T v = values[i];
      EXPECT_EQ(a.Put({lower + static_cast<LONG>(i)}, &v), S_OK);
    }
    // Detach hands the array over to the returned Variant; without it, both objects would own it.
    return Variant::FromArray(a.Detach());
  }
  static Variant VariantsOf(const std::vector<Variant>& values) {
    SafeArray a = SafeArray::Vector(VT_VARIANT, static_cast<ULONG>(values.size()), 0);
    for (size_t i = 0; i < values.size(); ++i) {
      // This is a plain copy of the structure, so a string in it still belongs to the entry in
      // values. That is why v is not cleared after the Put.
      VARIANT v = values[i];
      EXPECT_EQ(a.Put({static_cast<LONG>(i)}, &v), S_OK);
    }
    return Variant::FromArray(a.Detach());
  }
};

TEST_F(SpecViewData, RawDataRowsHoldMassThenIntensity) {
  SetTrace({100.0, 200.0, 300.0, 400.0, 500.0}, {1.0, 2.0, 3.0, 4.0, 5.0});
  // Each y is its x divided by 100, so the loop below can work out the expected intensity of any
  // row from its mass.
  EXPECT_EQ(spec.Get("RawDataSize").ToLong(), 5);
  double low = 0.0, high = 0.0;
  doc->GetSpecAcqRange(specView.activeTrace, low, high);
  EXPECT_EQ(low, 100.0);
  EXPECT_EQ(high, 500.0);
  const struct {
    double from, to;
    std::vector<double> x;
  } cases[] = {
      {0.0, 0.0, {100.0, 200.0, 300.0, 400.0, 500.0}},      // the whole trace
      {500.0, 400.0, {100.0, 200.0, 300.0, 400.0, 500.0}},  // reversed: the whole trace
      {200.0, 400.0, {200.0, 300.0, 400.0}},                // both ends included
      {210.0, 290.0, {}},                                   // no point: 0 rows, 2 columns
  };
  for (const auto& c : cases) {
    Variant out;
    EXPECT_EQ(spec.Call("GetRawData", {c.from, c.to, Ref(out)}).ToLong(), static_cast<LONG>(c.x.size()));
    // The range 210 to 290 falls between two points, yet its result must still be an array of
    // doubles with two columns, so a client can ask for its bounds without a special case.
    ASSERT_EQ(out.vt, VT_ARRAY | VT_R8);
    EXPECT_EQ(Columns(out), 2u);
    EXPECT_EQ(Column(out, 0), c.x);
    for (size_t i = 0; i < c.x.size(); ++i) EXPECT_EQ(At(out, static_cast<LONG>(i), 1), c.x[i] / 100.0);
  }
  // Arrays indexed 1 to 100 give 100 points whose first-read range is x(1) to x(100).
  std::vector<double> x(100), y(100, 1.0);
  for (int i = 0; i < 100; ++i) x[i] = 1000.0 + i;
  // The second argument of Doubles is the lower bound, here 1 as in a script's own array. The last
  // point, x(100) = 1000 + 99 = 1099, is the upper end checked below, so a reader that took index
  // 0 as the first would be noticed.
  ASSERT_TRUE(Ok("SetTraceData", {Doubles(x, 1), Doubles(y, 1)}));
  EXPECT_EQ(spec.Get("RawDataSize").ToLong(), 100);
  doc->GetSpecAcqRange(specView.activeTrace, low, high);
  EXPECT_EQ(low, 1000.0);
  EXPECT_EQ(high, 1099.0);
  // Only one-dimensional doubles with a covering second array are taken.
  EXPECT_FALSE(Ok("SetTraceData", {Longs({1, 2}), Longs({1, 2})}));
  EXPECT_FALSE(Ok("SetTraceData", {Doubles({1.0, 2.0}), Doubles({1.0})}));
  EXPECT_FALSE(Ok("SetTraceData", {Doubles({}), Doubles({})}));
  EXPECT_FALSE(Ok("SetTraceData", {Variant("text"), Doubles({1.0})}));
  // The refused calls must not have touched the trace: it still holds the 100 points set before
  // them.
  EXPECT_EQ(spec.Get("RawDataSize").ToLong(), 100);
  // The 100 intensities of 1 add up to 100, yet the answer for a trace set from arrays is 0, so
  // this value is not a sum over the points.
  EXPECT_EQ(spec.Call("GetTIC").ToDouble(), 0.0);
}

TEST_F(SpecViewData, PeakArraysFollowTypeSortAndFilter) {
  // The peaks do not come from this trace: the peak at 100 has height 40 where the trace has 1.
  // The points still matter for the threshold check at the end, as their largest value is 50.
  SetTrace({100.0, 200.0, 300.0}, {1.0, 50.0, 1.0});
  // mass, height, centroid, area, charge, start, end, S/N, quality, resolution, cluster area
  SetPeaks({{300.0, 10.0, 300.1, 30.0, 2, 299.0, 301.0, 7.0, 0.7, 3000.0, 33.0},
            {100.0, 40.0, 100.1, 10.0, 1, 99.0, 101.0, 5.0, 0.5, 1000.0, 11.0},
            {200.0, 20.0, 200.1, 20.0, 2, 199.0, 201.0, 6.0, 0.6, 2000.0, 22.0}});
  Variant out;
  // The peaks were entered in the order 300, 100, 200, so rows in ascending mass prove that the
  // member sorts. For GetPeakData, type 7 means the seven columns from mass to end; for
  // GetPeakData2 the same number means S/N alone, and -1 gives all eleven.
  ASSERT_EQ(spec.Call("GetPeakData", {int16_t(7), int16_t(0), 0.0, 0.0, Ref(out)}).ToLong(), 3);
  ASSERT_EQ(Columns(out), 7u);
  EXPECT_EQ(Column(out, 0), (std::vector<double>{100.0, 200.0, 300.0}));
  // A whole row is compared because the peak at 100 has a different value in each of these seven
  // columns, so two exchanged columns cannot pass.
  const std::vector<double> first = {At(out, 0, 0), At(out, 0, 1), At(out, 0, 2), At(out, 0, 3),
                                     At(out, 0, 4), At(out, 0, 5), At(out, 0, 6)};
  EXPECT_EQ(first, (std::vector<double>{100.0, 40.0, 100.1, 10.0, 1.0, 99.0, 101.0}));

  struct Case {
    const char* member;
    int16_t type, order;
    double from, to;
    ULONG columns;
    std::vector<double> column0;
  };
  // Heights are 40, 20 and 10 at masses 100, 200 and 300, so ordering by intensity is exactly the
  // reverse of ordering by mass. S/N by intensity therefore reads 7, 6, 5, while the areas from
  // 150 to 350 in mass order are 20 and 30. Type numbers just outside the known ones, and the
  // largest 16-bit value, fall back to masses instead of failing.
  const Case cases[] = {
      {"GetPeakData", 9, 0, 0.0, 0.0, 1, {100.0, 200.0, 300.0}},       // unknown: masses
      {"GetPeakData", 1, 1, 0.0, 0.0, 1, {10.0, 20.0, 40.0}},          // heights by intensity, lowest first
      {"GetPeakData", 3, 7, 150.0, 350.0, 1, {20.0, 30.0}},            // areas in a range, unknown order: mass
      {"GetPeakData2", -1, 0, 0.0, 0.0, 11, {100.0, 200.0, 300.0}},    // every column
      {"GetPeakData2", 10, 0, 0.0, 0.0, 1, {11.0, 22.0, 33.0}},        // cluster areas
      {"GetPeakData2", 11, 0, 0.0, 0.0, 1, {100.0, 200.0, 300.0}},     // unknown: masses
      {"GetPeakData2", -2, 0, 0.0, 0.0, 1, {100.0, 200.0, 300.0}},     // unknown: masses
      {"GetPeakData2", 32767, 0, 0.0, 0.0, 1, {100.0, 200.0, 300.0}},  // unknown: masses
      {"GetPeakData2", 7, 1, 0.0, 0.0, 1, {7.0, 6.0, 5.0}},            // S/N by intensity
      {"GetPeakData", 0, 0, 400.0, 500.0, 1, {}},                      // nothing in range
  };
  for (const Case& c : cases) {
    Variant result(3.5);  // whatever the caller left there is replaced
    EXPECT_EQ(spec.Call(c.member, {c.type, c.order, c.from, c.to, Ref(result)}).ToLong(),
              static_cast<LONG>(c.column0.size()))
        << c.member << " " << c.type;
    // With nothing between 400 and 500 the result is still an array of doubles, with one column
    // and no rows.
    ASSERT_EQ(result.vt, VT_ARRAY | VT_R8);
    EXPECT_EQ(Columns(result), c.columns) << c.member << " " << c.type;
    EXPECT_EQ(Column(result, 0), c.column0) << c.member << " " << c.type;
  }
  Variant all;
  ASSERT_EQ(spec.Call("GetPeakData2", {int16_t(-1), int16_t(0), 0.0, 0.0, Ref(all)}).ToLong(), 3);
  EXPECT_EQ(Column(all, 10), (std::vector<double>{11.0, 22.0, 33.0}));
  EXPECT_EQ(Column(all, 8), (std::vector<double>{0.5, 0.6, 0.7}));

  // The charge filter keeps charge 2.
  doc->m_SpecSettings.PeakFilterType = 16;
  // The peak at 100 has charge 1 and drops out; those at 200 and 300 have charge 2 and stay, still
  // in mass order.
  doc->m_SpecSettings.PeakFilterChargeState = 2;
  Variant charged;
  EXPECT_EQ(spec.Call("GetPeakData", {int16_t(0), int16_t(0), 0.0, 0.0, Ref(charged)}).ToLong(), 2);
  EXPECT_EQ(Column(charged, 0), (std::vector<double>{200.0, 300.0}));
  doc->m_SpecSettings.PeakFilterType = 1;
  // The threshold keeps peaks at or above its share of the largest intensity.
  doc->m_SpecSettings.PeakFilterType = 0x40;
  // Half of the trace's largest point, 50, is 25: the peak of 40 passes, those of 20 and 10 do
  // not. Half of the highest peak would be 20, and a test of "at or above" would then have kept
  // the peak at 200 as well.
  doc->m_SpecSettings.PeakFilterThresholdPercent = 50.0;
  Variant strong;
  EXPECT_EQ(spec.Call("GetPeakData", {int16_t(0), int16_t(0), 0.0, 0.0, Ref(strong)}).ToLong(), 1);
  EXPECT_EQ(Column(strong, 0), (std::vector<double>{100.0}));
}

TEST_F(SpecViewData, BasePeakAndCentroidNeedTheView) {
  SetTrace({100.0, 200.0, 300.0}, {1.0, 50.0, 1.0});
  // No point of the trace can give -5, so finding it again later proves that the member left the
  // caller's variables alone. The dual interface is called directly to see the HRESULT, the flag
  // and the two outputs separately.
  double mass = -5.0, intensity = -5.0;
  LONG done = 0;
  ASSERT_EQ(specDual->GetBasePeak(&mass, &intensity, &done), S_OK);
  EXPECT_TRUE(done);
  EXPECT_EQ(mass, 200.0);
  EXPECT_EQ(intensity, 50.0);
  EXPECT_FALSE(spec.Get("IsCentroidData").ToBool());
  doc->RemoveView(&specView);
  mass = intensity = -5.0;
  // A view that is detached from its document is no error for the caller: the HRESULT stays S_OK,
  // the flag says that nothing was done, and the outputs keep their values.
  ASSERT_EQ(specDual->GetBasePeak(&mass, &intensity, &done), S_OK);
  EXPECT_FALSE(done);
  EXPECT_EQ(mass, -5.0);
  EXPECT_EQ(intensity, -5.0);
  EXPECT_EQ(spec.Get("SpectrumType").ToLong(), 0);
  // The view goes back first, so that the next answer is due to the trace number and not to the
  // missing view.
  doc->AddView(&specView);
  specView.activeTrace = 9;
  // With active trace 9 there is nothing to measure, and -DBL_MAX is the answer for that, a value
  // no real mass can take.
  EXPECT_EQ(spec.Call("CalculateCentroid", {100.0, 300.0}).ToDouble(), -DBL_MAX);
}

TEST_F(SpecViewData, SpectrumTypeFollowsTheFileAndItsMode) {
  ReopenSpec(WriteSpc("esi"));
  EXPECT_EQ(spec.Get("SpectrumType").ToLong(), 2) << "electrospray: reflector";
  // Modes 0 to 3 give the mode plus one; 7, which is outside them, falls back to 1, the same
  // answer as for mode 0.
  const struct {
    int mode;
    long type;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {7, 1}};
  for (const auto& c : cases) {
    // The mode is part of the file name, so each round writes and opens a file of its own.
    ReopenSpec(WriteMaldiCompound("maldi" + std::to_string(c.mode), 2, wrapperfixture::MaldiSettings(c.mode)));
    EXPECT_EQ(spec.Get("SpectrumType").ToLong(), c.type) << c.mode;
  }
}

TEST_F(SpecViewData, FilesResultsAndLabels) {
  const LONG size = spec.Get("RawDataSize").ToLong();
  // The checks below replace the trace by a single point and then look for the old size again.
  // With a size of 1 they would pass even if nothing had been restored.
  ASSERT_GT(size, 1);
  ASSERT_TRUE(Ok("SaveAs", {Variant("kept")}));
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.SpecView.SaveAs \"kept\"");
  SetTrace({1.0}, {1.0});
  ASSERT_TRUE(Ok("RestoreResult", {Variant("kept")}));
  EXPECT_EQ(spec.Get("RawDataSize").ToLong(), size);
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.SpecView.RestoreResult \"kept\"");

  // The range is far wider than the masses of the file, so an export that goes by what the view
  // shows still writes every point, and the import can be compared by size.
  specView.ranges[specView.activeTrace] = {0.0, 1e9};
  const std::string file = dir / "spectrum.txt";
  ASSERT_TRUE(Ok("ExportASCIISpectrum", {Variant(file)}));
  SetTrace({1.0}, {1.0});
  ASSERT_TRUE(Ok("ImportASCIISpectrum", {Variant(file)}));
  EXPECT_EQ(spec.Get("RawDataSize").ToLong(), size);
  EXPECT_FALSE(Ok("ImportASCIISpectrum", {Variant(dir / "missing.txt")}));

  VXUserPkLabels* labels = doc->GetSpecUserLabels();
  ASSERT_NE(labels, nullptr);
  // The count is taken before the failing load, to show that a missing file does not clear or
  // change the labels already there.
  const int count = labels->GetNumUserLabels();
  EXPECT_FALSE(Ok("LoadUserPeakLabels", {Variant(dir / "missing.lbl")}));
  EXPECT_EQ(labels->GetNumUserLabels(), count);
}

TEST_F(SpecViewData, ProcessingRecordsTheUsersLines) {
  struct Case {
    const char* member;
    std::vector<Variant> args;
    std::vector<std::string> tail;  // the last lines recorded
  };
  // The texts are compared to the letter, including the two blanks after FilterNoise and the six
  // decimals of the range. SmoothTrace is preceded by a line that sets the filter width, so a
  // replayed macro smooths with the same width whatever the setting is by then.
  const Case cases[] = {
      {"SmoothTrace",
       {},
       {"\tActiveDocument.SpecSetup.SmoothFilterWidth = 5", "\tActiveDocument.SpecView.SmoothTrace"}},
      {"FilterNoise", {int16_t(2)}, {"\tActiveDocument.SpecView.FilterNoise  kvResolutionFilter"}},
      {"CorrectBaseline", {}, {"\tActiveDocument.SpecView.CorrectBaseline"}},
      {"TruncateSpectrum", {0.0, 1e9}, {"\tActiveDocument.SpecView.TruncateSpectrum 0.000000, 1000000000.000000"}},
  };
  for (const Case& c : cases) {
    // Each member changes the data, so each case starts from a new file instead of the previous
    // case's result.
    ReopenSpec(WriteMaldiCompound(std::string("p") + c.member, 1));
    EXPECT_TRUE(Ok(c.member, c.args)) << c.member;
    // This must hold before the next statement, which steps back from the end by the length of the
    // tail; with fewer lines it would step in front of the first one.
    ASSERT_GE(host.macroLines.size(), c.tail.size()) << c.member;
    EXPECT_EQ(std::vector<std::string>(host.macroLines.end() - static_cast<long>(c.tail.size()), host.macroLines.end()),
              c.tail)
        << c.member;
  }
}

TEST_F(SpecViewData, SmoothTraceNeedsMorePointsThanTheWidth) {
  // Five points against a width of five is the boundary: equal is already too few, and the call is
  // refused.
  SetTrace({1.0, 2.0, 3.0, 4.0, 5.0}, {1.0, 5.0, 1.0, 5.0, 1.0});
  doc->m_SpecSettings.SmoothFilterWidth = 5;
  // Lines recorded by the set-up are dropped, so the empty list below shows that the refused call
  // recorded nothing.
  host.macroLines.clear();
  EXPECT_FALSE(Ok("SmoothTrace"));
  EXPECT_TRUE(host.macroLines.empty());
  // The same five points are accepted here with the same width setting. Filter type 0 is recorded
  // as SmoothTrace, not under the name of the member that was called.
  EXPECT_TRUE(Ok("FilterNoise", {int16_t(0)}));
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.SpecView.SmoothTrace");
}

TEST_F(SpecViewData, CentroidingIntoAStoredSlotActivatesIt) {
  specView.activeTrace = 0;
  const std::string source = doc->GetSpecTraceTitle(0);
  // With a destination set, the result goes to slot 2 and the source in slot 0 has to stay as it
  // was. The checks below look at both: the copy takes over the title and counts as centroided,
  // the source does not.
  spec.Put("DestinationTrace", Variant(int16_t(2)));
  ASSERT_TRUE(Ok("CentroidSpectrum"));
  EXPECT_EQ(specView.activeTrace, 2);
  EXPECT_EQ(doc->GetSpecTraceTitle(0), source);
  EXPECT_TRUE(doc->IsSpecCentroid(2));
  EXPECT_FALSE(doc->IsSpecCentroid(0));
}

TEST_F(SpecViewData, MeasurementsOnTheActiveTrace) {
  std::vector<double> x, y;
  for (int i = 0; i < 400; ++i) {
    x.push_back(i);
    // Even x give 10 and odd x give 11, plus a peak of height 500 and sigma 3 at 300. At x = 200
    // the peak is more than 33 sigma away, and its share is lost when it is added to 10, so the
    // range 100 to 200 holds exact tens and elevens.
    y.push_back(10.0 + (i % 2) + 500.0 * std::exp(-0.5 * std::pow((i - 300) / 3.0, 2)));
  }
  SetTrace(x, y);
  SetPeaks({{300.0, 510.0, 300.0, 3000.0, 1, 290.0, 310.0, 0.0, 0.0, 0.0, 0.0}});
  // Limits of 0 and 0 leave the choice of the noise region to the member, so its result is merely
  // bounded here; the region given on the next line can be worked out by hand.
  const double automatic = spec.Call("CalcSignalToNoise", {300.0, 0.0, 0.0}).ToDouble();
  const double region = spec.Call("CalcSignalToNoise", {300.0, 100.0, 200.0}).ToDouble();
  EXPECT_GT(region, 0.0);
  EXPECT_GE(automatic, 0.0);
  EXPECT_NEAR(spec.Call("CalcBaseline", {100.0, 200.0}).ToDouble(), 10.5, 1.0);
  // Over x 100..200 the trace alternates 10 (51 points) and 11 (50 points): baseline 1060/101, noise the RMS
  // deviation sqrt(p (1 - p)) with p = 50/101, so the peak of 510 stands (510 - 1060/101) / 0.499975 above it.
  const double baseline = 1060.0 / 101.0, noise = std::sqrt(50.0 / 101.0 * 51.0 / 101.0);
  EXPECT_NEAR(spec.Call("CalcBaseline", {100.0, 200.0}).ToDouble(), baseline, 1e-9);
  // In numbers, (510 - 10.495) / 0.499975 is about 999.06. The noise is the deviation over all 101
  // points of the region, not over 100.
  EXPECT_NEAR(region, (510.0 - baseline) / noise, 1e-6);
  // The trace ends at 399, so this range holds no point and the answer is 0 instead of an error.
  EXPECT_EQ(spec.Call("CalcBaseline", {1000.0, 2000.0}).ToDouble(), 0.0);
}

TEST_F(SpecViewData, CalibrateReadsEachArrayByItsType) {
  // Gives true when the call raised the member's own error, whose code and text are checked on the
  // way. The member's return value is dropped, so a false result says that the arrays were
  // accepted, not how good the calibration was.
  const auto raises = [&](std::vector<Variant> args) {
    try {
      spec.Call("Calibrate", std::move(args));
    } catch (const DispatchException& e) {
      EXPECT_EQ(e.Code(), 1003);
      EXPECT_EQ(e.Description(), "Unexpected Failure in Calibrate method");
      return true;
    }
    return false;
  };
  const Variant masses = Doubles({1000.0, 2000.0, 3000.0});
  EXPECT_TRUE(raises({Doubles({1, 2, 3, 4, 5}, 1), Doubles({1, 2, 3, 4, 5}, 0)})) << "bounds must match";
  // Currency is a numeric type too, but it is not among the element types that are read.
  EXPECT_TRUE(raises({ArrayOf<CY>(VT_CY, {CY{.int64 = 1}, CY{.int64 = 2}, CY{.int64 = 3}}), masses}));
  EXPECT_TRUE(raises({VariantsOf({Variant("a"), Variant("b"), Variant("c")}), masses}));
  EXPECT_TRUE(raises({masses, Doubles({})}));
  EXPECT_TRUE(raises({Doubles({}), Doubles({})}));
  // The weights have to start at the same index as the masses: here they start at 1 and the masses
  // at 0.
  EXPECT_TRUE(raises({masses, masses, ArrayOf<double>(VT_R8, {1.0, 1.0, 1.0}, 1)})) << "weights' bounds";
  EXPECT_TRUE(raises({masses, masses, VariantsOf({Variant(), Variant(), Variant()})}));
  // Variants of doubles and 16-bit weights are read; the weights reach the fit as the peaks' apex y.
  EXPECT_FALSE(raises(
      {VariantsOf({Variant(1000.0), Variant(2000.0), Variant(3000.0)}), masses, ArrayOf<int16_t>(VT_I2, {1, 2, 3})}));
  EXPECT_FALSE(
      raises({ArrayOf<float>(VT_R4, {1000.0f, 2000.0f, 3000.0f}), masses, ArrayOf<int32_t>(VT_I4, {1, 2, 3})}));
  // The weights may be left out altogether, whereas an array of empty variants in their place was
  // refused above.
  EXPECT_FALSE(raises({masses, masses}));
}

TEST_F(SpecViewData, CalibrateWeighsEachPairByTheClientsWeight) {
  // Three pairs say the spectrum is right; a fourth, 10 Da off, carries a weight of 0.001. Weighed, the refit is the
  // calibration the spectrum already has, and no mass moves; taken at full weight, the fourth pair would bend it.
  Variant before, after;
  // The range 0, 0 asks for the whole trace, so the masses before and after the calibration can be
  // compared point by point.
  ASSERT_GT(spec.Call("GetRawData", {0.0, 0.0, Ref(before)}).ToLong(), 0);
  ASSERT_TRUE(Ok("Calibrate", {Doubles({1100.0, 1400.0, 1600.0, 1800.0}), Doubles({1100.0, 1400.0, 1610.0, 1800.0}),
                               Doubles({1.0, 1.0, 0.001, 1.0})}));
  ASSERT_GT(spec.Call("GetRawData", {0.0, 0.0, Ref(after)}).ToLong(), 0);
  const std::vector<double> was = Column(before, 0), is = Column(after, 0);
  ASSERT_EQ(is.size(), was.size());
  for (size_t i = 0; i < is.size(); ++i) EXPECT_NEAR(is[i], was[i], 1e-3) << i;
}

TEST_F(SpecViewData, CalibrationMembers) {
  EXPECT_FALSE(Ok("RevertCalibration")) << "never recalibrated";
  // Charges must be integers covering the masses' indexes.
  struct Case {
    const char* name;
    Variant masses, charges;
  };
  // Each row breaks one condition: the type of the charges, their number (one for two masses), the
  // type of the masses, or the presence of charges at all.
  const Case refused[] = {
      {"charges as doubles", Doubles({1000.5, 2000.5}), Doubles({1.0, 1.0})},
      {"short charges", Doubles({1000.5, 2000.5}), Longs({1})},
      {"strings", VariantsOf({Variant("a")}), Longs({1})},
      {"no charges", Doubles({1000.5}), Variant()},
  };
  for (const Case& c : refused) EXPECT_FALSE(Ok("DoCalibration", {c.masses, c.charges})) << c.name;
  // Two references reach the automatic calibration, which reports its matching to the output window.
  bar.resultPane.clear();
  // The return value is not checked, because it depends on whether the references match this file.
  // What counts is that the call got past the argument checks, which the text in the output window
  // proves.
  Ok("DoCalibration", {Doubles({1000.5, 2000.5}), ArrayOf<int16_t>(VT_I2, {1, 1})});
  EXPECT_FALSE(bar.resultPane.empty());
  EXPECT_FALSE(Ok("DoCalibration", {Doubles({}), Longs({})})) << "no references: no matches";
}

// An element table the recording chemistry answers for.
class TableSets : public ISuperatomSets {
 public:
  bool LoadSuperatomSet(int) override { return true; }
  // The pointer leads into this object, so whoever keeps it depends on the fixture that owns the
  // object.
  CZTElementIO* ElementTable() override { return &table; }
  CZTElementIO table;
};

// The composition members start the document's run and wait for its end.
class SpecViewWorkers : public SpecViewData {
 protected:
  void SetUp() override {
    SpecViewData::SetUp();
    // The host gets plain addresses of this fixture's members, so they have to stay valid until
    // the document's workers have ended.
    host.chemistry = &chemistry;
    host.superatomSets = &sets;
    host.elementFile = "/elements.ini";
    host.mainWindow = window.handle();
    // The recording chemistry has to know a formula before the isotope tests can use it; this one
    // is its own standard form.
    chemistry.standardFormulas["C6H12O6"] = "C6H12O6";
  }
  void TearDown() override {
    // The order matters. Release lets held searches go on, so that StopWorkers can join the worker
    // instead of waiting for a search that stays blocked. Messages the worker had already posted
    // are then delivered while the window still exists, and the base fixture is torn down last.
    chemistry.Release();
    // The limit belongs to the class, not to the object, so a short limit set by one test would
    // otherwise act on the tests after it.
    CAutoSpec::SetElemCompWaitLimit(std::chrono::milliseconds(0));
    // A test may have closed the document itself, and then there is nothing left to stop.
    if (doc) doc->StopWorkers();
    korvane::ui::drain();
    SpecViewData::TearDown();
  }
  // The search mass of a singly charged target.
  static long long KeyOf(double mass) { return doctesting::FakeChemistry::Key(mass + 0.000548584); }

  // Members of a derived class are destroyed before those of its base, so these go while the base
  // fixture's members still exist. No worker may be using them after TearDown.
  doctesting::FakeChemistry chemistry;
  TableSets sets;
  doctesting::RecordingWindow window;
};

TEST_F(SpecViewWorkers, CompositionWaitsForItsRun) {
  chemistry.hitsByMass[KeyOf(500.2)] = {{500.2, 1.0f, 0.1, 0.2, "C10H20"}};
  chemistry.hitsByMass[KeyOf(700.3)] = {{700.3, 1.0f, 0.1, 0.2, "C20H30"}};
  ASSERT_TRUE(Ok("CalculateElementComposition", {500.2, int16_t(1)}));
  // The flag is already down when the call returns, so a client can read the results at once.
  EXPECT_FALSE(doc->m_bElemCompRunning.load());
  // No hits are stored for 600. The run itself ends normally, but without a hit the member still
  // gives FALSE.
  EXPECT_FALSE(Ok("CalculateElementComposition", {600.0, int16_t(1)})) << "nothing found";

  ASSERT_TRUE(Ok("CalculateElementComposition2", {Doubles({500.2, 700.3}), ArrayOf<int16_t>(VT_I2, {1, 1})}));
  // The targets are passed to the run through the document's settings, where they stay afterwards.
  // One stored hit for each of the two masses gives the two results below.
  EXPECT_EQ(doc->m_SpecSettings.ElemComp.targetMasses, (std::vector<double>{500.2, 700.3}));
  EXPECT_EQ(doc->GetElemCompResults().size(), 2u);
  struct Case {
    const char* name;
    Variant masses, charges;
  };
  // Charges are taken as 16-bit integers, one for each mass, and each mass has to be a number.
  // DoCalibration differs here, as it gets past its checks with 16-bit charges and refuses
  // doubles.
  const Case refused[] = {
      {"32-bit charges", Doubles({500.2, 700.3}), Longs({1, 1})},
      {"three charges", Doubles({500.2, 700.3}), ArrayOf<int16_t>(VT_I2, {1, 1, 1})},
      {"no number", Doubles({std::nan("")}), ArrayOf<int16_t>(VT_I2, {1})},
      {"no masses", Doubles({}), ArrayOf<int16_t>(VT_I2, {})},
  };
  for (const Case& c : refused) EXPECT_FALSE(Ok("CalculateElementComposition2", {c.masses, c.charges})) << c.name;
}

// A member called while a run goes on refuses without waiting for it: the run it finds is left as it was. A member
// that waited would reach its limit and cancel that run.
TEST_F(SpecViewWorkers, ARunningCompositionRefusesAtOnce) {
  chemistry.slowMasses = {900.0 + 0.000548584};
  doc->m_SpecSettings.ElemComp.targetMasses = {900.0};
  doc->m_SpecSettings.ElemComp.targetCharges = {1};
  ASSERT_TRUE(doc->StartElementalComposition(0));
  // The run has started, but its worker may not have reached the search yet. Waiting until the
  // fake holds the search makes sure that the calls below meet a run in progress.
  ASSERT_TRUE(doctesting::DrainUntil([&] { return chemistry.SlowSearchesWaiting() == 1; }));
  CAutoSpec::SetElemCompWaitLimit(std::chrono::milliseconds(50));
  EXPECT_FALSE(Ok("CalculateElementComposition", {500.2, int16_t(1)}));
  EXPECT_FALSE(Ok("CalculateElementComposition2", {Doubles({500.2}), ArrayOf<int16_t>(VT_I2, {1})}));
  // Any message the refused calls might have posted is delivered now, so that a cancellation
  // caused by them would show in the checks that follow.
  korvane::ui::drain();
  EXPECT_TRUE(doc->m_bElemCompRunning.load());
  EXPECT_EQ(chemistry.SlowSearchesWaiting(), 1);
  // The refusal has to come before the new targets are stored, or the running search would find
  // its settings replaced by 500.2.
  EXPECT_EQ(doc->m_SpecSettings.ElemComp.targetMasses, (std::vector<double>{900.0}));
  chemistry.Release();
  doc->StopWorkers();
  // The list is filled on the worker's thread, so it is read under the fake's own lock.
  std::lock_guard<std::mutex> lock(chemistry.mutex);
  EXPECT_EQ(chemistry.searches.size(), 1u) << "only the run that was going on searched";
}

TEST_F(SpecViewWorkers, ARunThatNeverEndsIsCancelledAtTheLimit) {
  chemistry.slowMasses = {900.0 + 0.000548584};
  CAutoSpec::SetElemCompWaitLimit(std::chrono::milliseconds(200));
  // Here the member starts the run itself, and the fake holds its search. After 200 ms the member
  // cancels the run and waits for the worker to end before it gives FALSE.
  EXPECT_FALSE(Ok("CalculateElementComposition", {900.0, int16_t(1)}));
  EXPECT_FALSE(doc->m_bElemCompRunning.load()) << "cancelled and joined";
  // The held search ended through the cancellation, since this test has not called Release.
  EXPECT_EQ(chemistry.SlowSearchesWaiting(), 0);
}

TEST_F(SpecViewWorkers, IsotopesTakeTheDocumentsResolution) {
  auto& s = doc->m_SpecSettings;
  s.IsotopeCalcResUnit = 2;
  s.IsotopeCalcResPower = 7000.0f;
  EXPECT_TRUE(Ok("CalculateIsotopeDistribution", {Variant("C6H12O6"), Variant("H"), int16_t(1)}));
  // The second form takes one more argument, which must not affect the resolution: the first two
  // recorded calls are compared below.
  EXPECT_TRUE(Ok("CalculateIsotopeDistribution2", {Variant("C6H12O6"), Variant("H"), int16_t(1), int16_t(9)}));
  // The results of these calls are left unchecked on purpose. An empty formula, one that looks
  // like a format string and one of 10000 letters merely have to come back from the call.
  for (const char* formula : {"", "%s"})
    Ok("CalculateIsotopeDistribution", {Variant(formula), Variant("H"), int16_t(1)});
  Ok("CalculateIsotopeDistribution", {Variant(std::string(10000, 'C')), Variant("H"), int16_t(1)});
  std::lock_guard<std::mutex> lock(chemistry.mutex);
  ASSERT_GE(chemistry.isotopeCalls.size(), 2u);
  EXPECT_EQ(chemistry.isotopeCalls[0].resolution, chemistry.isotopeCalls[1].resolution);
  EXPECT_DOUBLE_EQ(chemistry.isotopeCalls[0].resolution, 1e6 / 7000.0);  // resolving power 7000: a width in ppm
  EXPECT_FALSE(chemistry.isotopeCalls[0].resolutionInDa);
  EXPECT_EQ(chemistry.isotopeCalls[0].charge, 1);
  EXPECT_EQ(chemistry.isotopeCalls[0].formula, "C6H12O6");
}

TEST_F(SpecViewWorkers, DeconvolutionRefusesBadRangesAtOnce) {
  // The rows cover reversed limits, equal limits, a value that is no number and an infinite one.
  // The pair 0, 0 is not among them although its limits are equal, because it stands for the whole
  // trace.
  for (const auto& [from, to] : std::vector<std::pair<double, double>>{
           {900.0, 800.0}, {500.0, 500.0}, {std::nan(""), 10.0}, {-INFINITY, 10.0}}) {
    EXPECT_FALSE(Ok("PeakDeconvolution", {from, to})) << from << " " << to;
    EXPECT_FALSE(doc->m_bDeconvRunning.load());
  }
  // A model the document refuses: FALSE after its box.
  doc->m_SpecSettings.PeakModel.leftWidth = 0.0f;
  // The range is valid here, so the refusal comes from the model's left width of 0. The flag shows
  // that no worker was left running.
  EXPECT_FALSE(Ok("PeakDeconvolution", {0.0, 0.0}));
  EXPECT_FALSE(doc->m_bDeconvRunning.load());
}

// A macro runtime whose global object answers ActiveDocument with a document object; Debug.Print lands in printed.
struct DocumentMacros {
  explicit DocumentMacros(IDispatch* document) : global(korvane::vba::testing::FakeDispatch::Create("global")) {
    // The global object answers for this single name, so every other name in a macro has to be
    // resolved by the runtime or the module itself.
    global->KnowsOnly({"ActiveDocument"});
    global->SetChild("ActiveDocument", document);
    rt.SetGlobalObject(global.Get());
    // The callback keeps the address of this object, so the object must stay where it was built.
    // Output is appended, so a test that runs several macros clears printed between them.
    rt.SetDebugOutput([this](const std::string& text) { printed += text; });
  }
  // Declared before the runtime, and so destroyed after it: the runtime was given this object's
  // address.
  korvane::com::ComPtr<korvane::vba::testing::FakeDispatch> global;
  korvane::vba::MacroRuntime rt;
  std::string printed;
};

// Macros as lab staff write them, run by the macro runtime against this document's own objects: a report of
// every spectrum written with Format and a Function choosing a charge by Select Case, a batch over a folder's
// ".dat" files with Dir that skips the unreadable one with On Error Resume Next, and a range asked with InputBox.
TEST_F(SpecViewData, HandWrittenLabMacrosRunAgainstTheObjects) {
  DocumentMacros macros(docObject.Get());
  korvane::vba::MacroRuntime& rt = macros.rt;
  std::string& printed = macros.printed;
  std::vector<std::u16string> answers{u"0", u"100000"};
  // Hands out the prepared answers in order and ignores the prompt, title and default. Once they
  // are used up, it returns false instead of inventing an answer.
  rt.SetInputBox([&](const std::u16string&, const std::u16string&, const std::u16string&, std::u16string& a) {
    if (answers.empty()) return false;
    a = answers.front();
    answers.erase(answers.begin());
    return true;
  });
  // A writable array is needed, because mkdtemp puts the final name in place of the six X
  // characters.
  char tmpl[] = "/tmp/korvane-lab-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr) << std::strerror(errno);
  const std::string dir = tmpl;
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // macro opens the file.
  std::ofstream(dir + "/a.dat") << "first\r\n";
  std::ofstream(dir + "/c.dat") << "third\r\n";
  std::ofstream(dir + "/b.dat");  // empty: its first line is past its end (error 62)
  const std::string report = dir + "/report.csv", batch = dir + "/batch.txt";
  ASSERT_EQ(rt.AddModule("Lab",
                         "Option Explicit\n"
                         "Function ChargeOf(mass As Double) As Integer\n"
                         "    Select Case mass\n"
                         "        Case Is < 1000: ChargeOf = 1\n"
                         "        Case 1000 To 2500: ChargeOf = 2\n"
                         "        Case Else: ChargeOf = 3\n"
                         "    End Select\n"
                         "End Function\n"
                         "Sub Report()\n"
                         "    Dim f As Integer, i As Long, n As Long, m As Double, h As Double, peaks, count As Long\n"
                         "    f = FreeFile\n"
                         "    Open \"" + report + "\" For Output As #f\n"
                         "    Print #f, \"Spectrum,BaseMass,Intensity,Peaks,Charge\"\n"
                         "    n = ActiveDocument.SpecView.TotalSpectrum\n"
                         "    For i = 1 To n\n"
                         "        ActiveDocument.SpecView.SetSpectrumAt i\n"
                         "        ActiveDocument.SpecView.GetBasePeak m, h\n"
                         "        count = ActiveDocument.SpecView.GetPeakData2(-1, 0, 0, 0, peaks)\n"
                         "        Print #f, i & \",\" & Format(m, \"0.0000\") & \",\" & Format(h, \"0\") & \",\" & _\n"
                         "            count & \",\" & ChargeOf(m)\n"
                         "    Next i\n"
                         "    Close #f\n"
                         "    Debug.Print n\n"
                         "End Sub\n"
                         "Sub Batch()\n"
                         "    Dim file As String, text As String, good As Long, bad As Long, out As Integer\n"
                         "    out = FreeFile\n"
                         "    Open \"" + batch + "\" For Output As #out\n"
                         "    file = Dir(\"" + dir + "/*.dat\")\n"
                         "    Do While file <> \"\"\n"
                         "        On Error Resume Next\n"
                         "        Open \"" + dir + "/\" & file For Input As #9\n"
                         "        Line Input #9, text\n"
                         "        If Err.Number <> 0 Then bad = bad + 1: Err.Clear Else good = good + 1: Print #out, text\n"
                         "        Close #9\n"
                         "        On Error GoTo 0\n"
                         "        file = Dir\n"
                         "    Loop\n"
                         "    Print #out, good & \" read, \" & bad & \" skipped\"\n"
                         "    Close #out\n"
                         "End Sub\n"
                         "Sub Range()\n"
                         "    Dim lo As Double, hi As Double, peaks, count As Long\n"
                         "    lo = CDbl(InputBox(\"From mass?\", \"Range\", \"0\"))\n"
                         "    hi = CDbl(InputBox(\"To mass?\", \"Range\", \"0\"))\n"
                         "    count = ActiveDocument.SpecView.GetPeakData2(-1, 0, lo, hi, peaks)\n"
                         "    Debug.Print count\n"
                         "End Sub\n"),
            S_OK);
  // The module is checked as a whole before it runs, so a mistake in the source shows up here and
  // not halfway through a macro.
  ASSERT_EQ(rt.Check(0), std::nullopt);

  ASSERT_EQ(rt.Run("Lab", "Report"), S_OK) << rt.LastError().text << " line " << rt.LastError().line;
  // Debug.Print puts a blank in front of a positive number, where the sign would be, and another
  // after it.
  EXPECT_EQ(printed, " 3 \r\n");
  std::ifstream in(report);
  std::string line;
  std::getline(in, line);
  // Print # ends its lines with carriage return and line feed, and getline removes just the line
  // feed, so each expected line keeps its \r.
  EXPECT_EQ(line, "Spectrum,BaseMass,Intensity,Peaks,Charge\r");
  const std::regex row(R"((\d+),(\d+\.\d{4}),(\d+),(\d+),([123])\r)");
  int rows = 0;
  while (std::getline(in, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, row)) << line;
    // The first field has to count 1, 2, 3 in step with the rows, which proves that SetSpectrumAt
    // is numbered from 1 and that no spectrum was skipped.
    EXPECT_EQ(std::stoi(m[1]), ++rows);
    const double mass = std::stod(m[2]);
    // Mirrors the macro's Select Case, where both ends of 1000 To 2500 belong to charge 2.
    EXPECT_EQ(std::stoi(m[5]), mass < 1000 ? 1 : mass <= 2500 ? 2 : 3) << line;
  }
  EXPECT_EQ(rows, 3);

  ASSERT_EQ(rt.Run("Lab", "Batch"), S_OK) << rt.LastError().text << " line " << rt.LastError().line;
  std::ifstream batchIn(batch);
  std::vector<std::string> lines;
  while (std::getline(batchIn, line)) lines.push_back(line);
  // The macro counts the empty b.dat as skipped, clears the error and goes on, so c.dat is still
  // read after the failure. The order of the first two lines also needs Dir to deliver a.dat
  // before c.dat.
  EXPECT_EQ(lines, (std::vector<std::string>{"first\r", "third\r", "2 read, 1 skipped\r"}));

  printed.clear();
  ASSERT_EQ(rt.Run("Lab", "Range"), S_OK) << rt.LastError().text;
  // Both prompts were really shown: each took one of the two answers, 0 and then 100000.
  EXPECT_TRUE(answers.empty());
  Variant all;
  const long expected = spec.Call("GetPeakData2", {int16_t(-1), int16_t(0), 0.0, 100000.0, Ref(all)}).ToLong();
  EXPECT_EQ(printed, " " + std::to_string(expected) + " \r\n");
  std::filesystem::remove_all(dir);
}

// A client's script records the lines the user's own commands record.
TEST_F(SpecViewWorkers, AScriptRecordsWhatTheUsersCommandsRecord) {
  ReopenSpec(WriteMaldiCompound("script", 3));
  DispatchDriver document(docObject.Get());
  DispatchDriver view(document.Get("SpecView").pdispVal);
  // Automation counts spectra from 1, the document from 0: this is the same spectrum as
  // ShowSpectrumAt(1) in the second half.
  ASSERT_TRUE(view.Call("SetSpectrumAt", {int16_t(2)}).ToBool());
  Variant points;
  EXPECT_GT(view.Call("GetRawData", {0.0, 0.0, Ref(points)}).ToLong(), 0);
  DispatchDriver(document.Get("SpecSetup").pdispVal).Put("SmoothFilterWidth", Variant(int16_t(7)));
  ASSERT_TRUE(view.Call("SmoothTrace").ToBool());
  Variant peaks;
  // Reading points and peaks has no counterpart in the user's half below, so the final comparison
  // also proves that these two calls record nothing.
  EXPECT_GE(view.Call("GetPeakData2", {int16_t(-1), int16_t(0), 0.0, 0.0, Ref(peaks)}).ToLong(), 0);
  EXPECT_EQ(Columns(peaks), 11u);
  EXPECT_TRUE(view.Call("CalculateIsotopeDistribution", {Variant("C6H12O6"), Variant("H"), int16_t(1)}).ToBool());
  // A copy is needed, because the second half fills the host's list with its own lines.
  const std::vector<std::string> scripted = host.macroLines;

  // The same steps as the user's commands run them on a fresh copy of the file.
  ReopenSpec(WriteMaldiCompound("user", 3));
  ASSERT_TRUE(doc->ShowSpectrumAt(1, FALSE));
  doc->m_SpecSettings.SmoothFilterWidth = 7;
  ASSERT_TRUE(doc->SmoothSpectrum(0, 0, doc->m_SpecSettings.SmoothFilterType, 7));
  auto& s = doc->m_SpecSettings;
  // These are the values the automation member takes from the settings. IsotopeCalcResType is
  // passed on inverted: 0 becomes TRUE, anything else FALSE.
  ASSERT_TRUE(doc->CalculateIsotopeDistribution(0, "C6H12O6", "H", s.IsotopeCalcResPower, s.IsotopeCalcResUnit,
                                                s.IsotopeCalcResType ? FALSE : TRUE, 1, s.IsotopeCalcThreshold, TRUE));
  EXPECT_EQ(scripted, host.macroLines);
  // Two empty lists would also be equal, so this makes sure that something was recorded.
  EXPECT_FALSE(scripted.empty());
}

}  // namespace

#ifdef KORVANE_KPX_TOOLS
namespace {

// The deconvolution member keeps the messages flowing while the document's worker runs.
class SpecViewDeconvolution : public SpecViewWorkers {
 protected:
  void SetUp() override {
    SpecViewWorkers::SetUp();
    // Being static, the tools are loaded once, when the first of these tests sets up, and shared
    // by the later ones.
    static kpx::KPXToolsLoader tools(KORVANE_KPX_TOOLS);
    ASSERT_TRUE(tools.isLoaded()) << tools.error();
    host.kpxTools = &tools;
    // Gaussians of sigma 4 samples, 12 samples apart, on a level of 50.
    std::vector<double> x(512), y(512);
    for (int i = 0; i < 512; ++i) {
      x[i] = 1000.0 + 0.05 * i;
      y[i] = 50.0;
      // Centres run from sample 100 to 400 in steps of 12, which makes 26 peaks from mass 1005 to
      // 1020. At 3 sigma apart they overlap: midway between two, about 520 of the 800 remains
      // above the level, so the peaks have to be separated by the fit.
      for (int c = 100; c <= 400; c += 12) y[i] += 800.0 * std::exp(-0.5 * std::pow((i - c) / 4.0, 2));
    }
    SetTrace(x, y);
    CPeakModelParams& m = doc->m_SpecSettings.PeakModel;
    m.leftWidth = m.rightWidth = 4.7f;
    m.leftShape = m.rightShape = 2.0f;
    m.center = 10.0f;
    m.height = 1.0f;
    m.degree = 1.0f;
    // The main frame's part: the completed run is applied.
    window.onMessage = [this](const korvane::ui::Message& m) {
      // Messages can still arrive after the document has gone, so the pointer is checked before
      // anything else is done.
      if (m.id != WM_DECONV_STATUS || !doc) return;
      if (closeOnStatus) {
        // The document is destroyed inside the message handler while the automation call is still
        // waiting further up the stack. The handler must leave at once, since the lines below
        // would use the document.
        doc.reset();
        return;
      }
      if (m.wParam == kDeconvCompleted || m.wParam == kDeconvLiveCurve)
        doc->ApplyPeakDeconvolution(doc->DeconvolutionTrace(), static_cast<int>(m.wParam));
    };
  }
  // Read when a message arrives, not when the handler is installed, so a test can still set it
  // after SetUp.
  bool closeOnStatus = false;
};

TEST_F(SpecViewDeconvolution, TheWholeTraceDeconvolutesWhileMessagesFlow) {
  ASSERT_TRUE(Ok("PeakDeconvolution", {0.0, 0.0}));
  EXPECT_FALSE(doc->m_bDeconvRunning.load());
  EXPECT_EQ(doc->GetDeconvState(), kDeconvStateCompleted);
  // The window got its status while the call was waiting, which shows that the wait handles
  // messages instead of blocking the thread.
  EXPECT_FALSE(window.Of(WM_DECONV_STATUS).empty());
  // The limits are the centres of the first and the last peak, so a second run on part of the
  // trace has to work after a finished one.
  ASSERT_TRUE(Ok("PeakDeconvolution", {1005.0, 1020.0}));
}

TEST_F(SpecViewDeconvolution, AMacrosStopCancelsTheRunAndGivesFalse) {
  // The stop is already requested when the call begins, so the wait has to notice it, cancel the
  // run and still leave no worker behind.
  autoHost.stopRequested = true;
  EXPECT_FALSE(Ok("PeakDeconvolution", {0.0, 0.0}));
  EXPECT_FALSE(doc->m_bDeconvRunning.load());
}

TEST_F(SpecViewDeconvolution, TheDocumentClosingDuringTheWaitGivesFalse) {
  closeOnStatus = true;
  EXPECT_FALSE(Ok("PeakDeconvolution", {0.0, 0.0}));
  EXPECT_EQ(doc, nullptr);
  // The automation object outlives its document and answers -1 for the active trace instead of
  // reaching for the closed document.
  EXPECT_EQ(spec.Get("ActiveTrace").ToLong(), -1);
}

}  // namespace
#endif

// Hand-written macros over the document's objects: arguments given by their names in any order reach the members
// as positional ones do, and a failed conversion reports its own error, not one an earlier failure left behind.
TEST_F(SpecViewData, HandWrittenMacrosNameArgumentsAndReportTheirOwnErrors) {
  DocumentMacros macros(docObject.Get());
  korvane::vba::MacroRuntime& rt = macros.rt;
  std::string& printed = macros.printed;
  // In the two comparing cases the named arguments stand in a different order from the positional
  // call beside them, so names matched by position would print False. A comma in Debug.Print moves
  // to the next zone of 14 columns, hence the ten blanks after True; a semicolon adds nothing, and
  // the blank after 448 belongs to the number.
  const struct {
    const char* name;
    const char* body;
    const char* printed;
  } cases[] = {
      {"GoToSpectrum",
       "    ActiveDocument.SpecView.SetSpectrumAt nSpecNumber:=2\n"
       "    Debug.Print ActiveDocument.SpecView.ActiveSpectrum\n",
       " 2 \r\n"},
      {"PeakColumns",
       "    Dim a, b\n"
       "    With ActiveDocument.SpecView\n"
       "        Debug.Print .GetPeakData(pData:=a, xStop:=0, xStart:=0, nSortOrder:=kvSpecPeakSortMass, _\n"
       "            nDataType:=kvSpecPeakAll) = .GetPeakData(kvSpecPeakAll, kvSpecPeakSortMass, 0, 0, b), _\n"
       "            UBound(a, 2) = UBound(b, 2)\n"
       "    End With\n",
       "True          True\r\n"},
      {"BinSize",
       "    Dim a As Double, b As Double\n"
       "    With ActiveDocument.InstrumentSettings\n"
       "        Debug.Print .GetSetting(nSpecNum:=1, dSetting:=a, nParamID:=kvDigitzerBinSize) = _\n"
       "            .GetSetting(kvDigitzerBinSize, 1, b), a = b\n"
       "    End With\n",
       "True          True\r\n"},
      {"UnknownName",
       "    On Error Resume Next\n"
       "    ActiveDocument.SpecView.SetSpectrumAt nSpectrum:=2\n"
       "    Debug.Print Err.Number; Err.Description\n",
       " 448 Named argument not found\r\n"},
      {"Mismatch",
       "    On Error GoTo Failed\n"
       "    ActiveDocument.SpecSetup.SmoothFilterWidth = \"wide\"\n"
       "    Exit Sub\n"
       "Failed:\n"
       "    Debug.Print Err.Number; Err.Description\n",
       " 13 Type mismatch\r\n"},
  };
  std::string module;
  for (const auto& c : cases) module += std::string("Sub ") + c.name + "()\n" + c.body + "End Sub\n";
  ASSERT_EQ(rt.AddModule("Lab", module), S_OK) << rt.LastError().text;
  for (const auto& c : cases) {
    printed.clear();
    // An earlier failure's text is still on the thread.
    korvane::com::ReportError(E_FAIL, IID_IDualAutoSpecSetup, "Earlier", "an earlier failure");
    // The macros that fail handle their errors themselves, so Run gives S_OK for each case. If the
    // runtime picked up the error reported just before, its text would appear in the printed line
    // in place of the macro's own error.
    EXPECT_EQ(rt.Run("Lab", c.name), S_OK) << c.name << ": " << rt.LastError().text;
    EXPECT_EQ(printed, c.printed) << c.name;
  }
}
