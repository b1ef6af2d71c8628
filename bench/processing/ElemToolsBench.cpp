// The elemental and peak-model tools at realistic sizes: a dragged range over a large trace, a large element list
// parsed and shown, and many target rows filled into the calculator's and the target dialog's windows.
#include "app/processing/logic/ElementListFile.h"
#include "app/processing/ui/ElemToolWindows.h"
#include "platform/core/Crt.h"

#include <benchmark/benchmark.h>

namespace {

struct Trace : ActiveSpectrumSource {
  std::vector<double> x, y;
  std::span<const double> ActiveSpectrumX() override { return x; }
  std::span<const double> ActiveSpectrumY() override { return y; }
};

struct NoFit : IPeakModel {
  bool SetData(const float*, int32_t) override { return true; }
  float GetLeftWidth() const override { return 0; }
  float GetLeftShape() const override { return 0; }
  float GetRightWidth() const override { return 0; }
  float GetRightShape() const override { return 0; }
  float GetCenter() const override { return 0; }
  float GetHeight() const override { return 0; }
};

// A trace of n points with falling x (the view allows it); the range takes the middle half.
void BM_SetMassRange(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  Trace trace;
  for (size_t i = 0; i < n; ++i) {
    trace.x.push_back(100000.0 - i * 0.1);
    trace.y.push_back(static_cast<double>(i % 977));
  }
  NoFit model;
  CPeakModelingDlg dlg(&trace, &model);
  dlg.OnInitDialog();
  const double start = trace.x[n * 3 / 4], end = trace.x[n / 4];
  for (auto _ : state) {
    dlg.SetMassRange(start, end);
    benchmark::DoNotOptimize(dlg.data().data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SetMassRange)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

std::string ListText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += StringPrintf("C%dH%dN%dO%d - Compound %d\t%d\r\n", 6 + i % 50, 12 + i % 90, i % 5, i % 7, i, 1 + i % 3);
  return text;
}

// Parsing an element list and appending its rows to the target dialog (headless list).
void BM_ImportElementList(benchmark::State& state) {
  const std::string text = ListText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CElemTargetDlg dlg(nullptr);
    dlg.OnInitDialog();
    auto parsed = elementlist::Parse(text, [](const std::string& f) { return !f.empty(); });
    dlg.AppendRows(std::get<std::vector<elementlist::Row>>(parsed));
    benchmark::DoNotOptimize(dlg.controls().itemCount(CElemTargetDlg::IDC_LIST));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportElementList)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The calculator opening in its window with n stored targets.
void BM_CalculatorTargetRows(benchmark::State& state) {
  CElemCompSettings settings;
  for (int i = 0; i < state.range(0); ++i) {
    settings.targetMasses.push_back(100.0 + i);
    settings.targetCharges.push_back(1 + i % 3);
  }
  for (auto _ : state) {
    CElemCompCalcDlg dlg(settings, nullptr);
    CElemCompCalcWnd window(dlg);
    dlg.OnInitDialog();
    benchmark::DoNotOptimize(window.itemCount(CElemCompCalcDlg::IDC_TARGETS));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CalculatorTargetRows)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The target dialog's window taking n rows.
void BM_TargetDialogRows(benchmark::State& state) {
  std::vector<elementlist::Row> rows;
  for (int i = 0; i < state.range(0); ++i) rows.push_back({StringPrintf("C%dH%d", 6 + i % 50, 12 + i % 90), "1"});
  for (auto _ : state) {
    CElemTargetDlg dlg(nullptr);
    CElemTargetWnd window(dlg);
    dlg.OnInitDialog();
    dlg.AppendRows(rows);
    benchmark::DoNotOptimize(window.itemCount(CElemTargetDlg::IDC_LIST));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TargetDialogRows)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
