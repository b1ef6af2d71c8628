// The processing settings holders over a large settings text, and the Remove History list with many titles.
#include "app/processing/settings/CAutoRecalSettings.h"
#include "app/processing/settings/CElemCompSettings.h"
#include "app/processing/settings/CExMassSettings.h"
#include "app/processing/settings/CGlobalPeakSettings.h"
#include "app/processing/settings/CManualRecalSettings.h"
#include "app/processing/settings/CPeakModelParams.h"
#include "app/processing/settings/CSPLPeakSettings.h"
#include "app/processing/ui/PromptWindows.h"
#include "app/processing/ui/SPLPeakDetectSheetWnd.h"
#include "app/processing/logic/SpectrumSelectionDlgs.h"

#include <benchmark/benchmark.h>

namespace {

struct AllHolders {
  CExMassSettings ion, uv;
  CManualRecalSettings manual;
  CAutoRecalSettings autoRecal;
  CSPLPeakSettings spl;
  CGlobalPeakSettings global;
  CElemCompSettings elemComp;
  CPeakModelParams model;

  void Write(VXStringList& lines) const {
    ion.Write(nullptr, "ChroView\\ION", 0, &lines);
    uv.Write(nullptr, "ChroView\\UV", 0, &lines);
    manual.Write(nullptr, "SpecView", 0, &lines);
    autoRecal.Write(nullptr, "SpecView", 0, &lines);
    spl.Write(nullptr, "SpecView", 0, &lines);
    global.Write(nullptr, "SpecView", 0, &lines);
    elemComp.Write(nullptr, "SpecView", 0, &lines);
    model.Write(nullptr, "SpecView", 0, &lines);
  }
  void Read(const VXStringMap& map) {
    ion.Read(nullptr, "ChroView\\ION", PERSIST_FROM_TEXT, map);
    uv.Read(nullptr, "ChroView\\UV", PERSIST_FROM_TEXT, map);
    manual.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, map);
    autoRecal.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, map);
    spl.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, map, 2);
    global.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, map);
    elemComp.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, map);
    model.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, map);
  }
};

// Holders whose lists make the written text about `lines` lines long: a third resolution points (two lines each),
// the rest limit items spread over the five lists.
AllHolders Filled(int lines) {
  AllHolders h;
  for (int i = 0; i < 10; ++i) h.autoRecal.AddRefMass(CRefMassInfo(500.0 + i, 1, 0, "ref", "C6H12O6"));
  const int points = lines / 6;
  for (int i = 0; i < points; ++i) h.spl.resolutionPoints.Add(100.0 + i * 0.37, 5000.0 + i);
  const int items = lines - 2 * points;
  for (int i = 0; i < items; ++i)
    h.elemComp.LimitList(i % CElemCompSettings::kListCount)->push_back({"X" + std::to_string(i), 0, i});
  return h;
}

std::string Text(const AllHolders& h) {
  VXStringList lines;
  h.Write(lines);
  std::string text;
  for (const auto& line : lines) text += line;
  return text;
}

void BM_ReadAllHoldersFromText(benchmark::State& state) {
  const std::string text = Text(Filled(static_cast<int>(state.range(0))));
  AllHolders h;
  for (auto _ : state) {
    const VXStringMap map = VXPersistUtils::IndexEntries(text.c_str());
    h.Read(map);
    benchmark::DoNotOptimize(h.elemComp.elementLimit.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadAllHoldersFromText)->Arg(1250)->Arg(5000)->Arg(20000)->Complexity(benchmark::oN);

void BM_WriteAllHolders(benchmark::State& state) {
  const AllHolders h = Filled(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    VXStringList lines;
    h.Write(lines);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteAllHolders)->Arg(1250)->Arg(5000)->Arg(20000)->Complexity(benchmark::oN);

// Resolution points stored in descending order, the worst case for a sorted insert.
void BM_ReadResolutionPoints(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string text = "SpecView\\SPLNumOfRanges=" + std::to_string(n) + "\r\n";
  for (int i = 0; i < n; ++i) {
    text += "SpecView\\SPLPeakRangeMass" + std::to_string(i) + "=" + std::to_string(100000 - i) + ".5\r\n";
    text += "SpecView\\SPLPeakRangeResolution" + std::to_string(i) + "=5000\r\n";
  }
  const VXStringMap map = VXPersistUtils::IndexEntries(text.c_str());
  CSPLPeakSettings s;
  for (auto _ : state) {
    s.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, map, 2);
    benchmark::DoNotOptimize(s.resolutionPoints.GetCount());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_ReadResolutionPoints)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

void BM_ReadLimitItems(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string text = "SpecView\\ElementLimit\\NumberOfElements=" + std::to_string(n) + "\r\n";
  for (int i = 0; i < n; ++i)
    text += "SpecView\\ElementLimit\\Element-" + std::to_string(i) + "=E" + std::to_string(i) + " 0 10\r\n";
  const VXStringMap map = VXPersistUtils::IndexEntries(text.c_str());
  CElemCompSettings s;
  for (auto _ : state) {
    s.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, map);
    benchmark::DoNotOptimize(s.elementLimit.data());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_ReadLimitItems)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

// The Remove History window filled and shown with its titles (widths measured in the list's font).
void BM_RemoveHistoryFill(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> titles;
  for (int i = 0; i < n; ++i)
    titles.push_back("Smooth trace " + std::to_string(i) + " with a 7-point Savitzky-Golay filter");
  for (auto _ : state) {
    std::vector<std::string> chosen = titles;
    CRemoveHistoryDlg dlg;
    dlg.m_pTitles = &chosen;
    CRemoveHistoryWnd window(dlg);
    dlg.setHeadlessScript(nullptr);
    dlg.OnInitDialog();
    window.show();
    benchmark::DoNotOptimize(dlg.horizontalExtent());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_RemoveHistoryFill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A New point into a resolution list of n points on the sheet's shown Basic page: the add, the refill of the
// list view in one batch and the selection.
void BM_NewResolutionPoint(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SPLPeakDetectSheet sheet(1);
  SPLPeakDetectSheetWnd window(sheet);
  sheet.Create({});
  CSPLPeakSettings settings;
  std::vector<CMassResolutionList::Point> points;
  for (int i = 0; i < n; ++i) points.push_back({100.0 + i, 5000.0 + i});
  settings.resolutionPoints.Assign(points);
  sheet.Load(settings);
  CBasicPeakSetupPage& page = sheet.m_basic;
  const auto showWindow = page.m_runModal;
  // Segment Selection answers at once with a mass in the middle of the list.
  page.m_runModal = [n](korvane::ui::DialogBase& d) {
    auto& dlg = static_cast<CSegmentSelectionDlg&>(d);
    dlg.m_mass = 100.5 + n / 2;
    dlg.m_resolution = 1;
    return korvane::ui::IDOK;
  };
  for (auto _ : state) {
    page.OnNewPoint();
    state.PauseTiming();
    page.m_points.RemoveAt(n / 2 + 1);
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(page.m_points.GetCount());
  page.m_runModal = showWindow;
  state.SetComplexityN(n);
}
BENCHMARK(BM_NewResolutionPoint)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// OK of Add and Subtract Spectra with n items in each list.
void BM_AddSubtractOk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CAddSubtractSpectraDlg dlg;
  dlg.m_spectrumCount = [] { return 100000; };
  dlg.m_mode = 0;
  dlg.Create({});
  for (int i = 0; i < n; ++i) {
    dlg.controls().insertItem(CAddSubtractSpectraDlg::IDC_ADD_LIST, -1,
                              std::to_string(i + 1) + ":" + std::to_string(i + 9));
    dlg.controls().insertItem(CAddSubtractSpectraDlg::IDC_SUBTRACT_LIST, -1, std::to_string(i + 1));
  }
  for (auto _ : state) {
    dlg.notify(korvane::ui::IDOK, korvane::ui::Notify::clicked);
    benchmark::DoNotOptimize(dlg.m_add.data());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_AddSubtractOk)->Arg(1000)->Arg(4000)->Complexity(benchmark::oN);

}  // namespace
