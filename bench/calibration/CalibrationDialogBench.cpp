// The calibration dialogs' presenters at realistic list sizes: the reference editor on a large file, and the match
// lists of the manual dialog and the PSD Calibration page through a whole session of bulk steps.
#include "data/calibration/ui/logic/CIntMassCalibDlg.h"
#include "data/calibration/ui/logic/CPSDPropSheet.h"
#include "data/calibration/ui/logic/CRefMassDlg.h"
#include "platform/ui/core/MessageBox.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using korvane::ui::Notification;
using korvane::ui::Notify;

// Boxes are answered silently.
struct QuietBoxes : korvane::ui::BoxPresenter {
  QuietBoxes() : previous(korvane::ui::SetBoxPresenter(this)) {}
  ~QuietBoxes() override { korvane::ui::SetBoxPresenter(previous); }
  int show(const korvane::ui::BoxRequest&) override { return korvane::ui::IDNO; }
  korvane::ui::BoxPresenter* previous;
};

std::vector<CRefMassInfo> RandomRefs(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> mass(100.0, 5000.0);
  std::vector<CRefMassInfo> refs;
  for (int i = 0; i < n; ++i)
    refs.emplace_back(mass(rng), 1 + i % 3, i % 2, "Ref" + std::to_string(i), "C" + std::to_string(i % 50));
  return refs;
}

std::vector<VXPeakTableElement> PeaksNear(const std::vector<CRefMassInfo>& refs) {
  std::vector<VXPeakTableElement> peaks;
  for (size_t i = 0; i < refs.size(); ++i) {
    VXPeakTableElement p;
    p.centroidX = p.apexX = refs[i].mass + 0.001 * static_cast<double>(i % 7);
    peaks.push_back(p);
  }
  return peaks;
}

void BM_RefEditorLoad10000(benchmark::State& state) {
  CRefMassFile file;
  file.m_entries = RandomRefs(10'000, 7);
  file.Sort();
  VXPeakTableElement peak;
  peak.centroidX = 2500.0;
  for (auto _ : state) {
    CRefMassDlg editor(false);
    editor.m_pRefMassFile = &file;
    editor.m_pPeak = &peak;
    editor.m_nSortColumn = 2;  // by name: a real reorder
    editor.OnInitDialog();
    benchmark::DoNotOptimize(editor.m_nSelItem);
  }
}
BENCHMARK(BM_RefEditorLoad10000)->Unit(benchmark::kMillisecond);

// A view that answers the engine requests and counts what it receives.
struct View : korvane::ui::MessageTarget {
  struct Engine : VXAnalysisCalEngine {
    unsigned long QueryParameter(const std::string&, std::string&) override { return CALPARAM_UNKNOWN; }
    unsigned long SetParameter(const std::string&, const std::string&) override { return CALPARAM_REFUSED; }
    int GetInstrumentMode() override { return 0; }
    int ImportExternalCalib(const std::string&) override { return 0; }
    int WriteCalContext(std::string&) override { return 0; }
    int ReadCalContext(const std::string&) override { return 0; }
    void CopyCalConsts(double*) override {}
    int32_t GetNumCalConsts() override { return 0; }
    int InspectCompatability(VXAnalysisCalEngine*) override { return 1; }
    VXAnalysisCalEngine* Copy() override { return new Engine; }
    int ComputeCalConsts(const std::vector<VXPeakTableElement>&, const std::vector<double>&, int, int, int) override {
      return 0;
    }
    int SetCalConsts(double*) override { return 0; }
    int GetCalConsts(double*) override { return 0; }
    double MassToTime(double m) override { return m; }
    double TimeToMass(double t) override { return t; }
  };
  long messages = 0;
  View() {
    for (UINT id = 2211; id <= 2230; ++id)
      on(id, [this](const korvane::ui::Message& m) {
        ++messages;
        if (auto* slot = m.ref.get<vxcaldlg::EngineSlot>()) slot->reset(new Engine);
        return LRESULT{0};
      });
  }
};

void SelectHalf(korvane::ui::MemoryControls& c, int list) {
  const int n = c.itemCount(list);
  for (int i = 0; i < n; i += 2) c.setSelected(list, i, true);
}

void BM_ManualDialogSession(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<CRefMassInfo> refs = RandomRefs(n, 11);
  const std::vector<VXPeakTableElement> peaks = PeaksNear(refs);
  QuietBoxes boxes;
  for (auto _ : state) {
    View view;
    CIntMassCalibDlg dlg(view.handle());
    dlg.Create();
    dlg.AddMatches(peaks, refs);
    dlg.AddMatches(peaks, refs);  // all duplicates
    for (int column = 0; column < 3; ++column) {
      Notification click{CIntMassCalibDlg::IDC_MATCH_LIST, Notify::headerClick};
      click.column = column;
      dlg.notify(click);
    }
    dlg.memoryControls().setCurSel(CIntMassCalibDlg::IDC_TOLERANCE_UNITS, 1);
    dlg.notify(CIntMassCalibDlg::IDC_TOLERANCE_UNITS, Notify::selChange);
    SelectHalf(dlg.memoryControls(), CIntMassCalibDlg::IDC_MATCH_LIST);
    dlg.OnDeleteSelected();
    benchmark::DoNotOptimize(dlg.Matches().size());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_ManualDialogSession)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_PsdPageSession(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<CRefMassInfo> refs = RandomRefs(n, 13);
  const std::vector<VXPeakTableElement> peaks = PeaksNear(refs);
  CPSDCalibListInfo rows;
  for (int i = 0; i < n; ++i) rows.AddRow(refs[static_cast<size_t>(i)], peaks[static_cast<size_t>(i)], 0.5, 1, 0.0);
  QuietBoxes boxes;
  long updates = 0;
  for (auto _ : state) {
    View view;
    CPSDPropSheet sheet;
    sheet.Create(view.handle(), nullptr, 2000.0, CPSDCalibDlgSettings(), 1);
    CPSDCalibPropPage& page = sheet.CalibPage();
    const int before = page.ListUpdates();
    korvane::ui::send(page.handle(), vxcaldlg::WM_PSD_CALIB_ROWS, 1, rows);
    for (int column = 0; column < 4; ++column) page.OnColumnClick(column);
    page.memoryControls().setCurSel(CPSDCalibPropPage::IDC_TOLERANCE_UNITS, 1);
    page.notify(CPSDCalibPropPage::IDC_TOLERANCE_UNITS, Notify::selChange);
    SelectHalf(page.memoryControls(), CPSDCalibPropPage::IDC_LIST);
    page.OnDeleteSelected();
    updates = page.ListUpdates() - before;
    benchmark::DoNotOptimize(sheet.GetCalibListInfo().GetNumRows());
  }
  state.counters["rowSetUpdates"] = static_cast<double>(updates);  // one per step: 7
  state.SetComplexityN(n);
}
BENCHMARK(BM_PsdPageSession)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
