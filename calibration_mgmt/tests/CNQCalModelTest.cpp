#include "calibration_mgmt/CNQCalEquation.h"
#include "calibration_mgmt/CNQCalModel.h"
#include "platform/com/HResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr HRESULT kComputationFailed = static_cast<HRESULT>(0xE0041C06u);

// A plausible tandem instrument: positions in mm along the axis, potentials in kV.
struct Instrument {
  double distances[23] = {0,   3,   10,  50,  60,  70,  300, 320,  400,  410,  420, 460,
                          450, 470, 480, 600, 620, 640, 700, 1500, 1520, 1600, 1000};
  double potentials[9] = {20, 14, 10, 5, 1, 8, 8, 16, 22};
  double velocity = 0.0, timerResolution = 1.0, massMin = 100.0, massMax = 5000.0, lowCutoff = 50.0;
  double focusOrPrecursor = 1000.0, highCutoff = 1100.0;
};

std::unique_ptr<CNQCalModel> Loaded(int modelId, int mode, const Instrument& in = Instrument{}) {
  auto model = std::make_unique<CNQCalModel>(modelId);
  model->SetIonAnalysisMode(mode);
  model->SelectEquation(0);
  model->Init();
  for (int k = 0; k < 23; ++k) model->listValues1[k] = in.distances[k];
  if (mode == 1) model->listValues1[22] = 1800.0;  // the linear detector lies behind the mirror's entrance
  for (int k = 0; k < 9; ++k) model->listValues2[k] = in.potentials[k];
  const double list3[] = {in.velocity,  in.timerResolution,  in.massMin,   in.massMax,
                          in.lowCutoff, in.focusOrPrecursor, in.highCutoff};
  for (int k = 0; k < 7; ++k) model->listValues3[k] = list3[k];
  return model;
}

HRESULT Compute(CNQCalModel& model) {
  if (!model.ValidateValues().empty()) return E_INVALIDARG;
  model.CreateRegions();
  return model.Compute();
}

std::vector<double> Coeffs(const CNQCalModel& model) {
  return {model.Coefficients(), model.Coefficients() + model.GetCoefficientCount()};
}

double Delay(CNQCalModel& model, const std::string& name) {
  for (auto& [n, v] : model.DelayTimes())
    if (n == name) return v;
  ADD_FAILURE() << name;
  return 0.0;
}

}  // namespace

TEST(CalModelData, DerivedValuesAndNumbering) {
  CNQModelData r(1.0, 3.0, 10.0, 6.0);
  EXPECT_EQ(r.span, 2.0);
  EXPECT_EQ(r.gap, 4.0);
  EXPECT_EQ(r.ratio, 2.5);
  EXPECT_EQ(r.slope, 2.0);
  CNQModelData small(1.0, 3.0, 6.0005, 6.0);
  EXPECT_NEAR(small.gap, 0.0005, 1e-12);
  EXPECT_EQ(small.ratio, 0.0);
  EXPECT_EQ(small.slope, 0.0);
  small.number = 7;
  CNQModelData copy;
  copy = small;
  EXPECT_EQ(copy.number, 0);

  CNQCalModel one(1);
  ASSERT_EQ(one.AddModelData(0, 0, 1, 2, 3), S_OK);
  EXPECT_EQ(one.ModelData(0).number, 0);
  ASSERT_EQ(one.AddModelData(1, 0, 1, 2, 3), S_OK);
  ASSERT_EQ(one.AddModelData(2, 0, 1, 2, 3), S_OK);
  EXPECT_EQ(one.ModelData(0).number, 1);
  EXPECT_EQ(one.ModelData(2).number, 3);
  // The table holds 24 regions: an index or a count beyond it is refused.
  EXPECT_EQ(one.AddModelData(24, 0, 1, 2, 3), E_INVALIDARG);
  for (uint32_t k = 3; k < 24; ++k) ASSERT_EQ(one.AddModelData(k, 0, 1, 2, 3), S_OK);
  EXPECT_EQ(one.AddModelData(0, 0, 1, 2, 3), E_INVALIDARG);
  EXPECT_EQ(one.ModelDataCount(), 24u);
}

TEST(CalModel, NameListsFollowTheMode) {
  auto linear = Loaded(1, 1);
  EXPECT_EQ(linear->NameList(1).size(), 23u);
  EXPECT_EQ(linear->NameList(1).back(), "IRCLinearDetectorDistanceMM");
  EXPECT_EQ(linear->NameList(3).back(), "IRCFocusMassDA");
  auto precursor = Loaded(1, 4);
  EXPECT_EQ(precursor->NameList(1).back(), "IRCReflectorDetectorDistanceMM");
  EXPECT_EQ(precursor->NameList(3).size(), 7u);
  EXPECT_EQ(precursor->NameList(3).back(), "IRCHighMassCutoffDA");
  auto other = Loaded(2, 3);
  EXPECT_EQ(other->NameList(1).size(), 22u);
  EXPECT_EQ(other->NameList(3).size(), 5u);
  EXPECT_EQ(other->GetCalibrationEquationId(), 0);
  EXPECT_EQ(other->GetCoefficientCount(), 0);
  // Missing optional parameters keep their documented starts.
  EXPECT_EQ(linear->generalValues[15], 1.0);
  EXPECT_EQ(linear->generalValues[16], 1.0);
  EXPECT_EQ(linear->generalValues[17], 1.0);
  EXPECT_EQ(linear->generalValues[18], 5.0);
}

TEST(CalModel, EquationsAndCoefficientCountsPerModelAndMode) {
  struct Case {
    int model, mode, equation, count;
  } cases[] = {{1, 1, 10, 3}, {1, 2, 10, 3}, {1, 4, 13, 5}, {2, 1, 10, 3},
               {2, 2, 10, 3}, {2, 4, 12, 4}, {3, 2, 10, 3}, {3, 4, 12, 4}};
  for (const auto& c : cases) {
    auto model = Loaded(c.model, c.mode);
    ASSERT_EQ(Compute(*model), S_OK) << c.model << "/" << c.mode;
    EXPECT_EQ(model->GetCalibrationEquationId(), c.equation);
    EXPECT_EQ(model->GetCoefficientCount(), c.count);
    if (c.mode == 4) {
      EXPECT_EQ(model->Coefficients()[3], 1000.0);  // the precursor mass
    }
    for (double v : Coeffs(*model)) EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(model->Coefficients()[1], 0.0);
  }
}

TEST(CalModel, LinearModeMatchesFieldFreeFlightFormula) {
  // At rest in the source and without offsets, c1 = C V / L^2 with the effective length L of the flight path.
  Instrument in;
  auto model = Loaded(1, 1, in);
  ASSERT_EQ(Compute(*model), S_OK);
  const double* d = in.distances;
  const double* u = in.potentials;
  const double V = u[0];
  const double k0 = u[0] / (u[0] - u[1]);
  const double s0 = d[1] - d[0], s1 = d[2] - d[1], s2 = d[5] - d[3], s8 = d[17] - d[15];
  const double source = 2 * s1 / (1 / std::sqrt(k0) + 1) + 2 * std::sqrt(k0) * s0;
  const double lens1 = 2 * s2 / (std::sqrt(1 - u[2] / V) + 1);
  const double lens2 = 2 * s8 / (std::sqrt(1 - u[6] / V) + 1);
  const double drift = 1800.0 - (s2 + d[2]) - s8;
  const double L = source + lens1 + lens2 + drift;
  const double c1 = 4.0 / (4.55286 * 4.55286) * V / (L * L);
  EXPECT_NEAR(model->Coefficients()[1] / c1, 1.0, 1e-12);
  EXPECT_EQ(model->Coefficients()[2], 0.0);  // no initial velocity, no velocity term
  EXPECT_EQ(model->Coefficients()[0], 0.0);

  // Equation 10 converts with these coefficients both ways, also with c2 = 0, and the acquisition window
  // is the flight time of the analysed mass range.
  auto eq = nqcal::CreateCalEquation(10);
  ASSERT_EQ(eq->SetCoeffValues(model->Coefficients(), model->Coefficients()), S_OK);
  double t = 0, m = 0;
  ASSERT_EQ(eq->MassToTime(in.massMin, &t), S_OK);
  EXPECT_NEAR(t / model->Interim()[65], 1.0, 1e-12);
  ASSERT_EQ(eq->TimeToMass(t, &m), S_OK);
  EXPECT_NEAR(m / in.massMin, 1.0, 1e-12);
  EXPECT_NEAR(Delay(*model, "IRCAcquisitionEndTimeNS") / std::sqrt(in.massMax / c1), 1.0, 1e-12);
}

TEST(CalModel, EachModeMatchesItsFlightFormulasWithVelocityAndAFactor) {
  // Ions leaving the source at 300 m/s, and an a-factor of 1.25, which scales c1 in the reflector mode, c1 by the
  // path ratio in the linear mode, and only the gate times in the precursor mode. The expected values were worked
  // out apart from this code, from the instrument's geometry: the effective lengths of source, lenses, retarding
  // lens and two-stage mirror, the source-1 delay in whole timer steps and the whole-ns source-2 delay.
  struct Case {
    int mode;
    double aFactor, source2DelayOffset;
    double c0, c1, c2, c4, lowGate, highGate, acquisitionStart, acquisitionEnd;
  };
  const Case cases[] = {
      {1, 1.25, 0.0, 0.0, 1.3482258720340642e-06, 6.7182176900026986e-06, 0.0, 1127.885009101017, 1.0,
       8611.711928280698, 60869.160666134354},
      {2, 1.25, 0.0, 0.0, 7.414358601611505e-07, 4.789439182547881e-06, 0.0, 1127.854451425821, 1.0, 11612.945974409138,
       82092.05048017133},
      {4, 1.0, 0.0, 5746.0, 7.179660918150073e-07, 0.005652542311422644, 0.8717551143032606, 1128.1754582809672,
       5623.986974089182, 17526.698491562624, 88142.50637961357},
      {4, 1.25, 0.0, 5746.0, 7.179660918150073e-07, 0.005652542311422644, 0.8717551143032606, 707.9554133970944,
       3595.1490797557094, 17526.698491562624, 88142.50637961357},
      // A source-2 delay offset of 12 ns lengthens the effective second-source gap by 2 sqrt(E74 / mP) 12 / K.
      {4, 1.0, 12.0, 5790.0, 7.216541763980314e-07, 0.005753110160024028, 0.9120808024938221, 1128.1754582809672,
       5623.986974089182, 17540.18235852562, 87956.97074023579},
  };
  for (const Case& c : cases) {
    Instrument in;
    in.velocity = 300.0;
    auto model = Loaded(1, c.mode, in);
    model->generalValues[19] = c.aFactor;
    model->generalValues[14] = c.source2DelayOffset;
    ASSERT_EQ(Compute(*model), S_OK) << c.mode;
    const auto coeffs = Coeffs(*model);
    EXPECT_EQ(coeffs[0], c.c0) << c.mode;  // the whole-ns source-2 delay in the precursor mode
    EXPECT_NEAR(coeffs[1] / c.c1, 1.0, 1e-10) << c.mode << " a " << c.aFactor;
    EXPECT_NEAR(coeffs[2] / c.c2, 1.0, 1e-10) << c.mode << " a " << c.aFactor;
    EXPECT_NEAR(Delay(*model, "IRCLowMassTISDelayNS") / c.lowGate, 1.0, 1e-10) << c.mode << " a " << c.aFactor;
    EXPECT_NEAR(Delay(*model, "IRCHighMassTISDelayNS") / c.highGate, 1.0, 1e-10) << c.mode << " a " << c.aFactor;
    EXPECT_NEAR(Delay(*model, "IRCAcquisitionStartTimeNS") / c.acquisitionStart, 1.0, 1e-10) << c.mode;
    EXPECT_NEAR(Delay(*model, "IRCAcquisitionEndTimeNS") / c.acquisitionEnd, 1.0, 1e-10) << c.mode;
    if (c.mode == 4) {
      EXPECT_EQ(coeffs[3], 1000.0);
      EXPECT_NEAR(coeffs[4] / c.c4, 1.0, 1e-10);  // the low-mass correction 5 times the cubed energy ratio
    }
  }
}

TEST(CalModel, ModelsAgreeWhereTheyShouldAndDifferWithVelocity) {
  auto one = Loaded(1, 2), two = Loaded(2, 2);
  ASSERT_EQ(Compute(*one), S_OK);
  ASSERT_EQ(Compute(*two), S_OK);
  EXPECT_EQ(Coeffs(*one), Coeffs(*two));

  Instrument moving;
  moving.velocity = 300.0;
  auto two0 = Loaded(2, 2), three0 = Loaded(3, 2), two300 = Loaded(2, 2, moving), three300 = Loaded(3, 2, moving);
  for (auto* m : {two0.get(), three0.get(), two300.get(), three300.get()}) ASSERT_EQ(Compute(*m), S_OK);
  EXPECT_EQ(Coeffs(*two0), Coeffs(*three0));
  EXPECT_NE(two300->Coefficients()[2], three300->Coefficients()[2]);
  // Model 3 weighs the initial velocity by 0.5 where model 2 weighs it by 2: a quarter of the velocity term.
  EXPECT_EQ(three300->Coefficients()[1], two300->Coefficients()[1]);
  EXPECT_NEAR(three300->Coefficients()[2] / two300->Coefficients()[2], 0.25, 1e-12);
  EXPECT_GT(two300->Coefficients()[2], 0.0);
  EXPECT_NE(Delay(*two300, "IRCAcquisitionEndTimeNS"), Delay(*three300, "IRCAcquisitionEndTimeNS"));
}

TEST(CalModel, SourceDelaysRoundAndStayWithinLimits) {
  CNQCalModel model(1);
  const struct { double in, out1; } source1[] = {{1234.5, 1230.0}, {-15.0, -10.0}, {9.99, 0.0}};
  for (const auto& c : source1) {
    model.SetSource1ManualDelay(c.in);
    EXPECT_EQ(model.source1ManualDelay, c.out1);
  }
  model.SetSource2ManualDelay(99.9);
  EXPECT_EQ(model.source2ManualDelay, 99.0);

  // Manual delays above 6000 ns are cut to 6000; below the timer resolution plus pulse-switch delay raised to it.
  Instrument in;
  in.timerResolution = 5.0;
  for (const auto& [manual, delivered] : {std::pair{8000.0, 6000.0}, std::pair{0.0, 5.0 + 20.0}}) {
    auto m = Loaded(1, 1, in);
    m->generalValues[2] = 20.0;  // pulse-switch 1 delay
    m->source1AutoDelay = false;
    m->SetSource1ManualDelay(manual);
    ASSERT_EQ(Compute(*m), S_OK);
    EXPECT_EQ(m->Interim()[62], delivered);
    EXPECT_EQ(Delay(*m, "IRCSource1DelayNS"), std::max(delivered - 20.0, 5.0));
    // The automatic delay is still reported, in whole timer steps.
    const double automatic = Delay(*m, "IRCSource1AutoCalcDelayNS");
    EXPECT_EQ(std::fmod(automatic, 5.0), 0.0);
  }
}

TEST(CalModel, AutomaticSourceOneDelayFollowsTheSourceGeometry) {
  // The automatic delay is 2 sqrt(m) K k0 s0^2 / sqrt(V) over the mode's effective path, in whole 0.01 ns timer
  // steps. The path subtracts the source's own term 2 sqrt(k0) s0 - 2 s1 / (sqrt(k0) + 1), 6.0 mm here, from the
  // distance to the linear detector (mode 1) or to the middle of the two gates (mode 4), both scaled by 1 / k0
  // and with the lens terms added back: 533.554 mm and 85.029 mm.
  const struct {
    int mode;
    double automatic;
  } cases[] = {{1, 3.62}, {4, 22.71}};
  for (const auto& c : cases) {
    Instrument in;
    in.timerResolution = 0.01;
    auto model = Loaded(1, c.mode, in);
    ASSERT_EQ(Compute(*model), S_OK) << c.mode;
    EXPECT_NEAR(Delay(*model, "IRCSource1AutoCalcDelayNS"), c.automatic, 1e-9) << c.mode;
    EXPECT_NEAR(Delay(*model, "IRCSource1DelayNS"), c.automatic, 1e-9) << c.mode;
  }
}

TEST(CalModel, DelaysOfTheModes) {
  auto reflector = Loaded(1, 2);
  ASSERT_EQ(Compute(*reflector), S_OK);
  const auto delays = reflector->DelayTimes();
  const char* order[] = {"IRCLowMassTISDelayNS",    "IRCHighMassTISDelayNS",          "IRCSource1DelayNS",
                         "IRCSource2DelayNS",       "IRCMetastableSuppressorDelayNS", "IRCAcquisitionStartTimeNS",
                         "IRCAcquisitionEndTimeNS", "IRCSource1AutoCalcDelayNS",      "IRCSource2AutoCalcDelayNS"};
  ASSERT_EQ(delays.size(), 9u);
  for (size_t k = 0; k < delays.size(); ++k) EXPECT_EQ(delays[k].first, order[k]);
  EXPECT_EQ(delays[3].second, 0.0);  // no second source outside the precursor mode, not even raised to TR
  EXPECT_EQ(delays[4].second, 0.0);
  EXPECT_EQ(delays[1].second, 1.0);  // no high-mass gate: delivered as the timer resolution
  EXPECT_LT(delays[5].second, delays[6].second);

  auto precursor = Loaded(1, 4);
  precursor->source2AutoDelay = false;
  precursor->SetSource2ManualDelay(99.9);
  ASSERT_EQ(Compute(*precursor), S_OK);
  EXPECT_EQ(Delay(*precursor, "IRCSource2DelayNS"), 99.0);
  EXPECT_GT(Delay(*precursor, "IRCMetastableSuppressorDelayNS"), 99.0);
}

TEST(CalModel, ValidationReportsEveryFailedCheck) {
  using Names = std::vector<std::string>;
  auto fresh = [](int mode, auto change) {
    auto m = Loaded(1, mode);
    change(*m);
    return m->ValidateValues();
  };
  EXPECT_EQ(fresh(2, [](CNQCalModel& m) { m.generalValues[17] = 0.0; }), Names{"IRCParamBFactor"});
  // A minimum below 0.5 Da is reported once; the focus mass has a check of its own.
  EXPECT_EQ(fresh(1, [](CNQCalModel& m) { m.listValues3[2] = 0.4; }), Names{"IRCAnalysisMassMinDA"});
  EXPECT_EQ(fresh(1, [](CNQCalModel& m) { m.listValues3[5] = 0.3; }), (Names{"IRCFocusMassDA", "IRCFocusMassDA"}));
  EXPECT_EQ(fresh(2, [](CNQCalModel& m) { m.listValues3[3] = 500.0; }), Names{"IRCAnalysisMassMaxDA"});
  EXPECT_EQ(fresh(4, [](CNQCalModel& m) { m.listValues3[6] = 900.0; }), Names{"IRCHighMassCutoffDA"});
  EXPECT_EQ(fresh(4, [](CNQCalModel& m) { m.listValues3[4] = std::nan(""); }), Names{"IRCLowMassCutoffDA"});
  // The a-factor 0 acts as 1.
  auto zero = Loaded(1, 1), one = Loaded(1, 1);
  zero->generalValues[19] = 0.0;
  one->generalValues[19] = 1.0;
  ASSERT_EQ(Compute(*zero), S_OK);
  ASSERT_EQ(Compute(*one), S_OK);
  EXPECT_EQ(Coeffs(*zero), Coeffs(*one));
}

TEST(CalModel, ComputationFailures) {
  // A mirror stage-1 potential equal to the source potential fails in every mode.
  Instrument flatMirror;
  flatMirror.potentials[7] = flatMirror.potentials[0];
  for (int mode : {1, 2, 4}) {
    auto m = Loaded(1, mode, flatMirror);
    EXPECT_EQ(Compute(*m), E_FAIL) << mode;
  }
  // A collision cell at the source potential: model 2 fails with its own code even in the linear mode.
  Instrument hotCell;
  hotCell.potentials[4] = 20.0;
  auto one = Loaded(1, 1, hotCell), two = Loaded(2, 1, hotCell);
  EXPECT_EQ(Compute(*one), S_OK);
  EXPECT_EQ(Compute(*two), kComputationFailed);
  // No timer resolution: no delay in whole timer steps exists.
  Instrument noTimer;
  noTimer.timerResolution = 0.0;
  auto m = Loaded(1, 1, noTimer);
  EXPECT_EQ(Compute(*m), E_FAIL);
  // The second intake makes only coefficients: four of them for equation 10 in the linear mode of model 1.
  auto lite = Loaded(1, 1);
  ASSERT_TRUE(lite->ValidateValues2());
  lite->CreateRegions();
  ASSERT_EQ(lite->Compute2(), S_OK);
  EXPECT_EQ(lite->GetCoefficientCount(), 4);
  EXPECT_EQ(lite->Interim()[65], 0.0);
}
