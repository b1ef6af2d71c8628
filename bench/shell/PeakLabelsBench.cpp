// The spectrum view's peak labels on a large profile trace: every peak of a million-point spectrum labelled, against
// the bisections and bound walks that place the labels done in a plain loop; and the All Peaks copy of that trace.
#include "app/document/CKorvaneDoc.h"
#include "app/document/testing/FakeDocHost.h"
#include "app/views/CSpecView.h"
#include "app/views/DocTraceSource.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kPoints = 1000000;
constexpr int kLabelPeaks = 5000;

struct ProfileDocument {
  explicit ProfileDocument(int peaks = kLabelPeaks) : doc(host, dialogs) {
    const int kWidth = kPoints / peaks;  // each peak spans its own stretch of points
    x.resize(kPoints);
    y.resize(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      x[i] = 500.0 + i * 0.002;
      const int k = i % kWidth - kWidth / 2;
      y[i] = 10.0 + 1000.0 * std::exp(-(k * k) / 200.0) + (static_cast<long long>(i) * 7919) % 13;
    }
    CSpecTrace& t = doc.SpecTrace(0);
    t.UpdateTraceData(x.data(), y.data(), kPoints, nullptr, nullptr, 1.0, "Spec", 9, 0, 0, nullptr);
    // The peaks as a detector leaves them: apex off the top by a point, bounds at the stretch's ends.
    VXPeakTableList& list = t.m_peakResults;
    list.DeleteAllPeakTables();
    list.AddPeakTableToList();
    if (list.GetNumDetectionSettings() == 0) list.AddDetectionSetting(0);
    VXPeakTable* table = list.GetPeakTableFromList(0);
    table->DeleteAllPeaks();
    for (int p = 0; p < peaks; ++p) {
      const int left = p * kWidth + 1, right = (p + 1) * kWidth - 2, apex = p * kWidth + kWidth / 2 + 1;
      table->AddPeak(x[apex], y[apex], apex, x[left], y[left], left, x[right], y[right], right, x[apex] + 0.0005,
                     1000.0, 0, 0, 0, 0, 1);
    }
    doc.m_SpecSettings.GlobalPeaks.labelFilterFlags = 1;
  }
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  CKorvaneDoc doc;
  std::vector<double> x, y;
};

void BM_UpdatePeakLabels(benchmark::State& state) {
  ProfileDocument big;
  DocTraceSource source(big.doc, true);
  CSpecView view(source, false);
  big.doc.AddView(&view);
  view.ShowTrace(0, TRUE);
  view.LoadGraph(0);
  for (auto _ : state) view.UpdatePeakLabels(0);
  state.counters["labels"] = view.Graph(0)->PeakLabels()->GetCount();
  big.doc.RemoveView(&view);
}
BENCHMARK(BM_UpdatePeakLabels)->Unit(benchmark::kMillisecond);

// The floor: for each peak the three bisections and the walk over its bounds, over plain arrays.
void BM_BisectionsAndWalks(benchmark::State& state) {
  ProfileDocument big;
  VXPeakTable* table = big.doc.SpecTrace(0).m_peakResults.GetPeakTableFromList(0);
  const std::vector<double>& x = big.x;
  const std::vector<double>& y = big.y;
  for (auto _ : state) {
    double sum = 0.0;
    for (int p = 0; p < table->GetNumPeaks(); ++p) {
      const VXPeakTableElement* e = table->GetPeak(p);
      auto nearest = [&](double v) {
        const size_t hi = static_cast<size_t>(std::lower_bound(x.begin(), x.end(), v) - x.begin());
        if (hi == 0 || hi >= x.size()) return std::min(hi, x.size() - 1);
        return std::abs(x[hi] - v) < std::abs(v - x[hi - 1]) ? hi : hi - 1;
      };
      const size_t at = nearest(e->apexX);
      double best = y[at];
      for (size_t i = at + 1; i < x.size() && x[i] < e->rightX; ++i) best = std::max(best, y[i]);
      for (size_t i = at; i > 0 && x[i - 1] > e->leftX; --i) best = std::max(best, y[i - 1]);
      sum += best + y[nearest(e->leftX)] + y[nearest(e->rightX)];
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_BisectionsAndWalks)->Unit(benchmark::kMillisecond);

// The views' All Peaks copy of a 50,000-peak spectrum (the document's clipboard text over the full range),
// against the same rows formatted in a plain loop.
constexpr int kCopyPeaks = 50000;

void BM_CopyAllPeaks(benchmark::State& state) {
  ProfileDocument big(kCopyPeaks);
  DocTraceSource source(big.doc, true);
  CSpecView view(source, false);
  big.doc.AddView(&view);
  size_t bytes = 0;
  for (auto _ : state) {
    big.doc.CopyPeaksToClipboard(0, 0, big.x.front(), big.x.back());
    bytes = big.host.clipboard.back().size();
    big.host.clipboard.clear();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  big.doc.RemoveView(&view);
}
BENCHMARK(BM_CopyAllPeaks)->Unit(benchmark::kMillisecond);

void BM_FormatAllPeakRows(benchmark::State& state) {
  ProfileDocument big(kCopyPeaks);
  const VXPeakTable* table = big.doc.SpecTrace(0).m_peakResults.GetPeakTableFromList(0);
  for (auto _ : state) {
    std::string text = "Index\tApex Mass\tLower Bound\tUpper Bound\tCharge (z)\tHeight\tRelative Intensity\tArea\n";
    for (int p = 0; p < table->GetNumPeaks(); ++p) {
      const VXPeakTableElement* e = table->GetPeak(p);
      StringAppendF(text, "%u\t%lf\t%.2lf\t%.2lf\t%d\t%.0lf\t%.2lf\t%.2lf\n", static_cast<unsigned>(p + 1), e->apexX,
                    e->leftX, e->rightX, 0, e->apexY, 100.0 * e->apexY / 1013.0, e->area);
    }
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FormatAllPeakRows)->Unit(benchmark::kMillisecond);

}  // namespace
