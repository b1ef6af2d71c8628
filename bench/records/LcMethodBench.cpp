// The LC method at a realistic size: five sections, each time table with 500 rows, in its image, stream and
// text forms; and the stable sort of a 10,000-row table.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "data/records/LcMethod.h"

namespace {

// Builds an LC method in memory and times taking it out to an image, a byte stream or text and
// back into a new object. Fill loads a section's time table row by row, BigMethod hands the
// finished sections to LcMethod::Update, and the benchmarks do this set-up ahead of their timed
// loops. The stream case covers the pump section alone, while the image and text cases carry the
// whole method. The sort case builds its own detector section and does not use BigMethod.
template <class Section, class Row>
void Fill(Section& s, int rows, float step) {
  for (int i = 0; i < rows; ++i) {
    Row row;
    // The choice is made at compile time, so a row type without a values member still compiles.
    // With step 0.5, pump row 250 gets 125.0 and 50.0, because the second value starts again at 0
    // after 99.
    if constexpr (std::is_same_v<Row, PumpTimeTable>) {
      row.values[0] = step * static_cast<float>(i);
      row.values[1] = static_cast<float>(i % 100);
    } else {
      row.time = step * static_cast<float>(i);
    }
    s.TimeTableAdd(row);
  }
}

// The rows argument sizes the four time tables only. The sampler program stays at 50 lines, so
// growth between two arguments comes from table rows.
LcMethod BigMethod(int rows) {
  LcMethod m;
  PumpMethodSection pump("G1312A");
  pump.pumpKind = 2;
  Fill<PumpMethodSection, PumpTimeTable>(pump, rows, 0.5f);
  m.Update(pump);
  DADMethodSection dad("G1315A");
  Fill<DADMethodSection, DADTimeTable>(dad, rows, 0.5f);
  m.Update(dad);
  VWDMethodSection vwd("G1314A");
  Fill<VWDMethodSection, VWDTimeTable>(vwd, rows, 0.5f);
  m.Update(vwd);
  ColCompMethodSection col("G1316A");
  Fill<ColCompMethodSection, ThermostatTimeTable>(col, rows, 0.5f);
  m.Update(col);
  ASMethodSection as("G1329A");
  for (int i = 0; i < 50; ++i) as.injectorProgram.emplace_back("DRAW", std::to_string(i) + " ul from vial");
  m.Update(as);
  return m;
}

void BM_LcImageWriteRead(benchmark::State& state) {
  LcMethod m = BigMethod(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const BYTE* data = nullptr;
    unsigned n = 0;
    m.GetXferBuffer(data, n);
    LcMethod back(data, n);
    benchmark::DoNotOptimize(back.GetSize());
  }
}
BENCHMARK(BM_LcImageWriteRead)->Arg(500)->Arg(5000);

void BM_LcStreamWriteRead(benchmark::State& state) {
  LcMethod m = BigMethod(static_cast<int>(state.range(0)));
  PumpMethodSection pump = *m.Pump();
  for (auto _ : state) {
    // The vector starts empty in each pass, so the cost of growing it is part of the figure.
    std::vector<uint8_t> bytes;
    serial::ByteWriter w(bytes);
    pump.SaveBytes(w);
    serial::ByteReader r(bytes.data(), bytes.size());
    PumpMethodSection back;
    benchmark::DoNotOptimize(back.RestoreBytes(r));
  }
}
BENCHMARK(BM_LcStreamWriteRead)->Arg(500)->Arg(5000);

void BM_LcTextWriteRead(benchmark::State& state) {
  LcMethod m = BigMethod(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string text;
    m.GetXferBuffer(text);
    LcMethod back(text);
    benchmark::DoNotOptimize(back.GetSize());
  }
}
BENCHMARK(BM_LcTextWriteRead)->Arg(500)->Arg(5000);

void BM_LcSortTable(benchmark::State& state) {
  // The fixed seed gives the same rows in every run. With 10,000 rows and 1,000 possible times,
  // about ten rows share each time, so the sort meets many ties.
  std::mt19937 rng(7);
  VWDMethodSection base;
  for (int i = 0; i < state.range(0); ++i) {
    VWDTimeTable row;
    row.time = static_cast<float>(rng() % 1000);
    base.TimeTableAdd(row);
  }
  for (auto _ : state) {
    // The copy is made with the clock stopped. Sorting base itself would leave later passes with
    // rows already in order.
    state.PauseTiming();
    VWDMethodSection s = base;
    state.ResumeTiming();
    s.SortTable();
    benchmark::DoNotOptimize(s.timeTable.rows.data());
  }
}
BENCHMARK(BM_LcSortTable)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
