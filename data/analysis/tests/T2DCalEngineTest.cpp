/*
 * Tests the T2D calibration engine on its own, without data files. An engine gets its calibration
 * from a parameter set or from a context text of key=value lines, and the tests follow it through
 * conversion, copying, comparison, fitting and reverting to the defaults. Default and current
 * coefficients are kept apart throughout: conversions use the current ones, and reverting replaces
 * these with the defaults. Text input is taken whole or not at all, so a refused context must
 * leave the engine as it was.
 */
#include "data/analysis/VXT2DCalEngine.h"
#include "data/analysis/tests/T2DTestFixture.h"

#include <memory>

using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

class T2DCalEngineTest : public t2dtest::T2DServerTest {
 protected:
  // A calibration parameter set as the reader delivers one.
  ComPtr<INQParameterSet> CalSet(int32_t mode = 4, std::vector<double> defaults = {45.0, 1.1e-6, 2e-5},
                                 std::vector<double> current = {46.0, 1.2e-6, 2e-5}, int32_t equation = 10) {
    // The two coefficient sets differ on purpose, 45 against 46 in the first value, so a test can
    // tell which one was used. Equation 10 goes with three coefficients and equation 13, used
    // further down, with five.
    ComPtr<INQParameterSet> set = NewSet();
    Put(set.Get(), "IRCInstrumentSerialNumber", Variant("SN-4021"));
    Put(set.Get(), "IRCIonAnalysisMode", Variant(mode));
    Put(set.Get(), "IRCCalibrationEquationId", Variant(equation));
    Put(set.Get(), "IRCDefaultCalibrationCoefficients", Doubles(defaults));
    Put(set.Get(), "IRCCurrentCalibrationCoefficients", Doubles(current));
    return set;
  }
  std::unique_ptr<VXT2DCalEngine> Engine(ComPtr<INQParameterSet> set) {
    auto engine = std::make_unique<VXT2DCalEngine>();
    EXPECT_EQ(engine->SetParams(set.Get()), S_OK);
    return engine;
  }
  static std::vector<double> Consts(VXT2DCalEngine& e) {
    // GetCalConsts receives no length, so the array must be sized from GetNumCalConsts first.
    std::vector<double> c(e.GetNumCalConsts());
    if (!c.empty()) {
      EXPECT_EQ(e.GetCalConsts(c.data()), 1);
    }
    return c;
  }
};

TEST_F(T2DCalEngineTest, CoefficientTextRoundTripsAndRefusesWhatIsNotADoubleArray) {
  std::string text;
  Variant v = Doubles({1.5, 2, 0.000123});
  EXPECT_EQ(VXT2DCalEngine::SafeArrayToCSV(&v, text), S_OK);
  EXPECT_EQ(text, "1.5,2,0.000123");
  Variant back;
  EXPECT_EQ(VXT2DCalEngine::CSVToSafeArray(text, &back), S_OK);
  EXPECT_EQ(back.vt, VT_ARRAY | VT_R8);
  EXPECT_EQ(ToDoubles(back), (std::vector<double>{1.5, 2, 0.000123}));

  // By reference, and the full precision of the form.
  Variant precise = Doubles({1.0 / 3.0, -2.5e-300});
  SAFEARRAY* sa = precise.parray;
  VARIANT byRef{};
  byRef.vt = VT_BYREF | VT_ARRAY | VT_R8;
  byRef.pparray = &sa;
  EXPECT_EQ(VXT2DCalEngine::SafeArrayToCSV(&byRef, text), S_OK);
  EXPECT_EQ(text, "0.333333333333333,-2.5e-300");

  Variant empty = Doubles({});
  // The old text must be replaced even when there is nothing to write.
  text = "stale";
  EXPECT_EQ(VXT2DCalEngine::SafeArrayToCSV(&empty, text), S_OK);
  EXPECT_EQ(text, "");
  EXPECT_EQ(VXT2DCalEngine::CSVToSafeArray("", &back), S_OK);
  EXPECT_TRUE(ToDoubles(back).empty());

  Variant number(3.0);
  EXPECT_EQ(VXT2DCalEngine::SafeArrayToCSV(&number, text), E_FAIL);
  EXPECT_EQ(VXT2DCalEngine::SafeArrayToCSV(nullptr, text), E_POINTER);
  // One bad element refuses the whole list, even after a good one: no number, trailing characters,
  // not finite, or too large for a double. The output is emptied too, so no earlier array remains
  // in it.
  for (const char* bad : {"1,abc", "1,2x", "1,nan", "1,1e999"}) {
    EXPECT_EQ(VXT2DCalEngine::CSVToSafeArray(bad, &back), E_INVALIDARG) << bad;
    EXPECT_EQ(back.vt, VT_EMPTY) << bad;
  }
}

TEST_F(T2DCalEngineTest, ContextRoundTripsAllSevenKeysAndTheLowSixtyFourBitsOfThePeakList) {
  ComPtr<INQParameterSet> set = CalSet(8);
  DECIMAL id{};
  id.Hi32 = 7;
  // A DECIMAL holds 96 bits, and the context keeps Mid32 and Lo32 as two unsigned numbers. The top
  // bit is set here, so a signed conversion would show as a negative number.
  id.Mid32 = 0xFFFFFFFEu;
  id.Lo32 = 12345;
  Put(set.Get(), "IRCCalibrationPeakListID", Variant(id));
  Put(set.Get(), "IRCCalibrationState", Variant(int32_t{1}));
  auto engine = Engine(set);
  std::string context;
  ASSERT_EQ(engine->WriteCalContext(context), 1);
  EXPECT_EQ(context,
            "IRCInstrumentSerialNumber=SN-4021\n"
            "IRCIonAnalysisMode=8\n"
            "IRCCalibrationEquationId=10\n"
            "IRCCalibrationState=1\n"
            "IRCDefaultCalibrationCoefficients=45,1.1e-06,2e-05\n"
            "IRCCurrentCalibrationCoefficients=46,1.2e-06,2e-05\n"
            "IRCCalibrationPeakListID=4294967294,12345\n");

  VXT2DCalEngine restored;
  EXPECT_EQ(restored.Recalibrated(), 0);
  ASSERT_EQ(restored.ReadCalContext(context), 1);
  EXPECT_EQ(restored.Recalibrated(), 1);
  EXPECT_EQ(restored.GetInstrumentMode(), VXT2DCalEngine::MODE_PSD);
  EXPECT_STREQ(restored.GetInstSerialNum(), "SN-4021");
  EXPECT_EQ(Consts(restored), (std::vector<double>{46.0, 1.2e-6, 2e-5}));
  std::string again;
  ASSERT_EQ(restored.WriteCalContext(again), 1);
  // Writing the restored engine gives the same text again, so key order and number format are
  // stable and nothing more is lost after Hi32.
  EXPECT_EQ(again, context);
  std::string value;
  ASSERT_EQ(restored.QueryParameter("IRCCalibrationPeakListID", value), CALPARAM_DONE);
  // The two halves are joined into one unsigned 64-bit number, here 18446744065119629369, which is
  // beyond the signed range.
  EXPECT_EQ(value, std::to_string((uint64_t{0xFFFFFFFEu} << 32) | 12345));  // Hi32 dropped
  EXPECT_DOUBLE_EQ(restored.TimeToMass(20000.0), engine->TimeToMass(20000.0));
}

TEST_F(T2DCalEngineTest, ABadContextIsRefusedWholeAndTheEngineKeepsItsCalibration) {
  auto engine = Engine(CalSet());
  std::string good;
  ASSERT_EQ(engine->WriteCalContext(good), 1);
  // Swaps the value of one line and keeps its line end. The key must occur in good: otherwise find
  // gives npos and the last substr throws.
  const auto replace = [&](const std::string& key, const std::string& value) {
    const size_t at = good.find(key + "=");
    const size_t end = good.find('\n', at);
    return good.substr(0, at) + key + "=" + value + good.substr(end);
  };
  std::string million;
  for (int i = 0; i < 1000000; ++i) million += "1,";
  const std::string cases[] = {
      "",
      good.substr(0, good.find("IRCCalibrationPeakListID")),  // a key missing
      replace("IRCCurrentCalibrationCoefficients", "46,abc,2e-05"),
      replace("IRCCurrentCalibrationCoefficients", "46,1.2e-06"),  // wrong count for the equation
      replace("IRCCurrentCalibrationCoefficients", million),
      replace("IRCCalibrationPeakListID", "4294967296,1"),
      replace("IRCCalibrationPeakListID", "1,-1"),
      replace("IRCCalibrationPeakListID", "12"),
      replace("IRCCalibrationEquationId", "ten"),
      replace("IRCIonAnalysisMode", "99999999999"),
  };
  // Taken once before the loop. The same engine meets each case in turn, so a change left behind
  // by any of them fails the checks.
  const double before = engine->TimeToMass(20000.0);
  for (const std::string& context : cases) {
    // Cut to 300 characters because one of the contexts is about two million characters long.
    EXPECT_EQ(engine->ReadCalContext(context), 0) << context.substr(0, 300);
    EXPECT_EQ(engine->ImportExternalCalib(context), 0);
    EXPECT_EQ(engine->Recalibrated(), 0);
    EXPECT_EQ(Consts(*engine), (std::vector<double>{46.0, 1.2e-6, 2e-5}));
    EXPECT_DOUBLE_EQ(engine->TimeToMass(20000.0), before);
  }
}

TEST_F(T2DCalEngineTest, IonAnalysisModesMapToInstrumentModes) {
  const struct {
    int32_t ionMode;
    int mode;
  } cases[] = {{8, 2}, {4, 3}, {2, 1}, {1, 0}, {16, 0}};
  // The numbers do not rise together: 8 gives 2 but 4 gives 3. Both 1 and 16 end at 0.
  for (const auto& c : cases) EXPECT_EQ(Engine(CalSet(c.ionMode))->GetInstrumentMode(), c.mode) << c.ionMode;
}

TEST_F(T2DCalEngineTest, PrecursorMassIsTheFourthDefaultCoefficient) {
  // Index 3 holds 1234.5 in the first engine. The second has three coefficients and so no fourth,
  // which is reported as -1.
  EXPECT_DOUBLE_EQ(
      Engine(CalSet(4, {1, 2e-6, 3e-5, 1234.5, 0.5}, {1, 2e-6, 3e-5, 1234.5, 0.5}, 13))->GetPreCursorMass(), 1234.5);
  EXPECT_DOUBLE_EQ(Engine(CalSet())->GetPreCursorMass(), -1.0);
}

TEST_F(T2DCalEngineTest, CompatibilityComparesEquationAndEveryConstant) {
  auto engine = Engine(CalSet());
  EXPECT_EQ(engine->InspectCompatability(engine.get()), 1);
  auto other = Engine(CalSet());
  std::vector<double> c = Consts(*other);
  // A relative change of 1e-7 in one constant is enough, so the comparison has no tolerance of
  // that size.
  c[1] *= 1.0000001;
  ASSERT_EQ(other->SetCalConsts(c.data()), 1);
  EXPECT_EQ(other->Recalibrated(), 1);
  EXPECT_EQ(engine->InspectCompatability(other.get()), 0);
  // The equation is the same in both engines; differing constants are reported under this code as
  // well.
  EXPECT_EQ(engine->GetLastErrorCode(), CALERR_EQUATION);
  EXPECT_EQ(engine->InspectCompatability(nullptr), 0);
  // Another equation, or another number of constants, is not compatible either.
  auto longer = Engine(CalSet(4, {1, 2e-6, 3e-5, 1000, 0.5}, {1, 2e-6, 3e-5, 1000, 0.5}, 13));
  EXPECT_EQ(engine->InspectCompatability(longer.get()), 0);
}

TEST_F(T2DCalEngineTest, ParametersCopiesAndConversions) {
  auto engine = Engine(CalSet());
  std::string value;
  // A refused name is one the engine knows but will not change, and the query below still gives
  // 10. A name it does not know has a code of its own.
  EXPECT_EQ(engine->SetParameter("IRCCalibrationEquationId", "11"), CALPARAM_REFUSED);
  EXPECT_EQ(engine->QueryParameter("NoSuchParameter", value), CALPARAM_UNKNOWN);
  EXPECT_EQ(engine->QueryParameter("IRCCalibrationEquationId", value), CALPARAM_DONE);
  EXPECT_EQ(value, "10");

  std::vector<double> c = Consts(*engine);
  c[0] = 40.0;
  ASSERT_EQ(engine->SetCalConsts(c.data()), 1);
  std::unique_ptr<VXAnalysisCalEngine> copy(engine->Copy());
  ASSERT_NE(copy, nullptr);
  // The copy takes over the changed constants but not the mark that they were changed.
  EXPECT_EQ(static_cast<VXT2DCalEngine*>(copy.get())->Recalibrated(), 0);
  EXPECT_EQ(Consts(*static_cast<VXT2DCalEngine*>(copy.get())), c);

  // One value and the array form agree, both ways.
  double values[] = {15000.0, 20000.0, 30000.0};
  // Converts in place: values holds masses after this call and times again after the way back, to
  // within rounding.
  ASSERT_EQ(engine->TimeToMassArray(values, 3), S_OK);
  EXPECT_DOUBLE_EQ(values[1], engine->TimeToMass(20000.0));
  EXPECT_GT(values[2], values[0]);
  ASSERT_EQ(engine->MassToTimeArray(values, 3), S_OK);
  EXPECT_NEAR(values[1], 20000.0, 1e-6);
  EXPECT_NEAR(engine->MassToTime(engine->TimeToMass(25000.0)), 25000.0, 1e-6);

  // Reverting brings back the default coefficients.
  ASSERT_EQ(engine->ComputeDefaultCal(), 1);
  EXPECT_EQ(engine->Recalibrated(), 0);
  // The first constant is 45, the default, and neither the 40 set above nor the 46 the engine
  // started with.
  EXPECT_EQ(Consts(*engine), (std::vector<double>{45.0, 1.1e-6, 2e-5}));
}

TEST_F(T2DCalEngineTest, FittingToMatchedPeaksMovesTheCalibrationOntoTheReferences) {
  auto engine = Engine(CalSet());
  // Peaks observed on the current mass axis; references 0.1 % higher.
  std::vector<VXPeakTableElement> peaks;
  std::vector<double> masses;
  for (double t : {15000.0, 20000.0, 25000.0, 30000.0}) {
    const double m = engine->TimeToMass(t);
    // The masses come from an engine with the same calibration as those fitted below, so each peak
    // can be traced back to its time.
    peaks.emplace_back(m, 1000.0, 0, 0, 0, 0, 0, 0, 0, m, 0, m - 0.1, 0, m + 0.1, 0);
    masses.push_back(m * 1.001);
  }
  // The third argument is the number of peaks to use; none, or 5 when only 4 are given, is
  // refused.
  EXPECT_EQ(engine->ComputeCalConsts(peaks, masses, 0, 1, 0), 0);
  EXPECT_EQ(engine->ComputeCalConsts(peaks, masses, 5, 1, 0), 0);  // more than the peaks given
  for (int weighting : {0, 1, 2}) {
    // A new engine for each weighting, so that no fit starts from the result of the one before.
    auto fitted = Engine(CalSet());
    ASSERT_EQ(fitted->ComputeCalConsts(peaks, masses, 4, weighting, 1), 1) << weighting;
    EXPECT_EQ(fitted->Recalibrated(), 1);
    // The tolerance is a hundredth of the 0.1 % shift, so an engine left unfitted would fail here.
    EXPECT_NEAR(fitted->TimeToMass(20000.0), masses[1], masses[1] * 1e-5) << weighting;
  }
}

// Without the calibration server there is no calibration object: every operation fails quietly.
class T2DCalEngineWithoutServer : public PrivateRegistryTest {};

TEST_F(T2DCalEngineWithoutServer, EveryOperationFailsQuietly) {
  VXT2DCalEngine engine;
  std::string text;
  double v[2] = {1, 2};
  EXPECT_EQ(engine.TimeToMass(20000.0), 0.0);
  EXPECT_EQ(engine.MassToTime(1000.0), 0.0);
  // Without a calibration object even a known parameter name is refused rather than answered.
  EXPECT_EQ(engine.QueryParameter("IRCCalibrationEquationId", text), CALPARAM_REFUSED);
  EXPECT_EQ(engine.WriteCalContext(text), 0);
  EXPECT_EQ(engine.ReadCalContext("IRCInstrumentSerialNumber=1\n"), 0);
  EXPECT_EQ(engine.GetNumCalConsts(), 0);
  EXPECT_EQ(engine.GetCalConsts(v), 0);
  EXPECT_EQ(engine.SetCalConsts(v), 0);
  EXPECT_EQ(engine.ComputeDefaultCal(), 0);
  EXPECT_EQ(engine.Copy(), nullptr);
  EXPECT_EQ(engine.TimeToMassArray(v, 2), E_POINTER);
  // An engine normally matches itself, but without a calibration there is nothing to compare.
  EXPECT_EQ(engine.InspectCompatability(&engine), 0);
}

}  // namespace
