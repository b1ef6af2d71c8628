// The Protein Calculator's dialog: List All through the dialog into the results model beside the digest and the
// model alone, and one keystroke's indicators (peptide mass, CUR, LEN, line numbers) at two sequence lengths.
// The program folder and the toolkit server are set up by the main of FragmentationBench.cpp.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/calculators/TrypticPeptides.h"
#include "data/calculators/EnzymeInfo.h"
#include "data/calculators/ProteinResults.h"
#include "data/calculators/ui/logic/CPFragmResultsDlg.h"
#include "data/calculators/ui/logic/CProteinFragmCalcDlg.h"
#include "data/calculators/ui/logic/PFragmSeqText.h"
#include "platform/ui/core/MessageBox.h"

namespace {

using Calc = CProteinFragmCalcDlg;

// A headless calculator over the seeded protein, Trypsin with two missed cleavages.
struct OpenCalculator {
  explicit OpenCalculator(const std::string& sequence) : calc(korvane::ui::TargetHandle{}, nullptr) {
    calc.Create();
    calc.SetDlgItemText(Calc::IDC_SEQUENCE, sequence);
    calc.OnSequenceChanged();
    calc.controls().setCurSel(Calc::IDC_ENZYME, g_EnzymeInfoList.FindEnzyme("Trypsin"));
    calc.controls().setCurSel(Calc::IDC_MISSED_CLEAVAGES, 2);
  }
  ~OpenCalculator() { calc.DestroyWindow(); }
  Calc calc;
};

void BM_ProteinListAllThroughDialog(benchmark::State& state) {
  OpenCalculator open(calcbench::SeededProtein(5000));
  int rows = 0;
  open.calc.m_runResults = [&rows](CPFragmResultsDlg& results) {
    rows = results.Data().GetNumRows();
    return korvane::ui::IDCANCEL;
  };
  for (auto _ : state) {
    open.calc.OnBtnListAll();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_ProteinListAllThroughDialog)->Unit(benchmark::kMillisecond);

void BM_ProteinListAllAlone(benchmark::State& state) {
  CProteinFragmCalc::InitEnzymeInfoList();
  CProteinFragmCalc calc;
  calc.SetSequence(calcbench::SeededProtein(5000));
  const int trypsin = g_EnzymeInfoList.FindEnzyme("Trypsin");
  size_t rows = 0;
  for (auto _ : state) {
    CPFragmRows found;
    calc.ListAllFragments(found, trypsin, 2, eCys, eMassMonoisotopic, eMHPlus, eNTermH, eCTermFreeAcid);
    CPFragmResultsData data(found);
    rows = static_cast<size_t>(data.GetNumRows());
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ProteinListAllAlone)->Unit(benchmark::kMillisecond);

// What the sequence edit and the dialog do for one typed residue; the edit's lines are 40 residues wide.
void BM_ProteinKeystroke(benchmark::State& state) {
  const size_t residues = static_cast<size_t>(state.range(0));
  OpenCalculator open(calcbench::SeededProtein(residues));
  const std::vector<size_t> lines(residues / 40, 40);
  for (auto _ : state) {
    open.calc.OnSequenceChanged();
    open.calc.UpdateCaretPosTxtCtrl(pfragmseq::PositionText(static_cast<long long>(residues)));
    open.calc.UpdateLineNumTxtCtrl(pfragmseq::LineNumbersText(lines, 0));
  }
  state.SetComplexityN(static_cast<int64_t>(residues));
}
BENCHMARK(BM_ProteinKeystroke)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace
