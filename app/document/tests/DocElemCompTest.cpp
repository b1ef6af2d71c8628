// The elemental-composition worker against a recording chemistry seam: the search requests, the result lines, the
// status messages with the computing document's handle, cancelling per document and closing mid-run.
#include "app/document/DocWorkers.h"
#include "app/document/testing/WorkerTesting.h"
#include "app/document/tests/DocFixture.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/ThreadPriority.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using doctesting::DocTest;
using doctesting::DrainUntil;
using doctesting::FakeChemistry;
using doctesting::RecordingWindow;

struct ParsedLine {
  double target, calculated, mDa, ppm;
  float dbe, score;
  int charge;
  char formula[64];
};

ParsedLine Parse(const std::string& line) {
  ParsedLine p{};
  EXPECT_EQ(std::sscanf(line.c_str(), "%lf%lf%lf%lf%f%f%d %63[^\n]", &p.target, &p.calculated, &p.mDa, &p.ppm, &p.dbe,
                        &p.score, &p.charge, p.formula),
            8)
      << line;
  return p;
}

class ElemComp : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    host.chemistry = &chemistry;
    host.elementFile = "/elements.ini";
    host.mainWindow = window.handle();
    NewDoc();
  }
  void TearDown() override {
    chemistry.Release();
    if (doc) doc->StopWorkers();
    DocTest::TearDown();
  }

  static void AddPeaks(CKorvaneDoc& d, int trace, const std::vector<std::pair<double, double>>& peaks) {
    VXPeakTableList list;
    list.AddPeakTableToList();
    for (const auto& [mass, area] : peaks) {
      VXPeakTableElement e(mass, area, 0, mass - 0.1, 0, 0, mass + 0.1, 0, 0, mass, area);
      list.GetPeakTableFromList(-1)->AddPeak(e);
    }
    d.SpecTrace(trace).SetPeakTableList(list);
  }
  void Targets(CKorvaneDoc& d, const std::vector<std::pair<double, int>>& targets) {
    auto& s = d.m_SpecSettings.ElemComp;
    s.targetMasses.clear();
    s.targetCharges.clear();
    for (const auto& [m, z] : targets) {
      s.targetMasses.push_back(m);
      s.targetCharges.push_back(z);
    }
  }
  bool RunToEnd(CKorvaneDoc& d, int trace = 0) {
    if (!d.StartElementalComposition(trace)) return false;
    return DrainUntil([&] { return !d.m_bElemCompRunning.load(); });
  }

  FakeChemistry chemistry;
  RecordingWindow window;
};

// Search mass, tolerance and electron mode reaching the toolkit, and the line's calculated mass, by result type,
// mass type, charge and settings.
TEST_F(ElemComp, SearchRequestsAndLinesFollowTheResultType) {
  struct Case {
    const char* name;
    int resultType, massType, elecState, resUnit;
    double m;
    int charge;
    double searchMass, tolerance;
    int electronMode, reportedCharge;
    double calculatedShift;  // line mass - hit mass
  };
  const double e = 0.000548584;
  const Case cases[] = {
      {"elements, z 1", 0, 0, 1, 0, 180.0634, 1, 180.0634 + e, 0.01, 1, 1, -e},
      {"charge 0 is 1", 0, 0, 2, 0, 180.0634, 0, 180.0634 + e, 0.01, 2, 1, -e},
      {"elements, z 2, odd state", 0, 0, 1, 0, 500.0, 2, 1000.0 + 2 * e, 0.01, 2, 2, -2 * e},
      {"elements, z 2, even state", 0, 0, 2, 0, 500.0, 2, 1000.0 + 2 * e, 0.01, 1, 2, -2 * e},
      {"both electron states", 0, 0, 0, 0, 500.0, 2, 1000.0 + 2 * e, 0.01, 0, 2, -2 * e},
      {"amino acids, z 2", 1, 0, 1, 0, 500.0, 2, 1000.0 + 2 * e - 2 * 1.007825 - 18.01056, 0.01, 2, 2,
       2 * 1.007825 + 18.01056 - 2 * e},
      {"amino acids, average", 1, 1, 2, 0, 500.0, 1, 500.0 + e - 1.00797 - 18.01534, 0.01, 1, 1,
       1.00797 + 18.01534 - e},
      {"DNA adds the phosphate", 2, 0, 2, 0, 1000.0, 1, 1000.0 + e - 1.007825 - 18.01056 + 79.96633236, 0.01, 1, 1,
       1.007825 + 18.01056 - e - 79.96633236},
      {"RNA, average", 3, 1, 2, 0, 1000.0, 1, 1000.0 + e - 1.00797 - 18.01534 + 79.979663516, 0.01, 1, 1,
       1.00797 + 18.01534 - e - 79.979663516},
      {"ppm tolerance", 0, 0, 2, 1, 1000.0 - e, 1, 1000.0, 0.01, 2, 1, -e},
      {"negative charge", 0, 0, 0, 0, 300.0, -3, 900.0 - 3 * e, 0.01, 0, -3, 3 * e},
  };
  AddPeaks(*doc, 2, {{181.07, 100.0}, {180.06, 500.0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& s = doc->m_SpecSettings.ElemComp;
    s.resultType = c.resultType;
    s.massType = c.massType;
    s.elecState = c.elecState;
    s.resUnit = c.resUnit;
    s.resDalton = -0.01;  // the magnitude is used
    s.resPPM = 10.0;
    s.resolution = 5000.0;
    *s.LimitList(c.resultType) = {{"X", 0, 3}};
    Targets(*doc, {{c.m, c.charge}});
    chemistry.hitsByMass.clear();
    chemistry.hitsByMass[FakeChemistry::Key(c.searchMass)] = {{c.searchMass + 0.001, 2.5f, 1.0, 1.1, "C6 H12 O6"}};
    chemistry.searches.clear();
    chemistry.clusterCalls.clear();
    chemistry.standardFormulas["|C6 H12 O6|"] = "C6H12O6";
    ASSERT_TRUE(RunToEnd(*doc, 2));
    ASSERT_EQ(chemistry.searches.size(), 1u);
    const ElemCompSearch& search = chemistry.searches[0];
    EXPECT_NEAR(search.mass, c.searchMass, 1e-9);
    EXPECT_NEAR(search.toleranceDa, c.tolerance, 1e-9);
    EXPECT_EQ(search.electronMode, c.electronMode);
    EXPECT_EQ(search.superatoms, c.resultType != 0);
    EXPECT_EQ(search.massMode, c.massType);
    ASSERT_EQ(search.limits.size(), 1u);
    const auto lines = doc->GetElemCompResults();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].back(), '\n');
    const ParsedLine p = Parse(lines[0]);
    EXPECT_NEAR(p.target, c.m, 1e-6);
    EXPECT_NEAR(p.calculated, c.searchMass + 0.001 + c.calculatedShift, 2e-6);
    EXPECT_EQ(p.charge, c.reportedCharge);
    EXPECT_STREQ(p.formula, "C6 H12 O6") << "the formula as the toolkit returned it, blanks and all";
    EXPECT_FLOAT_EQ(p.score, 0.5f);
    // The cluster match: 1e6 / R ppm, twice the search tolerance, the standard formula for residue searches.
    ASSERT_EQ(chemistry.clusterCalls.size(), 1u);
    EXPECT_DOUBLE_EQ(chemistry.clusterCalls[0].resolutionPpm, 200.0);
    EXPECT_TRUE(chemistry.clusterCalls[0].toleranceInDa);
    EXPECT_NEAR(chemistry.clusterCalls[0].tolerance, 2 * c.tolerance, 1e-9);
    EXPECT_EQ(chemistry.clusterCalls[0].formula, c.resultType == 0 ? "C6 H12 O6" : "C6H12O6");
    EXPECT_EQ(chemistry.clusterCalls[0].charge, c.reportedCharge);
  }
  // The peaks handed over: centroid masses, ascending.
  ASSERT_FALSE(chemistry.peakSets.empty());
  EXPECT_EQ(chemistry.peakSets.back(), (std::vector<double>{180.06, 181.07}));
}

TEST_F(ElemComp, WithoutPeaksEveryScoreIsZeroAndNoMatchIsTried) {
  auto& s = doc->m_SpecSettings.ElemComp;
  s.resultType = 1;
  *s.LimitList(1) = {{"Glycine", 0, 5}};
  Targets(*doc, {{100.0, 1}});
  const double mass = 100.0 + 0.000548584 - 1.007825 - 18.01056;
  chemistry.hitsByMass[FakeChemistry::Key(mass)] = {{mass, 1.0f, 0.1, 0.2, "Glycine1"}, {mass, 1.0f, 0.1, 0.2, "B"}};
  ASSERT_TRUE(RunToEnd(*doc));
  const auto lines = doc->GetElemCompResults();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_NE(line.find(" 0.000000 1 "), std::string::npos) << line;
  EXPECT_TRUE(chemistry.clusterCalls.empty());
}

TEST_F(ElemComp, StatusMessagesCarryTheDocumentAndFollowTheLines) {
  Targets(*doc, {{180.0634, 1}});
  chemistry.hitsByMass[FakeChemistry::Key(180.0634 + 0.000548584)] = {{180.06, 1.0f, 0.1, 0.2, "C6H12O6"}};
  std::vector<size_t> linesAtOver;
  std::vector<BOOL> runningAtOver;
  window.onMessage = [&](const korvane::ui::Message& m) {
    if (m.id == WM_ELEMCOMP_STATUS && m.wParam == kElemCompOver) {
      linesAtOver.push_back(doc->GetElemCompResults().size());
      runningAtOver.push_back(doc->m_bElemCompRunning.load());
    }
  };
  ASSERT_TRUE(RunToEnd(*doc));
  const auto received = window.Of(WM_ELEMCOMP_STATUS);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].wParam, 0u);
  EXPECT_EQ(received[1].wParam, 2u);
  for (const auto& r : received) EXPECT_EQ(korvane::ui::HandleFromLParam(r.lParam), doc->handle());
  EXPECT_EQ(linesAtOver, (std::vector<size_t>{1}));
  // The flag is cleared just after the post, so by delivery the worker is done with the document.
  EXPECT_EQ(chemistry.opened, (std::vector<std::pair<std::string, int>>{{"/elements.ini", 0}}));
}

TEST_F(ElemComp, RefusedStartsChangeNothing) {
  Targets(*doc, {{180.0, 1}});
  EXPECT_FALSE(doc->StartElementalComposition(-1));
  EXPECT_FALSE(doc->StartElementalComposition(8));
  doc->m_SpecSettings.ElemComp.resultType = 99;
  EXPECT_FALSE(doc->StartElementalComposition(0));
  doc->m_SpecSettings.ElemComp.resultType = 0;
  // A start while a run goes does nothing.
  chemistry.slowMasses = {180.0 + 0.000548584};
  ASSERT_TRUE(doc->StartElementalComposition(0));
  ASSERT_TRUE(DrainUntil([&] { return chemistry.SlowSearchesWaiting() == 1; }));
  EXPECT_FALSE(doc->StartElementalComposition(0));
  chemistry.Release();
  ASSERT_TRUE(DrainUntil([&] { return !doc->m_bElemCompRunning.load(); }));
  EXPECT_EQ(chemistry.searches.size(), 1u);
  EXPECT_EQ(window.Of(WM_ELEMCOMP_STATUS).size(), 2u);
  korvane::ui::drain();
}

// A table or super-atom set that cannot be read: the previous lines go, only the end message is posted and the
// reason is kept.
TEST_F(ElemComp, AFailedTableEmptiesTheLinesAndPostsOnlyTheEnd) {
  Targets(*doc, {{180.0634, 1}});
  chemistry.hitsByMass[FakeChemistry::Key(180.0634 + 0.000548584)] = {{180.06, 1.0f, 0.1, 0.2, "C6H12O6"}};
  ASSERT_TRUE(RunToEnd(*doc));
  ASSERT_EQ(doc->GetElemCompResults().size(), 1u);
  window.received.clear();
  doc->m_SpecSettings.ElemComp.resultType = 2;
  chemistry.openFailure = SuperatomLoadFailure(2);
  ASSERT_TRUE(RunToEnd(*doc));
  EXPECT_TRUE(doc->GetElemCompResults().empty());
  EXPECT_EQ(doc->GetElemCompFailure(), "Failed to retrieve DNA super atoms");
  const auto received = window.Of(WM_ELEMCOMP_STATUS);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].wParam, 2u);
  EXPECT_EQ(chemistry.opened.back(), (std::pair<std::string, int>{"/elements.ini", 2}));
}

// A long search must leave the window responsive: the worker runs below the UI thread's priority, which stays.
TEST_F(ElemComp, TheSearchRunsBelowNormalPriority) {
  const auto nice = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
  const int base = nice();
  Targets(*doc, {{100.0, 1}, {200.0, 1}});
  ASSERT_TRUE(RunToEnd(*doc));
  const int lowered = std::min(base + korvane::kBelowNormalNiceSteps, 19);
  EXPECT_EQ(chemistry.searchNice, (std::vector<int>{lowered, lowered}));
  EXPECT_EQ(nice(), base);
}

TEST_F(ElemComp, CancellingDuringTheSecondTargetKeepsTheFirstTargetsLines) {
  Targets(*doc, {{100.0, 1}, {200.0, 1}, {300.0, 1}});
  for (double m : {100.0, 200.0, 300.0})
    chemistry.hitsByMass[FakeChemistry::Key(m + 0.000548584)] = {{m, 1.0f, 0.1, 0.2, "F" + std::to_string(int(m))}};
  chemistry.slowMasses = {200.0 + 0.000548584};
  ASSERT_TRUE(doc->StartElementalComposition(0));
  ASSERT_TRUE(DrainUntil([&] { return chemistry.SlowSearchesWaiting() == 1; }));
  doc->CancelElementalComposition();
  ASSERT_TRUE(DrainUntil([&] { return !doc->m_bElemCompRunning.load(); }));
  const auto lines = doc->GetElemCompResults();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_STREQ(Parse(lines[0]).formula, "F100");
  EXPECT_EQ(chemistry.searches.size(), 2u);
  EXPECT_EQ(window.Of(WM_ELEMCOMP_STATUS).back().wParam, 2u);
}

// Two documents at once: cancelling one, before the other starts, leaves the other whole; the process-wide
// request reaches every run.
TEST_F(ElemComp, CancelsArePerDocument) {
  CKorvaneDoc other(host, dialogs);
  const double slow = 200.0 + 0.000548584;
  chemistry.slowMasses = {slow};
  chemistry.hitsByMass[FakeChemistry::Key(slow)] = {{200.0, 1.0f, 0.1, 0.2, "C2"}};
  Targets(*doc, {{200.0, 1}});
  Targets(other, {{200.0, 1}});
  ASSERT_TRUE(doc->StartElementalComposition(0));
  ASSERT_TRUE(DrainUntil([&] { return chemistry.SlowSearchesWaiting() == 1; }));
  doc->CancelElementalComposition();
  ASSERT_TRUE(other.StartElementalComposition(0));
  ASSERT_TRUE(DrainUntil([&] { return !doc->m_bElemCompRunning.load(); }));
  EXPECT_TRUE(other.m_bElemCompRunning.load());
  chemistry.Release();
  ASSERT_TRUE(DrainUntil([&] { return !other.m_bElemCompRunning.load(); }));
  EXPECT_TRUE(doc->GetElemCompResults().empty());
  EXPECT_EQ(other.GetElemCompResults().size(), 1u);

  // Both running: the request that knows no document stops both.
  {
    std::lock_guard<std::mutex> lock(chemistry.mutex);
    chemistry.released = false;
  }
  ASSERT_TRUE(doc->StartElementalComposition(0));
  ASSERT_TRUE(other.StartElementalComposition(0));
  ASSERT_TRUE(DrainUntil([&] { return chemistry.SlowSearchesWaiting() == 2; }));
  CKorvaneDoc::RequestCancelProcessing();
  ASSERT_TRUE(DrainUntil([&] { return !doc->m_bElemCompRunning.load() && !other.m_bElemCompRunning.load(); }));
  EXPECT_TRUE(doc->GetElemCompResults().empty());
  EXPECT_TRUE(other.GetElemCompResults().empty());
  // The handles tell the documents apart.
  int fromOther = 0;
  for (const auto& r : window.Of(WM_ELEMCOMP_STATUS))
    fromOther += korvane::ui::HandleFromLParam(r.lParam) == other.handle();
  EXPECT_EQ(fromOther, 4);
}

// Closing mid-run stops the run and joins the worker: the search under way ends (only a stop ends it, as it is
// never released), the next target is never searched, and the end message, addressed with a dead handle, reaches no
// document.
TEST_F(ElemComp, ClosingMidRunJoinsTheWorker) {
  chemistry.slowMasses = {100.0 + 0.000548584};
  Targets(*doc, {{100.0, 1}, {200.0, 1}});
  ASSERT_TRUE(doc->StartElementalComposition(0));
  ASSERT_TRUE(DrainUntil([&] { return chemistry.SlowSearchesWaiting() == 1; }));
  const korvane::ui::TargetHandle closed = doc->handle();
  doc->OnCloseDocument();
  doc.reset();
  EXPECT_EQ(chemistry.SlowSearchesWaiting(), 0);
  std::unique_lock<std::mutex> lock(chemistry.mutex);
  EXPECT_FALSE(chemistry.released);
  EXPECT_EQ(chemistry.searches.size(), 1u);
  lock.unlock();
  korvane::ui::drain();
  EXPECT_EQ(korvane::ui::Resolve(closed), nullptr);
}

}  // namespace
