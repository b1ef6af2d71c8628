// The facade's instrument information: the settings report of the current MALDI spectrum, single instrument
// values and texts, sample data, methods, configuration and raw records.
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisBase.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/analysis/VXAnalysisWrapperRoutes.h"
#include "data/analysis/VXT2DAnalysis.h"
#include "data/analysis/VXVantorAnalysis.h"
#include "data/records/CInstrumentConfig.h"
#include "platform/core/Crt.h"
#include "platform/core/WholeFile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <initializer_list>
#include <utility>

namespace routes = wrapper_routes;

namespace {

// Highest selector number the value, state and string lookups accept, inclusive. They return 0 for
// a negative or larger selector before asking any analysis, so a new selector above 20 needs this
// limit raised as well as its entry in the tables below.
constexpr int kMaxSelector = 20;
// Counts in a settings text are the acquisition's; a damaged text must not make the report endless.
constexpr int kMaxListedCount = 1024;

// Electrospray parameter ids of the value selectors.
uint32_t EsiParameterOf(int selector) {
  // Zero means the selector has no electrospray counterpart, and GetParamValueFromInstConfig then
  // returns 0 without querying the analysis. Selector 12, for instance, becomes 8039, while
  // selector 6 gives 0.
  switch (selector) {
    case 2:
      return 6002;
    case 3:
      return 8009;
    case 4:
      return 8011;
    case 5:
      return 6003;
    case 12:
      return 8039;
    case 18:
      return 8038;
    default:
      return 0;
  }
}
constexpr uint32_t kEsiPolarityState = 5002;
// The electrospray serial number is stored as a numeric parameter, so the string lookup reads it
// as a double and prints it as an integer.
constexpr uint32_t kEsiSerialNumber = 8037;

// Header fields of a MALDI spectrum by value selector; offset 0 for the selectors the header does not answer.
size_t HeaderOffsetOf(int selector) {
  using H = _RawSpectrumHeaderStruct;
  // Shots and precursor mass have no case here because GetParamValueFromInstConfig answers them
  // first: one is an unsigned integer field, the other comes from the settings text. The fields
  // listed here are all read with GetDouble.
  switch (selector) {
    case 6:
      return H::kXAbsolute;
    case 7:
      return H::kYAbsolute;
    case 8:
      return H::kXRelative;
    case 9:
      return H::kYRelative;
    case 11:
      return H::kStartTime;
    case 12:
      return H::kBinSize;
    case 13:
      return H::kSourcePressure;
    case 14:
      return H::kMirrorPressure;
    case 15:
      return H::kTc2Pressure;
    case 16:
      return H::kTisGateWidth;
    case 17:
      return H::kTisFlightLength;
    case 19:
      return H::kLaserRate;
    default:
      // SIZE_MAX marks a selector without a header field. The caller must test for it before
      // reading, since it is not a usable offset.
      return SIZE_MAX;
  }
}

// Header texts by string selector: offset and room up to the next field.
bool HeaderTextOf(int selector, size_t& offset, size_t& width) {
  using H = _RawSpectrumHeaderStruct;
  // The array index is the selector itself, so the order of rows is part of the interface:
  // selector 0 reads the sample well and selector 5 the lab name. Each width is the distance to
  // the field that follows in the header, so a change of header layout must be carried over to
  // these pairs.
  static constexpr std::pair<size_t, size_t> kTexts[] = {
      {H::kSampleWell, H::kXAbsolute - H::kSampleWell},
      {H::kPlateId, H::kPlateTypeFile - H::kPlateId},
      {H::kInstrumentName, H::kSerialNumber - H::kInstrumentName},
      {H::kSerialNumber, H::kLabName - H::kSerialNumber},
      {H::kPlateTypeFile, H::kSampleWell - H::kPlateTypeFile},
      {H::kLabName, H::kTisGateWidth - H::kLabName},
  };
  // The upper bound is the last index of kTexts and has to grow with it. On refusal offset and
  // width keep the values the caller gave them.
  if (selector < 0 || selector > 5) return false;
  offset = kTexts[selector].first;
  width = kTexts[selector].second;
  return true;
}

// Prefix of the settings keys, with its backslash: the key "DelayTime" is looked up as
// "ControlPanel\DelayTime".
constexpr char kControlPanel[] = "ControlPanel\\";

// The "ControlPanel" values of a settings text; a missing value reads as empty text, numbers as 0.
class ControlPanel {
 public:
  // The settings text is indexed once here, so the many single reads of a report are map lookups
  // instead of repeated scans of the text.
  explicit ControlPanel(const std::string& settings) : m_index(VXPersistUtils::IndexEntries(settings.c_str())) {}
  std::string Text(const std::string& key) const {
    auto it = m_index.find(kControlPanel + key);
    return it == m_index.end() ? std::string() : it->second;
  }
  // A missing entry cannot be told from a stored 0. Settings without "OperationMode", for example,
  // are reported as mode 0, Linear.
  int Int(const std::string& key) const { return CrtAtoi(Text(key).c_str()); }
  double Real(const std::string& key) const { return CrtAtof(Text(key).c_str()); }
  // Bounds the loops that list numbered entries: a stored 5000 becomes 1024, and -3 becomes 0, so
  // that the loop does not run.
  int Count(const std::string& key) const { return std::clamp(Int(key), 0, kMaxListedCount); }

 private:
  VXStringMap m_index;
};

// Maps a stored number to its word by position, so the order of the list must match the stored
// numbering. A number outside the list gives an empty text, which leaves the label in the report
// without a value. The returned pointer stays valid after the list is gone because the words are
// string literals.
const char* Word(int value, std::initializer_list<const char*> words) {
  if (value < 0 || value >= static_cast<int>(words.size())) return "";
  return words.begin()[value];
}

class Report {
 public:
  // Keeps a reference and appends straight to the caller's string, which must therefore outlive
  // the Report.
  explicit Report(std::string& text) : m_text(text) {}
  // The implicit object pointer counts as argument 1, so the format is argument 2 and the values
  // start at 3. With this the compiler checks each call, and strings have to be passed as c_str().
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    m_text += StringPrintfV(format, args);
    va_end(args);
    m_text += '\n';
  }
  void Empty() { m_text += '\n'; }

 private:
  std::string& m_text;
};

}  // namespace

// Builds the report from two sources: cp reads the settings text of the current spectrum, while
// the value and string helpers go through the public parameter lookups. The operation mode decides
// which rows appear. The text is cleared first, so without MALDI data or readable settings the
// caller gets an empty report, not the previous one.
void VXAnalysisWrapper::GetInstrumentSettingsText(unsigned /*segment*/, std::string& text) {
  text.clear();
  VXVantorAnalysis* maldi = Maldi();
  std::string settings;
  if (maldi == nullptr || !CurrentMaldiSettings(settings)) return;
  const ControlPanel cp(settings);
  // The modes are 0 linear, 1 reflector, 2 PSD and 3 TOF TOF; the conditions below test these
  // numbers.
  const int mode = cp.Int("OperationMode");
  // The header rows describe the current spectrum, as the settings rows do.
  const unsigned long index = m_curMaldiSpectrum - 1;
  // The lookups take a zero-based index and add 1 again to reach the spectrum number. A current
  // spectrum of 0 would wrap to the largest unsigned long, which the range test of the MALDI route
  // refuses.
  auto value = [&](int selector) {
    double v = -DBL_MAX;
    GetParamValueFromInstConfig(static_cast<InstParamEnum>(selector), index, v);
    return v;
  };
  // The result code is not looked at; when the lookup fails before writing, the row is printed
  // with an empty text.
  auto string = [&](int selector) {
    std::string s;
    GetParamStringFromInstConfig(static_cast<StringParams>(selector), index, &s);
    return s;
  };
  // Used for both the general and the PSD calibration, which differ only in their keys. Type 0
  // gives "Default", type 1 names the external file, and another number leaves the row without a
  // value.
  auto calibration = [&](const char* typeKey, const char* fileKey) {
    switch (cp.Int(typeKey)) {
      case 0:
        return std::string("Default");
      case 1:
        return StringPrintf("External -- %s", cp.Text(fileKey).c_str());
      default:
        return std::string();
    }
  };
  Report r(text);

  r.Line("Mode of operation:\t\t%s", Word(mode, {"Linear", "Reflector", "PSD", "TOF TOF"}));
  r.Line("Extraction mode:\t\t\t%s", Word(cp.Int("ExtractionType"), {"Continuous", "Delayed"}));
  r.Line("Polarity:\t\t\t\t%s", Word(cp.Int("PolarityType"), {"Positive", "Negative"}));
  // Kept in a variable because the whole section on automatic acquisition further down depends on
  // it being 1.
  const int automated = cp.Int("AutomatedAcquisition");
  r.Line("Acquisition control:\t\t%s", Word(automated, {"Manual", "Automatic"}));
  if (cp.Int("LaserType") == 1) r.Line("Laser: External");
  r.Empty();

  r.Line("Accelerating voltage:\t\t%g V", cp.Real("AcceleratingVoltage"));
  r.Line("Grid voltage:\t\t\t%g%%", cp.Real("GridVoltage"));
  if (mode != 0) r.Line("Mirror voltage ratio:\t\t%g", cp.Real("MirrorVoltageRatio"));
  if (mode == 2) {
    // The entries are numbered from 0, so a count of 3 reads PSDMirrorVoltageRatio0 to
    // PSDMirrorVoltageRatio2. The count is read once, before the loop starts.
    for (int i = 0, n = cp.Count("PSDMirrorVoltageRatioCount"); i < n; ++i)
      r.Line("PSD mirror ratio %d:\t\t%g", i, cp.Real(StringPrintf("PSDMirrorVoltageRatio%d", i)));
    for (int i = 0, n = cp.Count("PSDLaserIncrementCount"); i < n; ++i) {
      const double v = cp.Real(StringPrintf("PSDLaserIncrement%d", i));
      // Converting a double that does not fit into a long is undefined, so NaN, infinity and
      // magnitudes from 9.2e18 upwards are printed as 0. The limit lies just below the largest
      // 64-bit long, about 9.22e18. Fractions are cut off: 2.7 is printed as 2.
      r.Line("PSDLaserIncrement-%d\t\t%ld", i, std::isfinite(v) && std::fabs(v) < 9.2e18 ? static_cast<long>(v) : 0L);
    }
  }
  // Only PSD stores a counted list of guide wire voltages. The other modes always print one row,
  // from GuideWireVoltage0.
  for (int i = 0, n = mode == 2 ? cp.Count("GuideWireVoltageCount") : 1; i < n; ++i)
    r.Line("Guide wire %d:\t\t\t%g%%", i, cp.Real(StringPrintf("GuideWireVoltage%d", i)));
  if (cp.Int("ExtractionType") == 1) r.Line("Extraction delay time:\t\t%g nsec", cp.Real("DelayTime"));
  r.Empty();

  // PSD gets the precursor mass but no acquisition range, linear and reflector mode get only the
  // range, and TOF TOF gets both rows.
  if (mode == 2 || mode == 3) r.Line("Precursor mass:\t\t\t%g Da", cp.Real("TimedIonSelectorMass"));
  if (mode != 2) r.Line("Acquisition mass range:\t\t%g -- %g Da", cp.Real("AcqMassMin"), cp.Real("AcqMassMax"));
  r.Line("Number of laser shots:\t\t%d/spectrum", cp.Int("TotalLaserShots"));
  r.Line("Laser intensity:\t\t\t%g", cp.Real("LaserIntensity"));
  // A rate of exactly 0 drops the row instead of printing 0.0 Hz.
  if (const double rate = value(INSTPARAM_LASER_RATE); rate != 0.0) r.Line("Laser Rep Rate:\t\t\t%.1f Hz", rate);
  r.Line("Calibration type:\t\t\t%s", calibration("CalibrationType", "CalibrationExternalFile").c_str());
  if (mode == 2)
    r.Line("PSD calibration type:\t\t%s", calibration("CalibrationType_PSD", "CalibrationExternalFile_PSD").c_str());
  r.Line("Calibration matrix:\t\t%s", cp.Text("CalibrationMatrix").c_str());
  // A missing entry reads as 0 and is shown as Off. For a number other than 0 or 1 the stored text
  // is printed as it is, without a label.
  switch (cp.Int("LowMassGate")) {
    case 0:
      r.Line("Low mass gate:\t\t\tOff");
      break;
    case 1:
      r.Line("Low mass gate:\t\t\t%g Da", cp.Real("LowMassGateMass"));
      break;
    default:
      r.Line("%s", cp.Text("LowMassGate").c_str());
  }
  // Linear mode has no row for the timed ion selector. In PSD an active selector is shown only as
  // On, since its mass already stands in the precursor row above; the other modes print the mass
  // here.
  if (mode != 0) {
    switch (cp.Int("TimedIonSelector")) {
      case 0:
        r.Line("Timed ion selector:\t\tOff");
        break;
      case 1:
        if (mode == 2)
          r.Line("Timed ion selector:\t\tOn");
        else
          r.Line("Timed ion selector:\t\t%g Da", cp.Real("TimedIonSelectorMass"));
        break;
      default:
        r.Line("%s", cp.Text("TimedIonSelector").c_str());
    }
  }
  r.Empty();

  r.Line("Digitizer start time:\t\t%g", value(INSTPARAM_DIGITIZER_START_TIME));
  r.Line("Bin size:\t\t\t\t%g nsec", value(INSTPARAM_BIN_SIZE));
  // This call takes the spectrum number itself, counted from 1, not the zero-based index used by
  // the helpers.
  const long points = static_cast<long>(maldi->GetRawSpectrumArrayLength(m_curMaldiSpectrum));
  r.Line("Number of data points:\t\t%li", points);
  // The digitizer settings are stored under separate keys for the reflector and the linear
  // detector. Mode 0 reads the linear ones, and the remaining modes read the reflector ones, of
  // which PSD can have several scales and bandwidths.
  if (mode != 0) {
    for (int i = 0, n = mode == 2 ? cp.Count("DigitizerReflectorVerticalScaleCount") : 1; i < n; ++i)
      r.Line("Vertical scale %i:\t\t\t%g mV", i, cp.Real(StringPrintf("DigitizerReflectorVerticalScale%d", i)));
    r.Line("Vertical offset:\t\t\t%g%%", cp.Real("DigitizerReflectorVerticalOffset"));
    for (int i = 0, n = mode == 2 ? cp.Count("DigitizerReflectorInputBandwidthCount") : 1; i < n; ++i)
      r.Line("Input bandwidth %i:\t\t%g MHz", i, cp.Real(StringPrintf("DigitizerReflectorInputBandwidth%d", i)));
  } else {
    r.Line("Vertical scale:\t\t\t%g mV", cp.Real("DigitizerLinearVerticalScale"));
    r.Line("Vertical offset:\t\t\t%g%%", cp.Real("DigitizerLinearVerticalOffset"));
    r.Line("Input bandwidth:\t\t\t%g MHz", cp.Real("DigitizerLinearInputBandwidth"));
  }
  r.Empty();

  // The rows on automation and acceptance limits appear only for automatic acquisition. Within
  // them, the search pattern is described only when sample positioning is automated too.
  if (automated == 1) {
    r.Line("Laser control:\t\t\t%s", Word(cp.Int("LaserAutomation"), {"Manual", "Automated"}));
    const int positioning = cp.Int("SamplePositioningAutomation");
    r.Line("Sample positioning:\t\t%s", Word(positioning, {"Manual", "Automated"}));
    if (positioning == 1) {
      switch (cp.Int("AutomatedSamplePositioningType")) {
        case 1:
          r.Line("Search pattern file:\t\t%s ", cp.Text("SearchPatternFile").c_str());
          break;
        case 0:
          // A random type without a known name prints no row at all, unlike the Word rows, which
          // keep their label.
          switch (cp.Int("AutomatedSamplePositioningRandomType")) {
            case 0:
              r.Line("Random Pattern:\t\t\tUniform");
              break;
            case 1:
              r.Line("Random Pattern:\t\t\tEdge Biased");
              break;
            case 2:
              r.Line("Random Pattern:\t\t\tCenter Biased");
              break;
            default:
              break;
          }
          break;
        default:
          break;
      }
    }
    // Stored modes 0 to 5 select the words in this order; 3, for example, is printed as "Save
    // best".
    r.Line("Auto storage mode:\t\t%s",
           Word(cp.Int("AutomatedStorageMode"), {"Save all", "Save all passing", "Save first passing", "Save best",
                                                 "Accumulate all", "Accumulate all passing"}));
    r.Empty();
    r.Line("Min intensity:\t\t\t%g", cp.Real("AutoAcqMinIntensity"));
    r.Line("Max intensity:\t\t\t%g", cp.Real("AutoAcqMaxIntensity"));
    r.Line("Resolution:\t\t\t\t%g", cp.Real("AutoAcqResolution"));
    r.Line("Signal-to-noise:\t\t\t%g", cp.Real("AutoAcqSNR"));
  }
  r.Empty();

  // From here on the texts and positions come from the spectrum header through the lookups, not
  // from the settings text.
  r.Line("Sample well:\t\t\t%s", string(STRPARAM_SAMPLE_WELL).c_str());
  r.Line("Plate ID:\t\t\t\t%s", string(STRPARAM_PLATE_ID).c_str());
  r.Line("Serial number:\t\t\t%s", string(STRPARAM_SERIAL_NUMBER).c_str());
  r.Line("Instrument name:\t\t\t%s", string(STRPARAM_INSTRUMENT_NAME).c_str());
  r.Line("Plate type filename:\t\t%s", string(STRPARAM_PLATE_TYPE_FILE).c_str());
  r.Line("Lab name:\t\t\t\t%s", string(STRPARAM_LAB_NAME).c_str());
  r.Empty();

  r.Line("Absolute x-position:\t\t%g", value(INSTPARAM_ABS_X_POSITION));
  r.Line("Absolute y-position:\t\t%g", value(INSTPARAM_ABS_Y_POSITION));
  r.Line("Relative x-position:\t\t%g", value(INSTPARAM_REL_X_POSITION));
  r.Line("Relative y-posititon:\t\t%g", value(INSTPARAM_REL_Y_POSITION));
  r.Line("Shots in spectrum:\t\t%g", value(INSTPARAM_SHOTS));
  r.Line("Source pressure:\t\t\t%g", value(INSTPARAM_SOURCE_PRESSURE));
  r.Line("Mirror pressure:\t\t\t%g", value(INSTPARAM_MIRROR_PRESSURE));
  r.Line("TC2 pressure:\t\t\t%g", value(INSTPARAM_TC2_PRESSURE));
  r.Line("TIS gate width:\t\t\t%g", value(INSTPARAM_TIS_GATE_WIDTH));
  r.Line("TIS flight length:\t\t%g", value(INSTPARAM_TIS_FLIGHT_LENGTH));

  if (mode == 3) {
    // Pairs each settings key with its printed label; the table order is the row order. The labels
    // carry their own tabs because their lengths differ, so a changed label may need a different
    // number of tabs to stay aligned.
    static constexpr std::pair<const char*, const char*> kTofTof[] = {
        {"MSMSEinzel1", "Enzel Lens 1:\t\t\t"},
        {"MSMSEinzel2", "Einzel Lens 2:\t\t\t"},
        {"MSMSInitCell", "Initial Cell:\t\t\t"},
        {"MSMSFinalCell", "Final Cell:\t\t\t\t"},
        {"MSMSFinalSource", "Final Source:\t\t\t"},
        {"MSMSX1Deflector", "X1 Deflector:\t\t\t"},
        {"MSMSX2Deflector", "X2 Deflector:\t\t\t"},
        {"MSMSY1Deflector", "Y1 Deflector:\t\t\t"},
        {"MSMSY2Deflector", "Y2 Deflector:\t\t\t"},
        {"MSMSGridVoltage", "Grid Voltage:\t\t\t"},
        {"MSMSGrid2Voltage", "Grid2 Voltage:\t\t\t"},
        {"MSMSLinearGain", "Linear Gain:\t\t\t"},
        {"MSMSReflectorGain", "Reflector Gain:\t\t\t"},
        {"MSMSDelayTime", "Delay Time:\t\t\t\t"},
        {"MSMSSuppressorEnable", "Suppressor Enable:\t\t"},
        {"MSMSSuppressorDelay", "Suppressor Delay:\t\t\t"},
        {"MSMSIntermediateFocusVoltage", "Intermediate Focus V:\t\t"},
        {"MSMSRetardingFocusVoltage", "Retarding Focus V:\t\t"},
        {"MSMSAcqStartTime", "Acq Start Time:\t\t\t"},
        {"MSMSAcqEndTime", "Acq End Time:\t\t\t"},
        {"MSMSMirrorVoltage", "Mirror Voltage:\t\t\t"},
        {"MSMSIntermediateFocusDelay", "Intermediate Focus Delay:\t"},
        {"MSMSTISNormallyClosed", "TIS Normally Closed:\t\t"},
        {"MSMSTISNormallyOpen", "TIS Normally Open:\t\t"},
        {"MSMSSelectMass", "Precursor Mass:\t\t\t"},
        {"MSMSInitialVelocity", "Initial Velocity:\t\t\t"},
        {"MSMSConfigSecondDelay", "Second Delay:\t\t\t"},
        {"MSMSDelaySecondExit", "Delay Second Exit:\t\t"},
    };
    r.Empty();
    // The label is passed as an argument, not as part of the format, so its content is never
    // interpreted. A key missing from the settings is printed as 0.
    for (const auto& [key, label] : kTofTof) r.Line("%s%g", label, cp.Real(key));
  }
}

// The first route that applies answers. The 0 returned when none does is the same number as linear
// mode, so it does not prove that data is open.
int VXAnalysisWrapper::GetInstrumentMode() {
  if (VXAnalysisBase* a = Generic(routes::kInstrumentMode)) return a->GetInstrumentMode();
  if (Maldi()) return MaldiInstrumentMode();
  if (VXT2DAnalysis* t = T2D()) return t->GetInstrumentMode();
  return 0;
}

// MALDI data counts as TOF TOF either by its mode or because the settings of the current spectrum
// hold an MSMSSelectMass entry. The mode is tested first, which saves reading the settings when it
// already decides.
int VXAnalysisWrapper::IsTOFTOFData() {
  std::string settings;
  if (!Maldi()) return 0;
  if (MaldiInstrumentMode() == 3) return 1;
  std::string value;
  // Only the success of GetEntry matters; the text it places in value is not examined.
  return CurrentMaldiSettings(settings) &&
                 VXPersistUtils::GetEntry(settings.c_str(),
                                          StringPrintf("%s\\%s", "ControlPanel", "MSMSSelectMass").c_str(), value)
             ? 1
             : 0;
}

// Reads one number by selector, with index counted from 0. The value is set to -DBL_MAX before
// anything else, so a refused selector leaves that marker together with the return value 0.
// Electrospray data translates the selector to a parameter id, T2D data receives it unchanged, and
// MALDI data is answered here from header and settings.
int VXAnalysisWrapper::GetParamValueFromInstConfig(InstParamEnum param, unsigned long index, double& value) {
  value = -DBL_MAX;
  const int selector = static_cast<int>(param);
  if (selector < 0 || selector > kMaxSelector) return 0;
  if (VXAnalysisBase* a = Generic(routes::kEsiParameters)) {
    const uint32_t id = EsiParameterOf(selector);
    return id != 0 ? a->GetParamValueFromInstConfig(id, index, value) : 0;
  }
  if (VXT2DAnalysis* t = T2D()) return t->GetParamValueFromInstConfig(param, index, value);
  VXVantorAnalysis* maldi = Maldi();
  // Spectrum numbers start at 1, so the index is raised by one below. The limit keeps that sum
  // within 32 bits: the largest accepted index, 0xFFFFFFFE, becomes 0xFFFFFFFF.
  if (maldi == nullptr || index >= 0xFFFFFFFFul) return 0;
  _RawSpectrumHeaderStruct header;
  std::string settings;
  // Header and settings are both read before the selector is looked at, so a spectrum lacking
  // either one answers no selector.
  if (!maldi->ReadRawSpectrumHdrEntry(index + 1, &header) || !maldi->ReadRawSpectrumBicEntry(index + 1, &settings))
    return 0;
  // The shot count is an unsigned integer in the header and must not be read with GetDouble like
  // the fields of HeaderOffsetOf.
  if (selector == INSTPARAM_SHOTS) {
    value = static_cast<double>(header.GetUInt(_RawSpectrumHeaderStruct::kShots));
    return 1;
  }
  // A settings text without this entry still counts as success and gives 0.
  if (selector == INSTPARAM_PRECURSOR_MASS) {
    value = ControlPanel(settings).Real("MSMSSelectMass");
    return 1;
  }
  const size_t offset = HeaderOffsetOf(selector);
  if (offset == SIZE_MAX) return 0;
  value = header.GetDouble(offset);
  return 1;
}

// Reads a state instead of a number. Electrospray data answers only selector 1, the polarity, and
// T2D data handles the call itself. In the remaining cases, MALDI included, the state stays -1 and
// the result is 0.
int VXAnalysisWrapper::GetParamStateFromInstConfig(InstParamEnum param, unsigned long segment, long& state) {
  state = -1;
  const int selector = static_cast<int>(param);
  if (selector < 0 || selector > kMaxSelector) return 0;
  if (VXAnalysisBase* a = Generic(routes::kEsiParameters)) {
    long s = 0;
    if (selector != 1 || !a->GetParamStateFromInstConfig(kEsiPolarityState, segment, s)) return 0;
    // Only 1 and 2 are passed on as polarity states; anything else, such as 7, is reported as 0,
    // which still counts as an answer.
    state = s == 1 || s == 2 ? s : 0;
    return 1;
  }
  if (VXT2DAnalysis* t = T2D()) return t->GetParamStateFromInstConfig(param, segment, state);
  return 0;
}

// Reads one text by selector, over the same routes and with the same zero-based index as the value
// lookup. On the MALDI route the caller's string is written only after the header was read and the
// selector accepted, so a failure leaves it as it was.
int VXAnalysisWrapper::GetParamStringFromInstConfig(StringParams param, unsigned long index, std::string* text) {
  const int selector = static_cast<int>(param);
  if (text == nullptr || selector < 0 || selector > kMaxSelector) return 0;
  if (VXAnalysisBase* a = Generic(routes::kEsiParameters)) {
    // For electrospray data the sample well is the vial position, and the index serves as the
    // sample number. The call reports success whatever GetVialPos returns.
    if (selector == STRPARAM_SAMPLE_WELL) {
      a->GetVialPos(*text, static_cast<long>(index));
      return 1;
    }
    double v = 0.0;
    // Selectors other than the serial number are queried with id 0. If the analysis accepts that,
    // the caller gets an empty text along with its result.
    const int result =
        a->GetParamValueFromInstConfig(selector == STRPARAM_SERIAL_NUMBER ? kEsiSerialNumber : 0, index, v);
    if (!result) return result;
    // Guards the conversion to int, which is undefined outside its range: 4711.0 is printed as
    // "4711", while NaN or 3e9 gives "0".
    const bool integral = std::isfinite(v) && std::fabs(v) < 2147483648.0;
    *text = selector == STRPARAM_SERIAL_NUMBER ? StringPrintf("%d", integral ? static_cast<int>(v) : 0) : std::string();
    return result;
  }
  if (VXT2DAnalysis* t = T2D()) return t->GetParamStringFromInstConfig(param, index, text);
  VXVantorAnalysis* maldi = Maldi();
  _RawSpectrumHeaderStruct header;
  size_t offset = 0, width = 0;
  if (maldi == nullptr || index >= 0xFFFFFFFFul || !maldi->ReadRawSpectrumHdrEntry(index + 1, &header)) return 0;
  if (!HeaderTextOf(selector, offset, width)) return 0;
  *text = header.GetText(offset, width);
  return 1;
}

int VXAnalysisWrapper::GetCommentString(std::string& text) {
  if (VXAnalysisBase* a = Generic(routes::kComments)) return a->GetCommentString(text);
  VXVantorAnalysis* maldi = Maldi();
  if (maldi == nullptr) return 0;
  text = maldi->GetComments();
  return 1;
}

// Only the generic route has these comments; MALDI data gets an empty text here, although
// GetCommentString answers for it.
std::string VXAnalysisWrapper::GetSpecHeaderComments() {
  VXAnalysisBase* a = Generic(routes::kComments);
  return a ? a->GetSpecHeaderComments() : std::string();
}

int VXAnalysisWrapper::GetSoftwareVersion(std::string& text) {
  if (VXAnalysisBase* a = Generic(routes::kComments)) return a->GetSoftwareVersion(text);
  VXVantorAnalysis* maldi = Maldi();
  if (maldi == nullptr) return 0;
  text = maldi->GetSoftwareVersionString();
  return 1;
}

// The time argument is filled only on the generic route. MALDI data delivers the text alone and
// leaves *time untouched, so a caller must not rely on it there.
int VXAnalysisWrapper::GetFileDateTime(std::string& text, time_t* time) {
  if (VXAnalysisBase* a = Generic(routes::kFileDateTime)) {
    a->GetFileDateTime(text, time);
    return 1;
  }
  VXVantorAnalysis* maldi = Maldi();
  if (maldi == nullptr) return 0;
  switch (MaldiInstrumentMode()) {
    case 0:
    case 1:
    case 3:
      text = maldi->GetFileDateTime(m_curMaldiSpectrum);
      return 1;
    // PSD data takes the date of the last spectrum instead of the current one. Numbers start at 1,
    // so the count is the last number: with 12 spectra, spectrum 12 is read. GetConfigString and
    // SaveConfiguration make the same choice.
    case 2:
      text = maldi->GetFileDateTime(maldi->GetRawSpectraCount());
      return 1;
    default:
      return 0;
  }
}

// This and the following sample texts exist only on the generic route. Without it the result is 0
// and the caller's string is not changed.
int VXAnalysisWrapper::GetSampleID(std::string& text, long sample) {
  VXAnalysisBase* a = Generic(routes::kSampleTexts);
  return a ? a->GetSampleID(text, sample) : 0;
}
int VXAnalysisWrapper::GetExpMethod(std::string& text, long sample) {
  VXAnalysisBase* a = Generic(routes::kSampleTexts);
  return a ? a->GetExpMethod(text, sample) : 0;
}
int VXAnalysisWrapper::GetProcMethod(std::string& text, long sample) {
  VXAnalysisBase* a = Generic(routes::kSampleTexts);
  return a ? a->GetProcMethod(text, sample) : 0;
}
int VXAnalysisWrapper::GetVialPos(std::string& text, long sample) {
  VXAnalysisBase* a = Generic(routes::kSampleTexts);
  return a ? a->GetVialPos(text, sample) : 0;
}
int VXAnalysisWrapper::GetRackPos(std::string& text, long sample) {
  VXAnalysisBase* a = Generic(routes::kSampleTexts);
  return a ? a->GetRackPos(text, sample) : 0;
}

// The sample numbers answer -1 without a matching analysis, where the sample texts answer 0.
int VXAnalysisWrapper::GetSampleType(long sample) {
  VXAnalysisBase* a = Generic(routes::kSampleNumbers);
  return a ? a->GetSampleType(sample) : -1;
}
float VXAnalysisWrapper::GetDiluteFactor(long sample) {
  VXAnalysisBase* a = Generic(routes::kSampleNumbers);
  return a ? a->GetDiluteFactor(sample) : -1.0f;
}
float VXAnalysisWrapper::GetInjectionVolume(long sample) {
  VXAnalysisBase* a = Generic(routes::kSampleNumbers);
  return a ? a->GetInjectVol(sample) : -1.0f;
}
float VXAnalysisWrapper::GetSampleAmount(long sample) {
  VXAnalysisBase* a = Generic(routes::kSampleNumbers);
  return a ? a->GetSampleAmount(sample) : -1.0f;
}
float VXAnalysisWrapper::GetISTDAmount(long sample) {
  VXAnalysisBase* a = Generic(routes::kSampleNumbers);
  return a ? a->GetISTDAmount(sample) : -1.0f;
}

// A result of 0 covers both a segment without a method and data that has no methods route.
int VXAnalysisWrapper::IsMsMethodConfigured(long segment) {
  VXAnalysisBase* a = Generic(routes::kMethods);
  return a ? a->IsMsMethodConfigured(segment) : 0;
}
int VXAnalysisWrapper::IsLcMethodConfigured(long segment) {
  VXAnalysisBase* a = Generic(routes::kMethods);
  return a ? a->IsLcMethodConfigured(segment) : 0;
}
// Callers must check the method and configuration pointers, which are null when the route does not
// apply.
VXMsMethod* VXAnalysisWrapper::GetMsMethodConfig(unsigned segment) {
  VXAnalysisBase* a = Generic(routes::kMethods);
  return a ? a->GetMsMethodConfig(segment) : nullptr;
}
LcMethod* VXAnalysisWrapper::GetLcMethodConfig(unsigned segment) {
  VXAnalysisBase* a = Generic(routes::kMethods);
  return a ? a->GetLcMethodConfig(segment) : nullptr;
}
CInstrumentConfig* VXAnalysisWrapper::GetInstrumentConfig(const unsigned& segment, const unsigned& event) {
  VXAnalysisBase* a = Generic(routes::kInstrumentConfig);
  return a ? a->GetInstrumentConfig(segment, event) : nullptr;
}
// Without a route neither bytes nor size is written, so callers must look at the result before
// using them. The other raw readers below behave the same way.
int VXAnalysisWrapper::GetRawInstrumentConfig(unsigned segment, unsigned char*& bytes, unsigned& size) {
  VXAnalysisBase* a = Generic(routes::kRawData);
  return a ? a->GetRawInstrumentConfig(segment, bytes, size) : 0;
}

unsigned long VXAnalysisWrapper::GetConfigString(unsigned segment, std::string& text) {
  if (VXAnalysisBase* a = Generic(routes::kConfigString)) return a->GetConfigString(segment, text);
  if (VXVantorAnalysis* maldi = Maldi()) {
    const unsigned long n = MaldiInstrumentMode() == 2 ? maldi->GetRawSpectraCount() : m_curMaldiSpectrum;
    return maldi->GetConfigString(text, n);
  }
  // Flat MALDI data clears the text, while other data without a route leaves it as it was; both
  // return 0.
  if (RouteType() == ANALYSIS_MALDI_FLAT) text.clear();
  return 0;
}

int VXAnalysisWrapper::SaveConfiguration(const std::string& path) {
  if (path.empty()) return 0;
  // Electrospray data saves the configuration object of segment 0, event 0 and no others. MALDI
  // data below writes the settings text of one spectrum.
  if (RouteType() == ANALYSIS_ESI_COMPOUND && m_analysis) {
    const unsigned segment = 0, event = 0;
    CInstrumentConfig* config = m_analysis->GetInstrumentConfig(segment, event);
    return config ? config->SaveConfiguration(path.c_str(), 1) : 0;
  }
  VXVantorAnalysis* maldi = Maldi();
  if (maldi == nullptr) return 0;
  std::string text;
  switch (MaldiInstrumentMode()) {
    case 0:
    case 1:
    case 3:
      // A failed read returns before the write, so an existing file at the path is not replaced.
      if (!maldi->ReadRawSpectrumBicEntry(m_curMaldiSpectrum, &text)) return 0;
      break;
    case 2:
      if (!maldi->ReadRawSpectrumBicEntry(maldi->GetRawSpectraCount(), &text)) return 0;
      break;
    default:
      break;
  }
  // A failed save leaves the file that was there.
  return WriteFileAtomically(path, text).Ok() ? 1 : 0;
}

int VXAnalysisWrapper::GetRawSegments(SEGMENTRECORD_V40*& records) {
  VXAnalysisBase* a = Generic(routes::kRawData);
  return a ? a->GetRawSegments(records) : 0;
}
// Takes segment records and needs the raw data route; the overload further down takes plain bytes.
int VXAnalysisWrapper::SaveRawSegmentData(const SEGMENTRECORD_V40*& records, const unsigned& count) {
  VXAnalysisBase* a = Generic(routes::kRawData);
  return a ? a->SaveRawSegmentData(records, count) : 0;
}
// The two byte versions ask m_analysis directly, without the route test of their neighbours, so
// they need only an open analysis.
int VXAnalysisWrapper::GetRawSegmentData(unsigned char*& bytes, unsigned& size) {
  return m_analysis ? m_analysis->GetRawSegmentData(bytes, size) : 0;
}
int VXAnalysisWrapper::SaveRawSegmentData(unsigned char* bytes, unsigned size) {
  return m_analysis ? m_analysis->SaveRawSegmentData(bytes, size) : 0;
}
int VXAnalysisWrapper::ReadRawChroData(unsigned char*& bytes, unsigned& size) {
  VXAnalysisBase* a = Generic(routes::kRawData);
  return a ? a->ReadRawChroData(bytes, size) : 0;
}
int VXAnalysisWrapper::ReadRawLogData(unsigned char*& bytes, unsigned& size) {
  VXAnalysisBase* a = Generic(routes::kRawData);
  return a ? a->ReadRawLogData(bytes, size) : 0;
}

// For the segment and event numbers 0 is also the answer when no route applies, so it cannot be
// told from a real number 0.
unsigned VXAnalysisWrapper::GetCurrentSpecSegment() {
  VXAnalysisBase* a = Generic(routes::kSegmentNumbers);
  return a ? a->GetCurrentSpecSegment() : 0;
}
unsigned VXAnalysisWrapper::GetMsMethodSegmentNo() {
  VXAnalysisBase* a = Generic(routes::kSegmentNumbers);
  return a ? a->GetMsMethodSegmentNo() : 0;
}
unsigned VXAnalysisWrapper::GetMsMethodEventNo() {
  VXAnalysisBase* a = Generic(routes::kSegmentNumbers);
  return a ? a->GetMsMethodEventNo() : 0;
}
