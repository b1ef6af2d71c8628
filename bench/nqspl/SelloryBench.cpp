// The plate model over a full plate: 384 spots with 20 calibrant peaks each, through the registered servers and
// the real instrument model. The source and plate fits, and the default parameters with flags 2, 4 and 8.
#include "NQParamLib/INQParameterSet.h"
#include "NQSpl/CNQSellory.h"
#include "NQSpl/SplRecords.h"
#include "bench/nqspl/ServerBenchSupport.h"
#include "calibration_mgmt/CNQCalModel.h"
#include "calibration_mgmt/INQCalibration.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqsplbench::Create;
using nqsplbench::Put;

bool RegisterServers() {
  return nqsplbench::RegisterServers(
      KORVANE_REGSVR, {KORVANE_PARAMLIB, KORVANE_CALIBRATION_SERVER, KORVANE_PEAKLIST_SERVER, KORVANE_SPL_SERVER});
}

// A whole linear-mode instrument description (model 1, mode 2: equation 10) at a spot; the initial velocity
// gives c2 a value.
ComPtr<INQParameterSet> InstrumentSet(double x, double y) {
  auto set = Create<INQParameterSet>("NQParamLib.NQParameterSet.1");
  Put(set.Get(), "IRCInstrumentSerialNumber", Variant("SN-1"));
  Put(set.Get(), "IRCTOFHardwareConfigurationId", Variant(int32_t{1}));
  Put(set.Get(), "IRCCalibrationModelId", Variant(int32_t{1}));
  Put(set.Get(), "IRCIonAnalysisMode", Variant(int32_t{2}));
  Put(set.Get(), "IRCSource1AutoCalcDelayBoolean", Variant(true));
  Put(set.Get(), "IRCSource2AutoCalcDelayBoolean", Variant(true));
  // Used only as a source of parameter names. Its model number and mode must match the two IDs
  // inserted above, or the values would go in under another configuration's names.
  CNQCalModel names(1);
  names.SetIonAnalysisMode(2);
  names.Init();
  // Values are matched to names purely by position, one row for each name list. Inserting or
  // moving a number shifts all later ones in its row to other parameters.
  const std::vector<std::vector<double>> values = {
      {0, 3, 10, 50, 60, 70, 300, 320, 400, 410, 420, 460, 450, 470, 480, 600, 620, 640, 700, 1500, 1520, 1600, 1000},
      {20, 14, 10, 5, 1, 8, 8, 16, 22},
      {300.0, 1.0, 100.0, 5000.0, 50.0, 1000.0, 1100.0}};
  for (int list = 1; list <= 3; ++list) {
    const auto& n = names.NameList(list);
    // Lists are numbered from 1 and rows from 0. The double bound stops at the shorter of the two,
    // so surplus names get no value and surplus values are dropped.
    for (size_t i = 0; i < n.size() && i < values[list - 1].size(); ++i)
      Put(set.Get(), n[i].c_str(), Variant(values[list - 1][i]));
  }
  Put(set.Get(), "IRCDetectorPositionOffsetMM", Variant(0.0));
  Put(set.Get(), "IRCTOFOffsetNS", Variant(0.0));
  Put(set.Get(), "IRCParamBFactor", Variant(1.0));
  // The spot is given as a square one unit wide with the position at its middle: x = 4.5 becomes 4
  // to 5.
  Put(set.Get(), "SPCLocationXMin", Variant(x - 0.5));
  Put(set.Get(), "SPCLocationXMax", Variant(x + 0.5));
  Put(set.Get(), "SPCLocationYMin", Variant(y - 0.5));
  Put(set.Get(), "SPCLocationYMax", Variant(y + 0.5));
  return set;
}

// Lets the instrument model turn the description into a calibration and reads its default
// coefficients. On failure it returns three zeros, which the caller recognises by the zero in the
// middle.
std::array<double, 3> InstrumentDefaults(INQParameterSet* set) {
  auto model = Create<INQInstrCalib>("NQCalibrationMgmt.NQInstrCalib.1");
  ComPtr<INQCalibration> cal;
  Variant d;
  if (!model || FAILED(model->SetParams(set, nullptr)) || FAILED(model->GetCalObject(&cal)) ||
      FAILED(cal->GetDefaultCoeffs(&d)))
    return {};
  double* v = nullptr;
  SafeArrayAccessData(d.parray, reinterpret_cast<void**>(&v));
  // Copied out while the array is still accessed, because d frees the storage on return.
  std::array<double, 3> out{v[0], v[1], v[2]};
  SafeArrayUnaccessData(d.parray);
  return out;
}

// 384 spots (24 x 16, 4.5 mm apart) whose c1 follows a shallow bowl; each spot's peaks sit where its own
// calibration puts them.
ComPtr<INQSellory> FilledPlate() {
  auto sellory = Create<INQSellory>("NQSPL.NQSellory.2");
  ComPtr<IRecordInfo> recordInfo;
  nqspl::LookUpRecordInfo(LIBID_NQPEAKLISTLIBLib, GUID_NQPeakListPeakStr, recordInfo.GetAddressOf());
  const std::array<double, 3> d = InstrumentDefaults(InstrumentSet(0, 0));
  if (!sellory || !recordInfo || d[1] == 0) return nullptr;
  for (int i = 0; i < 384; ++i) {
    // The remainder gives the column and the integer division the row: spot 25 lies at (4.5, 4.5),
    // the last one at (103.5, 67.5).
    const double x = 4.5 * (i % 24), y = 4.5 * (i / 24);
    const double dx = x - 50, dy = y - 30;
    // The bowl is lowest at (50, 30) and reaches about 85 ppm at the far corner: 53.5² + 37.5² =
    // 4268.5, times 2e-8. The sine adds up to 1 ppm of spot-to-spot scatter, so the fits do not
    // meet a perfectly smooth surface.
    const double c1 = d[1] * (1 + 2e-8 * (dx * dx + dy * dy) + 1e-6 * std::sin(i));
    auto set = InstrumentSet(x, y);
    // The current coefficients carry the spot's own offset and c1, the default ones the plain
    // instrument values. The difference between the two sets is what varies over the plate.
    Put(set.Get(), "IRCCurrentCalibrationCoefficients", nqsplbench::Vector({d[0] + 0.5, c1, d[2]}));
    Put(set.Get(), "IRCDefaultCalibrationCoefficients", nqsplbench::Vector({d[0], d[1], d[2]}));
    Put(set.Get(), "IRCCalibrationEquationId", Variant(int32_t{10}));
    auto cal = Create<INQCalibration>("NQCalibrationMgmt.NQCalibration.1");
    if (FAILED(cal->SetParams(set.Get(), nullptr))) return nullptr;
    auto list = Create<INQPeakList>("NQPeakListLib.NQPeakList.1");
    Variant records;
    records.parray = SafeArrayCreateVectorEx(VT_RECORD, 0, 20, recordInfo.Get());
    records.vt = VT_ARRAY | VT_RECORD;
    NQPeakListPeakStr* r = nullptr;
    SafeArrayAccessData(records.parray, reinterpret_cast<void**>(&r));
    for (int k = 0; k < 20; ++k) {
      r[k].referenceMass = static_cast<float>(800 + 150 * k);
      // Centroid equals reference mass, so the peaks show no error under their own calibration and
      // the variation between spots lies in the coefficients alone. The masses run from 800 to
      // 3,650.
      r[k].centroidCoordinate = r[k].referenceMass;
      r[k].height = 1000;
    }
    SafeArrayUnaccessData(records.parray);
    // AddData has to return exactly S_OK; another success code also counts as a spot not taken,
    // and the whole plate is given up.
    if (FAILED(list->SetData(&records)) || sellory->AddData(list.Get(), cal.Get(), set.Get()) != S_OK) return nullptr;
  }
  return sellory;
}

INQSellory* Plate(benchmark::State& state) {
  // Filled on first use and then shared by both benchmarks, outside their timed loops. A failure
  // is kept as null, so each benchmark is skipped with an error. Callers borrow the pointer and
  // must not release it.
  static ComPtr<INQSellory> plate = RegisterServers() ? FilledPlate() : nullptr;
  if (!plate) state.SkipWithError("plate could not be filled");
  return plate.Get();
}

void BM_SelloryFits(benchmark::State& state) {
  INQSellory* sellory = Plate(state);
  if (!sellory) return;
  // One million ppm is a relative deviation of 1, far wider than the spread of about 85 ppm built
  // into the plate, so the tolerance does not get in the way of the timing.
  sellory->put_SourceModelFitTolerancePPM(1e6);
  sellory->put_PlateModelFitTolerancePPM(1e6);
  for (auto _ : state) {
    if (sellory->CalcSourceModel(nullptr) != S_OK || sellory->CalcPlateModel(nullptr) != S_OK) {
      state.SkipWithError("fit failed");
      return;
    }
  }
}
BENCHMARK(BM_SelloryFits)->Unit(benchmark::kMillisecond);

void BM_SelloryDefaultCalParams(benchmark::State& state) {
  INQSellory* sellory = Plate(state);
  if (!sellory) return;
  for (auto _ : state) {
    ComPtr<INQParameterSet> results;
    // The three flags together make 14, so one call asks for all three parameters. The plate is
    // shared: in a full run it has already been through the fits above, while a run filtered to
    // this benchmark gets it freshly filled.
    if (FAILED(sellory->CalcDefaultCalParams(splSelloryDetectorPosition | splSelloryTOFOffset | splSelloryBFactor,
                                             &results))) {
      state.SkipWithError("default parameters failed");
      return;
    }
  }
}
BENCHMARK(BM_SelloryDefaultCalParams)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
