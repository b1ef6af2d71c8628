#include "app/session/SampleData.h"

#include "data/analysis/AnalysisLayouts.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/analysis/VXVantorAnalysis.h"
#include "data/analysis/tests/FlatFixture.h"
#include "data/calibration/MALDITofCalEngine.h"
#include "data/records/AcqSampleTable.h"
#include "data/records/CAcquParameter.h"
#include "data/records/CInstrumentConfig.h"
#include "data/records/DADChromatogram.h"
#include "data/records/DADSpectrum.h"
#include "data/records/LcMethod.h"
#include "data/records/VXMsMethod.h"
#include "platform/core/WholeFile.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <numeric>

namespace korvane::session {
namespace {

constexpr int kRunSpectra = kSampleRunSpectra;
constexpr int kDadEvery = kSampleDadEvery;
// The diode array stores whole numbers that its reader scales by this factor; the sample's are in mAU.
constexpr double kDadUnit = 0.000477;
constexpr int kDadScanLimit = 100000;
constexpr double kLowMass = 760.0, kHighMass = 920.0;
constexpr double kResolution = 2000.0;
// One point per flight-time bin: m = A (t - t0)^2, about 0.1 apart at these masses.
constexpr double kCalA = 3.0e-6, kCalT0 = 0.125;
// The instrument's true constants differ from the acquisition's, so the recorded masses sit off their references.
constexpr double kTrueA = kCalA * (1.0 - 60e-6), kTrueT0 = kCalT0 + 0.8;

// A fixed pseudo-random sequence for the baseline noise (the same bits everywhere).
class Noise {
 public:
  uint32_t Next(uint32_t range) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 16) % range;
  }

 private:
  uint32_t state_ = 12345u;
};

double Gauss(double x, double centre, double fwhm) {
  const double s = fwhm / 2.3548200450309493;
  return std::exp(-0.5 * (x - centre) * (x - centre) / (s * s));
}

// The peaks of a run of `spectra`: the compounds elute at the same fractions of any run's length.
std::vector<RunPeak> RunPeaks(int spectra) {
  const double references[] = {772.4127, 801.9334, 836.5208, 859.0781, 887.3392, 905.7115};
  const double heights[] = {6000, 9000, 4500, 12000, 7000, 5000};
  const double elution[] = {40, 70, 100, 100, 130, 165};
  std::vector<RunPeak> out;
  for (size_t k = 0; k < std::size(references); ++k) {
    RunPeak p;
    p.reference = references[k];
    const double t = std::sqrt(p.reference / kTrueA) + kTrueT0;
    p.observed = kCalA * (t - kCalT0) * (t - kCalT0);
    p.height = heights[k];
    p.elutionSpectrum = elution[k] * spectra / kRunSpectra;
    out.push_back(p);
  }
  return out;
}

// Each compound's UV band: where it absorbs most (nm) and how strongly (mAU at the top of its elution).
constexpr double kBandCentre[] = {228.0, 262.0, 284.0, 246.0, 318.0, 352.0};
constexpr double kBandHeight[] = {420.0, 610.0, 260.0, 380.0, 300.0, 220.0};
constexpr double kBandWidth = 34.0;  // full width at half height, nm

// A slow wobble of the source readings over the run, so each reads as a trace rather than a ruled line.
double Wobble(int i, int spectra, double amplitude, double phase) {
  return amplitude * std::sin(6.283185307179586 * (2.0 * i / spectra + phase));
}

// The spectra of a run, computed one after another so a long run never sits in memory whole. Each peak's profile
// over the flight-time bins is the same in every spectrum and is computed once.
class RunSource {
 public:
  explicit RunSource(int spectra) : spectra_(spectra), peaks_(RunPeaks(spectra)), width_(25.0 * spectra / kRunSpectra) {
    const long firstBin = std::lround(std::ceil(std::sqrt(kLowMass / kCalA) + kCalT0));
    const long lastBin = std::lround(std::floor(std::sqrt(kHighMass / kCalA) + kCalT0));
    profiles_.resize(peaks_.size());
    for (long bin = firstBin; bin <= lastBin; ++bin) {
      const double x = kCalA * (bin - kCalT0) * (bin - kCalT0);
      x_.push_back(static_cast<float>(x));
      for (size_t p = 0; p < peaks_.size(); ++p)
        profiles_[p].push_back(Gauss(x, peaks_[p].observed, peaks_[p].observed / kResolution));
    }
  }

  void Next(RunSpectrum& r) {
    const int i = next_++;
    r.segment = i < spectra_ / 2 ? "Seg-A" : "Seg-B";
    r.timeMs = static_cast<uint32_t>(500 + 1500 * int64_t{i});
    std::vector<double> scale(peaks_.size());
    for (size_t p = 0; p < peaks_.size(); ++p) {
      const double d = (i - peaks_[p].elutionSpectrum) / width_;
      scale[p] = peaks_[p].height * (0.35 + 0.65 * std::exp(-d * d));
    }
    r.x = x_;
    r.y.resize(x_.size());
    for (size_t k = 0; k < x_.size(); ++k) {
      double y = 20.0 + noise_.Next(4);
      for (size_t p = 0; p < peaks_.size(); ++p) y += scale[p] * profiles_[p][k];
      r.y[k] = static_cast<uint32_t>(std::lround(y));
    }
  }

 private:
  int spectra_;
  int next_ = 0;
  std::vector<RunPeak> peaks_;
  double width_;
  Noise noise_;
  std::vector<float> x_;
  std::vector<std::vector<double>> profiles_;  // per peak, per bin
};

// How far each compound of a run of `spectra` has eluted (0 to 1) while spectrum `index` is acquired.
std::vector<double> Eluting(const std::vector<RunPeak>& peaks, double index, int spectra) {
  const double width = 25.0 * spectra / kRunSpectra;
  std::vector<double> out;
  for (const RunPeak& p : peaks) {
    const double d = (index - p.elutionSpectrum) / width;
    out.push_back(std::exp(-d * d));
  }
  return out;
}

double Absorbance(double wavelength, const std::vector<double>& eluting) {
  double a = 2.0 + 60.0 * std::exp(-(wavelength - 200.0) / 12.0);
  for (size_t p = 0; p < eluting.size(); ++p)
    a += kBandHeight[p] * eluting[p] * Gauss(wavelength, kBandCentre[p], kBandWidth);
  return a;
}

}  // namespace

double RunAbsorbance(double wavelength, double index, int spectra) {
  return Absorbance(wavelength, Eluting(RunPeaks(spectra), index, spectra));
}

namespace {

SampleSet Build() {
  SampleSet s;
  s.peaks = RunPeaks(kRunSpectra);
  s.resolution = kResolution;
  s.acquisitionCal = {kCalA, kCalT0};
  s.dadScans = (kRunSpectra + kDadEvery - 1) / kDadEvery;
  RunSource source(kRunSpectra);
  s.run.resize(kRunSpectra);
  for (RunSpectrum& r : s.run) source.Next(r);

  for (int k = 0; k < 2001; ++k) {
    const double x = 500.0 + k;
    const double y =
        50.0 + 4000.0 * Gauss(x, 1046.54, 3.0) + 2500.0 * Gauss(x, 1296.69, 3.0) + 1500.0 * Gauss(x, 2093.09, 4.0);
    s.flatX.push_back(static_cast<float>(x));
    s.flatY.push_back(static_cast<float>(y));
  }

  s.maldiLowMass = 700.0;
  s.maldiHighMass = 2700.0;
  for (int n = 0; n < 3; ++n) {
    std::vector<double> y(4000);
    for (size_t k = 0; k < y.size(); ++k) {
      const double c = static_cast<double>(k);
      y[k] = std::round(30.0 + (1000.0 + 300.0 * n) * Gauss(c, 900.0, 8.0) + 2500.0 * Gauss(c, 2100.0, 10.0) +
                        800.0 * Gauss(c, 3300.0, 12.0));
    }
    s.maldi.push_back(std::move(y));
  }
  return s;
}

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

std::unique_ptr<VXMsMethod> RunMethod() {
  auto m = std::make_unique<VXMsMethod>("GenericMsMethod", 0);
  auto segment = std::make_unique<VXMsSegment>(0.0f, 6.0f, 1);
  segment->AddEvent(std::make_unique<VXMsEvent>(1));
  m->AddSegment(std::move(segment));
  return m;
}

// The run in two segments driven by a sample table: the first with an MS method, the second with an instrument
// configuration and an LC method; both carry diode-array data, one scan with every second mass spectrum.
bool WriteRun(int spectra, const std::string& folder, std::string* path, std::string* error) {
  const std::vector<uint8_t> methodImage = RunMethod()->FileImage();
  CInstrumentConfig config;
  const std::vector<uint8_t> configImage = config.FileImage();
  AcqSampleTable table;
  AcqSampleInfo a, b;
  a.qryLcModulesInUse() = 0x10;
  a.SetMSMethodStream(methodImage.data() + 12, static_cast<DWORD>(methodImage.size() - 12));
  b.SetInstrBICStream(configImage.data() + 8, static_cast<DWORD>(configImage.size() - 8));
  b.qryLcMethod().Update(ASMethodSection("G1329A"));
  table.Add(a);
  table.Add(b);

  CAcquParameter acq;
  acq.qryAcquisitionPerFile() = 2;
  std::string version = "4.2", dir = folder, name = "lcrun", fileName;
  std::error_code ec;
  std::filesystem::remove(folder + "/lcrun001.dat", ec);
  VXAnalysisStorage w;
  if (!w.CreateAnalysis(version, dir, name, &acq, fileName, &table, nullptr))
    return Fail(error, "cannot create the LC run in '" + folder + "'");
  int scan = 0;
  const std::vector<RunPeak> peaks = RunPeaks(spectra);
  RunSource source(spectra);
  RunSpectrum r;
  for (int i = 0; i < spectra; ++i) {
    source.Next(r);
    const bool first = r.segment == "Seg-A";
    SPECHEADER h;
    h.numPoints = static_cast<uint32_t>(r.x.size());
    h.totalIonCount = std::accumulate(r.y.begin(), r.y.end(), 0u);
    const auto top = std::max_element(r.y.begin(), r.y.end()) - r.y.begin();
    h.basePeakIntensity = r.y[top];
    h.basePeakMass = r.x[top];
    h.firstX = r.x.front();
    h.lastX = r.x.back();
    h.acqTimeMs = r.timeMs;
    h.calConsts = {kCalA, kCalT0};
    SetFieldText(h.segmentName, r.segment);
    SetFieldText(h.sampleId, "Sample-1");
    h.segmentFlags = first ? 0x81 : 0x02;
    h.segmentDadFlags = 0x10;
    const std::vector<double> eluting = Eluting(peaks, i, spectra);
    // UV at 254 nm, air and analyzer temperatures, spray-tip potential, nozzle temperature.
    h.readings = {static_cast<float>(Absorbance(254.0, eluting)),
                  static_cast<float>(22.0 + Wobble(i, spectra, 0.4, 0.0)),
                  static_cast<float>(30.0 + Wobble(i, spectra, 0.3, 0.25)),
                  static_cast<float>(3500.0 + Wobble(i, spectra, 12.0, 0.5)),
                  static_cast<float>(150.0 + Wobble(i, spectra, 1.5, 0.75))};
    DATAPOINT p{r.x.data(), r.y.data()};
    if (!w.WriteSpec(&h, &p)) return Fail(error, "cannot write spectrum " + std::to_string(i + 1) + " of the LC run");
    // The array holds at most kDadScanLimit scans; a longer run goes on without them.
    if (i % kDadEvery != 0 || scan >= kDadScanLimit) continue;
    // The spectrum over the diode array's range, and the five signals and the total read from the same light.
    _tagDADSpectrum d;
    d.leading[2] = kSampleDadFirstNm;  // acquisition range
    d.leading[3] = kSampleDadLastNm;
    d.leading[7] = r.timeMs;
    d.leading[9] = kSampleDadFirstNm * 1000;  // first wavelength and step, in thousandths of a nanometre
    d.leading[10] = kSampleDadStepNm * 1000;
    double total = 0.0;
    for (int nm = kSampleDadFirstNm; nm <= kSampleDadLastNm; nm += kSampleDadStepNm) {
      const int32_t raw = static_cast<int32_t>(std::lround(Absorbance(nm, eluting) / kDadUnit));
      d.values.push_back(static_cast<uint32_t>(raw));
      total += raw;
    }
    d.count = static_cast<uint32_t>(d.values.size());
    _tagDADChromatogram c{};
    c.time = r.timeMs;
    c.tac = total / d.count;  // stored in the array's units, as the spectra
    for (size_t g = 0; g < kSampleDadSignalNm.size(); ++g) {
      const int nm = kSampleDadSignalNm[g];
      c.groups[g] = {static_cast<uint32_t>(nm), 4, 450, 80, static_cast<float>(Absorbance(nm, eluting))};
    }
    if (!w.WriteSpec(&c, &d)) return Fail(error, "cannot write diode-array scan " + std::to_string(scan + 1));
    ++scan;
  }
  if (!w.TerminateAnalysis(0)) return Fail(error, "cannot finish the LC run");
  *path = folder + "/lcrun001.dat";
  return true;
}

void SetLinearInstrument(VXAnalysisCalEngine& e) {
  const std::pair<const char*, const char*> values[] = {
      {"SerialNumber", "SN-0042"},      {"InstrumentType", "3"},       {"InstrumentMode", "0"},
      {"AcceleratingVoltage", "20000"}, {"FieldFreeDistance", "1200"}, {"FlightLength", "1200"},
      {"ExtractDistance", "3"},         {"StageTwoDistance", "9"},     {"GridVoltage", "94"},
      {"InitialVelocity", "300"},       {"PulseEnable", "1"},          {"PulseDelay", "150"},
      {"PulseSwitchDelay", "50"},       {"DEPercent", "0.5"},          {"MirrorVoltageRatio", "1"}};
  for (const auto& [name, value] : values) e.SetParameter(name, value);
}

bool WriteMaldi(const SampleSet& s, const std::string& folder, std::string* path, std::string* error) {
  MALDITofCalEngine e;
  SetLinearInstrument(e);
  std::string cal;
  if (!e.ComputeDefaultCal() || !e.WriteCalContext(cal)) return Fail(error, "cannot make the MALDI calibration");
  std::error_code ec;
  std::filesystem::remove(folder + "/maldi.dat", ec);
  VXVantorAnalysis a;
  std::string name;
  if (a.CreateAnalysis(VANTOR_MALDI_COMPOUND, "2.1", folder, "maldi", 0, &name, "Korvane", "MALDI sample", "",
                       "three shots of one spot") != 1)
    return Fail(error, "cannot create the MALDI file in '" + folder + "'");
  const double start = e.MassToTime(s.maldiLowMass);
  for (const std::vector<double>& y : s.maldi) {
    _RawSpectrumHeaderStruct h;
    h.SetDouble(h.kStartTime, start / 1000.0);
    h.SetDouble(h.kBinSize, (e.MassToTime(s.maldiHighMass) - start) / static_cast<double>(y.size() - 1));
    h.SetUInt(h.kType, 0);
    h.SetUInt(h.kDateTime, PackSpcDate(126, 11, 14, 9, 15));
    h.SetDouble(h.kTotalIntensity, std::accumulate(y.begin(), y.end(), 0.0));
    if (a.WriteRawSpectrum(y.data(), y.size(), &h, "[ControlPanel]\nMode=1\n", "sp", cal, "log", "") == 0)
      return Fail(error, "cannot write a MALDI spectrum");
  }
  a.TerminateAnalysis();
  *path = folder + "/maldi.dat";
  return true;
}

bool WriteFlat(const SampleSet& s, const std::string& folder, std::string* path, std::string* error) {
  const std::string bytes =
      flatfixture::ResultSpectrum(s.flatX, s.flatY, false, false, flatfixture::PackedDate(126, 11, 14, 9, 0),
                                  "Flat spectrum", s.flatX.front(), s.flatX.back(),
                                  "CalAcqConstA=0.0001\r\nCalAcqConstB=0\r\nVersion=4.1\r\n")
          .Str();
  *path = folder + "/flat.rs1";
  const FileResult r = WriteFileAtomically(*path, bytes);
  return r.Ok() || Fail(error, r.Message(*path));
}

}  // namespace

const SampleSet& Samples() {
  static const SampleSet set = Build();
  return set;
}

bool WriteSamples(const std::string& folder, SampleFiles* files, std::string* error, int runSpectra) {
  if (runSpectra < 2) return Fail(error, "a run needs at least two spectra");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder)) return Fail(error, "cannot make the folder '" + folder + "'");
  const std::string dir = std::filesystem::absolute(folder).lexically_normal().string();
  const SampleSet& s = Samples();
  SampleFiles out;
  if (!WriteRun(runSpectra, dir, &out.run, error) || !WriteFlat(s, dir, &out.flat, error) ||
      !WriteMaldi(s, dir, &out.maldi, error))
    return false;
  if (files) *files = out;
  return true;
}

}  // namespace korvane::session
