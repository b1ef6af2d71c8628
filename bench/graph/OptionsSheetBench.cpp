// The options sheet of a view of 16 graphs, each with 100,000 points: filling the sheet from the setups and
// applying it back to every graph (fonts, colours, cursors, plot attributes and the graph updates).
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "graph/NQPlotGraph.h"
#include "graph/NQPlotView.h"
#include "graph/ui/GraphDialogWnds.h"
#include "graph/ui/logic/GraphOptsSheet.h"

namespace {

void BM_OptionsSheetOpenAndApply16Graphs(benchmark::State& state) {
  const size_t n = 100000;
  std::vector<double> x(n), y(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = 100.0 + 0.04 * double(i);
    y[i] = 30.0 + 800.0 * std::exp(-std::pow((x[i] - 1500.0) / 3.0, 2));
  }
  NQPlotView view(5);
  view.resize(1024, 1600);
  std::vector<std::unique_ptr<NQPlotGraph>> graphs;
  for (int i = 0; i < NQPlotView::kMaxGraphs; ++i) {
    graphs.push_back(std::make_unique<NQPlotGraph>(&view, 0.0, 0.995, 0.0, 0.99, 1, 100, 50, nullptr, 0));
    graphs.back()->SetGraphData(x.data(), y.data(), uint32_t(n), DBL_MAX, -DBL_MAX, 0);
    graphs.back()->ShowPlotTrace(1, 0);
  }
  view.UpdatePage();
  int flip = 0;
  // Each run changes the fonts' sizes and the trace colour, so every graph really re-fonts and redraws.
  vxgraphdlg::SetSheetRunner([&flip](VXGraphOptsSheet& sheet, QWidget*) {
    sheet.setHeadlessScript([&sheet, &flip](korvane::ui::PropertySheet&) {
      sheet.ViewPage().CheckDlgButton(VXViewSetupPage::IDC_SAME_SETTINGS, 0);
      for (int i = 0; i < sheet.GraphPageCount(); ++i) {
        VXGenericSetupPage& page = *sheet.GraphPage(i);
        page.m_nTitleSize = 10 + flip;
        page.m_nTickLabelSize = 9 + flip;
        page.m_nTraceColor = 4 + flip;
      }
      sheet.PressOK();
    });
    return sheet.DoModal();
  });
  for (auto _ : state) {
    graphs[0]->ShowGraphOptions("Spectrum");
    flip = 1 - flip;
  }
  vxgraphdlg::SetSheetRunner(nullptr);
  state.SetItemsProcessed(state.iterations() * NQPlotView::kMaxGraphs);
}
BENCHMARK(BM_OptionsSheetOpenAndApply16Graphs)->Unit(benchmark::kMillisecond);

}  // namespace
