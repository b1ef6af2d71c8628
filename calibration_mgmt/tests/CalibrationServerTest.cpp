/*
 * Tests the calibration and instrument-calibration objects from outside, through COM: they are
 * created by ProgID, filled from parameter sets, and judged by their HRESULTs and the numbers they
 * give back. CalibrationSet and InstrumentSet build complete inputs, and many failure tests start
 * from one of these and overwrite a single parameter. A conversion, GetParams or Copy before a
 * successful SetParams is expected to give E_FAIL. An instrument description leads to an ordinary
 * calibration through GetCalObject, which is then checked with the same conversion and parameter
 * calls.
 */
#include "calibration_mgmt/CNQCalModel.h"
#include "calibration_mgmt/INQCalibration.h"
#include "calibration_mgmt/tests/ServerFixture.h"
#include "NQParamLib/GetDoubleParam.h"
#include "platform/com/MessageTable.h"

#include <cmath>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

// The helpers build new objects on every call, so a test may change the set it receives without
// affecting another one.
class CalibrationServer : public ServerFixture {
 protected:
  // These four parameters are enough for SetParams to succeed. A later Put on the returned set
  // replaces a value by name, which is how tests turn it into a foreign or mismatched calibration.
  static ComPtr<INQParameterSet> CalibrationSet(LONG equation, const std::vector<double>& coeffs) {
    auto set = NewSet();
    Put(set.Get(), "IRCInstrumentSerialNumber", Variant("SN-4021"));
    Put(set.Get(), "IRCCalibrationEquationId", Variant(int32_t(equation)));
    Put(set.Get(), "IRCIonAnalysisMode", Variant(int32_t{2}));
    Put(set.Get(), "IRCDefaultCalibrationCoefficients", Doubles(coeffs));
    return set;
  }
  // The check is EXPECT because ASSERT can be used only in functions that return void. If loading
  // fails, the test is marked as failed but still goes on with the returned object. The default
  // coefficients put the time origin at 45.
  static ComPtr<INQCalibration> Loaded(LONG equation = 10, const std::vector<double>& c = {45.0, 1.1e-6, 2e-5}) {
    auto cal = Create<INQCalibration>("NQCalibrationMgmt.NQCalibration.1");
    EXPECT_EQ(cal->SetParams(CalibrationSet(equation, c).Get(), nullptr), S_OK);
    return cal;
  }

  // A whole instrument description: every parameter the model's name lists ask for.
  static ComPtr<INQParameterSet> InstrumentSet(int model, int mode) {
    auto set = NewSet();
    Put(set.Get(), "IRCInstrumentSerialNumber", Variant("SN-4021"));
    Put(set.Get(), "IRCTOFHardwareConfigurationId", Variant(int32_t{1}));
    Put(set.Get(), "IRCCalibrationModelId", Variant(int32_t(model)));
    Put(set.Get(), "IRCIonAnalysisMode", Variant(int32_t(mode)));
    Put(set.Get(), "IRCSource1AutoCalcDelayBoolean", Variant(true));
    Put(set.Get(), "IRCSource2AutoCalcDelayBoolean", Variant(true));
    // The model object serves here as the source of the parameter names. The mode is set before
    // Init and the lists are read after it, so keep that order.
    CNQCalModel names(model);
    names.SetIonAnalysisMode(mode);
    names.Init();
    // Values meet their names by position: entry i belongs to name i of list 1, and the two arrays
    // below work the same way for lists 2 and 3. Reordering either side describes a different
    // instrument. The last distance depends on the mode.
    const double distances[] = {0,
                                3,
                                10,
                                50,
                                60,
                                70,
                                300,
                                320,
                                400,
                                410,
                                420,
                                460,
                                450,
                                470,
                                480,
                                600,
                                620,
                                640,
                                700,
                                1500,
                                1520,
                                1600,
                                mode == 1 ? 1800.0 : 1000.0};
    const double potentials[] = {20, 14, 10, 5, 1, 8, 8, 16, 22};
    const double list3[] = {0.0, 1.0, 100.0, 5000.0, 50.0, 1000.0, 1100.0};
    const double* values[] = {distances, potentials, list3};
    for (int list = 1; list <= 3; ++list) {
      const auto& n = names.NameList(list);
      // Lists count from 1 and the value arrays from 0, hence list - 1. Each value array must be
      // at least as long as its name list, so a name added to a list needs a value above.
      for (size_t i = 0; i < n.size(); ++i) Put(set.Get(), n[i].c_str(), Variant(values[list - 1][i]));
    }
    return set;
  }
};

// Checks what holds before any parameters are loaded: the registry entries, the defaults of a new
// object and the message texts.
TEST_F(CalibrationServer, NewObjectAndMessageTexts) {
  for (const char* clsid : {"{AADD6242-93E2-43F7-88AF-3F4871AE1594}", "{34F43C06-F4B3-409B-9F4C-F97CB7875F46}"})
    EXPECT_EQ(ClassesValue(std::string("CLSID\\") + clsid + "\\InprocServer32", "ThreadingModel"), "Both");
  // CurVer leads from the ProgID without a version to the versioned one, so it must change
  // together with the registered version.
  EXPECT_EQ(ClassesValue("NQCalibrationMgmt.NQInstrCalib\\CurVer"), "NQCalibrationMgmt.NQInstrCalib.1");
  EXPECT_EQ(ClassesValue("NQCalibrationMgmt.NQCalibration.1"), "NQCalibration Class");
  // Created by the ProgID without a version, while most tests here use the one ending in .1; both
  // have to resolve.
  auto cal = Create<INQCalibration>("NQCalibrationMgmt.NQCalibration");
  double m = 1.0;
  EXPECT_EQ(cal->TimeToMass(100.0, &m), E_FAIL);
  ComPtr<INQParameterSet> out;
  EXPECT_EQ(cal->GetParams(&out), E_FAIL);
  ComPtr<INQCalibration> copy;
  EXPECT_EQ(cal->Copy(&copy), E_FAIL);
  LONG id = 0;
  // A new object already answers with equation 10 although it has no coefficients, so a valid id
  // does not show that the object can convert.
  EXPECT_EQ(cal->GetEquationId(&id), S_OK);
  EXPECT_EQ(id, 10);
  Variant peakList;
  EXPECT_EQ(cal->get_PeakListID(&peakList), S_OK);
  EXPECT_EQ(peakList.vt, VT_DECIMAL);
  EXPECT_EQ(korvane::com::MessageTable::Lookup(E_CAL_SERIAL_MISMATCH, {"x"}).value_or(""),
            "Calibration: Instrument Serial Number is missing [x].\r\n");
  // No insert is passed, so the %1 placeholder stays in the text. The trailing spaces and line
  // breaks belong to the message and are compared exactly.
  EXPECT_EQ(korvane::com::MessageTable::Lookup(E_CAL_COMPUTATION_FAILED).value_or(""),
            "Calibration: Computation failed[%1].\r\n\r\n\r\n   \r\n");
  EXPECT_FALSE(korvane::com::MessageTable::Lookup(E_CAL_EQUATION_MISMATCH).has_value());
}

TEST_F(CalibrationServer, GetDoubleParamReadsAndConverts) {
  auto set = NewSet();
  Put(set.Get(), "Text", Variant("2.5"));
  Put(set.Get(), "Word", Variant("volts"));
  Put(set.Get(), "Whole", Variant(int32_t{7}));
  double out = -1.0;
  Bstr text("Text"), word("Word"), whole("Whole"), missing("Missing");
  // Each of the three pointers is left out in turn while the other two are valid, so every null
  // check is reached by itself.
  EXPECT_EQ(GetDoubleParam(nullptr, &text, &out), E_POINTER);
  EXPECT_EQ(GetDoubleParam(set.Get(), nullptr, &out), E_POINTER);
  EXPECT_EQ(GetDoubleParam(set.Get(), &text, nullptr), E_POINTER);
  // ASSERT is used where a value is read next: if the call fails, the test stops instead of
  // comparing a stale result. Text "2.5" and the integer 7 are both converted to double.
  ASSERT_EQ(GetDoubleParam(set.Get(), &text, &out), S_OK);
  EXPECT_EQ(out, 2.5);
  ASSERT_EQ(GetDoubleParam(set.Get(), &whole, &out), S_OK);
  EXPECT_EQ(out, 7.0);
  // The marker -1.0 is set again because the successful reads overwrote it. The last check then
  // shows that neither the unconvertible word nor the missing name wrote to the output.
  out = -1.0;
  EXPECT_EQ(GetDoubleParam(set.Get(), &word, &out), DISP_E_TYPEMISMATCH);
  EXPECT_TRUE(FAILED(GetDoubleParam(set.Get(), &missing, &out)));
  EXPECT_EQ(out, -1.0);
}

TEST_F(CalibrationServer, SetParamsReportsMissingNamesAndRefusesUnknownEquations) {
  auto cal = Create<INQCalibration>("NQCalibrationMgmt.NQCalibration.1");
  auto set = NewSet();
  Put(set.Get(), "IRCCalibrationEquationId", Variant(int32_t{10}));
  Put(set.Get(), "IRCDefaultCalibrationCoefficients", Doubles({45.0, 1.1e-6, 2e-5}));
  auto errors = NewSet();
  // The set holds the equation and the coefficients but no serial number and no mode. Both missing
  // names are reported in one call, so the check does not stop at the first.
  EXPECT_EQ(cal->SetParams(set.Get(), errors.Get()), E_FAIL);
  EXPECT_EQ(Names(errors.Get()), (std::vector<std::string>{"IRCInstrumentSerialNumber", "IRCIonAnalysisMode"}));
  // A missing parameter is entered in the error set by name, with an empty value.
  EXPECT_EQ(Get(errors.Get(), "IRCIonAnalysisMode").vt, VT_EMPTY);
  double m = 0;
  // The refused load leaves the object unable to convert, just as a new one is.
  EXPECT_EQ(cal->TimeToMass(100.0, &m), E_FAIL);
  // This set is complete, so the refusal comes from equation id 14 itself. A null error set is
  // allowed.
  EXPECT_EQ(cal->SetParams(CalibrationSet(14, {1, 2, 3}).Get(), nullptr), E_FAIL);
}

TEST_F(CalibrationServer, ConvertsAndReproducesItselfThroughParameterSets) {
  auto cal = Loaded();
  double t = 0, m = 0;
  // The round trip is judged by the ratio to the starting mass, which makes 1e-9 a relative
  // tolerance. It shows that the two directions are inverses, not that the time itself is right.
  ASSERT_EQ(cal->MassToTime(1234.5, &t), S_OK);
  ASSERT_EQ(cal->TimeToMass(t, &m), S_OK);
  EXPECT_NEAR(m / 1234.5, 1.0, 1e-9);
  Variant peakList;
  ASSERT_EQ(cal->get_PeakListID(&peakList), S_OK);
  EXPECT_EQ(peakList.vt, VT_DECIMAL);

  // The id goes in as a 32-bit integer, although an object without an id reports a DECIMAL.
  Variant id(int32_t{77});
  ASSERT_EQ(cal->put_PeakListID(&id), S_OK);
  ComPtr<INQParameterSet> params;
  ASSERT_EQ(cal->GetParams(&params), S_OK);
  // Seven names come back from four that were loaded: the peak list id, the state and the current
  // coefficients are added. The order is alphabetical because the set sorts its names.
  EXPECT_EQ(Names(params.Get()),
            (std::vector<std::string>{"IRCCalibrationEquationId", "IRCCalibrationPeakListID", "IRCCalibrationState",
                                      "IRCCurrentCalibrationCoefficients", "IRCDefaultCalibrationCoefficients",
                                      "IRCInstrumentSerialNumber", "IRCIonAnalysisMode"}));
  auto again = Create<INQCalibration>("NQCalibrationMgmt.NQCalibration.1");
  ASSERT_EQ(again->SetParams(params.Get(), nullptr), S_OK);
  ComPtr<INQCalibration> copy;
  ASSERT_EQ(cal->Copy(&copy), S_OK);
  // Reloading from the exported set and calling Copy must give the same calibration. Coefficients
  // are compared exactly, so neither route may round them.
  for (INQCalibration* other : {again.Get(), copy.Get()}) {
    Variant a, b;
    ASSERT_EQ(cal->GetCurrentCoeffs(&a), S_OK);
    ASSERT_EQ(other->GetCurrentCoeffs(&b), S_OK);
    EXPECT_EQ(ToDoubles(a), ToDoubles(b));
    LONG mode = 0;
    other->GetInstrumentMode(&mode);
    EXPECT_EQ(mode, 2);
    Variant otherId;
    other->get_PeakListID(&otherId);
    // Lo64 is the low 64 bits of the DECIMAL's integer, where a small id such as 77 fits whole.
    EXPECT_EQ(otherId.decVal.Lo64, 77u);
  }
}

TEST_F(CalibrationServer, ArrayConversions) {
  auto cal = Loaded();
  // Four of ten single-precision times are converted; the rest stay.
  Variant values;
  SAFEARRAY* sa = SafeArrayCreateVector(VT_R4, 0, 10);
  float* f = nullptr;
  SafeArrayAccessData(sa, reinterpret_cast<void**>(&f));
  for (int i = 0; i < 10; ++i) f[i] = 10000.0f + 1000.0f * i;
  SafeArrayUnaccessData(sa);
  values.vt = VT_ARRAY | VT_R4;
  values.parray = sa;
  // The array is converted in place: sa is still the array inside values, and the results are read
  // through it. The data access is ended before the call and taken again afterwards.
  ASSERT_EQ(cal->TimeToMassArray(&values, 4), S_OK);
  SafeArrayAccessData(sa, reinterpret_cast<void**>(&f));
  double expected = 0;
  cal->TimeToMass(10000.0, &expected);
  // The expected mass is narrowed to float first because the result was stored in a
  // single-precision element.
  EXPECT_FLOAT_EQ(f[0], static_cast<float>(expected));
  cal->TimeToMass(13000.0, &expected);
  EXPECT_FLOAT_EQ(f[3], static_cast<float>(expected));  // the fourth is the last one converted
  EXPECT_EQ(f[4], 14000.0f);
  SafeArrayUnaccessData(sa);
  // The count may not exceed the ten elements present.
  EXPECT_EQ(cal->TimeToMassArray(&values, 11), E_INVALIDARG);
  // A plain integer is refused for its type; the count of 0 is not the reason, since 0 is accepted
  // for a real array further down.
  Variant ints(int32_t{3});
  EXPECT_EQ(cal->MassToTimeArray(&ints, 0), E_INVALIDARG);

  Variant series;
  // The arguments are start, step and number of points. Zero points is a success that gives an
  // empty array of doubles, not an empty variant.
  ASSERT_EQ(cal->TimeSeriesToMassArray(1000.0, 1.0, 0, &series), S_OK);
  EXPECT_EQ(series.vt, VT_ARRAY | VT_R8);
  EXPECT_TRUE(ToDoubles(series).empty());
  ASSERT_EQ(cal->TimeSeriesToMassArray(1000.0, 0.5, 1000, &series), S_OK);
  EXPECT_EQ(ToDoubles(series).size(), 1000u);
  // Times before the time origin c0 = 45 convert through the negative root, in a series and in place.
  ASSERT_EQ(cal->TimeSeriesToMassArray(0.0, 1.0, 100, &series), S_OK);
  const std::vector<double> masses = ToDoubles(series);
  ASSERT_EQ(masses.size(), 100u);
  // The step is 1, so element i is the mass at time i. The four picks lie well before the origin,
  // one step before it, exactly on it and after it.
  for (int i : {0, 44, 45, 99}) {
    cal->TimeToMass(i, &expected);
    EXPECT_EQ(masses[static_cast<size_t>(i)], expected) << i;
  }
  EXPECT_EQ(masses[45], 0.0);
  // Before the origin the mass grows again with the distance from it: time 0 is 45 away and time
  // 44 only 1 away, so the earlier time has the larger mass.
  EXPECT_GT(masses[0], masses[44]);
  const std::vector<double> times{0.0, 30.0, 45.0, 10000.0};
  Variant early = Doubles(times);
  // A count of 0 converts the whole array, here all four times.
  ASSERT_EQ(cal->TimeToMassArray(&early, 0), S_OK);
  const std::vector<double> converted = ToDoubles(early);
  ASSERT_EQ(converted.size(), times.size());
  for (size_t i = 0; i < times.size(); ++i) {
    cal->TimeToMass(times[i], &expected);
    EXPECT_EQ(converted[i], expected) << i;
  }
  // A time that has no mass still fails the whole series.
  EXPECT_EQ(cal->TimeSeriesToMassArray(std::nan(""), 1.0, 100, &series), E_FAIL);
  // The variant still held the 100 masses of the earlier series, so the empty type shows that a
  // failed call clears its output.
  EXPECT_EQ(series.vt, VT_EMPTY);
}

TEST_F(CalibrationServer, ArrayConversionsRefuseMislabelledArraysAndUnusableResults) {
  auto cal = Loaded();
  // Four-byte elements under a double label: converting them in place would read and write past the data.
  Variant mislabelled;
  mislabelled.vt = VT_ARRAY | VT_R8;
  mislabelled.parray = SafeArrayCreateVector(VT_R4, 0, 3);
  EXPECT_EQ(cal->TimeToMassArray(&mislabelled, 0), E_INVALIDARG);
  EXPECT_EQ(cal->MassToTimeArray(&mislabelled, 0), E_INVALIDARG);
  // The other two arrays are valid and also have three elements, which leaves the label of the
  // first as the reason for the refusal.
  std::vector<double> obs{500.0, 1500.0, 2500.0};
  Variant theo = Doubles(obs), w = Doubles({1, 1, 1});
  EXPECT_EQ(cal->InternalCal(&mislabelled, &theo, &w), E_FAIL);

  // A non-positive c3 (as a spectrum file may carry) leaves equation 12 without times: a failure, not NaNs.
  auto noTimes = Loaded(12, {45.0, 1.1e-6, 3e-4, -1.0});
  Variant masses = Doubles({1000.0, 2000.0});
  EXPECT_EQ(noTimes->MassToTimeArray(&masses, 0), E_FAIL);
  double t = -7.0;
  EXPECT_EQ(noTimes->MassToTime(1000.0, &t), E_FAIL);

  // A mass that a single-precision element cannot hold is not stored as an infinity.
  auto straight = Loaded(10, {45.0, 1.1e-6, 0.0});
  Variant times;
  times.vt = VT_ARRAY | VT_R4;
  times.parray = SafeArrayCreateVector(VT_R4, 0, 1);
  float* f = nullptr;
  SafeArrayAccessData(times.parray, reinterpret_cast<void**>(&f));
  // Mass grows with the square of time. At roughly 1000 ns per sqrt(Da), a time of 1e30 gives a
  // mass near 1e54, far above the 3.4e38 or so that a float can hold.
  f[0] = 1e30f;
  SafeArrayUnaccessData(times.parray);
  EXPECT_EQ(straight->TimeToMassArray(&times, 0), E_FAIL);
}

TEST_F(CalibrationServer, RecalibrationAndReadOnly) {
  auto cal = Loaded();
  // Read-only refuses new parameters but not recalibration: the external, internal and revert
  // calls below all succeed on this same object.
  ASSERT_EQ(cal->SetReadOnly(), S_OK);
  EXPECT_EQ(cal->SetParams(CalibrationSet(10, {50.0, 1e-6, 0.0}).Get(), nullptr), E_CAL_READ_ONLY);
  // Another instrument's calibration is refused, the state stays.
  auto other = CalibrationSet(10, {45.0, 1.1e-6, 2e-5});
  Put(other.Get(), "IRCInstrumentSerialNumber", Variant("SN-9999"));
  Put(other.Get(), "IRCCurrentCalibrationCoefficients", Doubles({46.0, 1.1e-6, 2e-5}));
  EXPECT_EQ(cal->ExternalCal(other.Get()), E_CAL_SERIAL_MISMATCH);
  // The serial number is put right before the equation is made wrong, so each refusal has a single
  // cause.
  Put(other.Get(), "IRCInstrumentSerialNumber", Variant("SN-4021"));
  Put(other.Get(), "IRCCalibrationEquationId", Variant(int32_t{12}));
  EXPECT_EQ(cal->ExternalCal(other.Get()), E_CAL_EQUATION_MISMATCH);
  // State is 0 with the default coefficients, 2 after an external calibration and 1 after an
  // internal one. The initial -1 is none of these, so a call that wrote nothing would be noticed.
  LONG state = -1;
  cal->GetState(&state);
  EXPECT_EQ(state, 0);
  Put(other.Get(), "IRCCalibrationEquationId", Variant(int32_t{10}));
  ASSERT_EQ(cal->ExternalCal(other.Get()), S_OK);
  cal->GetState(&state);
  EXPECT_EQ(state, 2);

  // Internal calibration: arrays of one length, refitted from exact points.
  std::vector<double> theo = {500.0, 1500.0, 2500.0, 4000.0};
  Variant obs = Doubles(theo), shortTheo = Doubles({500.0, 1500.0, 2500.0}), w = Doubles({1, 1, 1, 1});
  // Three calibrant masses against four observed ones: differing lengths are refused before the
  // matching arrays are tried.
  EXPECT_EQ(cal->InternalCal(&obs, &shortTheo, &w), E_FAIL);
  Variant exact = Doubles(theo);
  ASSERT_EQ(cal->InternalCal(&obs, &exact, &w), S_OK);
  cal->GetState(&state);
  EXPECT_EQ(state, 1);
  ASSERT_EQ(cal->RevertToDefaultCal(), S_OK);
  cal->GetState(&state);
  EXPECT_EQ(state, 0);

  // The weights reach the fit: two peaks of one calibrant at 32000 and 33000 ns from the offset (t = 45 + 1000
  // sqrt(m)), weighed 3 and 1, give the scale (3 * 1000 + 1031.25) / 4 = 1007.8125 ns per sqrt(Da).
  auto weighed = Loaded(10, {45.0, 1e-6, 0.0});
  // The square roots are 32 and 33, which gives the 32000 and 33000 ns. The second peak is matched
  // to mass 1024, so its scale is 33000 / 32 = 1031.25.
  Variant peaks = Doubles({1024.0, 1089.0}), calibrant = Doubles({1024.0, 1024.0}), weights = Doubles({3.0, 1.0});
  ASSERT_EQ(weighed->InternalCal(&peaks, &calibrant, &weights), S_OK);
  double t = 0.0;
  ASSERT_EQ(weighed->MassToTime(1024.0, &t), S_OK);
  // Equal weights would give a scale of 1015.625 and a time 250 ns later, so this tolerance
  // clearly tells a weighted fit from an unweighted one.
  EXPECT_NEAR(t, 45.0 + 32.0 * 1007.8125, 1e-6);
}

TEST_F(CalibrationServer, InstrumentCalibrationBuildsACalibration) {
  auto instr = Create<INQInstrCalib>("NQCalibrationMgmt.NQInstrCalib.1");
  // Copy of an uninitialised object fails without handing anything out.
  ComPtr<INQInstrCalib> copy;
  EXPECT_EQ(instr->Copy(&copy), E_FAIL);
  EXPECT_EQ(copy.Get(), nullptr);

  auto errors = NewSet();
  // With a complete description this one call makes everything read below: the calibration object,
  // the delay times, the intermediate data and the coefficients.
  ASSERT_EQ(instr->SetParams(InstrumentSet(1, 2).Get(), errors.Get()), S_OK);
  ComPtr<INQCalibration> cal;
  ASSERT_EQ(instr->GetCalObject(&cal), S_OK);
  ComPtr<INQParameterSet> params;
  ASSERT_EQ(cal->GetParams(&params), S_OK);
  // Get returns a temporary variant that lives until the end of the statement, so the string is
  // copied within it.
  EXPECT_EQ(Bstr::Copy(Get(params.Get(), "IRCInstrumentSerialNumber").bstrVal).ToAnsi(), "SN-4021");
  EXPECT_EQ(Get(params.Get(), "IRCIonAnalysisMode").lVal, 2);
  // With no initial velocity c2 is 0, and the calibration still converts times to masses.
  double t = 0, m = 0;
  ASSERT_EQ(cal->MassToTime(2000.0, &t), S_OK);
  ASSERT_EQ(cal->TimeToMass(t, &m), S_OK);
  EXPECT_NEAR(m / 2000.0, 1.0, 1e-9);

  ComPtr<INQParameterSet> delays, coefficients, interim, held = NewSet();
  ASSERT_EQ(instr->GetDelayTimes(&delays), S_OK);
  EXPECT_EQ(Names(delays.Get()).size(), 9u);
  ASSERT_EQ(instr->GetInterimParamSet(&interim), S_OK);
  EXPECT_EQ(ToDoubles(Get(interim.Get(), "IRCIntermediateData")).size(), 200u);
  // GetCoefficients wants the receiving pointer to be null on entry and refuses one that already
  // holds an object. raw is a plain alias; held keeps the reference.
  INQParameterSet* raw = held.Get();
  EXPECT_EQ(instr->GetCoefficients(&raw), E_POINTER);
  ASSERT_EQ(instr->GetCoefficients(&coefficients), S_OK);
  EXPECT_EQ(Get(coefficients.Get(), "IRCCalibrationEquationId").lVal, 10);
  EXPECT_EQ(ToDoubles(Get(coefficients.Get(), "IRCDefaultCalibrationCoefficients")).size(), 3u);

  // The copy recomputes the same calibration from the recorded input.
  ASSERT_EQ(instr->Copy(&copy), S_OK);
  ComPtr<INQParameterSet> copied;
  ASSERT_EQ(copy->GetCoefficients(&copied), S_OK);
  EXPECT_EQ(ToDoubles(Get(copied.Get(), "IRCDefaultCalibrationCoefficients")),
            ToDoubles(Get(coefficients.Get(), "IRCDefaultCalibrationCoefficients")));
}

TEST_F(CalibrationServer, InstrumentCalibrationErrors) {
  auto instr = Create<INQInstrCalib>("NQCalibrationMgmt.NQInstrCalib.1");
  auto set = InstrumentSet(1, 2);
  // The set is complete apart from the model id, which is replaced by 4, so the model choice
  // itself is refused.
  Put(set.Get(), "IRCCalibrationModelId", Variant(int32_t{4}));
  EXPECT_EQ(instr->SetParams(set.Get(), nullptr), E_FAIL);

  auto partial = NewSet();
  Put(partial.Get(), "IRCTOFHardwareConfigurationId", Variant(int32_t{1}));
  Put(partial.Get(), "IRCCalibrationModelId", Variant(int32_t{1}));
  auto errors = NewSet();
  EXPECT_EQ(instr->SetParams(partial.Get(), errors.Get()), E_FAIL);
  // The set has no distances or voltages either, yet only these two names are reported.
  EXPECT_EQ(Names(errors.Get()), (std::vector<std::string>{"IRCInstrumentSerialNumber", "IRCIonAnalysisMode"}));

  // Out-of-range values are reported with E_INVALIDARG as their info, each name once, after all checks.
  auto invalid = InstrumentSet(1, 2);
  Put(invalid.Get(), "IRCParamBFactor", Variant(0.0));
  Put(invalid.Get(), "IRCAnalysisMassMinDA", Variant(0.4));
  Put(invalid.Get(), "IRCFocusMassDA", Variant(0.3));
  // A new error set for each call keeps the names of the previous failure out of the comparison.
  errors = NewSet();
  EXPECT_EQ(instr->SetParams(invalid.Get(), errors.Get()), E_INVALIDARG);
  // The names come back sorted, not in the order in which the values were put above.
  EXPECT_EQ(Names(errors.Get()),
            (std::vector<std::string>{"IRCAnalysisMassMinDA", "IRCFocusMassDA", "IRCParamBFactor"}));
  EXPECT_EQ(Info(errors.Get(), "IRCFocusMassDA").lVal, E_INVALIDARG);

  // A computation that cannot be made is reported by models 2 and 3.
  auto hotCell = InstrumentSet(2, 1);
  Put(hotCell.Get(), "IRCCollisionCellVoltageKV", Variant(20.0));
  errors = NewSet();
  // The call itself returns the general E_INVALIDARG. The specific code is in the info of the
  // IRCCalibrationComputeFailed entry and the readable text in its value, so callers need the
  // error set to tell the two apart.
  EXPECT_EQ(instr->SetParams(hotCell.Get(), errors.Get()), E_INVALIDARG);
  EXPECT_EQ(Bstr::Copy(Get(errors.Get(), "IRCCalibrationComputeFailed").bstrVal).ToAnsi(),
            "Instrument timing cannot be computed with this combination of parameters");
  EXPECT_EQ(Info(errors.Get(), "IRCCalibrationComputeFailed").lVal, E_CAL_COMPUTATION_FAILED);

  // Model 2 in the precursor mode: equation 12 with four coefficients, the fourth the precursor mass.
  ASSERT_EQ(instr->SetParams(InstrumentSet(2, 4).Get(), nullptr), S_OK);
  ComPtr<INQParameterSet> coefficients;
  ASSERT_EQ(instr->GetCoefficients(&coefficients), S_OK);
  EXPECT_EQ(Get(coefficients.Get(), "IRCCalibrationEquationId").lVal, 12);
  const auto c = ToDoubles(Get(coefficients.Get(), "IRCDefaultCalibrationCoefficients"));
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[3], 1000.0);

  // The second intake is for model 1 only and makes no delay times.
  EXPECT_EQ(instr->SetParams2(InstrumentSet(2, 2).Get()), E_FAIL);
  ASSERT_EQ(instr->SetParams2(InstrumentSet(1, 1).Get()), S_OK);
  ComPtr<INQParameterSet> delays;
  // The object was loaded through SetParams before, yet after SetParams2 it offers no delay times,
  // so no earlier ones are handed out.
  EXPECT_EQ(instr->GetDelayTimes(&delays), E_FAIL);
  // Its four linear-mode values make an equation-10 calibration of the first three.
  ComPtr<INQCalibration> lite;
  ASSERT_EQ(instr->GetCalObject(&lite), S_OK);
  Variant liteCoeffs;
  ASSERT_EQ(lite->GetDefaultCoeffs(&liteCoeffs), S_OK);
  EXPECT_EQ(ToDoubles(liteCoeffs).size(), 3u);
  ASSERT_EQ(instr->SetReadOnly(), S_OK);
  EXPECT_EQ(instr->SetParams(InstrumentSet(1, 1).Get(), nullptr), E_CAL_READ_ONLY);
}

// Pins the starting values of four optional parameters: 1.0 for the two voltage dividers and the B
// factor, 5.0 for the low-mass correction. One object gets them explicitly and the other does not,
// and the coefficients must be identical. A changed start that affects the coefficients must be
// changed here too.
TEST_F(CalibrationServer, MissingOptionalParametersKeepTheirStarts) {
  auto a = Create<INQInstrCalib>("NQCalibrationMgmt.NQInstrCalib.1");
  auto b = Create<INQInstrCalib>("NQCalibrationMgmt.NQInstrCalib.1");
  auto explicitSet = InstrumentSet(1, 2);
  Put(explicitSet.Get(), "IRCSource1VoltageDivider", Variant(1.0));
  Put(explicitSet.Get(), "IRCSource2VoltageDivider", Variant(1.0));
  Put(explicitSet.Get(), "IRCParamBFactor", Variant(1.0));
  Put(explicitSet.Get(), "IRCLowMassCorrection", Variant(5.0));
  ASSERT_EQ(a->SetParams(InstrumentSet(1, 2).Get(), nullptr), S_OK);
  ASSERT_EQ(b->SetParams(explicitSet.Get(), nullptr), S_OK);
  ComPtr<INQParameterSet> ca, cb;
  ASSERT_EQ(a->GetCoefficients(&ca), S_OK);
  ASSERT_EQ(b->GetCoefficients(&cb), S_OK);
  EXPECT_EQ(ToDoubles(Get(ca.Get(), "IRCDefaultCalibrationCoefficients")),
            ToDoubles(Get(cb.Get(), "IRCDefaultCalibrationCoefficients")));
}

}  // namespace
