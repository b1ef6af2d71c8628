// User peak labels kept with the data file, merged, matched and converted; chromatogram event filtering and x units.
#include "app/document/DocChroEvents.h"
#include "app/document/tests/DocFixture.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXUserPkLabels.h"

#include <filesystem>

namespace {

using doctesting::DocTest;
using korvane::ui::testing::ScriptedBoxes;
namespace fs = std::filesystem;

void Add(VXUserPkLabels& list, const char* text, double x, double tolerance, int charge = 0) {
  VXUserPeakLabelItem item;
  item.SetUserLabel(x, tolerance, text, charge);
  list.AddUserLabel(item, -1);
}

struct Label {
  std::string text;
  double x, tolerance;
  int charge;
  bool operator==(const Label&) const = default;
};

std::vector<Label> Labels(const VXUserPkLabels& list) {
  std::vector<Label> out;
  for (int32_t i = 0; i < list.GetNumUserLabels(); ++i) {
    Label l;
    list.GetUserLabel(i, l.text, l.x, l.tolerance, l.charge);
    out.push_back(l);
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, const Label& l) {
  return os << l.text << "@" << l.x << "+-" << l.tolerance << " z" << l.charge;
}

class DocLabels : public DocTest {};

TEST_F(DocLabels, LabelsGoWithTheFileInRetentionTimeAndComeBackInTheViewsUnit) {
  const std::string path = Record("esi");
  chroView.xAxisTime = TRUE;
  ASSERT_TRUE(Open(path));
  ASSERT_GE(doc->GetChroTraceSize(0), 3);
  const double t2 = doc->GetChroTimeXVal(0, 1);
  Add(*doc->GetChroUserLabels(), "pk2", t2, 0.001);
  Add(*doc->GetSpecUserLabels(), "M1", 200.0, 0.5, 1);
  doc->OnCloseDocument();

  // Reopened with spectrum numbers on the axis: read before the chromatogram, converted once it is there.
  chroView.xAxisTime = FALSE;
  ASSERT_TRUE(Open(path));
  EXPECT_EQ(Labels(*doc->GetChroUserLabels()), (std::vector<Label>{{"pk2", 2.0, 0.001, 0}}));
  EXPECT_EQ(Labels(*doc->GetSpecUserLabels()), (std::vector<Label>{{"M1", 200.0, 0.5, 1}}));

  // Saving stores retention times and leaves the document's list in spectrum numbers.
  Add(*doc->GetChroUserLabels(), "pk3", 3.0, 0.5);
  ASSERT_TRUE(doc->SaveUserPeakLabels(doc->GetChroUserLabels(), nullptr));
  EXPECT_EQ(Labels(*doc->GetChroUserLabels())[1], (Label{"pk3", 3.0, 0.5, 0}));
  std::string text;
  ASSERT_TRUE(doc->GetAnalysis()->GetChroPeakLabel(text, ""));
  VXUserPkLabels stored;
  ASSERT_TRUE(stored.LoadLabelsFromFile(nullptr, 0, text));
  ASSERT_EQ(stored.GetNumUserLabels(), 2);
  EXPECT_NEAR(Labels(stored)[0].x, t2, 1e-6);  // the label text keeps six decimals
  EXPECT_NEAR(Labels(stored)[1].x, doc->GetChroTimeXVal(0, 2), 1e-6);
}

TEST_F(DocLabels, WithoutAFileOrListsNothingIsStoredOrRead) {
  NewDoc();
  EXPECT_FALSE(doc->SaveUserPeakLabels(doc->GetChroUserLabels(), doc->GetSpecUserLabels()));
  EXPECT_FALSE(doc->LoadUserPeakLabels(doc->GetChroUserLabels(), doc->GetSpecUserLabels()));
  ASSERT_TRUE(Open(Record("esi")));
  EXPECT_FALSE(doc->SaveUserPeakLabels(nullptr, nullptr));
  EXPECT_FALSE(doc->LoadUserPeakLabels(nullptr, doc->GetSpecUserLabels()));  // the file holds none
}

TEST_F(DocLabels, AReadOnlyMaldiFileLoadsItsLabelsAndStaysAsItWas) {
  const std::string path = WriteMaldiCompound("maldi", 1);
  ASSERT_TRUE(Open(path));
  Add(*doc->GetSpecUserLabels(), "Angiotensin", 1296.68, 0.2);
  doc->OnCloseDocument();
  doc.reset();
  fs::permissions(path, fs::perms::owner_read);
  const std::string before = ReadBytes(path);
  answers = {true};  // open read-only
  ASSERT_TRUE(Open(path));
  EXPECT_EQ(Labels(*doc->GetSpecUserLabels()), (std::vector<Label>{{"Angiotensin", 1296.68, 0.2, 0}}));
  Add(*doc->GetSpecUserLabels(), "Other", 1500.0, 0.2);
  doc->OnCloseDocument();
  doc.reset();
  EXPECT_EQ(ReadBytes(path), before);
  fs::permissions(path, fs::perms::owner_all);
}

TEST_F(DocLabels, MergingReplacesLabelsOfTheSameTextAndAsksBeforeChangingTheType) {
  NewDoc();
  VXUserPkLabels& own = *doc->GetSpecUserLabels();
  own.SetUseChargeState(1);
  Add(own, "b2", 100.0, 0.5);
  Add(own, "y1", 200.0, 0.5);
  VXUserPkLabels incoming;
  Add(incoming, "y1", 201.0, 0.1);
  Add(incoming, "y2", 300.0, 0.1);
  doc->MergeSpecUserLabels(&incoming, TRUE);
  EXPECT_EQ(Labels(*doc->GetSpecUserLabels()),
            (std::vector<Label>{{"b2", 100.0, 0.5, 0}, {"y1", 201.0, 0.1, 0}, {"y2", 300.0, 0.1, 0}}));
  EXPECT_TRUE(doc->GetSpecUserLabels()->LabelsChanged());
  EXPECT_EQ(incoming.GetUseChargeState(), 1);

  // A difference list: No changes nothing but the incoming list's charge flag; Yes substitutes it.
  const std::string question =
      "The new list of labels differes from the existing list by label type.  In order to complete the operation, "
      "the existing label list must be cleared. Do you want to continue and substitute the existing label list with "
      "the new label list?";
  VXUserPkLabels difference;
  difference.SetUserLabelType(1);
  Add(difference, "Gly", 57.02, 0.05);
  doc->m_SpecSettings.PeakLabelUserFile = "tryptic.lbs";
  {
    ScriptedBoxes boxes;
    boxes.expect(question, korvane::ui::IDNO);
    doc->MergeSpecUserLabels(&difference, TRUE);
    EXPECT_EQ(boxes.shown()[0].type, korvane::ui::MB_YESNO | korvane::ui::MB_ICONQUESTION);
  }
  EXPECT_EQ(doc->GetSpecUserLabels()->GetNumUserLabels(), 3);
  EXPECT_EQ(doc->m_SpecSettings.PeakLabelUserFile, "tryptic.lbs");
  EXPECT_EQ(difference.GetUseChargeState(), 1);
  EXPECT_EQ(difference.GetNumUserLabels(), 1);
  {
    ScriptedBoxes boxes;
    boxes.expect(question, korvane::ui::IDYES);
    doc->MergeSpecUserLabels(&difference, TRUE);
  }
  EXPECT_EQ(Labels(*doc->GetSpecUserLabels()), (std::vector<Label>{{"Gly", 57.02, 0.05, 0}}));
  EXPECT_EQ(doc->GetSpecUserLabels()->GetUserLabelType(), 1);
  EXPECT_EQ(doc->m_SpecSettings.PeakLabelUserFile, "");

  // Without append the list is replaced; the document's own list handed in is merged from a copy.
  doc->MergeSpecUserLabels(&incoming, FALSE);
  EXPECT_EQ(Labels(*doc->GetSpecUserLabels()), Labels(incoming));
  EXPECT_EQ(doc->GetSpecUserLabels()->GetUserLabelType(), 0);
  doc->MergeSpecUserLabels(doc->GetSpecUserLabels(), FALSE);
  doc->MergeSpecUserLabels(doc->GetSpecUserLabels(), TRUE);
  EXPECT_EQ(Labels(*doc->GetSpecUserLabels()), Labels(incoming));
  doc->MergeSpecUserLabels(nullptr, FALSE);
  EXPECT_NE(doc->GetSpecUserLabels(), nullptr);
}

TEST_F(DocLabels, MatchingOutsideTheTraceRangeRelabelsAllEightTraces) {
  NewDoc();
  Add(*doc->GetSpecUserLabels(), "P", 100.0, 0.5);
  Add(*doc->GetChroUserLabels(), "C", 100.0, 0.5);
  for (int i = 0; i < CKorvaneDoc::kTraceCount; ++i) {
    for (CTrace* t : {static_cast<CTrace*>(&doc->SpecTrace(i)), static_cast<CTrace*>(&doc->ChroTrace(i))}) {
      VXPeakTable* table = t->GetPeakTable(-1);
      ASSERT_NE(table, nullptr);
      table->DeleteAllPeaks();
      table->AddPeak(VXPeakTableElement(100.2, 10.0, 0, 99.0, 0, 0, 101.0, 0, 0, 100.2, 5.0));
    }
  }
  const auto labelled = [&](bool spectrum) {
    int n = 0;
    for (int i = 0; i < CKorvaneDoc::kTraceCount; ++i) {
      CTrace& t = spectrum ? static_cast<CTrace&>(doc->SpecTrace(i)) : static_cast<CTrace&>(doc->ChroTrace(i));
      n += t.GetPeakTable(-1)->GetPeak(0)->label == (spectrum ? "P" : "C");
    }
    return n;
  };
  doc->MatchSpecUserLabels(3);
  EXPECT_EQ(labelled(true), 1);
  for (int trace : {-1, 8}) {
    doc->MatchSpecUserLabels(trace);
    EXPECT_EQ(labelled(true), 8);
    doc->MatchChroUserLabels(trace);
    EXPECT_EQ(labelled(false), 8);
  }
}

TEST_F(DocLabels, ConversionTakesTheNearestPointWithinTheTolerance) {
  NewDoc();
  struct Case {
    const char* name;
    std::vector<double> time;  // scans 1, 2, 3, ...
    double x, tolerance;
    bool toTime;
    double x2, tolerance2;
  };
  const std::vector<double> even = {4.5, 4.75, 5.0, 5.25, 5.5};
  const Case cases[] = {
      {"5.00 +- 0.01, nearest point at 5.005", {4.98, 5.005, 5.03}, 5.00, 0.01, false, 2.0, 0.01},
      {"5.00 +- 0.01, nearest point at 5.02", {4.97, 5.02, 5.06}, 5.00, 0.01, false, -1.0, 0.0},
      {"on a point", even, 5.0, 0.125, false, 3.0, 0.125},
      {"a tie goes to the lower index", even, 5.125, 0.125, false, 3.0, 0.125},
      {"the tolerance's end is in", even, 5.2, 0.05, false, 4.0, 0.05},
      {"nearest point outside", even, 5.2, 0.01, false, -1.0, 0.0},
      {"before the first point", even, 4.0, 0.1, false, -1.0, 0.0},
      {"scan to time, zero tolerance", even, 2.0, 0.0, true, 4.75, 0.0},
      {"beyond the last scan, clamped", even, 9.0, 5.0, true, 5.5, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> scan(c.time.size()), y(c.time.size(), 1.0);
    for (size_t i = 0; i < scan.size(); ++i) scan[i] = static_cast<double>(i + 1);
    const std::vector<DWORD> events(c.time.size(), 0);
    ASSERT_TRUE(doc->ChroTrace(0).UpdateTraceData(c.time.data(), scan.data(), y.data(), events.data(),
                                                  static_cast<int>(scan.size()), 1.0, 1.0, nullptr, "TIC", 10, 1, 1,
                                                  0.0, 0));
    VXUserPkLabels list;
    Add(list, "L", c.x, c.tolerance, 2);
    doc->ConvertChroUserLabels(c.toTime, &list);
    EXPECT_EQ(Labels(list), (std::vector<Label>{{"L", c.x2, c.tolerance2, 0}}));
  }
  // Empty lists or axes: nothing happens.
  VXUserPkLabels list;
  doc->ConvertChroUserLabels(TRUE, &list);
  doc->ConvertChroUserLabels(TRUE, nullptr);
  Add(list, "L", 2.0, 0.1);
  doc->ChroTrace(0).ClearTraceData();
  doc->ConvertChroUserLabels(TRUE, &list);
  EXPECT_EQ(Labels(list)[0].x, 2.0);
}

TEST_F(DocLabels, TenThousandLabelsConvert) {
  NewDoc();
  std::vector<double> time(5000), scan(5000), y(5000, 1.0);
  for (int i = 0; i < 5000; ++i) {
    time[i] = 0.01 * i;
    scan[i] = i + 1;
  }
  std::vector<DWORD> events(5000, 0);
  ASSERT_TRUE(doc->ChroTrace(0).UpdateTraceData(time.data(), scan.data(), y.data(), events.data(), 5000, 1.0, 1.0,
                                                nullptr, "TIC", 10, 1, 1, 0.0, 0));
  VXUserPkLabels list;
  for (int i = 0; i < 10000; ++i) Add(list, "L", 0.005 * i, 0.001);
  doc->ConvertChroUserLabels(FALSE, &list);
  const std::vector<Label> out = Labels(list);
  EXPECT_EQ(out[2].x, 2.0);   // 0.01 -> scan 2
  EXPECT_EQ(out[3].x, -1.0);  // 0.015 lies between points
  EXPECT_EQ(out[9998].x, 5000.0);
}

// ---- events and units ----

class DocEvents : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    NewDoc();
    const double time[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    const double scan[] = {1, 2, 3, 4, 5, 6};
    const double y[] = {10, 20, 30, 40, 50, 60};
    const DWORD events[] = {0x0, 0x00420001, 0x1, 0x3, 0x0, 0x1};
    ASSERT_TRUE(doc->ChroTrace(0).UpdateTraceData(time, scan, y, events, 6, 10.0, 60.0, doc->GetChroUserLabels(), "TIC",
                                                  10, 1, 0, 0.0, 0));
    chroView.hints.clear();
  }
  std::vector<double> Ys(int trace) {
    std::vector<double> out(doc->GetChroTraceSize(trace));
    for (size_t i = 0; i < out.size(); ++i) out[i] = doc->ChroTrace(trace).GetYVal(static_cast<int>(i));
    return out;
  }
};

TEST_F(DocEvents, FilteringByEventKeepsItsPointsAndNamesOnlyNewTags) {
  ASSERT_TRUE(doc->FilterChroByEvent(0, 1, 0x1, 0));
  EXPECT_EQ(Ys(1), (std::vector<double>{20, 30, 60}));
  EXPECT_EQ(doc->GetChroTraceTitle(1), "TIC=>EF[NEG]");
  EXPECT_EQ(doc->GetChroEventFilter(1), 0x1u);
  EXPECT_EQ(doc->GetChroMaxY(1), 60.0);
  EXPECT_EQ(doc->GetChroMinY(1), 20.0);
  EXPECT_FALSE(doc->ChroTrace(1).IsXAxisUnitsInScan());  // the source's unit
  EXPECT_EQ(chroView.hints, std::vector<uint32_t>{HINT_CHROMATOGRAM + 1});
  EXPECT_EQ(doc->GetChroTraceTitle(0), "TIC");

  // Again by NEG: no second suffix. Then NEG|CID: only CID is new.
  ASSERT_TRUE(doc->FilterChroByEvent(1, 1, 0x1, 0));
  EXPECT_EQ(doc->GetChroTraceTitle(1), "TIC=>EF[NEG]");
  // A source whose filter already holds NEG, filtered by NEG|CID: only CID is named.
  doc->ChroTrace(0).SetEvent(0x1);
  doc->ChroTrace(0).SetTraceTitle("TIC=>EF[NEG]");
  ASSERT_TRUE(doc->FilterChroByEvent(0, 2, 0x3, 0));
  EXPECT_EQ(Ys(2), std::vector<double>{40});
  EXPECT_EQ(doc->GetChroTraceTitle(2), "TIC=>EF[NEG]=>EF[CID]");
  EXPECT_EQ(doc->GetChroEventFilter(2), 0x3u);
}

TEST_F(DocEvents, FilteringWithoutAMatchOrAFilterChangesNothing) {
  {
    ScriptedBoxes boxes;
    boxes.expect("No chromatogram data matching given filters !");
    EXPECT_FALSE(doc->FilterChroByEvent(0, 0, kEventTag1, 0));
  }
  EXPECT_EQ(Ys(0).size(), 6u);
  EXPECT_EQ(doc->GetChroTraceTitle(0), "TIC");
  ScriptedBoxes none;
  for (const auto& [source, target, filter, injection] :
       {std::tuple{0, 1, 0u, 0}, std::tuple{0, 1, 0u, -1}, std::tuple{-1, 1, 1u, 0}, std::tuple{0, 8, 1u, 0},
        std::tuple{3, 1, 1u, 0}})
    EXPECT_FALSE(doc->FilterChroByEvent(source, target, filter, injection));
  EXPECT_TRUE(chroView.hints.empty());
  EXPECT_EQ(doc->GetChroEventFilter(8), 0u);
  EXPECT_EQ(doc->GetChroEventFilter(-1), 0u);
  EXPECT_EQ(doc->GetAllChroEvents(8), 0u);
  EXPECT_FALSE(doc->IsChroEvented(8));
  EXPECT_FALSE(doc->IsEventAvailable(-1, 1, 0));
}

TEST_F(DocEvents, TagQueriesReadTheTrace) {
  EXPECT_EQ(doc->GetAllChroEvents(0), 0x00420003u);
  EXPECT_TRUE(doc->IsChroEvented(0));
  EXPECT_TRUE(doc->IsEventAvailable(0, 0x00990003, 5));
  // Without a file only injection 0 is available.
  EXPECT_TRUE(doc->IsEventAvailable(0, kEventTag1, 0));
  EXPECT_FALSE(doc->IsEventAvailable(0, kEventTag1, 1));
  EXPECT_TRUE(CKorvaneDoc::IsSameEvent(0x00FF0002, 0x2));
  EXPECT_FALSE(CKorvaneDoc::IsSameEvent(0x01000002, 0x2));
}

class DocInjections : public DocTest {};

TEST_F(DocInjections, AnInjectionKeepsTheLengthZeroesTheRestAndIsNamedOnce) {
  ASSERT_TRUE(Open(Record("esi")));
  const int n = doc->GetChroTraceSize(0);
  ASSERT_EQ(doc->GetNumSegments(), 2);
  unsigned first = 0, last = 0;
  ASSERT_TRUE(doc->GetAnalysis()->GetSpectrumRange(1, first, last));
  const std::string title = doc->GetChroTraceTitle(0);
  ASSERT_TRUE(doc->FilterChroByEvent(0, 1, 0, 2));
  ASSERT_EQ(doc->GetChroTraceSize(1), n);
  for (int i = 0; i < n; ++i) {
    const double number = doc->GetChroScanXVal(0, i);
    const bool inside = number >= first && number <= last;
    EXPECT_EQ(doc->ChroTrace(1).GetYVal(i), inside ? doc->ChroTrace(0).GetYVal(i) : 0.0) << i;
  }
  EXPECT_EQ(doc->GetChroTraceTitle(1), title + "=>EF[INJ2]");
  ASSERT_TRUE(doc->FilterChroByEvent(1, 1, 0, 2));
  EXPECT_EQ(doc->GetChroTraceTitle(1), title + "=>EF[INJ2]");
  EXPECT_TRUE(doc->IsEventAvailable(0, kEventTag1, 2));
  EXPECT_FALSE(doc->IsEventAvailable(0, kEventTag1, 3));

  // Both filters: the event's points inside the injection, as the suffix names both.
  const DWORD event = static_cast<DWORD>(doc->ChroTrace(0).GetAllChroEvents());
  ASSERT_TRUE(doc->FilterChroByEvent(0, 2, event, 2));
  EXPECT_EQ(doc->GetChroTraceSize(2), static_cast<int>(last - first + 1));
  EXPECT_NE(doc->GetChroTraceTitle(2).find("=>EF[INJ2"), std::string::npos);

  // Injections that do not exist select nothing.
  for (int injection : {3, 100}) {
    ScriptedBoxes boxes;
    boxes.expect("No chromatogram data matching given filters !");
    EXPECT_FALSE(doc->FilterChroByEvent(0, 3, 0, injection));
  }
}

TEST_F(DocInjections, SwitchingUnitsAndBackReturnsSegmentsAndLabelsToTheNearestPoints) {
  chroView.xAxisTime = TRUE;
  ASSERT_TRUE(Open(Record("esi")));
  const double t1 = doc->GetChroTimeXVal(0, 1);
  Add(*doc->GetChroUserLabels(), "A", t1 + 0.001, 0.005);
  VXPeakDetectSetting segment = doc->ChroTrace(0).GetPeakDetectionSettings(0);
  segment.SetRangeX1(t1 + 0.0001);
  doc->ChroTrace(0).UpdateDetectionSettings(segment, 0);

  // The view's order: its axis, the labels once, then per trace the segments (in the old unit) and the unit.
  chroView.xAxisTime = FALSE;
  doc->ConvertChroUserLabels(FALSE, doc->GetChroUserLabels());
  ASSERT_TRUE(doc->ConvertChroPeakDetectSegments(FALSE, 0));
  ASSERT_TRUE(doc->ChangeChroXAxisUnits(FALSE, 0));
  EXPECT_EQ(doc->GetChroXVal(0, 1), 2.0);
  EXPECT_EQ(Labels(*doc->GetChroUserLabels())[0].x, 2.0);
  EXPECT_EQ(doc->ChroTrace(0).GetPeakDetectionSettings(0).GetRangeX1(), 2.0);

  chroView.xAxisTime = TRUE;
  doc->ConvertChroUserLabels(TRUE, doc->GetChroUserLabels());
  ASSERT_TRUE(doc->ConvertChroPeakDetectSegments(TRUE, 0));
  ASSERT_TRUE(doc->ChangeChroXAxisUnits(TRUE, 0));
  EXPECT_EQ(doc->GetChroXVal(0, 1), t1);
  EXPECT_EQ(Labels(*doc->GetChroUserLabels())[0].x, t1);
  EXPECT_EQ(doc->ChroTrace(0).GetPeakDetectionSettings(0).GetRangeX1(), t1);

  for (int trace : {-1, 8}) {
    EXPECT_FALSE(doc->ConvertChroPeakDetectSegments(TRUE, trace));
    EXPECT_FALSE(doc->ChangeChroXAxisUnits(TRUE, trace));
  }
}

}  // namespace
