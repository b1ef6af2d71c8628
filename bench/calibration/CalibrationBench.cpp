#include "calibration_mgmt/SvdLeastSquares.h"
#include "data/calibration/CPSDCalEngine.h"
#include "data/calibration/CRefMassFile.h"
#include "data/calibration/VXOspreyCalEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void SetInstrument(VXAnalysisCalEngine& e) {
  const char* const settings[][2] = {
      {"SerialNumber", "SN-0042"},      {"InstrumentType", "3"},       {"InstrumentMode", "0"},
      {"AcceleratingVoltage", "20000"}, {"FieldFreeDistance", "1200"}, {"FlightLength", "1200"},
      {"ExtractDistance", "3"},         {"StageTwoDistance", "9"},     {"GridVoltage", "94"},
      {"InitialVelocity", "300"},       {"PulseEnable", "1"},          {"PulseDelay", "150"},
      {"PulseSwitchDelay", "50"},       {"DEPercent", "0.5"},          {"MirrorVoltageRatio", "1"},
      {"PrecursorMass", "2000"},        {"SecondLensVoltage", "5"},    {"LensLength", "50"},
      {"InitialPosition", "0.5"}};
  for (const auto& s : settings) e.SetParameter(s[0], s[1]);
}

// The engine of one equation: 0 electrospray, 5, 7, 8, 9 MALDI, 6 PSD.
std::unique_ptr<VXAnalysisCalEngine> Engine(int equation) {
  if (equation == 0) {
    auto e = std::make_unique<VXOspreyCalEngine>();
    double c[2] = {3.2e-7, 4.25};
    e->SetCalConsts(c);
    return e;
  }
  if (equation == 6) {
    auto e = std::make_unique<CPSDCalEngine>();
    SetInstrument(*e);
    e->SetParameter("Cal_Type", "6");
    e->SetParameter("PSDMirrorRatio", "0.8");
    double c[5] = {0.22, 0.01, 1e-9, 2000, 50000};
    e->SetCalConsts(c);
    return e;
  }
  auto e = std::make_unique<MALDITofCalEngine>();
  SetInstrument(*e);
  e->SetParameter("Cal_Type", std::to_string(equation));
  if (equation == 7) {
    double c[3] = {0.0125, 1.0 / 630.0, 1.1e-11};
    e->SetCalConsts(c);
  } else {
    e->ComputeDefaultCal();
  }
  return e;
}

// A 1,000,000-point axis converted each way.
void BM_Conversion(benchmark::State& state) {
  const int equation = static_cast<int>(state.range(0));
  const bool toMass = state.range(1) != 0;
  auto e = Engine(equation);
  const double lowMass = equation == 6 || equation >= 8 ? 100.0 : 500.0;
  const double highMass = equation == 6 || equation >= 8 ? 1900.0 : 5000.0;
  std::vector<double> in(1'000'000), out(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const double m = lowMass + (highMass - lowMass) * static_cast<double>(i) / static_cast<double>(in.size());
    in[i] = toMass ? e->MassToTime(m) : m;
  }
  for (auto _ : state) {
    if (toMass)
      for (size_t i = 0; i < in.size(); ++i) out[i] = e->TimeToMass(in[i]);
    else
      for (size_t i = 0; i < in.size(); ++i) out[i] = e->MassToTime(in[i]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Conversion)
    ->ArgsProduct({{0, 5, 7, 8, 9, 6}, {0, 1}})
    ->ArgNames({"equation", "toMass"})
    ->Unit(benchmark::kMillisecond);

struct FitData {
  std::vector<VXPeakTableElement> peaks;
  std::vector<double> masses;
};

FitData Peaks(VXAnalysisCalEngine& e, size_t n, double low, double high) {
  FitData d;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-1e-4, 1e-4);
  for (size_t i = 0; i < n; ++i) {
    const double m = low + (high - low) * static_cast<double>(i) / static_cast<double>(n);
    VXPeakTableElement p;
    p.apexX = p.centroidX = m * (1.0 + noise(rng) * 1e-2);
    p.apexY = 100;
    p.centroidLeftX = p.centroidX - 0.2;
    p.centroidRightX = p.centroidX + 0.2;
    d.peaks.push_back(p);
    d.masses.push_back(m);
  }
  (void)e;
  return d;
}

void BM_ComputeCalConsts(benchmark::State& state) {
  const int equation = static_cast<int>(state.range(0));
  auto base = Engine(equation);
  const FitData d = Peaks(*base, 10'000, 500, 5000);
  for (auto _ : state) {
    std::unique_ptr<VXAnalysisCalEngine> e(base->Copy());
    benchmark::DoNotOptimize(e->ComputeCalConsts(d.peaks, d.masses, 10'000, 1, 1));
  }
}
BENCHMARK(BM_ComputeCalConsts)->Arg(0)->Arg(5)->Arg(7)->ArgName("equation")->Unit(benchmark::kMillisecond);

// What a straight-line fit must cost at least: the conversions, the five weighted sums and the 2 x 2 solution.
void BM_PlainLineFit(benchmark::State& state) {
  const int equation = static_cast<int>(state.range(0));
  auto base = Engine(equation);
  const FitData d = Peaks(*base, 10'000, 500, 5000);
  for (auto _ : state) {
    double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < d.peaks.size(); ++i) {
      const double w = 1.0 / (d.peaks[i].centroidRightX - d.peaks[i].centroidLeftX);
      const double x = std::sqrt(d.masses[i]);
      const double y = base->MassToTime(d.peaks[i].centroidX);
      s += w;
      sx += w * x;
      sy += w * y;
      sxx += w * x * x;
      sxy += w * x * y;
    }
    const double det = s * sxx - sx * sx;
    benchmark::DoNotOptimize((sxy * s - sx * sy) / det);
    benchmark::DoNotOptimize((sxx * sy - sx * sxy) / det);
  }
}
BENCHMARK(BM_PlainLineFit)->Arg(0)->Arg(5)->ArgName("equation")->Unit(benchmark::kMillisecond);

// The quadratic fit's solver called directly on the same points.
void BM_SvdFitPolyDirect(benchmark::State& state) {
  auto base = Engine(7);
  const FitData d = Peaks(*base, 10'000, 500, 5000);
  const int n = 10'000;
  for (auto _ : state) {
    nqcal::SvdVector x(1, n), y(1, n), sig(1, n), a(1, 3), w(1, 3);
    double scale = 0;
    std::vector<double> t(n);
    for (int i = 0; i < n; ++i) {
      t[i] = base->MassToTime(d.peaks[i].centroidX);
      scale = std::max(scale, std::fabs(t[i]));
    }
    for (int i = 0; i < n; ++i) {
      x[i + 1] = t[i] / scale;
      y[i + 1] = std::sqrt(d.masses[i]);
      sig[i + 1] = 1.0;
    }
    std::unique_ptr<nqcal::SvdMatrix> u, v;
    nqcal::AllocMatrix(1, n, 1, 3, u);
    nqcal::AllocMatrix(1, 3, 1, 3, v);
    benchmark::DoNotOptimize(nqcal::SvdFitPolyStrict(x, y, sig, n, &a, 3, u.get(), v.get(), &w, 1e-12));
  }
}
BENCHMARK(BM_SvdFitPolyDirect)->Unit(benchmark::kMillisecond);

void BM_TandemFit50(benchmark::State& state) {
  auto truth = Engine(8);
  auto start = Engine(8);
  std::vector<VXPeakTableElement> peaks;
  std::vector<double> masses;
  for (int i = 0; i < 50; ++i) {
    const double m = 100 + 36.0 * i;
    VXPeakTableElement p;
    p.apexX = p.centroidX = start->TimeToMass(truth->MassToTime(m) * (1 + 1e-5));
    p.apexY = 100;
    peaks.push_back(p);
    masses.push_back(m);
  }
  for (auto _ : state) {
    std::unique_ptr<VXAnalysisCalEngine> e(start->Copy());
    benchmark::DoNotOptimize(e->ComputeCalConsts(peaks, masses, 50, 0, 1));
  }
}
BENCHMARK(BM_TandemFit50)->Unit(benchmark::kMillisecond);

void BM_PsdManagerFit50(benchmark::State& state) {
  CPSDCalMgr truth, start;
  const double ratios[] = {1.0, 0.85, 0.7, 0.55, 0.4};
  for (int s = 0; s < 5; ++s) {
    for (CPSDCalMgr* m : {&truth, &start}) {
      auto* e = static_cast<CPSDCalEngine*>(Engine(6).release());
      e->SetParameter("PSDMirrorRatio", std::to_string(ratios[s]));
      if (m == &start) {
        double c[5] = {0.198, 0.0, 0.0, 2000, 50000};
        e->SetCalConsts(c);
      }
      m->Add(e, s);
    }
  }
  std::vector<VXPeakTableElement> peaks;
  std::vector<double> masses, mirror;
  for (int i = 0; i < 50; ++i) {
    const double r = ratios[i % 5];
    const double m = 200 + 30.0 * i;
    VXPeakTableElement p;
    p.apexX = p.centroidX = start.TimeToMass(truth.MassToTime(m, r), r);
    p.apexY = 100;
    peaks.push_back(p);
    masses.push_back(m);
    mirror.push_back(r);
  }
  for (auto _ : state) {
    CPSDCalMgr m;
    m = start;
    benchmark::DoNotOptimize(m.ComputeCalConsts(peaks, masses, mirror, 50, 0, 1));
  }
}
BENCHMARK(BM_PsdManagerFit50)->Unit(benchmark::kMillisecond);

std::string TempFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("korvane-bench-") + std::to_string(::getpid()) + name))
      .string();
}

CRefMassFile References(size_t n) {
  CRefMassFile f;
  for (size_t i = 0; i < n; ++i)
    f.m_entries.emplace_back(100.0 + 0.5 * static_cast<double>(i), 1, i % 3 == 0, "Reference " + std::to_string(i),
                             "C10H12N2O3");
  return f;
}

void BM_RefExport10000(benchmark::State& state) {
  CRefMassFile f = References(10'000);
  f.m_fileName = TempFile("-export.ref");
  for (auto _ : state) benchmark::DoNotOptimize(f.Export());
  std::remove(f.m_fileName.c_str());
}
BENCHMARK(BM_RefExport10000)->Unit(benchmark::kMillisecond);

void BM_RefImport10000(benchmark::State& state) {
  CRefMassFile f = References(10'000);
  f.m_fileName = TempFile("-import.ref");
  f.Export();
  for (auto _ : state) {
    CRefMassFile g;
    g.m_fileName = f.m_fileName;
    benchmark::DoNotOptimize(g.Import());
  }
  std::remove(f.m_fileName.c_str());
}
BENCHMARK(BM_RefImport10000)->Unit(benchmark::kMillisecond);

void BM_FindNearestRef(benchmark::State& state) {
  const CRefMassFile f = References(2'000);
  std::vector<VXPeakTableElement> peaks(5'000);
  for (size_t i = 0; i < peaks.size(); ++i) {
    peaks[i].centroidX = 100.0 + 0.2 * static_cast<double>(i);
    peaks[i].leftX = peaks[i].centroidX - 0.2;
    peaks[i].rightX = peaks[i].centroidX + 0.2;
  }
  for (auto _ : state) {
    int found = 0;
    CRefMassInfo hit;
    for (const VXPeakTableElement& p : peaks) found += f.FindNearestRef(p, 50, 1, hit);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindNearestRef)->Unit(benchmark::kMillisecond);

void BM_Type5ContextRoundTrips(benchmark::State& state) {
  auto e = Engine(5);
  MALDITofCalEngine back;
  std::string ctx;
  for (auto _ : state) {
    for (int i = 0; i < 100'000; ++i) {
      e->WriteCalContext(ctx);
      benchmark::DoNotOptimize(back.ReadCalContext(ctx));
    }
  }
}
BENCHMARK(BM_Type5ContextRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
