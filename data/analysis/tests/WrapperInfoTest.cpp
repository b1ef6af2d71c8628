/*
 * Checks the instrument information that the wrapper gives for files written by the tests or taken
 * from the fixture: the settings report, the value, string and state selectors, the TOF/TOF answer
 * and the saved configuration. For MALDI data, Header() and ModeSettings() supply the content,
 * WriteMaldi() puts it into a compound file, and a wrapper opens that file again, so each expected
 * row can be traced to a value put in. Report() runs this whole path for one settings text.
 * Electrospray data go through the same wrapper calls and show which answers depend on the storage
 * type.
 */
#include "data/analysis/tests/WrapperFixture.h"

#include "data/records/CAcquParameter.h"
#include "data/records/CEsiExprParam.h"
#include "data/records/OspreyDefs.h"
#include "data/records/VXMsMethod.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

namespace {

using wrapperfixture::WrapperProbe;
using wrapperfixture::WriteEsiWithMethod;

// Joins report lines, each ended by LF.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Writes each pair as a ControlPanel\key=value line ended by CR LF. Order and repeated keys are
// kept as given, which ModeSettings() relies on to replace values.
std::string Settings(const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text;
  for (const auto& [key, value] : values) text += "ControlPanel\\" + key + "=" + value + "\r\n";
  return text;
}

// The numbers all differ from one another, so two fields mixed up on the way to the report or the
// selectors show as a wrong value. Only the well and the laser rate vary between tests: the well
// tells spectra apart, and a rate of 0 removes a report row.
_RawSpectrumHeaderStruct Header(const std::string& well = "A1", double laserRate = 20.0) {
  _RawSpectrumHeaderStruct h;
  using H = _RawSpectrumHeaderStruct;
  h.SetDouble(H::kStartTime, 12.5);
  h.SetDouble(H::kBinSize, 2.0);
  h.SetText(H::kInstrumentName, 32, "Korvane MALDI");
  h.SetText(H::kSerialNumber, 32, "SN-0042");
  h.SetText(H::kLabName, 260, "Lab 7");
  h.SetDouble(H::kTisGateWidth, 4.5);
  h.SetDouble(H::kTisFlightLength, 1.25);
  h.SetText(H::kPlateId, 32, "P-100");
  h.SetText(H::kPlateTypeFile, 256, "plate96.plt");
  h.SetText(H::kSampleWell, 32, well);
  h.SetDouble(H::kXAbsolute, 10.5);
  h.SetDouble(H::kYAbsolute, -3.25);
  h.SetDouble(H::kXRelative, 0.5);
  h.SetDouble(H::kYRelative, 0.75);
  h.SetUInt(H::kShots, 250);
  h.SetDouble(H::kSourcePressure, 1.5e-07);
  h.SetDouble(H::kMirrorPressure, 2.5e-08);
  h.SetDouble(H::kTc2Pressure, 3e-06);
  h.SetDouble(H::kLaserRate, laserRate);
  return h;
}

// An aggregate, so a test can give the settings alone, as in {ModeSettings(0)}, and leave the
// header and the calibration text at their defaults.
struct MaldiSpectrum {
  std::string settings;
  _RawSpectrumHeaderStruct header = Header();
  std::string cal = vantortest::MaldiContext();
};

// Settings shared by the modes. The guide wire and the reflector scale and bandwidth have entries
// 0 and 1 but no count here; without a count the reports list entry 0 only, and the PSD test adds
// counts of 2 to get both. Changing a value here changes the expected rows of several tests.
const std::vector<std::pair<std::string, std::string>> kCommon = {
    {"ExtractionType", "1"},
    {"PolarityType", "0"},
    {"AutomatedAcquisition", "0"},
    {"LaserType", "1"},
    {"AcceleratingVoltage", "20000"},
    {"GridVoltage", "94"},
    {"MirrorVoltageRatio", "1.12"},
    {"GuideWireVoltage0", "0.05"},
    {"GuideWireVoltage1", "0.07"},
    {"DelayTime", "150"},
    {"TimedIonSelectorMass", "1500.5"},
    {"AcqMassMin", "900"},
    {"AcqMassMax", "2100"},
    {"TotalLaserShots", "100"},
    {"LaserIntensity", "2200"},
    {"CalibrationType", "1"},
    {"CalibrationExternalFile", "C:\\cal\\std.cal"},
    {"CalibrationMatrix", "CHCA"},
    {"LowMassGate", "1"},
    {"LowMassGateMass", "500"},
    {"TimedIonSelector", "1"},
    {"DigitizerLinearVerticalScale", "50"},
    {"DigitizerLinearVerticalOffset", "-2.5"},
    {"DigitizerLinearInputBandwidth", "500"},
    {"DigitizerReflectorVerticalScale0", "20"},
    {"DigitizerReflectorVerticalScale1", "100"},
    {"DigitizerReflectorVerticalOffset", "1.5"},
    {"DigitizerReflectorInputBandwidth0", "250"},
    {"DigitizerReflectorInputBandwidth1", "1000"},
};

// The first line of a key counts: the extra values come before the common ones they replace.
std::string ModeSettings(int mode, std::vector<std::pair<std::string, std::string>> extra = {}) {
  // For example, the reflector test passes CalibrationType 0, which lands ahead of the common 1,
  // so the report says Default. The mode also comes after the extra values, so an OperationMode
  // among them would win over the argument.
  auto values = extra;
  values.emplace_back("OperationMode", std::to_string(mode));
  values.insert(values.end(), kCommon.begin(), kCommon.end());
  return Settings(values);
}

// The sample, position and pressure rows of Header().
const std::vector<std::string> kHeaderRows = {
    "Sample well:\t\t\tA1",
    "Plate ID:\t\t\t\tP-100",
    "Serial number:\t\t\tSN-0042",
    "Instrument name:\t\t\tKorvane MALDI",
    "Plate type filename:\t\tplate96.plt",
    "Lab name:\t\t\t\tLab 7",
    "",
    "Absolute x-position:\t\t10.5",
    "Absolute y-position:\t\t-3.25",
    "Relative x-position:\t\t0.5",
    "Relative y-posititon:\t\t0.75",
    "Shots in spectrum:\t\t250",
    "Source pressure:\t\t\t1.5e-07",
    "Mirror pressure:\t\t\t2.5e-08",
    "TC2 pressure:\t\t\t3e-06",
    "TIS gate width:\t\t\t4.5",
    "TIS flight length:\t\t1.25",
};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class WrapperInfo : public wrapperfixture::WrapperTest {
 protected:
  // Writes the spectra in the given order, so their position in the list is their zero-based index
  // later. The file to open is the name that CreateAnalysis hands back, not base.
  std::string WriteMaldi(const std::string& base, const std::vector<MaldiSpectrum>& spectra) {
    VXVantorAnalysis a;
    std::string name;
    EXPECT_EQ(a.CreateAnalysis(VANTOR_MALDI_COMPOUND, "2.1", dir.Path(), base, 0, &name, "app", "title", "", "notes"),
              1);
    for (const MaldiSpectrum& s : spectra) {
      // The 50 points are where the report's "Number of data points" row comes from; the header
      // has no such field set.
      const std::vector<double> y(50, 10.0);
      EXPECT_GT(a.WriteRawSpectrum(y.data(), y.size(), &s.header, s.settings, "sp", s.cal, "log", ""), 0u);
    }
    a.TerminateAnalysis();
    return name;
  }
  // Writes a file, opens it and returns the settings report. The target starts as "old", so
  // content left over in it would break the comparison. A failed opening is noted, but the report
  // is still asked for and compared.
  std::string Report(const std::string& base, const std::vector<MaldiSpectrum>& spectra) {
    WrapperProbe w;
    EXPECT_EQ(w.OpenAnalysis(WriteMaldi(base, spectra).c_str(), 0), 1);
    std::string text = "old";
    w.GetInstrumentSettingsText(0, text);
    return text;
  }
};

TEST_F(WrapperInfo, LinearReport) {
  // Mode 0 takes the linear digitizer values, 50 mV, -2.5% and 500 MHz, and has no rows for the
  // mirror ratio or the timed ion selector, although kCommon sets both. Start time, bin size and
  // laser rate come from the header, not from the settings. The two empty entries at the end
  // separate these rows from the header rows.
  const std::vector<std::string> expected = {
      "Mode of operation:\t\tLinear",
      "Extraction mode:\t\t\tDelayed",
      "Polarity:\t\t\t\tPositive",
      "Acquisition control:\t\tManual",
      "Laser: External",
      "",
      "Accelerating voltage:\t\t20000 V",
      "Grid voltage:\t\t\t94%",
      "Guide wire 0:\t\t\t0.05%",
      "Extraction delay time:\t\t150 nsec",
      "",
      "Acquisition mass range:\t\t900 -- 2100 Da",
      "Number of laser shots:\t\t100/spectrum",
      "Laser intensity:\t\t\t2200",
      "Laser Rep Rate:\t\t\t20.0 Hz",
      "Calibration type:\t\t\tExternal -- C:\\cal\\std.cal",
      "Calibration matrix:\t\tCHCA",
      "Low mass gate:\t\t\t500 Da",
      "",
      "Digitizer start time:\t\t12.5",
      "Bin size:\t\t\t\t2 nsec",
      "Number of data points:\t\t50",
      "Vertical scale:\t\t\t50 mV",
      "Vertical offset:\t\t\t-2.5%",
      "Input bandwidth:\t\t\t500 MHz",
      "",
      "",
  };
  EXPECT_EQ(Report("linear", {{ModeSettings(0)}}), Lines(expected + kHeaderRows));
}

TEST_F(WrapperInfo, ReflectorReport) {
  const std::vector<std::string> expected = {
      "Mode of operation:\t\tReflector",
      "Extraction mode:\t\t\tContinuous",
      "Polarity:\t\t\t\tNegative",
      "Acquisition control:\t\tManual",
      "",
      "Accelerating voltage:\t\t20000 V",
      "Grid voltage:\t\t\t94%",
      "Mirror voltage ratio:\t\t1.12",
      "Guide wire 0:\t\t\t0.05%",
      "",
      "Acquisition mass range:\t\t900 -- 2100 Da",
      "Number of laser shots:\t\t100/spectrum",
      "Laser intensity:\t\t\t2200",
      "Laser Rep Rate:\t\t\t20.0 Hz",
      "Calibration type:\t\t\tDefault",
      "Calibration matrix:\t\tCHCA",
      "7",
      "Timed ion selector:\t\t1500.5 Da",
      "",
      "Digitizer start time:\t\t12.5",
      "Bin size:\t\t\t\t2 nsec",
      "Number of data points:\t\t50",
      "Vertical scale 0:\t\t\t20 mV",
      "Vertical offset:\t\t\t1.5%",
      "Input bandwidth 0:\t\t250 MHz",
      "",
      "",
  };
  // Each replaced value changes a row: extraction 0 reads Continuous and drops the delay time,
  // polarity 1 reads Negative, and laser type 0 drops the laser line. LowMassGate 1 would print
  // the mass, as in the linear report, and 0 prints Off; 7 is neither, so the report has a bare
  // "7" in that place.
  const std::string settings = ModeSettings(1, {{"ExtractionType", "0"},
                                                {"PolarityType", "1"},
                                                {"LaserType", "0"},
                                                {"CalibrationType", "0"},
                                                {"LowMassGate", "7"}});
  EXPECT_EQ(Report("reflector", {{settings}}), Lines(expected + kHeaderRows));
}

TEST_F(WrapperInfo, PsdReportListsItsSegmentsAndHasNoRateLineAtRateZero) {
  const std::vector<std::string> expected = {
      "Mode of operation:\t\tPSD",
      "Extraction mode:\t\t\tDelayed",
      "Polarity:\t\t\t\tPositive",
      "Acquisition control:\t\tAutomatic",
      "Laser: External",
      "",
      "Accelerating voltage:\t\t20000 V",
      "Grid voltage:\t\t\t94%",
      "Mirror voltage ratio:\t\t1.12",
      "PSD mirror ratio 0:\t\t1",
      "PSD mirror ratio 1:\t\t0.85",
      "PSD mirror ratio 2:\t\t0.7",
      "PSDLaserIncrement-0\t\t10",
      "PSDLaserIncrement-1\t\t-20",
      "Guide wire 0:\t\t\t0.05%",
      "Guide wire 1:\t\t\t0.07%",
      "Extraction delay time:\t\t150 nsec",
      "",
      "Precursor mass:\t\t\t1500.5 Da",
      "Number of laser shots:\t\t100/spectrum",
      "Laser intensity:\t\t\t2200",
      "Calibration type:\t\t\tExternal -- C:\\cal\\std.cal",
      "PSD calibration type:\t\tDefault",
      "Calibration matrix:\t\tCHCA",
      "Low mass gate:\t\t\tOff",
      "Timed ion selector:\t\tOn",
      "",
      "Digitizer start time:\t\t12.5",
      "Bin size:\t\t\t\t2 nsec",
      "Number of data points:\t\t50",
      "Vertical scale 0:\t\t\t20 mV",
      "Vertical scale 1:\t\t\t100 mV",
      "Vertical offset:\t\t\t1.5%",
      "Input bandwidth 0:\t\t250 MHz",
      "Input bandwidth 1:\t\t1000 MHz",
      "",
      "Laser control:\t\t\tAutomated",
      "Sample positioning:\t\tAutomated",
      "Random Pattern:\t\t\tEdge Biased",
      "Auto storage mode:\t\tAccumulate all passing",
      "",
      "Min intensity:\t\t\t100",
      "Max intensity:\t\t\t50000",
      "Resolution:\t\t\t\t3000",
      "Signal-to-noise:\t\t\t5",
      "",
  };
  // The counts decide how many rows each list gets: three mirror ratios, and two each of laser
  // increments, guide wires, scales and bandwidths. Laser increments lose their fraction towards
  // zero, so 10.9 reads 10 and -20.5 reads -20. In this mode the 1500.5 of TimedIonSelectorMass
  // appears as the precursor mass in place of the mass range, and the selector row says only On.
  // The PSD calibration type is separate from the general one, which stays External.
  const std::string settings = ModeSettings(2, {{"AutomatedAcquisition", "1"},
                                                {"PSDMirrorVoltageRatioCount", "3"},
                                                {"PSDMirrorVoltageRatio0", "1"},
                                                {"PSDMirrorVoltageRatio1", "0.85"},
                                                {"PSDMirrorVoltageRatio2", "0.7"},
                                                {"PSDLaserIncrementCount", "2"},
                                                {"PSDLaserIncrement0", "10.9"},
                                                {"PSDLaserIncrement1", "-20.5"},
                                                {"GuideWireVoltageCount", "2"},
                                                {"CalibrationType_PSD", "0"},
                                                {"LowMassGate", "0"},
                                                {"DigitizerReflectorVerticalScaleCount", "2"},
                                                {"DigitizerReflectorInputBandwidthCount", "2"},
                                                {"LaserAutomation", "1"},
                                                {"SamplePositioningAutomation", "1"},
                                                {"AutomatedSamplePositioningType", "0"},
                                                {"AutomatedSamplePositioningRandomType", "1"},
                                                {"AutomatedStorageMode", "5"},
                                                {"AutoAcqMinIntensity", "100"},
                                                {"AutoAcqMaxIntensity", "50000"},
                                                {"AutoAcqResolution", "3000"},
                                                {"AutoAcqSNR", "5"}});
  // The rate of 0.0 removes only the "Laser Rep Rate" row. kHeaderRows still fits, because none of
  // its rows shows the rate.
  EXPECT_EQ(Report("psd", {{settings, Header("A1", 0.0)}}), Lines(expected + kHeaderRows));
}

TEST_F(WrapperInfo, TofTofReportEndsWithItsTwentyEightLines) {
  // The keys stand in the order of the expected rows, and key i gets the value i + 1 followed by
  // ".5". MSMSGridVoltage has index 9 and so must appear as 10.5; two swapped keys would show as
  // two wrong rows.
  const char* const keys[] = {"MSMSEinzel1",
                              "MSMSEinzel2",
                              "MSMSInitCell",
                              "MSMSFinalCell",
                              "MSMSFinalSource",
                              "MSMSX1Deflector",
                              "MSMSX2Deflector",
                              "MSMSY1Deflector",
                              "MSMSY2Deflector",
                              "MSMSGridVoltage",
                              "MSMSGrid2Voltage",
                              "MSMSLinearGain",
                              "MSMSReflectorGain",
                              "MSMSDelayTime",
                              "MSMSSuppressorEnable",
                              "MSMSSuppressorDelay",
                              "MSMSIntermediateFocusVoltage",
                              "MSMSRetardingFocusVoltage",
                              "MSMSAcqStartTime",
                              "MSMSAcqEndTime",
                              "MSMSMirrorVoltage",
                              "MSMSIntermediateFocusDelay",
                              "MSMSTISNormallyClosed",
                              "MSMSTISNormallyOpen",
                              "MSMSSelectMass",
                              "MSMSInitialVelocity",
                              "MSMSConfigSecondDelay",
                              "MSMSDelaySecondExit"};
  // Positioning type 1 names a search pattern file where the PSD test's type 0 names a random
  // pattern. Storage mode 9 has no wording, so its row is expected with nothing after the tabs.
  std::vector<std::pair<std::string, std::string>> extra = {{"AutomatedAcquisition", "1"},
                                                            {"SamplePositioningAutomation", "1"},
                                                            {"AutomatedSamplePositioningType", "1"},
                                                            {"SearchPatternFile", "spiral.pat"},
                                                            {"AutomatedStorageMode", "9"}};
  for (int i = 0; i < 28; ++i) extra.emplace_back(keys[i], std::to_string(i + 1) + ".5");
  const std::string text = Report("toftof", {{ModeSettings(3, extra)}});

  const std::vector<std::string> tail = {"",
                                         "Enzel Lens 1:\t\t\t1.5",
                                         "Einzel Lens 2:\t\t\t2.5",
                                         "Initial Cell:\t\t\t3.5",
                                         "Final Cell:\t\t\t\t4.5",
                                         "Final Source:\t\t\t5.5",
                                         "X1 Deflector:\t\t\t6.5",
                                         "X2 Deflector:\t\t\t7.5",
                                         "Y1 Deflector:\t\t\t8.5",
                                         "Y2 Deflector:\t\t\t9.5",
                                         "Grid Voltage:\t\t\t10.5",
                                         "Grid2 Voltage:\t\t\t11.5",
                                         "Linear Gain:\t\t\t12.5",
                                         "Reflector Gain:\t\t\t13.5",
                                         "Delay Time:\t\t\t\t14.5",
                                         "Suppressor Enable:\t\t15.5",
                                         "Suppressor Delay:\t\t\t16.5",
                                         "Intermediate Focus V:\t\t17.5",
                                         "Retarding Focus V:\t\t18.5",
                                         "Acq Start Time:\t\t\t19.5",
                                         "Acq End Time:\t\t\t20.5",
                                         "Mirror Voltage:\t\t\t21.5",
                                         "Intermediate Focus Delay:\t22.5",
                                         "TIS Normally Closed:\t\t23.5",
                                         "TIS Normally Open:\t\t24.5",
                                         "Precursor Mass:\t\t\t25.5",
                                         "Initial Velocity:\t\t\t26.5",
                                         "Second Delay:\t\t\t27.5",
                                         "Delay Second Exit:\t\t28.5"};
  const std::string expectedTail = Lines(kHeaderRows + tail);
  // Has to stop the test when the report is too short, because the unsigned subtraction in the
  // next check would wrap round and substr would throw.
  ASSERT_GE(text.size(), expectedTail.size());
  EXPECT_EQ(text.substr(text.size() - expectedTail.size()), expectedTail);
  // The precursor row here shows 1500.5 from TimedIonSelectorMass, while MSMSSelectMass, set to
  // 25.5, appears only among the rows at the end. The pattern row ends with a space before its
  // line feed.
  for (const char* line : {"Mode of operation:\t\tTOF TOF\n", "Precursor mass:\t\t\t1500.5 Da\n",
                           "Acquisition mass range:\t\t900 -- 2100 Da\n", "Timed ion selector:\t\t1500.5 Da\n",
                           "Search pattern file:\t\tspiral.pat \n", "Auto storage mode:\t\t\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(WrapperInfo, HeaderRowsFollowTheCurrentSpectrum) {
  WrapperProbe w;
  ASSERT_EQ(w.OpenAnalysis(WriteMaldi("two", {{ModeSettings(0)}, {ModeSettings(1), Header("B2")}}).c_str(), 0), 1);
  // Makes the second spectrum current; indices start at 0. The report is then asked for with 0 as
  // before, yet both its mode and its well must be those of the second spectrum, so that argument
  // does not choose the spectrum.
  ASSERT_EQ(w.SetCurSpectrum(WRAPPER_MS_DATA, 1), 1);
  std::string text;
  w.GetInstrumentSettingsText(0, text);
  EXPECT_NE(text.find("Mode of operation:\t\tReflector\n"), std::string::npos);
  EXPECT_NE(text.find("Sample well:\t\t\tB2\n"), std::string::npos);
}

TEST_F(WrapperInfo, DamagedCountsAndMissingValues) {
  // A huge count lists a bounded number of rows; missing values read as 0 and empty text.
  const std::string text =
      Report("damaged", {{Settings({{"OperationMode", "2"}, {"PSDMirrorVoltageRatioCount", "2000000000"}})}});
  // The list stops after 1024 rows, numbered 0 to 1023. The last of them takes 26 characters, so
  // the list stays below 27,000 characters, far under this bound; two billion rows would not fit.
  EXPECT_LT(text.size(), 200000u);
  EXPECT_NE(text.find("PSD mirror ratio 1023:\t\t0\n"), std::string::npos);
  EXPECT_EQ(text.find("PSD mirror ratio 1024:"), std::string::npos);
  EXPECT_NE(text.find("Calibration type:\t\t\tDefault\n"), std::string::npos);

  // An unknown mode word stays empty; nothing else is left out.
  EXPECT_EQ(Report("modeless", {{Settings({{"OperationMode", "9"}})}}).rfind("Mode of operation:\t\t\n", 0), 0u);
}

TEST_F(WrapperInfo, ValueAndStringSelectorsOfMaldiData) {
  WrapperProbe w;
  ASSERT_EQ(w.OpenAnalysis(
                WriteMaldi("sel", {{ModeSettings(1, {{"MSMSSelectMass", "1234.5"}})}, {ModeSettings(1), Header("B2")}})
                    .c_str(),
                0),
            1);
  struct Case {
    int selector;
    int result;
    double value;
  };
  // The values follow Header(), for example 10.5 for the absolute x position at 6 and 250 shots at
  // 10. Selector 20 is different: its 1234.5 comes from MSMSSelectMass in the settings text. The
  // refused selectors, among them 5, 18, 21 and -1, must return 0 and also store -DBL_MAX; as v
  // starts at 7.0, a target left untouched would be noticed.
  const Case cases[] = {{0, 0, -DBL_MAX}, {5, 0, -DBL_MAX}, {6, 1, 10.5},      {9, 1, 0.75},     {10, 1, 250},
                        {11, 1, 12.5},    {12, 1, 2.0},     {13, 1, 1.5e-07},  {17, 1, 1.25},    {18, 0, -DBL_MAX},
                        {19, 1, 20.0},    {20, 1, 1234.5},  {21, 0, -DBL_MAX}, {-1, 0, -DBL_MAX}};
  for (const Case& c : cases) {
    double v = 7.0;
    EXPECT_EQ(w.GetParamValueFromInstConfig(static_cast<InstParamEnum>(c.selector), 0, v), c.result) << c.selector;
    EXPECT_EQ(v, c.value) << c.selector;
  }
  double v = 0;
  // A missing precursor key is not a failure: the call succeeds with 0, unlike a selector that
  // MALDI data do not have, which returns 0 and stores -DBL_MAX.
  EXPECT_EQ(w.GetParamValueFromInstConfig(INSTPARAM_PRECURSOR_MASS, 1, v), 1);  // spectrum 2 has no precursor
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(w.GetParamValueFromInstConfig(INSTPARAM_SHOTS, 2, v), 0);  // past the last spectrum

  const std::pair<int, const char*> texts[] = {{0, "A1"},      {1, "P-100"},       {2, "Korvane MALDI"},
                                               {3, "SN-0042"}, {4, "plate96.plt"}, {5, "Lab 7"}};
  for (const auto& [selector, expected] : texts) {
    std::string s;
    EXPECT_EQ(w.GetParamStringFromInstConfig(static_cast<StringParams>(selector), 0, &s), 1) << selector;
    EXPECT_EQ(s, expected);
  }
  std::string s;
  EXPECT_EQ(w.GetParamStringFromInstConfig(STRPARAM_SAMPLE_WELL, 1, &s), 1);
  EXPECT_EQ(s, "B2");
  // The string selectors end at 5, so 6 is the first one refused. A null target is refused too,
  // even with a valid selector.
  EXPECT_EQ(w.GetParamStringFromInstConfig(static_cast<StringParams>(6), 0, &s), 0);
  EXPECT_EQ(w.GetParamStringFromInstConfig(STRPARAM_SAMPLE_WELL, 0, nullptr), 0);
  long state = 0;
  EXPECT_EQ(w.GetParamStateFromInstConfig(static_cast<InstParamEnum>(1), 0, state), 0);
  EXPECT_EQ(state, -1);
}

TEST_F(WrapperInfo, TofTofData) {
  struct Case {
    const char* name;
    std::string settings;
    int toftof;
  };
  const Case cases[] = {
      {"toftof mode", ModeSettings(3), 1},
      {"reflector with precursor", ModeSettings(1, {{"MSMSSelectMass", "1200"}}), 1},
      {"reflector", ModeSettings(1), 0},
      {"precursor key in another section", ModeSettings(1) + "Other\\MSMSSelectMass=1\r\n", 0},
  };
  for (const Case& c : cases) {
    WrapperProbe w;
    // The file name is built from the first four letters, the expected answer and the length of
    // the settings. Both reflector cases start with "refl", and the answer, 1 or 0, already keeps
    // their names apart.
    ASSERT_EQ(w.OpenAnalysis(WriteMaldi(std::string(c.name).substr(0, 4) + std::to_string(c.toftof) +
                                            std::to_string(c.settings.size()),
                                        {{c.settings}})
                                 .c_str(),
                             0),
              1);
    EXPECT_EQ(w.IsTOFTOFData(), c.toftof) << c.name;
  }
  WrapperProbe spc;
  ASSERT_EQ(spc.OpenAnalysis(WriteSpc().c_str(), 0), 1);
  EXPECT_EQ(spc.IsTOFTOFData(), 0);
  std::string text = "old";
  // Data without MALDI settings must give an empty report and not leave the old text in place.
  spc.GetInstrumentSettingsText(0, text);
  EXPECT_EQ(text, "");
}

TEST_F(WrapperInfo, MaldiTextsAndConfiguration) {
  WrapperProbe w;
  ASSERT_EQ(w.OpenAnalysis(WriteMaldi("texts", {{ModeSettings(0)}, {ModeSettings(0)}}).c_str(), 0), 1);
  EXPECT_EQ(w.GetInstrumentMode(), 0);
  std::string text;
  EXPECT_EQ(w.GetCommentString(text), 1);
  EXPECT_EQ(text, "notes");
  EXPECT_EQ(w.GetSoftwareVersion(text), 1);
  EXPECT_EQ(text, "2.1");
  // The result is the length of the whole settings text, which for linear data is the text as it
  // was written, CR LF included.
  EXPECT_EQ(w.GetConfigString(0, text), ModeSettings(0).size());
  EXPECT_EQ(text, ModeSettings(0));

  // The configuration is the current spectrum's settings text, replacing the target whole.
  const std::string target = Put("config.txt", "previous content that is longer than the settings text");
  EXPECT_EQ(w.SaveConfiguration(target), 1);
  EXPECT_EQ(ReadBytes(target), ModeSettings(0));
  // A missing folder is not created, and an empty name is refused; both give 0.
  EXPECT_EQ(w.SaveConfiguration(dir / "no/such/folder/config.txt"), 0);
  EXPECT_EQ(w.SaveConfiguration(""), 0);

  // Electrospray-only answers stay neutral.
  EXPECT_EQ(w.GetSampleType(0), -1);
  EXPECT_EQ(w.GetDiluteFactor(0), -1.0f);
  EXPECT_EQ(w.GetMsMethodConfig(0), nullptr);
  EXPECT_EQ(w.GetCurrentSpecSegment(), 0u);
}

TEST_F(WrapperInfo, PsdDataDatesAndConfiguresByItsLastSpectrum) {
  WrapperProbe w;
  ASSERT_EQ(w.OpenAnalysis(
                WriteMaldi("psdlast", {{ModeSettings(2)}, {ModeSettings(2, {{"LaserIntensity", "1"}})}}).c_str(), 0),
            1);
  std::string text;
  // No spectrum is selected and index 0 is asked for, yet the second spectrum's text is expected.
  // Its extra line, ControlPanel\LaserIntensity=1 with CR LF, makes it 31 characters longer than
  // the first one's, so the length alone tells them apart.
  EXPECT_EQ(w.GetConfigString(0, text), ModeSettings(2, {{"LaserIntensity", "1"}}).size());
  const std::string target = dir / "psd.cfg";
  EXPECT_EQ(w.SaveConfiguration(target), 1);
  EXPECT_EQ(ReadBytes(target), ModeSettings(2, {{"LaserIntensity", "1"}}));
}

TEST_F(WrapperInfo, ElectrosprayParametersAndTexts) {
  WrapperProbe w;
  ASSERT_EQ(w.OpenAnalysis(WriteEsiWithMethod(dir.Path()).c_str(), 0), 1);
  ASSERT_EQ(w.GetStorageType(), 3u);
  std::string text;
  EXPECT_EQ(w.GetParamStringFromInstConfig(STRPARAM_SERIAL_NUMBER, 0, &text), 1);
  EXPECT_EQ(text, "40213");
  EXPECT_EQ(w.GetParamStringFromInstConfig(STRPARAM_PLATE_ID, 0, &text), 0);  // id 0 is no parameter
  EXPECT_EQ(w.GetParamStringFromInstConfig(STRPARAM_SAMPLE_WELL, 0, &text), 1);

  double value = 0;
  // Electrospray data answer other selector numbers than MALDI data do. Here 2 gives a value and
  // the absolute x position is refused with -DBL_MAX, while the MALDI spectra of this file do have
  // that position.
  EXPECT_EQ(w.GetParamValueFromInstConfig(static_cast<InstParamEnum>(2), 0, value), 1);
  EXPECT_EQ(value, 4500.5);
  EXPECT_EQ(w.GetParamValueFromInstConfig(INSTPARAM_ABS_X_POSITION, 0, value), 0);
  EXPECT_EQ(value, -DBL_MAX);
  long state = 0;
  // Numbers belong to one kind of call: 1 is a state and succeeds here, while 2, which was a value
  // above, is refused as a state and stores -1.
  EXPECT_EQ(w.GetParamStateFromInstConfig(static_cast<InstParamEnum>(1), 0, state), 1);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(w.GetParamStateFromInstConfig(static_cast<InstParamEnum>(2), 0, state), 0);
  EXPECT_EQ(state, -1);

  // The same pointer is expected from both, so the wrapper must hand on the back-end's own object.
  // The next check is needed because two null results would be equal as well.
  EXPECT_EQ(w.GetMsMethodConfig(0), w.Generic(wrapper_routes::kMethods)->GetMsMethodConfig(0));
  EXPECT_NE(w.GetMsMethodConfig(0), nullptr);
  EXPECT_EQ(w.SaveConfiguration(dir / "esi.cfg"), 0);  // only compound electrospray data save theirs
}

TEST_F(WrapperInfo, CompoundElectrosprayConfigurationIsSaved) {
  WrapperProbe w;
  ASSERT_EQ(w.OpenAnalysis(Record("esi").c_str(), 0), 1);
  ASSERT_EQ(w.GetStorageType(), 4u);
  const unsigned segment = 0, event = 0;
  CInstrumentConfig* config = w.GetInstrumentConfig(segment, event);
  ASSERT_NE(config, nullptr);
  const std::string target = dir / "esi.cfg";
  // The configuration object writes a second file directly, which serves as the reference. Result
  // and bytes must match, so the test holds the wrapper to the object's own output without fixing
  // what that output contains.
  EXPECT_EQ(w.SaveConfiguration(target), config->SaveConfiguration((dir / "direct.cfg").c_str(), 1));
  EXPECT_EQ(ReadBytes(target), ReadBytes(dir / "direct.cfg"));
  std::string text = "old";
  w.GetInstrumentSettingsText(0, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(w.IsTOFTOFData(), 0);
}

}  // namespace
