// The sample files of a first session: an electrospray LC run with a diode-array block, a flat result spectrum and
// a MALDI compound file. Every point is computed here from a few constants, so a test can recompute what it opens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::session {

// One acquired spectrum of the LC run, as the recorder receives it.
struct RunSpectrum {
  std::string segment;
  uint32_t timeMs = 0;
  std::vector<float> x;
  std::vector<uint32_t> y;
};

// A peak every spectrum of the run carries: where it sits in the recorded masses, and the reference mass it
// belongs to (the acquisition calibration is off by a known amount, for the calibration step).
struct RunPeak {
  double observed = 0.0;
  double reference = 0.0;
  double height = 0.0;
  double elutionSpectrum = 0.0;  // the spectrum index where the compound elutes
};

struct SampleSet {
  std::vector<RunSpectrum> run;
  std::vector<RunPeak> peaks;
  double resolution = 0.0;                 // mass over full width at half height of every peak
  std::array<double, 2> acquisitionCal{};  // m = A (t - t0)^2: A, t0
  int dadScans = 0;                        // diode-array scans recorded with the run
  std::vector<float> flatX, flatY;         // the flat result spectrum
  std::vector<std::vector<double>> maldi;  // the MALDI file's spectra (intensities per time bin)
  double maldiLowMass = 0.0, maldiHighMass = 0.0;
};

// The one sample set (built on first use; the same on every call and machine).
const SampleSet& Samples();

struct SampleFiles {
  std::string run;    // the electrospray ".dat"
  std::string flat;   // the flat result spectrum ".rs1"
  std::string maldi;  // the MALDI ".dat"
};

// The spectra of the sample LC run.
inline constexpr int kSampleRunSpectra = 210;

// The run's diode-array block: one scan with every second mass spectrum, each a spectrum from 200 to 400 nm in
// 2 nm steps; the five monitored signals A to E at the wavelengths below (nm).
inline constexpr int kSampleDadEvery = 2;
inline constexpr int kSampleDadFirstNm = 200, kSampleDadLastNm = 400, kSampleDadStepNm = 2;
inline constexpr std::array<int, 5> kSampleDadSignalNm = {254, 230, 280, 310, 360};

// The absorbance (mAU) the run's detectors see at `wavelength` (nm) while spectrum `index` of a run of `spectra`
// is acquired: a low baseline with the solvent's rise towards 200 nm, and each compound's band as it elutes. The
// UV detector reads it at 254 nm with every mass spectrum, the diode array over its whole range.
double RunAbsorbance(double wavelength, double index, int spectra = kSampleRunSpectra);

// Writes the three files into `folder` (made when missing), replacing files of the same names; the run holds
// `runSpectra` spectra (the sample set's own run at the default). False with a message in *error when a file
// cannot be written.
bool WriteSamples(const std::string& folder, SampleFiles* files, std::string* error,
                  int runSpectra = kSampleRunSpectra);

}  // namespace korvane::session
